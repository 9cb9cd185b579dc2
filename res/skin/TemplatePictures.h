#pragma once
// The pictures of the template project, the skin a new project starts from.

#include <span>
#include <string>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TGeneratedPicture;

// A glyph of the atlas: its name in skin.xml and its place in pixels.
struct TTemplateGlyph {
  UnicodeString Name;
  TRect Place;
};

// The texture atlas: each standard glyph drawn into its place, white over a transparent ground so
// that the player can tint it; a glyph of another name gets a plain rounded square. The atlas is
// just large enough for every place.
TOwned<TGeneratedPicture> DrawTemplateAtlas(std::span<const TTemplateGlyph> AGlyphs);
// The template's logo: the built-in logo's badge in the template's own colours.
TOwned<TGeneratedPicture> DrawTemplateLogo();
// A phone screen in the template's palette: title bar, playlist rows with the playing one marked,
// and the player bar.
TOwned<TGeneratedPicture> DrawTemplatePreview();

// Draws the pictures of the template project whose sources lie in AFolder: its skin.xml names the
// default theme's atlas, logo and preview files (written there, "/" separated) and places the glyphs.
// A skin.xml without a default theme or an atlas name raises EArgumentException.
void GenerateTemplatePictures(std::u16string_view AFolder);
