// Marked-up text of any characters (tags, brackets, addresses, at signs, line breaks, long tokens)
// imported with the default settings, with e-mail detection and as plain text, laid out at a few
// widths and options with fixed character widths, then exported: the blocks lie inside the text in
// order, plain text is covered without gaps, the export keeps every character that is no tag, the
// rows run top to bottom with every cut text block inside its characters, and a hit test answers a
// block under the point and a link only with a block.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

namespace {

// Fixed widths (a space 3, anything else 7 or 9), so that the layout is the same on every machine.
class TFuzzCalculator : public TZRLTextLayoutCalculator {
  ZRL_CLASS(TFuzzCalculator, TZRLTextLayoutCalculator)
 public:
  using inherited::inherited;

 protected:
  void MeasureText(std::u16string_view AText, TSize& ASize, std::vector<int32_t>* ACharacterWidths) override {
    ASize = TSize(0, 12);
    if (ACharacterWidths) ACharacterWidths->clear();
    for (Char c : AText) {
      const int32_t width = c == u' ' ? 3 : (c & 1) ? 7 : 9;
      ASize.cx += width;
      if (ACharacterWidths) ACharacterWidths->push_back(width);
    }
  }
};

class TFuzzLayout : public TZRLTextLayout {
  ZRL_CLASS(TFuzzLayout, TZRLTextLayout)
 public:
  using inherited::inherited;

 protected:
  TOwned<TZRLTextLayoutCalculator> CreateLayoutCalculator(int32_t AWidth, int32_t AHeight) override {
    return MakeOwned<TFuzzCalculator>(this, AWidth, AHeight);
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TFuzzCalculator)
ZRL_IMPLEMENT_CLASS(TFuzzLayout)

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

void CheckLayout(TZRLTextLayout& ALayout, uint8_t AShape) {
  static constexpr TZRLTextLayoutOption kOptions[] = {tloAutoHeight, tloAutoWidth, tloEditControl, tloEndEllipsis,
                                                      tloWordWrap};
  TZRLTextLayoutOptions options;
  for (int32_t i = 0; i < 5; ++i)
    if (AShape >> i & 1) options += kOptions[i];
  for (const int32_t width : {0, 25, 80, 400}) {
    ALayout.SetOptions(options);
    ALayout.SetBounds(TRect(3, 2, 3 + width, 2 + (AShape >> 5) * 10));
    ALayout.SetHorzAlignment(static_cast<TAlignment>(AShape % 3));
    ALayout.SetVertAlignment(static_cast<TVerticalAlignment>(AShape / 3 % 3));
    ALayout.Calculate();
    int32_t top = INT32_MIN;
    for (TZRLTextLayoutBlock* row : *ALayout.Rows()) {
      Check(row->Bounds().Top >= top);
      top = row->Bounds().Top;
      for (TZRLTextLayoutBlock* block : *static_cast<TZRLTextLayoutRow*>(row)->Blocks()) {
        if (auto* text = dynamic_cast<TZRLTextLayoutBlockText*>(block))
          Check(text->VisibleLength() >= 0 && text->VisibleLength() <= text->TextLength());
      }
    }
    const TSize size = ALayout.MeasureSize();
    Check(size.cx >= 0 && size.cy >= 0);
    ALayout.IsTruncated();

    TOwned<TZRLTextLayoutHitTest> hitTest = MakeOwned<TZRLTextLayoutHitTest>(&ALayout);
    for (const TPoint p : {TPoint(0, 0), TPoint(4, 3), TPoint(width / 2, 7), TPoint(width, 20), TPoint(-1, -1)}) {
      ALayout.HitTest(p, hitTest.get());
      Check(!hitTest->HitObject() || hitTest->HitObject()->Bounds().Contains(p));
      Check(!hitTest->Hyperlink() || hitTest->HitObject());
      UnicodeString link;
      Check(ALayout.FindHyperlink(p, link) == (hitTest->Hyperlink() != nullptr));
    }
  }
  ALayout.Refresh();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const UnicodeString text = (AData[0] & 1) ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);

  TOwned<TFont> font = MakeOwned<TFont>();
  TOwned<TZRLTextLayout> layout = MakeOwned<TFuzzLayout>(font.get());
  for (const TZRLTextFormatSettings settings : {TZRLTextFormatSettings::Default(), TZRLTextFormatSettings{true, true, true, true}}) {
    layout->SetText(text, settings);
    CheckBlocks(*layout, false);
    CheckLayout(*layout, AData[0] >> 1);
    Check(layout->ToString().size() <= 2 * text.size());
  }
  layout->SetText(text, TZRLTextFormatSettings::PlainText());
  CheckBlocks(*layout, true);
  CheckLayout(*layout, AData[0] >> 1);
  Check(layout->ToString() == PlainExport(text));
  return 0;
}
