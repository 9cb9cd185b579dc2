// Text another program sends (UTF-8 or Latin-1) into the clipboard's zero-terminated blocks, and any
// block back out: every read stays within its bytes and every block ends with its zero.
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "Platform/Windows/ClipboardTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::span<const uint8_t> bytes(AData, ASize);
  const TBytes unicode = UTF8ToUnicodeTextBlock(bytes);
  Check(unicode.size() % 2 == 0 && unicode.size() >= 2 && unicode.size() <= (ASize + 1) * 2);
  Check(unicode[unicode.size() - 1] == 0 && unicode[unicode.size() - 2] == 0);
  // Out again as UTF-8, and in once more: the same block (bad sequences became U+FFFD the first time).
  const std::string utf8 = UnicodeTextBlockToUTF8(unicode);
  Check(UTF8ToUnicodeTextBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size())) == unicode);

  const TBytes text = Latin1ToTextBlock(bytes);
  Check(!text.empty() && text.back() == 0 && text.size() <= ASize + 1);
  Check(TextBlockToLatin1(text).size() == text.size() - 1);

  // Any bytes as blocks.
  Check(UnicodeTextBlockToUTF8(bytes).size() <= ASize / 2 * 3);
  Check(TextBlockToLatin1(bytes).size() <= ASize);
  return 0;
}
