#pragma once
// The one way into Xlib's headers: nothing else includes <X11/...>. Xlib defines None, True, False,
// Bool, Status, Always and Success as macros, which would rewrite those words in every header
// included after it (TZRLBoolean::True among them). They are taken as constants here, then undefined.

// Xlib itself first: the extensions' headers need its types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
// clang-format on
// Xlib's internals, only for XlibWrapper.cpp: their min and max macros would rewrite std::min.
#ifdef SKINEDITOR_XLIB_INTERNALS
#include <X11/Xlibint.h>
#endif

namespace Xlib {
using BoolType = Bool;
using StatusType = Status;
inline constexpr XID NoneValue = None;
inline constexpr BoolType TrueValue = True;
inline constexpr BoolType FalseValue = False;
inline constexpr int AlwaysValue = Always;  // a backing-store mode
inline constexpr int SuccessValue = Success;
}  // namespace Xlib

// Hands the requests Xlib buffered to the server. XFlush also reads whatever the server sent
// meanwhile: a system call more each time, for events the loop reads anyway before it sleeps.
void SendBufferedRequests(Display* ADisplay) noexcept;

#undef None
#undef True
#undef False
#undef Bool
#undef Status
#undef Always
#undef Success
