#pragma once
// How text or content sits in its box, horizontally and vertically, and which sides of its parent
// a box is attached to.

#include <cstdint>

#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
ZRL_DECLARE_TYPE_INFO(TAlignment);
enum TVerticalAlignment : uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };
ZRL_DECLARE_TYPE_INFO(TVerticalAlignment);

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
ZRL_DECLARE_TYPE_INFO(TAnchorKind);
using TAnchors = TSet<TAnchorKind, 8>;
