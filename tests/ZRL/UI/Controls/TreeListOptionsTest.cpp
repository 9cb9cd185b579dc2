// The tree list's option objects against a recording listener: the change each setting signals, the
// clamps, copying, and the image lists they show.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Controls/ImageList.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/System/Variant.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Options.h"

namespace {

// Writes down every call: "Changed <set>", "FullRefresh", "ReloadData", "SelectNone".
class TRecordingOptionsListener : public TZRLUnknownObject, public virtual IZRLTreeListOptionsListener {
  ZRL_CLASS(TRecordingOptionsListener, TZRLUnknownObject)

 public:
  // Kept in order of arrival. Tests compare the whole vector and clear it between steps, so an
  // extra or misplaced call fails just as a missing one does.
  std::vector<std::string> Calls;

  void BeginUpdate() override { Calls.push_back("BeginUpdate"); }
  void EndUpdate() override { Calls.push_back("EndUpdate"); }
  // The set is written as the number its bits make, so changes signalled together show as a sum: 4
  // (layout) and 8 (structure) give "Changed 12".
  void Changed(TZRLCompoundControlChanges AChanges) override {
    Calls.push_back("Changed " + std::to_string(AChanges.ToOrdinal()));
  }
  void FullRefresh() override { Calls.push_back("FullRefresh"); }
  void ReloadData() override { Calls.push_back("ReloadData"); }
  void SelectNone() override { Calls.push_back("SelectNone"); }
};

using TCalls = std::vector<std::string>;

// FListener is declared first because the options are built with its raw pointer: members are made
// in this order and destroyed in reverse, so the listener outlives the four option objects.
class TreeListOptions : public ::testing::Test {
 protected:
  TOwned<TRecordingOptionsListener> FListener = MakeOwned<TRecordingOptionsListener>();
  TOwned<TZRLTreeListOptionsBehavior> FBehavior = MakeOwned<TZRLTreeListOptionsBehavior>(FListener.get());
  TOwned<TZRLTreeListOptionsCustomizing> FCustomizing = MakeOwned<TZRLTreeListOptionsCustomizing>(FListener.get());
  TOwned<TZRLTreeListOptionsSelection> FSelection = MakeOwned<TZRLTreeListOptionsSelection>(FListener.get());
  TOwned<TZRLTreeListOptionsView> FView = MakeOwned<TZRLTreeListOptionsView>(FListener.get());
};

// Properties are reached by name, so their published names are covered along with the setters, and
// enumerations and sets can stand in the table as text such as u"[mLeft,mTop]". The rows share the
// fixture's objects, so a value set by one row stays set for the rows after it.
TEST_F(TreeListOptions, EachDifferingWriteSignalsItsChangeAndAnEqualOneNothing) {
  TZRLTreeListOptionsBehavior* behavior = FBehavior.get();
  TZRLTreeListOptionsViewColumns* columns = FView->Columns();
  TZRLTreeListOptionsViewNodes* nodes = FView->Nodes();
  const struct {
    TObject* Options;
    const char16_t* Property;
    Variant Value;
    const char* Signal;  // "" for nothing
    // False leaves out the write-back of the default, for a property whose starting value a write
    // would clamp to another one.
    bool DefaultWritable = true;
  } cases[] = {
      {behavior, u"AutoBestFit", true, "Changed 4"},
      {behavior, u"AutoCheckParents", true, "Changed 1"},
      {behavior, u"AutoCheckChildren", true, "Changed 1"},
      {behavior, u"CellHints", false, ""},
      {behavior, u"Deleting", true, ""},
      {behavior, u"DragSorting", true, ""},
      {behavior, u"DragSortingAllowChangeLevel", true, ""},
      {behavior, u"DropSource", true, ""},
      {behavior, u"DropTarget", true, "Changed 32768"},
      {behavior, u"DropTargetAllowCreateLevel", true, ""},
      {behavior, u"Editing", true, ""},
      {behavior, u"EditingStartingMode", u"esmOnSingleClick", ""},
      {behavior, u"Groups", true, "Changed 128"},
      {behavior, u"GroupsAllowCollapse", true, "FullRefresh"},
      {behavior, u"GroupsFocus", false, "Changed 65536"},
      {behavior, u"GroupsFocusOnClick", true, "Changed 65536"},
      {behavior, u"HotTrack", true, "Changed 1"},
      {behavior, u"IncSearchColumnIndex", 2, "Changed 16384"},
      {behavior, u"IncSearchMode", u"ismFilter", "Changed 16384"},
      {behavior, u"MouseWheelScrollLines", 3, ""},
      {behavior, u"SortingMode", u"tlsmSingle", "Changed 131072"},
      {behavior, u"SortingUseMultithreading", false, ""},
      {FCustomizing.get(), u"ColumnOrder", true, ""},
      {FCustomizing.get(), u"ColumnVisibility", true, ""},
      {FCustomizing.get(), u"ColumnWidth", false, ""},
      {FSelection.get(), u"FocusCell", true, "Changed 8"},
      {FSelection.get(), u"MultiSelect", true, "SelectNone"},
      {FView.get(), u"Borders", u"[mLeft,mTop]", "Changed 4"},
      {FView.get(), u"CheckBoxes", true, "Changed 4"},
      {FView.get(), u"GroupHeight", 20, ""},
      {columns, u"AutoWidth", true, "Changed 4"},
      // Its default, 0 (automatic), is below what a write may set.
      {columns, u"Height", 30, "Changed 4", false},
      {columns, u"Visible", false, "Changed 8"},
      {nodes, u"GridLines", u"[tlglVertical]", "Changed 4"},
      {nodes, u"Height", 18, "Changed 4"},
      {nodes, u"ImageAlignment", u"taCenter", "Changed 4"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(UTF8Encode(test.Options->ClassName()) + "." + UTF8Encode(test.Property));
    FListener->Calls.clear();
    if (test.DefaultWritable) {
      // Reading a value and writing it straight back must be silent, so the setter has to compare
      // before it signals.
      SetPropValue(test.Options, test.Property, GetPropValue(test.Options, test.Property));
      EXPECT_EQ(FListener->Calls, TCalls{}) << "the default written again";
    }
    SetPropValue(test.Options, test.Property, test.Value);
    // An empty Signal has the terminating zero as its first character, which selects the empty
    // list.
    EXPECT_EQ(FListener->Calls, test.Signal[0] ? TCalls{test.Signal} : TCalls{});
    FListener->Calls.clear();
    SetPropValue(test.Options, test.Property, test.Value);
    EXPECT_EQ(FListener->Calls, TCalls{}) << "the same value again";
  }
}

TEST_F(TreeListOptions, OutOfRangeValuesAreClamped) {
  // The value is clamped before it is compared: -5 becomes -1, the value already held, so no
  // signal comes.
  FBehavior->SetIncSearchColumnIndex(-5);
  EXPECT_EQ(FBehavior->IncSearchColumnIndex(), -1);
  EXPECT_EQ(FListener->Calls, TCalls{}) << "it was -1 already";
  // From 3 the same -5 is a real change to -1, so both writes signal.
  FBehavior->SetIncSearchColumnIndex(3);
  FBehavior->SetIncSearchColumnIndex(-5);
  EXPECT_EQ(FBehavior->IncSearchColumnIndex(), -1);
  EXPECT_EQ(FListener->Calls, (TCalls{"Changed 16384", "Changed 16384"}));

  // The lower limits differ: a column bar height of 3 is raised to 5, a node height of -1 to 0.
  FView->Columns()->SetHeight(3);
  EXPECT_EQ(FView->Columns()->Height(), 5);
  FView->Nodes()->SetHeight(-1);
  EXPECT_EQ(FView->Nodes()->Height(), 0);
}

TEST_F(TreeListOptions, AssignSignalsOnceWhereTheLockHoldsAndAtOnceWhereNot) {
  // A null listener is allowed: the source takes its settings with nobody to tell.
  TOwned<TZRLTreeListOptionsViewColumns> source = MakeOwned<TZRLTreeListOptionsViewColumns>(nullptr);
  source->SetAutoWidth(true);
  source->SetHeight(40);
  source->SetVisible(false);
  // Auto width and height ask for 4, visibility for 8; the copy gathers them into one call of 4 +
  // 8 = 12.
  FView->Columns()->Assign(source.get());
  EXPECT_EQ(FListener->Calls, TCalls{"Changed 12"}) << "layout and structure together";
  EXPECT_EQ(FView->Columns()->Height(), 40);

  // Copying the defaults gives the automatic height back, which no write could.
  FListener->Calls.clear();
  // The temporary source lives until the end of this statement, long enough for the copy.
  FView->Columns()->Assign(MakeOwned<TZRLTreeListOptionsViewColumns>(nullptr).get());
  EXPECT_EQ(FView->Columns()->Height(), 0);
  EXPECT_EQ(FListener->Calls, TCalls{"Changed 12"});

  FListener->Calls.clear();
  TOwned<TZRLTreeListOptionsBehavior> behavior = MakeOwned<TZRLTreeListOptionsBehavior>(nullptr);
  behavior->SetAutoBestFit(true);
  behavior->SetGroups(true);
  behavior->SetCellHints(false);
  // Even under this lock the two signals arrive one by one; the copied CellHints adds none.
  FBehavior->BeginUpdate();
  FBehavior->Assign(behavior.get());
  EXPECT_EQ(FListener->Calls, (TCalls{"Changed 4", "Changed 128"})) << "the behaviour's calls are not held back";
  FBehavior->EndUpdate();
  EXPECT_FALSE(FBehavior->CellHints());

  FListener->Calls.clear();
  // The view's lock does hold: check boxes and borders both ask for 4, which merge into one call
  // at EndUpdate, and the group height asks for nothing.
  FView->BeginUpdate();
  FView->SetCheckBoxes(true);
  FView->SetBorders({mTop});
  FView->SetGroupHeight(12);
  EXPECT_EQ(FListener->Calls, TCalls{});
  FView->EndUpdate();
  EXPECT_EQ(FListener->Calls, TCalls{"Changed 4"});
}

TEST_F(TreeListOptions, TheViewCopiesItsNestedOptions) {
  TOwned<TZRLTreeListOptionsView> source = MakeOwned<TZRLTreeListOptionsView>(nullptr);
  source->Nodes()->SetGridLines({});
  source->SetGroupHeight(30);
  source->Columns()->SetVisible(false);
  FView->Assign(source.get());
  EXPECT_EQ(FView->Nodes()->GridLines(), TZRLTreeListGridLines{});
  EXPECT_FALSE(FView->Columns()->Visible());
  EXPECT_EQ(FView->GroupHeight(), 30);
  // The nested objects signal for themselves, the columns' 8 before the nodes' 4, instead of one
  // 12. The group height is copied silently.
  EXPECT_EQ(FListener->Calls, (TCalls{"Changed 8", "Changed 4"}));
  // A copy brings over the values but not the listener: the source's is null, and the target must
  // keep its own.
  EXPECT_EQ(FView->Columns()->TreeList(), FListener.get());
}

TEST_F(TreeListOptions, ImageListsAreFollowedAndLetGoWhenTheyAreFreed) {
  TZRLTreeListOptionsViewNodes* nodes = FView->Nodes();
  TOwned<TImageList> images = MakeOwned<TImageList>(nullptr);
  nodes->SetImages(images.get());
  EXPECT_EQ(FListener->Calls, TCalls{"Changed 5"}) << "layout and content";
  // A change inside the list reaches the listener as the same 5 that setting the list gave.
  images->SetMasked(false);
  EXPECT_EQ(FListener->Calls, (TCalls{"Changed 5", "Changed 5"}));

  // From here two option objects follow the one list, which is why freeing it gives two signals
  // below.
  FView->Columns()->Assign(nodes);  // image options copy each other's list
  EXPECT_EQ(FView->Columns()->Images(), images.get());

  FListener->Calls.clear();
  images.Free();
  EXPECT_EQ(nodes->Images(), nullptr);
  EXPECT_EQ(FView->Columns()->Images(), nullptr);
  EXPECT_EQ(FListener->Calls, (TCalls{"Changed 5", "Changed 5"}));

  // Options that go before their list leave it nothing to call.
  TOwned<TImageList> kept = MakeOwned<TImageList>(nullptr);
  nodes->SetImages(kept.get());
  // The view and its nested options go first here. If they were still registered with the list,
  // changing or freeing it below would call into freed objects.
  FView.Free();
  // Drops the signal SetImages gave, so that anything recorded after this comes from the list
  // alone.
  FListener->Calls.clear();
  kept->SetMasked(false);
  kept.Free();
  EXPECT_EQ(FListener->Calls, TCalls{});
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TRecordingOptionsListener, IZRLTreeListOptionsListener)
