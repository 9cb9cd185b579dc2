#pragma once
// File names and the file system.
//
// The name routines split at "/" and at "\" alike: the program builds names inside its project
// container with "\", and file-system paths use "/". The delimiter they add is "/"; ":" is an
// ordinary character. Linux has no drive letters, server names, short names or volume labels, so
// the routines about those answer as for a plain local path.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/DateTime.h"
#include "Platform/System/Object.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"

class IStringReceiver;

// File attributes as the program tests them. Read-only means the owner may not write.
inline constexpr int32_t faReadOnly = 0x01;
inline constexpr int32_t faDirectory = 0x10;
inline constexpr int32_t faNormal = 0x80;    // a file with none of the other attributes
inline constexpr int32_t faSymLink = 0x400;  // the name is a symbolic link (the rest describes its target)

// ---- Names (never touch the disk) ----

// Always empty: Linux names have no drive or server part.
UnicodeString zrExtractFileDrive(std::u16string_view AFileName);
// Up to and including the last delimiter.
UnicodeString zrExtractFilePath(std::u16string_view AFileName);
// Up to the last delimiter, which is kept only for the root ("/x" gives "/") or after another one.
UnicodeString zrExtractFileDir(std::u16string_view AFileName);
// After the last delimiter.
UnicodeString zrExtractFileName(std::u16string_view AFileName);
// The extension with its dot, empty when there is none. The name ends at its last character, or
// for a URL before its last "?". The extension starts at the last ".", unless a space or
// delimiter comes after that dot. With ADoubleExt a dot directly before it (nothing but other
// characters between) starts it instead: ".tar.gz".
UnicodeString zrExtractFileExt(std::u16string_view AFileName, bool ADoubleExt = false);
// The extension without its dot, in upper case.
UnicodeString zrExtractFileExtNoDotUpper(std::u16string_view AFileName);
UnicodeString zrExtractFileNameWithoutExt(std::u16string_view AFileName);
// The extension replaced by ANewExt (a URL keeps its "?" part after it); ANewExt added where the
// name ends when there is none.
UnicodeString zrChangeFileExt(std::u16string_view AFileName, std::u16string_view ANewExt, bool ADoubleExt = false);
// The last ACount components, without leading or trailing delimiters.
UnicodeString zrExtractLastPathLevels(std::u16string_view APath, int32_t ACount);
// Adds "/" unless the path is empty or already ends with a delimiter.
UnicodeString zrIncludeTrailingPathDelimiter(std::u16string_view APath);
// The 1-based index of the last character of AText that is one of ADelimiters; 0 when none.
int32_t zrLastDelimiter(std::u16string_view ADelimiters, std::u16string_view AText) noexcept;
// AMask is a list of entries written "*.ext;" ("*.png;*.jpg;"): True when it holds "*" + AExt + ";"
// ignoring case. False for a mask shorter than 3 characters or an empty AExt.
bool zrIsFileExtInMask(std::u16string_view AMask, std::u16string_view AExt);
bool zrIsLinkFile(std::u16string_view AFileName);
// Letters or digits, ":" and two equal characters that are both "/" or both "\".
bool zrIsURL(std::u16string_view AText) noexcept;
// Always False: Linux has no server names.
bool zrIsUNCName(std::u16string_view AFileName) noexcept;
// A text made safe as a file name: double quotes become apostrophes; "\", "<", ">", "*", ":", "?",
// "|", "/" and NUL become AReplacement (or are dropped when it is NUL); leading spaces and trailing
// spaces and dots go (never the first character); the result is cut to 255 characters and to 255
// bytes of UTF-8. The result may still be empty or only dots, which name no file: callers must
// refuse such a result.
UnicodeString zrValidateFileName(std::u16string_view AName, Char AReplacement);

// ---- The disk ----

// A file time of the system: since 1970-01-01 UTC. Zero when the file system does not record it.
struct TZRLFileTime {
  int64_t Seconds = 0;
  uint32_t Nanoseconds = 0;
};

// What the system tells of one name.
struct TZRLFindData {
  UnicodeString FileName;  // without its folder
  int32_t Attributes = 0;
  int64_t Size = 0;
  TZRLFileTime CreationTime;
  TZRLFileTime LastAccessTime;
  TZRLFileTime LastWriteTime;
};

// The attributes of the name (following a symbolic link), -1 when they cannot be read or the name
// is empty.
int32_t zrFileGetAttr(std::u16string_view AFileName);
bool zrFileGetAttr(std::u16string_view AFileName, int32_t& AAttr);
// Only faReadOnly has a meaning here: it takes away (or gives back) the write permission.
bool zrFileSetAttr(std::u16string_view AFileName, int32_t AAttr);
bool zrFileExists(std::u16string_view AFileName);
bool zrDirectoryExists(std::u16string_view APath);
// 0 for a folder and when the name cannot be read.
int64_t zrFileSize(std::u16string_view AFileName);
bool zrDeleteFile(std::u16string_view AFileName);
// The first file (in name order) of the name's folder that matches its name part, which may hold
// the wildcards "*" and "?": its full name and size.
bool zrFindFile(std::u16string_view AFileName, UnicodeString& AFullName, int64_t& ASize);
// A name holding "./" or "../" becomes the full path, resolved from the current folder without
// looking at the disk; any other name stays as it is.
UnicodeString zrExpandFileName(std::u16string_view AFileName);

// Opens or creates a file for the file streams: with fmCreate a new file is created, for reading
// and writing, and an existing one is kept (EEXIST; the file streams replace it safely); otherwise
// an existing file is opened with the mode's access. Linux enforces
// no sharing and has no attributes or flags to pass, so the share bits and AFlags change nothing.
// Answers the descriptor, or -1 with errno set.
int zrFileCreateHandle(std::u16string_view AFileName, uint16_t AMode, uint32_t AFlags);

// The folder with a trailing delimiter; empty when it cannot be read.
UnicodeString zrGetCurrentDir();
bool zrSetCurrentDir(std::u16string_view APath);
// $TMPDIR or /tmp, with a trailing delimiter. Raises EOSError when it is no folder.
UnicodeString zrGetTempPath();
// Creates a new, empty file in the temporary folder whose name starts with APrefix and answers its
// name. Raises EOSError when it cannot be created.
UnicodeString zrGetTempFileName(std::u16string_view APrefix);
UnicodeString zrGetApplicationFileName();
UnicodeString zrGetApplicationDir();
// Where the program's read-only data (languages, help, templates) lies, with a trailing "/":
// <prefix>/share/<program>/ when AProgram is <prefix>/bin/<program> and that folder exists (an
// installed program), else AProgram's own folder (a build folder, or a program kept in a folder of
// its own). Without AProgram, the running program's.
UnicodeString zrGetApplicationDataDir(std::u16string_view AProgram);
UnicodeString zrGetApplicationDataDir();
// The user's home folder with a trailing "/": $HOME when it is an absolute path, else the password
// database's; "/" when neither names one.
UnicodeString zrGetUserHomeDir();
// The user's XDG base folders with a trailing "/": $XDG_CONFIG_HOME, else <home>/.config, for what
// a program keeps; $XDG_CACHE_HOME, else <home>/.cache, for what it may lose. A value that is not an
// absolute path is ignored, as the base directory rules ask.
UnicodeString zrGetUserConfigDir();
UnicodeString zrGetUserCacheDir();
// Makes APath and the folders above it that are missing, then proves that a file can be made in it
// (a permission bit says nothing to root, or of a read-only mount). False with AError saying why.
bool zrPrepareWritableFolder(std::u16string_view APath, UnicodeString& AError);
// "path (path)": Linux paths have no volume label to show.
UnicodeString zrGetVolumeDisplayName(std::u16string_view APath);

// ---- Directory search ----

enum TZRLFindFileObject : uint8_t { ffoFile, ffoFolder };
using TZRLFindFileObjects = TSet<TZRLFindFileObject, 8>;

// One directory search: the entries of a folder in name order, filtered, one current at a time.
class TZRLFindFileInfo : public TObject {
  ZRL_CLASS(TZRLFindFileInfo, TObject)

 public:
  TZRLFindFileInfo(UnicodeString AFilePath, UnicodeString AFindExts, TZRLFindFileObjects AFindObjects);

  const UnicodeString& FileName() const noexcept { return FFileName; }
  TZRLFindFileObject FileObject() const noexcept { return FFileObject; }
  // The searched folder with its trailing delimiter.
  const UnicodeString& FilePath() const noexcept { return FFilePath; }
  const TZRLFindData& FindData() const noexcept { return FFindData; }
  int64_t FileSize() const noexcept { return FFindData.Size; }
  UnicodeString FullFileName() const { return FFilePath + FFileName; }
  // A folder reached through a symbolic link (recursion does not enter it).
  bool IsSymLink() const noexcept { return (FFindData.Attributes & faSymLink) != 0; }

 private:
  friend bool zrFindFirst(std::u16string_view, std::u16string_view, std::u16string_view, TZRLFindFileInfo*&,
                          TZRLFindFileObjects);
  friend bool zrFindNext(TZRLFindFileInfo*&);

  // Moves to the next entry that passes the filter; False at the end.
  bool Advance();

  UnicodeString FFileName;
  TZRLFindFileObject FFileObject = ffoFile;
  UnicodeString FFilePath;
  TZRLFindData FFindData;
  UnicodeString FFindExts;
  TZRLFindFileObjects FFindObjects;
  std::vector<std::string> FEntries;  // the folder's names matching the mask, in name order
  size_t FNextEntry = 0;
};

// Starts a search of APath for entries whose names match AMask ("*" and "?" as wildcards). Skipped:
// "." and "..", kinds not in AObjects, and files whose extension is not in AExts (a mask as for
// zrIsFileExtInMask; empty takes all). Folders are never filtered by extension. False, with AInfo
// nil, when nothing is found.
bool zrFindFirst(std::u16string_view APath, std::u16string_view AExts, std::u16string_view AMask,
                 TZRLFindFileInfo*& AInfo, TZRLFindFileObjects AObjects = {ffoFile, ffoFolder});
bool zrFindFirst(std::u16string_view APath, std::u16string_view AExts, TZRLFindFileInfo*& AInfo,
                 TZRLFindFileObjects AObjects = {ffoFile, ffoFolder});
// False, and the search freed and AInfo nil, when no entry is left.
bool zrFindNext(TZRLFindFileInfo*& AInfo);
void zrFindClose(TZRLFindFileInfo*& AInfo);

using TZRLEnumFilesProc = std::function<void(TZRLFindFileInfo* AInfo)>;
// Calls AProc for every entry of APath that passes the filter of zrFindFirst. When ARecursive, the
// sub-folders are enumerated first, depth first and in name order, so a folder's entries come after
// those of all its sub-folders. Folders reached through symbolic links are listed but not entered.
void zrEnumFiles(std::u16string_view APath, std::u16string_view AExts, TZRLFindFileObjects AObjects,
                 const TZRLEnumFilesProc& AProc, bool ARecursive);
// The full names of the files directly in APath whose extension is in AExts (all when empty).
void zrEnumFiles(std::u16string_view APath, std::u16string_view AExts, IStringReceiver* AReceiver);

// File times as the program shows them.
class TZRLFileDateTimeHelper {
 public:
  // True only when the name exists and is no folder.
  static bool GetFileData(std::u16string_view AFileName, TZRLFindData& AData);
  // 0 when GetFileData fails (or the file system keeps no creation time).
  static TDateTime GetCreationTime(std::u16string_view AFileName);
  static TDateTime GetLastAccessTime(std::u16string_view AFileName);
  static TDateTime GetLastEditingTime(std::u16string_view AFileName);
  // The time in local time, to the even second below, as the DOS date-time form holds it; 0 outside
  // that form's years 1980 to 2107.
  static TDateTime DecodeTime(const TZRLFileTime& ATime);
};
