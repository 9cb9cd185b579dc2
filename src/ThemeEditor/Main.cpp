// Program entry of the skin editor. Only the libraries beneath the editor exist so far: the entry
// starts and ends them as the editor will, and says plainly that there is no editor to run yet
// instead of pretending to run one.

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
        "Tavu Skin Editor: the editor is not built yet. Only its libraries exist; "
        "run scripts/test to build and test them.");
    FinalizeSkinModel();
    return 0;
  } catch (const std::exception&) {
    std::fprintf(stderr, "Tavu Skin Editor: %s\n", UTF8Encode(ExceptionMessage(std::current_exception())).c_str());
    return 1;
  }
}
