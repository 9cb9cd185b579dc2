// The end-to-end benchmarks' view of the display from outside: damage reports, pixels read back,
// the floor's puts, and the programs they start.

#include "EndToEndBench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

extern char** environ;

namespace e2ebench {

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

Display* OpenDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display (is DISPLAY set?)");
  return display;
}

}  // namespace

// ---- TScreenWatch --------------------------------------------------------------------------------

struct TScreenWatch::TState {
  Display* Connection = nullptr;
  int DamageEvent = 0;
  // The damage object of each watched window.
  std::map<Window, Damage> Watched;
  TSize FoundSize;

  void WatchWindow(Window AWindow) {
    if (Watched.count(AWindow) != 0) return;
    // A window gone before this arrives is an error the editor's backend records and forgets.
    Watched[AWindow] = XDamageCreate(Connection, AWindow, XDamageReportRawRectangles);
  }
  void Forget(Window AWindow) { Watched.erase(AWindow); }
  void ForgetAll() {
    for (const auto& [window, damage] : Watched) XDamageDestroy(Connection, damage);
    Watched.clear();
    XSync(Connection, Xlib::FalseValue);
  }
  // The pixel of AWindow at AAt as 0xRRGGBB; false when the window is gone or smaller.
  bool PixelAt(Window AWindow, const TPoint& AAt, uint32_t& ARgb) {
    XImage* image = XGetImage(Connection, AWindow, AAt.X, AAt.Y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    ARgb = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return true;
  }
  // Waits for the next event (at most until ADeadline); false when the time ran out.
  bool NextEvent(XEvent& AEvent, std::chrono::steady_clock::time_point ADeadline) {
    while (XPending(Connection) == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd descriptor{ConnectionNumber(Connection), POLLIN, 0};
      ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    XNextEvent(Connection, &AEvent);
    return true;
  }
  // New top-levels are watched as they are made; ACheck runs after each damage report of a watched
  // window, until it answers true.
  void WaitForDamage(const std::function<bool(Window, const TRect&)>& ACheck) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    XEvent event;
    while (NextEvent(event, deadline)) {
      if (event.type == CreateNotify) {
        WatchWindow(event.xcreatewindow.window);
      } else if (event.type == DestroyNotify) {
        Forget(event.xdestroywindow.window);
      } else if (event.type == DamageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        const TRect area(damage.area.x, damage.area.y, damage.area.x + damage.area.width,
                         damage.area.y + damage.area.height);
        if (Watched.count(damage.drawable) != 0 && ACheck(damage.drawable, area)) return;
      }
    }
    throw std::runtime_error("the started program showed no such pixels within 60 s");
  }
};

TScreenWatch::TScreenWatch() : F(std::make_unique<TState>()) {
  F->Connection = OpenDisplay();
  int errorBase = 0;
  if (!XDamageQueryExtension(F->Connection, &F->DamageEvent, &errorBase))
    throw std::runtime_error("the X server has no DAMAGE extension");
  int major = 1, minor = 1;
  XDamageQueryVersion(F->Connection, &major, &minor);
  XSelectInput(F->Connection, DefaultRootWindow(F->Connection), SubstructureNotifyMask);
  XSync(F->Connection, Xlib::FalseValue);
}

TScreenWatch::~TScreenWatch() {
  F->ForgetAll();
  XCloseDisplay(F->Connection);
}

void TScreenWatch::Watch(unsigned long AWindow) {
  F->WatchWindow(AWindow);
  XSync(F->Connection, Xlib::FalseValue);
}

std::vector<TRect> TScreenWatch::TakeDamage() {
  XSync(F->Connection, Xlib::FalseValue);
  std::vector<TRect> rects;
  while (XPending(F->Connection) > 0) {
    XEvent event;
    XNextEvent(F->Connection, &event);
    if (event.type != F->DamageEvent + XDamageNotify) continue;
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
    rects.emplace_back(damage.area.x, damage.area.y, damage.area.x + damage.area.width,
                       damage.area.y + damage.area.height);
  }
  return rects;
}

double TScreenWatch::TimeToPixels(const std::function<void()>& AStart, const std::vector<TPixelCheck>& AChecks) {
  F->ForgetAll();
  while (XPending(F->Connection) > 0) {
    XEvent stale;
    XNextEvent(F->Connection, &stale);
  }
  const auto start = std::chrono::steady_clock::now();
  AStart();
  F->WaitForDamage([&](Window AWindow, const TRect& AArea) {
    // Only a report that reaches a checked pixel can change the answer.
    bool reaches = false;
    for (const TPixelCheck& check : AChecks) reaches = reaches || AArea.Contains(check.At);
    if (!reaches) return false;
    for (const TPixelCheck& check : AChecks) {
      uint32_t rgb = 0;
      if (!F->PixelAt(AWindow, check.At, rgb) || rgb != check.Rgb) return false;
    }
    return true;
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  F->ForgetAll();
  return seconds;
}

std::vector<TPixelCheck> TScreenWatch::FindColours(const std::function<void()>& AStart, uint32_t ARgb,
                                                   uint32_t AAboveRgb) {
  F->ForgetAll();
  std::vector<TPixelCheck> checks;
  AStart();
  F->WaitForDamage([&](Window AWindow, const TRect& AArea) {
    XImage* image = XGetImage(F->Connection, AWindow, AArea.Left, AArea.Top, static_cast<unsigned>(AArea.Width()),
                              static_cast<unsigned>(AArea.Height()), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    for (int32_t y = 0; y < AArea.Height() && checks.empty(); ++y)
      for (int32_t x = 0; x < AArea.Width() && checks.empty(); ++x)
        if ((XGetPixel(image, x, y) & 0xFFFFFFu) == ARgb)
          checks.push_back({TPoint(AArea.Left + x + 4, AArea.Top + y + 4), ARgb});
    XDestroyImage(image);
    if (checks.empty()) return false;
    for (int32_t up = 1; up <= 200 && checks.size() == 1; ++up) {
      uint32_t rgb = 0;
      const TPoint at(checks[0].At.X, checks[0].At.Y - up);
      if (at.Y < 0 || !F->PixelAt(AWindow, at, rgb)) break;
      if (rgb == AAboveRgb) checks.push_back({at, rgb});
    }
    // The colour a few pixels in must be the same (the area is not a line).
    uint32_t inside = 0;
    if (!F->PixelAt(AWindow, checks[0].At, inside) || inside != ARgb) {
      checks.clear();
      return false;
    }
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(F->Connection, AWindow, &root, &x, &y, &width, &height, &border, &depth);
    F->FoundSize = TSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    return true;
  });
  F->ForgetAll();
  return checks;
}

TSize TScreenWatch::FoundWindowSize() const { return F->FoundSize; }

// ---- TPutReference -------------------------------------------------------------------------------

struct TPutReference::TState {
  Display* Connection = nullptr;
  Window Target = 0;
  GC Gc = nullptr;
  XShmSegmentInfo Segment{};
  XImage* Image = nullptr;
  int Completion = 0;

  void PutOne(const TRect& AArea) {
    XShmPutImage(Connection, Target, Gc, Image, AArea.Left, AArea.Top, AArea.Left, AArea.Top,
                 static_cast<unsigned>(AArea.Width()), static_cast<unsigned>(AArea.Height()), Xlib::TrueValue);
    XEvent event;
    XIfEvent(
        Connection, &event,
        [](::Display*, XEvent* AEvent, XPointer ACompletion) -> Xlib::BoolType {
          return AEvent->type == *reinterpret_cast<const int*>(ACompletion);
        },
        reinterpret_cast<XPointer>(&Completion));
  }
};

TPutReference::TPutReference(int32_t AWidth, int32_t AHeight) : F(std::make_unique<TState>()) {
  F->Connection = OpenDisplay();
  Display* display = F->Connection;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = Xlib::TrueValue;
  F->Target = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(AWidth),
                            static_cast<unsigned>(AHeight), 0, DefaultDepth(display, screen), InputOutput,
                            DefaultVisual(display, screen), CWOverrideRedirect, &attributes);
  XMapWindow(display, F->Target);
  F->Gc = XCreateGC(display, F->Target, 0, nullptr);
  const size_t bytes = static_cast<size_t>(AWidth) * AHeight * 4;
  F->Segment.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  F->Segment.shmaddr = static_cast<char*>(::shmat(F->Segment.shmid, nullptr, 0));
  F->Segment.readOnly = Xlib::FalseValue;
  XShmAttach(display, &F->Segment);
  XSync(display, Xlib::FalseValue);  // attached before the segment is marked for removal
  ::shmctl(F->Segment.shmid, IPC_RMID, nullptr);
  F->Image =
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                      F->Segment.shmaddr, &F->Segment, static_cast<unsigned>(AWidth), static_cast<unsigned>(AHeight));
  F->Completion = XShmGetEventBase(display) + ShmCompletion;
  std::memset(F->Segment.shmaddr, 0x5A, bytes);
  // The server's first read of the segment maps its pages, a cost the editor's window paid before.
  F->PutOne(TRect(0, 0, AWidth, AHeight));
}

TPutReference::~TPutReference() {
  XShmDetach(F->Connection, &F->Segment);
  XSync(F->Connection, Xlib::FalseValue);
  F->Image->data = nullptr;
  XDestroyImage(F->Image);
  ::shmdt(F->Segment.shmaddr);
  XFreeGC(F->Connection, F->Gc);
  XDestroyWindow(F->Connection, F->Target);
  XCloseDisplay(F->Connection);
}

void TPutReference::Put(const std::vector<TRect>& ARects) {
  for (const TRect& rect : ARects) F->PutOne(rect);
}

// ---- Programs ------------------------------------------------------------------------------------

pid_t StartProgram(const std::string& AFolder, const std::vector<std::string>& AArguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, AFolder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : AArguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t process = 0;
  const int error = posix_spawn(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("could not start " + AArguments[0] + ": " + std::strerror(error));
  return process;
}

void EndProgram(pid_t AProcess) {
  ::kill(AProcess, SIGKILL);
  int status = 0;
  ::waitpid(AProcess, &status, 0);
}

}  // namespace e2ebench
