#pragma once
// The drawable scene: the drawable editor over a form of the editor's start, on a project made from
// the template whose texture atlas is a picture of the scene's own (four coloured quarters, a
// transparent band across its middle). The editor opens on a colour of a property whose class may
// change, so both pages are offered; the test chooses the Texture page and draws a crop with the
// pointer.
//
// While it runs the scene writes its places into "<ready file>.cells" (again whenever they change):
// "form 0 0 96 L T R B" for the dialog's client area, and on it the controls "TextureTab" (the tab),
// "Atlas" (where the selector shows the atlas), "Crop" (the crop, in the selector), "DialogWindow"
// and, once the preview exists, "PreviewWindow" (the windows on the screen, without a window
// manager's frame) and "Preview" (the preview's paint box). It reports "drawable shown" once the
// dialog is up, "preview shown" when the preview appears, "crop L T R B" (atlas pixels) for each
// crop the pointer makes, and "drawable result <1 for OK, else 0>" when the dialog closes.

#include <string>

class TX11Backend;

namespace DrawableScene {
inline constexpr const char* Name = "drawable";
inline constexpr int32_t AtlasWidth = 160, AtlasHeight = 120;
// The quarters' colours (0xRRGGBB), left to right, top to bottom; the band between rows 56 and 64
// is transparent.
inline constexpr uint32_t Quarters[4] = {0xE04020, 0x20A040, 0x2040E0, 0xE0C020};
inline constexpr int32_t BandTop = 56, BandBottom = 64;
}  // namespace DrawableScene

void RunDrawableScene(TX11Backend& ABackend, const std::string& AReadyFile);
