// The file dialog's name rules over any name, filter and pair index: a typed name resolves to an
// absolute path without "." or ".." steps or doubled "/" (or to nothing); the automatic extension
// keeps the name's folder and stem and ends in the name's own extension or the pair's; default
// extensions and the filter's pairs never raise.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const int32_t index = static_cast<int8_t>(AData[0]);
  const UnicodeString text = FuzzBytesAsChars(AData + 1, ASize - 1);
  // The name and the filter, split at the first newline.
  const size_t split = text.find(u'\n');
  const UnicodeString typed = text.substr(0, split);
  const UnicodeString filter = split == UnicodeString::npos ? UnicodeString() : text.substr(split + 1);

  const UnicodeString path = zrResolveTypedName(u"/work/skins/", typed, u"/home/ann");
  if (!path.empty()) {
    Check(path.front() == u'/');
    for (const char16_t* bad : {u"//", u"/./", u"/../"}) Check(path.find(bad) == UnicodeString::npos);
    Check(!path.ends_with(u"/.") && !path.ends_with(u"/.."));
    Check(zrNormalizePath(path) == path);
  }

  const UnicodeString name = path.empty() ? typed : path;
  const UnicodeString extended = zrApplyAutoExtension(name, filter, index);
  const UnicodeString folder = zrFileDialogFolderOf(name);
  Check(extended.starts_with(folder));
  Check(zrFileDialogFolderOf(extended) == folder || extended == name);
  const std::vector<TZRLFileFilterPair> pairs = zrParseFileFilter(filter);
  Check(pairs.size() * 2 <= static_cast<size_t>(std::count(filter.begin(), filter.end(), u'|')) + 1);
  if (!zrFilterPair(pairs, index)) Check(extended == name);
  (void)zrDefaultExtensions(filter);
  for (const TZRLFileFilterPair& pair : pairs) (void)zrFileNameMatchesMask(name, pair.Mask);
  return 0;
}
