#pragma once
// The small types of the standard controls that the library's own controls share: the three states
// of a check box, the two kinds of a scroll bar, what a scroll step was, the event a scroll bar
// reports it with, and which scroll bars a control has.

#include <cstdint>

#include "Platform/System/Delegates.h"
#include "Platform/System/TypeInfo.h"

class TObject;

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
ZRL_DECLARE_TYPE_INFO(TCheckBoxState);

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
ZRL_DECLARE_TYPE_INFO(TScrollBarKind);

// The codes of WM_HSCROLL and WM_VSCROLL (SB_LINEUP ... SB_ENDSCROLL) in the same order.
enum TScrollCode : uint8_t { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
ZRL_DECLARE_TYPE_INFO(TScrollCode);

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
ZRL_DECLARE_TYPE_INFO(TScrollStyle);

// The handler may change ScrollPos: the bar takes the position it answers.
using TScrollEvent = TMethod<void(TObject* Sender, TScrollCode ScrollCode, int32_t& ScrollPos)>;
