#pragma once
// What the editor's end-to-end benchmarks share: the editor's library started on the display for
// the run, the files they work on, and a second connection to the display that watches what the
// server shows, as another program sees it (EndToEndBench.X11.cpp).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/X11/X11Backend.h"

class TdmResources;

namespace e2ebench {

// The editor's library on the X display, its application and its data module, as the program
// makes them; started on first use and ended by EndEditor (from main).
class TEditorSession {
 public:
  TEditorSession();
  ~TEditorSession();
  TEditorSession(const TEditorSession&) = delete;
  TEditorSession& operator=(const TEditorSession&) = delete;

  TX11Backend& Backend() { return FBackend; }
  TApplication* Application() const { return FApplication.get(); }

 private:
  TX11Backend FBackend;
  TOwned<TApplication> FApplication;
};
TEditorSession& Editor();
void EndEditor();

// The project the benchmarks open: the end-to-end fixture whose main screen holds 200 views.
UnicodeString FixtureProject();
// The same filled to 1,000 views.
UnicodeString LargeFixtureProject();

// A folder of the run's own under /tmp, removed with it.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  // Ends with "/".
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// A pixel a window must show: a point of the window and its colour as 0xRRGGBB.
struct TPixelCheck {
  TPoint At;
  uint32_t Rgb = 0;
};

// A connection of its own to the display, which sees the server's work as another client does:
// what was put into a window (damage reports), and when a new window shows given pixels.
class TScreenWatch {
 public:
  TScreenWatch();
  ~TScreenWatch();
  TScreenWatch(const TScreenWatch&) = delete;
  TScreenWatch& operator=(const TScreenWatch&) = delete;

  // The damage of AWindow (an X window) reported from now on.
  void Watch(unsigned long AWindow);
  // The rectangles the server drew into watched windows since the last call (after a round trip:
  // everything sent before the call is in).
  std::vector<TRect> TakeDamage();

  // Runs AStart, which starts a program, then waits until a window the program made shows every
  // pixel of AChecks, looking after each report of damage to it; answers the seconds from before
  // AStart until then. Raises when that has not happened within 60 s.
  double TimeToPixels(const std::function<void()>& AStart, const std::vector<TPixelCheck>& AChecks);
  // Runs AStart, then waits until a window the program made shows a pixel of colour ARgb, and
  // answers the checks that tell it: that pixel, moved a few pixels into its area, and the first
  // pixel of colour AAboveRgb straight above it (when there is one within 200 pixels).
  std::vector<TPixelCheck> FindColours(const std::function<void()>& AStart, uint32_t ARgb, uint32_t AAboveRgb);
  // The size of the window FindColours found.
  TSize FoundWindowSize() const;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// Puts rectangles of prepared pixels from a shared segment into a window of its own, the floor of
// presenting them: Xlib on a connection of its own, each put followed by its completion event, as
// the window layer's backend waits for it before it paints again.
class TPutReference {
 public:
  TPutReference(int32_t AWidth, int32_t AHeight);
  ~TPutReference();
  TPutReference(const TPutReference&) = delete;
  TPutReference& operator=(const TPutReference&) = delete;
  void Put(const std::vector<TRect>& ARects);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// A program started in AFolder with AArguments (the first is the program), its standard output and
// error to /dev/null; answers its process. Raises when it cannot be started.
pid_t StartProgram(const std::string& AFolder, const std::vector<std::string>& AArguments);
// Kills the process and waits for its end.
void EndProgram(pid_t AProcess);

// The start-up rows (EndToEndBench.StartUp.cpp), and what they keep for the run.
void RegisterStartUp();
void EndStartUp();

}  // namespace e2ebench
