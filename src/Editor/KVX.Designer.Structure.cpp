#include "Editor/KVX.Designer.Structure.h"

#include <unordered_set>
#include <vector>

#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.MainForm.h"
#include "Platform/System/Format.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ZRL/Base/ZRL.Classes.Collections.Map.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"

ZRL_IMPLEMENT_CLASS(TKVXStructureNode)
ZRL_IMPLEMENT_CLASS(TKVXDesignDesktopSwitchToViewCommand)
ZRL_IMPLEMENT_CLASS(TKVXDesignDesktopObjectProperty, IZRLPropertyEditorDialog, IZRLPropertyEditorSubProperties)

// ---- TKVXStructureNode ---------------------------------------------------------------------------

bool TKVXStructureNode::NameChanged() const { return View() != nullptr && ViewDisplayName(View()) != FDisplayName; }

const UnicodeString& TKVXStructureNode::GetValue(int32_t AIndex) const {
  static const UnicodeString empty;
  if (AIndex != 0 || View() == nullptr) return empty;
  FDisplayName = ViewDisplayName(View());
  return FDisplayName;
}

// ---- TKVXStructureHelper -------------------------------------------------------------------------

namespace {

// The pictures of the structure list by view class; a class takes its nearest listed ancestor's.
const TZRLClassMap<int32_t>& ImageIndexes() {
  static const TOwned<TZRLClassMap<int32_t>> map = [] {
    TOwned<TZRLClassMap<int32_t>> result = MakeOwned<TZRLClassMap<int32_t>>();
    result->Add(TKVXMainView::StaticClass(), 6);
    result->Add(TKVXSkinnedContainer::StaticClass(), 4);
    result->Add(TKVXSkinnedProgress::StaticClass(), 1);
    result->Add(TKVXSkinnedListView::StaticClass(), 1);
    result->Add(TKVXSkinnedListViewItem::StaticClass(), 2);
    result->Add(TKVXSkinnedPager::StaticClass(), 5);
    result->Add(TKVXSkinnedPlaylistItem::StaticClass(), 2);
    result->Add(TKVXSkinnedScrollView::StaticClass(), 10);
    result->Add(TKVXSkinnedPaginatedContainer::StaticClass(), 11);
    return result;
  }();
  return *map;
}

using TExpandedViews = std::unordered_set<const TKVXBaseControl*>;

// The row's check state and picture as its view has them now.
void ShowViewState(TZRLTreeListNode* ANode, TKVXBaseControl* AView) {
  if (ANode->Checked() != AView->Visible()) ANode->SetChecked(AView->Visible());
  ANode->SetImageIndex(TKVXStructureHelper::GetImageIndex(AView));
}

void AddViewNode(TZRLTreeListNode* AParent, TKVXBaseControl* AView, const TExpandedViews& AExpanded) {
  TZRLTreeListNode* node = AParent->AddChild();
  node->SetData(AView);
  ShowViewState(node, AView);
  for (int32_t i = 0; i < AView->ControlCount(); ++i) AddViewNode(node, AView->GetControl(i), AExpanded);
  node->SetExpanded(AExpanded.contains(AView));
}

void UpdateViewNode(TZRLTreeListNode* ANode, TKVXBaseControl* AView, const TExpandedViews& AExpanded);

// AParent's rows made the rows of AViews, in their order: a view's row is kept (found among the rows
// not placed yet) and updated below; a new view gets a new row, and rows of views gone are freed.
void UpdateChildNodes(TZRLTreeListNode* AParent, const std::vector<TKVXBaseControl*>& AViews,
                      const TExpandedViews& AExpanded) {
  const auto count = static_cast<int32_t>(AViews.size());
  for (int32_t i = 0; i < count; ++i) {
    TKVXBaseControl* view = AViews[static_cast<size_t>(i)];
    int32_t at = i;
    while (at < AParent->ChildrenCount() && AParent->GetChildren(at)->Data() != view) ++at;
    if (at == AParent->ChildrenCount())
      AddViewNode(AParent, view, AExpanded);
    else
      UpdateViewNode(AParent->GetChildren(at), view, AExpanded);
    if (at != i) AParent->GetChildren(at)->SetIndex(i);
  }
  while (AParent->ChildrenCount() > count) Free(AParent->GetChildren(AParent->ChildrenCount() - 1));
}

// ARow and the rows below it show AView's tree as it is: the same views in the same order, each
// row's check mark its view's Visible (a view keeps its class, and with it its picture).
bool RowsShowViews(TZRLTreeListNode* ARow, TKVXBaseControl* AView) {
  if (ARow->Data() != AView || ARow->Checked() != AView->Visible()) return false;
  const int32_t count = AView->ControlCount();
  if (ARow->ChildrenCount() != count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!RowsShowViews(ARow->GetChildren(i), AView->GetControl(i))) return false;
  return true;
}

void UpdateViewNode(TZRLTreeListNode* ANode, TKVXBaseControl* AView, const TExpandedViews& AExpanded) {
  ShowViewState(ANode, AView);
  std::vector<TKVXBaseControl*> children;
  children.reserve(static_cast<size_t>(AView->ControlCount()));
  for (int32_t i = 0; i < AView->ControlCount(); ++i) children.push_back(AView->GetControl(i));
  UpdateChildNodes(ANode, children, AExpanded);
}

// Children first, from the last: a row keeps when a descendant matched (then it opens) or when its
// own name matches.
void Filter(TZRLTreeListNode* ANode, TZRLSearchString& ASearch) {
  for (int32_t i = ANode->ChildrenCount() - 1; i >= 0; --i) {
    TZRLTreeListNode* child = ANode->GetChildren(i);
    Filter(child, ASearch);
    if (child->ChildrenCount() > 0)
      child->SetExpanded(true);
    else if (!ASearch.Compare(child->Caption()))
      Free(child);
  }
}

}  // namespace

int32_t TKVXStructureHelper::GetImageIndex(const TKVXBaseControl* AControl) {
  int32_t index = 1;
  return ImageIndexes().TryGetValue(AControl, index) ? index : 1;
}

void TKVXStructureHelper::Populate(TZRLTreeList* AList, TKVXBaseControl* AView, std::u16string_view ASearchString) {
  TZRLTreeListSubClass* engine = AList->SubClass();
  // A tree that shows the views as they are (a property edit) is kept without a walk that gathers
  // and places anything.
  TZRLTreeListNode* root = AList->RootNode();
  const bool unchanged = ASearchString.empty() && (AView ? root->ChildrenCount() == 1 &&
                                                               RowsShowViews(root->GetChildren(0), AView)
                                                         : root->ChildrenCount() == 0);
  if (!unchanged) Update(AList, AView, ASearchString);
  // A row reads its view's name as it paints: a view renamed repaints its row, and no other.
  for (TZRLTreeListSubClassContentCell* cell : engine->ContentViewInfo()->ShownRows())
    if (auto* row = Cast<TKVXStructureNode>(cell->Data()); row != nullptr && row->NameChanged())
      engine->RowLookChanged(row);
}

void TKVXStructureHelper::Update(TZRLTreeList* AList, TKVXBaseControl* AView, std::u16string_view ASearchString) {
  TZRLTreeListSubClass* engine = AList->SubClass();
  engine->BeginUpdate();
  try {
    TExpandedViews expanded;
    AList->RootNode()->ForEach(
        [&expanded](TZRLTreeListNode* ANode) {
          if (ANode->Expanded()) expanded.insert(static_cast<const TKVXBaseControl*>(ANode->Data()));
        },
        true);
    // A filter takes rows away by their names, so a filtered tree is made anew; without one the rows
    // follow the views, and a change that left the tree as it was leaves every row as it was.
    if (!ASearchString.empty()) AList->Clear();
    std::vector<TKVXBaseControl*> top;
    if (AView) top.push_back(AView);
    UpdateChildNodes(AList->RootNode(), top, expanded);
    if (AView && !ASearchString.empty()) {
      TZRLSearchString search(ASearchString, true);
      Filter(AList->RootNode(), search);
    }
  } catch (...) {
    engine->EndUpdate();
    throw;
  }
  engine->EndUpdate();
}

TKVXStructureState TKVXStructureHelper::SaveState(TZRLTreeList* AList, TKVXDesignDesktop* ADesktop) {
  TKVXStructureState state;
  if (ADesktop->View() == nullptr || ADesktop->WindowInfo() == nullptr) return state;
  state.ViewName = ADesktop->WindowInfo()->GetName();
  state.ViewLayout = ADesktop->ViewLayout();
  if (auto* selected = Cast<TKVXBaseControl>(ADesktop->SelectedObject())) {
    state.HasSelection = true;
    state.Selected = TKVXCustomModifyViewCommand::GetPathToView(selected);
  }
  AList->RootNode()->ForEach(
      [&state](TZRLTreeListNode* ANode) {
        if (ANode->Expanded() && ANode->Data() != nullptr)
          state.Expanded.push_back(TKVXCustomModifyViewCommand::GetPathToView(static_cast<TKVXBaseControl*>(ANode->Data())));
      },
      true);
  state.ViewportX = AList->ViewportX();
  state.ViewportY = AList->ViewportY();
  return state;
}

bool TKVXStructureHelper::IsStateOfShownScreen(const TKVXStructureState& AState, TKVXDesignDesktop* ADesktop) {
  return !AState.ViewName.empty() && ADesktop->View() != nullptr && ADesktop->WindowInfo() != nullptr &&
         ADesktop->WindowInfo()->GetName() == AState.ViewName && ADesktop->ViewLayout() == AState.ViewLayout;
}

void TKVXStructureHelper::RestoreState(TZRLTreeList* AList, TKVXDesignDesktop* ADesktop,
                                       const TKVXStructureState& AState) {
  TKVXBaseControl* root = ADesktop->View();
  for (const TKVXViewPath& path : AState.Expanded)
    if (TKVXBaseControl* view = TKVXCustomModifyViewCommand::ViewAtPath(root, path))
      if (TZRLTreeListNode* node = AList->RootNode()->Find(static_cast<const void*>(view), true))
        node->SetExpanded(true);
  if (AState.HasSelection)
    if (TKVXBaseControl* view = TKVXCustomModifyViewCommand::ViewAtPath(root, AState.Selected))
      ADesktop->SetSelectedObject(view);
  // Last: focusing the selected row may have scrolled to it.
  AList->SetViewportX(AState.ViewportX);
  AList->SetViewportY(AState.ViewportY);
}

// ---- TKVXDesignDesktopObjectProperty -------------------------------------------------------------

void TKVXDesignDesktopObjectProperty::GetProperties(const TZRLPropertyEditorSubPropertiesProc&) {}

void TKVXDesignDesktopObjectProperty::Run(TWQBHistoryCustomCommand* ACommand) {
  TOwned<TWQBHistoryCustomCommand> command(ACommand);
  Desktop()->Run(command.release());
}

TKVXDesignDesktop* TKVXDesignDesktopObjectProperty::Desktop() {
  auto* window = Application() ? Cast<TfrmThemeEditorMain>(Application()->MainForm()) : nullptr;
  // The program's main form is the window; a host that made another form first still has one.
  for (int32_t i = 0; window == nullptr && Application() && i < Application()->Screen()->CustomFormCount(); ++i)
    window = Cast<TfrmThemeEditorMain>(Application()->Screen()->CustomForms(i));
  if (window == nullptr) throw EInvalidOperation(u"The editor's window is not there");
  return window->DesignDesktop();
}

// ---- TKVXDesignDesktopSwitchToViewCommand --------------------------------------------------------

TKVXDesignDesktopSwitchToViewCommand::TKVXDesignDesktopSwitchToViewCommand(TfrmThemeEditorMain* ADialog,
                                                                           std::u16string_view AStepName)
    : TKVXSwitchToViewCommand(ADialog->cbViews()->HasSelection() ? ADialog->cbViews()->SelectedItem()->Text()
                                                                   : UnicodeString(),
                              static_cast<TKVXViewLayout>(std::max(0, ADialog->icbViewLayouts()->ItemIndex()))),
      FDialog(ADialog) {
  if (!AStepName.empty()) {
    FName = AStepName;
    return;
  }
  UnicodeString viewName;
  TKVXViewLayout viewLayout = vlDefault;
  GetCurrentView(viewName, viewLayout);
  TZRLImageComboBox* layouts = ADialog->icbViewLayouts();
  if (!viewName.empty() && ADialog->cbViews()->HasSelection() && ADialog->cbViews()->SelectedItem()->Text() == viewName &&
      layouts->HasSelection() && layouts->ItemIndex() != viewLayout)
    FName = Format(u"Switch to the \"%s\" layout", {layouts->SelectedItem()->Text()});
}

void TKVXDesignDesktopSwitchToViewCommand::GetCurrentView(UnicodeString& AViewName, TKVXViewLayout& AViewLayout) {
  TKVXDesignDesktop* desktop = FDialog->DesignDesktop();
  AViewLayout = desktop->ViewLayout();
  AViewName = desktop->WindowInfo() ? desktop->WindowInfo()->GetName() : UnicodeString();
}

void TKVXDesignDesktopSwitchToViewCommand::DoSwitchToView(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) {
  TKVXDesignDesktop* desktop = FDialog->DesignDesktop();
  // The same screen loaded again (the shared resources' Apply, its undo and redo) is made of new
  // views: the structure tree shows it again as it was, once it is filled.
  FDialog->KeepStructureForReload(AViewName, AViewLayout);
  desktop->SaveView();
  desktop->LoadView(AViewName, AViewLayout);
  // The lists show the view without asking for another switch.
  TZRLImageComboBox* layouts = FDialog->icbViewLayouts();
  layouts->LockChanges(true);
  layouts->SetItemIndex(AViewLayout);
  layouts->LockChanges(false);
  TZRLImageComboBox* views = FDialog->cbViews();
  TZRLImageComboBoxItem* item = nullptr;
  if (views->Items()->FindByText(AViewName, item)) {
    views->LockChanges(true);
    views->SetItemIndex(item->Index());
    views->LockChanges(false);
  }
  FDialog->PopulateScreenIndexes();
  FDialog->PopulateViewModes();
}
