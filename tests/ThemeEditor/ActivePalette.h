#pragma once
// A palette made the active one for the length of a test, as a loaded project's skin is.

#include "Platform/System/Object.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/Base/ZRL.Classes.h"

class TTestPalette : public TZRLUnknownObject, public virtual IKVXColorPalette {
  ZRL_CLASS(TTestPalette, TZRLUnknownObject)

 public:
  // Names compare ignoring case, as in a skin.
  TTestPalette();
  TAlphaColor GetColor(std::u16string_view AName, TAlphaColor ADefault) override;
  // Adds or replaces a colour given as it is stored ("255 0 0 0" or "@name").
  void Put(const UnicodeString& AName, std::u16string_view AValue, int32_t AOpacity = 255);

  TOwned<TKVXSkinColorPalette> Colors;
};

class TActivePaletteScope {
 public:
  TActivePaletteScope();
  ~TActivePaletteScope();
  TActivePaletteScope(const TActivePaletteScope&) = delete;
  TActivePaletteScope& operator=(const TActivePaletteScope&) = delete;

  TTestPalette* operator->() const noexcept { return FPalette.get(); }

 private:
  TOwned<TTestPalette> FPalette;
};
