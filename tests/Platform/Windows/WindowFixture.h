#pragma once
// A headless screen with windows of one class whose procedure logs what it gets and paints what the
// test asks of each window: a client colour (none: transparent), a dot, a frame inset and colour.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"

// How a test window paints itself, message by message.
struct TPaintLook {
  TColor Color = clNone;    // the client area; clNone paints nothing
  TColor Dot = clNone;      // a 2 x 2 dot at the client's top-left
  int32_t Inset = 0;        // the frame WM_NCCALCSIZE takes
  TColor Frame = clNone;    // painted in WM_NCPAINT through the window DC
  bool EraseBlack = false;  // WM_ERASEBKGND clears to black and answers 1
};

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    FBackend = std::make_unique<THeadlessBackend>(TSize(200, 150), &FClock);
    InitializeWindows(FBackend.get());
    RegisterClass(u"Painted",
                  TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    return Proc(AWnd, AMsg, AWParam, ALParam);
                  }));
  }
  void TearDown() override {
    FinalizeWindows();
    FBackend.reset();
    SetTickClock(nullptr);
  }

  HWND Make(const std::string& AName, uint32_t AStyle, const TRect& R, HWND AParent, TPaintLook ALook = {},
            uint32_t AExStyle = 0) {
    FPending = ALook;
    const HWND wnd = CreateWindowEx(AExStyle, u"Painted", u"", AStyle, R.Left, R.Top, R.Width(), R.Height(), AParent);
    FNames[wnd] = AName;
    FLooks[wnd] = ALook;
    return wnd;
  }

  // Runs the queue dry (painting included) and presents.
  void Pump() {
    TMsg msg;
    while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
  }

  // The messages named in AOnly, as "name:message".
  std::vector<std::string> Log(const std::vector<uint32_t>& AOnly) const {
    std::vector<std::string> result;
    for (const auto& [name, msg] : FLog)
      if (std::find(AOnly.begin(), AOnly.end(), msg) != AOnly.end()) result.push_back(name + ":" + MessageName(msg));
    return result;
  }

  static std::string MessageName(uint32_t AMsg) {
    switch (AMsg) {
      case WM_PAINT: return "paint";
      case WM_NCPAINT: return "ncpaint";
      case WM_ERASEBKGND: return "erase";
      case WM_NCCALCSIZE: return "nccalcsize";
      case WM_CREATE: return "create";
      case WM_DESTROY: return "destroy";
      case WM_NCDESTROY: return "ncdestroy";
      case WM_SIZE: return "size";
      case WM_MOVE: return "move";
      case WM_SHOWWINDOW: return "show";
      case WM_WINDOWPOSCHANGING: return "changing";
      case WM_WINDOWPOSCHANGED: return "changed";
      default: return std::to_string(AMsg);
    }
  }

  // A colour as the pixels hold it when painted opaque: 0xAARRGGBB.
  static uint32_t Argb(TColor AColor) {
    const auto c = static_cast<uint32_t>(AColor);
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }

  TManualClock FClock{5000};
  std::unique_ptr<THeadlessBackend> FBackend;
  std::map<HWND, std::string> FNames;
  std::map<HWND, TPaintLook> FLooks;
  std::vector<std::pair<std::string, uint32_t>> FLog;

 private:
  LRESULT Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
    const auto named = FNames.find(AWnd);
    FLog.emplace_back(named == FNames.end() ? "?" : named->second, AMsg);
    const TPaintLook& look = FLooks.contains(AWnd) ? FLooks[AWnd] : FPending;
    switch (AMsg) {
      case WM_NCCALCSIZE:
        if (AWParam && look.Inset > 0) {
          TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(ALParam)->rgrc[0];
          r = TRect(r.Left + look.Inset, r.Top + look.Inset, r.Right - look.Inset, r.Bottom - look.Inset);
        }
        return 0;
      case WM_NCPAINT:
        if (look.Frame != clNone) {
          TRect window;
          GetWindowRect(AWnd, window);
          HDC dc = GetWindowDC(AWnd);
          ExcludeClipRect(dc, look.Inset, look.Inset, window.Width() - look.Inset, window.Height() - look.Inset);
          Fill(dc, TRect(0, 0, window.Width(), window.Height()), look.Frame);
          ReleaseDC(AWnd, dc);
        }
        return 0;
      case WM_ERASEBKGND:
        if (!look.EraseBlack) return 0;
        {
          TRect client;
          GetClientRect(AWnd, client);
          FillRect(reinterpret_cast<HDC>(AWParam), client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(AWnd, paint);
        TRect client;
        GetClientRect(AWnd, client);
        Fill(dc, client, look.Color);
        Fill(dc, TRect(0, 0, 2, 2), look.Dot);
        EndPaint(AWnd, paint);
        return 0;
      }
      default: return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    }
  }

  static void Fill(HDC ADC, const TRect& R, TColor AColor) {
    if (AColor == clNone) return;
    HBRUSH brush = CreateSolidBrush(AColor);
    FillRect(ADC, R, brush);
    DeleteObject(brush);
  }

  TPaintLook FPending;
};
