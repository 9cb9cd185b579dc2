/*
 * Opens the named resource, views its bytes in place and picks the decoder by resource type alone,
 * not by the data's signature.
 */
#include "Platform/Graphics/PictureResources.h"

#include "Platform/System/Format.h"
#include "Platform/System/StringUtils.h"

TDecodedImage LoadPictureResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType,
                                  TAlphaRepresentation AAlpha) {
  TResourceStream stream(AInstance, AName, AType);
  // The span only borrows the stream's memory, so decoding must end before the stream goes.
  const std::span<const uint8_t> data(static_cast<const uint8_t*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  if (SameText(AType, RT_BITMAP)) return DecodeBMP(data, AAlpha);
  if (SameText(AType, RT_PNG)) return DecodePNG(data, AAlpha);
  throw EInvalidGraphic(Format(u"The resource %s is of type %s, which holds no pictures.", {AName, AType}));
}
