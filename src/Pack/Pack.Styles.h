#pragma once
// The look of the pack's stand-ins: the Common colours and fonts of the resource collections, so
// that the docking host and the menu bar follow night mode and the colour schema as every control of
// the library does.

#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Types.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TPackStyle : public TZRLStyleContent {
  ZRL_CLASS(TPackStyle, TZRLStyleContent)
  ZRL_PUBLISHED(TPackStyle)

 public:
  using TZRLStyleContent::TZRLStyleContent;

  // A caption bar's or a menu bar's ground.
  TZRLResourceColor* ColorContent() { return GetColor(6); }
  // The open or pressed item, and the one under the pointer.
  TZRLResourceColor* ColorSelection() { return GetColor(7); }
  TZRLResourceColor* ColorHot() { return GetColor(8); }
  TZRLResourceFont* Font() { return GetFont(0); }

  // The default font in the text colour (or the disabled one), on a clear brush.
  void AssignFont(TCanvas* ACanvas, bool AEnabled);

 protected:
  void InitializeResources() override;
};
