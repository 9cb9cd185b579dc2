#include "Platform/Windows/Input.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

#include "Platform/System/Clock.h"
#include "Platform/System/Math.h"
#include "Platform/System/Waits.h"
#include "Platform/Windows/WindowLayer.h"

using namespace WindowLayer;

namespace {

constexpr uint32_t kDoubleClickTime = 500;
constexpr int32_t kDoubleClickSize = 4;  // a press within this square around the first makes a double click
constexpr int32_t kDragThreshold = 4;
constexpr int32_t kCursorSize = 32;
constexpr uint32_t kWheelLines = 3;
constexpr uint32_t kMenuShowDelay = 400;
constexpr uint32_t kCaretBlinkTime = 530;

TInputState& Input() { return Layer().Input; }
TWindowBackend* Backend() { return Layer().Backend; }

bool Down(const uint8_t* AKeys, int32_t AKey) { return AKey >= 0 && AKey < 256 && (AKeys[AKey] & 0x80) != 0; }

// The generic key a left or right one also holds down.
uint16_t GenericKey(uint16_t AKey) {
  switch (AKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return 0;
  }
}

// The left key of a generic one (the right one follows it).
uint16_t LeftKey(uint16_t AGeneric) {
  return AGeneric == VK_SHIFT ? VK_LSHIFT : AGeneric == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
}

// The left or right key a generic one in a key message stands for: the extended bit tells right.
uint16_t SidedKey(uint16_t AKey, LPARAM ALParam) {
  if (AKey != VK_SHIFT && AKey != VK_CONTROL && AKey != VK_MENU) return AKey;
  return static_cast<uint16_t>(LeftKey(AKey) + ((ALParam & (LPARAM(1) << 24)) != 0 ? 1 : 0));
}

void SetKey(uint8_t* AKeys, uint16_t AKey, bool ADown) {
  const auto set = [AKeys](uint16_t AIndex, bool ADownNow) {
    if (ADownNow && !(AKeys[AIndex] & 0x80)) AKeys[AIndex] ^= 0x01;  // toggles on each press
    AKeys[AIndex] = static_cast<uint8_t>(ADownNow ? (AKeys[AIndex] | 0x80) : (AKeys[AIndex] & ~0x80));
  };
  set(AKey & 0xFF, ADown);
  // The generic key is down while either side is.
  if (const uint16_t generic = GenericKey(AKey))
    set(generic, Down(AKeys, LeftKey(generic)) || Down(AKeys, LeftKey(generic) + 1));
}

WPARAM MouseKeys(const uint8_t* AKeys) {
  WPARAM keys = 0;
  if (Down(AKeys, VK_LBUTTON)) keys |= MK_LBUTTON;
  if (Down(AKeys, VK_RBUTTON)) keys |= MK_RBUTTON;
  if (Down(AKeys, VK_MBUTTON)) keys |= MK_MBUTTON;
  if (Down(AKeys, VK_SHIFT)) keys |= MK_SHIFT;
  if (Down(AKeys, VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

// The key state a drag reports: the mouse messages' flags and Alt.
uint32_t DragKeyState(const uint8_t* AKeys) {
  return static_cast<uint32_t>(MouseKeys(AKeys)) | (Down(AKeys, VK_MENU) ? 0x20u : 0u);
}

// Posts a message made from input and notes it: only those move GetKeyState when taken, not what a
// program posts itself. A key press carries the text it typed until TranslateMessage takes it.
void PostInput(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam, std::u16string_view AText = {}) {
  if (PostMessage(AWnd, AMsg, AWParam, ALParam))
    Input().Posted.push_back({{AWnd, AMsg, AWParam, ALParam}, UnicodeString(AText)});
}

bool IsMouseMessage(uint32_t AMsg) { return AMsg >= WM_MOUSEMOVE && AMsg <= WM_MOUSEHWHEEL; }
bool IsKeyMessage(uint32_t AMsg) { return AMsg >= WM_KEYDOWN && AMsg <= WM_SYSCHAR; }

bool Enabled(const TWindow* AWindow) { return !(AWindow->Style & WS_DISABLED); }
bool Visible(const TWindow* AWindow) { return (AWindow->Style & WS_VISIBLE) != 0; }

// The window's area on the screen within its window region.
bool ContainsScreenPoint(const TWindow* AWindow, const TPoint& APoint) {
  TRect r;
  if (!GetWindowRect(AWindow->Handle, r) || !r.Contains(APoint)) return false;
  TRegion shape;
  if (GetWindowRgn(AWindow->Handle, shape.Handle()) == RGN_ERROR) return true;
  return PtInRegion(shape.Handle(), APoint.X - r.Left, APoint.Y - r.Top);
}

struct THit {
  HWND Wnd = nullptr;
  LRESULT Code = HTNOWHERE;
};

// The deepest window under the point that does not answer HTTRANSPARENT, searching AWindow's
// children from the top and then AWindow itself. A disabled child and what it holds are passed
// over.
bool HitWindow(HWND AWnd, const TPoint& APoint, THit& AHit) {
  const TWindow* window = Find(AWnd);
  if (!window) return false;
  TPoint client = APoint;
  ScreenToClient(AWnd, client);
  if (window->Client.Contains(TPoint(client.X + window->Client.Left, client.Y + window->Client.Top))) {
    const std::vector<HWND> children = window->Children;
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      const TWindow* record = Find(*child);
      if (!record || !Visible(record) || !Enabled(record) || !ContainsScreenPoint(record, APoint)) continue;
      if (HitWindow(*child, APoint, AHit)) return true;
    }
  }
  if (!Find(AWnd)) return false;
  const LRESULT code = SendMessage(AWnd, WM_NCHITTEST, 0, MAKELPARAM(APoint.X, APoint.Y));
  if (code == HTTRANSPARENT || !Find(AWnd)) return false;
  AHit = {AWnd, code};
  return true;
}

// The window that takes the mouse at a screen point. A disabled top-level takes nothing and hides
// what lies beneath it.
THit HitTest(const TPoint& APoint) {
  const std::vector<HWND> tops = Layer().TopLevels;
  THit hit;
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
    const TWindow* window = Find(*top);
    if (!window || !Visible(window) || (window->Style & WS_MINIMIZE) || !ContainsScreenPoint(window, APoint))
      continue;
    if (!Enabled(window)) return {};
    if (HitWindow(*top, APoint, hit)) return hit;
  }
  return {};
}

// The program holds the pointer: for a capture, or for presses outside its windows.
bool PointerHeld() { return Input().Capture != nullptr || Input().OutsidePressWnd != nullptr; }

HWND RootOf(HWND AWnd) {
  TWindow* window = Find(AWnd);
  window = window ? TopLevelOf(window) : nullptr;
  return window ? window->Handle : nullptr;
}

// The top-level that holds the backend's focus for an active window: a popup's owner chain up to
// the first window that is no owned popup.
HWND BackendFocusOf(HWND AWnd) {
  const TWindow* window = Find(AWnd);
  while (window && (window->Style & WS_POPUP) && window->Owner) {
    const TWindow* owner = Find(window->Owner);
    if (!owner) break;
    window = owner;
  }
  return window ? window->Handle : nullptr;
}

void SendToTopLevels(uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  const std::vector<HWND> tops = Layer().TopLevels;
  for (HWND top : tops)
    if (Find(top)) SendMessage(top, AMsg, AWParam, ALParam);
}

// A form may take the activation (and its controls the focus) before it is shown.
bool CanActivate(const TWindow* AWindow) {
  return AWindow && AWindow->IsTopLevel() && Enabled(AWindow) && !(AWindow->ExStyle & WS_EX_NOACTIVATE);
}

// The topmost shown top-level owned by AWnd (directly or through other owned windows) that can take
// the activation: the modal dialog a disabled window waits for. nullptr: none.
HWND EnabledPopupOf(HWND AWnd) {
  const std::vector<HWND>& tops = Layer().TopLevels;
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
    const TWindow* window = Find(*top);
    if (!window || !CanActivate(window) || !Visible(window)) continue;
    for (const TWindow* owner = Find(window->Owner); owner; owner = Find(owner->Owner))
      if (owner->Handle == AWnd) return *top;
  }
  return nullptr;
}

// Moves the activation to ANew (nullptr: another program takes it). ATellBackend: the program
// decided it, so the window system is asked to follow; an activation the window system reported is
// a fact the layer follows without asking anything back (two requests in flight would cross).
void Activate(HWND ANew, WPARAM AHow, bool ATellBackend = true) {
  TInputState& in = Input();
  const HWND old = in.Active;
  if (old == ANew && (ANew || !in.AppActive)) {
    // Active here already, but the window system may not have come to it yet, or have moved on
    // in notices still to come: the program's request goes out again.
    if (TWindowBackend* backend = Backend(); backend && ANew && ATellBackend)
      backend->SetInputFocus(BackendFocusOf(ANew));
    return;
  }
  in.Active = ANew;
  // An Alt released in another window than it went down in enters no menu bar: the window manager
  // took the key that came between (Alt+F4 closed the window, Alt+Tab went elsewhere).
  in.AltAlone = false;
  if (old && Find(old)) {
    SendMessage(old, WM_NCACTIVATE, 0, reinterpret_cast<LPARAM>(ANew));
    if (Find(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(ANew));
  }
  if (in.Capture && RootOf(in.Capture) != ANew) SendMessage(in.Capture, WM_CANCELMODE, 0, 0);
  if (!ANew) {
    if (in.AppActive) {
      in.AppActive = false;
      SendToTopLevels(WM_ACTIVATEAPP, 0, 0);
    }
    if (in.Focus) SetFocus(nullptr);
    if (TWindowBackend* backend = Backend(); backend && ATellBackend) backend->SetInputFocus(nullptr);
    return;
  }
  if (!in.AppActive) {
    in.AppActive = true;
    SendToTopLevels(WM_ACTIVATEAPP, 1, 0);
  }
  if (in.Active != ANew || !Find(ANew)) return;  // a handler moved it on meanwhile
  if (TWindowBackend* backend = Backend(); backend && ATellBackend) backend->SetInputFocus(BackendFocusOf(ANew));
  SendMessage(ANew, WM_NCACTIVATE, 1, reinterpret_cast<LPARAM>(old));
  if (in.Active == ANew && Find(ANew)) SendMessage(ANew, WM_ACTIVATE, AHow, reinterpret_cast<LPARAM>(old));
}

// Sends WM_MOUSEACTIVATE for a press in a top-level that is not active and activates it as the
// answer says; true when the press is to be eaten.
bool ClickActivate(HWND AWnd, LRESULT AHitCode, uint32_t AMouseMsg) {
  const HWND top = RootOf(AWnd);
  if (!top || top == Input().Active) return false;
  const LRESULT answer = SendMessage(AWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                     MAKELPARAM(static_cast<int32_t>(AHitCode), static_cast<int32_t>(AMouseMsg)));
  const bool eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
  if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && CanActivate(Find(top))) Activate(top, WA_CLICKACTIVE);
  return eat;
}

// The messages of a button: down, up, double click; client ones, then non-client ones.
struct TButtonMessages {
  uint32_t Down, Up, Double, NCDown, NCUp, NCDouble;
  uint16_t Key;
};
const TButtonMessages& ButtonMessages(TPointerButton AButton) {
  static const TButtonMessages table[] = {
      {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, VK_LBUTTON},
      {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK, VK_RBUTTON},
      {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK, VK_MBUTTON},
  };
  return table[static_cast<int>(AButton)];
}

// A press that follows the last one on the same window and button soon enough and near enough. Soon
// enough by the window system's times of the two presses where it gave both: a loaded program reads
// a quick double click late, or two slow clicks at once.
bool IsDoubleClick(HWND AWnd, uint32_t AMsg, const TPoint& APoint, uint64_t ANow, std::optional<uint32_t> AEventTime) {
  TInputState& in = Input();
  const uint64_t elapsed = AEventTime && in.ClickEventTime ? static_cast<uint32_t>(*AEventTime - *in.ClickEventTime)
                                                           : ANow - in.ClickTime;
  const bool isDouble = in.ClickWnd == AWnd && in.ClickMsg == AMsg && elapsed <= kDoubleClickTime &&
                        std::abs(APoint.X - in.ClickPoint.X) <= kDoubleClickSize / 2 &&
                        std::abs(APoint.Y - in.ClickPoint.Y) <= kDoubleClickSize / 2;
  // A double click starts no triple one.
  in.ClickWnd = isDouble ? nullptr : AWnd;
  in.ClickMsg = AMsg;
  in.ClickTime = ANow;
  in.ClickEventTime = AEventTime;
  in.ClickPoint = APoint;
  return isDouble;
}

LPARAM ClientPoint(HWND AWnd, const TPoint& AScreen) {
  TPoint p = AScreen;
  ScreenToClient(AWnd, p);
  return MAKELPARAM(p.X, p.Y);
}

// WM_SETCURSOR to the window under the pointer, unless a window has the capture.
void SetCursorFor(const THit& AHit, uint32_t AMouseMsg) {
  if (Input().Capture || !AHit.Wnd) return;
  SendMessage(AHit.Wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(AHit.Wnd),
              MAKELPARAM(static_cast<int32_t>(AHit.Code), static_cast<int32_t>(AMouseMsg)));
}

// Posts a mouse message to the capture, or to the window hit, client or non-client as it says.
// AClient, ANonClient: the message for each; 0 for none.
void PostMouse(const THit& AHit, const TPoint& AScreen, uint32_t AClient, uint32_t ANonClient, WPARAM AKeys) {
  if (!AHit.Wnd) return;
  if (AHit.Code == HTCLIENT) {
    if (AClient) PostInput(AHit.Wnd, AClient, AKeys, ClientPoint(AHit.Wnd, AScreen));
  } else if (ANonClient) {
    PostInput(AHit.Wnd, ANonClient, static_cast<WPARAM>(AHit.Code), MAKELPARAM(AScreen.X, AScreen.Y));
  }
}

THit Target(const TPoint& AScreen) {
  const TInputState& in = Input();
  if (in.Capture && Find(in.Capture)) return {in.Capture, HTCLIENT};
  // Input is routed as it is read, maybe long before the press's handler runs and takes the
  // capture: while a button is held, what follows the press goes where the press went.
  if (in.PressWnd && Find(in.PressWnd)) return {in.PressWnd, in.PressCode};
  return HitTest(AScreen);
}

bool AnyButtonDown(const uint8_t* AKeys) {
  return Down(AKeys, VK_LBUTTON) || Down(AKeys, VK_RBUTTON) || Down(AKeys, VK_MBUTTON);
}

// ---- The caret's drawing ----

// One colour channel of a premultiplied pixel under the caret: XORed with the caret's (white
// inverts, black leaves it), and kept within the pixel's alpha, so that drawing twice puts it back.
uint32_t CaretChannel(uint32_t AValue, uint32_t AAlpha, uint32_t ACaret) {
  if (ACaret == 0xFF) return AAlpha - AValue;
  const uint32_t mixed = AValue ^ ACaret;
  return mixed <= AAlpha ? mixed : AValue;
}

// Draws the caret over its top-level's buffer: inverted, or XORed with its picture (drawing twice
// puts the pixels back).
void InvertCaret() {
  TInputState::TCaret& caret = Input().Caret;
  TWindow* window = Find(caret.Wnd);
  TWindow* top = window ? TopLevelOf(window) : nullptr;
  if (!top || !top->Bits || !Showing(window)) return;
  if (TWindowBackend* backend = Backend()) backend->BeforeDrawing(top->Handle);
  const TPoint origin = BufferOrigin(window);
  const TRect area(origin.X + window->Client.Left + caret.Pos.X, origin.Y + window->Client.Top + caret.Pos.Y,
                   origin.X + window->Client.Left + caret.Pos.X + caret.Width,
                   origin.Y + window->Client.Top + caret.Pos.Y + caret.Height);
  TRegion visible = VisibleArea(window);
  visible.Intersect(TRect(origin.X + window->Client.Left, origin.Y + window->Client.Top,
                          origin.X + window->Client.Right, origin.Y + window->Client.Bottom));
  visible.Intersect(area);
  const int32_t width = top->Rect.Width();
  for (const TRect& r : GetRegionRects(visible.Handle())) {
    for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, top->Rect.Height()); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(top->Bits + static_cast<size_t>(y) * width * 4);
      for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, width); ++x) {
        const TRGBQuad c = caret.Picture.empty()
                               ? TRGBQuad{0xFF, 0xFF, 0xFF, 0xFF}
                               : caret.Picture[static_cast<size_t>(y - area.Top) * caret.Width + (x - area.Left)];
        const uint32_t p = row[x];
        const uint32_t a = p >> 24;
        row[x] = (a << 24) | (CaretChannel((p >> 16) & 0xFF, a, c.rgbRed) << 16) |
                 (CaretChannel((p >> 8) & 0xFF, a, c.rgbGreen) << 8) | CaretChannel(p & 0xFF, a, c.rgbBlue);
      }
    }
    AddDamage(top, r);
  }
}

void DrawCaret(bool ADrawn) {
  TInputState::TCaret& caret = Input().Caret;
  if (caret.Drawn == ADrawn) return;
  InvertCaret();
  caret.Drawn = ADrawn;
}

bool CaretShouldShow() {
  const TInputState::TCaret& caret = Input().Caret;
  return caret.Wnd && caret.Hidden == 0 && caret.Painting == 0 && caret.Width > 0 && caret.Height > 0;
}

// Shows the caret at once and starts the blink anew.
void RestartBlink() {
  TInputState::TCaret& caret = Input().Caret;
  if (CaretShouldShow()) DrawCaret(true);
  caret.Due = TickClock().Now() + kCaretBlinkTime;
  MainThreadWakeup().Wake();
}

// Hands the activation on from a window that goes or hides: to its owner, or else to the topmost
// top-level that can take it.
void ActivateNext(HWND AWnd) {
  const TWindow* window = Find(AWnd);
  const auto candidate = [AWnd](HWND AOther) {
    const TWindow* other = Find(AOther);
    return AOther != AWnd && CanActivate(other) && Visible(other);
  };
  HWND next = window && candidate(window->Owner) ? window->Owner : nullptr;
  const std::vector<HWND> tops = Layer().TopLevels;
  for (auto top = tops.rbegin(); !next && top != tops.rend(); ++top)
    if (candidate(*top)) next = *top;
  if (next)
    Activate(next, WA_ACTIVE);
  else if (TWindowBackend* backend = Backend())
    backend->SetInputFocus(nullptr);
}

}  // namespace

namespace WindowLayer {

void ResetInput() { Layer().Input = TInputState(); }

HCURSOR ShapeCursor(std::u16string_view AShape) {
  std::vector<std::unique_ptr<TCursor>>& cursors = Input().Cursors;
  for (const auto& cursor : cursors)
    if (cursor->Shape == AShape) return cursor.get();
  auto cursor = std::make_unique<TCursor>();
  cursor->Shape = AShape;
  cursor->Width = kCursorSize;
  cursor->Height = kCursorSize;
  cursors.push_back(std::move(cursor));
  return cursors.back().get();
}

void InputWindowGone(HWND AWnd) {
  DropTargetWindowGone(AWnd);
  TInputState& in = Input();
  if (in.Caret.Wnd == AWnd) DestroyCaret();
  const bool held = in.Capture == AWnd || in.OutsidePressWnd == AWnd;
  if (in.OutsidePressWnd == AWnd) in.OutsidePressWnd = nullptr;
  if (in.Capture == AWnd) in.Capture = nullptr;
  if (held)
    if (TWindowBackend* backend = Backend()) backend->GrabPointer(PointerHeld());
  if (in.Focus == AWnd) in.Focus = nullptr;
  if (in.ClickWnd == AWnd) in.ClickWnd = nullptr;
  if (in.PressWnd == AWnd) in.PressWnd = nullptr;
  std::erase_if(in.Posted, [AWnd](const TInputState::TPostedInput& AInput) { return AInput.Msg.hwnd == AWnd; });
  if (in.Active == AWnd) {
    in.Active = nullptr;
    ActivateNext(AWnd);
  }
}

void InputWindowHidden(HWND AWnd) {
  TInputState& in = Input();
  if (in.Active != AWnd) return;
  // The hidden window is deactivated as usual, then the next one takes over.
  ActivateNext(AWnd);
  if (in.Active == AWnd) Activate(nullptr, WA_INACTIVE);
}

void InputWindowDisabled(HWND AWnd) {
  const HWND focus = Input().Focus;
  if (focus && (focus == AWnd || IsChild(AWnd, focus))) SetFocus(nullptr);
}

void InputMessageTaken(const TMsg& AMsg) {
  TInputState& in = Input();
  const auto posted =
      std::find_if(in.Posted.begin(), in.Posted.end(), [&AMsg](const TInputState::TPostedInput& AInput) {
        return AInput.Msg.hwnd == AMsg.hwnd && AInput.Msg.message == AMsg.message &&
               AInput.Msg.wParam == AMsg.wParam && AInput.Msg.lParam == AMsg.lParam;
      });
  if (posted == in.Posted.end()) return;
  if (IsKeyMessage(AMsg.message)) in.Taken = std::move(*posted);
  in.Posted.erase(posted);
  if (IsKeyMessage(AMsg.message) && AMsg.message != WM_CHAR && AMsg.message != WM_SYSCHAR) {
    SetKey(in.SyncKeys, SidedKey(static_cast<uint16_t>(AMsg.wParam), AMsg.lParam),
           (AMsg.lParam & (LPARAM(1) << 31)) == 0);
  } else if (IsMouseMessage(AMsg.message)) {
    const WPARAM keys = AMsg.message == WM_MOUSEWHEEL || AMsg.message == WM_MOUSEHWHEEL ? AMsg.wParam & 0xFFFF : AMsg.wParam;
    const auto set = [&](uint16_t AKey, WPARAM AFlag) {
      in.SyncKeys[AKey] = static_cast<uint8_t>((keys & AFlag) ? (in.SyncKeys[AKey] | 0x80) : (in.SyncKeys[AKey] & ~0x80));
    };
    set(VK_LBUTTON, MK_LBUTTON);
    set(VK_RBUTTON, MK_RBUTTON);
    set(VK_MBUTTON, MK_MBUTTON);
  } else if (AMsg.message >= WM_NCLBUTTONDOWN && AMsg.message <= WM_NCMBUTTONDBLCLK) {
    // Down, up, double click for each button in turn; they carry no MK_ flags.
    const uint32_t index = AMsg.message - WM_NCLBUTTONDOWN;
    static constexpr uint16_t keys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    SetKey(in.SyncKeys, keys[index / 3], index % 3 != 1);
  }
}

uint32_t ServeCaret() {
  TInputState::TCaret& caret = Input().Caret;
  if (!caret.Wnd || caret.Hidden > 0) return INFINITE;
  const uint64_t now = TickClock().Now();
  if (caret.Due <= now) {
    if (caret.Painting == 0) {
      DrawCaret(!caret.Drawn);
      PresentDamage();
    }
    caret.Due = now + kCaretBlinkTime;
  }
  return static_cast<uint32_t>(caret.Due - now);
}

void CaretPaintStarts(TWindow* AWindow) {
  TInputState::TCaret& caret = Input().Caret;
  TWindow* owner = Find(caret.Wnd);
  if (!owner || TopLevelOf(owner) != TopLevelOf(AWindow)) return;
  DrawCaret(false);
  ++caret.Painting;
}

void CaretPaintEnds(TWindow* AWindow) {
  TInputState::TCaret& caret = Input().Caret;
  TWindow* owner = Find(caret.Wnd);
  if (!owner || TopLevelOf(owner) != TopLevelOf(AWindow) || caret.Painting == 0) return;
  if (--caret.Painting == 0 && CaretShouldShow()) DrawCaret(true);
}

bool DefInputProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  const TWindow* window = Find(AWnd);
  const HWND parent = window && window->IsChild() ? window->Parent : nullptr;
  AResult = 0;
  switch (AMsg) {
    case WM_SETCURSOR:
      // The parent decides first; the client area shows the arrow otherwise.
      if (parent && SendMessage(parent, WM_SETCURSOR, AWParam, ALParam)) {
        AResult = 1;
        return true;
      }
      if (static_cast<int16_t>(ALParam & 0xFFFF) == HTCLIENT) SetCursor(LoadCursor(IDC_ARROW));
      return true;
    case WM_MOUSEACTIVATE:
      AResult = parent ? SendMessage(parent, WM_MOUSEACTIVATE, AWParam, ALParam) : 0;
      if (!AResult) AResult = MA_ACTIVATE;
      return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      if (parent) AResult = SendMessage(parent, AMsg, AWParam, ALParam);
      return true;
    case WM_RBUTTONUP: {
      TPoint p(GET_X_LPARAM(ALParam), GET_Y_LPARAM(ALParam));
      ClientToScreen(AWnd, p);
      SendMessage(AWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(AWnd), MAKELPARAM(p.X, p.Y));
      return true;
    }
    case WM_NCRBUTTONUP:
      SendMessage(AWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(AWnd), ALParam);
      return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (AWParam == VK_APPS) SendMessage(AWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(AWnd), -1);
      if (AMsg == WM_SYSKEYUP && AWParam == VK_MENU && std::exchange(Input().AltAlone, false))
        SendMessage(GetAncestor(AWnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // A first Alt (not its repeat) may enter the menu bar when it comes up; any other key may not.
      Input().AltAlone = AMsg == WM_SYSKEYDOWN && AWParam == VK_MENU && (ALParam & (LPARAM(1) << 30)) == 0;
      if (AWParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        SendMessage(AWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(AWnd), -1);
      else if (AWParam == VK_F10 && GetKeyState(VK_CONTROL) >= 0)
        SendMessage(GetAncestor(AWnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_ACTIVATE:
      // The window activated takes the focus unless one of its windows has it.
      if ((AWParam & 0xFFFF) != WA_INACTIVE && !(window->Style & WS_MINIMIZE)) {
        const HWND focus = Input().Focus;
        if (!focus || (focus != AWnd && !IsChild(AWnd, focus))) SetFocus(AWnd);
      }
      return true;
    case WM_NCACTIVATE: AResult = 1; return true;
    case WM_CANCELMODE:
      if (Input().Capture == AWnd) ReleaseCapture();
      return true;
    default: return false;
  }
}

}  // namespace WindowLayer

// ---- Keyboard ----

bool TranslateMessage(const TMsg& AMsg) {
  if (!MAIN_THREAD_ENTRY() || (AMsg.message != WM_KEYDOWN && AMsg.message != WM_SYSKEYDOWN)) return false;
  TInputState& in = Input();
  const auto key = static_cast<uint16_t>(AMsg.wParam);
  // The text travels with its key message: the one just taken from the queue.
  const TMsg& taken = in.Taken.Msg;
  UnicodeString text;
  if (taken.hwnd == AMsg.hwnd && taken.message == AMsg.message && taken.wParam == AMsg.wParam &&
      taken.lParam == AMsg.lParam)
    text = std::exchange(in.Taken.Text, UnicodeString());
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  // Control keys make their own characters whatever the backend typed with them.
  switch (key) {
    case VK_BACK: text = ctrl ? u"\x7F" : u"\b"; break;
    case VK_TAB: text = u"\t"; break;
    case VK_RETURN: text = ctrl ? u"\n" : u"\r"; break;
    case VK_ESCAPE: text = u"\x1B"; break;
    default:
      if (ctrl && !alt && key >= 'A' && key <= 'Z') text = UnicodeString(1, static_cast<char16_t>(key - 'A' + 1));
      break;
  }
  if (text.empty()) return false;
  const uint32_t msg = AMsg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    // Ahead of everything posted, in their order: the characters follow their key at once.
    for (auto unit = text.rbegin(); unit != text.rend(); ++unit)
      layer.Posted.push_front({AMsg.hwnd, msg, static_cast<WPARAM>(*unit), AMsg.lParam});
  }
  return true;
}

int16_t GetKeyState(int32_t AVirtualKey) {
  if (!MAIN_THREAD_ENTRY() || AVirtualKey < 0 || AVirtualKey > 255) return 0;
  const uint8_t state = Input().SyncKeys[AVirtualKey];
  return static_cast<int16_t>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

int16_t GetAsyncKeyState(int32_t AVirtualKey) {
  if (!MAIN_THREAD_ENTRY() || AVirtualKey < 0 || AVirtualKey > 255) return 0;
  return static_cast<int16_t>((Input().Keys[AVirtualKey] & 0x80) ? 0x8000 : 0);
}

TShiftState GetShiftState() {
  TShiftState state;
  const std::pair<int32_t, TShiftStateItem> keys[] = {{VK_SHIFT, ssShift},     {VK_MENU, ssAlt},
                                                      {VK_CONTROL, ssCtrl},    {VK_LBUTTON, ssLeft},
                                                      {VK_RBUTTON, ssRight},   {VK_MBUTTON, ssMiddle}};
  for (const auto& [key, item] : keys)
    if (GetKeyState(key) < 0) state.Include(item);
  return state;
}

// ---- Focus and activation ----

HWND SetFocus(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TInputState& in = Input();
  const HWND old = in.Focus;
  if (AWnd) {
    const TWindow* window = Find(AWnd);
    if (!window || window->MessageOnly || !IsWindowEnabled(AWnd)) return nullptr;
    const HWND top = RootOf(AWnd);
    if (top != in.Active || !in.AppActive) {
      if (!CanActivate(Find(top))) return nullptr;
      Activate(top, WA_ACTIVE);
      if (!Find(AWnd)) return nullptr;
    }
  }
  if (in.Focus == AWnd) return old;
  const HWND losing = in.Focus;
  in.Focus = AWnd;
  if (losing && Find(losing)) SendMessage(losing, WM_KILLFOCUS, reinterpret_cast<WPARAM>(AWnd), 0);
  if (AWnd && in.Focus == AWnd && Find(AWnd)) SendMessage(AWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(losing), 0);
  return old;
}

HWND GetFocus() { return MAIN_THREAD_ENTRY() ? Input().Focus : nullptr; }

HWND SetActiveWindow(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  const HWND top = RootOf(AWnd);
  if (!CanActivate(Find(top))) return nullptr;
  const HWND old = Input().Active;
  Activate(top, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return MAIN_THREAD_ENTRY() ? Input().Active : nullptr; }

HWND GetForegroundWindow() { return MAIN_THREAD_ENTRY() && Input().AppActive ? Input().Active : nullptr; }

bool SetForegroundWindow(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY() || !CanActivate(Find(RootOf(AWnd)))) return false;
  SetActiveWindow(AWnd);
  return true;
}

// ---- Capture ----

HWND SetCapture(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TInputState& in = Input();
  const HWND old = in.Capture;
  if (AWnd && !Find(AWnd)) return old;
  if (old == AWnd) return old;
  in.Capture = AWnd;
  TWindowBackend* backend = Backend();
  const bool grabbed = !backend || backend->GrabPointer(PointerHeld());
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(AWnd));
  // A grab the window system refused is a capture lost at once: the window hears of it as of any
  // other loss, rather than waiting for input that will never come.
  if (!grabbed && in.Capture == AWnd && Find(AWnd)) {
    in.Capture = nullptr;
    SendMessage(AWnd, WM_CAPTURECHANGED, 0, 0);
  }
  return old;
}

bool ReleaseCapture() {
  if (!MAIN_THREAD_ENTRY()) return false;
  SetCapture(nullptr);
  return true;
}

HWND GetCapture() { return MAIN_THREAD_ENTRY() ? Input().Capture : nullptr; }

void CancelMenuKey() {
  if (MAIN_THREAD_ENTRY()) Input().AltAlone = false;
}

bool SetOutsidePressWindow(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TInputState& in = Input();
  if (AWnd && !Find(AWnd)) return false;
  in.OutsidePressWnd = AWnd;
  TWindowBackend* backend = Backend();
  const bool grabbed = !backend || backend->GrabPointer(PointerHeld());
  if (AWnd && !grabbed) in.OutsidePressWnd = nullptr;
  return grabbed || !AWnd;
}

HWND GetOutsidePressWindow() { return MAIN_THREAD_ENTRY() ? Input().OutsidePressWnd : nullptr; }

// ---- The pointer, the bell, fixed settings ----

bool GetCursorPos(TPoint& APoint) {
  if (!MAIN_THREAD_ENTRY()) return false;
  APoint = Backend() ? Backend()->PointerPosition() : Input().Pointer;
  return true;
}

HWND WindowFromPoint(const TPoint& APoint) { return MAIN_THREAD_ENTRY() ? HitTest(APoint).Wnd : nullptr; }

bool MessageBeep(uint32_t /*AType*/) {
  if (TWindowBackend* backend = MAIN_THREAD_ENTRY() ? Backend() : nullptr) backend->Bell();
  return true;
}

int32_t GetSystemMetrics(int32_t AIndex) {
  switch (AIndex) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      // The primary monitor's: the one a point off every monitor falls back to.
      MONITORINFO info;
      const HMONITOR primary = MonitorFromPoint(TPoint(INT32_MIN, INT32_MIN), MONITOR_DEFAULTTOPRIMARY);
      if (!GetMonitorInfo(primary, info)) return 0;
      return AIndex == SM_CXSCREEN ? info.rcMonitor.Width() : info.rcMonitor.Height();
    }
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kCursorSize;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return kDoubleClickSize;
    case SM_CXDRAG:
    case SM_CYDRAG: return kDragThreshold;
    default: return 0;
  }
}

uint32_t GetDoubleClickTime() { return kDoubleClickTime; }
uint32_t GetCaretBlinkTime() { return kCaretBlinkTime; }

bool SystemParametersInfo(uint32_t AAction, uint32_t /*AUIParam*/, void* AParam, uint32_t /*AWinIni*/) {
  if (!AParam) return false;
  switch (AAction) {
    case SPI_GETWHEELSCROLLLINES: *static_cast<uint32_t*>(AParam) = kWheelLines; return true;
    case SPI_GETMENUSHOWDELAY: *static_cast<uint32_t*>(AParam) = kMenuShowDelay; return true;
    case SPI_GETMENUANIMATION:
    case SPI_GETMENUFADE:
    case SPI_GETDROPSHADOW: *static_cast<bool*>(AParam) = false; return true;
    default: return false;
  }
}

// ---- Cursors ----

HCURSOR LoadCursor(int32_t AIdentifier) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  static const std::pair<int32_t, const char16_t*> shapes[] = {
      {IDC_ARROW, u"default"},       {IDC_IBEAM, u"text"},          {IDC_WAIT, u"wait"},
      {IDC_CROSS, u"crosshair"},     {IDC_UPARROW, u"up-arrow"},    {IDC_SIZENWSE, u"nwse-resize"},
      {IDC_SIZENESW, u"nesw-resize"}, {IDC_SIZEWE, u"ew-resize"},   {IDC_SIZENS, u"ns-resize"},
      {IDC_SIZEALL, u"move"},        {IDC_NO, u"not-allowed"},      {IDC_HAND, u"pointer"},
      {IDC_APPSTARTING, u"progress"}, {IDC_HELP, u"help"}};
  const auto shape = std::find_if(std::begin(shapes), std::end(shapes),
                                  [AIdentifier](const auto& AShape) { return AShape.first == AIdentifier; });
  if (shape == std::end(shapes)) return nullptr;
  return ShapeCursor(shape->second);
}

HCURSOR CreateCursor(int32_t AWidth, int32_t AHeight, const TPoint& AHotSpot, std::vector<uint32_t> APixels) {
  if (!MAIN_THREAD_ENTRY() || AWidth <= 0 || AHeight <= 0 ||
      APixels.size() != static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight))
    return nullptr;
  auto cursor = std::make_unique<TCursor>();
  cursor->Width = AWidth;
  cursor->Height = AHeight;
  cursor->HotSpot = AHotSpot;
  cursor->Pixels = std::move(APixels);
  Input().Cursors.push_back(std::move(cursor));
  return Input().Cursors.back().get();
}

bool DestroyCursor(HCURSOR ACursor) {
  if (!MAIN_THREAD_ENTRY() || !ACursor || !ACursor->Shape.empty() || ACursor == Input().Cursor) return false;
  return std::erase_if(Input().Cursors, [ACursor](const auto& ACursorRecord) { return ACursorRecord.get() == ACursor; }) > 0;
}

HCURSOR SetCursor(HCURSOR ACursor) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TInputState& in = Input();
  const HCURSOR old = in.Cursor;
  if (ACursor && std::none_of(in.Cursors.begin(), in.Cursors.end(),
                              [ACursor](const auto& ARecord) { return ARecord.get() == ACursor; }))
    return old;  // no cursor of ours
  in.Cursor = ACursor;
  if (old != ACursor)
    if (TWindowBackend* backend = Backend()) backend->ShowCursor(ACursor);
  return old;
}

HCURSOR GetCursor() { return MAIN_THREAD_ENTRY() ? Input().Cursor : nullptr; }

// ---- The caret ----

bool CreateCaret(HWND AWnd, HBITMAP ABitmap, int32_t AWidth, int32_t AHeight) {
  if (!MAIN_THREAD_ENTRY() || !Find(AWnd)) return false;
  DestroyCaret();
  TInputState::TCaret& caret = Input().Caret;
  caret = {};
  caret.Wnd = AWnd;
  caret.Width = std::max(AWidth, 1);
  caret.Height = std::max(AHeight, 1);
  // A bitmap gives the size and the pixels; they are copied, so the caller may free it at once.
  BITMAP bitmap;
  if (ABitmap && GetObject(ABitmap, sizeof(bitmap), &bitmap) > 0 && bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
    caret.Width = bitmap.bmWidth;
    caret.Height = bitmap.bmHeight;
    caret.Picture = ReadBitmapPixels(ABitmap, bitmap.bmWidth, bitmap.bmHeight);
  }
  return true;
}

bool DestroyCaret() {
  if (!MAIN_THREAD_ENTRY()) return false;
  TInputState::TCaret& caret = Input().Caret;
  if (!caret.Wnd) return false;
  DrawCaret(false);
  PresentDamage();
  caret = {};
  return true;
}

bool SetCaretPos(int32_t X, int32_t Y) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TInputState::TCaret& caret = Input().Caret;
  if (!caret.Wnd) return false;
  DrawCaret(false);
  caret.Pos = TPoint(X, Y);
  RestartBlink();
  PresentDamage();
  return true;
}

bool GetCaretPos(TPoint& APoint) {
  if (!MAIN_THREAD_ENTRY() || !Input().Caret.Wnd) return false;
  APoint = Input().Caret.Pos;
  return true;
}

bool ShowCaret(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TInputState::TCaret& caret = Input().Caret;
  if (!caret.Wnd || (AWnd && AWnd != caret.Wnd) || caret.Hidden == 0) return false;
  if (--caret.Hidden == 0) {
    RestartBlink();
    PresentDamage();
  }
  return true;
}

bool HideCaret(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TInputState::TCaret& caret = Input().Caret;
  if (!caret.Wnd || (AWnd && AWnd != caret.Wnd)) return false;
  ++caret.Hidden;
  DrawCaret(false);
  PresentDamage();
  return true;
}

// ---- Monitors ----

namespace {
std::vector<TWindowBackend::TMonitor> Monitors() {
  if (TWindowBackend* backend = Backend()) return backend->Monitors();
  return {};
}

HMONITOR MonitorHandle(size_t AIndex) { return reinterpret_cast<HMONITOR>(AIndex + 1); }

HMONITOR Fallback(const std::vector<TWindowBackend::TMonitor>& AMonitors, uint32_t AFlags,
                  const std::function<double(const TRect&)>& ADistance) {
  if (AMonitors.empty() || AFlags == MONITOR_DEFAULTTONULL) return nullptr;
  size_t best = 0;
  if (AFlags == MONITOR_DEFAULTTOPRIMARY) {
    for (size_t i = 0; i < AMonitors.size(); ++i)
      if (AMonitors[i].Primary) return MonitorHandle(i);
    return MonitorHandle(0);
  }
  for (size_t i = 1; i < AMonitors.size(); ++i)
    if (ADistance(AMonitors[i].Bounds) < ADistance(AMonitors[best].Bounds)) best = i;
  return MonitorHandle(best);
}

// Squared distance from a point to a rectangle's nearest pixel (in doubles: far points overflow
// 64 bits squared).
double Distance(const TRect& ARect, const TPoint& APoint) {
  const auto axis = [](int64_t AValue, int64_t ALow, int64_t AHigh) -> double {
    return AValue < ALow ? double(ALow - AValue) : AValue >= AHigh ? double(AValue - AHigh + 1) : 0.0;
  };
  const double dx = axis(APoint.X, ARect.Left, ARect.Right), dy = axis(APoint.Y, ARect.Top, ARect.Bottom);
  return dx * dx + dy * dy;
}
}  // namespace

std::vector<HMONITOR> EnumDisplayMonitors() {
  std::vector<HMONITOR> result;
  const size_t count = MAIN_THREAD_ENTRY() ? Monitors().size() : 0;
  for (size_t i = 0; i < count; ++i) result.push_back(MonitorHandle(i));
  return result;
}

HMONITOR MonitorFromPoint(const TPoint& APoint, uint32_t AFlags) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  const std::vector<TWindowBackend::TMonitor> monitors = Monitors();
  for (size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i].Bounds.Contains(APoint)) return MonitorHandle(i);
  return Fallback(monitors, AFlags, [&APoint](const TRect& ARect) { return Distance(ARect, APoint); });
}

HMONITOR MonitorFromRect(const TRect& ARect, uint32_t AFlags) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  const std::vector<TWindowBackend::TMonitor> monitors = Monitors();
  int64_t bestArea = 0;
  HMONITOR best = nullptr;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const TRect& m = monitors[i].Bounds;
    const TRect common(std::max(m.Left, ARect.Left), std::max(m.Top, ARect.Top), std::min(m.Right, ARect.Right),
                       std::min(m.Bottom, ARect.Bottom));
    if (common.IsEmpty()) continue;
    const int64_t area = int64_t{common.Width()} * common.Height();
    if (area > bestArea) {
      bestArea = area;
      best = MonitorHandle(i);
    }
  }
  if (best) return best;
  const TPoint centre((ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2);
  return Fallback(monitors, AFlags, [&centre](const TRect& AMonitor) { return Distance(AMonitor, centre); });
}

HMONITOR MonitorFromWindow(HWND AWnd, uint32_t AFlags) {
  TRect r;
  if (!MAIN_THREAD_ENTRY() || !GetWindowRect(AWnd, r)) return MonitorFromRect(TRect(), AFlags);
  return MonitorFromRect(r, AFlags);
}

bool GetMonitorInfo(HMONITOR AMonitor, MONITORINFO& AInfo) {
  if (!MAIN_THREAD_ENTRY() || !AMonitor) return false;
  const std::vector<TWindowBackend::TMonitor> monitors = Monitors();
  const size_t index = reinterpret_cast<uintptr_t>(AMonitor) - 1;
  if (index >= monitors.size()) return false;
  AInfo.rcMonitor = monitors[index].Bounds;
  AInfo.rcWork = monitors[index].WorkArea;
  AInfo.dwFlags = monitors[index].Primary ? MONITORINFOF_PRIMARY : 0;
  return true;
}

int32_t GetDpiForMonitor(HMONITOR AMonitor) {
  MONITORINFO info;
  return GetMonitorInfo(AMonitor, info) ? ScreenDPI() : 0;
}

int32_t WindowTitleBarRoom() {
  // About the tallest title bar the common window managers draw at 96 DPI.
  constexpr int32_t kTitleBarAt96 = 32;
  return static_cast<int32_t>((int64_t{kTitleBarAt96} * std::max(ScreenDPI(), 96) + 48) / 96);
}

TRect KeepWindowOnWorkArea(const TRect& ARect) {
  MONITORINFO info;
  if (!GetMonitorInfo(MonitorFromRect(ARect, MONITOR_DEFAULTTONEAREST), info) || info.rcWork.IsEmpty()) return ARect;
  TRect work = info.rcWork;
  work.Top = std::min(work.Top + WindowTitleBarRoom(), work.Bottom - 1);
  const int32_t width = std::min(ARect.Width(), work.Width()), height = std::min(ARect.Height(), work.Height());
  const int32_t left = std::clamp(ARect.Left, work.Left, work.Right - width);
  const int32_t top = std::clamp(ARect.Top, work.Top, work.Bottom - height);
  return TRect(left, top, left + width, top + height);
}

TRect ScaleWindowRectForDpi(const TRect& ARect, int32_t AOldDpi, int32_t ANewDpi) {
  if (AOldDpi <= 0 || ANewDpi <= 0) return ARect;
  const auto scale = [AOldDpi, ANewDpi](int32_t ALength) {
    return static_cast<int32_t>((int64_t{ALength} * ANewDpi + AOldDpi / 2) / AOldDpi);
  };
  const int32_t width = scale(ARect.Width()), height = scale(ARect.Height());
  const int32_t left = ARect.Left - (width - ARect.Width()) / 2, top = ARect.Top - (height - ARect.Height()) / 2;
  return KeepWindowOnWorkArea(TRect(left, top, left + width, top + height));
}

bool WindowTitleBarOnWorkArea(const TRect& ARect) {
  const int32_t room = WindowTitleBarRoom();
  // Enough of the bar to take hold of and drag: a few title bars' height wide, or the whole bar.
  const int64_t grip = std::min<int64_t>(ARect.Width(), 3 * room);
  for (HMONITOR monitor : EnumDisplayMonitors()) {
    MONITORINFO info;
    if (!GetMonitorInfo(monitor, info)) continue;
    const TRect& work = info.rcWork;
    if (ARect.Top - room < work.Top || ARect.Top > work.Bottom) continue;
    const int64_t across = int64_t{std::min(ARect.Right, work.Right)} - std::max(ARect.Left, work.Left);
    if (across >= grip && grip > 0) return true;
  }
  return false;
}

// ---- What the backend reports ----

void BackendPointerMoved(const TPoint& AScreen) {
  if (!REPORT_ENTRY()) return;
  TInputState& in = Input();
  if (AScreen == in.Pointer) return;
  in.Pointer = AScreen;
  if (DragTakesInput(false, false, AScreen, DragKeyState(in.Keys))) return;
  const THit hit = Target(AScreen);
  SetCursorFor(hit, WM_MOUSEMOVE);
  PostMouse(hit, AScreen, WM_MOUSEMOVE, WM_NCMOUSEMOVE, MouseKeys(in.Keys));
}

void BackendPointerButton(TPointerButton AButton, bool ADown, const TPoint& AScreen, std::optional<uint32_t> AEventTime) {
  if (!REPORT_ENTRY()) return;
  TInputState& in = Input();
  const TButtonMessages& messages = ButtonMessages(AButton);
  in.Pointer = AScreen;
  SetKey(in.Keys, messages.Key, ADown);
  THit hit = Target(AScreen);
  if (!ADown && !AnyButtonDown(in.Keys)) in.PressWnd = nullptr;  // the release ends the implicit grab
  if (DragTakesInput(true, false, AScreen, DragKeyState(in.Keys))) {
    SetKey(in.SyncKeys, messages.Key, ADown);  // no message will carry it
    return;
  }
  // A button no message carries (nobody takes it, or the press is eaten) still counts as held.
  const auto untold = [&] { SetKey(in.SyncKeys, messages.Key, ADown); };
  if (!hit.Wnd) {
    // Outside every window of the program: only a window holding the pointer for it hears of it.
    if (ADown && in.OutsidePressWnd && Find(in.OutsidePressWnd))
      PostInput(in.OutsidePressWnd, messages.NCDown, HTNOWHERE, MAKELPARAM(AScreen.X, AScreen.Y));
    return untold();
  }
  if (!ADown) {
    PostMouse(hit, AScreen, messages.Up, messages.NCUp, MouseKeys(in.Keys));
    return;
  }
  const uint32_t msg = hit.Code == HTCLIENT ? messages.Down : messages.NCDown;
  if (!in.Capture && ClickActivate(hit.Wnd, hit.Code, msg)) return untold();
  if (!Find(hit.Wnd)) return untold();
  SetCursorFor(hit, msg);
  if (!Find(hit.Wnd)) return untold();
  const bool isDouble = IsDoubleClick(hit.Wnd, msg, AScreen, TickClock().Now(), AEventTime) &&
                        (hit.Code != HTCLIENT || (GetClassStyle(hit.Wnd) & CS_DBLCLKS));
  if (!in.Capture && !in.PressWnd) in.PressWnd = hit.Wnd, in.PressCode = hit.Code;
  PostMouse(hit, AScreen, isDouble ? messages.Double : messages.Down, isDouble ? messages.NCDouble : messages.NCDown,
            MouseKeys(in.Keys));
}

void BackendPointerWheel(int32_t ADelta, bool AHorizontal, const TPoint& AScreen) {
  if (!REPORT_ENTRY()) return;
  TInputState& in = Input();
  in.Pointer = AScreen;
  if (DragTakesInput(false, false, AScreen, DragKeyState(in.Keys))) return;
  const THit hit = Target(AScreen);
  if (!hit.Wnd) return;
  PostInput(hit.Wnd, AHorizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
              MAKEWPARAM(static_cast<int32_t>(MouseKeys(in.Keys)), ADelta), MAKELPARAM(AScreen.X, AScreen.Y));
}

void BackendKey(uint16_t AVirtualKey, bool ADown, std::u16string_view AText) {
  if (!REPORT_ENTRY() || AVirtualKey == 0 || AVirtualKey > 255) return;
  TInputState& in = Input();
  const bool wasDown = Down(in.Keys, AVirtualKey);
  SetKey(in.Keys, AVirtualKey, ADown);
  // A key taken before the default procedure saw it (a shortcut) still spoils Alt's release.
  if (ADown && GenericKey(AVirtualKey) != VK_MENU && AVirtualKey != VK_MENU) in.AltAlone = false;
  if (!ADown && !wasDown) return;
  if (DragTakesInput(true, ADown && AVirtualKey == VK_ESCAPE, in.Pointer, DragKeyState(in.Keys))) {
    SetKey(in.SyncKeys, AVirtualKey, ADown);  // no message will carry it
    return;
  }
  const bool alt = Down(in.Keys, VK_MENU) || GenericKey(AVirtualKey) == VK_MENU || AVirtualKey == VK_MENU;
  const bool ctrl = Down(in.Keys, VK_CONTROL);
  HWND target = in.Focus;
  bool sys = (alt && !ctrl) || AVirtualKey == VK_F10;
  if (!target && in.AppActive) {
    target = in.Active;  // nothing has the focus: the active window hears the keys as system keys
    sys = true;
  }
  if (!target || !Find(target)) {
    SetKey(in.SyncKeys, AVirtualKey, ADown);  // no message will carry it
    return;
  }
  // Key messages name Shift, Ctrl and Alt generically, the extended bit telling the right ones; the
  // sides are for GetKeyState and GetAsyncKeyState.
  const bool extended = (AVirtualKey >= VK_PRIOR && AVirtualKey <= VK_DOWN) || AVirtualKey == VK_INSERT ||
                        AVirtualKey == VK_DELETE || AVirtualKey == VK_RSHIFT || AVirtualKey == VK_RCONTROL ||
                        AVirtualKey == VK_RMENU;
  const uint16_t messageKey = GenericKey(AVirtualKey) ? GenericKey(AVirtualKey) : AVirtualKey;
  const LPARAM lParam = 1 | (extended ? LPARAM(1) << 24 : 0) | (alt ? LPARAM(1) << 29 : 0) |
                        (wasDown ? LPARAM(1) << 30 : 0) | (ADown ? 0 : LPARAM(1) << 31);
  const uint32_t msg = ADown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  PostInput(target, msg, messageKey, lParam, ADown ? AText : std::u16string_view());
}

void BackendActivated(HWND AWnd) {
  if (!REPORT_ENTRY()) return;
  TInputState& in = Input();
  if (!AWnd) {
    Activate(nullptr, WA_INACTIVE, false);
    return;
  }
  // The owner of the active popup holds the backend's focus for it.
  if (in.AppActive && in.Active && BackendFocusOf(in.Active) == AWnd) return;
  const TWindow* window = Find(AWnd);
  if (window && window->IsTopLevel() && !Enabled(window)) {
    // A window manager gave its focus to a window behind a modal dialog (a click on it): as the
    // platform does, the activation goes to its enabled popup, brought forward, and the window
    // system is asked to follow.
    if (const HWND popup = EnabledPopupOf(AWnd)) {
      SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      Activate(popup, WA_ACTIVE);
    }
    return;
  }
  if (CanActivate(window)) Activate(AWnd, WA_ACTIVE, false);
}

void BackendKeysDown(const std::vector<uint16_t>& ADown) {
  if (!REPORT_ENTRY()) return;
  TInputState& in = Input();
  bool down[256] = {};
  for (const uint16_t key : ADown)
    if (key < 256) down[key] = true;
  for (uint16_t key = 1; key < 256; ++key) {
    if (down[key] || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) continue;
    if (Down(in.Keys, key)) SetKey(in.Keys, key, false);
    if (Down(in.SyncKeys, key)) SetKey(in.SyncKeys, key, false);
  }
  // The generic keys reported as such (a backend that knows no sides) go up with neither side down.
  for (const uint16_t generic : {VK_SHIFT, VK_CONTROL, VK_MENU})
    for (uint8_t* keys : {in.Keys, in.SyncKeys})
      if (!down[generic] && !Down(keys, LeftKey(generic)) && !Down(keys, LeftKey(generic) + 1)) keys[generic] &= ~0x80;
  if (!AnyButtonDown(in.Keys)) in.PressWnd = nullptr;
}

namespace {
// What hears of a change of the whole desktop: every top-level and message-only window, in the
// order made (handles only grow).
std::vector<HWND> BroadcastTargets() {
  std::vector<HWND> targets;
  for (const auto& [handle, window] : Layer().Windows)
    if (window->MessageOnly || window->IsTopLevel()) targets.push_back(handle);
  std::sort(targets.begin(), targets.end());
  return targets;
}
}  // namespace

void BackendColorSchemeChanged() {
  if (!REPORT_ENTRY()) return;
  static constexpr char16_t kArea[] = u"ImmersiveColorSet";
  for (HWND target : BroadcastTargets())
    if (Find(target)) SendMessage(target, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(kArea));
}

void BackendDisplayChanged() {
  if (!REPORT_ENTRY()) return;
  TWindowBackend* backend = Backend();
  if (!backend) return;
  const int32_t oldDpi = ScreenDPI(), newDpi = backend->ScreenDPI();
  const bool dpiChanged = newDpi != oldDpi;
  SetScreenDPI(newDpi);
  const int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  for (HWND target : BroadcastTargets()) {
    if (Find(target)) SendMessage(target, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
    // The DPI is a setting too: what reads the screen's metrics hears of it.
    if (dpiChanged && Find(target)) SendMessage(target, WM_SETTINGCHANGE, 0, 0);
  }
  if (!dpiChanged) return;
  // Each top-level is offered its rectangle at the new scale.
  const std::vector<HWND> topLevels = Layer().TopLevels;
  for (HWND target : topLevels) {
    const TWindow* window = Find(target);
    if (!window) continue;
    // A maximised or minimised window keeps its place. A framed window on the screen grows about its
    // centre and stays on its work area, where the window manager's title bar can be reached; any
    // other keeps its top-left corner.
    const TRect& r = window->Rect;
    TRect suggested = r;
    if (!(window->Style & (WS_MAXIMIZE | WS_MINIMIZE))) {
      const bool framed = (window->Style & WS_VISIBLE) && (window->Style & WS_CAPTION) == WS_CAPTION;
      suggested = framed ? ScaleWindowRectForDpi(r, oldDpi, newDpi)
                         : TRect(r.Left, r.Top, r.Left + MulDiv(r.Width(), newDpi, oldDpi),
                                 r.Top + MulDiv(r.Height(), newDpi, oldDpi));
    }
    SendMessage(target, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
  }
}
