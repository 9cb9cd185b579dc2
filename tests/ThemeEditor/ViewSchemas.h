#pragma once
// View schemas put into a skin and read back as text, and a text measurer of fixed metrics for the
// layout tests of the text views.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Skin.h"

inline void PutSchema(TKVXSkin* ASkin, std::u16string_view AFileName, const std::string& AText) {
  TMemoryStream* stream = ASkin->Files()->New(UnicodeString(AFileName));
  stream->WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
  stream->SetPosition(0);
}

inline std::string SchemaText(TKVXSkin* ASkin, std::u16string_view AFileName) {
  return StreamContent(ASkin->Files()->Get(UnicodeString(AFileName)));
}

// Every character is half the character height wide (a bold one a whole height), a line is the
// character height high; wrapping breaks at the last blank that fits. Set for its lifetime.
class TFixedTextMeasurer : public TKVXTextMeasurer {
  ZRL_CLASS(TFixedTextMeasurer, TKVXTextMeasurer)

 public:
  TFixedTextMeasurer() { SetKVXTextMeasurer(this); }
  ~TFixedTextMeasurer() override { SetKVXTextMeasurer(nullptr); }

  TSize MeasureText(TFont* AFont, std::u16string_view AText, int32_t AMaxWidth, bool AWordWrap) override {
    const int32_t height = -AFont->Height();
    const int32_t advance = AFont->Style().Contains(fsBold) ? height : height / 2;
    int32_t lines = 1;
    int32_t width = 0;
    int32_t line = 0;
    for (char16_t c : AText) {
      if (AWordWrap && c == u' ' && (line + 1) * advance > AMaxWidth) {
        ++lines;
        line = 0;
        continue;
      }
      ++line;
      width = std::max(width, line * advance);
    }
    return {width, lines * height};
  }
};
