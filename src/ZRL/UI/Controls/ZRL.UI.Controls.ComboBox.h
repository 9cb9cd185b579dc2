#pragma once
// The combo boxes: drop-down edits whose popup lists their items. TZRLComboBox keeps string items
// with objects and either edits a text with auto-completion (cbmEdit) or only picks an item
// (cbmList); TZRLImageComboBox keeps items with a text and an image index and only picks. Both
// also edit cells in place, where choosing an item applies the cell.
//
// ItemIndex is clamped to the items (-1 for none); OnSelect follows a real change of it, never while
// the control loads or its changes are locked. Up and Down step the index, the wheel too, and F4 or
// Alt+Down open the popup.
//
// The popup (TZRLCustomComboBoxDropDownForm) holds the items as rows (the row's text, the item it
// stands for, its image and group) and shows them in a tree list that fills it: a node a row, its
// Tag the item's index, with hot tracking and, in the basic combos, typed text filtering the rows.
// A click on a row, or Enter released in the list, sets ItemIndex and closes the popup; the popup is
// as high as its rows, DropDownListSize of them at most.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Controls/ImageList.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.ScrollBar.h"

class TZRLCustomComboBox;
class TZRLBasicComboBox;
class TZRLComboBox;
class TZRLImageComboBox;

enum TZRLComboBoxMode : uint8_t { cbmEdit, cbmList };
ZRL_DECLARE_TYPE_INFO(TZRLComboBoxMode);

// Sender, the item's index, the text shown for it.
using TZRLComboBoxGetDisplayTextEvent = TMethod<void(TObject* Sender, int32_t AIndex, UnicodeString& AText)>;
// Sender, the object of an item that goes.
using TZRLComboBoxDeleteItemObjectEvent = TMethod<void(TObject* Sender, TObject* AObject)>;
// Sender, the canvas, the row's bounds, the item's index, whether the handler drew it.
using TZRLComboBoxCustomDrawItemEvent =
    TMethod<void(TObject* Sender, TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled)>;

// ---- The popup -----------------------------------------------------------------------------------

// A row of the popup list: what it shows and which item it stands for.
struct TZRLComboBoxDropDownRow {
  UnicodeString Text;
  int32_t ItemIndex = -1;
  int32_t ImageIndex = -1;
  UnicodeString GroupName;
};

class TZRLCustomComboBoxDropDownForm : public TZRLCustomPopupForm {
  ZRL_CLASS(TZRLCustomComboBoxDropDownForm, TZRLCustomPopupForm)

 public:
  // AOwner is the combo box; held weakly, as the combo's events may free either.
  explicit TZRLCustomComboBoxDropDownForm(TComponent* AOwner);

  // The combo box while it lives.
  TZRLCustomComboBox* Combo() const;
  // The tree list that shows the rows.
  TZRLTreeList* List() const { return Cast<TZRLTreeList>(Control()); }
  const std::vector<TZRLComboBoxDropDownRow>& Rows() const noexcept { return FRows; }
  // Fills the rows from the combo (PopulateList) and the list from them, focuses the current item's
  // row and sizes itself.
  void Reload();
  // The row of the list's focused node, -1 for none.
  int32_t FocusedRow() const;
  // The list focuses the row's node (none for a row outside the rows).
  void SetFocusedRow(int32_t ARow);
  // The row standing for the item, or none.
  void FocusRowOfItem(int32_t AItemIndex);
  // The focused row scrolled into the list's view.
  void MakeFocusedRowVisible();
  // The rows the popup is high: the list's rows (group headers count), DropDownListSize at most.
  int32_t VisibleRowCount() const;
  // The combo's ItemIndex becomes the row's item; then, when the popup still exists, it closes
  // (DoPopupClosed), and the combo frees it from the message queue.
  void ChooseRow(int32_t ARow);

 protected:
  TZRLControlClass GetControlClass() override { return TZRLTreeList::StaticClass(); }
  // The list made by the base, then configured (InitializeList).
  void InitializePopup() override;
  // Column headers hidden, no grid lines, hot tracking, the search on the first value, no sorting;
  // the combo's collection and styles; a press and a release on the same row is ItemClick.
  virtual void InitializeList(TZRLTreeList* AList);
  // A click on a node row: nothing here.
  virtual void ItemClick(TZRLTreeListNode* /*ANode*/) {}
  // The rows from the combo's items.
  virtual void PopulateList(std::vector<TZRLComboBoxDropDownRow>& ARows) = 0;
  // The row whose item is the node's Tag; -1 for none.
  int32_t RowOfNode(const TZRLTreeListNode* ANode) const;
  // As high as the list's frame and its first VisibleRowCount rows; 0 without rows.
  void CalculateSize(TRect& R) override;

 private:
  // The list's nodes from the rows, in one update.
  void ShowRows();
  void ListMouseDown(TObject* Sender, TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);
  void ListMouseUp(TObject* Sender, TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y);

  TZRLWeak<TZRLCustomDropDownEdit> FOwner;
  std::vector<TZRLComboBoxDropDownRow> FRows;
  // The row object under the pointer when the left button went down.
  TZRLWeak<TObject> FCapturedObject;
};

// What the basic combo's rows add: a click on a row, or Enter released in the list, chooses it;
// typed text filters the rows; groups when the combo names them; the combo draws the rows it wants.
class TZRLBasicComboBoxDropDownForm : public TZRLCustomComboBoxDropDownForm {
  ZRL_CLASS(TZRLBasicComboBoxDropDownForm, TZRLCustomComboBoxDropDownForm)

 public:
  using TZRLCustomComboBoxDropDownForm::TZRLCustomComboBoxDropDownForm;

 protected:
  void InitializeList(TZRLTreeList* AList) override;
  void ItemClick(TZRLTreeListNode* ANode) override { ChooseRow(RowOfNode(ANode)); }
  // The groups when the combo names them, then AddItems.
  void PopulateList(std::vector<TZRLComboBoxDropDownRow>& ARows) override;
  // A row per item, its text through the combo's OnGetDisplayItemName.
  virtual void AddItems(std::vector<TZRLComboBoxDropDownRow>& ARows) = 0;

 private:
  void ListCustomDrawNode(TObject* Sender, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                          bool& AHandled);
  void ListGetNodeGroup(TObject* Sender, TZRLTreeListNode* ANode, UnicodeString& AGroupName);
  void ListKeyUp(TObject* Sender, uint16_t& AKey, TShiftState AShift);
};

class TZRLComboBoxDropDownForm : public TZRLBasicComboBoxDropDownForm {
  ZRL_CLASS(TZRLComboBoxDropDownForm, TZRLBasicComboBoxDropDownForm)

 public:
  using TZRLBasicComboBoxDropDownForm::TZRLBasicComboBoxDropDownForm;

 protected:
  // No search while the combo's AutoComplete is off.
  void InitializeList(TZRLTreeList* AList) override;
  void AddItems(std::vector<TZRLComboBoxDropDownRow>& ARows) override;
};

class TZRLImageComboBoxDropDownForm : public TZRLBasicComboBoxDropDownForm {
  ZRL_CLASS(TZRLImageComboBoxDropDownForm, TZRLBasicComboBoxDropDownForm)

 public:
  using TZRLBasicComboBoxDropDownForm::TZRLBasicComboBoxDropDownForm;

 protected:
  // The combo's images beside the rows.
  void InitializeList(TZRLTreeList* AList) override;
  // With each item's image index.
  void AddItems(std::vector<TZRLComboBoxDropDownRow>& ARows) override;
};

// ---- The combo boxes -------------------------------------------------------------------------------

class TZRLCustomComboBox : public TZRLCustomDropDownEdit {
  ZRL_CLASS(TZRLCustomComboBox, TZRLCustomDropDownEdit)
  ZRL_PUBLISHED(TZRLCustomComboBox)

 public:
  static constexpr int32_t kDefaultDropDownListSize = 8;
  static constexpr int32_t kMaxDropDownListSize = 25;

  explicit TZRLCustomComboBox(TComponent* AOwner);
  ~TZRLCustomComboBox() override;
  void AfterConstruction() override;

  // The rows the popup shows at most: 1 to 25.
  int32_t DropDownListSize() const noexcept { return FDropDownListSize; }
  void SetDropDownListSize(int32_t AValue);
  TZRLStyleTreeList* StyleDropDownList() const noexcept { return FStyleDropDownList.get(); }
  void SetStyleDropDownList(TZRLStyleTreeList* AValue) { FStyleDropDownList->Assign(AValue); }
  TZRLStyleScrollBox* StyleDropDownListScrollBox() const noexcept { return FStyleDropDownListScrollBox.get(); }
  void SetStyleDropDownListScrollBox(TZRLStyleScrollBox* AValue) { FStyleDropDownListScrollBox->Assign(AValue); }
  // The popup while it is open.
  TZRLCustomComboBoxDropDownForm* DropDownForm() const { return Cast<TZRLCustomComboBoxDropDownForm>(DropDownWindow()); }

 protected:
  // The rows filled and the current one focused.
  void CreateDropDownWindow() override;
  // Then the focused row scrolled into view.
  void ShowDropDownWindow() override;
  void ResourceCollectionChanged() override;
  void SetTargetDPI(int32_t AValue) override;

 private:
  int32_t FDropDownListSize = kDefaultDropDownListSize;
  TOwned<TZRLStyleTreeList> FStyleDropDownList;
  TOwned<TZRLStyleScrollBox> FStyleDropDownListScrollBox;
};

class TZRLBasicComboBox : public TZRLCustomComboBox {
  ZRL_CLASS(TZRLBasicComboBox, TZRLCustomComboBox)
  ZRL_PUBLISHED(TZRLBasicComboBox)

 public:
  using TZRLCustomComboBox::TZRLCustomComboBox;

  // The clamped value (below 0 gives -1, above the last item the last; always -1 without items);
  // set only when it differs.
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  virtual void SetItemIndex(int32_t AValue);
  virtual int32_t GetCount() const = 0;
  int32_t Count() const { return GetCount(); }
  // 0 <= ItemIndex < Count.
  bool HasSelection() const { return FItemIndex >= 0 && FItemIndex < GetCount(); }
  // A counter: +1 with ALock, -1 without; while above 0, OnSelect stays quiet.
  void LockChanges(bool ALock) { FChangeLockCount += ALock ? 1 : -1; }
  bool ChangesLocked() const noexcept { return FChangeLockCount > 0; }

  // The arrows are the combo's.
  void WndProc(TMessage& AMessage) override;

  // Events the popup's rows ask.
  virtual void DoCustomDrawItem(TCanvas* ACanvas, const TRect& R, int32_t AIndex, bool& AHandled);
  virtual void DoGetDisplayItemName(int32_t AIndex, UnicodeString& AText);
  virtual void DoGetDisplayItemGroupName(int32_t AIndex, UnicodeString& AGroupName);
  bool HasGroups() const { return OnGetDisplayItemGroupName.Assigned(); }

  TZRLComboBoxCustomDrawItemEvent OnCustomDrawItem;
  TZRLComboBoxDeleteItemObjectEvent OnDeleteItemObject;
  TZRLComboBoxGetDisplayTextEvent OnGetDisplayItemGroupName;
  TZRLComboBoxGetDisplayTextEvent OnGetDisplayItemName;
  TNotifyEvent OnSelect;

 protected:
  friend class TZRLComboBoxStrings;

  // The popup focuses the new item's row; unless locked or loading, OnSelect.
  virtual void ItemIndexChanged();
  virtual void DoDeleteItemObject(TObject* AObject);
  virtual void DoSelect();
  // While loading only remembered (Loaded applies it); else stored clamped, ItemIndexChanged.
  virtual void ChangeItemIndex(int32_t AValue);
  // The index stored as it is, without ItemIndexChanged (the text found it).
  void SetItemIndexDirect(int32_t AValue) noexcept { FItemIndex = AValue; }
  int32_t Clamped(int32_t AValue) const;
  // Then choosing an item applies the cell (OnSelect is the host's OnApply).
  void InitializeInplace(const TZRLInplaceInfo& AParams) override;

  void DoLoaded() override;
  // F4 or Alt+Down opens the popup; Up and Down step ItemIndex and are always taken.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  // A notch steps ItemIndex, unless a handler took it.
  bool DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) override;
  bool DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) override;

 private:
  // ItemIndex by ADelta within the items; the editor's text selected when it changed.
  void StepItemIndex(int32_t ADelta);

  int32_t FLoadedItemIndex = -1;
  int32_t FChangeLockCount = 0;
  int32_t FItemIndex = -1;
};

// The string items of TZRLComboBox, each with an object the combo does not own: the combo hears
// every change (outside updates) and every object whose item goes.
class TZRLComboBoxStrings : public TStrings {
  ZRL_CLASS(TZRLComboBoxStrings, TStrings)

 public:
  explicit TZRLComboBoxStrings(TZRLComboBox* AOwner);

  int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
  UnicodeString Get(int32_t AIndex) const override;
  void Put(int32_t AIndex, std::u16string_view S) override;
  void Insert(int32_t AIndex, std::u16string_view S) override;
  // The item's object (when not nil) goes to OnDeleteItemObject first.
  void Delete(int32_t AIndex) override;
  // Every non-nil object, last to first, goes to OnDeleteItemObject first.
  void Clear() override;
  int32_t AddObject(std::u16string_view S, TObject* AObject);
  TObject* Objects(int32_t AIndex) const;
  int32_t IndexOfObject(const TObject* AObject) const;
  // The first item whose start equals AText exactly (case-sensitive); -1, and for an empty text.
  int32_t FindItemBeginsWith(std::u16string_view AText) const;

 protected:
  // The combo's ItemsChanged, outside updates.
  virtual void Changed();
  void SetUpdateState(bool AUpdating) override;
  // "Strings": the items' texts as one text, a line each.
  void DefineProperties(TFiler* AFiler) override;

 private:
  void CheckIndex(int32_t AIndex, bool AInsert) const;

  TZRLComboBox* FOwner;
  std::vector<std::pair<UnicodeString, TObject*>> FItems;
};

class TZRLComboBox : public TZRLBasicComboBox {
  ZRL_CLASS(TZRLComboBox, TZRLBasicComboBox)
  ZRL_PUBLISHED(TZRLComboBox)

 public:
  explicit TZRLComboBox(TComponent* AOwner);
  ~TZRLComboBox() override;

  int32_t GetCount() const override { return FItems->Count(); }
  void SetItemIndex(int32_t AValue) override;

  bool AutoComplete() const noexcept { return FAutoComplete; }
  void SetAutoComplete(bool AValue) noexcept { FAutoComplete = AValue; }
  TZRLComboBoxStrings* Items() const noexcept { return FItems.get(); }
  void SetItems(TZRLComboBoxStrings* AValue) { FItems->Assign(AValue); }
  // cbmList frees the inner edit, cbmEdit makes it (when the control has a window).
  TZRLComboBoxMode Mode() const noexcept { return FMode; }
  void SetMode(TZRLComboBoxMode AValue);

  void AddItem(std::u16string_view S, TObject* AObject) { FItems->AddObject(S, AObject); }
  int32_t IndexOf(std::u16string_view S) const { return FItems->IndexOf(S); }
  int32_t IndexOfObject(const TObject* AObject) const { return FItems->IndexOfObject(AObject); }
  // The selected item's object; nil without a selection.
  TObject* SelectedObject() const { return HasSelection() ? FItems->Objects(ItemIndex()) : nullptr; }

  // With changes locked: the text hint, then each item's text from key "i[index]" of the section
  // (kept when missing); the index comes back as it was, also when the localisation fails.
  void Localize(const UnicodeString& ASection) override;

 protected:
  friend class TZRLComboBoxStrings;

  // ItemIndex becomes the index of Text in the items.
  virtual void ItemsChanged();
  // Text becomes the item's (empty for none), then the base's step.
  void ItemIndexChanged() override;
  // ItemIndex follows the text; in cbmList a text that is no item leaves the text empty.
  void SetTextCore(const UnicodeString& AText) override;
  // Through OnGetDisplayItemName while an item is selected.
  void GetDisplayText(std::u16string_view AText, UnicodeString& AResult) override;
  // Auto-completion: the typed text completed to the first item it begins, the rest selected.
  void EditorTextTyped(TZRLInnerEdit* AEdit) override;
  bool CanCreateEditor() override { return FMode == cbmEdit; }
  // In cbmList a click anywhere in the text opens the popup.
  bool CanDropDownAt(int32_t X, int32_t Y) override;
  TClass GetDropDownFormClass() override { return TZRLComboBoxDropDownForm::StaticClass(); }
  // The last key, for auto-completion: 0 with Alt or Ctrl held.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  // In place the combo only picks.
  void InitializeInplace(const TZRLInplaceInfo& AParams) override;

 private:
  bool FAutoComplete = true;
  uint16_t FAutoCompletionLastKey = 0;
  TOwned<TZRLComboBoxStrings> FItems;
  TZRLComboBoxMode FMode = cbmEdit;
};

// ---- The image combo box ---------------------------------------------------------------------------

class TZRLImageComboBoxItem : public TCollectionItem {
  ZRL_CLASS(TZRLImageComboBoxItem, TCollectionItem)
  ZRL_PUBLISHED(TZRLImageComboBoxItem)

 public:
  using TCollectionItem::TCollectionItem;

  // ImageIndex, Text and Tag (not Data).
  void Assign(TPersistent* ASource) override;

  void* Data() const noexcept { return FData; }
  void SetData(void* AValue) noexcept { FData = AValue; }
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  intptr_t Tag() const noexcept { return FTag; }
  void SetTag(intptr_t AValue) noexcept { FTag = AValue; }
  const UnicodeString& Text() const noexcept { return FText; }
  void SetText(const UnicodeString& AValue);

 private:
  void* FData = nullptr;
  int32_t FImageIndex = -1;
  intptr_t FTag = 0;
  UnicodeString FText;
};

class TZRLImageComboBoxItems : public TCollection {
  ZRL_CLASS(TZRLImageComboBoxItems, TCollection)

 public:
  explicit TZRLImageComboBoxItems(TZRLImageComboBox* AComboBox);

  // Inside one update, the image index set before the text.
  TZRLImageComboBoxItem* Add(const UnicodeString& AText, int32_t AImageIndex);
  TZRLImageComboBoxItem* GetItem(int32_t AIndex) const { return static_cast<TZRLImageComboBoxItem*>(Items(AIndex)); }
  // The first match; the text compared exactly.
  bool FindByData(const void* AData, TZRLImageComboBoxItem*& AItem) const;
  bool FindByText(std::u16string_view AText, TZRLImageComboBoxItem*& AItem) const;

 protected:
  // The combo takes its index anew (clamped to the items) and reports the change.
  void Update(TCollectionItem* AItem) override;

 private:
  TZRLImageComboBox* FComboBox;
};

class TZRLImageComboBox : public TZRLBasicComboBox {
  ZRL_CLASS(TZRLImageComboBox, TZRLBasicComboBox)
  ZRL_PUBLISHED(TZRLImageComboBox)

 public:
  explicit TZRLImageComboBox(TComponent* AOwner);
  ~TZRLImageComboBox() override;
  void BeforeDestruction() override;

  int32_t GetCount() const override { return FItems->Count(); }

  // Watched: a change refreshes the control; nil once the list goes.
  TCustomImageList* Images() const noexcept { return FImages.get(); }
  void SetImages(TCustomImageList* AValue);
  TZRLImageComboBoxItems* Items() const noexcept { return FItems.get(); }
  void SetItems(TZRLImageComboBoxItems* AValue) { FItems->Assign(AValue); }
  // Nil without a selection.
  TZRLImageComboBoxItem* SelectedItem() const { return HasSelection() ? FItems->GetItem(ItemIndex()) : nullptr; }
  const TRect& ImageRect() const noexcept { return FImageRect; }

 protected:
  friend class TZRLImageComboBoxItems;

  // The base's step, then Text becomes the item's.
  void ItemIndexChanged() override;
  // The image at the text rectangle's left, its size at the control's DPI, centred; the text 2
  // pixels (scaled) after it.
  void CalculateContent(const TRect& R) override;
  // The text, then the selected item's image (greyed while disabled).
  void DrawText(TCanvas* ACanvas) override;
  // A click on the text or the image opens the popup.
  bool CanDropDownAt(int32_t X, int32_t Y) override;
  TClass GetDropDownFormClass() override { return TZRLImageComboBoxDropDownForm::StaticClass(); }
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void ImagesChange(TObject* Sender);
  void ItemsUpdated();

  TZRLWeak<TCustomImageList> FImages;
  TOwned<TChangeLink> FImagesLink;
  TOwned<TZRLImageComboBoxItems> FItems;
  TRect FImageRect;
};

// ---- UI insight ------------------------------------------------------------------------------------

// The basic combo's caption is its text while no item is chosen.
class TZRLUIInsightAdapterBasicComboBox : public TZRLUIInsightAdapterWinControl {
 public:
  bool GetCaption(TObject* AObject, UnicodeString& AValue) const override;
};

// The concrete combos offer each item's text as a candidate.
class TZRLUIInsightAdapterComboBox : public TZRLUIInsightAdapterBasicComboBox {
 public:
  void GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const override;
};
