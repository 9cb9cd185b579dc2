// A full repaint and present of a 1920 x 1080 top-level through the window layer and the X11
// backend (the paint fills the whole client area of the buffer, which lives in a shared segment the
// backend lent, and the backend puts it with XShmPutImage), against XShmPutImage of the same
// prepared pixels straight from a shared segment: the floor. Both wait until the server has drawn (XSync), and run on an
// Xvfb of 1920 x 1080 that scripts/bench starts. The target is at most 1.2 times the floor.
// PresentOnly is the backend's share alone: presenting a buffer it lent, painted beforehand.

#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

namespace {
constexpr int32_t kWidth = 1920, kHeight = 1080;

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

  void RepaintAndPresent() {
    InvalidateRect(FForm, nullptr, false);
    Pump();
    FBackend.Sync();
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
    ::shmctl(FSegment.shmid, IPC_RMID, nullptr);
    FImage = XShmCreateImage(FDisplay, DefaultVisual(FDisplay, screen), DefaultDepth(FDisplay, screen), ZPixmap,
                             FSegment.shmaddr, &FSegment, kWidth, kHeight);
    std::memset(FSegment.shmaddr, 0x5A, size_t(kWidth) * kHeight * 4);
    XSync(FDisplay, Xlib::FalseValue);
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

  void Put() {
    XShmPutImage(FDisplay, FWindow, FGc, FImage, 0, 0, 0, 0, kWidth, kHeight, Xlib::FalseValue);
    XSync(FDisplay, Xlib::FalseValue);
  }

 private:
  Display* FDisplay = nullptr;
  Window FWindow = 0;
  GC FGc = nullptr;
  XShmSegmentInfo FSegment{};
  XImage* FImage = nullptr;
};

void RepaintAndPresent(benchmark::State& AState) {
  TLayerScene scene;
  for (auto _ : AState) scene.RepaintAndPresent();
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(RepaintAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  backend.Sync();
  for (auto _ : AState) {
    backend.BeforeDrawing(wnd);
    backend.Present(wnd, {buffer.Bits, kWidth * 4, kWidth, kHeight}, TRect(0, 0, kWidth, kHeight));
    backend.Sync();
  }
  buffer.Release();
  backend.DestroyWindow(wnd);
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(PresentOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void ShmPutImageFloor(benchmark::State& AState) {
  TFloorScene scene;
  for (auto _ : AState) scene.Put();
  AState.SetItemsProcessed(AState.iterations());
}
BENCHMARK(ShmPutImageFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
