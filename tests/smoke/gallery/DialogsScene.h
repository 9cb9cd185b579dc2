#pragma once
// The dialogs scene: the library's message box over a form, run by the application's loop, at 96
// DPI and then at 144, in the day skin (or the night skin with the gallery's "night"). Each box
// asks with MB_YESNOCANCEL, MB_ICONWARNING and MB_DEFBUTTON2. Once a box is on the server the
// scene writes its places into "<ready file>.cells" (lines "form <index> <dark> <dpi> L T R B" for
// the box's client area and "control <index> <name> L T R B" for its Picture, Text, Yes, No and Cancel) and
// reports "shown <index> <default button>"; when the box closes it reports "result <index>
// <result>". The second box opens after the first closed.
//
// Then the file dialog's chooser of a save runs twice, at 96 and 144 DPI (form indexes 2 and 3),
// over "<ready file>.folder" with two folders and three files of which two match the first pair.
// Once shown it writes its places (Folder, Up, Places, Files, Name, Type, OK, Cancel), reports
// "rows <index> <name>|<name>|..." (the file list's rows) and "shown <index> name" (the name edit
// has the focus); when it closes, "file <index> <FileName>" ("none" when cancelled).

#include <string>

class TX11Backend;

namespace DialogsScene {
inline constexpr const char* Name = "dialogs";
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr const char16_t* Message =
    u"The skin \"Dusk\" has changes that are not saved yet.\nSave them before closing?";
inline constexpr const char* ChooserFolders[] = {"beta", "Alpha"};
inline constexpr const char* ChooserFiles[] = {"c.tvsk", "notes.txt", "a.tvsk"};
inline constexpr const char16_t* ChooserFilter = u"Skin Projects (*.tvsk)|*.tvsk;|All files|*.*";
// The owner form, at 96 DPI, on the screen.
inline constexpr int32_t OwnerLeft = 60, OwnerTop = 60, OwnerWidth = 720, OwnerHeight = 480;
}  // namespace DialogsScene

// ANight: the night skin.
void RunDialogsScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight);
