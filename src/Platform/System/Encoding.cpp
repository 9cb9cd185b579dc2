/*
 * Converts between UTF-16 text and bytes in a chosen code page, and recognises a byte order mark
 * at the start of a buffer. UTF-8 and UTF-16 have classes of their own; other code pages go
 * through an ICU converter opened by name. GetEncoding asks the registry, which owns the encoding
 * objects and adds a code page to its map when that page is first requested. ANSI reads the
 * current number from TAnsiCodePage and takes the same path, so SetValue changes what later calls
 * to ANSI return.
 */
#include "Platform/System/Encoding.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TEncoding)

namespace {
// Lets unique_ptr close an ICU converter on every way out, including when Decode throws.
struct ConverterCloser {
  void operator()(UConverter* AConverter) const noexcept { ucnv_close(AConverter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's name for a code page number: the Windows pages by their "windows-" alias, the ISO 8859
// pages by their standard names.
std::string ConverterName(uint32_t ACodePage) {
  // The page number minus 28590 is the ISO part: 28592 gives "ISO-8859-2". Parts 13 and 15 lie
  // outside this range and are matched one by one below.
  if (ACodePage >= 28591 && ACodePage <= 28599) return "ISO-8859-" + std::to_string(ACodePage - 28590);
  if (ACodePage == 28603) return "ISO-8859-13";
  if (ACodePage == 28605) return "ISO-8859-15";
  return "windows-" + std::to_string(ACodePage);
}

ConverterPtr OpenConverter(const std::string& AName) {
  UErrorCode error = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(AName.c_str(), &error));
  // U_FAILURE is true only for errors. ICU warnings, such as one about an ambiguous alias, keep
  // the converter.
  if (U_FAILURE(error)) converter.reset();
  return converter;
}

UnicodeString Decode(UConverter* AConverter, std::span<const uint8_t> ABytes) {
  UErrorCode error = U_ZERO_ERROR;
  // No code page decodes one byte into more than two UTF-16 units.
  UnicodeString out(ABytes.size() * 2, u'\0');
  // ICU adds a terminating NUL only if there is room. A result that fills the buffer exactly sets
  // a warning, not a failure, so no extra unit is reserved.
  const int32_t written =
      ucnv_toUChars(AConverter, out.data(), static_cast<int32_t>(out.size()),
                    reinterpret_cast<const char*>(ABytes.data()), static_cast<int32_t>(ABytes.size()), &error);
  if (U_FAILURE(error))
    throw EEncodingError(u"No mapping for the Unicode character exists in the target multi-byte code page.");
  out.resize(static_cast<size_t>(written));
  return out;
}

// A code page converted through ICU. A converter keeps state, so each call opens its own (ICU
// caches the tables).
class TMBCSEncoding final : public TEncoding {
  ZRL_CLASS(TMBCSEncoding, TEncoding)

 public:
  TMBCSEncoding(uint32_t ACodePage, std::string AConverterName)
      : FCodePage(ACodePage), FConverterName(std::move(AConverterName)) {}

  uint32_t CodePage() const noexcept override { return FCodePage; }
  TBytes GetPreamble() const override { return {}; }

  TBytes GetBytes(std::u16string_view S) const override {
    // Empty text returns before a converter is opened.
    if (S.empty()) return {};
    ConverterPtr converter = Open();
    UErrorCode error = U_ZERO_ERROR;
    // Replaces the substitute from the page's own ICU table, so that a character without a mapping
    // is written as "?".
    ucnv_setSubstChars(converter.get(), "?", 1, &error);
    // ICU functions do nothing when they are handed a failure code, so the result of the call
    // above must not reach the conversion.
    error = U_ZERO_ERROR;
    // The ICU macro allows for ten characters more than the text has: 5 characters in a
    // single-byte page reserve (5 + 10) * 1 = 15 bytes, and the resize below cuts them to what was
    // written.
    TBytes out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(S.size(), ucnv_getMaxCharSize(converter.get()))));
    const int32_t written =
        ucnv_fromUChars(converter.get(), reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                        S.data(), static_cast<int32_t>(S.size()), &error);
    if (U_FAILURE(error))
      throw EEncodingError(u"No mapping for the Unicode character exists in the target multi-byte code page.");
    out.resize(static_cast<size_t>(written));
    return out;
  }

  UnicodeString GetString(std::span<const uint8_t> ABytes) const override {
    if (ABytes.empty()) return {};
    // The temporary converter lives until the end of this statement, so it is still open while
    // Decode uses it.
    return Decode(Open().get(), ABytes);
  }

 private:
  ConverterPtr Open() const {
    ConverterPtr converter = OpenConverter(FConverterName);
    // The registry creates this object only after the same name has opened once, so a failure here
    // is not reported as an unknown code page.
    if (!converter) throw EOutOfMemory(u"Out of memory");
    return converter;
  }

  uint32_t FCodePage;
  std::string FConverterName;
};

class TUTF8Encoding final : public TEncoding {
  ZRL_CLASS(TUTF8Encoding, TEncoding)

 public:
  uint32_t CodePage() const noexcept override { return CP_UTF8; }
  TBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
  TBytes GetBytes(std::u16string_view S) const override {
    const std::string bytes = UTF8Encode(S);
    return TBytes(bytes.begin(), bytes.end());
  }
  UnicodeString GetString(std::span<const uint8_t> ABytes) const override {
    return UTF8ToString(std::string_view(reinterpret_cast<const char*>(ABytes.data()), ABytes.size()));
  }
};

class TUTF16Encoding final : public TEncoding {
  ZRL_CLASS(TUTF16Encoding, TEncoding)

 public:
  explicit TUTF16Encoding(bool ABigEndian) : FBigEndian(ABigEndian) {}

  uint32_t CodePage() const noexcept override { return FBigEndian ? CP_UTF16BE : CP_UTF16LE; }
  TBytes GetPreamble() const override { return FBigEndian ? TBytes{0xFE, 0xFF} : TBytes{0xFF, 0xFE}; }
  TBytes GetBytes(std::u16string_view S) const override {
    TBytes out;
    out.reserve(S.size() * 2);
    // Splitting each unit by arithmetic makes the result independent of the machine's byte order.
    // "A" (0x0041) becomes 41 00 in little endian and 00 41 in big endian. No mark is added, and
    // surrogates are written as they stand.
    for (const Char c : S) {
      const auto low = static_cast<uint8_t>(c & 0xFF);
      const auto high = static_cast<uint8_t>(c >> 8);
      out.push_back(FBigEndian ? high : low);
      out.push_back(FBigEndian ? low : high);
    }
    return out;
  }
  UnicodeString GetString(std::span<const uint8_t> ABytes) const override {
    // The division rounds down, so 5 bytes give 2 units and the loop never reads past the fourth
    // byte.
    UnicodeString out(ABytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
      const uint8_t first = ABytes[2 * i];
      const uint8_t second = ABytes[2 * i + 1];
      out[i] = FBigEndian ? static_cast<Char>(first << 8 | second) : static_cast<Char>(second << 8 | first);
    }
    return out;
  }

 private:
  bool FBigEndian;
};

ZRL_IMPLEMENT_CLASS(TMBCSEncoding)
ZRL_IMPLEMENT_CLASS(TUTF8Encoding)
ZRL_IMPLEMENT_CLASS(TUTF16Encoding)

// The shared encodings, made on first use and kept for the run.
class TEncodingRegistry {
 public:
  static TEncodingRegistry& Instance() {
    // C++ constructs a local static once, even when several threads arrive here together.
    static TEncodingRegistry registry;
    return registry;
  }

  TEncoding* UTF8() { return FUTF8.get(); }
  TEncoding* Unicode() { return FUnicode.get(); }
  TEncoding* BigEndianUnicode() { return FBigEndianUnicode.get(); }

  // nullptr for an unknown code page.
  TEncoding* CodePage(uint32_t ACodePage) {
    // These three objects exist from construction on and are never replaced, so they are answered
    // without taking the lock.
    switch (ACodePage) {
      case TEncoding::CP_UTF8: return UTF8();
      case TEncoding::CP_UTF16LE: return Unicode();
      case TEncoding::CP_UTF16BE: return BigEndianUnicode();
      default: break;
    }
    // Held through lookup, probe and insertion, so two threads asking for the same new page get
    // the same object.
    std::lock_guard<std::mutex> lock(FLock);
    auto found = FCodePages.find(ACodePage);
    if (found != FCodePages.end()) return found->second.get();
    std::string name = ConverterName(ACodePage);
    // Opens a converter only to test the name; it is closed again at once. An unknown page is not
    // remembered, so asking for it again repeats the test.
    if (!OpenConverter(name)) return nullptr;
    // Entries are never removed and the map owns each object through a pointer, so the raw pointer
    // handed out stays valid when other pages are added.
    return FCodePages.emplace(ACodePage, MakeOwned<TMBCSEncoding>(ACodePage, std::move(name))).first->second.get();
  }

 private:
  TEncodingRegistry() = default;

  TOwned<TEncoding> FUTF8 = MakeOwned<TUTF8Encoding>();
  TOwned<TEncoding> FUnicode = MakeOwned<TUTF16Encoding>(false);
  TOwned<TEncoding> FBigEndianUnicode = MakeOwned<TUTF16Encoding>(true);
  std::mutex FLock;
  std::map<uint32_t, TOwned<TEncoding>> FCodePages;
};

bool StartsWith(std::span<const uint8_t> ABuffer, const TBytes& APrefix) {
  // An empty prefix counts as no match. The size test must come before std::equal, which reads as
  // many bytes from the buffer as the prefix has.
  return !APrefix.empty() && ABuffer.size() >= APrefix.size() &&
         std::equal(APrefix.begin(), APrefix.end(), ABuffer.begin());
}
}  // namespace

// The stored value must never be 0: GetEncoding(0) calls back here, and the two would recurse
// without end. SetValue refuses 0 for this reason.
TEncoding* TEncoding::ANSI() { return GetEncoding(TAnsiCodePage::Instance().Value()); }

TEncoding* TEncoding::UTF8() { return TEncodingRegistry::Instance().UTF8(); }

TEncoding* TEncoding::Unicode() { return TEncodingRegistry::Instance().Unicode(); }

TEncoding* TEncoding::BigEndianUnicode() { return TEncodingRegistry::Instance().BigEndianUnicode(); }

TEncoding* TEncoding::GetEncoding(uint32_t ACodePage) {
  if (ACodePage == 0) return ANSI();
  TEncoding* encoding = TEncodingRegistry::Instance().CodePage(ACodePage);
  if (!encoding) throw EEncodingError(u"Invalid code page");
  return encoding;
}

int32_t TEncoding::GetBufferEncoding(std::span<const uint8_t> ABuffer, TEncoding*& AEncoding,
                                     TEncoding* ADefaultEncoding) {
  if (AEncoding) {
    const TBytes preamble = AEncoding->GetPreamble();
    return StartsWith(ABuffer, preamble) ? static_cast<int32_t>(preamble.size()) : 0;
  }
  // No mark is the beginning of another, so the order of the candidates does not affect the
  // result. A buffer FF FE 41 00 selects Unicode() and answers 2, the number of bytes to skip
  // before decoding.
  for (TEncoding* candidate : {UTF8(), Unicode(), BigEndianUnicode()}) {
    const TBytes preamble = candidate->GetPreamble();
    if (StartsWith(ABuffer, preamble)) {
      AEncoding = candidate;
      return static_cast<int32_t>(preamble.size());
    }
  }
  AEncoding = ADefaultEncoding ? ADefaultEncoding : Default();
  return 0;
}

UnicodeString CodeSetToString(std::string_view ABytes, const std::string& ACodeSet) {
  // Opened afresh for each call and closed on return; the registry is not involved, because the
  // code set comes as a name and not as a number.
  const ConverterPtr converter = OpenConverter(ACodeSet);
  if (!converter) throw EEncodingError(u"Invalid code page");
  return Decode(converter.get(), std::span(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size()));
}

TAnsiCodePage& TAnsiCodePage::Instance() {
  static TAnsiCodePage instance;
  return instance;
}

void TAnsiCodePage::SetValue(uint32_t ACodePage) {
  // GetEncoding would accept these three values, so they have to be refused before it is asked.
  if (ACodePage == 0 || ACodePage == TEncoding::CP_UTF16LE || ACodePage == TEncoding::CP_UTF16BE)
    throw EEncodingError(u"Invalid code page");
  // Must run before the store: when it throws, the old value is still in place.
  TEncoding::GetEncoding(ACodePage);  // raises for an unknown page
  FValue.store(ACodePage, std::memory_order_release);
}
