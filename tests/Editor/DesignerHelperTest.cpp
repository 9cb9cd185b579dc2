// The designer's structure operations on the template's screens: which views may be deleted,
// cloned, moved and pasted onto, each operation as one undoable step (the drop's z-order and the
// paste's selection and clipboard mended), copies through the clipboard in every mode, the rename
// through an input query, the standard elements with their companions, and the skin's preview.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Helper.h"
#include "Platform/Graphics/SmartPicture.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ViewTreeFixture.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

namespace {
// A container that gives every view put into it another ID than the one it was made with, as a
// screen's element that does not keep its ID would.
class TKVXRenamingContainer : public TKVXSkinnedContainer {
  ZRL_CLASS(TKVXRenamingContainer, TKVXSkinnedContainer)

 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;

 protected:
  // The base class checks the view first and the name is changed after that. The prefix test keeps
  // a second insertion from stacking it: "test.panel" becomes "renamed.test.panel" and stays so.
  void ValidateInsert(TComponent* AComponent) override {
    TKVXSkinnedContainer::ValidateInsert(AComponent);
    auto* view = As<TKVXBaseControl>(AComponent);
    if (!view->Name().starts_with(u"renamed.")) view->SetName(u"renamed." + view->Name());
  }
};

// A screen of the tests' own: a renaming container as its view, one standard element with a
// companion.
class TRenamingScreenInfo : public TKVXWindowInfo {
  ZRL_CLASS(TRenamingScreenInfo, TKVXWindowInfo)

 public:
  UnicodeString GetName() const override { return u"renaming"; }
  // One element, "test.panel", with the single companion "test.page". The test that uses this
  // screen expects the panel to be made and its companion not.
  void PopulateStandardElements(TKVXElementMap* AMap) override {
    AMap->Add(u"test.panel", TKVXSkinnedContainer::StaticClass(), {u"test.page"});
  }
  // The root itself is the renaming container, so whatever is put directly under it loses the ID
  // it was made with. The layout plays no part, and the caller owns the view returned.
  TOwned<TKVXBaseControl> LoadViewCore(TKVXSkinFiler* AFiler, TKVXActivityController* AController,
                                       TKVXViewLayout& /*AViewLayout*/) override {
    return TKVXBaseControl::Create(TKVXRenamingContainer::StaticClass(), AFiler->Skin(), AController);
  }
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TKVXRenamingContainer)
ZRL_IMPLEMENT_CLASS(TRenamingScreenInfo)

class DesignerHelper : public ViewTreeFixture {
 protected:
  // Built anew for each call over the same desktop, so no check here can rest on something an
  // earlier helper object remembered.
  TKVXDesignDesktopHelper Helper() const { return TKVXDesignDesktopHelper(FDesktop); }
  // The cast is unchecked: it relies on the fixture having put a headless backend into FBackend.
  THeadlessBackend* Headless() const { return static_cast<THeadlessBackend*>(FBackend.get()); }
  // Custom views: outer > (first, inner > leaf), appended to the player's page.
  TKVXBaseControl* AddCustomTree() {
    // The views are created directly and not through the helper, so they leave no step in the
    // history and a test's first operation is still counted as step 1. Children() shows them
    // without the "id/custom:" part, as "outer", "first" and so on.
    auto* outer = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main_player"), u"id/custom:outer");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(outer, u"id/custom:first");
    auto* inner = TKVXBaseControl::Create<TKVXSkinnedContainer>(outer, u"id/custom:inner");
    TKVXBaseControl::Create<TKVXSkinnedLabel>(inner, u"id/custom:leaf");
    return outer;
  }
  // Joins the tree, the selection and both history counts, for example "...|...|1/0". Comparing
  // two of these strings also reveals a redo step that was dropped, which the tree and the
  // selection would not show.
  std::string State() const {
    return Tree() + "|" + Selection() + "|" + std::to_string(History()->UndoActionCount()) + "/" +
           std::to_string(History()->RedoActionCount());
  }
  // Another program takes the clipboard with ABytes under the designer's format.
  void OfferDesignerBlock(const std::string& ABytes) {
    // The block replaces whatever the clipboard held and does not count as our own copy, so a
    // paste after this has to work from these bytes alone.
    Headless()->SetClipboardOfOtherProgram({{CF_KVXDESIGNER(), TBytes(ABytes.begin(), ABytes.end())}});
  }
  // The designer's block the clipboard holds, "<none>" without one.
  std::string ClipboardBlock() const {
    const auto content = Headless()->Clipboard();
    const TBytes* bytes = content ? content->Find(CF_KVXDESIGNER()) : nullptr;
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
  }
  // Writes the view with the given mode and options and returns the raw bytes. The tests use them
  // both as the expected clipboard content and as the block to offer for pasting.
  static std::string Snapshot(TKVXBaseControl* AView, uint8_t AMode, uint8_t AOptions) {
    TMemoryStream stream;
    WriteViewSnapshot(AView, &stream, AMode, AOptions);
    return Bytes(&stream);
  }
};

// ---- Queries ----

TEST_F(DesignerHelper, CanDeleteTakesTheScreensStandardElementsAndWholeSubtrees) {
  TKVXBaseControl* outer = AddCustomTree();
  // Gives the built-in main.player.top a custom child, so that its refusal below also covers a
  // built-in view with something deletable inside.
  TKVXBaseControl::Create<TKVXSkinnedLabel>(V(u"main.player.top"), u"id/custom:extra");
  EXPECT_FALSE(Helper().CanDelete(nullptr));
  EXPECT_FALSE(Helper().CanDelete(Root()));
  EXPECT_TRUE(Helper().CanDelete(outer));                    // custom, three levels
  EXPECT_TRUE(Helper().CanDelete(V(u"id/custom:leaf")));      // a custom leaf
  EXPECT_FALSE(Helper().CanDelete(V(u"main.player.top")));    // built-in, and no standard element here
  EXPECT_FALSE(Helper().CanDelete(V(u"main_player")));        // custom children do not help a built-in view
  // A built-in child makes its custom parent undeletable.
  auto* holder = TKVXBaseControl::Create<TKVXSkinnedContainer>(V(u"main_player"), u"id/custom:holder");
  // Moves a built-in label into the custom holder. The holder alone could go, but a deletion takes
  // the whole subtree with it, so one such view inside is enough to refuse.
  V(u"main.player.liveLyrics")->SetParent(holder);
  EXPECT_FALSE(Helper().CanDelete(holder));
  EXPECT_FALSE(Helper().CanDelete()) << "nothing selected";

  // The file information screen lists its pager with two companion pages.
  FDesktop->LoadView(u"fileinfo", vlPhonePortrait);
  auto* pager = ViewNamed<TKVXSkinnedPager>(u"dialogs.fileinfo.tabs");
  // Asserted and not merely expected, because the pages are fetched by index 0 and 1 further down.
  ASSERT_EQ(pager->ControlCount(), 2);
  EXPECT_TRUE(Helper().CanDelete(ViewNamed(u"dialogs.fileinfo.tabs.tab1")));  // a listed button
  // Its pages hold the screen's own labels, which may not go.
  EXPECT_FALSE(Helper().CanDelete(pager));
  // Empties both pages. Child 0 is freed again and again because the remaining children move up
  // after each removal.
  for (int32_t page = 0; page < 2; ++page)
    while (pager->GetControl(page)->ControlCount() > 0) Free(pager->GetControl(page)->GetControl(0));
  // A custom label inside a companion page does no harm, as it may itself be deleted. The rule
  // concerns the pager's direct children and whether each of their subtrees may go.
  TKVXBaseControl::Create<TKVXSkinnedLabel>(pager->GetControl(1), u"id/custom:note");
  EXPECT_TRUE(Helper().CanDelete(pager)) << "exactly its companions, each deletable";
  // With this third child the pager no longer matches its list of two companions, so the answer
  // turns from yes to no although the two pages are unchanged.
  TKVXBaseControl::Create<TKVXSkinnedContainer>(pager, u"fileinfo.extra");
  EXPECT_FALSE(Helper().CanDelete(pager)) << "one child more than its companions";
}

TEST_F(DesignerHelper, SelectionQueriesNeedAViewAndCloneOnlyCustomTrees) {
  TKVXBaseControl* outer = AddCustomTree();
  TKVXBaseControl::Create<TKVXSkinnedLabel>(V(u"main.player.top"), u"id/custom:extra");
  // Text is put on the clipboard so that the refusals to paste below are about the format and not
  // about an empty clipboard.
  SetClipboardText(u"some text");
  // Each row gives the expected answers for one selection. Everything but nothing and the root can
  // be modified, while cloning also asks that the view be a custom one.
  const struct {
    const char* Case;
    TKVXBaseControl* Selected;
    bool Root, Modify, Clone;
  } cases[] = {
      {"nothing", nullptr, false, false, false},
      {"the root", Root(), true, false, false},
      {"a custom tree", outer, false, true, true},
      {"a built-in view", V(u"main.player.liveLyrics"), false, true, false},
      {"a built-in view with a custom child", V(u"main.player.top"), false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    FDesktop->SetSelectedObject(c.Selected);
    EXPECT_EQ(Helper().SelectedView(), c.Selected);
    EXPECT_EQ(Helper().IsRootSelected(), c.Root);
    EXPECT_EQ(Helper().CanModifySelected(), c.Modify);
    // Renaming follows the same condition as modifying, so both are compared with one column.
    EXPECT_EQ(Helper().CanRename(), c.Modify);
    EXPECT_EQ(Helper().CanClone(), c.Clone);
    EXPECT_FALSE(Helper().CanPaste()) << "text is no designer data";
  }
  Select(u"main.player.liveLyrics");
  // The copied view stays selected, so both conditions of a paste hold right after this. Clearing
  // the selection then breaks one of them while the clipboard still holds the block.
  Helper().CopyToClipboard(KVXSnapshotStructure, KVXStoreAll);
  EXPECT_TRUE(Helper().CanPaste());
  FDesktop->SetSelectedObject(nullptr);
  EXPECT_FALSE(Helper().CanPaste()) << "a paste goes into the selected view";
}

// ---- Drops ----

TEST_F(DesignerHelper, DropsGoBeforeAfterOrIntoAndUndoInOneStep) {
  // The order that main.player.top starts with. Undoing each allowed drop has to bring it back,
  // which lets every row of the table start from the same tree.
  const char* top = "dialogs.action.navigator,dialogs.playlist.action.showPlaylistChooser,dialogs.player.action.share,"
                    "dialogs.player.action.playingTrackMenu";
  // The places are those after the source has left its old one. Before a later sibling: the
  // navigator leaves index 0, the share button moves from 2 to 1, and the navigator lands at 1.
  // After it, the navigator lands at 2. Moving backwards shifts nothing ahead of the target: the
  // share button goes from 2 to 0 before the navigator, or to 1 after it.
  const struct {
    const char* Case;
    const char16_t* Source;
    const char16_t* Target;
    TZRLTreeListDropTargetInsertMode Mode;
    const char16_t* Where;   // the parent whose children are checked
    const char* Children;    // empty: refused
  } cases[] = {
      {"before a later sibling", u"dialogs.action.navigator", u"dialogs.player.action.share", dtimBefore,
       u"main.player.top",
       "dialogs.playlist.action.showPlaylistChooser,dialogs.action.navigator,dialogs.player.action.share,"
       "dialogs.player.action.playingTrackMenu"},
      {"after a later sibling", u"dialogs.action.navigator", u"dialogs.player.action.share", dtimAfter,
       u"main.player.top",
       "dialogs.playlist.action.showPlaylistChooser,dialogs.player.action.share,dialogs.action.navigator,"
       "dialogs.player.action.playingTrackMenu"},
      {"before an earlier sibling", u"dialogs.player.action.share", u"dialogs.action.navigator", dtimBefore,
       u"main.player.top",
       "dialogs.player.action.share,dialogs.action.navigator,dialogs.playlist.action.showPlaylistChooser,"
       "dialogs.player.action.playingTrackMenu"},
      {"after an earlier sibling", u"dialogs.player.action.share", u"dialogs.action.navigator", dtimAfter,
       u"main.player.top",
       "dialogs.action.navigator,dialogs.player.action.share,dialogs.playlist.action.showPlaylistChooser,"
       "dialogs.player.action.playingTrackMenu"},
      {"before, another parent", u"dialogs.action.navigator", u"dialogs.player.action.nextPlaylist", dtimBefore,
       u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.action.navigator,dialogs.player.action.nextPlaylist"},
      {"after, another parent", u"dialogs.action.navigator", u"dialogs.player.action.prevPlaylist", dtimAfter,
       u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.action.navigator,dialogs.player.action.nextPlaylist"},
      {"into another container", u"dialogs.action.navigator", u"main.player.playlists", dtimInto,
       u"main.player.playlists",
       "dialogs.player.action.prevPlaylist,dialogs.player.action.nextPlaylist,dialogs.action.navigator"},
      {"into its own parent", u"dialogs.action.navigator", u"main.player.top", dtimInto, u"main.player.top", ""},
      {"into a view that is no container", u"dialogs.action.navigator", u"dialogs.player.action.share", dtimInto,
       u"main.player.top", ""},
      {"into itself", u"main.player.playlists", u"main.player.playlists", dtimInto, u"main.player.top", ""},
      {"beside the root", u"main.player.top", u"main", dtimBefore, u"main.player.top", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TKVXBaseControl* source = c.Source == std::u16string_view(u"main") ? Root() : V(c.Source);
    // "main" in the table stands for the root itself. It occurs as a target, where a drop beside
    // the root has no parent to go into.
    TKVXBaseControl* target = c.Target == std::u16string_view(u"main") ? Root() : V(c.Target);
    const bool allowed = c.Children[0] != '\0';
    EXPECT_EQ(Helper().CanDrop(target, source, c.Mode), allowed);
    // Drop raises when its source is not the selected view, so the source is selected first. The
    // state is recorded after that, as the selection is part of it.
    FDesktop->SetSelectedObject(source);
    const std::string before = State();
    Helper().Drop(target, source, c.Mode);
    if (!allowed) {
      EXPECT_TRUE(State() == before) << "a refused drop changes nothing";
      continue;
    }
    EXPECT_EQ(Children(c.Where), c.Children);
    EXPECT_EQ(FDesktop->SelectedObject(), V(c.Source));
    EXPECT_EQ(History()->UndoActionCount(), 1);
    History()->Undo(1);
    // The source of every allowed row comes from main.player.top, so checking this one parent
    // shows that the view returned to its old place, even when it was dropped elsewhere.
    EXPECT_EQ(Children(u"main.player.top"), top);
    // The undo leaves a step to redo. Clearing it lets the next row count its single step from
    // zero.
    History()->Clear();
  }
  // Dropped before its next sibling, a view stays where it is: no step.
  Select(u"dialogs.action.navigator");
  // The navigator is at index 0 and its target at index 1, so the place worked out is again 0 and
  // nothing is put into the history.
  Helper().Drop(V(u"dialogs.playlist.action.showPlaylistChooser"), V(u"dialogs.action.navigator"), dtimBefore);
  EXPECT_EQ(Children(u"main.player.top"), top);
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(DesignerHelper, DropsStayInsideTheirListItemAndNeedASelectedSourceAndATarget) {
  TKVXBaseControl* list = ViewNamed(u"dialogs.playlist.list");
  ASSERT_GT(list->ControlCount(), 0);
  TKVXBaseControl* item = list->GetControl(0);
  ASSERT_TRUE(Is<TKVXSkinnedListViewItem>(item));
  ASSERT_GT(item->ControlCount(), 0);
  // A view inside the list item. It serves as target and as source, to check the border of the
  // item in both directions.
  TKVXBaseControl* inItem = item->GetControl(0);
  TKVXBaseControl* button = V(u"dialogs.action.navigator");
  EXPECT_FALSE(Helper().CanDrop(item, button, dtimInto)) << "a list item is no target";
  EXPECT_FALSE(Helper().CanDrop(button, item, dtimBefore)) << "nor a source";
  // A target that is no container would be refused for that reason alone, so the check says
  // something about the scope only when this child is a container.
  if (Is<TKVXSkinnedContainer>(inItem)) {
    EXPECT_FALSE(Helper().CanDrop(inItem, button, dtimInto)) << "another scope";
  }
  EXPECT_FALSE(Helper().CanDrop(V(u"main.player.playlists"), inItem, dtimInto)) << "out of the item";
  EXPECT_FALSE(Helper().CanDrop(nullptr, button, dtimInto));
  EXPECT_FALSE(Helper().CanDrop(button, nullptr, dtimAfter));
  // Nothing selected, as after the change-parent dialog's OK without a row: nothing happens.
  FDesktop->SetSelectedObject(nullptr);
  const std::string before = State();
  // Without a selection there is no source to move, so a null target and a valid one have to end
  // alike: no error and no step.
  Helper().ChangeParent(nullptr);
  Helper().ChangeParent(V(u"main.player.playlists"));
  EXPECT_TRUE(State() == before);
  // Only the selected view moves.
  Select(u"main.player.top");
  // The button lies inside the selected view, yet this is not enough: the source has to be the
  // selected view itself.
  EXPECT_THROW(Helper().Drop(V(u"main.player.playlists"), button, dtimInto), EInvalidOperation);
  Select(u"dialogs.action.navigator");
  // ChangeParent is given only the target and takes the selected view as the source, which is why
  // the button is selected first.
  Helper().ChangeParent(V(u"main.player.playlists"));
  EXPECT_EQ(button->Parent(), V(u"main.player.playlists"));
}

// ---- Delete, clone, rename, standard elements ----

TEST_F(DesignerHelper, ASubtreeDeletedIsOneStepUndoneWithOrderAndSelection) {
  TKVXBaseControl* outer = AddCustomTree();
  // Gives the tree a definite place before the order is recorded. The undo has to restore that
  // place along with the view.
  outer->SetZOrder(2);
  const std::string order = Children(u"main_player");
  FDesktop->SetSelectedObject(outer);
  const std::string selected = State();
  Helper().DeleteSelected();
  ASSERT_EQ(History()->UndoActionCount(), 1);
  // The step's name quotes the view without the "id/custom:" part of its ID.
  EXPECT_EQ(History()->GetUndoAction(0)->Name(), u"Delete the \"outer\"");
  EXPECT_EQ(Children(u"main_player").find("outer"), std::string::npos);
  History()->Undo(1);
  EXPECT_EQ(Children(u"main_player"), order);
  EXPECT_EQ(Children(u"id/custom:outer"), "first,inner");
  EXPECT_EQ(Children(u"id/custom:inner"), "leaf");
  EXPECT_EQ(SelectedID(), "outer");
  // The recorded state has the counts "0/0", but after the undo they are "0/1". Clearing the
  // history removes that difference, so the comparison is about the tree and the selection.
  History()->Clear();
  EXPECT_TRUE(State() == selected) << FirstDifference(State(), selected);
  // What may not go stays, without a step.
  Select(u"main.player.top");
  Helper().DeleteSelected();
  FDesktop->SetSelectedObject(Root());
  Helper().DeleteSelected();
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(DesignerHelper, CloneAndRenameAreStepsOfTheirOwn) {
  TKVXBaseControl* outer = AddCustomTree();
  FDesktop->SetSelectedObject(outer);
  Helper().CloneSelected();
  // "outer" has five letters, so this requires the list of children to end with that name once the
  // clone has been added.
  EXPECT_EQ(Children(u"main_player").rfind("outer"), Children(u"main_player").size() - 5);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  Select(u"main.player.liveLyrics");
  Helper().CloneSelected();  // built-in: refused
  EXPECT_EQ(History()->UndoActionCount(), 1);

  // The query captures these three by reference. Changing the answer or the confirmation later
  // therefore alters what the same query does on its next call.
  std::vector<std::string> asked;
  UnicodeString answer = u"Lyrics line";
  bool confirm = true;
  // AValue arrives holding the current description and leaves holding the answer. It is
  // overwritten even when the query returns false, so the second call shows that a cancelled
  // answer is dropped.
  const TKVXInputQuery query = [&](std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue) {
    EXPECT_EQ(UnicodeString(ACaption), zrLocalizedMessage(9));
    EXPECT_EQ(UnicodeString(APrompt), zrLocalizedMessage(8));
    asked.push_back(Narrow(AValue));
    AValue = answer;
    return confirm;
  };
  V(u"main.player.liveLyrics")->SetDescription(u"old");
  EXPECT_TRUE(Helper().Rename(query));
  // A rename changes the description and not the ID, so the view can still be looked up by its old
  // name.
  EXPECT_EQ(V(u"main.player.liveLyrics")->Description(), u"Lyrics line");
  // One step from the clone and one from the rename. The description set directly above added
  // none.
  EXPECT_EQ(History()->UndoActionCount(), 2);
  confirm = false;
  answer = u"ignored";
  EXPECT_FALSE(Helper().Rename(query));
  EXPECT_EQ(V(u"main.player.liveLyrics")->Description(), u"Lyrics line");
  EXPECT_EQ(History()->UndoActionCount(), 2);
  // The second call was offered the text set by the first, so the query starts from the view's
  // present description.
  EXPECT_EQ(asked, (std::vector<std::string>{"old", "Lyrics line"}));
  History()->Undo(1);
  EXPECT_EQ(V(u"main.player.liveLyrics")->Description(), u"old");
  // The root is never renamed: nobody is asked.
  FDesktop->SetSelectedObject(Root());
  EXPECT_FALSE(Helper().Rename(query));
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DesignerHelper, AStandardElementComesWithItsCompanionsInOneStep) {
  FDesktop->LoadView(u"fileinfo", vlPhonePortrait);
  TKVXBaseControl* pager = ViewNamed(u"dialogs.fileinfo.tabs");
  TKVXBaseControl* parent = pager->Parent();
  // The pager is removed outside the history to make it absent from the screen. An element that is
  // already there would not be added.
  Free(pager);
  FDesktop->SetSelectedObject(parent);
  // The history counts are left out on purpose: the undo that is checked against this leaves a
  // step to redo, so State() would differ.
  const std::string before = Tree() + Selection();
  Helper().AddStandardElement(u"dialogs.fileinfo.tabs");
  ASSERT_EQ(History()->UndoActionCount(), 1);
  auto* added = ViewNamed<TKVXSkinnedPager>(u"dialogs.fileinfo.tabs");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Parent(), parent);
  // The pages come in the order of the companion list, with "fileinfo.basic" first and
  // "fileinfo.lyrics" second.
  ASSERT_EQ(added->ControlCount(), 2);
  EXPECT_EQ(added->GetControl(0)->Name(), u"fileinfo.basic");
  EXPECT_EQ(added->GetControl(1)->Name(), u"fileinfo.lyrics");
  EXPECT_TRUE(Is<TKVXSkinnedContainer>(added->GetControl(1)));
  History()->Undo(1);
  EXPECT_TRUE(Tree() + Selection() == before) << "undone in one step";
  // Present already, or not an element of the screen: nothing.
  History()->Redo(1);
  // The redo has put the element back, which makes it present for the next call. Clearing the
  // history lets both calls be checked against a count of zero.
  History()->Clear();
  Helper().AddStandardElement(u"dialogs.fileinfo.tabs");
  Helper().AddStandardElement(u"no.such.element");
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(DesignerHelper, AnElementNotFoundAfterItsCreationRaisesAndKeepsTheStep) {
  TRenamingScreenInfo screen;
  screen.Register();
  // Unregisters the screen however the test is left, also when an assertion returns early. It is
  // declared after the screen and so runs before the screen is destroyed.
  const TScopeExit unregistered([&] { screen.Unregister(); });
  FDesktop->LoadView(u"renaming", vlPhonePortrait);
  FDesktop->SetSelectedObject(Root());
  try {
    // The new container is renamed as it enters the root, so looking it up as "test.panel" finds
    // nothing and the error is raised. By then the creation is already a step in the history.
    Helper().AddStandardElement(u"test.panel");
    ADD_FAILURE() << "no error";
  } catch (const EInvalidArgument& error) {
    EXPECT_EQ(error.Message(), u"Seems that special object was not created");
  }
  EXPECT_EQ(History()->UndoActionCount(), 1);
  ASSERT_EQ(Root()->ControlCount(), 1);
  EXPECT_EQ(Root()->GetControl(0)->Name(), u"renamed.test.panel");
  // The error comes before the companions are made, so the panel stays empty.
  EXPECT_EQ(Root()->GetControl(0)->ControlCount(), 0);
  // The view is unloaded while its screen is still registered, and the step kept from the failed
  // call is dropped along with it.
  FDesktop->UnloadView();
  History()->Clear();
}

// ---- The clipboard ----

TEST_F(DesignerHelper, EveryCopyModeRoundTripsThroughTheClipboard) {
  // Each pair goes to both the snapshot and the copy, which is what makes their bytes comparable.
  const struct {
    const char* Case;
    uint8_t Mode, Options;
  } cases[] = {
      {"structure", KVXSnapshotStructure, KVXStoreAll},
      {"properties", KVXSnapshotProperties, KVXStoreAllButName},
      {"graphic resources", KVXSnapshotProperties, KVXStoreColorsFontsDrawables},
      {"special: colours and position", KVXSnapshotProperties, 0x02 | 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TKVXBaseControl* source = V(u"main.player.liveLyrics");
    // A description of its own, so that a mode which carries this property has a recognisable
    // value to bring over.
    source->SetDescription(u"copied");
    Select(u"main.player.liveLyrics");
    const std::string block = Snapshot(source, c.Mode, c.Options);
    Helper().CopyToClipboard(c.Mode, c.Options);
    EXPECT_TRUE(Headless()->ClipboardIsOurs());
    EXPECT_TRUE(ClipboardBlock() == block) << "the clipboard holds the snapshot as it is";
    // Read back as another program offers it, onto another label.
    OfferDesignerBlock(block);
    // Another view than the one copied. Pasting back onto the source would prove little, since it
    // already has the values.
    TKVXBaseControl* target = V(u"dialogs.player.value.title");
    FDesktop->SetSelectedObject(target);
    const std::string before = Tree() + Selection();
    ASSERT_TRUE(Helper().CanPaste());
    Helper().PasteFromClipboard();
    EXPECT_EQ(History()->UndoActionCount(), 1);
    EXPECT_EQ(FDesktop->SelectedObject(), target);
    // Taking the same kind of snapshot from the target must give the pasted bytes again, so
    // everything the mode stores has arrived.
    EXPECT_TRUE(Snapshot(target, c.Mode, c.Options) == block);
    History()->Undo(1);
    EXPECT_TRUE(Tree() + Selection() == before) << FirstDifference(Tree() + Selection(), before);
    History()->Clear();
    EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard was closed";
    // The clipboard was opened only to see that it could be, and the next row needs it free again.
    CloseClipboard();
  }
}

TEST_F(DesignerHelper, CopiesAndPastesThatCannotRunChangeNothing) {
  // Copy with nothing selected leaves the clipboard as it was.
  SetClipboardText(u"kept");
  FDesktop->SetSelectedObject(nullptr);
  Helper().CopyToClipboard(KVXSnapshotStructure, KVXStoreAll);
  UnicodeString text;
  EXPECT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text, u"kept");
  // A view that cannot be held in a snapshot: its error, and the clipboard as it was.
  FDesktop->LoadView(u"fileinfo", vlPhonePortrait);
  FDesktop->SetSelectedObject(ViewNamed(u"dialogs.fileinfo.tabs"));
  // The error has to come before the clipboard is emptied, or the text checked below would be
  // lost.
  EXPECT_THROW(Helper().CopyToClipboard(KVXSnapshotStructure, KVXStoreAll), EInvalidOperation);
  EXPECT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text, u"kept");
  // The views selected from here on belong to the main screen.
  FDesktop->LoadView(u"main", vlPhonePortrait);

  // Paste without designer data, or without a selection.
  Select(u"main.player.info");
  std::string before = State();
  Helper().PasteFromClipboard();
  EXPECT_TRUE(State() == before);
  // Now the clipboard holds a valid block and only the selection is missing. Before, it was the
  // other way round.
  OfferDesignerBlock(Snapshot(V(u"main.player.playlists"), KVXSnapshotStructure, KVXStoreAll));
  FDesktop->SetSelectedObject(nullptr);
  before = State();
  Helper().PasteFromClipboard();
  EXPECT_TRUE(State() == before);

  // Damaged blocks from another program: the error, and tree, selection, history and the project's
  // modified mark as they were (the main window marks the project on every change the desktop
  // reports, and the view put back reports one).
  FDesktop->OnModified = TNotifyEvent::FromCallable([this](TObject*) { FProject->SetModified(true); });
  Select(u"main.player.info");
  // Two changes and one undo leave the history at "1/1". A failed paste that ran as a step and was
  // then taken back would lose the redo step, and State() would show it.
  FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"Description", Variant(u"x")).release());
  FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"Description", Variant(u"y")).release());
  History()->Undo(1);
  std::string structure = Snapshot(V(u"main.player.playlists"), KVXSnapshotStructure, KVXStoreAll);
  // The lengths are given for the short blocks so that exactly these bytes are offered: one, two,
  // half of a valid snapshot, and a valid-looking start followed by plain text.
  const std::string damaged[] = {
      std::string("\x01", 1),                               // no options byte
      std::string("\x01\x7F", 2),                           // no document
      structure.substr(0, structure.size() / 2),            // cut short
      std::string("\x01\x7F", 2) + "not a document at all",
  };
  for (const std::string& block : damaged) {
    SCOPED_TRACE(block.size());
    OfferDesignerBlock(block);
    Select(u"main.player.info");
    // The mark is reset for every row, because the changes run above have already set it through
    // OnModified.
    FProject->SetModified(false);
    before = State();
    EXPECT_ANY_THROW(Helper().PasteFromClipboard());
    EXPECT_TRUE(State() == before) << FirstDifference(State(), before);
    EXPECT_FALSE(FProject->Modified()) << "a paste that failed marked the project modified";
    EXPECT_TRUE(OpenClipboard(nullptr)) << "the clipboard was closed";
    CloseClipboard();
  }
}

// ---- The preview ----

TEST_F(DesignerHelper, ThePreviewIs270By480AtEveryDensity) {
  // The density changes between the rows while the expected size does not.
  for (float density : {1.0f, 3.0f}) {
    SCOPED_TRACE(density);
    FProject->Skin()->Details()->SetDensity(density);
    const TOwned<TZRLImage> preview = TKVXDesignDesktopHelper::RenderSkinPreview(FProject->Skin());
    EXPECT_EQ(preview->Width(), 270);
    EXPECT_EQ(preview->Height(), 480);
  }
}

// Thin lines average out: columns in 2-pixel stripes, black at 1 and 2 of every 4, white at 3 and 0,
// so that a reduction sampling the middle of each 4 x 4 block would see black alone.
TEST_F(DesignerHelper, ThePreviewAveragesStripesToGrey) {
  // Four times the preview in both directions: 1080 / 270 = 4 and 1920 / 480 = 4. Each preview
  // pixel therefore stands for a block of 4 x 4 pixels with two black and two white columns.
  constexpr int32_t kWidth = 1080, kHeight = 1920;
  TDecodedImage stripes(kWidth, kHeight, TAlphaRepresentation::Straight, u"image/png");
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      // Both colours are opaque and have equal channels, so the byte order within a pixel does not
      // matter for the result.
      const uint32_t colour = (x % 4 == 1 || x % 4 == 2) ? 0xFF000000u : 0xFFFFFFFFu;
      std::memcpy(stripes.Row(y) + 4 * x, &colour, 4);
    }
  FProject->Skin()->Texture()->SetImage(std::move(stripes));
  // The preview draws the default layout.
  FDesktop->LoadView(u"main", vlDefault);
  // On every page of the screen, a view over the whole screen on top of the rest, drawing the
  // atlas 1:1.
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(FProject->Skin());
  // The piece taken from the atlas is the whole image, the same size as the covers below, so the
  // stripes are not scaled before the preview reduces them.
  texture->Place()->SetValue(TRect(0, 0, kWidth, kHeight));
  // Every page is covered, so the test need not know which one the preview shows.
  for (int32_t page = 0; page < Root()->ControlCount(); ++page) {
    auto* cover = TKVXBaseControl::Create<TKVXSkinnedContainer>(Root()->GetControl(page), u"id/custom:stripes");
    cover->PlaceInfo()->Size()->SetValue(TSize(kWidth, kHeight));
    cover->SetSkin(texture.get());
  }
  // The preview is rendered from the skin and not from the desktop's live view, so the covers have
  // to be saved before they can appear in it.
  FDesktop->SaveView();
  const TOwned<TZRLImage> preview = TKVXDesignDesktopHelper::RenderSkinPreview(FProject->Skin());
  ASSERT_EQ(preview->Width(), 270);
  // Three places far apart, so that one grey spot cannot stand for the whole picture.
  for (const TPoint& p : {TPoint(135, 240), TPoint(10, 300), TPoint(260, 50)}) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    const uint8_t* pixel = preview->Pixels().Row(p.Y) + 4 * p.X;
    EXPECT_EQ(pixel[3], 255);
    for (int32_t channel = 0; channel < 3; ++channel) {
      // The mean of two black and two white columns is 255 / 2 = 127.5, and the range leaves about
      // 27 on either side. Sampling a single column would give 0 or 255, both well outside.
      EXPECT_GE(pixel[channel], 100);
      EXPECT_LE(pixel[channel], 155);
    }
  }
}
