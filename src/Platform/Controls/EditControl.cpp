/*
 * Feeds window messages and the program's calls to the text model and lets the concrete control
 * follow through ModelChanged. Keys try the shared commands first, then the movement keys, then
 * the control's own KeyPressed. ModelChanged is called even when the text stayed the same, because
 * the caret or the selection may have moved; its argument tells the two apart. FDragging holds
 * from a press to EndDrag, which also stops the scroll timer, and FHasCaret from FocusGained to
 * FocusLost.
 */
#include "Platform/Controls/EditControl.h"

#include <algorithm>

#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TCustomEditControl)

namespace {

// The timer that goes on scrolling while a drag holds the pointer beyond an edge.
constexpr uintptr_t kDragScrollTimer = 1;
constexpr uint32_t kDragScrollInterval = 100;

}  // namespace

TCustomEditControl::TCustomEditControl(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + csOpaque);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
}

TCustomEditControl::~TCustomEditControl() {
  if (FMeasureDC) DeleteDC(FMeasureDC);
}

// ---- Properties ----

void TCustomEditControl::SetHideSelection(bool AValue) {
  if (FHideSelection == AValue) return;
  FHideSelection = AValue;
  Invalidate();
}

// ---- Selection and editing ----

void TCustomEditControl::SetSelStart(int32_t AValue) {
  FModel.SetSelection(AValue, AValue);
  ModelChanged(false);
}

void TCustomEditControl::SetSelLength(int32_t AValue) {
  const int32_t start = FModel.SelStart();
  // Clamped to what follows the start: with 10 units and a start of 4, a length of 20 becomes 6
  // and selects 4 to 10, the caret at the end.
  FModel.SetSelection(start, start + std::clamp(AValue, 0, FModel.Length() - start));
  ModelChanged(false);
}

void TCustomEditControl::SetSelText(std::u16string_view AValue) { ModelChanged(FModel.ReplaceSelection(AValue)); }

void TCustomEditControl::SelectAll() { ExecuteCommand(ecSelectAll); }

void TCustomEditControl::ClearSelection() { ExecuteCommand(ecDelete); }

void TCustomEditControl::CopyToClipboard() { ExecuteCommand(ecCopy); }

void TCustomEditControl::CutToClipboard() { ExecuteCommand(ecCut); }

void TCustomEditControl::PasteFromClipboard() { ExecuteCommand(ecPaste); }

void TCustomEditControl::Undo() { ExecuteCommand(ecUndo); }

bool TCustomEditControl::CommandEnabled(TEditCommand ACommand) const {
  return EditCommandEnabled(FModel, ACommand, CanCopy());
}

void TCustomEditControl::ExecuteCommand(TEditCommand ACommand) {
  ModelChanged(RunEditCommand(FModel, ACommand, CanCopy()));
}

void TCustomEditControl::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

TColor TCustomEditControl::GrayTextColor() { return clGrayText; }

// ---- Measuring, the caret and the selection ----

HDC TCustomEditControl::MeasureDC() {
  // Made on first use and kept until the destructor deletes it. The font is selected on every
  // call, so a changed font counts from the next measurement.
  if (!FMeasureDC) FMeasureDC = CreateCompatibleDC(nullptr);
  SelectObject(FMeasureDC, Font()->Handle());
  return FMeasureDC;
}

// Whole division: 96 and 144 PPI give 1 pixel, 192 gives 2, and below 96 the 0 is raised to 1.
int32_t TCustomEditControl::CaretWidth() const { return std::max(1, CurrentPPI() / 96); }

bool TCustomEditControl::SelectionShown() { return FModel.HasSelection() && (!FHideSelection || Focused()); }

void TCustomEditControl::FocusGained(bool /*AByMouse*/) {
  FHasCaret = CreateCaret(Handle(), nullptr, CaretWidth(), CaretHeight());
  // CreateCaret leaves the caret hidden, so the control can follow the model before ShowCaret
  // brings the caret into view.
  ModelChanged(false);
  if (FHasCaret) ShowCaret(Handle());
}

void TCustomEditControl::FocusLost() {
  EndDrag();
  if (FHasCaret) {
    FHasCaret = false;
    DestroyCaret();
  }
  Invalidate();
}

void TCustomEditControl::CMEnabledChanged(TMessage& AMessage) {
  TCustomControl::CMEnabledChanged(AMessage);
  Invalidate();
}

// ---- The window's own handling ----

void TCustomEditControl::DefaultHandler(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_GETDLGCODE: AMessage.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETCURSOR:
      // Only over the client area of this very window, so borders and child windows keep their own
      // pointers.
      if ((AMessage.LParam & 0xFFFF) == HTCLIENT && reinterpret_cast<HWND>(AMessage.WParam) == Handle()) {
        ::SetCursor(LoadCursor(IDC_IBEAM));
        AMessage.Result = 1;
        return;
      }
      break;
    case WM_KEYDOWN:
      if (SharedKeyPressed(static_cast<uint16_t>(AMessage.WParam), KeyDataToShiftState(AMessage.LParam))) return;
      break;
    case WM_CHAR: CharTyped(static_cast<char16_t>(AMessage.WParam)); return;
    case WM_SETFOCUS:
      TCustomControl::DefaultHandler(AMessage);
      FocusGained(FFocusByMouse);
      return;
    case WM_KILLFOCUS:
      TCustomControl::DefaultHandler(AMessage);
      FocusLost();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MousePressed(PointFromLParam(AMessage.LParam), AMessage.Msg == WM_LBUTTONDBLCLK, KeysToShiftState(AMessage.WParam));
      return;
    case WM_MOUSEMOVE:
      if (FDragging) MouseDragged(PointFromLParam(AMessage.LParam));
      return;
    case WM_LBUTTONUP: EndDrag(); return;
    case WM_CAPTURECHANGED: EndDrag(); break;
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

bool TCustomEditControl::SharedKeyPressed(uint16_t AKey, TShiftState AShift) {
  TEditCommand command;
  // Commands go first: Shift+Delete is a cut and must not reach the plain Delete below.
  if (EditCommandOfKey(AKey, AShift, command)) {
    ExecuteCommand(command);
    return true;
  }
  const bool shift = AShift.Contains(ssShift);
  // Ctrl alone: AltGr comes as Ctrl+Alt and is a character, not a command.
  const bool ctrl = AShift.Contains(ssCtrl) && !AShift.Contains(ssAlt);
  switch (AKey) {
    case VK_LEFT:
    case VK_RIGHT:
      FModel.MoveCaret(AKey == VK_LEFT ? (ctrl ? ecmWordLeft : ecmCharLeft) : (ctrl ? ecmWordRight : ecmCharRight),
                       shift);
      ModelChanged(false);
      return true;
    case VK_DELETE: ModelChanged(FModel.DeleteForward()); return true;
    case VK_INSERT: return true;
    default: return KeyPressed(AKey, AShift);
  }
}

void TCustomEditControl::CharTyped(char16_t AChar) {
  // 8 is Backspace. The control character that follows a Ctrl key, such as 3 after Ctrl+C, also
  // goes to TypeCharacter, which adds no text for it.
  ModelChanged(AChar == 8 ? FModel.DeleteBackward() : FModel.TypeCharacter(AChar));
}

void TCustomEditControl::MousePressed(const TPoint& P, bool ADouble, TShiftState AShift) {
  if (!Focused() && CanFocus()) {
    // SetFocus delivers WM_SETFOCUS before it returns, and the handler reads the flag there. The
    // focus comes before the caret is placed, so the press decides the final selection.
    FFocusByMouse = true;
    TScopeExit focused([this] { FFocusByMouse = false; });
    SetFocus();
  }
  if (ADouble) {
    const auto [start, end] = FModel.WordAt(CharacterAtPoint(P));
    FModel.SetSelection(start, end);
    ModelChanged(false);
    return;
  }
  CaretToPoint(P, AShift.Contains(ssShift));
  FDragging = MouseCapture();
}

void TCustomEditControl::MouseDragged(const TPoint& P) {
  CaretToPoint(P, true);
  // Setting the timer again under the same id replaces it, so repeated moves beyond the edge leave
  // one timer.
  if (BeyondEdge(P))
    SetTimer(Handle(), kDragScrollTimer, kDragScrollInterval);
  else
    KillTimer(Handle(), kDragScrollTimer);
}

void TCustomEditControl::DragScrollTick() {
  TPoint p;
  // A tick may still be queued when the drag ends; it then only stops the timer. The message
  // carries no pointer position, so the position is fetched here.
  if (!FDragging || !GetCursorPos(p)) {
    KillTimer(Handle(), kDragScrollTimer);
    return;
  }
  DragScroll(ScreenToClient(p));
}

void TCustomEditControl::EndDrag() {
  // Button up, lost capture and lost focus can each end the same drag; the later ones find nothing
  // to do.
  if (!FDragging) return;
  FDragging = false;
  if (HandleAllocated()) KillTimer(Handle(), kDragScrollTimer);
}
