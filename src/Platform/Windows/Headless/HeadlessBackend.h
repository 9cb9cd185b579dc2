#pragma once
// The backend that shows windows nowhere: each top-level is an in-memory surface of the pixels last
// presented, and the screen is their composition. Tests read both back, set a picture as the
// screen for the screen capture, and see what was presented when (by the injected clock).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/Windows/Backend.h"

class THeadlessBackend : public TWindowBackend {
 public:
  // The screen is AScreen's size; present times come from AClock (the clock in force when nullptr).
  explicit THeadlessBackend(TSize AScreen = TSize(1024, 768), TTickClock* AClock = nullptr);

  struct TWindowState {
    TRect Rect;  // on the screen
    bool Visible = false;
    TBackendWindowHints Hints;
    UnicodeString Title;
    bool Shaped = false;
    std::vector<TRect> Shape;  // window coordinates
    uint8_t Opacity = 255;
    int32_t Width = 0;  // of the pixels presented
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;  // premultiplied 0xAARRGGBB, rows top-down
  };
  struct TPresent {
    HWND Wnd;
    TRect Damage;
    uint64_t Time;
  };

  // nullptr for a window the backend does not have.
  const TWindowState* Window(HWND AWnd) const;
  // Shown, and no owner up its chain minimised: owned windows leave the screen with their owner,
  // as a window manager takes them away.
  bool OnScreen(HWND AWnd) const;
  // A window of the program shows at the screen point (through its shape): what a window system
  // delivers a press there to.
  bool OursAt(const TPoint& AScreen) const;
  // The pixel last presented at a window position; 0 outside what was presented.
  uint32_t WindowPixel(HWND AWnd, int32_t X, int32_t Y) const;
  // The composed screen (or the picture set as the screen) over an area, row by row; pixels off the
  // screen read 0.
  std::vector<uint32_t> ReadScreen(const TRect& AArea) const;
  uint32_t ScreenPixel(int32_t X, int32_t Y) const;
  // From now on the screen shows this picture (premultiplied 0xAARRGGBB, AWidth * AHeight pixels)
  // in place of the windows; an empty picture puts the windows back.
  void SetScreenPicture(int32_t AWidth, int32_t AHeight, std::vector<uint32_t> APixels);
  // What the screen shows under the windows; opaque black at first.
  void SetDesktopColor(uint32_t AColor) noexcept { FDesktop = AColor; }
  void SetWorkArea(const TRect& AArea) noexcept { FWorkArea = AArea; }
  const std::vector<HWND>& Stack() const noexcept { return FStack; }
  const std::vector<TPresent>& Presents() const noexcept { return FPresents; }
  void ClearPresents() noexcept { FPresents.clear(); }
  int32_t Bells() const noexcept { return FBells; }

  // ---- Input as a user gives it ----
  // What a test injects waits in the backend, as a display's events wait on its connection, until
  // the loop's next pass (PeekMessage, WaitMessage) queues it; the loop then delivers it one event a
  // turn. So a test pumps the loop after injecting (a pump that runs PeekMessage until it answers
  // false delivers all of it). The backend's own state (the pointer, the focus, the monitors, the
  // clipboard) changes at once, as the window system's does.
  void MovePointer(const TPoint& AScreen);
  // Moves the pointer to AScreen first.
  void Press(TPointerButton AButton, const TPoint& AScreen);
  void Release(TPointerButton AButton, const TPoint& AScreen);
  void Click(const TPoint& AScreen, TPointerButton AButton = TPointerButton::Left);
  void Wheel(int32_t ADelta, const TPoint& AScreen, bool AHorizontal = false);
  // AText: what the key types, if anything. Keys come as the X11 backend reports them: the right Alt
  // is AltGr (the left Ctrl goes down and up around it), so what it types comes as characters, not
  // as system keys.
  void KeyDown(uint16_t AKey, std::u16string_view AText = {});
  void KeyUp(uint16_t AKey);
  void TypeKey(uint16_t AKey, std::u16string_view AText = {});
  // A step of the test's own, delivered by the loop in order with the input: it runs once what was
  // injected before it was delivered.
  void AfterInput(std::function<void()> AStep) { FInjected.push_back(std::move(AStep)); }
  // The window system moves or sizes a top-level, as a window manager does; the layer follows.
  void MoveByWindowManager(HWND AWnd, const TRect& AScreenRect);
  // The window system gives its focus to a top-level, or to another program.
  void Activate(HWND AWnd);
  void ActivateOtherProgram() { Activate(nullptr); }
  // Monitors and DPI as the window system reports them; the layer hears of a change.
  void SetMonitors(std::vector<TMonitor> AMonitors);
  void SetDPI(int32_t ADpi);
  // The desktop theme's name as the window system's settings give it (none: they give none); the
  // layer hears of a change.
  void SetThemeName(std::optional<UnicodeString> AName);
  HWND InputFocus() const noexcept { return FInputFocus; }
  bool Grabbed() const noexcept { return FGrabbed; }
  // Grabs are refused from now on, as when another program holds the pointer.
  void RefuseGrabs(bool ARefuse) noexcept { FRefuseGrabs = ARefuse; }
  const TCursor* Cursor() const noexcept { return FCursor; }
  bool KeyboardGrabbed() const noexcept { return FKeyboardGrabbed; }

  // ---- The clipboard and drags of a pretend other program ----
  using TItems = std::vector<std::pair<uint16_t, TBytes>>;
  // What the one clipboard holds (nullptr: nothing), and whether the program put it there.
  std::shared_ptr<const TClipboardContent> Clipboard() const { return FClipboard; }
  bool ClipboardIsOurs() const noexcept { return FClipboardOurs; }
  // Another program takes the clipboard with these formats: the program's copy goes.
  void SetClipboardOfOtherProgram(TItems AItems);
  // Another program drags these formats over the screen: it enters, moves to points, leaves or
  // drops. AAllowed: the effects it offers. Once the loop delivered a move or the drop, the effect
  // the layer's target took is answered (DragAnswers, in order), as an XDND target answers its
  // source once it ran.
  void ForeignDragEnter(TItems AItems);
  void ForeignDragMove(const TPoint& AScreen, uint32_t AAllowed = 7, uint32_t AKeyState = 0);
  void ForeignDragLeave();
  void ForeignDrop(const TPoint& AScreen, uint32_t AAllowed = 7, uint32_t AKeyState = 0);
  const std::vector<uint32_t>& DragAnswers() const noexcept { return FDragAnswers; }
  // The formats the drag's data was read in, in order: data is read on demand only.
  const std::vector<uint16_t>& ForeignReads() const noexcept { return *FForeignReads; }
  // A window of another program covers this screen area (empty: none).
  void SetOtherProgramWindow(const TRect& AArea) noexcept { FOtherWindow = AArea; }
  // Top-levels that take drops from other programs.
  bool AcceptsDrops(HWND AWnd) const { return FDropTargets.contains(AWnd); }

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
  TRect WorkArea() override { return FWorkArea; }
  void CaptureScreen(const TRect& AArea, uint8_t* ABits, int32_t AStride) override;
  void Bell() override { ++FBells; }
  int32_t ScreenDPI() override { return FDpi; }
  void SetInputFocus(HWND AWnd) override { FInputFocus = AWnd; }
  bool GrabPointer(bool AGrab) override {
    if (AGrab && FRefuseGrabs) return false;
    FGrabbed = AGrab;
    return true;
  }
  void ShowCursor(const TCursor* ACursor) override { FCursor = ACursor; }
  bool ThemeName(UnicodeString& AName) override {
    if (FThemeName) AName = *FThemeName;
    return FThemeName.has_value();
  }
  TPoint PointerPosition() override { return FPointer; }
  std::vector<TMonitor> Monitors() override;
  bool OfferClipboard(std::shared_ptr<const TClipboardContent> AContent) override;
  bool HoldsClipboard() override { return FClipboardOurs; }
  std::vector<uint16_t> ClipboardFormats() override;
  bool ReadClipboard(uint16_t AFormat, TBytes& ABlock) override;
  bool GrabKeyboard(bool AGrab) override {
    if (AGrab && FRefuseGrabs) return false;
    FKeyboardGrabbed = AGrab;
    return true;
  }
  bool ForeignWindowAt(const TPoint& AScreen) override { return FOtherWindow.Contains(AScreen); }
  void ServeEvents() override;
  bool EventsWaiting() override { return !FInjected.empty(); }
  void SetDropTarget(HWND AWnd, bool AAccepts) override {
    if (AAccepts)
      FDropTargets.insert(AWnd);
    else
      FDropTargets.erase(AWnd);
  }

 private:
  TWindowState* Find(HWND AWnd);
  TRect ScreenBounds() const;
  // The composed pixel at a screen position inside the screen.
  uint32_t Composed(int32_t X, int32_t Y) const;

  TSize FScreen;
  TTickClock* FClock;
  TRect FWorkArea;
  uint32_t FDesktop = 0xFF000000u;
  std::map<HWND, TWindowState> FWindows;
  std::vector<HWND> FStack;  // bottom to top
  std::vector<TPresent> FPresents;
  int32_t FPictureWidth = 0;
  int32_t FPictureHeight = 0;
  std::vector<uint32_t> FPicture;
  int32_t FBells = 0;
  int32_t FDpi = 96;
  std::vector<TMonitor> FMonitors;  // empty: one over the screen
  std::optional<UnicodeString> FThemeName;
  HWND FInputFocus = nullptr;
  bool FGrabbed = false;
  bool FRefuseGrabs = false;
  const TCursor* FCursor = nullptr;
  TPoint FPointer;
  int32_t FButtonsDown = 0;  // buttons pressed on a window of ours: their releases come to us too
  bool FKeyboardGrabbed = false;
  std::shared_ptr<const TClipboardContent> FClipboard;
  bool FClipboardOurs = false;
  std::shared_ptr<std::vector<uint16_t>> FForeignReads = std::make_shared<std::vector<uint16_t>>();
  TRect FOtherWindow;
  std::set<HWND> FDropTargets;
  std::vector<uint32_t> FDragAnswers;
  // What was injected since the last pass, each the report it makes once delivered.
  std::vector<std::function<void()>> FInjected;
};
