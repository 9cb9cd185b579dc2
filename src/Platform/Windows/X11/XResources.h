#pragma once
// Reading the X resource database's text (the root window's RESOURCE_MANAGER property, as xrdb
// writes it): only what the window layer takes from it.

#include <cstdint>
#include <string_view>

inline constexpr int32_t DefaultXftDpi = 96;
inline constexpr int32_t MaxXftDpi = 480;

// The screen's DPI from the "Xft.dpi" resource, rounded and clamped to 96..480; 96 when the text
// has none or its value is no number. The last "Xft.dpi" line holds, as in the database.
int32_t XftDpiFromResources(std::string_view AResources) noexcept;
