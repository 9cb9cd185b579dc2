#pragma once
// View schemas put into a skin and read back as text, a text measurer of fixed metrics for the
// layout tests of the text views, and pixels to draw views on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Skin.h"

// A new view of class T.
template <class T>
TOwned<T> NewView(TKVXSkin* ASkin = nullptr, TKVXActivityController* AController = nullptr) {
  return As<T>(TKVXBaseControl::Create(T::StaticClass(), ASkin, AController));
}

// A view of class T read from the element AText with every storing option.
template <class T>
TOwned<T> Loaded(TKVXSkin* ASkin, const std::string& AText) {
  TOwned<T> view = NewView<T>(ASkin);
  TKVXSkinFiler filer(ASkin, vlDefault);
  TOwned<TZRLXMLDocument> document = Document(AText);
  view->Load(&filer, document->Nodes(0));
  return view;
}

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

// Premultiplied pixels to draw on, and the box of those that are not transparent.
class TPixels {
 public:
  TPixels(int32_t AWidth, int32_t AHeight) : FWidth(AWidth), FHeight(AHeight), FBytes(AWidth * AHeight * 4, 0) {
    TGpImage::Create(AWidth, AHeight, AWidth * 4, FBytes.data(), TAlphaRepresentation::Premultiplied, FImage);
  }
  void Draw(TKVXBaseControl* AView) {
    TOwned<TGpGraphics> canvas;
    ASSERT_EQ(GpCreateFromImage(FImage, canvas), TGpStatus::Ok);
    AView->Draw(canvas.get());
  }
  // Blue, green, red and alpha (premultiplied) as 0xAARRGGBB.
  uint32_t Pixel(int32_t X, int32_t Y) const {
    const uint8_t* p = &FBytes[(Y * FWidth + X) * 4];
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[0];
  }
  // Of the pixels whose alpha is at least AAlpha; empty when there are none.
  TRect InkBox(uint8_t AAlpha = 1) const {
    TRect box(FWidth, FHeight, 0, 0);
    for (int32_t y = 0; y < FHeight; ++y)
      for (int32_t x = 0; x < FWidth; ++x)
        if (FBytes[(y * FWidth + x) * 4 + 3] >= AAlpha) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box.Left < box.Right ? box : TRect();
  }

 private:
  int32_t FWidth, FHeight;
  std::vector<uint8_t> FBytes;
  TGpImage FImage;
};
