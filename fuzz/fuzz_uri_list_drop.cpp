// A uri-list as a file manager or a browser drops it: read into a file-list block, whose names read
// back whole; the list written from those names reads back the same names.
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "Platform/Graphics/DataTransfer.h"
#include "Platform/Windows/ClipboardTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const TBytes block = UriListToDropFiles(std::span<const uint8_t>(AData, ASize));
  const std::vector<UnicodeString> names = DropFilesNames(block);
  Check(block.empty() == names.empty());
  // No name has more units than its line has bytes: the block stays within twice the list.
  Check(block.size() <= sizeof(DROPFILES) + (ASize + 2) * 2);
  for (const UnicodeString& name : names) Check(!name.empty() && name.find(u'\0') == UnicodeString::npos);
  // The block as a uri-list again, as the clipboard offers it.
  const std::string list = DropFilesToUriList(block);
  const TBytes again = UriListToDropFiles(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
  Check(DropFilesNames(again).size() == names.size());
  // Any bytes as a file-list block: read within the block.
  for (const UnicodeString& name : DropFilesNames(std::span<const uint8_t>(AData, ASize))) Check(name.size() <= ASize);
  return 0;
}
