// The main window's lists above and below the desktop (views, layouts, devices, zoom, screen
// indexes, view modes), its placement labels, its warnings and the structure tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Structure.h"
#include "MainWindowFixture.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

namespace {

// View classes of a skin's own, derived from the listed ones.
class TTestContainer : public TKVXSkinnedContainer {
  ZRL_CLASS(TTestContainer, TKVXSkinnedContainer)
 public:
  using TKVXSkinnedContainer::TKVXSkinnedContainer;
};
class TTestPaginatedContainer : public TKVXSkinnedPaginatedContainer {
  ZRL_CLASS(TTestPaginatedContainer, TKVXSkinnedPaginatedContainer)
 public:
  using TKVXSkinnedPaginatedContainer::TKVXSkinnedPaginatedContainer;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TTestContainer)
ZRL_IMPLEMENT_CLASS(TTestPaginatedContainer)

namespace {

class MainWindowLists : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
    OpenWindow();
  }
  TKVXDesignDesktop* Desktop() const { return FWindow->DesignDesktop(); }
  TZRLTreeList* Tree() const { return FWindow->tlStructure(); }
  std::vector<std::string> Texts(TZRLImageComboBox* ACombo) const {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < ACombo->Count(); ++i) texts.push_back(Narrow(ACombo->Items()->GetItem(i)->Text()));
    return texts;
  }
  void ChooseView(std::u16string_view AName) {
    TZRLImageComboBoxItem* item = nullptr;
    ASSERT_TRUE(FWindow->cbViews()->Items()->FindByText(AName, item));
    FWindow->cbViews()->SetItemIndex(item->Index());
  }
  void ChooseDevice(std::u16string_view AName) {
    TZRLImageComboBoxItem* item = nullptr;
    ASSERT_TRUE(FWindow->icmDevices()->Items()->FindByText(AName, item));
    FWindow->icmDevices()->SetItemIndex(item->Index());
  }
  TKVXViewLayout Layout() const { return static_cast<TKVXViewLayout>(FWindow->icbViewLayouts()->ItemIndex()); }
  // The node whose view is AView, anywhere in the structure.
  TZRLTreeListNode* NodeOf(TKVXBaseControl* AView) const { return Tree()->RootNode()->Find(AView, true); }
};

TEST_F(MainWindowLists, ViewLayoutsAndDevicesInTheirOrder) {
  EXPECT_EQ(Texts(FWindow->icbViewLayouts()),
            (std::vector<std::string>{"Default", "Phone, portrait", "Phone, landscape", "Tablet, portrait",
                                      "Tablet, landscape", "Car unit"}));
  // "(Default)", then by type (phone, tablet, car unit), then in natural order of the names.
  const std::vector<std::string> devices = Texts(FWindow->icmDevices());
  ASSERT_FALSE(devices.empty());
  EXPECT_EQ(devices[0], "(Default)");
  std::vector<TKVXDeviceType> types;
  for (int32_t i = 1; i < FWindow->icmDevices()->Count(); ++i)
    types.push_back(static_cast<TKVXDeviceSkin*>(FWindow->icmDevices()->Items()->GetItem(i)->Data())->DeviceType());
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
  const auto at = [&](const std::string& AName) { return std::find(devices.begin(), devices.end(), AName) - devices.begin(); };
  EXPECT_LT(at("Pocket 5"), at("Pocket Max"));
  EXPECT_LT(at("Slate 8"), at("Slate 10"));
}

// The device list's two buttons show, as pictures of the list they draw from, whether the
// device's buttons and its frame are shown; a click turns each over.
TEST_F(MainWindowLists, TheDeviceButtonsShowTheirStateAsPictures) {
  TZRLImageComboBox* devices = FWindow->icmDevices();
  ASSERT_EQ(devices->Buttons()->Count(), 2);
  ASSERT_NE(devices->ButtonsImages(), nullptr) << "the buttons have no pictures to draw";
  const auto picture = [&](int32_t AButton) { return devices->Buttons()->GetItem(AButton)->ImageIndex(); };
  const auto state = [&](int32_t AButton) { return AButton == 0 ? Desktop()->ShowScreenButtons() : Desktop()->ShowFrame(); };
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const bool before = state(i);
    const int32_t first = picture(i);
    ASSERT_TRUE(first >= 0 && first < devices->ButtonsImages()->Count());
    devices->Buttons()->GetItem(i)->OnClick(devices->Buttons()->GetItem(i));
    EXPECT_NE(state(i), before);
    EXPECT_NE(picture(i), first);
    EXPECT_LT(picture(i), devices->ButtonsImages()->Count());
    devices->Buttons()->GetItem(i)->OnClick(devices->Buttons()->GetItem(i));
    EXPECT_EQ(state(i), before);
    EXPECT_EQ(picture(i), first);
  }
}

// A device of another kind than the layout's switches the layout, keeping the orientation;
// "(Default)" keeps the layout and leaves the desktop to take the layout's first device.
TEST_F(MainWindowLists, ADeviceChoosesItsLayout) {
  FWindow->icbViewLayouts()->SetItemIndex(vlPhoneLandscape);
  EXPECT_EQ(Desktop()->ViewLayout(), vlPhoneLandscape);
  ChooseDevice(u"Slate 10");
  EXPECT_EQ(Layout(), vlTabletLandscape);
  EXPECT_EQ(Desktop()->ViewLayout(), vlTabletLandscape);
  EXPECT_EQ(Desktop()->DeviceSkinName(), u"Slate 10");
  // The history names the step after what the user chose.
  TWQBHistoryManager* history = Project()->History();
  EXPECT_EQ(history->GetUndoAction(history->UndoActionCount() - 1)->Name(), u"Switch to the \"Slate 10\" device");
  ChooseDevice(u"(Default)");
  EXPECT_EQ(Layout(), vlTabletLandscape);
  EXPECT_EQ(Desktop()->DeviceSkinName(), u"");
  EXPECT_EQ(FWindow->icmDevices()->ItemIndex(), 0);
  ChooseDevice(u"Dashboard 7");
  EXPECT_EQ(Layout(), vlCarPC);
}

TEST_F(MainWindowLists, TypedZoomAppliesAndOtherTextGives100) {
  EXPECT_EQ(FWindow->cbZoom()->Count(), 20);
  EXPECT_EQ(FWindow->cbZoom()->Items()->Get(0), u"200%");
  EXPECT_EQ(FWindow->cbZoom()->Items()->Get(19), u"10%");
  for (const auto& [text, zoom] : {std::pair{u"75", 75}, std::pair{u"150%", 150}, std::pair{u"abc", 100}}) {
    Desktop()->SetZoom(40);
    FWindow->cbZoom()->SetText(text);
    FWindow->ApplyZoomText();
    EXPECT_EQ(Desktop()->Zoom(), zoom);
    EXPECT_EQ(FWindow->cbZoom()->Text(), ZoomToText(zoom));
  }
}

// One item a page of the view's first pager, shown only with more than one.
TEST_F(MainWindowLists, ScreenIndexesFollowThePager) {
  TKVXSkinnedPager* pager = nullptr;
  ASSERT_TRUE(FindPager(Desktop()->View(), pager));
  const int32_t pages = pager->ControlCount();
  ASSERT_GT(pages, 1);
  EXPECT_EQ(FWindow->cbScreenIndex()->Count(), pages);
  EXPECT_TRUE(FWindow->cbScreenIndex()->Visible());
  EXPECT_EQ(FWindow->cbScreenIndex()->Items()->Get(1), u"Screen 2");
  FWindow->cbScreenIndex()->SetItemIndex(1);
  EXPECT_EQ(pager->ActivePageIndex(), 1);
  // One page left: hidden.
  while (pager->ControlCount() > 1) Free(pager->GetControl(pager->ControlCount() - 1));
  FWindow->PopulateScreenIndexes();
  EXPECT_EQ(FWindow->cbScreenIndex()->Count(), 1);
  EXPECT_FALSE(FWindow->cbScreenIndex()->Visible());
  // A screen without a pager: empty and hidden.
  for (int32_t i = 0; i < FWindow->cbViews()->Count(); ++i) {
    FWindow->cbViews()->SetItemIndex(i);
    if (!FindPager(Desktop()->View(), pager)) {
      EXPECT_EQ(FWindow->cbScreenIndex()->Count(), 0);
      EXPECT_FALSE(FWindow->cbScreenIndex()->Visible());
      return;
    }
  }
  ADD_FAILURE() << "every screen has a pager";
}

// A translation whose screen name does not take a number is shown as it stands, for every page.
TEST_F(MainWindowLists, AScreenNameThatTakesNoNumberIsShownAsItStands) {
  CloseWindow();
  const std::filesystem::path language = FFolder.Path() / "Langs" / "English.lng";
  std::string text = ReadFile(language);
  const std::string shipped = "\n6=Screen %d";
  ASSERT_NE(text.find(shipped), std::string::npos);
  text.replace(text.find(shipped), shipped.size(), "\n6=Screen %s");
  std::ofstream(language, std::ios::binary) << text;
  OpenWindow();
  ASSERT_GT(FWindow->cbScreenIndex()->Count(), 1);
  EXPECT_EQ(FWindow->cbScreenIndex()->Items()->Get(1), u"Screen %s");
}

TEST_F(MainWindowLists, PlacementLabelsShowTheSelectionOrADash) {
  auto* view = Desktop()->View()->GetControl(0);
  Desktop()->SetSelectedObject(view);
  EXPECT_EQ(FWindow->lbPlace()->Caption(), zrRectToString(view->Bounds()));
  EXPECT_EQ(FWindow->lbZOrder()->Caption(), IntToStr(view->ZOrder()));
  Desktop()->SetSelectedObject(nullptr);
  EXPECT_EQ(FWindow->lbPlace()->Caption(), u"-");
  EXPECT_EQ(FWindow->lbSize()->Caption(), u"-");
  EXPECT_EQ(FWindow->lbZOrder()->Caption(), u"-");
}

// The warnings list is as high as its rows and hidden without any.
TEST_F(MainWindowLists, WarningsListHeightAndHiding) {
  int32_t withWarnings = 0, without = 0;
  for (int32_t i = 0; i < FWindow->cbViews()->Count(); ++i) {
    FWindow->cbViews()->SetItemIndex(i);
    const int32_t rows = FWindow->tlWarnings()->RootNode()->ChildrenCount();
    int32_t expected = 0;
    Desktop()->PopulateWarnings([&expected](const UnicodeString&) { ++expected; });
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(FWindow->tlWarnings()->Visible(), rows > 0);
    ++(rows > 0 ? withWarnings : without);
    if (rows > 0) {
      EXPECT_EQ(FWindow->tlWarnings()->Height(),
                rows * FWindow->tlWarnings()->SubClass()->ContentViewInfo()->GetActualNodeHeight());
    }
  }
  EXPECT_GT(withWarnings, 0);
  EXPECT_GT(without, 0);
}

// A view switch is a step of the history; undoing it brings back the desktop's view and both lists.
TEST_F(MainWindowLists, UndoingAViewSwitchRestoresTheDesktopAndTheLists) {
  const int32_t mainIndex = FWindow->cbViews()->ItemIndex();
  FWindow->icbViewLayouts()->SetItemIndex(vlPhoneLandscape);
  ChooseView(u"fileinfo");
  EXPECT_EQ(Desktop()->WindowInfo()->GetName(), u"fileinfo");
  EXPECT_EQ(Project()->History()->UndoActionCount(), 2);
  // Each step named by what changed.
  EXPECT_EQ(Project()->History()->GetUndoAction(0)->Name(), u"Switch to the \"Phone, landscape\" layout");
  EXPECT_EQ(Project()->History()->GetUndoAction(1)->Name(), u"Switch to the \"fileinfo\" view");
  FWindow->acUndo()->Execute();
  EXPECT_EQ(Desktop()->WindowInfo()->GetName(), u"main");
  EXPECT_EQ(FWindow->cbViews()->ItemIndex(), mainIndex);
  EXPECT_EQ(Layout(), vlPhoneLandscape);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(Layout(), vlDefault);
  EXPECT_EQ(Desktop()->ViewLayout(), vlDefault);
  FWindow->acRedo()->Execute();
  FWindow->acRedo()->Execute();
  EXPECT_EQ(Desktop()->WindowInfo()->GetName(), u"fileinfo");
  EXPECT_EQ(FWindow->cbViews()->SelectedItem()->Text(), u"fileinfo");
  EXPECT_EQ(Layout(), vlPhoneLandscape);
}

// ---- The structure -------------------------------------------------------------------------------

TEST_F(MainWindowLists, PicturesByViewClassWithSubclasses) {
  TKVXSkin* skin = Project()->Skin();
  TOwned<TKVXBaseControl> container = MakeOwned<TTestContainer>(skin, nullptr);
  TOwned<TKVXBaseControl> paginated = MakeOwned<TTestPaginatedContainer>(skin, nullptr);
  TOwned<TKVXBaseControl> pager = MakeOwned<TKVXSkinnedPager>(skin, nullptr);
  TOwned<TKVXBaseControl> label = MakeOwned<TKVXSkinnedLabel>(skin, nullptr);
  EXPECT_EQ(TKVXStructureHelper::GetImageIndex(container.get()), 4);
  EXPECT_EQ(TKVXStructureHelper::GetImageIndex(paginated.get()), 11);
  EXPECT_EQ(TKVXStructureHelper::GetImageIndex(pager.get()), 5);
  EXPECT_EQ(TKVXStructureHelper::GetImageIndex(label.get()), 1);
  EXPECT_EQ(TKVXStructureHelper::GetImageIndex(Desktop()->View()), 6);
  // The tree's rows carry them.
  EXPECT_EQ(Tree()->RootNode()->GetChildren(0)->ImageIndex(), 6);
}

TEST_F(MainWindowLists, TheStructureMirrorsTheViewsAndKeepsExpandedRows) {
  TKVXBaseControl* root = Desktop()->View();
  TZRLTreeListNode* top = Tree()->RootNode()->GetChildren(0);
  EXPECT_EQ(top->Data(), root);
  ASSERT_EQ(top->ChildrenCount(), root->ControlCount());
  EXPECT_EQ(top->Caption(), ViewDisplayName(root));
  top->SetExpanded(true);
  TKVXBaseControl* child = root->GetControl(0);
  NodeOf(child)->SetExpanded(child->ControlCount() > 0);
  FWindow->PopulateStructure();
  EXPECT_TRUE(NodeOf(root)->Expanded());
  EXPECT_EQ(NodeOf(child)->Expanded(), child->ControlCount() > 0);
}

// With a search text: a row stays when its name matches or when a descendant's does (then it is
// open); other rows go.
TEST_F(MainWindowLists, TheSearchFilterKeepsTheWayToMatches) {
  TKVXBaseControl* root = Desktop()->View();
  // A view two levels down: its name is the search.
  TKVXBaseControl* deep = nullptr;
  for (int32_t i = 0; i < root->ControlCount() && deep == nullptr; ++i)
    if (root->GetControl(i)->ControlCount() > 0) deep = root->GetControl(i)->GetControl(0);
  ASSERT_NE(deep, nullptr);
  const UnicodeString name = ViewDisplayName(deep);
  FWindow->edStructureSearch()->SetText(name);
  FWindow->PopulateStructure();
  TZRLTreeListNode* node = NodeOf(deep);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(NodeOf(deep->Parent())->Expanded());
  EXPECT_TRUE(NodeOf(root)->Expanded());
  // Every leaf left matches.
  Tree()->RootNode()->ForEach(
      [&](TZRLTreeListNode* ANode) {
        if (ANode->ChildrenCount() == 0) {
          TZRLSearchString search(name, true);
          EXPECT_TRUE(search.Compare(ANode->Caption())) << Narrow(ANode->Caption());
        }
      },
      true);
  FWindow->edStructureSearch()->SetText(u"");
  FWindow->PopulateStructure();
  EXPECT_EQ(NodeOf(root)->ChildrenCount(), root->ControlCount());
}

TEST_F(MainWindowLists, UncheckingARowHidesItsViewAndSelectingOneSelectsTheView) {
  TKVXBaseControl* view = Desktop()->View()->GetControl(0);
  ASSERT_TRUE(view->Visible());
  TZRLTreeListNode* node = NodeOf(view);
  node->SetChecked(false);
  Pump();
  EXPECT_FALSE(view->Visible());
  // Not a step of the history.
  EXPECT_FALSE(Project()->History()->CanUndo());
  node->SetChecked(true);
  EXPECT_TRUE(view->Visible());
  Tree()->SetFocusedNode(node);
  node->SetSelected(true);
  EXPECT_EQ(Desktop()->SelectedObject(), view);
  // And the desktop's selection focuses its row.
  TKVXBaseControl* other = Desktop()->View()->GetControl(1);
  Desktop()->SetSelectedObject(other);
  EXPECT_EQ(Tree()->FocusedNode(), NodeOf(other));
}

}  // namespace
