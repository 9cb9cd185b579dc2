#pragma once
// The built-in light and dark skins: their tables applied to the items of a resource collection,
// and the collection's stream as the program embeds it.

#include <string_view>
#include <vector>

#include "Platform/System/Types.h"
#include "ZRL/UI/ZRL.UI.Resources.h"
#include "ui/SkinTable.h"

class TZRLCustomResourceCollection;

// Gives AResource (of the row's class) what the row says: the ID it links to, its own value and
// the flags of its class. Raises EConvertError naming the row's line for a value or flag the class
// cannot take.
void ApplySkinRow(TZRLResource* AResource, const TSkinTableRow& ARow, bool ADark);

// One item per row, in table order, added to ACollection's items in one update. An ID given twice
// makes two items: the later one owns the ID.
void AddSkinItems(TZRLCustomResourceCollection* ACollection, const std::vector<TSkinTableRow>& ARows, bool ADark);

// The stream of a collection of the root's class holding the rows' items. The collection is one of
// its own, never the root, which would look for the skins being made.
TBytes SaveSkin(const std::vector<TSkinTableRow>& ARows, bool ADark);
