/*
 * Fills a colour palette from stored colour strings and makes it the active one while a scope
 * object lives; the scope's end sets no palette instead of restoring an earlier one, so scopes
 * must not be nested.
 */
#include "ActivePalette.h"

#include "ZRL/Base/ZRL.Classes.Collections.StringComparer.h"

ZRL_IMPLEMENT_CLASS(TTestPalette, IKVXColorPalette)

TTestPalette::TTestPalette()
    : Colors(MakeOwned<TKVXSkinColorPalette>(MakeCounted<TZRLStringComparer, IEqualityComparer<UnicodeString>>(true))) {}

TAlphaColor TTestPalette::GetColor(std::u16string_view AName, TAlphaColor ADefault) {
  return Colors->GetColor(AName, ADefault);
}

void TTestPalette::Put(const UnicodeString& AName, std::u16string_view AValue, int32_t AOpacity) {
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  color->SetValue(SkinStrToColorValue(AValue));
  color->SetOpacity(AOpacity);
  Colors->AddOrSetValue(AName, color.get());
  // Released only after the add, so an exception before this point still frees the colour.
  color.release();
}

TActivePaletteScope::TActivePaletteScope() : FPalette(MakeOwned<TTestPalette>()) {
  SetActiveColorPalette(FPalette.get());
}

TActivePaletteScope::~TActivePaletteScope() { SetActiveColorPalette(nullptr); }
