// Program entry of the skin editor. Only the core library exists so far: the entry says so plainly
// instead of pretending to run an editor.

#include <cstdio>

#include "Platform/System/Random.h"

int main() {
  Randomize();
  std::puts(
      "Tavu Skin Editor: the editor is not built yet. Only its core library exists; "
      "run scripts/test to build and test it.");
  return 0;
}
