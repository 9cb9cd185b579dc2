// The drawable-list stream (clipboard and undo form) over arbitrary bytes. A load may stop with a
// clear error, never crash, and leaves the list as it was; a list that loads writes a stream that
// reads back to an equal list.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.SkinModel.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeSkinModel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(nullptr);
  list->Add(TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr, TAlphaColor{0xFF102030})));
  TOwned<TKVXDrawableList> before = list->Clone();
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    list->LoadFromStream(&stream);
  } catch (const Exception&) {
    Check(list->Equals(before.get()));
    return 0;
  }
  for (TKVXDrawable* item : *list) (void)item->ToString();

  TMemoryStream written;
  list->SaveToStream(&written);
  written.SetPosition(0);
  TOwned<TKVXDrawableList> back = MakeOwned<TKVXDrawableList>(nullptr);
  back->LoadFromStream(&written);
  Check(back->Equals(list.get()));
  return 0;
}
