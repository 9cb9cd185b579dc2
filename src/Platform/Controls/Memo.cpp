#include "Platform/Controls/Memo.h"

#include <algorithm>
#include <climits>

#include "Platform/Classes/List.h"
#include "Platform/Controls/EditCommands.h"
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
    return static_cast<int32_t>(paragraphs.size()) - (paragraphs.back().Length == 0 ? 1 : 0);
  }
  UnicodeString Get(int32_t AIndex) const override {
    Check(AIndex, Count() - 1);
    const TCustomMemo::TParagraph& paragraph = FMemo->FParagraphs[static_cast<size_t>(AIndex)];
    return FMemo->FModel.EditText().substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length));
  }
  void Put(int32_t AIndex, std::u16string_view S) override {
    Check(AIndex, Count() - 1);
    const TCustomMemo::TParagraph& paragraph = FMemo->FParagraphs[static_cast<size_t>(AIndex)];
    Replace(paragraph.Start, paragraph.Length, S);
  }
  // Before a line's start, with a break after; after the last line, with a break before it.
  void Insert(int32_t AIndex, std::u16string_view S) override {
    Check(AIndex, Count());
    const auto& paragraphs = FMemo->FParagraphs;
    if (AIndex < static_cast<int32_t>(paragraphs.size()))
      Replace(paragraphs[static_cast<size_t>(AIndex)].Start, 0, UnicodeString(S) + u"\r\n");
    else
      Replace(FMemo->FModel.Length(), 0, u"\r\n" + UnicodeString(S));
  }
  // The line with the break after it.
  void Delete(int32_t AIndex) override {
    Check(AIndex, Count() - 1);
    const auto& paragraphs = FMemo->FParagraphs;
    const int32_t start = paragraphs[static_cast<size_t>(AIndex)].Start;
    const int32_t end = static_cast<size_t>(AIndex) + 1 < paragraphs.size()
                            ? paragraphs[static_cast<size_t>(AIndex) + 1].Start
                            : FMemo->FModel.Length();
    Replace(start, end - start, u"");
  }
  void Clear() override { FMemo->Clear(); }
  // The memo's text as it stands.
  UnicodeString Text() const override { return FMemo->FModel.EditText(); }
  void SetText(std::u16string_view AText) override { FMemo->SetText(UnicodeString(AText)); }

 private:
  static void Check(int32_t AIndex, int32_t ALast) {
    if (AIndex < 0 || AIndex > ALast) ListIndexError(AIndex);
  }
  void Replace(int32_t AStart, int32_t ALength, std::u16string_view S) {
    FMemo->FGoalX = -1;
    FMemo->FCaretAtLineEnd = false;
    FMemo->ModelChanged(FMemo->FModel.ReplaceRange(AStart, ALength, S));
  }

  TCustomMemo* FMemo;
};

ZRL_IMPLEMENT_CLASS(TMemoStrings)
ZRL_IMPLEMENT_CLASS(TCustomMemo)
ZRL_IMPLEMENT_CLASS(TMemo)

namespace {

// The timer that goes on scrolling while a drag holds the pointer above or below the memo.
constexpr uintptr_t kDragScrollTimer = 1;
constexpr uint32_t kDragScrollInterval = 100;
constexpr uint32_t kWrapFormat = DT_WORDBREAK | DT_NOPREFIX;
// An edit that leaves no more paragraphs than this (typing, Enter, joining two lines) keeps their
// shaping for the repaint that follows; a paste of many lines does not hold them all.
constexpr size_t kKeptShaped = 4;

TPoint PointOf(LPARAM ALParam) { return TPoint(GET_X_LPARAM(ALParam), GET_Y_LPARAM(ALParam)); }

// Rounds toward minus infinity, so that the rows above the memo count from -1.
int32_t FloorDiv(int32_t A, int32_t B) { return A >= 0 ? A / B : -((-A + B - 1) / B); }

}  // namespace

void TMemo::PublishProperties(TClassPublisher<TMemo>& P) {
  P.Property(u"HideSelection", &TMemo::HideSelection, &TMemo::SetHideSelection).Default(true);
  P.Property(u"Lines", &TMemo::Lines, &TMemo::SetLines);
  P.Property(u"MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  P.Property(u"ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  P.Property(u"ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  P.Event<TNotifyEvent>(u"OnChange");
  P.Event<TKeyEvent>(u"OnKeyDown");
  P.Event<TKeyPressEvent>(u"OnKeyPress");
  P.Event<TKeyEvent>(u"OnKeyUp");
  P.Event<TNotifyEvent>(u"OnEnter");
  P.Event<TNotifyEvent>(u"OnExit");
}

// ==== TCustomMemo ====

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomControl(AOwner) {
  FModel.SetMultiLine(true);
  FParagraphs.emplace_back();
  FLines = MakeOwned<TMemoStrings>(this);
  SetControlStyle(ControlStyle() + csOpaque);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(Left(), Top(), 185, 89);
}

TCustomMemo::~TCustomMemo() {
  if (FMeasureDC) DeleteDC(FMeasureDC);
}

// ---- Properties ----

TStrings* TCustomMemo::Lines() const noexcept { return FLines.get(); }

void TCustomMemo::SetLines(TStrings* AValue) { FLines->Assign(AValue); }

void TCustomMemo::SetHideSelection(bool AValue) {
  if (FHideSelection == AValue) return;
  FHideSelection = AValue;
  Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  if (!HandleAllocated()) return;
  if (AValue == ssNone || AValue == ssVertical) ShowScrollBar(Handle(), SB_HORZ, false);
  if (AValue == ssNone || AValue == ssHorizontal) ShowScrollBar(Handle(), SB_VERT, false);
  UpdateScrollInfo();
}

// ---- Selection and editing ----

void TCustomMemo::SetSelStart(int32_t AValue) { MoveCaretTo(AValue, false); }

void TCustomMemo::SetSelLength(int32_t AValue) {
  const int32_t start = FModel.SelStart();
  FModel.SetSelection(start, start + std::clamp(AValue, 0, FModel.Length() - start));
  FGoalX = -1;
  FCaretAtLineEnd = false;
  ModelChanged(false);
}

void TCustomMemo::SetSelText(std::u16string_view AValue) {
  FGoalX = -1;
  FCaretAtLineEnd = false;
  ModelChanged(FModel.ReplaceSelection(AValue));
}

TPoint TCustomMemo::CaretPos() {
  const int32_t index = ParagraphOf(FModel.Caret());
  return TPoint(FModel.Caret() - FParagraphs[static_cast<size_t>(index)].Start, index);
}

void TCustomMemo::SetCaretPos(const TPoint& AValue) {
  const TParagraph& paragraph =
      FParagraphs[static_cast<size_t>(std::clamp<int32_t>(AValue.Y, 0, static_cast<int32_t>(FParagraphs.size()) - 1))];
  MoveCaretTo(paragraph.Start + std::clamp(AValue.X, 0, paragraph.Length), false);
}

void TCustomMemo::SelectAll() {
  FModel.SelectAll();
  FGoalX = -1;
  FCaretAtLineEnd = false;
  ModelChanged(false);
}

void TCustomMemo::ClearSelection() { ExecuteCommand(ecDelete); }

void TCustomMemo::Clear() { SetText(UnicodeString()); }

void TCustomMemo::CopyToClipboard() { ExecuteCommand(ecCopy); }

void TCustomMemo::CutToClipboard() { ExecuteCommand(ecCut); }

void TCustomMemo::PasteFromClipboard() { ExecuteCommand(ecPaste); }

void TCustomMemo::Undo() { ExecuteCommand(ecUndo); }

bool TCustomMemo::CommandEnabled(TEditCommand ACommand) const { return EditCommandEnabled(FModel, ACommand, true); }

void TCustomMemo::ExecuteCommand(TEditCommand ACommand) {
  FGoalX = -1;
  FCaretAtLineEnd = false;
  ModelChanged(RunEditCommand(FModel, ACommand, true));
}

void TCustomMemo::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

TColor TCustomMemo::GrayTextColor() { return clGrayText; }

// ---- The paragraphs and their lines ----

HDC TCustomMemo::MeasureDC() {
  if (!FMeasureDC) FMeasureDC = CreateCompatibleDC(nullptr);
  SelectObject(FMeasureDC, Font()->Handle());
  return FMeasureDC;
}

int32_t TCustomMemo::CaretWidth() const { return std::max(1, CurrentPPI() / 96); }

// The caret at a line's end stays inside the memo.
int32_t TCustomMemo::WrapWidth() const { return std::max(1, ClientWidth() - CaretWidth()); }

void TCustomMemo::EnsureLayout() {
  if (!FLayoutValid || FLayoutWidth != WrapWidth()) Relayout();
}

void TCustomMemo::Relayout() {
  HDC dc = MeasureDC();
  TEXTMETRIC metrics;
  GetTextMetrics(dc, metrics);
  FLineHeight = std::max(1, metrics.tmHeight);
  FLayoutWidth = WrapWidth();
  FLayoutValid = true;
  const UnicodeString& text = FModel.EditText();
  int32_t line = 0;
  for (TParagraph& paragraph : FParagraphs) {
    paragraph.Shaped.reset();
    WrapText(dc, std::u16string_view(text).substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length)),
             FLayoutWidth, paragraph.Wrap);
    paragraph.FirstLine = line;
    line += paragraph.LineCount();
  }
}

void TCustomMemo::WrapParagraphs(int32_t AFirst, int32_t ALast, int32_t AStart, int32_t AEnd) {
  const std::u16string_view text = FModel.EditText();
  std::vector<TParagraph> made;
  for (int32_t start = AStart;;) {
    const size_t found = text.substr(0, static_cast<size_t>(AEnd)).find(u"\r\n", static_cast<size_t>(start));
    const int32_t end = found == std::u16string_view::npos ? AEnd : static_cast<int32_t>(found);
    TParagraph& paragraph = made.emplace_back();
    paragraph.Start = start;
    paragraph.Length = end - start;
    if (end == AEnd) break;
    start = end + 2;
  }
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
  int32_t line = AFirst > 0 ? FParagraphs[static_cast<size_t>(AFirst) - 1].FirstLine +
                                  FParagraphs[static_cast<size_t>(AFirst) - 1].LineCount()
                            : 0;
  for (size_t i = static_cast<size_t>(AFirst); i < FParagraphs.size(); ++i) {
    FParagraphs[i].FirstLine = line;
    line += FParagraphs[i].LineCount();
  }
}

int32_t TCustomMemo::ParagraphOf(int32_t APosition) const {
  const auto after = std::upper_bound(FParagraphs.begin(), FParagraphs.end(), APosition,
                                      [](int32_t APos, const TParagraph& P) { return APos < P.Start; });
  return std::max<int32_t>(0, static_cast<int32_t>(after - FParagraphs.begin()) - 1);
}

int32_t TCustomMemo::ParagraphOfLine(int32_t ALine) const {
  const auto after = std::upper_bound(FParagraphs.begin(), FParagraphs.end(), ALine,
                                      [](int32_t L, const TParagraph& P) { return L < P.FirstLine; });
  return std::max<int32_t>(0, static_cast<int32_t>(after - FParagraphs.begin()) - 1);
}

TCustomMemo::TPlace TCustomMemo::PlaceOf(int32_t APosition, bool AAtLineEnd) {
  EnsureLayout();
  TPlace place;
  place.Paragraph = ParagraphOf(APosition);
  const TParagraph& paragraph = FParagraphs[static_cast<size_t>(place.Paragraph)];
  const int32_t offset = std::clamp(APosition - paragraph.Start, 0, paragraph.Length);
  const std::vector<int32_t>& starts = paragraph.Wrap.Starts;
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
  EnsureLayout();
  const int32_t line = std::clamp(ALine, 0, VisualLineCount() - 1);
  const TParagraph& paragraph = FParagraphs[static_cast<size_t>(ParagraphOfLine(line))];
  const int32_t index = line - paragraph.FirstLine;
  const bool wrapped = index + 1 < paragraph.LineCount();
  const int32_t first = paragraph.Wrap.Starts[static_cast<size_t>(index)];
  const int32_t last = wrapped ? paragraph.Wrap.Starts[static_cast<size_t>(index) + 1] : paragraph.Length;
  // Where a position stands on this line: the line's end where the next line starts.
  const auto xOf = [&](int32_t AOffset) {
    return AOffset == last && wrapped ? paragraph.Wrap.EndX[static_cast<size_t>(index)]
                                      : paragraph.Wrap.X[static_cast<size_t>(AOffset)];
  };
  const std::vector<int32_t> boundaries = TextBreaks(
      std::u16string_view(FModel.EditText()).substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length)),
      TTextBreakKind::Character);
  int32_t result = last;
  // Left of a character's middle is before it, right of it after it.
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    if (boundaries[i] < first || boundaries[i + 1] > last) continue;
    if (2 * X < xOf(boundaries[i]) + xOf(boundaries[i + 1])) {
      result = boundaries[i];
      break;
    }
  }
  AAtLineEnd = wrapped && result == last;
  return paragraph.Start + result;
}

int32_t TCustomMemo::CharacterAt(int32_t ALine, int32_t X) {
  EnsureLayout();
  const int32_t line = std::clamp(ALine, 0, VisualLineCount() - 1);
  const TParagraph& paragraph = FParagraphs[static_cast<size_t>(ParagraphOfLine(line))];
  const int32_t index = line - paragraph.FirstLine;
  const bool wrapped = index + 1 < paragraph.LineCount();
  const int32_t first = paragraph.Wrap.Starts[static_cast<size_t>(index)];
  const int32_t last = wrapped ? paragraph.Wrap.Starts[static_cast<size_t>(index) + 1] : paragraph.Length;
  const std::vector<int32_t> boundaries = TextBreaks(
      std::u16string_view(FModel.EditText()).substr(static_cast<size_t>(paragraph.Start), static_cast<size_t>(paragraph.Length)),
      TTextBreakKind::Character);
  int32_t result = first;
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    if (boundaries[i] < first || boundaries[i + 1] > last) continue;
    result = boundaries[i];
    const int32_t right = boundaries[i + 1] == last && wrapped ? paragraph.Wrap.EndX[static_cast<size_t>(index)]
                                                               : paragraph.Wrap.X[static_cast<size_t>(boundaries[i + 1])];
    if (X < right) break;
  }
  return paragraph.Start + result;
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

int32_t TCustomMemo::VisibleLineCount() { return std::max(1, ClientHeight() / LineHeight()); }

int32_t TCustomMemo::MaxTopLine() { return std::max(0, VisualLineCount() - VisibleLineCount()); }

void TCustomMemo::SetTopLine(int32_t AValue) { ScrollTo(AValue); }

int32_t TCustomMemo::VisualLineOf(int32_t APosition) {
  const TPlace place = PlaceOf(APosition, false);
  return FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
}

TPoint TCustomMemo::PositionToPoint(int32_t APosition) {
  const TPlace place = PlaceOf(APosition, false);
  return TPoint(place.X, (FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line - FTopLine) * FLineHeight);
}

int32_t TCustomMemo::LineAt(int32_t Y) {
  return std::clamp(FTopLine + FloorDiv(Y, LineHeight()), FTopLine, FTopLine + VisibleLineCount() - 1);
}

int32_t TCustomMemo::PointToPosition(const TPoint& P) {
  bool atLineEnd = false;
  return PositionInLine(LineAt(P.Y), P.X, atLineEnd);
}

bool TCustomMemo::SelectionShown() { return FModel.HasSelection() && (!FHideSelection || Focused()); }

// ---- Changes, the caret and scrolling ----

void TCustomMemo::ModelChanged(bool AChanged) {
  if (AChanged) {
    const TEditChange& change = FModel.LastChange();
    const int32_t first = ParagraphOf(change.Start);
    const int32_t last = ParagraphOf(change.Start + change.Removed);
    const int32_t delta = change.Inserted - change.Removed;
    const TParagraph& lastParagraph = FParagraphs[static_cast<size_t>(last)];
    const int32_t end = lastParagraph.Start + lastParagraph.Length + delta;
    for (size_t i = static_cast<size_t>(last) + 1; i < FParagraphs.size(); ++i) FParagraphs[i].Start += delta;
    WrapParagraphs(first, last, FParagraphs[static_cast<size_t>(first)].Start, end);
  }
  if (FTopLine > MaxTopLine()) ScrollTo(MaxTopLine());
  ScrollToCaret();
  UpdateCaret();
  UpdateScrollInfo();
  Invalidate();
  if (!AChanged) return;
  Change();
  Notify(EN_CHANGE);
}

void TCustomMemo::MoveCaretTo(int32_t APosition, bool AExtend, bool AAtLineEnd, bool AKeepColumn) {
  FModel.SetCaret(APosition, AExtend);
  FCaretAtLineEnd = AAtLineEnd;
  if (!AKeepColumn) FGoalX = -1;
  ModelChanged(false);
}

void TCustomMemo::ScrollToCaret() {
  const TPlace place = PlaceOf(FModel.Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  if (line < FTopLine)
    ScrollTo(line);
  else if (line >= FTopLine + VisibleLineCount())
    ScrollTo(line - VisibleLineCount() + 1);
}

void TCustomMemo::ScrollTo(int32_t ALine) {
  const int32_t line = std::clamp(ALine, 0, MaxTopLine());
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

void TCustomMemo::UpdateCaret() {
  if (!FHasCaret) return;
  const TPlace place = PlaceOf(FModel.Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  ::SetCaretPos(std::min(place.X, ClientWidth() - CaretWidth()), (line - FTopLine) * FLineHeight);
}

void TCustomMemo::Notify(uint32_t ACode) {
  if (!HandleAllocated()) return;
  if (HWND parent = ::GetParent(Handle()))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(0, static_cast<int32_t>(ACode)), reinterpret_cast<LPARAM>(Handle()));
}

void TCustomMemo::ScrollMessage(int32_t ABar, uint32_t ACode, int32_t AThumb) {
  // Lines wrap at the width: nothing scrolls sideways.
  if (ABar != SB_VERT) return;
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
  canvas->Font()->Assign(Font());
  if (!Enabled()) canvas->Font()->SetColor(GrayTextColor());
  canvas->Brush()->SetStyle(bsClear);
  const std::u16string_view text = FModel.EditText();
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
    const int32_t from = FModel.SelStart() - paragraph.Start;
    const int32_t to = FModel.SelEnd() - paragraph.Start;
    if (to <= 0 || from > paragraph.Length) continue;
    for (int32_t line = 0; line < paragraph.LineCount(); ++line) {
      const bool wrapped = line + 1 < paragraph.LineCount();
      const int32_t first = paragraph.Wrap.Starts[static_cast<size_t>(line)];
      const int32_t last = wrapped ? paragraph.Wrap.Starts[static_cast<size_t>(line) + 1] : paragraph.Length;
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
      DeleteObject(part);
    }
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clHighlightText);
  dc = canvas->Handle();
  const int32_t saved = SaveDC(dc);
  ExtSelectClipRgn(dc, selected, RGN_AND);
  for (size_t i = firstShown; i <= lastShown; ++i) draw(dc, i);
  RestoreDC(dc, saved);
}

void TCustomMemo::Resize() {
  if (FTopLine > MaxTopLine()) ScrollTo(MaxTopLine());
  UpdateCaret();
  UpdateScrollInfo();
  TCustomControl::Resize();
}

void TCustomMemo::CreateParams(TCreateParams& AParams) {
  TCustomControl::CreateParams(AParams);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) AParams.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) AParams.Style |= WS_HSCROLL;
}

void TCustomMemo::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollInfo();
}

void TCustomMemo::CMTextChanged(TMessage& AMessage) {
  TCustomControl::CMTextChanged(AMessage);
  // The model takes the text assigned (breaks as CR LF), the caret at its start and the first line
  // shown.
  const bool changed = FModel.SetText(TControl::Text());
  FGoalX = -1;
  FCaretAtLineEnd = false;
  const int32_t top = FTopLine;
  FTopLine = 0;
  ModelChanged(changed);
  if (top != 0) Notify(EN_VSCROLL);
}

void TCustomMemo::CMFontChanged(TMessage& AMessage) {
  TCustomControl::CMFontChanged(AMessage);
  FLayoutValid = false;
  if (FHasCaret) {
    FocusLost();
    FocusGained();
  }
  ModelChanged(false);
}

void TCustomMemo::CMEnabledChanged(TMessage& AMessage) {
  TCustomControl::CMEnabledChanged(AMessage);
  Invalidate();
}

bool TCustomMemo::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  if (TCustomControl::DoMouseWheelDown(AShift, AMousePos)) return true;
  uint32_t lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ScrollTo(FTopLine + static_cast<int32_t>(lines));
  return true;
}

bool TCustomMemo::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  if (TCustomControl::DoMouseWheelUp(AShift, AMousePos)) return true;
  uint32_t lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ScrollTo(FTopLine - static_cast<int32_t>(lines));
  return true;
}

// ---- The window's own handling ----

void TCustomMemo::DefaultHandler(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_GETDLGCODE: AMessage.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_GETTEXTLENGTH: AMessage.Result = FModel.Length(); return;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(AMessage.LParam);
      AMessage.Result = 0;
      if (!buffer || AMessage.WParam == 0) return;
      const size_t count = std::min<size_t>(FModel.EditText().size(), AMessage.WParam - 1);
      std::copy_n(FModel.EditText().data(), count, buffer);
      buffer[count] = 0;
      AMessage.Result = static_cast<LRESULT>(count);
      return;
    }
    case CM_WANTSPECIALKEY:
      // Enter types a line break; a read-only memo leaves it to the form's default button.
      AMessage.Result = AMessage.WParam == VK_RETURN && !ReadOnly() ? 1 : 0;
      return;
    case WM_SETCURSOR:
      if ((AMessage.LParam & 0xFFFF) == HTCLIENT && reinterpret_cast<HWND>(AMessage.WParam) == Handle()) {
        ::SetCursor(LoadCursor(IDC_IBEAM));
        AMessage.Result = 1;
        return;
      }
      break;
    case WM_KEYDOWN:
      if (KeyPressed(static_cast<uint16_t>(AMessage.WParam), KeyDataToShiftState(AMessage.LParam))) return;
      break;
    case WM_CHAR: CharTyped(static_cast<char16_t>(AMessage.WParam)); return;
    case WM_SETFOCUS:
      TCustomControl::DefaultHandler(AMessage);
      FocusGained();
      return;
    case WM_KILLFOCUS:
      TCustomControl::DefaultHandler(AMessage);
      FocusLost();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MousePressed(PointOf(AMessage.LParam), AMessage.Msg == WM_LBUTTONDBLCLK, KeysToShiftState(AMessage.WParam));
      return;
    case WM_MOUSEMOVE:
      if (FDragging) MouseDragged(PointOf(AMessage.LParam));
      return;
    case WM_LBUTTONUP: EndDrag(); return;
    case WM_CAPTURECHANGED: EndDrag(); break;
    case WM_TIMER:
      if (AMessage.WParam == kDragScrollTimer) {
        DragScrollTick();
        return;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
      ScrollMessage(AMessage.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, AMessage.WParam & 0xFFFF,
                    static_cast<int32_t>((AMessage.WParam >> 16) & 0xFFFF));
      return;
    default: break;
  }
  TCustomControl::DefaultHandler(AMessage);
}

bool TCustomMemo::KeyPressed(uint16_t AKey, TShiftState AShift) {
  const bool shift = AShift.Contains(ssShift);
  // Ctrl alone: AltGr comes as Ctrl+Alt and is a character, not a command.
  const bool ctrl = AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
  TEditCommand command;
  if (EditCommandOfKey(AKey, AShift, command)) {
    ExecuteCommand(command);
    return true;
  }
  const auto move = [&](TEditCaretMove AMove) {
    FModel.MoveCaret(AMove, shift);
    MoveCaretTo(FModel.Caret(), shift);
  };
  switch (AKey) {
    case VK_LEFT: move(ctrl ? ecmWordLeft : ecmCharLeft); return true;
    case VK_RIGHT: move(ctrl ? ecmWordRight : ecmCharRight); return true;
    case VK_UP: MoveVertically(-1, shift); return true;
    case VK_DOWN: MoveVertically(1, shift); return true;
    case VK_PRIOR:
    case VK_NEXT: {
      // The page moves, and the caret with it by as many lines.
      const int32_t lines = AKey == VK_NEXT ? VisibleLineCount() : -VisibleLineCount();
      ScrollTo(FTopLine + lines);
      MoveVertically(lines, shift);
      return true;
    }
    case VK_HOME:
    case VK_END: {
      if (ctrl) {
        MoveCaretTo(AKey == VK_HOME ? 0 : FModel.Length(), shift);
        return true;
      }
      const TPlace place = PlaceOf(FModel.Caret(), FCaretAtLineEnd);
      const TParagraph& paragraph = FParagraphs[static_cast<size_t>(place.Paragraph)];
      const bool wrapped = place.Line + 1 < paragraph.LineCount();
      if (AKey == VK_HOME)
        MoveCaretTo(paragraph.Start + paragraph.Wrap.Starts[static_cast<size_t>(place.Line)], shift);
      else if (wrapped)
        MoveCaretTo(paragraph.Start + paragraph.Wrap.Starts[static_cast<size_t>(place.Line) + 1], shift, true);
      else
        MoveCaretTo(paragraph.Start + paragraph.Length, shift);
      return true;
    }
    case VK_DELETE:
      FGoalX = -1;
      FCaretAtLineEnd = false;
      ModelChanged(FModel.DeleteForward());
      return true;
    default: return false;
  }
}

void TCustomMemo::MoveVertically(int32_t ALines, bool AExtend) {
  const TPlace place = PlaceOf(FModel.Caret(), FCaretAtLineEnd);
  const int32_t line = FParagraphs[static_cast<size_t>(place.Paragraph)].FirstLine + place.Line;
  const int32_t target = std::clamp(line + ALines, 0, VisualLineCount() - 1);
  if (FGoalX < 0) FGoalX = place.X;
  if (target == line) return;
  bool atLineEnd = false;
  const int32_t position = PositionInLine(target, FGoalX, atLineEnd);
  MoveCaretTo(position, AExtend, atLineEnd, true);
}

void TCustomMemo::CharTyped(char16_t AChar) {
  FGoalX = -1;
  FCaretAtLineEnd = false;
  if (AChar == 8)
    ModelChanged(FModel.DeleteBackward());
  else
    ModelChanged(FModel.TypeCharacter(AChar));
}

void TCustomMemo::MousePressed(const TPoint& P, bool ADouble, TShiftState AShift) {
  if (!Focused() && CanFocus()) SetFocus();
  const int32_t line = FTopLine + FloorDiv(P.Y, LineHeight());
  if (ADouble) {
    const auto [start, end] = FModel.WordAt(CharacterAt(line, P.X));
    FModel.SetSelection(start, end);
    MoveCaretTo(end, true);
    return;
  }
  bool atLineEnd = false;
  const int32_t position = PositionInLine(line, P.X, atLineEnd);
  MoveCaretTo(position, AShift.Contains(ssShift), atLineEnd);
  FDragging = MouseCapture();
}

void TCustomMemo::MouseDragged(const TPoint& P) {
  bool atLineEnd = false;
  MoveCaretTo(PositionInLine(LineAt(P.Y), P.X, atLineEnd), true, atLineEnd);
  if (P.Y < 0 || P.Y >= ClientHeight())
    SetTimer(Handle(), kDragScrollTimer, kDragScrollInterval);
  else
    KillTimer(Handle(), kDragScrollTimer);
}

void TCustomMemo::DragScrollTick() {
  TPoint p;
  if (!FDragging || !GetCursorPos(p)) {
    KillTimer(Handle(), kDragScrollTimer);
    return;
  }
  p = ScreenToClient(p);
  if (p.Y < 0)
    ScrollTo(FTopLine - 1);
  else if (p.Y >= ClientHeight())
    ScrollTo(FTopLine + 1);
  MouseDragged(p);
}

void TCustomMemo::EndDrag() {
  if (!FDragging) return;
  FDragging = false;
  if (HandleAllocated()) KillTimer(Handle(), kDragScrollTimer);
}

void TCustomMemo::FocusGained() {
  FHasCaret = CreateCaret(Handle(), nullptr, CaretWidth(), LineHeight());
  UpdateCaret();
  Invalidate();
  if (FHasCaret) ShowCaret(Handle());
}

void TCustomMemo::FocusLost() {
  EndDrag();
  if (FHasCaret) {
    FHasCaret = false;
    DestroyCaret();
  }
  Invalidate();
}
