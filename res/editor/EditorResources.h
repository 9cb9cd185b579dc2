#pragma once
// The editor's built-in pictures: the component palette's bar ("PALETTEBAR_BACKGROUND", "_BUTTONS",
// "_SEPARATOR", "_CURSOR", "_MORE"), the about box's 64 x 64 logo ("ABOUT_LOGO") and one 22 x 22 glyph a view class ("GLYPH_SKINNEDBUTTON" ...).
// Each is a skin-image stream ("ZRLIMG32") of type RCDATA that carries its frames and margins, so
// TZRLSkinImage::LoadFromResource gives the picture ready to draw. And the program's icon
// ("MAINICON", type ICON: 16 and 32 pixels), which the build also writes into the language file; and the
// same picture as PNG files "icons/<size>.png" at the hicolor theme's sizes 16 to 256, which only the
// install step takes.

class TResourceFolder;

void GenerateEditorResources(TResourceFolder* AFolder);
