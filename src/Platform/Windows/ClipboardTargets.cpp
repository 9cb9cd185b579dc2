/*
 * Turns a clipboard format into target names and its block into the bytes sent under them, and
 * does the reverse for what another program sends. A name is first mapped to a format number, then
 * a switch on that number picks the converter; formats without a converter pass through byte for
 * byte. Text converters cut their input at the first zero and meet in UTF-16, so two of them can
 * be chained. File lists go line by line through the URI helpers. The functions keep no state of
 * their own between calls; only an incremental transfer gathers data, and it must see its pieces
 * in order.
 */
#include "Platform/Windows/ClipboardTargets.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/DataTransfer.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"

namespace {

constexpr std::string_view kUtf8Targets[] = {"UTF8_STRING", "text/plain;charset=utf-8"};
constexpr std::string_view kLatin1Targets[] = {"STRING", "TEXT", "text/plain"};
constexpr std::string_view kUriList = "text/uri-list";
constexpr std::string_view kPngTargets[] = {"image/png", "PNG"};

// The number is given out at run time, so PNG cannot be a case label and is compared separately
// wherever formats are told apart.
uint16_t PngFormat() { return RegisterClipboardFormat(u"PNG"); }

bool EqualsAsciiNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           const auto lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return lower(X) == lower(Y);
         });
}

// The UTF-16 units of a zero-terminated block, within its bytes (an odd last byte is no unit).
std::u16string_view UnitsOf(std::span<const uint8_t> ABlock, std::u16string& AStore) {
  // The result is a view into AStore, so the caller keeps AStore alive and unchanged for as long
  // as it uses the view.
  AStore.clear();
  for (size_t i = 0; i + 1 < ABlock.size(); i += 2) {
    // Putting the unit together from two bytes, low one first, needs no alignment of the block: 41
    // 00 gives U+0041.
    const char16_t unit = static_cast<char16_t>(ABlock[i] | ABlock[i + 1] << 8);
    if (unit == 0) break;
    AStore.push_back(unit);
  }
  return AStore;
}

// Without a zero, find answers the end and the whole span is the text.
std::span<const uint8_t> UpToZero(std::span<const uint8_t> AData) {
  const auto zero = std::find(AData.begin(), AData.end(), uint8_t{0});
  return AData.first(static_cast<size_t>(zero - AData.begin()));
}

// The block is filled with zeros and has room for one unit more than the text, which leaves the
// terminator in place: "Hi" becomes 48 00 69 00 00 00.
TBytes UnicodeBlock(std::u16string_view AText) {
  TBytes block((AText.size() + 1) * 2, 0);
  for (size_t i = 0; i < AText.size(); ++i) {
    block[i * 2] = static_cast<uint8_t>(AText[i] & 0xFF);
    block[i * 2 + 1] = static_cast<uint8_t>(AText[i] >> 8);
  }
  return block;
}

int HexValue(uint8_t C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// AText with its percent escapes decoded, into AOut (whose room is kept from call to call).
void PercentDecode(std::string_view AText, std::string& AOut) {
  AOut.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    const size_t escape = AText.find('%', i);
    // Copies the plain run before the next escape in one go; with no escape left, min turns npos
    // into the end of the text.
    AOut.append(AText.data() + i, std::min(escape, AText.size()) - i);
    if (escape == std::string_view::npos) break;
    i = escape;
    // Both digits must lie within the text. In "%41" the escape is at 0 and 2 < 3 holds, giving
    // "A"; in "%4" it does not, and the percent sign is kept as it stands.
    const int high = i + 2 < AText.size() ? HexValue(static_cast<uint8_t>(AText[i + 1])) : -1;
    const int low = high >= 0 ? HexValue(static_cast<uint8_t>(AText[i + 2])) : -1;
    if (low >= 0) {
      AOut.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      AOut.push_back('%');
    }
  }
}

bool IsUri(std::u16string_view AName) {
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":" (a path never starts so).
  const size_t colon = AName.find(u':');
  // At least two characters must precede the colon, so a drive path such as "C:\x" (colon at 1) is
  // not taken for a URI.
  if (colon == std::u16string_view::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = AName[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!(letter || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))) return false;
  }
  return true;
}

std::string FileUri(std::u16string_view APath) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : UTF8Encode(APath)) {
    const auto byte = static_cast<uint8_t>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       std::strchr("/-._~!$&'()*+,;=:@", byte) != nullptr;
    // strchr also finds the terminating zero of its list, so a zero byte would pass as plain
    // without the second test.
    if (plain && byte != 0) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(hex[byte >> 4]);
      uri.push_back(hex[byte & 15]);
    }
  }
  return uri;
}

}  // namespace

bool FileUriToLocalPath(std::string_view AUri, std::string& APath) {
  constexpr std::string_view scheme = "file:";
  if (AUri.size() < scheme.size() || !EqualsAsciiNoCase(AUri.substr(0, scheme.size()), scheme)) return false;
  std::string_view rest = AUri.substr(scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    // After "//" comes a host, and without a slash behind it there is no path at all.
    if (slash == std::string_view::npos) return false;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsAsciiNoCase(host, "localhost")) return false;  // another machine's file
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return false;
  // A query or fragment is no part of a path.
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  // Decoding comes after the cut, so an escaped "%3F" or "%23" stays in the path as a real "?" or
  // "#".
  PercentDecode(rest, APath);
  // An escape "%00" can put a NUL here. APath has been overwritten by then, so its content means
  // nothing when the answer is false.
  return APath.find('\0') == std::string::npos;
}

std::vector<std::string> TargetsOfFormat(uint16_t AFormat) {
  const auto list = [](const auto& ATargets) { return std::vector<std::string>(std::begin(ATargets), std::end(ATargets)); };
  switch (AFormat) {
    case CF_UNICODETEXT: return list(kUtf8Targets);
    case CF_TEXT: return list(kLatin1Targets);
    case CF_HDROP: return {std::string(kUriList)};
    default: break;
  }
  if (AFormat == PngFormat()) return list(kPngTargets);
  const UnicodeString name = GetClipboardFormatName(AFormat);
  if (name.empty()) return {};
  return {UTF8Encode(name)};
}

uint16_t FormatOfTarget(std::string_view ATarget) {
  for (const std::string_view target : kUtf8Targets)
    if (ATarget == target) return CF_UNICODETEXT;
  for (const std::string_view target : kLatin1Targets)
    if (ATarget == target) return CF_TEXT;
  if (ATarget == kUriList) return CF_HDROP;
  for (const std::string_view target : kPngTargets)
    if (ATarget == target) return PngFormat();
  // Only names the program registered: a target nobody here asked for is no format of ours.
  const UnicodeString name = UTF8ToString(ATarget);
  // The counter is wider than a format number: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end by its condition.
  for (uint32_t format = 0xC000; format <= 0xFFFF; ++format) {
    const UnicodeString known = GetClipboardFormatName(static_cast<uint16_t>(format));
    // The first number without a name ends the search, which relies on registered numbers
    // following one another from 0xC000.
    if (known.empty()) break;
    if (known.size() == name.size() && UpperCase(known) == UpperCase(name)) return static_cast<uint16_t>(format);
  }
  return 0;
}

// The bytes depend on the format alone, so each name a format is offered under carries the same
// data. Text goes out without its terminating zero.
TBytes BlockToTarget(uint16_t AFormat, std::string_view /*ATarget*/, std::span<const uint8_t> ABlock) {
  std::string text;
  switch (AFormat) {
    case CF_UNICODETEXT: text = UnicodeTextBlockToUTF8(ABlock); break;
    case CF_TEXT: text = TextBlockToLatin1(ABlock); break;
    case CF_HDROP: text = DropFilesToUriList(ABlock); break;
    default: return TBytes(ABlock.begin(), ABlock.end());
  }
  return TBytes(text.begin(), text.end());
}

TBytes TargetToBlock(uint16_t AFormat, std::string_view AType, std::span<const uint8_t> AData) {
  // AType decides how the bytes are read and AFormat which block they become, so all four pairings
  // can occur; the two crossed ones chain two converters.
  const bool utf8 = std::find(std::begin(kUtf8Targets), std::end(kUtf8Targets), AType) != std::end(kUtf8Targets);
  switch (AFormat) {
    case CF_UNICODETEXT: return utf8 ? UTF8ToUnicodeTextBlock(AData) : ConvertTextBlock(CF_UNICODETEXT, Latin1ToTextBlock(AData));
    case CF_TEXT: return utf8 ? ConvertTextBlock(CF_TEXT, UTF8ToUnicodeTextBlock(AData)) : Latin1ToTextBlock(AData);
    case CF_HDROP: return UriListToDropFiles(AData);
    default: return TBytes(AData.begin(), AData.end());
  }
}

uint16_t TextCounterpart(uint16_t AFormat) {
  if (AFormat == CF_TEXT) return CF_UNICODETEXT;
  if (AFormat == CF_UNICODETEXT) return CF_TEXT;
  return 0;
}

// AFrom must be in the other text format than ATo, as nothing in the bytes is checked to tell them
// apart.
TBytes ConvertTextBlock(uint16_t ATo, std::span<const uint8_t> AFrom) {
  if (ATo == CF_UNICODETEXT) return UnicodeBlock(TEncoding::ANSI()->GetString(UpToZero(AFrom)));
  std::u16string store;
  TBytes block = TEncoding::ANSI()->GetBytes(UnicodeString(UnitsOf(AFrom, store)));
  block.push_back(0);
  return block;
}

TBytes UTF8ToUnicodeTextBlock(std::span<const uint8_t> AData) {
  const std::span<const uint8_t> text = UpToZero(AData);
  return UnicodeBlock(UTF8ToString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
}

std::string UnicodeTextBlockToUTF8(std::span<const uint8_t> ABlock) {
  std::u16string store;
  return UTF8Encode(UnitsOf(ABlock, store));
}

// The bytes are unsigned, so widening keeps their value (0xE9 becomes U+00E9) before the code page
// encodes them.
TBytes Latin1ToTextBlock(std::span<const uint8_t> AData) {
  const std::span<const uint8_t> text = UpToZero(AData);
  const std::u16string wide(text.begin(), text.end());  // Latin-1 is the first 256 code points
  TBytes block = TEncoding::ANSI()->GetBytes(wide);
  block.push_back(0);
  return block;
}

std::string TextBlockToLatin1(std::span<const uint8_t> ABlock) {
  const UnicodeString wide = TEncoding::ANSI()->GetString(UpToZero(ABlock));
  std::string latin1;
  latin1.reserve(wide.size());
  for (const char16_t c : wide) latin1.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return latin1;
}

TBytes UriListToDropFiles(std::span<const uint8_t> AData) {
  static_assert(std::endian::native == std::endian::little, "file-list blocks hold UTF-16 little-endian");
  std::string_view text(reinterpret_cast<const char*>(AData.data()), AData.size());
  // One pass: no name has more units than its line has bytes, so the block's room is reserved once
  // (touched only as it fills) and each name goes in as it is decoded.
  TBytes block(sizeof(DROPFILES));
  // Each name needs its units and a zero, for which its line end leaves room; the two extra units
  // cover a last line without one and the closing empty name. "a\nb" is 3 bytes and fills 5 units:
  // a, 0, b, 0, 0.
  block.reserve(sizeof(DROPFILES) + (text.size() + 2) * sizeof(char16_t));
  std::string path;
  std::u16string name;
  const auto add = [&](std::string_view ALine) {
    while (!ALine.empty() && (ALine.back() == ' ' || ALine.back() == '\t')) ALine.remove_suffix(1);
    while (!ALine.empty() && (ALine.front() == ' ' || ALine.front() == '\t')) ALine.remove_prefix(1);
    // A NUL inside a name would end it early in the block and turn the rest into another name.
    if (ALine.empty() || ALine.front() == '#' || ALine.find('\0') != std::string_view::npos) return;
    const std::string_view bytes = FileUriToLocalPath(ALine, path) ? std::string_view(path) : ALine;
    if (name.size() < bytes.size() + 1) name.resize(bytes.size() + 1);
    char16_t* end = UTF8ToUnits(bytes, name.data());
    // An empty name marks the end of the list, so writing one here would hide the names after it.
    if (end == name.data()) return;
    *end++ = u'\0';
    const auto* units = reinterpret_cast<const uint8_t*>(name.data());
    block.insert(block.end(), units, units + (end - name.data()) * sizeof(char16_t));
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // CR LF ends a line, and so does a CR alone.
    for (size_t cr; (cr = line.find('\r')) != std::string_view::npos; line.remove_prefix(cr + 1)) add(line.substr(0, cr));
    // What follows the last CR; for a line ended by CR LF this is empty, and add drops it.
    add(line);
  }
  if (block.size() == sizeof(DROPFILES)) return {};
  block.insert(block.end(), {0, 0});  // the empty name that ends the list
  DROPFILES head;
  head.pFiles = sizeof(DROPFILES);
  head.fWide = 1;
  std::memcpy(block.data(), &head, sizeof(head));
  return block;
}

std::vector<UnicodeString> DropFilesNames(std::span<const uint8_t> ABlock) {
  std::vector<UnicodeString> names;
  if (ABlock.size() < sizeof(DROPFILES)) return names;
  DROPFILES head;
  std::memcpy(&head, ABlock.data(), sizeof(head));
  if (head.pFiles >= ABlock.size()) return names;
  std::span<const uint8_t> rest = ABlock.subspan(head.pFiles);
  for (;;) {
    UnicodeString name;
    if (head.fWide) {
      std::u16string store;
      name = UnicodeString(UnitsOf(rest, store));
      // The name and its zero, in bytes. Four bytes holding "ab" with no zero give 6, more than is
      // left, so the name is kept and the walk stops.
      const size_t used = (name.size() + 1) * 2;
      if (name.empty() || used > rest.size()) {
        if (!name.empty()) names.push_back(std::move(name));  // a block ending inside its last name
        break;
      }
      rest = rest.subspan(used);
    } else {
      const std::span<const uint8_t> bytes = UpToZero(rest);
      if (bytes.empty()) break;
      name = TEncoding::ANSI()->GetString(bytes);
      names.push_back(std::move(name));
      if (bytes.size() + 1 > rest.size()) break;
      // Steps by the bytes read, not the decoded length, since a code page may use several bytes
      // for one character.
      rest = rest.subspan(bytes.size() + 1);
      // The name was already added and moved from; falling through would add it a second time.
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string DropFilesToUriList(std::span<const uint8_t> ABlock) {
  std::string list;
  for (const UnicodeString& name : DropFilesNames(ABlock)) {
    list += IsUri(name) ? UTF8Encode(name) : FileUri(name);
    list += "\r\n";
  }
  return list;
}

TIncrementalTransfer::TIncrementalTransfer(size_t ALimit, size_t AAnnounced) : FLimit(ALimit) {
  // The announced size is only a lower bound, and a hostile one: reserve within reason.
  FData.reserve(std::min<size_t>(AAnnounced, std::min<size_t>(ALimit, 64u << 20)));
}

bool TIncrementalTransfer::Add(std::span<const uint8_t> APiece) {
  // Pieces after the end are ignored and still answer true; after a failure the answer stays
  // false.
  if (FFailed || FDone) return !FFailed;
  if (APiece.empty()) {
    FDone = true;
    return true;
  }
  // The data held never exceeds the limit, so the subtraction cannot wrap, whereas adding the
  // sizes could. With a limit of 10 and 8 held, a piece of 2 fits and one of 3 fails.
  if (APiece.size() > FLimit - FData.size()) {
    FFailed = true;
    FData.clear();
    // clear alone keeps the memory; this asks for it to be given back.
    FData.shrink_to_fit();
    return false;
  }
  FData.insert(FData.end(), APiece.begin(), APiece.end());
  return true;
}

std::vector<unsigned long> AtomListItems(int32_t AFormat, std::span<const uint8_t> ABytes, size_t AMax) {
  std::vector<unsigned long> atoms;
  if (AFormat != 32) return atoms;
  // Whole items only: with 8-byte longs, 20 bytes hold two and the last 4 bytes are dropped.
  const size_t count = ABytes.size() / sizeof(unsigned long);
  for (size_t i = 0; i < count && atoms.size() < AMax; ++i) {
    unsigned long atom = 0;
    std::memcpy(&atom, ABytes.data() + i * sizeof(unsigned long), sizeof(atom));
    // A format-32 item holds 32 bits, whatever a long's size.
    atom &= 0xFFFFFFFFul;
    if (atom != 0) atoms.push_back(atom);
  }
  return atoms;
}
