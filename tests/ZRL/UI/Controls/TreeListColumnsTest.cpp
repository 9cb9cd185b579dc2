// The tree list's columns, their drawing order and saved layout, and the groups, against a fake
// engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/FakeTreeList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

namespace {

// Tests the columns, sort list and groups of a tree list whose fake engine records each reported
// change as a number in Changes. A test builds columns with MakeColumns, which empties the
// records, changes them through their setters or by loading a layout, and then compares the
// Summary text and the records with what it expects. Saved and Load carry the layout through
// memory streams as raw bytes. The helpers all work on whichever tree FTree holds, so a test may
// replace or swap that tree midway. The constants are compared with whole records, so a record
// combining two of them would match neither.
constexpr uint64_t kLayout = 4;
constexpr uint64_t kStructure = 8;
constexpr uint64_t kSorting = 64;

using TBytesList = std::vector<uint8_t>;

class TreeListColumns : public ::testing::Test {
 protected:
  // Every update the engine began must have been ended by now, whatever path the test took. Only
  // the tree held in FTree at this moment is checked.
  void TearDown() override { EXPECT_EQ(FTree->UpdateDepth, 0); }

  // Columns "c0" .. "c<n-1>".
  TZRLTreeListColumns* MakeColumns(int32_t ACount) {
    TZRLTreeListColumns* columns = FTree->Columns();
    for (int32_t i = 0; i < ACount; ++i) columns->Add(u"c" + IntToStr(i));
    // Adding columns may leave records of its own; clearing them lets a test compare Changes with
    // just what it did itself.
    FTree->ClearRecords();
    return columns;
  }
  // Takes the place in the collection, not in the drawing order. The two differ as soon as a draw
  // index is changed.
  TZRLTreeListColumn* Column(int32_t AIndex) { return FTree->Columns()->GetItem(AIndex); }

  // "draw c1,c2,c0 | sort c1+,c2- | shown 1,0,1 | width 100,300,4464"
  std::string Summary() {
    // The draw part lists captions in drawing order and the sort part in sort order, while shown
    // and width follow the collection. With c0 drawn last, the first width is still that of c0.
    TZRLTreeListColumns* columns = FTree->Columns();
    std::string draw, sort, shown, width;
    for (int32_t i = 0; i < columns->Count(); ++i) {
      const char* comma = i > 0 ? "," : "";
      draw += comma + UTF8Encode(columns->GetDrawingItem(i)->Caption());
      shown += comma + std::string(Column(i)->Visible() ? "1" : "0");
      width += comma + std::to_string(Column(i)->Width());
    }
    for (int32_t i = 0; i < FTree->SortBy()->Count(); ++i) {
      TZRLTreeListColumn* column = FTree->SortBy()->GetItem(i);
      // A column can be in the sort list without a direction of its own; it then shows as "=". An
      // empty list leaves two spaces after "sort", which the expected texts repeat.
      const TZRLSortDirection direction = column->SortDirection();
      sort += (i > 0 ? "," : "") + UTF8Encode(column->Caption()) +
              (direction == sdAscending ? "+" : direction == sdDescending ? "-" : "=");
    }
    return "draw " + draw + " | sort " + sort + " | shown " + shown + " | width " + width;
  }

  static TBytesList Saved(TZRLTreeListColumns* AColumns) {
    TMemoryStream stream;
    AColumns->ConfigSave(&stream);
    // The memory belongs to the stream, so the bytes are copied into the result before the stream
    // goes out of scope.
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return TBytesList(bytes, bytes + stream.Size());
  }
  static void Load(TZRLTreeListColumns* AColumns, const TBytesList& ABytes) {
    TMemoryStream stream;
    if (!ABytes.empty()) stream.WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
    // Writing leaves the position at the end; without going back the load would find no bytes.
    stream.SetPosition(0);
    AColumns->ConfigLoad(&stream);
    // Three columns take at most 21 bytes: of 28 given, 7 stay unread. A stream of 10 bytes is
    // read to its end, though its last three bytes do not make a record and change nothing.
    EXPECT_EQ(stream.Position(), std::min<int64_t>(stream.Size(), 7 * AColumns->Count()))
        << "nothing is read beyond the records the columns take";
  }

  TOwned<TFakeTreeList> FTree = MakeOwned<TFakeTreeList>();
};

// ---- The saved layout ------------------------------------------------------------------------------

TEST_F(TreeListColumns, TheLayoutIsSevenLittleEndianBytesAColumn) {
  TZRLTreeListColumns* columns = MakeColumns(3);
  // Moving c0 to the end pulls the others forward, which makes the drawing order differ from the
  // order in which the records are written.
  Column(0)->SetDrawIndex(2);  // drawing order c1, c2, c0
  Column(1)->SetVisible(false);
  Column(1)->SetWidth(300);
  Column(1)->SetSortDirection(sdAscending);
  Column(2)->SetWidth(70000);  // only the low 16 bits are saved
  Column(2)->SetSortDirection(sdDescending);
  FTree->SortBy()->Add(Column(1));
  FTree->SortBy()->Add(Column(2));
  const std::string before = Summary();
  EXPECT_EQ(before, "draw c1,c2,c0 | sort c1+,c2- | shown 1,0,1 | width 100,300,70000");

  // One record per column in collection order: draw index, sort direction (0xFF for none), sort
  // place in two bytes (0xFFFF when not sorting), visibility, and width in two bytes. For c2 the
  // width 70000 is 0x11170; its low 16 bits are 0x1170, which reads back as 4464.
  const TBytesList golden = {
      0x02, 0xFF, 0xFF, 0xFF, 0x01, 0x64, 0x00,  // c0: third, no sort, shown, 100
      0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x01,  // c1: first, ascending, sorts first, hidden, 300
      0x01, 0x01, 0x01, 0x00, 0x01, 0x70, 0x11,  // c2: second, descending, sorts second, shown, 0x11170
  };
  EXPECT_EQ(Saved(columns), golden);

  TOwned<TFakeTreeList> other = MakeOwned<TFakeTreeList>();
  // The helpers go through FTree, so the swap makes them build and describe the fresh tree, which
  // has none of the settings made above.
  std::swap(FTree, other);
  Load(MakeColumns(3), golden);
  EXPECT_EQ(Summary(), "draw c1,c2,c0 | sort c1+,c2- | shown 1,0,1 | width 100,300,4464");
  // The sorting is the last thing a load reports.
  EXPECT_EQ(FTree->Changes.back(), kSorting);
  std::swap(FTree, other);
}

TEST_F(TreeListColumns, ALayoutRoundTripsThroughTheSettingsFile) {
  TZRLTreeListColumns* columns = MakeColumns(2);
  Column(1)->SetDrawIndex(0);
  Column(0)->SetWidth(255);
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  columns->ConfigSave(ini.get(), u"Panels", u"Structure.ColumnsData");
  // The setting is the same 14 bytes as hexadecimal digits without separators. The first seven say
  // that c0 is drawn second with width 255 (FF00), the rest that c1 is drawn first with width 100
  // (6400).
  EXPECT_EQ(ini->ReadString(u"Panels", u"Structure.ColumnsData", u""), u"01FFFFFF01FF0000FFFFFF016400");

  // Order, width and sorting are all moved away from the saved state, so that the load further
  // down has something to restore.
  Column(1)->SetDrawIndex(1);
  Column(0)->SetWidth(10);
  FTree->SortBy()->Add(Column(0));
  // A missing key is not the same as an empty layout: here c0 stays in the sort list, whereas
  // loading an empty stream clears the sorting.
  columns->ConfigLoad(ini.get(), u"Panels", u"Missing.ColumnsData");
  EXPECT_EQ(Summary(), "draw c0,c1 | sort c0= | shown 1,1 | width 10,100") << "a missing key changes nothing";
  columns->ConfigLoad(ini.get(), u"Panels", u"Structure.ColumnsData");
  EXPECT_EQ(Summary(), "draw c1,c0 | sort  | shown 1,1 | width 255,100");

  // ZZ are not hexadecimal digits, and even the bytes before them are fewer than the seven of a
  // record.
  ini->WriteString(u"Panels", u"Garbled.ColumnsData", u"01FFZZ");
  columns->ConfigLoad(ini.get(), u"Panels", u"Garbled.ColumnsData");
  EXPECT_EQ(Summary(), "draw c1,c0 | sort  | shown 1,1 | width 255,100");
}

// Places count only as an unbroken run from 0. If c0 asks for sort place 2 and c1 for place 0,
// nobody holds place 1, so only c1 sorts. Likewise a lone record asking for draw index 2 moves
// nothing, yet its visibility, width and sorting still apply.
TEST_F(TreeListColumns, LoadingAppliesWhatIsValidAndLeavesTheRest) {
  // Each case starts from three columns in order, c0 sorting ascending, all shown, width 100.
  const struct {
    const char* Case;
    // Copied to CanCustomizeOrder and CanCustomizeVisibility before loading. With both off, widths
    // are still taken from the layout: 1 is raised to the minimum of 2, and 0xFFFF gives 65535.
    bool Order, Visibility;
    TBytesList Bytes;
    const char* Expected;
  } cases[] = {
      {"an empty stream", true, true, {}, "draw c0,c1,c2 | sort  | shown 1,1,1 | width 100,100,100"},
      {"fewer records: the order needs every slot before it", true, true,
       {0x02, 0x01, 0x00, 0x00, 0x00, 0x32, 0x00},
       "draw c0,c1,c2 | sort c0- | shown 0,1,1 | width 50,100,100"},
      {"a short last record is not read", true, true,
       {0x01, 0xFF, 0xFF, 0xFF, 0x01, 0x0A, 0x00, 0x00, 0xFF, 0xFF},
       "draw c0,c1,c2 | sort  | shown 1,1,1 | width 10,100,100"},
      {"a full layout, and more records than columns", true, true,
       {0x02, 0x00, 0x02, 0x00, 0x01, 0x64, 0x00,  //
        0x01, 0x01, 0x01, 0x00, 0x00, 0x64, 0x00,  //
        0x00, 0x00, 0x00, 0x00, 0x01, 0x64, 0x00,  //
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       "draw c2,c1,c0 | sort c2+,c1-,c0+ | shown 1,0,1 | width 100,100,100"},
      {"positions outside the columns", true, true,
       {0x07, 0x00, 0x05, 0x00, 0x01, 0x64, 0x00,  //
        0xFF, 0x00, 0x00, 0x80, 0x01, 0x64, 0x00},
       "draw c0,c1,c2 | sort  | shown 1,1,1 | width 100,100,100"},
      {"sort slots 0 and 2: only the first", true, true,
       {0x00, 0x01, 0x02, 0x00, 0x01, 0x64, 0x00,  //
        0x01, 0x00, 0x00, 0x00, 0x01, 0x64, 0x00},
       "draw c0,c1,c2 | sort c1+ | shown 1,1,1 | width 100,100,100"},
      {"direction bytes no layout writes read as ascending", true, true,
       {0x00, 0x02, 0x00, 0x00, 0x01, 0x64, 0x00,  //
        0x01, 0xC8, 0x01, 0x00, 0x01, 0x64, 0x00},
       "draw c0,c1,c2 | sort c0+,c1+ | shown 1,1,1 | width 100,100,100"},
      {"customization off: order and visibility stay", false, false,
       {0x02, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00,  //
        0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,  //
        0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x64, 0x00},
       "draw c0,c1,c2 | sort  | shown 1,1,1 | width 2,65535,100"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Case);
    FTree = MakeOwned<TFakeTreeList>();
    FTree->CanCustomizeOrder = test.Order;
    FTree->CanCustomizeVisibility = test.Visibility;
    TZRLTreeListColumns* columns = MakeColumns(3);
    // The sorting set here must be replaced by every load, so an expected text with an empty sort
    // part proves that the old one was dropped.
    Column(0)->SetSortDirection(sdAscending);
    FTree->SortBy()->Add(Column(0));
    Load(columns, test.Bytes);
    EXPECT_EQ(Summary(), test.Expected);
    // Checked in each round because the next one replaces the tree, and TearDown would see only
    // the last.
    EXPECT_EQ(FTree->UpdateDepth, 0);
  }
}

TEST_F(TreeListColumns, WidthsAreKeptWhereTheColumnCannotBeResized) {
  TZRLTreeListColumns* columns = MakeColumns(2);
  Column(0)->SetCanResize(false);
  Column(1)->SetAutoBestFit(true);
  // Both records ask for width 16. Neither column takes it, the first because it cannot be resized
  // and the second because its width is fitted.
  Load(columns, {0x00, 0xFF, 0xFF, 0xFF, 0x01, 0x10, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x01, 0x10, 0x00});
  EXPECT_EQ(Summary(), "draw c0,c1 | sort  | shown 1,1 | width 100,100");
  // Setting a width turns best fit off, so the load must not go through with it for this column.
  EXPECT_TRUE(Column(1)->AutoBestFit());
}

TEST_F(TreeListColumns, LayoutsOfMoreThan256ColumnsKeepTheLowBitsOfTheirPlaces) {
  TZRLTreeListColumns* columns = MakeColumns(300);
  const TBytesList saved = Saved(columns);
  ASSERT_EQ(saved.size(), 2100u);
  // A draw index has one byte, so 299 is saved as 43, the same as for column 43.
  EXPECT_EQ(saved[299 * 7], 299 & 0xFF);
  // Loading it back places the columns whose places wrapped first; nothing is read out of bounds.
  Load(columns, saved);
  // Columns 256 to 299 claim places 0 to 43 again, and the later record wins. Columns 44 to 255
  // keep their places, and the displaced columns 0 to 43 follow at 256 to 299, so column 43 ends
  // up last.
  EXPECT_EQ(columns->GetDrawingItem(0), Column(256));
  EXPECT_EQ(columns->GetDrawingItem(44), Column(44));
  EXPECT_EQ(columns->GetDrawingItem(299), Column(43));
  EXPECT_EQ(columns->DrawingItems()->Count(), 300);
}

// ---- Columns ---------------------------------------------------------------------------------------

TEST_F(TreeListColumns, WidthBestFitAndResizingTurnEachOtherOff) {
  MakeColumns(2);
  TZRLTreeListColumn* column = Column(0);
  // Widths below 2 are raised to 2.
  column->SetWidth(1);
  EXPECT_EQ(column->Width(), 2);
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kLayout});

  FTree->ClearRecords();
  column->SetAutoBestFit(true);
  EXPECT_FALSE(column->CanResize());
  // The fake tree supplies the fitted width, 60 until BestFit is changed below. The two records
  // are one for turning best fit on and one for the new width.
  column->ApplyBestFit();
  EXPECT_EQ(column->Width(), 60);
  EXPECT_TRUE(column->AutoBestFit()) << "fitting keeps it";
  EXPECT_EQ(FTree->Changes, (std::vector<uint64_t>{kLayout, kLayout}));
  column->SetAutoBestFit(false);
  EXPECT_EQ(FTree->Changes.size(), 2u) << "turning it off tells nobody";

  column->SetAutoBestFit(true);
  // CanResize already reads false while best fit is on, so the value does not change here; the
  // write alone must switch best fit off.
  column->SetCanResize(false);
  EXPECT_FALSE(column->AutoBestFit()) << "writing CanResize turns it off";
  column->SetAutoBestFit(true);
  column->SetWidth(80);
  EXPECT_FALSE(column->AutoBestFit());

  // The smaller fitted width would show if it were applied to a column that is neither resizable
  // nor fitted; that column has to stay at 80.
  FTree->BestFit = 30;
  column->SetCanResize(false);
  column->ApplyBestFit();
  EXPECT_EQ(column->Width(), 80) << "neither resizable nor fitted";
  Column(1)->SetAutoBestFit(true);
  FTree->Columns()->ApplyBestFit(true);
  EXPECT_EQ(Column(1)->Width(), 30);
}

TEST_F(TreeListColumns, PublishedPropertiesAreStoredOnlyWhereTheyDiffer) {
  MakeColumns(2);
  TZRLTreeListColumn* column = Column(0);
  const auto stored = [&](const char16_t* AName) { return IsStoredProp(column, GetPropInfo(column, AName)); };
  EXPECT_FALSE(stored(u"Width"));
  EXPECT_FALSE(stored(u"CanResize"));
  EXPECT_FALSE(stored(u"DrawIndex"));
  column->SetWidth(120);
  column->SetCanResize(false);
  column->SetDrawIndex(1);
  EXPECT_TRUE(stored(u"Width"));
  EXPECT_TRUE(stored(u"CanResize"));
  EXPECT_TRUE(stored(u"DrawIndex"));
  // Width is still 120 and CanResize still reads false, but both now follow from best fit and need
  // not be stored.
  column->SetAutoBestFit(true);
  EXPECT_FALSE(stored(u"Width")) << "a fitted width is not stored";
  EXPECT_FALSE(stored(u"CanResize"));
}

TEST_F(TreeListColumns, HidingASortingColumnTakesItOutOfTheSortOrder) {
  MakeColumns(2);
  FTree->SortBy()->Add(Column(0));
  Column(0)->SetVisible(false);
  EXPECT_EQ(Column(0)->SortByIndex(), -1);
  // Nothing was cleared since MakeColumns, so the two records cover adding the sort column as well
  // as hiding it.
  EXPECT_EQ(FTree->Changes, (std::vector<uint64_t>{kSorting, kStructure}));
  FTree->ClearRecords();
  Column(0)->SetVisible(true);
  EXPECT_EQ(Column(0)->SortByIndex(), -1) << "showing it again does not sort by it";
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kStructure});
  EXPECT_EQ(FTree->Columns()->VisibleCount(), 2);
}

TEST_F(TreeListColumns, AColumnThatGoesLeavesEveryList) {
  TZRLTreeListColumns* columns = MakeColumns(3);
  // A column can go through the collection or by being freed directly, and both ways must clean up
  // alike. Three columns become two and then one, so index 1 is valid in both rounds.
  for (bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "Delete" : "Free");
    TZRLTreeListColumn* column = Column(1);
    FTree->SortBy()->Add(column);
    FTree->GroupBy()->Add(column);
    // The weak reference tells whether the column was really destroyed without touching freed
    // memory.
    TZRLWeak<TZRLTreeListColumn> weak = column;
    if (deleted)
      columns->Delete(1);
    else
      Free(column);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(FTree->SortBy()->Count(), 0);
    EXPECT_EQ(FTree->GroupBy()->Count(), 0);
    EXPECT_EQ(columns->DrawingItems()->Count(), columns->Count());
    EXPECT_EQ(FTree->Changes.back(), kStructure);
  }
  EXPECT_EQ(columns->Count(), 1);
}

TEST_F(TreeListColumns, TheDrawingOrderIsClampedAndLinksTheColumns) {
  TZRLTreeListColumns* columns = MakeColumns(3);
  // 99 is clamped to the last place, giving c1,c2,c0; then -4 is clamped to 0 for c2, giving
  // c2,c1,c0.
  Column(0)->SetDrawIndex(99);
  EXPECT_EQ(Column(0)->DrawIndex(), 2);
  Column(2)->SetDrawIndex(-4);
  EXPECT_EQ(Summary(), "draw c2,c1,c0 | sort  | shown 1,1,1 | width 100,100,100");
  // Siblings follow the drawing order: c1 stands between c2 and c0 there, although c0 comes before
  // it in the collection.
  EXPECT_EQ(Column(1)->NextSibling(), Column(0));
  EXPECT_EQ(Column(1)->PrevSibling(), Column(2));
  EXPECT_EQ(Column(2)->PrevSibling(), nullptr);
  EXPECT_EQ(FTree->Changes, (std::vector<uint64_t>{kStructure, kStructure}));
  FTree->ClearRecords();
  Column(0)->SetIndex(2);  // the collection order moves, the drawing order stays
  // First goes by the collection, now c1,c2,c0, while c2 is still drawn first.
  EXPECT_EQ(UTF8Encode(columns->First()->Caption()), "c1");
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kStructure});
  EXPECT_TRUE(columns->IsValid(Column(0)));
  EXPECT_FALSE(columns->IsValid(nullptr));
}

TEST_F(TreeListColumns, ColumnsAreFoundIgnoringCaseAndLocalizedByTheirIndex) {
  TZRLTreeListColumns* columns = MakeColumns(0);
  columns->Add(u"Name");
  columns->Add(u"Gr\u00F6\u00DFe");
  // Case is ignored beyond ASCII too, so the capital and the small o with diaeresis match.
  EXPECT_EQ(columns->FindByCaption(u"GR\u00D6\u00DFE"), Column(1));
  EXPECT_EQ(columns->FindByCaption(u"Size"), nullptr);

  const auto load = [](const char* AText) {
    TBytesStream stream(TBytes(AText, AText + std::strlen(AText)));
    zrLocalization()->LoadFromStream(&stream);
  };
  // Loading an empty text when the scope ends, even after a failure, keeps these strings from
  // reaching other tests.
  const TScopeExit unload([&] { load(""); });
  // The key holds the column's index. There is no c[0], so the first column keeps its caption.
  load("[Tree]\nc[1]=Size\n");
  FTree->ClearRecords();
  columns->Localize(u"Tree");
  EXPECT_EQ(Column(0)->Caption(), u"Name");
  EXPECT_EQ(Column(1)->Caption(), u"Size");
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{1});
}

TEST_F(TreeListColumns, AssignCopiesTheSettingsButNotThePlaceOrTheSort) {
  MakeColumns(2);
  TZRLTreeListColumn* source = Column(0);
  source->SetCaption(u"Source");
  source->SetWidth(42);
  source->SetVisible(false);
  source->SetTextAlign(taRightJustify);
  source->SetCompareMode(tlcmInteger);
  source->SetTag(9);
  source->SetSortDirection(sdDescending);
  // Moves the source to place 1 and the target to place 0, so a copied draw index would show.
  source->SetDrawIndex(1);
  FTree->ClearRecords();
  Column(1)->Assign(source);
  TZRLTreeListColumn* target = FTree->Columns()->GetItem(1);
  EXPECT_EQ(target->Caption(), u"Source");
  EXPECT_EQ(target->Width(), 42);
  EXPECT_FALSE(target->Visible());
  EXPECT_EQ(target->TextAlign(), taRightJustify);
  EXPECT_EQ(target->CompareMode(), tlcmInteger);
  EXPECT_EQ(target->Tag(), 0);
  EXPECT_EQ(target->SortDirection(), sdDefault);
  EXPECT_EQ(target->DrawIndex(), 0);
  // Several settings change in one Assign, but only one record may come of it.
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kStructure});
}

// ---- Groups ----------------------------------------------------------------------------------------

class TreeListGroups : public TreeListColumns {
 protected:
  // Adds a node with a single caption directly below the root.
  TZRLTreeListNode* Node(std::u16string_view ACaption) { return FTree->Root()->AddChild({ACaption}); }
};

TEST_F(TreeListGroups, AddFindsTheGroupOfACaptionCaseSensitively) {
  TZRLTreeListGroups* groups = FTree->Groups();
  TZRLTreeListGroup* a = groups->Add(u"a");
  // Adding an existing caption returns the group already there, so callers need not look it up
  // first. Unlike the search for columns, upper and lower case make different groups.
  EXPECT_EQ(groups->Add(u"a"), a);
  TZRLTreeListGroup* upper = groups->Add(u"A");
  EXPECT_NE(upper, a);
  EXPECT_EQ(groups->Find(u"A"), upper);
  EXPECT_EQ(groups->Count(), 2);
  EXPECT_EQ(upper->Index(), 1);
  EXPECT_EQ(a->NextSibling(), upper);
}

TEST_F(TreeListGroups, ValidateFreesTheGroupsWithoutNodes) {
  TZRLTreeListGroups* groups = FTree->Groups();
  TZRLTreeListGroup* kept = groups->Add(u"kept");
  TZRLTreeListGroup* empty = groups->Add(u"empty");
  Node(u"n")->SetGroup(kept);
  groups->Validate();
  // The group is already freed; its pointer is only compared, not followed.
  EXPECT_EQ(FTree->RemovedGroups, std::vector<TZRLTreeListGroup*>{empty});
  EXPECT_EQ(groups->Find(u"empty"), nullptr);
  EXPECT_EQ(groups->Count(), 1);

  // A group that goes while nodes are listed under it lets them go first.
  TZRLTreeListNode* node = kept->Links()->First();
  // The node is fetched beforehand, since the group's links go with it. The node itself stays and
  // can join another group.
  groups->Delete(0);
  EXPECT_EQ(node->Group(), nullptr);
  node->SetGroup(groups->Add(u"again"));
  EXPECT_EQ(node->Group()->Links()->Count(), 1);
}

TEST_F(TreeListGroups, SortByNodeIndexPutsGroupsWithoutNodesLast) {
  TZRLTreeListGroups* groups = FTree->Groups();
  TZRLTreeListNode* first = Node(u"first");
  TZRLTreeListNode* second = Node(u"second");
  TZRLTreeListGroup* none = groups->Add(u"none");
  TZRLTreeListGroup* late = groups->Add(u"late");
  TZRLTreeListGroup* early = groups->Add(u"early");
  second->SetGroup(late);
  first->SetGroup(early);
  // The groups were added in the order none, late, early. Their nodes have the indexes 0 for early
  // and 1 for late, which decides the new order.
  groups->SortByNodeIndex();
  EXPECT_EQ(groups->GetItem(0), early);
  EXPECT_EQ(groups->GetItem(1), late);
  EXPECT_EQ(groups->GetItem(2), none);
  // Clearing the links empties the groups but does not remove them; it is Validate that frees
  // empty ones.
  groups->ClearLinks();
  EXPECT_EQ(late->Links()->Count(), 0);
  EXPECT_EQ(groups->Count(), 3);
}

TEST_F(TreeListGroups, AGroupIsSelectedAndCheckedThroughItsNodes) {
  TZRLTreeListGroup* group = FTree->Groups()->Add(u"G");
  // No node is unselected, so an empty group counts as selected, although its check box is
  // unchecked.
  EXPECT_TRUE(group->Selected()) << "a group without nodes";
  EXPECT_EQ(group->CheckBoxState(), cbUnchecked);

  TZRLTreeListNode* a = Node(u"a");
  TZRLTreeListNode* b = Node(u"b");
  TZRLTreeListNode* a1 = a->AddChild({u"a1"});
  TZRLTreeListNode* b1 = b->AddChild({u"b1"});
  a->SetExpanded(true);
  a->SetGroup(group);
  b->SetGroup(group);
  // Selecting a group reaches its nodes and what is shown below them. Since b is collapsed, b1 is
  // left out and does not keep the group from counting as selected; a1 does count, as the next
  // steps show.
  group->SetSelected(true);
  EXPECT_TRUE(a1->Selected()) << "below an expanded node";
  EXPECT_FALSE(b1->Selected()) << "below a collapsed one";
  EXPECT_TRUE(group->Selected());
  a1->SetSelected(false);
  EXPECT_FALSE(group->Selected());

  Supports<IZRLCheckableObject>(group)->SetChecked(true);
  EXPECT_EQ(group->CheckBoxState(), cbChecked);
  b->SetChecked(false);
  EXPECT_EQ(group->CheckBoxState(), cbGrayed);
  // Grayed is a result of mixed nodes, not a state to apply: a stays checked and b unchecked.
  group->SetCheckBoxState(cbGrayed);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(Supports<IZRLTreeNodeLink>(group)->GetChild(), a);

  FTree->ClearRecords();
  FTree->Groups()->SetExpanded(false);
  EXPECT_FALSE(group->Expanded());
  EXPECT_EQ(FTree->Changes, std::vector<uint64_t>{kStructure});
}

}  // namespace
