#pragma once
// The structure tree's filler (the views of the shown screen, a picture per kind of view, their
// visibility as check boxes, a search filter) and the view switch the main window's view and layout
// lists run as an undoable command.

#include <cstdint>
#include <string_view>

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

 private:
  // The name as last asked for: the tree reads values by reference.
  mutable UnicodeString FDisplayName;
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
  // The picture of AControl's class or of its nearest ancestor in the table; 1 for any other view.
  static int32_t GetImageIndex(const TKVXBaseControl* AControl);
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
  // The target: the window's chosen layout and view.
  explicit TKVXDesignDesktopSwitchToViewCommand(TfrmThemeEditorMain* ADialog);

 protected:
  void GetCurrentView(UnicodeString& AViewName, TKVXViewLayout& AViewLayout) override;
  void DoSwitchToView(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) override;

 private:
  TfrmThemeEditorMain* FDialog;
};
