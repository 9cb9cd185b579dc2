/*
 * Carries table rows over into the resources of a collection and saves that collection as bytes.
 * SaveSkin makes a collection, AddSkinItems adds an item per row and sets its class, and
 * ApplySkinRow then fills the item's resource according to its actual type. A value or flag that
 * does not fit stops the whole run with an error naming the row's line and ID, so no partial skin
 * is returned.
 */
#include "ui/UISkins.h"

#include <algorithm>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ui/SkinPictures.h"

namespace {

[[noreturn]] void Refuse(const TSkinTableRow& ARow, std::u16string_view ACause) {
  throw EConvertError(Format(u"Line %d of the skin table (%s): %s", {ARow.Line, ARow.ID, UnicodeString(ACause)}));
}

// A misspelt flag would otherwise go unnoticed, since Flag() answers an unknown name with an empty
// text.
void CheckFlags(const TSkinTableRow& ARow, std::initializer_list<std::u16string_view> AKnown) {
  for (const auto& [name, value] : ARow.Flags)
    if (std::find(AKnown.begin(), AKnown.end(), name) == AKnown.end())
      Refuse(ARow, Format(u"a %s takes no flag \"%s\".", {ARow.ClassName, name}));
}

TAlphaColor ParseColor(const TSkinTableRow& ARow, std::u16string_view AText) {
  TAlphaColor color{};
  if (!IdentToAlphaColor(AText, color)) Refuse(ARow, Format(u"\"%s\" is no colour.", {UnicodeString(AText)}));
  return color;
}

int32_t ParseInteger(const TSkinTableRow& ARow, std::u16string_view AText) {
  int32_t value = 0;
  if (!TryStrToInt(AText, value)) Refuse(ARow, Format(u"\"%s\" is no number.", {UnicodeString(AText)}));
  return value;
}

TFontStyles ParseFontStyles(const TSkinTableRow& ARow, std::u16string_view AText) {
  TFontStyles styles;
  size_t start = 0;
  // The bound is inclusive so that the name after the last comma is looked up even when it is
  // empty. For "a,b" start runs 0, 2, 4 and the loop ends as 4 passes the length of 3.
  while (start <= AText.size()) {
    const size_t comma = std::min(AText.find(u',', start), AText.size());
    const std::u16string_view name = AText.substr(start, comma - start);
    const int64_t style = GetEnumValue(TypeInfo<TFontStyle>(), name);
    if (style < 0) Refuse(ARow, Format(u"\"%s\" is no font style.", {UnicodeString(name)}));
    styles.Include(static_cast<TFontStyle>(style));
    start = comma + 1;
  }
  return styles;
}

// Only a row that links has no value of its own; "-" leaves the value empty.
bool HasOwnValue(const TSkinTableRow& ARow) { return !ARow.IsLink() && ARow.Value != u"-"; }

}  // namespace

void ApplySkinRow(TZRLResource* AResource, const TSkinTableRow& ARow, bool ADark) {
  // The link is set before the class is looked at, so a linked row can still carry flags, such as
  // a font with a master and a height of its own.
  if (ARow.IsLink()) AResource->SetID(UnicodeString(ARow.MasterID()));
  if (auto* color = dynamic_cast<TZRLResourceColor*>(AResource)) {
    CheckFlags(ARow, {});
    if (HasOwnValue(ARow)) color->SetValue(ParseColor(ARow, ARow.Value));
  } else if (auto* font = dynamic_cast<TZRLResourceFont*>(AResource)) {
    CheckFlags(ARow, {u"height", u"color", u"style"});
    if (HasOwnValue(ARow)) Refuse(ARow, u"a font's value is a link or \"-\".");
    if (const UnicodeString height = ARow.Flag(u"height"); !height.empty()) font->SetHeight(ParseInteger(ARow, height));
    if (const UnicodeString text = ARow.Flag(u"color"); !text.empty()) font->SetColor(ParseColor(ARow, text));
    if (const UnicodeString style = ARow.Flag(u"style"); !style.empty()) font->SetStyle(ParseFontStyles(ARow, style));
  } else if (auto* margins = dynamic_cast<TZRLResourceMargins*>(AResource)) {
    CheckFlags(ARow, {});
    TRect value;
    if (HasOwnValue(ARow)) {
      if (!TryParseMargins(ARow.Value, value)) Refuse(ARow, Format(u"\"%s\" are no margins.", {ARow.Value}));
      margins->SetValue(value);
    }
  } else if (auto* integer = dynamic_cast<TZRLResourceInteger*>(AResource)) {
    CheckFlags(ARow, {});
    if (HasOwnValue(ARow)) integer->SetValue(ParseInteger(ARow, ARow.Value));
  } else if (auto* texture = dynamic_cast<TZRLResourceTexture*>(AResource)) {
    CheckFlags(ARow, {u"frames", u"margins", u"content", u"layout", u"dpi", u"scalable", u"marks"});
    if (HasOwnValue(ARow)) {
      // The set stays owned here and is freed at the end of the block; the texture is only lent
      // it.
      TOwned<TZRLSkinImageSet> pictures = DrawSkinTexture(ParseTextureShape(ARow), ADark);
      texture->Assign(pictures.get());
    }
    // Read outside the block above, so it also applies to a texture that links or has no picture
    // of its own.
    if (const UnicodeString scalable = ARow.Flag(u"scalable"); !scalable.empty()) {
      const int64_t value = GetEnumValue(TypeInfo<TZRLBoolean>(), scalable);
      if (value < 0) Refuse(ARow, Format(u"\"%s\" is no Default, False or True.", {scalable}));
      texture->SetScalable(static_cast<TZRLBoolean>(value));
    }
  } else {
    Refuse(ARow, Format(u"a %s is no resource the skins hold.", {ARow.ClassName}));
  }
}

void AddSkinItems(TZRLCustomResourceCollection* ACollection, const std::vector<TSkinTableRow>& ARows, bool ADark) {
  TZRLResourceCollectionItems* items = ACollection->Items();
  // The guard holds the update open until the function is left, by an exception too.
  const auto update = UpdateGuard(*items);
  for (const TSkinTableRow& row : ARows) {
    // Items are added one by one, not by ID: a table may give an ID twice.
    auto* item = static_cast<TZRLResourceCollectionItem*>(static_cast<TCollection*>(items)->Add());
    try {
      // The class has to be set before ApplySkinRow, which picks its branch by the type of the
      // resource the item holds.
      item->SetResourceClassName(row.ClassName);
    } catch (const EInvalidCast& error) {
      // The error is raised anew so that it names the table's line.
      Refuse(row, error.Message());
    }
    // This is the item's own ID; the one ApplySkinRow sets on the resource names the master it
    // links to.
    item->SetID(row.ID);
    ApplySkinRow(item->Resource(), row, ADark);
  }
}

TBytes SaveSkin(const std::vector<TSkinTableRow>& ARows, bool ADark) {
  TOwned<TZRLRootResourceCollectionImpl> collection = MakeOwned<TZRLRootResourceCollectionImpl>(nullptr);
  AddSkinItems(collection.get(), ARows, ADark);
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>();
  collection->SaveToStream(stream.get());
  TBytes bytes = stream->Bytes();
  // Bytes beyond the stream's size are not part of the skin and are cut off.
  bytes.resize(static_cast<size_t>(stream->Size()));
  return bytes;
}
