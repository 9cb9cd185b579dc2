// An image list reading any bytes as its picture data: it either takes pictures (which it writes
// back byte for byte as it read them) or raises EReadError and keeps what it held.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/ImageList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TImageList> list = MakeOwned<TImageList>(nullptr);
  list->SetSize(3, 2);
  TOwned<TReadOnlyMemoryStream> input = MakeOwned<TReadOnlyMemoryStream>(AData, static_cast<int64_t>(ASize));
  try {
    list->ReadData(input.get());
  } catch (const EReadError&) {
    Check(list->Width() == 3 && list->Height() == 2 && list->Count() == 0);
    return 0;
  }
  const int64_t read = input->Position();
  Check(list->Width() >= 1 && list->Height() >= 1 && read <= static_cast<int64_t>(ASize));
  Check(read == 16 + int64_t{list->Width()} * list->Height() * 4 * list->Count());
  TOwned<TMemoryStream> written = MakeOwned<TMemoryStream>();
  list->WriteData(written.get());
  Check(written->Size() == read && std::memcmp(written->Memory(), AData, static_cast<size_t>(read)) == 0);
  return 0;
}
