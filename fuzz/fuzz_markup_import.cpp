// Marked-up text of any characters (tags, brackets, addresses, at signs, line breaks, long tokens)
// imported with the default settings, with e-mail detection and as plain text, then exported: the
// blocks lie inside the text in order, plain text is covered without gaps, and the export keeps
// every character that is no tag.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {

// The text a plain import exports: line breaks as CR LF, white space as a space.
UnicodeString PlainExport(const UnicodeString& AText) {
  UnicodeString result;
  for (size_t i = 0; i < AText.size(); ++i) {
    const Char c = AText[i];
    if (c == u'\r' || c == u'\n') {
      result += u"\r\n";
      if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
    } else if (c == u'\t' || c == 0) {
      result += u' ';
    } else {
      result += c;
    }
  }
  return result;
}

void CheckBlocks(const TZRLTextLayout& ALayout, bool APlain) {
  const int32_t length = static_cast<int32_t>(ALayout.Text().size());
  int32_t next = 1;
  for (TZRLTextLayoutBlock* block : *ALayout.Blocks()) {
    // Link styles stand for no characters of their own.
    if (block->PositionInText() == 0 && block->Length() == 0 && block->IsMeta()) continue;
    Check(block->Length() > 0);
    Check(block->PositionInText() >= next && block->PositionInText() + block->Length() - 1 <= length);
    if (APlain) Check(block->PositionInText() == next);
    next = block->PositionInText() + block->Length();
  }
  if (APlain) Check(next == length + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const UnicodeString text = (AData[0] & 1) ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);

  TOwned<TFont> font = MakeOwned<TFont>();
  TOwned<TZRLTextLayout> layout = MakeOwned<TZRLTextLayout>(font.get());
  for (const TZRLTextFormatSettings settings : {TZRLTextFormatSettings::Default(), TZRLTextFormatSettings{true, true, true, true}}) {
    layout->SetText(text, settings);
    CheckBlocks(*layout, false);
    Check(layout->ToString().size() <= 2 * text.size());
  }
  layout->SetText(text, TZRLTextFormatSettings::PlainText());
  CheckBlocks(*layout, true);
  Check(layout->ToString() == PlainExport(text));
  return 0;
}
