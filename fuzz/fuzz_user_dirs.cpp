// The user's folders file (user-dirs.dirs), as any program or person may have written it: every
// folder read is an absolute, normalised path without a trailing "/" and without a NUL, one a line
// at most, and the same text always reads the same.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  const std::vector<UnicodeString> folders = zrParseUserDirs(text, u"/home/ann");
  Check(folders.size() <= static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (const UnicodeString& folder : folders) {
    Check(!folder.empty() && folder.front() == u'/');
    Check(folder == u"/" || folder.back() != u'/');
    Check(folder.find(u'\0') == UnicodeString::npos);
    Check(zrNormalizePath(folder) == folder);
  }
  Check(zrParseUserDirs(text, u"/home/ann") == folders);
  return 0;
}
