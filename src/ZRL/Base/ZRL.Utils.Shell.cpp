#include "ZRL/Base/ZRL.Utils.Shell.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

namespace {
// Starts the program and returns without waiting for it: True once it runs.
bool StartProcess(const std::vector<UnicodeString>& AArguments) {
  TProcessOptions options;
  options.WaitForExit = false;
  return ExecuteProcess(AArguments, options).Started;
}

TZRLShellLauncher& Launcher() {
  static TZRLShellLauncher launcher;
  return launcher;
}

// xdg-open reads an argument that begins with "-" as one of its options, whatever follows: such a
// text (a link from a project file, say) is never passed to it.
bool LooksLikeOption(std::u16string_view AText) noexcept { return AText.starts_with(u'-'); }

bool Launch(const std::vector<UnicodeString>& AArguments) {
  const TZRLShellLauncher& launcher = Launcher();
  return launcher ? launcher(AArguments) : StartProcess(AArguments);
}

UnicodeString Environment(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? UTF8ToString(value) : UnicodeString();
}

// A special folder's key in user-dirs.dirs ("" for the home folder itself); nothing for a number
// without an XDG counterpart.
std::optional<std::u16string_view> XdgKeyOf(int32_t ACSIDL) {
  switch (ACSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return u"XDG_DESKTOP_DIR";
    case CSIDL_PERSONAL: return u"XDG_DOCUMENTS_DIR";
    case CSIDL_MYMUSIC: return u"XDG_MUSIC_DIR";
    case CSIDL_MYVIDEO: return u"XDG_VIDEOS_DIR";
    case CSIDL_MYPICTURES: return u"XDG_PICTURES_DIR";
    case CSIDL_TEMPLATES: return u"XDG_TEMPLATES_DIR";
    case CSIDL_PROFILE: return u"";
    default: return std::nullopt;
  }
}

UnicodeString ReadTextFile(const UnicodeString& AFileName) {
  if (!zrFileExists(AFileName)) return {};
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
  TEncoding* encoding = nullptr;
  return zrStreamReadText(&stream, TEncoding::UTF8(), encoding);
}

// The folder user-dirs.dirs names for AKey (lines KEY="$HOME/Music" or KEY="/abs/path"), or, as
// xdg-user-dir answers, $HOME/Desktop for the desktop and $HOME for the others.
UnicodeString XdgUserDir(std::u16string_view AHome, std::u16string_view AKey) {
  UnicodeString config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) config = UnicodeString(AHome).append(u"/.config");
  const UnicodeString text = ReadTextFile(config + u"/user-dirs.dirs");
  const UnicodeString prefix = UnicodeString(AKey) + u"=\"";
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == UnicodeString::npos) end = text.size();
    const std::u16string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.starts_with(prefix) || !line.ends_with(u"\"")) continue;
    std::u16string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.starts_with(u"$HOME")) return UnicodeString(AHome).append(value.substr(5));
    if (value.starts_with(u"/")) return UnicodeString(value);
  }
  return AKey == u"XDG_DESKTOP_DIR" ? UnicodeString(AHome).append(u"/Desktop") : UnicodeString(AHome);
}
}  // namespace

TZRLShellLauncher zrSetShellLauncher(TZRLShellLauncher ALauncher) { return std::exchange(Launcher(), std::move(ALauncher)); }

bool zrShellExecute(std::u16string_view AFileName, std::u16string_view AParameters) {
  if (AFileName.empty()) return false;
  try {
    if (AParameters.empty()) return !LooksLikeOption(AFileName) && Launch({u"xdg-open", UnicodeString(AFileName)});
    // A document opener takes no parameters: with them, the file is a program to start. The first
    // word only stands in for the program name, whose splitting rule differs from the arguments'.
    std::vector<UnicodeString> arguments = SplitCommandLine(UnicodeString(u"program ").append(AParameters));
    arguments[0] = AFileName;
    return Launch(arguments);
  } catch (...) {
    // Not a teardown: a start that fails in any way is the False this routine answers.
    return false;
  }
}

bool zrShellOpen(std::u16string_view AFileName) { return zrShellExecute(AFileName, {}); }

bool zrShellOpenWebAddress(std::u16string_view AAddress) {
  if (AAddress.empty() || LooksLikeOption(AAddress)) return false;
  if (AAddress.find(u"//") != std::u16string_view::npos || zrDirectoryExists(AAddress)) return zrShellOpen(AAddress);
  return zrShellOpen(UnicodeString(u"http://").append(AAddress));
}

UnicodeString zrShellGetSpecialFolder(int32_t ACSIDL) {
  try {
    const UnicodeString home = Environment("HOME");
    const std::optional<std::u16string_view> key = XdgKeyOf(ACSIDL);
    if (!home.empty() && key) {
      const UnicodeString folder = key->empty() ? home : XdgUserDir(home, *key);
      if (zrDirectoryExists(folder)) return zrIncludeTrailingPathDelimiter(folder);
    }
  } catch (...) {
    // Not a teardown: an unreadable settings file counts as no folder.
  }
  return zrIncludeTrailingPathDelimiter(zrGetTempPath());
}

UnicodeString zrShellGetMusicFolder() { return zrShellGetSpecialFolder(CSIDL_MYMUSIC); }

bool zrShellResolveLink(std::u16string_view /*ALinkFileName*/, UnicodeString& ATarget) {
  ATarget.clear();
  return false;
}
