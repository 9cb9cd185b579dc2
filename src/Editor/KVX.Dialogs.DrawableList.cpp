/*
 * Lets the object inspector edit drawable lists, the binder and the link expressions of a view. A
 * list property is cloned, the modal dialog rewrites the clone, and a command runs only when the
 * clone then differs from the live list. Inside the dialog the tree is the working store: rows own
 * clones made by Load, the menu commands change the rows, and Store clones them back in row order.
 * The link dialog compiles its text first, then runs a command and closes.
 * InitializeDrawableListEditors ties the editor classes to their property types.
 */
#include "Editor/KVX.Dialogs.DrawableList.h"

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ZRL/Base/ZRL.Expressions.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

ZRL_IMPLEMENT_CLASS(TKVXDrawableListPropertyEditor)
ZRL_IMPLEMENT_CLASS(TKVXTextureListPropertyEditor)
ZRL_IMPLEMENT_CLASS(TKVXTextColorsPropertyEditor)
ZRL_IMPLEMENT_CLASS(TKVXDrawableListNode)
ZRL_IMPLEMENT_CLASS(TfrmDrawableListEditor)
ZRL_IMPLEMENT_CLASS(TZRLPropertyEditorBinder, IZRLPropertyEditorValueList)
ZRL_IMPLEMENT_CLASS(TZRLPropertyEditorBindingLink, IZRLPropertyEditorDialog)
ZRL_IMPLEMENT_CLASS(TfrmBindingLinkEditor)

// ---- Drawable list property editors ----

TKVXDrawableList* TKVXDrawableListPropertyEditor::GetValue() {
  return Cast<TKVXDrawableList>(GetObjectProp(Owner(), Info()));
}

bool TKVXDrawableListPropertyEditor::HasData() {
  TKVXDrawableList* list = GetValue();
  return list != nullptr && list->Count() > 0;
}

// The dialog's result is ignored on purpose: after Cancel the clone is unchanged, so the Equals
// test below ends the method just as it does for an OK without a change.
void TKVXDrawableListPropertyEditor::Edit() {
  TKVXDrawableList* list = GetValue();
  if (list == nullptr) return;
  TKVXDesignDesktop* desktop = Desktop();
  // Store clears and refills the list it is given, so the dialog must get a clone. With the live
  // list, the change would bypass the command and Equals would find no difference.
  TOwned<TKVXDrawableList> edited = list->Clone();
  TfrmDrawableListEditor::Execute(Name(), edited.get(), desktop->Project(), GetDrawableClass());
  if (edited->Equals(list)) return;
  // The clone stays owned here and is freed on return, while the command itself is released to
  // Run.
  Run(MakeOwned<TKVXModifyViewDrawableListPropertyCommand>(desktop, FullName(), edited.get()).release());
}

// A class other than nil does two things in the dialog: Add creates this class, and the drawable
// editor is told that the class may not change.
TClass TKVXTextureListPropertyEditor::GetDrawableClass() { return TKVXTexture::StaticClass(); }

TClass TKVXTextColorsPropertyEditor::GetDrawableClass() { return TKVXColor::StaticClass(); }

// ---- The list dialog ----

void TKVXDrawableListNode::SetDrawable(TOwned<TKVXDrawable> ADrawable) {
  FDrawable = std::move(ADrawable);
  // The node's data is a plain pointer to the owned drawable, so it has to be set again whenever
  // FDrawable is replaced; the old pointer is dangling by now.
  SetData(FDrawable.get());
  // The text is refreshed before the tree is notified, so that a read caused by the notification
  // finds the new text. Without a drawable the row shows an empty text.
  FText = FDrawable ? FDrawable->ToString() : UnicodeString();
  TreeList()->NodeValuesChanged(this, 0);
}

const UnicodeString& TKVXDrawableListNode::GetValue(int32_t AIndex) const {
  // The result is a reference, so the empty text for other columns must outlive the call.
  static const UnicodeString empty;
  return AIndex == 0 ? FText : empty;
}

TKVXDrawableEditorExecute TfrmDrawableListEditor::DefaultDrawableEditor() { return &TfrmDrawablePropertyEditor::Execute; }

// The order matters: the menu exists before the tree is given it, and UpdateMenuItems comes last
// because it reads the tree and the menu items.
void TfrmDrawableListEditor::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmDrawableListEditor");
  SetCaption(u"Drawable List Editor");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientWidth(388);
  SetClientHeight(418);

  FMenu = MakeOwned<TZRLPopupMenu>(this).release();
  FMenu->SetName(u"pmDrawables");
  // All items share MenuClick, which tells them apart by comparing Sender with the stored
  // pointers; a new item also needs a branch there.
  const auto item = [this](std::u16string_view AName, std::u16string_view ACaption, TShortCut AShortCut) {
    auto* made = MakeOwned<TMenuItem>(this).release();
    made->SetName(UnicodeString(AName));
    made->SetCaption(UnicodeString(ACaption));
    made->SetShortCut(AShortCut);
    made->OnClick = MethodOf<&TfrmDrawableListEditor::MenuClick>(this);
    FMenu->Items()->Add(made);
    return made;
  };
  FEdit = item(u"miEdit", u"Edit", ShortCut(VK_RETURN, {}));
  FEdit->SetDefault(true);
  FAdd = item(u"miAdd", u"Add", ShortCut(VK_INSERT, {}));
  FClone = item(u"miClone", u"Clone", ShortCut(u'C', {ssAlt}));
  FDelete = item(u"miDelete", u"Delete", ShortCut(VK_DELETE, {}));

  FDrawables = KVXDialogControl<TZRLTreeList>(this, TRect(8, 8, 380, 376), u"tlDrawables");
  // Set before any row is added, because AppendNode casts each new child to TKVXDrawableListNode.
  FDrawables->SetOnGetNodeClass(MethodOf<&TfrmDrawableListEditor::GetNodeClass>(this));
  FDrawables->Columns()->Add(u"");
  FDrawables->OptionsView()->Columns()->SetVisible(false);
  FDrawables->OptionsView()->Columns()->SetAutoWidth(true);
  FDrawables->OptionsBehavior()->SetDeleting(true);
  // Dragging rows is how the user reorders the list; Store reads the order from the tree.
  FDrawables->OptionsBehavior()->SetDragSorting(true);
  FDrawables->SetPopupMenu(FMenu);
  FDrawables->SetOnSelectionChanged(MethodOf<&TfrmDrawableListEditor::SelectionChanged>(this));
  FDrawables->SetOnFocusedNodeChanged(MethodOf<&TfrmDrawableListEditor::SelectionChanged>(this));
  FDrawables->SetOnNodeDblClicked(MethodOf<&TfrmDrawableListEditor::NodeDblClicked>(this));
  FOK = KVXDialogButton(this, TRect(216, 384, 296, 410), u"btnOK", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(300, 384, 380, 410), u"btnCancel", u"Cancel", mrCancel);
  UpdateMenuItems();
}

void TfrmDrawableListEditor::Localize() {
  inherited::Localize();
  // FClone is nil until AfterCreate has built the menu, so an earlier call skips it.
  if (FClone) FClone->SetCaption(zrLocalizedString(u"frmThemeEditorMain", u"miClone", FClone->Caption()));
}

void TfrmDrawableListEditor::GetNodeClass(TObject*, TZRLTreeListNodeClass& AClass) {
  AClass = TKVXDrawableListNode::StaticClass();
}

TKVXDrawableListNode* TfrmDrawableListEditor::AppendNode(TOwned<TKVXDrawable> ADrawable) {
  auto* node = As<TKVXDrawableListNode>(FDrawables->RootNode()->AddChild());
  node->SetDrawable(std::move(ADrawable));
  return node;
}

// Rows are appended without clearing the tree, so this expects a fresh dialog. Cloning keeps AList
// untouched until Store.
void TfrmDrawableListEditor::Load(const TKVXDrawableList* AList) {
  for (TKVXDrawable* drawable : *AList) AppendNode(drawable->Clone());
  UpdateMenuItems();
}

// Clearing first is harmless to the rows, which own their own clones. Rows A, B dragged into the
// order B, A leave AList with copies of B, then A; a row without a drawable adds nothing.
void TfrmDrawableListEditor::Store(TKVXDrawableList* AList) {
  AList->Clear();
  TZRLTreeListNode* root = FDrawables->RootNode();
  for (int32_t i = 0; i < root->ChildrenCount(); ++i)
    if (TKVXDrawable* drawable = As<TKVXDrawableListNode>(root->GetChildren(i))->Drawable())
      AList->Add(drawable->Clone());
}

TKVXDrawableListNode* TfrmDrawableListEditor::FocusedDrawableNode() const {
  return Cast<TKVXDrawableListNode>(FDrawables->FocusedNode());
}

// Add stays enabled, since it needs no row. Edit and Clone are enabled by the selection but act on
// the focused node, so both check that node themselves.
void TfrmDrawableListEditor::UpdateMenuItems() {
  const bool selected = FDrawables->SelectedCount() > 0;
  for (TMenuItem* item : {FEdit, FClone, FDelete}) item->SetEnabled(selected);
}

void TfrmDrawableListEditor::SelectionChanged(TObject*) { UpdateMenuItems(); }

void TfrmDrawableListEditor::NodeDblClicked(TObject*, TZRLTreeListNode*) { EditDrawable(); }

void TfrmDrawableListEditor::MenuClick(TObject* Sender) {
  if (Sender == FEdit) EditDrawable();
  else if (Sender == FAdd) AddDrawable();
  else if (Sender == FClone) CloneDrawable();
  else if (Sender == FDelete) DeleteDrawables();
}

void TfrmDrawableListEditor::EditDrawable() {
  TKVXDrawableListNode* node = FocusedDrawableNode();
  if (node == nullptr || node->Drawable() == nullptr || !FDrawableEditor) return;
  // The editor works on a copy, so that the row keeps its drawable until OK hands a new one over.
  TOwned<TKVXDrawable> drawable = node->Drawable()->Clone();
  // The third value passed is the right to change class, given only when the list has no fixed
  // class. A cancelled edit or an emptied pointer leaves the row as it was.
  if (!FDrawableEditor(FPropName, drawable, FProject, FDrawableClass == nullptr) || !drawable) return;
  node->SetDrawable(std::move(drawable));
}

// The row is added before its editor opens, so cancelling that editor keeps the new row with its
// initial drawable.
void TfrmDrawableListEditor::AddDrawable() {
  TKVXSkin* skin = FProject ? FProject->Skin() : nullptr;
  TOwned<TKVXDrawable> drawable = FDrawableClass != nullptr
                                      ? TOwned<TKVXDrawable>(CreateObject<TKVXDrawable>(FDrawableClass, skin))
                                      : TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(skin));
  TKVXDrawableListNode* node = AppendNode(std::move(drawable));
  // EditDrawable works on the focused node, so the focus must move to the new row before it is
  // called.
  FDrawables->SetFocusedNode(node);
  node->SetSelected(true);
  EditDrawable();
}

// The copy goes to the end of the list, not beside its source, and takes the focus without opening
// the editor.
void TfrmDrawableListEditor::CloneDrawable() {
  TKVXDrawableListNode* node = FocusedDrawableNode();
  if (node == nullptr || node->Drawable() == nullptr) return;
  TKVXDrawableListNode* clone = AppendNode(node->Drawable()->Clone());
  FDrawables->SetFocusedNode(clone);
}

void TfrmDrawableListEditor::DeleteDrawables() {
  FDrawables->DeleteSelected();
  UpdateMenuItems();
}

bool TfrmDrawableListEditor::Execute(const UnicodeString& APropName, TKVXDrawableList* AList,
                                     TKVXSkinProject* AProject, TClass ADrawableClass) {
  // The dialog has no owner component; this pointer frees it on every way out.
  TOwned<TfrmDrawableListEditor> dialog = MakeOwned<TfrmDrawableListEditor>(nullptr);
  dialog->FProject = AProject;
  dialog->FDrawableClass = ADrawableClass;
  dialog->FPropName = APropName;
  dialog->SetCaption(dialog->Caption() + u" - " + APropName);
  dialog->Load(AList);
  // Any result but OK returns before Store, leaving AList as it came. True means OK was pressed,
  // not that something changed.
  if (dialog->ShowModal() != mrOk) return false;
  dialog->Store(AList);
  return true;
}

// ---- Bindings ----

void TZRLPropertyEditorBinder::GetValues(TZRLStringList* AList) {
  // Lets the user clear the binder. It is also the only entry when no screen is shown.
  AList->Add(UnicodeString());
  TKVXWindowInfoClass screen = TKVXDesignDesktopObjectProperty::Desktop()->WindowInfo();
  if (screen == nullptr) return;
  // The names are sorted in a list of their own so that the empty entry stays first.
  TOwned<TZRLStringList> binders = MakeOwned<TZRLStringList>();
  screen->PopulateBinders([&binders](const UnicodeString& AName) { binders->Add(AName); });
  binders->SortLogical();
  for (int32_t i = 0; i < binders->Count(); ++i) AList->Add(binders->GetString(i));
}

void TZRLPropertyEditorBindingLink::Edit() {
  TfrmBindingLinkEditor::Execute(this, TKVXDesignDesktopObjectProperty::Desktop());
}

void TfrmBindingLinkEditor::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmBindingLinkEditor");
  SetCaption(u"Binding Link Editor");
  SetPosition(poMainFormCenter);
  SetClientWidth(631);
  SetClientHeight(381);
  Constraints()->SetMinWidth(420);
  Constraints()->SetMinHeight(420);
  TZRLGroupBox* group = KVXDialogControl<TZRLGroupBox>(this, TRect(8, 8, 623, 339), u"gbLink");
  group->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  group->SetCaption(u"Link");
  FLink = KVXDialogControl<TZRLEdit>(group, TRect(10, 24, 605, 46), u"edLink");
  FLink->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FLegend = KVXDialogControl<TZRLFormattedLabel>(group, TRect(10, 54, 605, 321), u"lbLegend");
  FLegend->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  FLegend->SetOnLinkExecute(MethodOf<&TfrmBindingLinkEditor::LegendLinkExecute>(this));
  // OK closes only once the link compiled and was recorded.
  FOK = KVXDialogButton(this, TRect(459, 347, 539, 373), u"btnOK", u"OK", mrNone);
  FOK->SetDefault(true);
  FOK->OnClick = MethodOf<&TfrmBindingLinkEditor::btnOkClick>(this);
  FCancel = KVXDialogButton(this, TRect(543, 347, 623, 373), u"btnCancel", u"Cancel", mrCancel);
  for (TZRLButton* button : {FOK, FCancel}) button->SetAnchors(TAnchors{akRight, akBottom});
}

UnicodeString TfrmBindingLinkEditor::BuildLegend(TKVXDesignDesktop* ADesktop) {
  UnicodeString legend;
  legend.reserve(256);
  // The item serves as both link target and shown text: " or " becomes "[url= or ] or [/url]".
  const auto link = [&legend](const UnicodeString& AItem) { legend += Format(u"[url=%0:s]%0:s[/url]", {AItem}); };
  bool first = true;
  // The spaces around each operator are part of the inserted text and keep it apart from its
  // neighbours.
  for (const char16_t* op : {u" and ", u" or ", u" xor ", u" not ", u" () "}) {
    if (!first) legend += u", ";
    first = false;
    link(op);
  }
  legend += u"\r\n\r\n";
  if (TKVXWindowInfoClass screen = ADesktop ? ADesktop->WindowInfo() : nullptr)
    screen->PopulateStates([&](const UnicodeString& AState) {
      link(AState);
      legend += u"\r\n";
    });
  return legend;
}

void TfrmBindingLinkEditor::LegendLinkExecute(TObject*, const UnicodeString& ALink, bool& AHandled) {
  AHandled = true;
  // Without the focus the edit's caret is moved to the end, so the item is appended. With the
  // focus, the item replaces the selection or goes in at the caret.
  if (!FLink->Focused()) {
    if (FLink->CanFocus()) FLink->SetFocus();
    FLink->SetSelStart(static_cast<int32_t>(FLink->Text().size()));
    FLink->SetSelLength(0);
  }
  // Read before the insertion, which moves the caret.
  const int32_t start = FLink->SelStart();
  FLink->SetSelText(ALink);
  const size_t bracket = ALink.find(u'(');
  // The caret lands just inside an opening bracket, otherwise after the item. From start 5, " () "
  // has its bracket at index 1 and gives 5 + 2 = 7; " and " has none and gives 5 + 5 = 10.
  FLink->SetSelStart(start + static_cast<int32_t>(bracket != UnicodeString::npos ? bracket + 1 : ALink.size()));
  FLink->SetSelLength(0);
}

void TfrmBindingLinkEditor::btnOkClick(TObject*) {
  UnicodeString text = FLink->Text();
  // An empty text skips the compiler, so a link can be removed.
  if (!text.empty()) {
    // Unknown state names are refused here, though the controller's own factory lets them pass.
    TOwned<TKVXBindingLinkExpressionFactory> factory =
        MakeOwned<TKVXBindingLinkExpressionFactory>(FDesktop->Controller());
    factory->SetCheckVariables(true);
    // The text is replaced by the compiled expression's own text form, and that form is what is
    // compared with the old value and recorded.
    text = factory->Compile(text, false)->ToString();
    FLink->SetText(text);
  }
  if (text != FEditor->Value())
    FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, FEditor->FullName(), Variant(text)).release());
  // Reached only when nothing above raised, including when the text was unchanged and no command
  // ran.
  SetModalResult(mrOk);
}

// The editor and desktop are borrowed and must outlive the modal run, as btnOkClick uses both.
bool TfrmBindingLinkEditor::Execute(TZRLPropertyEditor* AEditor, TKVXDesignDesktop* ADesktop) {
  TOwned<TfrmBindingLinkEditor> dialog = MakeOwned<TfrmBindingLinkEditor>(nullptr);
  dialog->FEditor = AEditor;
  dialog->FDesktop = ADesktop;
  dialog->FLink->SetText(AEditor->Value());
  dialog->FLegend->SetText(BuildLegend(ADesktop));
  return dialog->ShowModal() == mrOk;
}

// ---- Registrations ----

void InitializeDrawableListEditors() {
  using E = TZRLPropertyEditors;
  E::Register(TypeInfo<TKVXDrawableList*>(), nullptr, TKVXDrawableListPropertyEditor::StaticClass());
  E::Register(TypeInfo<TKVXTextColorList*>(), nullptr, TKVXTextColorsPropertyEditor::StaticClass());
  E::Register(TypeInfo<TKVXTextureList*>(), nullptr, TKVXTextureListPropertyEditor::StaticClass());
  const TClass bindings = TKVXBindings::StaticClass();
  // Plain strings are common, so these three registrations are narrowed to one class and one
  // property name. The list types above are distinct enough to register with neither.
  E::Register(TypeInfo<UnicodeString>(), bindings, TZRLPropertyEditorBinder::StaticClass(), u"Binder");
  E::Register(TypeInfo<UnicodeString>(), bindings, TZRLPropertyEditorBindingLink::StaticClass(), u"LinkHighlight");
  E::Register(TypeInfo<UnicodeString>(), bindings, TZRLPropertyEditorBindingLink::StaticClass(), u"LinkVisibility");
}
