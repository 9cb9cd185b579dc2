#pragma once
// Pictures among the embedded resources: an RT_BITMAP entry is a whole BMP file, an RT_PNG entry a
// PNG file.

#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/ImageCodecs.h"

inline constexpr const char16_t* RT_PNG = u"PNG";

// Raises EResNotFound "Resource %s not found" for a missing entry, EInvalidGraphic for an entry of
// another type or one that does not decode.
TDecodedImage LoadPictureResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType,
                                  TAlphaRepresentation AAlpha);
