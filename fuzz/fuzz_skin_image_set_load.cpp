// An image set loading any bytes (its items' streams joined by "NEXT", or anything a skin image
// reads), handing out items and coloured variants for a range of DPIs, and writing itself. A load
// may stop with the stream's, the format's or the picture decoder's errors and then leaves the set
// as it was; damaged pixels raise zlib's or the format's error when first used, never crash. What
// the set holds afterwards writes a stream that reads back to the same stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"

namespace {
std::string StreamOf(TZRLSkinImageSet& ASet) {
  TMemoryStream stream;
  ASet.SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Inflates every item once; a damaged one raises and is blank from then on.
void TouchItems(TZRLSkinImageSet& ASet) {
  for (int32_t i = 0; i < ASet.Count(); ++i) {
    TZRLSkinImageSetItem* item = ASet.Items(i);
    Check(item->DPI() >= 96 && item->DPI() <= 480);
    try {
      TRGBQuad q{};
      Check(item->GetPixel(0, 0, q) == !item->Empty());
      (void)item->HasAlpha();
    } catch (const EZDecompressionError&) {
    } catch (const EZRLSkinImageException&) {
    }
    Check(!item->IsDormant() || item->Empty());
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLSkinImageSet> set = MakeOwned<TZRLSkinImageSet>();
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  try {
    set->LoadFromStream(&stream);
  } catch (const EZRLSkinImageException&) {
    Check(set->IsEmpty());
  } catch (const EReadError&) {
    Check(set->IsEmpty());
  } catch (const EInvalidGraphic&) {
    Check(set->IsEmpty());
  }
  Check(set->Count() >= 1);
  TouchItems(*set);

  const TAlphaColor red = TAlphaColorHelper::FromARGB(255, 255, 0, 0);
  for (const int32_t dpi : {0, 96, 120, 144, 192, 480, 1000}) {
    TZRLSkinImageSetItem* item = set->Get(dpi);
    Check(item != nullptr && set->Find(item->DPI()) != nullptr);
    // A variant is a second full copy of the pixels: kept to pictures that leave room for the rest
    // of the run within the fuzzer's memory limit.
    if (int64_t{item->Width()} * item->Height() > (1 << 20)) continue;
    TZRLSkinImageSetItem* tinted = set->Get(dpi, red, cmTint);
    Check(tinted != nullptr && tinted->Width() == item->Width() && tinted->Height() == item->Height());
    Check(set->Get(dpi, red, cmTint) == tinted);
  }

  const std::string first = StreamOf(*set);
  TOwned<TZRLSkinImageSet> back = MakeOwned<TZRLSkinImageSet>();
  TReadOnlyMemoryStream saved(first.data(), static_cast<int64_t>(first.size()));
  back->LoadFromStream(&saved);
  Check(saved.Position() == saved.Size());
  Check(back->Count() == set->Count());
  Check(StreamOf(*back) == first);
  return 0;
}
