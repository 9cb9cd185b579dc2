/*
 * Decides what a file chooser lists and which names it takes, with no control involved. Filter
 * text is split into caption and mask pairs, typed text is resolved against the current folder and
 * normalised, and a folder is read into sorted entries. The model ties these together: it holds
 * the folder, its entries and the filter index, and moves to another folder only once that folder
 * has been listed. Chosen names pass through zrCheckChooserName, which consults the file system
 * and, by a callback, the user. A separate group of parsers turns the user's folders, bookmarks
 * and mounts into the list of places.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TZRLFileChooserModel)

namespace {

// WildcardMatch compares units exactly, so the name and the mask entry must both pass through here
// first.
UnicodeString FoldCase(std::u16string_view AText) { return AnsiLowerCase(AText); }

// "*" any run, "?" one unit; both already folded.
bool WildcardMatch(std::u16string_view AName, std::u16string_view APattern) {
  // Greedy match that remembers only the last "*": starP is its position in the pattern, starN the
  // name position up to which it has swallowed. Going back to the last star is enough, because an
  // earlier one already has its shortest fit.
  size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < AName.size()) {
    if (p < APattern.size() && (APattern[p] == u'?' || APattern[p] == AName[n])) {
      ++n;
      ++p;
    } else if (p < APattern.size() && APattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      // Mismatch after a star: let it swallow one unit more and retry what follows it. "a.b.gz"
      // against "*.gz" matches the first dot, fails on "b", and comes back here until the star
      // covers "a.b".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < APattern.size() && APattern[p] == u'*') ++p;
  // The name is used up; only trailing stars may be left over, as they match an empty run.
  return p == APattern.size();
}

// The extension of an entry "*.ext" with its dot; empty for an entry that names none. An entry
// holding "/" names no extension: appended, it would put the file into another folder.
UnicodeString EntryExtension(std::u16string_view AEntry) {
  if (AEntry.size() < 3 || AEntry.substr(0, 2) != u"*.") return {};
  // Drops just the star, so "*.tar.gz" gives ".tar.gz".
  const std::u16string_view ext = AEntry.substr(1);
  if (ext.find_first_of(u"*?/") != std::u16string_view::npos || ext.find(u'\0') != std::u16string_view::npos) return {};
  return UnicodeString(ext);
}

// The name's extension with its dot: after the last dot of the last path component, which must
// not be its first character. Empty when there is none.
UnicodeString NameExtension(std::u16string_view AName) {
  const size_t slash = AName.rfind(u'/');
  const std::u16string_view base = slash == std::u16string_view::npos ? AName : AName.substr(slash + 1);
  const size_t dot = base.rfind(u'.');
  // ".profile" and "name." both count as having no extension.
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == base.size()) return {};
  return UnicodeString(base.substr(dot));
}

bool MaskHasExtension(std::u16string_view AMask, std::u16string_view AExt) {
  // AExt must not be empty: an entry without an extension yields an empty text, which would equal
  // it.
  const UnicodeString ext = FoldCase(AExt);
  for (const UnicodeString& entry : zrMaskEntries(AMask))
    if (FoldCase(EntryExtension(entry)) == ext) return true;
  return false;
}

TDateTime LocalDateTime(const struct timespec& ATime) {
  struct tm local {};
  const time_t seconds = ATime.tv_sec;
  if (!localtime_r(&seconds, &local)) return 0;
  // The local clock fields are read back as if they were UTC, so the division below gives local
  // wall time. Noon on 2 January 1970 local time becomes 1.5 days plus 25569, the TDateTime of 1
  // January 1970: 25570.5. Fractions of a second are dropped.
  const time_t asUTC = timegm(&local);
  return static_cast<double>(asUTC) / 86400.0 + 25569.0;
}

UnicodeString ErrnoText(int AError) { return UTF8ToString(std::strerror(AError)); }

}  // namespace

std::vector<TZRLFileFilterPair> zrParseFileFilter(std::u16string_view AFilter) {
  std::vector<TZRLFileFilterPair> pairs;
  std::vector<UnicodeString> parts;
  size_t start = 0;
  // The "<=" lets a bar at the very end yield one more, empty part: "Any|" becomes the pair "Any"
  // with an empty mask, which matches every name.
  while (start <= AFilter.size()) {
    const size_t bar = AFilter.find(u'|', start);
    const size_t end = bar == std::u16string_view::npos ? AFilter.size() : bar;
    parts.emplace_back(AFilter.substr(start, end - start));
    if (bar == std::u16string_view::npos) break;
    start = bar + 1;
  }
  if (AFilter.empty()) parts.clear();
  // Parts go in twos, so a last caption without a mask is dropped: "A|*.a|B" gives one pair.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
  return pairs;
}

// The index counts from 1, and 0 or one past the end gives nullptr. The result points into APairs
// and lasts only as long as that vector is left unchanged.
const TZRLFileFilterPair* zrFilterPair(const std::vector<TZRLFileFilterPair>& APairs, int32_t AFilterIndex) {
  if (AFilterIndex < 1 || static_cast<size_t>(AFilterIndex) > APairs.size()) return nullptr;
  return &APairs[static_cast<size_t>(AFilterIndex) - 1];
}

std::vector<UnicodeString> zrMaskEntries(std::u16string_view AMask) {
  std::vector<UnicodeString> entries;
  size_t start = 0;
  while (start <= AMask.size()) {
    const size_t semi = AMask.find(u';', start);
    const size_t end = semi == std::u16string_view::npos ? AMask.size() : semi;
    std::u16string_view entry = AMask.substr(start, end - start);
    while (!entry.empty() && entry.front() == u' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == u' ') entry.remove_suffix(1);
    // Blank entries vanish, so "*.txt; *.md;" gives two entries and a mask of only ";" gives none.
    if (!entry.empty()) entries.emplace_back(entry);
    if (semi == std::u16string_view::npos) break;
    start = semi + 1;
  }
  return entries;
}

bool zrFileNameMatchesMask(std::u16string_view AName, std::u16string_view AMask) {
  const std::vector<UnicodeString> entries = zrMaskEntries(AMask);
  // No entries means no restriction, not that nothing matches.
  if (entries.empty()) return true;
  const UnicodeString name = FoldCase(AName);
  for (const UnicodeString& entry : entries) {
    // "*.*" stands for every name here; as a plain wildcard it would leave out names without a
    // dot.
    if (entry == u"*" || entry == u"*.*") return true;
    if (WildcardMatch(name, FoldCase(entry))) return true;
  }
  return false;
}

// Joins the masks of all pairs with their "*." removed: "A|*.a;*.b|B|*.c" gives "a;b;c".
UnicodeString zrDefaultExtensions(std::u16string_view AFilter) {
  UnicodeString result;
  for (const TZRLFileFilterPair& pair : zrParseFileFilter(AFilter)) {
    // A mask may already end in ";", so a separator is added only where one is lacking.
    if (!result.empty() && result.back() != u';') result += u';';
    UnicodeString mask = pair.Mask;
    for (size_t at; (at = mask.find(u"*.")) != UnicodeString::npos;) mask.erase(at, 2);
    result += mask;
  }
  if (!result.empty() && result.back() == u';') result.pop_back();
  return result;
}

// Completes a name from the first entry of the selected mask. With "Text|*.txt|Image|*.png" and
// index 1, "a" becomes "a.txt", "a.TXT" stays, "a.png" becomes "a.txt" and "a.v2" becomes
// "a.v2.txt".
UnicodeString zrApplyAutoExtension(std::u16string_view AFileName, std::u16string_view AFilter, int32_t AFilterIndex) {
  const std::vector<TZRLFileFilterPair> pairs = zrParseFileFilter(AFilter);
  const TZRLFileFilterPair* pair = zrFilterPair(pairs, AFilterIndex);
  if (!pair || AFileName.empty() || AFileName.back() == u'/') return UnicodeString(AFileName);
  const std::vector<UnicodeString> entries = zrMaskEntries(pair->Mask);
  // When the mask starts by allowing everything, there is no extension to prefer and the name
  // stays as typed.
  if (entries.empty() || entries.front() == u"*.*" || entries.front() == u"*") return UnicodeString(AFileName);
  const UnicodeString ext = EntryExtension(entries.front());
  if (ext.empty()) return UnicodeString(AFileName);
  const UnicodeString current = NameExtension(AFileName);
  // Any entry of the selected mask will do, not just the first: "a.jpeg" stays under
  // "*.jpg;*.jpeg".
  if (!current.empty() && MaskHasExtension(pair->Mask, current)) return UnicodeString(AFileName);
  if (!current.empty()) {
    // An extension is replaced only when some pair of the filter knows it. Otherwise what follows
    // the dot is taken as part of the name and kept.
    for (const TZRLFileFilterPair& other : pairs)
      if (MaskHasExtension(other.Mask, current))
        return UnicodeString(AFileName.substr(0, AFileName.size() - current.size())) + ext;
  }
  return UnicodeString(AFileName) + ext;
}

UnicodeString zrFileDialogFolderOf(std::u16string_view AFileName) {
  const size_t slash = AFileName.rfind(u'/');
  // The slash is kept, so a file name can be appended as it is; a name without a slash gives an
  // empty folder.
  return slash == std::u16string_view::npos ? UnicodeString() : UnicodeString(AFileName.substr(0, slash + 1));
}

// Works on the text alone and never asks the file system, so ".." after a symbolic link removes
// the link's name rather than going to its target's parent.
UnicodeString zrNormalizePath(std::u16string_view APath) {
  if (APath.empty()) return {};
  const bool absolute = APath.front() == u'/';
  // Remembers whether the path is spelt as a folder, since the steps below lose that: "/a/b/.."
  // comes out as "/a/", with the slash.
  const bool trailing =
      APath.back() == u'/' || APath.ends_with(u"/.") || APath.ends_with(u"/..") || APath == u"." || APath == u"..";
  std::vector<std::u16string_view> steps;
  size_t start = 0;
  while (start <= APath.size()) {
    const size_t slash = APath.find(u'/', start);
    const size_t end = slash == std::u16string_view::npos ? APath.size() : slash;
    const std::u16string_view step = APath.substr(start, end - start);
    if (step == u"..") {
      // ".." removes the step before it. With none to remove, an absolute path drops it, so
      // "/../a" is "/a", while a relative one must keep it: "../a" stays.
      if (!steps.empty() && steps.back() != u"..")
        steps.pop_back();
      else if (!absolute)
        steps.push_back(step);
    } else if (!step.empty() && step != u".") {
      // Empty steps are skipped along with ".", which is what collapses "a//b" to "a/b".
      steps.push_back(step);
    }
    if (slash == std::u16string_view::npos) break;
    start = slash + 1;
  }
  UnicodeString result = absolute ? u"/" : u"";
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) result += u'/';
    result += steps[i];
  }
  if (trailing && !result.empty() && result.back() != u'/') result += u'/';
  // A relative path that cancels itself out, such as "a/..", names the current folder.
  if (result.empty()) result = u".";
  return result;
}

UnicodeString zrResolveTypedName(std::u16string_view AFolder, std::u16string_view ATyped, std::u16string_view AHome) {
  std::u16string_view typed = ATyped;
  while (!typed.empty() && (typed.front() == u' ' || typed.front() == u'\t')) typed.remove_prefix(1);
  while (!typed.empty() &&
         (typed.back() == u' ' || typed.back() == u'\t' || typed.back() == u'\r' || typed.back() == u'\n'))
    typed.remove_suffix(1);
  // Blank input gives an empty path, which Accept takes as nothing typed.
  if (typed.empty()) return {};
  UnicodeString path;
  if (typed.front() == u'/') {
    path = UnicodeString(typed);
  } else if (typed == u"~" || typed.starts_with(u"~/")) {
    path = UnicodeString(AHome);
    if (path.empty() || path.back() != u'/') path += u'/';
    // Skips "~/" or a lone "~". With home "/home/u", "~/x" gives "/home/u/x". A name such as "~x"
    // does not come here and is an ordinary name in AFolder.
    path += typed.substr(typed.size() > 1 ? 2 : 1);
  } else {
    path = UnicodeString(AFolder);
    if (path.empty() || path.back() != u'/') path += u'/';
    path += typed;
  }
  return zrNormalizePath(path);
}

bool zrListChooserFolder(std::u16string_view AFolder, std::u16string_view AMask, bool AShowHidden,
                         std::vector<TZRLChooserEntry>& AEntries, UnicodeString& AError) {
  const std::string folder = UTF8Encode(AFolder);
  // The deleter closes the folder on every way out of the function.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) {
    AError = u"The folder \"" + UnicodeString(AFolder) + u"\" cannot be opened: " + ErrnoText(errno) + u".";
    return false;
  }
  std::vector<TZRLChooserEntry> folders, files;
  while (const dirent* item = readdir(dir.get())) {
    const std::string raw = item->d_name;
    if (raw == "." || raw == "..") continue;
    // A leading dot marks a hidden name; readdir gives no empty names, so front() has a character
    // to read.
    if (!AShowHidden && raw.front() == '.') continue;
    TZRLChooserEntry entry;
    entry.RawName = raw;
    entry.ValidName = TryUTF8ToString(raw, entry.Name);
    // The name is then for display only; AcceptEntries refuses such an entry, and RawName keeps
    // the real bytes.
    if (!entry.ValidName) entry.Name = UTF8ToString(raw);
    const std::string full = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + raw;
    struct stat info {};
    // stat follows links, so a link to a folder is listed as a folder. When it fails, lstat
    // describes the link itself, which lets a dangling link still appear in the list.
    if (stat(full.c_str(), &info) != 0) {
      struct stat linkInfo {};
      if (lstat(full.c_str(), &linkInfo) != 0) continue;  // gone meanwhile
      entry.BrokenLink = S_ISLNK(linkInfo.st_mode);
      entry.Modified = LocalDateTime(linkInfo.st_mtim);
    } else {
      entry.Folder = S_ISDIR(info.st_mode);
      entry.Size = entry.Folder ? 0 : static_cast<int64_t>(info.st_size);
      entry.Modified = LocalDateTime(info.st_mtim);
    }
    if (entry.Folder) {
      // The mask is not applied to folders, otherwise a filter like "*.txt" would hide the way to
      // the files below them.
      folders.push_back(std::move(entry));
    } else if (zrFileNameMatchesMask(entry.Name, AMask)) {
      files.push_back(std::move(entry));
    }
  }
  const auto byName = [](const TZRLChooserEntry& A, const TZRLChooserEntry& B) {
    const int32_t c = zrLogicalCompare(A.Name, B.Name, true);
    // Names that compare equal are ordered by their bytes. std::sort does not keep equal items in
    // place, so without this their order could change between listings.
    return c != 0 ? c < 0 : A.RawName < B.RawName;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // AEntries is written only here, so a folder that cannot be opened leaves the caller's list as
  // it was. Folders come before files.
  AEntries = std::move(folders);
  AEntries.insert(AEntries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return true;
}

// ---- Places ------------------------------------------------------------------------------------

namespace {

// The user's folders file is a few lines; anything far larger is no such file.
constexpr std::streamsize kMaxUserDirsFileSize = 64 * 1024;

// One line's quoted value with its escapes undone; false when the line is not KEY="value" with
// nothing but blanks or a comment after the closing quote.
bool UserDirsValue(std::string_view ALine, std::string& AValue) {
  size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < ALine.size() && (ALine[at] == ' ' || ALine[at] == '\t')) ++at;
  };
  skipBlanks();
  const size_t keyStart = at;
  while (at < ALine.size() && (std::isalnum(static_cast<unsigned char>(ALine[at])) || ALine[at] == '_')) ++at;
  const std::string_view key = ALine.substr(keyStart, at - keyStart);
  // The length test is needed because the two affixes can overlap: "XDG_DIR" has 7 characters and
  // passes both of them. More than 8 means at least one character stands between.
  if (!key.starts_with("XDG_") || !key.ends_with("_DIR") || key.size() <= 8) return false;
  skipBlanks();
  if (at >= ALine.size() || ALine[at] != '=') return false;
  ++at;
  skipBlanks();
  if (at >= ALine.size() || ALine[at] != '"') return false;
  ++at;
  AValue.clear();
  for (;; ++at) {
    if (at >= ALine.size()) return false;  // no closing quote
    const char c = ALine[at];
    if (c == '"') break;
    // (Not strchr: it finds a NUL too, as the string's end.)
    if (c == '\\' && at + 1 < ALine.size() && std::string_view("\"\\$`").find(ALine[at + 1]) != std::string_view::npos) {
      // Only a quote, backslash, dollar or backtick loses the backslash before it; in front of
      // another character the backslash stays in the value.
      AValue += ALine[++at];
      continue;
    }
    if (c == '\0') return false;
    AValue += c;
  }
  ++at;
  skipBlanks();
  // AValue has been filled by now even if this gives false, so callers must use it only on true.
  return at == ALine.size() || ALine[at] == '#';
}

// Stops at one character, so "/" stays "/"; an empty path stays empty.
UnicodeString WithoutTrailingSlash(UnicodeString APath) {
  while (APath.size() > 1 && APath.back() == u'/') APath.pop_back();
  return APath;
}

bool IsFolder(std::u16string_view APath) {
  struct stat info {};
  // A link to a folder counts as a folder; one that cannot be reached does not.
  return stat(UTF8Encode(APath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A machine with many mounts (a container's) lists them in far more than a user's few lines.
constexpr std::streamsize kMaxMountInfoSize = 4 * 1024 * 1024;

// The first AMaxSize bytes of a file the places are read from; empty when it cannot be read.
std::string ReadPlacesFile(std::u16string_view AFileName, std::streamsize AMaxSize = kMaxUserDirsFileSize) {
  std::string text;
  if (AFileName.empty()) return text;
  if (std::ifstream file(UTF8Encode(AFileName), std::ios::binary); file) {
    // Reads into a buffer of the full limit and then cuts it to what arrived. The file's reported
    // size is not consulted, as files under /proc report 0. A longer file is cut off, possibly in
    // the middle of a line.
    text.resize(static_cast<size_t>(AMaxSize));
    file.read(text.data(), AMaxSize);
    text.resize(static_cast<size_t>(file.gcount()));
  }
  return text;
}

// Calls AUse with each line of AText, without its line break.
template <typename F>
void ForEachLine(std::string_view AText, F&& AUse) {
  for (size_t start = 0; start < AText.size();) {
    // Without a further line break, find gives npos and min turns it into the end of the text, so
    // an unfinished last line is still used.
    const size_t end = std::min(AText.find('\n', start), AText.size());
    AUse(AText.substr(start, end - start));
    start = end + 1;
  }
}

// An absolute folder made a place: normalised, captioned by ACaption or else its last step. False
// for a relative path, one that is not UTF-8, or a path or caption holding a NUL (the system would
// end the name there: no such folder is the one named).
bool MakePlace(std::string_view APath, std::string_view ACaption, TZRLChooserPlace& APlace) {
  UnicodeString path, caption;
  if (APath.empty() || APath.front() != '/' || APath.find('\0') != std::string_view::npos ||
      ACaption.find('\0') != std::string_view::npos || !TryUTF8ToString(APath, path) || !TryUTF8ToString(ACaption, caption))
    return false;
  // Normalising gives one spelling per folder, which zrChooserPlaces needs to find duplicates by
  // comparing text.
  path = WithoutTrailingSlash(zrNormalizePath(path));
  APlace.Caption = caption.empty() ? path.substr(path.rfind(u'/') + 1) : caption;
  // Only "/" has no last step to serve as a caption.
  if (APlace.Caption.empty()) APlace.Caption = u"/";
  APlace.Folder = path == u"/" ? path : path + u"/";
  return true;
}

}  // namespace

std::vector<TZRLChooserPlace> zrParseGtkBookmarks(std::string_view AText) {
  std::vector<TZRLChooserPlace> places;
  ForEachLine(AText, [&places](std::string_view ALine) {
    if (!ALine.empty() && ALine.back() == '\r') ALine.remove_suffix(1);
    const size_t space = ALine.find(' ');
    const std::string_view uri = ALine.substr(0, space);
    const std::string_view label = space == std::string_view::npos ? std::string_view() : ALine.substr(space + 1);
    std::string path;
    TZRLChooserPlace place;
    // A line whose URI gives no local path, or whose path makes no place, is passed over and the
    // rest are still read.
    if (FileUriToLocalPath(uri, path) && MakePlace(path, label, place)) places.push_back(std::move(place));
  });
  return places;
}

std::vector<TZRLChooserPlace> zrParseMountedVolumes(std::string_view AText) {
  static constexpr std::string_view kRoots[] = {"/media/", "/run/media/", "/mnt/"};  // normalised folders below these
  std::vector<TZRLChooserPlace> places;
  ForEachLine(AText, [&places](std::string_view ALine) {
    // The fifth field, separated by single spaces: the mount point, with \ooo escapes.
    size_t at = 0;
    // Steps over four fields; a line with fewer leaves at as npos and is dropped.
    for (int field = 0; field < 4 && at != std::string_view::npos; ++field) {
      at = ALine.find(' ', at);
      if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos) return;
    // If the mount point ends the line, the count computed from npos is huge and substr cuts it to
    // what is there.
    const std::string_view escaped = ALine.substr(at, ALine.find(' ', at) - at);
    std::string point;
    for (size_t i = 0; i < escaped.size(); ++i) {
      const auto octal = [&](size_t AAt) { return AAt < escaped.size() && escaped[AAt] >= '0' && escaped[AAt] <= '7'; };
      if (escaped[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. Three octal digits can reach 511, so
        // values beyond a byte drop the line, as does a NUL.
        const int value = (escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 + (escaped[i + 3] - '0');
        if (value == 0 || value > 255) return;
        point.push_back(static_cast<char>(value));
        i += 3;
      } else {
        point.push_back(escaped[i]);
      }
    }
    TZRLChooserPlace place;
    if (!MakePlace(point, {}, place)) return;
    const std::string folder = UTF8Encode(place.Folder);
    if (std::any_of(std::begin(kRoots), std::end(kRoots), [&folder](std::string_view ARoot) {
          // Folder ends in "/", so a mount on "/mnt" itself becomes "/mnt/" and fails the size
          // test: only folders below a root count. Testing the normalised folder also keeps
          // "/media/../x" from passing as one.
          return folder.size() > ARoot.size() && folder.starts_with(ARoot);
        }))
      places.push_back(std::move(place));
  });
  return places;
}

// The name is joined without a separator, so the configuration folder must come with its trailing
// slash.
UnicodeString zrGtkBookmarksFile() { return zrGetUserConfigDir() + u"gtk-3.0/bookmarks"; }

std::vector<UnicodeString> zrParseUserDirs(std::string_view AText, std::u16string_view AHome) {
  std::vector<UnicodeString> folders;
  size_t start = 0;
  while (start < AText.size()) {
    const size_t end = std::min(AText.find('\n', start), AText.size());
    std::string_view line = AText.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string raw;
    UnicodeString value;
    if (!UserDirsValue(line, raw) || !TryUTF8ToString(raw, value)) continue;
    UnicodeString path;
    // substr(5) removes "$HOME" and leaves "" or "/Music". The doubled slash that results is
    // collapsed by zrNormalizePath, and a bare "$HOME" ends up equal to the home folder, which
    // zrChooserPlaces relies on.
    if (value == u"$HOME" || value.starts_with(u"$HOME/"))
      path = UnicodeString(AHome) + u"/" + value.substr(5);
    else if (!value.empty() && value.front() == u'/')
      path = value;
    else
      continue;  // the file's format allows nothing else
    folders.push_back(WithoutTrailingSlash(zrNormalizePath(path)));
  }
  return folders;
}

UnicodeString zrUserHomeFolder() {
  const UnicodeString home = zrGetUserHomeDir();
  // zrChooserPlaces recognises home by comparing text, so home must be spelt in the same
  // normalised form as the folders it is compared with.
  return home == u"/" ? home : WithoutTrailingSlash(zrNormalizePath(home));
}

UnicodeString zrUserDirsFile() { return zrGetUserConfigDir() + u"user-dirs.dirs"; }

// The order of the calls is the order shown, and the first to name a folder wins: a bookmark on a
// folder already listed is dropped together with its label. A source file that cannot be read adds
// nothing.
std::vector<TZRLChooserPlace> zrChooserPlaces(std::u16string_view AHome, std::u16string_view AUserDirsFile,
                                              std::u16string_view ABookmarksFile, std::u16string_view AMountInfoFile) {
  const UnicodeString home = WithoutTrailingSlash(UnicodeString(AHome));
  std::vector<TZRLChooserPlace> places{{u"Home", home == u"/" ? home : home + u"/"}};
  const auto add = [&places](const TZRLChooserPlace& APlace) {
    // "/" has its own place at the end; a missing folder is none.
    if (APlace.Folder == u"/" || !IsFolder(APlace.Folder)) return;
    // Both sides end in "/", so equal text is enough to tell that the folder is already listed.
    if (std::none_of(places.begin(), places.end(), [&](const TZRLChooserPlace& P) { return P.Folder == APlace.Folder; }))
      places.push_back(APlace);
  };
  for (const UnicodeString& folder : zrParseUserDirs(ReadPlacesFile(AUserDirsFile), home))
    // A folder the user switched off points at home.
    if (folder != home && folder != u"/") add({folder.substr(folder.rfind(u'/') + 1), folder + u"/"});
  for (const TZRLChooserPlace& place : zrParseGtkBookmarks(ReadPlacesFile(ABookmarksFile))) add(place);
  for (const TZRLChooserPlace& place : zrParseMountedVolumes(ReadPlacesFile(AMountInfoFile, kMaxMountInfoSize))) add(place);
  places.push_back({u"/", u"/"});
  return places;
}

// Checks one path against the dialog's options. Refusals carry a message, whereas a question
// answered with anything but Yes returns without one, since the user needs no further word. The
// verdict becomes cvAccept only at the very end.
TZRLChooserOutcome zrCheckChooserName(std::u16string_view APath, bool ASaveDialog, TZRLFileDialogOptions AOptions,
                                      const TZRLChooserAsk& AAsk) {
  TZRLChooserOutcome outcome;
  outcome.Path = UnicodeString(APath);
  const std::string path = UTF8Encode(APath);
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  // Comes before the options are looked at, so a folder is entered even under ofNoValidate. The
  // slash added marks the path as a folder for the caller.
  if (exists && S_ISDIR(info.st_mode)) {
    outcome.Verdict = cvEnterFolder;
    if (outcome.Path.back() != u'/') outcome.Path += u'/';
    return outcome;
  }
  if (!AOptions.Contains(ofNoValidate)) {
    const UnicodeString folder = zrFileDialogFolderOf(APath);
    struct stat folderInfo {};
    const bool folderExists = stat(UTF8Encode(folder).c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
    if (!folderExists && (AOptions.Contains(ofPathMustExist) || AOptions.Contains(ofFileMustExist))) {
      outcome.Message = UnicodeString(APath) + u"\nThe folder does not exist.\nCheck the name and try again.";
      return outcome;
    }
    // Applies to opening only, as a save may name a new file. It stands before the create
    // question, so with both options set an open refuses a missing file without asking.
    if (!exists && !ASaveDialog && AOptions.Contains(ofFileMustExist)) {
      outcome.Message = UnicodeString(APath) + u"\nFile not found.\nCheck the file name and try again.";
      return outcome;
    }
    if (!exists && AOptions.Contains(ofCreatePrompt) &&
        AAsk(UnicodeString(APath) + u"\nThis file does not exist.\nDo you want to create it?",
             MB_YESNO | MB_ICONQUESTION) != IDYES)
      return outcome;
    // Read-only: no write permission for anyone, or none for this process.
    const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
    // For a missing file access fails and readOnly is true, so the exists test is what keeps a new
    // name from being refused.
    if (exists && AOptions.Contains(ofNoReadOnlyReturn) && readOnly) {
      outcome.Message = UnicodeString(APath) + u"\nThe file is read-only.\nUse another name.";
      return outcome;
    }
    // Asked after the read-only check, so the user is not asked to replace a file that would then
    // be refused. MB_DEFBUTTON2 makes No the default answer.
    if (exists && ASaveDialog && AOptions.Contains(ofOverwritePrompt) &&
        AAsk(UnicodeString(APath) + u" already exists.\nDo you want to replace it?",
             MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return outcome;
  }
  outcome.Verdict = cvAccept;
  return outcome;
}

// ---- TZRLFileChooserModel ----------------------------------------------------------------------

TZRLFileChooserModel::TZRLFileChooserModel(const TZRLFileChooserRequest& ARequest, std::u16string_view AStartFolder,
                                           std::u16string_view AHome, TZRLChooserAsk AAsk)
    : FRequest(ARequest), FHome(AHome), FAsk(std::move(AAsk)), FPairs(zrParseFileFilter(ARequest.Filter)) {
  // Must be set before the first SetFolder, whose listing uses the selected mask. An index outside
  // the filter falls back to the first pair, or to 0 when there are no pairs.
  FFilterIndex = zrFilterPair(FPairs, ARequest.FilterIndex) ? ARequest.FilterIndex : (FPairs.empty() ? 0 : 1);
  UnicodeString error;
  // Resolving "." against the start folder gives it in normal form with a trailing slash: "/data"
  // becomes "/data/".
  const UnicodeString start = zrResolveTypedName(AStartFolder, u".", AHome);
  // A relative InitialDir is taken from the start folder and "~" leads home. If it cannot be
  // listed, the start folder is tried and then "/"; the error texts of these attempts are not
  // passed on.
  if (!FRequest.InitialDir.empty() && SetFolder(zrResolveTypedName(start, FRequest.InitialDir, AHome), error)) return;
  if (SetFolder(start, error)) return;
  SetFolder(u"/", error);
}

bool TZRLFileChooserModel::MultiSelect() const noexcept {
  // A save yields a single file, so the option is ignored there.
  return !FRequest.SaveDialog && FRequest.Options.Contains(ofAllowMultiSelect);
}

void TZRLFileChooserModel::SetFilterIndex(int32_t AValue) {
  if (!zrFilterPair(FPairs, AValue) || AValue == FFilterIndex) return;
  FFilterIndex = AValue;
  UnicodeString error;
  // The mask decides which files are listed, so the current folder has to be read again.
  List(FFolder, error);
}

bool TZRLFileChooserModel::List(std::u16string_view AFolder, UnicodeString& AError) {
  const TZRLFileFilterPair* pair = zrFilterPair(FPairs, FFilterIndex);
  std::vector<TZRLChooserEntry> entries;
  // Without a selected pair the mask is empty and every file is listed. The local vector keeps
  // FEntries intact if the folder cannot be read.
  if (!zrListChooserFolder(AFolder, pair ? std::u16string_view(pair->Mask) : std::u16string_view(),
                           FRequest.Options.Contains(ofForceShowHidden), entries, AError))
    return false;
  FEntries = std::move(entries);
  return true;
}

bool TZRLFileChooserModel::SetFolder(std::u16string_view APath, UnicodeString& AError) {
  UnicodeString folder = zrNormalizePath(APath);
  // A relative path would depend on the process's current folder, so callers resolve it first.
  if (folder.empty() || folder.front() != u'/') {
    AError = u"\"" + UnicodeString(APath) + u"\" is no folder.";
    return false;
  }
  if (folder.back() != u'/') folder += u'/';
  // List comes before FFolder is assigned: on failure both the folder and its entries stay as they
  // were, so the entries still belong to FFolder.
  if (!List(folder, AError)) return false;
  FFolder = std::move(folder);
  return true;
}

bool TZRLFileChooserModel::Up(UnicodeString& AError) {
  if (FFolder == u"/") return true;
  // FFolder ends in "/", so "/a/b/" becomes "/a/b/.." and is normalised to "/a/".
  return SetFolder(FFolder + u"..", AError);
}

// Checks the paths in order and stops at the first one not accepted. FFiles is replaced only when
// all have passed, so a refusal halfway leaves the earlier result alone.
TZRLChooserOutcome TZRLFileChooserModel::Take(std::vector<UnicodeString> APaths) {
  TZRLChooserOutcome outcome;
  for (const UnicodeString& path : APaths) {
    outcome = zrCheckChooserName(path, FRequest.SaveDialog, FRequest.Options, FAsk);
    if (outcome.Verdict != cvAccept) {
      // A folder on its own goes back as cvEnterFolder for the caller to enter; among several
      // paths it cannot be entered, so the whole choice is refused.
      if (outcome.Verdict == cvEnterFolder && APaths.size() > 1) {
        outcome.Verdict = cvRefuse;
        outcome.Message = path + u"\nA folder cannot be chosen with files.";
      }
      return outcome;
    }
  }
  FFiles = std::move(APaths);
  outcome.Verdict = cvAccept;
  outcome.Path = FFiles.empty() ? UnicodeString() : FFiles.front();
  return outcome;
}

TZRLChooserOutcome TZRLFileChooserModel::Accept(std::u16string_view ATyped) {
  const UnicodeString path = zrResolveTypedName(FFolder, ATyped, FHome);
  if (path.empty()) return {};
  TZRLChooserOutcome outcome = Take({path});
  if (outcome.Verdict == cvEnterFolder) {
    UnicodeString error;
    // Take only reports the folder; entering it happens here. If it cannot be listed, the verdict
    // turns into a refusal carrying the reason, and the model stays where it was.
    if (!SetFolder(outcome.Path, error)) return {cvRefuse, outcome.Path, error};
  }
  return outcome;
}

TZRLChooserOutcome TZRLFileChooserModel::AcceptEntries(const std::vector<int32_t>& AIndexes) {
  if (AIndexes.empty()) return {};
  if (AIndexes.size() > 1 && !MultiSelect()) return {cvRefuse, {}, u"Choose one file."};
  std::vector<UnicodeString> paths;
  // Every index and name is checked before Take runs, so the user is asked nothing about a choice
  // that would fail on a later entry. An index outside FEntries ends the call without a message.
  for (int32_t index : AIndexes) {
    if (index < 0 || static_cast<size_t>(index) >= FEntries.size()) return {};
    const TZRLChooserEntry& entry = FEntries[static_cast<size_t>(index)];
    if (!entry.ValidName)
      return {cvRefuse,
              {},
              u"The name \"" + entry.Name +
                  u"\" is not valid UTF-8, so the program cannot use it.\nRename the file and try again."};
    // Paths are copied out before Take and SetFolder, because entering a folder replaces FEntries.
    paths.push_back(FFolder + entry.Name);
  }
  TZRLChooserOutcome outcome = Take(std::move(paths));
  if (outcome.Verdict == cvEnterFolder) {
    UnicodeString error;
    if (!SetFolder(outcome.Path, error)) return {cvRefuse, outcome.Path, error};
  }
  return outcome;
}
