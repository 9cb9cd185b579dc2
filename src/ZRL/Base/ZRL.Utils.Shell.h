#pragma once
// Opening documents and web addresses with the desktop's handlers, and the user's special folders.
// Documents open through xdg-open, started with an argument vector: no text passed here is ever
// read by a shell.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"

// The special folders of the program's settings, numbered as Windows numbers them.
inline constexpr int32_t CSIDL_DESKTOP = 0x0000;
inline constexpr int32_t CSIDL_PERSONAL = 0x0005;  // documents
inline constexpr int32_t CSIDL_MYMUSIC = 0x000D;
inline constexpr int32_t CSIDL_MYVIDEO = 0x000E;
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int32_t CSIDL_TEMPLATES = 0x0015;
inline constexpr int32_t CSIDL_MYPICTURES = 0x0027;
inline constexpr int32_t CSIDL_PROFILE = 0x0028;

// What starts the openers and programs below: the program and its arguments in, True once it
// runs. By default a process is started and not waited for; tests put a fake in its place.
// Answers the launcher that was set (an empty one puts the default back).
using TZRLShellLauncher = std::function<bool(const std::vector<UnicodeString>& AArguments)>;
TZRLShellLauncher zrSetShellLauncher(TZRLShellLauncher ALauncher);

// False for an empty file name; otherwise AFileName is opened with its desktop handler (or, with
// AParameters, started as a program with them, split by the Windows quoting rules). True when the
// opener started. A document or address beginning with "-" would reach the opener as an option:
// zrShellOpen, zrShellOpenWebAddress and zrShellExecute without parameters answer False for it
// and start nothing.
bool zrShellExecute(std::u16string_view AFileName, std::u16string_view AParameters);
bool zrShellOpen(std::u16string_view AFileName);
// False for an empty text or one beginning with "-". A text containing "//" or naming an existing folder opens as it is;
// any other gets "http://" in front (a bare host name).
bool zrShellOpenWebAddress(std::u16string_view AAddress);

// The folder with a trailing "/": the user's XDG directory of that kind (from
// $XDG_CONFIG_HOME/user-dirs.dirs, else its default under $HOME); the temporary folder when the
// number has no such folder or the folder does not exist.
UnicodeString zrShellGetSpecialFolder(int32_t ACSIDL);
UnicodeString zrShellGetMusicFolder();

// Windows shortcut files do not exist here: always False, with ATarget empty.
bool zrShellResolveLink(std::u16string_view ALinkFileName, UnicodeString& ATarget);
