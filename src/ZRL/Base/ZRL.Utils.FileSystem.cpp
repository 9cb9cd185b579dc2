/*
 * Splits and rebuilds file names, asks the disk about files, and searches folders. The name
 * functions work on UTF-16 text alone and treat both "/" and "\" as separators; names are encoded
 * to UTF-8 by SystemName before they reach a system call. Attributes, times and search results
 * come from ReadFindData, which fills one TZRLFindData per name. A search reads its folder in full
 * through ListFolder, then Advance walks the stored names and applies the kind and extension
 * filters. zrFindFirst hands the caller an object to be released by running zrFindNext to its end
 * or by zrFindClose; zrEnumFiles does both the walking and the releasing itself.
 */
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_IMPLEMENT_CLASS(TZRLFindFileInfo)

namespace {

// Taking the backslash as a separator lets paths written the Windows way be split too.
constexpr std::u16string_view kPathDelimiters = u"/\\";
// Where searching backwards for an extension stops.
constexpr std::u16string_view kExtensionStops = u" ./\\";
constexpr size_t kMaxFileNameLength = 255;

// Must accept the same characters as kPathDelimiters, since the path functions combine both tests.
bool IsPathDelimiter(Char C) noexcept { return C == u'/' || C == u'\\'; }

std::string SystemName(std::u16string_view AFileName) { return UTF8Encode(AFileName); }

// The range [Start, End) of the extension in AFileName; Start == End when there is none. End is
// where the name proper ends (before a URL's "?" part).
struct TExtensionRange {
  size_t Start;
  size_t End;
};

// Finds the last stop character and accepts it when it is a dot, so a space or separator after the
// dot means there is no extension: "v1. notes" has none. With ADoubleExt a second dot directly
// before it in the search is taken as well: in "a.tar.gz" the last dot is at 5, the previous stop
// is the dot at 1, and the range covers ".tar.gz".
TExtensionRange FindExtension(std::u16string_view AFileName, bool ADoubleExt) {
  size_t end = AFileName.size();
  if (zrIsURL(AFileName)) {
    // A dot inside the query must not be taken for the extension, so the search ends before the
    // last "?".
    const size_t query = AFileName.rfind(u'?');
    if (query != std::u16string_view::npos) end = query;
  }
  const std::u16string_view name = AFileName.substr(0, end);
  size_t dot = name.find_last_of(kExtensionStops);
  // An empty range at the end of the name, not of the text, lets zrChangeFileExt insert a new
  // extension before a URL's query.
  if (dot == std::u16string_view::npos || name[dot] != u'.') return {end, end};
  // With the dot at position 0 there is nothing before it, and dot - 1 would wrap around to a huge
  // index.
  if (ADoubleExt && dot > 0) {
    const size_t previous = name.find_last_of(kExtensionStops, dot - 1);
    if (previous != std::u16string_view::npos && name[previous] == u'.') dot = previous;
  }
  return {dot, end};
}

// Translates the mode into Windows-style flags. The owner's write bit alone decides faReadOnly,
// whoever runs the program. faNormal stands for "no other flag" and so is not combined with the
// rest.
int32_t AttributesOf(mode_t AMode, bool AIsLink) {
  int32_t attributes = 0;
  if (S_ISDIR(AMode)) attributes |= faDirectory;
  if ((AMode & S_IWUSR) == 0) attributes |= faReadOnly;
  if (AIsLink) attributes |= faSymLink;
  return attributes != 0 ? attributes : faNormal;
}

TZRLFileTime FileTimeOf(const statx_timestamp& ATime) { return {ATime.tv_sec, ATime.tv_nsec}; }

// What the system tells of a name; a symbolic link is described by its target (and marked), a
// dangling one by itself.
bool ReadFindData(const std::string& APath, TZRLFindData& AData) {
  struct statx info {};
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  // Asking about the name itself first is what reveals a link; a call that follows links would
  // report the target and lose that fact.
  if (::statx(AT_FDCWD, APath.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &info) != 0) return false;
  const bool isLink = S_ISLNK(info.stx_mode);
  if (isLink) {
    struct statx target {};
    // When the target cannot be read, info keeps the link's own data, so the call still succeeds.
    if (::statx(AT_FDCWD, APath.c_str(), 0, kWanted, &target) == 0) info = target;
  }
  AData.Attributes = AttributesOf(info.stx_mode, isLink);
  AData.Size = S_ISDIR(info.stx_mode) ? 0 : static_cast<int64_t>(info.stx_size);
  // Not every file system records a creation time; the mask tells whether the field was filled.
  AData.CreationTime = (info.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(info.stx_btime) : TZRLFileTime{};
  AData.LastAccessTime = FileTimeOf(info.stx_atime);
  AData.LastWriteTime = FileTimeOf(info.stx_mtime);
  const size_t slash = APath.find_last_of('/');
  // The name comes from the path asked for, so a link keeps its own name although size and times
  // are its target's.
  AData.FileName = UTF8ToString(slash == std::string::npos ? APath : APath.substr(slash + 1));
  return true;
}

// A Windows-style mask ("*" and "?" only) as an fnmatch pattern.
std::string MatchPattern(std::u16string_view AMask) {
  std::string pattern;
  for (char c : UTF8Encode(AMask)) {
    // These characters are special to fnmatch but ordinary in a Windows mask; the backslash makes
    // them match themselves, so "a[1].txt" finds exactly that file.
    if (c == '[' || c == ']' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The names of a folder's entries that match AMask, in name order; "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& AFolder, std::u16string_view AMask) {
  std::vector<std::string> names;
  // An empty folder name means the current folder. The smart pointer closes the handle on every
  // way out, also when adding a name raises.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(AFolder.empty() ? "." : AFolder.c_str()), &::closedir);
  // A folder that cannot be opened looks the same to the caller as an empty one.
  if (!dir) return names;
  const std::string pattern = MatchPattern(AMask);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Without flags fnmatch lets "*" match a leading dot, so hidden files are listed as well.
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) names.push_back(name);
  }
  // readdir promises no order; sorting the UTF-8 bytes makes results repeatable, with upper-case
  // ASCII letters before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// ---- Names ----

UnicodeString zrExtractFileDrive(std::u16string_view) { return {}; }

// Keeps the last delimiter, so this result followed by zrExtractFileName gives back the original
// text. Without a delimiter it is empty.
UnicodeString zrExtractFilePath(std::u16string_view AFileName) {
  return UnicodeString(AFileName.substr(0, zrLastDelimiter(kPathDelimiters, AFileName)));
}

UnicodeString zrExtractFileDir(std::u16string_view AFileName) {
  size_t length = zrLastDelimiter(kPathDelimiters, AFileName);
  // Drops the closing delimiter except where it belongs to a root or a doubled one: "/home/a"
  // gives "/home", while "/a" gives "/".
  if (length > 1 && !IsPathDelimiter(AFileName[length - 2])) --length;
  return UnicodeString(AFileName.substr(0, length));
}

UnicodeString zrExtractFileName(std::u16string_view AFileName) {
  return UnicodeString(AFileName.substr(zrLastDelimiter(kPathDelimiters, AFileName)));
}

UnicodeString zrExtractFileExt(std::u16string_view AFileName, bool ADoubleExt) {
  const TExtensionRange range = FindExtension(AFileName, ADoubleExt);
  return UnicodeString(AFileName.substr(range.Start, range.End - range.Start));
}

UnicodeString zrExtractFileExtNoDotUpper(std::u16string_view AFileName) {
  const UnicodeString extension = zrExtractFileExt(AFileName);
  // A non-empty extension starts with its dot, so cutting one character is valid: "photo.jpg"
  // gives "JPG".
  return extension.empty() ? extension : AnsiUpperCase(std::u16string_view(extension).substr(1));
}

UnicodeString zrExtractFileNameWithoutExt(std::u16string_view AFileName) {
  return zrChangeFileExt(zrExtractFileName(AFileName), u"");
}

UnicodeString zrChangeFileExt(std::u16string_view AFileName, std::u16string_view ANewExt, bool ADoubleExt) {
  const TExtensionRange range = FindExtension(AFileName, ADoubleExt);
  UnicodeString result(AFileName.substr(0, range.Start));
  result += ANewExt;
  result += AFileName.substr(range.End);
  return result;
}

// Walks back from the end one level per round, ignoring trailing delimiters: "/home/user/docs/"
// with 2 gives "user/docs". Asking for more levels than exist gives the whole path without its
// leading delimiters, and a count of 0 or less gives an empty text.
UnicodeString zrExtractLastPathLevels(std::u16string_view APath, int32_t ACount) {
  size_t end = APath.size();
  while (end > 0 && IsPathDelimiter(APath[end - 1])) --end;
  size_t start = end;
  for (int32_t level = 0; level < ACount && start > 0; ++level) {
    while (start > 0 && !IsPathDelimiter(APath[start - 1])) --start;
    // The delimiters between two levels are skipped only when another level follows, so the result
    // does not begin with one.
    if (level + 1 < ACount)
      while (start > 0 && IsPathDelimiter(APath[start - 1])) --start;
  }
  while (start < end && IsPathDelimiter(APath[start])) ++start;
  return UnicodeString(APath.substr(start, end - start));
}

UnicodeString zrIncludeTrailingPathDelimiter(std::u16string_view APath) {
  UnicodeString result(APath);
  // An empty path stays empty: it means the current folder, and a "/" would turn it into the root.
  if (!result.empty() && !IsPathDelimiter(result.back())) result += u'/';
  return result;
}

// The result is a position counted from 1, with 0 for none. That makes it also the length of the
// text up to and including the delimiter, which is how the path functions use it.
int32_t zrLastDelimiter(std::u16string_view ADelimiters, std::u16string_view AText) noexcept {
  const size_t at = AText.find_last_of(ADelimiters);
  return at == std::u16string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

// Looks for "*" + extension + ";" in the mask without regard to case. Each item therefore needs
// its closing semicolon, the last one included: ".txt" is found in "*.doc;*.txt;". The semicolon
// also keeps ".htm" from matching "*.html;".
bool zrIsFileExtInMask(std::u16string_view AMask, std::u16string_view AExt) {
  if (AMask.size() < 3 || AExt.empty()) return false;
  const UnicodeString entry = AnsiUpperCase(u"*" + UnicodeString(AExt) + u";");
  return AnsiUpperCase(AMask).find(entry) != UnicodeString::npos;
}

// Judges by the name alone and concerns Windows shortcut files; symbolic links are reported
// through faSymLink.
bool zrIsLinkFile(std::u16string_view AFileName) { return SameText(zrExtractFileExt(AFileName), u".lnk"); }

bool zrIsURL(std::u16string_view AText) noexcept {
  size_t i = 0;
  while (i < AText.size() && ((AText[i] >= u'a' && AText[i] <= u'z') || (AText[i] >= u'A' && AText[i] <= u'Z') ||
                              (AText[i] >= u'0' && AText[i] <= u'9')))
    ++i;
  return i > 0 && i + 2 < AText.size() && AText[i] == u':' && IsPathDelimiter(AText[i + 1]) &&
         AText[i + 2] == AText[i + 1];
}

bool zrIsUNCName(std::u16string_view) noexcept { return false; }

UnicodeString zrValidateFileName(std::u16string_view AName, Char AReplacement) {
  // The explicit length of 9 keeps the closing zero character in the set; without it the view
  // would end before that character.
  static constexpr std::u16string_view kForbidden{u"\\<>*:?|/\0", 9};
  UnicodeString result;
  for (Char c : AName) {
    if (c == u'"') {
      result += u'\'';
    } else if (kForbidden.find(c) != std::u16string_view::npos) {
      // A zero AReplacement drops the forbidden character instead of replacing it.
      if (AReplacement != u'\0') result += AReplacement;
    } else {
      result += c;
    }
  }
  const size_t first = result.find_first_not_of(u' ');
  // A name of nothing but spaces becomes empty here; the next loop leaves an empty result alone
  // and otherwise keeps at least one character.
  result.erase(0, first == UnicodeString::npos ? result.size() : first);
  size_t last = result.size();
  while (last > 1 && (result[last - 1] == u' ' || result[last - 1] == u'.')) --last;
  result.resize(last);

  // The cap holds in characters and in the bytes Linux counts; a surrogate pair stays whole.
  size_t length = 0;
  size_t bytes = 0;
  while (length < result.size()) {
    const Char c = result[length];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && length + 1 < result.size() && result[length + 1] >= 0xDC00 &&
                      result[length + 1] <= 0xDFFF;
    const size_t units = pair ? 2 : 1;
    // The size in UTF-8: 4 bytes for a surrogate pair, otherwise 1, 2 or 3 by value. With two-byte
    // letters, 127 of them make 254 bytes and the next would reach 256, so the name is cut at 127
    // characters.
    const size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (length + units > kMaxFileNameLength || bytes + size > kMaxFileNameLength) break;
    length += units;
    bytes += size;
  }
  result.resize(length);
  return result;
}

// ---- The disk ----

int32_t zrFileGetAttr(std::u16string_view AFileName) {
  // The other overload leaves its output alone on failure, and -1 is the failure value here.
  int32_t attributes = -1;
  return zrFileGetAttr(AFileName, attributes) ? attributes : -1;
}

bool zrFileGetAttr(std::u16string_view AFileName, int32_t& AAttr) {
  if (AFileName.empty()) return false;
  TZRLFindData data;
  const std::string name = SystemName(AFileName);
  struct stat target {};
  // A dangling link has no attributes: what it names does not exist.
  if (::stat(name.c_str(), &target) != 0 || !ReadFindData(name, data)) return false;
  AAttr = data.Attributes;
  return true;
}

bool zrFileSetAttr(std::u16string_view AFileName, int32_t AAttr) {
  const std::string name = SystemName(AFileName);
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return false;
  // Keeps the permission and special bits and drops the file type, which chmod does not take.
  mode_t mode = info.st_mode & 07777;
  // Read-only is the one attribute applied. Setting it removes write permission for everybody,
  // clearing it gives write permission back to the owner alone: 0664 becomes 0444 and then 0644.
  if ((AAttr & faReadOnly) != 0)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return ::chmod(name.c_str(), mode) == 0;
}

bool zrFileExists(std::u16string_view AFileName) {
  int32_t attributes = 0;
  return zrFileGetAttr(AFileName, attributes) && (attributes & faDirectory) == 0;
}

bool zrDirectoryExists(std::u16string_view APath) {
  int32_t attributes = 0;
  return zrFileGetAttr(APath, attributes) && (attributes & faDirectory) != 0;
}

// Returns 0 for a missing file and for a folder as well as for an empty file, so it cannot serve
// as a test of existence.
int64_t zrFileSize(std::u16string_view AFileName) {
  struct stat info {};
  if (AFileName.empty() || ::stat(SystemName(AFileName).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
  return info.st_size;
}

// Removes a symbolic link itself, not its target; folders are refused.
bool zrDeleteFile(std::u16string_view AFileName) { return ::unlink(SystemName(AFileName).c_str()) == 0; }

// The name part of AFileName may be a mask; the first match in name order that is not a folder
// wins. AFullName keeps the folder as it was given, relative or not, and both outputs stay
// untouched when nothing is found.
bool zrFindFile(std::u16string_view AFileName, UnicodeString& AFullName, int64_t& ASize) {
  const UnicodeString folder = zrExtractFilePath(AFileName);
  for (const std::string& name : ListFolder(SystemName(folder), zrExtractFileName(AFileName))) {
    TZRLFindData data;
    if (!ReadFindData(SystemName(folder) + name, data) || (data.Attributes & faDirectory) != 0) continue;
    AFullName = folder + data.FileName;
    ASize = data.Size;
    return true;
  }
  return false;
}

// Resolves "." and ".." purely as text, without looking at the disk or following links. A name
// without such parts comes back unchanged, even a relative one. "/a/b/../c" collects a and b,
// drops b at "..", adds c and gives "/a/c".
UnicodeString zrExpandFileName(std::u16string_view AFileName) {
  const bool relativeParts = AFileName.find(u"./") != std::u16string_view::npos || AFileName == u"." ||
                             AFileName == u".." || AFileName.ends_with(u"/.") || AFileName.ends_with(u"/..");
  if (!relativeParts) return UnicodeString(AFileName);
  UnicodeString full =
      AFileName.starts_with(u'/') ? UnicodeString(AFileName) : zrGetCurrentDir() + UnicodeString(AFileName);
  // The parts are views into full, which therefore must not change until the result is built.
  std::vector<std::u16string_view> parts;
  std::u16string_view rest = full;
  while (!rest.empty()) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view part = rest.substr(0, slash);
    rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  UnicodeString result;
  for (std::u16string_view part : parts) (result += u'/') += part;
  // When all parts cancelled out, the root remains; a closing "/" in the input is kept.
  if (result.empty() || full.ends_with(u'/')) result += u'/';
  return result;
}

int zrFileCreateHandle(std::u16string_view AFileName, uint16_t AMode, uint32_t) {
  return FileOpenHandle(AFileName, AMode);
}

UnicodeString zrGetCurrentDir() {
  // With a null buffer getcwd allocates the text by malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> path(::getcwd(nullptr, 0), &std::free);
  return path ? zrIncludeTrailingPathDelimiter(UTF8ToString(path.get())) : UnicodeString();
}

bool zrSetCurrentDir(std::u16string_view APath) { return ::chdir(SystemName(APath).c_str()) == 0; }

// Raises when the chosen folder is missing or is no folder, so a caller gets a usable path or an
// exception.
UnicodeString zrGetTempPath() {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  struct stat info {};
  if (::stat(folder, &info) != 0) RaiseLastOSError();
  if (!S_ISDIR(info.st_mode)) RaiseLastOSError(ENOTDIR);
  return zrIncludeTrailingPathDelimiter(UTF8ToString(folder));
}

UnicodeString zrGetTempFileName(std::u16string_view APrefix) {
  std::string pattern = SystemName(zrGetTempPath() + UnicodeString(APrefix)) + "XXXXXX";
  // Replaces the six X characters in place and creates the file in the same step, so no other
  // program can take the name in between. The empty file stays on disk and is the caller's to
  // delete.
  const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (handle < 0) RaiseLastOSError();
  ::close(handle);
  return UTF8ToString(pattern);
}

UnicodeString zrGetApplicationFileName() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no closing zero, so the text must be built from the returned length.
  return length > 0 ? UTF8ToString(std::string_view(path, static_cast<size_t>(length))) : UnicodeString();
}

UnicodeString zrGetApplicationDir() { return zrExtractFilePath(zrGetApplicationFileName()); }

// Maps an installed program to its shared data: "/usr/bin/app" gives "/usr/share/app/" when that
// folder exists. Otherwise, as for a program run from its build folder, the data is expected
// beside the program.
UnicodeString zrGetApplicationDataDir(std::u16string_view AProgram) {
  const UnicodeString folder = zrIncludeTrailingPathDelimiter(zrExtractFilePath(AProgram));
  const UnicodeString name = zrExtractFileName(AProgram);
  static constexpr std::u16string_view kBin = u"/bin/";
  if (!name.empty() && std::u16string_view(folder).ends_with(kBin)) {
    const UnicodeString shared =
        UnicodeString(std::u16string_view(folder).substr(0, folder.size() - kBin.size())) + u"/share/" + name + u"/";
    if (zrDirectoryExists(shared)) return shared;
  }
  return folder;
}

UnicodeString zrGetApplicationDataDir() { return zrGetApplicationDataDir(zrGetApplicationFileName()); }

namespace {
// An environment variable's value when it is an absolute path, else empty.
UnicodeString AbsolutePathFromEnvironment(const char* AName) {
  const char* value = std::getenv(AName);
  UnicodeString path;
  if (value && *value == '/') TryUTF8ToString(value, path);
  return path;
}

// A relative value in the variable is ignored, as the XDG rules demand. The fallback is joined
// without a separator because zrGetUserHomeDir ends with one. The folder itself is not created.
UnicodeString XdgBaseDir(const char* AVariable, std::u16string_view AFallback) {
  const UnicodeString path = AbsolutePathFromEnvironment(AVariable);
  return zrIncludeTrailingPathDelimiter(path.empty() ? zrGetUserHomeDir() + UnicodeString(AFallback) : path);
}
}  // namespace

// Tries HOME, then the user database, then falls back to "/", so the result is not empty and ends
// with a delimiter.
UnicodeString zrGetUserHomeDir() {
  UnicodeString home = AbsolutePathFromEnvironment("HOME");
  if (home.empty())
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir == '/')
      TryUTF8ToString(user->pw_dir, home);
  return home.empty() ? UnicodeString(u"/") : zrIncludeTrailingPathDelimiter(home);
}

UnicodeString zrGetUserConfigDir() { return XdgBaseDir("XDG_CONFIG_HOME", u".config"); }

UnicodeString zrGetUserCacheDir() { return XdgBaseDir("XDG_CACHE_HOME", u".cache"); }

bool zrPrepareWritableFolder(std::u16string_view APath, UnicodeString& AError) {
  const std::string path = SystemName(APath);
  std::error_code made;
  // With an error code given, a failure is reported there instead of by an exception from the file
  // system; a folder that already exists is no error.
  std::filesystem::create_directories(path, made);
  if (made) {
    AError = UTF8ToString(made.message());
    return false;
  }
  // Creating a real file also uncovers read-only mounts and access rules that permission bits do
  // not show. The random ending keeps two programs testing the same folder apart.
  std::string probe = path + (path.ends_with('/') ? "" : "/") + ".write-test-XXXXXX";
  const int handle = ::mkostemp(probe.data(), O_CLOEXEC);
  if (handle < 0) {
    AError = UTF8ToString(std::strerror(errno));
    return false;
  }
  ::close(handle);
  ::unlink(probe.c_str());
  return true;
}

UnicodeString zrGetVolumeDisplayName(std::u16string_view APath) {
  return UnicodeString(APath) + u" (" + UnicodeString(APath) + u")";
}

// ---- Directory search ----

TZRLFindFileInfo::TZRLFindFileInfo(UnicodeString AFilePath, UnicodeString AFindExts, TZRLFindFileObjects AFindObjects)
    : FFilePath(std::move(AFilePath)), FFindExts(std::move(AFindExts)), FFindObjects(AFindObjects) {}

// Moves to the next entry that passes the filters and copies it into the fields. FNextEntry grows
// before the tests, so a rejected entry is not seen again. On false the fields still hold the last
// match.
bool TZRLFindFileInfo::Advance() {
  const std::string folder = SystemName(FFilePath);
  while (FNextEntry < FEntries.size()) {
    const std::string& name = FEntries[FNextEntry++];
    TZRLFindData data;
    if (!ReadFindData(folder + name, data)) continue;  // gone since the folder was read
    const TZRLFindFileObject kind = (data.Attributes & faDirectory) != 0 ? ffoFolder : ffoFile;
    if (!FFindObjects.Contains(kind)) continue;
    // Extensions filter files alone, folders pass regardless. With a filter set, a file without
    // extension is left out.
    if (kind == ffoFile && !FFindExts.empty() && !zrIsFileExtInMask(FFindExts, zrExtractFileExt(data.FileName)))
      continue;
    // Must come before data is moved away, which would leave its name unspecified.
    FFileName = data.FileName;
    FFileObject = kind;
    FFindData = std::move(data);
    return true;
  }
  return false;
}

bool zrFindFirst(std::u16string_view APath, std::u16string_view AExts, std::u16string_view AMask,
                 TZRLFindFileInfo*& AInfo, TZRLFindFileObjects AObjects) {
  // The old pointer is overwritten, not freed, so a search still open in AInfo has to be closed
  // first.
  AInfo = nullptr;
  TOwned<TZRLFindFileInfo> info =
      MakeOwned<TZRLFindFileInfo>(zrIncludeTrailingPathDelimiter(APath), UnicodeString(AExts), AObjects);
  info->FEntries = ListFolder(SystemName(info->FFilePath), AMask);
  if (!info->Advance()) return false;
  // Ownership passes to the caller only once there is a match; before that, the owner frees the
  // object on each way out.
  AInfo = info.release();
  return true;
}

bool zrFindFirst(std::u16string_view APath, std::u16string_view AExts, TZRLFindFileInfo*& AInfo,
                 TZRLFindFileObjects AObjects) {
  return zrFindFirst(APath, AExts, u"*", AInfo, AObjects);
}

bool zrFindNext(TZRLFindFileInfo*& AInfo) {
  if (!AInfo) return false;
  if (AInfo->Advance()) return true;
  // Reaching the end frees the search and clears the pointer, so a loop that runs to false needs
  // no zrFindClose.
  zrFindClose(AInfo);
  return false;
}

void zrFindClose(TZRLFindFileInfo*& AInfo) { FreeAndNil(AInfo); }

namespace {
// Ends a search that a callback left by raising.
class TSearchGuard {
 public:
  explicit TSearchGuard(TZRLFindFileInfo*& AInfo) : FInfo(AInfo) {}
  TSearchGuard(const TSearchGuard&) = delete;
  TSearchGuard& operator=(const TSearchGuard&) = delete;
  ~TSearchGuard() { zrFindClose(FInfo); }

 private:
  // A reference, so the guard sees whatever search the variable holds when the scope ends, and nil
  // after a search that ran out.
  TZRLFindFileInfo*& FInfo;
};
}  // namespace

// Visits the subfolders first, then reports the folder's own matches. AProc gets the same object
// each time, moved on between calls, so it must copy what it wants to keep and must not free it.
void zrEnumFiles(std::u16string_view APath, std::u16string_view AExts, TZRLFindFileObjects AObjects,
                 const TZRLEnumFilesProc& AProc, bool ARecursive) {
  TZRLFindFileInfo* info = nullptr;
  TSearchGuard guard(info);
  // This search ignores AExts and AObjects, so that subfolders are entered even when files alone
  // are wanted. It ends with info cleared, which leaves the variable free for the second search.
  if (ARecursive && zrFindFirst(APath, u"", info, {ffoFolder})) {
    do {
      // Linked folders are not entered, since a link to a parent folder would make the recursion
      // endless.
      if (!info->IsSymLink()) zrEnumFiles(info->FullFileName(), AExts, AObjects, AProc, true);
    } while (zrFindNext(info));
  }
  if (zrFindFirst(APath, AExts, info, AObjects)) {
    do {
      AProc(info);
    } while (zrFindNext(info));
  }
}

void zrEnumFiles(std::u16string_view APath, std::u16string_view AExts, IStringReceiver* AReceiver) {
  if (!AReceiver) return;
  // The callback is used before this call returns, so capturing the plain pointer is enough.
  zrEnumFiles(
      APath, AExts, {ffoFile}, [AReceiver](TZRLFindFileInfo* AInfo) { AReceiver->Receive(AInfo->FullFileName()); },
      false);
}

// ---- File times ----

bool TZRLFileDateTimeHelper::GetFileData(std::u16string_view AFileName, TZRLFindData& AData) {
  // Works on a local copy, so AData is left as it was when the name is empty, missing or a folder.
  TZRLFindData data;
  if (AFileName.empty() || !ReadFindData(SystemName(AFileName), data) || (data.Attributes & faDirectory) != 0)
    return false;
  AData = std::move(data);
  return true;
}

TDateTime TZRLFileDateTimeHelper::GetCreationTime(std::u16string_view AFileName) {
  TZRLFindData data;
  return GetFileData(AFileName, data) ? DecodeTime(data.CreationTime) : 0;
}

TDateTime TZRLFileDateTimeHelper::GetLastAccessTime(std::u16string_view AFileName) {
  TZRLFindData data;
  return GetFileData(AFileName, data) ? DecodeTime(data.LastAccessTime) : 0;
}

TDateTime TZRLFileDateTimeHelper::GetLastEditingTime(std::u16string_view AFileName) {
  TZRLFindData data;
  return GetFileData(AFileName, data) ? DecodeTime(data.LastWriteTime) : 0;
}

// Gives local time within the range and two-second steps of DOS file times: 12:30:45 becomes
// 12:30:44. The nanoseconds are dropped.
TDateTime TZRLFileDateTimeHelper::DecodeTime(const TZRLFileTime& ATime) {
  const time_t seconds = static_cast<time_t>(ATime.Seconds);
  tm local{};
  if (!::localtime_r(&seconds, &local)) return 0;
  const int year = local.tm_year + 1900;
  // A time of zero seconds falls in 1970 or 1969 and so yields 0, the same answer as for a file
  // that cannot be read.
  if (year < 1980 || year > 2107) return 0;
  TDateTime result = 0;
  if (!TryEncodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(local.tm_mon + 1),
                         static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                         static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(local.tm_sec / 2 * 2), 0, result))
    return 0;
  return result;
}
