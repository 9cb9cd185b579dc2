#pragma once
// The skin model's built-in pictures.

#include "Platform/System/Object.h"

class TGeneratedPicture;
class TResourceFolder;

// The logo a skin shows when its themes have none: a rounded badge with a play sign and two sound
// waves, 128 pixels square, with smooth edges over a transparent ground.
TOwned<TGeneratedPicture> DrawDefaultLogo();

// Every picture of the skin model, into the folder of its resource table.
void GenerateSkinResources(TResourceFolder* AFolder);
