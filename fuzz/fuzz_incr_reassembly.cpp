// A transfer in pieces as an owner sends it: pieces of any sizes (an empty one ends it) against a
// limit. What is kept never passes the limit, and a transfer that passed it keeps nothing.
#include <cstdint>
#include <span>

#include "FuzzInput.h"
#include "Platform/Windows/ClipboardTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 2) return 0;
  const size_t limit = AData[0] * 16u;
  TIncrementalTransfer transfer(limit, AData[1] * 1024u * 1024u);
  size_t given = 0;
  bool ended = false;
  size_t at = 2;
  while (at < ASize) {
    // Each piece: a length byte, then up to that many bytes.
    const size_t length = std::min<size_t>(AData[at], ASize - at - 1);
    const std::span<const uint8_t> piece(AData + at + 1, length);
    at += length + 1;
    const bool taken = transfer.Add(piece);
    if (!ended && !transfer.Failed()) given += length;
    ended = ended || (length == 0 && taken);
    Check(taken == !transfer.Failed());
  }
  Check(transfer.Done() == ended || transfer.Failed());
  const TBytes data = transfer.Take();
  Check(data.size() <= limit);
  Check(transfer.Failed() ? data.empty() : data.size() == given);
  return 0;
}
