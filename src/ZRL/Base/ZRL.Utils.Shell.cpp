#include "ZRL/Base/ZRL.Utils.Shell.h"

#include <cstdlib>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {
// Starts the program and returns without waiting for it: True once it runs.
bool Launch(const std::vector<UnicodeString>& AArguments) {
  TProcessOptions options;
  options.WaitForExit = false;
  return ExecuteProcess(AArguments, options).Started;
}

UnicodeString Environment(const char* AName) {
  const char* value = std::getenv(AName);
  return value ? UTF8ToString(value) : UnicodeString();
}

// The key of a special folder in user-dirs.dirs; nullptr for HOME itself or for none.
bool XdgKeyOf(int32_t ACSIDL, const char16_t*& AKey) {
  switch (ACSIDL) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: AKey = u"XDG_DESKTOP_DIR"; return true;
    case CSIDL_PERSONAL: AKey = u"XDG_DOCUMENTS_DIR"; return true;
    case CSIDL_MYMUSIC: AKey = u"XDG_MUSIC_DIR"; return true;
    case CSIDL_MYVIDEO: AKey = u"XDG_VIDEOS_DIR"; return true;
    case CSIDL_MYPICTURES: AKey = u"XDG_PICTURES_DIR"; return true;
    case CSIDL_TEMPLATES: AKey = u"XDG_TEMPLATES_DIR"; return true;
    case CSIDL_PROFILE: AKey = nullptr; return true;
    default: return false;
  }
}

UnicodeString ReadTextFile(const UnicodeString& AFileName) {
  if (!zrFileExists(AFileName)) return {};
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return UTF8ToString(bytes);
}

// The folder user-dirs.dirs names for AKey (lines KEY="$HOME/Music" or KEY="/abs/path"), or, as
// xdg-user-dir answers, $HOME/Desktop for the desktop and $HOME for the others.
UnicodeString XdgUserDir(const UnicodeString& AHome, const char16_t* AKey) {
  UnicodeString config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) config = AHome + u"/.config";
  const UnicodeString text = ReadTextFile(config + u"/user-dirs.dirs");
  const UnicodeString prefix = UnicodeString(AKey) + u"=\"";
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == UnicodeString::npos) end = text.size();
    const std::u16string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.starts_with(prefix) || !line.ends_with(u"\"")) continue;
    std::u16string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.starts_with(u"$HOME")) return AHome + UnicodeString(value.substr(5));
    if (value.starts_with(u"/")) return UnicodeString(value);
  }
  return UnicodeString(AKey) == u"XDG_DESKTOP_DIR" ? AHome + u"/Desktop" : AHome;
}
}  // namespace

bool zrShellExecute(const UnicodeString& AFileName, const UnicodeString& AParameters) {
  if (AFileName.empty()) return false;
  try {
    if (AParameters.empty()) return Launch({u"xdg-open", AFileName});
    // A document opener takes no parameters: with them, the file is a program to start. The first
    // word only stands in for the program name, whose splitting rule differs from the arguments'.
    std::vector<UnicodeString> arguments = SplitCommandLine(u"program " + AParameters);
    arguments[0] = AFileName;
    return Launch(arguments);
  } catch (...) {
    return false;
  }
}

bool zrShellOpen(const UnicodeString& AFileName) { return zrShellExecute(AFileName, {}); }

bool zrShellOpenWebAddress(const UnicodeString& AAddress) {
  if (AAddress.empty()) return false;
  if (AAddress.find(u"//") != UnicodeString::npos || zrDirectoryExists(AAddress)) return zrShellOpen(AAddress);
  return zrShellOpen(u"http://" + AAddress);
}

UnicodeString zrShellGetSpecialFolder(int32_t ACSIDL) {
  try {
    const char16_t* key = nullptr;
    const UnicodeString home = Environment("HOME");
    if (!home.empty() && XdgKeyOf(ACSIDL, key)) {
      const UnicodeString folder = key ? XdgUserDir(home, key) : home;
      if (zrDirectoryExists(folder)) return zrIncludeTrailingPathDelimiter(folder);
    }
  } catch (...) {
    // An unreadable settings file counts as no folder.
  }
  return zrIncludeTrailingPathDelimiter(zrGetTempPath());
}

UnicodeString zrShellGetMusicFolder() { return zrShellGetSpecialFolder(CSIDL_MYMUSIC); }

bool zrShellResolveLink(const UnicodeString& /*ALinkFileName*/, UnicodeString& ATarget) {
  ATarget.clear();
  return false;
}
