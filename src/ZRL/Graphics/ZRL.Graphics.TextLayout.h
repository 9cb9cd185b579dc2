#pragma once
// Formatted text for labels, hints, menus and captions: a small mark-up of bracketed tags ("[B]",
// "[I]", "[S]", "[U]", "[COLOR=Red]", "[BACKCOLOR=FF8000]", "[URL=target]", closed by "[/NAME]"),
// detected web and e-mail addresses and line breaks. The importer cuts a text into a flat list of
// blocks (words, delimiters, spaces, line breaks, style switches); the layout places them in rows
// with word wrap, an end ellipsis, mirrored right-to-left runs and alignment; the render pass draws
// the rows and the hit test finds the block and the link under a point. Layouts measure through the
// shared measure canvas, so they belong to the main thread.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/Classes/Alignment.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Generics.h"
#include "Platform/System/Object.h"
#include "Platform/System/Sets.h"
#include "Platform/System/StringBuilder.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

class TZRLTextLayout;
class TZRLTextLayoutExporter;

// What the importer recognises besides plain words.
struct TZRLTextFormatSettings {
  bool AllowAutoEmailDetect = false;
  bool AllowAutoURLDetect = false;
  bool AllowCppLikeLineBreaks = false;  // "\n" in the text is a line break
  bool AllowFormatting = false;         // bracketed tags

  static constexpr TZRLTextFormatSettings Default() noexcept { return {false, true, true, true}; }
  static constexpr TZRLTextFormatSettings PlainText() noexcept { return {}; }
};

enum TZRLTextReadingDirection : uint8_t { trdNeutral, trdLeftToRight, trdRightToLeft };

// The reading direction of the character at AText (a surrogate pair counts as the code point it
// forms when ALength allows): from its Unicode bidirectional class.
TZRLTextReadingDirection zrTextReadingDirection(const Char* AText, int32_t ALength) noexcept;

// ---- Blocks ----

// One piece of the imported text. Its bounds are set by the layout pass.
class TZRLTextLayoutBlock : public TObject {
  ZRL_CLASS(TZRLTextLayoutBlock, TObject)

 public:
  // Only a style changes how the blocks after it look; it covers no area of its own.
  virtual bool IsMeta() const noexcept { return false; }
  virtual void Export(TZRLTextLayoutExporter* AExporter);
  virtual void Offset(int32_t dX, int32_t dY);
  // Clamps the right edge to AMaxRight, but not left of the left edge.
  virtual void ReduceWidth(int32_t AMaxRight);

  const TRect& Bounds() const noexcept { return FBounds; }
  void SetBounds(const TRect& AValue) noexcept { FBounds = AValue; }
  // How many characters of the source text the block stands for, from PositionInText (1-based).
  uint16_t Length() const noexcept { return FLength; }
  void SetLength(uint16_t AValue) noexcept { FLength = AValue; }
  int32_t PositionInText() const noexcept { return FPositionInText; }
  void SetPositionInText(int32_t AValue) noexcept { FPositionInText = AValue; }

 protected:
  TRect FBounds;
  uint16_t FLength = 0;
  int32_t FPositionInText = 0;
};

class TZRLTextLayoutBlockLineBreak : public TZRLTextLayoutBlock {
  ZRL_CLASS(TZRLTextLayoutBlockLineBreak, TZRLTextLayoutBlock)
 public:
  void Export(TZRLTextLayoutExporter* AExporter) override;
};

class TZRLTextLayoutBlockSpace : public TZRLTextLayoutBlock {
  ZRL_CLASS(TZRLTextLayoutBlockSpace, TZRLTextLayoutBlock)
 public:
  void Export(TZRLTextLayoutExporter* AExporter) override;
};

// A word or a delimiter: characters of the layout's own copy of the text, with their measurement.
class TZRLTextLayoutBlockText : public TZRLTextLayoutBlock {
  ZRL_CLASS(TZRLTextLayoutBlockText, TZRLTextLayoutBlock)
  friend class TZRLTextLayoutCalculator;

 public:
  void Export(TZRLTextLayoutExporter* AExporter) override;
  // Drops characters from the end while the right edge lies beyond AMaxRight.
  void ReduceWidth(int32_t AMaxRight) override;
  UnicodeString ToString() const override { return UnicodeString(FText, FLength); }

  // AText is not owned: whoever holds the block keeps the text alive. The reading direction is that
  // of the first character.
  void SetText(const Char* AText, uint16_t ALength) noexcept;
  // Forgets the measurement.
  void Flush() noexcept;

  TZRLTextReadingDirection ReadingDirection() const noexcept { return FReadingDirection; }
  const Char* Text() const noexcept { return FText; }
  int32_t TextLength() const noexcept { return FLength; }
  const TSize& TextSize() const noexcept { return FTextSize; }
  // One width per measured character.
  const std::vector<int32_t>& CharacterWidths() const noexcept { return FCharacterWidths; }
  // How many characters are drawn (fewer than the length when the end ellipsis cut the block).
  int32_t VisibleLength() const noexcept { return FVisibleLength; }

 private:
  const Char* FText = nullptr;
  TZRLTextReadingDirection FReadingDirection = trdNeutral;
  int32_t FCharacterCount = 0;
  std::vector<int32_t> FCharacterWidths;
  TSize FTextSize;
  int32_t FVisibleLength = 0;
};

// A tag: opening (set mode) or closing a style.
class TZRLTextLayoutBlockStyle : public TZRLTextLayoutBlock {
  ZRL_CLASS(TZRLTextLayoutBlockStyle, TZRLTextLayoutBlock)

 public:
  // The tag table makes styles by class.
  using FactorySignature = TFactorySignature<bool>;
  explicit TZRLTextLayoutBlockStyle(bool AIsSetMode) : FIsSetMode(AIsSetMode) {}

  bool IsMeta() const noexcept override { return true; }
  void Export(TZRLTextLayoutExporter* AExporter) override;
  virtual void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout);
  // Whether text after the switch may measure otherwise: colours and lines move no glyph, so the
  // layout measures across them.
  virtual bool ChangesWidths() const noexcept { return true; }
  // The text after "=" in an opening tag.
  virtual void SetParam(std::u16string_view AParam);

  bool IsSetMode() const noexcept { return FIsSetMode; }

 protected:
  static void AddFontStyle(TCanvas* ACanvas, TFontStyle AStyle);

 private:
  bool FIsSetMode;
};

class TZRLTextLayoutBlockStyleBold : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleBold, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
};

class TZRLTextLayoutBlockStyleItalic : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleItalic, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
};

class TZRLTextLayoutBlockStyleStrikeOut : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleStrikeOut, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
  bool ChangesWidths() const noexcept override { return false; }
};

class TZRLTextLayoutBlockStyleUnderline : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleUnderline, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
  bool ChangesWidths() const noexcept override { return false; }
};

// The font colour. The parameter is a colour identifier without its "cl" ("Red"), or what
// zrStringToColor reads (hex digits RRGGBB).
class TZRLTextLayoutBlockStyleColor : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleColor, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
  bool ChangesWidths() const noexcept override { return false; }
  void SetParam(std::u16string_view AParam) override;
  TColor Color() const noexcept { return FColor; }

 protected:
  TColor FColor{0};
};

// A background behind the text, in the brush colour.
class TZRLTextLayoutBlockStyleFill : public TZRLTextLayoutBlockStyleColor {
  ZRL_CLASS(TZRLTextLayoutBlockStyleFill, TZRLTextLayoutBlockStyleColor)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
};

// A link: underlined in the layout's link colour.
class TZRLTextLayoutBlockStyleHyperlink : public TZRLTextLayoutBlockStyle {
  ZRL_CLASS(TZRLTextLayoutBlockStyleHyperlink, TZRLTextLayoutBlockStyle)
 public:
  using inherited::inherited;
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) override;
  bool ChangesWidths() const noexcept override { return false; }
  void SetParam(std::u16string_view AParam) override { FHyperlink = AParam; }
  const UnicodeString& Hyperlink() const noexcept { return FHyperlink; }

 private:
  UnicodeString FHyperlink;
};

// The styles in effect: an opening style is pushed, a closing one removes the topmost of its class.
// The entries are not owned.
class TZRLTextLayoutBlockStyleStack : public TObject {
  ZRL_CLASS(TZRLTextLayoutBlockStyleStack, TObject)

 public:
  void Put(TZRLTextLayoutBlockStyle* AStyle);
  // Bottom to top, so that the innermost style of a kind wins.
  void AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout);
  void Assign(const TZRLTextLayoutBlockStyleStack* ASource);
  void Clear();

  int32_t Count() const noexcept { return FList.Count(); }
  TZRLTextLayoutBlockStyle* Items(int32_t AIndex) const { return FList[AIndex]; }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool AValue) noexcept { FModified = AValue; }

 private:
  TZRLList<TZRLTextLayoutBlockStyle*> FList;
  bool FModified = false;
};

class TZRLTextLayoutBlockList : public TZRLObjectList<TZRLTextLayoutBlock> {
  ZRL_CLASS(TZRLTextLayoutBlockList, TZRLObjectList<TZRLTextLayoutBlock>)

 public:
  using inherited::inherited;

  // Every block in order; AFreeExporter frees the exporter afterwards, also when exporting raises.
  void Export(TZRLTextLayoutExporter* AExporter, bool AFreeExporter);
  void Offset(int32_t dX, int32_t dY);
  // The union of the blocks' bounds; (0, 0, 0, 0) when no block covers an area.
  TRect BoundingRect() const;
};

// ---- Exporters: visitors over the blocks ----

class TZRLTextLayoutExporter : public TObject {
  ZRL_CLASS(TZRLTextLayoutExporter, TObject)

 public:
  explicit TZRLTextLayoutExporter(TZRLTextLayout* AOwner) : FOwner(AOwner) {}

  virtual void AddLineBreak() {}
  virtual void AddSpace(TZRLTextLayoutBlock* /*ABlock*/) {}
  virtual void AddStyle(TZRLTextLayoutBlockStyle* /*ABlock*/) {}
  virtual void AddText(TZRLTextLayoutBlockText* /*ABlock*/) {}

  TZRLTextLayout* Owner() const noexcept { return FOwner; }

 protected:
  TZRLTextLayout* FOwner;
};

// The plain text: line breaks as CR LF, every space as one space character, tags left out.
class TZRLTextExporter : public TZRLTextLayoutExporter {
  ZRL_CLASS(TZRLTextExporter, TZRLTextLayoutExporter)

 public:
  TZRLTextExporter(TZRLTextLayout* ASource, TStringBuilder* ATarget) : TZRLTextLayoutExporter(ASource), FTarget(ATarget) {}

  void AddLineBreak() override;
  void AddSpace(TZRLTextLayoutBlock* ABlock) override;
  void AddText(TZRLTextLayoutBlockText* ABlock) override;

 private:
  TStringBuilder* FTarget;
};

// ---- Import ----

// Recognises its token at AScan (ALength characters left; ABaseScan is the text's first character):
// adds blocks to ATarget's block list, moves AScan and ALength past the token and answers True;
// otherwise changes nothing and answers False.
using TZRLTextTokenController = bool (*)(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan,
                                         int32_t& ALength);

// Function pointers have no built-in order; std::less gives them one.
template <>
struct TDefaultComparison<TZRLTextTokenController> {
  static int32_t Compare(TZRLTextTokenController ALeft, TZRLTextTokenController ARight) {
    const std::less<TZRLTextTokenController> less;
    return less(ALeft, ARight) ? -1 : (less(ARight, ALeft) ? 1 : 0);
  }
  static bool Equals(TZRLTextTokenController ALeft, TZRLTextTokenController ARight) { return ALeft == ARight; }
  static int32_t GetHashCode(TZRLTextTokenController AValue) {
    return TDefaultComparison<uintptr_t>::GetHashCode(reinterpret_cast<uintptr_t>(AValue));
  }
};

// Cuts a text into blocks by a chain of token controllers tried in order at each position.
class TZRLTextImporter : public TObject {
  ZRL_CLASS(TZRLTextImporter, TObject)

 public:
  using TTokenController = TZRLTextTokenController;

  explicit TZRLTextImporter(const TZRLTextFormatSettings& ASettings) : FSettings(ASettings) {}
  void AfterConstruction() override;

  virtual void InitializeTokenControllers(const TZRLTextFormatSettings& ASettings);
  virtual void Run(TZRLTextLayout* ATarget, std::u16string_view AText);

 protected:
  TZRLList<TTokenController> FTokenControllers;

 private:
  TZRLTextFormatSettings FSettings;
};

// ---- Layout ----

enum TZRLTextLayoutOption : uint8_t {
  tloAutoHeight,   // rows go on below the height
  tloAutoWidth,    // no width limit for truncation and the ellipsis
  tloEditControl,  // a row that does not fit the height completely is dropped
  tloEndEllipsis,  // an ellipsis marks cut text
  tloWordWrap,     // rows wrap at the width
};
using TZRLTextLayoutOptions = TSet<TZRLTextLayoutOption, 8>;

// One laid-out row: the layout's blocks it shows (not owned) and the end ellipsis (owned).
class TZRLTextLayoutRow : public TZRLTextLayoutBlock {
  ZRL_CLASS(TZRLTextLayoutRow, TZRLTextLayoutBlock)

 public:
  TZRLTextLayoutRow() : FBlocks(MakeOwned<TZRLTextLayoutBlockList>(false)) {}

  void Export(TZRLTextLayoutExporter* AExporter) override;
  void Offset(int32_t dX, int32_t dY) override;

  TZRLTextLayoutBlockList* Blocks() const noexcept { return FBlocks.get(); }
  TZRLTextLayoutBlockText* EndEllipsis() const noexcept { return FEndEllipsis.get(); }
  void SetEndEllipsis(TOwned<TZRLTextLayoutBlockText> AValue);

 private:
  TOwned<TZRLTextLayoutBlockList> FBlocks;
  TOwned<TZRLTextLayoutBlockText> FEndEllipsis;
};

// The common base of the layout and render passes: a canvas prepared for the styles in effect.
class TZRLTextLayoutVisualExporter : public TZRLTextLayoutExporter {
  ZRL_CLASS(TZRLTextLayoutVisualExporter, TZRLTextLayoutExporter)

 public:
  TZRLTextLayoutVisualExporter(TZRLTextLayout* AOwner, TCanvas* ACanvas);

  void AddStyle(TZRLTextLayoutBlockStyle* ABlock) override;
  // The layout's font in the default text colour with a clear brush, then every style in effect.
  virtual void PrepareCanvas();
  // Prepared again first when the styles changed.
  TCanvas* Canvas();

 protected:
  TColor FDefaultTextColor;
  bool FHasBackground = false;  // a fill style is in effect
  TCanvas* FCanvas;
  TOwned<TZRLTextLayoutBlockStyleStack> FStyleStack;
};

// The layout pass: places the blocks in rows from (0, 0).
class TZRLTextLayoutCalculator : public TZRLTextLayoutVisualExporter {
  ZRL_CLASS(TZRLTextLayoutCalculator, TZRLTextLayoutVisualExporter)

 public:
  TZRLTextLayoutCalculator(TZRLTextLayout* AOwner, int32_t AWidth, int32_t AHeight);
  // Starts the first row.
  void AfterConstruction() override;
  // Completes the last row.
  void BeforeDestruction() override;

  // Completes the row and starts the next one while rows may follow.
  void AddLineBreak() override;
  void AddSpace(TZRLTextLayoutBlock* ABlock) override;
  void AddStyle(TZRLTextLayoutBlockStyle* ABlock) override;
  void AddText(TZRLTextLayoutBlockText* ABlock) override;
  virtual void MeasureSpace();

 protected:
  // Every measurement goes through here: the size of AText in the canvas's current styles and,
  // when ACharacterWidths is given, one width per character. Without widths it is the text's size
  // as zrTextSize gives it (an italic font adds its overhang).
  virtual void MeasureText(std::u16string_view AText, TSize& ASize, std::vector<int32_t>* ACharacterWidths);

 private:
  bool FAutoHeight;
  bool FAutoWidth;
  bool FEditControl;
  bool FEndEllipsis;
  bool FWordWrap;
  int32_t FMaxHeight;
  int32_t FMaxWidth;
  TOwned<TZRLTextLayoutRow> FCurrentRow;
  bool FCurrentRowInRtlRange = false;
  TZRLList<TZRLRange> FCurrentRowRtlRanges;
  TOwned<TZRLTextLayoutBlockStyleStack> FCurrentRowStartStyle;
  // Where the last row kept started: its ellipsis may be placed after the next row is dropped.
  TOwned<TZRLTextLayoutBlockStyleStack> FLastRowStartStyle;
  TZRLTextLayoutBlockList* FLayout;
  TPoint FOrigin;
  TSize FSpaceSize;
  // Where in the layout's blocks the next run to measure is looked for: blocks come in order.
  int32_t FRunSearchStart = 0;
  UnicodeString FRunText;
  std::vector<int32_t> FRunWidths;

  void Measure(TZRLTextLayoutBlockText* ABlock);
  // Measures ABlock together with the text and space blocks after it in the same font.
  void MeasureRun(TZRLTextLayoutBlockText* ABlock);
  // Measures ABlock in the styles of AStyles rather than those in effect.
  void MeasureIn(const TZRLTextLayoutBlockStyleStack* AStyles, TZRLTextLayoutBlockText* ABlock);
  int32_t SpaceHeight();
  void CompleteRow();
  void AddEndEllipsis(TZRLTextLayoutRow* ARow, const TZRLTextLayoutBlockStyleStack* ARowStartStyle);
  void MirrorRun(TZRLTextLayoutRow* ARow, const TZRLRange& ARun);
};

// Forgets the measurement of every text block.
class TZRLTextLayoutRefreshHelper : public TZRLTextLayoutExporter {
  ZRL_CLASS(TZRLTextLayoutRefreshHelper, TZRLTextLayoutExporter)
 public:
  using inherited::inherited;
  void AddText(TZRLTextLayoutBlockText* ABlock) override { ABlock->Flush(); }
};

// ---- Drawing and hit test ----

// The render pass: each row's blocks drawn in their styles.
class TZRLTextLayoutRender : public TZRLTextLayoutVisualExporter {
  ZRL_CLASS(TZRLTextLayoutRender, TZRLTextLayoutVisualExporter)
 public:
  using inherited::inherited;
  // Fills a space in a fill style, and draws one where the font is underlined, so that underlines
  // run on across spaces.
  void AddSpace(TZRLTextLayoutBlock* ABlock) override;
  void AddText(TZRLTextLayoutBlockText* ABlock) override;
};

// The hit-test pass: the block under HitPoint and the styles open at it.
class TZRLTextLayoutHitTest : public TZRLTextLayoutExporter {
  ZRL_CLASS(TZRLTextLayoutHitTest, TZRLTextLayoutExporter)

 public:
  explicit TZRLTextLayoutHitTest(TZRLTextLayout* AOwner);

  void AddSpace(TZRLTextLayoutBlock* ABlock) override { CheckHit(ABlock); }
  void AddStyle(TZRLTextLayoutBlockStyle* ABlock) override;
  void AddText(TZRLTextLayoutBlockText* ABlock) override { CheckHit(ABlock); }
  void Reset();

  // The space or text block under the point (the last one when blocks overlap), or nullptr.
  TZRLTextLayoutBlock* HitObject() const noexcept { return FHitObject; }
  const TPoint& HitPoint() const noexcept { return FHitPoint; }
  void SetHitPoint(const TPoint& AValue) noexcept { FHitPoint = AValue; }
  // The innermost link open at the block hit; nullptr when no block was hit.
  TZRLTextLayoutBlockStyleHyperlink* Hyperlink();

 private:
  TZRLTextLayoutBlock* FHitObject = nullptr;
  TPoint FHitPoint;
  TZRLTextLayoutBlockStyleHyperlink* FHyperlink = nullptr;
  TZRLBoolean FHyperlinkChecked = TZRLBoolean::Default;
  bool FRiched = false;
  TOwned<TZRLTextLayoutBlockStyleStack> FStyleStack;

  void CheckHit(TZRLTextLayoutBlock* ABlock);
};

// ---- The formatted text ----

// One formatted text with a font, a target rectangle, alignments and options. The rows are
// calculated when first needed after anything that affects them changed.
class TZRLTextLayout : public TObject {
  ZRL_CLASS(TZRLTextLayout, TObject)
  friend class TZRLTextLayoutCalculator;

 public:
  // AFont is not owned and must outlive the layout.
  explicit TZRLTextLayout(TFont* AFont);

  // Imports AText into blocks, which point into the layout's own copy of it.
  void SetText(const UnicodeString& AText, const TZRLTextFormatSettings& AFormatSettings);
  // The plain text of the blocks.
  UnicodeString ToString() const override;

  void Calculate();
  // Whether the last calculation dropped or cut text.
  bool IsTruncated();
  // The size of what the rows show.
  virtual TSize MeasureSize();
  // The first block whose characters include APositionInText (1-based).
  bool FindBlock(int32_t APositionInText, TZRLTextLayoutBlock*& ABlock) const;
  // Forgets every measurement; needed after the font changed.
  void Refresh();

  void Draw(TCanvas* ACanvas) { Draw(ACanvas, FBounds); }
  // Calculates and draws the rows clipped to AClipRect; nothing when no part of it is visible. The
  // DC's clip is as it was afterwards.
  void Draw(TCanvas* ACanvas, const TRect& AClipRect);
  // Draw shifted by AOrigin (AClipRect is in the canvas's coordinates); the DC's window origin is
  // as it was afterwards.
  void DrawTo(TCanvas* ACanvas, const TRect& AClipRect, const TPoint& AOrigin);
  // The block and the link at P.
  void HitTest(const TPoint& P, TZRLTextLayoutHitTest* AHitTest);
  bool FindHyperlink(const TPoint& P, UnicodeString& AHyperlink);

  // The link colour: hue 154 with the text colour's saturation (at least 154) and lightness
  // (limited to 100..200).
  virtual TColor GetDefaultHyperLinkColor();
  // The font's colour.
  virtual TColor GetDefaultTextColor();

  // Its width and height are the limits of the layout.
  const TRect& Bounds() const noexcept { return FBounds; }
  void SetBounds(const TRect& AValue);
  TAlignment HorzAlignment() const noexcept { return FHorzAlignment; }
  void SetHorzAlignment(TAlignment AValue);
  TVerticalAlignment VertAlignment() const noexcept { return FVertAlignment; }
  void SetVertAlignment(TVerticalAlignment AValue);
  TZRLTextLayoutOptions Options() const noexcept { return FOptions; }
  void SetOptions(TZRLTextLayoutOptions AValue);
  void SetOption(TZRLTextLayoutOption AOption, bool AState);

  TFont* Font() const noexcept { return FFont; }
  const UnicodeString& Text() const noexcept { return FText; }
  // The imported blocks in text order.
  TZRLTextLayoutBlockList* Blocks() const noexcept { return FBlocks.get(); }
  // The rows of the last calculation, top to bottom (TZRLTextLayoutRow).
  TZRLTextLayoutBlockList* Rows() const noexcept { return FLayout.get(); }

 protected:
  // Places the blocks in rows and aligns the rows inside the bounds.
  virtual void CalculateCore(int32_t AWidth, int32_t AHeight);
  virtual TOwned<TZRLTextImporter> CreateImporter(const TZRLTextFormatSettings& ASettings);
  virtual TOwned<TZRLTextLayoutCalculator> CreateLayoutCalculator(int32_t AWidth, int32_t AHeight);
  virtual TOwned<TZRLTextLayoutRender> CreateRender(TCanvas* ACanvas);
  // Exports the rows to a render pass. The DC's selected font and the canvas's font and brush are
  // as they were afterwards.
  virtual void DrawCore(TCanvas* ACanvas);

  TRect FBounds;
  TFont* FFont;
  TAlignment FHorzAlignment = taLeftJustify;
  TZRLTextLayoutOptions FOptions;
  UnicodeString FText;
  TVerticalAlignment FVertAlignment = taAlignTop;
  TOwned<TZRLTextLayoutBlockList> FBlocks;
  TOwned<TZRLTextLayoutBlockList> FLayout;
  bool FLayoutIsDirty = true;
  bool FTruncated = false;
};

// AText with its mark-up in R in the canvas's font, wrapped at R's width when asked. Nothing for an
// empty R or text, or when R is not visible.
void zrDrawFormattedText(TCanvas* ACanvas, const UnicodeString& AText, const TRect& R, TAlignment AHorzAlignment,
                         TVerticalAlignment AVertAlignment, bool AWordWrap);

// Drops the tag table and the e-mail pattern (made on first use); for the graphics library's end.
void FinalizeTextLayout();
