#pragma once
// What the edit model's fuzz targets share: a script read from the fuzzer's bytes, and the checks
// that text stays whole and positions fall between characters.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Controls/EditModel.h"
#include "Platform/System/Types.h"

inline bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// No lone surrogate.
inline bool Whole(const UnicodeString& AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    if (IsHighSurrogate(AText[i]) && i + 1 < AText.size() && IsLowSurrogate(AText[i + 1]))
      ++i;
    else if (IsHighSurrogate(AText[i]) || IsLowSurrogate(AText[i]))
      return false;
  }
  return true;
}

// In the text and never inside a surrogate pair.
inline bool OnBoundary(const UnicodeString& AText, int32_t APosition) {
  if (APosition < 0 || APosition > static_cast<int32_t>(AText.size())) return false;
  return APosition == 0 || APosition == static_cast<int32_t>(AText.size()) ||
         !(IsLowSurrogate(AText[static_cast<size_t>(APosition)]) &&
           IsHighSurrogate(AText[static_cast<size_t>(APosition - 1)]));
}

class TEditScript {
 public:
  TEditScript(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  bool More() const { return FAt < FSize; }
  uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
  char16_t Unit() {
    const uint8_t low = Byte();
    return static_cast<char16_t>(low | Byte() << 8);
  }
  // Up to AMaxLength - 1 units, mostly from AUnits (the troublesome ones), else as they come.
  UnicodeString Text(std::u16string_view AUnits, size_t AMaxLength = 12) {
    const size_t length = Byte() % AMaxLength;
    UnicodeString text;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t pick = Byte();
      text.push_back(pick < 200 ? AUnits[pick % AUnits.size()] : Unit());
    }
    return text;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FAt = 0;
};

// The steps both models take alike: AStep 0 a caret move, 1 to 3 Backspace, Delete and deleting
// the selection, 4 undo, 5 a selection (past the text too), 6 read-only or not, 7 the word at a
// position (in the text). Nothing for another step.
inline void CommonEditStep(TEditModel& AModel, TEditScript& AScript, uint8_t AStep) {
  switch (AStep) {
    case 0: {
      const uint8_t b = AScript.Byte();
      AModel.MoveCaret(static_cast<TEditCaretMove>(b % 6), (b & 8) != 0);
      break;
    }
    case 1: AModel.DeleteBackward(); break;
    case 2: AModel.DeleteForward(); break;
    case 3: AModel.DeleteSelection(); break;
    case 4: AModel.Undo(); break;
    case 5: {
      const auto anchor = static_cast<int8_t>(AScript.Byte());
      AModel.SetSelection(anchor, static_cast<int8_t>(AScript.Byte()));
      break;
    }
    case 6: AModel.SetReadOnly(AScript.Byte() % 4 == 0); break;
    case 7: {
      const auto [start, end] = AModel.WordAt(static_cast<int8_t>(AScript.Byte()));
      Check(0 <= start && start <= end && end <= AModel.Length());
      break;
    }
    default: break;
  }
}
inline constexpr uint8_t kCommonEditSteps = 8;
