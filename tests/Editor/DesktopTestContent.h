#pragma once
// A design desktop over a content of the tests' own: coloured rectangles ("shapes") on a white
// page with a grey device frame round it, each shape a component whose parent is another shape or
// none. The adapter moves and sizes shapes (only by whole multiples of Granularity, as a content
// with a grid would) and the content view info measures, hit-tests and paints them; both write what
// the desktop asked of them into the log. The desktop tests and the gallery's "desktop" scene use it.

#include <cstdint>
#include <vector>

#include "Editor/CustomDesignDesktop.h"
#include "Platform/System/ColorTypes.h"
#include "ZRL/Base/ZRL.Classes.h"

class TTestShape : public TZRLComponent {
  ZRL_CLASS(TTestShape, TZRLComponent)

 public:
  TTestShape(TComponent* AOwner, TTestShape* AParent, const TRect& ABounds, TAlphaColor AColor)
      : TZRLComponent(AOwner), Parent(AParent), Bounds(ABounds), Color(AColor) {}

  TTestShape* Parent;
  TRect Bounds;  // content units
  TAlphaColor Color;
};

struct TTestDesktopLog {
  struct TPlacementChanged {
    TComponent* Component;
    bool Canceled;
    bool HadState;
  };
  std::vector<TRect> Applied;  // what each AdjustSizes applied
  int32_t PlacementChanging = 0;
  std::vector<TPlacementChanged> PlacementChanged;
  int32_t StatesFreed = 0;
  int32_t BackgroundDrawn = 0;
  int32_t ContentDrawn = 0;
  int32_t FrameDrawn = 0;
  TGpMatrix ContentTransform;  // the canvas's transform as the content was drawn
  TRect Calculated;            // the content view info's last layout rectangle
};

class TTestDesktop : public TCustomDesignDesktop {
  ZRL_CLASS(TTestDesktop, TCustomDesignDesktop)

 public:
  explicit TTestDesktop(TComponent* AOwner);
  ~TTestDesktop() override;
  // The shapes go before the desktop.
  void BeforeDestruction() override;

  // A shape on top of the others.
  TTestShape* AddShape(TTestShape* AParent, const TRect& ABounds, TAlphaColor AColor);
  // The shapes from the bottom up.
  std::vector<TTestShape*> Shapes() const;
  // Lays the desktop out again after a setting below changed.
  void Changed() { FullRefresh(); }

  // ---- Settings (call Changed after them) ----
  TSize ContentSize{1000, 800};  // content units
  float Scaling = 1;
  TRect Offsets;  // the device frame's width on each side, desktop units
  bool Ready = true;
  int32_t Granularity = 1;
  bool AllowDrag = true;
  TZRLSelectionFrameElements Selectors = zrAllSelectionFrameElements;

  TTestDesktopLog Log;

 protected:
  TOwned<TDesignDesktopContentAdapter> CreateContentAdapter() override;
  TOwned<TDesignDesktopContentViewInfo> CreateContentViewInfo() override;

 private:
  TOwned<TComponent> FShapes;
};
