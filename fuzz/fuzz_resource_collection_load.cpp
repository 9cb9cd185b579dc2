// A resource collection loaded from any bytes. A stream that fails raises EReadError and leaves the
// collection exactly as it was; one that loads saves a stream that loads again into the same stream.
#include <cstdint>
#include <string>

#include "FuzzUI.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

namespace {
std::string StreamOf(TZRLCustomResourceCollection* ACollection) {
  TMemoryStream stream;
  ACollection->SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// What the collection holds before each input: a colour, an alias of it, a font and margins.
TOwned<TZRLCustomResourceCollection> Loaded() {
  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  TZRLResourceCollectionItems* items = collection->Items();
  items->AddColor(u"Common.Colors.Text", TColor(0x000080));
  items->AddRemap(u"Labels.Colors.Text", u"Common.Colors.Text", TZRLResourceColor::StaticClass());
  static_cast<TZRLResourceFont*>(items->Add(u"Common.Fonts.Default", TZRLResourceFont::StaticClass()))->SetHeight(-11);
  items->AddMargins(u"Popup.Margins.Borders", TRect(2, 2, 2, 2));
  return collection;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartZRLUIForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLCustomResourceCollection> collection = Loaded();
  const std::string before = StreamOf(collection.get());
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    collection->LoadFromStream(&stream);
  } catch (const EReadError&) {
    Check(StreamOf(collection.get()) == before);
    return 0;
  }
  const std::string first = StreamOf(collection.get());
  TOwned<TZRLCustomResourceCollection> back = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  TReadOnlyMemoryStream image(first.data(), static_cast<int64_t>(first.size()));
  back->LoadFromStream(&image);
  Check(StreamOf(back.get()) == first);
  return 0;
}
