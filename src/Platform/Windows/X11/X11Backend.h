#pragma once
// The backend that shows the layer's top-levels on an X display. Xlib is used from the main thread
// only (the loop's thread): other threads reach the loop through its wake-up, so Xlib runs without
// its locks. The connection's descriptor joins the loop's poll; ServeEvents turns what the server
// sent into the layer's reports. Popups are override-redirect windows; the layer's back buffers
// live in MIT-SHM segments the server reads (XPutImage where shared memory is unavailable).

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Platform/Windows/Backend.h"

// The X server went away (it ended, or the connection broke): Xlib cannot go on, and neither can
// the program. The backend's handler writes what happened on standard error, calls the hook (where
// the program keeps what the user has open), then ends the process with exit code 1. One hook per
// process, set at start-up; SetDisplayLostHook answers the previous one (nullptr: none).
using TDisplayLostHook = void (*)();
TDisplayLostHook SetDisplayLostHook(TDisplayLostHook AHook) noexcept;

class TX11Backend final : public TWindowBackend {
 public:
  // Opens ADisplayName, or $DISPLAY when empty. Raises EOSError naming the display when no X
  // server answers there, or saying that DISPLAY is not set. Sets the process's LC_CTYPE to the
  // user's locale (C.UTF-8 when that fails): the input method composes text in it. Installs an
  // X error handler that records errors instead of ending the program, and the I/O error handler
  // above (Xlib has one of each per process).
  // One backend at a time: the layer serves one display.
  explicit TX11Backend(std::string_view ADisplayName = {});
  ~TX11Backend() override;
  TX11Backend(const TX11Backend&) = delete;
  TX11Backend& operator=(const TX11Backend&) = delete;

  // Returns once the server has handled every request sent so far (presents included).
  void Sync();
  // The X window of a top-level (0 for none), for what reads the display from outside.
  unsigned long NativeWindow(HWND AWnd) const;
  // Whether presents go through MIT-SHM.
  bool SharedMemory() const noexcept;
  // How many presents went out, for what waits for a first picture.
  uint32_t Presents() const noexcept;
  // A client message of type AType (an atom's name) that another client sends to one of the
  // program's top-levels reaches AHandler with the window and the message's first datum, while the
  // loop serves events: the way a test build takes requests from its driver. One handler a type; an
  // empty one removes it.
  void ListenForClientMessage(std::string_view AType, std::function<void(HWND AWnd, long ADatum)> AHandler);

  // TWindowBackend
  void CreateWindow(HWND AWnd, const TRect& AScreenRect, const TBackendWindowHints& AHints) override;
  void DestroyWindow(HWND AWnd) override;
  void ShowWindow(HWND AWnd, bool AVisible) override;
  void MoveWindow(HWND AWnd, const TRect& AScreenRect) override;
  void Restack(const std::vector<HWND>& ABottomToTop) override;
  void SetTitle(HWND AWnd, std::u16string_view ATitle) override;
  void SetHints(HWND AWnd, const TBackendWindowHints& AHints) override;
  void SetShape(HWND AWnd, bool AShaped, const std::vector<TRect>& ARects) override;
  void SetOpacity(HWND AWnd, uint8_t AAlpha) override;
  void Present(HWND AWnd, const TBackendPixels& APixels, const TRect& ADamage) override;
  TBuffer CreateBuffer(HWND AWnd, int32_t AWidth, int32_t AHeight) override;
  void BeforeDrawing(HWND AWnd) override;
  // Opens the input method (a key that comes sooner opens it then).
  void FirstFrameShown() override;
  TRect WorkArea() override;
  int32_t ScreenDPI() override;
  bool ThemeName(UnicodeString& AName) override;
  std::string ExternalWindowName(HWND AWnd) override;
  void CaptureScreen(const TRect& AArea, uint8_t* ABits, int32_t AStride) override;
  void Bell() override;
  void SetInputFocus(HWND AWnd) override;
  bool GrabPointer(bool AGrab) override;
  void ShowCursor(const TCursor* ACursor) override;
  TPoint PointerPosition() override;
  std::vector<TMonitor> Monitors() override;
  int EventDescriptor() override;
  void ServeEvents() override;
  bool EventsWaiting() override;
  uint32_t PassDueIn() override;
  bool OfferClipboard(std::shared_ptr<const TClipboardContent> AContent) override;
  bool HoldsClipboard() override;
  std::vector<uint16_t> ClipboardFormats() override;
  bool ReadClipboard(uint16_t AFormat, TBytes& ABlock) override;
  bool GrabKeyboard(bool AGrab) override;
  bool ForeignWindowAt(const TPoint& AScreen) override;
  void SetDropTarget(HWND AWnd, bool AAccepts) override;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};
