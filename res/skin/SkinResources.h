#pragma once
// The skin model's built-in pictures.

#include "Platform/Graphics/Colors.h"
#include "Platform/System/Object.h"

class TGeneratedPicture;
class TResourceFolder;

// A logo: a rounded badge with a play sign and two sound waves, 128 pixels square, with smooth
// edges over a transparent ground.
struct TLogoColors {
  TColor Badge;
  TColor Play;
  TColor Waves;
};
TOwned<TGeneratedPicture> DrawLogo(const TLogoColors& AColors);
// The logo a skin shows when its themes have none.
TOwned<TGeneratedPicture> DrawDefaultLogo();

// The album art the main screen shows while it plays: 512 pixels square, opaque.
TOwned<TGeneratedPicture> DrawDefaultAlbumArt();

// Every picture of the skin model, into the folder of its resource table.
void GenerateSkinResources(TResourceFolder* AFolder);
