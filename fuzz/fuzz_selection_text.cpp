// Text another program sends (UTF-8 or Latin-1) into the clipboard's zero-terminated blocks, and any
// block back out: every read stays within its bytes and every block ends with its zero.
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "Platform/Graphics/ClipboardFormats.h"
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

  // Either text format read from the other's bytes, and any block converted to the other format:
  // zero-terminated, within what the bytes can give.
  const TBytes narrowFromUtf8 = TargetToBlock(CF_TEXT, "UTF8_STRING", bytes);
  Check(!narrowFromUtf8.empty() && narrowFromUtf8.back() == 0 && narrowFromUtf8.size() <= ASize + 1);
  const TBytes wideFromLatin1 = TargetToBlock(CF_UNICODETEXT, "STRING", bytes);
  Check(wideFromLatin1.size() >= 2 && wideFromLatin1.size() <= (ASize + 1) * 2 && wideFromLatin1.back() == 0);
  Check(ConvertTextBlock(CF_UNICODETEXT, bytes).size() <= (ASize + 1) * 2);
  Check(ConvertTextBlock(CF_TEXT, bytes).size() <= ASize / 2 + 1);

  // Any bytes as blocks.
  Check(UnicodeTextBlockToUTF8(bytes).size() <= ASize / 2 * 3);
  Check(TextBlockToLatin1(bytes).size() <= ASize);
  return 0;
}
