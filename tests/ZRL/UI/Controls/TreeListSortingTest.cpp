// The tree list's sorting and grouping on the headless screen: the compare modes (and texts no mode
// expects), ties kept in their previous order over several sorts, the header cycle and the sorting
// modes, drag sorting dropping the order, levels never loaded, a sort by a handler; groups under
// shared headers in the order of their first nodes, their captions, empty groups going, the focus in
// a collapsed group; the parallel sort against the one-thread sort, threads only for levels large
// enough to pay for them, and comparisons that raise on either path or reach into the engine from a
// pool thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"
#include "Platform/System/WorkPool.h"
#include "Support/CaughtErrors.h"
#include "Support/ExpectRaises.h"
#include "TreeListEngineFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Sorter.h"

namespace {

class TreeListSorting : public TreeListEngineFixture {
 protected:
  void TearDown() override {
    SetProcessorCount(0);
    TreeListEngineFixture::TearDown();
  }

  // A tree list with the columns named, nodes added by AddRow.
  TZRLTreeListSubClass* MakeWithColumns(std::initializer_list<const char16_t*> ACaptions) {
    TZRLTreeListSubClass* engine = Make(400);
    for (const char16_t* caption : ACaptions) engine->Columns()->Add(caption);
    return engine;
  }
  TZRLTreeListNode* AddRow(std::initializer_list<std::u16string_view> AValues, TZRLTreeListNode* AParent = nullptr) {
    return (AParent ? AParent : Engine()->RootNode())->AddChild(AValues);
  }
  TZRLTreeListColumn* Column(int32_t AIndex) const { return Engine()->Columns()->GetItem(AIndex); }
  // The captions of a level (the top one by default), in order.
  std::string Level(TZRLTreeListNode* AParent = nullptr) {
    TZRLTreeListNode* parent = AParent ? AParent : Engine()->RootNode();
    std::string text;
    for (int32_t i = 0; parent->SubNodes() && i < parent->SubNodes()->Count(); ++i)
      text += (i > 0 ? "," : "") + UTF8Encode(parent->SubNodes()->GetItem(i)->Caption());
    return text;
  }
  std::string Groups() const {
    std::string text;
    for (int32_t i = 0; i < Engine()->GroupCount(); ++i)
      text += (i > 0 ? "," : "") + UTF8Encode(Engine()->GetGroup(i)->Caption());
    return text;
  }
};

// ---- Comparing ----------------------------------------------------------------------------------------

TEST(TreeListCompareModes, EachModeOrdersTwoTextsAsItReadsThem) {
  struct TCase {
    TZRLTreeListCompareMode Mode;
    std::u16string_view Left, Right;
    int32_t Expected;
  };
  const TCase cases[] = {
      {tlcmInteger, u"9", u"10", -1},
      {tlcmString, u"9", u"10", 1},
      {tlcmUndefined, u"9", u"10", 1},
      {tlcmSmart, u"9", u"10", -1},
      {tlcmSmart, u"Track 2", u"track 10", -1},
      {tlcmSmart, u"b", u"A", 1},
      {tlcmSmart, u"Mix", u"mix", 0},
      {tlcmString, u"b", u"B", -1},  // case counts: the locale puts lower case first
      {tlcmInteger, u"99999999999", u"5", 1},
      {tlcmInteger, u"-99999999999", u"-5", -1},
      {tlcmInteger, u"0x1F", u"$1f", 0},
      {tlcmInteger, u"12abc", u"12", 0},
  };
  for (const TCase& test : cases)
    EXPECT_EQ(test.Expected, zrTreeListCompareValues(test.Left, test.Right, test.Mode))
        << int(test.Mode) << ": " << UTF8Encode(test.Left) << " against " << UTF8Encode(test.Right);
}

TEST(TreeListCompareModes, AnIntegerIsReadLenientlyAndClampedTo32Bits) {
  const std::pair<std::u16string_view, int32_t> cases[] = {
      {u" -5", -5},           {u"$1F", 31},          {u"0x1F", 31},         {u"0X1f", 31},
      {u"-$10", -16},         {u"12abc", 12},        {u"", 0},              {u"abc", 0},
      {u"+7", 7},             {u"0x", 0},            {u"$", 0},             {u"- 5", 0},
      {u"2147483647", INT32_MAX}, {u"2147483648", INT32_MAX}, {u"-2147483648", INT32_MIN},
      {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN}, {u"$FFFFFFFFFF", INT32_MAX},
      {u"184467440737095516161844674407370955161", INT32_MAX},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(value, zrTreeListTextToInteger(text)) << UTF8Encode(text);
}

// Texts that come from file names and tags: none raises, and every mode answers each pair the
// opposite way round when the pair is turned round (what a sort relies on).
TEST(TreeListCompareModes, AnyTextComparesAndTurningThePairRoundTurnsTheAnswer) {
  const std::u16string texts[] = {
      u"",
      std::u16string(1, u'\xD800'),                // a lone surrogate
      std::u16string(u"a\0b", 3),                  // a NUL inside
      u"track 000000000000000000000000000000012",  // digits beyond any integer
      u"track 12",
      u"TRACK 12",
      u"\U0001F3B5 song",
      u"   ",
      u"-0x",
      u"\u00E9t\u00E9",
      u"e\u0301te\u0301",  // the same word, decomposed
  };
  for (TZRLTreeListCompareMode mode : {tlcmUndefined, tlcmString, tlcmInteger, tlcmSmart})
    for (const std::u16string& left : texts)
      for (const std::u16string& right : texts) {
        int32_t forward = 0, backward = 0;
        ASSERT_NO_THROW(forward = zrTreeListCompareValues(left, right, mode));
        ASSERT_NO_THROW(backward = zrTreeListCompareValues(right, left, mode));
        EXPECT_EQ(forward, -backward) << int(mode) << ": " << UTF8Encode(left) << " | " << UTF8Encode(right);
      }
}

TEST_F(TreeListSorting, DescendingTurnsAColumnsAnswerAndTiesGoByThePreviousPlace) {
  MakeWithColumns({u"Name"});
  TZRLTreeListNode* nine = AddRow({u"9"});
  TZRLTreeListNode* ten = AddRow({u"10"});
  TZRLTreeListNode* same = AddRow({u"9"});
  TZRLTreeListSubClassSorter* sorter = Engine()->Sorter();
  EXPECT_EQ(-1, sorter->CompareByColumn(nine, ten, sdAscending, tlcmSmart, 0));
  EXPECT_EQ(1, sorter->CompareByColumn(nine, ten, sdDescending, tlcmSmart, 0));
  EXPECT_EQ(-1, sorter->CompareByColumn(nine, ten, sdDefault, tlcmSmart, 0));
  // A column past the values compares empty texts.
  EXPECT_EQ(0, sorter->CompareByColumn(nine, ten, sdAscending, tlcmSmart, 5));
  Engine()->SortBy(Column(0), sdDescending, true);
  EXPECT_EQ("10,9,9", Level());
  EXPECT_LT(sorter->Compare(nine, same), 0) << "the tie goes by the previous place";
  EXPECT_GT(sorter->Compare(same, nine), 0);
}

// ---- Sorting ------------------------------------------------------------------------------------------

TEST_F(TreeListSorting, EqualNodesKeepTheirOrderOverSortsByDifferentColumns) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album", u"Track"});
  Column(2)->SetCompareMode(tlcmInteger);
  engine->BeginUpdate();
  AddRow({u"f", u"Blue", u"2"});
  AddRow({u"b", u"Red", u"1"});
  AddRow({u"e", u"Blue", u"1"});
  AddRow({u"a", u"Red", u"2"});
  AddRow({u"d", u"Blue", u"10"});
  AddRow({u"c", u"Red", u"1"});
  engine->EndUpdate();
  engine->SortBy(Column(1), sdAscending, true);
  EXPECT_EQ("f,e,d,b,a,c", Level());
  engine->SortBy(Column(2), sdAscending, true);
  EXPECT_EQ("e,b,c,f,a,d", Level());
  engine->SortBy(Column(1), sdDescending, true);
  EXPECT_EQ("b,c,a,e,f,d", Level());
  // Two keys: the album, then within an album the track.
  engine->SortBy(Column(1), sdAscending, true);
  engine->SortBy(Column(2), sdDescending, false);
  EXPECT_EQ("d,f,e,a,b,c", Level());
  EXPECT_EQ(0, Column(1)->SortByIndex());
  EXPECT_EQ(1, Column(2)->SortByIndex());
}

TEST_F(TreeListSorting, HeaderClicksSortAscendingThenDescendingThenStopWithOnSortReset) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album"});
  AddRow({u"b", u"2"});
  AddRow({u"c", u"1"});
  AddRow({u"a", u"3"});
  int32_t resets = 0, sortings = 0, sorteds = 0;
  engine->OnSortReset = TNotifyEvent::FromCallable([&](TObject*) { ++resets; });
  engine->OnSorting = TNotifyEvent::FromCallable([&](TObject*) { ++sortings; });
  engine->OnSorted = TNotifyEvent::FromCallable([&](TObject*) { ++sorteds; });
  engine->SortBy(Column(0));
  EXPECT_EQ("a,b,c", Level());
  EXPECT_EQ(sdAscending, Column(0)->SortDirection());
  engine->SortBy(Column(0));
  EXPECT_EQ("c,b,a", Level());
  EXPECT_EQ(0, resets);
  engine->SortBy(Column(0));
  EXPECT_EQ("c,b,a", Level()) << "nothing sorts again once the sort is off";
  EXPECT_EQ(1, resets);
  EXPECT_EQ(-1, Column(0)->SortByIndex());
  EXPECT_EQ(sdDefault, Column(0)->SortDirection());
  EXPECT_EQ(2, sortings);
  EXPECT_EQ(2, sorteds);

  // tlsmMulti (the default) with Ctrl held adds a key; ending one key of two resets nothing.
  engine->SortBy(Column(1));
  engine->SortBy(Column(0), false);
  EXPECT_EQ(0, Column(1)->SortByIndex());
  EXPECT_EQ(1, Column(0)->SortByIndex());
  engine->SortBy(Column(0), false);
  engine->SortBy(Column(0), false);
  EXPECT_EQ(-1, Column(0)->SortByIndex());
  EXPECT_EQ(1, resets);
  // A click without Ctrl keeps only its own column.
  engine->SortBy(Column(0));
  EXPECT_EQ(-1, Column(1)->SortByIndex());
  EXPECT_EQ(sdAscending, Column(1)->SortDirection()) << "a column leaving the order is ascending again";

  // tlsmSingle: a second column replaces the first even with Ctrl held.
  engine->OptionsBehavior()->SetSortingMode(tlsmSingle);
  EXPECT_EQ(0, engine->Sorter()->SortBy()->Count()) << "a new sorting mode drops the sort order";
  engine->SortBy(Column(0), false);
  engine->SortBy(Column(1), false);
  EXPECT_EQ(-1, Column(0)->SortByIndex());
  EXPECT_EQ(0, Column(1)->SortByIndex());
  EXPECT_EQ("c,b,a", Level());
  engine->SortBy(nullptr);  // nothing
  engine->OnSortReset = {};
  engine->OnSorting = {};
  engine->OnSorted = {};
}

TEST_F(TreeListSorting, ANewSortingModeDropsTheColumnsOrderAndSortsAgain) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title"});
  AddRow({u"b"});
  AddRow({u"a"});
  engine->SortBy(Column(0));
  EXPECT_EQ("a,b", Level());
  // A handler assigned meanwhile is what still sorts once the columns' order is gone.
  engine->OnCompare = TZRLTreeListNodeCompareEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult) {
        AResult = zrTreeListCompareValues(ARight->Caption(), ALeft->Caption(), tlcmString);
      });
  int32_t sortings = 0;
  engine->OnSorting = TNotifyEvent::FromCallable([&](TObject*) { ++sortings; });
  engine->OptionsBehavior()->SetSortingMode(tlsmSingle);
  EXPECT_EQ(-1, Column(0)->SortByIndex());
  EXPECT_EQ(1, sortings);
  EXPECT_EQ("b,a", Level());
  EXPECT_EQ("b,a", Rows());
  engine->OnCompare = {};
  engine->OnSorting = {};
}

TEST_F(TreeListSorting, NodesOrGroupsMovedByDragSortingDropTheSortOrder) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album"});
  AddRow({u"a", u"X"});
  AddRow({u"b", u"Y"});
  AddRow({u"c", u"X"});
  engine->SortBy(Column(0));
  engine->BeginUpdate();
  Node(u"c")->SetIndex(0);
  engine->Changed({tlcNodesDragSorted});
  engine->EndUpdate();
  EXPECT_EQ("c,a,b", Level());
  EXPECT_EQ(0, engine->Sorter()->SortBy()->Count());
  // Groups: moving one moves its nodes.
  engine->OptionsBehavior()->SetGroups(true);
  engine->GroupBy(Column(1));
  EXPECT_EQ("[X],c,a,[Y],b", Rows());
  engine->SortBy(Column(0));
  engine->BeginUpdate();
  engine->Groups()->Move(1, 0);
  engine->Changed({tlcGroupsDragSorted});
  engine->EndUpdate();
  EXPECT_EQ("[Y],b,[X],a,c", Rows());
  EXPECT_EQ("b,a,c", Level());
  EXPECT_EQ(0, engine->Sorter()->SortBy()->Count());
}

TEST_F(TreeListSorting, EveryLoadedLevelSortsAndALevelNeverLoadedWaitsUntilItIs) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title"});
  engine->BeginUpdate();
  TZRLTreeListNode* b = AddRow({u"b"});
  AddRow({u"b2"}, b);
  AddRow({u"b1"}, b);
  TZRLTreeListNode* a = AddRow({u"a"});
  a->SetHasChildren(true);
  engine->EndUpdate();
  int32_t loads = 0;
  engine->OnGetNodeChildren = TZRLTreeListNodeEvent::FromCallable([&](TObject*, TZRLTreeListNode* ANode) {
    ++loads;
    AddRow({u"a3"}, ANode);
    AddRow({u"a1"}, ANode);
    AddRow({u"a2"}, ANode);
  });
  engine->SortBy(Column(0));
  EXPECT_EQ("a,b", Level());
  EXPECT_EQ("b1,b2", Level(b));
  EXPECT_EQ(0, loads) << "sorting loads no level";
  a->SetExpanded(true);
  EXPECT_EQ(1, loads);
  EXPECT_EQ("a1,a2,a3", Level(a));
  EXPECT_EQ("a,a1,a2,a3,b", Rows());
  engine->OnGetNodeChildren = {};
}

TEST_F(TreeListSorting, SortingByAHandlerLeavesOnCompareUnassignedAlsoInsideAnUpdate) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title"});
  AddRow({u"a"});
  AddRow({u"c"});
  AddRow({u"b"});
  engine->SortBy(Column(0));
  const auto descending = TZRLTreeListNodeCompareEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult) {
        AResult = zrTreeListCompareValues(ARight->Caption(), ALeft->Caption(), tlcmString);
      });
  engine->Sort(descending);
  EXPECT_EQ("c,b,a", Level());
  EXPECT_FALSE(engine->OnCompare.Assigned());
  EXPECT_EQ(-1, Column(0)->SortByIndex()) << "the columns' order is dropped";
  // Inside a caller's update the sort runs at once, while the handler is there.
  engine->SortBy(Column(0));
  engine->BeginUpdate();
  engine->Sort(descending);
  EXPECT_EQ("c,b,a", Level());
  engine->EndUpdate();
  EXPECT_EQ("c,b,a", Rows());
  EXPECT_FALSE(engine->OnCompare.Assigned());
}

// ---- Grouping -----------------------------------------------------------------------------------------

TEST_F(TreeListSorting, NodesWithTheSameValueShareAGroupAndGroupsFollowTheirFirstNode) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album", u"Year"});
  engine->BeginUpdate();
  AddRow({u"d", u"Red", u"1999"});
  AddRow({u"b", u"Blue", u"2001"});
  AddRow({u"c", u"Red", u"2001"});
  AddRow({u"a", u"Green", u"1999"});
  engine->EndUpdate();
  engine->OptionsBehavior()->SetGroups(true);
  engine->GroupBy(Column(1));
  EXPECT_EQ("[Red],d,c,[Blue],b,[Green],a", Rows());
  engine->SortBy(Column(0));
  EXPECT_EQ("[Green],a,[Blue],b,[Red],c,d", Rows());
  EXPECT_EQ("Green,Blue,Red", Groups());
  EXPECT_EQ("a,b,c,d", Level()) << "the root's children follow the groups";
  // A value change moves the node; a group left without nodes goes.
  Node(u"a")->SetValue(1, u"Blue");
  EXPECT_EQ("[Blue],a,b,[Red],c,d", Rows());
  EXPECT_EQ("Blue,Red", Groups());
  // Two group-by columns: "A / B".
  engine->GroupBy(Column(2), false);
  EXPECT_EQ("[Blue / 1999],a,[Blue / 2001],b,[Red / 2001],c,[Red / 1999],d", Rows());
  // A handler names the groups.
  engine->OnGetNodeGroup = TZRLTreeListGetNodeGroupEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ANode, UnicodeString& AName) { AName = ANode->GetValue(2); });
  engine->Regroup();
  EXPECT_EQ("[1999],a,d,[2001],b,c", Rows());
  engine->OnGetNodeGroup = {};
  // Grouping off: no node keeps a group, and the groups go.
  engine->OptionsBehavior()->SetGroups(false);
  EXPECT_EQ("a,b,c,d", Rows());
  EXPECT_EQ(0, engine->GroupCount());
  EXPECT_EQ(nullptr, Node(u"a")->Group());
  engine->OptionsBehavior()->SetGroups(true);
  engine->ResetGrouppingParams();
  EXPECT_EQ("a,b,c,d", Rows());
}

TEST_F(TreeListSorting, ANodeRegroupedIntoACollapsedGroupGivesTheFocusToThatGroup) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album"});
  AddRow({u"a", u"X"});
  AddRow({u"b", u"Y"});
  engine->OptionsBehavior()->SetGroups(true);
  engine->OptionsBehavior()->SetGroupsAllowCollapse(true);
  engine->GroupBy(Column(1));
  engine->Groups()->Find(u"X")->SetExpanded(false);
  engine->Changed({cckStructure});
  EXPECT_EQ("[X],[Y],b", Rows());
  engine->SetFocusedNode(Node(u"b"));
  Node(u"b")->SetValue(1, u"X");
  EXPECT_EQ("[X]", Rows());
  EXPECT_EQ("[X]", CaptionOf(engine->FocusedObject()));
  EXPECT_EQ("a", CaptionOf(engine->FocusedNode())) << "the group's first node";
}

TEST_F(TreeListSorting, AGroupHandlerThatRaisesLeavesTheGroupsAsTheyWere) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Title", u"Album"});
  AddRow({u"a", u"X"});
  AddRow({u"b", u"Y"});
  AddRow({u"c", u"X"});
  engine->OptionsBehavior()->SetGroups(true);
  engine->GroupBy(Column(1));
  EXPECT_EQ("[X],a,c,[Y],b", Rows());
  engine->OnGetNodeGroup = TZRLTreeListGetNodeGroupEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ANode, UnicodeString& AName) {
        if (ANode->Caption() == u"c") throw EZRLTreeListException(u"no group for c");
        AName = u"Z";
      });
  ExpectRaises<EZRLTreeListException>([&] { engine->Regroup(); }, u"no group for c");
  engine->OnGetNodeGroup = {};
  engine->Changed({cckStructure});
  EXPECT_EQ("[X],a,c,[Y],b", Rows());
  EXPECT_EQ("X,Y", Groups());
}

// ---- Threads ------------------------------------------------------------------------------------------

// File-like names with digits, mixed case and duplicates, in a fixed scrambled order.
std::vector<UnicodeString> PlaylistNames(int32_t ACount) {
  std::vector<UnicodeString> names;
  for (int32_t k = 0; k < ACount; ++k) {
    const int32_t n = (k * 7919) % ACount;
    names.push_back(UTF8ToString((n % 3 == 0 ? "Track " : "track ") + std::to_string(n % 211) + ".ogg"));
  }
  return names;
}

TEST_F(TreeListSorting, ParallelAndOneThreadSortsGiveTheStableOrderTiesIncluded) {
  SetProcessorCount(8);
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Name", u"Place"});
  Column(1)->SetCompareMode(tlcmInteger);
  const std::vector<UnicodeString> names = PlaylistNames(3000);
  engine->BeginUpdate();
  for (size_t k = 0; k < names.size(); ++k) AddRow({names[k], IntToStr(static_cast<int32_t>(k))});
  engine->EndUpdate();
  std::vector<TZRLTreeListNode*> original;
  for (int32_t i = 0; i < 3000; ++i) original.push_back(engine->RootNode()->SubNodes()->GetItem(i));
  // What a stable sort by the column's natural order gives.
  std::vector<TZRLTreeListNode*> expected = original;
  std::stable_sort(expected.begin(), expected.end(), [](TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight) {
    return zrTreeListCompareValues(ALeft->Caption(), ARight->Caption(), tlcmSmart) < 0;
  });
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "threads" : "one thread");
    engine->OptionsBehavior()->SetSortingUseMultithreading(threads);
    // Back in the first order, as the second column holds it.
    engine->SortBy(Column(1), sdAscending, true);
    ASSERT_EQ(original[2999], engine->RootNode()->SubNodes()->Last());
    engine->SortBy(Column(0), sdAscending, true);
    for (int32_t i = 0; i < 3000; ++i)
      ASSERT_EQ(expected[static_cast<size_t>(i)], engine->RootNode()->SubNodes()->GetItem(i)) << i;
  }
}

// Each comparer on either side of the level size from which threads pay (2,000 nodes comparing texts
// or by a handler, 4,000 comparing integers): a level sorts on threads from that size on (the pool is
// asked, so one refused item makes the sort raise) and one below it on one thread, and both ways
// give the same order, ties included.
TEST_F(TreeListSorting, ThreadsSortOnlyLevelsLargeEnoughToPayAndGiveTheOneThreadOrder) {
  SetProcessorCount(8);
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Name", u"Place", u"Number"});
  Column(1)->SetCompareMode(tlcmInteger);
  Column(2)->SetCompareMode(tlcmInteger);
  const auto byColumn = [&](int32_t AIndex, TZRLTreeListCompareMode AMode) {
    return [&engine, this, AIndex, AMode] {
      Column(AIndex)->SetCompareMode(AMode);
      engine->SortBy(Column(AIndex), sdAscending, true);
    };
  };
  struct TCase {
    const char* Comparer;
    std::function<void()> Sort;
    int32_t Minimum;
  };
  const TCase cases[] = {
      {"smart", byColumn(0, tlcmSmart), 2000},
      {"string", byColumn(0, tlcmString), 2000},
      {"integer", byColumn(2, tlcmInteger), 4000},
      {"handler", [&engine] {
         engine->Sort(TZRLTreeListNodeCompareEvent::FromCallable(
             [](TObject*, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult) {
               AResult = zrTreeListCompareValues(ALeft->Caption(), ARight->Caption(), tlcmSmart);
             }));
       }, 2000}};
  const auto level = [&engine] {
    const TZRLTreeListNodeList* nodes = engine->RootNode()->SubNodes();
    return std::vector<void*>(nodes->List(), nodes->List() + nodes->Count());
  };
  for (const TCase& c : cases)
    for (const int32_t count : {c.Minimum - 1, c.Minimum}) {
      SCOPED_TRACE(testing::Message() << c.Comparer << ", " << count << " nodes");
      engine->Clear();
      engine->BeginUpdate();
      const std::vector<UnicodeString> names = PlaylistNames(count);
      for (int32_t k = 0; k < count; ++k) AddRow({names[static_cast<size_t>(k)], IntToStr(k), IntToStr(k * 31 % 97)});
      engine->EndUpdate();
      engine->SortBy(Column(1), sdAscending, true);  // the order they were added in, by their places
      const std::vector<void*> first = level();
      const auto backToFirst = [&] {
        engine->SortBy(Column(1), sdAscending, true);
        ASSERT_EQ(first, level());
      };
      engine->OptionsBehavior()->SetSortingUseMultithreading(false);
      c.Sort();
      const std::vector<void*> oneThread = level();
      backToFirst();
      engine->OptionsBehavior()->SetSortingUseMultithreading(true);
      RefuseWorkItems(1);
      bool askedThePool = false;
      try {
        c.Sort();
      } catch (const EOSError&) {
        askedThePool = true;
      }
      RefuseWorkItems(0);
      EXPECT_EQ(count >= c.Minimum, askedThePool);
      backToFirst();
      c.Sort();
      EXPECT_EQ(oneThread, level());
    }
}

TEST_F(TreeListSorting, AComparisonThatRaisesOnOneThreadReachesTheCallerAndOnSortedStillFires) {
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Name"});
  for (const UnicodeString& name : PlaylistNames(300)) AddRow({name});
  engine->OptionsBehavior()->SetSortingUseMultithreading(false);
  // Grouped by the case of the first letter: the raise must not leave a group in two places.
  engine->OptionsBehavior()->SetGroups(true);
  engine->OnGetNodeGroup = TZRLTreeListGetNodeGroupEvent::FromCallable(
      [](TObject*, TZRLTreeListNode* ANode, UnicodeString& AName) { AName = ANode->Caption().substr(0, 1); });
  engine->Regroup();
  int32_t sorteds = 0;
  engine->OnSorted = TNotifyEvent::FromCallable([&](TObject*) { ++sorteds; });
  int32_t comparisons = 0;
  ExpectRaises<EZRLTreeListException>(
      [&] {
        engine->Sort(TZRLTreeListNodeCompareEvent::FromCallable(
            [&](TObject*, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult) {
              if (++comparisons == 400) throw EZRLTreeListException(u"cannot compare");
              AResult = zrTreeListCompareValues(ALeft->Caption(), ARight->Caption(), tlcmSmart);
            }));
      },
      u"cannot compare");
  EXPECT_EQ(1, sorteds);
  EXPECT_FALSE(engine->OnCompare.Assigned());
  EXPECT_EQ(300, engine->RootNode()->ChildrenCount()) << "every node is still there";
  engine->Changed({cckStructure});
  EXPECT_EQ(300, engine->AbsoluteVisibleNodes()->Count());
  const std::string rows = Rows();
  EXPECT_EQ(2, std::count(rows.begin(), rows.end(), '[')) << "each group shows once";
  EXPECT_EQ(2, engine->GroupCount());
  engine->OnSorted = {};
  engine->OnGetNodeGroup = {};
}

TEST_F(TreeListSorting, AComparisonThatRaisesOnPoolThreadsGoesToTheErrorHookAndLeavesTheOrder) {
  SetProcessorCount(8);
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Name"});
  for (const UnicodeString& name : PlaylistNames(2000)) AddRow({name});  // a handler's level sorts on threads
  const std::string before = Level();
  engine->SetFocusedNode(Node(u"track 1.ogg"));
  int32_t sorteds = 0;
  engine->OnSorted = TNotifyEvent::FromCallable([&](TObject*) { ++sorteds; });
  TCaughtErrors caught;
  EXPECT_NO_THROW(engine->Sort(TZRLTreeListNodeCompareEvent::FromCallable(
      [](TObject*, TZRLTreeListNode*, TZRLTreeListNode*, int32_t&) { throw EZRLTreeListException(u"cannot compare"); })));
  EXPECT_EQ(1, sorteds);
  // Every range failed at its first comparison, so none moved.
  EXPECT_EQ(before, Level());
  EXPECT_EQ("track 1.ogg", CaptionOf(engine->FocusedObject()));
  const std::vector<std::string> reports = caught.Reports();
  ASSERT_FALSE(reports.empty());
  for (const std::string& report : reports) {
    EXPECT_NE(std::string::npos, report.find("of a parallel sort")) << report;
    EXPECT_NE(std::string::npos, report.find("cannot compare")) << report;
  }
  engine->OnSorted = {};
}

// The main thread takes chunks of the sort as well; its comparisons wait (bounded) until a pool
// thread has compared, so that one does, and the first pool thread to compare writes.
TEST_F(TreeListSorting, ACompareHandlerThatWritesToTheEngineFromAPoolThreadRaises) {
  SetProcessorCount(8);
  TZRLTreeListSubClass* engine = MakeWithColumns({u"Name"});
  for (const UnicodeString& name : PlaylistNames(2000)) AddRow({name});
  std::atomic<bool> poolCompared{false};
  TCaughtErrors caught;
  engine->Sort(TZRLTreeListNodeCompareEvent::FromCallable(
      [&](TObject*, TZRLTreeListNode* ALeft, TZRLTreeListNode* ARight, int32_t& AResult) {
        AResult = zrTreeListCompareValues(ALeft->Caption(), ARight->Caption(), tlcmSmart);
        if (GetCurrentThreadId() == MainThreadID()) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (!poolCompared.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        } else if (!poolCompared.exchange(true)) {
          engine->Changed({cckContent});
        }
      }));
  EXPECT_TRUE(poolCompared.load());
  const std::vector<std::string> reports = caught.Reports();
  ASSERT_EQ(1u, reports.size());
  EXPECT_NE(std::string::npos, reports[0].find("called from another thread than the main thread")) << reports[0];
}

}  // namespace
