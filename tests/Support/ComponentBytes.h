#pragma once
// A component written to a component stream, as bytes, and bytes read back into a component.

#include <cstdint>
#include <string>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"

inline std::string SaveToBytes(TComponent* AComponent) {
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(AComponent);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

inline void LoadFromBytes(const std::string& ABytes, TComponent* AComponent) {
  TReadOnlyMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  TReader(&stream).ReadComponent(AComponent);
}
