#pragma once
// The library's skinned buttons.

#include <cstdint>

#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"

// The look of every button-like part (the scroll bar's too); a part's picture in its texture is
// frame state + 5 x part (or check state).
enum TZRLButtonState : uint8_t { absNormal, absHover, absPressed, absDisabled, absActive };
ZRL_DECLARE_TYPE_INFO(TZRLButtonState);
