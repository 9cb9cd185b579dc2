#include "Platform/Windows/DesktopSettings.h"

#include "Platform/Windows/Backend.h"
#include "Platform/Windows/WindowLayer.h"

TDesktopColorScheme ColorSchemeOfThemeName(std::u16string_view AName) noexcept {
  static constexpr std::u16string_view kSuffix = u"-dark";
  if (AName.size() < kSuffix.size()) return TDesktopColorScheme::Light;
  const std::u16string_view tail = AName.substr(AName.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kSuffix[i]) return TDesktopColorScheme::Light;
  }
  return TDesktopColorScheme::Dark;
}

TDesktopColorScheme GetDesktopColorScheme() {
  if (!MAIN_THREAD_ENTRY()) return TDesktopColorScheme::Unknown;
  TWindowBackend* backend = WindowLayer::Layer().Backend;
  UnicodeString name;
  if (!backend || !backend->ThemeName(name)) return TDesktopColorScheme::Unknown;
  return ColorSchemeOfThemeName(name);
}
