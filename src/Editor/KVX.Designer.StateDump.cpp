#include "Editor/KVX.Designer.StateDump.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "Editor/CustomDesignDesktop.h"
#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Pack/Pack.MenuBar.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"

namespace {

// A text as one field: tabs and line breaks would split the record.
UnicodeString Field(std::u16string_view AText) {
  UnicodeString field(AText);
  for (char16_t& c : field)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return field;
}

// A control's client rectangle ARect on the screen; empty stays empty (not shown).
UnicodeString ScreenRect(const TControl* AControl, const TRect& ARect) {
  if (ARect.IsEmpty()) return {};
  const TPoint topLeft = AControl->ClientToScreen(ARect.TopLeft());
  const TPoint bottomRight = AControl->ClientToScreen(ARect.BottomRight());
  return IntToStr(topLeft.X) + u"," + IntToStr(topLeft.Y) + u"," + IntToStr(bottomRight.X) + u"," +
         IntToStr(bottomRight.Y);
}

class TStateWriter {
 public:
  explicit TStateWriter(TfrmThemeEditorMain* AWindow) : FWindow(AWindow) {}

  UnicodeString Text(int64_t ARequest) {
    Record({u"request", IntToStr(ARequest)});
    Record({u"title", Field(FWindow->Caption())});
    TKVXSkinProject* project = FWindow->Project();
    Record({u"modified", project != nullptr && project->Modified() ? u"1" : u"0"});
    if (project != nullptr) History(project->History());
    Structure();
    Views();
    Inspector();
    Controls();
    Palette();
    Record({u"zoom", IntToStr(FWindow->DesignDesktop()->Zoom())});
    MenuBar();
    OpenMenus();
    Dialogs();
    return FText;
  }

 private:
  void Record(std::initializer_list<std::u16string_view> AFields) {
    bool first = true;
    for (const std::u16string_view field : AFields) {
      if (!first) FText += u'\t';
      FText += field;
      first = false;
    }
    FText += u'\n';
  }

  // Oldest first: the undone steps count down to the current one (0), the redoable ones up from it.
  void History(TWQBHistoryManager* AHistory) {
    const int32_t undo = AHistory->UndoActionCount();
    for (int32_t i = 0; i < undo; ++i) {
      TWQBHistoryAction* action = AHistory->GetUndoAction(i);
      Record({u"history", IntToStr(i - undo + 1), Field(action->Name()), IntToStr(action->Commands()->Count())});
    }
    // The redo list keeps the action undone last at its end.
    const int32_t redo = AHistory->RedoActionCount();
    for (int32_t i = redo - 1; i >= 0; --i) {
      TWQBHistoryAction* action = AHistory->GetRedoAction(i);
      Record({u"history", IntToStr(redo - i), Field(action->Name()), IntToStr(action->Commands()->Count())});
    }
  }

  void Structure() {
    TZRLTreeList* tree = FWindow->tlStructure();
    TZRLTreeListSubClassContentViewInfo* content = tree->SubClass()->ContentViewInfo();
    content->ViewItems();  // the rows built, when they were outdated
    TZRLTreeListNode* focused = tree->SubClass()->FocusedNode();
    // Depth first, in the tree's order.
    const auto walk = [&](const auto& AWalk, TZRLTreeListNode* ANode) -> void {
      TZRLTreeListNodeList* children = ANode->SubNodes();
      for (int32_t i = 0; children != nullptr && i < children->Count(); ++i) {
        TZRLTreeListNode* node = children->GetItem(i);
        const TZRLTreeListSubClassContentCell* cell = content->FindViewItem(node);
        Record({u"structure", IntToStr(node->Level()), node->Checked() ? u"1" : u"0", node == focused ? u"1" : u"0",
                Field(node->Caption()), cell != nullptr ? ScreenRect(tree, cell->Bounds()) : UnicodeString()});
        AWalk(AWalk, node);
      }
    };
    walk(walk, tree->RootNode());
    // A row dragged over the tree: the row it would land on and how (before, into, after).
    auto* drags = tree->SubClass()->DragAndDropController();
    if (auto* target = Cast<TZRLTreeListNode>(drags->DropTargetObject()))
      Record({u"structure-drop", Field(target->Caption()), IntToStr(static_cast<int32_t>(drags->DropTargetObjectInsertMode()))});
  }

  // A view is shown when it and its parents are visible and, under a paginated container, it is the
  // active page.
  static bool Shown(TKVXBaseControl* AView) {
    for (TKVXBaseControl* view = AView; view != nullptr; view = view->Parent()) {
      if (!view->ActualVisible()) return false;
      auto* pages = Cast<TKVXSkinnedPaginatedContainer>(view->Parent());
      if (pages != nullptr && pages->GetControl(pages->ActivePageIndex()) != view) return false;
    }
    return true;
  }

  // The selection frame's bounds and two points of its band (not a handle) where a press drags the
  // view: one on its top edge near the left, one on its bottom edge near the right, far apart (two
  // presses close together make a double click).
  void Frame(TKVXDesignDesktop* ADesktop, TDesignDesktopSelectionFrame* AFrame) {
    const TRect& bounds = AFrame->Bounds();
    if (bounds.IsEmpty()) return;
    const auto grip = [&](int32_t AY, int32_t AFrom, int32_t AStep) {
      for (int32_t x = AFrom; x >= bounds.Left && x < bounds.Right; x += AStep)
        if (AFrame->CalculateHitTest(TPoint(x, AY)) == sfeFrame) {
          const TPoint onScreen = ADesktop->ClientToScreen(TPoint(x, AY));
          return IntToStr(onScreen.X) + u"," + IntToStr(onScreen.Y);
        }
      return UnicodeString();
    };
    Record({u"frame", ScreenRect(ADesktop, bounds), grip(bounds.Top + 1, bounds.Left, 1),
            grip(bounds.Bottom - 2, bounds.Right - 1, -1)});
  }

  // The views as the desktop shows them, depth first, and the selected one; a view not shown (hidden,
  // or on another page) has no rectangle.
  void Views() {
    TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
    TDesignDesktopSubClassViewInfo* info = desktop->SubClass()->ViewInfo();
    const auto rectOf = [&](TKVXBaseControl* AView) {
      return Shown(AView) ? ScreenRect(desktop, info->ContentToControl(AView->Bounds())) : UnicodeString();
    };
    if (auto* selected = Cast<TKVXBaseControl>(desktop->SelectedObject())) {
      Record({u"selected", Field(selected->Name()), selected->ClassName(), rectOf(selected)});
      Frame(desktop, info->Selection());
    }
    if (desktop->View() == nullptr) return;
    const auto walk = [&](const auto& AWalk, TKVXBaseControl* AView, int32_t ALevel) -> void {
      Record({u"view", IntToStr(ALevel), Field(AView->Name()), AView->ClassName(), rectOf(AView)});
      for (int32_t i = 0; i < AView->ControlCount(); ++i) AWalk(AWalk, AView->GetControl(i), ALevel + 1);
    };
    walk(walk, desktop->View(), 0);
  }

  // The inspector's rows as they are shown (rows scrolled away have no rectangles).
  void Inspector() {
    TZRLObjectInspector* inspector = FWindow->ObjectInspector();
    if (TComponent* inspected = inspector->InspectedObject())
      Record({u"inspected", Field(inspected->Name()), inspected->ClassName()});
    TZRLObjectInspectorSubClass* engine = inspector->Inspector();
    TZRLTreeListSubClassContentViewInfo* content = engine->ContentViewInfo();
    auto* rows = content->ViewItems();
    const TRect nameColumn = content->ColumnBarViewInfo()->Column(0)->Bounds();
    const TRect valueColumn = content->ColumnBarViewInfo()->Column(1)->Bounds();
    for (int32_t i = 0; i < rows->Count(); ++i) {
      const TZRLTreeListSubClassContentCell* cell = rows->GetItem(i);
      auto* node = Cast<TZRLObjectInspectorNode>(cell->Data());
      if (node == nullptr) continue;
      const TRect row = cell->Bounds();
      const UnicodeString path = node->PropertyEditor() != nullptr ? node->PropertyEditor()->FullName() : node->Caption();
      Record({u"inspector", Field(path), Field(node->GetValue(1)),
              ScreenRect(inspector->Control(), TRect(nameColumn.Left, row.Top, nameColumn.Right, row.Bottom)),
              ScreenRect(inspector->Control(), TRect(valueColumn.Left, row.Top, valueColumn.Right, row.Bottom))});
    }
  }

  // The window's named controls that are on the screen, where they are (the panels, the bars).
  void Controls() {
    for (int32_t i = 0; i < FWindow->ComponentCount(); ++i) {
      auto* control = Cast<TControl>(FWindow->Components(i));
      if (auto* panel = Cast<TDockPanel>(control))
        Record({u"panel", panel->Name(), panel->Showing() ? u"1" : u"0",
                panel->Showing() ? ScreenRect(panel, panel->CloseButtonRect()) : UnicodeString()});
      if (control == nullptr || control->Name().empty() || !OnScreen(control)) continue;
      Record({u"control", control->Name(), control->ClassName(), ScreenRect(control, control->ClientRect())});
      Tabs(control);
    }
  }

  // Showing, and not on a page of a page control behind its active page (every page shows, the
  // active one in front of the others).
  static bool OnScreen(TControl* AControl) {
    if (!AControl->Showing()) return false;
    for (TControl* control = AControl; control != nullptr; control = control->Parent())
      if (auto* page = Cast<TZRLPageControlPage>(control); page != nullptr && !page->Active()) return false;
    return true;
  }

  // The tabs of a tab control (a page control's pages among them): its name, each tab's caption and
  // rectangle.
  void Tabs(TControl* AControl) {
    auto* tabs = Cast<TZRLCustomTabControl>(AControl);
    if (tabs == nullptr) return;
    TZRLTabViewItemList* items = tabs->ViewItems();
    for (int32_t i = 0; i < items->Count(); ++i) {
      const TZRLTabViewItem* item = items->GetItem(i);
      if (item->Tab != nullptr) Record({u"tab", tabs->Name(), Field(item->Tab->Caption()), ScreenRect(tabs, item->Bounds)});
    }
  }

  // The component palette's entries: the view class each makes, its button, whether it is chosen.
  void Palette() {
    TKVXComponentBar* bar = FWindow->cbComponents();
    for (int32_t i = 0; i < bar->ComponentItemCount(); ++i) {
      TKVXComponentBarItem* item = bar->GetComponentItem(i);
      Record({u"palette", Field(item->Hint()), ScreenRect(bar, item->Bounds()), item == bar->Selected() ? u"1" : u"0"});
    }
  }

  // The menu bar's items that show: their names, captions and places, and whether the keyboard is
  // on one (the bar took it after Alt or F10, with no menu open).
  void MenuBar() {
    TPackMenuBar* bar = FWindow->MenuBar();
    const std::vector<TMenuItem*> items = bar->VisibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const auto index = static_cast<int32_t>(i);
      Record({u"menubar", items[i]->Name(), Field(StripHotkey(items[i]->Caption())),
              bar->Showing() ? ScreenRect(bar, bar->ItemRect(index)) : UnicodeString(),
              bar->InBarMode() && bar->HotIndex() == index ? u"1" : u"0"});
    }
  }

  // The rows of the menus open now (a popup menu, a menu of the bar), the loop's window first, then
  // each submenu open from it; separators left out.
  void OpenMenus() {
    int32_t level = 0;
    for (TZRLMenuPopupWindow* menu = TZRLMenuController::LoopWindow(); menu != nullptr; menu = menu->ChildMenu(), ++level) {
      for (int32_t i = 0; i < menu->ItemCount(); ++i) {
        TZRLMenuItemControl* row = menu->Items(i);
        TMenuItem* item = row->MenuItem();
        if (item == nullptr || row->Separator()) continue;
        Record({u"menu", IntToStr(level), Field(StripHotkey(item->Caption())), item->Checked() ? u"1" : u"0",
                item->Enabled() ? u"1" : u"0", row->Selected() ? u"1" : u"0",
                row->Visible() && menu->Showing() ? ScreenRect(row, row->ClientRect()) : UnicodeString()});
      }
    }
  }

  // The other windows of the program that show (a dialog over the main window), and their named
  // controls with their texts.
  void Dialogs() {
    TScreen* screen = Application()->Screen();
    for (int32_t i = 0; i < screen->CustomFormCount(); ++i) {
      TCustomForm* form = screen->CustomForms(i);
      if (form == FWindow || !form->Showing()) continue;
      Record({u"dialog", form->Name(), Field(form->Caption()), ScreenRect(form, form->ClientRect())});
      for (int32_t j = 0; j < form->ComponentCount(); ++j) {
        auto* control = Cast<TControl>(form->Components(j));
        if (control == nullptr || control->Name().empty() || !OnScreen(control)) continue;
        Record({u"dialog-control", form->Name(), control->Name(), control->ClassName(),
                ScreenRect(control, control->ClientRect()), Field(control->Text())});
        Tabs(control);
      }
    }
  }

  TfrmThemeEditorMain* FWindow;
  UnicodeString FText;
};

}  // namespace

UnicodeString EditorStateText(TfrmThemeEditorMain* AWindow, int64_t ARequest) {
  return TStateWriter(AWindow).Text(ARequest);
}

void WriteEditorState(TfrmThemeEditorMain* AWindow, int64_t ARequest, const UnicodeString& AFileName) {
  const std::string text = UTF8Encode(EditorStateText(AWindow, ARequest));
  const std::filesystem::path target(UTF8Encode(AFileName));
  // The cache's folder is made on the first request.
  std::error_code made;
  std::filesystem::create_directories(target.parent_path(), made);
  std::filesystem::path written = target;
  written += ".part";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw EInOutError(u"Cannot write the editor's state to " + AFileName, errno);
  }
  std::error_code renamed;
  std::filesystem::rename(written, target, renamed);
  if (renamed) throw EInOutError(u"Cannot write the editor's state to " + AFileName, renamed.value());
}
