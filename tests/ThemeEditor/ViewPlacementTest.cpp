// Where a view sits in its parent, placement run backwards, its stored attributes, and its
// bindings as the controller hears them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributesText.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ViewRecorders.h"

namespace {
// Builds a place info whose change event is empty, so the setters below notify nobody. Anchors are
// set outright because a new place info already starts anchored left and top; the auto-hide
// threshold keeps its initial value.
TOwned<TKVXPlaceInfo> PlaceInfo(TAnchors AAnchors, TAnchors APercents, const TRect& AMargins, const TSize& ASize) {
  TOwned<TKVXPlaceInfo> info = MakeOwned<TKVXPlaceInfo>(TNotifyEvent());
  info->SetAnchors(AAnchors);
  info->SetMarginsInPercents(APercents);
  info->Margins()->SetValue(AMargins);
  info->Size()->SetValue(ASize);
  return info;
}

// Rectangles are compared as "left top right bottom" text, so a failed expectation prints the four
// numbers.
std::string Text(const TRect& R) {
  return std::to_string(R.Left) + " " + std::to_string(R.Top) + " " + std::to_string(R.Right) + " " +
         std::to_string(R.Bottom);
}

const TAnchors kLeftTop{akLeft, akTop};
}  // namespace

// The rows pin down one axis rule at a time. Two opposite anchors stretch the view between its
// margins and ignore its size, one anchor measures the margin from that side, and no anchor
// centres the view in what the margins leave.
TEST(ViewPlacement, CalculatePositionPlacesByAnchorsMarginsAndSize) {
  struct TCase {
    const char* Name;
    TAnchors Anchors;
    TAnchors Percents;
    TRect Margins;
    TSize Size;
    TRect Parent;
    TRect Expected;
  };
  // Stretched: left 10, right 200 - 20 = 180, and the stored width 999 is ignored. Odd parent:
  // (101 - 50) / 2 = 25.5 gives 25. Negative parent: (-3 + 0 - 2) / 2 = -2.5 gives -3, where
  // rounding toward zero would give -2. Percent margins: 10% of width 300 is 30; 10% of height 200
  // is 20, so the bottom is at 180 and the top at 170.
  const TCase cases[] = {
      {"stretched keeps both margins", {akLeft, akRight, akTop}, {}, {10, 0, 20, 0}, {999, 5}, {0, 0, 200, 100},
       {10, 0, 180, 5}},
      {"centred in an odd parent", {}, {}, {}, {50, 30}, {0, 0, 101, 100}, {25, 35, 75, 65}},
      {"centred inside the margins", {}, {}, {10, 10, 10, 10}, {20, 20}, {0, 0, 100, 100}, {40, 40, 60, 60}},
      {"centring rounds toward minus infinity", {}, {}, {}, {2, 0}, {-3, 0, 0, 0}, {-3, 0, -1, 0}},
      {"left margin in percent of the width", kLeftTop, {akLeft}, {10, 0, 0, 0}, {20, 20}, {0, 0, 300, 50},
       {30, 0, 50, 20}},
      {"right anchor from the right side", {akRight, akTop}, {}, {0, 0, 10, 0}, {20, 20}, {0, 0, 200, 100},
       {170, 0, 190, 20}},
      {"bottom margin in percent of the height", {akLeft, akBottom}, {akBottom}, {0, 0, 0, 10}, {10, 10},
       {0, 0, 100, 200}, {0, 170, 10, 180}},
      {"inside a parent that does not start at 0", kLeftTop, {}, {5, 6, 0, 0}, {10, 10}, {100, 200, 300, 400},
       {105, 206, 115, 216}},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXPlaceInfo> info = PlaceInfo(c.Anchors, c.Percents, c.Margins, c.Size);
    EXPECT_EQ(Text(info->CalculatePosition(c.Parent)), Text(c.Expected)) << c.Name;
  }
}

// Width and height are checked separately and one of them is enough to hide the view. A threshold
// of 0 switches its axis off, which is why 0x0 does not hide a view in a 1x1 parent.
TEST(ViewPlacement, CheckAutoHideAtOrBelowTheThreshold) {
  struct TCase {
    TSize Threshold;
    TRect Parent;
    bool Hidden;
  };
  // The limit is inclusive: height 300 hides at threshold 300 and 301 does not. In the last row
  // the width 500 is well above 100, but the height 50 meets its threshold and hides the view.
  const TCase cases[] = {
      {{0, 300}, {0, 0, 500, 300}, true},   {{0, 300}, {0, 0, 500, 301}, false}, {{0, 0}, {0, 0, 1, 1}, false},
      {{100, 0}, {0, 0, 100, 900}, true},   {{100, 0}, {0, 0, 101, 1}, false},   {{100, 50}, {0, 0, 500, 50}, true},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXPlaceInfo> info = PlaceInfo(kLeftTop, {}, {}, {});
    info->AutoHideParentSizeThreshold()->SetValue(c.Threshold);
    EXPECT_EQ(info->CheckAutoHide(c.Parent), c.Hidden)
        << c.Threshold.cx << "x" << c.Threshold.cy << " in " << Text(c.Parent);
  }
}

// SetParameters is CalculatePosition run backwards: it takes final bounds and the parent and
// derives margins and size. An anchored side gets a new margin, an unanchored side keeps its old
// one, and the size changes on an axis unless both of its sides are anchored.
TEST(ViewPlacement, SetParametersChangesOnlyWhatTheAnchorsUse) {
  struct TCase {
    const char* Name;
    TAnchors Anchors;
    TAnchors Percents;
    TRect Margins;
    TSize Size;
  };
  const TRect parent(0, 0, 200, 100);
  const TRect bounds(20, 10, 120, 60);
  // Bounds 20,10,120,60 in a 200x100 parent give margins 20, 10, 200 - 120 = 80 and 100 - 60 = 40,
  // and a size of 100x50. With left and right anchored the width stays at its old 5, while the
  // unanchored vertical axis takes height 50 and keeps margins 2 and 4. In percent, left is 20 /
  // 200 = 10 and bottom is 40 / 100 = 40.
  const TCase cases[] = {
      {"left and top", kLeftTop, {}, {20, 10, 3, 4}, {100, 50}},
      {"all four sides", {akLeft, akTop, akRight, akBottom}, {}, {20, 10, 80, 40}, {5, 6}},
      {"left and right only", {akLeft, akRight}, {}, {20, 2, 80, 4}, {5, 50}},
      {"right alone keeps the left margin", {akRight}, {}, {1, 2, 80, 4}, {100, 50}},
      {"no anchors keep every margin", {}, {}, {1, 2, 3, 4}, {100, 50}},
      {"percent sides", {akLeft, akBottom}, {akLeft, akBottom}, {10, 2, 3, 40}, {100, 50}},
  };
  for (const TCase& c : cases) {
    // The starting margins 1 2 3 4 and size 5x6 differ from each derived value, so a part left
    // alone can be told from one that was written.
    TOwned<TKVXPlaceInfo> info = PlaceInfo(c.Anchors, c.Percents, {1, 2, 3, 4}, {5, 6});
    info->SetParameters(bounds, parent);
    EXPECT_EQ(Text(info->Margins()->Value()), Text(c.Margins)) << c.Name;
    EXPECT_EQ(info->Size()->Value(), c.Size) << c.Name;
    // Whatever the anchors, the view ends where it was dragged to when the margins are in pixels.
    if (c.Percents.IsEmpty() && c.Anchors == kLeftTop) {
      EXPECT_EQ(Text(info->CalculatePosition(parent)), Text(bounds));
    }
  }
}

TEST(ViewPlacement, AttributesAreWrittenWhenSetAndReadBackMissingAsNone) {
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  // The left and top anchors are written even though they match those of a new place info. Zero
  // margins, an empty percent set and a zero threshold are left out.
  PlaceInfo(kLeftTop, {}, {}, {48, 48})->Save(node.get());
  EXPECT_EQ(AttributesText(node.get()), u"placement_anchors=1 1 0 0;placement_size=48 48;");

  // Each part holds something that has to be written. Sets are stored as four flags in the order
  // left, top, right, bottom, so a lone akTop reads 0 1 0 0.
  TOwned<TKVXPlaceInfo> full = PlaceInfo({akRight, akBottom}, {akTop}, {1, -2, 3, 4}, {5, 6});
  full->AutoHideParentSizeThreshold()->SetValue({7, 0});
  TOwned<TZRLXMLNode> fullNode = MakeOwned<TZRLXMLNode>(nullptr);
  full->Save(fullNode.get());
  EXPECT_EQ(AttributesText(fullNode.get()),
            u"placement_anchors=0 0 1 1;placement_autohide_threshold=7 0;placement_margins=1 -2 3 4;"
            u"placement_margins_is_in_percents=0 1 0 0;placement_size=5 6;");
  TOwned<TKVXPlaceInfo> read = PlaceInfo(kLeftTop, {}, {}, {});
  read->Load(fullNode.get());
  EXPECT_TRUE(read->Equals(full.get()));

  // An element without placement: no anchors, so the view is centred.
  TOwned<TZRLXMLNode> empty = MakeOwned<TZRLXMLNode>(nullptr);
  // The same object is loaded again while it still holds the values of the full node, so missing
  // attributes have to reset the old parts and not merely leave them.
  read->Load(empty.get());
  EXPECT_TRUE(read->Anchors().IsEmpty());
  EXPECT_TRUE(read->Equals(PlaceInfo({}, {}, {}, {}).get()));
  // A new place info is anchored left and top and writes just that.
  TOwned<TZRLXMLNode> fresh = MakeOwned<TZRLXMLNode>(nullptr);
  MakeOwned<TKVXPlaceInfo>(TNotifyEvent())->Save(fresh.get());
  EXPECT_EQ(AttributesText(fresh.get()), u"placement_anchors=1 1 0 0;");
}

TEST(ViewPlacement, AssignReportsEachDifferingPartOnce) {
  int32_t changes = 0;
  TOwned<TKVXPlaceInfo> target =
      MakeOwned<TKVXPlaceInfo>(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
  // Differs from a new place info in two parts, the anchors and the margins. Percents and size are
  // equal, hence two events, and a second Assign finds nothing left to report.
  TOwned<TKVXPlaceInfo> source = PlaceInfo({akRight}, {}, {1, 2, 3, 4}, {});
  target->Assign(source.get());
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(target->Equals(source.get()));
  target->Assign(source.get());
  EXPECT_EQ(changes, 2);
}

TEST(ViewBindings, TheControllerHearsEveryChangeBeforeItIsStored) {
  // Declared before the view because freeing the view still calls the controller.
  TRecordingController controller;
  TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), nullptr, &controller);
  view->SetName(u"v");
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  node->Attributes()->Add("bVisibility", u"!a");
  node->Attributes()->Add("binder", u"b");
  view->Bindings()->Load(node.get());
  // Equal to the binder just loaded, so it makes no call: the expected list holds a single "link
  // 0".
  view->Bindings()->SetBinder(u"b");
  view->Bindings()->SetLinkHighlight(u"h");
  // An entry reads link type, previous expression, ">", new expression and view name. Type 0 is
  // the binder, 1 the highlight and 2 the visibility link.
  EXPECT_EQ(controller.Calls, (std::vector<std::string>{"link 0 >b v", "link 2 >!a v", "link 1 >h v"}));

  TOwned<TZRLXMLNode> saved = MakeOwned<TZRLXMLNode>(nullptr);
  view->Bindings()->Save(saved.get());
  EXPECT_EQ(AttributesText(saved.get()), u"binder=b;bHighlight=h;bVisibility=!a;");

  // Nothing shows the view once its visibility link is gone.
  view->SetVisible(false);
  view->Bindings()->SetLinkVisibility(u"");
  EXPECT_TRUE(view->Visible());
  EXPECT_EQ(controller.Calls.back(), "link 2 !a> v");

  // Freeing the view releases the rest.
  controller.Calls.clear();
  view.Free();
  // The visibility link was already released above, so two calls are left; the empty text after
  // ">" marks a release.
  EXPECT_EQ(controller.Calls, (std::vector<std::string>{"link 1 h> v", "link 0 b> v"}));
}

TEST(ViewBindings, AViewWithoutControllerKeepsItsTexts) {
  TOwned<TKVXBaseControl> view = TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), nullptr, nullptr);
  view->Bindings()->SetBinder(u"b");
  view->Bindings()->SetLinkVisibility(u"x");
  // Refreshing has to work without a controller to ask, and must leave the binding texts alone.
  view->RefreshData();
  EXPECT_EQ(view->Bindings()->Binder(), u"b");
  EXPECT_EQ(view->Bindings()->LinkVisibility(), u"x");
}
