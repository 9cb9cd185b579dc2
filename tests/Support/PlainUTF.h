#pragma once
// UTF-8 <-> UTF-16 one code point at a time, as plainly as it can be written: what the fast
// converters are checked against, by the tests and by a fuzz target. Strict decoding answers
// nothing for malformed input; lenient decoding puts U+FFFD for each malformed sequence (the bytes
// read up to the point where it broke); encoding puts U+FFFD for each unpaired surrogate.

#include <optional>
#include <string>
#include <string_view>

namespace PlainUTF {
inline void AppendUnits(std::u16string& AOut, char32_t ACode) {
  if (ACode < 0x10000) {
    AOut.push_back(static_cast<char16_t>(ACode));
  } else {
    AOut.push_back(static_cast<char16_t>(0xD800 + ((ACode - 0x10000) >> 10)));
    AOut.push_back(static_cast<char16_t>(0xDC00 + ((ACode - 0x10000) & 0x3FF)));
  }
}

inline std::optional<std::u16string> Decode(std::string_view ABytes, bool AStrict) {
  std::u16string out;
  size_t i = 0;
  while (i < ABytes.size()) {
    const auto lead = static_cast<unsigned char>(ABytes[i]);
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      if (AStrict) return std::nullopt;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int taken = 1;
    while (taken < length && i + taken < ABytes.size() &&
           (static_cast<unsigned char>(ABytes[i + taken]) & 0xC0) == 0x80) {
      code = (code << 6) | (static_cast<unsigned char>(ABytes[i + taken]) & 0x3F);
      ++taken;
    }
    if (taken < length || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      if (AStrict) return std::nullopt;
      out.push_back(0xFFFD);
      i += static_cast<size_t>(taken);
      continue;
    }
    AppendUnits(out, code);
    i += static_cast<size_t>(length);
  }
  return out;
}

inline std::string Encode(std::u16string_view AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t code = AText[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}
}  // namespace PlainUTF
