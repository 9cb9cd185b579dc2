/*
 * Turns the text of a skin table into rows, and the value and flags of a texture row into a
 * checked shape. Text is cut into lines and words as views, and what is kept is stored in the
 * strings of a row together with its line number, which later errors quote. ParseTextureShape
 * works on one such row at a time, and the shape it returns answers for its sizes and margins at a
 * given DPI. Malformed input ends in an EConvertError, except in TryParseMargins, which returns
 * false and leaves the message to its caller.
 */
#include "ui/SkinTable.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

namespace {

// The carriage return counts as blank, so a line ended by CR LF leaves no stray character on its
// last word once the text is cut at the line feed.
bool IsBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r'; }

std::vector<std::u16string_view> SplitWords(std::u16string_view ALine) {
  std::vector<std::u16string_view> words;
  size_t i = 0;
  while (i < ALine.size()) {
    while (i < ALine.size() && IsBlank(ALine[i])) ++i;
    const size_t start = i;
    while (i < ALine.size() && !IsBlank(ALine[i])) ++i;
    // Blanks at the end of a line leave i equal to start, and no empty word is added.
    if (i > start) words.push_back(ALine.substr(start, i - start));
  }
  return words;
}

// Empty parts are kept: "1,,2" gives three, and an empty text gives one empty part, so the result
// has at least one element.
std::vector<std::u16string_view> SplitAt(std::u16string_view AText, char16_t ASeparator) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = AText.find(ASeparator, start);
    parts.push_back(AText.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
    if (at == std::u16string_view::npos) return parts;
    start = at + 1;
  }
}

[[noreturn]] void Refuse(int32_t ALine, std::u16string_view ACause) {
  throw EConvertError(Format(u"Line %d of the skin table: %s", {ALine, UnicodeString(ACause)}));
}

// Zero is refused along with negative numbers, which keeps the frame count fit to divide by.
int32_t ParsePositive(const TSkinTableRow& ARow, std::u16string_view AText, std::u16string_view AWhat) {
  int32_t value = 0;
  if (!TryStrToInt(AText, value) || value < 1)
    Refuse(ARow.Line, Format(u"%s \"%s\" is no positive number.", {UnicodeString(AWhat), UnicodeString(AText)}));
  return value;
}

}  // namespace

UnicodeString TSkinTableRow::Flag(std::u16string_view AName) const {
  const auto found = Flags.find(UnicodeString(AName));
  return found == Flags.end() ? UnicodeString() : found->second;
}

std::vector<TSkinTableRow> ParseSkinTable(std::u16string_view AText) {
  std::vector<TSkinTableRow> rows;
  int32_t line = 0;
  for (std::u16string_view text : SplitAt(AText, u'\n')) {
    // Blank and comment lines are counted too, so the number matches the one an editor shows.
    ++line;
    const std::vector<std::u16string_view> words = SplitWords(text);
    // Only a # that begins the first word makes a comment; further along the line it is part of a
    // value or flag.
    if (words.empty() || words[0][0] == u'#') continue;
    if (words.size() < 3) Refuse(line, u"an item needs an ID, a class and a value.");
    TSkinTableRow row;
    row.Line = line;
    row.ID = words[0];
    row.ClassName = words[1];
    row.Value = words[2];
    for (size_t i = 3; i < words.size(); ++i) {
      // The first equals sign splits the flag, so its value may hold more of them. "=x" is
      // refused, while "x=" is taken with an empty value, which Flag() reports just like a missing
      // flag.
      const size_t equals = words[i].find(u'=');
      if (equals == std::u16string_view::npos || equals == 0)
        Refuse(line, Format(u"the flag \"%s\" is no name=value.", {UnicodeString(words[i])}));
      // emplace leaves an existing entry alone and says so in second, which is how a repeated name
      // shows.
      if (!row.Flags.emplace(words[i].substr(0, equals), words[i].substr(equals + 1)).second)
        Refuse(line, Format(u"the flag \"%s\" is given twice.", {UnicodeString(words[i].substr(0, equals))}));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TSkinTableRow> ReadSkinTable(const UnicodeString& AFileName) {
  TOwned<TFileStream> stream = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  std::string bytes(static_cast<size_t>(stream->Size()), '\0');
  stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return ParseSkinTable(UTF8ToString(bytes));
}

// AMargins is written only on success. "8" gives 8 on all four sides, "1,2,3,4" sets them in the
// order left, top, right, bottom; two or three numbers, or a negative one, are refused.
bool TryParseMargins(std::u16string_view AText, TRect& AMargins) {
  const std::vector<std::u16string_view> parts = SplitAt(AText, u',');
  if (parts.size() != 1 && parts.size() != 4) return false;
  int32_t sides[4] = {};
  for (size_t i = 0; i < parts.size(); ++i)
    if (!TryStrToInt(parts[i], sides[i]) || sides[i] < 0) return false;
  if (parts.size() == 1) std::fill(std::begin(sides), std::end(sides), sides[0]);
  AMargins = TRect(sides[0], sides[1], sides[2], sides[3]);
  return true;
}

// Only the side the frames are lined up along is divided by their count; the other one belongs to
// each frame in full.
TSize TTextureShape::FrameSizeAt(int32_t ADPI) const {
  const int32_t frameWidth = Layout == ilHorizontal ? Width / Frames : Width;
  const int32_t frameHeight = Layout == ilVertical ? Height / Frames : Height;
  return TSize(MulDiv(frameWidth, ADPI, 96), MulDiv(frameHeight, ADPI, 96));
}

// The strip is built from the rounded frame, not scaled as a whole, so it still divides evenly.
// Three vertical frames in a height of 33 are 11 each; at 120 DPI a frame becomes 14 and the strip
// 42, where 33 scaled at once would give 41.
TSize TTextureShape::SizeAt(int32_t ADPI) const {
  const TSize frame = FrameSizeAt(ADPI);
  return Layout == ilVertical ? TSize(frame.cx, frame.cy * Frames) : TSize(frame.cx * Frames, frame.cy);
}

namespace {

TRect ScaledTo(const TRect& R, int32_t ADPI) {
  return TRect(MulDiv(R.Left, ADPI, 96), MulDiv(R.Top, ADPI, 96), MulDiv(R.Right, ADPI, 96), MulDiv(R.Bottom, ADPI, 96));
}

}  // namespace

TRect TTextureShape::MarginsAt(int32_t ADPI) const { return ScaledTo(Margins, ADPI); }

TRect TTextureShape::ContentOffsetsAt(int32_t ADPI) const { return ScaledTo(ContentOffsets, ADPI); }

TTextureShape ParseTextureShape(const TSkinTableRow& ARow) {
  TTextureShape shape;
  if (ARow.Value == u"empty") {
    // An empty texture keeps a size of 0 and leaves its flags unread.
    shape.Empty = true;
    return shape;
  }
  const std::vector<std::u16string_view> size = SplitAt(ARow.Value, u'x');
  if (size.size() != 2) Refuse(ARow.Line, Format(u"the size \"%s\" is no WxH.", {ARow.Value}));
  shape.Width = ParsePositive(ARow, size[0], u"the width");
  shape.Height = ParsePositive(ARow, size[1], u"the height");
  if (const UnicodeString frames = ARow.Flag(u"frames"); !frames.empty())
    shape.Frames = ParsePositive(ARow, frames, u"the frame count");
  if (const UnicodeString layout = ARow.Flag(u"layout"); layout == u"horizontal")
    shape.Layout = ilHorizontal;
  else if (!layout.empty() && layout != u"vertical")
    Refuse(ARow.Line, Format(u"the layout \"%s\" is neither horizontal nor vertical.", {layout}));
  // This needs both the frame count and the layout read above. A 16x50 picture with 4 vertical
  // frames is refused, as 50 leaves a remainder of 2.
  if ((shape.Layout == ilVertical ? shape.Height : shape.Width) % shape.Frames != 0)
    Refuse(ARow.Line, u"the picture does not split into its frames.");
  if (const UnicodeString margins = ARow.Flag(u"margins"); !margins.empty() && !TryParseMargins(margins, shape.Margins))
    Refuse(ARow.Line, Format(u"the margins \"%s\" are no n or l,t,r,b.", {margins}));
  if (const UnicodeString content = ARow.Flag(u"content"); !content.empty() && !TryParseMargins(content, shape.ContentOffsets))
    Refuse(ARow.Line, Format(u"the content offsets \"%s\" are no n or l,t,r,b.", {content}));
  if (const UnicodeString marks = ARow.Flag(u"marks"); !marks.empty()) {
    static const std::pair<std::u16string_view, TTextureMarks> kMarks[] = {
        {u"parts", TTextureMarks::Parts},
        {u"button", TTextureMarks::Button},
        {u"check", TTextureMarks::Check},
        {u"radio", TTextureMarks::Radio},
        {u"arrows-vertical", TTextureMarks::VerticalArrows},
        {u"arrows-horizontal", TTextureMarks::HorizontalArrows},
        {u"track", TTextureMarks::Track},
        {u"menu-gutter", TTextureMarks::MenuGutter},
        {u"menu-separator", TTextureMarks::MenuSeparator},
        {u"edit-button", TTextureMarks::EditButton},
        {u"cross", TTextureMarks::Cross},
        {u"spin", TTextureMarks::Spin},
        {u"sort-arrows", TTextureMarks::SortArrows},
        {u"expanders", TTextureMarks::Expanders},
        {u"group-expanders", TTextureMarks::GroupExpanders},
    };
    // The name has to match exactly, case included.
    const auto* found = std::find_if(std::begin(kMarks), std::end(kMarks), [&](const auto& AEntry) { return AEntry.first == marks; });
    if (found == std::end(kMarks)) Refuse(ARow.Line, Format(u"the marks \"%s\" are none the generator draws.", {marks}));
    shape.Marks = found->second;
  }
  if (const UnicodeString dpis = ARow.Flag(u"dpi"); !dpis.empty())
    for (std::u16string_view text : SplitAt(dpis, u',')) {
      const int32_t dpi = ParsePositive(ARow, text, u"the DPI");
      // The first DPI is held against 96, each later one against the one before it. "120,144"
      // passes; "96", "144,120" and "120,120" do not.
      if (dpi <= (shape.DPIs.empty() ? 96 : shape.DPIs.back()) || dpi > 480)
        Refuse(ARow.Line, u"the DPIs must rise from above 96 to 480 at most.");
      shape.DPIs.push_back(dpi);
    }
  return shape;
}
