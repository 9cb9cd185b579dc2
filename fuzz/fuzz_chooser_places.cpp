// The GTK bookmarks file and /proc/self/mountinfo, as any program may have written the one and any
// mount the other: the first byte picks the reader, the rest is its text. Every place read is an
// absolute, normalised folder with one trailing "/" and a caption, without a NUL; at most one a
// line; volumes lie below /media/, /run/media/ or /mnt/; the same text always reads the same.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const bool volumes = AData[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(AData + 1), ASize - 1);
  const auto read = [&] { return volumes ? zrParseMountedVolumes(text) : zrParseGtkBookmarks(text); };
  const std::vector<TZRLChooserPlace> places = read();
  Check(places.size() <= static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (const TZRLChooserPlace& place : places) {
    const UnicodeString& folder = place.Folder;
    Check(!folder.empty() && folder.front() == u'/' && folder.back() == u'/');
    Check(folder == u"/" || folder[folder.size() - 2] != u'/');
    Check(folder.find(u'\0') == UnicodeString::npos && place.Caption.find(u'\0') == UnicodeString::npos);
    Check(!place.Caption.empty());
    Check(zrNormalizePath(folder) == folder);
    if (volumes)
      Check(folder.starts_with(u"/media/") || folder.starts_with(u"/run/media/") || folder.starts_with(u"/mnt/"));
  }
  const std::vector<TZRLChooserPlace> again = read();
  Check(again.size() == places.size());
  for (size_t i = 0; i < again.size(); ++i)
    Check(again[i].Folder == places[i].Folder && again[i].Caption == places[i].Caption);
  return 0;
}
