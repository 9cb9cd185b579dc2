// The paint cycle: update regions, WM_PAINT in paint order, DCs on the top-levels' back buffers,
// and presenting what was painted.

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "Platform/Windows/WindowLayer.h"
#include "Platform/System/Guards.h"

using namespace WindowLayer;

namespace {

// The windows of a top-level in the order they are painted: each window, then its children from
// the bottom up.
void PaintOrder(TWindow* AWindow, std::vector<TWindow*>& AOrder) {
  AOrder.push_back(AWindow);
  for (HWND child : AWindow->Children)
    if (TWindow* record = Find(child)) PaintOrder(record, AOrder);
}

std::vector<TWindow*> PaintOrder(TWindow* ATopLevel) {
  std::vector<TWindow*> order;
  PaintOrder(ATopLevel, order);
  return order;
}

bool WaitsForPaint(const TWindow* AWindow) { return (AWindow->Frame || !AWindow->Update.Empty()) && Showing(AWindow); }

TRect ClientSize(const TWindow* AWindow) { return TRect(0, 0, AWindow->Client.Width(), AWindow->Client.Height()); }

// The client area's top-left in the buffer.
TPoint ClientBufferOrigin(const TWindow* AWindow) {
  const TPoint origin = BufferOrigin(AWindow);
  return TPoint(origin.X + AWindow->Client.Left, origin.Y + AWindow->Client.Top);
}

// The part of the buffer a DC on the window draws on: its visible area, less its children's when
// it keeps off them (WS_CLIPCHILDREN).
TRegion DrawableArea(const TWindow* AWindow) {
  TRegion area = VisibleArea(AWindow);
  if (AWindow->Style & WS_CLIPCHILDREN)
    for (HWND child : AWindow->Children)
      if (const TWindow* record = Find(child); record && (record->Style & WS_VISIBLE))
        area.Subtract(VisibleArea(record));
  return area;
}

// Adds the part of AArea (buffer coordinates) the window covers: to its update region what lies in
// its client area, to its frame flag what lies outside it.
void AddToWindow(TWindow* AWindow, const TRegion& AArea, bool AErase, bool AFrame) {
  if (!Showing(AWindow)) return;
  // Most windows of a top-level lie apart from an area: their rectangle tells so without a region.
  const TPoint at = BufferOrigin(AWindow);
  const TRect reach = AArea.Bounds();
  if (at.X >= reach.Right || at.Y >= reach.Bottom || at.X + AWindow->Rect.Width() <= reach.Left ||
      at.Y + AWindow->Rect.Height() <= reach.Top)
    return;
  TRegion area(AArea);
  area.Intersect(VisibleArea(AWindow));
  if (area.Empty()) return;
  const TPoint origin = ClientBufferOrigin(AWindow);
  area.Offset(-origin.X, -origin.Y);
  TRegion client(area);
  client.Intersect(ClientSize(AWindow));
  if (AFrame && !TRegion(area).Subtract(client).Empty()) AWindow->Frame = true;
  if (!client.Empty()) {
    AWindow->Update.Unite(client);
    AWindow->Erase = AWindow->Erase || AErase;
  }
  Layer().MayNeedPaint = true;
}

// A DC on the top-level's buffer with its origin at AOrigin and clipped to AClip (buffer
// coordinates). Drawing on a top-level without a buffer lands nowhere.
HDC MakeBufferDC(TWindow* ATopLevel, TPoint AOrigin, const TRegion& AClip) {
  // The backend may still be showing the buffer's pixels: they change only once it is done.
  if (TWindowBackend* backend = Layer().Backend) backend->BeforeDrawing(ATopLevel->Handle);
  HDC dc = CreateCompatibleDC(nullptr);
  if (ATopLevel->Buffer) SelectObject(dc, ATopLevel->Buffer);
  SetWindowOrgEx(dc, -AOrigin.X, -AOrigin.Y, nullptr);
  SelectClipRgn(dc, AClip.Handle());
  Layer().WindowDCs[dc] = ATopLevel->Handle;
  return dc;
}

// Takes back a DC MakeBufferDC made; what its clip allowed counts as drawn.
bool ReleaseBufferDC(HDC ADC) {
  TWindowLayer& layer = Layer();
  const auto found = layer.WindowDCs.find(ADC);
  if (found == layer.WindowDCs.end()) return false;
  if (TWindow* top = Find(found->second)) {
    TRegion clip;
    if (GetClipRgn(ADC, clip.Handle()) == 1)
      for (const TRect& r : GetRegionRects(clip.Handle())) AddDamage(top, r);
  }
  layer.WindowDCs.erase(found);
  DeleteDC(ADC);
  return true;
}

// A DC for drawing outside the paint cycle: the client area, or with AWholeWindow the frame too.
HDC WindowDC(const char* AEntry, HWND AWnd, bool AWholeWindow) {
  TWindow* window = MainThreadEntry(AEntry) ? Find(AWnd) : nullptr;
  if (!window || window->MessageOnly) return nullptr;
  TRegion clip;
  if (Showing(window)) clip = DrawableArea(window);
  TPoint origin = BufferOrigin(window);
  if (!AWholeWindow) {
    origin = ClientBufferOrigin(window);
    clip.Intersect(TRect(origin.X, origin.Y, origin.X + window->Client.Width(), origin.Y + window->Client.Height()));
  }
  return MakeBufferDC(TopLevelOf(window), origin, clip);
}

// The area to invalidate of a window, in buffer coordinates: ARegion or ARect (client
// coordinates), else the client area; never beyond the client area.
TRegion ClientArea(const TWindow* AWindow, const TRect* ARect, HRGN ARegion) {
  TRegion area(ClientSize(AWindow));
  if (ARegion) {
    TRegion given;
    given.Assign(ARegion);
    area.Intersect(given);
  } else if (ARect) {
    area.Intersect(*ARect);
  }
  const TPoint origin = ClientBufferOrigin(AWindow);
  return area.Offset(origin.X, origin.Y);
}

// The same without the client area's bounds: what lies in the window's frame stays, within the
// window as it shows.
TRegion FrameArea(const TWindow* AWindow, const TRect* ARect, HRGN ARegion) {
  TRegion area;
  if (ARegion)
    area.Assign(ARegion);
  else
    area = TRegion(*ARect);
  const TPoint origin = ClientBufferOrigin(AWindow);
  area.Offset(origin.X, origin.Y);
  return area.Intersect(VisibleArea(AWindow));
}

// Paints every window of the top-level from AWindow on that waits, each at most once.
void PaintFrom(HWND AWnd) {
  std::unordered_set<HWND> painted;
  for (;;) {
    TWindow* window = Find(AWnd);
    if (!window) break;
    HWND next = nullptr;
    bool reached = false;
    for (TWindow* candidate : PaintOrder(TopLevelOf(window))) {
      reached = reached || candidate == window;
      if (reached && !painted.contains(candidate->Handle) && WaitsForPaint(candidate)) {
        next = candidate->Handle;
        break;
      }
    }
    if (!next) break;
    painted.insert(next);
    DeliverPaintMessage(next, [next] { return SendMessage(next, WM_PAINT, 0, 0); });
  }
  PresentDamage();
}

}  // namespace

namespace WindowLayer {

void InvalidateBufferArea(TWindow* ATopLevel, const TRegion& AArea, const TWindow* AAfter, bool AIncluding,
                          bool AErase) {
  bool reached = AAfter == nullptr;
  for (TWindow* window : PaintOrder(ATopLevel)) {
    if (!reached) {
      if (window != AAfter) continue;
      reached = true;
      if (!AIncluding) continue;
    }
    AddToWindow(window, AArea, AErase, true);
  }
}

HWND NextWindowToPaint(HWND AFilter) {
  TWindowLayer& layer = Layer();
  if (!layer.MayNeedPaint) return nullptr;
  if (AFilter) {
    const TWindow* window = Find(AFilter);
    return window && WaitsForPaint(window) ? AFilter : nullptr;
  }
  for (HWND top : layer.TopLevels)
    if (TWindow* record = Find(top))
      for (const TWindow* window : PaintOrder(record))
        if (WaitsForPaint(window)) return window->Handle;
  layer.MayNeedPaint = false;
  return nullptr;
}

LRESULT DeliverPaintMessage(HWND AWnd, const std::function<LRESULT()>& ACall) {
  TWindow* window = Find(AWnd);
  if (!window) return 0;
  // A paint of the same window nested inside this one has its own say; this one's is kept.
  const bool outer = std::exchange(window->PaintBegun, false);
  const TScopeExit after([AWnd, outer] {
    TWindow* painted = Find(AWnd);
    if (!painted) return;
    if (!std::exchange(painted->PaintBegun, outer)) {
      painted->Frame = false;
      painted->Erase = false;
      painted->Update.Clear();
    }
  });
  return ACall();
}

void AddDamage(TWindow* ATopLevel, const TRect& AArea) {
  // Rectangles this close are put as one: the few pixels between them cost less than a request.
  constexpr int32_t kNearlyTouching = 8;
  // Beyond this many the bounds go as one put, whatever lies between.
  constexpr size_t kMostRectangles = 64;
  if (AArea.IsEmpty()) return;
  std::vector<TRect>& damage = ATopLevel->Damage;
  const auto joined = [](const TRect& A, const TRect& B) {
    return TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom));
  };
  TRect area = AArea;
  // A joined rectangle may now reach others: again until none is near.
  for (size_t i = 0; i < damage.size();) {
    const TRect& other = damage[i];
    const bool near = other.Left < area.Right + kNearlyTouching && area.Left < other.Right + kNearlyTouching &&
                      other.Top < area.Bottom + kNearlyTouching && area.Top < other.Bottom + kNearlyTouching;
    if (!near) {
      ++i;
      continue;
    }
    area = joined(area, other);
    damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
    i = 0;
  }
  damage.push_back(area);
  if (damage.size() > kMostRectangles) {
    TRect bounds = damage.front();
    for (const TRect& r : damage) bounds = joined(bounds, r);
    damage.assign(1, bounds);
  }
}

void PresentDamage() {
  TWindowLayer& layer = Layer();
  for (HWND top : layer.TopLevels) {
    TWindow* window = Find(top);
    if (!window || window->Damage.empty()) continue;
    const std::vector<TRect> damage = std::exchange(window->Damage, {});
    if (!window->Buffer) continue;
    layer.FramePresented = true;
    if (!layer.Backend) continue;
    const TRect bounds(0, 0, window->Rect.Width(), window->Rect.Height());
    GdiFlush();
    for (const TRect& r : damage) {
      const TRect part(std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, bounds.Right),
                       std::min(r.Bottom, bounds.Bottom));
      if (!part.IsEmpty())
        layer.Backend->Present(top, {window->Bits, bounds.Width() * 4, bounds.Width(), bounds.Height()}, part);
    }
  }
}

void ResizeBuffer(TWindow* ATopLevel) {
  const int32_t width = ATopLevel->Rect.Width(), height = ATopLevel->Rect.Height();
  BITMAP old;
  const bool had = ATopLevel->Buffer && GetObject(ATopLevel->Buffer, sizeof(old), &old) > 0;
  if (had && old.bmWidth == width && old.bmHeight == height) return;
  const BITMAPINFO info = TopDownBitmapInfo(width, height);
  void* bits = nullptr;
  // Too large or empty: the window shows nothing and its drawing lands nowhere. A backend that can
  // show the buffer without copying it lends the memory.
  HBITMAP buffer = nullptr;
  if (width > 0 && height > 0) {
    TWindowBackend::TBuffer lent;
    if (TWindowBackend* backend = Layer().Backend) lent = backend->CreateBuffer(ATopLevel->Handle, width, height);
    if (lent.Bits) {
      buffer = CreateDIBSectionOn(width, height, lent.Bits, std::move(lent.Release));
      bits = buffer ? lent.Bits : nullptr;
    }
    if (!buffer) buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits);
  }
  if (buffer && had) {
    const int32_t rows = std::min(height, old.bmHeight);
    const size_t bytes = static_cast<size_t>(std::min(width, old.bmWidth)) * 4;
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * width * 4,
                  ATopLevel->Bits + static_cast<size_t>(y) * old.bmWidth * 4, bytes);
  }
  DropBuffer(ATopLevel);
  ATopLevel->Buffer = buffer;
  ATopLevel->Bits = buffer ? static_cast<uint8_t*>(bits) : nullptr;
}

void DropBuffer(TWindow* ATopLevel) {
  // A DC still holding it keeps it alive until it is released.
  if (ATopLevel->Buffer) DeleteObject(ATopLevel->Buffer);
  ATopLevel->Buffer = nullptr;
  ATopLevel->Bits = nullptr;
  ATopLevel->Damage.clear();
}

void InstallDCHooks() {
  SetWindowDCHooks({[](HWND AWnd) { return WindowDC("GetDC", AWnd, false); },
                    [](HWND, HDC ADC) {
                      if (!ReleaseBufferDC(ADC)) return false;
                      PresentDamage();
                      return true;
                    }});
}

void RemoveDCHooks() {
  SetWindowDCHooks({});
  TWindowLayer& layer = Layer();
  while (!layer.WindowDCs.empty()) ReleaseBufferDC(layer.WindowDCs.begin()->first);
}

}  // namespace WindowLayer

// ---- The calls ----

bool InvalidateRect(HWND AWnd, const TRect* ARect, bool AErase) {
  return RedrawWindow(AWnd, ARect, nullptr, RDW_INVALIDATE | (AErase ? RDW_ERASE : 0));
}

bool InvalidateRgn(HWND AWnd, HRGN ARegion, bool AErase) {
  return RedrawWindow(AWnd, nullptr, ARegion, RDW_INVALIDATE | (AErase ? RDW_ERASE : 0));
}

bool ValidateRect(HWND AWnd, const TRect* ARect) { return RedrawWindow(AWnd, ARect, nullptr, RDW_VALIDATE); }

bool ValidateRgn(HWND AWnd, HRGN ARegion) { return RedrawWindow(AWnd, nullptr, ARegion, RDW_VALIDATE); }

bool RedrawWindow(HWND AWnd, const TRect* AArea, HRGN ARegion, uint32_t AFlags) {
  if (!MAIN_THREAD_ENTRY()) return false;
  if (!AWnd) {
    // Every window on the screen.
    const std::vector<HWND> tops = Layer().TopLevels;
    for (HWND top : tops) RedrawWindow(top, nullptr, nullptr, AFlags | RDW_ALLCHILDREN | RDW_FRAME);
    return true;
  }
  TWindow* window = Find(AWnd);
  if (!window || window->MessageOnly) return false;
  const bool wholeWindow = (AFlags & RDW_FRAME) && !AArea && !ARegion;
  TRegion area = ClientArea(window, AArea, ARegion);
  if (wholeWindow) {
    area = VisibleArea(window);
  } else if ((AFlags & RDW_FRAME) && (AFlags & RDW_INVALIDATE)) {
    // In client coordinates still, but reaching into the frame: the frame waits for its paint too.
    area = FrameArea(window, AArea, ARegion);
  }
  if ((AFlags & RDW_INVALIDATE) && Showing(window)) {
    const bool erase = (AFlags & RDW_ERASE) != 0;
    const bool children = (AFlags & RDW_ALLCHILDREN) != 0;
    bool reached = false;
    for (TWindow* other : PaintOrder(TopLevelOf(window))) {
      if (other == window) {
        reached = true;
        AddToWindow(other, area, erase, (AFlags & RDW_FRAME) != 0);
        continue;
      }
      if (!reached) continue;
      // Later windows paint over what this one paints; its children take the flags when asked.
      const bool descendant = IsChild(AWnd, other->Handle);
      AddToWindow(other, area, erase && children && descendant, true);
    }
  }
  if (AFlags & RDW_VALIDATE) {
    const auto validate = [&](TWindow* AOther) {
      TRegion part(area);
      const TPoint origin = ClientBufferOrigin(AOther);
      part.Offset(-origin.X, -origin.Y);
      AOther->Update.Subtract(part);
      if (AFlags & RDW_NOFRAME || (AFlags & RDW_FRAME)) AOther->Frame = false;
      if (AOther->Update.Empty()) AOther->Erase = false;
    };
    validate(window);
    if (AFlags & RDW_ALLCHILDREN)
      for (TWindow* other : PaintOrder(window))
        if (other != window) validate(other);
  }
  if (AFlags & RDW_NOERASE) window->Erase = false;
  if (AFlags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintFrom(AWnd);
  return true;
}

bool UpdateWindow(HWND AWnd) {
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || window->MessageOnly) return false;
  PaintFrom(AWnd);
  return true;
}

bool GetUpdateRect(HWND AWnd, TRect* ARect, bool AErase) {
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (ARect) *ARect = TRect();
  if (!window) return false;
  const bool waits = !window->Update.Empty() && Showing(window);
  if (!waits) return false;
  if (ARect) *ARect = window->Update.Bounds();
  if (AErase && window->Erase) {
    window->Erase = false;
    TRegion clip(window->Update);
    const TPoint origin = ClientBufferOrigin(window);
    clip.Offset(origin.X, origin.Y).Intersect(DrawableArea(window));
    HDC dc = MakeBufferDC(TopLevelOf(window), origin, clip);
    SendMessage(AWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseBufferDC(dc);
  }
  return true;
}

int32_t GetUpdateRgn(HWND AWnd, HRGN ARegion, bool AErase) {
  TRect box;
  GetUpdateRect(AWnd, &box, AErase);
  const TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || GetObjectType(ARegion) != OBJ_REGION) return RGN_ERROR;
  if (Showing(window))
    CombineRgn(ARegion, window->Update.Handle(), nullptr, RGN_COPY);
  else
    SetRectRgn(ARegion, 0, 0, 0, 0);
  return GetRgnBox(ARegion, box);
}

HDC BeginPaint(HWND AWnd, PAINTSTRUCT& APaint) {
  APaint = PAINTSTRUCT();
  TWindow* window = MAIN_THREAD_ENTRY() ? Find(AWnd) : nullptr;
  if (!window || window->MessageOnly) return nullptr;
  if (window->Frame) {
    window->Frame = false;
    SendMessage(AWnd, WM_NCPAINT, 1, 0);
    if (!(window = Find(AWnd))) return nullptr;
  }
  TRegion paint(window->Update);
  paint.Intersect(ClientSize(window));
  const bool erase = window->Erase;
  // From here on what is invalidated is new: it waits for the next paint.
  window->Update.Clear();
  window->Erase = false;
  window->PaintBegun = true;
  const TPoint origin = ClientBufferOrigin(window);
  TRegion clip(paint);
  clip.Offset(origin.X, origin.Y);
  if (Showing(window)) {
    clip.Intersect(DrawableArea(window));
    // Whatever this paints, the windows painted after it paint again over it.
    InvalidateBufferArea(TopLevelOf(window), clip, window, false, false);
  } else {
    clip.Clear();
  }
  CaretPaintStarts(window);
  APaint.hdc = MakeBufferDC(TopLevelOf(window), origin, clip);
  APaint.rcPaint = paint.Bounds();
  if (erase) APaint.fErase = SendMessage(AWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(APaint.hdc), 0) == 0;
  return APaint.hdc;
}

bool EndPaint(HWND AWnd, const PAINTSTRUCT& APaint) {
  if (!MAIN_THREAD_ENTRY()) return false;
  const bool released = ReleaseBufferDC(APaint.hdc);
  if (TWindow* window = APaint.hdc ? Find(AWnd) : nullptr) CaretPaintEnds(window);
  return released;
}

HDC GetWindowDC(HWND AWnd) { return WindowDC(__func__, AWnd, true); }
