// Scroll information per window and bar. No bar is drawn here: controls draw their own and read or
// feed these values.

#include <algorithm>

#include "Platform/Windows/WindowLayer.h"

using namespace WindowLayer;

namespace {

// Keeps scroll values in the window records and answers them; nothing is painted. The entry points
// fetch a record through BarOf, which answers null off the main thread, for a bar outside SB_HORZ
// to SB_CTL, or for an unknown window. New ranges, pages and positions pass through SetScrollInfo,
// which stores what the mask names, then shrinks the page and clamps both positions to fit.
// SetShown keeps the record and the window's scroll style bits in step.
TScrollBarState* BarOf(const char* AEntry, HWND AWnd, int32_t ABar) {
  if (!MainThreadEntry(AEntry) || ABar < SB_HORZ || ABar > SB_CTL) return nullptr;
  TWindow* window = Find(AWnd);
  return window ? &window->Scroll[ABar] : nullptr;
}

// The last position the page allows: the bar scrolls from Min to Max - (Page - 1).
int32_t LastPosition(const TScrollBarState& ABar) {
  // Worked in 64 bits so that extreme ranges don't overflow. With Min 0, Max 99 and Page 10 the
  // last position is 90; a Page of 0 counts as 1 and gives 99.
  const int64_t last = static_cast<int64_t>(ABar.Max) - std::max<int64_t>(static_cast<int64_t>(ABar.Page) - 1, 0);
  return static_cast<int32_t>(std::max<int64_t>(last, ABar.Min));
}

// std::clamp needs its low bound not above its high one; LastPosition never answers less than Min,
// which guarantees that.
int32_t Clamp(const TScrollBarState& ABar, int32_t APos) { return std::clamp(APos, ABar.Min, LastPosition(ABar)); }

bool CanScroll(const TScrollBarState& ABar) {
  // For the range 0 to 99 a page of 99 still scrolls, by one position, while a page of 100 covers
  // the whole range and does not.
  return ABar.Max > ABar.Min && static_cast<int64_t>(ABar.Page) <= static_cast<int64_t>(ABar.Max) - ABar.Min;
}

void SetShown(HWND AWnd, int32_t ABar, TScrollBarState& AState, bool AShown) {
  AState.Shown = AShown;
  // A bar control has no style bit in the window, so the record alone holds its state.
  if (ABar == SB_CTL) return;
  TWindow* window = Find(AWnd);
  const uint32_t style = ABar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (AShown)
    window->Style |= style;
  else
    window->Style &= ~style;
}

}  // namespace

int32_t SetScrollInfo(HWND AWnd, int32_t ABar, const SCROLLINFO& AInfo, bool /*ARedraw*/) {
  TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  if (!bar) return 0;
  bar->Set = true;
  if (AInfo.fMask & SIF_RANGE) {
    bar->Min = AInfo.nMin;
    // A reversed range collapses to the single position nMin, so Max is never below Min.
    bar->Max = std::max(AInfo.nMax, AInfo.nMin);
  }
  if (AInfo.fMask & SIF_PAGE) bar->Page = AInfo.nPage;
  // The page never exceeds the range's length.
  const int64_t length = static_cast<int64_t>(bar->Max) - bar->Min + 1;
  // The length is at least 1 here. For 0 to 99 a page of 500 becomes 100.
  bar->Page = static_cast<uint32_t>(std::min<int64_t>(bar->Page, length));
  if (AInfo.fMask & SIF_POS) bar->Pos = AInfo.nPos;
  if (AInfo.fMask & SIF_TRACKPOS) bar->TrackPos = AInfo.nTrackPos;
  // Clamped even when the mask holds no position: with Pos 95 in 0 to 99, setting a page of 10
  // moves it to 90.
  bar->Pos = Clamp(*bar, bar->Pos);
  bar->TrackPos = Clamp(*bar, bar->TrackPos);
  if (AInfo.fMask & (SIF_RANGE | SIF_PAGE)) {
    const bool scrolls = CanScroll(*bar);
    // A bar with nothing to scroll is kept in view but disabled under this flag, and hidden
    // without it. A call that sets positions alone reaches neither branch.
    if (AInfo.fMask & SIF_DISABLENOSCROLL) {
      bar->Disabled = !scrolls;
      SetShown(AWnd, ABar, *bar, true);
    } else {
      bar->Disabled = false;
      SetShown(AWnd, ABar, *bar, scrolls);
    }
  }
  return bar->Pos;
}

bool GetScrollInfo(HWND AWnd, int32_t ABar, SCROLLINFO& AInfo) {
  const TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  // A bar neither SetScrollInfo nor ShowScrollBar has touched has no values to give, so AInfo is
  // left as it came.
  if (!bar || !bar->Set) return false;
  if (AInfo.fMask & SIF_RANGE) AInfo.nMin = bar->Min, AInfo.nMax = bar->Max;
  if (AInfo.fMask & SIF_PAGE) AInfo.nPage = bar->Page;
  if (AInfo.fMask & SIF_POS) AInfo.nPos = bar->Pos;
  if (AInfo.fMask & SIF_TRACKPOS) AInfo.nTrackPos = bar->TrackPos;
  return true;
}

int32_t SetScrollPos(HWND AWnd, int32_t ABar, int32_t APos, bool ARedraw) {
  TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  if (!bar) return 0;
  // Read before SetScrollInfo runs, which writes to this same record.
  const int32_t old = bar->Pos;
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = APos;
  SetScrollInfo(AWnd, ABar, info, ARedraw);
  return old;
}

int32_t GetScrollPos(HWND AWnd, int32_t ABar) {
  const TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  return bar ? bar->Pos : 0;
}

bool ShowScrollBar(HWND AWnd, int32_t ABar, bool AShow) {
  if (ABar == SB_BOTH) return ShowScrollBar(AWnd, SB_HORZ, AShow) && ShowScrollBar(AWnd, SB_VERT, AShow);
  TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  if (!bar) return false;
  bar->Set = true;
  SetShown(AWnd, ABar, *bar, AShow);
  return true;
}

bool EnableScrollBar(HWND AWnd, int32_t ABar, uint32_t AArrows) {
  if (ABar == SB_BOTH) return EnableScrollBar(AWnd, SB_HORZ, AArrows) && EnableScrollBar(AWnd, SB_VERT, AArrows);
  TScrollBarState* bar = BarOf(__func__, AWnd, ABar);
  if (!bar) return false;
  const bool disable = AArrows == ESB_DISABLE_BOTH;
  if (bar->Disabled == disable) return false;  // as Win32: nothing changed
  bar->Disabled = disable;
  return true;
}

bool GetScrollBarInfo(HWND AWnd, int32_t AObject, SCROLLBARINFO& AInfo) {
  const int32_t kind = AObject == OBJID_HSCROLL   ? SB_HORZ
                       : AObject == OBJID_VSCROLL ? SB_VERT
                       : AObject == OBJID_CLIENT  ? SB_CTL
                                                  : -1;
  // An object that is none of the three became -1, which BarOf refuses.
  const TScrollBarState* bar = BarOf(__func__, AWnd, kind);
  if (!bar) return false;
  AInfo = SCROLLBARINFO();
  // A window's own bars are shown or not; a bar control's information is always there.
  if (kind != SB_CTL && !bar->Shown) AInfo.rgstate[0] |= STATE_SYSTEM_INVISIBLE;
  if (bar->Disabled) AInfo.rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return true;
}
