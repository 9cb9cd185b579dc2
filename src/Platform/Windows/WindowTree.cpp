// The window tree: parents, owners, z-order, styles, places, showing and hiding, point mapping and
// placement, the default window procedure, and what the backend reports back.

#include <algorithm>
#include <utility>

#include "Platform/Windows/WindowLayer.h"
#include "Platform/System/Guards.h"

using namespace WindowLayer;

namespace WindowLayer {

// Holds the window tree and carries out the calls that read or change it. Children live in their
// parent's list and top-levels in the layer's, both from bottom to top, and a child draws into its
// top-level's buffer. Most changes of place, size and visibility run through SetWindowPos, which
// asks the window's procedure, updates the record, then tells the backend and invalidates what
// must be painted. The procedure may destroy the window during a sent message, so code that still
// needs the record calls Find again afterwards. Backend reports enter at the end and reuse the
// same calls.
TWindow* ParentOf(const TWindow* AWindow) { return AWindow->IsChild() ? Find(AWindow->Parent) : nullptr; }

// Climbs until ParentOf answers null, so a top-level or a message-only window without a parent
// answers itself.
TWindow* TopLevelOf(TWindow* AWindow) {
  while (TWindow* parent = ParentOf(AWindow)) AWindow = parent;
  return AWindow;
}

TPoint BufferOrigin(const TWindow* AWindow) {
  const TWindow* parent = ParentOf(AWindow);
  if (!parent) return TPoint();
  const TPoint origin = BufferOrigin(parent);
  // A child's Rect counts from the parent's client area, so that area's offset is added too: a
  // child at (10, 20) in a top-level whose client area starts at (4, 30) lies at (14, 50) in the
  // buffer.
  return TPoint(origin.X + parent->Client.Left + AWindow->Rect.Left, origin.Y + parent->Client.Top + AWindow->Rect.Top);
}

namespace {
// The minimize bit counts on top-levels alone; on a child it has no effect here.
bool Minimized(const TWindow* AWindow) { return AWindow->IsTopLevel() && (AWindow->Style & WS_MINIMIZE); }
}  // namespace

bool Showing(const TWindow* AWindow) {
  // One hidden, minimized or redraw-off window anywhere up the chain is enough to hide everything
  // below it.
  for (const TWindow* window = AWindow; window; window = ParentOf(window))
    if (!(window->Style & WS_VISIBLE) || window->RedrawOff || window->MessageOnly || Minimized(window)) return false;
  return true;
}

namespace {
// The window's own region (window coordinates) limits it, when it has one.
void IntersectWindowRegion(const TWindow* AWindow, TRegion& AArea, TPoint AOrigin) {
  TRegion shape;
  // RGN_ERROR means that no region is set, which leaves the area as it is; an empty region, by
  // contrast, leaves nothing of it.
  if (GetWindowRgn(AWindow->Handle, shape.Handle()) == RGN_ERROR) return;
  shape.Offset(AOrigin.X, AOrigin.Y);
  AArea.Intersect(shape);
}

// Adds the offset within the buffer to the top-level's place on the screen. A message-only window
// has no place and answers (0, 0). The const_cast is there because TopLevelOf takes a mutable
// record; nothing is written through it.
TPoint ScreenOrigin(const TWindow* AWindow) {
  if (AWindow->MessageOnly) return TPoint();
  const TWindow* top = TopLevelOf(const_cast<TWindow*>(AWindow));
  const TPoint origin = BufferOrigin(AWindow);
  return TPoint(top->Rect.Left + origin.X, top->Rect.Top + origin.Y);
}

TPoint ClientScreenOrigin(const TWindow* AWindow) {
  const TPoint origin = ScreenOrigin(AWindow);
  return TPoint(origin.X + AWindow->Client.Left, origin.Y + AWindow->Client.Top);
}

TWindowBackend* Backend() { return Layer().Backend; }

// Translates the record as it stands now into the full set of hints, so callers must change the
// record first and then send the result to the backend.
TBackendWindowHints HintsOf(const TWindow* AWindow) {
  TBackendWindowHints hints;
  const uint32_t style = AWindow->Style, exStyle = AWindow->ExStyle;
  hints.Popup = (style & WS_POPUP) != 0;
  hints.Topmost = (exStyle & WS_EX_TOPMOST) != 0;
  hints.NoActivate = (exStyle & WS_EX_NOACTIVATE) != 0;
  hints.AppWindow = (exStyle & WS_EX_APPWINDOW) != 0;
  hints.ToolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0;
  hints.Dialog = (exStyle & WS_EX_DLGMODALFRAME) != 0;
  hints.Modal = AWindow->Modal;
  hints.Owner = AWindow->Owner;
  hints.Border = (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for any of them would give
  // a caption to a window that has just a border.
  hints.Caption = (style & WS_CAPTION) == WS_CAPTION;
  hints.Sizable = (style & WS_THICKFRAME) != 0;
  hints.SystemMenu = (style & WS_SYSMENU) != 0;
  hints.MinimizeBox = (style & WS_MINIMIZEBOX) != 0;
  hints.MaximizeBox = (style & WS_MAXIMIZEBOX) != 0;
  hints.NoClose = (AWindow->ClassStyle & CS_NOCLOSE) != 0;
  hints.PassThrough = (exStyle & WS_EX_TRANSPARENT) != 0;
  hints.Maximized = (style & WS_MAXIMIZE) != 0;
  hints.Minimized = (style & WS_MINIMIZE) != 0;
  return hints;
}

// The visibility the backend is told of. Unlike Showing it ignores RedrawOff: a window with
// drawing switched off stays on the screen.
bool ShownOnScreen(const TWindow* AWindow) { return (AWindow->Style & WS_VISIBLE) && !Minimized(AWindow); }

// Top-levels stay in two bands, the topmost ones above the others.
bool InBand(const TWindow* AWindow, bool ATopmost) { return ((AWindow->ExStyle & WS_EX_TOPMOST) != 0) == ATopmost; }

// Moves a top-level within its band and then lifts the windows it owns above it, recursively. The
// handles in the stack must all have records, since Find's answers are used untested, and owners
// must not form a cycle, since the recursion follows them.
void PlaceTopLevel(HWND AWnd, HWND AInsertAfter) {
  std::vector<HWND>& stack = Layer().TopLevels;
  // Taken out before the searches below, because erasing would invalidate their iterators and the
  // window must not be found as its own neighbour.
  std::erase(stack, AWnd);
  const bool topmost = InBand(Find(AWnd), true);
  // Index of the first window of a higher band: the top of this band.
  const auto bandEnd = std::find_if(stack.begin(), stack.end(),
                                    [topmost](HWND AOther) { return !topmost && InBand(Find(AOther), true); });
  // For a topmost window this is the lowest topmost one, or the stack's end if there is none, so
  // that HWND_BOTTOM can't sink it among the normal windows.
  const auto bandBegin = std::find_if(stack.begin(), stack.end(),
                                      [topmost](HWND AOther) { return !topmost || InBand(Find(AOther), true); });
  auto at = bandEnd;
  if (AInsertAfter == HWND_BOTTOM) {
    at = topmost ? bandBegin : stack.begin();
  } else if (AInsertAfter != HWND_TOP && AInsertAfter != HWND_TOPMOST && AInsertAfter != HWND_NOTOPMOST) {
    const auto sibling = std::find(stack.begin(), stack.end(), AInsertAfter);
    // Inserting at the sibling's index puts the window directly below it. A sibling in the other
    // band is ignored, and the window goes to the top of its own band.
    if (sibling != stack.end() && InBand(Find(AInsertAfter), topmost)) at = sibling;
  }
  stack.insert(at, AWnd);
  if (AInsertAfter == HWND_BOTTOM) return;
  // Owned windows stay above their owner.
  std::vector<HWND> owned;
  // Collected into a list first, because the recursive calls rearrange the stack this loop walks.
  for (HWND other : stack)
    if (Find(other)->Owner == AWnd) owned.push_back(other);
  // Raised from the lowest to the highest, so owned windows keep their order among themselves.
  // Those in the other band stay where they are.
  for (HWND other : owned)
    if (InBand(Find(other), topmost)) PlaceTopLevel(other, HWND_TOP);
}

// Applies a z-order request; answers whether the order changed.
bool ApplyZOrder(TWindow* AWindow, HWND AInsertAfter) {
  if (AWindow->IsChild()) {
    std::vector<HWND>& siblings = ParentOf(AWindow)->Children;
    // A copy of the order, to tell at the end whether anything really moved; SetWindowPos repaints
    // a child on that answer.
    const std::vector<HWND> before = siblings;
    std::erase(siblings, AWindow->Handle);
    // The top is the fallback: it serves HWND_TOP and also a handle that is not among the
    // siblings.
    auto at = siblings.end();
    if (AInsertAfter == HWND_BOTTOM)
      at = siblings.begin();
    else if (const auto sibling = std::find(siblings.begin(), siblings.end(), AInsertAfter); sibling != siblings.end())
      at = sibling;
    siblings.insert(at, AWindow->Handle);
    return siblings != before;
  }
  const std::vector<HWND> before = Layer().TopLevels;
  const uint32_t exStyle = AWindow->ExStyle;
  // The style bit has to change before PlaceTopLevel runs, because that reads the band from the
  // record.
  if (AInsertAfter == HWND_TOPMOST) AWindow->ExStyle |= WS_EX_TOPMOST;
  if (AInsertAfter == HWND_NOTOPMOST) AWindow->ExStyle &= ~WS_EX_TOPMOST;
  PlaceTopLevel(AWindow->Handle, AInsertAfter);
  if (AWindow->ExStyle != exStyle)
    if (TWindowBackend* backend = Backend()) backend->SetHints(AWindow->Handle, HintsOf(AWindow));
  const bool changed = Layer().TopLevels != before;
  // The backend gets the complete new order, and is left alone when the request changed nothing.
  if (changed)
    if (TWindowBackend* backend = Backend()) backend->Restack(Layer().TopLevels);
  return changed;
}

// The area a window takes in its top-level's buffer, and what must be painted again when it goes:
// everything from its parent on.
void RepaintUncovered(TWindow* AWindow, const TRegion& AArea) {
  // A top-level has no parent in the buffer, so nothing is invalidated for it. For a child the
  // parent is included, since it may show through where the child was.
  TWindow* parent = ParentOf(AWindow);
  if (parent && !AArea.Empty()) InvalidateBufferArea(TopLevelOf(AWindow), AArea, parent, true, true);
}

void RepaintWhole(TWindow* AWindow) {
  // A window that isn't showing is skipped without marking its frame; the calls that show it come
  // here again.
  if (!Showing(AWindow)) return;
  AWindow->Frame = true;
  InvalidateBufferArea(TopLevelOf(AWindow), VisibleArea(AWindow), AWindow, true, true);
}

// AWasShown must be taken with ShownOnScreen before the style changes. The backend is called on a
// real difference and for top-levels alone.
void SyncScreenVisibility(TWindow* AWindow, bool AWasShown) {
  if (!AWindow->IsTopLevel()) return;
  const bool shown = ShownOnScreen(AWindow);
  if (shown != AWasShown)
    if (TWindowBackend* backend = Backend()) backend->ShowWindow(AWindow->Handle, shown);
}
}  // namespace

TRegion VisibleArea(const TWindow* AWindow) {
  TPoint origin = BufferOrigin(AWindow);
  TRegion area(TRect(origin.X, origin.Y, origin.X + AWindow->Rect.Width(), origin.Y + AWindow->Rect.Height()));
  IntersectWindowRegion(AWindow, area, origin);
  // Each ancestor cuts away what lies outside its client area and its own region: a child 100 wide
  // at X 50 in a client area 120 wide keeps 70. Visibility isn't tested here; that is Showing's
  // question.
  for (const TWindow* parent = ParentOf(AWindow); parent; parent = ParentOf(parent)) {
    origin = BufferOrigin(parent);
    const TRect client = parent->Client;
    area.Intersect(
        TRect(origin.X + client.Left, origin.Y + client.Top, origin.X + client.Right, origin.Y + client.Bottom));
    IntersectWindowRegion(parent, area, origin);
  }
  return area;
}

// The window's Style and Parent must be set already, as they decide which list takes it, and a
// child's parent must have a record.
void LinkWindow(TWindow* AWindow) {
  if (AWindow->IsChild()) {
    ParentOf(AWindow)->Children.push_back(AWindow->Handle);
    return;
  }
  // Added at the very end first, possibly above topmost windows; ApplyZOrder below then moves it
  // into its band. The backend's window has to exist before the title and the order are sent to
  // it.
  Layer().TopLevels.push_back(AWindow->Handle);
  if (TWindowBackend* backend = Backend()) {
    backend->CreateWindow(AWindow->Handle, AWindow->Rect, HintsOf(AWindow));
    backend->SetTitle(AWindow->Handle, AWindow->Text);
  }
  ResizeBuffer(AWindow);
  ApplyZOrder(AWindow, HWND_TOP);
}

// Finds the right list from the present Style and Parent, so it must run before either changes.
// The window's own children stay linked to it.
void UnlinkWindow(TWindow* AWindow) {
  if (TWindow* parent = ParentOf(AWindow)) {
    std::erase(parent->Children, AWindow->Handle);
    return;
  }
  std::erase(Layer().TopLevels, AWindow->Handle);
  DropBuffer(AWindow);
  if (TWindowBackend* backend = Backend()) backend->DestroyWindow(AWindow->Handle);
}

void InstallWindowQueries() {
  SetWindowRectQuery([](HWND AWnd, TRect& ARect) {
    if (!MainThreadEntry("GetWindowRect")) return false;
    const TWindow* window = Find(AWnd);
    if (!window) return false;
    // Answers true but leaves ARect as the caller passed it, since a message-only window has no
    // rectangle.
    if (window->MessageOnly) return true;
    const TPoint origin = ScreenOrigin(window);
    ARect = TRect(origin.X, origin.Y, origin.X + window->Rect.Width(), origin.Y + window->Rect.Height());
    return true;
  });
  SetWindowRegionListener([](HWND AWnd, bool ARedraw) {
    TWindow* window = MainThreadEntry("SetWindowRgn") ? Find(AWnd) : nullptr;
    if (!window || window->MessageOnly) return;
    if (window->IsTopLevel()) {
      if (TWindowBackend* backend = Backend()) {
        TRegion shape;
        // A region that was removed is reported as unshaped with no rectangles. The separate flag
        // keeps that apart from a shape that is set but empty.
        const bool shaped = GetWindowRgn(AWnd, shape.Handle()) != RGN_ERROR;
        backend->SetShape(AWnd, shaped, shaped ? GetRegionRects(shape.Handle()) : std::vector<TRect>());
      }
      if (ARedraw) RepaintWhole(window);
      return;
    }
    if (ARedraw && Showing(window)) {
      // What the old shape covered and the new one leaves are both somewhere in the rectangle.
      const TPoint origin = BufferOrigin(window);
      // The parent's visible area is used here because the window's own is already cut by the new
      // region, and would miss what the old shape covered.
      RepaintUncovered(
          window, TRegion(TRect(origin.X, origin.Y, origin.X + window->Rect.Width(), origin.Y + window->Rect.Height()))
                      .Intersect(VisibleArea(ParentOf(window))));
    }
  });
  SetScreenCapture([](const TRect& AArea, uint8_t* ABits, int32_t AStride) {
    if (TWindowBackend* backend = Backend()) backend->CaptureScreen(AArea, ABits, AStride);
  });
  // Read once, when the queries are installed.
  if (TWindowBackend* backend = Backend()) SetScreenDPI(backend->ScreenDPI());
}

// Detaches the callbacks that InstallWindowQueries set, so that none of them is called after the
// layer has ended.
void RemoveWindowQueries() {
  SetWindowRectQuery(nullptr);
  SetWindowRegionListener(nullptr);
  SetScreenCapture(nullptr);
}

}  // namespace WindowLayer

// ---- Styles ----

uint32_t GetWindowLong(HWND AWnd, int32_t AIndex) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return 0;
  // An index other than the two styles answers 0, just as an unknown window does.
  return AIndex == GWL_STYLE ? window->Style : AIndex == GWL_EXSTYLE ? window->ExStyle : 0;
}

uint32_t SetWindowLong(HWND AWnd, int32_t AIndex, uint32_t AValue) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || (AIndex != GWL_STYLE && AIndex != GWL_EXSTYLE)) return 0;
  uint32_t& field = AIndex == GWL_STYLE ? window->Style : window->ExStyle;
  const uint32_t old = field;
  // The window's procedure may rewrite styleNew through this structure during WM_STYLECHANGING;
  // what it leaves there is what gets stored, not AValue.
  STYLESTRUCT change{old, AValue};
  SendMessage(AWnd, WM_STYLECHANGING, static_cast<WPARAM>(AIndex), reinterpret_cast<LPARAM>(&change));
  // If the procedure destroyed the window, its record is gone and so is what the reference above
  // points to; from here the field is reached through the new pointer.
  if (!(window = Find(AWnd))) return old;
  // Taken after the message, whose handler may have shown or hidden the window itself.
  const bool wasShown = ShownOnScreen(window);
  (AIndex == GWL_STYLE ? window->Style : window->ExStyle) = change.styleNew;
  if (window->IsTopLevel()) {
    if (TWindowBackend* backend = Backend()) backend->SetHints(AWnd, HintsOf(window));
    // The XOR leaves the bits that differ. The new bit is already stored, so HWND_TOP here means
    // the top of the band the window has just entered.
    if ((old ^ change.styleNew) & WS_EX_TOPMOST && AIndex == GWL_EXSTYLE) ApplyZOrder(window, HWND_TOP);
    SyncScreenVisibility(window, wasShown);
  }
  // Put back in case the first message's handler wrote to it.
  change.styleOld = old;
  SendMessage(AWnd, WM_STYLECHANGED, static_cast<WPARAM>(AIndex), reinterpret_cast<LPARAM>(&change));
  return old;
}

intptr_t GetWindowLongPtr(HWND AWnd, int32_t AIndex) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  return window && AIndex == GWLP_USERDATA ? window->UserData : 0;
}

intptr_t SetWindowLongPtr(HWND AWnd, int32_t AIndex, intptr_t AValue) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // The user data is the one value kept here; another index stores nothing and answers 0.
  if (!window || AIndex != GWLP_USERDATA) return 0;
  return std::exchange(window->UserData, AValue);
}

uint32_t GetClassStyle(HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  return window ? window->ClassStyle : 0;
}

uint32_t SetClassStyle(HWND AWnd, uint32_t AValue) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return 0;
  // The style is held per window, so this changes one window and not the others of its class.
  const uint32_t old = std::exchange(window->ClassStyle, AValue);
  // The hints depend on CS_NOCLOSE, which is why the backend has to hear of the change.
  if (old != AValue && window->IsTopLevel())
    if (TWindowBackend* backend = Backend()) backend->SetHints(AWnd, HintsOf(window));
  return old;
}

// ---- The tree ----

HWND GetParent(HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return nullptr;
  // Answers the owner for a top-level, as Win32 does; GetAncestor with GA_PARENT and GetWindow
  // with GW_OWNER tell the two apart.
  return window->IsChild() ? window->Parent : window->Owner;
}

HWND SetParent(HWND AWnd, HWND ANewParent) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // Refuses an unknown parent, the window itself and its own descendants. The last two would close
  // the tree into a ring, and the walks up the parents would not end.
  if (!window || window->MessageOnly || (ANewParent && !Find(ANewParent)) || ANewParent == AWnd ||
      (ANewParent && IsChild(AWnd, ANewParent)))
    return nullptr;
  // Null stands both for a refusal and for a window that was a top-level before.
  const HWND old = window->IsChild() ? window->Parent : nullptr;
  // The area must be worked out while the window still hangs on its old parent.
  if (Showing(window)) RepaintUncovered(window, VisibleArea(window));
  UnlinkWindow(window);
  if (ANewParent) {
    // The rectangle isn't converted: a window at (10, 10) on the screen lands at (10, 10) in the
    // new parent's client area.
    window->Style = (window->Style | WS_CHILD) & ~WS_POPUP;
    window->Parent = ANewParent;
    window->Owner = nullptr;
  } else {
    window->Style &= ~WS_CHILD;
    window->Parent = nullptr;
  }
  LinkWindow(window);
  // LinkWindow has just made a new backend window, not yet shown, hence false: a visible window is
  // shown now.
  if (window->IsTopLevel()) SyncScreenVisibility(window, false);
  RepaintWhole(window);
  return old;
}

HWND GetAncestor(HWND AWnd, uint32_t AFlags) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return nullptr;
  if (AFlags == GA_PARENT) return window->IsChild() ? window->Parent : nullptr;
  if (AFlags == GA_ROOT) return TopLevelOf(window)->Handle;
  return nullptr;
}

HWND GetWindow(HWND AWnd, uint32_t ACmd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return nullptr;
  if (ACmd == GW_OWNER) return window->IsChild() ? nullptr : window->Owner;
  // The lists run from bottom to top, so the first child in Win32's sense is the last entry.
  if (ACmd == GW_CHILD) return window->Children.empty() ? nullptr : window->Children.back();
  if (window->MessageOnly) return nullptr;
  const TWindow* parent = ParentOf(window);
  const std::vector<HWND>& siblings = parent ? parent->Children : Layer().TopLevels;
  const auto at = std::find(siblings.begin(), siblings.end(), AWnd);
  if (at == siblings.end()) return nullptr;
  switch (ACmd) {
    case GW_HWNDFIRST: return siblings.back();
    case GW_HWNDLAST: return siblings.front();
    // Next means further down, towards the front of the list: of the children a, b, c the topmost
    // is c, and the one after it is b.
    case GW_HWNDNEXT: return at == siblings.begin() ? nullptr : *(at - 1);
    case GW_HWNDPREV: return at + 1 == siblings.end() ? nullptr : *(at + 1);
    default: return nullptr;
  }
}

bool IsChild(HWND AParent, HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // Begins at the parent, so a window isn't its own child; descendants at any depth count.
  for (window = window ? ParentOf(window) : nullptr; window; window = ParentOf(window))
    if (window->Handle == AParent) return true;
  return false;
}

bool IsWindowVisible(HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return false;
  // Looks at WS_VISIBLE alone up the chain, so a minimized or redraw-off window still counts as
  // visible, where Showing would say no.
  for (; window; window = ParentOf(window))
    if (!(window->Style & WS_VISIBLE)) return false;
  return true;
}

bool IsWindowEnabled(HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // Tests the window's own bit; a disabled parent does not make its children answer false.
  return window && !(window->Style & WS_DISABLED);
}

void SetWindowModal(HWND AWnd, bool AModal) {
  if (!MAIN_THREAD_ENTRY()) return;
  TWindow* window = Find(AWnd);
  // Sets the mark and passes it on as a hint. Nothing is disabled here, so the caller sees to the
  // owner.
  if (!window || !window->IsTopLevel() || window->Modal == AModal) return;
  window->Modal = AModal;
  if (TWindowBackend* backend = Backend()) backend->SetHints(AWnd, HintsOf(window));
}

bool EnableWindow(HWND AWnd, bool AEnable) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return false;
  const bool wasDisabled = (window->Style & WS_DISABLED) != 0;
  // Nothing changes when the window is already in the state asked for, and no message is sent. The
  // answer is the earlier disabled state, not success.
  if (wasDisabled == !AEnable) return wasDisabled;
  if (!AEnable) {
    // Sent while the window is still enabled, so that it can end a capture or a mode of its own
    // first.
    SendMessage(AWnd, WM_CANCELMODE, 0, 0);
    if (!(window = Find(AWnd))) return wasDisabled;
  }
  if (AEnable)
    window->Style &= ~WS_DISABLED;
  else
    window->Style |= WS_DISABLED;
  // Called once the bit is set, so that the focus leaves a window that already counts as disabled.
  if (!AEnable) InputWindowDisabled(AWnd);
  SendMessage(AWnd, WM_ENABLE, AEnable ? 1 : 0, 0);
  return wasDisabled;
}

// ---- Places ----

bool SetWindowPos(HWND AWnd, HWND AInsertAfter, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight,
                  uint32_t AFlags) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || window->MessageOnly) return false;
  WINDOWPOS pos{AWnd, AInsertAfter, X, Y, AWidth, AHeight, AFlags};
  // Values the flags tell us to ignore are replaced by the present ones, so the procedure sees the
  // true rectangle in WM_WINDOWPOSCHANGING.
  if (AFlags & SWP_NOMOVE) pos.x = window->Rect.Left, pos.y = window->Rect.Top;
  if (AFlags & SWP_NOSIZE) pos.cx = window->Rect.Width(), pos.cy = window->Rect.Height();
  if (!(AFlags & SWP_NOSENDCHANGING)) {
    SendMessage(AWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(window = Find(AWnd))) return false;
  }
  // From here the flags and numbers are the procedure's, which may have changed them in the
  // message.
  const uint32_t flags = pos.flags;
  // A negative size becomes 0. Moved and sized are then found by comparing rectangles, so asking
  // for the present place counts as no move.
  const TRect rect(pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0));
  const bool moved = rect.TopLeft() != window->Rect.TopLeft();
  const bool sized = rect.Size() != window->Rect.Size();
  const bool frame = (flags & SWP_FRAMECHANGED) != 0;
  const bool show = (flags & SWP_SHOWWINDOW) && !(window->Style & WS_VISIBLE);
  const bool hide = (flags & SWP_HIDEWINDOW) && (window->Style & WS_VISIBLE);
  const bool redraw = !(flags & SWP_NOREDRAW);
  // The old state is read after the message and before the first change; the area the window
  // leaves can't be worked out later.
  const bool wasShowing = Showing(window);
  const bool wasShown = ShownOnScreen(window);
  const TRegion before = wasShowing ? VisibleArea(window) : TRegion();

  TRect client = window->Client;
  if (sized || frame) {
    NCCALCSIZE_PARAMS params;
    // On entry the three rectangles are the new window, the old window and the old client area,
    // all in the parent's coordinates. The procedure answers in the first one.
    params.rgrc[0] = rect;
    params.rgrc[1] = window->Rect;
    params.rgrc[2] = TRect(window->Rect.Left + client.Left, window->Rect.Top + client.Top,
                           window->Rect.Left + client.Right, window->Rect.Top + client.Bottom);
    params.lppos = &pos;
    SendMessage(AWnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
    if (!(window = Find(AWnd))) return false;
    // A client area answered outside the window is kept inside it.
    const TRect& answer = params.rgrc[0];
    // Turns the answer into window coordinates: for a window from (100, 100) to (300, 200), an
    // answer from (104, 130) to (296, 196) gives (4, 30) to (196, 96). An answered left of 90
    // would give 0.
    const int32_t left = std::clamp(answer.Left - rect.Left, 0, rect.Width());
    const int32_t top = std::clamp(answer.Top - rect.Top, 0, rect.Height());
    // The right and bottom can't fall below the left and top, so the client area may be empty but
    // never negative.
    client = TRect(left, top, std::clamp(answer.Right - rect.Left, left, rect.Width()),
                   std::clamp(answer.Bottom - rect.Top, top, rect.Height()));
  }
  // Both rectangles change together, before the steps below that compute areas from them.
  window->Rect = rect;
  window->Client = client;
  bool restacked = false;
  if (!(flags & SWP_NOZORDER)) restacked = ApplyZOrder(window, AInsertAfter);
  if (show) window->Style |= WS_VISIBLE;
  if (hide) window->Style &= ~WS_VISIBLE;

  if (window->IsTopLevel()) {
    // Followed only while the window is neither minimized nor maximized, so that restoring finds
    // the last normal place.
    if (!(window->Style & (WS_MINIMIZE | WS_MAXIMIZE))) window->NormalRect = rect;
    if (TWindowBackend* backend = Backend(); backend && (moved || sized) && !Layer().MovingFromBackend)
      backend->MoveWindow(AWnd, rect);
    // The buffer takes its new size before anything is invalidated in it.
    if (sized) ResizeBuffer(window);
    SyncScreenVisibility(window, wasShown);
    // A plain move repaints nothing, because the buffer's picture stays the same. A child shares
    // that buffer with its neighbours, so in the other branch a move counts too.
    if (redraw && (sized || frame || show)) RepaintWhole(window);
  } else if (redraw && (moved || sized || frame || show || hide || restacked)) {
    // First the place the window had, from the parent on, then the place it has now. For a window
    // just hidden the second call does nothing.
    RepaintUncovered(window, before);
    RepaintWhole(window);
  }

  if (hide && window->IsTopLevel()) {
    InputWindowHidden(AWnd);
    if (!(window = Find(AWnd))) return false;
  }
  // The flags now tell what really happened. DefWindowProc derives WM_SIZE and WM_MOVE from them,
  // so an unchanged size brings no WM_SIZE from there.
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  pos.x = rect.Left, pos.y = rect.Top, pos.cx = rect.Width(), pos.cy = rect.Height();
  SendMessage(AWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return true;
}

bool MoveWindow(HWND AWnd, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, bool ARepaint) {
  return SetWindowPos(AWnd, nullptr, X, Y, AWidth, AHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (ARepaint ? 0 : SWP_NOREDRAW));
}

bool ShowWindow(HWND AWnd, int32_t ACmdShow) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || window->MessageOnly) return false;
  const bool wasVisible = (window->Style & WS_VISIBLE) != 0;
  constexpr uint32_t keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // Sends WM_SHOWWINDOW when the visibility is about to change, and renews the captured record.
  // False means that the handler destroyed the window, and the caller must stop.
  const auto announce = [&](bool AShow) {
    if (wasVisible == AShow) return true;
    SendMessage(AWnd, WM_SHOWWINDOW, AShow ? 1 : 0, 0);
    return (window = Find(AWnd)) != nullptr;
  };
  const auto place = [&](uint32_t AStyle, const TRect& R) {
    const bool wasShown = ShownOnScreen(window);
    const bool stateChanged = (window->Style & (WS_MINIMIZE | WS_MAXIMIZE)) != AStyle;
    // Remembered to tell below whether the size changed: if it did, WM_SIZE comes by way of
    // WM_WINDOWPOSCHANGED, and a second one would be too many.
    const TSize size = window->Rect.Size();
    // Must precede SetWindowPos, which would otherwise record the maximized rectangle as the
    // normal one, and DefWindowProc reads the kind of WM_SIZE from these bits.
    window->Style = (window->Style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | AStyle;
    if (stateChanged)
      if (TWindowBackend* backend = Backend()) backend->SetHints(AWnd, HintsOf(window));
    SyncScreenVisibility(window, wasShown);
    SetWindowPos(AWnd, nullptr, R.Left, R.Top, R.Width(), R.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    // The new state is told even when the size stays (minimising keeps it).
    if (stateChanged && (window = Find(AWnd)) && window->Rect.Size() == size)
      SendMessage(AWnd, WM_SIZE,
                  AStyle == WS_MINIMIZE   ? SIZE_MINIMIZED
                  : AStyle == WS_MAXIMIZE ? SIZE_MAXIMIZED
                                          : SIZE_RESTORED,
                  MAKELPARAM(window->Client.Width(), window->Client.Height()));
  };
  switch (ACmdShow) {
    case SW_HIDE:
      if (announce(false)) SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (!announce(true)) break;
      // A child has no minimized state here and is simply shown.
      if (!window->IsTopLevel()) {
        SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
        break;
      }
      // Noted on the first minimize alone. By a second one the maximized bit is already cleared,
      // and reading it again would forget the earlier state.
      if (!(window->Style & WS_MINIMIZE)) window->RestoreToMaximized = (window->Style & WS_MAXIMIZE) != 0;
      place(WS_MINIMIZE, window->Rect);
      break;
    case SW_SHOWMAXIMIZED:
      if (!announce(true)) break;
      if (!window->IsTopLevel()) {
        SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
        break;
      }
      // Without a backend there is no work area to ask for, so the window keeps its rectangle and
      // changes state only.
      place(WS_MAXIMIZE, Backend() ? Backend()->WorkArea() : window->Rect);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (!announce(true)) break;
      // Minimized from maximized, SW_RESTORE leads back to maximized, while SW_SHOWNORMAL goes on
      // to the normal rectangle.
      if (window->IsTopLevel() && (window->Style & WS_MINIMIZE) && window->RestoreToMaximized && ACmdShow == SW_RESTORE)
        place(WS_MAXIMIZE, Backend() ? Backend()->WorkArea() : window->Rect);
      else if (window->IsTopLevel() && (window->Style & (WS_MINIMIZE | WS_MAXIMIZE)))
        place(0, window->NormalRect);
      else
        SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
      break;
    default:
      // Other commands, SW_SHOW among them, make the window visible without touching its minimized
      // or maximized state.
      if (announce(true)) SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW);
      break;
  }
  return wasVisible;
}

bool GetClientRect(HWND AWnd, TRect& ARect) {
  // Cleared first, so a caller that ignores the answer reads an empty rectangle.
  ARect = TRect();
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window) return false;
  ARect = TRect(0, 0, window->Client.Width(), window->Client.Height());
  return true;
}

int32_t MapWindowPoints(HWND AFrom, HWND ATo, TPoint* APoints, uint32_t ACount) {
  if (!MAIN_THREAD_ENTRY()) return 0;
  const TWindow* from = AFrom ? Find(AFrom) : nullptr;
  const TWindow* to = ATo ? Find(ATo) : nullptr;
  // A null handle means the screen, but a handle that is no window fails and leaves the points
  // untouched.
  if ((AFrom && !from) || (ATo && !to)) return 0;
  const TPoint a = from ? ClientScreenOrigin(from) : TPoint();
  const TPoint b = to ? ClientScreenOrigin(to) : TPoint();
  // With client origins at (110, 140) and (100, 100) the shift is (10, 40), and the point (1, 1)
  // becomes (11, 41).
  const int32_t dx = a.X - b.X, dy = a.Y - b.Y;
  for (uint32_t i = 0; i < ACount; ++i) APoints[i] = TPoint(APoints[i].X + dx, APoints[i].Y + dy);
  // The shift is packed as x in the low half and y in the high half. Zero is also a valid result,
  // for two areas with the same origin.
  return static_cast<int32_t>(MAKELPARAM(dx, dy));
}

bool ClientToScreen(HWND AWnd, TPoint& APoint) {
  // The window is checked here because the 0 that MapWindowPoints answers doesn't tell failure
  // from a zero shift.
  if (!MAIN_THREAD_ENTRY() || !Find(AWnd)) return false;
  MapWindowPoints(AWnd, nullptr, &APoint, 1);
  return true;
}

bool ScreenToClient(HWND AWnd, TPoint& APoint) {
  if (!MAIN_THREAD_ENTRY() || !Find(AWnd)) return false;
  MapWindowPoints(nullptr, AWnd, &APoint, 1);
  return true;
}

// ---- Placement and opacity ----

bool GetWindowPlacement(HWND AWnd, WINDOWPLACEMENT& APlacement) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || !window->IsTopLevel()) return false;
  APlacement = WINDOWPLACEMENT();
  APlacement.flags = window->RestoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  // Minimized is tested first. A hidden window reports its state in the same way, so SW_HIDE never
  // comes out of here.
  APlacement.showCmd = (window->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (window->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
  APlacement.rcNormalPosition = window->NormalRect;
  return true;
}

bool SetWindowPlacement(HWND AWnd, const WINDOWPLACEMENT& APlacement) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || !window->IsTopLevel()) return false;
  window->NormalRect = APlacement.rcNormalPosition;
  window->RestoreToMaximized = (APlacement.flags & WPF_RESTORETOMAXIMIZED) != 0;
  const TRect& normal = window->NormalRect;
  const bool wasNormal = !(window->Style & (WS_MINIMIZE | WS_MAXIMIZE));
  // A minimized or maximized window isn't moved now; the new normal rectangle waits for its
  // restore.
  if (wasNormal)
    SetWindowPos(AWnd, nullptr, normal.Left, normal.Top, normal.Width(), normal.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (!(window = Find(AWnd))) return false;
  window->NormalRect = normal;
  // A shown window already in the state asked keeps it: only its normal rectangle changes.
  const uint32_t state = window->Style & (WS_MINIMIZE | WS_MAXIMIZE);
  const bool minimize = APlacement.showCmd == SW_SHOWMINIMIZED || APlacement.showCmd == SW_MINIMIZE ||
                        APlacement.showCmd == SW_SHOWMINNOACTIVE;
  if ((window->Style & WS_VISIBLE) &&
      ((minimize && state == WS_MINIMIZE) || (APlacement.showCmd == SW_SHOWMAXIMIZED && state == WS_MAXIMIZE)))
    return true;
  switch (APlacement.showCmd) {
    case SW_HIDE: ShowWindow(AWnd, SW_HIDE); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: ShowWindow(AWnd, SW_SHOWMINIMIZED); break;
    case SW_SHOWMAXIMIZED: ShowWindow(AWnd, SW_SHOWMAXIMIZED); break;
    // SW_SHOW is enough for a window already in its normal state; otherwise SW_SHOWNORMAL takes it
    // to the rectangle stored above, even if it is marked to restore to maximized.
    default: ShowWindow(AWnd, wasNormal ? SW_SHOW : SW_SHOWNORMAL); break;
  }
  return true;
}

bool SetLayeredWindowAttributes(HWND AWnd, TColor /*AKey*/, uint8_t AAlpha, uint32_t AFlags) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // Only constant opacity: a colour key would need per-pixel shapes the backends do not keep.
  if (!window || !window->IsTopLevel() || !(AFlags & LWA_ALPHA)) return false;
  window->Layered = true;
  // Kept in the record as well, since GetLayeredWindowAttributes answers from there without asking
  // the backend.
  window->Alpha = AAlpha;
  if (TWindowBackend* backend = Backend()) backend->SetOpacity(AWnd, AAlpha);
  return true;
}

bool GetLayeredWindowAttributes(HWND AWnd, TColor* AKey, uint8_t* AAlpha, uint32_t* AFlags) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  // Fails until an opacity has been set once; an ordinary window has no attributes to give.
  if (!window || !window->Layered) return false;
  if (AKey) *AKey = TColor(0);
  if (AAlpha) *AAlpha = window->Alpha;
  if (AFlags) *AFlags = LWA_ALPHA;
  return true;
}

// ---- The default procedure ----

namespace {
void PrintWindow(HWND AWnd, HDC ADC, LPARAM AFlags) {
  TWindow* window = Find(AWnd);
  if (!window || !ADC || ((AFlags & PRF_CHECKVISIBLE) && !IsWindowVisible(AWnd))) return;
  const int32_t saved = SaveDC(ADC);
  // The context arrives with its origin at the window's corner. Moving the origin by the negative
  // offset makes (0, 0) fall on the client area's corner.
  OffsetWindowOrgEx(ADC, -window->Client.Left, -window->Client.Top, nullptr);
  IntersectClipRect(ADC, 0, 0, window->Client.Width(), window->Client.Height());
  if (AFlags & PRF_ERASEBKGND) SendMessage(AWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ADC), 0);
  if (AFlags & PRF_CLIENT) SendMessage(AWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(ADC), AFlags);
  if (AFlags & PRF_CHILDREN) {
    // A copy, taken from a fresh record: the messages above and those in the loop may change the
    // list or destroy the window.
    const std::vector<HWND> children = (window = Find(AWnd)) ? window->Children : std::vector<HWND>();
    for (HWND child : children) {
      const TWindow* record = Find(child);
      // A child destroyed or hidden by an earlier one's handler is passed over.
      if (!record || !(record->Style & WS_VISIBLE)) continue;
      const int32_t childSaved = SaveDC(ADC);
      OffsetWindowOrgEx(ADC, -record->Rect.Left, -record->Rect.Top, nullptr);
      IntersectClipRect(ADC, 0, 0, record->Rect.Width(), record->Rect.Height());
      // The child's own WM_PRINT handling comes back to this function by default, so the whole
      // subtree is printed from bottom to top.
      SendMessage(child, WM_PRINT, reinterpret_cast<WPARAM>(ADC), AFlags | PRF_NONCLIENT);
      // Undoes this child's origin and clipping before the next one, whose offset counts from the
      // parent's client area.
      RestoreDC(ADC, childSaved);
    }
  }
  RestoreDC(ADC, saved);
}

// The text WM_SETTEXT stored; other threads read it too.
UnicodeString StoredText(const TWindow* AWindow) {
  TWindowLayer& layer = Layer();
  // The text is copied while the lock is held, so the caller can use it after the lock is gone.
  std::lock_guard guard(layer.Lock);
  return AWindow->Text;
}

LRESULT HitTest(HWND AWnd, LPARAM APoint) {
  TRect r;
  if (!GetWindowRect(AWnd, r)) return HTNOWHERE;
  // The signed macros matter here: screen coordinates can be negative, on a monitor left of the
  // main one for example.
  const TPoint p(GET_X_LPARAM(APoint), GET_Y_LPARAM(APoint));
  if (!r.Contains(p)) return HTNOWHERE;
  TPoint client = p;
  ScreenToClient(AWnd, client);
  TRect clientRect;
  GetClientRect(AWnd, clientRect);
  // Any point in the window but outside its client area answers HTBORDER; a finer answer has to
  // come from the window's own procedure.
  return clientRect.Contains(client) ? HTCLIENT : HTBORDER;
}
}  // namespace

LRESULT DefWindowProc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  if (!MAIN_THREAD_ENTRY()) return 0;
  TWindow* window = Find(AWnd);
  if (!window) return 0;
  switch (AMsg) {
    // By Win32's rule, zero here would refuse the creation.
    case WM_NCCREATE: return 1;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(ALParam);
      {
        TWindowLayer& layer = Layer();
        // Held in a block of its own, so that the backend is called after the lock is released.
        std::lock_guard guard(layer.Lock);
        window->Text = text ? UnicodeString(text) : UnicodeString();
      }
      if (window->IsTopLevel())
        if (TWindowBackend* backend = Backend()) backend->SetTitle(AWnd, window->Text);
      return 1;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(StoredText(window).size());
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(ALParam);
      if (!buffer || AWParam == 0) return 0;
      const UnicodeString text = StoredText(window);
      // AWParam counts the closing zero: with room for 5, a text of 6 characters is cut to 4, and
      // 4 is the answer.
      const size_t count = std::min<size_t>(text.size(), AWParam - 1);
      std::copy_n(text.data(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_PAINT: {
      const TPaintGuard paint(AWnd);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(ALParam);
      if (!pos) return 0;
      // WM_SIZE and WM_MOVE are made here, so a procedure that keeps WM_WINDOWPOSCHANGED to itself
      // doesn't get these two.
      if (!(pos->flags & SWP_NOSIZE)) {
        const WPARAM kind = (window->Style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                            : (window->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                            : SIZE_RESTORED;
        SendMessage(AWnd, WM_SIZE, kind, MAKELPARAM(window->Client.Width(), window->Client.Height()));
      }
      // Found again because the WM_SIZE handler may have destroyed the window.
      if (!(pos->flags & SWP_NOMOVE) && (window = Find(AWnd))) {
        TPoint origin;
        // Maps the client area's corner, not the window's, into the parent's client area, or to
        // the screen for a top-level.
        MapWindowPoints(AWnd, window->IsChild() ? window->Parent : nullptr, &origin, 1);
        SendMessage(AWnd, WM_MOVE, 0, MAKELPARAM(origin.X, origin.Y));
      }
      return 0;
    }
    case WM_SETREDRAW:
      window->RedrawOff = AWParam == 0;
      // What was invalid before drawing went off is painted once it is on again.
      Layer().MayNeedPaint = true;
      return 0;
    case WM_PRINT: PrintWindow(AWnd, reinterpret_cast<HDC>(AWParam), ALParam); return 0;
    case WM_NCHITTEST: return HitTest(AWnd, ALParam);
    case WM_CLOSE: DestroyWindow(AWnd); return 0;
    default: {
      LRESULT result = 0;
      // For a message that isn't served there the result stays 0, so the call's own answer isn't
      // needed.
      DefInputProc(AWnd, AMsg, AWParam, ALParam, result);
      return result;
    }
  }
}

// ---- What the backend reports ----

void BackendWindowConfigured(HWND AWnd, const TRect& AScreenRect) {
  const TWindow* window = REPORT_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || !window->IsTopLevel()) return;
  // While set, SetWindowPos doesn't send the place back to the backend it came from. The guard
  // clears it however the function is left.
  Layer().MovingFromBackend = true;
  const TScopeExit reset([] { Layer().MovingFromBackend = false; });
  SetWindowPos(AWnd, nullptr, AScreenRect.Left, AScreenRect.Top, AScreenRect.Width(), AScreenRect.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void BackendWindowExposed(HWND AWnd, const TRect& AArea) {
  TWindow* window = REPORT_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || !window->IsTopLevel()) return;
  // The buffer still holds the pixels, so they are presented again without any WM_PAINT.
  AddDamage(window, AArea);
  PresentDamage();
}

void BackendWindowStateChanged(HWND AWnd, bool AMinimized, bool AMaximized) {
  const TWindow* window = REPORT_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || !window->IsTopLevel() || !(window->Style & WS_VISIBLE)) return;
  // Minimized wins when both are reported.
  const uint32_t state = AMinimized ? WS_MINIMIZE : AMaximized ? WS_MAXIMIZE : 0;
  // Ends the round trip: a state that ShowWindow set itself comes back as a report and finds
  // nothing left to do.
  if ((window->Style & (WS_MINIMIZE | WS_MAXIMIZE)) == state) return;
  ShowWindow(AWnd, AMinimized ? SW_SHOWMINNOACTIVE : AMaximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

void BackendCloseRequested(HWND AWnd) {
  const TWindow* window = REPORT_ENTRY() ? Find(AWnd) : nullptr;
  // A window whose close command is disabled is not closed by the window manager either.
  if (window && window->IsTopLevel() && !(window->ClassStyle & CS_NOCLOSE)) PostMessage(AWnd, WM_CLOSE, 0, 0);
}
