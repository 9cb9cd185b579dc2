#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TZRLGlobalMemoryStream)

namespace {

// A block's bytes while it is locked; empty when it cannot be locked.
class TLockedBlock {
 public:
  explicit TLockedBlock(HGLOBAL AHandle) : FHandle(AHandle) {
    if (auto* bytes = static_cast<const uint8_t*>(GlobalLock(AHandle))) FBytes = {bytes, GlobalSize(AHandle)};
  }
  ~TLockedBlock() {
    if (!FBytes.empty()) GlobalUnlock(FHandle);
  }
  TLockedBlock(const TLockedBlock&) = delete;
  TLockedBlock& operator=(const TLockedBlock&) = delete;

  std::span<const uint8_t> Bytes() const noexcept { return FBytes; }

 private:
  HGLOBAL FHandle;
  std::span<const uint8_t> FBytes;
};

// How many UTF-16 units come before the first zero one in AUnits units at AData (all of them
// without one). Names in a block need not be aligned: four units are read at a time as one word,
// and only a word holding a zero unit is looked at unit by unit.
size_t UnitsBeforeZero(const uint8_t* AData, size_t AUnits) noexcept {
  constexpr uint64_t ones = 0x0001000100010001u, highs = 0x8000800080008000u;
  size_t i = 0;
  for (; i + 4 <= AUnits; i += 4) {
    uint64_t word = 0;
    std::memcpy(&word, AData + i * 2, sizeof(word));
    if ((word - ones) & ~word & highs) break;  // a zero unit among the four
  }
  while (i < AUnits && (AData[i * 2] | AData[i * 2 + 1]) != 0) ++i;
  return i;
}

// The text at the start of ABytes up to its zero character or, without one, to the end of ABytes.
// AUsed becomes the bytes taken, the terminator included.
UnicodeString ReadTerminatedText(std::span<const uint8_t> ABytes, bool AIsUnicode, size_t& AUsed) {
  AUsed = 0;
  if (ABytes.empty()) return {};
  if (AIsUnicode) {
    const size_t units = ABytes.size() / 2;
    const size_t i = UnitsBeforeZero(ABytes.data(), units);
    UnicodeString text(i, u'\0');
    std::memcpy(text.data(), ABytes.data(), i * 2);
    AUsed = (i < units ? i + 1 : i) * 2;
    return text;
  }
  const auto* end = static_cast<const uint8_t*>(std::memchr(ABytes.data(), 0, ABytes.size()));
  const size_t length = end ? static_cast<size_t>(end - ABytes.data()) : ABytes.size();
  AUsed = end ? length + 1 : length;
  return zrAnsiToUnicode(std::string_view(reinterpret_cast<const char*>(ABytes.data()), length));
}

}  // namespace

// ---- TZRLGlobalMemoryStream ----

TZRLGlobalMemoryStream::TZRLGlobalMemoryStream(HGLOBAL AHandle) : FHandle(AHandle) {
  if (!AHandle) return;
  if (void* memory = GlobalLock(AHandle)) SetPointer(memory, static_cast<int64_t>(GlobalSize(AHandle)));
  else FHandle = nullptr;  // nothing locked, nothing to unlock
}

TZRLGlobalMemoryStream::~TZRLGlobalMemoryStream() {
  if (FHandle) GlobalUnlock(FHandle);
}

// ---- Formats ----

uint16_t CF_CONFIG() {
  static const uint16_t format = RegisterClipboardFormat(u"ZRL.CFG");
  return format;
}

uint16_t CF_FILEURIS() {
  static const uint16_t format = RegisterClipboardFormat(u"ZRL.FileURIs");
  return format;
}

void InitializeClipboardHelpers() {
  CF_CONFIG();
  CF_FILEURIS();
}

// ---- Blocks ----

HGLOBAL zrGlobalAllocFromBuffer(const void* AData, int32_t ASize) {
  if (ASize <= 0) return nullptr;
  HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(ASize));
  if (void* memory = GlobalLock(result)) {
    std::memcpy(memory, AData, static_cast<size_t>(ASize));
    GlobalUnlock(result);
  }
  return result;
}

HGLOBAL zrGlobalAllocFromStream(TMemoryStream* AStream) {
  const int64_t size = AStream->Size();
  // A block's size is 32-bit: a cut copy would lose data without a word.
  if (size > INT32_MAX) throw EOutOfMemory(u"The data is too large for the clipboard.");
  return zrGlobalAllocFromBuffer(AStream->Memory(), static_cast<int32_t>(size));
}

void zrInitFormatEtc(uint16_t AFormat, FORMATETC& AFormatEtc) noexcept {
  AFormatEtc.cfFormat = AFormat;
  AFormatEtc.ptd = nullptr;
  AFormatEtc.dwAspect = DVASPECT_CONTENT;
  AFormatEtc.lindex = -1;
  AFormatEtc.tymed = TYMED_HGLOBAL;
}

bool zrDropFilesToStrings(HGLOBAL AData, TZRLStringList* AList) {
  const TLockedBlock block(AData);
  const std::span<const uint8_t> bytes = block.Bytes();
  if (bytes.size() < sizeof(DROPFILES)) return false;
  DROPFILES head;
  std::memcpy(&head, bytes.data(), sizeof(head));
  if (head.pFiles >= bytes.size()) return false;

  bool added = false;
  std::span<const uint8_t> rest = bytes.subspan(head.pFiles);
  // Room for every name at once: a dropped list may hold a hundred thousand.
  if (head.fWide) {
    int64_t names = 0;
    for (size_t i = 0, units = rest.size() / 2; i < units;) {
      const size_t length = UnitsBeforeZero(rest.data() + i * 2, units - i);
      if (length == 0 || i + length == units) break;  // the empty name that ends the list, or no end
      ++names;
      i += length + 1;
    }
    if (names > 0) AList->SetCapacity(static_cast<int32_t>(std::min<int64_t>(AList->Count() + names, INT32_MAX)));
  }
  while (!rest.empty()) {
    size_t used = 0;
    UnicodeString name = ReadTerminatedText(rest, head.fWide != 0, used);
    if (name.empty()) break;
    AList->Add(std::move(name));
    added = true;
    rest = rest.subspan(used);
  }
  return added;
}

void zrDropFilesToText(HGLOBAL AData, UnicodeString& AText) {
  TOwned<TZRLStringList> names = MakeOwned<TZRLStringList>();
  zrDropFilesToStrings(AData, names.get());
  AText = names->Text();
}

void zrHGlobalToText(HGLOBAL AData, bool AIsUnicode, UnicodeString& AText) {
  const TLockedBlock block(AData);
  size_t used = 0;
  AText = ReadTerminatedText(block.Bytes(), AIsUnicode, used);
}

void zrHGlobalToIniFile(HGLOBAL AData, TZRLIniFile* AIniFile) {
  AIniFile->Clear();
  if (!AData) return;
  TZRLGlobalMemoryStream stream(AData);
  AIniFile->LoadFromStream(&stream);
}

HGLOBAL zrIniFileToHGlobal(TZRLIniFile* AIniFile) {
  if (!AIniFile) return nullptr;
  TMemoryStream stream;
  AIniFile->SaveToStream(&stream);
  return zrGlobalAllocFromStream(&stream);
}
