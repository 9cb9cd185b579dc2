// The single-line edit's model driven by a script of keys, typed characters, pasted and assigned
// UTF-16 (lone surrogates, line breaks, NULs), selections past the text, a length limit and the
// date and time mask. After every step the caret and the anchor stay in the text on whole pairs,
// no lone surrogate is stored, input never grows the text past MaxLength or brings in a line break,
// and a masked text keeps its mask's shape.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/Controls/EditModel.h"

namespace {

bool IsHigh(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

bool Whole(const UnicodeString& AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    if (IsHigh(AText[i]) && i + 1 < AText.size() && IsLow(AText[i + 1]))
      ++i;
    else if (IsHigh(AText[i]) || IsLow(AText[i]))
      return false;
  }
  return true;
}

bool OnBoundary(const UnicodeString& AText, int32_t APosition) {
  if (APosition < 0 || APosition > static_cast<int32_t>(AText.size())) return false;
  return APosition == 0 || APosition == static_cast<int32_t>(AText.size()) ||
         !(IsLow(AText[static_cast<size_t>(APosition)]) && IsHigh(AText[static_cast<size_t>(APosition - 1)]));
}

size_t Breaks(const UnicodeString& AText) {
  return static_cast<size_t>(std::count_if(AText.begin(), AText.end(), [](char16_t C) { return C == u'\r' || C == u'\n' || C == 0; }));
}

class TScript {
 public:
  TScript(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  bool More() const { return FAt < FSize; }
  uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  char16_t Unit() {
    const uint8_t low = Byte();
    return static_cast<char16_t>(low | Byte() << 8);
  }
  // A few units, from a table of the troublesome ones or as they come.
  UnicodeString Text() {
    static constexpr char16_t kUnits[] = {u'a', u'1', u' ', u'.', u'\r', u'\n', 0, 0xD83D, 0xDE00, 0x0301, u'9', u'-'};
    const size_t length = Byte() % 12;
    UnicodeString text;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t pick = Byte();
      text.push_back(pick < 200 ? kUnits[pick % std::size(kUnits)] : Unit());
    }
    return text;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FAt = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TEditModel model;
  TScript script(AData, ASize);
  for (int steps = 0; script.More() && steps < 400; ++steps) {
    const UnicodeString before = model.EditText();
    bool input = false;  // typed or pasted: bound by MaxLength and single-line
    switch (script.Byte() % 14) {
      case 0:
        model.TypeCharacter(script.Unit());
        input = true;
        break;
      case 1:
        model.Paste(script.Text());
        input = true;
        break;
      case 2: {
        const uint8_t b = script.Byte();
        model.MoveCaret(static_cast<TEditCaretMove>(b % 6), (b & 8) != 0);
        break;
      }
      case 3: model.DeleteBackward(); break;
      case 4: model.DeleteForward(); break;
      case 5: model.DeleteSelection(); break;
      case 6: model.Undo(); break;
      case 7: {
        const auto anchor = static_cast<int8_t>(script.Byte());
        model.SetSelection(anchor, static_cast<int8_t>(script.Byte()));
        break;
      }
      case 8: model.SetMaxLength(script.Byte() % 24 - 4); break;
      case 9: model.SetMask(script.Byte() % 2 ? u"0000.00.00 00:00:00;1;_" : u""); break;
      case 10: model.ReplaceSelection(script.Text()); break;
      case 11: model.SetText(script.Text()); break;
      case 12: model.SetReadOnly(script.Byte() % 4 == 0); break;
      case 13: {
        const auto [start, end] = model.WordAt(static_cast<int8_t>(script.Byte()));
        Check(0 <= start && start <= end && end <= model.Length());
        break;
      }
    }
    const UnicodeString& text = model.EditText();
    Check(Whole(text));
    Check(OnBoundary(text, model.Anchor()) && OnBoundary(text, model.Caret()));
    if (input) {
      Check(Breaks(text) <= Breaks(before));
      if (model.MaxLength() > 0 && model.Mask().Empty())
        Check(text.size() <= std::max(before.size(), static_cast<size_t>(model.MaxLength())));
    }
    if (!model.Mask().Empty()) {
      const TEditMask& mask = model.Mask();
      Check(model.Length() == mask.Length());
      for (int32_t place = 0; place < mask.Length(); ++place) {
        const char16_t c = text[static_cast<size_t>(place)];
        Check(mask.IsInput(place) ? (c == mask.Blank() || (c >= u'0' && c <= u'9')) : c == mask.Literal(place));
      }
    } else {
      Check(model.Text() == text);
    }
  }
  return 0;
}
