#pragma once
// A benchmark's label for the tree lists' cell texts: the share of the cells drawn over some paints
// whose text came laid out from the list's cache (TZRLTextLayoutCache) instead of being shaped.
// Measured off the clock, over paints that draw the same each repetition: Google Benchmark keeps a
// label in its aggregates only when every repetition gave the same.

#include <cstdint>
#include <cstdio>
#include <string>

#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

class TKeptCellTexts {
 public:
  // Counts from now.
  explicit TKeptCellTexts(const TZRLTextLayoutCache& ACache)
      : FCache(ACache), FHits(ACache.Hits()), FMisses(ACache.Misses()) {}
  // The cells drawn since, kept, in per cent.
  double Share() const {
    const uint64_t hits = FCache.Hits() - FHits, drawn = hits + FCache.Misses() - FMisses;
    return drawn ? 100.0 * static_cast<double>(hits) / static_cast<double>(drawn) : 0.0;
  }
  // "97.5 % kept" (no comma: the label is a column of the CSV report).
  static std::string Label(double AShare) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %% kept", AShare);
    return text;
  }

 private:
  const TZRLTextLayoutCache& FCache;
  uint64_t FHits;
  uint64_t FMisses;
};
