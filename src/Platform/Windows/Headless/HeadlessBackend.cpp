#include "Platform/Windows/Headless/HeadlessBackend.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Platform/Windows/Input.h"

namespace {
// Premultiplied source-over, the source first scaled by a constant opacity.
uint32_t Over(uint32_t ASource, uint32_t ADest, uint8_t AOpacity) noexcept {
  const auto channel = [](uint32_t AValue, int32_t AShift) { return (AValue >> AShift) & 0xFF; };
  const auto scale = [](uint32_t AValue, uint32_t AFactor) { return (AValue * AFactor + 127) / 255; };
  uint32_t result = 0;
  const uint32_t alpha = scale(channel(ASource, 24), AOpacity);
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t s = scale(channel(ASource, shift), AOpacity);
    const uint32_t d = channel(ADest, shift);
    result |= std::min<uint32_t>(s + scale(d, 255 - alpha), 255) << shift;
  }
  return result;
}
}  // namespace

THeadlessBackend::THeadlessBackend(TSize AScreen, TTickClock* AClock)
    : FScreen(AScreen), FClock(AClock), FWorkArea(0, 0, AScreen.cx, AScreen.cy) {}

const THeadlessBackend::TWindowState* THeadlessBackend::Window(HWND AWnd) const {
  const auto found = FWindows.find(AWnd);
  return found == FWindows.end() ? nullptr : &found->second;
}

THeadlessBackend::TWindowState* THeadlessBackend::Find(HWND AWnd) {
  const auto found = FWindows.find(AWnd);
  return found == FWindows.end() ? nullptr : &found->second;
}

bool THeadlessBackend::OnScreen(HWND AWnd) const {
  const TWindowState* window = Window(AWnd);
  if (!window || !window->Visible) return false;
  // The layer keeps owners free of cycles; the count only bounds a walk over a broken chain.
  size_t steps = FWindows.size();
  for (const TWindowState* owner = Window(window->Hints.Owner); owner && steps-- > 0;
       owner = Window(owner->Hints.Owner))
    if (owner->Hints.Minimized) return false;
  return true;
}

uint32_t THeadlessBackend::WindowPixel(HWND AWnd, int32_t X, int32_t Y) const {
  const TWindowState* window = Window(AWnd);
  if (!window || X < 0 || Y < 0 || X >= window->Width || Y >= window->Height) return 0;
  return window->Pixels[static_cast<size_t>(Y) * window->Width + X];
}

TRect THeadlessBackend::ScreenBounds() const {
  return FPicture.empty() ? TRect(0, 0, FScreen.cx, FScreen.cy) : TRect(0, 0, FPictureWidth, FPictureHeight);
}

bool THeadlessBackend::OursAt(const TPoint& AScreen) const {
  for (HWND handle : FStack) {
    const TWindowState* window = Window(handle);
    if (!window || !OnScreen(handle) || !window->Rect.Contains(AScreen)) continue;
    const TPoint at(AScreen.X - window->Rect.Left, AScreen.Y - window->Rect.Top);
    if (!window->Shaped || std::any_of(window->Shape.begin(), window->Shape.end(),
                                       [at](const TRect& R) { return R.Contains(at); }))
      return true;
  }
  return false;
}

uint32_t THeadlessBackend::Composed(int32_t X, int32_t Y) const {
  if (!FPicture.empty()) return FPicture[static_cast<size_t>(Y) * FPictureWidth + X];
  uint32_t pixel = FDesktop;
  for (HWND handle : FStack) {
    const TWindowState* window = Window(handle);
    if (!window || !OnScreen(handle) || !window->Rect.Contains(TPoint(X, Y))) continue;
    const TPoint at(X - window->Rect.Left, Y - window->Rect.Top);
    if (window->Shaped &&
        std::none_of(window->Shape.begin(), window->Shape.end(), [at](const TRect& R) { return R.Contains(at); }))
      continue;
    pixel = Over(WindowPixel(handle, at.X, at.Y), pixel, window->Opacity);
  }
  return pixel;
}

uint32_t THeadlessBackend::ScreenPixel(int32_t X, int32_t Y) const {
  return ScreenBounds().Contains(TPoint(X, Y)) ? Composed(X, Y) : 0;
}

std::vector<uint32_t> THeadlessBackend::ReadScreen(const TRect& AArea) const {
  std::vector<uint32_t> pixels;
  if (AArea.IsEmpty()) return pixels;
  pixels.reserve(static_cast<size_t>(AArea.Width()) * AArea.Height());
  for (int32_t y = AArea.Top; y < AArea.Bottom; ++y)
    for (int32_t x = AArea.Left; x < AArea.Right; ++x) pixels.push_back(ScreenPixel(x, y));
  return pixels;
}

void THeadlessBackend::SetScreenPicture(int32_t AWidth, int32_t AHeight, std::vector<uint32_t> APixels) {
  const bool valid = AWidth > 0 && AHeight > 0 && APixels.size() == static_cast<size_t>(AWidth) * AHeight;
  FPictureWidth = valid ? AWidth : 0;
  FPictureHeight = valid ? AHeight : 0;
  FPicture = valid ? std::move(APixels) : std::vector<uint32_t>();
}

void THeadlessBackend::CaptureScreen(const TRect& AArea, uint8_t* ABits, int32_t AStride) {
  const TRect screen = ScreenBounds();
  const TRect part(std::max(AArea.Left, screen.Left), std::max(AArea.Top, screen.Top),
                   std::min(AArea.Right, screen.Right), std::min(AArea.Bottom, screen.Bottom));
  for (int32_t y = part.Top; y < part.Bottom; ++y) {
    uint8_t* row = ABits + static_cast<ptrdiff_t>(y - AArea.Top) * AStride;
    for (int32_t x = part.Left; x < part.Right; ++x) {
      const uint32_t pixel = Composed(x, y);
      std::memcpy(row + static_cast<ptrdiff_t>(x - AArea.Left) * 4, &pixel, 4);
    }
  }
}

void THeadlessBackend::CreateWindow(HWND AWnd, const TRect& AScreenRect, const TBackendWindowHints& AHints) {
  TWindowState& window = FWindows[AWnd];
  window.Rect = AScreenRect;
  window.Hints = AHints;
  if (std::find(FStack.begin(), FStack.end(), AWnd) == FStack.end()) FStack.push_back(AWnd);
}

void THeadlessBackend::DestroyWindow(HWND AWnd) {
  FWindows.erase(AWnd);
  std::erase(FStack, AWnd);
}

void THeadlessBackend::ShowWindow(HWND AWnd, bool AVisible) {
  if (TWindowState* window = Find(AWnd)) window->Visible = AVisible;
}

void THeadlessBackend::MoveWindow(HWND AWnd, const TRect& AScreenRect) {
  if (TWindowState* window = Find(AWnd)) window->Rect = AScreenRect;
}

void THeadlessBackend::Restack(const std::vector<HWND>& ABottomToTop) {
  FStack.clear();
  for (HWND handle : ABottomToTop)
    if (Find(handle)) FStack.push_back(handle);
}

void THeadlessBackend::SetTitle(HWND AWnd, std::u16string_view ATitle) {
  if (TWindowState* window = Find(AWnd)) window->Title = UnicodeString(ATitle);
}

void THeadlessBackend::SetHints(HWND AWnd, const TBackendWindowHints& AHints) {
  if (TWindowState* window = Find(AWnd)) window->Hints = AHints;
}

void THeadlessBackend::SetShape(HWND AWnd, bool AShaped, const std::vector<TRect>& ARects) {
  if (TWindowState* window = Find(AWnd)) {
    window->Shaped = AShaped;
    window->Shape = ARects;
  }
}

void THeadlessBackend::SetOpacity(HWND AWnd, uint8_t AAlpha) {
  if (TWindowState* window = Find(AWnd)) window->Opacity = AAlpha;
}

void THeadlessBackend::Present(HWND AWnd, const TBackendPixels& APixels, const TRect& ADamage) {
  TWindowState* window = Find(AWnd);
  if (!window) return;
  if (window->Width != APixels.Width || window->Height != APixels.Height) {
    window->Width = APixels.Width;
    window->Height = APixels.Height;
    window->Pixels.assign(static_cast<size_t>(APixels.Width) * APixels.Height, 0);
  }
  const TRect part(std::max(ADamage.Left, 0), std::max(ADamage.Top, 0), std::min(ADamage.Right, APixels.Width),
                   std::min(ADamage.Bottom, APixels.Height));
  for (int32_t y = part.Top; y < part.Bottom; ++y)
    std::memcpy(&window->Pixels[static_cast<size_t>(y) * APixels.Width + part.Left],
                APixels.Bits + static_cast<ptrdiff_t>(y) * APixels.Stride + part.Left * 4,
                static_cast<size_t>(part.Width()) * 4);
  FPresents.push_back({AWnd, ADamage, (FClock ? *FClock : TickClock()).Now()});
}

// ---- Input ----

void THeadlessBackend::ServeEvents() {
  for (std::function<void()>& report : std::exchange(FInjected, {})) QueueBackendEvent(std::move(report));
}

void THeadlessBackend::MovePointer(const TPoint& AScreen) {
  FPointer = AScreen;
  FInjected.push_back([AScreen] { BackendPointerMoved(AScreen); });
}

// As a window system does: a press where no window of the program shows (a window taken off the
// screen with its minimised owner, the desktop) reaches another program, not this one, unless the
// program holds the pointer; a button pressed on one of its windows comes back up there.
void THeadlessBackend::Press(TPointerButton AButton, const TPoint& AScreen) {
  MovePointer(AScreen);
  FInjected.push_back([this, AButton, AScreen] {
    if (!FGrabbed && !OursAt(AScreen)) return;
    ++FButtonsDown;
    BackendPointerButton(AButton, true, AScreen);
  });
}

void THeadlessBackend::Release(TPointerButton AButton, const TPoint& AScreen) {
  MovePointer(AScreen);
  FInjected.push_back([this, AButton, AScreen] {
    if (FButtonsDown == 0 && !FGrabbed) return;
    FButtonsDown = std::max(FButtonsDown - 1, 0);
    BackendPointerButton(AButton, false, AScreen);
  });
}

void THeadlessBackend::Click(const TPoint& AScreen, TPointerButton AButton) {
  Press(AButton, AScreen);
  Release(AButton, AScreen);
}

void THeadlessBackend::Wheel(int32_t ADelta, const TPoint& AScreen, bool AHorizontal) {
  MovePointer(AScreen);
  FInjected.push_back([this, ADelta, AHorizontal, AScreen] {
    if (FGrabbed || OursAt(AScreen)) BackendPointerWheel(ADelta, AHorizontal, AScreen);
  });
}

void THeadlessBackend::KeyDown(uint16_t AKey, std::u16string_view AText) {
  // AltGr holds the left Ctrl down with it, as the X11 backend reports it.
  if (AKey == VK_RMENU) FInjected.push_back([] { BackendKey(VK_LCONTROL, true, {}); });
  FInjected.push_back([AKey, text = UnicodeString(AText)] { BackendKey(AKey, true, text); });
}

void THeadlessBackend::KeyUp(uint16_t AKey) {
  FInjected.push_back([AKey] { BackendKey(AKey, false, {}); });
  if (AKey == VK_RMENU) FInjected.push_back([] { BackendKey(VK_LCONTROL, false, {}); });
}

void THeadlessBackend::TypeKey(uint16_t AKey, std::u16string_view AText) {
  KeyDown(AKey, AText);
  KeyUp(AKey);
}

void THeadlessBackend::MoveByWindowManager(HWND AWnd, const TRect& AScreenRect) {
  if (TWindowState* window = Find(AWnd)) window->Rect = AScreenRect;
  FInjected.push_back([AWnd, AScreenRect] { BackendWindowConfigured(AWnd, AScreenRect); });
}

void THeadlessBackend::Activate(HWND AWnd) {
  FInputFocus = AWnd;
  FInjected.push_back([AWnd] { BackendActivated(AWnd); });
}

void THeadlessBackend::SetMonitors(std::vector<TMonitor> AMonitors) {
  FMonitors = std::move(AMonitors);
  FInjected.push_back([] { BackendDisplayChanged(); });
}

void THeadlessBackend::SetDPI(int32_t ADpi) {
  FDpi = ADpi;
  FInjected.push_back([] { BackendDisplayChanged(); });
}

void THeadlessBackend::SetThemeName(std::optional<UnicodeString> AName) {
  if (AName == FThemeName) return;
  FThemeName = std::move(AName);
  FInjected.push_back([] { BackendColorSchemeChanged(); });
}

std::vector<TWindowBackend::TMonitor> THeadlessBackend::Monitors() {
  if (!FMonitors.empty()) return FMonitors;
  return {{ScreenBounds(), FWorkArea, true}};
}

// ---- The clipboard and drags of a pretend other program ----

namespace {

class TPretendDragData final : public TForeignDragData {
 public:
  TPretendDragData(THeadlessBackend::TItems AItems, std::shared_ptr<std::vector<uint16_t>> AReads)
      : FItems(std::move(AItems)), FReads(std::move(AReads)) {}
  std::vector<uint16_t> Formats() override {
    std::vector<uint16_t> formats;
    for (const auto& item : FItems) formats.push_back(item.first);
    return formats;
  }
  bool Read(uint16_t AFormat, TBytes& ABlock) override {
    for (const auto& [format, bytes] : FItems)
      if (format == AFormat) {
        FReads->push_back(AFormat);
        ABlock = bytes;
        return true;
      }
    return false;
  }

 private:
  THeadlessBackend::TItems FItems;
  std::shared_ptr<std::vector<uint16_t>> FReads;
};

}  // namespace

bool THeadlessBackend::OfferClipboard(std::shared_ptr<const TClipboardContent> AContent) {
  FClipboard = std::move(AContent);
  FClipboardOurs = FClipboard != nullptr;
  return true;
}

std::vector<uint16_t> THeadlessBackend::ClipboardFormats() {
  std::vector<uint16_t> formats;
  if (FClipboard && !FClipboardOurs)
    for (const auto& item : FClipboard->Items) formats.push_back(item.first);
  return formats;
}

bool THeadlessBackend::ReadClipboard(uint16_t AFormat, TBytes& ABlock) {
  const TBytes* bytes = FClipboard && !FClipboardOurs ? FClipboard->Find(AFormat) : nullptr;
  if (!bytes) return false;
  ABlock = *bytes;
  return true;
}

void THeadlessBackend::SetClipboardOfOtherProgram(TItems AItems) {
  auto content = std::make_shared<TClipboardContent>();
  content->Items = std::move(AItems);
  FClipboard = std::move(content);
  FClipboardOurs = false;
  FInjected.push_back([] { BackendClipboardLost(); });
}

void THeadlessBackend::ForeignDragEnter(TItems AItems) {
  FForeignReads->clear();
  FInjected.push_back([data = std::make_shared<TPretendDragData>(std::move(AItems), FForeignReads)] {
    BackendDragEntered(data);
  });
}

void THeadlessBackend::ForeignDragMove(const TPoint& AScreen, uint32_t AAllowed, uint32_t AKeyState) {
  FPointer = AScreen;
  FInjected.push_back([this, AScreen, AAllowed, AKeyState] {
    FDragAnswers.push_back(BackendDragMoved(AScreen, AKeyState, AAllowed));
  });
}

void THeadlessBackend::ForeignDragLeave() {
  FInjected.push_back([] { BackendDragLeft(); });
}

void THeadlessBackend::ForeignDrop(const TPoint& AScreen, uint32_t AAllowed, uint32_t AKeyState) {
  FPointer = AScreen;
  FInjected.push_back([this, AScreen, AAllowed, AKeyState] {
    FDragAnswers.push_back(BackendDropped(AScreen, AKeyState, AAllowed));
  });
}
