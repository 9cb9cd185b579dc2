#pragma once
// What the forms unit's files (Forms.cpp, Application.cpp, Screen.cpp) share. Not for use outside
// them.

#include <map>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

namespace FormsUnit {

// The application's screen; nullptr while there is no application.
inline TScreen* CurrentScreen() noexcept {
  TApplication* application = Application();
  return application ? application->Screen() : nullptr;
}

inline void OffsetBy(TRect& R, int32_t DX, int32_t DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}

// The monitor's work area; the whole screen for none.
TRect WorkAreaOf(HMONITOR AMonitor);

}  // namespace FormsUnit

struct TScreenData {
  TCalloutList<TCustomForm*, caWaitForNextWalk> Forms;  // topmost first
  std::map<TControlCursor, HCURSOR> Cursors;
  TOwned<TFont> MenuFont;
  TOwned<TFont> HintFont;
  TOwned<TFont> MessageFont;
  TOwned<TFont> IconFont;
};
