#pragma once
// Format: text with "%" directives filled from a list of arguments of any of the basic kinds,
//   Format(u"%s has %d items (%.1f%%)", {Name, Count, Share})
// Directives are "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision may be "*" (taken from the next argument) and type is one of d u x e f g n m p s
// (either case). docs/number-text.md states the rules. A bad directive or an argument of the wrong
// kind raises EConvertError "Format '<format>' invalid or incompatible with argument"; running out
// of arguments raises EConvertError "No argument for format '<format>'".

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Types.h"

// One argument of Format. It refers to the caller's text rather than copying it: Format runs within
// the expression that made the list, while the text still lives.
class TVarRec {
 public:
  enum TKind : uint8_t {
    vtInteger,   // a signed integer of 32 bits or fewer, or an unsigned one of fewer than 32
    vtInt64,     // a signed 64-bit integer or an unsigned 32-bit one
    vtUInt64,    // an unsigned 64-bit integer
    vtExtended,  // a floating-point number
    vtUnicodeString,
    vtWideChar,
    vtBoolean,
    vtPointer,
  };

  template <PlainInteger T>
  TVarRec(T AValue) {  // NOLINT: converts implicitly, as the arguments are written bare
    if constexpr (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4) {
      FKind = vtInteger;
      FInteger = static_cast<int64_t>(AValue);
    } else if constexpr (std::is_signed_v<T> || sizeof(T) == 4) {
      FKind = vtInt64;
      FInteger = static_cast<int64_t>(AValue);
    } else {
      FKind = vtUInt64;
      FUnsigned = static_cast<uint64_t>(AValue);
    }
  }
  TVarRec(double AValue) : FKind(vtExtended), FFloat(AValue) {}
  TVarRec(bool AValue) : FKind(vtBoolean), FBoolean(AValue) {}
  TVarRec(Char AValue) : FKind(vtWideChar), FChar(AValue) {}
  TVarRec(const UnicodeString& AValue) : FKind(vtUnicodeString), FText(AValue) {}
  TVarRec(std::u16string_view AValue) : FKind(vtUnicodeString), FText(AValue) {}
  TVarRec(const char16_t* AValue)
      : FKind(vtUnicodeString), FText(AValue ? std::u16string_view(AValue) : std::u16string_view()) {}
  TVarRec(const void* AValue) : FKind(vtPointer), FPointer(AValue) {}
  TVarRec(std::nullptr_t) : FKind(vtPointer), FPointer(nullptr) {}
  // 8-bit text and characters have no place here: convert them at the boundary first.
  TVarRec(const char*) = delete;
  TVarRec(char) = delete;

  TKind Kind() const { return FKind; }
  bool IsInteger() const { return FKind == vtInteger || FKind == vtInt64 || FKind == vtUInt64; }
  int64_t AsInteger() const { return FInteger; }  // vtInteger and vtInt64
  uint64_t AsUInt64() const { return FUnsigned; }
  double AsFloat() const { return FFloat; }
  std::u16string_view AsText() const { return FText; }
  Char AsChar() const { return FChar; }
  bool AsBoolean() const { return FBoolean; }
  const void* AsPointer() const { return FPointer; }

 private:
  TKind FKind;
  union {
    int64_t FInteger;
    uint64_t FUnsigned;
    double FFloat;
    Char FChar;
    bool FBoolean;
    const void* FPointer;
  };
  std::u16string_view FText;
};

UnicodeString Format(std::u16string_view AFormat, std::initializer_list<TVarRec> AArgs);
UnicodeString Format(std::u16string_view AFormat, std::initializer_list<TVarRec> AArgs,
                     const TFormatSettings& ASettings);

// Whether AFormat fits arguments of the kinds AKinds, without raising: every directive is complete
// and takes an argument of a kind it accepts ("*" an integer), and every argument is taken. "%%" is
// a literal. Masks from outside (language files, skins, properties) that do not fit are shown as they
// stand instead of being formatted.
bool FormatFits(std::u16string_view AFormat, std::initializer_list<TVarRec::TKind> AKinds);
