// Built outside the tree with nothing but a link to the system library: its headers compile (they
// stop at a missing definition) and agree with the library on the object layout.

#include <cstdio>

#include "Platform/System/Object.h"

int main() {
  const TOwned<TObject> object = MakeOwned<TObject>();
  if (object->ClassName() != u"TObject") {
    std::fputs("the object has the wrong class\n", stderr);
    return 1;
  }
  return 0;
}
