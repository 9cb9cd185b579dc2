#pragma once
// The object inspector: a property grid. A search box above a two-column tree list (name, value)
// lists the published properties of one object through the property editors
// (ZRL.UI.Controls.PropertyEditors.h): one row per property, nested objects and sets as child rows,
// sorted by name. Values are edited in place (text, number with expressions, drop-down list, check
// box) or through an editor's dialog; every write is offered first to OnPropertyChanging, which may
// refuse it (the editor refuses every direct write and records an undoable command instead).
//
// The inspected object is held weakly: when it is destroyed the rows go at once and OnPopulated
// follows, so no row keeps an editor of a freed object. Rows expanded are remembered per class of
// inspected object. See docs/object-inspector.md.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SearchBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"

class TZRLIniFile;
class TZRLObjectInspectorSubClass;
class TZRLObjectInspectorNode;
class TZRLResourceListenerLink;
class TZRLSearchString;

// ---- Events -----------------------------------------------------------------------------------------

// Asked before a property's row is made; AAllow comes in True.
using TZRLObjectInspectorPropertyAddEvent =
    TMethod<void(TObject* Sender, TObject* AObject, PPropInfo APropInfo, bool& AAllow)>;
// Asked before a value is written; AAllow comes in True.
using TZRLObjectInspectorPropertyChangingEvent =
    TMethod<void(TObject* Sender, TObject* AObject, PPropInfo APropInfo, TZRLPropertyEditor* AProperty,
                 const Variant& AValue, bool& AAllow)>;
// After a value was written.
using TZRLObjectInspectorPropertyChangedEvent =
    TMethod<void(TObject* Sender, TObject* AObject, PPropInfo APropInfo, TZRLPropertyEditor* AProperty)>;
// The group of a row; more than one group shows the rows in groups.
using TZRLObjectInspectorPropertyGetGroupNameEvent =
    TMethod<void(TObject* Sender, TZRLObjectInspectorNode* ANode, UnicodeString& AGroupName)>;

// ---- Options ----------------------------------------------------------------------------------------

class TZRLObjectInspectorOptionsBehavior : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLObjectInspectorOptionsBehavior, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLObjectInspectorOptionsBehavior)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;

  // Numbers may be typed as arithmetic expressions ("2*(3+4)").
  bool AllowExpressions() const noexcept { return FAllowExpressions; }
  void SetAllowExpressions(bool AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FAllowExpressions = false;
};

class TZRLObjectInspectorOptionsView : public TZRLTreeListCustomOptions {
  ZRL_CLASS(TZRLObjectInspectorOptionsView, TZRLTreeListCustomOptions)
  ZRL_PUBLISHED(TZRLObjectInspectorOptionsView)

 public:
  using TZRLTreeListCustomOptions::TZRLTreeListCustomOptions;

  // Properties never stored are drawn in the disabled text colour.
  bool HighlightNonStorableProperties() const noexcept { return FHighlightNonStorableProperties; }
  void SetHighlightNonStorableProperties(bool AValue);

 protected:
  void DoAssign(TPersistent* ASource) override;

 private:
  bool FHighlightNonStorableProperties = true;
};

// ---- Rows -------------------------------------------------------------------------------------------

// A row: with an editor (which it owns), value 0 is the editor's name (after its first "." when it
// has one) and value 1 its value text. Writing value 1 goes through the editor; value 0 cannot be
// written.
class TZRLObjectInspectorNode : public TZRLTreeListStringNode {
  ZRL_CLASS(TZRLObjectInspectorNode, TZRLTreeListStringNode)

 public:
  using TZRLTreeListStringNode::TZRLTreeListStringNode;
  ~TZRLObjectInspectorNode() override;

  const UnicodeString& GetValue(int32_t AIndex) const override;
  int32_t GetValuesCount() const override;
  // Value 1 through the editor's Value setter (which asks OnPropertyChanging first; the inspector
  // reads every row's text again once a write is done). Value 0 of a row with an editor is not
  // written.
  void SetValue(int32_t AIndex, std::u16string_view S) override;

  // The editor's dialog, when it has one.
  void Edit();
  // The value text read again from the editor; True when it changed.
  bool UpdateValue();

  TZRLPropertyEditor* PropertyEditor() const noexcept { return FPropertyEditor.get(); }
  // Takes the editor: its name becomes value 0, its value text value 1.
  void SetPropertyEditor(TOwned<TZRLPropertyEditor> AEditor);

 private:
  TOwned<TZRLPropertyEditor> FPropertyEditor;
  // Kept, not read at each call: sorting reads values on pool threads.
  UnicodeString FValueText;
};

// Per class of inspected object, the paths of its expanded rows.
class TZRLObjectInspectorExpandedNodes : public TObject {
  ZRL_CLASS(TZRLObjectInspectorExpandedNodes, TObject)

 public:
  explicit TZRLObjectInspectorExpandedNodes(TZRLObjectInspectorSubClass* ATreeList) : FTreeList(ATreeList) {}

  // With an inspected object: its class's list is replaced by the paths of the expanded rows (from
  // the root, into expanded rows only).
  void Store();
  // The inspected object's class lists the node's path.
  bool IsExpanded(TZRLTreeListNode* ANode);

 private:
  void StoreChildren(TZRLTreeListNode* ANode, std::unordered_set<UnicodeString>& APaths);

  std::unordered_map<TClass, std::unordered_set<UnicodeString>> FData;
  TZRLObjectInspectorSubClass* FTreeList;
};

// The in-place edit of numbers while AllowExpressions is on: with the integer or float mask it takes
// any text and reads it as an arithmetic expression (an empty text is 0); a text that does not
// compile or evaluate raises EZRLExpression... from Value(), and the inspector then writes nothing.
// Floats show in the invariant format.
class TZRLObjectInspectorExpressionEdit : public TZRLEdit {
  ZRL_CLASS(TZRLObjectInspectorExpressionEdit, TZRLEdit)

 public:
  using TZRLEdit::TZRLEdit;

 protected:
  // The inner edit filters nothing while the mask is a number's.
  TZRLEditInputMask InnerInputMask() const override;
  void TextToValue(std::u16string_view AText, Variant& AValue) override;
  void ValueToText(const Variant& AValue, UnicodeString& AText) override;
};

// ---- The controllers --------------------------------------------------------------------------------

// Enter and the mouse start the value's in-place editing; a row without an in-place control runs its
// dialog. A press that opens a windowed in-place control under the pointer is passed on to it (a
// check box toggles at once).
class TZRLObjectInspectorController : public TZRLTreeListSubClassController {
  ZRL_CLASS(TZRLObjectInspectorController, TZRLTreeListSubClassController)

 public:
  using TZRLTreeListSubClassController::TZRLTreeListSubClassController;

 protected:
  void ProcessKeyDown(uint16_t& AKey, TShiftState AShift) override;
  void ProcessMouseDown(TMouseButton AButton, TShiftState AShift) override;
  void ProcessMouseUp(TMouseButton AButton, TShiftState AShift) override;

 private:
  TZRLObjectInspectorSubClass* Inspector() const;
};

// Applying writes the value through the row; the control then shows the value as it now reads
// (the old one after a refusal). A key's apply, or one while the tree has not the focus, ends the
// editing; a mouse's (an item chosen, a box clicked) leaves the control open.
class TZRLObjectInspectorEditingController : public TZRLTreeListSubClassEditingController {
  ZRL_CLASS(TZRLObjectInspectorEditingController, TZRLTreeListSubClassEditingController)

 public:
  using TZRLTreeListSubClassEditingController::TZRLTreeListSubClassEditingController;

  // The value applied (ABykey: by a key). A text that does not convert (an expression that does not
  // compile) writes nothing; an error of the write goes on to the caller once the control shows the
  // row's value again.
  void ApplyValue(bool AByKey);

 protected:
  void ApplyHandler(TObject* Sender) override;
  void KeyDownHandler(TObject* Sender, uint16_t& AKey, TShiftState AShift) override;
};

// ---- The engine -------------------------------------------------------------------------------------

class TZRLObjectInspectorSubClass : public TZRLTreeListSubClass,
                                    public virtual IZRLObjectInspector,
                                    public virtual IZRLObjectInspectorStyleSet,
                                    public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TZRLObjectInspectorSubClass, TZRLTreeListSubClass)
  ZRL_PUBLISHED(TZRLObjectInspectorSubClass)

 public:
  // The dialog button's hit flag.
  static constexpr int32_t kDialogButtonHit = 8;
  static constexpr int32_t kNameColumn = 0;
  static constexpr int32_t kValueColumn = 1;

  explicit TZRLObjectInspectorSubClass(TComponent* AOwner);
  ~TZRLObjectInspectorSubClass() override;
  // The tree list's parts, then the inspector's: cell hints and editing on, two columns of automatic
  // width sorted by name, the hatch style, the options, the expanded-rows memory.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- IZRLObjectInspector ----
  TObject* GetInspectedObject() override { return FInspectedObject.get(); }
  // OnPropertyChanging's answer (True without a handler).
  bool PropertyChanging(TZRLPropertyEditor* AEditor, const Variant& AValue) override;
  // OnPropertyChanged, then every row's value read again and the tree repainted.
  void PropertyChanged(TZRLPropertyEditor* AEditor) override;
  // ---- IZRLObjectInspectorStyleSet ----
  TZRLCustomResourceCollection* GetResourceCollection() override { return ResourceCollection(); }
  TZRLStyleTreeList* GetStyleTreeList() override { return Style(); }
  TZRLStyleEdit* GetStyleInplaceEdit() override { return StyleInplaceEdit(); }
  TZRLStyleHatch* GetStyleHatch() override { return FStyleHatch.get(); }
  // ---- IZRLObjectRemoveNotify: the inspected object goes ----
  void Removing(TObject* AObject) override;

  // Nothing for the same object; else the expanded rows are remembered, the object taken and the
  // rows built again.
  TComponent* InspectedObject() const noexcept { return FInspectedObject.get(); }
  void SetInspectedObject(TComponent* AValue);
  const UnicodeString& SearchString() const noexcept { return FSearchString; }
  // A different text is kept and the rows built again.
  void SetSearchString(const UnicodeString& AValue);

  // The rows built again.
  void ReloadData() override { ReloadProperties(); }
  // Every row's value text read again; the rows whose text changed are repainted, and no others.
  void RefreshValues();
  // The row of a dotted path ("Font.Color"), loading children on the way; nil when a part is missing.
  TZRLObjectInspectorNode* FindItem(std::u16string_view APropertyName);
  // FindItem, then the row's Edit.
  void ExecutePropertyEditor(std::u16string_view APropertyName);
  // The row's value in place; when no in-place control results, its dialog.
  void StartValueEditing(TZRLObjectInspectorNode* ANode);

  TZRLObjectInspectorOptionsBehavior* InspectorOptionsBehavior() const noexcept {
    return FInspectorOptionsBehavior.get();
  }
  void SetInspectorOptionsBehavior(TZRLObjectInspectorOptionsBehavior* AValue) {
    FInspectorOptionsBehavior->Assign(AValue);
  }
  TZRLObjectInspectorOptionsView* InspectorOptionsView() const noexcept { return FInspectorOptionsView.get(); }
  void SetInspectorOptionsView(TZRLObjectInspectorOptionsView* AValue) { FInspectorOptionsView->Assign(AValue); }
  TZRLStyleHatch* StyleHatch() const noexcept { return FStyleHatch.get(); }
  void SetStyleHatch(TZRLStyleHatch* AValue) { FStyleHatch->Assign(AValue); }
  TZRLObjectInspectorExpandedNodes* ExpandedNodes() const noexcept { return FExpandedNodes.get(); }

  TNotifyEvent OnPopulated;
  TZRLObjectInspectorPropertyAddEvent OnPropertyAdd;
  TZRLObjectInspectorPropertyChangedEvent OnPropertyChanged;
  TZRLObjectInspectorPropertyChangingEvent OnPropertyChanging;
  TZRLObjectInspectorPropertyGetGroupNameEvent OnPropertyGetGroupName;

  // ---- The tree list ----
  // The in-place control of the value cell (see docs/object-inspector.md); nil for none.
  TComponent* DoEditCreate(const TZRLInplaceInfo& AParams) override;
  void DoGetNodeClass(TZRLTreeListNodeClass& AClass) override;
  void SetTargetDPI(int32_t AValue) override;

 protected:
  TOwned<TZRLCompoundControlSubClassController> CreateController() override;
  TOwned<TZRLTreeListSubClassEditingController> CreateEditingController() override;
  TOwned<TZRLCompoundControlSubClassCustomViewInfo> CreateViewInfo() override;

  // In one update: every row gone; with an inspected object its properties loaded, filtered by the
  // search text, grouped; then (unless the inspector goes) OnPopulated.
  virtual void ReloadProperties();
  virtual bool DoPropertyAdd(TObject* AObject, PPropInfo APropInfo);
  virtual void DoPopulated();

 private:
  // The properties of AObject as rows under AParent; APath holds the objects from the root down,
  // which are not expanded again (a cycle would never end).
  void LoadProperties(TZRLTreeListNode* AParent, TObject* AObject, std::vector<TObject*>& APath);
  TZRLObjectInspectorNode* AddPropertyNode(TZRLTreeListNode* AParent, TOwned<TZRLPropertyEditor> AEditor);
  // Children last to first: a row whose name or value matches stays whole; another keeps only its
  // matching descendants, expanded, and goes without any.
  void FilterNodes(TZRLTreeListNode* AParent, TZRLSearchString& ASearch);
  // Groups on, regrouped, and kept only when more than one results.
  void RegroupProperties();
  void GetNodeGroupHandler(TObject* Sender, TZRLTreeListNode* ANode, UnicodeString& AGroupName);
  // The inspected object let go (its remove listener with it).
  void ReleaseInspectedObject();
  // Every row's value text read again; the rows whose text changed are added to AChanged.
  void UpdateValues(TZRLTreeListNode* ANode, std::vector<TZRLTreeListNode*>& AChanged);

  TZRLWeak<TComponent> FInspectedObject;
  // The inspected object while it is being destroyed.
  TObject* FRemovedObject = nullptr;
  IRef<TZRLResourceListenerLink> FRemoveLink;
  UnicodeString FSearchString;
  TOwned<TZRLStyleHatch> FStyleHatch;
  TOwned<TZRLObjectInspectorOptionsBehavior> FInspectorOptionsBehavior;
  TOwned<TZRLObjectInspectorOptionsView> FInspectorOptionsView;
  TOwned<TZRLObjectInspectorExpandedNodes> FExpandedNodes;
};

// The inner tree list.
class TZRLObjectInspectorControl : public TZRLCustomTreeList {
  ZRL_CLASS(TZRLObjectInspectorControl, TZRLCustomTreeList)

 public:
  using TZRLCustomTreeList::TZRLCustomTreeList;

  TZRLObjectInspectorSubClass* Inspector() const noexcept {
    return static_cast<TZRLObjectInspectorSubClass*>(SubClass());
  }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override;
};

// ---- The inspector ----------------------------------------------------------------------------------

class TZRLObjectInspector : public TZRLContainer {
  ZRL_CLASS(TZRLObjectInspector, TZRLContainer)
  ZRL_PUBLISHED(TZRLObjectInspector)

 public:
  // 200 x 400, no borders; the search box (hidden) above the tree list.
  explicit TZRLObjectInspector(TComponent* AOwner);
  ~TZRLObjectInspector() override;
  // The parts go before the control.
  void BeforeDestruction() override;

  // F3 moves the focus to the search box while it shows (also as a child key).
  void WndProc(TMessage& AMessage) override;

  TZRLObjectInspectorNode* FindItem(std::u16string_view APropertyName) { return Inspector()->FindItem(APropertyName); }
  void ExecutePropertyEditor(std::u16string_view APropertyName) { Inspector()->ExecutePropertyEditor(APropertyName); }
  void ReloadData() { Inspector()->ReloadData(); }
  void RefreshValues() { Inspector()->RefreshValues(); }
  void ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
    Inspector()->ConfigLoad(AConfig, ASection, AItem);
  }
  void ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection, std::u16string_view AItem) {
    Inspector()->ConfigSave(AConfig, ASection, AItem);
  }
  // The tree list's texts, then the search box's hint from key "th" of ASection.
  void Localize(const UnicodeString& ASection) override;

  TZRLTreeListNode* FocusedNode() const { return Inspector()->FocusedNode(); }
  void SetFocusedNode(TZRLTreeListNode* AValue) { Inspector()->SetFocusedNode(AValue); }
  // The search box's text.
  const UnicodeString& SearchString() const { return FSearchBox->Text(); }
  void SetSearchString(const UnicodeString& AValue);

  TZRLObjectInspectorControl* Control() const noexcept { return FControl.get(); }
  TZRLObjectInspectorSubClass* Inspector() const noexcept { return FControl->Inspector(); }
  TZRLSearchEdit* SearchEdit() const noexcept { return FSearchBox.get(); }

  // ---- Published ----
  TComponent* InspectedObject() const { return Inspector()->InspectedObject(); }
  void SetInspectedObject(TComponent* AValue) { Inspector()->SetInspectedObject(AValue); }
  TZRLObjectInspectorOptionsBehavior* OptionsBehavior() const { return Inspector()->InspectorOptionsBehavior(); }
  void SetOptionsBehavior(TZRLObjectInspectorOptionsBehavior* AValue) {
    Inspector()->SetInspectorOptionsBehavior(AValue);
  }
  TZRLObjectInspectorOptionsView* OptionsView() const { return Inspector()->InspectorOptionsView(); }
  void SetOptionsView(TZRLObjectInspectorOptionsView* AValue) { Inspector()->SetInspectorOptionsView(AValue); }
  // The search box's visibility.
  bool SearchBox() const;
  void SetSearchBox(bool AValue);
  const UnicodeString& SearchBoxTextHint() const { return FSearchBox->TextHint(); }
  void SetSearchBoxTextHint(const UnicodeString& AValue) { FSearchBox->SetTextHint(AValue); }
  TZRLStyleTreeList* StyleTree() const { return Inspector()->Style(); }
  void SetStyleTree(TZRLStyleTreeList* AValue) { Inspector()->SetStyle(AValue); }
  TZRLStyleHatch* StyleHatch() const { return Inspector()->StyleHatch(); }
  void SetStyleHatch(TZRLStyleHatch* AValue) { Inspector()->SetStyleHatch(AValue); }
  TZRLStyleEdit* StyleInplaceEdit() const { return Inspector()->StyleInplaceEdit(); }
  void SetStyleInplaceEdit(TZRLStyleEdit* AValue) { Inspector()->SetStyleInplaceEdit(AValue); }
  TZRLStyleEditButton* StyleInplaceEditButton() const { return Inspector()->StyleInplaceEditButton(); }
  void SetStyleInplaceEditButton(TZRLStyleEditButton* AValue) { Inspector()->SetStyleInplaceEditButton(AValue); }
  TZRLStyleScrollBox* StyleScrollBox() const { return FControl->StyleScrollBox(); }
  void SetStyleScrollBox(TZRLStyleScrollBox* AValue) { FControl->SetStyleScrollBox(AValue); }
  TZRLStyleEdit* StyleSearchEdit() const { return FSearchBox->Style(); }
  void SetStyleSearchEdit(TZRLStyleEdit* AValue) { FSearchBox->SetStyle(AValue); }
  TZRLStyleButton* StyleSearchEditButton() const { return FSearchBox->StyleButton(); }
  void SetStyleSearchEditButton(TZRLStyleButton* AValue) { FSearchBox->SetStyleButton(AValue); }

  // OnKeyDown, OnKeyPress, OnKeyUp, OnMouseDown, OnMouseMove and OnMouseUp (the control's own
  // fields) are raised for the inner tree's input, its Sender the tree control and points in its
  // client coordinates; a key a handler clears goes no further.
  // The inner tree's, its Sender the inspector's tree (its sub-class).
  const TNotifyEvent& OnPopulated() const { return Inspector()->OnPopulated; }
  void SetOnPopulated(const TNotifyEvent& AValue) { Inspector()->OnPopulated = AValue; }
  const TZRLObjectInspectorPropertyAddEvent& OnPropertyAdd() const { return Inspector()->OnPropertyAdd; }
  void SetOnPropertyAdd(const TZRLObjectInspectorPropertyAddEvent& AValue) { Inspector()->OnPropertyAdd = AValue; }
  const TZRLObjectInspectorPropertyChangedEvent& OnPropertyChanged() const { return Inspector()->OnPropertyChanged; }
  void SetOnPropertyChanged(const TZRLObjectInspectorPropertyChangedEvent& AValue) {
    Inspector()->OnPropertyChanged = AValue;
  }
  const TZRLObjectInspectorPropertyChangingEvent& OnPropertyChanging() const { return Inspector()->OnPropertyChanging; }
  void SetOnPropertyChanging(const TZRLObjectInspectorPropertyChangingEvent& AValue) {
    Inspector()->OnPropertyChanging = AValue;
  }
  const TZRLObjectInspectorPropertyGetGroupNameEvent& OnPropertyGetGroupName() const {
    return Inspector()->OnPropertyGetGroupName;
  }
  void SetOnPropertyGetGroupName(const TZRLObjectInspectorPropertyGetGroupNameEvent& AValue) {
    Inspector()->OnPropertyGetGroupName = AValue;
  }

 protected:
  void SetTargetDPI(int32_t AValue) override;

 private:
  void SearchBoxChange(TObject* Sender);
  // The inner tree's key: F3 to the search box (taken), any other on to OnKeyDown.
  void ControlKeyDown(TObject* Sender, uint16_t& AKey, TShiftState AShift);
  // F3 while the search box shows: the focus goes there. True when it did.
  bool FocusSearchBox(uint16_t AKey);

  TOwned<TZRLSearchEdit> FSearchBox;
  TOwned<TZRLObjectInspectorControl> FControl;
};
