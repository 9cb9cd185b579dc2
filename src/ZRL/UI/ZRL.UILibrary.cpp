/*
 * Brings the UI framework's units up in a fixed order and takes them down again. The end is not a
 * strict mirror of the start: resource items and collections start after the controls but also go
 * after them, so controls can still let go of them. Forms, animations and the desktop helper have
 * an end step here but no start step.
 */
#include "ZRL/UI/ZRL.UILibrary.h"

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/ControlsLibrary.h"
#include "Platform/System/Object.h"
#include "ZRL/Graphics/ZRL.GraphicsLibrary.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

// The built-in skins, cursors and drop-zone markers (res/ui).
HINST ZRLUIResources() noexcept;

void InitializeZRLUI(TWindowBackend* ABackend) {
  // Graphics comes first and, in FinalizeZRLUI, goes last, so it outlives every UI step.
  InitializeZRLGraphics(ABackend);
  RegisterControlClasses();
  RegisterResourceModule(ZRLUIResources());
  InitializeApplicationSettings();
  InitializeBaseControls();
  InitializeImageLists();
  InitializeButtons();
  InitializeFormattedLabels();
  InitializeResourceItems();
  InitializeResourceCollections();
  InitializePopupMenus();
  InitializePopupMenuWindows();
}

void FinalizeZRLUI() {
  TReleaseErrors errors;
  errors.Run([] { FinalizePopupMenuWindows(); });
  errors.Run([] { FinalizePopupMenus(); });
  errors.Run([] { FinalizeForms(); });
  errors.Run([] { FinalizeFormattedLabels(); });
  errors.Run([] { FinalizeButtons(); });
  errors.Run([] { FinalizeImageLists(); });
  errors.Run([] { FinalizeBaseControls(); });
  errors.Run([] { FinalizeAnimations(); });
  errors.Run([] { FinalizeResourceCollections(); });
  errors.Run([] { FinalizeResourceItems(); });
  // The screen helper is made on first use, which is why InitializeZRLUI has no matching call.
  errors.Run([] { FinalizeDesktop(); });
  errors.Run([] { FinalizeApplicationSettings(); });
  errors.Run([] { UnregisterResourceModule(ZRLUIResources()); });
  errors.Run([] { UnregisterControlClasses(); });
  errors.Run([] { FinalizeZRLGraphics(); });
  // Raises only here, since a raise any earlier would skip the remaining steps.
  errors.Raise();
}
