// The drawable-list stream (clipboard and undo form) over arbitrary bytes. A load may stop with a
// clear error, never crash, and leaves the list as it was; a list that loads writes a stream that
// reads back to a list writing the same stream (an empty texture writes none of its settings).
#include <cstdint>
#include <string>

#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"

namespace {
std::string StreamOf(const TKVXDrawableList* AList) {
  TMemoryStream stream;
  AList->SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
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

  const std::string first = StreamOf(list.get());
  TOwned<TKVXDrawableList> back = MakeOwned<TKVXDrawableList>(nullptr);
  TReadOnlyMemoryStream image(first.data(), static_cast<int64_t>(first.size()));
  back->LoadFromStream(&image);
  Check(back->Count() == list->Count());
  Check(StreamOf(back.get()) == first);
  return 0;
}
