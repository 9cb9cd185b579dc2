/*
 * Draws and reseeds all go through one generator, built on first use, and hold its mutex for the
 * whole step, so concurrent callers share a single sequence without corrupting its state.
 */
#include "Platform/System/Random.h"

#include <mutex>
#include <random>

namespace {
struct TRandomSource {
  std::mutex Lock;
  std::mt19937_64 Engine{0};
};

TRandomSource& Source() {
  static TRandomSource source;
  return source;
}

uint64_t Next() {
  TRandomSource& source = Source();
  std::lock_guard<std::mutex> lock(source.Lock);
  return source.Engine();
}
}  // namespace

double Random() {
  // The top 53 bits fill a double's mantissa exactly: [0, 1) with no rounding up to 1.
  return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

int32_t Random(int32_t ARange) {
  if (ARange <= 0) return 0;
  // The remainder is at most ARange - 1, so it fits int32_t: 10 with range 4 gives 2.
  return static_cast<int32_t>(Next() % static_cast<uint64_t>(ARange));
}

void RandSeed(uint64_t ASeed) {
  TRandomSource& source = Source();
  std::lock_guard<std::mutex> lock(source.Lock);
  source.Engine.seed(ASeed);
}

void Randomize() {
  std::random_device device;
  RandSeed((static_cast<uint64_t>(device()) << 32) ^ device());
}
