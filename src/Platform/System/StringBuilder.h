#pragma once
// A growable text buffer for building strings piece by piece without a new allocation per piece.

#include <cstdint>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TStringBuilder : public TObject {
  ZRL_CLASS(TStringBuilder, TObject)
 public:
  TStringBuilder() = default;
  explicit TStringBuilder(int32_t ACapacity);

  TStringBuilder& Append(std::u16string_view AValue);
  TStringBuilder& Append(Char AValue);
  TStringBuilder& Append(Char AValue, int32_t ARepeatCount);
  TStringBuilder& Append(int32_t AValue);
  TStringBuilder& Append(int64_t AValue);
  // An 8-bit character would otherwise be taken for a number.
  TStringBuilder& Append(char) = delete;

  int32_t Length() const noexcept { return static_cast<int32_t>(FText.size()); }
  // Empties the text; the capacity stays.
  void Clear() noexcept { FText.clear(); }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FText.capacity()); }
  // Grows the buffer to hold at least ACapacity characters; never shrinks it below the text.
  void SetCapacity(int32_t ACapacity);

  UnicodeString ToString() const override { return FText; }

 private:
  UnicodeString FText;
};
