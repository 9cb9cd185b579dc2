#pragma once
// The file dialog's rules on names, apart from any window: the filter's pairs and masks, the save
// dialog's default extensions and its automatic extension, the name typed into the chooser made a
// full path, a folder's entries as the chooser lists them, and the checks its options ask for
// before a name is taken. Everything here is outside input (typed names, filters, the disk): bad
// input gets a clear message and changes nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/DateTime.h"
#include "Platform/System/Types.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

// One pair of the filter: "Skin Projects (*.tvsk)|*.tvsk;".
struct TZRLFileFilterPair {
  UnicodeString Name;
  UnicodeString Mask;
};

// The pairs of a "|"-separated filter; a last name without a mask is no pair.
std::vector<TZRLFileFilterPair> zrParseFileFilter(std::u16string_view AFilter);
// The pair at the 1-based AFilterIndex, or nullptr when the filter has no such pair.
const TZRLFileFilterPair* zrFilterPair(const std::vector<TZRLFileFilterPair>& APairs, int32_t AFilterIndex);
// The mask's ";"-separated entries, empty ones left out.
std::vector<UnicodeString> zrMaskEntries(std::u16string_view AMask);
// AName matches an entry of AMask ("*" any run, "?" one character), ignoring case. "*" and "*.*"
// match every name; an empty mask matches every name too.
bool zrFileNameMatchesMask(std::u16string_view AName, std::u16string_view AMask);
// The save dialog's default extensions: each mask with its "*." taken out, ";"-separated, no ";"
// at the end ("*.tvsk;" gives "tvsk", "*.png;*.jpg" gives "png;jpg").
UnicodeString zrDefaultExtensions(std::u16string_view AFilter);
// The automatic extension of a save: the selected pair's first extension (".tvsk" of
// "*.tvsk;*.xml"). A name whose extension is an entry of that pair ignoring case keeps it as typed;
// one whose extension is an entry of another pair has it replaced; any other gets it appended
// ("skin.old" becomes "skin.old.tvsk"). Unchanged without a valid pair or when its first entry is
// "*.*" or has no extension.
UnicodeString zrApplyAutoExtension(std::u16string_view AFileName, std::u16string_view AFilter, int32_t AFilterIndex);

// The text up to and including the last "/"; empty when there is none.
UnicodeString zrFileDialogFolderOf(std::u16string_view AFileName);
// A path with "." and ".." steps and repeated "/" taken out, without looking at the disk; ".."
// above the root stays at the root. A trailing "/" is kept.
UnicodeString zrNormalizePath(std::u16string_view APath);
// The chooser's name edit: an absolute name as it stands, "~" and "~/..." from AHome, anything
// else relative to AFolder; then normalised. Empty for an empty or blank name.
UnicodeString zrResolveTypedName(std::u16string_view AFolder, std::u16string_view ATyped, std::u16string_view AHome);

// One entry of a folder as the chooser lists it.
struct TZRLChooserEntry {
  UnicodeString Name;       // a name that is not UTF-8 shows U+FFFD for each bad sequence
  std::string RawName;      // the name's bytes on the disk
  bool Folder = false;      // a folder, or a link to one
  bool BrokenLink = false;  // a link whose target is missing
  bool ValidName = true;    // the name is UTF-8
  int64_t Size = 0;
  TDateTime Modified = 0;
};

// A folder's entries: folders first, then files that match AMask; each part in natural order
// ignoring case. Hidden names (a leading dot) only with AShowHidden. False with AError saying why
// when the folder cannot be read; AEntries then untouched.
bool zrListChooserFolder(std::u16string_view AFolder, std::u16string_view AMask, bool AShowHidden,
                         std::vector<TZRLChooserEntry>& AEntries, UnicodeString& AError);

// One entry of the chooser's places: its caption and its folder (with a trailing "/").
struct TZRLChooserPlace {
  UnicodeString Caption;
  UnicodeString Folder;
};

// The user's folders an XDG user-dirs.dirs text names, in the file's order: each line
// XDG_<NAME>_DIR="<path>", the path "$HOME" or "$HOME/..." (from AHome) or absolute, with the
// shell's \" \\ \$ \` escapes inside the quotes. Comments, blank lines and any line of another form
// are left out, as are values that are not UTF-8. The paths are normalised, without a trailing "/".
std::vector<UnicodeString> zrParseUserDirs(std::string_view AText, std::u16string_view AHome);
// The user's home folder ($HOME, else the password database's), without a trailing "/"; "/" when
// neither names one.
UnicodeString zrUserHomeFolder();
// Where the user's folders are named: $XDG_CONFIG_HOME/user-dirs.dirs, else
// <home>/.config/user-dirs.dirs.
UnicodeString zrUserDirsFile();
// The GTK bookmarks file's folders, in its order: each line "<file URI>[ <label>]", the label (all
// after the first space) captioning the place, else the folder's last step. Other URIs (sftp://...),
// relative paths and lines that are not UTF-8 are left out. Outside input.
std::vector<TZRLChooserPlace> zrParseGtkBookmarks(std::string_view AText);
// The removable volumes a mountinfo text (/proc/self/mountinfo) names, in its order: the mount
// points (its fifth field, \ooo escapes decoded) below /media/, /run/media/ and /mnt/, each
// captioned by its last step. Outside input: a line of another form is left out.
std::vector<TZRLChooserPlace> zrParseMountedVolumes(std::string_view AText);
// Where GTK keeps the user's bookmarks: $XDG_CONFIG_HOME/gtk-3.0/bookmarks.
UnicodeString zrGtkBookmarksFile();
// The chooser's places: the home folder ("Home"); the user's folders AUserDirsFile names that are
// not home (captioned by their last step); the bookmarks ABookmarksFile holds; the volumes
// AMountInfoFile names; then "/". Only folders that exist, each once, the first caption kept. A file
// that is missing or cannot be read names none; each is read to 64 KB at most, the mount list to 4 MB.
std::vector<TZRLChooserPlace> zrChooserPlaces(std::u16string_view AHome, std::u16string_view AUserDirsFile,
                                              std::u16string_view ABookmarksFile = {},
                                              std::u16string_view AMountInfoFile = {});

// What taking a name came to.
enum TZRLChooserVerdict : uint8_t {
  cvAccept,       // the name is taken
  cvEnterFolder,  // it names a folder: the chooser goes there
  cvRefuse,       // the chooser stays; Message says why (empty when the user answered No)
};
struct TZRLChooserOutcome {
  TZRLChooserVerdict Verdict = cvRefuse;
  UnicodeString Path;     // the full name, or the folder to enter
  UnicodeString Message;  // shown with the message box
};

// Asks the user a question with the message box: its result.
using TZRLChooserAsk = std::function<int32_t(std::u16string_view AMessage, int32_t AFlags)>;

// The checks the options ask for before APath (a full name) is taken: an existing folder is
// entered; then, unless ofNoValidate, the folder must exist (ofPathMustExist), the file must exist
// (ofFileMustExist, open only), a file that does not exist is created only when the user agrees
// (ofCreatePrompt), an existing one is replaced only when the user agrees (ofOverwritePrompt, save
// only), and a read-only one is refused (ofNoReadOnlyReturn).
TZRLChooserOutcome zrCheckChooserName(std::u16string_view APath, bool ASaveDialog, TZRLFileDialogOptions AOptions,
                                      const TZRLChooserAsk& AAsk);

// The chooser apart from its window: the folder it shows, its entries for the selected filter
// pair, going up and into folders, and the names the user takes. The chooser's form shows this
// and hands it the user's input.
class TZRLFileChooserModel : public TObject {
  ZRL_CLASS(TZRLFileChooserModel, TObject)

 public:
  // Starts in the request's initial folder, else in AStartFolder (the process's current folder);
  // a folder that cannot be read leaves the model at AStartFolder, then at "/".
  TZRLFileChooserModel(const TZRLFileChooserRequest& ARequest, std::u16string_view AStartFolder,
                       std::u16string_view AHome, TZRLChooserAsk AAsk);

  const TZRLFileChooserRequest& Request() const noexcept { return FRequest; }
  // With a trailing "/".
  const UnicodeString& Folder() const noexcept { return FFolder; }
  const std::vector<TZRLChooserEntry>& Entries() const noexcept { return FEntries; }
  const std::vector<TZRLFileFilterPair>& Pairs() const noexcept { return FPairs; }
  int32_t FilterIndex() const noexcept { return FFilterIndex; }
  // Lists the folder again for the new pair; an index that names no pair is ignored.
  void SetFilterIndex(int32_t AValue);
  bool MultiSelect() const noexcept;
  // The names taken by the last Accept that answered cvAccept: full paths.
  const std::vector<UnicodeString>& Files() const noexcept { return FFiles; }

  // False with AError when the folder cannot be read: the model keeps the folder it had.
  bool SetFolder(std::u16string_view APath, UnicodeString& AError);
  bool Up(UnicodeString& AError);
  // The name edit's text: a folder is entered, a file checked by the options.
  TZRLChooserOutcome Accept(std::u16string_view ATyped);
  // The selected entries (indexes into Entries): one folder is entered; files are checked one by
  // one and taken together. More than one only with multi-select.
  TZRLChooserOutcome AcceptEntries(const std::vector<int32_t>& AIndexes);

 private:
  bool List(std::u16string_view AFolder, UnicodeString& AError);
  TZRLChooserOutcome Take(std::vector<UnicodeString> APaths);

  TZRLFileChooserRequest FRequest;
  UnicodeString FHome;
  TZRLChooserAsk FAsk;
  std::vector<TZRLFileFilterPair> FPairs;
  int32_t FFilterIndex = 1;
  UnicodeString FFolder;
  std::vector<TZRLChooserEntry> FEntries;
  std::vector<UnicodeString> FFiles;
};
