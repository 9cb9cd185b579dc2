#pragma once
// The pictures of the built-in skins, the program's own cursors and the drop-zone markers, drawn with
// the vector canvas. A texture's frames are its states (normal, hover, pressed, disabled, active)
// over its parts, as controls pick them (state + 5 x part): each state has a fill of its own and
// each part a mark of its own, so no two frames look alike. Textures of buttons, check and radio
// boxes and scroll buttons get the marks those controls need (TTextureMarks).

#include <cstdint>
#include <string_view>

#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"
#include "ui/SkinTable.h"

// Every picture of the texture: at 96 DPI and at each further DPI, frames, layout and margins as
// AShape gives them. An empty shape gives a set of one empty 96-DPI picture.
TOwned<TZRLSkinImageSet> DrawSkinTexture(const TTextureShape& AShape, bool ADark);

// A cursor file (type 2 of the icon format, one PNG entry) with its hot spot.
TBytes EncodeCursor(const TDecodedImage& AImage, TPoint AHotSpot);
// The arrow with a dragged sheet, with a cross for removing and with a chain for linking.
enum class TCursorMark : uint8_t { Drag, Remove, Link };
TDecodedImage DrawCursor(TCursorMark AMark);
inline constexpr TPoint kCursorHotSpot{1, 1};

// The drop-zone markers: an arrow pointing down (above the zone) or up (below it) on magenta, the
// colour that stays out of the marker window's region.
TDecodedImage DrawDropMarker(bool AUp);
