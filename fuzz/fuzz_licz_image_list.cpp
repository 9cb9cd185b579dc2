// The library's image list reading any bytes as its stored data, packed in the envelope or not:
// it either takes pictures (which survive writing and reading again) or raises EReadError or
// EZDecompressionError and keeps what it held.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZLib.h"
#include "Platform/Graphics/Graphics.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

namespace {
bool SamePictures(TZRLImageList* A, TZRLImageList* B) {
  if (A->Width() != B->Width() || A->Height() != B->Height() || A->Count() != B->Count()) return false;
  TMemoryStream first, second;
  A->TCustomImageList::WriteData(&first);
  B->TCustomImageList::WriteData(&second);
  return first.Size() == second.Size() &&
         std::memcmp(first.Memory(), second.Memory(), static_cast<size_t>(first.Size())) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLImageList> list = MakeOwned<TZRLImageList>(nullptr);
  list->SetSize(3, 2);
  TReadOnlyMemoryStream input(AData, static_cast<int64_t>(ASize));
  try {
    list->ReadData(&input);
  } catch (const EReadError&) {
    Check(list->Width() == 3 && list->Height() == 2 && list->Count() == 0);
    return 0;
  } catch (const EZDecompressionError&) {
    Check(list->Width() == 3 && list->Height() == 2 && list->Count() == 0);
    return 0;
  }
  Check(list->Width() >= 1 && list->Height() >= 1 && input.Position() <= static_cast<int64_t>(ASize));
  TMemoryStream written;
  list->WriteData(&written);
  written.SetPosition(0);
  TOwned<TZRLImageList> copy = MakeOwned<TZRLImageList>(nullptr);
  copy->ReadData(&written);
  Check(SamePictures(list.get(), copy.get()));
  return 0;
}
