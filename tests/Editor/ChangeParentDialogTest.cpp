// The change-parent dialog on the template's player page: the containers offered (never the view or
// what is inside it, only the list item's own inside a list item, each under its nearest container),
// the present parent focused, OK only on a row the view may move into, and the move as one step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ViewTreeFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

namespace {

class ChangeParentDialog : public DialogDriver<ViewTreeFixture> {
 protected:
  // Custom views: outer > (first, inner > leaf), appended to the player's page.
  void AddCustomTree() {
    auto* outer = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main_player"), u"id/custom:outer");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(outer, u"id/custom:first");
    auto* inner = TKVXBaseControl::Create<TKVXSkinnedContainer>(outer, u"id/custom:inner");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(inner, u"id/custom:leaf");
  }
  static bool Inside(TKVXBaseControl* AView, TKVXBaseControl* AOuter) {
    for (; AView != nullptr; AView = AView->Parent())
      if (AView == AOuter) return true;
    return false;
  }
  // Each choice a container outside ASelected, under the choice of its nearest container ancestor.
  void ExpectSound(const std::vector<TKVXParentChoice>& AChoices, TKVXBaseControl* ASelected) {
    for (size_t i = 0; i < AChoices.size(); ++i) {
      TKVXBaseControl* view = AChoices[i].Container;
      EXPECT_TRUE(Is<TKVXSkinnedContainer>(view));
      EXPECT_FALSE(Inside(view, ASelected)) << Narrow(view->ID());
      TKVXBaseControl* ancestor = view->Parent();
      while (ancestor != nullptr && !Is<TKVXSkinnedContainer>(ancestor)) ancestor = ancestor->Parent();
      const int32_t parent = AChoices[i].ParentIndex;
      if (parent < 0) continue;
      ASSERT_LT(parent, static_cast<int32_t>(i));
      EXPECT_EQ(AChoices[static_cast<size_t>(parent)].Container, ancestor) << Narrow(view->ID());
    }
  }
  static bool Offers(const std::vector<TKVXParentChoice>& AChoices, TKVXBaseControl* AView) {
    for (const TKVXParentChoice& choice : AChoices)
      if (choice.Container == AView) return true;
    return false;
  }
};

TEST_F(ChangeParentDialog, NeverTheViewOrWhatIsInsideIt) {
  AddCustomTree();
  const std::vector<TKVXParentChoice> forOuter = KVXParentChoices(V(u"id/custom:outer"), Root());
  ExpectSound(forOuter, V(u"id/custom:outer"));
  EXPECT_FALSE(Offers(forOuter, V(u"id/custom:inner")));
  EXPECT_TRUE(Offers(forOuter, V(u"main.player.playlists")));
  EXPECT_EQ(forOuter.front().Container, Root());
  EXPECT_EQ(forOuter.front().ParentIndex, -1);

  const std::vector<TKVXParentChoice> forLeaf = KVXParentChoices(V(u"id/custom:leaf"), Root());
  ExpectSound(forLeaf, V(u"id/custom:leaf"));
  EXPECT_TRUE(Offers(forLeaf, V(u"id/custom:inner")));
  EXPECT_TRUE(Offers(forLeaf, V(u"id/custom:outer")));
  // No view of a list item from outside it.
  for (const TKVXParentChoice& choice : forLeaf) {
    for (TKVXBaseControl* view = choice.Container; view != nullptr; view = view->Parent())
      EXPECT_FALSE(Is<TKVXSkinnedListViewItem>(view)) << Narrow(choice.Container->ID());
  }
  EXPECT_TRUE(KVXParentChoices(nullptr, Root()).empty());
}

TEST_F(ChangeParentDialog, InsideAListItemOnlyThatItemsContainers) {
  TKVXBaseControl* list = ViewNamed(u"dialogs.playlist.list");
  ASSERT_GT(list->ControlCount(), 1);
  TKVXBaseControl* item = list->GetControl(0);
  ASSERT_TRUE(Is<TKVXSkinnedListViewItem>(item));
  ASSERT_GT(item->ControlCount(), 0);
  TKVXBaseControl* inItem = item->GetControl(0);
  const std::vector<TKVXParentChoice> choices = KVXParentChoices(inItem, Root());
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices.front().Container, item);  // the item itself heads the tree
  EXPECT_EQ(choices.front().ParentIndex, -1);
  ExpectSound(choices, inItem);
  for (const TKVXParentChoice& choice : choices) EXPECT_TRUE(Inside(choice.Container, item));
}

TEST_F(ChangeParentDialog, OKMovesIntoTheFocusedContainerAsOneStep) {
  Select(u"dialogs.action.navigator");
  TKVXBaseControl* button = V(u"dialogs.action.navigator");
  TKVXBaseControl* oldParent = button->Parent();
  TKVXBaseControl* target = V(u"main.player.playlists");
  bool focusedParent = false, okOnParent = true, okOnTarget = false;
  OnIdleSteps({[&] {
    TfrmChangeParent* dialog = Active<TfrmChangeParent>();
    focusedParent = dialog->FocusedContainer() == oldParent;
    okOnParent = dialog->btnOK()->Enabled();  // it is where it is already
    dialog->tlContainers()->SetFocusedNodeData(target);
    okOnTarget = dialog->btnOK()->Enabled();
    dialog->btnOK()->Click();
  }});
  ASSERT_TRUE(TfrmChangeParent::Execute(nullptr, FDesktop));
  EXPECT_TRUE(focusedParent);
  EXPECT_FALSE(okOnParent);
  EXPECT_TRUE(okOnTarget);
  EXPECT_EQ(V(u"dialogs.action.navigator")->Parent(), target);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  History()->Undo(1);
  EXPECT_EQ(V(u"dialogs.action.navigator")->Parent(), oldParent);

  // Cancel moves nothing; without a selected view (or with the root) there is nothing to ask.
  const std::string before = Tree();
  OnIdleSteps({[&] { Active<TfrmChangeParent>()->btnCancel()->Click(); }});
  EXPECT_FALSE(TfrmChangeParent::Execute(nullptr, FDesktop));
  EXPECT_TRUE(Tree() == before);
  FDesktop->SetSelectedObject(nullptr);
  EXPECT_FALSE(TfrmChangeParent::Execute(nullptr, FDesktop));
  FDesktop->SetSelectedObject(Root());
  EXPECT_FALSE(TfrmChangeParent::Execute(nullptr, FDesktop));
}

TEST_F(ChangeParentDialog, EachRowShowsTheContainersPictureOfTheStructureList) {
  // The program's data module, which the application owns.
  auto* resources = MakeOwned<TdmResources>(FApplication.get()).release();
  TZRLImageList* structure = resources->ImageList(isStructure, 96, false);
  ASSERT_GT(structure->Count(), 4);
  Select(u"dialogs.action.navigator");
  TCustomImageList* images = nullptr;
  std::vector<int32_t> indices;
  OnIdleSteps({[&] {
    TfrmChangeParent* dialog = Active<TfrmChangeParent>();
    images = dialog->tlContainers()->OptionsView()->Nodes()->Images();
    dialog->tlContainers()->RootNode()->ForEach(
        [&indices](TZRLTreeListNode* ANode) { indices.push_back(ANode->ImageIndex()); }, true);
    dialog->btnCancel()->Click();
  }});
  EXPECT_FALSE(TfrmChangeParent::Execute(nullptr, FDesktop));
  EXPECT_EQ(images, structure);
  ASSERT_FALSE(indices.empty());
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 4), static_cast<std::ptrdiff_t>(indices.size()));
}

}  // namespace
