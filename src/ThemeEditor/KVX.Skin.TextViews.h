#pragma once
// The views that show text: the label (state colours and glyphs, a blurred shadow, one line, many
// lines or a marquee, and sizing itself to its text), the button (a label that shows state 1 while
// pressed), the edit box and the rich view. In the editor a label shows its own text or the sample
// its screen's controller puts in, so that a track title shows a title.
//
// Text is drawn in the platform's default face at a character height of TextSize pixels. How big
// a text is comes from the text measurer: Pango in the program, fixed metrics in layout tests.

#include <cstdint>
#include <string_view>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Geometry.h"

enum class TKVXTextHorzAlignment : uint8_t { Left, Center, Right };
ZRL_DECLARE_TYPE_INFO(TKVXTextHorzAlignment);
enum class TKVXTextVertAlignment : uint8_t { Top, Center, Bottom };
ZRL_DECLARE_TYPE_INFO(TKVXTextVertAlignment);
enum class TKVXSkinnedLabelLayout : uint8_t { SingleLine, Multiline, Marquee };
ZRL_DECLARE_TYPE_INFO(TKVXSkinnedLabelLayout);
enum class TKVXFontStyle : uint8_t { Bold, Italic, Underline };
ZRL_DECLARE_TYPE_INFO(TKVXFontStyle);
// Stored as the bits 1 Bold, 2 Italic, 4 Underline.
using TKVXFontStyles = TSet<TKVXFontStyle, 8>;

// The face text views draw in: the platform's default, which the text layer maps to an installed
// family.
inline constexpr std::u16string_view KVXDefaultFontFace = u"Segoe UI";
// The character height a view takes when a file gives none: the 9-point interface face at 96 DPI,
// fixed so that a skin file reads the same on every machine.
inline constexpr int32_t KVXDefaultTextSize = 12;

// The font of a text view: a character height of ATextSize pixels in the default face; nil while
// ATextSize is 0 or less (no text is drawn then).
TOwned<TFont> KVXCreateFont(int32_t ATextSize, TKVXFontStyles AStyles);

// How big a text is when laid out.
class TKVXTextMeasurer : public TObject {
  ZRL_CLASS(TKVXTextMeasurer, TObject)

 public:
  // AText in AFont: on one line (line ends still break it) without AWordWrap, else wrapped at
  // words to AMaxWidth. The width of the widest line and the height of all lines.
  virtual TSize MeasureText(TFont* AFont, std::u16string_view AText, int32_t AMaxWidth, bool AWordWrap) = 0;
};

// The measurer the views ask: Pango's unless one was set. The one set is borrowed (nil goes back to
// Pango's) and must outlive its use.
TKVXTextMeasurer* KVXTextMeasurer();
void SetKVXTextMeasurer(TKVXTextMeasurer* AValue) noexcept;

// AText in R through DrawSkinText, in a font of ATextSize pixels and AStyles; nothing while
// ATextSize is 0 or less.
void KVXDrawText(TGpGraphics* ACanvas, std::u16string_view AText, const TRect& R, TAlphaColor AColor, int32_t ATextSize,
                 TKVXFontStyles AStyles, TKVXTextHorzAlignment AHorzAlignment, TKVXTextVertAlignment AVertAlignment,
                 bool AWordWrap);

// The shadow under a label's text: its colour, offset and blur radius.
class TKVXTextShadow : public TZRLLockablePersistent {
  ZRL_CLASS(TKVXTextShadow, TZRLLockablePersistent)
  ZRL_PUBLISHED(TKVXTextShadow)

 public:
  explicit TKVXTextShadow(TNotifyEvent AChangeHandler);

  // A radius above 0 and a colour that is neither None nor the Default marker.
  bool IsAssigned() const;
  // "shadow" (colour), "shadowX", "shadowY", "shadowR"; missing ones read as 0 and Null.
  void Load(const TZRLXMLNode* ANode);
  // The four attributes; the colour with defaults checked.
  void Save(TZRLXMLNode* ANode) const;

  TKVXSkinColor* Color() const noexcept { return FColor.get(); }
  void SetColor(TKVXSkinColor* AValue) { FColor->Assign(AValue); }
  int32_t OffsetX() const noexcept { return FOffsetX; }
  void SetOffsetX(int32_t AValue);
  int32_t OffsetY() const noexcept { return FOffsetY; }
  void SetOffsetY(int32_t AValue);
  int32_t Radius() const noexcept { return FRadius; }
  // Negative values become 0.
  void SetRadius(int32_t AValue);

 protected:
  // From a TKVXTextShadow, through the setters.
  void DoAssign(TPersistent* ASource) override;
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  void ColorChanged(TObject* ASender);

  TNotifyEvent FChangeHandler;
  TOwned<TKVXSkinColor> FColor;
  int32_t FOffsetX = 0;
  int32_t FOffsetY = 0;
  int32_t FRadius = 0;
};

// What the label and the edit box share of their text: its alignment across and down, its padding
// and its size. Each setter compares, stores and, on a change, signals one placement change through
// its view's Changed, so every text property written on either view (by the inspector, a command or
// a load) takes the same step. The padding signals through the view's change handler.
class TKVXTextPlacement {
 public:
  TKVXTextPlacement(TKVXBaseControl* AView, const TNotifyEvent& APaddingChange, TKVXTextVertAlignment AAlignVert,
                    int32_t ASize);

  TKVXTextHorzAlignment Align() const noexcept { return FAlign; }
  void SetAlign(TKVXTextHorzAlignment AValue) { Set(FAlign, AValue); }
  TKVXTextVertAlignment AlignVert() const noexcept { return FAlignVert; }
  void SetAlignVert(TKVXTextVertAlignment AValue) { Set(FAlignVert, AValue); }
  TZRLRect* Padding() const noexcept { return FPadding.get(); }
  int32_t Size() const noexcept { return FSize; }
  void SetSize(int32_t AValue) { Set(FSize, AValue); }

 private:
  template <class T>
  void Set(T& AField, T AValue) {
    if (AValue == AField) return;
    AField = AValue;
    FView->Changed(vcPlacement);
  }

  TKVXBaseControl* FView;
  TKVXTextHorzAlignment FAlign = TKVXTextHorzAlignment::Left;
  TKVXTextVertAlignment FAlignVert;
  TOwned<TZRLRect> FPadding;
  int32_t FSize;
};

class TKVXSkinnedLabel : public TKVXSkinnedControl {
  ZRL_CLASS(TKVXSkinnedLabel, TKVXSkinnedControl)
  ZRL_PUBLISHED(TKVXSkinnedLabel)

 public:
  // A label made in the editor: text size 24, the sample "Some long text in the label".
  TKVXSkinnedLabel(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // With AutoSize on, a placement change first sizes the label to MeasureSize.
  void Changed(uint8_t AChange) override;
  // The state skin, the shadow and the text, then the state's glyph.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // The text with its padding (and a shadow's reach); 0 x 0 plus the padding without a font.
  virtual TSize MeasureSize();
  // nil without glyphs; else the glyph at StateIndex, clamped to the list.
  TKVXDrawable* GetActualGlyph() const;
  // Where the glyph goes inside Bounds (beside a centred text, at the left edge).
  TRect GetGlyphRect(const TSize& AGlyphSize) const;
  // The disabled colour while disabled (unless empty), else the state's colour clamped to the
  // list, else None.
  TAlphaColor GetActualTextColor() const;
  // Stores both and reports a placement change when either differs.
  void SetDemoText(const UnicodeString& AValue, bool AIsFormatted);

  // The sample while it is formatted or the text is empty; else the text.
  const UnicodeString& ActualText() const noexcept;
  bool AnimateGlyphs() const noexcept { return FAnimateGlyphs; }
  void SetAnimateGlyphs(bool AValue) { FAnimateGlyphs = AValue; }
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  bool ClipToTextPadding() const noexcept { return FClipToTextPadding; }
  void SetClipToTextPadding(bool AValue) { FClipToTextPadding = AValue; }
  const UnicodeString& DemoText() const noexcept { return FDemoText; }
  bool DemoTextIsFormatted() const noexcept { return FDemoTextIsFormatted; }
  TKVXTextHorzAlignment GlyphAlign() const noexcept { return FGlyphAlign; }
  void SetGlyphAlign(TKVXTextHorzAlignment AValue);
  TKVXTextVertAlignment GlyphAlignVert() const noexcept { return FGlyphAlignVert; }
  void SetGlyphAlignVert(TKVXTextVertAlignment AValue);
  TKVXTextureList* Glyphs() const noexcept { return FGlyphs.get(); }
  TKVXSkinnedLabelLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TKVXSkinnedLabelLayout AValue);
  const UnicodeString& Text() const noexcept { return FText; }
  // A new text reports a placement change, then asks the controller for its sample again.
  void SetText(const UnicodeString& AValue);
  TKVXTextHorzAlignment TextAlign() const noexcept { return FTextPlacement.Align(); }
  void SetTextAlign(TKVXTextHorzAlignment AValue) { FTextPlacement.SetAlign(AValue); }
  TKVXTextVertAlignment TextAlignVert() const noexcept { return FTextPlacement.AlignVert(); }
  void SetTextAlignVert(TKVXTextVertAlignment AValue) { FTextPlacement.SetAlignVert(AValue); }
  TKVXSkinColor* TextColorDisabled() const noexcept { return FTextColorDisabled.get(); }
  void SetTextColorDisabled(TKVXSkinColor* AValue) { FTextColorDisabled->Assign(AValue); }
  TKVXTextColorList* TextColors() const noexcept { return FTextColors.get(); }
  TZRLRect* TextPadding() const noexcept { return FTextPlacement.Padding(); }
  void SetTextPadding(TZRLRect* AValue) { FTextPlacement.Padding()->Assign(AValue); }
  TKVXTextShadow* TextShadow() const noexcept { return FTextShadow.get(); }
  void SetTextShadow(TKVXTextShadow* AValue) { FTextShadow->Assign(AValue); }
  int32_t TextSize() const noexcept { return FTextPlacement.Size(); }
  void SetTextSize(int32_t AValue) { FTextPlacement.SetSize(AValue); }
  bool TextVisible() const noexcept { return FTextVisible; }
  void SetTextVisible(bool AValue);
  TKVXFontStyles TypefaceStyle() const noexcept { return FTypefaceStyle; }
  void SetTypefaceStyle(TKVXFontStyles AValue);

 protected:
  bool WordWrap() const noexcept { return FLayout == TKVXSkinnedLabelLayout::Multiline; }
  void ClearDemoText();

 private:
  void DrawShadow(TGpGraphics* ACanvas, const TRect& ATextRect);

  bool FAnimateGlyphs = true;
  bool FAutoSize = false;
  bool FClipToTextPadding = false;
  UnicodeString FDemoText;
  bool FDemoTextIsFormatted = false;
  TKVXTextHorzAlignment FGlyphAlign = TKVXTextHorzAlignment::Center;
  TKVXTextVertAlignment FGlyphAlignVert = TKVXTextVertAlignment::Center;
  TOwned<TKVXTextureList> FGlyphs;
  TKVXSkinnedLabelLayout FLayout = TKVXSkinnedLabelLayout::SingleLine;
  UnicodeString FText;
  TOwned<TKVXSkinColor> FTextColorDisabled;
  TOwned<TKVXTextColorList> FTextColors;
  TKVXTextPlacement FTextPlacement;
  TOwned<TKVXTextShadow> FTextShadow;
  bool FTextVisible = true;
  TKVXFontStyles FTypefaceStyle;
};

// A label that shows state 1 while pressed.
class TKVXSkinnedButton : public TKVXSkinnedLabel {
  ZRL_CLASS(TKVXSkinnedButton, TKVXSkinnedLabel)
  ZRL_PUBLISHED(TKVXSkinnedButton)

 public:
  using TKVXSkinnedLabel::TKVXSkinnedLabel;
  // Without a sample text.
  void AfterConstruction() override;
  void MouseDown() override;
  // OnClick, then state 0.
  void MouseUp() override;
};

class TKVXSkinnedEdit : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedEdit, TKVXSkinnedSimpleControl)
  ZRL_PUBLISHED(TKVXSkinnedEdit)

 public:
  TKVXSkinnedEdit(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The background, then Text inside the padding.
  void DrawCore(TGpGraphics* ACanvas) override;
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;
  virtual bool GetWordWrap() const { return false; }

  TKVXSkinColor* SelectionColor() const noexcept { return FSelectionColor.get(); }
  void SetSelectionColor(TKVXSkinColor* AValue) { FSelectionColor->Assign(AValue); }
  // Not stored: the player fills it in.
  const UnicodeString& Text() const noexcept { return FText; }
  void SetText(const UnicodeString& AValue);
  TKVXTextHorzAlignment TextAlign() const noexcept { return FTextPlacement.Align(); }
  void SetTextAlign(TKVXTextHorzAlignment AValue) { FTextPlacement.SetAlign(AValue); }
  TKVXTextVertAlignment TextAlignVert() const noexcept { return FTextPlacement.AlignVert(); }
  void SetTextAlignVert(TKVXTextVertAlignment AValue) { FTextPlacement.SetAlignVert(AValue); }
  TKVXSkinColor* TextColor() const noexcept { return FTextColor.get(); }
  void SetTextColor(TKVXSkinColor* AValue) { FTextColor->Assign(AValue); }
  TZRLRect* TextPadding() const noexcept { return FTextPlacement.Padding(); }
  void SetTextPadding(TZRLRect* AValue) { FTextPlacement.Padding()->Assign(AValue); }
  int32_t TextSize() const noexcept { return FTextPlacement.Size(); }
  void SetTextSize(int32_t AValue) { FTextPlacement.SetSize(AValue); }

 private:
  TOwned<TKVXSkinColor> FSelectionColor;
  UnicodeString FText;
  TOwned<TKVXSkinColor> FTextColor;
  TKVXTextPlacement FTextPlacement;
};

// An edit box of many lines, wrapped at words unless WordWrap is off.
class TKVXSkinnedRichView : public TKVXSkinnedEdit {
  ZRL_CLASS(TKVXSkinnedRichView, TKVXSkinnedEdit)
  ZRL_PUBLISHED(TKVXSkinnedRichView)

 public:
  using TKVXSkinnedEdit::TKVXSkinnedEdit;

  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;
  bool GetWordWrap() const override { return FWordWrap; }

  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);

 private:
  bool FWordWrap = true;
};
