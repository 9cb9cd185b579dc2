// A skin loaded from any bytes: it either raises one of the errors of a damaged project, or loads
// with its default theme active. A skin that loads saves, and what it saved loads again into the
// same themes, details and hash.
#include <cstdint>

#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.h"

namespace {
TOwned<TKVXSkin> NewSkin() {
  TOwned<TKVXSkin> skin = MakeOwned<TKVXSkin>();
  // Smaller limits than a project's, so that a run stays within the fuzzer's memory; no optimiser.
  skin->Files()->SetArchiveLimits({int64_t{4} << 20, int64_t{16} << 20, 4096});
  skin->Files()->SetOptimizer(u"/nonexistent/optipng");
  return skin;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TKVXSkin> skin = NewSkin();
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  try {
    skin->LoadFromStream(&stream);
  } catch (const Exception&) {
    return 0;
  }
  Check(skin->Theme() != nullptr && skin->Theme() == skin->Themes()->Default());
  Check(skin->Details()->Density() >= 0.5F && skin->Details()->Density() <= 3.0F);

  TMemoryStream saved;
  skin->SaveToStream(&saved);
  const UnicodeString hash = skin->CalculateHash();
  saved.SetPosition(0);
  TOwned<TKVXSkin> again = NewSkin();
  again->LoadFromStream(&saved);
  Check(again->Themes()->Count() == skin->Themes()->Count());
  for (int32_t i = 0; i < skin->Themes()->Count(); ++i)
    Check(again->Themes()->GetItem(i)->Equals(skin->Themes()->GetItem(i)));
  Check(again->Details()->Equals(skin->Details()));
  Check(again->CalculateHash() == hash);
  return 0;
}
