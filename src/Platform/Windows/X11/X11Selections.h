#pragma once
// The clipboard as the X selection CLIPBOARD, and drops of other programs through XDND (version 5),
// for the X11 backend (main thread only, on its connection).
//
// As owner it answers TARGETS, TIMESTAMP, MULTIPLE and every target the program's formats travel
// under, large data in pieces (INCR); another client taking the selection drops the program's copy.
// As requestor it converts at the time of the user's last input (the paste's cause) and waits at most 2 s for each answer (and each piece of an INCR
// transfer), keeping every other event queued for the backend's own pass: nothing reaches the layer
// while it waits. At the end the program's copy goes to a running clipboard manager (SAVE_TARGETS).
//
// As XDND target every top-level that takes drops is XdndAware; XdndPosition becomes a move of the
// layer's drag, answered by XdndStatus with an empty rectangle (so every move is reported), and
// XdndDrop a drop: its data is read from XdndSelection while the loop goes on (the backend's pass
// advances each transfer by its events), then the target takes it and XdndFinished answers. The
// source's window is watched: a source that goes without XdndLeave leaves the drag.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Windows/Backend.h"

// Xlib's own types, named without its headers.
struct _XDisplay;
union _XEvent;

class TX11Selections {
 public:
  // AIsOurs tells the backend's top-levels (by X window) from other clients' windows; AUserTime
  // answers the server time of the user's last input event (0: none yet), which pasting names as
  // the ICCCM asks.
  TX11Selections(_XDisplay* ADisplay, unsigned long ARoot, std::function<bool(unsigned long)> AIsOurs,
                 std::function<unsigned long()> AUserTime);
  // Hands the program's copy to a running clipboard manager first.
  ~TX11Selections();
  TX11Selections(const TX11Selections&) = delete;
  TX11Selections& operator=(const TX11Selections&) = delete;

  // Takes the event in the backend's pass when it belongs to the selections or XDND; false when it
  // is the backend's. Requests of other clients are served at once; what the layer is to hear (a
  // lost clipboard, an XDND message) is queued for the loop, XdndStatus and XdndFinished going back
  // once the target ran.
  bool HandleEvent(_XEvent& AEvent);
  // At the end of the backend's pass: a drop whose source let the patience pass without sending
  // is given up. PatienceLeft: how long the loop may sleep before that pass (ms; INFINITE: no
  // transfer under way).
  void CheckPatience();
  uint32_t PatienceLeft() const;

  bool Offer(std::shared_ptr<const TClipboardContent> AContent);
  // Whether the server still has us as the clipboard's owner.
  bool Holds();
  std::vector<uint16_t> Formats();
  bool Read(uint16_t AFormat, TBytes& ABlock);
  void SetDropTarget(unsigned long AWindow, bool AAccepts);
  // Whether the window at a screen point belongs to another client.
  bool ForeignWindowAt(const TPoint& AScreen);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};
