// Repainting and presenting a 1920 x 1080 top-level through the window layer and the X11 backend
// (the paint fills what was invalidated of the buffer, which lives in a shared segment the backend
// lent, and the backend puts the painted area with XShmPutImage), against Xlib used directly on a
// second connection: the whole frame (Full: the window invalidated whole) against a fill of the same
// 8 MB in a shared segment plus XShmPutImage of it (FillAndPut), and a small change (Small: a 64 x 64
// square invalidated, a new place each frame) against XShmPutImage of the same square alone
// (PutOnly). Every row waits until the server has drawn, for the put's completion event (the
// backend waits for it before the next paint into the buffer). All run on an Xvfb of 1920 x 1080
// that scripts/bench starts, interleaved. Targets: each of ours at most 1.2 times its floor.
// PresentOnly is the backend's share of the full frame alone: presenting a buffer it lent, painted
// beforehand; PutOnly/Full is the server's copy of the whole frame.

#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

namespace {
constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kSquare = 64;

// The area a frame changes: the whole window, or a square that moves over it from frame to frame.
enum class TChange { Full, Small };
TRect ChangedArea(TChange AChange, uint32_t AFrame) {
  if (AChange == TChange::Full) return TRect(0, 0, kWidth, kHeight);
  const auto left = static_cast<int32_t>(AFrame * 97 % (kWidth - kSquare));
  const auto top = static_cast<int32_t>(AFrame * 57 % (kHeight - kSquare));
  return TRect(left, top, left + kSquare, top + kSquare);
}

// The layer on the display with one top-level covering the screen, painted in alternating colours
// so that every paint writes every pixel anew.
class TLayerScene {
 public:
  TLayerScene() {
    InitializeWindows(&FBackend);
    RegisterClass(u"Bench", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM W, LPARAM L) -> LRESULT {
                    if (AMsg != WM_PAINT) return DefWindowProc(AWnd, AMsg, W, L);
                    PAINTSTRUCT paint;
                    HDC dc = BeginPaint(AWnd, paint);
                    HBRUSH brush = CreateSolidBrush(FFrame++ % 2 ? clNavy : clTeal);
                    FillRect(dc, paint.rcPaint, brush);
                    DeleteObject(brush);
                    EndPaint(AWnd, paint);
                    return 0;
                  }));
    FForm = CreateWindowEx(0, u"Bench", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr);
    Pump();
    FBackend.Sync();
    Pump();
  }
  ~TLayerScene() { FinalizeWindows(); }

  // Waits for the server's completion of the put, as the next paint would.
  void RepaintAndPresent(const TRect& AArea) {
    InvalidateRect(FForm, &AArea, false);
    Pump();
    FBackend.BeforeDrawing(FForm);
  }
  unsigned long Native() const { return FBackend.NativeWindow(FForm); }

 private:
  static void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  TX11Backend FBackend;
  HWND FForm = nullptr;
  uint32_t FFrame = 0;
};

// Prepared pixels in a shared segment of a second connection, put into a window of the same size.
class TFloorScene {
 public:
  TFloorScene() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) throw std::runtime_error("no X display");
    const int screen = DefaultScreen(FDisplay);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = Xlib::TrueValue;
    FWindow = XCreateWindow(FDisplay, RootWindow(FDisplay, screen), 0, 0, kWidth, kHeight, 0,
                            DefaultDepth(FDisplay, screen), InputOutput, DefaultVisual(FDisplay, screen),
                            CWOverrideRedirect, &attributes);
    XMapWindow(FDisplay, FWindow);
    FGc = XCreateGC(FDisplay, FWindow, 0, nullptr);
    FSegment.shmid = ::shmget(IPC_PRIVATE, size_t(kWidth) * kHeight * 4, IPC_CREAT | 0600);
    FSegment.shmaddr = static_cast<char*>(::shmat(FSegment.shmid, nullptr, 0));
    FSegment.readOnly = Xlib::FalseValue;
    XShmAttach(FDisplay, &FSegment);
    XSync(FDisplay, Xlib::FalseValue);  // attached before the segment is marked for removal
    ::shmctl(FSegment.shmid, IPC_RMID, nullptr);
    FImage = XShmCreateImage(FDisplay, DefaultVisual(FDisplay, screen), DefaultDepth(FDisplay, screen), ZPixmap,
                             FSegment.shmaddr, &FSegment, kWidth, kHeight);
    std::memset(FSegment.shmaddr, 0x5A, size_t(kWidth) * kHeight * 4);
    FCompletion = XShmGetEventBase(FDisplay) + ShmCompletion;
    // The server's first read of the segment maps its pages: a cost of the first frame only, which
    // the layer's scene pays before its rows too (its window's first paint).
    Put(TRect(0, 0, kWidth, kHeight));
  }
  ~TFloorScene() {
    XShmDetach(FDisplay, &FSegment);
    XSync(FDisplay, Xlib::FalseValue);
    FImage->data = nullptr;
    XDestroyImage(FImage);
    ::shmdt(FSegment.shmaddr);
    XFreeGC(FDisplay, FGc);
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
  }

  // The put and its completion event, as the backend waits for it.
  void Put(const TRect& AArea) {
    XShmPutImage(FDisplay, FWindow, FGc, FImage, AArea.Left, AArea.Top, AArea.Left, AArea.Top,
                 static_cast<unsigned>(AArea.Width()), static_cast<unsigned>(AArea.Height()), Xlib::TrueValue);
    XEvent event;
    XIfEvent(
        FDisplay, &event,
        [](Display*, XEvent* AEvent, XPointer ACompletion) -> Xlib::BoolType {
          return AEvent->type == *reinterpret_cast<const int*>(ACompletion);
        },
        reinterpret_cast<XPointer>(&FCompletion));
  }
  // Every pixel of the segment in one colour, as plain 32-bit words (vector stores), then the put.
  void FillAndPut(uint32_t AFrame) {
    auto* pixels = reinterpret_cast<uint32_t*>(FSegment.shmaddr);
    std::fill_n(pixels, size_t(kWidth) * kHeight, AFrame % 2 ? 0xFF000080u : 0xFF008080u);
    benchmark::ClobberMemory();
    Put(TRect(0, 0, kWidth, kHeight));
  }

 private:
  Display* FDisplay = nullptr;
  Window FWindow = 0;
  GC FGc = nullptr;
  XShmSegmentInfo FSegment{};
  XImage* FImage = nullptr;
  int FCompletion = 0;
};

template <TChange AChange>
void RepaintAndPresent(benchmark::State& AState) {
  TLayerScene scene;
  uint32_t frame = 0;
  for (auto _ : AState) scene.RepaintAndPresent(ChangedArea(AChange, frame++));
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(RepaintAndPresent<TChange::Full>)->Name("RepaintAndPresent/Full")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RepaintAndPresent<TChange::Small>)->Name("RepaintAndPresent/Small")->Unit(benchmark::kMillisecond)->UseRealTime();

// The backend's part alone: a present of a buffer it lent, already painted.
void PresentOnly(benchmark::State& AState) {
  TLayerScene scene;  // a window on the screen; its buffer is not used here
  TX11Backend backend;
  const HWND wnd = reinterpret_cast<HWND>(uintptr_t{1});
  backend.CreateWindow(wnd, TRect(0, 0, kWidth, kHeight), {});
  backend.ShowWindow(wnd, true);
  TWindowBackend::TBuffer buffer = backend.CreateBuffer(wnd, kWidth, kHeight);
  if (!buffer.Bits) {
    AState.SkipWithError("no shared memory");
    return;
  }
  std::memset(buffer.Bits, 0x5A, size_t(kWidth) * kHeight * 4);
  backend.Present(wnd, {buffer.Bits, kWidth * 4, kWidth, kHeight}, TRect(0, 0, kWidth, kHeight));  // the first read
  backend.BeforeDrawing(wnd);
  for (auto _ : AState) {
    backend.Present(wnd, {buffer.Bits, kWidth * 4, kWidth, kHeight}, TRect(0, 0, kWidth, kHeight));
    backend.BeforeDrawing(wnd);
  }
  buffer.Release();
  backend.DestroyWindow(wnd);
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(PresentOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

template <TChange AChange>
void PutOnly(benchmark::State& AState) {
  TFloorScene scene;
  uint32_t frame = 0;
  for (auto _ : AState) scene.Put(ChangedArea(AChange, frame++));
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(PutOnly<TChange::Full>)->Name("PutOnly/Full")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PutOnly<TChange::Small>)->Name("PutOnly/Small")->Unit(benchmark::kMillisecond)->UseRealTime();

void FillAndPut(benchmark::State& AState) {
  TFloorScene scene;
  uint32_t frame = 0;
  for (auto _ : AState) scene.FillAndPut(frame++);
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(FillAndPut)->Name("FillAndPut/Full")->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
