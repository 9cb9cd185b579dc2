// Component streams over arbitrary bytes, read into a component with a property of every kind, into
// a popup menu, whose items are child components made from their class names, into a group box
// (with the check box's settings of older streams), into a text edit (its text normalised by
// its input mask), into a slider (its "Default" of 0 a property of its own) and into a page control
// (its pages made from their class names, its active index taking effect once loaded). A read may stop
// with EReadError, never crash; whatever the component holds afterwards writes a stream that reads
// back into the same stream. Damaged pixels of an item's glyph raise zlib's or the picture format's
// error when first inflated, as every skin image's do, and are blank from then on: a write may fail
// for that reason only, once for each such picture.
#include <cstdint>
#include <string>

#include "../tests/Support/StreamedSample.h"
#include "FuzzUI.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/System/ClassRegistry.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

// The controls measure their text: fontconfig loses a few blocks parsing its configuration once
// per process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
std::string StreamOf(TComponent* AComponent) {
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(AComponent);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// The first stream that writes; every failure has left one damaged picture blank.
std::string FirstStreamOf(TComponent* AComponent) {
  for (;;) {
    try {
      return StreamOf(AComponent);
    } catch (const EZDecompressionError&) {
    } catch (const EZRLSkinImageException&) {
    }
  }
}

// A read of AData into a new T; a failed one leaves it loading no more.
template <class T>
TOwned<T> ReadInto(const uint8_t* AData, size_t ASize) {
  TOwned<T> component = MakeOwned<T>(nullptr);
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    TReader(&stream).ReadComponent(component.get());
  } catch (const EReadError&) {
  }
  Check(!component->ComponentState().Contains(csLoading));
  return component;
}

// What the component holds writes a stream that reads back into the same stream. A control that
// lays itself out once loaded (a failed read never ends its loading, so it holds the sizes the
// stream gave) does so from the stream of its first whole load on.
template <class T, bool ALaysOutWhenLoaded = false>
void ReadAndWriteBack(const uint8_t* AData, size_t ASize) {
  TOwned<T> component = ReadInto<T>(AData, ASize);
  std::string first = FirstStreamOf(component.get());
  if (ALaysOutWhenLoaded) {
    TOwned<T> loaded = ReadInto<T>(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    first = FirstStreamOf(loaded.get());
  }
  TOwned<T> back = MakeOwned<T>(nullptr);
  TReadOnlyMemoryStream image(first.data(), static_cast<int64_t>(first.size()));
  TReader(&image).ReadComponent(back.get());
  Check(StreamOf(back.get()) == first);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The page control's children are named in the stream by their class. The class's record is
  // made before the run's end is registered, so that it outlives the end's walk of the registry.
  const TClass page = TZRLPageControlPage::StaticClass();
  StartZRLUIForTheRun();
  RegisterClass(page);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  ReadAndWriteBack<TSampleComponent>(AData, ASize);
  ReadAndWriteBack<TZRLPopupMenu>(AData, ASize);
  ReadAndWriteBack<TZRLGroupBox, true>(AData, ASize);
  ReadAndWriteBack<TZRLEdit, true>(AData, ASize);
  ReadAndWriteBack<TZRLSlider, true>(AData, ASize);
  ReadAndWriteBack<TZRLPageControl, true>(AData, ASize);
  return 0;
}
