/*
 * Shows the published properties of a component as rows of a two-column tree list and lets the
 * user edit them. Setting the inspected object, or a new search text, rebuilds the rows: each
 * property row owns a property editor, and objects held by class properties add rows below their
 * own. An edit starts from a key or a mouse press, gets its control from DoEditCreate, and comes
 * back through ApplyValue and the row's SetValue to the editor. PropertyChanged then makes the
 * rows read their values again, and those that differ are repainted. Rows cache their value text,
 * so painting, searching and change detection share one string. The outer control puts a search
 * box above the tree and passes the tree's input events on to its own handlers.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"

#include <algorithm>
#include <exception>

#include "Platform/Classes/Component.h"
#include "Platform/System/NumberText.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Expressions.Math.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorOptionsBehavior)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorOptionsView)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorNode)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorExpandedNodes)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorExpressionEdit)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorController)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorEditingController)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorSubClass, IZRLObjectInspector, IZRLObjectInspectorStyleSet,
                    IZRLObjectRemoveNotify)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorControl)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspector)

namespace {

// VK_F1 is 0x70 and the function keys are numbered in sequence, so this is 0x72, the code of F3.
constexpr uint16_t kF3 = VK_F1 + 2;

// ---- View infos ----

// A value cell: painted by its editor when it paints itself (and is not being edited), the "…"
// button of a dialog at the right of a selected row, the disabled text colour for what cannot be
// changed or stored.
class TZRLObjectInspectorNodeViewInfo : public TZRLTreeListSubClassContentNodeCellViewInfo {
  ZRL_CLASS(TZRLObjectInspectorNodeViewInfo, TZRLTreeListSubClassContentNodeCellViewInfo)

 public:
  using TZRLTreeListSubClassContentNodeCellViewInfo::TZRLTreeListSubClassContentNodeCellViewInfo;

  // The value cell's button: the cell shrunk by 1 pixel each side, as wide as it is high; empty
  // unless the row is selected and its editor has a dialog.
  TRect DialogButtonRect(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) {
    if (!IsValueColumn(AColumnViewInfo) || !HasDialogButton()) return {};
    // Worked example: a cell from 100 to 200 across and 0 to 20 down shrinks to 101..199 by 1..19.
    // Its height is 18, so the button takes 181..199 and stays square.
    const TRect cell = zrRectInflate(CellBounds(AColumnViewInfo), -1, -1);
    // A cell too small to shrink has no button, which also keeps it out of text layout, painting
    // and hit testing, since all three ask this method.
    if (cell.IsEmpty()) return {};
    return TRect(cell.Right - cell.Height(), cell.Top, cell.Right, cell.Bottom);
  }

  void GetCellTextExtends(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo, TRect& R) override {
    inherited::GetCellTextExtends(AColumnViewInfo, R);
    // The text gives up the button's width plus the pixel by which the button is set in from the
    // cell's edge. For a cell 20 pixels high that is 18 + 1 = 19.
    if (const TRect button = DialogButtonRect(AColumnViewInfo); !button.IsEmpty()) R.Right += button.Width() + 1;
  }

 protected:
  void DrawCell(TCanvas* ACanvas, const TRect& R, TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) override {
    auto* node = Cast<TZRLObjectInspectorNode>(Node());
    TZRLPropertyEditor* editor = node ? node->PropertyEditor() : nullptr;
    if (!editor) {
      inherited::DrawCell(ACanvas, R, AColumnViewInfo);
      return;
    }
    auto* inspector = static_cast<TZRLObjectInspectorSubClass*>(TreeList());
    const bool value = IsValueColumn(AColumnViewInfo);
    // The cached text is read afresh before the value is painted, so a change made to the object
    // outside the inspector shows at the next paint of the cell.
    if (value) node->UpdateValue();
    const TColor color = ACanvas->Font()->Color();
    // The canvas is shared with the cells painted after this one, so its font colour is put back
    // on every way out, including the early return for a row being edited.
    TScopeExit restore([ACanvas, color] { ACanvas->Font()->SetColor(color); });
    // The first two conditions grey the name and the value alike; a missing value greys the value
    // cell and leaves the name in its normal colour.
    const bool disabled =
        editor->IsReadOnly() ||
        (editor->IsNonStorable() && inspector->InspectorOptionsView()->HighlightNonStorableProperties()) ||
        (value && !editor->HasData());
    if (disabled) ACanvas->Font()->SetColor(inspector->Style()->RowColorDisabledText()->AsColor());
    const TRect button = DialogButtonRect(AColumnViewInfo);
    // The open in-place control covers the value (a check box is drawn without a background).
    if (value && inspector->EditingController()->IsEditing(node)) return;
    const IRef<IZRLPropertyEditorCustomDraw> custom = Supports<IZRLPropertyEditorCustomDraw>(editor);
    // An editor that paints itself replaces the inherited drawing for the value column alone; the
    // name column is drawn as usual.
    if (value && custom) {
      TRect text = CellTextRect(AColumnViewInfo);
      custom->Draw(ACanvas, R, text);
    } else {
      inherited::DrawCell(ACanvas, R, AColumnViewInfo);
    }
    if (!button.IsEmpty()) DrawDialogButton(ACanvas, button);
  }

  void DoCalculateCellHitTest(const TPoint& P, TZRLTreeListSubClassHitTest* AInfo) override {
    // Sets the flag that the controller reads on press and release to tell the button from the
    // rest of the cell. For another column or an unselected row the rectangle is empty, so nothing
    // is set.
    if (DialogButtonRect(AInfo->ColumnViewInfo()).Contains(P)) {
      AInfo->SetHitFlag(TZRLObjectInspectorSubClass::kDialogButtonHit, true);
      AInfo->SetCursor(crHandPoint);
    }
  }

 private:
  static bool IsValueColumn(TZRLTreeListSubClassColumnViewInfo* AColumnViewInfo) {
    return AColumnViewInfo && AColumnViewInfo->Column() &&
           AColumnViewInfo->Column()->Index() == TZRLObjectInspectorSubClass::kValueColumn;
  }

  bool HasDialogButton() {
    auto* node = Cast<TZRLObjectInspectorNode>(Node());
    return node && node->Selected() && node->PropertyEditor() &&
           Supports<IZRLPropertyEditorDialog>(node->PropertyEditor());
  }

  void DrawDialogButton(TCanvas* ACanvas, const TRect& R) {
    TZRLStyleEditButton* style = TreeList()->StyleInplaceEditButton();
    style->Draw(ACanvas->Handle(), R, absNormal, abpButton);
    const TColor color = ACanvas->Font()->Color();
    TScopeExit restore([ACanvas, color] { ACanvas->Font()->SetColor(color); });
    ACanvas->Font()->SetColor(style->GetTextColor(absNormal));
    zrDrawAlignedText(ACanvas->Handle(), u"\u2026", R, taCenter, taVerticalCenter, false);
  }
};

class TZRLObjectInspectorContentViewInfo : public TZRLTreeListSubClassContentViewInfo {
  ZRL_CLASS(TZRLObjectInspectorContentViewInfo, TZRLTreeListSubClassContentViewInfo)

 public:
  using TZRLTreeListSubClassContentViewInfo::TZRLTreeListSubClassContentViewInfo;

 protected:
  // The last link of a chain of factories: the inspector creates its view info, that creates this
  // content view info, and this creates the node view info whose DrawCell paints the rows.
  TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> CreateNodeViewInfo() override {
    return MakeOwned<TZRLObjectInspectorNodeViewInfo>(this);
  }
};

class TZRLObjectInspectorViewInfo : public TZRLTreeListSubClassViewInfo {
  ZRL_CLASS(TZRLObjectInspectorViewInfo, TZRLTreeListSubClassViewInfo)

 public:
  using TZRLTreeListSubClassViewInfo::TZRLTreeListSubClassViewInfo;

 protected:
  TOwned<TZRLTreeListSubClassContentViewInfo> CreateContentViewInfo() override {
    return MakeOwned<TZRLObjectInspectorContentViewInfo>(TreeList());
  }
};

// The in-place edit's mask for a property of this type: integers that fit 32 bits as integers,
// floats as floats, texts and wider integers (Int64, Cardinal) as text, the editor checking them.
bool InplaceMaskOf(PTypeInfo AType, TZRLEditInputMask& AMask) {
  // False means that no plain edit suits the type; DoEditCreate then returns no control.
  switch (AType->Kind) {
    case tkInteger:
    case tkInt64:
      // A signed tkInteger takes the integer mask, and so do unsigned types of one or two bytes,
      // whose largest values, 255 and 65535, fit a signed 32-bit integer. A Cardinal reaches
      // 4294967295, which does not, and so it is edited as text.
      AMask = AType->Kind == tkInteger && !AType->IsUnsigned()         ? eimInteger
              : AType->OrdType == otUByte || AType->OrdType == otUWord ? eimInteger
                                                                       : eimText;
      return true;
    case tkFloat: AMask = eimFloat; return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: AMask = eimText; return true;
    default: return false;
  }
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorNodeViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorContentViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLObjectInspectorViewInfo)

// ==== Options ====

void TZRLObjectInspectorOptionsBehavior::PublishProperties(TClassPublisher<TZRLObjectInspectorOptionsBehavior>& P) {
  P.Property(u"AllowExpressions", &TZRLObjectInspectorOptionsBehavior::AllowExpressions,
             &TZRLObjectInspectorOptionsBehavior::SetAllowExpressions)
      .Default(false);
}

void TZRLObjectInspectorOptionsBehavior::SetAllowExpressions(bool AValue) {
  SetBooleanFieldValue(FAllowExpressions, AValue, {apcContent});
}

void TZRLObjectInspectorOptionsBehavior::DoAssign(TPersistent* ASource) {
  // The copy goes through the setter, so an assignment takes the same path as changing the option
  // directly.
  if (auto* source = Cast<TZRLObjectInspectorOptionsBehavior>(ASource))
    SetAllowExpressions(source->AllowExpressions());
  else
    inherited::DoAssign(ASource);
}

void TZRLObjectInspectorOptionsView::PublishProperties(TClassPublisher<TZRLObjectInspectorOptionsView>& P) {
  P.Property(u"HighlightNonStorableProperties", &TZRLObjectInspectorOptionsView::HighlightNonStorableProperties,
             &TZRLObjectInspectorOptionsView::SetHighlightNonStorableProperties)
      .Default(true);
}

void TZRLObjectInspectorOptionsView::SetHighlightNonStorableProperties(bool AValue) {
  SetBooleanFieldValue(FHighlightNonStorableProperties, AValue, {apcContent});
}

void TZRLObjectInspectorOptionsView::DoAssign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLObjectInspectorOptionsView>(ASource))
    SetHighlightNonStorableProperties(source->HighlightNonStorableProperties());
  else
    inherited::DoAssign(ASource);
}

// ==== TZRLObjectInspectorNode ====

TZRLObjectInspectorNode::~TZRLObjectInspectorNode() = default;

const UnicodeString& TZRLObjectInspectorNode::GetValue(int32_t AIndex) const {
  // The result is a reference, so the value must live in the node: the cached text is returned,
  // not a fresh string from the editor. It is as recent as the last UpdateValue or
  // SetPropertyEditor.
  if (FPropertyEditor && AIndex == TZRLObjectInspectorSubClass::kValueColumn) return FValueText;
  return inherited::GetValue(AIndex);
}

int32_t TZRLObjectInspectorNode::GetValuesCount() const {
  const int32_t count = inherited::GetValuesCount();
  // The value text is kept outside the inherited storage, which may therefore count the name
  // alone. A property row has to report both columns.
  return FPropertyEditor ? std::max(count, 2) : count;
}

void TZRLObjectInspectorNode::SetValue(int32_t AIndex, std::u16string_view S) {
  if (!FPropertyEditor) {
    inherited::SetValue(AIndex, S);
    return;
  }
  // The name of a property row cannot be changed from outside; such a write is ignored.
  // SetPropertyEditor sets the name by calling the inherited method directly.
  if (AIndex != TZRLObjectInspectorSubClass::kValueColumn) return;
  // The designer hears of a write (PropertyChanged) and reads every row's value again; a change of
  // the values' column alone would lay the columns out again and close an open in-place control.
  FPropertyEditor->SetValue(UnicodeString(S));
}

void TZRLObjectInspectorNode::Edit() {
  if (!FPropertyEditor) return;
  // A write through the dialog reaches the designer, which reads every row's value again.
  if (IRef<IZRLPropertyEditorDialog> dialog = Supports<IZRLPropertyEditorDialog>(FPropertyEditor.get())) dialog->Edit();
}

// Returns true only if the text differs from the cached one, which is how RefreshValues finds the
// rows to repaint. The new text is already stored by then, so a second call straight after reports
// no change unless the value moved again.
bool TZRLObjectInspectorNode::UpdateValue() {
  if (!FPropertyEditor) return false;
  UnicodeString text = FPropertyEditor->Value();
  if (text == FValueText) return false;
  FValueText = std::move(text);
  return true;
}

void TZRLObjectInspectorNode::SetPropertyEditor(TOwned<TZRLPropertyEditor> AEditor) {
  // The row takes ownership and the former editor is released. Passing null leaves a row without
  // an editor, which falls back to the inherited value storage.
  FPropertyEditor = std::move(AEditor);
  if (!FPropertyEditor) return;
  UnicodeString name = FPropertyEditor->Name();
  // Everything up to the first dot is cut, so an editor named "Font.Size" gives a row named
  // "Size". The row's place in the tree supplies the rest of the path.
  if (const size_t dot = name.find(u'.'); dot != UnicodeString::npos) name.erase(0, dot + 1);
  inherited::SetValue(TZRLObjectInspectorSubClass::kNameColumn, name);
  FValueText = FPropertyEditor->Value();
}

// ==== TZRLObjectInspectorExpandedNodes ====

void TZRLObjectInspectorExpandedNodes::Store() {
  // The paths belong to the object now inspected, so this has to run while that object and its
  // rows are still in place.
  TObject* inspected = FTreeList->GetInspectedObject();
  if (!inspected) return;
  std::unordered_set<UnicodeString> paths;
  StoreChildren(FTreeList->RootNode(), paths);
  // The set is kept per class, not per object: another object of the same class opens with the
  // same rows expanded. Each store replaces the earlier set of that class, so rows closed since
  // then are forgotten.
  FData[inspected->ClassType()] = std::move(paths);
}

void TZRLObjectInspectorExpandedNodes::StoreChildren(TZRLTreeListNode* ANode,
                                                     std::unordered_set<UnicodeString>& APaths) {
  TZRLTreeListNodeList* children = ANode->SubNodes();
  if (!children) return;
  for (int32_t i = 0; i < children->Count(); ++i) {
    TZRLTreeListNode* child = children->GetItem(i);
    // A collapsed row ends the descent, so rows left expanded beneath it are not remembered.
    if (!child->Expanded()) continue;
    APaths.insert(FTreeList->GetPath(child));
    StoreChildren(child, APaths);
  }
}

bool TZRLObjectInspectorExpandedNodes::IsExpanded(TZRLTreeListNode* ANode) {
  TObject* inspected = FTreeList->GetInspectedObject();
  if (!inspected) return false;
  const auto found = FData.find(inspected->ClassType());
  // Rows are matched by path because the nodes themselves are freed and created anew at each
  // reload.
  return found != FData.end() && found->second.contains(FTreeList->GetPath(ANode));
}

// ==== TZRLObjectInspectorExpressionEdit ====

TZRLEditInputMask TZRLObjectInspectorExpressionEdit::InnerInputMask() const {
  // An expression such as 2*(3+4) has characters that do not belong to a plain number, so the
  // inner edit accepts text. InputMask() itself stays numeric and tells TextToValue which type the
  // result must have.
  return InputMask() == eimInteger || InputMask() == eimFloat ? eimText : InputMask();
}

void TZRLObjectInspectorExpressionEdit::TextToValue(std::u16string_view AText, Variant& AValue) {
  if (InputMask() != eimInteger && InputMask() != eimFloat) {
    inherited::TextToValue(AText, AValue);
    return;
  }
  // Empty or blank text counts as zero of the matching type and does not reach the expression
  // evaluator.
  if (zrTrim(AText).empty()) {
    AValue = InputMask() == eimInteger ? Variant(int32_t{0}) : Variant(0.0);
    return;
  }
  const Variant result = TZRLMathExpressionFactory::Instance()->Evaluate(UnicodeString(AText), nullptr);
  if (InputMask() == eimInteger) {
    const double number = result.AsDouble();
    // The test is negated so that NaN, which fails every comparison, is refused as well. It has to
    // come before the cast, because converting a double outside the range of int32_t is undefined.
    if (!(number >= -2147483648.0 && number <= 2147483647.0)) throw ERangeError(u"Range check error");
    // The cast drops the fraction toward zero: a result of 3.9 is stored as 3, and -3.9 as -3.
    AValue = static_cast<int32_t>(number);
  } else {
    AValue = result.AsDouble();
  }
}

void TZRLObjectInspectorExpressionEdit::ValueToText(const Variant& AValue, UnicodeString& AText) {
  if (InputMask() == eimFloat)
    AText = FloatToStr(AValue.AsDouble(), TFormatSettings::Invariant());
  else
    inherited::ValueToText(AValue, AText);
}

// ==== TZRLObjectInspectorController ====

TZRLObjectInspectorSubClass* TZRLObjectInspectorController::Inspector() const {
  return static_cast<TZRLObjectInspectorSubClass*>(TreeList());
}

void TZRLObjectInspectorController::ProcessKeyDown(uint16_t& AKey, TShiftState AShift) {
  TZRLObjectInspectorSubClass* inspector = Inspector();
  // Enter without modifiers opens the value of the focused row. The key is cleared before editing
  // starts, so it counts as used; with disabled content or no property row in focus it goes to the
  // inherited handling.
  if (AKey == VK_RETURN && AShift.IsEmpty() && inspector->EnabledContent()) {
    if (auto* node = Cast<TZRLObjectInspectorNode>(inspector->FocusedNode())) {
      AKey = 0;
      inspector->StartValueEditing(node);
      return;
    }
  }
  inherited::ProcessKeyDown(AKey, AShift);
}

void TZRLObjectInspectorController::ProcessMouseDown(TMouseButton AButton, TShiftState AShift) {
  inherited::ProcessMouseDown(AButton, AShift);
  TZRLObjectInspectorSubClass* inspector = Inspector();
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  if (AButton != mbLeft || !hit->HitAtNode() || hit->HasAction()) return;
  auto* node = Cast<TZRLObjectInspectorNode>(hit->Node());
  if (!node || !node->PropertyEditor()) return;
  if (hit->GetHitFlag(TZRLObjectInspectorSubClass::kDialogButtonHit)) {
    // In-place editing is cancelled before the dialog opens, so no open control is left over a
    // value that the dialog is about to change.
    inspector->EditingController()->Cancel();
    node->Edit();
    return;
  }
  const TPoint point = hit->HitPoint();
  TZRLTreeListSubClassEditingController* editing = inspector->EditingController();
  // A press on the row already being edited leaves its control open as it is.
  if (editing->IsEditing(node)) return;
  // A press anywhere on the row, the name included, starts editing in the value column.
  inspector->StartEditing(node, inspector->Columns()->GetItem(TZRLObjectInspectorSubClass::kValueColumn));
  // The press that opened a control under the pointer reaches it, as if it had been there.
  auto* control = Cast<TWinControl>(editing->Edit());
  if (!control) return;
  const TPoint local = control->ScreenToClient(inspector->ClientToScreen(point));
  // A press on the name, or elsewhere outside the new control, has opened it but is not passed on.
  if (!control->ClientRect().Contains(local)) return;
  // The x coordinate goes into the low word and y into the high word: the point (5, 7) becomes
  // 0x00070005. The test above guarantees that neither is negative.
  const LPARAM position = MAKELPARAM(static_cast<uint16_t>(local.X), static_cast<uint16_t>(local.Y));
  // Posting lets the current mouse message finish before the control sees the click. The release
  // is queued right behind the press, so the control gets a complete click and is not left waiting
  // with the button down.
  PostMessage(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, position);
  PostMessage(control->Handle(), WM_LBUTTONUP, 0, position);
}

void TZRLObjectInspectorController::ProcessMouseUp(TMouseButton AButton, TShiftState AShift) {
  inherited::ProcessMouseUp(AButton, AShift);
  TZRLObjectInspectorSubClass* inspector = Inspector();
  auto* hit = static_cast<TZRLTreeListSubClassHitTest*>(HitTest());
  if (AButton != mbLeft || !hit->HitAtNode() || hit->HasAction()) return;
  // The dialog button has already acted on the press; without this test its release would go on to
  // open the dialog a second time.
  if (hit->GetHitFlag(TZRLObjectInspectorSubClass::kDialogButtonHit)) return;
  auto* node = Cast<TZRLObjectInspectorNode>(hit->Node());
  // A click on a row without children opens its dialog when no in-place control came up on the
  // press. Rows with children are left out, and Edit does nothing for an editor that has no
  // dialog.
  if (node && !node->HasChildren() && !inspector->EditingController()->IsEditing()) node->Edit();
}

// ==== TZRLObjectInspectorEditingController ====

void TZRLObjectInspectorEditingController::ApplyHandler(TObject* Sender) {
  // Applying from here is not a key action, so ApplyValue keeps the control open as long as the
  // tree list reports focus.
  if (Sender == FEdit) ApplyValue(false);
}

void TZRLObjectInspectorEditingController::KeyDownHandler(TObject* Sender, uint16_t& AKey, TShiftState AShift) {
  if (Sender == FEdit && AKey == VK_RETURN) {
    TreeList()->DoEditKeyDown(AKey, AShift);
    // The edit's key handler runs first and may change or clear the key; Enter applies the value
    // only if it comes back unchanged.
    if (AKey != VK_RETURN) return;
    AKey = 0;
    ApplyValue(true);
    return;
  }
  inherited::KeyDownHandler(Sender, AKey, AShift);
}

void TZRLObjectInspectorEditingController::ApplyValue(bool AByKey) {
  // Closing the control or setting its value below may raise the apply handler again. The counter
  // turns that nested call into a no-op, so one edit is written once.
  if (!FEdit || FApplyLockCount > 0) return;
  ++FApplyLockCount;
  TScopeExit unlock([this] { --FApplyLockCount; });
  // Handlers run by the write may rebuild the rows and free this one. The weak reference turns
  // null in that case, and it is tested again before each later use.
  const TZRLWeak<TZRLTreeListNode> node(FEditNode.get());
  // Row and column are copied now, because the handlers may end the edit before DoEdited needs
  // them.
  const int32_t row = FParams.RowIndex;
  const int32_t column = FParams.ColumnIndex;
  UnicodeString value;
  bool converted = true;
  try {
    FEditIntf->InplaceGetValue(value);
  } catch (const Exception&) {
    // A text that does not convert (an expression that does not compile) writes nothing.
    converted = false;
  }
  // An error from the write is held until the control has been refreshed and, if need be, closed,
  // and is then thrown on to the caller. A failed conversion is different: it is dropped, and the
  // control goes back to the current value.
  std::exception_ptr error;
  // Leaving a control unchanged (its exit applies too) writes nothing.
  if (converted && node && value != node->GetValue(column)) {
    TZRLTreeListSubClass* treeList = TreeList();
    try {
      treeList->DoEditing(row, column, value);
      if (node) node->SetValue(column, value);
      treeList->DoEdited(row, column);
    } catch (...) {
      error = std::current_exception();
    }
  }
  // The control shows the value as it now reads: the old one when nothing was written.
  if (FEdit && FEditIntf && node) FEditIntf->InplaceSetValue(node->GetValue(column));
  // Enter closes the control, and so does an apply after the focus has left the tree list. FEdit
  // is tested again because the handlers may already have closed it.
  if (FEdit && (AByKey || !TreeList()->Focused())) Close({});
  if (error) std::rethrow_exception(error);
}

// ==== TZRLObjectInspectorSubClass ====

void TZRLObjectInspectorSubClass::PublishProperties(TClassPublisher<TZRLObjectInspectorSubClass>& P) {
  using C = TZRLObjectInspectorSubClass;
  P.Property(u"InspectedObject", &C::InspectedObject, &C::SetInspectedObject);
  P.Property(u"InspectorOptionsBehavior", &C::InspectorOptionsBehavior, &C::SetInspectorOptionsBehavior);
  P.Property(u"InspectorOptionsView", &C::InspectorOptionsView, &C::SetInspectorOptionsView);
  P.Property(u"StyleHatch", &C::StyleHatch, &C::SetStyleHatch);
}

TZRLObjectInspectorSubClass::TZRLObjectInspectorSubClass(TComponent* AOwner) : TZRLTreeListSubClass(AOwner) {}

TZRLObjectInspectorSubClass::~TZRLObjectInspectorSubClass() {
  // The link may outlive the inspector in a remove-listener list: it passes nothing on from now.
  if (FRemoveLink) FRemoveLink->Cut();
}

void TZRLObjectInspectorSubClass::AfterConstruction() {
  // The parts are created before the inherited step, so whatever overrides it reaches find them in
  // place.
  FStyleHatch = MakeOwned<TZRLStyleHatch>(this);
  FInspectorOptionsBehavior = MakeOwned<TZRLObjectInspectorOptionsBehavior>(this);
  FInspectorOptionsView = MakeOwned<TZRLObjectInspectorOptionsView>(this);
  FExpandedNodes = MakeOwned<TZRLObjectInspectorExpandedNodes>(this);
  // The link is registered with the inspected object in place of the inspector itself. It is
  // reference counted and can be cut, so a list that still holds it keeps no live path to a
  // destroyed inspector.
  FRemoveLink = MakeCounted<TZRLResourceListenerLink>(nullptr, static_cast<IZRLObjectRemoveNotify*>(this), nullptr);
  inherited::AfterConstruction();
  OptionsBehavior()->SetCellHints(true);
  OptionsBehavior()->SetEditing(true);
  OptionsView()->Columns()->SetAutoWidth(true);
  // The order of the two Add calls matters: the rest of the code reaches the columns by the
  // indices kNameColumn and kValueColumn.
  Columns()->Add(u"Name");
  Columns()->Add(u"Value");
  // Rows are sorted by name, so they do not follow the order in which the properties were
  // published.
  SortBy(Columns()->GetItem(kNameColumn), sdAscending, true);
  OnGetNodeGroup = MethodOf<&TZRLObjectInspectorSubClass::GetNodeGroupHandler>(this);
}

void TZRLObjectInspectorSubClass::BeforeDestruction() {
  TReleaseErrors errors;
  // The object is let go first, while the link is still whole and can be unregistered; only then
  // is the link cut.
  errors.Run([this] { ReleaseInspectedObject(); });
  errors.Run([this] {
    if (FRemoveLink) FRemoveLink->Cut();
  });
  errors.Finish([this] {
    // The inherited step runs before the parts are freed, because the tree may still use its
    // styles, options and expanded paths while it shuts down.
    inherited::BeforeDestruction();
    FExpandedNodes.Free();
    FInspectorOptionsBehavior.Free();
    FInspectorOptionsView.Free();
    FStyleHatch.Free();
  });
}

void TZRLObjectInspectorSubClass::SetTargetDPI(int32_t AValue) {
  // The style is missing before AfterConstruction and after destruction has begun, and a DPI
  // change at such a time must not reach it.
  if (FStyleHatch) FStyleHatch->SetTargetDPI(AValue);
  inherited::SetTargetDPI(AValue);
}

TOwned<TZRLCompoundControlSubClassController> TZRLObjectInspectorSubClass::CreateController() {
  return MakeOwned<TZRLObjectInspectorController>(this);
}

TOwned<TZRLTreeListSubClassEditingController> TZRLObjectInspectorSubClass::CreateEditingController() {
  return MakeOwned<TZRLObjectInspectorEditingController>(this);
}

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TZRLObjectInspectorSubClass::CreateViewInfo() {
  return MakeOwned<TZRLObjectInspectorViewInfo>(this);
}

void TZRLObjectInspectorSubClass::DoGetNodeClass(TZRLTreeListNodeClass& AClass) {
  // The class is set before the inherited call, which can still change it. AddPropertyNode casts
  // each new node without a check, so whatever class is left here must derive from
  // TZRLObjectInspectorNode.
  AClass = TZRLObjectInspectorNode::StaticClass();
  inherited::DoGetNodeClass(AClass);
}

bool TZRLObjectInspectorSubClass::PropertyChanging(TZRLPropertyEditor* AEditor, const Variant& AValue) {
  // A write is allowed unless the handler sets the flag to false; without a handler nothing is
  // held back.
  bool allow = true;
  if (OnPropertyChanging.Assigned())
    OnPropertyChanging(this, AEditor->Owner(), AEditor->Info(), AEditor, AValue, allow);
  return allow;
}

void TZRLObjectInspectorSubClass::PropertyChanged(TZRLPropertyEditor* AEditor) {
  // The handler runs before the values are read again, so whatever it changes on the object shows
  // in the same refresh.
  if (OnPropertyChanged.Assigned()) OnPropertyChanged(this, AEditor->Owner(), AEditor->Info(), AEditor);
  // One write may change other rows too (a set's elements, a font's rows).
  RefreshValues();
}

void TZRLObjectInspectorSubClass::RefreshValues() {
  // The values are all read first and the areas invalidated afterwards, so only rows whose text
  // really changed are repainted.
  std::vector<TZRLTreeListNode*> changed;
  UpdateValues(RootNode(), changed);
  // Rows not built yet are painted whole once they are.
  for (TZRLTreeListNode* row : changed)
    if (TZRLTreeListSubClassContentCell* cell = ContentViewInfo()->FindViewItem(row)) InvalidateRect(cell->Bounds());
}

void TZRLObjectInspectorSubClass::UpdateValues(TZRLTreeListNode* ANode, std::vector<TZRLTreeListNode*>& AChanged) {
  TZRLTreeListNodeList* children = ANode->SubNodes();
  if (!children) return;
  for (int32_t i = 0; i < children->Count(); ++i) {
    TZRLTreeListNode* child = children->GetItem(i);
    if (auto* row = Cast<TZRLObjectInspectorNode>(child); row && row->UpdateValue()) AChanged.push_back(row);
    // The walk also enters collapsed rows, which keeps their cached texts current for when they
    // are opened or compared by a search.
    UpdateValues(child, AChanged);
  }
}

void TZRLObjectInspectorSubClass::Removing(TObject* AObject) {
  // The rows of the object go now, not at the next paint. Its weak reference may still hold it
  // while its links are released: the object is passed over by name.
  if (IsDestroying()) return;
  // While this is set, ReloadProperties treats the object as absent and leaves the tree empty,
  // even if the weak reference still returns it. The scope guard clears it, so a later object at
  // the same address is not passed over.
  FRemovedObject = AObject;
  TScopeExit forget([this] { FRemovedObject = nullptr; });
  // Editing ends before the reload, because the reload frees the row that the open control belongs
  // to.
  EditingController()->Cancel();
  ReloadProperties();
}

void TZRLObjectInspectorSubClass::ReleaseInspectedObject() {
  // The link is unregistered while the object can still be reached; once the reference is cleared
  // there would be nothing to unregister from.
  if (TComponent* object = FInspectedObject.get()) TZRLObjectLinks::UnregisterRemoveListener(FRemoveLink.get(), object);
  FInspectedObject = nullptr;
}

void TZRLObjectInspectorSubClass::SetInspectedObject(TComponent* AValue) {
  if (AValue == FInspectedObject.get()) return;
  // The order is fixed: the expanded rows are stored while the old object and its rows exist,
  // editing is cancelled before those rows go, and the old object is released before the new one
  // is registered. Null is accepted and leaves an empty tree.
  FExpandedNodes->Store();
  EditingController()->Cancel();
  ReleaseInspectedObject();
  if (AValue) {
    FInspectedObject = AValue;
    TZRLObjectLinks::RegisterRemoveListener(AValue, IRef<IZRLObjectRemoveNotify>(FRemoveLink));
  }
  ReloadProperties();
}

void TZRLObjectInspectorSubClass::SetSearchString(const UnicodeString& AValue) {
  // An unchanged text costs no reload, which matters because the outer control may deliver the
  // same text twice.
  if (AValue == FSearchString) return;
  FSearchString = AValue;
  ReloadProperties();
}

void TZRLObjectInspectorSubClass::ReloadProperties() {
  {
    BeginUpdate();
    // The guard sits in an inner block, so EndUpdate runs before DoPopulated and a handler of that
    // event finds the update closed. It also runs if loading throws.
    TScopeExit update([this] { EndUpdate(); });
    Clear();
    TComponent* object = FInspectedObject.get();
    if (object && object != FRemovedObject) {
      std::vector<TObject*> path{object};
      LoadProperties(RootNode(), object, path);
      if (!FSearchString.empty()) {
        TZRLSearchString search(FSearchString, true);
        // Filtering comes before grouping, so groups are formed and counted from the rows that
        // remain.
        FilterNodes(RootNode(), search);
      }
      RegroupProperties();
    }
  }
  if (!IsDestroying()) DoPopulated();
}

void TZRLObjectInspectorSubClass::LoadProperties(TZRLTreeListNode* AParent, TObject* AObject,
                                                 std::vector<TObject*>& APath) {
  for (PPropInfo info : GetPropList(AObject)) {
    const TZRLPropertyEditorClass editorClass = TZRLPropertyEditors::GetEditorClass(info, AObject);
    // A property gets no row if no editor class is found for it or if the OnPropertyAdd handler
    // refuses it; nothing below it is loaded either.
    if (!editorClass || !DoPropertyAdd(AObject, info)) continue;
    TZRLObjectInspectorNode* node =
        AddPropertyNode(AParent, TZRLPropertyEditor::Create(editorClass, info, AObject, this));
    // An editor that supplies its own sub-properties takes precedence, and the property's object
    // is then not walked even if its type is a class.
    if (IRef<IZRLPropertyEditorSubProperties> sub = Supports<IZRLPropertyEditorSubProperties>(node->PropertyEditor())) {
      sub->GetProperties(
          [this, node](TOwned<TZRLPropertyEditor> AEditor) { AddPropertyNode(node, std::move(AEditor)); });
    } else if (info->PropType->Kind == tkClass) {
      TObject* child = nullptr;
      try {
        child = GetObjectProp(AObject, info);
      } catch (const Exception&) {
        // A getter that throws costs only the child rows; the property keeps its own row and
        // loading goes on with the next one.
        child = nullptr;
      }
      // Components are references, not parts; an object already on the path would loop.
      if (child && !Is<TComponent>(child) && std::find(APath.begin(), APath.end(), child) == APath.end()) {
        APath.push_back(child);
        TScopeExit pop([&APath] { APath.pop_back(); });
        LoadProperties(node, child, APath);
      }
    }
    // Has to come after the children are added, since a row without children is not expanded.
    if (node->HasChildren() && FExpandedNodes->IsExpanded(node)) node->SetExpanded(true);
  }
}

TZRLObjectInspectorNode* TZRLObjectInspectorSubClass::AddPropertyNode(TZRLTreeListNode* AParent,
                                                                      TOwned<TZRLPropertyEditor> AEditor) {
  auto* node = static_cast<TZRLObjectInspectorNode*>(AParent->AddChild());
  // The plain pointer is kept because ownership moves into the node on the next line while the
  // full name is still to be set.
  TZRLPropertyEditor* editor = AEditor.get();
  node->SetPropertyEditor(std::move(AEditor));
  UnicodeString fullName = node->GetValue(kNameColumn);
  // The loop stops below the root, which has no parent and no name of its own. A row "Size" under
  // "Font" under "Title" gets the full name "Title.Font.Size".
  for (TZRLTreeListNode* parent = node->Parent(); parent && parent->Parent(); parent = parent->Parent())
    fullName = parent->GetValue(kNameColumn) + u"." + fullName;
  editor->SetFullName(fullName);
  return node;
}

void TZRLObjectInspectorSubClass::FilterNodes(TZRLTreeListNode* AParent, TZRLSearchString& ASearch) {
  TZRLTreeListNodeList* children = AParent->SubNodes();
  if (!children) return;
  // Going backwards lets a row be freed without shifting the indices of those still to be visited.
  for (int32_t i = children->Count() - 1; i >= 0; --i) {
    TZRLTreeListNode* child = children->GetItem(i);
    ASearch.BeginComparing();
    ASearch.AddToCompare(child->GetValue(kNameColumn));
    ASearch.AddToCompare(child->GetValue(kValueColumn));
    // A row matching by its name or its value is kept together with everything below it,
    // unfiltered.
    if (ASearch.EndComparing()) continue;
    FilterNodes(child, ASearch);
    // A row that does not match survives only for the sake of matches below it and is expanded to
    // show them. Searching for "Size" keeps "Font" open if it holds a row "Size", while a row with
    // no match at any depth is freed.
    if (child->SubNodes() && child->SubNodes()->Count() > 0)
      child->SetExpanded(true);
    else
      Free(child);
  }
}

void TZRLObjectInspectorSubClass::RegroupProperties() {
  // Grouping has to be switched on before the groups can be counted. If the rows fall into one
  // group or none, a lone heading would tell nothing, so grouping is switched off and the rows are
  // arranged again.
  OptionsBehavior()->SetGroups(true);
  Regroup();
  Groups()->Validate();
  if (Groups()->Count() <= 1) {
    OptionsBehavior()->SetGroups(false);
    Regroup();
    Groups()->Validate();
  }
}

void TZRLObjectInspectorSubClass::GetNodeGroupHandler(TObject* /*Sender*/, TZRLTreeListNode* ANode,
                                                      UnicodeString& AGroupName) {
  auto* node = Cast<TZRLObjectInspectorNode>(ANode);
  // Without a handler the group name stays as it was passed in.
  if (node && OnPropertyGetGroupName.Assigned()) OnPropertyGetGroupName(this, node, AGroupName);
}

bool TZRLObjectInspectorSubClass::DoPropertyAdd(TObject* AObject, PPropInfo APropInfo) {
  bool allow = true;
  if (OnPropertyAdd.Assigned()) OnPropertyAdd(this, AObject, APropInfo, allow);
  return allow;
}

void TZRLObjectInspectorSubClass::DoPopulated() { zrCallNotifyEvent(this, OnPopulated); }

TZRLObjectInspectorNode* TZRLObjectInspectorSubClass::FindItem(std::u16string_view APropertyName) {
  TZRLTreeListNode* node = RootNode();
  size_t start = 0;
  // Follows one name per level: "Font.Size" looks for "Font" under the root and then for "Size"
  // under that row. A level without an exact match ends the search with null. Only loaded rows are
  // looked at, so one removed by the search filter is not found.
  while (node) {
    const size_t dot = APropertyName.find(u'.', start);
    const std::u16string_view part =
        APropertyName.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
    TZRLTreeListNode* found = nullptr;
    for (int32_t i = 0; i < node->ChildrenCount() && !found; ++i)
      if (node->GetChildren(i)->GetValue(kNameColumn) == part) found = node->GetChildren(i);
    node = found;
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return Cast<TZRLObjectInspectorNode>(node == RootNode() ? nullptr : node);
}

void TZRLObjectInspectorSubClass::ExecutePropertyEditor(std::u16string_view APropertyName) {
  // An unknown name does nothing, and neither does a row whose editor has no dialog.
  if (TZRLObjectInspectorNode* node = FindItem(APropertyName)) node->Edit();
}

void TZRLObjectInspectorSubClass::StartValueEditing(TZRLObjectInspectorNode* ANode) {
  if (!ANode) return;
  StartEditing(ANode, Columns()->GetItem(kValueColumn));
  // If no in-place control came up, for instance because DoEditCreate returned none, the editor's
  // dialog is the fallback.
  if (!EditingController()->IsEditing()) ANode->Edit();
}

TComponent* TZRLObjectInspectorSubClass::DoEditCreate(const TZRLInplaceInfo& AParams) {
  if (AParams.ColumnIndex != kValueColumn) return nullptr;
  TZRLTreeListNodeList* rows = AbsoluteVisibleNodes();
  // RowIndex counts the visible rows, so it is checked against that list before it is used.
  // Returning null from this method means that the cell gets no in-place control.
  if (AParams.RowIndex < 0 || AParams.RowIndex >= rows->Count()) return nullptr;
  auto* node = Cast<TZRLObjectInspectorNode>(rows->GetItem(AParams.RowIndex));
  TZRLPropertyEditor* editor = node ? node->PropertyEditor() : nullptr;
  if (!editor || !editor->Attributes().Contains(peaEditBox)) return nullptr;
  // The choice runs from the most specific to the most general: a control the editor builds
  // itself, then a list of its values, then an edit chosen by the property's type. Each is
  // released from its owner here, so the caller takes it over.
  if (IRef<IZRLPropertyEditorCustomEditBox> box = Supports<IZRLPropertyEditorCustomEditBox>(editor))
    return box->CreateEditBox(AParams).release();
  if (IRef<IZRLPropertyEditorValueList> list = Supports<IZRLPropertyEditorValueList>(editor)) {
    TOwned<TZRLComboBox> combo = TZRLCustomInplaceEdit::CreateInplace<TZRLComboBox>(AParams);
    // A read-only property still gets its control, but one that does not accept changes.
    combo->SetReadOnly(editor->IsReadOnly());
    combo->SetStyle(StyleInplaceEdit());
    combo->SetStyleButton(StyleInplaceEditButton());
    combo->SetStyleDropDownList(Style());
    combo->SetStyleDropDownListScrollBox(StyleScrollBox());
    TOwned<TZRLStringList> values = MakeOwned<TZRLStringList>();
    list->GetValues(values.get());
    // Each value's attached object goes into the list with its text.
    for (int32_t i = 0; i < values->Count(); ++i) combo->AddItem(values->GetString(i), values->GetObject(i));
    combo->SetItemIndex(combo->IndexOf(node->GetValue(kValueColumn)));
    return combo.release();
  }
  TZRLEditInputMask mask = eimText;
  if (!InplaceMaskOf(editor->Info()->PropType, mask)) return nullptr;
  // Expressions are for number masks alone; texts, and the wide integers that are edited as text,
  // keep the plain edit. The expression edit is moved into a TOwned<TZRLEdit> so that both
  // branches have the same type.
  TOwned<TZRLEdit> edit =
      FInspectorOptionsBehavior->AllowExpressions() && mask != eimText
          ? TOwned<TZRLEdit>(TZRLCustomInplaceEdit::CreateInplace<TZRLObjectInspectorExpressionEdit>(AParams).release())
          : TZRLCustomInplaceEdit::CreateInplace<TZRLEdit>(AParams);
  edit->SetInputMask(mask);
  edit->SetReadOnly(editor->IsReadOnly());
  edit->SetStyle(StyleInplaceEdit());
  edit->SetStyleButton(StyleInplaceEditButton());
  if (Supports<IZRLPropertyEditorDialog>(editor)) {
    TZRLEditButton* button = edit->Buttons()->Add(u"\u2026");
    // The click handler holds the row weakly, because cancelling the edit or a reload may free the
    // row before its dialog is opened.
    const TZRLWeak<TZRLObjectInspectorNode> row(node);
    button->OnClick = TNotifyEvent::FromCallable([this, row](TObject*) {
      EditingController()->Cancel();
      if (row) row->Edit();
    });
  }
  return edit.release();
}

// ==== TZRLObjectInspectorControl ====

TOwned<TZRLCompoundControlSubClass> TZRLObjectInspectorControl::CreateSubClass() {
  return MakeOwned<TZRLObjectInspectorSubClass>(this);
}

// ==== TZRLObjectInspector ====

void TZRLObjectInspector::PublishProperties(TClassPublisher<TZRLObjectInspector>& P) {
  using C = TZRLObjectInspector;
  P.Property(u"InspectedObject", &C::InspectedObject, &C::SetInspectedObject);
  P.Property(u"OptionsBehavior", &C::OptionsBehavior, &C::SetOptionsBehavior);
  P.Property(u"OptionsView", &C::OptionsView, &C::SetOptionsView);
  // The default has to agree with the constructor, which hides the search box.
  P.Property(u"SearchBox", &C::SearchBox, &C::SetSearchBox).Default(false);
  P.Property(u"SearchBoxTextHint", &C::SearchBoxTextHint, &C::SetSearchBoxTextHint);
  P.Property(u"Style", &C::StyleTree, &C::SetStyleTree);
  P.Property(u"StyleHatch", &C::StyleHatch, &C::SetStyleHatch);
  P.Property(u"StyleInplaceEdit", &C::StyleInplaceEdit, &C::SetStyleInplaceEdit);
  P.Property(u"StyleInplaceEditButton", &C::StyleInplaceEditButton, &C::SetStyleInplaceEditButton);
  P.Property(u"StyleScrollBox", &C::StyleScrollBox, &C::SetStyleScrollBox);
  P.Property(u"StyleSearchEdit", &C::StyleSearchEdit, &C::SetStyleSearchEdit);
  P.Property(u"StyleSearchEditButton", &C::StyleSearchEditButton, &C::SetStyleSearchEditButton);
  P.Event<TKeyEvent>(u"OnKeyDown");
  P.Event<TKeyPressEvent>(u"OnKeyPress");
  P.Event<TKeyEvent>(u"OnKeyUp");
  P.Event<TNotifyEvent>(u"OnPopulated");
  P.Event<TZRLObjectInspectorPropertyAddEvent>(u"OnPropertyAdd");
  P.Event<TZRLObjectInspectorPropertyChangedEvent>(u"OnPropertyChanged");
  P.Event<TZRLObjectInspectorPropertyChangingEvent>(u"OnPropertyChanging");
  P.Event<TZRLObjectInspectorPropertyGetGroupNameEvent>(u"OnPropertyGetGroupName");
}

TZRLObjectInspector::TZRLObjectInspector(TComponent* AOwner) : TZRLContainer(AOwner) {
  SetBounds(Left(), Top(), 200, 400);
  SetBorders({});
  // Both inner controls are created without an owner; the inspector holds them itself and frees
  // them in BeforeDestruction in the order it needs.
  FSearchBox = MakeOwned<TZRLSearchEdit>(nullptr);
  FSearchBox->SetAlign(alTop);
  FSearchBox->SetVisible(false);
  FSearchBox->SetParent(this);
  FSearchBox->OnChange = MethodOf<&TZRLObjectInspector::SearchBoxChange>(this);
  FControl = MakeOwned<TZRLObjectInspectorControl>(nullptr);
  FControl->SetAlign(alClient);
  FControl->SetParent(this);
  // Can be set only now, since the tree is created after the search box.
  FSearchBox->SetFocusControl(FControl.get());
  // The inner tree's input is the inspector's: its handlers hear it, with the tree as Sender.
  FControl->OnKeyDown = MethodOf<&TZRLObjectInspector::ControlKeyDown>(this);
  // The handler is looked up at each event, not when the inspector is built, so one assigned later
  // is heard too. The other forwarders below work the same way.
  FControl->OnKeyPress = TKeyPressEvent::FromCallable([this](TObject* Sender, char16_t& AKey) {
    if (OnKeyPress.Assigned()) OnKeyPress(Sender, AKey);
  });
  FControl->OnKeyUp = TKeyEvent::FromCallable([this](TObject* Sender, uint16_t& AKey, TShiftState AShift) {
    if (OnKeyUp.Assigned()) OnKeyUp(Sender, AKey, AShift);
  });
  FControl->OnMouseDown = TMouseEvent::FromCallable(
      [this](TObject* Sender, TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
        if (OnMouseDown.Assigned()) OnMouseDown(Sender, AButton, AShift, X, Y);
      });
  FControl->OnMouseMove = TMouseMoveEvent::FromCallable([this](TObject* Sender, TShiftState AShift, int32_t X, int32_t Y) {
    if (OnMouseMove.Assigned()) OnMouseMove(Sender, AShift, X, Y);
  });
  FControl->OnMouseUp = TMouseEvent::FromCallable(
      [this](TObject* Sender, TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
        if (OnMouseUp.Assigned()) OnMouseUp(Sender, AButton, AShift, X, Y);
      });
}

TZRLObjectInspector::~TZRLObjectInspector() = default;

void TZRLObjectInspector::BeforeDestruction() {
  // The tree first: its rows' editors may read the search box's text no more.
  TReleaseErrors errors;
  errors.Run([this] { FControl.Free(); });
  errors.Run([this] { FSearchBox.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TZRLObjectInspector::SearchBox() const { return FSearchBox->Visible(); }

// Only the visibility changes: hiding the box neither clears its text nor lifts the filter on the
// rows.
void TZRLObjectInspector::SetSearchBox(bool AValue) { FSearchBox->SetVisible(AValue); }

void TZRLObjectInspector::SetSearchString(const UnicodeString& AValue) {
  // If setting the text raises the box's change event, the tree has the text by the time of the
  // direct call, which then returns early. The rows are reloaded once either way.
  FSearchBox->SetText(AValue);
  Inspector()->SetSearchString(AValue);
}

void TZRLObjectInspector::SearchBoxChange(TObject* /*Sender*/) { Inspector()->SetSearchString(FSearchBox->Text()); }

bool TZRLObjectInspector::FocusSearchBox(uint16_t AKey) {
  // False leaves the key to the caller's normal handling, so F3 still reaches the application's
  // handlers while the search box is hidden or cannot take the focus.
  if (AKey != kF3 || !FSearchBox->Visible() || !FSearchBox->CanFocus()) return false;
  FSearchBox->SetFocus();
  return true;
}

void TZRLObjectInspector::ControlKeyDown(TObject* Sender, uint16_t& AKey, TShiftState AShift) {
  // The search key is tried before the OnKeyDown handler, which does not hear an F3 that moved the
  // focus.
  if (FocusSearchBox(AKey)) {
    AKey = 0;
    return;
  }
  if (OnKeyDown.Assigned()) OnKeyDown(Sender, AKey, AShift);
}

void TZRLObjectInspector::WndProc(TMessage& AMessage) {
  // Catches the key when it arrives as a child control's key message or straight at the inspector;
  // the tree's own key event is covered by ControlKeyDown. In both messages WParam carries the key
  // code, and the result of 1 marks it as handled.
  if ((AMessage.Msg == CM_CHILDKEY || AMessage.Msg == WM_KEYDOWN) &&
      FocusSearchBox(static_cast<uint16_t>(AMessage.WParam))) {
    AMessage.Result = 1;
    return;
  }
  inherited::WndProc(AMessage);
}

void TZRLObjectInspector::Localize(const UnicodeString& ASection) {
  inherited::Localize(ASection);
  // The inner tree and the search box are created without an owner, so they are localized here
  // explicitly, with the same section as the inspector.
  Inspector()->Localize(ASection);
  FSearchBox->SetTextHint(zrLocalizedString(ASection, u"th", FSearchBox->TextHint()));
}

void TZRLObjectInspector::SetTargetDPI(int32_t AValue) { inherited::SetTargetDPI(AValue); }
