#pragma once
// The skin's picture class: the active theme's logo, texture atlas and preview.

#include "Platform/Graphics/SmartPicture.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

// Views that show a picture they do not own hold it weakly: the picture releases its links as it
// goes.
class TKVXSmartImage : public TNoRefCount<TSmartPicture>, public virtual IZRLObjectLinksSupport {
  ZRL_CLASS(TKVXSmartImage, TSmartPicture)
 public:
  void BeforeDestruction() override;

  // True for an empty picture and for one whose every pixel has no colour saturation (red, green
  // and blue equal); alpha does not count.
  bool IsGrayscale() const noexcept;

  // The picture as the vector canvas draws it: premultiplied pixels, made on the first call and
  // kept until the picture changes (the picture itself keeps the file's straight pixels). Empty for
  // an empty picture. Valid until the picture changes.
  const TGpImage& DrawingImage();

  // Copy: the picture goes on the open clipboard as a bitmap at once; a picture read from a PNG file
  // is handed back as its PNG bytes under the registered "PNG" format, for the caller to place as
  // well (other formats hand back the bitmap). The clipboard must be open and emptied by the
  // caller for the bitmap to be placed.
  void SaveToClipboardFormat(uint16_t& AFormat, HGLOBAL& AData) const override;

  // Drops the premultiplied pixels before anyone hears of the change.
  void Changed(TObject* ASender) override;

 private:
  TDecodedImage FPremultiplied;
  TGpImage FDrawingImage;
};
