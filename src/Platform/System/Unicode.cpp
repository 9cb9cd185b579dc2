#include "Platform/System/Unicode.h"

#include <utility>

namespace {
constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(UnicodeString& AOut, char32_t ACode) {
  if (ACode < 0x10000) {
    AOut.push_back(static_cast<char16_t>(ACode));
  } else {
    ACode -= 0x10000;
    AOut.push_back(static_cast<char16_t>(0xD800 + (ACode >> 10)));
    AOut.push_back(static_cast<char16_t>(0xDC00 + (ACode & 0x3FF)));
  }
}

// The one UTF-8 decoder. Lenient: each malformed sequence becomes U+FFFD. Strict: the first one
// stops the decoding and the answer is false.
bool DecodeUTF8(std::string_view AText, bool AStrict, UnicodeString& AOut) {
  AOut.clear();
  AOut.reserve(AText.size());
  const auto* p = reinterpret_cast<const unsigned char*>(AText.data());
  const auto* end = p + AText.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      AOut.push_back(lead);
      ++p;
      continue;
    }
    int length;
    char32_t code;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      if (AStrict) return false;
      AOut.push_back(kReplacement);  // stray continuation byte or a lead that cannot start a sequence
      ++p;
      continue;
    }
    int taken = 1;
    while (taken < length && p + taken < end && (p[taken] & 0xC0) == 0x80) {
      code = (code << 6) | (p[taken] & 0x3F);
      ++taken;
    }
    if (taken < length || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      if (AStrict) return false;
      AOut.push_back(kReplacement);
      p += taken;  // the bytes read belong to the broken sequence; the next one starts fresh
      continue;
    }
    AppendCodePoint(AOut, code);
    p += length;
  }
  return true;
}
}  // namespace

UnicodeString UTF8ToString(std::string_view AText) {
  UnicodeString out;
  DecodeUTF8(AText, false, out);
  return out;
}

bool TryUTF8ToString(std::string_view AText, UnicodeString& AResult) {
  UnicodeString out;
  if (!DecodeUTF8(AText, true, out)) return false;
  AResult = std::move(out);
  return true;
}

std::string UTF8Encode(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t code = AText[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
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
