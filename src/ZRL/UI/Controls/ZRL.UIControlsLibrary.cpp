/*
 * Brings the control set up on top of the UI framework and takes it down again, with the framework
 * started first and ended last so that it is there for every step between. One list of classes
 * drives both the registering and the unregistering, so the two stay in step. Insight adapters are
 * registered by class; a control class without an entry of its own is served by its nearest
 * registered ancestor's adapter.
 */
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"

#include <array>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Object.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
#include "ZRL/UI/ZRL.UILibrary.h"

namespace {

// What streams may name.
std::array<TClass, 15> UIControlsClasses() {
  // The array's size is part of the return type: a sixteenth class does not compile until the size
  // is raised, while removing one without lowering it leaves an empty entry that both loops would
  // pass on.
  return {TZRLEdit::StaticClass(),       TZRLDropDown::StaticClass(),    TZRLPanel::StaticClass(),
          TZRLSearchEdit::StaticClass(), TZRLGroupBox::StaticClass(),    TZRLSlider::StaticClass(),
          TZRLTabControl::StaticClass(), TZRLPageControl::StaticClass(), TZRLPageControlPage::StaticClass(),
          TZRLScrollBox::StaticClass(),  TZRLSpinEdit::StaticClass(),    TZRLComboBox::StaticClass(),
          TZRLImageComboBox::StaticClass(), TZRLObjectInspector::StaticClass(), TZRLColorPicker::StaticClass()};
}

}  // namespace

void InitializeZRLUIControls(TWindowBackend* ABackend) {
  InitializeZRLUI(ABackend);
  for (TClass c : UIControlsClasses()) RegisterClass(c);
  InitializeUIInsight();
  // A class can be a key only once, so a second start without the end in between raises here at
  // the latest.
  TZRLUIInsight::Register(TZRLDropDown::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterDropDown>());
  TZRLUIInsight::Register(TZRLGroupBox::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterGroupBox>());
  TZRLUIInsight::Register(TZRLPageControl::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterPageControl>());
  TZRLUIInsight::Register(TZRLPageControlPage::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterPageControlPage>());
  TZRLUIInsight::Register(TZRLBasicComboBox::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterBasicComboBox>());
  TZRLUIInsight::Register(TZRLComboBox::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterComboBox>());
  // Gets the same pointer as TZRLComboBox, since the template makes one instance per adapter
  // class.
  TZRLUIInsight::Register(TZRLImageComboBox::StaticClass(), zrUIInsightAdapter<TZRLUIInsightAdapterComboBox>());
  InitializeDialogs();
  InitializePropertyEditors();
  // The property editors' colour and font dialogs.
  InitializeColorPickerDialog();
  InitializeFontPickerDialog();
}

void FinalizeZRLUIControls() {
  TReleaseErrors errors;
  errors.Run([] { FinalizePropertyEditors(); });
  errors.Run([] { FinalizeDialogs(); });
  // Drops the adapters registered above together with their registries, so they need no Unregister
  // calls of their own.
  errors.Run([] { FinalizeUIInsight(); });
  // One Run per class, not one around the loop: a class that raises does not keep the ones after
  // it registered.
  for (TClass c : UIControlsClasses()) errors.Run([c] { UnRegisterClass(c); });
  errors.Run([] { FinalizeZRLUI(); });
  errors.Raise();
}
