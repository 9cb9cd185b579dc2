// The drawable stream (clipboard and undo form) over arbitrary bytes, for both drawable classes. A
// load may stop with the XML reader's own errors or a read error, never crash; whatever a drawable
// holds afterwards writes a stream that reads back to the same stream.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"

namespace {
std::string StreamOf(const TKVXDrawable& ADrawable) {
  TMemoryStream stream;
  ADrawable.SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

template <class TDrawable>
void Exercise(const uint8_t* AData, size_t ASize) {
  TOwned<TDrawable> drawable = MakeOwned<TDrawable>(nullptr);
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    drawable->LoadFromStream(&stream);
  } catch (const EZRLXMLDocument&) {
  } catch (const EReadError&) {
  }
  (void)drawable->ToString();
  (void)drawable->MeasureSize();

  const std::string first = StreamOf(*drawable);
  TOwned<TDrawable> back = MakeOwned<TDrawable>(nullptr);
  TReadOnlyMemoryStream image(first.data(), static_cast<int64_t>(first.size()));
  back->LoadFromStream(&image);
  Check(StreamOf(*back) == first);
  Check(back->IsEmpty() == drawable->IsEmpty());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  Exercise<TKVXTexture>(AData, ASize);
  Exercise<TKVXColor>(AData, ASize);
  return 0;
}
