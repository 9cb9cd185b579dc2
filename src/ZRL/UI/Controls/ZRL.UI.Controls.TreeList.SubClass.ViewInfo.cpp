/*
 * Lays out, paints and hit-tests a tree list: column headers on top, rows of nodes and group
 * headers below, and the mark shown while something is dragged. A change set enters at the outer
 * view info, goes to the content inside the borders and from there to the column bar and the rows;
 * painting and hit tests take the same way down. The row list is built from the node tree when it
 * is outdated and next asked for, then each row gets its top and height. One node view info and
 * one group view info serve all rows, so each must be initialized with a row's object before its
 * parts are read. Sizes, colours and textures come from the style through the painter, which also
 * keeps the drawn cell texts.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"

#include <algorithm>
#include <climits>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleTreeList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassPainter)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassCustomViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassHitTest)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassColumnViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassColumnBarViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListDropTargetViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentCell, IZRLHotTrackObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentGroupCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentNodeCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentViewInfo, IZRLCompoundControlSubClassContent)

namespace {

// The gap between adjacent parts of a row or header, after a part of some width.
constexpr int32_t kPartGap = 5;

// The height of "Qq" in a font resource of a style.
int32_t TextHeightOf(TZRLResourceFont* AFont) {
  // The resource is copied into a temporary font, so measuring leaves the fonts of canvases and of
  // the control untouched.
  TOwned<TFont> font = MakeOwned<TFont>();
  AFont->AssignTo(font.get());
  return zrTextHeight(font.get());
}

// The width of the part of a text a rectangle AWidth wide could show, measured with AFont; a text
// cut before measuring is a pixel wider than AWidth, so that it counts as cut.
int32_t VisibleTextWidth(TFont* AFont, std::u16string_view AText, int32_t AWidth) {
  // VisibleText swaps control characters one for one, so a length shorter than AText's means a cut
  // and nothing else. With AWidth 100, a cut text measuring 80 reports 101 and one measuring 140
  // reports 140, while an uncut text reports its own width. Callers can therefore compare the
  // result with AWidth alone.
  const UnicodeString visible = TZRLTreeListSubClassPainter::VisibleText(AText, AWidth);
  TSize size;
  zrTextSize(AFont, visible, 1, static_cast<int32_t>(visible.size()), size);
  return visible.size() < AText.size() ? std::max(size.cx, AWidth + 1) : size.cx;
}

// The screen's width; a wide one without an application.
int32_t ScreenWidth() {
  TApplication* application = Application();
  return application && application->Screen() ? application->Screen()->Width() : 4096;
}

// R centred vertically in ABounds, AWidth x AHeight, starting at ALeft.
TRect PlaceCentredVertically(const TRect& ABounds, int32_t ALeft, const TSize& ASize) {
  // A part 13 high in bounds from 0 to 20 gets the top (20 - 13) / 2 = 3 and ends at 16. A part
  // taller than the bounds sticks out above and below. A zero size gives an empty rectangle, which
  // the drawing code takes as "not shown"; its position still serves the parts placed after it.
  const int32_t top = ABounds.Top + (ABounds.Height() - ASize.cy) / 2;
  return TRect(ALeft, top, ALeft + ASize.cx, top + ASize.cy);
}

}  // namespace

// ==== TZRLStyleTreeList ====

void TZRLStyleTreeList::PublishProperties(TClassPublisher<TZRLStyleTreeList>& P) {
  using S = TZRLStyleTreeList;
  // An entry's place in this table is the index handed to GetColor, SetColor and IsColorStored.
  // The table in InitializeResources uses the same indexes, so both must keep one order: index 3,
  // for example, is FocusRectColor here and the entry without an ID there. Inserting a colour in
  // one table alone would give every later colour the wrong default.
  static constexpr const char16_t* kColors[] = {
      u"BorderColor",         u"BackgroundColor",         u"BackgroundColorDisabled",
      u"FocusRectColor",      u"GridColor",               u"IncSearchColor",
      u"IncSearchColorText",  u"SelectionRectColor",      u"GroupHeaderColor",
      u"GroupHeaderColorBorder", u"RowColor1",            u"RowColor2",
      u"RowColorFocused",     u"RowColorFocusedText",     u"RowColorHovered",
      u"RowColorHoveredText", u"RowColorSelected",        u"RowColorSelectedInactive",
      u"RowColorSelectedText", u"RowColorSelectedTextInactive", u"RowColorDisabledText",
      u"RowColorText"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kColors)); ++i)
    P.Indexed(kColors[i], i, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  // Textures, fonts and margins each count from 0 in an index range of their own, apart from the
  // colours'.
  static constexpr const char16_t* kTextures[] = {u"CheckMark", u"ColumnHeader", u"ColumnHeaderSortingArrow",
                                                  u"GroupHeaderExpandButton", u"RowExpandButton"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTextures)); ++i)
    P.Indexed(kTextures[i], i, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"ColumnHeaderFont", 0, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"GroupHeaderFont", 1, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"GroupHeaderContentOffsets", 0, &S::GetMargins, &S::SetMargins).Stored(&S::IsMarginsStored);
  P.Indexed(u"RowContentOffsets", 1, &S::GetMargins, &S::SetMargins).Stored(&S::IsMarginsStored);
}

// Ties each property to the resource it takes its default from. The colours go by index, in the
// order in which PublishProperties publishes them; textures, fonts and margins are reached through
// their named accessors.
void TZRLStyleTreeList::InitializeResources() {
  // True: the colour keeps an alpha channel.
  struct TColorID {
    const char16_t* ID;
    bool Alpha;
  };
  static constexpr TColorID kColors[] = {
      {u"EditBox.Colors.Border", true},
      {u"EditBox.Colors.Content", true},
      {u"EditBox.Colors.ContentDisabled", true},
      {nullptr, false},  // FocusRectColor
      {u"TreeList.Colors.Grid", true},
      {u"TreeList.Colors.IncSearch", false},
      {u"TreeList.Colors.IncSearchText", false},
      {u"TreeList.Colors.SelectionRect", true},
      {u"TreeList.Colors.GroupHeader", true},
      {u"TreeList.Colors.GroupHeaderBorder", true},
      {u"TreeList.Colors.Row1", true},
      {u"TreeList.Colors.Row2", true},
      {u"TreeList.Colors.RowFocused", true},
      {u"TreeList.Colors.RowFocusedText", false},
      {u"TreeList.Colors.RowHovered", true},
      {u"TreeList.Colors.RowHoveredText", false},
      {u"TreeList.Colors.RowSelected", true},
      {u"TreeList.Colors.RowSelectedInactive", true},
      {u"TreeList.Colors.RowSelectedText", false},
      {u"TreeList.Colors.RowSelectedTextInactive", false},
      {u"EditBox.Colors.TextDisabled", false},
      {u"EditBox.Colors.Text", false},
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kColors)); ++i) {
    // The entry without an ID takes the other branch, which passes clDefault as the colour instead
    // of an alpha flag.
    if (kColors[i].ID)
      GetColor(i)->InitailizeDefaults(kColors[i].ID, kColors[i].Alpha);
    else
      GetColor(i)->InitailizeDefaults(u"", clDefault);
  }
  CheckMark()->InitailizeDefaults(u"Buttons.Textures.CheckBox");
  ColumnHeader()->InitailizeDefaults(u"TreeList.Textures.ColumnHeader");
  ColumnHeaderSortingArrow()->InitailizeDefaults(u"TreeList.Textures.ColumnHeaderSortingArrow");
  GroupHeaderExpandButton()->InitailizeDefaults(u"TreeList.Textures.GroupHeaderExpandButton");
  RowExpandButton()->InitailizeDefaults(u"TreeList.Textures.RowExpandButton");
  ColumnHeaderFont()->InitailizeDefaults(u"TreeList.Fonts.ColumnHeader");
  GroupHeaderFont()->InitailizeDefaults(u"TreeList.Fonts.GroupHeader");
  // The 4-pixel margins are given unscaled; the painter applies the scale factor each time it
  // reads them, so scaling them here as well would apply it twice.
  GroupHeaderContentOffsets()->InitailizeDefaults(u"TreeList.Margins.GroupHeaderContentOffsets", TRect(4, 4, 4, 4));
  RowContentOffsets()->InitailizeDefaults(u"TreeList.Margins.RowContentOffsets", TRect(4, 4, 4, 4));
}

// AOdd comes from the row's index modulo 2, so the first row, index 0, takes RowColor1 and the
// second RowColor2. Empty rows below the nodes go on with the same count.
TAlphaColor TZRLStyleTreeList::GetRowColor(bool AOdd) { return (AOdd ? RowColor2() : RowColor1())->GetValue(); }

// The inactive colour applies when the list is not focused and the style sets one; left at its
// default, an unfocused list shows the same selection colour as a focused one.
TAlphaColor TZRLStyleTreeList::GetRowColorSelected(bool AFocused) {
  const TAlphaColor inactive = RowColorSelectedInactive()->GetValue();
  if (!AFocused && !TAlphaColorHelper::IsDefault(inactive)) return inactive;
  return RowColorSelected()->GetValue();
}

// The same fallback as GetRowColorSelected, but text colours have no alpha channel, so "not set"
// is tested against clDefault.
TColor TZRLStyleTreeList::GetRowColorSelectedText(bool AFocused) {
  const TColor inactive = RowColorSelectedTextInactive()->AsColor();
  if (!AFocused && inactive != clDefault) return inactive;
  return RowColorSelectedText()->AsColor();
}

TColor TZRLStyleTreeList::GetRowColorText(bool AEnabled) {
  return (AEnabled ? RowColorText() : RowColorDisabledText())->AsColor();
}

// The frame is drawn after the fill, which covers the whole of R and would otherwise paint over
// the border.
void TZRLStyleTreeList::DrawBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders, bool AEnabled) {
  const HDC dc = ACanvas->Handle();
  zrFillRect(dc, R, (AEnabled ? BackgroundColor() : BackgroundColorDisabled())->GetValue());
  zrDrawFrame(dc, R, BorderColor()->GetValue(), ABorders);
}

void TZRLStyleTreeList::DrawGroupHeader(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  const HDC dc = ACanvas->Handle();
  zrFillRect(dc, R, GroupHeaderColor()->GetValue());
  zrDrawFrame(dc, R, GroupHeaderColorBorder()->GetValue(), ABorders);
}

void TZRLStyleTreeList::DrawHeader(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  ColumnHeader()->Draw(ACanvas->Handle(), R, 0, ABorders);
}

// Frames come in pairs, disabled before enabled, with the backward pair first: backward and
// enabled is 2 * 0 + 1 = 1, forward and disabled is 2, forward and enabled is 3. DrawSortArrow
// passes AForward as true for each direction other than sdDescending.
void TZRLStyleTreeList::DrawHeaderSortingArrow(TCanvas* ACanvas, const TRect& R, bool AForward, bool AEnabled) {
  ColumnHeaderSortingArrow()->Draw(ACanvas->Handle(), R, 2 * int32_t(AForward) + int32_t(AEnabled));
}

// The texture holds five button-state frames for each check state. A check state of value 1 with a
// button state of value 0 picks frame 5, the first of the second block.
void TZRLStyleTreeList::DrawCheckMark(TCanvas* ACanvas, const TRect& R, TZRLButtonState AState,
                                      TCheckBoxState ACheckState) {
  CheckMark()->Draw(ACanvas->Handle(), R, 5 * int32_t(ACheckState) + int32_t(AState));
}

// ==== TZRLTreeListSubClassPainter ====

TZRLTreeListSubClassPainter::TZRLTreeListSubClassPainter(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass) {}

// The cast relies on the constructor, which takes no other kind of sub class.
TZRLTreeListSubClass* TZRLTreeListSubClassPainter::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLStyleTreeList* TZRLTreeListSubClassPainter::Style() const { return TreeList()->Style(); }

TSize TZRLTreeListSubClassPainter::GetCheckBoxSize() { return Style()->CheckMark()->FrameSize(); }

TRect TZRLTreeListSubClassPainter::GetColumnContentOffsets() { return Style()->ColumnHeader()->ContentOffsets(); }

TSize TZRLTreeListSubClassPainter::GetColumnSortArrowSize() {
  return Style()->ColumnHeaderSortingArrow()->FrameSize();
}

int32_t TZRLTreeListSubClassPainter::GetDropTargetBorderThin() { return ScaleFactor()->Apply(3); }

// The style keeps unscaled margins, so they are scaled here; GetNodeContentOffsets does the same.
// The column header's offsets come from its texture and are handed on as they are.
TRect TZRLTreeListSubClassPainter::GetGroupContentOffsets() {
  return ScaleFactor()->Apply(Style()->GroupHeaderContentOffsets()->GetValue());
}

TSize TZRLTreeListSubClassPainter::GetGroupExpandButtonSize() {
  return Style()->GroupHeaderExpandButton()->FrameSize();
}

// Must equal what CalculateExpandButton adds to X after a button: the button's width and the
// scaled part gap. With a 9-pixel button at scale 1 a level is 14 pixels, so a child's button
// starts where its parent's check box or text does.
int32_t TZRLTreeListSubClassPainter::GetLevelOffset() {
  return GetNodeExpandButtonSize().cx + ScaleFactor()->Apply(5);
}

TRect TZRLTreeListSubClassPainter::GetNodeContentOffsets() {
  return ScaleFactor()->Apply(Style()->RowContentOffsets()->GetValue());
}

TSize TZRLTreeListSubClassPainter::GetNodeExpandButtonSize() { return Style()->RowExpandButton()->FrameSize(); }

void TZRLTreeListSubClassPainter::DrawImage(TCanvas* ACanvas, const TRect& R, TCustomImageList* AImages,
                                            int32_t AIndex, bool AEnabled) {
  zrDrawImage(ACanvas, R, AImages, AIndex, AEnabled);
}

void TZRLTreeListSubClassPainter::DrawCheckBox(TCanvas* ACanvas, const TRect& R, TCheckBoxState AState,
                                               bool AEnabled) {
  Style()->DrawCheckMark(ACanvas, R, AEnabled ? absNormal : absDisabled, AState);
}

void TZRLTreeListSubClassPainter::DrawColumnBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  Style()->DrawHeader(ACanvas, R, ABorders);
}

void TZRLTreeListSubClassPainter::DrawColumnSortArrow(TCanvas* ACanvas, const TRect& R, bool AForward,
                                                      bool AEnabled) {
  Style()->DrawHeaderSortingArrow(ACanvas, R, AForward, AEnabled);
}

// The index beside the sort arrow uses the header font at two thirds of its height; a height of
// -12 becomes -8. CalculateSortArrow measures the index with the same fraction, so both have to
// change together or the number would not fit its rectangle.
void TZRLTreeListSubClassPainter::PrepareCanvasFontForSortingMark(TCanvas* ACanvas) {
  PrepareCanvasForColumn(ACanvas);
  ACanvas->Font()->SetHeight(MulDiv(ACanvas->Font()->Height(), 2, 3));
}

void TZRLTreeListSubClassPainter::PrepareCanvasForColumn(TCanvas* ACanvas) {
  Style()->ColumnHeaderFont()->AssignTo(ACanvas->Font());
  ACanvas->Brush()->SetStyle(bsClear);
}

// With dtimOver R is the target's whole row and gets a frame. In the other modes
// CalculateInsertMark has already narrowed R to a thin strip, which is filled.
void TZRLTreeListSubClassPainter::DrawDropTarget(TCanvas* ACanvas, const TRect& R,
                                                 TZRLTreeListDropTargetInsertMode AMode) {
  const TColor color = Style()->RowColorText()->AsColor();
  if (AMode == dtimOver)
    zrDrawFrame(ACanvas->Handle(), R, color, GetDropTargetBorderThin());
  else
    zrFillRect(ACanvas->Handle(), R, color);
}

void TZRLTreeListSubClassPainter::DrawGroupBackground(TCanvas* ACanvas, const TRect& R, TZRLBorders ABorders) {
  Style()->DrawGroupHeader(ACanvas, R, ABorders);
}

void TZRLTreeListSubClassPainter::DrawGroupExpandButton(TCanvas* ACanvas, const TRect& R, bool AExpanded) {
  Style()->GroupHeaderExpandButton()->Draw(ACanvas->Handle(), R, int32_t(AExpanded));
}

void TZRLTreeListSubClassPainter::PrepareCanvasForGroup(TCanvas* ACanvas) {
  Style()->GroupHeaderFont()->AssignTo(ACanvas->Font());
  ACanvas->Brush()->SetStyle(bsClear);
}

void TZRLTreeListSubClassPainter::DrawNodeBackground(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor) {
  zrFillRect(ACanvas->Handle(), R, AColor);
}

// Frame 0 is collapsed and 1 expanded; a selected row adds 2 when the texture has at least four
// frames. An expanded, selected node thus shows frame 3, or frame 1 with a two-frame texture.
void TZRLTreeListSubClassPainter::DrawNodeExpandButton(TCanvas* ACanvas, const TRect& R, bool AExpanded,
                                                       bool ASelected) {
  TZRLResourceTexture* texture = Style()->RowExpandButton();
  const int32_t frame = int32_t(AExpanded) + (ASelected && texture->FrameCount() >= 4 ? 2 : 0);
  texture->Draw(ACanvas->Handle(), R, frame);
}

// The line takes the last pixel row of R. The row's DoDraw passes a rectangle one pixel higher
// than the row's content, so the line falls below the content instead of on it.
void TZRLTreeListSubClassPainter::DrawNodeSeparatorHorz(TCanvas* ACanvas, const TRect& R) {
  zrFillRect(ACanvas->Handle(), TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), Style()->GridColor()->GetValue());
}

void TZRLTreeListSubClassPainter::DrawNodeSeparatorVert(TCanvas* ACanvas, const TRect& R) {
  zrFillRect(ACanvas->Handle(), TRect(R.Right - 1, R.Top, R.Right, R.Bottom), Style()->GridColor()->GetValue());
}

// ANode is null for the empty rows below the nodes. The canvas font is set before its identity is
// read from the handle, since that identity decides whether the cell texts in FCellTexts may be
// kept. DrawCellText relies on this having run for the row, or it could use texts kept for another
// font.
void TZRLTreeListSubClassPainter::PrepareCanvasForNode(TCanvas* ACanvas, TZRLTreeListNode* ANode) {
  ACanvas->Font()->Assign(TreeList()->Font());
  ACanvas->Font()->SetColor(TreeList()->StyleGetNodeTextColor(ANode));
  ACanvas->Brush()->SetStyle(bsClear);
  // Another font (the host's, or a new DPI's) leaves nothing kept worth keeping.
  if (const void* font = TextFontIdentity(ACanvas->Handle()); font != FCellTextsFont) {
    FCellTexts.Clear();
    FCellTextsFont = font;
  }
}

void TZRLTreeListSubClassPainter::DrawSelectionRect(TCanvas* ACanvas, const TRect& R) {
  zrDrawSelectionRect(ACanvas->Handle(), R, Style()->SelectionRectColor()->GetValue());
}

// Bounds the work on very long texts: at most kCharsPerPixel characters a pixel, and one more, are
// kept. A width of 0 or less still keeps one character of a text that has any.
UnicodeString TZRLTreeListSubClassPainter::VisibleText(std::u16string_view AText, int32_t AWidth) {
  const size_t limit = static_cast<size_t>(std::max(AWidth, 0)) * kCharsPerPixel + 1;
  UnicodeString text(AText.substr(0, std::min(limit, AText.size())));
  // A surrogate pair is not split.
  if (text.size() < AText.size() && !text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  // Control characters become blanks one for one, so positions in the text stay where they were;
  // the bounds of a highlighted match, found in the uncut text, depend on that.
  for (char16_t& c : text)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return text;
}

void TZRLTreeListSubClassPainter::DrawText(TCanvas* ACanvas, std::u16string_view AText, const TRect& R,
                                           TAlignment AAlignment) {
  if (R.IsEmpty()) return;
  zrDrawAlignedText(ACanvas->Handle(), VisibleText(AText, R.Width()), R, AAlignment, taVerticalCenter, true);
}

// Goes through FCellTexts, with the node and the column index identifying the cell. DrawText, used
// for headers and groups, has no such store.
void TZRLTreeListSubClassPainter::DrawCellText(TCanvas* ACanvas, const TZRLTreeListNode* ANode, int32_t AColumnIndex,
                                               std::u16string_view AText, const TRect& R, TAlignment AAlignment) {
  if (R.IsEmpty()) return;
  FCellTexts.DrawAligned(ACanvas->Handle(), ANode, AColumnIndex, VisibleText(AText, R.Width()), R, AAlignment,
                         taVerticalCenter);
}

// Does not use FCellTexts: the highlighted range may change while the cell's text stays the same.
// AStart and AFinish are positions in AText.
void TZRLTreeListSubClassPainter::DrawHighlightedText(TCanvas* ACanvas, std::u16string_view AText, const TRect& R,
                                                      TAlignment AAlignment, int32_t AStart, int32_t AFinish) {
  if (R.IsEmpty()) return;
  zrDrawHighlightedText(ACanvas->Handle(), VisibleText(AText, R.Width()), R, AAlignment, taVerticalCenter, true,
                        AStart, AFinish, Style()->IncSearchColor()->AsColor(), Style()->IncSearchColorText()->AsColor());
}

// ==== TZRLTreeListSubClassCustomViewInfo ====

TZRLTreeListSubClassCustomViewInfo::TZRLTreeListSubClassCustomViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassCustomViewInfo(ASubClass) {}

TZRLTreeListSubClass* TZRLTreeListSubClassCustomViewInfo::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLTreeListSubClassPainter* TZRLTreeListSubClassCustomViewInfo::Painter() const { return TreeList()->Painter(); }

// ==== TZRLTreeListSubClassViewInfo ====

TZRLTreeListSubClassViewInfo::TZRLTreeListSubClassViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLTreeListSubClassCustomViewInfo(ASubClass) {}

TZRLTreeListSubClassViewInfo::~TZRLTreeListSubClassViewInfo() = default;

// FContent is made here and not in the constructor. DoCalculate, DoDraw and CalculateHitTest use
// it without a test, so none of them may run before this.
void TZRLTreeListSubClassViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FContent = CreateContentViewInfo();
}

// The content is released before the base class takes its own state down, since its parts still
// refer to the sub class.
void TZRLTreeListSubClassViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FContent.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLTreeListSubClassContentViewInfo> TZRLTreeListSubClassViewInfo::CreateContentViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentViewInfo>(TreeList());
}

TZRLBorders TZRLTreeListSubClassViewInfo::Borders() const { return TreeList()->OptionsView()->Borders(); }

// Four separate widths in a TRect, not a rectangle: each side is kBorderWidth where that border is
// shown, else 0. GetContentBounds takes off the same widths, so the two must stay in step.
TRect TZRLTreeListSubClassViewInfo::BorderWidths() const {
  const TZRLBorders borders = Borders();
  const auto width = [&](TZRLBorder ASide) { return borders.Contains(ASide) ? kBorderWidth : 0; };
  return TRect(width(mLeft), width(mTop), width(mRight), width(mBottom));
}

void TZRLTreeListSubClassViewInfo::GetContentBounds(TRect& R) { R = zrRectContent(FBounds, kBorderWidth, Borders()); }

void TZRLTreeListSubClassViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  TRect content;
  GetContentBounds(content);
  FContent->Calculate(content, AChanges);
}

// The content is asked first; the control's own test answers for what the content leaves, such as
// a point on the border.
bool TZRLTreeListSubClassViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  return FContent->CalculateHitTest(AInfo) || inherited::CalculateHitTest(AInfo);
}

void TZRLTreeListSubClassViewInfo::DoDraw(TCanvas* ACanvas) {
  TreeList()->Style()->DrawBackground(ACanvas, FBounds, Borders(), SubClass()->EnabledContent());
  FContent->Draw(ACanvas);
}

// ==== TZRLTreeListSubClassHitTest ====

bool TZRLTreeListSubClassHitTest::HasAction() const { return IsCheckable() || IsExpandable() || IsResizable(); }

// Headers are settled before HasAction is asked, because a resize zone sets IsResizable and so
// makes HasAction true itself. For rows, a press on a check box or expand button then yields no
// drag object, so it stays a click. An empty place starts a selection rectangle, but not in a list
// without rows. The caller owns the result; null means nothing to drag.
TOwned<TZRLCompoundControlSubClassDragObject> TZRLTreeListSubClassHitTest::CreateDragObject() {
  if (!FSubClass) return nullptr;
  if (HitAtColumn() && ColumnViewInfo()) {
    if (IsResizable()) return MakeOwned<TZRLTreeListSubClassColumnDragResizeObject>(FSubClass, ColumnViewInfo());
    return MakeOwned<TZRLTreeListSubClassColumnDragMoveObject>(FSubClass, ColumnViewInfo());
  }
  if (HasAction()) return nullptr;
  if (HitAtGroup()) return MakeOwned<TZRLTreeListSubClassGroupDragObject>(FSubClass, Group());
  if (HitAtNode()) return MakeOwned<TZRLTreeListSubClassNodeDragObject>(FSubClass, Node());
  if (HitAtContentArea() && FSubClass->ContentViewInfo()->ViewItems()->Count() > 0)
    return MakeOwned<TZRLTreeListSubClassSelectionRectDragObject>(FSubClass, nullptr);
  return nullptr;
}

bool TZRLTreeListSubClassHitTest::HitAtColumn() const {
  return HitObject() && HitObject()->InheritsFrom(TZRLTreeListSubClassColumnViewInfo::StaticClass());
}

bool TZRLTreeListSubClassHitTest::HitAtColumnBar() const {
  return HitObject() && HitObject()->InheritsFrom(TZRLTreeListSubClassColumnBarViewInfo::StaticClass());
}

bool TZRLTreeListSubClassHitTest::HitAtContentArea() const {
  return HitObject() && HitObject()->InheritsFrom(TZRLTreeListSubClassContentViewInfo::StaticClass());
}

// For rows the hit object is the group or node itself, while for headers, the column bar and the
// empty area it is a view info. That is why this test and HitAtNode look for data classes.
bool TZRLTreeListSubClassHitTest::HitAtGroup() const {
  return HitObject() && HitObject()->InheritsFrom(TZRLTreeListGroup::StaticClass());
}

bool TZRLTreeListSubClassHitTest::HitAtNode() const {
  return HitObject() && HitObject()->InheritsFrom(TZRLTreeListNode::StaticClass());
}

TZRLTreeListGroup* TZRLTreeListSubClassHitTest::Group() const {
  return HitAtGroup() ? static_cast<TZRLTreeListGroup*>(HitObject()) : nullptr;
}

TZRLTreeListNode* TZRLTreeListSubClassHitTest::Node() const {
  return HitAtNode() ? static_cast<TZRLTreeListNode*>(HitObject()) : nullptr;
}

// A column stored in the hit data wins over the one found through the header or cell. The result
// is null when the point belongs to no column.
TZRLTreeListColumn* TZRLTreeListSubClassHitTest::Column() const {
  if (TObject* column = GetHitData(u"Column")) return static_cast<TZRLTreeListColumn*>(column);
  TZRLTreeListSubClassColumnViewInfo* viewInfo = ColumnViewInfo();
  return viewInfo ? viewInfo->Column() : nullptr;
}

// On a node the column is extra data stored by SetColumnViewInfo, and it is null right of the last
// column. On a header the hit object itself is the column's view info.
TZRLTreeListSubClassColumnViewInfo* TZRLTreeListSubClassHitTest::ColumnViewInfo() const {
  if (HitAtNode()) return static_cast<TZRLTreeListSubClassColumnViewInfo*>(GetHitData(u"ColumnViewInfo"));
  return HitAtColumn() ? static_cast<TZRLTreeListSubClassColumnViewInfo*>(HitObject()) : nullptr;
}

// The hit object must already be the node when this is called; otherwise it raises, as
// ColumnViewInfo would not read the stored value back.
void TZRLTreeListSubClassHitTest::SetColumnViewInfo(TZRLTreeListSubClassColumnViewInfo* AValue) {
  if (!HitAtNode()) throw EInvalidOperation(ClassName());
  SetHitData(u"ColumnViewInfo", AValue);
}

// ==== TZRLTreeListSubClassColumnViewInfo ====

TZRLTreeListSubClassColumnViewInfo::TZRLTreeListSubClassColumnViewInfo(
    TZRLTreeListSubClass* ASubClass, TZRLTreeListColumn* AColumn, TZRLTreeListSubClassColumnBarViewInfo* AColumnBar,
    int32_t AVisibleIndex)
    : TZRLTreeListSubClassCustomViewInfo(ASubClass),
      FAbsoluteIndex(AColumn->Index()),
      FColumn(AColumn),
      FColumnBar(AColumnBar),
      FVisibleIndex(AVisibleIndex) {}

// Visible indexes count from 0 over the headers in the bar, so with four headers the one with
// index 3 is the last.
bool TZRLTreeListSubClassColumnViewInfo::IsLast() const { return FVisibleIndex + 1 == FColumnBar->ColumnCount(); }

bool TZRLTreeListSubClassColumnViewInfo::IsMultiColumnSorting() const {
  return TreeList()->Sorter()->SortBy()->Count() > 1;
}

// Starts again from the column's own width at each layout, which discards whatever
// DistributeAutoWidth added or took before.
void TZRLTreeListSubClassColumnViewInfo::CalculateActualWidth() { FActualWidth = ScaleFactor()->Apply(FColumn->Width()); }

// Everything but the text keeps its size, so the text's room is exchanged for the text's width: a
// 100-pixel header with 60 of room and a 75-pixel caption needs 100 - 60 + 75 = 115. FTextRoom may
// be negative when the parts overfill the header; 30 wide with a room of -20 gives 30 + 20 + 75 =
// 125. It needs a layout before it, which sets both widths.
int32_t TZRLTreeListSubClassColumnViewInfo::CalculateAutoWidth() {
  if (!FColumn->TextVisible()) return FActualWidth;
  TOwned<TFont> font = MakeOwned<TFont>();
  TreeList()->Style()->ColumnHeaderFont()->AssignTo(font.get());
  TSize size;
  zrTextSize(font.get(), FColumn->Caption(), 1, static_cast<int32_t>(FColumn->Caption().size()), size);
  return FActualWidth - FTextRoom + size.cx;
}

// The widest of the header and the column's cells over all nodes that have a row, scrolled out of
// view or not; nodes under a collapsed parent do not count. The cost grows with the number of
// rows, and the shared node view info is left on the last node measured.
int32_t TZRLTreeListSubClassColumnViewInfo::CalculateBestFit() {
  int32_t width = CalculateAutoWidth();
  TZRLTreeListSubClassContentViewInfo* content = TreeList()->ContentViewInfo();
  TZRLTreeListNodeList* nodes = content->AbsoluteVisibleNodes();
  for (int32_t i = 0; i < nodes->Count(); ++i)
    width = std::max(width, content->NodeViewInfo()->CalculateCellAutoWidth(nodes->GetItem(i), this));
  return width;
}

void TZRLTreeListSubClassColumnViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  TZRLTreeListOptionsView* options = TreeList()->OptionsView();
  // A negative width marks the index text as not measured; CalculateSortArrow measures it the next
  // time it is needed.
  if (AChanges.Contains(cckStructure)) FSortArrowIndexSize = TSize(-1, -1);
  if (AChanges.Contains(cckLayout) || AChanges.Contains(cckStructure)) {
    // Each header draws its right and bottom lines. Under AutoWidth the last one ends at the
    // control's edge and needs no right line. The top line is added when the control draws no top
    // border that would stand in for it.
    FBorders = {mRight, mBottom};
    if (IsLast() && options->Columns()->AutoWidth()) FBorders = FBorders - TZRLBorders{mRight};
    if (!options->Borders().Contains(mTop)) FBorders = FBorders + TZRLBorders{mTop};
  }
  if (AChanges.Contains(cckViewport) || AChanges.Contains(cckLayout) || AChanges.Contains(cckStructure)) {
    TRect r = FBounds;
    CalculateColumnContent(r);
  }
  // The first header's check box shows the combined state of the top-level nodes, so it is read
  // again when a check state or the structure changes, not at each scroll.
  if ((AChanges.Contains(cckStructure) || AChanges.Contains(tlcCheckState)) && IsFirst())
    FCheckBoxState = TreeList()->RootNode()->ChildrenCheckState();
}

// Each step takes its part from what is left of R, so the order fixes the layout: check box at the
// left, sort arrow at the right, then the image, and the text gets the rest. R's incoming value is
// overwritten from FBounds.
void TZRLTreeListSubClassColumnViewInfo::CalculateColumnContent(TRect& R) {
  R = zrRectContent(FBounds, Painter()->GetColumnContentOffsets());
  CalculateCheckBox(R);
  CalculateSortArrow(R);
  CalculateImage(R, FColumn->TextVisible());
  // What is left, also when the parts overfill the header: the auto width adds what is missing.
  FTextRoom = R.Width();
  R.Right = std::max(R.Right, R.Left);
  FTextRect = FColumn->TextVisible() ? R : TRect(R.Left, R.Top, R.Left, R.Bottom);
}

// Lines the header's box up with the boxes of the top-level rows. TopLevelCheckBoxLeft includes
// the row's left margin, which is taken off since R already starts after the header's own. With a
// row margin of 4, a 9-pixel button and a gap of 5 it gives 18, so the box stands 18 - 4 = 14
// right of R.Left.
void TZRLTreeListSubClassColumnViewInfo::CalculateCheckBox(TRect& R) {
  if (!IsFirst() || !TreeList()->OptionsView()->CheckBoxes()) {
    // An empty rectangle stands for "no box": DoDraw skips it and no point hits it.
    FCheckBoxRect = TRect(R.Left, R.Top, R.Left, R.Top);
    return;
  }
  TZRLTreeListSubClassContentNodeCellViewInfo* nodes = TreeList()->ContentViewInfo()->NodeViewInfo();
  const int32_t left = R.Left + nodes->TopLevelCheckBoxLeft() - Painter()->GetNodeContentOffsets().Left;
  FCheckBoxRect = PlaceCentredVertically(R, left, Painter()->GetCheckBoxSize());
  R.Left = FCheckBoxRect.Right + ScaleFactor()->Apply(kPartGap);
}

// Works from the right edge inwards, index outermost. With R.Right 100, an index 6 wide, an arrow
// 8 wide and a gap of 5, the arrow takes 86 to 94, the index 94 to 100, and R.Right becomes 81.
// For a column that does not sort both sizes are zero and the gap is left out, so R keeps its
// width.
void TZRLTreeListSubClassColumnViewInfo::CalculateSortArrow(TRect& R) {
  FSortByIndex = FColumn->SortByIndex();
  const bool sorts = FSortByIndex >= 0 && FColumn->SortDirection() != sdDefault;
  TSize indexSize;
  if (sorts && IsMultiColumnSorting()) {
    if (FSortArrowIndexSize.cx < 0) {
      TOwned<TFont> font = MakeOwned<TFont>();
      TreeList()->Style()->ColumnHeaderFont()->AssignTo(font.get());
      // The same two thirds as in PrepareCanvasFontForSortingMark, which draws this number.
      font->SetHeight(MulDiv(font->Height(), 2, 3));
      const UnicodeString text = IntToStr(FSortByIndex + 1);
      zrTextSize(font.get(), text, 1, static_cast<int32_t>(text.size()), FSortArrowIndexSize);
    }
    indexSize = FSortArrowIndexSize;
  }
  const TSize arrow = sorts ? Painter()->GetColumnSortArrowSize() : TSize();
  FSortArrowRect = PlaceCentredVertically(R, R.Right - indexSize.cx - arrow.cx, arrow);
  FSortArrowIndexRect = TRect(R.Right - indexSize.cx, FSortArrowRect.Top + kSortIndexOffset, R.Right,
                              FSortArrowRect.Top + kSortIndexOffset + indexSize.cy);
  R.Right = FSortArrowRect.Left - (arrow.cx > 0 ? ScaleFactor()->Apply(kPartGap) : 0);
}

// With a caption the image stands at the left and the text follows after a gap. Without one it is
// centred in all that remains and R is used up, leaving a text room of 0.
void TZRLTreeListSubClassColumnViewInfo::CalculateImage(TRect& R, bool ATextVisible) {
  TCustomImageList* images = TreeList()->OptionsView()->Columns()->Images();
  if (FColumn->ImageIndex() < 0 || !images) {
    FImageRect = TRect(R.Left, R.Top, R.Left, R.Top);
    return;
  }
  const TSize size = zrGetImageListSize(images, ScaleFactor());
  if (!ATextVisible) {
    // Centred in R after the check box and the sort arrow have taken their parts, so it keeps
    // clear of both.
    FImageRect = zrRectCenter(R, size.cx, size.cy);
    R.Left = R.Right;
  } else {
    FImageRect = PlaceCentredVertically(R, R.Left, size);
    R.Left = FImageRect.Right + ScaleFactor()->Apply(kPartGap);
  }
}

void TZRLTreeListSubClassColumnViewInfo::DoDraw(TCanvas* ACanvas) {
  const HDC dc = ACanvas->Handle();
  // The header clips to its own bounds because the parts of a narrow column may be wider than the
  // column and would paint over its neighbour. The guard undoes the clip when the method ends.
  const TZRLClipGuard clip(dc);
  if (!zrIntersectClipRect(dc, FBounds)) return;
  TZRLTreeListSubClassPainter* painter = Painter();
  painter->DrawColumnBackground(ACanvas, FBounds, FBorders);
  if (!FCheckBoxRect.IsEmpty()) painter->DrawCheckBox(ACanvas, FCheckBoxRect, FCheckBoxState, true);
  if (!FImageRect.IsEmpty())
    painter->DrawImage(ACanvas, FImageRect, TreeList()->OptionsView()->Columns()->Images(), FColumn->ImageIndex(),
                       TreeList()->EnabledContent());
  if (FColumn->TextVisible()) {
    painter->PrepareCanvasForColumn(ACanvas);
    painter->DrawText(ACanvas, FColumn->Caption(), FTextRect, FColumn->TextAlign());
  }
  DrawSortArrow(ACanvas);
}

// Runs last in DoDraw, as it leaves the canvas with the reduced font of the index; a caption drawn
// after it would come out too small.
void TZRLTreeListSubClassColumnViewInfo::DrawSortArrow(TCanvas* ACanvas) {
  if (FSortArrowRect.IsEmpty()) return;
  Painter()->DrawColumnSortArrow(ACanvas, FSortArrowRect, FColumn->SortDirection() != sdDescending,
                                 TreeList()->EnabledContent());
  if (FSortArrowIndexRect.IsEmpty()) return;
  Painter()->PrepareCanvasFontForSortingMark(ACanvas);
  zrTextOut(ACanvas->Handle(), FSortArrowIndexRect.Left, FSortArrowIndexRect.Top, IntToStr(FSortByIndex + 1), 0);
}

void TZRLTreeListSubClassColumnViewInfo::DoCalculateHitTest(TZRLHitTestInfo* AInfo) {
  inherited::DoCalculateHitTest(AInfo);
  const TPoint& P = AInfo->HitPoint();
  // The caption as hint where it does not show whole.
  if (!FColumn->Caption().empty()) {
    TRect area;
    if (!FColumn->TextVisible()) {
      area = FBounds;
    } else {
      TOwned<TFont> font = MakeOwned<TFont>();
      TreeList()->Style()->ColumnHeaderFont()->AssignTo(font.get());
      // VisibleTextWidth reports more than the given width for a text it had to cut, so a caption
      // too long to be measured whole gets its hint as well.
      if (VisibleTextWidth(font.get(), FColumn->Caption(), FTextRect.Width()) > FTextRect.Width()) area = FTextRect;
    }
    if (!area.IsEmpty()) {
      AInfo->HintData().Text = TZRLTreeListSubClassPainter::VisibleText(FColumn->Caption(), ScreenWidth());
      AInfo->HintData().ScreenBounds = SubClass()->ClientToScreen(area);
    }
  }
  // The check box ends the test, so a point on it is not reported as resizable even in a header so
  // narrow that the box reaches the resize zone.
  if (FCheckBoxRect.Contains(P)) {
    AInfo->SetCursor(crHandPoint);
    AInfo->SetIsCheckable(true);
    return;
  }
  // Under AutoWidth the columns share the bar's width, so a column standing alone has no other to
  // take width from or give it to, and resizing needs at least two. No right limit is tested for
  // the zone, since the point already lies within the header.
  const bool autoWidth = TreeList()->OptionsView()->Columns()->AutoWidth();
  if (TreeList()->OptionsCustomizing()->ColumnWidth() && FColumn->CanResize() &&
      (!autoWidth || FColumnBar->ColumnCount() >= 2) && P.X >= FBounds.Right - ScaleFactor()->Apply(kResizeZone)) {
    AInfo->SetCursor(crHSplit);
    AInfo->SetIsResizable(true);
  }
}

// ==== TZRLTreeListSubClassColumnBarViewInfo ====

TZRLTreeListSubClassColumnBarViewInfo::TZRLTreeListSubClassColumnBarViewInfo(TZRLTreeListSubClassContentViewInfo* AOwner)
    : TZRLCompoundControlSubClassContainerViewInfo(AOwner->SubClass()), FOwner(AOwner) {}

TZRLTreeListSubClass* TZRLTreeListSubClassColumnBarViewInfo::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

// Null for an index out of range, which callers rely on: the row code asks for column 0 even when
// no column is shown, and CellBounds takes null as the whole row.
TZRLTreeListSubClassColumnViewInfo* TZRLTreeListSubClassColumnBarViewInfo::Column(int32_t AVisibleIndex) const {
  if (AVisibleIndex < 0 || AVisibleIndex >= ChildCount()) return nullptr;
  return static_cast<TZRLTreeListSubClassColumnViewInfo*>(GetChild(AVisibleIndex));
}

TZRLTreeListSubClassColumnViewInfo* TZRLTreeListSubClassColumnBarViewInfo::FindColumn(TZRLTreeListColumn* AColumn) const {
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (Column(i)->Column() == AColumn) return Column(i);
  return nullptr;
}

int32_t TZRLTreeListSubClassColumnBarViewInfo::MeasureWidth() const {
  int32_t width = 0;
  for (int32_t i = 0; i < ChildCount(); ++i) width += Column(i)->ActualWidth();
  return width;
}

TOwned<TZRLTreeListSubClassColumnViewInfo> TZRLTreeListSubClassColumnBarViewInfo::CreateColumnViewInfo(
    TZRLTreeListColumn* AColumn) {
  // ChildCount() before the header is added is its visible index: 0 for the first, 1 for the
  // second. The header must therefore be added before the next one is created, as RecreateSubCells
  // does.
  return MakeOwned<TZRLTreeListSubClassColumnViewInfo>(TreeList(), AColumn, this, ChildCount());
}

// Headers follow the drawing order and hidden columns get none, so a header's visible index may
// differ from its column's collection index.
void TZRLTreeListSubClassColumnBarViewInfo::RecreateSubCells() {
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  for (int32_t i = 0; i < columns->Count(); ++i)
    if (TZRLTreeListColumn* column = columns->GetItem(i); column->Visible()) AddChild(CreateColumnViewInfo(column));
}

void TZRLTreeListSubClassColumnBarViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  CalculateColumns(FBounds, AChanges);
}

// Widths first, then their adjustment to the bar, then the positions, since each header starts
// where the one before it ends: widths 100 and 50 from 10 give 10 to 110 and 110 to 160.
void TZRLTreeListSubClassColumnBarViewInfo::CalculateColumns(const TRect& R, TZRLCompoundControlChanges AChanges) {
  for (int32_t i = 0; i < ChildCount(); ++i) Column(i)->CalculateActualWidth();
  if (TreeList()->OptionsView()->Columns()->AutoWidth()) DistributeAutoWidth(R);
  int32_t x = R.Left;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TZRLTreeListSubClassColumnViewInfo* column = Column(i);
    column->Calculate(TRect(x, R.Top, x + column->ActualWidth(), R.Bottom), AChanges);
    x += column->ActualWidth();
  }
}

// Makes the headers fill the bar exactly where it can. Columns that may not be resized keep their
// widths but still count in the sum, and when none may be resized the widths stay, whether they
// fill the bar or not.
void TZRLTreeListSubClassColumnBarViewInfo::DistributeAutoWidth(const TRect& R) {
  std::vector<TZRLTreeListSubClassColumnViewInfo*> resizable;
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (Column(i)->Column()->CanResize()) resizable.push_back(Column(i));
  if (resizable.empty()) return;
  // Passes of equal steps, each column taking what it can (none below 2 pixels), until the
  // difference is shared out or a pass can share nothing more.
  constexpr int32_t kMinWidth = 2;
  // Positive when there is width to give, negative when there is too much. For a 300-pixel bar and
  // resizable columns of 100, 100 and 50 it is 50: the first pass adds 50 / 3 = 16 to each,
  // leaving 2, and the second adds 1 to each of the first two, giving 117, 117 and 66.
  int32_t delta = R.Width() - MeasureWidth();
  const int32_t count = static_cast<int32_t>(resizable.size());
  while (delta != 0) {
    const int32_t before = delta;
    int32_t step = delta / count;
    // Integer division gives 0 once the difference is smaller than the number of columns; single
    // pixels then go to the columns from the left.
    if (step == 0) step = delta > 0 ? 1 : -1;
    for (TZRLTreeListSubClassColumnViewInfo* column : resizable) {
      if (delta == 0) break;
      const int32_t width = column->ActualWidth();
      const int32_t widened = std::max(kMinWidth, width + step);
      column->SetActualWidth(widened);
      // Counts what the column really took, not the step: one held at the minimum takes less, and
      // the next pass shares the remainder among the others.
      delta -= widened - width;
    }
    // A pass without progress means that each column is at its minimum; without this exit the loop
    // would not end in a bar narrower than 2 pixels a column.
    if (delta == before) break;
  }
}

// A handler that draws the bar itself replaces all of it, the headers and the empty end. Otherwise
// the space right of the last header, or the whole bar when there are no headers, is painted as a
// header without a right line.
void TZRLTreeListSubClassColumnBarViewInfo::DoDrawCells(TCanvas* ACanvas) {
  if (TreeList()->DoCustomDrawColumnBar(ACanvas, FBounds)) return;
  inherited::DoDrawCells(ACanvas);
  const int32_t right = ChildCount() > 0 ? Column(ChildCount() - 1)->Bounds().Right : FBounds.Left;
  const TRect rest(right, FBounds.Top, FBounds.Right, FBounds.Bottom);
  if (rest.IsEmpty()) return;
  TZRLBorders borders{mBottom};
  if (!TreeList()->OptionsView()->Borders().Contains(mTop)) borders = borders + TZRLBorders{mTop};
  TreeList()->Painter()->DrawColumnBackground(ACanvas, rest, borders);
}

// ==== TZRLTreeListDropTargetViewInfo ====

TZRLTreeListDropTargetViewInfo::TZRLTreeListDropTargetViewInfo(TZRLTreeListSubClassContentViewInfo* AOwner)
    : FOwner(AOwner) {}

TZRLTreeListSubClassDragAndDropController* TZRLTreeListDropTargetViewInfo::DragAndDropController() const {
  return FOwner->TreeList()->DragAndDropController();
}

// There may be no controller; null then reads as "no target" and Calculate leaves no mark.
TObject* TZRLTreeListDropTargetViewInfo::DropTargetObject() const {
  TZRLTreeListSubClassDragAndDropController* controller = DragAndDropController();
  return controller ? controller->DropTargetObject() : nullptr;
}

// Works the mark out afresh from the controller and the rows. FBounds stays empty, and nothing is
// drawn, when there is no target or the target has no row, as FindViewItem reports also while the
// rows are outdated.
void TZRLTreeListDropTargetViewInfo::Calculate() {
  FBounds = TRect();
  TObject* target = DropTargetObject();
  TZRLTreeListSubClassContentCell* cell = target ? FOwner->FindViewItem(target) : nullptr;
  if (!cell) return;
  FInsertMode = DragAndDropController()->DropTargetObjectInsertMode();
  // After a target the mark goes below what is shown under it: an expanded group's last node, an
  // expanded node's last child, and so on down.
  TZRLTreeListSubClassContentCell* below = cell;
  if (FInsertMode == dtimAfter) {
    TObject* last = target;
    for (;;) {
      TObject* next = nullptr;
      if (last->InheritsFrom(TZRLTreeListGroup::StaticClass())) {
        auto* group = static_cast<TZRLTreeListGroup*>(last);
        if (group->Expanded() && group->Links()->Count() > 0) next = group->Links()->Last();
      } else if (auto* node = static_cast<TZRLTreeListNode*>(last); node->Expanded() && node->ChildrenCount() > 0) {
        next = node->SubNodes()->Last();
      }
      // A last child without a row, for instance one hidden by the filter, ends the descent at the
      // deepest row found so far.
      TZRLTreeListSubClassContentCell* nextCell = next ? FOwner->FindViewItem(next) : nullptr;
      if (!nextCell) break;
      last = next;
      below = nextCell;
    }
  }
  const TRect row = cell->Bounds();
  const TRect span = below->Bounds();
  // The sides come from the target's row and the top and bottom from the last row below it. In
  // every mode but dtimAfter the two are the same row.
  TRect r(row.Left, span.Top, row.Right, span.Bottom);
  // For a node the mark starts at its check box's place, after the indentation, so that it shows
  // the level. The shared node view info has to be set to the target first, or it would describe
  // the row it served last.
  if (target->InheritsFrom(TZRLTreeListNode::StaticClass())) {
    TZRLTreeListSubClassContentNodeCellViewInfo* nodes = FOwner->NodeViewInfo();
    nodes->Initialize(target, cell->Height());
    r.Left = row.Left + nodes->CheckBoxRect().Left;
  }
  CalculateInsertMark(r);
  FBounds = r;
}

// Turns the row into a strip across one of its edges: the top for dtimBefore, the bottom
// otherwise. With a thickness of 3 and an edge at 100 the strip runs from 100 - 2 = 98 to 101.
// dtimInto also moves the left side in by two levels, and dtimOver keeps the whole row.
void TZRLTreeListDropTargetViewInfo::CalculateInsertMark(TRect& R) {
  if (FInsertMode == dtimOver) return;
  TZRLTreeListSubClassPainter* painter = FOwner->Painter();
  const int32_t thickness = painter->GetDropTargetBorderThin();
  const int32_t edge = FInsertMode == dtimBefore ? R.Top : R.Bottom;
  if (FInsertMode == dtimInto) R.Left += 2 * painter->GetLevelOffset();
  // The odd pixel above the edge.
  R.Top = edge - (thickness + 1) / 2;
  R.Bottom = R.Top + thickness;
}

void TZRLTreeListDropTargetViewInfo::Draw(TCanvas* ACanvas) {
  if (!FBounds.IsEmpty()) FOwner->Painter()->DrawDropTarget(ACanvas, FBounds, FInsertMode);
}

// Covers the mark as last calculated. When the mark moves, the old place has to be invalidated
// before Calculate replaces FBounds, and the new one after it.
void TZRLTreeListDropTargetViewInfo::Invalidate() {
  if (!FBounds.IsEmpty()) FOwner->TreeList()->InvalidateRect(FBounds);
}

// ==== TZRLTreeListSubClassContentCell ====

void TZRLTreeListSubClassContentCell::Enter() { InvalidateIfTracked(); }

void TZRLTreeListSubClassContentCell::Leave() { InvalidateIfTracked(); }

void TZRLTreeListSubClassContentCell::InvalidateIfTracked() {
  // The cast holds because each row is added with the group or the node view info, both content
  // cell view infos. The row is repainted when hot tracking or check boxes are on, the two cases
  // in which the mouse can change its look.
  TZRLTreeListSubClass* treeList = static_cast<TZRLTreeListSubClassContentCellViewInfo*>(ViewInfo())->TreeList();
  if (treeList->OptionsBehavior()->HotTrack() || treeList->OptionsView()->CheckBoxes())
    treeList->InvalidateRect(Bounds());
}

// ==== TZRLTreeListSubClassContentCellViewInfo ====

TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo(
    TZRLTreeListSubClassContentViewInfo* AOwner)
    : TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo(AOwner), FOwner(AOwner) {}

// Without the test for null an empty row, which has no data, would count as focused whenever
// nothing has the focus.
bool TZRLTreeListSubClassContentCellViewInfo::IsFocused() const {
  return FData && TreeList()->FocusedObject() == FData;
}

TZRLTreeListSubClass* TZRLTreeListSubClassContentCellViewInfo::TreeList() const { return FOwner->TreeList(); }

TZRLTreeListSubClassPainter* TZRLTreeListSubClassContentCellViewInfo::Painter() const { return FOwner->Painter(); }

TColor TZRLTreeListSubClassContentCellViewInfo::GetFocusRectColor() {
  return TreeList()->Style()->FocusRectColor()->AsColor();
}

// ==== TZRLTreeListSubClassContentGroupCellViewInfo ====

void TZRLTreeListSubClassContentGroupCellViewInfo::Calculate(int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(AWidth, AHeight);
  TZRLTreeListSubClassPainter* painter = Painter();
  const int32_t gap = TreeList()->ScaleFactor()->Apply(kPartGap);
  // Starts as the row inside its margins and is narrowed from both ends: by the expand button at
  // the right and the check box at the left.
  FTextRect = zrRectContent(Bounds(), painter->GetGroupContentOffsets());
  FExpandButtonVisible = TreeList()->OptionsBehavior()->GroupsAllowCollapse();
  FExpandButtonRect = TRect();
  if (FExpandButtonVisible) {
    const TSize size = painter->GetGroupExpandButtonSize();
    FExpandButtonRect = PlaceCentredVertically(Bounds(), FTextRect.Right - size.cx, size);
    FTextRect.Right = FExpandButtonRect.Left - gap;
  }
  // The check box stands where a top-level node has its own; the text follows it.
  const int32_t left = FOwner->NodeViewInfo()->TopLevelCheckBoxLeft();
  const TSize box = TreeList()->OptionsView()->CheckBoxes() ? painter->GetCheckBoxSize() : TSize();
  FCheckBoxRect = PlaceCentredVertically(Bounds(), left, box);
  FTextRect.Left = box.cx > 0 ? FCheckBoxRect.Right + gap : left;
  // In a row narrower than its parts the text gets no width instead of a negative one, and the
  // painter draws no text in an empty rectangle.
  FTextRect.Right = std::max(FTextRect.Right, FTextRect.Left);
  FBackgroundBounds = Bounds();
  // The background starts one pixel higher, so the header's top line falls on the last pixel line
  // of the row above instead of taking one from this row.
  --FBackgroundBounds.Top;
}

void TZRLTreeListSubClassContentGroupCellViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  // A collapsible group's button stays at the visible right edge.
  int32_t width = FWidth;
  // Rows start ViewportX left of the visible area. With an area 400 wide scrolled by 150, a width
  // of 550 puts the row's right end at 550 - 150 = 400, the visible edge. Since this depends on
  // the scroll position, the parts are laid out again each time a group is set.
  if (TreeList()->OptionsBehavior()->GroupsAllowCollapse())
    width = FOwner->ViewItemsArea().Width() + FOwner->ViewportX();
  Calculate(width, FHeight);
}

int32_t TZRLTreeListSubClassContentGroupCellViewInfo::MeasureHeight() { return FOwner->GetActualGroupHeight(); }

TZRLTreeListGroup* TZRLTreeListSubClassContentGroupCellViewInfo::Group() const {
  return static_cast<TZRLTreeListGroup*>(FData);
}

// Nothing is drawn without a group, as when the view info serves as a template.
void TZRLTreeListSubClassContentGroupCellViewInfo::DoDraw(TCanvas* ACanvas) {
  TZRLTreeListGroup* group = Group();
  if (!group) return;
  TZRLTreeListSubClassPainter* painter = Painter();
  painter->PrepareCanvasForGroup(ACanvas);
  painter->DrawGroupBackground(ACanvas, FBackgroundBounds, {mTop, mBottom});
  if (!FCheckBoxRect.IsEmpty())
    painter->DrawCheckBox(ACanvas, FCheckBoxRect, group->CheckBoxState(), TreeList()->EnabledContent());
  if (FExpandButtonVisible) painter->DrawGroupExpandButton(ACanvas, FExpandButtonRect, group->Expanded());
  painter->DrawText(ACanvas, group->Caption(), FTextRect, taLeftJustify);
}

// One pixel short at the bottom, which keeps the focus rectangle off the header's bottom line.
TRect TZRLTreeListSubClassContentGroupCellViewInfo::DoGetFocusRect() {
  TRect r = Bounds();
  --r.Bottom;
  return r;
}

bool TZRLTreeListSubClassContentGroupCellViewInfo::HasFocusRect() { return IsFocused() && TreeList()->Focused(); }

bool TZRLTreeListSubClassContentGroupCellViewInfo::IsCheckBoxEnabled() { return TreeList()->EnabledContent(); }

// ==== TZRLTreeListSubClassContentNodeCellViewInfo ====

void TZRLTreeListSubClassContentNodeCellViewInfo::Calculate(int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(AWidth, AHeight);
  const TZRLTreeListGridLines lines = OptionsNodes()->GridLines();
  // With an invalid grid colour the lines are treated as switched off, so they take no pixel of
  // the row's height either; MeasureHeight and Initialize go by these flags.
  const bool drawn = TAlphaColorHelper::IsValid(TreeList()->Style()->GridColor()->GetValue());
  FHasHorzSeparators = drawn && lines.Contains(tlglHorzontal);
  FHasVertSeparators = drawn && lines.Contains(tlglVertical);
  // The level and height that the parts below are laid out for. ValidateParts compares them with
  // the current row's and calls Calculate again when either differs.
  FLevel = Level();
  FLayoutHeight = FHeight;
  const TRect offsets = Painter()->GetNodeContentOffsets();
  // Index 0 holds the text margins of ordinary columns, index 1 those of the first column, which
  // also holds the button, check box and image. Both are set before the parts, since
  // CalculateImage may widen the first column's right margin.
  FTextExtends[0] = offsets;
  FTextExtends[1] = offsets;
  int32_t x = offsets.Left;
  // Each step places its part at x and moves x past it. At scale 1, with a margin of 4, a 9-pixel
  // button, a 13-pixel box, a 16-pixel image at the left and level 2: the button stands at 4 + 2 *
  // 14 = 32, the box at 46, the image at 64, and the text starts at 85.
  CalculateExpandButton(x);
  CalculateCheckBox(x);
  CalculateImage(x);
  FTextExtends[1].Left = x;
}

// The place CalculateExpandButton leaves for the check box at level 0, worked out without a node.
// Group rows and the first column header align their boxes with it, so a change to the spacing
// there has to be made here too.
int32_t TZRLTreeListSubClassContentNodeCellViewInfo::TopLevelCheckBoxLeft() {
  int32_t left = Painter()->GetNodeContentOffsets().Left;
  const int32_t button = Painter()->GetNodeExpandButtonSize().cx;
  if (FOwner->HasSubLevels() && button > 0) left += button + TreeList()->ScaleFactor()->Apply(kPartGap);
  return left;
}

// When no top-level node has children, no room is kept for buttons. Otherwise every row keeps it,
// leaves included, so that texts of one level line up; whether a button is drawn is decided for
// each node in Initialize.
void TZRLTreeListSubClassContentNodeCellViewInfo::CalculateExpandButton(int32_t& X) {
  const TRect row(0, 0, FWidth, FHeight);
  if (!FOwner->HasSubLevels()) {
    FExpandButtonRect = TRect(X, 0, X, 0);
    return;
  }
  X += Painter()->GetLevelOffset() * FLevel;
  const TSize size = Painter()->GetNodeExpandButtonSize();
  FExpandButtonRect = PlaceCentredVertically(row, X, size);
  if (size.cx > 0) X += size.cx + TreeList()->ScaleFactor()->Apply(kPartGap);
}

void TZRLTreeListSubClassContentNodeCellViewInfo::CalculateCheckBox(int32_t& X) {
  const TSize size = TreeList()->OptionsView()->CheckBoxes() ? Painter()->GetCheckBoxSize() : TSize();
  FCheckBoxRect = PlaceCentredVertically(TRect(0, 0, FWidth, FHeight), X, size);
  if (size.cx > 0) X += size.cx + TreeList()->ScaleFactor()->Apply(kPartGap);
}

// Images belong to the first column, or to the whole row when no column is shown, since CellBounds
// takes null. At the left the image moves the text start; at the right it widens the right margin.
// For a cell ending at 200 with a margin of 4, a 16-pixel image stands from 180 to 196 and the
// margin becomes 4 + 16 + 5 = 25 at scale 1.
void TZRLTreeListSubClassContentNodeCellViewInfo::CalculateImage(int32_t& X) {
  TCustomImageList* images = OptionsNodes()->Images();
  const TSize size = images ? zrGetImageListSize(images, TreeList()->ScaleFactor()) : TSize();
  const TRect first = CellBounds(FOwner->ColumnBarViewInfo()->Column(0));
  const int32_t gap = TreeList()->ScaleFactor()->Apply(kPartGap);
  switch (OptionsNodes()->ImageAlignment()) {
    case taLeftJustify:
      FImageRect = PlaceCentredVertically(first, X, size);
      if (size.cx > 0) X += size.cx + gap;
      break;
    case taRightJustify:
      FImageRect = PlaceCentredVertically(first, first.Right - FTextExtends[1].Right - size.cx, size);
      if (size.cx > 0) FTextExtends[1].Right += size.cx + gap;
      break;
    case taCenter: {
      // Centred in the room between the other parts and the right margin, without taking any of it
      // from the text.
      const TRect text(first.Left + X, first.Top, first.Right - FTextExtends[1].Right, first.Bottom);
      FImageRect = zrRectCenter(text, size.cx, size.cy);
      break;
    }
  }
}

void TZRLTreeListSubClassContentNodeCellViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  // FNextNodeIndex is good for one row: DoDrawCells sets it just before a row is drawn, and it is
  // used up here so that no later row inherits it. Left at -1, the index is looked up when it is
  // first asked for.
  FAbsoluteNodeIndex = FNextNodeIndex;
  FNextNodeIndex = -1;
  FExpandButtonVisible = FOwner->HasSubLevels() && Node() && Node()->HasChildren();
}

void TZRLTreeListSubClassContentNodeCellViewInfo::ValidateParts() {
  // The parts move with the level and the row's height only; measuring a row needs none of them.
  if (Level() != FLevel || FHeight != FLayoutHeight) Calculate(FWidth, FHeight);
}

// AHeight is the row's whole height; the separator's pixel is taken off, so FHeight is the content
// alone. It mirrors MeasureHeight: content 20 high with a horizontal line measures 21 and comes
// back here as 20.
void TZRLTreeListSubClassContentNodeCellViewInfo::Initialize(TObject* AData, int32_t AHeight) {
  inherited::Initialize(AData, FHasHorzSeparators ? AHeight - 1 : AHeight);
}

// The standard height, which DoGetNodeHeight may change for a real node. An answer of 0 becomes 1,
// or 2 with a horizontal line. The minimum also matters to DrawEmptyRows, which divides by this
// height and steps by it.
int32_t TZRLTreeListSubClassContentNodeCellViewInfo::MeasureHeight() {
  int32_t height = FOwner->GetActualNodeHeight();
  if (TZRLTreeListNode* node = Node()) TreeList()->DoGetNodeHeight(node, height);
  // Rows lie one below the other: a row of no height would break the order the rows are found by.
  height = std::max(height, 1);
  return FHasHorzSeparators ? height + 1 : height;
}

// Finding the place searches the list of nodes, so the result is kept until the next Initialize.
// An empty row has no node and answers with the number DrawEmptyRow was given.
int32_t TZRLTreeListSubClassContentNodeCellViewInfo::AbsoluteNodeIndex() {
  if (!FData) return FEmptyRowIndex;
  if (FAbsoluteNodeIndex < 0) FAbsoluteNodeIndex = FOwner->AbsoluteVisibleNodes()->IndexOf(FData);
  return FAbsoluteNodeIndex;
}

void TZRLTreeListSubClassContentNodeCellViewInfo::DrawEmptyRow(TCanvas* ACanvas, int32_t AIndex, const TRect& ABounds) {
  // Set before Draw, because DoDraw reads it through AbsoluteNodeIndex to pick the stripe colour.
  FEmptyRowIndex = AIndex;
  Draw(ACanvas, nullptr, ABounds);
}

TZRLTreeListNode* TZRLTreeListSubClassContentNodeCellViewInfo::Node() const {
  return static_cast<TZRLTreeListNode*>(FData);
}

TZRLTreeListOptionsViewNodes* TZRLTreeListSubClassContentNodeCellViewInfo::OptionsNodes() const {
  return TreeList()->OptionsView()->Nodes();
}

// Without a shown column a row still has one cell: column info null, value index 0, the full width
// of the row.
int32_t TZRLTreeListSubClassContentNodeCellViewInfo::CellCount() const {
  return std::max(FOwner->ColumnBarViewInfo()->ColumnCount(), 1);
}

// Relative to the row, not to the client area: the bar's left edge moves with horizontal scrolling
// and is taken off again. With the bar at -30 and a header at 70 the cell starts at 100 in the
// row.
TRect TZRLTreeListSubClassContentNodeCellViewInfo::CellBounds(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) const {
  if (!AColumnViewInfo) return TRect(0, 0, FWidth, FHeight);
  const int32_t left = AColumnViewInfo->Bounds().Left - FOwner->ColumnBarViewInfo()->Bounds().Left;
  return TRect(left, 0, left + AColumnViewInfo->ActualWidth(), FHeight);
}

void TZRLTreeListSubClassContentNodeCellViewInfo::GetCellTextExtends(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo,
                                                                     TRect& R) {
  // The first column's margins depend on the node's level, so the parts must fit the current row
  // before they are read.
  ValidateParts();
  R = FTextExtends[!AColumnViewInfo || AColumnViewInfo->IsFirst() ? 1 : 0];
}

TRect TZRLTreeListSubClassContentNodeCellViewInfo::CellTextRect(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) {
  TRect extends;
  GetCellTextExtends(AColumnViewInfo, extends);
  TRect r = zrRectContent(CellBounds(AColumnViewInfo), extends);
  // Margins wider than the column would turn the rectangle inside out; it is made empty instead,
  // and no text is drawn.
  r.Right = std::max(r.Right, r.Left);
  return r;
}

// The stored value passes the display-text handler, then the style handler may change AFont and
// AAlignment. Since AFont is altered in place, callers pass either a temporary font or a canvas
// font whose style they put back.
UnicodeString TZRLTreeListSubClassContentNodeCellViewInfo::CellText(TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn,
                                                                    TFont* AFont, TAlignment& AAlignment) {
  const int32_t index = AColumn ? AColumn->Index() : 0;
  UnicodeString text = ANode->GetValue(index);
  TreeList()->DoGetNodeCellDisplayText(ANode, index, text);
  TreeList()->DoGetNodeCellStyle(AFont, ANode, AColumn, AAlignment);
  return text;
}

// Sets the shared view info to ANode and leaves it there, so a caller working on another row has
// to initialize it again. For the first column the margins include the indentation, button, box
// and image; an indented node therefore needs more width than a top-level one with the same text.
int32_t TZRLTreeListSubClassContentNodeCellViewInfo::CalculateCellAutoWidth(
    TZRLTreeListNode* ANode, TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) {
  Initialize(ANode);
  TOwned<TFont> font = MakeOwned<TFont>();
  font->Assign(TreeList()->Font());
  TAlignment alignment = taLeftJustify;
  const UnicodeString text = CellText(ANode, AColumnViewInfo ? AColumnViewInfo->Column() : nullptr, font.get(), alignment);
  TRect extends;
  GetCellTextExtends(AColumnViewInfo, extends);
  // A text wider than any screen is measured as far as a screen could show it.
  const int32_t width = VisibleTextWidth(font.get(), text, kMaxMeasuredWidth);
  return width + extends.Left + extends.Right;
}

void TZRLTreeListSubClassContentNodeCellViewInfo::DoDraw(TCanvas* ACanvas) {
  // The view info may last have been laid out for a row of another level or height.
  ValidateParts();
  TZRLTreeListSubClass* treeList = TreeList();
  TZRLTreeListSubClassPainter* painter = Painter();
  TZRLTreeListSubClassColumnBarViewInfo* columns = FOwner->ColumnBarViewInfo();
  TZRLTreeListNode* node = Node();
  const TRect row(0, 0, FWidth, FHeight);
  painter->DrawNodeBackground(ACanvas, row, treeList->StyleGetNodeBackgroundColor(AbsoluteNodeIndex() % 2 == 1, node));
  // The focused cell is coloured over the row's background. A focused column that is not shown
  // gives null, for which CellBounds would return the whole row; the second test lets that through
  // in a list without columns and nowhere else.
  if (node && IsFocused() && treeList->Focused() && treeList->FocusedColumn()) {
    TZRLTreeListSubClassColumnViewInfo* focused = columns->FindColumn(treeList->FocusedColumn());
    if (focused || columns->ColumnCount() == 0)
      zrFillRect(ACanvas->Handle(), CellBounds(focused), treeList->Style()->RowColorFocused()->GetValue());
  }
  if (FHasHorzSeparators) painter->DrawNodeSeparatorHorz(ACanvas, TRect(0, 0, FWidth, FHeight + 1));
  // Comes before the custom draw call, so the handler finds the canvas with the row's font and
  // text colour. Background and separator are already painted at that point; a handler that takes
  // over replaces the cells.
  painter->PrepareCanvasForNode(ACanvas, node);
  if (node && treeList->DoCustomDrawNode(ACanvas, row, node)) return;
  const HDC dc = ACanvas->Handle();
  for (int32_t i = 0; i < CellCount(); ++i) {
    TZRLTreeListSubClassColumnViewInfo* column = columns->Column(i);
    const TRect cell = CellBounds(column);
    // A hidden or zero-width column, or one outside the clip, draws nothing.
    if (cell.IsEmpty() || !RectVisible(dc, cell)) continue;
    if (node) {
      // The clip keeps a cell's content inside its column. It ends with this block, before the
      // vertical line is drawn. Empty rows have no node and get the lines alone.
      const TZRLClipGuard clip(dc);
      if (zrIntersectClipRect(dc, cell)) DrawCell(ACanvas, cell, column);
    }
    if (FHasVertSeparators && column && column->Borders().Contains(mRight))
      painter->DrawNodeSeparatorVert(ACanvas, cell);
  }
}

void TZRLTreeListSubClassContentNodeCellViewInfo::DrawCell(TCanvas* ACanvas, const TRect& R,
                                                           TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) {
  TZRLTreeListSubClass* treeList = TreeList();
  TZRLTreeListNode* node = Node();
  TZRLTreeListColumn* column = AColumnViewInfo ? AColumnViewInfo->Column() : nullptr;
  if (treeList->DoCustomDrawNodeCell(ACanvas, R, node, column)) return;
  TZRLTreeListSubClassPainter* painter = Painter();
  // Button, check box and image are drawn with the first column, or with the single cell of a list
  // without columns. The two rectangles are empty when their part is switched off.
  if (!AColumnViewInfo || AColumnViewInfo->IsFirst()) {
    if (FExpandButtonVisible) painter->DrawNodeExpandButton(ACanvas, FExpandButtonRect, node->Expanded(), node->Selected());
    if (!FCheckBoxRect.IsEmpty())
      painter->DrawCheckBox(ACanvas, FCheckBoxRect, node->CheckState(),
                            node->CheckMarkEnabled() && treeList->EnabledContent());
    if (!FImageRect.IsEmpty())
      painter->DrawImage(ACanvas, FImageRect, OptionsNodes()->Images(), node->ImageIndex(), treeList->EnabledContent());
  }
  // A cell's style (OnGetNodeCellStyle) is the cell's own.
  const TFontStyles styles = ACanvas->Font()->Style();
  TScopeExit restore([ACanvas, styles] { ACanvas->Font()->SetStyle(styles); });
  TAlignment alignment = taLeftJustify;
  const UnicodeString text = CellText(node, column, ACanvas->Font(), alignment);
  DrawCellValue(ACanvas, CellTextRect(AColumnViewInfo), alignment, column ? column->Index() : 0, text);
}

// A handler may draw the value itself. Otherwise the focused row shows the part found by the
// incremental search highlighted, when the navigation controller reports one for this text and
// column; other cells go through the stored texts.
void TZRLTreeListSubClassContentNodeCellViewInfo::DrawCellValue(TCanvas* ACanvas, const TRect& R, TAlignment AAlignment,
                                                                int32_t AColumnIndex, const UnicodeString& AText) {
  TZRLTreeListSubClass* treeList = TreeList();
  if (treeList->DoCustomDrawNodeCellValue(ACanvas, R, Node(), AText, AColumnIndex, AAlignment)) return;
  int32_t start = 0;
  int32_t finish = 0;
  TZRLTreeListSubClassNavigationController* navigation = treeList->NavigationController();
  if (IsFocused() && navigation && navigation->GetHighlightBounds(AText, AColumnIndex, start, finish))
    Painter()->DrawHighlightedText(ACanvas, AText, R, AAlignment, start, finish);
  else
    Painter()->DrawCellText(ACanvas, Node(), AColumnIndex, AText, R, AAlignment);
}

// P is relative to the row, while ABounds is the row's place in the client area and serves to
// position the hint.
void TZRLTreeListSubClassContentNodeCellViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& ABounds,
                                                                     TZRLHitTestInfo* AInfo) {
  ValidateParts();
  TZRLTreeListSubClassColumnBarViewInfo* columns = FOwner->ColumnBarViewInfo();
  TZRLTreeListSubClassColumnViewInfo* column = nullptr;
  // A cell includes its left edge and excludes its right one: with two columns of 100, X = 99 is
  // in the first and X = 100 in the second. A zero-width column cannot be hit.
  for (int32_t i = 0; i < columns->ColumnCount() && !column; ++i)
    if (const TRect cell = CellBounds(columns->Column(i)); P.X >= cell.Left && P.X < cell.Right) column = columns->Column(i);
  auto* hitTest = AInfo->InheritsFrom(TZRLTreeListSubClassHitTest::StaticClass())
                      ? static_cast<TZRLTreeListSubClassHitTest*>(AInfo)
                      : nullptr;
  // Stored also when null, so that the hit test then reports the node without a column.
  if (hitTest) hitTest->SetColumnViewInfo(column);
  if (!column && columns->ColumnCount() > 0) return;  // right of the last column
  TZRLTreeListNode* node = Node();
  const TRect textRect = CellTextRect(column);
  // A cut cell shows its whole value as hint, cut to what a screen can show.
  if (CellBounds(column).Width() < CalculateCellAutoWidth(node, column)) {
    // A throwaway font, as only the text is wanted here; what the style handler does to it is
    // dropped.
    TOwned<TFont> font = MakeOwned<TFont>();
    TAlignment alignment = taLeftJustify;
    const UnicodeString text = CellText(node, column ? column->Column() : nullptr, font.get(), alignment);
    AInfo->HintData().Text = TZRLTreeListSubClassPainter::VisibleText(text, ScreenWidth());
    AInfo->HintData().ScreenBounds = TreeList()->ClientToScreen(zrRectOffset(textRect, ABounds.Left, ABounds.Top));
    AInfo->HintData().AlignVert = hwvaBelow;
  }
  // The text is tested before the image, which may overlap it when centred. The remaining parts
  // belong to the first column, so the inherited test is asked there alone.
  if (textRect.Contains(P)) {
    AInfo->SetHitFlag(TZRLTreeListSubClassHitTest::kText, true);
  } else if (!column || column->IsFirst()) {
    if (FImageRect.Contains(P))
      AInfo->SetHitFlag(TZRLTreeListSubClassHitTest::kImage, true);
    else
      inherited::DoCalculateHitTest(P, ABounds, AInfo);
  }
  if (hitTest) DoCalculateCellHitTest(P, hitTest);
}

// The focused column's cell, or the whole row when no column has the focus or the focused one is
// not shown.
TRect TZRLTreeListSubClassContentNodeCellViewInfo::DoGetFocusRect() {
  TZRLTreeListSubClassColumnViewInfo* focused =
      TreeList()->FocusedColumn() ? FOwner->ColumnBarViewInfo()->FindColumn(TreeList()->FocusedColumn()) : nullptr;
  return CellBounds(focused);
}

// A selected node gets no focus rectangle. Unlike for a group, the control's own focus is not
// asked about here.
bool TZRLTreeListSubClassContentNodeCellViewInfo::HasFocusRect() {
  return IsFocused() && Node() && !Node()->Selected();
}

bool TZRLTreeListSubClassContentNodeCellViewInfo::IsCheckBoxEnabled() {
  return Node() && Node()->CheckMarkEnabled();
}

// ==== TZRLTreeListSubClassContentViewInfo ====

TZRLTreeListSubClassContentViewInfo::TZRLTreeListSubClassContentViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassScrollContainerViewInfo(ASubClass) {}

TZRLTreeListSubClassContentViewInfo::~TZRLTreeListSubClassContentViewInfo() = default;

// The two row view infos exist before any row is built: PopulateViewItems hands them to the rows,
// which keep pointing at them.
void TZRLTreeListSubClassContentViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FAbsoluteVisibleNodes = MakeOwned<TZRLTreeListNodeList>();
  FViewItems = CreateViewItems();
  FColumnBarViewInfo = CreateColumnBarViewInfo();
  FDropTargetViewInfo = CreateDropTargetViewInfo();
  FGroupViewInfo = CreateGroupViewInfo();
  FNodeViewInfo = CreateNodeViewInfo();
}

void TZRLTreeListSubClassContentViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The cells first: they point at the row view infos.
  errors.Run([this] { FViewItems.Free(); });
  errors.Run([this] { FAbsoluteVisibleNodes.Free(); });
  errors.Run([this] { FGroupViewInfo.Free(); });
  errors.Run([this] { FNodeViewInfo.Free(); });
  errors.Run([this] { FDropTargetViewInfo.Free(); });
  errors.Run([this] { FColumnBarViewInfo.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassContentViewInfo::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLTreeListSubClassPainter* TZRLTreeListSubClassContentViewInfo::Painter() const { return TreeList()->Painter(); }

TOwned<TZRLTreeListSubClassColumnBarViewInfo> TZRLTreeListSubClassContentViewInfo::CreateColumnBarViewInfo() {
  return MakeOwned<TZRLTreeListSubClassColumnBarViewInfo>(this);
}

TOwned<TZRLTreeListDropTargetViewInfo> TZRLTreeListSubClassContentViewInfo::CreateDropTargetViewInfo() {
  return MakeOwned<TZRLTreeListDropTargetViewInfo>(this);
}

TOwned<TZRLTreeListSubClassContentGroupCellViewInfo> TZRLTreeListSubClassContentViewInfo::CreateGroupViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentGroupCellViewInfo>(this);
}

TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> TZRLTreeListSubClassContentViewInfo::CreateNodeViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentNodeCellViewInfo>(this);
}

TOwned<TZRLTreeListSubClassContentViewInfo::TViewItems> TZRLTreeListSubClassContentViewInfo::CreateViewItems() {
  return MakeOwned<TViewItems>(this);
}

// ---- Rows ----

TZRLTreeListNodeList* TZRLTreeListSubClassContentViewInfo::AbsoluteVisibleNodes() {
  // Brings the rows up to date before handing out the list, which may run handlers. Code inside
  // this class that must not start a rebuild reads the field instead.
  ValidateViewItems();
  return FAbsoluteVisibleNodes.get();
}

TZRLTreeListSubClassContentViewInfo::TViewItems* TZRLTreeListSubClassContentViewInfo::ViewItems() {
  ValidateViewItems();
  return FViewItems.get();
}

// Does not rebuild: while the rows are outdated the answer is null, as it is for an object without
// a row. The drop mark therefore disappears for that time instead of using old positions.
TZRLTreeListSubClassContentCell* TZRLTreeListSubClassContentViewInfo::FindViewItem(TObject* AData) const {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  if (!FViewItemsOutdated) FViewItems->Find(AData, cell);
  return cell;
}

// Builds the rows when they are outdated. While FLockViewItemsPlacement is above 0 they are built
// but get no tops or heights, so positions may not be relied on until the lock is gone and the
// rows have been placed. A list being destroyed is left alone.
void TZRLTreeListSubClassContentViewInfo::ValidateViewItems() {
  if (!FViewItemsOutdated || SubClass()->IsDestroying()) return;
  RecreateSubCells();
  if (FLockViewItemsPlacement <= 0) PlaceViewItems();
}

// Emptied lists count as up to date, so asking for rows after this gives none instead of building
// them from the nodes again.
void TZRLTreeListSubClassContentViewInfo::ClearViewItems() {
  FViewItems->Clear();
  FAbsoluteVisibleNodes->Clear();
  FViewItemsOutdated = false;
}

// The rows now in view, without causing a build. Both ends are limited to the list, so an empty
// list gives last = -1 and the loop does not run.
std::vector<TZRLTreeListSubClassContentCell*> TZRLTreeListSubClassContentViewInfo::ShownRows() const {
  std::vector<TZRLTreeListSubClassContentCell*> rows;
  if (FViewItemsOutdated) return rows;
  const int32_t last = std::min(FViewItems->LastVisible(), FViewItems->Count() - 1);
  for (int32_t i = std::max(FViewItems->FirstVisible(), 0); i <= last; ++i) rows.push_back(FViewItems->GetItem(i));
  return rows;
}

// -1 says the height is not known, which differs from 0 for a list without rows.
int32_t TZRLTreeListSubClassContentViewInfo::RowsHeight() const {
  return FViewItemsOutdated ? -1 : FViewItems->GetContentSize();
}

// True when there are no group headers and the rows' heights add up to the standard height times
// their count: ten rows of 20 make 200, while one of 25 makes 205 and answers false. A row's
// stripe then follows from its place alone.
bool TZRLTreeListSubClassContentViewInfo::EmptyRowsStripedByPlace() {
  if (FViewItemsOutdated || FViewItems->Count() != FAbsoluteVisibleNodes->Count()) return false;
  FNodeViewInfo->Initialize(nullptr);
  return FViewItems->GetContentSize() == FViewItems->Count() * FNodeViewInfo->MeasureHeight();
}

void TZRLTreeListSubClassContentViewInfo::RecreateSubCells() {
  ++FRowsBuilt;
  // Cleared before the walk, not after it: loading children can run handlers, and one that asks
  // for the rows would otherwise start a second build inside this one.
  FViewItemsOutdated = false;
  // Both lists keep the room the last build took.
  FAbsoluteVisibleNodes->SetCount(0);
  FAbsoluteVisibleNodes->EnsureCapacity(kRowsCapacity);
  FViewItems->BeginRebuild();
  FViewItems->EnsureCapacity(kRowsCapacity);
  // EndRebuild also runs when a handler raises during the walk, so the list does not stay in its
  // rebuilding state.
  TScopeExit rebuilt([this] { FViewItems->EndRebuild(); });
  PopulateViewItems(TreeList()->RootNode());
  CalculateHasSubLevels();
}

// A node passes when its own value matches or any descendant's does, which keeps the path down to
// a match visible. It stops at the first match; a node without any costs a walk over its whole
// subtree. The navigation controller must exist, which PopulateViewItems checks before it filters.
bool TZRLTreeListSubClassContentViewInfo::MatchesFilter(TZRLTreeListNode* ANode, int32_t AColumnIndex) {
  TZRLIncrementalSearch* search = TreeList()->NavigationController()->IncSearch();
  if (search->Contains(ANode->GetValue(AColumnIndex))) return true;
  // Children not loaded yet are loaded: a match may lie anywhere below.
  for (int32_t i = 0; i < ANode->ChildrenCount(); ++i)
    if (MatchesFilter(ANode->SubNodes()->GetItem(i), AColumnIndex)) return true;
  return false;
}

namespace {

// How many siblings ahead the rows' walk asks for the nodes it will read.
constexpr int32_t kNodesAhead = 4;

// Asks for what the walk over AChildren reads soon, without waiting for any of it: the node
// kNodesAhead places after AIndex (the first ones too when AIndex is 0), the children list of the
// sibling after next and the items of the next sibling's. A long tree's nodes are too many for the
// caches, and read one after the other each would wait for memory in turn; asked for ahead, they
// arrive while the rows before them are made. (The sibling after next was asked for two steps ago,
// so reading its list's address waits for nothing.) Always inline: a call of its own would look to
// the compiler like one without effects, and go.
[[gnu::always_inline]] inline void PrefetchAhead(const TZRLTreeListNodeList* AChildren, int32_t AIndex) {
  const int32_t count = AChildren->Count();
  void* const* nodes = AChildren->List();
  auto prefetchNode = [](const void* ANode) {
    // The row reads the node's first two cache lines.
    __builtin_prefetch(ANode);
    __builtin_prefetch(static_cast<const char*>(ANode) + 64);
  };
  // At index 0 of a long list the nodes 1, 2 and 3 are asked for here and node 4 below; index 1
  // then asks for 5, index 2 for 6, so each later step adds one. The count tests keep the reads of
  // the array within its items.
  if (AIndex == 0)
    for (int32_t i = 1; i < kNodesAhead && i < count; ++i) prefetchNode(nodes[i]);
  if (AIndex + kNodesAhead < count) prefetchNode(nodes[AIndex + kNodesAhead]);
  if (AIndex + 2 < count)
    if (const TZRLTreeListNodeList* list = static_cast<TZRLTreeListNode*>(nodes[AIndex + 2])->SubNodes())
      __builtin_prefetch(list);
  if (AIndex + 1 < count)
    if (const TZRLTreeListNodeList* list = static_cast<TZRLTreeListNode*>(nodes[AIndex + 1])->SubNodes())
      __builtin_prefetch(list->List());
}

}  // namespace

// Appends the rows for ANode's children, depth first, so that a node's descendants follow it
// directly. Node rows also go into FAbsoluteVisibleNodes, and each row keeps its place there;
// headers keep -1. The root itself gets no row.
void TZRLTreeListSubClassContentViewInfo::PopulateViewItems(TZRLTreeListNode* ANode) {
  TZRLTreeListSubClass* treeList = TreeList();
  TZRLTreeListOptionsBehavior* behavior = treeList->OptionsBehavior();
  TZRLTreeListSubClassNavigationController* navigation = treeList->NavigationController();
  const bool filtering =
      behavior->IncSearchMode() == ismFilter && navigation && navigation->IncSearch()->Active();
  // A negative search column is taken as column 0 when the filter is applied below.
  const int32_t searched = filtering ? navigation->IncSearchColumnIndex() : -1;
  const bool collapsible = behavior->GroupsAllowCollapse();
  TZRLTreeListGroup* previousGroup = nullptr;
  ANode->ChildrenNeeded();
  // The list and its count are read again at every step: loading a child's children may run any
  // handler, which may change this list too.
  for (int32_t i = 0;; ++i) {
    const TZRLTreeListNodeList* children = ANode->SubNodes();
    if (!children || i >= children->Count()) break;
    auto* child = static_cast<TZRLTreeListNode*>(children->List()[i]);
    PrefetchAhead(children, i);
    if (filtering && !MatchesFilter(child, std::max(searched, 0))) continue;
    TZRLTreeListGroup* group = child->Group();
    // Rows without a group name (the group of the empty text) stand without a header, which would
    // be an empty row: they cannot be folded either.
    const bool headed = group != nullptr && !group->Caption().empty();
    // A header is added where the group differs from the previous child's, so nodes of one group
    // must lie together; the sorter's ApplyGroupsOrder sees to that, or the header would appear
    // again for each run. Children the filter rejects were skipped earlier, so a group without
    // matches shows no header.
    if (group != previousGroup) {
      if (headed) FViewItems->Add(group, FGroupViewInfo.get())->SetNodeIndex(-1);
      previousGroup = group;
    }
    // The header is already in the list at this point, so a collapsed group still shows it. When
    // collapsing is not allowed the group's state is ignored and its nodes are listed.
    if (headed && group->Expanded() == false && collapsible) continue;
    FViewItems->Add(child, FNodeViewInfo.get())->SetNodeIndex(FAbsoluteVisibleNodes->Add(child));
    if (child->Expanded() && child->HasChildren()) PopulateViewItems(child);
  }
}

// Looking at the top level is enough: without children there, no deeper level exists. The result
// decides whether rows keep room for expand buttons and indentation.
void TZRLTreeListSubClassContentViewInfo::CalculateHasSubLevels() {
  FHasSubLevels = false;
  const TZRLTreeListNodeList* top = TreeList()->RootNode()->SubNodes();
  if (!top) return;
  for (int32_t i = 0; i < top->Count() && !FHasSubLevels; ++i) FHasSubLevels = top->GetItem(i)->HasChildren();
}

// Stacks the rows from 0, apart from the scroll position: heights 20, 20 and 35 give the tops 0,
// 20 and 40. The visible range is found from these positions, so it is updated after the last one
// is set.
void TZRLTreeListSubClassContentViewInfo::PlaceViewItems() {
  int32_t top = 0;
  for (int32_t i = 0; i < FViewItems->Count(); ++i) {
    TZRLTreeListSubClassContentCell* cell = FViewItems->GetItem(i);
    cell->SetTop(top);
    cell->SetHeight(cell->MeasureHeight());
    top += cell->Height();
  }
  FViewItems->UpdateVisibleBounds();
}

// Starts at the first visible row and goes down past group headers; LastVisibleNode does the same
// upwards from the last one. Null when no node is found.
TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::FirstVisibleNode() {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  TViewItems* rows = ViewItems();
  rows->FindFirstVisible(rows->FirstVisible(), 1, TZRLTreeListNode::StaticClass(), cell);
  return cell ? static_cast<TZRLTreeListNode*>(cell->Data()) : nullptr;
}

TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::LastVisibleNode() {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  TViewItems* rows = ViewItems();
  rows->FindFirstVisible(rows->LastVisible(), -1, TZRLTreeListNode::StaticClass(), cell);
  return cell ? static_cast<TZRLTreeListNode*>(cell->Data()) : nullptr;
}

// Upwards (ADirection below 0) the nearest row starting at or above P, otherwise the nearest one
// ending at or below it. For rows 0 to 20, 20 to 40 and 40 to 60 and P.Y = 30 both directions give
// the second row, the one holding the point. Group headers are passed over, the earlier row wins a
// tie, and null means no node lies that way.
TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::FindNearestNode(const TPoint& P, int32_t ADirection) {
  TZRLTreeListNode* nearest = nullptr;
  int32_t nearestDistance = 0;
  TViewItems* rows = ViewItems();
  for (int32_t i = 0; i < rows->Count(); ++i) {
    const TZRLTreeListSubClassContentCell* cell = rows->GetItem(i);
    if (!cell->Data()->InheritsFrom(TZRLTreeListNode::StaticClass())) continue;
    const TRect bounds = cell->Bounds();
    const int32_t distance = ADirection < 0 ? P.Y - bounds.Top : bounds.Bottom - P.Y;
    if (distance < 0 || (nearest && distance >= nearestDistance)) continue;
    nearest = static_cast<TZRLTreeListNode*>(cell->Data());
    nearestDistance = distance;
  }
  return nearest;
}

// How far to scroll so that the second visible row reaches the top. With the area starting at 30
// and a first row from 20 to 45, that is 15, less than the row's height because part of it is
// already hidden.
int32_t TZRLTreeListSubClassContentViewInfo::GetLineDownOffset() {
  TZRLTreeListSubClassContentCell* first = nullptr;
  if (!ViewItems()->GetCell(FViewItems->FirstVisible(), first)) return 0;
  return first->Bounds().Bottom - ViewItemsArea().Top;
}

// A distance of 0 or more, which ScrollByLines negates. A first row that is partly hidden is
// brought fully into view; one that is whole gives way to the row before it, by the distance
// between their tops. At the first row it is 0.
int32_t TZRLTreeListSubClassContentViewInfo::GetLineUpOffset() {
  TZRLTreeListSubClassContentCell* first = nullptr;
  if (!ViewItems()->GetCell(FViewItems->FirstVisible(), first)) {
    // Scrolled past every row: back to the last one.
    TZRLTreeListSubClassContentCell* last = nullptr;
    return FViewItems->GetCell(FViewItems->Count() - 1, last) ? ViewItemsArea().Top - last->Bounds().Top : 0;
  }
  const int32_t hidden = ViewItemsArea().Top - first->Bounds().Top;
  if (hidden > 0) return hidden;
  TZRLTreeListSubClassContentCell* previous = nullptr;
  return FViewItems->GetCell(FViewItems->FirstVisible() - 1, previous) ? first->Top() - previous->Top() : 0;
}

// Goes line by line because rows differ in height. The visible range is updated after each step,
// since the next offset is measured from the new first row. When the viewport does not move, the
// end is reached and the remaining lines are dropped.
void TZRLTreeListSubClassContentViewInfo::ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection) {
  for (int32_t i = 0; i < ALines; ++i) {
    const int32_t offset = ADirection == mwdDown ? GetLineDownOffset() : -GetLineUpOffset();
    const int32_t before = ViewportY();
    SetViewportY(before + offset);
    if (ViewportY() == before) break;
    FViewItems->UpdateVisibleBounds();
  }
}

// ---- Layout ----

TRect TZRLTreeListSubClassContentViewInfo::ViewItemsArea() const {
  TRect area = ClientBounds();
  // In a control lower than its column bar the area becomes empty instead of getting its top below
  // its bottom.
  area.Top = std::min(area.Top + FColumnBarHeight, area.Bottom);
  return area;
}

// Where the rows' point (0, 0) lies in the client area. With the area at (0, 20) and the viewport
// at (30, 100) it is (-30, -80). Row tops and the selection rectangle count from this point.
TPoint TZRLTreeListSubClassContentViewInfo::ViewItemsOrigin() const {
  const TRect area = ViewItemsArea();
  return TPoint(area.Left - ViewportX(), area.Top - ViewportY());
}

// AValue counts from the rows' origin, so the rectangle stays with the rows when the list scrolls;
// DoDrawCells adds the origin again.
void TZRLTreeListSubClassContentViewInfo::SetSelectionRect(const TRect& AValue) {
  if (FSelectionRect == AValue) return;
  FSelectionRect = AValue;
  SubClass()->Changed({cckContent});
}

void TZRLTreeListSubClassContentViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  // The heights kept from earlier are dropped before the inherited call, whose layout steps
  // measure rows again; dropped afterwards, a new font or height would not show until the next
  // layout.
  if (AChanges.Contains(cckLayout)) {
    FMeasuredGroupHeight = -1;
    FMeasuredNodeHeight = -1;
  }
  inherited::DoCalculate(AChanges);
  if (AChanges.Contains(cckViewport)) FViewItems->UpdateVisibleBounds();
}

void TZRLTreeListSubClassContentViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  inherited::CalculateSubCells(AChanges);
  // The column bar takes the top of the client area; the rows' area starts below it.
  FColumnBarHeight = std::min(GetActualColumnBarHeight(), ClientBounds().Height());
  TRect bar;
  CalculateColumnBarBounds(bar);
  FColumnBarViewInfo->Calculate(bar, AChanges);
}

// Under AutoWidth the bar keeps to the client area. Otherwise it moves with horizontal scrolling
// and reaches at least to the right edge: a client area from 0 to 400 with content 600 wide,
// scrolled by 50, gives -50 to 550, and content 300 wide, not scrolled, gives 0 to 400.
void TZRLTreeListSubClassContentViewInfo::CalculateColumnBarBounds(TRect& R) {
  const TRect client = ClientBounds();
  const int32_t left = client.Left - ViewportX();
  const int32_t right = TreeList()->OptionsView()->Columns()->AutoWidth()
                            ? client.Right
                            : std::max(client.Right, left + GetContentWidth());
  R = TRect(TreeList()->OptionsView()->Columns()->AutoWidth() ? client.Left : left, client.Top, right,
            client.Top + FColumnBarHeight);
}

// The answer 0 does not make the content empty: CalculateContentLayout takes the client width when
// that is larger. Column widths are scaled one by one, as in CalculateActualWidth, so that their
// sum agrees with the headers'.
int32_t TZRLTreeListSubClassContentViewInfo::CalculateContentWidth() {
  // Under AutoWidth the columns share the bar's width.
  if (TreeList()->OptionsView()->Columns()->AutoWidth()) return 0;
  int32_t width = 0;
  bool shown = false;
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  for (int32_t i = 0; i < columns->Count(); ++i) {
    if (TZRLTreeListColumn* column = columns->GetItem(i); column->Visible()) {
      width += ScaleFactor()->Apply(column->Width());
      shown = true;
    }
  }
  // Without shown columns and with best fit on, each listed node is measured, so this costs a text
  // measurement a row.
  if (shown || !TreeList()->OptionsBehavior()->AutoBestFit()) return width;
  // Without columns the rows are as wide as the widest text.
  TZRLTreeListNodeList* nodes = AbsoluteVisibleNodes();
  for (int32_t i = 0; i < nodes->Count(); ++i)
    width = std::max(width, FNodeViewInfo->CalculateCellAutoWidth(nodes->GetItem(i), nullptr));
  return width;
}

// Lays both view infos out with no object set. For nodes this also settles whether horizontal
// lines take a pixel, which MeasureHeight needs, so it has to come before the rows are placed.
void TZRLTreeListSubClassContentViewInfo::CalculateViewItemTemplates() {
  FNodeViewInfo->Initialize(nullptr);
  FNodeViewInfo->Calculate(GetContentWidth(), GetActualNodeHeight());
  FGroupViewInfo->Initialize(nullptr);
  FGroupViewInfo->Calculate(GetContentWidth(), GetActualGroupHeight());
}

// The steps depend on each other: the templates need the content width, the rows' heights need the
// templates, the content height needs the placed rows, and the drop mark needs the rows' bounds.
void TZRLTreeListSubClassContentViewInfo::CalculateContentLayout() {
  SetContentSize(TSize(std::max(ClientBounds().Width(), CalculateContentWidth()), ContentSize().cy));
  CalculateViewItemTemplates();
  if (FLockViewItemsPlacement <= 0) PlaceViewItems();
  // The column bar's band belongs to the client area: the rows scroll below it.
  SetContentSize(TSize(ContentSize().cx, FViewItems->GetContentSize() + FColumnBarHeight));
  FDropTargetViewInfo->Calculate();
}

void TZRLTreeListSubClassContentViewInfo::DoDrawCells(TCanvas* ACanvas) {
  FColumnBarViewInfo->Draw(ACanvas);
  const HDC dc = ACanvas->Handle();
  const TZRLClipGuard clip(dc);
  // Rows scrolled partly under the column bar must not paint over it, so all that follows is
  // clipped to the area below.
  if (!zrIntersectClipRect(dc, ViewItemsArea())) return;
  // The visible rows in order, each node row told its place (no lookup a row).
  TViewItems* rows = ViewItems();
  // The count is read again for each row, because drawing can run handlers that shorten the list.
  for (int32_t i = rows->FirstVisible(); i <= rows->LastVisible() && i < rows->Count(); ++i) {
    TZRLTreeListSubClassContentCell* cell = rows->GetItem(i);
    FNodeViewInfo->SetNextNodeIndex(cell->NodeIndex());
    cell->Draw(ACanvas);
  }
  // A group row does not use up the number, so it is reset here; otherwise the next row
  // initialized outside this loop could take it for its own.
  FNodeViewInfo->SetNextNodeIndex(-1);
  DrawEmptyRows(ACanvas);
  if (!FSelectionRect.IsEmpty()) {
    const TPoint origin = ViewItemsOrigin();
    Painter()->DrawSelectionRect(ACanvas, zrRectOffset(FSelectionRect, origin.X, origin.Y));
  }
  // Calculated again at each painting, since the drop target can change without a new layout.
  FDropTargetViewInfo->Calculate();
  FDropTargetViewInfo->Draw(ACanvas);
}

// Fills the area below the last row with empty rows that carry on the stripes. With the area at
// 30, rows ending at -45 and a height of 20, 75 / 20 = 3 rows are skipped: the first one drawn
// starts at 15, partly hidden, and its index is 3 further.
void TZRLTreeListSubClassContentViewInfo::DrawEmptyRows(TCanvas* ACanvas) {
  const TRect area = ViewItemsArea();
  const TPoint origin = ViewItemsOrigin();
  FNodeViewInfo->Initialize(nullptr);
  const int32_t height = FNodeViewInfo->MeasureHeight();
  int32_t top = origin.Y + FViewItems->GetContentSize();
  int32_t index = FAbsoluteVisibleNodes->Count();
  // Rows above the area are not drawn: only the count goes on.
  if (top < area.Top) {
    const int32_t skipped = (area.Top - top) / height;
    top += skipped * height;
    index += skipped;
  }
  for (; top < area.Bottom; top += height, ++index)
    FNodeViewInfo->DrawEmptyRow(ACanvas, index, TRect(origin.X, top, origin.X + GetContentWidth(), top + height));
}

bool TZRLTreeListSubClassContentViewInfo::GetScrollInfo(TScrollBarKind AKind,
                                                        ZRLScrollContainer::TZRLScrollInfo& AInfo) {
  const bool scrolls = inherited::GetScrollInfo(AKind, AInfo);
  // One vertical scroll line is the standard row height, also where a handler gives some rows
  // another one.
  if (AKind == sbVertical) AInfo.LineSize = GetActualNodeHeight();
  return scrolls;
}

// Scroll bars come first, then the column bar, then the rows, each tested within its own area, so
// a row hidden behind the bar cannot be hit. What remains goes straight to the plain view info's
// test, past the scroll container's, since its parts have been asked already.
bool TZRLTreeListSubClassContentViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  if (!FBounds.Contains(AInfo->HitPoint())) return false;
  if (ScrollBarHorz()->CalculateHitTest(AInfo) || ScrollBarVert()->CalculateHitTest(AInfo)) return true;
  if (ClientBounds().Contains(AInfo->HitPoint()) && FColumnBarViewInfo->CalculateHitTest(AInfo)) return true;
  if (ViewItemsArea().Contains(AInfo->HitPoint()) && ViewItems()->CalculateHitTest(AInfo)) return true;
  // The empty content area.
  return TZRLCompoundControlSubClassCustomViewInfo::CalculateHitTest(AInfo);
}

// ---- Heights ----

int32_t TZRLTreeListSubClassContentViewInfo::GetActualColumnBarHeight() {
  // A hidden bar has no height, a set height is scaled, and 0 means automatic: the larger of the
  // check box and the header text, plus the margins. The check box counts even when none is shown,
  // so switching the boxes on does not change the height.
  TZRLTreeListOptionsViewColumns* options = TreeList()->OptionsView()->Columns();
  if (!options->Visible()) return 0;
  if (options->Height() != 0) return ScaleFactor()->Apply(options->Height());
  const TRect offsets = Painter()->GetColumnContentOffsets();
  return std::max(Painter()->GetCheckBoxSize().cy, TextHeightOf(TreeList()->Style()->ColumnHeaderFont())) +
         offsets.Top + offsets.Bottom;
}

// Measured once and kept, since it is asked for with each group row; -1 marks it as not measured,
// and DoCalculate resets it on a layout change. A GroupHeight of 0 takes the header font's text
// height plus margins.
int32_t TZRLTreeListSubClassContentViewInfo::GetActualGroupHeight() {
  if (FMeasuredGroupHeight < 0) {
    const int32_t height = TreeList()->OptionsView()->GroupHeight();
    if (height != 0) {
      FMeasuredGroupHeight = ScaleFactor()->Apply(height);
    } else {
      const TRect offsets = Painter()->GetGroupContentOffsets();
      FMeasuredGroupHeight = TextHeightOf(TreeList()->Style()->GroupHeaderFont()) + offsets.Top + offsets.Bottom;
    }
  }
  return FMeasuredGroupHeight;
}

// Kept and reset in the same way as the group height, but the automatic value comes from the
// control's own font, not from one of the style's. This is the content height without the
// horizontal line, which MeasureHeight adds.
int32_t TZRLTreeListSubClassContentViewInfo::GetActualNodeHeight() {
  if (FMeasuredNodeHeight < 0) {
    const int32_t height = TreeList()->OptionsView()->Nodes()->Height();
    if (height != 0) {
      FMeasuredNodeHeight = ScaleFactor()->Apply(height);
    } else {
      const TRect offsets = Painter()->GetNodeContentOffsets();
      FMeasuredNodeHeight = zrTextHeight(TreeList()->Font()) + offsets.Top + offsets.Bottom;
    }
  }
  return FMeasuredNodeHeight;
}
