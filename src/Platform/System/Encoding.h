#pragma once
// Text encodings at the boundaries of the program: the system's 8-bit code page ("ANSI"), any
// other code page, UTF-8, UTF-16LE ("Unicode") and UTF-16BE, each with its byte order mark.
//
// Encoding objects are shared and live for the whole run: callers never free them.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TEncoding : public TObject {
  ZRL_CLASS(TEncoding, TObject)
 public:
  static constexpr uint32_t CP_UTF8 = 65001;
  static constexpr uint32_t CP_UTF16LE = 1200;
  static constexpr uint32_t CP_UTF16BE = 1201;

  virtual uint32_t CodePage() const noexcept = 0;
  // The byte order mark written before the text; empty for the 8-bit code pages.
  virtual TBytes GetPreamble() const = 0;
  // Characters the code page cannot hold become "?"; unpaired surrogates become U+FFFD in UTF-8.
  virtual TBytes GetBytes(std::u16string_view S) const = 0;
  // Malformed input never fails: bad sequences become a replacement character; a last odd byte of
  // UTF-16 is dropped.
  virtual UnicodeString GetString(std::span<const uint8_t> ABytes) const = 0;

  // The system's 8-bit code page as it is now (see TAnsiCodePage).
  static TEncoding* ANSI();
  static TEncoding* Default() { return ANSI(); }
  static TEncoding* UTF8();
  static TEncoding* Unicode();
  static TEncoding* BigEndianUnicode();
  // The encoding of a code page number (0 = the system's 8-bit code page). Raises EEncodingError
  // for a code page that is not known.
  static TEncoding* GetEncoding(uint32_t ACodePage);

  // Byte order mark detection. With AEncoding nil: recognises the UTF-8, UTF-16LE and UTF-16BE marks
  // at the start of ABuffer, sets AEncoding and answers the mark's length; without a mark AEncoding
  // becomes ADefaultEncoding (ANSI when nil) and the answer is 0. With AEncoding given: the length
  // of its mark when ABuffer starts with it, else 0.
  static int32_t GetBufferEncoding(std::span<const uint8_t> ABuffer, TEncoding*& AEncoding,
                                   TEncoding* ADefaultEncoding = nullptr);
};

// Bytes in a code set named as the C library names it (nl_langinfo(CODESET): "UTF-8", "ISO-8859-15",
// "ANSI_X3.4-1968"...). Raises EEncodingError "Invalid code page" for a code set that is not known.
UnicodeString CodeSetToString(std::string_view ABytes, const std::string& ACodeSet);

// The system's 8-bit code page (the "ANSI code page" of the original platform): Windows-1252 until
// the language file names another.
class TAnsiCodePage {
 public:
  static constexpr uint32_t DefaultCodePage = 1252;

  static TAnsiCodePage& Instance();
  uint32_t Value() const noexcept { return FValue.load(std::memory_order_acquire); }
  // Raises EEncodingError (and keeps the old value) for an unknown code page, 0, or UTF-16.
  void SetValue(uint32_t ACodePage);

 private:
  TAnsiCodePage() = default;
  std::atomic<uint32_t> FValue{DefaultCodePage};
};
