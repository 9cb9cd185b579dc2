/*
 * Splits text with optional bracket tags into blocks, lays the blocks out in rows, and draws or
 * hit-tests those rows. The importer offers each position to a chain of token controllers, which
 * either add blocks and move on or decline. The later steps are exporters that the blocks call
 * back through Export: the calculator fills the rows, the render draws them and the hit test looks
 * for the block under a point. Text blocks point into the layout's stored string instead of
 * copying it. Setters only mark the layout dirty, and the next use calculates it.
 */
#include "ZRL/Graphics/ZRL.Graphics.TextLayout.h"

// Has to stand before pcre2.h, where it selects the 16-bit functions that match the UTF-16 text
// used here.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <fribidi.h>
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/ClassRegistry.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Parsers.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"

ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlock)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockLineBreak)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockSpace)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockText)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyle)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleBold)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleItalic)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleStrikeOut)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleUnderline)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleColor)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleFill)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleHyperlink)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockStyleStack)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutBlockList)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutExporter)
ZRL_IMPLEMENT_CLASS(TZRLTextExporter)
ZRL_IMPLEMENT_CLASS(TZRLTextImporter)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutRow)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutVisualExporter)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutCalculator)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutRefreshHelper)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutRender)
ZRL_IMPLEMENT_CLASS(TZRLTextLayoutHitTest)
ZRL_IMPLEMENT_CLASS(TZRLTextLayout)

namespace {

// Words end at these; each one on its own is a text block.
constexpr std::u16string_view kDelimiters(
    u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"\u201C\u201D\u00AB\u00BB' \r\n\t\0\u200B\u201C\u201D\u2018\u2019"
    u"\uFF08\uFF09\uFF0C\uFF1A\uFF1B\uFF1F\u060C\u3000\u3001\u3002\u300C\u300D\u300E\u300F\u300A\u300B"
    u"\u3008\u3009\u3014\u3015",
    63);
// The explicit length keeps the embedded NUL in the set: a view made from the pointer alone would
// end before it.
constexpr std::u16string_view kWhiteSpace(u" \r\n\t\0", 5);
// What ends a detected address.
constexpr std::u16string_view kLinkStops(u" \r\n\t\0[]()", 9);

// A domain label has 1 to 63 characters and neither starts nor ends with a hyphen. The group for
// further labels may be absent, so a domain without a dot matches too.
constexpr std::u16string_view kEmailPattern =
    u"^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
    u"(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$";
static_assert(kEmailPattern.size() == 132);

// A block counts its characters in 16 bits.
constexpr int32_t kMaxBlockLength = UINT16_MAX;
// "BACKCOLOR".
constexpr size_t kMaxTagNameLength = 9;

bool IsIn(std::u16string_view ASet, Char C) noexcept { return ASet.find(C) != std::u16string_view::npos; }

// Every character of a word is checked: ASCII through a table.
bool IsDelimiter(Char C) noexcept {
  // Built at compile time from kDelimiters, so the two cannot drift apart. Characters from 128 up
  // are still looked up in the string itself.
  static constexpr std::array<bool, 128> kAsciiDelimiters = [] {
    std::array<bool, 128> table{};
    for (Char c : kDelimiters)
      if (c < 128) table[c] = true;
    return table;
  }();
  return C < 128 ? kAsciiDelimiters[C] : IsIn(kDelimiters, C);
}

bool IsAsciiLetterOrDigit(Char C) noexcept {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9');
}
// The characters the e-mail pattern allows before and after the at sign: anything else rules an
// address out before the pattern runs.
bool IsEmailLocalCharacter(Char C) noexcept {
  return IsAsciiLetterOrDigit(C) || IsIn(u".!#$%&'*+/=?^_`{|}~-", C);
}
bool IsEmailDomainCharacter(Char C) noexcept { return IsAsciiLetterOrDigit(C) || C == u'.' || C == u'-'; }

// ---- The tag table and the e-mail pattern, made on first use ----

TOwned<TZRLStringList>& TagTableSlot() {
  // The slot is a function's static so that TagTable can fill it on first use and
  // FinalizeTextLayout can empty it.
  static TOwned<TZRLStringList> table;
  return table;
}

const TZRLStringList& TagTable() {
  TOwned<TZRLStringList>& table = TagTableSlot();
  if (!table) {
    // Filled aside and moved into the slot when complete: an exception on the way leaves the slot
    // empty, and the next call starts again.
    TOwned<TZRLStringList> made = MakeOwned<TZRLStringList>();
    const auto add = [&](const char16_t* AName, TClass AClass) {
      // The class travels as an integer in the string's object slot, and FindTagClass casts it
      // back.
      made->Add(AName, reinterpret_cast<intptr_t>(AClass));
    };
    add(u"B", TZRLTextLayoutBlockStyleBold::StaticClass());
    add(u"I", TZRLTextLayoutBlockStyleItalic::StaticClass());
    add(u"S", TZRLTextLayoutBlockStyleStrikeOut::StaticClass());
    add(u"U", TZRLTextLayoutBlockStyleUnderline::StaticClass());
    add(u"COLOR", TZRLTextLayoutBlockStyleColor::StaticClass());
    add(u"BACKCOLOR", TZRLTextLayoutBlockStyleFill::StaticClass());
    add(u"URL", TZRLTextLayoutBlockStyleHyperlink::StaticClass());
    table = std::move(made);
  }
  return *table;
}

// The style class of a tag name (ASCII letters without case), or nullptr.
TClass FindTagClass(const Char* AName, int32_t ALength) {
  // AName points into the middle of the text and has no terminator, so both lengths go into the
  // comparison. With seven names a plain search is enough.
  const TZRLStringList& table = TagTable();
  for (int32_t i = 0; i < table.Count(); ++i) {
    const UnicodeString name = table.GetString(i);
    if (zrCompareTokens(AName, name.data(), ALength, static_cast<int32_t>(name.size())))
      return reinterpret_cast<TClass>(reinterpret_cast<intptr_t>(table.GetObject(i)));
  }
  return nullptr;
}

struct TPatternDeleter {
  void operator()(pcre2_code* ACode) const noexcept { pcre2_code_free(ACode); }
};
using TPattern = std::unique_ptr<pcre2_code, TPatternDeleter>;

TPattern& EmailPatternSlot() {
  static TPattern pattern;
  return pattern;
}

pcre2_code* EmailPattern() {
  TPattern& pattern = EmailPatternSlot();
  if (!pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pattern.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern.data()), kEmailPattern.size(), 0, &error,
                                &offset, nullptr));
    // The slot stays empty after a failure, so each later call tries to compile again and throws
    // again.
    if (!pattern) throw Exception(u"The e-mail pattern does not compile");
  }
  return pattern.get();
}

bool IsEmailAddress(std::u16string_view ACandidate) {
  pcre2_code* pattern = EmailPattern();
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern, nullptr);
  if (!match) throw EOutOfMemory();
  // PCRE2 returns a negative code both for no match and for an error, so either one means that
  // this is no address.
  const int result = pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(ACandidate.data()), ACandidate.size(), 0,
                                 PCRE2_NOTEMPTY, match, nullptr);
  pcre2_match_data_free(match);
  return result > 0;
}

// ---- Adding blocks ----

// Appends ABlock covering ACount characters at AScan, and moves past them.
template <class T>
T* AddBlock(TZRLTextLayout* ATarget, TOwned<T> ABlock, const Char* ABaseScan, const Char*& AScan, int32_t& ALength,
            int32_t ACount) {
  // Positions count from 1: a block that starts 12 characters into the text gets position 13.
  ABlock->SetPositionInText(static_cast<int32_t>(AScan - ABaseScan) + 1);
  // The length is cut to 16 bits here, so callers keep ACount at or below kMaxBlockLength.
  ABlock->SetLength(static_cast<uint16_t>(ACount));
  T* block = ABlock.get();
  // The list owns the block from here on; the returned pointer is good for as long as the block
  // stays in it.
  ATarget->Blocks()->Add(std::move(ABlock));
  AScan += ACount;
  ALength -= ACount;
  return block;
}

void AddTextBlock(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength,
                  int32_t ACount) {
  if (ACount <= 0) return;
  TOwned<TZRLTextLayoutBlockText> block = MakeOwned<TZRLTextLayoutBlockText>();
  // Must run before AddBlock moves AScan past the characters the block is to show.
  block->SetText(AScan, static_cast<uint16_t>(ACount));
  AddBlock(ATarget, std::move(block), ABaseScan, AScan, ALength, ACount);
}

void AddLineBreakBlock(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength,
                       int32_t ACount) {
  AddBlock(ATarget, MakeOwned<TZRLTextLayoutBlockLineBreak>(), ABaseScan, AScan, ALength, ACount);
}

TZRLTextLayoutBlockText* AsText(TZRLTextLayoutBlock* ABlock) {
  return Cast<TZRLTextLayoutBlockText>(ABlock);
}

TZRLTextLayoutBlockText* LastTextBlock(TZRLTextLayout* ATarget) {
  TZRLTextLayoutBlockList* blocks = ATarget->Blocks();
  // Null when a space, a break or a style came last, so a web address cannot reach back across
  // one.
  return blocks->Count() > 0 ? AsText(blocks->Last()) : nullptr;
}

// Turns the text from AStart's first character up to AEnd into one link: the blocks after AStart
// go, AStart covers the whole address (in pieces of at most a block's length when it is longer),
// and hyperlink styles with the target APrefix + address open before it and close after it.
void MakeLink(TZRLTextLayout* ATarget, TZRLTextLayoutBlockText* AStart, const Char* AEnd, std::u16string_view APrefix) {
  TZRLTextLayoutBlockList* blocks = ATarget->Blocks();
  // The start block lies near the end of the list, so searching from there finds it quickly.
  const int32_t index = blocks->IndexOf(AStart, TDirection::FromEnd);
  // These blocks hold the characters that AStart takes over below; left in place they would show
  // twice.
  blocks->DeleteRange(index + 1, blocks->Count() - index - 1);

  const Char* text = AStart->Text();
  const int32_t length = static_cast<int32_t>(AEnd - text);
  TOwned<TZRLTextLayoutBlockStyleHyperlink> open = MakeOwned<TZRLTextLayoutBlockStyleHyperlink>(true);
  // The prefix goes into the target alone. The visible text stays as it was typed.
  open->SetParam(UnicodeString(APrefix) + UnicodeString(text, static_cast<size_t>(length)));
  // Inserting at index pushes AStart back by one, so the opening style stands right before it.
  blocks->Insert(index, std::move(open));

  // An address of 70000 characters becomes a block of 65535 and one of 4465, both between the same
  // pair of hyperlink styles.
  const int32_t first = std::min(length, kMaxBlockLength);
  AStart->SetText(text, static_cast<uint16_t>(first));
  for (int32_t done = first; done < length;) {
    const int32_t piece = std::min(length - done, kMaxBlockLength);
    TOwned<TZRLTextLayoutBlockText> block = MakeOwned<TZRLTextLayoutBlockText>();
    block->SetText(text + done, static_cast<uint16_t>(piece));
    block->SetPositionInText(AStart->PositionInText() + done);
    block->SetLength(static_cast<uint16_t>(piece));
    blocks->Add(std::move(block));
    done += piece;
  }
  // Added last, after every piece, since anything appended before it would belong to the link.
  blocks->Add(MakeOwned<TZRLTextLayoutBlockStyleHyperlink>(false));
}

// ---- The token controllers ----

bool TagController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength) {
  // When this controller declines, the bracket falls through to DelimiterController, so an unknown
  // or unfinished tag shows as plain text.
  if (*AScan != u'[') return false;
  // A tag longer than a block can count is no tag.
  const std::u16string_view rest(AScan, static_cast<size_t>(std::min(ALength, kMaxBlockLength)));
  const bool closing = rest.size() > 1 && rest[1] == u'/';
  const size_t nameStart = closing ? 2 : 1;
  // Names are short: reading only as far as the longest one keeps a run of brackets linear.
  size_t nameEnd = nameStart;
  // Reads at most ten characters, one more than the longest name, so that the character ending a
  // nine-letter name is still reached. An equals sign ends only an opening tag's name: a closing
  // tag with a parameter matches no name and is no tag.
  while (nameEnd < rest.size() && nameEnd - nameStart <= kMaxTagNameLength && rest[nameEnd] != u']' &&
         (closing || rest[nameEnd] != u'='))
    ++nameEnd;
  if (nameEnd >= rest.size() || (rest[nameEnd] != u']' && rest[nameEnd] != u'=')) return false;
  const TClass styleClass = FindTagClass(AScan + nameStart, static_cast<int32_t>(nameEnd - nameStart));
  if (!styleClass) return false;
  // In [COLOR=Red] the name ends at 6 and the bracket closes at 10, so the parameter is the three
  // characters from 7, and the block covers 11.
  const size_t close = rest[nameEnd] == u']' ? nameEnd : rest.find(u']', nameEnd);
  if (close == std::u16string_view::npos) return false;

  // A closing tag makes a block of the same class with the set mode off, which is how the style
  // stack pairs the two.
  TOwned<TZRLTextLayoutBlockStyle> style(CreateObject<TZRLTextLayoutBlockStyle>(styleClass, !closing));
  if (close > nameEnd) style->SetParam(rest.substr(nameEnd + 1, close - nameEnd - 1));
  AddBlock(ATarget, std::move(style), ABaseScan, AScan, ALength, static_cast<int32_t>(close) + 1);
  return true;
}

bool LineBreakController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength) {
  if (*AScan == u'\n') {
    AddLineBreakBlock(ATarget, ABaseScan, AScan, ALength, 1);
    return true;
  }
  if (*AScan == u'\r') {
    // CR LF is one break, and so is a lone CR. The length is tested first, so that a CR at the
    // very end does not read past the text.
    AddLineBreakBlock(ATarget, ABaseScan, AScan, ALength, ALength >= 2 && AScan[1] == u'\n' ? 2 : 1);
    return true;
  }
  return false;
}

bool EscapedLineBreakController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan,
                                int32_t& ALength) {
  // Both characters must be there: a backslash followed by anything else is left to the later
  // controllers.
  if (ALength < 2 || AScan[0] != u'\\' || AScan[1] != u'n') return false;
  AddLineBreakBlock(ATarget, ABaseScan, AScan, ALength, 2);
  return true;
}

// The end of an address starting at AScan: the first link stop, or the end of the text.
const Char* LinkEnd(const Char* AScan, int32_t ALength) {
  // Punctuation is no link stop, so a full stop or comma typed right after an address becomes part
  // of it.
  const Char* end = AScan;
  const Char* last = AScan + ALength;
  while (end < last && !IsIn(kLinkStops, *end)) ++end;
  return end;
}

bool EmailController(TZRLTextLayout* ATarget, const Char* /*ABaseScan*/, const Char*& AScan, int32_t& ALength) {
  if (*AScan != u'@') return false;
  // The local part: the text blocks right before the at sign, back to a link stop or any other block.
  TZRLTextLayoutBlockList* blocks = ATarget->Blocks();
  TZRLTextLayoutBlockText* start = nullptr;
  // The controller fires at the at sign, when the local part has already been split into words and
  // single delimiters. Going backwards collects them: for a name of the form first.last these are
  // three blocks, and start ends on the first of them.
  for (int32_t i = blocks->Count() - 1; i >= 0; --i) {
    TZRLTextLayoutBlockText* text = AsText(blocks->GetItem(i));
    // Brackets and parentheses arrive as text blocks of one character, so they need a test of
    // their own. Spaces, breaks and styles are no text blocks and end the walk by themselves.
    if (!text || (text->TextLength() == 1 && IsIn(kLinkStops, *text->Text()))) break;
    const std::u16string_view characters(text->Text(), static_cast<size_t>(text->TextLength()));
    if (!std::all_of(characters.begin(), characters.end(), IsEmailLocalCharacter)) return false;
    start = text;
  }
  // Nothing usable stands before the at sign, so it is an ordinary delimiter.
  if (!start) return false;

  // The domain runs to a link stop; any other character on the way rules the address out.
  const Char* end = AScan + 1;
  const Char* last = AScan + ALength;
  while (end < last && IsEmailDomainCharacter(*end)) ++end;
  if (end < last && !IsIn(kLinkStops, *end)) return false;
  // Taking one range from the first block to end works because the blocks collected lie side by
  // side in the same string.
  if (!IsEmailAddress(std::u16string_view(start->Text(), static_cast<size_t>(end - start->Text())))) return false;
  MakeLink(ATarget, start, end, u"mailto:");
  // Only the part from the at sign on is consumed here, as the local part was taken in earlier
  // passes. The length is reduced before AScan moves, since the difference needs the old position.
  ALength -= static_cast<int32_t>(end - AScan);
  AScan = end;
  return true;
}

bool WebAddressController(TZRLTextLayout* ATarget, const Char* /*ABaseScan*/, const Char*& AScan, int32_t& ALength) {
  // The word before the current position begins the address, so without one there is nothing to
  // link.
  TZRLTextLayoutBlockText* start = LastTextBlock(ATarget);
  if (!start) return false;
  std::u16string_view prefix;
  if (ALength > 3 && AScan[0] == u':' && AScan[1] == u'/' && AScan[2] == u'/') {
    // The word before is the scheme.
  } else if (*AScan == u'.' && zrCompareTokens(start->Text(), u"WWW", start->TextLength(), 3)) {
    // An address that starts with www has no scheme of its own, so its target gets one.
    prefix = u"https://";
  } else {
    return false;
  }
  const Char* end = LinkEnd(AScan, ALength);
  MakeLink(ATarget, start, end, prefix);
  ALength -= static_cast<int32_t>(end - AScan);
  AScan = end;
  return true;
}

bool SpaceController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength) {
  // Line breaks are in this set too, but LineBreakController stands earlier in the chain and takes
  // them. What arrives here is a space, a tab or a NUL, each in a block of its own.
  if (!IsIn(kWhiteSpace, *AScan)) return false;
  AddBlock(ATarget, MakeOwned<TZRLTextLayoutBlockSpace>(), ABaseScan, AScan, ALength, 1);
  return true;
}

bool DelimiterController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength) {
  if (!IsDelimiter(*AScan)) return false;
  // A delimiter on its own gives word wrapping a place to break, and lets the address controllers
  // see where a word ended.
  AddTextBlock(ATarget, ABaseScan, AScan, ALength, 1);
  return true;
}

// Always takes at least one character, so every pass of the importer moves on. A word longer than
// a block can count goes on in the next block.
bool WordController(TZRLTextLayout* ATarget, const Char* ABaseScan, const Char*& AScan, int32_t& ALength) {
  const int32_t limit = std::min(ALength, kMaxBlockLength);
  // Starts at 1, so the first character is taken without a test.
  int32_t count = 1;
  while (count < limit && !IsDelimiter(AScan[count])) ++count;
  AddTextBlock(ATarget, ABaseScan, AScan, ALength, count);
  return true;
}

TRect UnionOf(const TRect& A, const TRect& B) {
  // Empty rectangles are left out, so that a style switch or a space without width does not
  // stretch the result towards its position.
  if (B.IsEmpty()) return A;
  if (A.IsEmpty()) return B;
  return TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom));
}

}  // namespace

TZRLTextReadingDirection zrTextReadingDirection(const Char* AText, int32_t ALength) noexcept {
  if (ALength <= 0) return trdNeutral;
  FriBidiChar c = AText[0];
  // A surrogate pair is joined into one code point before the lookup: D83A DD00 gives 1E900. A
  // surrogate without its partner is looked up as it stands.
  if (c >= 0xD800 && c <= 0xDBFF && ALength >= 2 && AText[1] >= 0xDC00 && AText[1] <= 0xDFFF)
    c = 0x10000 + ((c - 0xD800) << 10) + (AText[1] - 0xDC00);
  // The first character decides for the whole block. Digits, punctuation and whatever else has no
  // strong direction are neutral, and the calculator lets those continue a right-to-left run.
  switch (fribidi_get_bidi_type(c)) {
    case FRIBIDI_TYPE_LTR:
    case FRIBIDI_TYPE_LRO:
    case FRIBIDI_TYPE_LRE:
      return trdLeftToRight;
    case FRIBIDI_TYPE_RTL:
    case FRIBIDI_TYPE_AL:
    case FRIBIDI_TYPE_RLO:
    case FRIBIDI_TYPE_RLE:
      return trdRightToLeft;
    default:
      return trdNeutral;
  }
}

void FinalizeTextLayout() {
  // Both slots are filled again on the next use, because their getters test for an empty slot.
  TagTableSlot().Free();
  EmailPatternSlot().reset();
}

// ---- Blocks ----

void TZRLTextLayoutBlock::Export(TZRLTextLayoutExporter* /*AExporter*/) {}

void TZRLTextLayoutBlock::Offset(int32_t dX, int32_t dY) {
  FBounds.Left += dX;
  FBounds.Right += dX;
  FBounds.Top += dY;
  FBounds.Bottom += dY;
}

void TZRLTextLayoutBlock::ReduceWidth(int32_t AMaxRight) {
  // A limit left of the block collapses it to no width instead of turning the rectangle inside
  // out.
  FBounds.Right = std::max(FBounds.Left, std::min(FBounds.Right, AMaxRight));
}

void TZRLTextLayoutBlockLineBreak::Export(TZRLTextLayoutExporter* AExporter) { AExporter->AddLineBreak(); }

void TZRLTextLayoutBlockSpace::Export(TZRLTextLayoutExporter* AExporter) { AExporter->AddSpace(this); }

void TZRLTextLayoutBlockText::Export(TZRLTextLayoutExporter* AExporter) { AExporter->AddText(this); }

void TZRLTextLayoutBlockText::SetText(const Char* AText, uint16_t ALength) noexcept {
  // Only the pointer is kept, so the characters must outlive the block. Measurements made for an
  // earlier text are not touched here.
  FText = AText;
  FLength = ALength;
  FReadingDirection = zrTextReadingDirection(AText, ALength);
}

void TZRLTextLayoutBlockText::Flush() noexcept {
  FVisibleLength = 0;
  FCharacterCount = 0;
  // A height of 0 is what the calculator reads as not measured, so this makes it measure the block
  // again.
  FTextSize = TSize();
  FCharacterWidths.clear();
  FCharacterWidths.shrink_to_fit();
}

void TZRLTextLayoutBlockText::ReduceWidth(int32_t AMaxRight) {
  // Characters go from the end until the rest fits. Four of 10 each from 0 to 40 under a limit of
  // 25 leave two visible and a right edge of 20. Without stored widths the edge stays put and the
  // loop ends when no character is left.
  while (FBounds.Right > AMaxRight && FVisibleLength > 0) {
    --FVisibleLength;
    if (FVisibleLength < static_cast<int32_t>(FCharacterWidths.size()))
      FBounds.Right -= FCharacterWidths[static_cast<size_t>(FVisibleLength)];
  }
}

void TZRLTextLayoutBlockStyle::Export(TZRLTextLayoutExporter* AExporter) { AExporter->AddStyle(this); }

void TZRLTextLayoutBlockStyle::AdjustCanvasParameters(TCanvas* /*ACanvas*/, TZRLTextLayout* /*ALayout*/) {}

void TZRLTextLayoutBlockStyle::SetParam(std::u16string_view /*AParam*/) {}

void TZRLTextLayoutBlockStyle::AddFontStyle(TCanvas* ACanvas, TFontStyle AStyle) {
  // Adds to the styles already set, so nested tags combine: bold inside italic shows both.
  ACanvas->Font()->SetStyle(ACanvas->Font()->Style() + AStyle);
}

void TZRLTextLayoutBlockStyleBold::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  AddFontStyle(ACanvas, fsBold);
}

void TZRLTextLayoutBlockStyleItalic::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  AddFontStyle(ACanvas, fsItalic);
}

void TZRLTextLayoutBlockStyleStrikeOut::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  AddFontStyle(ACanvas, fsStrikeOut);
}

void TZRLTextLayoutBlockStyleUnderline::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  AddFontStyle(ACanvas, fsUnderline);
}

void TZRLTextLayoutBlockStyleColor::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  ACanvas->Font()->SetColor(FColor);
}

void TZRLTextLayoutBlockStyleColor::SetParam(std::u16string_view AParam) {
  // The parameter is first tried as a colour name without its prefix, so Red is found as clRed.
  // Anything else goes to zrStringToColor.
  if (!IdentToColor(u"cl" + UnicodeString(AParam), FColor)) FColor = zrStringToColor(AParam);
}

void TZRLTextLayoutBlockStyleFill::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* /*ALayout*/) {
  ACanvas->Brush()->SetColor(FColor);
}

void TZRLTextLayoutBlockStyleHyperlink::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) {
  // The stack applies styles from the oldest to the newest, so a colour tag opened inside a link
  // replaces the link colour set here.
  AddFontStyle(ACanvas, fsUnderline);
  ACanvas->Font()->SetColor(ALayout->GetDefaultHyperLinkColor());
}

// ---- Style stack and block list ----

void TZRLTextLayoutBlockStyleStack::Put(TZRLTextLayoutBlockStyle* AStyle) {
  if (AStyle->IsSetMode()) {
    FList.Add(AStyle);
    FModified = true;
    return;
  }
  // A closing style removes the innermost open one of exactly its class, whatever was opened
  // since: bold, italic, then the end of bold leaves italic. One that finds no partner changes
  // nothing and does not mark the stack modified.
  for (int32_t i = FList.Count() - 1; i >= 0; --i) {
    if (FList[i]->ClassType() == AStyle->ClassType()) {
      FList.Delete(i);
      FModified = true;
      return;
    }
  }
}

void TZRLTextLayoutBlockStyleStack::AdjustCanvasParameters(TCanvas* ACanvas, TZRLTextLayout* ALayout) {
  // The order of opening matters, since a later style overrides the colour of an earlier one.
  for (int32_t i = 0; i < FList.Count(); ++i) FList[i]->AdjustCanvasParameters(ACanvas, ALayout);
}

void TZRLTextLayoutBlockStyleStack::Assign(const TZRLTextLayoutBlockStyleStack* ASource) {
  FList.Assign(ASource->FList);
  FModified = true;
}

void TZRLTextLayoutBlockStyleStack::Clear() {
  FList.Clear();
  FModified = true;
}

void TZRLTextLayoutBlockList::Export(TZRLTextLayoutExporter* AExporter, bool AFreeExporter) {
  // With AFreeExporter the exporter is destroyed even when a block throws. Without it the caller
  // keeps ownership.
  TOwned<TZRLTextLayoutExporter> owned(AFreeExporter ? AExporter : nullptr);
  for (TZRLTextLayoutBlock* block : *this) block->Export(AExporter);
  owned.Free();
}

void TZRLTextLayoutBlockList::Offset(int32_t dX, int32_t dY) {
  for (TZRLTextLayoutBlock* block : *this) block->Offset(dX, dY);
}

TRect TZRLTextLayoutBlockList::BoundingRect() const {
  TRect result;
  for (TZRLTextLayoutBlock* block : *this) result = UnionOf(result, block->Bounds());
  return result;
}

// ---- Exporters ----

void TZRLTextExporter::AddLineBreak() { FTarget->Append(u"\r\n"); }

// The block does not pass on which white space it stood for, so a tab comes out as a space.
void TZRLTextExporter::AddSpace(TZRLTextLayoutBlock* /*ABlock*/) { FTarget->Append(u' '); }

void TZRLTextExporter::AddText(TZRLTextLayoutBlockText* ABlock) {
  FTarget->Append(std::u16string_view(ABlock->Text(), static_cast<size_t>(ABlock->TextLength())));
}

// ---- Importer ----

void TZRLTextImporter::AfterConstruction() {
  inherited::AfterConstruction();
  InitializeTokenControllers(FSettings);
}

void TZRLTextImporter::InitializeTokenControllers(const TZRLTextFormatSettings& ASettings) {
  // The order decides who gets a character that several would take. Tags, escaped breaks and
  // addresses come before DelimiterController, which would claim the bracket, backslash, at sign,
  // colon and full stop. Line breaks come before SpaceController, whose set contains CR and LF.
  FTokenControllers.SetCapacity(8);
  if (ASettings.AllowFormatting) FTokenControllers.Add(&TagController);
  FTokenControllers.Add(&LineBreakController);
  if (ASettings.AllowCppLikeLineBreaks) FTokenControllers.Add(&EscapedLineBreakController);
  if (ASettings.AllowAutoEmailDetect) FTokenControllers.Add(&EmailController);
  if (ASettings.AllowAutoURLDetect) FTokenControllers.Add(&WebAddressController);
  FTokenControllers.Add(&SpaceController);
  FTokenControllers.Add(&DelimiterController);
  FTokenControllers.Add(&WordController);
}

void TZRLTextImporter::Run(TZRLTextLayout* ATarget, std::u16string_view AText) {
  const Char* base = AText.data();
  const Char* scan = base;
  int32_t length = static_cast<int32_t>(AText.size());
  // A controller that returns true must have shortened length, or this loop would not end. base
  // stays at the start of the text, because block positions are counted from it.
  while (length > 0) {
    for (int32_t i = 0; i < FTokenControllers.Count(); ++i)
      if (FTokenControllers[i](ATarget, base, scan, length)) break;
  }
}

// ---- Rows and the visual exporter ----

void TZRLTextLayoutRow::Export(TZRLTextLayoutExporter* AExporter) { FBlocks->Export(AExporter, false); }

void TZRLTextLayoutRow::Offset(int32_t dX, int32_t dY) {
  // The row's own rectangle and its blocks hold absolute coordinates, so both have to move.
  inherited::Offset(dX, dY);
  FBlocks->Offset(dX, dY);
}

void TZRLTextLayoutRow::SetEndEllipsis(TOwned<TZRLTextLayoutBlockText> AValue) {
  // The row owns its ellipsis here, apart from the block list, which receives just a pointer to
  // it.
  if (AValue.get() != FEndEllipsis.get()) FEndEllipsis = std::move(AValue);
}

TZRLTextLayoutVisualExporter::TZRLTextLayoutVisualExporter(TZRLTextLayout* AOwner, TCanvas* ACanvas)
    : TZRLTextLayoutExporter(AOwner),
      FDefaultTextColor(AOwner->GetDefaultTextColor()),
      FCanvas(ACanvas),
      FStyleStack(MakeOwned<TZRLTextLayoutBlockStyleStack>()) {
  // Makes the first call of Canvas prepare the canvas even when no style has been opened.
  FStyleStack->SetModified(true);
}

void TZRLTextLayoutVisualExporter::AddStyle(TZRLTextLayoutBlockStyle* ABlock) { FStyleStack->Put(ABlock); }

void TZRLTextLayoutVisualExporter::PrepareCanvas() {
  // Styles can only be added to a canvas, not taken back, so every change starts again from the
  // layout's font and applies the open styles anew.
  FCanvas->Font()->Assign(FOwner->Font());
  FCanvas->Font()->SetColor(FDefaultTextColor);
  FCanvas->Brush()->SetStyle(bsClear);
  FStyleStack->AdjustCanvasParameters(FCanvas, FOwner);
  // The brush was set to clear above, so any other style now comes from an open style that set a
  // background.
  FHasBackground = FCanvas->Brush()->Style() != bsClear;
}

TCanvas* TZRLTextLayoutVisualExporter::Canvas() {
  // The canvas is prepared when it is next needed, so several switches in a row cost one
  // preparation. Exporters have to reach the canvas through here to see the current styles.
  if (FStyleStack->Modified()) {
    FStyleStack->SetModified(false);
    PrepareCanvas();
  }
  return FCanvas;
}

// ---- The layout pass ----

TZRLTextLayoutCalculator::TZRLTextLayoutCalculator(TZRLTextLayout* AOwner, int32_t AWidth, int32_t AHeight)
    : TZRLTextLayoutVisualExporter(AOwner, zrMeasureCanvas()),
      FAutoHeight(AOwner->Options().Contains(tloAutoHeight)),
      FAutoWidth(AOwner->Options().Contains(tloAutoWidth)),
      FEditControl(AOwner->Options().Contains(tloEditControl)),
      FEndEllipsis(AOwner->Options().Contains(tloEndEllipsis)),
      FWordWrap(AOwner->Options().Contains(tloWordWrap)),
      FMaxHeight(AHeight),
      FMaxWidth(AWidth),
      FCurrentRowStartStyle(MakeOwned<TZRLTextLayoutBlockStyleStack>()),
      FLastRowStartStyle(MakeOwned<TZRLTextLayoutBlockStyleStack>()),
      FLayout(AOwner->Rows()) {
  FCurrentRowRtlRanges.SetCapacity(8);
}

void TZRLTextLayoutCalculator::AfterConstruction() {
  inherited::AfterConstruction();
  // Opens the first row. There is none to complete yet, so CompleteRow returns at once.
  AddLineBreak();
}

void TZRLTextLayoutCalculator::BeforeDestruction() {
  // The last row has no line break after it and is completed here, so the rows are finished only
  // once the calculator is destroyed.
  CompleteRow();
  inherited::BeforeDestruction();
}

void TZRLTextLayoutCalculator::MeasureText(std::u16string_view AText, TSize& ASize,
                                           std::vector<int32_t>* ACharacterWidths) {
  HDC dc = Canvas()->Handle();
  const int32_t length = static_cast<int32_t>(AText.size());
  if (!ACharacterWidths) {
    // This way includes the italic overhang, while the extents taken below for single characters
    // do not.
    zrTextSize(dc, AText, 1, length, ASize);
    return;
  }
  ACharacterWidths->resize(AText.size());
  int32_t fit = 0;
  // The limit is the largest possible, so no character is left out. Subtracting from the end
  // backwards finds each predecessor still cumulative: extents 8, 15 and 25 become widths 8, 7 and
  // 10.
  GetTextExtentExPoint(dc, AText, INT32_MAX, &fit, ACharacterWidths->data(), ASize);
  // Cumulative extents to one width per character.
  for (int32_t i = length - 1; i > 0; --i) (*ACharacterWidths)[i] -= (*ACharacterWidths)[i - 1];
}

void TZRLTextLayoutCalculator::MeasureSpace() { MeasureText(u" ", FSpaceSize, nullptr); }

int32_t TZRLTextLayoutCalculator::SpaceHeight() {
  // A width of 0 means that the space has not been measured since the last style that changes
  // widths.
  if (FSpaceSize.cx == 0) MeasureSpace();
  return FSpaceSize.cy;
}

void TZRLTextLayoutCalculator::Measure(TZRLTextLayoutBlockText* ABlock) {
  MeasureText(std::u16string_view(ABlock->FText, ABlock->FLength), ABlock->FTextSize, &ABlock->FCharacterWidths);
  ABlock->FCharacterCount = ABlock->FLength;
  ABlock->FVisibleLength = ABlock->FLength;
}

// Shaping is what measuring costs, per call far more than per character: a label's words and
// spaces in one font (style switches that change no width do not end it) are measured as one
// text, whose extents give every prefix, and each block takes its share. Kerning or shaping across
// a block's edge may move a pixel between neighbours; the sum stays that of the whole run. A space
// stands in for every white space, whose width is its own.
void TZRLTextLayoutCalculator::MeasureRun(TZRLTextLayoutBlockText* ABlock) {
  TZRLTextLayoutBlockList* blocks = FOwner->Blocks();
  // Blocks arrive in order, so the search goes on where the last run ended and the whole text is
  // walked once, not once per block.
  int32_t first = FRunSearchStart;
  while (first < blocks->Count() && blocks->GetItem(first) != ABlock) ++first;
  if (first >= blocks->Count()) {
    // Not one of the layout's blocks in order: this block and every later one alone, so that no
    // search runs over the list again.
    FRunSearchStart = blocks->Count();
    Measure(ABlock);
    return;
  }

  // A long text under a small height shows only its start: a run ends after some hundred
  // characters, so that little is measured for nothing.
  constexpr size_t kMaxRunLength = 512;
  FRunText.clear();
  int32_t last = first;
  size_t lastLength = 0;
  for (int32_t i = first; i < blocks->Count(); ++i) {
    TZRLTextLayoutBlock* block = blocks->GetItem(i);
    if (TZRLTextLayoutBlockText* text = AsText(block)) {
      // A block measured before keeps its measurement.
      if (i > first && (text->FTextSize.cy != 0 || FRunText.size() + text->FLength > kMaxRunLength)) break;
      // The first block goes in whatever its length; the limit is tested from the second one on.
      FRunText.append(text->FText, text->FLength);
      last = i;
      lastLength = FRunText.size();
    } else if (Is<TZRLTextLayoutBlockSpace>(block)) {
      FRunText.push_back(u' ');
    } else if (!Is<TZRLTextLayoutBlockStyle>(block) ||
               static_cast<TZRLTextLayoutBlockStyle*>(block)->ChangesWidths()) {
      // A line break ends the run, and so does a style such as bold that changes widths, because
      // one measurement uses one font.
      break;
    }
  }
  // Spaces after the last text block are cut off again, as no block would take their widths.
  FRunText.resize(lastLength);
  FRunSearchStart = last + 1;
  if (last == first) {
    Measure(ABlock);
    return;
  }

  TSize size;
  MeasureText(FRunText, size, &FRunWidths);
  if (FRunWidths.size() != FRunText.size()) {
    // A measurer that gave no width per character: every block alone.
    for (int32_t i = first; i <= last; ++i)
      if (TZRLTextLayoutBlockText* text = AsText(blocks->GetItem(i))) Measure(text);
    return;
  }
  // Follows the position in FRunText. A space moves it by one although its width is not used, and
  // a style moves it by nothing: in a five-letter word, a space and another word, the second
  // word's widths start at 6.
  size_t offset = 0;
  for (int32_t i = first; i <= last; ++i) {
    TZRLTextLayoutBlock* block = blocks->GetItem(i);
    TZRLTextLayoutBlockText* text = AsText(block);
    if (!text) {
      if (Is<TZRLTextLayoutBlockSpace>(block)) ++offset;
      continue;
    }
    const auto start = FRunWidths.begin() + static_cast<std::ptrdiff_t>(offset);
    text->FCharacterWidths.assign(start, start + text->FLength);
    int32_t width = 0;
    // The block's width is the sum of its character widths, so that ReduceWidth, which subtracts
    // them one by one, stays consistent with the bounds.
    for (int32_t w : text->FCharacterWidths) width += w;
    text->FTextSize = TSize(width, size.cy);
    text->FCharacterCount = text->FLength;
    offset += text->FLength;
  }
  // The other blocks of the run get their visible length when AddText reaches them.
  ABlock->FVisibleLength = ABlock->FLength;
}

void TZRLTextLayoutCalculator::MeasureIn(const TZRLTextLayoutBlockStyleStack* AStyles,
                                         TZRLTextLayoutBlockText* ABlock) {
  TOwned<TZRLTextLayoutBlockStyleStack> inEffect = MakeOwned<TZRLTextLayoutBlockStyleStack>();
  // The styles in effect are copied aside first, since Assign replaces the stack's whole content.
  inEffect->Assign(FStyleStack.get());
  FStyleStack->Assign(AStyles);
  Measure(ABlock);
  // Assign marks the stack modified, so the canvas follows the styles in effect again.
  FStyleStack->Assign(inEffect.get());
}

void TZRLTextLayoutCalculator::AddLineBreak() {
  // Comes first because it moves FOrigin to the top of the next row, which the test below compares
  // with the height. When the test fails there is no current row, and AddText and AddSpace drop
  // what follows.
  CompleteRow();
  // A row starts while its top lies within the height, so the first row always does.
  if (FOrigin.Y <= FMaxHeight || FAutoHeight) {
    FCurrentRow = MakeOwned<TZRLTextLayoutRow>();
    // Where the row starts, for an ellipsis that comes before any block stays on it.
    FCurrentRow->SetBounds(TRect(FOrigin, FOrigin));
  }
}

void TZRLTextLayoutCalculator::AddSpace(TZRLTextLayoutBlock* ABlock) {
  // Nothing follows the ellipsis that ends a row.
  if (!FCurrentRow || FCurrentRow->EndEllipsis()) return;
  if (FSpaceSize.cx == 0) MeasureSpace();
  int32_t width = FSpaceSize.cx;
  // A space ending a full row takes no room.
  if (FWordWrap && !FAutoWidth && FOrigin.X + width > FMaxWidth) width = 0;
  ABlock->SetBounds(TRect(FOrigin.X, FOrigin.Y, FOrigin.X + width, FOrigin.Y + FSpaceSize.cy));
  FOrigin.X += width;
  FCurrentRow->Blocks()->Add(ABlock);
}

void TZRLTextLayoutCalculator::AddStyle(TZRLTextLayoutBlockStyle* ABlock) {
  // The stack follows the switch even when there is no row to put it in, so later measuring uses
  // the right styles.
  inherited::AddStyle(ABlock);
  if (FCurrentRow) {
    // Switches are kept in the row because the render and the hit test walk rows and have to meet
    // the styles in the same order.
    ABlock->SetBounds(TRect(FOrigin, FOrigin));
    FCurrentRow->Blocks()->Add(ABlock);
  }
  // The space measured before keeps its size across a colour or a link.
  if (ABlock->ChangesWidths()) FSpaceSize = TSize();
}

void TZRLTextLayoutCalculator::AddText(TZRLTextLayoutBlockText* ABlock) {
  if (!FCurrentRow) return;
  ABlock->FVisibleLength = ABlock->FLength;
  // Without word wrap a full row takes no more text.
  if (!FWordWrap && !FAutoWidth && FOrigin.X >= FMaxWidth) {
    FOwner->FTruncated = true;
    if (FEndEllipsis) AddEndEllipsis(FCurrentRow.get(), FCurrentRowStartStyle.get());
    return;
  }
  // A block keeps its measurement from an earlier pass, so new bounds lay the text out again
  // without shaping it again.
  if (ABlock->FTextSize.cy == 0) MeasureRun(ABlock);
  // A block wider than the row stays on an empty row and overflows it.
  if (FWordWrap && FOrigin.X > 0 && FOrigin.X + ABlock->FTextSize.cx > FMaxWidth) {
    // With a width of 100, a word 40 wide arriving at 70 would reach 110 and moves to the next
    // row. That row may be refused for lack of height, hence the test that follows.
    AddLineBreak();
    if (!FCurrentRow) return;
  }

  const int32_t index = FCurrentRow->Blocks()->Count();
  // Left-to-right text ends a run, right-to-left text opens one, and neutral text extends an open
  // run but opens none. Right-to-left words at 2 and 4 with a space between them give the range 2
  // to 4, so the space is mirrored with them.
  if (ABlock->ReadingDirection() == trdLeftToRight) {
    FCurrentRowInRtlRange = false;
  } else if (FCurrentRowInRtlRange) {
    // run is a copy, so the new end has to be written back.
    TZRLRange run = FCurrentRowRtlRanges.Last();
    run.Finish = index;
    FCurrentRowRtlRanges.SetLast(run);
  } else if (ABlock->ReadingDirection() == trdRightToLeft) {
    FCurrentRowRtlRanges.Add(TZRLRange(index, index));
    FCurrentRowInRtlRange = true;
  }

  ABlock->SetBounds(TRect(FOrigin.X, FOrigin.Y, FOrigin.X + ABlock->FTextSize.cx, FOrigin.Y + ABlock->FTextSize.cy));
  FOrigin.X += ABlock->FTextSize.cx;
  FCurrentRow->Blocks()->Add(ABlock);
}

void TZRLTextLayoutCalculator::CompleteRow() {
  // Both AddLineBreak and BeforeDestruction call this, and either can come when no row is open.
  if (!FCurrentRow) return;
  TRect bounds = FCurrentRow->Blocks()->BoundingRect();
  // A row of no visible block (empty, or only style switches) is one space high.
  if (bounds.IsEmpty()) bounds = TRect(FOrigin.X, FOrigin.Y, FOrigin.X, FOrigin.Y + SpaceHeight());
  FCurrentRow->SetBounds(bounds);
  // The next row starts below the tallest block of this one, at the left.
  FOrigin = TPoint(0, bounds.Bottom);

  // An edit control shows whole rows only: one that reaches below the height is dropped, and the
  // row before it gets the ellipsis. In other layouts such a row stays and is partly visible.
  if (bounds.Bottom > FMaxHeight && !FAutoHeight && FEditControl) {
    FOwner->FTruncated = true;
    // The dropped row's style changes do not carry on.
    FStyleStack->Assign(FCurrentRowStartStyle.get());
    FCurrentRow.Free();
    if (FEndEllipsis && FLayout->Count() > 0)
      AddEndEllipsis(static_cast<TZRLTextLayoutRow*>(FLayout->Last()), FLastRowStartStyle.get());
  } else {
    // AddText looks only at where a block starts, so a last block that begins inside the width and
    // ends outside it is caught here.
    if (FEndEllipsis && !FWordWrap && !FAutoWidth && bounds.Right > FMaxWidth)
      AddEndEllipsis(FCurrentRow.get(), FCurrentRowStartStyle.get());
    // Taken before the move below, which leaves FCurrentRow empty.
    TZRLTextLayoutRow* row = FCurrentRow.get();
    FLayout->Add(std::move(FCurrentRow));
    // Mirroring waits until an ellipsis may have shortened the row, since it needs the blocks'
    // final bounds.
    for (const TZRLRange& run : FCurrentRowRtlRanges) MirrorRun(row, run);
    // Kept for the case that the next row is dropped and this one then needs an ellipsis in its
    // own styles.
    FLastRowStartStyle->Assign(FCurrentRowStartStyle.get());
  }
  FCurrentRowRtlRanges.Clear();
  FCurrentRowInRtlRange = false;
  // Styles still open carry over to the next row.
  FCurrentRowStartStyle->Assign(FStyleStack.get());
}

void TZRLTextLayoutCalculator::AddEndEllipsis(TZRLTextLayoutRow* ARow,
                                              const TZRLTextLayoutBlockStyleStack* ARowStartStyle) {
  // AddText asks for an ellipsis again with every further block on a full row, so a second request
  // must do nothing.
  if (ARow->EndEllipsis()) return;
  // The text is cut wherever an ellipsis goes.
  FOwner->FTruncated = true;
  TOwned<TZRLTextLayoutBlockText> ellipsis = MakeOwned<TZRLTextLayoutBlockText>();
  ellipsis->SetText(zrEndEllipsis.data(), static_cast<uint16_t>(zrEndEllipsis.size()));
  // Measured in the styles in effect now, which is a first guess: the size is taken again below
  // when blocks follow the kept one.
  Measure(ellipsis.get());

  TZRLTextLayoutBlockList* blocks = ARow->Blocks();
  int32_t kept = -1;
  for (int32_t i = blocks->Count() - 1; i >= 0 && kept < 0; --i) {
    TZRLTextLayoutBlock* block = blocks->GetItem(i);
    if (block->IsMeta()) continue;  // style switches stay where they are
    // With a width of 100 and an ellipsis of 10 the limit is 90. A block starting at 95 is
    // removed; one from 60 to 98 is kept and loses characters until it ends by 90.
    const int32_t limit = FMaxWidth - ellipsis->TextSize().cx;
    if (block->Bounds().Left >= limit) {
      blocks->Delete(i);
      continue;
    }
    kept = i;
    if (kept < blocks->Count() - 1) {
      // The ellipsis looks like the kept block: the styles of the row up to it.
      TOwned<TZRLTextLayoutBlockStyleStack> styles = MakeOwned<TZRLTextLayoutBlockStyleStack>();
      styles->Assign(ARowStartStyle);
      for (int32_t j = 0; j < kept; ++j)
        if (TZRLTextLayoutBlock* before = blocks->GetItem(j); before->IsMeta())
          styles->Put(static_cast<TZRLTextLayoutBlockStyle*>(before));
      MeasureIn(styles.get(), ellipsis.get());
    }
    // The limit is worked out again, because measuring in the kept block's styles may have changed
    // the ellipsis's width.
    block->ReduceWidth(FMaxWidth - ellipsis->TextSize().cx);
  }

  const TSize size = ellipsis->TextSize();
  // When no block could be kept, the ellipsis stands at the row's own start.
  const TRect after = kept >= 0 ? blocks->GetItem(kept)->Bounds() : ARow->Bounds();
  ellipsis->SetBounds(TRect(after.Right + 1, after.Top, after.Right + 1 + size.cx, after.Top + size.cy));
  // What is left behind the kept block are style switches without width; they move along with the
  // end of the row.
  for (int32_t i = kept + 1; i < blocks->Count(); ++i) blocks->GetItem(i)->Offset(size.cx, 0);
  // Goes directly behind the kept block and before the switches that follow, so it is drawn in
  // that block's styles. The list gets the plain pointer, and the next statement hands ownership
  // to the row.
  blocks->Insert(kept >= 0 ? kept + 1 : blocks->Count(), ellipsis.get());
  ARow->SetEndEllipsis(std::move(ellipsis));
  ARow->SetBounds(blocks->BoundingRect());
}

// The run's blocks appear in reverse order within the same span. An end ellipsis may have taken
// the run's last blocks from the row: the run ends at the row's end then.
void TZRLTextLayoutCalculator::MirrorRun(TZRLTextLayoutRow* ARow, const TZRLRange& ARun) {
  TZRLTextLayoutBlockList* blocks = ARow->Blocks();
  const int32_t finish = std::min(ARun.Finish, blocks->Count() - 1);
  // A run of one block would mirror onto itself, and one whose blocks were all cut away has
  // nothing to mirror.
  if (ARun.Start >= finish) return;
  TRect span;
  for (int32_t i = ARun.Start; i <= finish; ++i) span = UnionOf(span, blocks->GetItem(i)->Bounds());
  for (int32_t i = ARun.Start; i <= finish; ++i) {
    TZRLTextLayoutBlock* block = blocks->GetItem(i);
    const TRect r = block->Bounds();
    // In a span from 10 to 70, words at 10 to 40 and 45 to 70 with a space between them change to
    // 40 to 70 and 10 to 35, and the space moves to 35 to 40.
    const int32_t left = span.Left + span.Right - r.Right;
    block->SetBounds(TRect(left, r.Top, left + r.Width(), r.Bottom));
  }
}

// ---- The formatted text ----

TZRLTextLayout::TZRLTextLayout(TFont* AFont)
    : FFont(AFont), FBlocks(MakeOwned<TZRLTextLayoutBlockList>()), FLayout(MakeOwned<TZRLTextLayoutBlockList>()) {}

TOwned<TZRLTextImporter> TZRLTextLayout::CreateImporter(const TZRLTextFormatSettings& ASettings) {
  return MakeOwned<TZRLTextImporter>(ASettings);
}

void TZRLTextLayout::SetText(const UnicodeString& AText, const TZRLTextFormatSettings& AFormatSettings) {
  // Created before anything is cleared, so that a failure here leaves the old text in place.
  TOwned<TZRLTextImporter> importer = CreateImporter(AFormatSettings);
  // The rows go first, since they refer to blocks that FBlocks owns.
  FLayout->Clear();
  FBlocks->Clear();
  FText = AText;
  // The importer reads FText and not AText, because the blocks keep pointers into the string they
  // were made from. FText must therefore not change while FBlocks has blocks.
  importer->Run(this, FText);
  FLayoutIsDirty = true;
}

UnicodeString TZRLTextLayout::ToString() const {
  TZRLPooledStringBuilder builder(static_cast<int32_t>(FText.size()));
  FBlocks->Export(MakeOwned<TZRLTextExporter>(const_cast<TZRLTextLayout*>(this), &*builder).get(), false);
  return builder->ToString();
}

TColor TZRLTextLayout::GetDefaultTextColor() { return FFont->Color(); }

TColor TZRLTextLayout::GetDefaultHyperLinkColor() {
  uint8_t hue = 0, saturation = 0, lightness = 0;
  TZRLColors::RGBtoHSLi(ColorToRGB(GetDefaultTextColor()), hue, saturation, lightness);
  TColor result{0};
  // The hue is fixed, while saturation and lightness follow the text colour within limits, so a
  // link stays coloured and neither too dark nor too light. Black text, with both at 0, gives 154
  // and 100.
  TZRLColors::HSLtoRGBi(154, std::max<uint8_t>(saturation, 154), std::clamp<uint8_t>(lightness, 100, 200), result);
  return result;
}

void TZRLTextLayout::SetBounds(const TRect& AValue) {
  // An equal value keeps the finished layout. Any other one, even a mere move, needs a new pass,
  // as the rows hold absolute positions.
  if (AValue == FBounds) return;
  FBounds = AValue;
  FLayoutIsDirty = true;
}

void TZRLTextLayout::SetHorzAlignment(TAlignment AValue) {
  if (AValue == FHorzAlignment) return;
  FHorzAlignment = AValue;
  FLayoutIsDirty = true;
}

void TZRLTextLayout::SetVertAlignment(TVerticalAlignment AValue) {
  if (AValue == FVertAlignment) return;
  FVertAlignment = AValue;
  FLayoutIsDirty = true;
}

void TZRLTextLayout::SetOptions(TZRLTextLayoutOptions AValue) {
  if (AValue == FOptions) return;
  FOptions = AValue;
  FLayoutIsDirty = true;
}

void TZRLTextLayout::SetOption(TZRLTextLayoutOption AOption, bool AState) {
  SetOptions(AState ? FOptions + AOption : FOptions - AOption);
}

void TZRLTextLayout::Calculate() {
  if (!FLayoutIsDirty) return;
  // Cleared before the work, so a call that comes back here during the pass returns instead of
  // starting another.
  FLayoutIsDirty = false;
  FLayout->Clear();
  FTruncated = false;
  try {
    CalculateCore(FBounds.Width(), FBounds.Height());
  } catch (...) {
    // Half-placed rows are no layout: the next use tries again.
    FLayout->Clear();
    FLayoutIsDirty = true;
    throw;
  }
}

bool TZRLTextLayout::IsTruncated() {
  Calculate();
  return FTruncated;
}

TSize TZRLTextLayout::MeasureSize() {
  Calculate();
  TRect bounds;
  // Takes the union of the blocks, so an empty row at the end adds nothing to the height.
  for (TZRLTextLayoutBlock* row : *FLayout)
    bounds = UnionOf(bounds, static_cast<TZRLTextLayoutRow*>(row)->Blocks()->BoundingRect());
  return bounds.Size();
}

bool TZRLTextLayout::FindBlock(int32_t APositionInText, TZRLTextLayoutBlock*& ABlock) const {
  for (TZRLTextLayoutBlock* block : *FBlocks) {
    // Positions count from 1 and the end is exclusive: a block at 5 with length 3 answers for 5, 6
    // and 7. When no block matches, ABlock is left as it was.
    if (APositionInText >= block->PositionInText() && APositionInText < block->PositionInText() + block->Length()) {
      ABlock = block;
      return true;
    }
  }
  return false;
}

void TZRLTextLayout::Refresh() {
  FBlocks->Export(MakeOwned<TZRLTextLayoutRefreshHelper>(this).get(), false);
  // Set without a comparison, unlike in the setters: the text, bounds and options are the same,
  // yet the rows have to be made again.
  FLayoutIsDirty = true;
}

TOwned<TZRLTextLayoutCalculator> TZRLTextLayout::CreateLayoutCalculator(int32_t AWidth, int32_t AHeight) {
  return MakeOwned<TZRLTextLayoutCalculator>(this, AWidth, AHeight);
}

void TZRLTextLayout::CalculateCore(int32_t AWidth, int32_t AHeight) {
  // The calculator is a temporary that dies at the end of this statement, and only then completes
  // the last row. Keeping it alive longer would leave that row out of the rectangle taken next.
  if (FBlocks->Count() > 0) FBlocks->Export(CreateLayoutCalculator(AWidth, AHeight).get(), false);

  // Rows are laid out from (0, 0): text wider or taller than the bounds stays at the left or top.
  const TRect all = FLayout->BoundingRect();
  // With a height of 100 and rows ending at 40, the rows move down by 60 at the bottom and by 30
  // in the centre. The alignment's share cannot fall below 0.
  int32_t dy = FBounds.Top;
  if (FVertAlignment == taAlignBottom) dy += std::max(0, AHeight - all.Bottom);
  if (FVertAlignment == taVerticalCenter) dy += std::max(0, (AHeight - all.Bottom) / 2);
  // The vertical shift is shared by the rows, but the horizontal one is worked out for each from
  // its own right edge.
  for (TZRLTextLayoutBlock* row : *FLayout) {
    int32_t dx = FBounds.Left;
    if (FHorzAlignment == taRightJustify) dx += std::max(0, AWidth - row->Bounds().Right);
    if (FHorzAlignment == taCenter) dx += std::max(0, (AWidth - row->Bounds().Right) / 2);
    row->Offset(dx, dy);
  }
}

// ---- Drawing and hit test ----

void TZRLTextLayoutRender::AddSpace(TZRLTextLayoutBlock* ABlock) {
  TCanvas* canvas = Canvas();
  if (FHasBackground) canvas->FillRect(ABlock->Bounds());
  // Drawn only to carry the underline on between words. Clipping to the bounds keeps the line from
  // running on where layout gave the space no width.
  if (canvas->Font()->Style().Contains(fsUnderline)) {
    const TRect& r = ABlock->Bounds();
    ExtTextOut(canvas->Handle(), r.Left, r.Top, ETO_CLIPPED, &r, u" ", nullptr);
  }
}

void TZRLTextLayoutRender::AddText(TZRLTextLayoutBlockText* ABlock) {
  const int32_t visible = ABlock->VisibleLength();
  // An ellipsis can cut a block down to no characters while it stays in its row.
  if (visible <= 0) return;
  TCanvas* canvas = Canvas();
  const std::vector<int32_t>& widths = ABlock->CharacterWidths();
  // Passing the measured widths puts each character where layout counted on it, which matters for
  // blocks measured as part of a longer run. With too few widths GDI uses its own spacing.
  ExtTextOut(canvas->Handle(), ABlock->Bounds().Left, ABlock->Bounds().Top, 0, nullptr,
             std::u16string_view(ABlock->Text(), static_cast<size_t>(visible)),
             static_cast<int32_t>(widths.size()) >= visible ? widths.data() : nullptr);
}

TZRLTextLayoutHitTest::TZRLTextLayoutHitTest(TZRLTextLayout* AOwner)
    : TZRLTextLayoutExporter(AOwner), FStyleStack(MakeOwned<TZRLTextLayoutBlockStyleStack>()) {}

void TZRLTextLayoutHitTest::AddStyle(TZRLTextLayoutBlockStyle* ABlock) {
  // The stack keeps the styles open at the first block hit.
  if (!FRiched) FStyleStack->Put(ABlock);
}

void TZRLTextLayoutHitTest::CheckHit(TZRLTextLayoutBlock* ABlock) {
  if (!ABlock->Bounds().Contains(FHitPoint)) return;
  // A later block that also contains the point replaces this one, while the styles stay those of
  // the first hit.
  FHitObject = ABlock;
  FRiched = true;
}

void TZRLTextLayoutHitTest::Reset() {
  FRiched = false;
  FHitObject = nullptr;
  // Forgets the answer kept by Hyperlink, so that the same object can serve another point.
  FHyperlinkChecked = TZRLBoolean::Default;
  FHyperlink = nullptr;
  FStyleStack->Clear();
}

TZRLTextLayoutBlockStyleHyperlink* TZRLTextLayoutHitTest::Hyperlink() {
  // Default means not looked for yet. True means that the search is done, even if it found no
  // link, so it runs once for each hit test.
  if (FHyperlinkChecked == TZRLBoolean::Default) {
    FHyperlinkChecked = TZRLBoolean::True;
    FHyperlink = nullptr;
    // A link left open at the end of the text is no link for a point beside every block.
    for (int32_t i = FStyleStack->Count() - 1; FRiched && i >= 0; --i) {
      // Searching from the top of the stack finds the innermost open link. The result points to a
      // block of the layout.
      if (auto* link = Cast<TZRLTextLayoutBlockStyleHyperlink>(FStyleStack->Items(i))) {
        FHyperlink = link;
        break;
      }
    }
  }
  return FHyperlink;
}

void TZRLTextLayout::Draw(TCanvas* ACanvas, const TRect& AClipRect) {
  HDC dc = ACanvas->Handle();
  // Tested before Calculate, so a layout outside the visible area costs no layout pass.
  if (!RectVisible(dc, AClipRect)) return;
  Calculate();
  TZRLClipGuard clip(dc);
  zrIntersectClipRect(dc, AClipRect);
  DrawCore(ACanvas);
}

void TZRLTextLayout::DrawTo(TCanvas* ACanvas, const TRect& AClipRect, const TPoint& AOrigin) {
  if (AOrigin == TPoint()) {
    Draw(ACanvas, AClipRect);
    return;
  }
  HDC dc = ACanvas->Handle();
  TPoint old;
  zrMoveWindowOrg(dc, AOrigin.X, AOrigin.Y, old);
  // Puts the window origin back even when Draw throws.
  struct TRestoreOrigin {
    HDC DC;
    TPoint Old;
    ~TRestoreOrigin() { SetWindowOrgEx(DC, Old.X, Old.Y, nullptr); }
  } restore{dc, old};
  // The clip rectangle is given in the caller's coordinates and has to follow the shifted origin:
  // with an origin of 10, a clip from 10 to 110 becomes 0 to 100.
  Draw(ACanvas, TRect(AClipRect.Left - AOrigin.X, AClipRect.Top - AOrigin.Y, AClipRect.Right - AOrigin.X,
                      AClipRect.Bottom - AOrigin.Y));
}

TOwned<TZRLTextLayoutRender> TZRLTextLayout::CreateRender(TCanvas* ACanvas) {
  return MakeOwned<TZRLTextLayoutRender>(this, ACanvas);
}

void TZRLTextLayout::DrawCore(TCanvas* ACanvas) {
  HDC dc = ACanvas->Handle();
  // The saved state holds the font selected now, which the canvas lets go of as the styles change,
  // so that it can be selected back.
  const int32_t saved = SaveDC(dc);
  // Declared before the copies of font and brush, so it restores the device context last, after
  // restoreTools has put the canvas's own tools back.
  struct TRestoreDC {
    HDC DC;
    int32_t Saved;
    ~TRestoreDC() {
      if (Saved) RestoreDC(DC, Saved);
    }
  } restore{dc, saved};
  // The styles are set on the canvas's own font and brush; the caller gets them back as they were.
  TOwned<TFont> font = MakeOwned<TFont>();
  font->Assign(ACanvas->Font());
  TOwned<TBrush> brush = MakeOwned<TBrush>();
  brush->Assign(ACanvas->Brush());
  // Runs both after normal drawing and before an exception goes on, so the caller's font and brush
  // come back either way.
  const auto restoreTools = [&] {
    ACanvas->Font()->Assign(font.get());
    ACanvas->Brush()->Assign(brush.get());
  };
  try {
    FLayout->Export(CreateRender(ACanvas).get(), false);
  } catch (...) {
    restoreTools();
    throw;
  }
  restoreTools();
}

void TZRLTextLayout::HitTest(const TPoint& P, TZRLTextLayoutHitTest* AHitTest) {
  // The point is compared with the rows' bounds, so these have to be up to date first. It is given
  // in the same coordinates as the layout's bounds.
  Calculate();
  AHitTest->Reset();
  AHitTest->SetHitPoint(P);
  FLayout->Export(AHitTest, false);
}

bool TZRLTextLayout::FindHyperlink(const TPoint& P, UnicodeString& AHyperlink) {
  TOwned<TZRLTextLayoutHitTest> hitTest = MakeOwned<TZRLTextLayoutHitTest>(this);
  HitTest(P, hitTest.get());
  TZRLTextLayoutBlockStyleHyperlink* link = hitTest->Hyperlink();
  // AHyperlink keeps its old value when there is no link at the point.
  if (link) AHyperlink = link->Hyperlink();
  return link != nullptr;
}

void zrDrawFormattedText(TCanvas* ACanvas, const UnicodeString& AText, const TRect& R, TAlignment AHorzAlignment,
                         TVerticalAlignment AVertAlignment, bool AWordWrap) {
  if (R.IsEmpty() || AText.empty() || !RectVisible(ACanvas->Handle(), R)) return;
  // The layout needs a font apart from the canvas's own: drawing assigns the layout's font to the
  // canvas and then sets styles on it, so a shared one would lose its original look at the first
  // tag. Declared before the layout, it also outlives it.
  TOwned<TFont> font = MakeOwned<TFont>();
  font->Assign(ACanvas->Font());
  TOwned<TZRLTextLayout> layout = MakeOwned<TZRLTextLayout>(font.get());
  layout->SetOption(tloWordWrap, AWordWrap);
  layout->SetText(AText, TZRLTextFormatSettings::Default());
  // These setters only mark the layout dirty, so their order does not matter; the one layout pass
  // happens in Draw.
  layout->SetBounds(R);
  layout->SetHorzAlignment(AHorzAlignment);
  layout->SetVertAlignment(AVertAlignment);
  layout->Draw(ACanvas);
}
