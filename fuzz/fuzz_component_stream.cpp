// Component streams over arbitrary bytes. A read may stop with EReadError, never crash; whatever the
// component holds afterwards writes a stream that reads back into the same stream.
#include <cstdint>
#include <string>

#include "../tests/Support/StreamedSample.h"
#include "FuzzInput.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"

namespace {
std::string StreamOf(TComponent* AComponent) {
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(AComponent);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TSampleComponent> component = MakeOwned<TSampleComponent>();
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    TReader(&stream).ReadComponent(component.get());
  } catch (const EReadError&) {
  }
  Check(!component->ComponentState().Contains(csLoading));

  const std::string first = StreamOf(component.get());
  TOwned<TSampleComponent> back = MakeOwned<TSampleComponent>();
  TReadOnlyMemoryStream image(first.data(), static_cast<int64_t>(first.size()));
  TReader(&image).ReadComponent(back.get());
  Check(StreamOf(back.get()) == first);
  return 0;
}
