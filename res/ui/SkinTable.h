#pragma once
// The text tables the built-in skins are written from (LightSkin.txt, DarkSkin.txt): one item a
// line, "ID class value [flags]", the form their heads describe.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"

struct TSkinTableRow {
  int32_t Line = 0;
  UnicodeString ID;
  UnicodeString ClassName;  // short form: "Color", "Font", "Margins", "Integer", "Texture"
  UnicodeString Value;      // "@Master.ID", "-" or the item's own value
  std::map<UnicodeString, UnicodeString> Flags;

  bool IsLink() const { return !Value.empty() && Value[0] == u'@'; }
  std::u16string_view MasterID() const { return std::u16string_view(Value).substr(1); }
  // The flag's text; empty when the row has none.
  UnicodeString Flag(std::u16string_view AName) const;
};

// Raises EConvertError naming the line for a row with fewer than three columns, a flag without "="
// or a flag given twice.
std::vector<TSkinTableRow> ParseSkinTable(std::u16string_view AText);
std::vector<TSkinTableRow> ReadSkinTable(const UnicodeString& AFileName);

// The pictures a texture row asks for: its 96-DPI size, frames, layout and margins, and the further
// DPIs it is drawn at.
// What tells a texture's frames apart beyond their state's fill: a mark per part, or the picture
// the control that draws the texture needs (button faces that join at a split, check marks, radio
// dots, scroll arrows, a scroll bar's recessed track, a menu's gutter and separator).
enum class TTextureMarks : uint8_t {
  Parts,
  Button,
  Check,
  Radio,
  VerticalArrows,
  HorizontalArrows,
  Track,
  MenuGutter,
  MenuSeparator,
  EditButton,
  Cross,
  Spin,
  SortArrows,
  Expanders,
  GroupExpanders
};

struct TTextureShape {
  bool Empty = false;
  TTextureMarks Marks = TTextureMarks::Parts;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Frames = 1;
  TZRLSkinImageLayout Layout = ilVertical;
  TRect Margins;
  // How far the control's content keeps off the picture's edges (a header's caption).
  TRect ContentOffsets;
  std::vector<int32_t> DPIs;  // beyond 96, ascending

  // The picture's size at ADPI: each frame scaled from its 96-DPI size.
  TSize FrameSizeAt(int32_t ADPI) const;
  TSize SizeAt(int32_t ADPI) const;
  TRect MarginsAt(int32_t ADPI) const;
  TRect ContentOffsetsAt(int32_t ADPI) const;
};

// Raises EConvertError naming the line for a size, frame count, margins, content offsets or DPI it
// cannot take.
TTextureShape ParseTextureShape(const TSkinTableRow& ARow);
// "n" for every side, or "left,top,right,bottom".
bool TryParseMargins(std::u16string_view AText, TRect& AMargins);
