/*
 * Splits the edit model's text into paragraphs at each CR LF, wraps them at the client width, and
 * paints, scrolls and places the caret by the resulting rows. An edit goes to the model first;
 * ModelChanged then reads the model's last change, shifts the paragraphs behind it and has
 * WrapParagraphs replace the ones it touched. It has to run after each edit, before the next one,
 * or FParagraphs no longer fits the text. A new font or width is picked up lazily: EnsureLayout
 * wraps everything again when a row, a height or a place is next asked for. FParagraphs is never
 * empty, so an empty text is one paragraph of length 0.
 */
#include "Platform/Controls/Memo.h"

#include <algorithm>

#include "Platform/Classes/List.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/TextBreaks.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

// ==== TMemoStrings ====

// The memo's lines, read from and written into its text.
class TMemoStrings : public TStrings {
  ZRL_CLASS(TMemoStrings, TStrings)

 public:
  explicit TMemoStrings(TCustomMemo* AMemo) : FMemo(AMemo) {}

  int32_t Count() const override {
    const auto& paragraphs = FMemo->FParagraphs;
    // An empty last paragraph is not a line: an empty text has 0 lines, and "a" CR LF has two
    // paragraphs but 1 line. Without a trailing break the two counts agree.
    return static_cast<int32_t>(paragraphs.size()) - (paragraphs.back().Length == 0 ? 1 : 0);
  }
  UnicodeString Get(int32_t AIndex) const override {
    Check(AIndex, Count() - 1);
    const TCustomMemo::TParagraph& paragraph = FMemo->FParagraphs[static_cast<size_t>(AIndex)];
    return FMemo->Model().EditText().substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length));
  }
  // Only the line's own text is replaced, so the break after it stays.
  void Put(int32_t AIndex, std::u16string_view S) override {
    Check(AIndex, Count() - 1);
    const TCustomMemo::TParagraph& paragraph = FMemo->FParagraphs[static_cast<size_t>(AIndex)];
    Replace(paragraph.Start, paragraph.Length, S);
  }
  // Before a line's start, with a break after; after the last line, with a break before it.
  void Insert(int32_t AIndex, std::u16string_view S) override {
    Check(AIndex, Count());
    const auto& paragraphs = FMemo->FParagraphs;
    // With "a" alone, index 1 lies past the only paragraph and appending gives "a" CR LF "b". With
    // "a" CR LF, index 1 is the empty last paragraph, so the text goes in before it and becomes
    // "a" CR LF "b" CR LF.
    if (AIndex < static_cast<int32_t>(paragraphs.size()))
      Replace(paragraphs[static_cast<size_t>(AIndex)].Start, 0, UnicodeString(S) + u"\r\n");
    else
      Replace(FMemo->Model().Length(), 0, u"\r\n" + UnicodeString(S));
  }
  // The line with the break after it.
  void Delete(int32_t AIndex) override {
    Check(AIndex, Count() - 1);
    const auto& paragraphs = FMemo->FParagraphs;
    const int32_t start = paragraphs[static_cast<size_t>(AIndex)].Start;
    const int32_t end = static_cast<size_t>(AIndex) + 1 < paragraphs.size()
                            ? paragraphs[static_cast<size_t>(AIndex) + 1].Start
                            : FMemo->Model().Length();
    Replace(start, end - start, u"");
  }
  void Clear() override { FMemo->Clear(); }
  // The memo's text as it stands.
  UnicodeString Text() const override { return FMemo->Model().EditText(); }
  void SetText(std::u16string_view AText) override { FMemo->SetText(UnicodeString(AText)); }

 private:
  // ALast is -1 when an empty memo is read, set or deleted from, which refuses index 0 as well.
  // Insert passes Count() itself, to allow adding at the end.
  static void Check(int32_t AIndex, int32_t ALast) {
    if (AIndex < 0 || AIndex > ALast) ListIndexError(AIndex);
  }
  // The model's answer goes straight to ModelChanged, which brings the paragraphs up to date and
  // announces the change. Offsets come in by value because that call rebuilds the paragraphs they
  // were read from.
  void Replace(int32_t AStart, int32_t ALength, std::u16string_view S) {
    FMemo->ModelChanged(FMemo->EditModel().ReplaceRange(AStart, ALength, S));
  }

  // Not owned: the memo owns this object through FLines.
  TCustomMemo* FMemo;
};

ZRL_IMPLEMENT_CLASS(TMemoStrings)
ZRL_IMPLEMENT_CLASS(TCustomMemo)
ZRL_IMPLEMENT_CLASS(TMemo)

namespace {

// DT_NOPREFIX draws an ampersand as it is instead of underlining the character after it. Used when
// the kept shaping cannot draw a paragraph.
constexpr uint32_t kWrapFormat = DT_WORDBREAK | DT_NOPREFIX;
// An edit that leaves no more paragraphs than this (typing, Enter, joining two lines) keeps their
// shaping for the repaint that follows; a paste of many lines does not hold them all.
constexpr size_t kKeptShaped = 4;

// Rounds toward minus infinity, so that the rows above the memo count from -1.
int32_t FloorDiv(int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

}  // namespace

void TMemo::PublishProperties(TClassPublisher<TMemo>& P) {
  P.Property(u"HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection).Default(true);
  P.Property(u"Lines", &TMemo::Lines, &TMemo::SetLines);
  P.Property(u"MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  P.Property(u"ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  // ssNone is also what FScrollBars starts as; the two have to change together.
  P.Property(u"ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  P.Event<TNotifyEvent>(u"OnChange");
  P.Event<TKeyEvent>(u"OnKeyDown");
  P.Event<TKeyPressEvent>(u"OnKeyPress");
  P.Event<TKeyEvent>(u"OnKeyUp");
  P.Event<TNotifyEvent>(u"OnEnter");
  P.Event<TNotifyEvent>(u"OnExit");
}

// ==== TCustomMemo ====

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEditControl(AOwner) {
  EditModel().SetMultiLine(true);
  // The paragraph of the empty text. It has to exist before SetBounds, since the code that answers
  // a new size reads FParagraphs.back().
  FParagraphs.emplace_back();
  FLines = MakeOwned<TMemoStrings>(this);
  SetBounds(Left(), Top(), 185, 89);
}

// Defined here because the header only declares TMemoStrings, and freeing FLines needs the whole
// class.
TCustomMemo::~TCustomMemo() = default;

// ---- Properties ----

TStrings* TCustomMemo::Lines() const noexcept { return FLines.get(); }

// The lines are assigned into the memo's own object. FLines itself is not replaced, so a pointer
// got from Lines() stays good as long as the memo lives.
void TCustomMemo::SetLines(TStrings* AValue) { FLines->Assign(AValue); }

void TCustomMemo::SetScrollBars(TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  // Without a window there is nothing to show or hide: CreateParams turns the value into styles
  // later, and CreateWnd writes the scroll information.
  if (!HandleAllocated()) return;
  if (AValue == ssNone || AValue == ssVertical) ShowScrollBar(Handle(), SB_HORZ, false);
  if (AValue == ssNone || AValue == ssHorizontal) ShowScrollBar(Handle(), SB_VERT, false);
  UpdateScrollInfo();
}

// ---- The caret by lines ----

TPoint TCustomMemo::CaretPos() {
  const int32_t index = ParagraphOf(Model().Caret());
  return TPoint(Model().Caret() - FParagraphs[static_cast<size_t>(index)].Start, index);
}

void TCustomMemo::SetCaretPos(const TPoint& AValue) {
  const TParagraph& paragraph =
      FParagraphs[static_cast<size_t>(std::clamp<int32_t>(AValue.Y, 0, static_cast<int32_t>(FParagraphs.size()) - 1))];
  // Clamping to the length keeps the caret before the paragraph's break, never between its CR and
  // LF.
  MoveCaretTo(paragraph.Start + std::clamp(AValue.X, 0, paragraph.Length), false);
}

void TCustomMemo::Clear() { SetText(UnicodeString()); }

// ---- The paragraphs and their lines ----

// The caret at a line's end stays inside the memo.
int32_t TCustomMemo::WrapWidth() const { return std::max(1, ClientWidth() - CaretWidth()); }

// The one gate to the rows. The width is compared on each call, so a resize needs no flag of its
// own; changing the font has to clear FLayoutValid.
void TCustomMemo::EnsureLayout() {
  if (!FLayoutValid || FLayoutWidth != WrapWidth()) Relayout();
}

// Wraps again but does not split again: each paragraph's Start and Length must already fit the
// model's text.
void TCustomMemo::Relayout() {
  HDC dc = MeasureDC();
  TEXTMETRIC metrics;
  GetTextMetrics(dc, metrics);
  // At least 1, because LineAt and VisibleLineCount divide by it.
  FLineHeight = std::max(1, metrics.tmHeight);
  FLayoutWidth = WrapWidth();
  FLayoutValid = true;
  const std::u16string_view text = Model().EditText();
  int32_t line = 0;
  for (TParagraph& paragraph : FParagraphs) {
    // The old shaping was made for another font or width; Paint makes it anew when the paragraph
    // shows.
    paragraph.Shaped.reset();
    WrapText(dc, text.substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length)), FLayoutWidth,
             paragraph.Wrap);
    paragraph.FirstLine = line;
    line += paragraph.LineCount();
  }
}

// AStart and AEnd are offsets in the new text, while AFirst and ALast (both included) count the
// paragraphs as they were. The paragraphs behind ALast must have been shifted already.
void TCustomMemo::WrapParagraphs(int32_t AFirst, int32_t ALast, int32_t AStart, int32_t AEnd) {
  const std::u16string_view text = Model().EditText();
  std::vector<TParagraph> made;
  // For "ab" CR LF "cd" from 0 to 6 this makes (0, 2) and (4, 2). If the range ends in a break, as
  // "ab" CR LF from 0 to 4, the second is (4, 0). At least one paragraph is made, even for an
  // empty range, which keeps FParagraphs from running empty.
  for (int32_t start = AStart;;) {
    const size_t found = text.substr(0, static_cast<size_t>(AEnd)).find(u"\r\n", static_cast<size_t>(start));
    const int32_t end = found == std::u16string_view::npos ? AEnd : static_cast<int32_t>(found);
    TParagraph& paragraph = made.emplace_back();
    paragraph.Start = start;
    paragraph.Length = end - start;
    if (end == AEnd) break;
    start = end + 2;
  }
  // If the layout is invalid, wrapping is left to Relayout. Otherwise the width is FLayoutWidth
  // and not the current one, so that the new paragraphs agree with those kept; EnsureLayout redoes
  // them all if the width has moved.
  if (FLayoutValid)
    for (TParagraph& paragraph : made) {
      const std::u16string_view part = text.substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length));
      if (made.size() <= kKeptShaped) {
        paragraph.Shaped = std::make_unique<TTextParagraph>();
        paragraph.Shaped->Layout(MeasureDC(), part, FLayoutWidth, &paragraph.Wrap);
      } else {
        WrapText(MeasureDC(), part, FLayoutWidth, paragraph.Wrap);
      }
    }
  FParagraphs.erase(FParagraphs.begin() + AFirst, FParagraphs.begin() + ALast + 1);
  FParagraphs.insert(FParagraphs.begin() + AFirst, std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
  if (!FLayoutValid) return;
  // The rows before AFirst are unchanged, so numbering goes on from the paragraph before it. The
  // ones behind are numbered again without being wrapped.
  int32_t line = AFirst > 0 ? FParagraphs[static_cast<size_t>(AFirst) - 1].FirstLine +
                                  FParagraphs[static_cast<size_t>(AFirst) - 1].LineCount()
                            : 0;
  for (size_t i = static_cast<size_t>(AFirst); i < FParagraphs.size(); ++i) {
    FParagraphs[i].FirstLine = line;
    line += FParagraphs[i].LineCount();
  }
}

// Finds the last paragraph whose Start is not beyond APosition. With starts 0 and 4, positions 0
// to 3 give 0, which covers a break at 2 and 3, and 4 gives 1. A negative position gives 0.
int32_t TCustomMemo::ParagraphOf(int32_t APosition) const {
  const auto after = std::upper_bound(FParagraphs.begin(), FParagraphs.end(), APosition,
                                      [](int32_t APos, const TParagraph& P) { return APos < P.Start; });
  return std::max<int32_t>(0, static_cast<int32_t>(after - FParagraphs.begin()) - 1);
}

// The same search over FirstLine, which holds good only while the layout does; callers run
// EnsureLayout first.
int32_t TCustomMemo::ParagraphOfLine(int32_t ALine) const {
  const auto after = std::upper_bound(FParagraphs.begin(), FParagraphs.end(), ALine,
                                      [](int32_t L, const TParagraph& P) { return L < P.FirstLine; });
  return std::max<int32_t>(0, static_cast<int32_t>(after - FParagraphs.begin()) - 1);
}

// Offsets count from the paragraph's start, as those in Wrap do, not from the text's.
std::vector<int32_t> TCustomMemo::Boundaries(const TParagraph& AParagraph) const {
  return TextBreaks(
      std::u16string_view(Model().EditText()).substr(static_cast<size_t>(AParagraph.Start), static_cast<size_t>(AParagraph.Length)),
      TTextBreakKind::Character);
}

// The result points into FParagraphs, so it must not be used after a change of the text.
TCustomMemo::TShownLine TCustomMemo::ShownLine(int32_t ALine) {
  EnsureLayout();
  const int32_t line = std::clamp(ALine, 0, VisualLineCount() - 1);
  TShownLine shown;
  shown.Paragraph = &FParagraphs[static_cast<size_t>(ParagraphOfLine(line))];
  shown.Index = line - shown.Paragraph->FirstLine;
  shown.Wrapped = shown.Index + 1 < shown.Paragraph->LineCount();
  shown.First = shown.Paragraph->Wrap.Starts[static_cast<size_t>(shown.Index)];
  shown.Last = shown.Wrapped ? shown.Paragraph->Wrap.Starts[static_cast<size_t>(shown.Index) + 1] : shown.Paragraph->Length;
  return shown;
}

// Wrap.X holds one place for each offset, and at a wrap that is the place on the next row. The end
// of the row before is kept apart in EndX.
int32_t TCustomMemo::TShownLine::XOf(int32_t AOffset) const {
  return AOffset == Last && Wrapped ? Paragraph->Wrap.EndX[static_cast<size_t>(Index)]
                                    : Paragraph->Wrap.X[static_cast<size_t>(AOffset)];
}

TCustomMemo::TPlace TCustomMemo::PlaceOf(int32_t APosition, bool AAtLineEnd) {
  EnsureLayout();
  TPlace place;
  place.Paragraph = ParagraphOf(APosition);
  const TParagraph& paragraph = FParagraphs[static_cast<size_t>(place.Paragraph)];
  const int32_t offset = std::clamp(APosition - paragraph.Start, 0, paragraph.Length);
  const std::vector<int32_t>& starts = paragraph.Wrap.Starts;
  // Starts begins with 0, so the index cannot fall below 0. With starts 0, 10 and 20, offset 10 is
  // on row 1; AAtLineEnd moves it to row 0 at EndX[0].
  place.Line = static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
  if (AAtLineEnd && place.Line > 0 && starts[static_cast<size_t>(place.Line)] == offset) {
    --place.Line;
    place.X = paragraph.Wrap.EndX[static_cast<size_t>(place.Line)];
  } else {
    place.X = paragraph.Wrap.X[static_cast<size_t>(offset)];
  }
  return place;
}

int32_t TCustomMemo::PositionInLine(int32_t ALine, int32_t X, bool& AAtLineEnd) {
  const TShownLine line = ShownLine(ALine);
  // A paragraph's boundaries are taken whole, then narrowed to this row, so the caret cannot land
  // inside a character made of several units.
  const std::vector<int32_t> boundaries = Boundaries(*line.Paragraph);
  int32_t result = line.Last;
  // Left of a character's middle is before it, right of it after it.
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    if (boundaries[i] < line.First || boundaries[i + 1] > line.Last) continue;
    // Doubling X avoids halving the sum. For a character from 10 to 18, X 13 gives 26 < 28 and
    // lands before it; X 14 goes on to the next. Past the last middle, the row's end stands.
    if (2 * X < line.XOf(boundaries[i]) + line.XOf(boundaries[i + 1])) {
      result = boundaries[i];
      break;
    }
  }
  // The end of a wrapped row and the start of the next are the same position. Without this flag a
  // click at the right end would show the caret one row lower.
  AAtLineEnd = line.Wrapped && result == line.Last;
  return line.Paragraph->Start + result;
}

int32_t TCustomMemo::LineAt(int32_t Y) {
  // With FTopLine 5, rows 16 high and 5 that fit, Y -1 gives 5 and Y 85 gives 9, though the tenth
  // row shows in part. The result can pass the last row of a short text; ShownLine clamps that.
  return std::clamp(FTopLine + FloorDiv(Y, LineHeight()), FTopLine, FTopLine + VisibleLineCount() - 1);
}

// ---- The lines as they show ----

int32_t TCustomMemo::LineHeight() {
  EnsureLayout();
  return FLineHeight;
}

int32_t TCustomMemo::VisualLineCount() {
  EnsureLayout();
  const TParagraph& last = FParagraphs.back();
  return last.FirstLine + last.LineCount();
}

// A row cut off at the bottom does not count: a height of 89 with rows of 16 gives 5.
int32_t TCustomMemo::VisibleLineCount() { return std::max(1, ClientHeight() / LineHeight()); }

int32_t TCustomMemo::MaxTopLine() { return std::max(0, VisualLineCount() - VisibleLineCount()); }

void TCustomMemo::SetTopLine(int32_t AValue) { ScrollTo(AValue); }

int32_t TCustomMemo::VisualLineOf(int32_t APosition) {
  const TPlace place = PlaceOf(APosition, false);
  return FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
}

// Y is negative for rows above the first shown and passes the client height for rows below the
// last.
TPoint TCustomMemo::PositionToPoint(int32_t APosition) {
  const TPlace place = PlaceOf(APosition, false);
  return TPoint(place.X, (FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line - FTopLine) * FLineHeight);
}

int32_t TCustomMemo::PointToPosition(const TPoint& P) {
  bool atLineEnd = false;
  return PositionInLine(LineAt(P.Y), P.X, atLineEnd);
}

// ---- Changes, the caret and scrolling ----

void TCustomMemo::ModelChanged(bool AChanged) {
  if (AChanged) {
    // The change is told in old offsets, so both paragraphs must be found before any Start moves.
    // Take "ab", "cd" and "ef" joined by CR LF, with 4 units at 1 replaced by 1: first is 0, last
    // is 1, delta -3 and end 4 + 2 - 3 = 3, the new first paragraph being 3 long. The third
    // paragraph's Start goes from 8 to 5.
    const TEditChange& change = Model().LastChange();
    const int32_t first = ParagraphOf(change.Start);
    const int32_t last = ParagraphOf(change.Start + change.Removed);
    const int32_t delta = change.Inserted - change.Removed;
    const TParagraph& lastParagraph = FParagraphs[static_cast<size_t>(last)];
    const int32_t end = lastParagraph.Start + lastParagraph.Length + delta;
    for (size_t i = static_cast<size_t>(last) + 1; i < FParagraphs.size(); ++i) FParagraphs[i].Start += delta;
    WrapParagraphs(first, last, FParagraphs[static_cast<size_t>(first)].Start, end);
  }
  // The line end and the column hold while the caret stays where they were set.
  if (AChanged || Model().Caret() != FPlacedCaret) {
    FCaretAtLineEnd = false;
    FGoalX = -1;
  }
  // A text that has become shorter can leave the first row shown too far down, even with the caret
  // in view.
  if (FTopLine > MaxTopLine()) ScrollTo(MaxTopLine());
  ScrollToCaret();
  UpdateCaret();
  UpdateScrollInfo();
  Invalidate();
  // Announced last, when paragraphs, scrolling and caret agree, because a handler may read the
  // memo or change it again.
  if (!AChanged) return;
  Change();
  Notify(EN_CHANGE);
}

void TCustomMemo::MoveCaretTo(int32_t APosition, bool AExtend, bool AAtLineEnd, bool AKeepColumn) {
  EditModel().SetCaret(APosition, AExtend);
  // Read back from the model, which decides where the caret really stands. It has to be set before
  // ModelChanged, which would otherwise take the move for a foreign one and drop the line end and
  // the column.
  FPlacedCaret = Model().Caret();
  FCaretAtLineEnd = AAtLineEnd;
  if (!AKeepColumn) FGoalX = -1;
  ModelChanged(false);
}

// Scrolls as little as needed: with rows 2 to 6 shown, a caret on row 9 makes 9 - 5 + 1 = 5 the
// first. A caret already in view moves nothing.
void TCustomMemo::ScrollToCaret() {
  const TPlace place = PlaceOf(Model().Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  if (line < FTopLine)
    ScrollTo(line);
  else if (line >= FTopLine + VisibleLineCount())
    ScrollTo(line - VisibleLineCount() + 1);
}

void TCustomMemo::ScrollTo(int32_t ALine) {
  const int32_t line = std::clamp(ALine, 0, MaxTopLine());
  // No move, no EN_VSCROLL. This also lets callers ask for rows beyond either end without
  // checking.
  if (line == FTopLine) return;
  FTopLine = line;
  Invalidate();
  UpdateCaret();
  UpdateScrollInfo();
  Notify(EN_VSCROLL);
}

void TCustomMemo::UpdateScrollInfo() {
  if (!HandleAllocated()) return;
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    // The range includes nMax, and a bar's last position is nMax - nPage + 1: 12 rows with 5 that
    // fit give 11 - 5 + 1 = 7, the same as MaxTopLine.
    info.nMax = VisualLineCount() - 1;
    info.nPage = static_cast<uint32_t>(VisibleLineCount());
    info.nPos = FTopLine;
    SetScrollInfo(Handle(), SB_VERT, info, true);
  }
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    // The lines wrap at the width: the page is all there is.
    info.nMax = std::max(0, ClientWidth() - 1);
    info.nPage = static_cast<uint32_t>(std::max(0, ClientWidth()));
    info.nPos = 0;
    SetScrollInfo(Handle(), SB_HORZ, info, true);
  }
}

void TCustomMemo::ScrollByWheel(int32_t ADirection) {
  // Stays 3 if the system's setting cannot be read.
  uint32_t lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ScrollTo(FTopLine + ADirection * static_cast<int32_t>(lines));
}

// X is held inside the client area, as a row's end may lie beyond the wrap width. The call is to
// the system's SetCaretPos; unqualified, the name would mean the memo's own.
void TCustomMemo::UpdateCaret() {
  if (!HasCaret()) return;
  const TPlace place = PlaceOf(Model().Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  ::SetCaretPos(std::min(place.X, ClientWidth() - CaretWidth()), (line - FTopLine) * FLineHeight);
}

void TCustomMemo::Notify(uint32_t ACode) {
  if (!HandleAllocated()) return;
  // The identifier sent is 0, so the parent tells its memos apart by the handle in LParam.
  if (HWND parent = ::GetParent(Handle()))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(0, static_cast<int32_t>(ACode)), reinterpret_cast<LPARAM>(Handle()));
}

void TCustomMemo::ScrollMessage(int32_t ABar, uint32_t ACode, int32_t AThumb) {
  // Lines wrap at the width: nothing scrolls sideways.
  if (ABar != SB_VERT) return;
  // The cases below may step past either end, as ScrollTo clamps.
  const int32_t page = VisibleLineCount();
  switch (ACode) {
    case SB_LINEUP: ScrollTo(FTopLine - 1); break;
    case SB_LINEDOWN: ScrollTo(FTopLine + 1); break;
    case SB_PAGEUP: ScrollTo(FTopLine - page); break;
    case SB_PAGEDOWN: ScrollTo(FTopLine + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The high word holds 16 bits: a longer range's thumb stands in the scroll information.
      ScrollTo(VisualLineCount() > 0xFFFF && HandleAllocated() ? GetScrollPos(Handle(), SB_VERT) : AThumb);
      break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(MaxTopLine()); break;
    default: break;
  }
}

// ---- Painting and size ----

void TCustomMemo::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  EnsureLayout();
  // Assign overwrites the colour, so the grey of a disabled memo is set after it.
  canvas->Font()->Assign(Font());
  if (!Enabled()) canvas->Font()->SetColor(GrayTextColor());
  canvas->Brush()->SetStyle(bsClear);
  const std::u16string_view text = Model().EditText();
  const int32_t height = FLineHeight;
  // The paragraphs on the screen, each drawn whole (DrawText shapes it once) and clipped.
  const size_t firstShown = static_cast<size_t>(ParagraphOfLine(FTopLine));
  size_t lastShown = firstShown;
  const auto top = [&](const TParagraph& P) { return (P.FirstLine - FTopLine) * height; };
  const auto draw = [&](HDC ADC, size_t AIndex) {
    TParagraph& paragraph = FParagraphs[AIndex];
    TRect R(0, top(paragraph), FLayoutWidth, top(paragraph) + paragraph.LineCount() * height);
    const std::u16string_view part = text.substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length));
    if (!paragraph.Shaped) {
      paragraph.Shaped = std::make_unique<TTextParagraph>();
      paragraph.Shaped->Layout(MeasureDC(), part, FLayoutWidth);
    }
    if (!paragraph.Shaped->Draw(ADC, R)) DrawText(ADC, part, R, kWrapFormat);
  };
  HDC dc = canvas->Handle();
  for (size_t i = firstShown; i < FParagraphs.size() && top(FParagraphs[i]) < client.Bottom; ++i) {
    draw(dc, i);
    lastShown = i;
  }
  // The shaping is kept for the paragraphs shown and a page of them on either side.
  const size_t margin = lastShown - firstShown + 1;
  for (size_t i = 0; i < FParagraphs.size(); ++i)
    if (i + margin < firstShown || i > lastShown + margin) FParagraphs[i].Shaped.reset();
  if (!SelectionShown()) return;
  // The selected part of each line over the highlight, drawn again clipped to it, so that its
  // glyphs stand where the others do. A selected line break shows as a small block.
  TEXTMETRIC metrics;
  GetTextMetrics(MeasureDC(), metrics);
  const int32_t breakWidth = std::max(2, metrics.tmAveCharWidth / 2);
  HRGN selected = CreateRectRgn(0, 0, 0, 0);
  TScopeExit freed([selected] { DeleteObject(selected); });
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clHighlight);
  for (size_t i = firstShown; i <= lastShown; ++i) {
    const TParagraph& paragraph = FParagraphs[i];
    // Both ends are relative to the paragraph and may lie outside it. With "abc" and its break
    // selected from 1 to 5, to is 5 here and 0 in the next paragraph, which is then skipped.
    const int32_t from = Model().SelStart() - paragraph.Start;
    const int32_t to = Model().SelEnd() - paragraph.Start;
    if (to <= 0 || from > paragraph.Length) continue;
    for (int32_t line = 0; line < paragraph.LineCount(); ++line) {
      const bool wrapped = line + 1 < paragraph.LineCount();
      const int32_t first = paragraph.Wrap.Starts[static_cast<size_t>(line)];
      const int32_t last = wrapped ? paragraph.Wrap.Starts[static_cast<size_t>(line) + 1] : paragraph.Length;
      // A selection that starts at a wrap belongs to the next row. On the paragraph's last row,
      // one that starts at the end still counts, since it holds the break.
      if (to <= first || from > last || (from == last && wrapped)) continue;
      const int32_t left = from <= first ? 0 : paragraph.Wrap.X[static_cast<size_t>(from)];
      int32_t right = 0;
      if (wrapped)
        right = to >= last ? paragraph.Wrap.EndX[static_cast<size_t>(line)] : paragraph.Wrap.X[static_cast<size_t>(to)];
      else
        right = to > last ? paragraph.Wrap.X[static_cast<size_t>(last)] + breakWidth
                          : paragraph.Wrap.X[static_cast<size_t>(to)];
      const int32_t y = top(paragraph) + line * height;
      const TRect R(left, y, std::min(right, client.Right), y + height);
      if (R.IsEmpty()) continue;
      canvas->FillRect(R);
      HRGN part = CreateRectRgnIndirect(R);
      CombineRgn(selected, selected, part, RGN_OR);
      // The combined region holds its own copy of the area, so each row's region is freed at once.
      DeleteObject(part);
    }
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clHighlightText);
  dc = canvas->Handle();
  // The clip has to be undone after drawing. RGN_AND only narrows what the DC already allowed.
  const int32_t saved = SaveDC(dc);
  ExtSelectClipRgn(dc, selected, RGN_AND);
  for (size_t i = firstShown; i <= lastShown; ++i) draw(dc, i);
  RestoreDC(dc, saved);
}

// A new width can change the number of rows, which MaxTopLine finds by wrapping again. The caret
// and the bars are updated even when ScrollTo has nothing to do, because the page may have
// changed.
void TCustomMemo::Resize() {
  if (FTopLine > MaxTopLine()) ScrollTo(MaxTopLine());
  UpdateCaret();
  UpdateScrollInfo();
  TCustomEditControl::Resize();
}

void TCustomMemo::CreateParams(TCreateParams& AParams) {
  TCustomEditControl::CreateParams(AParams);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) AParams.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) AParams.Style |= WS_HSCROLL;
}

void TCustomMemo::CreateWnd() {
  TCustomEditControl::CreateWnd();
  UpdateScrollInfo();
}

void TCustomMemo::CMTextChanged(TMessage& AMessage) {
  TCustomEditControl::CMTextChanged(AMessage);
  // The model takes the text assigned (breaks as CR LF), the caret at its start and the first line
  // shown.
  const bool changed = EditModel().SetText(TControl::Text());
  // Cleared by hand, since ModelChanged keeps both when the text is the same and the caret has not
  // moved.
  FGoalX = -1;
  FCaretAtLineEnd = false;
  const int32_t top = FTopLine;
  // Set directly, as ScrollTo would count the rows of the old paragraphs. EN_VSCROLL therefore has
  // to be sent separately, once ModelChanged has taken in the new text.
  FTopLine = 0;
  ModelChanged(changed);
  if (top != 0) Notify(EN_VSCROLL);
}

void TCustomMemo::CMFontChanged(TMessage& AMessage) {
  TCustomEditControl::CMFontChanged(AMessage);
  // Must come before the caret is made again, because its height comes from LineHeight, which
  // would return the old font's.
  FLayoutValid = false;
  if (HasCaret()) {
    // A caret of the new font's height.
    FocusLost();
    FocusGained(true);
  }
  ModelChanged(false);
}


// The rows scroll only if the inherited handling has not taken the turn; either way it is reported
// as handled.
bool TCustomMemo::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  if (!TCustomEditControl::DoMouseWheelDown(AShift, AMousePos)) ScrollByWheel(1);
  return true;
}

bool TCustomMemo::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  if (!TCustomEditControl::DoMouseWheelUp(AShift, AMousePos)) ScrollByWheel(-1);
  return true;
}

// ---- The window's own handling ----

void TCustomMemo::DefaultHandler(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case CM_WANTSPECIALKEY:
      // Enter types a line break; a read-only memo leaves it to the form's default button.
      AMessage.Result = AMessage.WParam == VK_RETURN && !ReadOnly() ? 1 : 0;
      return;
    case WM_VSCROLL:
    case WM_HSCROLL:
      ScrollMessage(AMessage.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, AMessage.WParam & 0xFFFF,
                    static_cast<int32_t>((AMessage.WParam >> 16) & 0xFFFF));
      return;
    default: TCustomEditControl::DefaultHandler(AMessage);
  }
}

bool TCustomMemo::KeyPressed(uint16_t AKey, TShiftState AShift) {
  const bool shift = AShift.Contains(ssShift);
  // Ctrl with Alt is how AltGr arrives, so it does not count as Ctrl.
  const bool ctrl = AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
  switch (AKey) {
    case VK_UP: MoveVertically(-1, shift); return true;
    case VK_DOWN: MoveVertically(1, shift); return true;
    case VK_PRIOR:
    case VK_NEXT: {
      // The page moves, and the caret with it by as many lines.
      const int32_t lines = AKey == VK_NEXT ? VisibleLineCount() : -VisibleLineCount();
      // Scrolling first keeps the caret on the same row of the screen. Near the end the page stops
      // sooner: of 12 rows with 5 shown from 5, Page Down goes to 7 while a caret on row 6 goes on
      // to 11.
      ScrollTo(FTopLine + lines);
      MoveVertically(lines, shift);
      return true;
    }
    case VK_HOME:
    case VK_END: {
      if (ctrl) {
        MoveCaretTo(AKey == VK_HOME ? 0 : Model().Length(), shift);
        return true;
      }
      // The line-end flag counts here: a caret shown at the end of a wrapped row takes Home to
      // that row's start, not the next one's. End sets the flag again when the row wraps.
      const TPlace place = PlaceOf(Model().Caret(), FCaretAtLineEnd);
      const TShownLine line = ShownLine(FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line);
      if (AKey == VK_HOME)
        MoveCaretTo(line.Paragraph->Start + line.First, shift);
      else
        MoveCaretTo(line.Paragraph->Start + line.Last, shift, line.Wrapped);
      return true;
    }
    default: return false;
  }
}

void TCustomMemo::MoveVertically(int32_t ALines, bool AExtend) {
  const TPlace place = PlaceOf(Model().Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  const int32_t target = std::clamp(line + ALines, 0, VisualLineCount() - 1);
  // Taken on the first step and kept over shorter rows: from X 120, a row 40 wide puts the caret
  // at 40, and the next long row brings it back to about 120.
  if (FGoalX < 0) FGoalX = place.X;
  if (target == line) return;
  bool atLineEnd = false;
  const int32_t position = PositionInLine(target, FGoalX, atLineEnd);
  MoveCaretTo(position, AExtend, atLineEnd, true);
}

void TCustomMemo::CaretToPoint(const TPoint& P, bool AExtend) {
  bool atLineEnd = false;
  MoveCaretTo(PositionInLine(LineAt(P.Y), P.X, atLineEnd), AExtend, atLineEnd);
}

// Takes the character under the point, not the nearest boundary: with edges at 10, 18 and 26, X 17
// gives the one starting at 10, where PositionInLine would give the boundary at 18. An empty
// paragraph gives its start.
int32_t TCustomMemo::CharacterAtPoint(const TPoint& P) {
  const TShownLine line = ShownLine(FTopLine + FloorDiv(P.Y, LineHeight()));
  const std::vector<int32_t> boundaries = Boundaries(*line.Paragraph);
  // The character whose right edge is the first right of X; right of the line's end, its last.
  int32_t result = line.First;
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    if (boundaries[i] < line.First || boundaries[i + 1] > line.Last) continue;
    result = boundaries[i];
    if (P.X < line.XOf(boundaries[i + 1])) break;
  }
  return line.Paragraph->Start + result;
}

// Only the height counts: with rows wrapped at the width, a drag to the side has nothing to scroll
// to.
bool TCustomMemo::BeyondEdge(const TPoint& P) { return P.Y < 0 || P.Y >= ClientHeight(); }

// One row a call. Scrolling comes first, so that LineAt, which holds the pointer to the rows
// shown, extends the selection onto the row just brought into view.
void TCustomMemo::DragScroll(const TPoint& P) {
  if (P.Y < 0)
    ScrollTo(FTopLine - 1);
  else if (P.Y >= ClientHeight())
    ScrollTo(FTopLine + 1);
  CaretToPoint(P, true);
}
