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

namespace {

// The timer that goes on scrolling while a drag holds the pointer beyond an edge.
constexpr uintptr_t kDragScrollTimer = 1;
constexpr uint32_t kDragScrollInterval = 100;

TPoint PointOf(LPARAM ALParam) { return TPoint(GET_X_LPARAM(ALParam), GET_Y_LPARAM(ALParam)); }

}  // namespace

void TEdit::PublishProperties(TClassPublisher<TEdit>& P) {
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

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + csOpaque);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(Left(), Top(), 121, 21);
  SetAutoSize(true);
}

TCustomEdit::~TCustomEdit() {
  if (FMeasureDC) DeleteDC(FMeasureDC);
}

// ---- Properties ----

void TCustomEdit::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  ModelChanged(false);
}

void TCustomEdit::SetHideSelection(bool AValue) {
  if (FHideSelection == AValue) return;
  FHideSelection = AValue;
  Invalidate();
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
  FModel.SetMask(AMask);
  FLayout.Valid = false;
  ModelChanged(FModel.Text() != Text());
}

// ---- Selection and editing ----

void TCustomEdit::SetSelStart(int32_t AValue) {
  FModel.SetSelection(AValue, AValue);
  ModelChanged(false);
}

void TCustomEdit::SetSelLength(int32_t AValue) {
  const int32_t start = FModel.SelStart();
  FModel.SetSelection(start, start + std::clamp(AValue, 0, FModel.Length() - start));
  ModelChanged(false);
}

void TCustomEdit::SetSelText(std::u16string_view AValue) { ModelChanged(FModel.ReplaceSelection(AValue)); }

void TCustomEdit::SelectAll() {
  FModel.SelectAll();
  ModelChanged(false);
}

void TCustomEdit::ClearSelection() { ExecuteCommand(ecDelete); }

void TCustomEdit::CopyToClipboard() { ExecuteCommand(ecCopy); }

void TCustomEdit::CutToClipboard() { ExecuteCommand(ecCut); }

void TCustomEdit::PasteFromClipboard() { ExecuteCommand(ecPaste); }

void TCustomEdit::Undo() { ExecuteCommand(ecUndo); }

// A password's text can be neither copied nor cut.
bool TCustomEdit::CommandEnabled(TEditCommand ACommand) const {
  return EditCommandEnabled(FModel, ACommand, FPasswordChar == 0);
}

void TCustomEdit::ExecuteCommand(TEditCommand ACommand) {
  ModelChanged(RunEditCommand(FModel, ACommand, FPasswordChar == 0));
}

void TCustomEdit::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

TColor TCustomEdit::GrayTextColor() { return clGrayText; }

// ---- Geometry ----

HDC TCustomEdit::MeasureDC() {
  if (!FMeasureDC) FMeasureDC = CreateCompatibleDC(nullptr);
  SelectObject(FMeasureDC, Font()->Handle());
  return FMeasureDC;
}

const TCustomEdit::TLayout& TCustomEdit::Layout() {
  if (FLayout.Valid) return FLayout;
  const UnicodeString& text = FModel.EditText();
  const auto length = static_cast<int32_t>(text.size());
  FLayout.BoundariesValid = false;
  // A password shows one character per character of the text: position i stands after as many
  // of them as characters begin before it.
  std::vector<int32_t> shownAt(static_cast<size_t>(length) + 1);
  if (FPasswordChar) {
    Boundaries();
    FLayout.Shown.assign(FLayout.Boundaries.size() - 1, FPasswordChar);
    size_t started = 0;
    for (int32_t i = 0; i <= length; ++i) {
      while (started < FLayout.Boundaries.size() - 1 && FLayout.Boundaries[started] < i) ++started;
      shownAt[static_cast<size_t>(i)] = static_cast<int32_t>(started);
    }
  } else {
    FLayout.Shown = text;
    for (int32_t i = 0; i <= length; ++i) shownAt[static_cast<size_t>(i)] = i;
  }
  HDC dc = MeasureDC();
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

const std::vector<int32_t>& TCustomEdit::Boundaries() {
  if (!FLayout.BoundariesValid) {
    FLayout.Boundaries = TextBreaks(FModel.EditText(), TTextBreakKind::Character);
    FLayout.BoundariesValid = true;
  }
  return FLayout.Boundaries;
}

int32_t TCustomEdit::TextHeight() { return Layout().Height; }

int32_t TCustomEdit::CaretWidth() const { return std::max(1, CurrentPPI() / 96); }

int32_t TCustomEdit::TextOrigin() {
  const int32_t room = ClientWidth() - Layout().Width - CaretWidth();
  if (room <= 0) return -FScrollX;
  switch (FAlignment) {
    case taCenter: return room / 2;
    case taRightJustify: return room;
    default: return 0;
  }
}

int32_t TCustomEdit::PositionToX(int32_t APosition) {
  const int32_t at = std::clamp(APosition, 0, FModel.Length());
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
    if (2 * x < left + right) return boundaries[i];
  }
  return FModel.Length();
}

void TCustomEdit::ScrollToCaret() {
  const TLayout& layout = Layout();
  const int32_t width = ClientWidth() - CaretWidth();
  if (layout.Width <= width) {
    FScrollX = 0;
    return;
  }
  const int32_t caret = layout.X[static_cast<size_t>(FModel.Caret())];
  if (caret - FScrollX < 0) FScrollX = caret;
  if (caret - FScrollX > width) FScrollX = caret - width;
  FScrollX = std::clamp(FScrollX, 0, layout.Width - width);
}

bool TCustomEdit::SelectionShown() { return FModel.HasSelection() && (!FHideSelection || Focused()); }

void TCustomEdit::UpdateCaret() {
  if (!FHasCaret) return;
  SetCaretPos(std::min(PositionToX(FModel.Caret()), ClientWidth() - CaretWidth()), 0);
}

void TCustomEdit::ModelChanged(bool ATextChanged) {
  if (ATextChanged) {
    FLayout.Valid = false;
    FSyncingText = true;
    TScopeExit synced([this] { FSyncingText = false; });
    SetText(FModel.Text());
  }
  ScrollToCaret();
  UpdateCaret();
  Invalidate();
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
  if (FModel.Length() == 0 && !Focused() && !FTextHint.empty()) {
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
  const TRect selected(std::max(client.Left, PositionToX(FModel.SelStart())), client.Top,
                       std::min(client.Right, PositionToX(FModel.SelEnd())), client.Bottom);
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
  TCustomControl::CMTextChanged(AMessage);
  if (FSyncingText) return;
  FModel.SetText(Text());
  FLayout.Valid = false;
  FScrollX = 0;
  if (FModel.Text() != Text()) {
    FSyncingText = true;
    TScopeExit synced([this] { FSyncingText = false; });
    SetText(FModel.Text());
  }
  ScrollToCaret();
  UpdateCaret();
  Invalidate();
  Change();
}

void TCustomEdit::CMFontChanged(TMessage& AMessage) {
  TCustomControl::CMFontChanged(AMessage);
  FLayout.Valid = false;
  AdjustSize();
  if (FHasCaret) {
    FocusLost();
    FocusGained();
  }
  ModelChanged(false);
}

void TCustomEdit::CMEnabledChanged(TMessage& AMessage) {
  TCustomControl::CMEnabledChanged(AMessage);
  Invalidate();
}

// ---- The window's own handling ----

void TCustomEdit::DefaultHandler(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_GETDLGCODE: AMessage.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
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
      MousePressed(PointOf(AMessage.LParam), AMessage.Msg == WM_LBUTTONDBLCLK,
                   KeysToShiftState(AMessage.WParam));
      return;
    case WM_MOUSEMOVE:
      if (FDragging) MouseDragged(PointOf(AMessage.LParam));
      return;
    case WM_LBUTTONUP: EndDrag(); return;
    case WM_CAPTURECHANGED:
      EndDrag();
      break;
    case WM_TIMER:
      if (AMessage.WParam == kDragScrollTimer) {
        DragScrollTick();
        return;
      }
      break;
    default: break;
  }
  TCustomControl::DefaultHandler(AMessage);
}

bool TCustomEdit::KeyPressed(uint16_t AKey, TShiftState AShift) {
  const bool shift = AShift.Contains(ssShift);
  // Ctrl alone: AltGr comes as Ctrl+Alt and is a character, not a command.
  const bool ctrl = AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
  const auto move = [&](TEditCaretMove AMove) {
    FModel.MoveCaret(AMove, shift);
    ModelChanged(false);
  };
  TEditCommand command;
  if (EditCommandOfKey(AKey, AShift, command)) {
    ExecuteCommand(command);
    return true;
  }
  switch (AKey) {
    case VK_LEFT: move(ctrl ? ecmWordLeft : ecmCharLeft); return true;
    case VK_RIGHT: move(ctrl ? ecmWordRight : ecmCharRight); return true;
    case VK_HOME: move(ecmHome); return true;
    case VK_END: move(ecmEnd); return true;
    case VK_DELETE: ModelChanged(FModel.DeleteForward()); return true;
    case VK_INSERT: return true;
    default: return false;
  }
}

void TCustomEdit::CharTyped(char16_t AChar) {
  if (AChar == 8)
    ModelChanged(FModel.DeleteBackward());
  else
    ModelChanged(FModel.TypeCharacter(AChar));
}

void TCustomEdit::MousePressed(const TPoint& P, bool ADouble, TShiftState AShift) {
  if (!Focused() && CanFocus()) {
    FFocusByMouse = true;
    TScopeExit focused([this] { FFocusByMouse = false; });
    SetFocus();
  }
  if (ADouble) {
    // The character under the pointer, not the boundary nearest it.
    const TLayout& layout = Layout();
    const std::vector<int32_t>& boundaries = Boundaries();
    const int32_t x = P.X - TextOrigin();
    int32_t at = FModel.Length();
    for (size_t i = 0; i + 1 < boundaries.size(); ++i)
      if (x < layout.X[static_cast<size_t>(boundaries[i + 1])]) {
        at = boundaries[i];
        break;
      }
    const auto [start, end] = FModel.WordAt(at);
    FModel.SetSelection(start, end);
    ModelChanged(false);
    return;
  }
  FModel.SetCaret(XToPosition(P.X), AShift.Contains(ssShift));
  FDragging = MouseCapture();
  ModelChanged(false);
}

void TCustomEdit::MouseDragged(const TPoint& P) {
  FModel.SetCaret(XToPosition(P.X), true);
  ModelChanged(false);
  const bool outside = P.X < 0 || P.X >= ClientWidth();
  if (outside)
    SetTimer(Handle(), kDragScrollTimer, kDragScrollInterval);
  else
    KillTimer(Handle(), kDragScrollTimer);
}

void TCustomEdit::DragScrollTick() {
  TPoint p;
  if (!FDragging || !GetCursorPos(p)) {
    KillTimer(Handle(), kDragScrollTimer);
    return;
  }
  p = ScreenToClient(p);
  if (p.X < 0)
    FModel.MoveCaret(ecmCharLeft, true);
  else if (p.X >= ClientWidth())
    FModel.MoveCaret(ecmCharRight, true);
  ModelChanged(false);
}

void TCustomEdit::EndDrag() {
  if (!FDragging) return;
  FDragging = false;
  if (HandleAllocated()) KillTimer(Handle(), kDragScrollTimer);
}

void TCustomEdit::FocusGained() {
  FHasCaret = CreateCaret(Handle(), nullptr, CaretWidth(), std::min(TextHeight(), std::max(ClientHeight(), 1)));
  if (FAutoSelect && !FFocusByMouse) FModel.SelectAll();
  ModelChanged(false);
  if (FHasCaret) ShowCaret(Handle());
}

void TCustomEdit::FocusLost() {
  EndDrag();
  if (FHasCaret) {
    FHasCaret = false;
    DestroyCaret();
  }
  Invalidate();
}

// ==== TCustomMaskEdit ====

void TCustomMaskEdit::SetEditMask(const UnicodeString& AValue) {
  if (AValue == EditMask()) return;
  SetModelMask(AValue);
}
