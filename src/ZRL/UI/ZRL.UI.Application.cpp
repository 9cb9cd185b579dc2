/*
 * Keeps the program-wide look settings in one shared state object and tells registered listeners
 * when a value really changes. Setters compare, store and then announce, so a listener already
 * reads the new value while it is told. Night mode takes one more step: the setting and the
 * desktop's preference are combined into the effective look, and a flip of that look is what gets
 * announced. A message window handler repeats this when the desktop's colours change, and
 * finalisation takes the handler off before the state is reset.
 */
#include "ZRL/UI/ZRL.UI.Application.h"

#include "Platform/Controls/Forms.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/DesktopSettings.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLApplicationListenerLink, IZRLApplicationListener)

namespace {
constexpr int32_t kDefaultHideHintPause = 10000;
constexpr int32_t kListenerCapacity = 4096;

struct TApplicationState {
  int32_t TargetDPI = 0;
  uint8_t NightMode = nmFollowDesktop;
  TZRLColorSchema ColorSchema = TZRLColorSchema::Default();
  bool NightModeState = false;
  TOwned<TZRLListenerList> Listeners;
  // Changed calls under way: the list is freed only once none walks it.
  int32_t Walks = 0;
  TZRLApplication::TDPIOfControlFunc DPIOfControl = nullptr;
  TZRLMessageWindowHandler Handler;
};

// Built on the first call, so code that runs during static initialisation already finds a complete
// state.
TApplicationState& State() {
  static TApplicationState state;
  return state;
}

// The last listener gone and no walk under way: the list goes.
void FreeListenersWhenIdle() {
  TApplicationState& state = State();
  if (state.Listeners && state.Walks == 0 && state.Listeners->Count() == 0) state.Listeners.Free();
}

// The settings file's integer: bits 0..7 the hue, 8..15 the intensity; 0 the default schema.
TZRLColorSchema ColorSchemaFromInteger(int32_t AValue) {
  if (AValue == 0) return TZRLColorSchema::Default();
  // 0x8040 gives hue 0x40 (64) and intensity 0x80 (128). Bits above 15 are dropped.
  return TZRLColorSchema::Create(static_cast<uint8_t>(AValue & 0xFF), static_cast<uint8_t>((AValue >> 8) & 0xFF));
}

int32_t ColorSchemaToInteger(TZRLColorSchema AValue) {
  // The reverse packing: hue 64 and intensity 128 give 64 | 32768 = 32832. An unassigned schema
  // becomes 0, the default passed in ConfigSave.
  return AValue.IsAssigned() ? AValue.Hue | (AValue.HueIntensity << 8) : 0;
}

// The desktop switched between light and dark.
void HandleSettingChange(TMessage& AMessage, bool& /*AHandled*/) {
  // LParam is read as a string pointer below, and the message may come without one.
  if (AMessage.Msg != WM_SETTINGCHANGE || AMessage.LParam == 0) return;
  if (std::u16string_view(reinterpret_cast<const char16_t*>(AMessage.LParam)) == u"ImmersiveColorSet")
    TZRLApplication::UpdateNightModeState();
}
}  // namespace

void TZRLApplication::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection) {
  SetTargetDPI(AConfig->ReadInteger(ASection, u"TargetDPI", 0));
  SetNightMode(static_cast<uint8_t>(AConfig->ReadInteger(ASection, u"NightMode", nmFollowDesktop)));
  SetColorSchema(ColorSchemaFromInteger(AConfig->ReadInteger(ASection, u"ColorSchema", 0)));
  const int32_t pause = AConfig->ReadInteger(ASection, u"HideHintPause", kDefaultHideHintPause);
  if (TApplication* application = Application()) {
    application->SetHintHidePause(pause);
    application->SetShowHint(pause > 0);
  }
}

void TZRLApplication::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection) {
  const TApplicationState& state = State();
  AConfig->WriteInteger(ASection, u"ColorSchema", ColorSchemaToInteger(state.ColorSchema), 0);
  AConfig->WriteInteger(ASection, u"TargetDPI", state.TargetDPI, 0);
  AConfig->WriteInteger(ASection, u"NightMode", state.NightMode, nmFollowDesktop);
  // Without the platform's application there is no hint pause to keep.
  if (const TApplication* application = Application())
    AConfig->WriteInteger(ASection, u"HideHintPause", application->HintHidePause(), kDefaultHideHintPause);
}

bool TZRLApplication::IsNightMode() noexcept { return State().NightModeState; }

TColor TZRLApplication::GetActualColor(TColor AColorForDayMode, TColor AColorForNightMode) {
  TColor result = IsNightMode() ? AColorForNightMode : AColorForDayMode;
  TZRLColors::ApplyColorSchema(result, State().ColorSchema);
  return result;
}

TAlphaColor TZRLApplication::GetActualColor(TAlphaColor AColorForDayMode, TAlphaColor AColorForNightMode) {
  TAlphaColor result = IsNightMode() ? AColorForNightMode : AColorForDayMode;
  TZRLColors::ApplyColorSchema(result, State().ColorSchema);
  return result;
}

int32_t TZRLApplication::GetTargetDPI(TWinControl* AControl) {
  const TApplicationState& state = State();
  // A fixed target wins over everything; then comes the installed lookup, then the primary
  // monitor, and the screen's DPI when no monitor is found.
  if (state.TargetDPI != 0) return state.TargetDPI;
  if (state.DPIOfControl) return state.DPIOfControl(AControl);
  if (const TZRLMonitor* primary = zrGetPrimaryMonitor()) return primary->PixelsPerInch();
  return ScreenDPI();
}

void TZRLApplication::ListenerAdd(const IRef<IInterface>& AListener) {
  TApplicationState& state = State();
  if (!state.Listeners) state.Listeners = MakeOwned<TZRLListenerList>(kListenerCapacity);
  state.Listeners->Add(AListener);
}

void TZRLApplication::ListenerRemove(IInterface* AListener) {
  TApplicationState& state = State();
  if (!state.Listeners) return;
  state.Listeners->Remove(AListener);
  // When a listener leaves from inside its own Changed call, Walks is above 0 and the list stays.
  // The outermost walk then frees it.
  FreeListenersWhenIdle();
}

void TZRLApplication::UpdateNightModeState() {
  TApplicationState& state = State();
  const bool night = state.NightMode == nmFollowDesktop ? GetDesktopColorScheme() == TDesktopColorScheme::Dark
                                                        : state.NightMode == nmAlwaysDark;
  if (night == state.NightModeState) return;
  state.NightModeState = night;
  // With a schema in force both changes travel in one set, so listeners are called once for the
  // flip and not twice.
  if (state.ColorSchema.IsAssigned())
    Changed({acNightMode, acColorSchema});
  else
    Changed({acNightMode});
}

void TZRLApplication::Changed(TZRLApplicationChanges AChanges) {
  TApplicationState& state = State();
  if (!state.Listeners) return;
  // Counted rather than flagged, because a listener may change another setting while it is told.
  // Walks is then 2, and the inner exit must not free the list the outer walk still uses.
  ++state.Walks;
  const TScopeExit walked([&state] {
    --state.Walks;
    FreeListenersWhenIdle();
  });
  state.Listeners->Enum<IZRLApplicationListener>(
      [AChanges](IZRLApplicationListener* AListener) { AListener->Changed(AChanges); });
}

int32_t TZRLApplication::TargetDPI() noexcept { return State().TargetDPI; }

void TZRLApplication::SetTargetDPI(int32_t AValue) {
  // Zero means automatic and must bypass the clamp, which would raise it to the minimum. Clamping
  // before the comparison makes a request for 600 no change when 480 is already set.
  if (AValue != 0) AValue = zrClampDPI(AValue);
  TApplicationState& state = State();
  if (AValue == state.TargetDPI) return;
  state.TargetDPI = AValue;
  Changed({acScalingMode});
}

uint8_t TZRLApplication::NightMode() noexcept { return State().NightMode; }

void TZRLApplication::SetNightMode(uint8_t AValue) {
  TApplicationState& state = State();
  if (AValue == state.NightMode) return;
  // Stored first because the evaluation reads it. Going from following a dark desktop to always
  // dark keeps the look, so no listener is told.
  state.NightMode = AValue;
  UpdateNightModeState();
}

TZRLColorSchema TZRLApplication::ColorSchema() noexcept { return State().ColorSchema; }

void TZRLApplication::SetColorSchema(TZRLColorSchema AValue) {
  TApplicationState& state = State();
  if (AValue == state.ColorSchema) return;
  state.ColorSchema = AValue;
  Changed({acColorSchema});
}

void TZRLApplication::SetDPIOfControlFunc(TDPIOfControlFunc AFunc) noexcept { State().DPIOfControl = AFunc; }

void InitializeApplicationSettings() {
  TApplicationState& state = State();
  // Without a message window the look is still evaluated once here, but later desktop changes are
  // not followed.
  if (TZRLMessageWindow* window = zrMessageWindow()) {
    state.Handler = TZRLMessageWindowHandler::FromCallable(&HandleSettingChange);
    window->HandlerAdd(state.Handler);
  }
  TZRLApplication::UpdateNightModeState();
}

void FinalizeApplicationSettings() {
  TApplicationState& state = State();
  TReleaseErrors errors;
  errors.Run([&state] {
    if (TZRLMessageWindow* window = zrMessageWindow(); window && state.Handler) window->HandlerRemove(state.Handler);
  });
  errors.Run([&state] { state.Listeners.Free(); });
  // Puts every field back to its initial value, the DPI lookup included. Raise comes after it, so
  // a failed step does not keep the old settings alive.
  state = TApplicationState();
  errors.Raise();
}
