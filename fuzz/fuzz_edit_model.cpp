// The single-line edit's model driven by a script of keys, typed characters, pasted and assigned
// UTF-16 (lone surrogates, line breaks, NULs), selections past the text, a length limit and the
// date and time mask. After every step the caret and the anchor stay in the text on whole pairs,
// no lone surrogate is stored, input never grows the text past MaxLength or brings in a line break,
// and a masked text keeps its mask's shape.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "FuzzEditScript.h"
#include "FuzzInput.h"
#include "Platform/Controls/EditModel.h"

namespace {

size_t Breaks(const UnicodeString& AText) {
  return static_cast<size_t>(std::count_if(AText.begin(), AText.end(), [](char16_t C) { return C == u'\r' || C == u'\n' || C == 0; }));
}

constexpr char16_t kUnits[] = {u'a', u'1', u' ', u'.', u'\r', u'\n', 0, 0xD83D, 0xDE00, 0x0301, u'9', u'-'};
constexpr std::u16string_view kTroublesome(kUnits, std::size(kUnits));

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TEditModel model;
  TEditScript script(AData, ASize);
  for (int steps = 0; script.More() && steps < 400; ++steps) {
    const UnicodeString before = model.EditText();
    bool input = false;  // typed or pasted: bound by MaxLength and single-line
    const uint8_t step = script.Byte() % (kCommonEditSteps + 6);
    switch (step) {
      case 0:
        model.TypeCharacter(script.Unit());
        input = true;
        break;
      case 1:
        model.Paste(script.Text(kTroublesome));
        input = true;
        break;
      case 2: model.SetMaxLength(script.Byte() % 24 - 4); break;
      case 3: model.SetMask(script.Byte() % 2 ? u"0000.00.00 00:00:00;1;_" : u""); break;
      case 4: model.ReplaceSelection(script.Text(kTroublesome)); break;
      case 5: model.SetText(script.Text(kTroublesome)); break;
      default: CommonEditStep(model, script, step - 6);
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
