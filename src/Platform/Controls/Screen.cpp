/*
 * Tracks the forms of the program, the active form and the focused control, and answers for
 * cursors, fonts and screen metrics. The form list doubles as an activation order: SetActive moves
 * a form to index 0, then records it and raises the event if it was not active before. RemoveForm
 * must run when a form leaves, since it clears the pointers that would otherwise still refer to
 * it. Cursor lookups consult the registered handles before the system shapes.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Controls/FormsInternals.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TScreen)

TRect FormsUnit::WorkAreaOf(HMONITOR AMonitor) {
  MONITORINFO info;
  // A null monitor or a failed query falls through to the full primary screen, taskbar included.
  if (AMonitor && GetMonitorInfo(AMonitor, info)) return info.rcWork;
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// ==== TScreen ====


TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner), FData(std::make_unique<TScreenData>()) {
  const int32_t ppi = PixelsPerInch();
  // The negative height asks GDI for a character height instead of a cell height, scaled by
  // density: -12 at 96 pixels an inch, -18 at 144.
  for (TOwned<TFont>* font : {&FData->MenuFont, &FData->HintFont, &FData->MessageFont, &FData->IconFont}) {
    *font = MakeOwned<TFont>();
    (*font)->SetPixelsPerInch(ppi);
    (*font)->SetName(u"Segoe UI");
    (*font)->SetHeight(-12 * ppi / 96);
  }
}

TScreen::~TScreen() = default;

int32_t TScreen::CustomFormCount() const { return FData->Forms.Count(); }

TCustomForm* TScreen::CustomForms(int32_t AIndex) const { return FData->Forms.Items(AIndex); }

int32_t TScreen::FormCount() const {
  return static_cast<int32_t>(std::count_if(FData->Forms.begin(), FData->Forms.end(),
                                            [](TCustomForm* F) { return Is<TForm>(F); }));
}

// AIndex counts just the TForm entries, because i advances only when the cast succeeds. It
// therefore matches FormCount, not CustomFormCount; a negative or too large index ends in the
// exception.
TForm* TScreen::Forms(int32_t AIndex) const {
  int32_t i = 0;
  for (TCustomForm* form : FData->Forms)
    if (auto* f = Cast<TForm>(form); f && i++ == AIndex) return f;
  throw EListError(u"List index out of bounds");
}

void TScreen::AddForm(TCustomForm* AForm) { FData->Forms.Add(AForm); }

void TScreen::RemoveForm(TCustomForm* AForm) {
  FData->Forms.Remove(AForm);
  // The focus is dropped without raising OnActiveControlChange.
  if (FActiveControl && GetParentForm(FActiveControl) == AForm) FActiveControl = nullptr;
  if (FActiveCustomForm == AForm) {
    FActiveCustomForm = nullptr;
    FActiveForm = nullptr;
    if (OnActiveFormChange.Assigned()) OnActiveFormChange(this);
  }
}

void TScreen::MoveToFront(TCustomForm* AForm) {
  if (const int32_t index = FData->Forms.IndexOf(AForm); index > 0) FData->Forms.Move(index, 0);
}

void TScreen::SetActive(TCustomForm* AForm) {
  // Runs before the early return, so a form that is already active still comes to the front of the
  // list.
  MoveToFront(AForm);
  if (FActiveCustomForm == AForm) return;
  FActiveCustomForm = AForm;
  FActiveForm = Cast<TForm>(AForm);
  if (OnActiveFormChange.Assigned()) OnActiveFormChange(this);
}

void TScreen::SetFocusedControl(TWinControl* AControl) {
  if (FActiveControl == AControl) return;
  FActiveControl = AControl;
  if (OnActiveControlChange.Assigned()) OnActiveControlChange(this);
}

void TScreen::SetCursor(TControlCursor AValue) {
  if (FCursor == AValue) return;
  FCursor = AValue;
  TPoint p;
  if (!GetCursorPos(p)) return;
  // Makes the window under the pointer choose its cursor again now, without waiting for the mouse
  // to move.
  if (const HWND wnd = WindowFromPoint(p))
    SendMessage(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

HCURSOR TScreen::Cursors(TControlCursor AIndex) const {
  if (auto it = FData->Cursors.find(AIndex); it != FData->Cursors.end()) return it->second;
  if (AIndex == crDrag) return SystemCursorOf(crArrow);
  if (HCURSOR shape = SystemCursorOf(AIndex)) return shape;
  return SystemCursorOf(crArrow);
}

void TScreen::SetCursors(TControlCursor AIndex, HCURSOR AValue) {
  // A null handle removes the entry, so Cursors falls back to the system shape.
  if (AValue)
    FData->Cursors[AIndex] = AValue;
  else
    FData->Cursors.erase(AIndex);
}

TFont* TScreen::MenuFont() const { return FData->MenuFont.get(); }
TFont* TScreen::HintFont() const { return FData->HintFont.get(); }
TFont* TScreen::MessageFont() const { return FData->MessageFont.get(); }
TFont* TScreen::IconFont() const { return FData->IconFont.get(); }

int32_t TScreen::PixelsPerInch() const {
  HDC dc = GetDC(nullptr);
  if (!dc) return 96;
  // Gives the screen's device context back on both returns below.
  const TScopeExit release([dc] { ReleaseDC(nullptr, dc); });
  const int32_t ppi = GetDeviceCaps(dc, LOGPIXELSY);
  return ppi > 0 ? ppi : 96;
}

int32_t TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int32_t TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
TRect TScreen::DesktopRect() const { return {0, 0, Width(), Height()}; }
TRect TScreen::WorkAreaRect() const { return FormsUnit::WorkAreaOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

