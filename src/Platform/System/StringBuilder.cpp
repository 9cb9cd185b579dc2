/*
 * Adds each piece to the end of one string and returns the builder itself, so calls can be
 * chained.
 */
#include "Platform/System/StringBuilder.h"

#include "Platform/System/NumberText.h"

ZRL_IMPLEMENT_CLASS(TStringBuilder)

TStringBuilder::TStringBuilder(int32_t ACapacity) { SetCapacity(ACapacity); }

TStringBuilder& TStringBuilder::Append(std::u16string_view AValue) {
  FText.append(AValue);
  return *this;
}

TStringBuilder& TStringBuilder::Append(Char AValue) {
  FText.push_back(AValue);
  return *this;
}

TStringBuilder& TStringBuilder::Append(Char AValue, int32_t ARepeatCount) {
  // A count of zero or less adds nothing; cast unchecked, -1 would become a huge size.
  if (ARepeatCount > 0) FText.append(static_cast<size_t>(ARepeatCount), AValue);
  return *this;
}

TStringBuilder& TStringBuilder::Append(int32_t AValue) {
  FText += IntToStr(AValue);
  return *this;
}

TStringBuilder& TStringBuilder::Append(int64_t AValue) {
  FText += IntToStr(AValue);
  return *this;
}

void TStringBuilder::SetCapacity(int32_t ACapacity) {
  // Reserving leaves the text and its length alone; zero or less is ignored.
  if (ACapacity > 0) FText.reserve(static_cast<size_t>(ACapacity));
}
