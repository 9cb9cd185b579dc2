// Memory blocks as other programs hand them over: the file-list, text and INI readers take any
// bytes, stay within the block and never raise.
#include <cstdint>
#include <memory>

#include "FuzzInput.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"

// Puts the input in one global block that the readers take in turn, then writes the parsed INI to
// a second block and reads that back to compare.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const int32_t size = static_cast<int32_t>(ASize);
  // A size beyond int32_t changes in the cast and is skipped: 4294967301 would become 5.
  if (static_cast<size_t>(size) != ASize) return 0;
  const std::unique_ptr<TGlobalBlock, HGLOBAL (*)(HGLOBAL) noexcept> block(zrGlobalAllocFromBuffer(AData, size),
                                                                          &GlobalFree);

  TOwned<TZRLStringList> names = MakeOwned<TZRLStringList>();
  const bool found = zrDropFilesToStrings(block.get(), names.get());
  Check(found == (names->Count() > 0));
  UnicodeString text;
  zrDropFilesToText(block.get(), text);

  zrHGlobalToText(block.get(), true, text);
  // Two bytes make one unit here, so 7 bytes give at most 3; the byte-wide reading below may give
  // 7.
  Check(text.size() <= ASize / 2);
  zrHGlobalToText(block.get(), false, text);
  Check(text.size() <= ASize);

  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  zrHGlobalToIniFile(block.get(), ini.get());
  const std::unique_ptr<TGlobalBlock, HGLOBAL (*)(HGLOBAL) noexcept> saved(zrIniFileToHGlobal(ini.get()), &GlobalFree);
  TOwned<TZRLIniFile> back = MakeOwned<TZRLIniFile>();
  zrHGlobalToIniFile(saved.get(), back.get());
  // Compares parsed contents, not bytes, as arbitrary input need not have the form the writer
  // produces.
  Check(back->Equals(ini.get()));
  return 0;
}
