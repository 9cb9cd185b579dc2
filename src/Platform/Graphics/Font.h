#pragma once
// The description of a font: face name, colour, height and style, character set, pitch, quality
// and orientation, with a font handle made from it on demand. What the settings and text forms keep
// of a font; measuring and drawing with it belong to the text layer.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Persistent.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Types.h"

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
ZRL_DECLARE_TYPE_INFO(TFontStyle);
using TFontStyles = TSet<TFontStyle, 8>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
ZRL_DECLARE_TYPE_INFO(TFontPitch);
enum TFontQuality : uint8_t {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
ZRL_DECLARE_TYPE_INFO(TFontQuality);
using TFontCharset = uint8_t;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

// The values a font description falls back to where it leaves one open (8 points at 96 DPI).
struct TFontData {
  std::u16string_view Name;
  int32_t Height;
  TFontStyles Style;
  TFontQuality Quality;
};
inline constexpr TFontData DefFontData{u"Segoe UI", -11, {}, fqDefault};

// Publishes its description (the object inspector shows a font's rows from it); Size is Height
// in points, so only Height is stored.
class TFont : public TPersistent {
  ZRL_CLASS(TFont, TPersistent)
  ZRL_PUBLISHED(TFont)

 public:
  TFont() = default;
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  void Assign(TPersistent* ASource) override;

  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(std::u16string_view AValue);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  // Negative: the height of the characters; positive: of the cells (characters and leading).
  int32_t Height() const noexcept { return FHeight; }
  void SetHeight(int32_t AValue);
  // In points at PixelsPerInch: -Height * 72 / PixelsPerInch.
  int32_t Size() const noexcept;
  void SetSize(int32_t AValue);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles AValue);
  TFontCharset Charset() const noexcept { return FCharset; }
  void SetCharset(TFontCharset AValue);
  TFontPitch Pitch() const noexcept { return FPitch; }
  void SetPitch(TFontPitch AValue);
  TFontQuality Quality() const noexcept { return FQuality; }
  void SetQuality(TFontQuality AValue);
  // Tenths of a degree, counter-clockwise.
  int32_t Orientation() const noexcept { return FOrientation; }
  void SetOrientation(int32_t AValue);
  // The screen's DPI when the font was made; sizes convert through it.
  int32_t PixelsPerInch() const noexcept { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t AValue) noexcept { FPixelsPerInch = AValue > 0 ? AValue : 96; }

  // A font handle of the description, made on first use and owned by the font (a change deletes
  // it; a DC that still holds it keeps it alive until it lets it go).
  HFONT Handle();
  // Adopts AValue: the description is read from it and the font owns it from now on.
  void SetHandle(HFONT AValue);
  LOGFONT ToLogFont() const;

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();

 private:
  // 8 points at 96 pixels per inch, black, plain.
  UnicodeString FName = u"Tahoma";
  TColor FColor{0};
  int32_t FHeight = -11;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  TFontQuality FQuality = fqDefault;
  int32_t FOrientation = 0;
  int32_t FPixelsPerInch = ScreenDPI();
  HFONT FHandle = nullptr;

  void FreeHandle() noexcept;
};
