/*
 * Combo boxes with a tree list as popup: one offers plain strings, the other collection items with
 * images. Opening the popup copies the combo's items into rows and the rows into nodes, whose tags
 * carry the item index; clicks, Enter, drawing and grouping find the item again by that tag. A
 * choice goes through SetItemIndex to ItemIndexChanged, which updates the text, the popup's
 * focused row and OnSelect. Changed items come back through ItemsChanged or ItemsUpdated, which
 * settle index and text anew. Event handlers may free the combo, so weak references are checked
 * after calls that can run them.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"

#include <algorithm>
#include <utility>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

ZRL_IMPLEMENT_ENUM(TZRLComboBoxMode, u"cbmEdit", u"cbmList")

ZRL_IMPLEMENT_CLASS(TZRLCustomComboBoxDropDownForm)
ZRL_IMPLEMENT_CLASS(TZRLBasicComboBoxDropDownForm)
ZRL_IMPLEMENT_CLASS(TZRLComboBoxDropDownForm)
ZRL_IMPLEMENT_CLASS(TZRLImageComboBoxDropDownForm)
ZRL_IMPLEMENT_CLASS(TZRLCustomComboBox)
ZRL_IMPLEMENT_CLASS(TZRLBasicComboBox)
ZRL_IMPLEMENT_CLASS(TZRLComboBoxStrings)
ZRL_IMPLEMENT_CLASS(TZRLComboBox)
ZRL_IMPLEMENT_CLASS(TZRLImageComboBoxItem)
ZRL_IMPLEMENT_CLASS(TZRLImageComboBoxItems)
ZRL_IMPLEMENT_CLASS(TZRLImageComboBox)

// ==== The popup ====

TZRLCustomComboBoxDropDownForm::TZRLCustomComboBoxDropDownForm(TComponent* AOwner)
    : TZRLCustomPopupForm(AOwner), FOwner(Cast<TZRLCustomComboBox>(AOwner)) {
  SetDoubleBuffered(true);
}

// Null when the owner is no combo, so callers test the result; derived forms cast it on to the
// kind of combo they serve.
TZRLCustomComboBox* TZRLCustomComboBoxDropDownForm::Combo() const { return Cast<TZRLCustomComboBox>(FOwner.get()); }

void TZRLCustomComboBoxDropDownForm::InitializePopup() {
  TZRLCustomPopupForm::InitializePopup();
  if (TZRLTreeList* list = List()) InitializeList(list);
}

// Settings common to the popups. Derived forms run this first and then override parts of it, so a
// setting made here is only a starting value.
void TZRLCustomComboBoxDropDownForm::InitializeList(TZRLTreeList* AList) {
  AList->OnMouseDown = MethodOf<&TZRLCustomComboBoxDropDownForm::ListMouseDown>(this);
  AList->OnMouseUp = MethodOf<&TZRLCustomComboBoxDropDownForm::ListMouseUp>(this);
  TZRLTreeListOptionsView* view = AList->OptionsView();
  view->Columns()->SetVisible(false);
  view->Nodes()->SetGridLines({});
  TZRLTreeListOptionsBehavior* behavior = AList->OptionsBehavior();
  behavior->SetHotTrack(true);
  // ShowRows gives each node a single text, so column 0 is the one to search.
  behavior->SetIncSearchColumnIndex(0);
  // Without sorting the nodes stay in the order of FRows, which is the order of the items.
  behavior->SetSortingMode(tlsmDisabled);
  if (TZRLCustomComboBox* combo = Combo()) {
    AList->SetResourceCollection(combo->ResourceCollection());
    AList->SetStyle(combo->StyleDropDownList());
    AList->SetStyleInplaceEdit(combo->Style());
    AList->SetStyleScrollBox(combo->StyleDropDownListScrollBox());
  }
}

// Fills the popup from scratch. Measuring comes last, because the height is taken from the view
// items that the new rows produce.
void TZRLCustomComboBoxDropDownForm::Reload() {
  FRows.clear();
  PopulateList(FRows);
  ShowRows();
  if (auto* combo = Cast<TZRLBasicComboBox>(Combo())) FocusRowOfItem(combo->ItemIndex());
  SetHeight(0);
  // The width must already be right here; CalculateSize only has the bottom to fill in, so the
  // rectangle starts with no height.
  TRect r(0, 0, Width(), 0);
  CalculateSize(r);
  SetHeight(r.Height());
}

void TZRLCustomComboBoxDropDownForm::ShowRows() {
  TZRLTreeList* list = List();
  if (!list) return;
  TZRLTreeListSubClass* engine = list->SubClass();
  engine->BeginUpdate();
  // The scope exit closes the update on every way out, also when adding a node throws.
  const TScopeExit updated([engine] { engine->EndUpdate(); });
  list->Clear();
  TZRLTreeListNode* root = list->RootNode();
  for (const TZRLComboBoxDropDownRow& row : FRows) {
    TZRLTreeListNode* node = root->AddChild({row.Text});
    // The tag is the item index, not the row number; RowOfNode and SetFocusedRow both search by
    // it.
    node->SetTag(row.ItemIndex);
    node->SetImageIndex(row.ImageIndex);
  }
}

// Finds the row through the node's tag. Gives -1 for a null node and for a tag that no row
// carries.
int32_t TZRLCustomComboBoxDropDownForm::RowOfNode(const TZRLTreeListNode* ANode) const {
  if (!ANode) return -1;
  const auto row = std::find_if(FRows.begin(), FRows.end(),
                                [ANode](const TZRLComboBoxDropDownRow& R) { return R.ItemIndex == ANode->Tag(); });
  return row == FRows.end() ? -1 : static_cast<int32_t>(row - FRows.begin());
}

int32_t TZRLCustomComboBoxDropDownForm::FocusedRow() const {
  TZRLTreeList* list = List();
  return list ? RowOfNode(list->FocusedNode()) : -1;
}

// Goes from row to item index to node. A row out of range, -1 included, leaves the node null, and
// the list then gets null as its focused node.
void TZRLCustomComboBoxDropDownForm::SetFocusedRow(int32_t ARow) {
  TZRLTreeList* list = List();
  if (!list) return;
  TZRLTreeListNode* node = nullptr;
  if (ARow >= 0 && ARow < static_cast<int32_t>(FRows.size()))
    list->RootNode()->Find(node, static_cast<intptr_t>(FRows[static_cast<size_t>(ARow)].ItemIndex), false);
  list->SetFocusedNode(node);
}

// Translates an item index into a row. Item index -1 matches no row, so a combo without a
// selection ends up with no focused row.
void TZRLCustomComboBoxDropDownForm::FocusRowOfItem(int32_t AItemIndex) {
  const auto row = std::find_if(FRows.begin(), FRows.end(),
                                [AItemIndex](const TZRLComboBoxDropDownRow& R) { return R.ItemIndex == AItemIndex; });
  SetFocusedRow(row == FRows.end() ? -1 : static_cast<int32_t>(row - FRows.begin()));
}

void TZRLCustomComboBoxDropDownForm::MakeFocusedRowVisible() {
  TZRLTreeList* list = List();
  if (list && list->FocusedNode()) list->MakeVisible(list->FocusedNode());
}

// Counts what the list really shows, not FRows, up to the combo's limit: 30 view items with a
// limit of 8 give 8, and 3 view items give 3.
int32_t TZRLCustomComboBoxDropDownForm::VisibleRowCount() const {
  TZRLTreeList* list = List();
  if (!list) return 0;
  const int32_t size = Combo() ? Combo()->DropDownListSize() : TZRLCustomComboBox::kDefaultDropDownListSize;
  return std::min(list->SubClass()->ContentViewInfo()->ViewItems()->Count(), size);
}

// Hands the row's item index to the combo and then closes the popup. Choosing the item that is
// already selected still closes it, though the index does not change.
void TZRLCustomComboBoxDropDownForm::ChooseRow(int32_t ARow) {
  if (ARow < 0 || ARow >= static_cast<int32_t>(FRows.size())) return;
  // The combo's events may free the popup (or the combo): it is watched meanwhile.
  const TZRLWeak<TZRLCustomComboBoxDropDownForm> alive = this;
  if (auto* combo = Cast<TZRLBasicComboBox>(Combo())) combo->SetItemIndex(FRows[static_cast<size_t>(ARow)].ItemIndex);
  if (alive) DoPopupClosed();
}

void TZRLCustomComboBoxDropDownForm::CalculateSize(TRect& R) {
  TZRLCustomPopupForm::CalculateSize(R);
  const int32_t rows = VisibleRowCount();
  // A missing list also counts as 0 rows, so past this point List() is not null and there is at
  // least one view item to measure.
  if (rows == 0) {
    R.Bottom = R.Top;
    return;
  }
  TZRLTreeListSubClass* engine = List()->SubClass();
  const TZRLTreeListSubClassContentViewInfo::TViewItems* items = engine->ContentViewInfo()->ViewItems();
  // From the top of the first shown row to the bottom of the last, so rows of different heights
  // are measured correctly. With tops 0, 20, 40 and a height of 20 this is 40 + 20 - 0 = 60;
  // borders of 1 above and below then make 62.
  const int32_t rowsHeight = items->GetItem(rows - 1)->Top() + items->GetItem(rows - 1)->Height() -
                             items->GetItem(0)->Top();
  // The list's frame: its borders (the column bar is hidden).
  const TRect borders = engine->TreeListViewInfo()->BorderWidths();
  R.Bottom = R.Top + borders.Top + borders.Bottom + rowsHeight;
}

// Remembers what lies under the pressed left button; ListMouseUp compares it with what lies there
// on release.
void TZRLCustomComboBoxDropDownForm::ListMouseDown(TObject*, TMouseButton AButton, TShiftState, int32_t X, int32_t Y) {
  if (AButton != mbLeft) return;
  TZRLTreeList* list = List();
  FCapturedObject = list ? list->ObjectAtPos(X, Y) : nullptr;
}

void TZRLCustomComboBoxDropDownForm::ListMouseUp(TObject*, TMouseButton AButton, TShiftState, int32_t X, int32_t Y) {
  if (AButton != mbLeft) return;
  TObject* captured = FCapturedObject.get();
  // Cleared before the tests, so one press can lead to one click at most, whatever the outcome.
  FCapturedObject = nullptr;
  TZRLTreeList* list = List();
  // Press and release must hit the same object; dragging off a row before letting go chooses
  // nothing.
  if (!captured || !list || list->ObjectAtPos(X, Y) != captured) return;
  if (auto* node = Cast<TZRLTreeListNode>(captured)) ItemClick(node);
}

void TZRLBasicComboBoxDropDownForm::InitializeList(TZRLTreeList* AList) {
  TZRLCustomComboBoxDropDownForm::InitializeList(AList);
  TZRLTreeListOptionsBehavior* behavior = AList->OptionsBehavior();
  // The common settings are in place by now; these add what the combos with an item index need,
  // such as filtering the rows while the user types.
  behavior->SetGroupsFocus(false);
  behavior->SetIncSearchMode(ismFilter);
  AList->SetOnCustomDrawNode(MethodOf<&TZRLBasicComboBoxDropDownForm::ListCustomDrawNode>(this));
  AList->OnKeyUp = MethodOf<&TZRLBasicComboBoxDropDownForm::ListKeyUp>(this);
  auto* combo = Cast<TZRLBasicComboBox>(Combo());
  // Grouping is turned on only for a combo with groups, and after the handler that supplies the
  // group names is set.
  if (combo && combo->HasGroups()) {
    AList->SetOnGetNodeGroup(MethodOf<&TZRLBasicComboBoxDropDownForm::ListGetNodeGroup>(this));
    behavior->SetGroups(true);
  }
}

// Passes the drawing on to the combo's event, with the tag as the item index. Without a handler
// AHandled stays as it came.
void TZRLBasicComboBoxDropDownForm::ListCustomDrawNode(TObject*, TCanvas* ACanvas, const TRect& R,
                                                       TZRLTreeListNode* ANode, bool& AHandled) {
  if (auto* combo = Cast<TZRLBasicComboBox>(Combo()))
    combo->DoCustomDrawItem(ACanvas, R, static_cast<int32_t>(ANode->Tag()), AHandled);
}

// Answers from the name PopulateList stored in the row, so the combo's event is not run again
// here. A node without a row leaves AGroupName unchanged.
void TZRLBasicComboBoxDropDownForm::ListGetNodeGroup(TObject*, TZRLTreeListNode* ANode, UnicodeString& AGroupName) {
  const int32_t row = RowOfNode(ANode);
  if (row >= 0) AGroupName = Rows()[static_cast<size_t>(row)].GroupName;
}

// Enter on a focused node acts like a click on it and is used up. With no focused node the key is
// left alone.
void TZRLBasicComboBoxDropDownForm::ListKeyUp(TObject*, uint16_t& AKey, TShiftState) {
  if (AKey != VK_RETURN) return;
  TZRLTreeList* list = List();
  if (list && list->FocusedNode()) {
    AKey = 0;
    ItemClick(list->FocusedNode());
  }
}

void TZRLComboBoxDropDownForm::InitializeList(TZRLTreeList* AList) {
  TZRLBasicComboBoxDropDownForm::InitializeList(AList);
  auto* combo = Cast<TZRLComboBox>(Combo());
  // Replaces the column 0 set by the common settings, so this has to come after the inherited
  // call.
  if (combo && !combo->AutoComplete()) AList->OptionsBehavior()->SetIncSearchColumnIndex(-1);
}

void TZRLImageComboBoxDropDownForm::InitializeList(TZRLTreeList* AList) {
  TZRLBasicComboBoxDropDownForm::InitializeList(AList);
  if (auto* combo = Cast<TZRLImageComboBox>(Combo())) AList->OptionsView()->Nodes()->SetImages(combo->Images());
}

// The derived form adds its rows first; the group names are then asked for by item index, and only
// when the combo has groups.
void TZRLBasicComboBoxDropDownForm::PopulateList(std::vector<TZRLComboBoxDropDownRow>& ARows) {
  AddItems(ARows);
  auto* combo = Cast<TZRLBasicComboBox>(Combo());
  if (!combo || !combo->HasGroups()) return;
  for (TZRLComboBoxDropDownRow& row : ARows) combo->DoGetDisplayItemGroupName(row.ItemIndex, row.GroupName);
}

void TZRLComboBoxDropDownForm::AddItems(std::vector<TZRLComboBoxDropDownRow>& ARows) {
  auto* combo = Cast<TZRLComboBox>(Combo());
  if (!combo) return;
  for (int32_t i = 0; i < combo->Items()->Count(); ++i) {
    TZRLComboBoxDropDownRow row;
    row.Text = combo->Items()->Get(i);
    row.ItemIndex = i;
    // The row holds its own copy of the text, so a handler can change what the popup shows without
    // changing the item.
    combo->DoGetDisplayItemName(i, row.Text);
    ARows.push_back(std::move(row));
  }
}

void TZRLImageComboBoxDropDownForm::AddItems(std::vector<TZRLComboBoxDropDownRow>& ARows) {
  auto* combo = Cast<TZRLImageComboBox>(Combo());
  if (!combo) return;
  for (int32_t i = 0; i < combo->Items()->Count(); ++i) {
    TZRLImageComboBoxItem* item = combo->Items()->GetItem(i);
    TZRLComboBoxDropDownRow row;
    row.Text = item->Text();
    row.ItemIndex = i;
    // The image index goes into the row and from there to the node; the images themselves come
    // from the combo in InitializeList.
    row.ImageIndex = item->ImageIndex();
    combo->DoGetDisplayItemName(i, row.Text);
    ARows.push_back(std::move(row));
  }
}

// ==== TZRLCustomComboBox ====

void TZRLCustomComboBox::PublishProperties(TClassPublisher<TZRLCustomComboBox>& P) {
  using C = TZRLCustomComboBox;
  P.Property(u"DropDownListSize", &C::DropDownListSize, &C::SetDropDownListSize).Default(kDefaultDropDownListSize);
  P.Property(u"StyleDropDownList", &C::StyleDropDownList, &C::SetStyleDropDownList);
  P.Property(u"StyleDropDownListScrollBox", &C::StyleDropDownListScrollBox, &C::SetStyleDropDownListScrollBox);
}

TZRLCustomComboBox::TZRLCustomComboBox(TComponent* AOwner) : TZRLCustomDropDownEdit(AOwner) {}

TZRLCustomComboBox::~TZRLCustomComboBox() = default;

void TZRLCustomComboBox::AfterConstruction() {
  // Both styles are made before the inherited step, so code that it calls can already use them.
  FStyleDropDownList = MakeOwned<TZRLStyleTreeList>(this);
  FStyleDropDownListScrollBox = MakeOwned<TZRLStyleScrollBox>(this);
  TZRLCustomDropDownEdit::AfterConstruction();
}

void TZRLCustomComboBox::SetDropDownListSize(int32_t AValue) {
  // Keeps the limit at 1 or more, so that a filled list shows at least one row: 0 and negative
  // values become 1.
  FDropDownListSize = std::clamp(AValue, 1, kMaxDropDownListSize);
}

// The width is set before Reload, which measures the popup with the width the form has at that
// moment.
void TZRLCustomComboBox::CreateDropDownWindow() {
  TZRLCustomDropDownEdit::CreateDropDownWindow();
  if (TZRLCustomComboBoxDropDownForm* form = DropDownForm()) {
    form->SetWidth(Width());
    form->Reload();
  }
}

// Reload has focused the selected item's row when the window was created; it is scrolled into view
// only once the window has been shown. Showing may free the combo, hence the test in between.
void TZRLCustomComboBox::ShowDropDownWindow() {
  const TZRLWeak<TZRLCustomComboBox> alive = this;
  TZRLCustomDropDownEdit::ShowDropDownWindow();
  if (!alive) return;
  if (TZRLCustomComboBoxDropDownForm* form = DropDownForm()) form->MakeFocusedRowVisible();
}

void TZRLCustomComboBox::ResourceCollectionChanged() {
  TZRLCustomDropDownEdit::ResourceCollectionChanged();
  // The styles exist only from AfterConstruction on, so they are tested here.
  if (FStyleDropDownList) FStyleDropDownList->Refresh();
  if (FStyleDropDownListScrollBox) FStyleDropDownListScrollBox->Refresh();
}

void TZRLCustomComboBox::SetTargetDPI(int32_t AValue) {
  TZRLCustomDropDownEdit::SetTargetDPI(AValue);
  // Needs both styles, so it may be called only after AfterConstruction has made them.
  FStyleDropDownList->SetTargetDPI(AValue);
  FStyleDropDownListScrollBox->SetTargetDPI(AValue);
}

// ==== TZRLBasicComboBox ====

void TZRLBasicComboBox::PublishProperties(TClassPublisher<TZRLBasicComboBox>& P) {
  using C = TZRLBasicComboBox;
  P.Property(u"ItemIndex", &C::ItemIndex, &C::SetItemIndex).Default(-1);
  P.Event<TZRLComboBoxCustomDrawItemEvent>(u"OnCustomDrawItem");
  P.Event<TZRLComboBoxDeleteItemObjectEvent>(u"OnDeleteItemObject");
  P.Event<TZRLComboBoxGetDisplayTextEvent>(u"OnGetDisplayItemGroupName");
  P.Event<TZRLComboBoxGetDisplayTextEvent>(u"OnGetDisplayItemName");
  P.Event<TNotifyEvent>(u"OnSelect");
}

// Brings an index into the range of the items, with -1 for no selection. With 3 items, 5 becomes 2
// and -7 becomes -1; with no items the result is -1.
int32_t TZRLBasicComboBox::Clamped(int32_t AValue) const {
  const int32_t count = GetCount();
  if (AValue < 0 || count == 0) return -1;
  return std::min(AValue, count - 1);
}

void TZRLBasicComboBox::SetItemIndex(int32_t AValue) {
  if (IsLoading()) {
    // The items may not be read yet, so the raw value is kept and not clamped; DoLoaded applies
    // it.
    FLoadedItemIndex = AValue;
    return;
  }
  const int32_t value = Clamped(AValue);
  if (value != FItemIndex) ChangeItemIndex(value);
}

// Unlike SetItemIndex, this does not compare with the current index: ItemIndexChanged runs even
// when the index stays the same, so the text is set again. DoLoaded depends on that.
void TZRLBasicComboBox::ChangeItemIndex(int32_t AValue) {
  if (IsLoading()) {
    FLoadedItemIndex = AValue;
    return;
  }
  FItemIndex = Clamped(AValue);
  const TZRLWeak<TZRLBasicComboBox> alive = this;
  ItemIndexChanged();
  if (alive) Invalidate();
}

// Keeps an existing popup in step with the index. OnSelect is left out while changes are locked or
// the combo is loading.
void TZRLBasicComboBox::ItemIndexChanged() {
  if (TZRLCustomComboBoxDropDownForm* form = DropDownForm()) form->FocusRowOfItem(FItemIndex);
  if (!ChangesLocked() && !IsLoading()) DoSelect();
}

void TZRLBasicComboBox::DoLoaded() {
  TZRLCustomComboBox::DoLoaded();
  // What was read is no choice of the user's: no OnSelect.
  LockChanges(true);
  const TScopeExit unlocked([this] { LockChanges(false); });
  // The exchange resets the stored index, so it is applied once. When both the stored and the
  // current index are -1 there is nothing to do; otherwise ChangeItemIndex clamps the value to the
  // items that are there now.
  const int32_t loaded = std::exchange(FLoadedItemIndex, -1);
  if (loaded != -1 || FItemIndex != -1) ChangeItemIndex(loaded);
}

void TZRLBasicComboBox::DoSelect() {
  if (OnSelect.Assigned()) OnSelect(this);
}

void TZRLBasicComboBox::DoDeleteItemObject(TObject* AObject) {
  if (OnDeleteItemObject.Assigned()) OnDeleteItemObject(this, AObject);
}

void TZRLBasicComboBox::DoCustomDrawItem(TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled) {
  if (OnCustomDrawItem.Assigned()) OnCustomDrawItem(this, ACanvas, R, AIndex, AHandled);
}

// AText comes in filled with the usual text, and it stays that way when there is no handler.
void TZRLBasicComboBox::DoGetDisplayItemName(int32_t AIndex, UnicodeString& AText) {
  if (OnGetDisplayItemName.Assigned()) OnGetDisplayItemName(this, AIndex, AText);
}

void TZRLBasicComboBox::DoGetDisplayItemGroupName(int32_t AIndex, UnicodeString& AGroupName) {
  if (OnGetDisplayItemGroupName.Assigned()) OnGetDisplayItemGroupName(this, AIndex, AGroupName);
}

void TZRLBasicComboBox::InitializeInplace(const TZRLInplaceInfo& AParams) {
  TZRLCustomComboBox::InitializeInplace(AParams);
  // Inside a host, a choice reports to the host: its OnApply takes the place of whatever OnSelect
  // held before.
  OnSelect = AParams.OnApply;
}

// Moves the selection without wrapping round. With 3 items, index 2 plus 1 stays 2 and nothing
// happens; from -1 both directions lead to 0, since 0 and -2 are both clamped to 0.
void TZRLBasicComboBox::StepItemIndex(int32_t ADelta) {
  const int32_t count = GetCount();
  if (count == 0) return;
  const int32_t value = std::clamp(FItemIndex + ADelta, 0, count - 1);
  if (value == FItemIndex) return;
  const TZRLWeak<TZRLBasicComboBox> alive = this;
  SetItemIndex(value);
  if (alive) SelectAll();
}

void TZRLBasicComboBox::KeyDown(uint16_t& AKey, TShiftState AShift) {
  const TZRLWeak<TZRLBasicComboBox> alive = this;
  TZRLCustomComboBox::KeyDown(AKey, AShift);
  // The inherited call may have freed the combo or used up the key, which it shows by setting it
  // to 0.
  if (!alive || AKey == 0) return;
  if (zrIsDropDownCommand(AKey, AShift)) {
    AKey = 0;
    DropDown();
    return;
  }
  // Only bare arrows step through the items; with Shift, Ctrl or Alt they are left to others.
  if ((AKey == VK_UP || AKey == VK_DOWN) && !AShift.Contains(ssShift) && !AShift.Contains(ssCtrl) &&
      !AShift.Contains(ssAlt)) {
    const int32_t delta = AKey == VK_UP ? -1 : 1;
    AKey = 0;
    StepItemIndex(delta);
  }
}

// Reports the wheel as handled even at the last item, where the step changes nothing.
bool TZRLBasicComboBox::DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) {
  if (TZRLCustomComboBox::DoMouseWheelDown(AShift, AMousePos)) return true;
  StepItemIndex(+1);
  return true;
}

bool TZRLBasicComboBox::DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) {
  if (TZRLCustomComboBox::DoMouseWheelUp(AShift, AMousePos)) return true;
  StepItemIndex(-1);
  return true;
}

void TZRLBasicComboBox::WndProc(TMessage& AMessage) {
  TZRLCustomComboBox::WndProc(AMessage);
  // Added to the inherited result. Without this flag a dialog would take the arrow keys to move
  // the focus between its controls, and KeyDown would not see them.
  if (AMessage.Msg == WM_GETDLGCODE) AMessage.Result |= DLGC_WANTARROWS;
}

// ==== TZRLComboBoxStrings ====

TZRLComboBoxStrings::TZRLComboBoxStrings(TZRLComboBox* AOwner) : FOwner(AOwner) {}

// With 3 strings, 0 to 2 are valid for access, and 3 is valid only for an insert, where it means
// the end.
void TZRLComboBoxStrings::CheckIndex(int32_t AIndex, bool AInsert) const {
  if (AIndex < 0 || AIndex > Count() || (AIndex == Count() && !AInsert))
    throw EListError(Format(u"List index out of bounds (%d)", {AIndex}));
}

UnicodeString TZRLComboBoxStrings::Get(int32_t AIndex) const {
  CheckIndex(AIndex, false);
  return FItems[static_cast<size_t>(AIndex)].first;
}

void TZRLComboBoxStrings::Put(int32_t AIndex, std::u16string_view S) {
  CheckIndex(AIndex, false);
  FItems[static_cast<size_t>(AIndex)].first = UnicodeString(S);
  Changed();
}

void TZRLComboBoxStrings::Insert(int32_t AIndex, std::u16string_view S) {
  CheckIndex(AIndex, true);
  // An inserted string starts without an object.
  FItems.emplace(FItems.begin() + AIndex, UnicodeString(S), nullptr);
  Changed();
}

int32_t TZRLComboBoxStrings::AddObject(std::u16string_view S, TObject* AObject) {
  FItems.emplace_back(UnicodeString(S), AObject);
  Changed();
  return Count() - 1;
}

TObject* TZRLComboBoxStrings::Objects(int32_t AIndex) const {
  CheckIndex(AIndex, false);
  return FItems[static_cast<size_t>(AIndex)].second;
}

int32_t TZRLComboBoxStrings::IndexOfObject(const TObject* AObject) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].second == AObject) return i;
  return -1;
}

// The entry is removed before the combo's event gets its object, so a handler sees the list
// without it. The object is only passed on here, not freed.
void TZRLComboBoxStrings::Delete(int32_t AIndex) {
  CheckIndex(AIndex, false);
  TObject* object = FItems[static_cast<size_t>(AIndex)].second;
  FItems.erase(FItems.begin() + AIndex);
  if (object && FOwner) FOwner->DoDeleteItemObject(object);
  Changed();
}

void TZRLComboBoxStrings::Clear() {
  if (FItems.empty()) return;
  // Taken out first: a handler that looks at the items sees them gone.
  const std::vector<std::pair<UnicodeString, TObject*>> items = std::move(FItems);
  FItems.clear();
  // Objects are passed on from last to first, and Changed follows once for the whole list.
  for (auto item = items.rbegin(); item != items.rend(); ++item)
    if (item->second && FOwner) FOwner->DoDeleteItemObject(item->second);
  Changed();
}

// Returns the first item that starts with the text, with case counting: among Berlin and Bern, Ber
// gives 0, Bern gives 1 and ber gives -1. Empty text is refused, because every string starts with
// it and item 0 would be picked.
int32_t TZRLComboBoxStrings::FindItemBeginsWith(std::u16string_view AText) const {
  if (AText.empty()) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (std::u16string_view(FItems[static_cast<size_t>(i)].first).starts_with(AText)) return i;
  return -1;
}

// Tells the combo at once, unless an update is open; then SetUpdateState tells it when the update
// ends.
void TZRLComboBoxStrings::Changed() {
  if (UpdateCount() == 0 && FOwner) FOwner->ItemsChanged();
}

void TZRLComboBoxStrings::SetUpdateState(bool AUpdating) {
  if (!AUpdating) Changed();
}

// All strings are stored as one text, and nothing is written for an empty list. The objects are
// not stored.
void TZRLComboBoxStrings::DefineProperties(TFiler* AFiler) {
  AFiler->DefineProperty(
      u"Strings", [this](TReader* AReader) { SetText(AReader->ReadString()); },
      [this](TWriter* AWriter) { AWriter->WriteString(Text()); }, Count() > 0);
}

// ==== TZRLComboBox ====

void TZRLComboBox::PublishProperties(TClassPublisher<TZRLComboBox>& P) {
  using C = TZRLComboBox;
  P.Property(u"AutoComplete", &C::AutoComplete, &C::SetAutoComplete).Default(true);
  P.Property(u"AutoHeight", &C::AutoHeight, &C::SetAutoHeight).Default(true);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(true);
  P.Property(u"Buttons", &C::Buttons, &C::SetButtons);
  P.Property(u"ButtonsImages", &C::ButtonsImages, &C::SetButtonsImages);
  // The caption is the text, which "Text" stores.
  P.Property(u"Caption", &C::Caption, &C::SetCaption).Stored(false);
  P.Property(u"InputMask", &C::InputMask, &C::SetInputMask).Default(eimText);
  // Before ItemIndex and Text: they look the items up.
  P.Property(u"Items", &C::Items, &C::SetItems);
  P.Property(u"MaxLength", &C::MaxLength, &C::SetMaxLength).Default(0);
  P.Property(u"Mode", &C::Mode, &C::SetMode).Default(cbmEdit);
  P.Property(u"ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleButton", &C::StyleButton, &C::SetStyleButton);
  P.Property(u"Text", &C::Text, &C::SetText);
  P.Property(u"TextHint", &C::TextHint, &C::SetTextHint);
}

TZRLComboBox::TZRLComboBox(TComponent* AOwner) : TZRLBasicComboBox(AOwner) {
  FItems = MakeOwned<TZRLComboBoxStrings>(this);
}

TZRLComboBox::~TZRLComboBox() = default;

// List mode has no editor, so that is destroyed. Going back to edit mode rebuilds the window, but
// only if there is one.
void TZRLComboBox::SetMode(TZRLComboBoxMode AValue) {
  if (FMode == AValue) return;
  FMode = AValue;
  if (FMode == cbmList) {
    DestroyEditor();
    // Only an item's text stands in a pick-only combo.
    if (!HasSelection()) SetText(UnicodeString());
  } else if (HandleAllocated()) {
    RecreateWnd();
  }
  FullRefresh();
}

void TZRLComboBox::SetItemIndex(int32_t AValue) {
  const int32_t value = Clamped(AValue);
  // Inside an update, an unchanged index still takes the text from the item again, with OnSelect
  // held back by the lock. In all other cases the inherited method decides, and it ignores an
  // equal index.
  if (value == ItemIndex() && !IsLoading() && FItems->UpdateCount() > 0) {
    // The item's text may have changed inside the update.
    LockChanges(true);
    const TScopeExit unlocked([this] { LockChanges(false); });
    SetText(HasSelection() ? FItems->Get(value) : UnicodeString());
    return;
  }
  TZRLBasicComboBox::SetItemIndex(AValue);
}

// The index follows the text. With items a and b and b selected, inserting z at 0 makes the lookup
// find b at 2, and 2 becomes the index. If the text is gone from the items, the index becomes -1.
void TZRLComboBox::ItemsChanged() {
  if (!IsLoading()) SetItemIndex(FItems->IndexOf(Text()));
}

void TZRLComboBox::ItemIndexChanged() {
  const TZRLWeak<TZRLComboBox> alive = this;
  // The text is set before the inherited step, so an OnSelect handler already reads the new one.
  SetText(HasSelection() ? FItems->Get(ItemIndex()) : UnicodeString());
  if (alive) TZRLBasicComboBox::ItemIndexChanged();
}

void TZRLComboBox::SetTextCore(const UnicodeString& AText) {
  TZRLBasicComboBox::SetTextCore(UnicodeString());
  // The selected item is compared first. With the items a, b, a and index 2, setting the text to a
  // keeps 2, where a fresh lookup could land on 0.
  if (!HasSelection() || FItems->Get(ItemIndex()) != AText) SetItemIndexDirect(FItems->IndexOf(AText));
  // In list mode, text that matches no item ends here, and the text stays empty from the first
  // step.
  if (FMode == cbmList && !HasSelection()) return;
  TZRLBasicComboBox::SetTextCore(AText);
}

// The event changes the shown text of a selected item only; typed text that matches no item is
// shown as it is.
void TZRLComboBox::GetDisplayText(std::u16string_view AText, UnicodeString& AResult) {
  TZRLBasicComboBox::GetDisplayText(AText, AResult);
  if (OnGetDisplayItemName.Assigned() && HasSelection()) DoGetDisplayItemName(ItemIndex(), AResult);
}

void TZRLComboBox::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // Kept for EditorTextTyped, and stored before the inherited call, which may clear the key. With
  // Alt or Ctrl down it becomes 0, so a shortcut such as Ctrl+V does not start completion.
  FAutoCompletionLastKey = AShift.Contains(ssAlt) || AShift.Contains(ssCtrl) ? 0 : AKey;
  TZRLBasicComboBox::KeyDown(AKey, AShift);
}

// Completes typed text from the items. After Delete or Backspace it does nothing, or the
// characters just removed would come straight back.
void TZRLComboBox::EditorTextTyped(TZRLInnerEdit* AEdit) {
  if (!FAutoComplete || FAutoCompletionLastKey == 0 || FAutoCompletionLastKey == VK_DELETE ||
      FAutoCompletionLastKey == VK_BACK)
    return;
  const UnicodeString typed = AEdit->Text();
  const int32_t found = FItems->FindItemBeginsWith(typed);
  // Also run with -1, so typing text that matches no item drops the selection while the typed text
  // stays.
  SetItemIndexDirect(found);
  if (found < 0) return;
  const UnicodeString item = FItems->Get(found);
  AEdit->SetText(item);
  // Only the added part is selected, so the next character typed replaces it. Typing Be with an
  // item Berlin shows Berlin with the selection starting at 2 and 4 long.
  AEdit->SetSelStart(static_cast<int32_t>(typed.size()));
  AEdit->SetSelLength(static_cast<int32_t>(item.size() - typed.size()));
}

// In edit mode a click on the text is meant for the editor, so only list mode opens the popup
// there.
bool TZRLComboBox::CanDropDownAt(int32_t X, int32_t Y) {
  return FMode == cbmList && TZRLBasicComboBox::CanDropDownAt(X, Y);
}

void TZRLComboBox::InitializeInplace(const TZRLInplaceInfo& AParams) {
  TZRLBasicComboBox::InitializeInplace(AParams);
  SetMode(cbmList);
}

void TZRLComboBox::Localize(const UnicodeString& ASection) {
  const int32_t index = ItemIndex();
  LockChanges(true);
  // Declared before the update guard, so it runs after the update has closed. With Red selected at
  // index 1 and translated to Rot, closing the update looks up the old text, finds nothing and
  // sets -1; this step then sets 1 again, and Rot is shown. The lock lasts until then, so OnSelect
  // stays silent.
  const TScopeExit restored([this, index] {
    SetItemIndex(index);
    LockChanges(false);
  });
  TZRLBasicComboBox::Localize(ASection);
  // One update for all strings: otherwise replacing the selected string would reset the selection
  // in the middle of the loop.
  const auto update = UpdateGuard(*FItems);
  for (int32_t i = 0; i < FItems->Count(); ++i)
    FItems->Put(i, zrLocalizedString(ASection, u"i[" + IntToStr(i) + u"]", FItems->Get(i)));
}

// ==== TZRLImageComboBoxItem ====

void TZRLImageComboBoxItem::PublishProperties(TClassPublisher<TZRLImageComboBoxItem>& P) {
  using I = TZRLImageComboBoxItem;
  P.Property(u"ImageIndex", &I::ImageIndex, &I::SetImageIndex).Default(-1);
  P.Property(u"Tag", &I::Tag, &I::SetTag).Default(0);
  P.Property(u"Text", &I::Text, &I::SetText);
}

// Copies image index, text and tag; any other kind of source is left to the inherited method.
void TZRLImageComboBoxItem::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLImageComboBoxItem>(ASource);
  if (!source) {
    TCollectionItem::Assign(ASource);
    return;
  }
  SetImageIndex(source->ImageIndex());
  SetText(source->Text());
  SetTag(source->Tag());
}

void TZRLImageComboBoxItem::SetImageIndex(int32_t AValue) {
  // An equal value ends here, so the combo is not updated for nothing.
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  Changed(false);
}

void TZRLImageComboBoxItem::SetText(const UnicodeString& AValue) {
  if (FText == AValue) return;
  FText = AValue;
  Changed(false);
}

// ==== TZRLImageComboBoxItems ====

TZRLImageComboBoxItems::TZRLImageComboBoxItems(TZRLImageComboBox* AComboBox)
    : TCollection(AComboBox, CollectionItemClass<TZRLImageComboBoxItem>()), FComboBox(AComboBox) {}

TZRLImageComboBoxItem* TZRLImageComboBoxItems::Add(const UnicodeString& AText, int32_t AImageIndex) {
  // Image and text are set inside one update, so the combo is not told about an item that is only
  // half filled.
  const auto update = UpdateGuard(*this);
  auto* item = static_cast<TZRLImageComboBoxItem*>(TCollection::Add());
  item->SetImageIndex(AImageIndex);
  item->SetText(AText);
  return item;
}

// Compares the pointers, not what they point to, and returns the first match. On failure AItem is
// set to null.
bool TZRLImageComboBoxItems::FindByData(const void* AData, TZRLImageComboBoxItem*& AItem) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (GetItem(i)->Data() == AData) {
      AItem = GetItem(i);
      return true;
    }
  }
  AItem = nullptr;
  return false;
}

// The text must match exactly, and the first of several equal items wins. On failure AItem is set
// to null.
bool TZRLImageComboBoxItems::FindByText(std::u16string_view AText, TZRLImageComboBoxItem*& AItem) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (GetItem(i)->Text() == AText) {
      AItem = GetItem(i);
      return true;
    }
  }
  AItem = nullptr;
  return false;
}

// Which item changed does not matter: the combo checks index and text again in any case.
void TZRLImageComboBoxItems::Update(TCollectionItem*) {
  if (FComboBox) FComboBox->ItemsUpdated();
}

// ==== TZRLImageComboBox ====

void TZRLImageComboBox::PublishProperties(TClassPublisher<TZRLImageComboBox>& P) {
  using C = TZRLImageComboBox;
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(true);
  P.Property(u"Buttons", &C::Buttons, &C::SetButtons);
  P.Property(u"ButtonsImages", &C::ButtonsImages, &C::SetButtonsImages);
  P.Property(u"Caption", &C::Caption, &C::SetCaption).Stored(false);
  P.Property(u"Images", &C::Images, &C::SetImages);
  // Before ItemIndex: it is clamped to them.
  P.Property(u"Items", &C::Items, &C::SetItems);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleButton", &C::StyleButton, &C::SetStyleButton);
}

TZRLImageComboBox::TZRLImageComboBox(TComponent* AOwner) : TZRLBasicComboBox(AOwner) {
  FItems = MakeOwned<TZRLImageComboBoxItems>(this);
  FImagesLink = MakeOwned<TChangeLink>();
  FImagesLink->OnChange = MethodOf<&TZRLImageComboBox::ImagesChange>(this);
}

TZRLImageComboBox::~TZRLImageComboBox() = default;

void TZRLImageComboBox::BeforeDestruction() {
  TReleaseErrors errors;
  // The image list is let go before the inherited destruction begins; SetImages skips the refresh
  // when the combo is being destroyed.
  errors.Run([this] { SetImages(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLImageComboBox::SetImages(TCustomImageList* AValue) {
  zrSetImageList(AValue, FImages, FImagesLink.get(), this);
  if (!IsDestroying()) FullRefresh();
}

void TZRLImageComboBox::ImagesChange(TObject*) { FullRefresh(); }

void TZRLImageComboBox::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLBasicComboBox::Notification(AComponent, AOperation);
  // The reference may already be empty when the notice arrives, so an empty one passes too; the
  // type test then keeps other kinds of components from causing a refresh.
  if (AOperation == opRemove && AComponent && (AComponent == FImages.get() || !FImages) &&
      Is<TCustomImageList>(AComponent)) {
    FImages = nullptr;
    if (!IsDestroying()) FullRefresh();
  }
}

void TZRLImageComboBox::ItemsUpdated() {
  if (IsLoading() || IsDestroying()) return;
  // Here the selection goes by position, not by text. With 5 items and index 4, deleting the last
  // one gives 3. If the index still fits, the text is read again, since the item at that place may
  // be another one or have a new text.
  const int32_t index = Clamped(ItemIndex());
  if (index != ItemIndex())
    ChangeItemIndex(index);
  else
    SetText(SelectedItem() ? SelectedItem()->Text() : UnicodeString());
  Changed();
}

void TZRLImageComboBox::ItemIndexChanged() {
  const TZRLWeak<TZRLImageComboBox> alive = this;
  TZRLBasicComboBox::ItemIndexChanged();
  // The inherited step may run OnSelect, which can free the combo, so the text is set only if it
  // is still there.
  if (alive) SetText(SelectedItem() ? SelectedItem()->Text() : UnicodeString());
}

void TZRLImageComboBox::CalculateContent(const TRect& R) {
  TZRLBasicComboBox::CalculateContent(R);
  const TRect text = TextRect();
  const TSize size = FImages ? zrGetImageListSize(FImages.get(), GetScaleFactor()) : TSize(0, 0);
  // Centres the image on the text's height: a text area from 4 to 24 and an image 16 high give 4 +
  // (20 - 16) / 2 = 6.
  const int32_t top = text.Top + (text.Height() - size.cy) / 2;
  FImageRect = TRect(text.Left, top, text.Left + size.cx, top + size.cy);
  // Moves the text to the right of the image with a scaled gap. Without images the text keeps its
  // place, and FImageRect has no area.
  if (size.cx != 0) SetTextRectLeft(FImageRect.Right + GetScaleFactor()->Apply(2));
}

void TZRLImageComboBox::DrawText(TCanvas* ACanvas) {
  TZRLBasicComboBox::DrawText(ACanvas);
  if (FImages && SelectedItem()) zrDrawImage(ACanvas, FImageRect, FImages.get(), SelectedItem()->ImageIndex(), Enabled());
}

bool TZRLImageComboBox::CanDropDownAt(int32_t X, int32_t Y) {
  // The image lies outside the text area once CalculateContent has moved the text, so it is tested
  // separately.
  return TZRLBasicComboBox::CanDropDownAt(X, Y) || FImageRect.Contains(TPoint(X, Y));
}

// ==== UI insight ====

bool TZRLUIInsightAdapterBasicComboBox::GetCaption(TObject* AObject, UnicodeString& AValue) const {
  auto* combo = Cast<TZRLBasicComboBox>(AObject);
  // Only a combo without a selection gives its text as caption; otherwise the result is false and
  // AValue is left alone.
  if (!combo || combo->ItemIndex() != -1) return false;
  AValue = combo->Text();
  return true;
}

// Offers each item's text as a search candidate that points to the combo itself. One adapter
// serves both kinds of combo, whose items are read in different ways.
void TZRLUIInsightAdapterComboBox::GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const {
  if (auto* combo = Cast<TZRLComboBox>(AObject)) {
    for (int32_t i = 0; i < combo->Items()->Count(); ++i) ABuilder->AddCandidate(combo, combo->Items()->Get(i));
  } else if (auto* imageCombo = Cast<TZRLImageComboBox>(AObject)) {
    for (int32_t i = 0; i < imageCombo->Items()->Count(); ++i)
      ABuilder->AddCandidate(imageCombo, imageCombo->Items()->GetItem(i)->Text());
  }
}
