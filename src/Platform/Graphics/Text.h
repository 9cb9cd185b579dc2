#pragma once
// Text on a device context: the selected font's metrics, measuring, ExtTextOut and DrawText, on
// Pango over fontconfig and FreeType. Windows face names map to installed families through one
// table, and cell heights follow the face's OS/2 win metrics, so sizes mean what they mean on
// Windows even though the glyphs differ. Fonts are realised once and layouts reused; all of it is
// for the main thread (Pango's font maps belong to one thread). See docs/drawing.md.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Types.h"

struct TEXTMETRIC {
  int32_t tmHeight = 0;  // the cell: ascent + descent
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;  // the cell less the em
  int32_t tmExternalLeading = 0;  // always 0
  int32_t tmAveCharWidth = 0;
  int32_t tmWeight = 0;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
};

// The installed family a face name stands for (the table of docs/drawing.md), else the installed
// family of that very name; DejaVu Sans for any other name.
UnicodeString FontFamilyOfFace(std::u16string_view AFaceName);
// The family fontconfig actually chose for a font handle; empty for a handle that is no font.
UnicodeString RealizedFontFamily(HFONT AFont);

// The metrics of the DC's font. False for a DC that is nullptr.
bool GetTextMetrics(HDC ADC, TEXTMETRIC& AMetrics);
// The sum of the advances and tmHeight. An empty text gives a width of 0.
bool GetTextExtentPoint32(HDC ADC, std::u16string_view AText, TSize& ASize);
// AFit (when not nullptr) receives how many UTF-16 units fit into AMaxExtent; ADx (when not
// nullptr, AText.size() entries) the extent of the first i + 1 units. A cluster's whole width goes
// to its first unit and later units of it repeat that extent, so a count taken from these never
// splits a surrogate pair or a cluster. ASize as GetTextExtentPoint32.
bool GetTextExtentExPoint(HDC ADC, std::u16string_view AText, int32_t AMaxExtent, int32_t* AFit, int32_t* ADx,
                          TSize& ASize);

enum : uint32_t { ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004 };
// The text with its cell's top-left at (X, Y) in the DC's text colour. ETO_OPAQUE fills ARect with
// the background colour first; ETO_CLIPPED clips to ARect; in the OPAQUE background mode the text's
// cells are filled with the background colour. ADx (AText.size() entries) gives each unit's
// advance; a cluster starts at the sum of the advances before it.
bool ExtTextOut(HDC ADC, int32_t X, int32_t Y, uint32_t AOptions, const TRect* ARect, std::u16string_view AText,
                const int32_t* ADx);

enum : uint32_t {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_EXTERNALLEADING = 0x200,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
  DT_HIDEPREFIX = 0x100000,
  DT_PREFIXONLY = 0x200000,
};
// Lines end at CR, LF or CR LF (unless DT_SINGLELINE); DT_WORDBREAK wraps by Unicode line breaking,
// and a word wider than the rectangle overflows and is clipped. "&" underlines the next character
// ("&&" is "&") unless DT_NOPREFIX; DT_HIDEPREFIX drops the underline, DT_PREFIXONLY draws only
// it. DT_END_ELLIPSIS cuts a line that does not fit and ends it in U+2026. DT_VCENTER and
// DT_BOTTOM place single-line text. Drawing is clipped to R. DT_CALCRECT draws
// nothing: R's right and bottom become those of the text. Answers the text's height (0 for a DC
// that is nullptr).
int32_t DrawText(HDC ADC, std::u16string_view AText, TRect& R, uint32_t AFormat);

// How DrawText with DT_WORDBREAK | DT_NOPREFIX shows one paragraph (text without line breaks)
// AWidth pixels wide in the DC's font, read off the same shaping that draws it: where its lines
// start and where each position stands along its line.
struct TWrappedText {
  // The unit each line starts at: the first is 0; a line runs to the next one's start, the spaces
  // it wrapped after included.
  std::vector<int32_t> Starts;
  // Per position, 0 to the text's length: its distance from its line's left edge. A position that
  // starts a line is that line's, at 0.
  std::vector<int32_t> X;
  // Per line: where its end stands, after the spaces it wrapped after (may exceed AWidth).
  std::vector<int32_t> EndX;
};
// False for a DC that is nullptr. An empty text is one empty line.
bool WrapText(HDC ADC, std::u16string_view AText, int32_t AWidth, TWrappedText& AWrapped);

// A paragraph shaped and wrapped once and kept, to be drawn again and again as DrawText with
// DT_WORDBREAK | DT_NOPREFIX draws it (a memo keeps the paragraphs it shows): what each repaint
// would shape anew is shaped once. It keeps the shaping only where DrawText shows the paragraph
// from the layout that wrapped it; elsewhere Draw answers false and the caller draws with DrawText.
// Main thread only, as all text is.
class TTextParagraph {
 public:
  TTextParagraph();
  ~TTextParagraph();
  TTextParagraph(const TTextParagraph&) = delete;
  TTextParagraph& operator=(const TTextParagraph&) = delete;

  // Shapes and wraps AText (without line breaks) in the DC's font AWidth pixels wide, and answers
  // its lines and positions as WrapText does when AWrapped is given. False for a DC that is nullptr.
  bool Layout(HDC ADC, std::u16string_view AText, int32_t AWidth, TWrappedText* AWrapped = nullptr);
  // Draws it with its first line's cell at R's top-left, in the DC's colours and background mode,
  // clipped to R; false, drawing nothing, when it keeps no shaping or the DC's font is another.
  bool Draw(HDC ADC, const TRect& R);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// One line of text shaped once in a font and kept, to be measured and drawn again and again as
// ExtTextOut draws it without advances: what a list keeps of a cell's text, so that a repaint
// shapes nothing. Main thread only, as all text is.
class TShapedText {
 public:
  TShapedText();
  ~TShapedText();
  TShapedText(TShapedText&&) noexcept;
  TShapedText& operator=(TShapedText&&) noexcept;

  // Shapes AText on one line in the DC's font. False for a DC that is nullptr.
  bool Shape(HDC ADC, std::u16string_view AText);
  // The advance of the shaped text, as GetTextExtentPoint32 gives it; 0 before Shape.
  int32_t Width() const noexcept;
  // How many UTF-16 units fit into AMaxExtent, as GetTextExtentExPoint counts them (a cluster is
  // never split).
  int32_t Fit(int32_t AMaxExtent) const;
  // Draws it as ExtTextOut(ADC, X, Y, ETO_CLIPPED, &AClip, text) does, in the DC's colours and
  // background mode; false, drawing nothing, when nothing is shaped or the DC's font is another.
  bool Draw(HDC ADC, int32_t X, int32_t Y, const TRect& AClip) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
// An identity of the DC's font as the text layer realised it: equal for equal descriptions, never
// another font's while the thread lives; nullptr for a DC that is nullptr.
const void* TextFontIdentity(HDC ADC);
