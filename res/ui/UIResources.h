#pragma once
// The UI framework's built-in resources: the light and dark skins (ZRLDEFAULTSKIN,
// ZRLDEFAULTSKIN_DARK), the program's own cursors and the drop-zone markers.

#include "Platform/System/Types.h"

class TResourceFolder;

// ATables is the folder of LightSkin.txt and DarkSkin.txt.
void GenerateUIResources(TResourceFolder* AFolder, const UnicodeString& ATables);
