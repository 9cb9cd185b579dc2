#pragma once
// The structure tree's filler (the views of the shown screen, a picture per kind of view, their
// visibility as check boxes, a search filter) and the view switch the main window's view and layout
// lists run as an undoable command.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"

class TZRLTreeList;
class TfrmThemeEditorMain;

// A row of the structure tree: its Data is the view; column 0 shows the view's display name.
class TKVXStructureNode : public TZRLTreeListNode {
  ZRL_CLASS(TKVXStructureNode, TZRLTreeListNode)

 public:
  using TZRLTreeListNode::TZRLTreeListNode;

  TKVXBaseControl* View() const noexcept { return static_cast<TKVXBaseControl*>(Data()); }
  const UnicodeString& GetValue(int32_t AIndex) const override;
  int32_t GetValuesCount() const override { return 1; }
  // The view's name is not the one last read (painted).
  bool NameChanged() const;

 private:
  // The name as last asked for: the tree reads values by reference.
  mutable UnicodeString FDisplayName;
};

class TKVXDesignDesktop;

// What the structure tree shows of a screen, by view paths: the desktop's selected view, the
// expanded rows and the scroll position. A reload of the same screen makes its views anew; this
// brings the tree back as it was.
struct TKVXStructureState {
  UnicodeString ViewName;
  TKVXViewLayout ViewLayout = vlDefault;
  bool HasSelection = false;
  TKVXViewPath Selected;
  std::vector<TKVXViewPath> Expanded;
  int32_t ViewportX = 0;
  int32_t ViewportY = 0;
};

class TKVXStructureHelper {
 public:
  TKVXStructureHelper() = delete;

  // Makes the tree show AView inside one update: without a search the rows of views still there are
  // kept (a tree left as it was is not touched), new views get rows and rows of views gone go; rows
  // expanded now stay expanded when their views are still there; each row's check state is its
  // view's Visible. With ASearchString the tree is made anew, and rows whose names do not hold every
  // word go unless a descendant matches (those stay, expanded).
  static void Populate(TZRLTreeList* AList, TKVXBaseControl* AView, std::u16string_view ASearchString);
  // The tree's state over ADesktop's screen (empty ViewName without one).
  static TKVXStructureState SaveState(TZRLTreeList* AList, TKVXDesignDesktop* ADesktop);
  // True when AState was saved over the screen ADesktop shows now.
  static bool IsStateOfShownScreen(const TKVXStructureState& AState, TKVXDesignDesktop* ADesktop);
  // The kept view selected on the desktop (the tree focuses its row), the kept rows expanded (those
  // whose views are still there) and the tree scrolled back. For the tree filled over the same screen.
  static void RestoreState(TZRLTreeList* AList, TKVXDesignDesktop* ADesktop, const TKVXStructureState& AState);
  // The picture of AControl's class or of its nearest ancestor in the table; 1 for any other view.
  static int32_t GetImageIndex(const TKVXBaseControl* AControl);

 private:
  // Populate's work when the rows do not show the views as they are.
  static void Update(TZRLTreeList* AList, TKVXBaseControl* AView, std::u16string_view ASearchString);
};

// The base of the designer's property editors (drawables, colours, lists): a dialog edits the value
// (Edit, for the descendant), the row has no children, and every change runs as a history command
// through the main window's design desktop.
class TKVXDesignDesktopObjectProperty : public TZRLObjectPropertyEditor,
                                        public virtual IZRLPropertyEditorDialog,
                                        public virtual IZRLPropertyEditorSubProperties {
  ZRL_CLASS(TKVXDesignDesktopObjectProperty, TZRLObjectPropertyEditor)

 public:
  using TZRLObjectPropertyEditor::TZRLObjectPropertyEditor;

  // No child rows.
  void GetProperties(const TZRLPropertyEditorSubPropertiesProc& AProc) override;

  // The main window's desktop runs ACommand (taking it over); EInvalidOperation "The editor's
  // window is not there" without one.
  static void Run(TWQBHistoryCustomCommand* ACommand);
  // The main window's desktop; EInvalidOperation as for Run without one.
  static TKVXDesignDesktop* Desktop();
};

// The view switch bound to the main window: the desktop saves the shown view and loads the held
// one; the window's layout and view lists show it without raising their events, and its screen
// index and view mode lists are filled again.
class TKVXDesignDesktopSwitchToViewCommand : public TKVXSwitchToViewCommand {
  ZRL_CLASS(TKVXDesignDesktopSwitchToViewCommand, TKVXSwitchToViewCommand)

 public:
  // The target: the window's chosen layout and view. Named by what changes: another view by the
  // view's name, only another layout by the layout's; AStepName, when given, names it instead.
  explicit TKVXDesignDesktopSwitchToViewCommand(TfrmThemeEditorMain* ADialog, std::u16string_view AStepName = {});

 protected:
  void GetCurrentView(UnicodeString& AViewName, TKVXViewLayout& AViewLayout) override;
  void DoSwitchToView(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) override;

 private:
  TfrmThemeEditorMain* FDialog;
};
