// The memo's edit model (multi-line) driven by a script of keys, typed characters, pasted and
// assigned UTF-16 (lone surrogates, every kind of line break, NULs and other control characters),
// the program's edits of its lines, selections past the text or inside a line break, and a length
// limit. After every step the caret and the anchor stay in the text between whole characters
// (never inside a pair or a CR LF), the text holds its breaks only as CR LF and nothing broken,
// input never grows it past MaxLength, and the change the model reports turns the text before into
// the text after (what the memo re-wraps).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "FuzzEditScript.h"
#include "FuzzInput.h"
#include "Platform/Controls/EditModel.h"

namespace {

constexpr char16_t kUnits[] = {u'a',   u' ',   u'.',   u'\r',   u'\n',   0,      u'\t', 0x0B,
                               0x0C,   0x85,   0x2028, 0x2029,  0xD83D,  0xDE00, 0xDC00, 0x0301,
                               u'\x01', u'\x1B', u'x',  0xFFFD};
constexpr std::u16string_view kTroublesome(kUnits, std::size(kUnits));

// Breaks only as CR LF; of the control characters only Tab.
bool Clean(const UnicodeString& AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'\r') {
      if (i + 1 >= AText.size() || AText[i + 1] != u'\n') return false;
      ++i;
    } else if (c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029 ||
               (c < 0x20 && c != u'\t') || c == 0x7F) {
      return false;
    }
  }
  return true;
}

bool InsideBreak(const UnicodeString& AText, int32_t APosition) {
  return APosition > 0 && APosition < static_cast<int32_t>(AText.size()) &&
         AText[static_cast<size_t>(APosition)] == u'\n' && AText[static_cast<size_t>(APosition - 1)] == u'\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TEditModel model;
  model.SetMultiLine(true);
  TEditScript script(AData, ASize);
  for (int steps = 0; script.More() && steps < 400; ++steps) {
    const UnicodeString before = model.EditText();
    bool input = false;  // typed or pasted: bound by MaxLength
    const uint8_t step = script.Byte() % (kCommonEditSteps + 7);
    switch (step) {
      case 0:
        model.TypeCharacter(script.Byte() % 2 ? kTroublesome[script.Byte() % kTroublesome.size()] : script.Unit());
        input = true;
        break;
      case 1:
        model.Paste(script.Text(kTroublesome, 40));
        input = true;
        break;
      case 2: model.SetMaxLength(script.Byte() % 40 - 4); break;
      case 3:
        model.ReplaceSelection(script.Text(kTroublesome));
        input = true;
        break;
      case 4: model.SetText(script.Text(kTroublesome, 40)); break;
      case 5: {
        const auto start = static_cast<int8_t>(script.Byte());
        const auto length = static_cast<int8_t>(script.Byte());
        model.ReplaceRange(start, length, script.Text(kTroublesome));
        break;
      }
      case 6: model.ClearUndo(); break;
      default: CommonEditStep(model, script, step - 7);
    }
    const UnicodeString& text = model.EditText();
    Check(Whole(text) && Clean(text));
    Check(model.Text() == text);
    for (const int32_t position : {model.Anchor(), model.Caret()})
      Check(OnBoundary(text, position) && !InsideBreak(text, position));
    if (input && model.MaxLength() > 0)
      Check(text.size() <= std::max(before.size(), static_cast<size_t>(model.MaxLength())));
    if (text != before) {
      const TEditChange& change = model.LastChange();
      Check(change.Start >= 0 && change.Removed >= 0 && change.Inserted >= 0);
      Check(static_cast<size_t>(change.Start) + static_cast<size_t>(change.Removed) <= before.size());
      Check(static_cast<size_t>(change.Start) + static_cast<size_t>(change.Inserted) <= text.size());
      UnicodeString replayed = before;
      replayed.replace(static_cast<size_t>(change.Start), static_cast<size_t>(change.Removed),
                       text.substr(static_cast<size_t>(change.Start), static_cast<size_t>(change.Inserted)));
      Check(replayed == text);
    }
  }
  return 0;
}
