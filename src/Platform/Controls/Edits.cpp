/*
 * Shows an edit model's text on one line and turns focus, keys and the mouse into calls on that
 * model. Whatever moves the caret or alters the text through the model ends in ModelChanged, which
 * brings the control's text, scroll offset, caret and picture back in step. A text set by the
 * program arrives the other way, through CMTextChanged, and FSyncingText keeps the two paths from
 * calling each other. Measurements are made on demand and kept in FLayout until its Valid flag is
 * cleared.
 */
#include "Platform/Controls/Edits.h"

#include <algorithm>
#include <climits>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/TextBreaks.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TCustomEdit)
ZRL_IMPLEMENT_CLASS(TCustomMaskEdit)
ZRL_IMPLEMENT_CLASS(TEdit)

void TEdit::PublishProperties(TClassPublisher<TEdit>& P) {
  // The defaults of Alignment, AutoSelect and PasswordChar repeat the field initialisers, and that
  // of AutoSize repeats the constructor; change them together.
  P.Property(u"Alignment", &TEdit::Alignment, &TEdit::SetAlignment).Default(taLeftJustify);
  P.Property(u"AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
  P.Property(u"AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize).Default(true);
  P.Property(u"HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(true);
  P.Property(u"MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  P.Property(u"PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(char16_t(0));
  P.Property(u"ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  P.Property(u"Text", &TEdit::Text, &TEdit::SetText);
  P.Property(u"TextHint", &TEdit::TextHint, &TEdit::SetTextHint);
  P.Event<TNotifyEvent>(u"OnChange");
  P.Event<TKeyEvent>(u"OnKeyDown");
  P.Event<TKeyPressEvent>(u"OnKeyPress");
  P.Event<TKeyEvent>(u"OnKeyUp");
  P.Event<TNotifyEvent>(u"OnEnter");
  P.Event<TNotifyEvent>(u"OnExit");
}

// ==== TCustomEdit ====

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomEditControl(AOwner) {
  SetBounds(Left(), Top(), 121, 21);
  SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() = default;

// ---- Properties ----

void TCustomEdit::SetAlignment(TAlignment AValue) {
  // Alignment enters only through TextOrigin, which is worked out at each call, so the measured
  // layout stays valid.
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  ModelChanged(false);
}

void TCustomEdit::SetPasswordChar(char16_t AValue) {
  if (FPasswordChar == AValue) return;
  FPasswordChar = AValue;
  FLayout.Valid = false;
  ModelChanged(false);
}

void TCustomEdit::SetTextHint(const UnicodeString& AValue) {
  if (FTextHint == AValue) return;
  FTextHint = AValue;
  Invalidate();
}

void TCustomEdit::SetModelMask(std::u16string_view AMask) {
  // A new mask can change the edit text while Text stays equal, so the layout is dropped in either
  // case, but the text is synced and announced only when it differs.
  EditModel().SetMask(AMask);
  FLayout.Valid = false;
  ModelChanged(Model().Text() != Text());
}

// ---- Geometry ----

const TCustomEdit::TLayout& TCustomEdit::Layout() {
  if (FLayout.Valid) return FLayout;
  const UnicodeString& text = Model().EditText();
  const auto length = static_cast<int32_t>(text.size());
  // The old boundaries belong to the old text, so they are dropped before the password branch asks
  // for new ones.
  FLayout.BoundariesValid = false;
  // A password shows one character per character of the text: position i stands after as many
  // of them as characters begin before it.
  std::vector<int32_t> shownAt(static_cast<size_t>(length) + 1);
  if (FPasswordChar) {
    Boundaries();
    // There is one boundary more than there are characters; the subtraction relies on the list
    // holding at least the 0.
    FLayout.Shown.assign(FLayout.Boundaries.size() - 1, FPasswordChar);
    size_t started = 0;
    // For "a", a surrogate pair and "b" the boundaries are 0, 1, 3, 4 and shownAt becomes 0, 1, 2,
    // 2, 3: the inside of the pair counts the pair as begun.
    for (int32_t i = 0; i <= length; ++i) {
      while (started < FLayout.Boundaries.size() - 1 && FLayout.Boundaries[started] < i) ++started;
      shownAt[static_cast<size_t>(i)] = static_cast<int32_t>(started);
    }
  } else {
    FLayout.Shown = text;
    for (int32_t i = 0; i <= length; ++i) shownAt[static_cast<size_t>(i)] = i;
  }
  HDC dc = MeasureDC();
  // Each extent is the running width up to and including its unit, so extents 7, 13, 20 give X =
  // 0, 7, 13, 20 for an unmasked text.
  std::vector<int32_t> extents(FLayout.Shown.size());
  TSize size;
  GetTextExtentExPoint(dc, FLayout.Shown, INT_MAX, nullptr, extents.data(), size);
  TEXTMETRIC metrics;
  GetTextMetrics(dc, metrics);
  FLayout.X.resize(static_cast<size_t>(length) + 1);
  for (int32_t i = 0; i <= length; ++i) {
    const int32_t shown = shownAt[static_cast<size_t>(i)];
    FLayout.X[static_cast<size_t>(i)] = shown == 0 ? 0 : extents[static_cast<size_t>(shown - 1)];
  }
  FLayout.Width = size.cx;
  FLayout.Height = metrics.tmHeight;
  FLayout.Valid = true;
  return FLayout;
}

// The flag is cleared by Layout, not by whoever changes the text, so call Layout first: otherwise
// the boundaries of the previous text may come back.
const std::vector<int32_t>& TCustomEdit::Boundaries() {
  if (!FLayout.BoundariesValid) {
    FLayout.Boundaries = TextBreaks(Model().EditText(), TTextBreakKind::Character);
    FLayout.BoundariesValid = true;
  }
  return FLayout.Boundaries;
}

int32_t TCustomEdit::TextHeight() { return Layout().Height; }

int32_t TCustomEdit::TextOrigin() {
  // Room for the caret is set aside so that it still fits after the last character. With a client
  // width of 100, a text of 40 and a caret of 1 the room is 59: centred text starts at 29,
  // right-aligned at 59.
  const int32_t room = ClientWidth() - Layout().Width - CaretWidth();
  if (room <= 0) return -FScrollX;
  switch (FAlignment) {
    case taCenter: return room / 2;
    case taRightJustify: return room;
    default: return 0;
  }
}

int32_t TCustomEdit::PositionToX(int32_t APosition) {
  const int32_t at = std::clamp(APosition, 0, Model().Length());
  return TextOrigin() + Layout().X[static_cast<size_t>(at)];
}

int32_t TCustomEdit::XToPosition(int32_t X) {
  const TLayout& layout = Layout();
  const std::vector<int32_t>& boundaries = Boundaries();
  const int32_t x = X - TextOrigin();
  // Left of a character's middle is before it, right of it after it.
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const int32_t left = layout.X[static_cast<size_t>(boundaries[i])];
    const int32_t right = layout.X[static_cast<size_t>(boundaries[i + 1])];
    // Doubling x avoids halving an odd sum: for a character from 10 to 20, x = 14 gives 28 < 30,
    // before it, and x = 15 gives the next boundary.
    if (2 * x < left + right) return boundaries[i];
  }
  return Model().Length();
}

void TCustomEdit::ScrollToCaret() {
  const TLayout& layout = Layout();
  const int32_t width = ClientWidth() - CaretWidth();
  if (layout.Width <= width) {
    FScrollX = 0;
    return;
  }
  const int32_t caret = layout.X[static_cast<size_t>(Model().Caret())];
  // The offset moves just far enough to show the caret: with 99 visible and the caret at 150, an
  // offset of 0 becomes 51. The clamp then closes the gap a shortened text would leave at the
  // right.
  if (caret - FScrollX < 0) FScrollX = caret;
  if (caret - FScrollX > width) FScrollX = caret - width;
  FScrollX = std::clamp(FScrollX, 0, layout.Width - width);
}

void TCustomEdit::UpdateCaret() {
  if (!HasCaret()) return;
  SetCaretPos(std::min(PositionToX(Model().Caret()), ClientWidth() - CaretWidth()), 0);
}

void TCustomEdit::ModelChanged(bool ATextChanged) {
  if (ATextChanged) {
    FLayout.Valid = false;
    // SetText raises CM_TEXTCHANGED; without the flag CMTextChanged would assign the text to the
    // model again, sending the caret to 0 and losing the undo. The guard ends with this block, so
    // a text set by an OnChange handler is taken as new.
    FSyncingText = true;
    TScopeExit synced([this] { FSyncingText = false; });
    SetText(Model().Text());
  }
  ScrollToCaret();
  UpdateCaret();
  Invalidate();
  // Announced last, when a handler that asks for positions finds layout, scroll and caret up to
  // date.
  if (ATextChanged) Change();
}

// ---- Painting and size ----

bool TCustomEdit::CanAutoSize(int32_t& /*ANewWidth*/, int32_t& ANewHeight) {
  ANewHeight = TextHeight();
  return true;
}

void TCustomEdit::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  const TLayout& layout = Layout();
  if (Model().Length() == 0 && !Focused() && !FTextHint.empty()) {
    canvas->Font()->SetColor(GrayTextColor());
    canvas->TextRect(client, TextOrigin(), 0, FTextHint);
    return;
  }
  const int32_t origin = TextOrigin();
  if (!Enabled()) canvas->Font()->SetColor(GrayTextColor());
  canvas->TextRect(client, origin, 0, layout.Shown);
  if (!SelectionShown()) return;
  // The selected part again over the highlight, clipped to it, so that its glyphs stand where
  // the others do.
  const TRect selected(std::max(client.Left, PositionToX(Model().SelStart())), client.Top,
                       std::min(client.Right, PositionToX(Model().SelEnd())), client.Bottom);
  // Empty when the selection is scrolled wholly out of view.
  if (selected.IsEmpty()) return;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clHighlight);
  canvas->FillRect(selected);
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(clHighlightText);
  canvas->TextRect(selected, origin, 0, layout.Shown);
}

void TCustomEdit::Resize() {
  ScrollToCaret();
  UpdateCaret();
  TCustomControl::Resize();
}

void TCustomEdit::CMTextChanged(TMessage& AMessage) {
  TCustomEditControl::CMTextChanged(AMessage);
  if (FSyncingText) return;
  EditModel().SetText(Text());
  FLayout.Valid = false;
  FScrollX = 0;
  // The model may have altered the text, by its mask or by replacing lone surrogates; the control
  // then takes the model's version, under the flag so as not to come back here.
  if (Model().Text() != Text()) {
    FSyncingText = true;
    TScopeExit synced([this] { FSyncingText = false; });
    SetText(Model().Text());
  }
  ScrollToCaret();
  UpdateCaret();
  Invalidate();
  Change();
}

void TCustomEdit::CMFontChanged(TMessage& AMessage) {
  TCustomEditControl::CMFontChanged(AMessage);
  // Must precede AdjustSize, since CanAutoSize takes the height from the layout.
  FLayout.Valid = false;
  AdjustSize();
  if (HasCaret()) {
    // A caret of the new font's height, and no selection made anew.
    FocusLost();
    FocusGained(true);
  }
  ModelChanged(false);
}

// ---- Keys and the mouse ----

bool TCustomEdit::KeyPressed(uint16_t AKey, TShiftState AShift) {
  if (AKey != VK_HOME && AKey != VK_END) return false;
  EditModel().MoveCaret(AKey == VK_HOME ? ecmHome : ecmEnd, AShift.Contains(ssShift));
  ModelChanged(false);
  return true;
}

void TCustomEdit::CaretToPoint(const TPoint& P, bool AExtend) {
  EditModel().SetCaret(XToPosition(P.X), AExtend);
  ModelChanged(false);
}

int32_t TCustomEdit::CharacterAtPoint(const TPoint& P) {
  // The character under the pointer, not the boundary nearest it.
  const TLayout& layout = Layout();
  const std::vector<int32_t>& boundaries = Boundaries();
  const int32_t x = P.X - TextOrigin();
  for (size_t i = 0; i + 1 < boundaries.size(); ++i)
    if (x < layout.X[static_cast<size_t>(boundaries[i + 1])]) return boundaries[i];
  return Model().Length();
}

bool TCustomEdit::BeyondEdge(const TPoint& P) { return P.X < 0 || P.X >= ClientWidth(); }

void TCustomEdit::DragScroll(const TPoint& P) {
  if (P.X < 0)
    EditModel().MoveCaret(ecmCharLeft, true);
  else if (P.X >= ClientWidth())
    EditModel().MoveCaret(ecmCharRight, true);
  // The move alone scrolls nothing; ScrollToCaret, called from here, brings the new caret position
  // into view.
  ModelChanged(false);
}

int32_t TCustomEdit::CaretHeight() { return std::min(TextHeight(), std::max(ClientHeight(), 1)); }

void TCustomEdit::FocusGained(bool AByMouse) {
  if (FAutoSelect && !AByMouse) EditModel().SelectAll();
  TCustomEditControl::FocusGained(AByMouse);
}

// ==== TCustomMaskEdit ====

void TCustomMaskEdit::SetEditMask(const UnicodeString& AValue) {
  if (AValue == EditMask()) return;
  SetModelMask(AValue);
}
