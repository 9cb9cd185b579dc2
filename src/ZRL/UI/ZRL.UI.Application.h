#pragma once
// The application-wide settings every styled control follows (target DPI, night mode, colour schema,
// hint pause), whether the dark look is in effect, and the listeners told when any of it changes.
// There are no instances: the settings belong to the program, and resource collections, forms and
// the editor's resources listen to them.

#include <cstdint>
#include <string_view>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

class TZRLIniFile;
class TWinControl;

enum TZRLApplicationChange : uint8_t { acNightMode, acScalingMode, acColorSchema };
using TZRLApplicationChanges = TSet<TZRLApplicationChange>;

class IZRLApplicationListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLApplicationListener, "{87E7C980-20D9-4F0E-BBCF-A5660615C806}")
 public:
  virtual void Changed(TZRLApplicationChanges AChanges) = 0;
};

// What an owned listener (a collection, a form) puts into the listener list in its place: the list
// holds counted references, so the listener cuts its link as it goes instead of waiting for them.
class TZRLApplicationListenerLink : public TZRLInterfacedObject, public virtual IZRLApplicationListener {
  ZRL_CLASS(TZRLApplicationListenerLink, TZRLInterfacedObject)

 public:
  explicit TZRLApplicationListenerLink(IZRLApplicationListener* AListener) noexcept : FListener(AListener) {}
  void Cut() noexcept { FListener = nullptr; }
  void Changed(TZRLApplicationChanges AChanges) override {
    if (FListener) FListener->Changed(AChanges);
  }

 private:
  IZRLApplicationListener* FListener;
};

// The night mode setting's values; any value other than these two means always light.
inline constexpr uint8_t nmFollowDesktop = 0;
inline constexpr uint8_t nmAlwaysDark = 2;

class TZRLApplication {
 public:
  TZRLApplication() = delete;

  // Reads "TargetDPI", "NightMode", "ColorSchema" and "HideHintPause", in that order, through the
  // setters (a hint pause of 0 or less switches hints off).
  static void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection);
  // Writes "ColorSchema", "TargetDPI", "NightMode" and "HideHintPause"; a value equal to its default
  // removes the key.
  static void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection);

  // Whether the dark look is in effect.
  static bool IsNightMode() noexcept;
  // The night colour while the dark look is in effect, else the day colour; then the colour schema.
  static TColor GetActualColor(TColor AColorForDayMode, TColor AColorForNightMode);
  static TAlphaColor GetActualColor(TAlphaColor AColorForDayMode, TAlphaColor AColorForNightMode);
  // The target DPI when one is set; otherwise the DPI of the monitor that holds the control.
  static int32_t GetTargetDPI(TWinControl* AControl);

  // Listeners answering IZRLApplicationListener are told of changes, in the order they joined. A
  // listener may leave (or another join) while it is told.
  static void ListenerAdd(const IRef<IInterface>& AListener);
  static void ListenerRemove(IInterface* AListener);

  // Evaluates the night-mode rule again (the desktop's preference may have changed) and tells the
  // listeners when the look flips.
  static void UpdateNightModeState();
  static void Changed(TZRLApplicationChanges AChanges);

  // 0: automatic (each control follows its monitor); any other value is clamped to 96..480.
  static int32_t TargetDPI() noexcept;
  static void SetTargetDPI(int32_t AValue);
  // nmFollowDesktop, nmAlwaysDark, or any other value for always light.
  static uint8_t NightMode() noexcept;
  static void SetNightMode(uint8_t AValue);
  static TZRLColorSchema ColorSchema() noexcept;
  static void SetColorSchema(TZRLColorSchema AValue);

  // How the DPI of a control's monitor is found, filled by the control helpers; until then (and
  // with nullptr) the primary monitor's DPI answers.
  using TDPIOfControlFunc = int32_t (*)(TWinControl* AControl);
  static void SetDPIOfControlFunc(TDPIOfControlFunc AFunc) noexcept;
};

// The unit's start (the night-mode rule runs once, before anything listens) and end (the listeners
// and the settings go).
void InitializeApplicationSettings();
void FinalizeApplicationSettings();
