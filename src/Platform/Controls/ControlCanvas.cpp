/*
 * Supplies a control's canvas with a device context. CreateHandle takes one from the control's or
 * its parent's window and FreeHandle returns it; BeginPaintOn and EndPaintOn put the paint's own
 * context in its place, and must be paired.
 */
#include "Platform/Controls/ControlCanvas.h"

#include "Platform/Controls/Controls.h"
#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS(TControlCanvas)

TControlCanvas::~TControlCanvas() {
  try {
    FreeHandle();
  } catch (...) {
    ReportTeardownError();
  }
}

void TControlCanvas::SetControl(TControl* AControl) {
  if (FControl == AControl) return;
  FreeHandle();
  FControl = AControl;
}

void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  // The canvas lets go of the context before the window gets it back, so nothing draws on a
  // released one.
  SetHandle(nullptr);
  ReleaseDC(FWindow, FDeviceContext);
  FDeviceContext = nullptr;
  FWindow = nullptr;
}

void TControlCanvas::BeginPaintOn(HDC ADC) {
  FreeHandle();
  Lock();
  SetHandle(ADC);
}

void TControlCanvas::EndPaintOn() {
  SetHandle(nullptr);
  Unlock();
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  auto* windowed = Cast<TWinControl>(FControl);
  TWinControl* host = windowed ? windowed : FControl->Parent();
  if (!host) return;
  const HWND wnd = host->Handle();
  HDC dc = GetDC(wnd);
  if (!dc) return;
  if (!windowed) {
    // A graphic control draws on its parent's window at its own place, and no further.
    SetWindowOrgEx(dc, -FControl->Left(), -FControl->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  FWindow = wnd;
  FDeviceContext = dc;
  SetHandle(dc);
}
