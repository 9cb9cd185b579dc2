// Program entry of the skin editor. Its window is not built yet: until it is, the entry says plainly
// what exists and how to see it, instead of pretending to run an editor.

#include <cstdio>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Random.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.SkinModel.h"

int main() {
  try {
    // No window yet, so no display either: the window layer runs without one.
    InitializeSkinModel();
    Randomize();
    std::puts(
        "Tavu Skin Editor: the editor's window is not built yet.\n"
        "\n"
        "What exists today: the core library (message loop, timers and tasks, INI and XML files,\n"
        "language files, command line, undo history, expressions), the graphics library (colours,\n"
        "picture codecs, drawing, text, layers and blend modes, formatted text), the window layer with\n"
        "its X11 and headless backends, the skin model (a skin project opens, is upgraded from older\n"
        "formats, is edited through the undo history and saved), and the first of the UI library\n"
        "(settings and night mode, skins, styles, hints, base controls, forms, image lists, labels).\n"
        "\n"
        "How to see it:\n"
        "  scripts/test                    builds everything and runs every test\n"
        "  ctest --test-dir build/test -L smoke\n"
        "                                  shows the gallery's scenes on a virtual display and keeps\n"
        "                                  their screenshots in build/test/tests/smoke/smoke-output/\n"
        "  build/test/tests/smoke/gallery <scene> <ready file>\n"
        "                                  shows one scene on your own display for three minutes (the\n"
        "                                  scenes are named in tests/smoke/gallery/Scenes.h, such as\n"
        "                                  \"windows\", or \"forms\": dialogs at 96 and 144 DPI with\n"
        "                                  labels, image lists and a popup; F2 there switches to\n"
        "                                  night mode)");
    FinalizeSkinModel();
    return 0;
  } catch (const std::exception&) {
    std::fprintf(stderr, "Tavu Skin Editor: %s\n", UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    return 1;
  }
}
