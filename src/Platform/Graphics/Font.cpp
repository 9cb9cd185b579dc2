/*
 * Keeps a font's description and makes a drawing handle from it when one is asked for. A setter
 * that alters what the handle depends on compares first, stores the value and goes through
 * Changed, which drops the cached handle and notifies OnChange; the next Handle call builds a new
 * one from ToLogFont. SetHandle runs the other way: it reads the description out of a given handle
 * and keeps that handle.
 */
#include "Platform/Graphics/Font.h"

#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TFont)
ZRL_IMPLEMENT_ENUM(TFontPitch, u"fpDefault", u"fpVariable", u"fpFixed")
ZRL_IMPLEMENT_ENUM(TFontStyle, u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut")
ZRL_IMPLEMENT_ENUM(TFontQuality, u"fqDefault", u"fqDraft", u"fqProof", u"fqNonAntialiased", u"fqAntialiased",
                   u"fqClearType", u"fqClearTypeNatural")

TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() noexcept {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TFont::Changed() {
  // The handle goes before the notification, so a listener that asks for Handle gets one made from
  // the new values.
  FreeHandle();
  if (OnChange.Assigned()) OnChange(this);
}

void TFont::Assign(TPersistent* ASource) {
  auto* source = Cast<TFont>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  // Assigning a font to itself would change no value but still drop the handle and notify.
  if (source == this) return;
  FName = source->FName;
  FColor = source->FColor;
  FHeight = source->FHeight;
  FStyle = source->FStyle;
  FCharset = source->FCharset;
  FPitch = source->FPitch;
  FQuality = source->FQuality;
  FOrientation = source->FOrientation;
  FPixelsPerInch = source->FPixelsPerInch;
  Changed();
}

void TFont::SetName(std::u16string_view AValue) {
  if (FName == AValue) return;
  FName = AValue;
  Changed();
}

void TFont::SetColor(TColor AValue) {
  if (FColor == AValue) return;
  FColor = AValue;
  // The colour is no part of the handle.
  if (OnChange.Assigned()) OnChange(this);
}

void TFont::SetHeight(int32_t AValue) {
  if (FHeight == AValue) return;
  FHeight = AValue;
  Changed();
}

void TFont::PublishProperties(TClassPublisher<TFont>& P) {
  P.Property(u"Charset", &TFont::Charset, &TFont::SetCharset).Default(DEFAULT_CHARSET);
  P.Property(u"Color", &TFont::Color, &TFont::SetColor).Default(TColor{0});
  P.Property(u"Height", &TFont::Height, &TFont::SetHeight).Default(-11);
  P.Property(u"Name", &TFont::Name, &TFont::SetName);
  P.Property(u"Orientation", &TFont::Orientation, &TFont::SetOrientation).Default(0);
  P.Property(u"Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
  P.Property(u"Size", &TFont::Size, &TFont::SetSize).Stored(false);
  P.Property(u"Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
  P.Property(u"Quality", &TFont::Quality, &TFont::SetQuality).Default(fqDefault);
}

// At 96 pixels per inch a height of -11 gives 11 * 72 / 96 = 8.25, which comes out as 8 points; a
// positive height gives a negative size.
int32_t TFont::Size() const noexcept { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int32_t AValue) { SetHeight(-MulDiv(AValue, FPixelsPerInch, 72)); }

void TFont::SetStyle(TFontStyles AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  Changed();
}

void TFont::SetCharset(TFontCharset AValue) {
  if (FCharset == AValue) return;
  FCharset = AValue;
  Changed();
}

void TFont::SetPitch(TFontPitch AValue) {
  if (FPitch == AValue) return;
  FPitch = AValue;
  Changed();
}

void TFont::SetQuality(TFontQuality AValue) {
  if (FQuality == AValue) return;
  FQuality = AValue;
  Changed();
}

void TFont::SetOrientation(int32_t AValue) {
  if (FOrientation == AValue) return;
  FOrientation = AValue;
  Changed();
}

LOGFONT TFont::ToLogFont() const {
  LOGFONT lf;
  lf.lfHeight = FHeight;
  lf.lfEscapement = lf.lfOrientation = FOrientation;
  // Two weights are written, so a handle adopted with weight 600 counts as bold and becomes 700
  // once the handle is rebuilt.
  lf.lfWeight = FStyle.Contains(fsBold) ? 700 : 400;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfQuality = static_cast<uint8_t>(FQuality);
  lf.lfPitchAndFamily = FPitch == fpFixed ? 1 : FPitch == fpVariable ? 2 : 0;
  lf.lfFaceName = FName;
  return lf;
}

HFONT TFont::Handle() {
  if (!FHandle) FHandle = CreateFontIndirect(ToLogFont());
  return FHandle;
}

void TFont::SetHandle(HFONT AValue) {
  LOGFONT lf;
  // Nothing is touched until the handle has proved to be a font. The font's own handle returns
  // early, because FreeHandle below would delete the very handle being adopted.
  if (!GetLogFont(AValue, lf) || AValue == FHandle) return;
  FreeHandle();
  FHeight = lf.lfHeight;
  FOrientation = lf.lfOrientation;
  TFontStyles style;
  if (lf.lfWeight >= 600) style += fsBold;
  if (lf.lfItalic) style += fsItalic;
  if (lf.lfUnderline) style += fsUnderline;
  if (lf.lfStrikeOut) style += fsStrikeOut;
  FStyle = style;
  FCharset = lf.lfCharSet;
  FQuality = lf.lfQuality <= fqClearTypeNatural ? static_cast<TFontQuality>(lf.lfQuality) : fqDefault;
  FPitch = (lf.lfPitchAndFamily & 3) == 1 ? fpFixed : (lf.lfPitchAndFamily & 3) == 2 ? fpVariable : fpDefault;
  if (!lf.lfFaceName.empty()) FName = lf.lfFaceName;
  // Stored directly and not through Changed, which would delete the handle just adopted.
  FHandle = AValue;
  if (OnChange.Assigned()) OnChange(this);
}
