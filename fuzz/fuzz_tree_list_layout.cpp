// A tree list's column layout read from any bytes, as the settings file may hold them: the first
// byte picks the number of columns (0, 1, 7 or 300) and whether the user may reorder and hide
// columns; the rest is the layout. Whatever it holds, the columns stay a consistent set: every column
// once in the drawing order, the sort order naming each at most once with a direction of the three,
// widths of at least 2, and nothing read past the stream. A layout saved from the result reads back
// to the same columns wherever positions fit in a byte.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Support/FakeTreeList.h"

namespace {
constexpr int32_t kColumnCounts[] = {0, 1, 7, 300};

struct TColumnsState {
  std::vector<int32_t> Drawing;  // collection indexes in drawing order
  std::vector<std::pair<int32_t, TZRLSortDirection>> Sorting;
  std::vector<std::pair<bool, int32_t>> Columns;  // visibility and width

  bool operator==(const TColumnsState&) const = default;
};

TColumnsState StateOf(TFakeTreeList* ATree) {
  TZRLTreeListColumns* columns = ATree->Columns();
  TColumnsState state;
  for (int32_t i = 0; i < columns->Count(); ++i) {
    state.Drawing.push_back(columns->GetDrawingItem(i)->Index());
    state.Columns.emplace_back(columns->GetItem(i)->Visible(), columns->GetItem(i)->Width());
  }
  for (int32_t i = 0; i < ATree->SortBy()->Count(); ++i) {
    TZRLTreeListColumn* column = ATree->SortBy()->GetItem(i);
    state.Sorting.emplace_back(column->Index(), column->SortDirection());
  }
  return state;
}

void CheckConsistent(TFakeTreeList* ATree) {
  TZRLTreeListColumns* columns = ATree->Columns();
  const int32_t count = columns->Count();
  Check(columns->DrawingItems()->Count() == count);
  std::vector<bool> drawn(static_cast<size_t>(count)), sorted(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = columns->GetDrawingItem(i)->Index();
    Check(index >= 0 && index < count && !drawn[static_cast<size_t>(index)]);
    drawn[static_cast<size_t>(index)] = true;
    Check(columns->GetItem(i)->Width() >= 2);
    Check(columns->GetItem(i)->SortDirection() <= sdDescending);
  }
  for (int32_t i = 0; i < ATree->SortBy()->Count(); ++i) {
    const int32_t index = ATree->SortBy()->GetItem(i)->Index();
    Check(index >= 0 && index < count && !sorted[static_cast<size_t>(index)]);
    sorted[static_cast<size_t>(index)] = true;
  }
  Check(ATree->UpdateDepth == 0);
}

TOwned<TFakeTreeList> MakeTree(int32_t AColumnCount, bool AOrder, bool AVisibility) {
  TOwned<TFakeTreeList> tree = MakeOwned<TFakeTreeList>();
  tree->Recording = false;
  tree->CanCustomizeOrder = AOrder;
  tree->CanCustomizeVisibility = AVisibility;
  for (int32_t i = 0; i < AColumnCount; ++i) tree->Columns()->Add(u"c" + IntToStr(i));
  tree->Columns();
  return tree;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const uint8_t settings = AData[0];
  const int32_t count = kColumnCounts[settings & 3];
  const bool order = (settings & 4) != 0;
  const bool visibility = (settings & 8) != 0;

  TOwned<TFakeTreeList> tree = MakeTree(count, order, visibility);
  TMemoryStream stream;
  if (ASize > 1) stream.WriteBuffer(AData + 1, static_cast<int64_t>(ASize - 1));
  stream.SetPosition(0);
  tree->Columns()->ConfigLoad(&stream);
  Check(stream.Position() <= stream.Size());
  Check(stream.Position() <= int64_t{7} * count);
  CheckConsistent(tree.get());

  // Saved and read back into columns as new, the layout gives the same columns.
  if (order && visibility && count <= 256) {
    TMemoryStream saved;
    tree->Columns()->ConfigSave(&saved);
    Check(saved.Size() == int64_t{7} * count);
    saved.SetPosition(0);
    TOwned<TFakeTreeList> copy = MakeTree(count, true, true);
    copy->Columns()->ConfigLoad(&saved);
    CheckConsistent(copy.get());
    Check(StateOf(copy.get()) == StateOf(tree.get()));
  }
  return 0;
}
