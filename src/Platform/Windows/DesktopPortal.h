#pragma once
// Where the desktop portal answers on the session bus: the settings and the file chooser both ask it.

inline constexpr const char* kDesktopPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kDesktopPortalPath = "/org/freedesktop/portal/desktop";
