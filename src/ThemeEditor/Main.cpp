// Program entry of the skin editor. Its window is not built yet: until it is, the entry says plainly
// what exists and how to see it, instead of pretending to run an editor.

#include <cstdio>

#include "Platform/System/Random.h"

int main() {
  Randomize();
  std::puts(
      "Tavu Skin Editor: the editor's window is not built yet.\n"
      "\n"
      "What exists today: the core library (message loop, timers and tasks, INI and XML files,\n"
      "language files, command line, undo history, expressions), the graphics library (colours,\n"
      "picture codecs, drawing, text, layers and blend modes, formatted text), the window layer with\n"
      "its X11 and headless backends, and the skin model: a skin project opens, is upgraded from\n"
      "older formats, is edited through the undo history and saved.\n"
      "\n"
      "How to see it:\n"
      "  scripts/test                    builds everything and runs every test\n"
      "  ctest --test-dir build/test -L smoke\n"
      "                                  shows the gallery's scenes on a virtual display and keeps\n"
      "                                  their screenshots in build/test/tests/smoke/smoke-output/\n"
      "  build/test/tests/smoke/gallery <scene> <ready file>\n"
      "                                  shows one scene on your own display for a minute (the\n"
      "                                  scenes are named in tests/smoke/gallery/Scenes.h, such as\n"
      "                                  \"windows\")");
  return 0;
}
