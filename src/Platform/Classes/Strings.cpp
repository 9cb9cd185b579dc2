/*
 * Builds searching, whole-text access and assignment on the line operations that descendants
 * supply; SetText and Assign replace all lines inside one counted update.
 */
#include "Platform/Classes/Strings.h"

#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TStrings)

int32_t TStrings::Add(std::u16string_view S) {
  const int32_t index = Count();
  Insert(index, S);
  return index;
}

int32_t TStrings::IndexOf(std::u16string_view S) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i) == S) return i;
  return -1;
}

UnicodeString TStrings::Text() const {
  UnicodeString result;
  for (int32_t i = 0; i < Count(); ++i) result.append(Get(i)).append(u"\r\n");
  return result;
}

void TStrings::SetText(std::u16string_view AText) {
  BeginUpdate();
  // Runs on an exception too, so a failing Clear or Add cannot leave the update count raised.
  TScopeExit ended([this] { EndUpdate(); });
  Clear();
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = AText.size();
    Add(AText.substr(start, end - start));
    // Steps over the LF of a CR LF pair, else it would add an empty line: in "a\r\nb" end goes
    // from 1 to 2 and the next line starts at 3.
    if (end < AText.size() && AText[end] == u'\r' && end + 1 < AText.size() && AText[end + 1] == u'\n') ++end;
    start = end + 1;
  }
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the count never drops below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* ASource) {
  auto* source = Cast<TStrings>(ASource);
  if (!source) {
    TPersistent::Assign(ASource);
    return;
  }
  if (source == this) return;
  SetText(source->Text());
}
