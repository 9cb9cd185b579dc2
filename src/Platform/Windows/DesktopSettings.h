#pragma once
// The desktop's light or dark preference. The settings portal on the session bus answers first
// ("org.freedesktop.appearance", "color-scheme"); without a bus, a portal or a preference there,
// the window system's theme name decides: a name ending in "-dark" is dark, any other light. A
// change of either reaches every top-level and message-only window as WM_SETTINGCHANGE with the
// text "ImmersiveColorSet".

#include <cstdint>
#include <string_view>

enum class TDesktopColorScheme : uint8_t { Unknown, Light, Dark };

// Main thread only; Unknown off it and when neither source answers.
TDesktopColorScheme GetDesktopColorScheme();

// The theme name's verdict: "-dark" at its end, in any case, is dark.
TDesktopColorScheme ColorSchemeOfThemeName(std::u16string_view AName) noexcept;
