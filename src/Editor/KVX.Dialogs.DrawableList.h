#pragma once
// The object inspector's editors of what a view paints with in order (its state pictures, its text
// colours) and of what binds it (its binder, chosen among the shown screen's, and its highlight and
// visibility links), with their dialogs. An OK that changes something runs one command through the
// main window's design desktop; an OK without a change records nothing.

#include <cstdint>
#include <functional>

#include "Editor/KVX.Designer.Structure.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.Types.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TKVXDesignDesktop;
class TKVXSkinProject;
class TMenuItem;
class TZRLButton;
class TZRLEdit;
class TZRLFormattedLabel;
class TZRLPopupMenu;
class TZRLTreeList;

// The drawable editor the list dialog opens on one drawable: APropName is its caption; ADrawable
// the drawable to edit, which OK may replace by one of the other class when ACanChangeDrawableClass
// (the old one is then freed). True on OK.
using TKVXDrawableEditorExecute = std::function<bool(const UnicodeString& APropName, TOwned<TKVXDrawable>& ADrawable,
                                                     TKVXSkinProject* AProject, bool ACanChangeDrawableClass)>;

// ---- Drawable lists ----

// A drawable-list property: its dialog edits a copy, and a copy that then differs is recorded.
class TKVXDrawableListPropertyEditor : public TKVXDesignDesktopObjectProperty {
  ZRL_CLASS(TKVXDrawableListPropertyEditor, TKVXDesignDesktopObjectProperty)

 public:
  using TKVXDesignDesktopObjectProperty::TKVXDesignDesktopObjectProperty;

  // The property's list; nil when it cannot be read.
  TKVXDrawableList* GetValue();
  // The list holds a drawable.
  bool HasData() override;
  void Edit() override;
  // The class of drawable the list holds; nil: any (a colour is made, and either class may follow).
  virtual TClass GetDrawableClass() { return nullptr; }
};

class TKVXTextureListPropertyEditor : public TKVXDrawableListPropertyEditor {
  ZRL_CLASS(TKVXTextureListPropertyEditor, TKVXDrawableListPropertyEditor)

 public:
  using TKVXDrawableListPropertyEditor::TKVXDrawableListPropertyEditor;
  TClass GetDrawableClass() override;
};

class TKVXTextColorsPropertyEditor : public TKVXDrawableListPropertyEditor {
  ZRL_CLASS(TKVXTextColorsPropertyEditor, TKVXDrawableListPropertyEditor)

 public:
  using TKVXDrawableListPropertyEditor::TKVXDrawableListPropertyEditor;
  TClass GetDrawableClass() override;
};

// A row of the list dialog: it owns its drawable and shows its text form.
class TKVXDrawableListNode : public TZRLTreeListNode {
  ZRL_CLASS(TKVXDrawableListNode, TZRLTreeListNode)

 public:
  using TZRLTreeListNode::TZRLTreeListNode;

  TKVXDrawable* Drawable() const noexcept { return FDrawable.get(); }
  // Takes ADrawable, freeing the one it had, and shows its text.
  void SetDrawable(TOwned<TKVXDrawable> ADrawable);

  const UnicodeString& GetValue(int32_t AIndex) const override;
  int32_t GetValuesCount() const override { return 1; }

 private:
  TOwned<TKVXDrawable> FDrawable;
  // The text as set: sorting reads values on other threads, so a read never computes it.
  UnicodeString FText;
};

class TfrmDrawableListEditor : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmDrawableListEditor, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // The drawable editor every list dialog starts with: the one place that names it.
  static TKVXDrawableEditorExecute DefaultDrawableEditor();

  // Shows copies of AList's drawables in order; on OK AList holds copies of the rows' drawables in
  // the rows' order. ADrawableClass: the class Add makes (nil: a colour, and Edit may change it).
  static bool Execute(const UnicodeString& APropName, TKVXDrawableList* AList, TKVXSkinProject* AProject,
                      TClass ADrawableClass);

  // Localized texts first; "Clone" then takes the main window's text of that name.
  void Localize() override;

  // The popup menu's commands.
  void EditDrawable();
  void AddDrawable();
  void CloneDrawable();
  void DeleteDrawables();

  TZRLTreeList* tlDrawables() const noexcept { return FDrawables; }
  TZRLPopupMenu* pmDrawables() const noexcept { return FMenu; }
  TMenuItem* miEdit() const noexcept { return FEdit; }
  TMenuItem* miAdd() const noexcept { return FAdd; }
  TMenuItem* miClone() const noexcept { return FClone; }
  TMenuItem* miDelete() const noexcept { return FDelete; }
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }

  const TKVXDrawableEditorExecute& DrawableEditor() const noexcept { return FDrawableEditor; }
  void SetDrawableEditor(TKVXDrawableEditorExecute AValue) { FDrawableEditor = std::move(AValue); }

 protected:
  void AfterCreate() override;

 private:
  void Load(const TKVXDrawableList* AList);
  void Store(TKVXDrawableList* AList);
  TKVXDrawableListNode* FocusedDrawableNode() const;
  TKVXDrawableListNode* AppendNode(TOwned<TKVXDrawable> ADrawable);
  void UpdateMenuItems();

  void MenuClick(TObject* Sender);
  void SelectionChanged(TObject* Sender);
  void NodeDblClicked(TObject* Sender, TZRLTreeListNode* ANode);
  void GetNodeClass(TObject* Sender, TZRLTreeListNodeClass& AClass);

  TKVXSkinProject* FProject = nullptr;
  TClass FDrawableClass = nullptr;
  UnicodeString FPropName;
  TKVXDrawableEditorExecute FDrawableEditor = DefaultDrawableEditor();
  TZRLTreeList* FDrawables = nullptr;
  TZRLPopupMenu* FMenu = nullptr;
  TMenuItem* FEdit = nullptr;
  TMenuItem* FAdd = nullptr;
  TMenuItem* FClone = nullptr;
  TMenuItem* FDelete = nullptr;
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};

// ---- Bindings ----

// The binder's name, picked from the shown screen's binders.
class TZRLPropertyEditorBinder : public TZRLPropertyEditor, public virtual IZRLPropertyEditorValueList {
  ZRL_CLASS(TZRLPropertyEditorBinder, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  // The empty entry, then the binders of the screen on the main window's desktop in natural order.
  void GetValues(TZRLStringList* AList) override;
};

// A highlight or visibility link, edited only in its dialog.
class TZRLPropertyEditorBindingLink : public TZRLPropertyEditor, public virtual IZRLPropertyEditorDialog {
  ZRL_CLASS(TZRLPropertyEditorBindingLink, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  TZRLPropertyEditorAttributes Attributes() override { return {}; }
  void Edit() override;
};

class TfrmBindingLinkEditor : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmBindingLinkEditor, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // Edits AEditor's link of the desktop's selected view; OK records it. True on OK.
  static bool Execute(TZRLPropertyEditor* AEditor, TKVXDesignDesktop* ADesktop);

  // The legend's mark-up: the operators, then the screen's states, each a link of its own text.
  static UnicodeString BuildLegend(TKVXDesignDesktop* ADesktop);

  TZRLEdit* edLink() const noexcept { return FLink; }
  TZRLFormattedLabel* lbLegend() const noexcept { return FLegend; }
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }

 protected:
  void AfterCreate() override;

 private:
  // A link that does not compile raises (the dialog stays open and nothing is recorded).
  void btnOkClick(TObject* Sender);
  void LegendLinkExecute(TObject* Sender, const UnicodeString& ALink, bool& AHandled);

  TKVXDesignDesktop* FDesktop = nullptr;
  TZRLPropertyEditor* FEditor = nullptr;
  TZRLEdit* FLink = nullptr;
  TZRLFormattedLabel* FLegend = nullptr;
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};

// The unit's start: the editors registered for their property types.
void InitializeDrawableListEditors();
