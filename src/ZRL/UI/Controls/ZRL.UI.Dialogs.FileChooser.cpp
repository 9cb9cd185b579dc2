/*
 * Shows a file dialog over a model that holds the folder, its entries, the filter and the chosen
 * files. User actions go to the model; ShowFolder then redraws from it, and ApplyOutcome turns an
 * accept verdict into closing, entering a folder or a warning. FUpdating marks the form's own
 * changes so that handlers skip them, and FNameFromList remembers that the name edit was filled
 * from the list. The functions at the end run this form, or try the portal's dialog first and fall
 * back to a given chooser.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"

#include <algorithm>
#include <utility>

#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Math.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

ZRL_IMPLEMENT_CLASS(TZRLFileChooserForm)

namespace {

// Lengths at 96 DPI.
constexpr int32_t kClientWidth = 680;
constexpr int32_t kClientHeight = 440;
constexpr int32_t kMinClientWidth = 460;
constexpr int32_t kMinClientHeight = 300;
constexpr int32_t kPadding = 8;
constexpr int32_t kGap = 6;
constexpr int32_t kPlacesWidth = 140;
constexpr int32_t kLabelWidth = 48;
constexpr int32_t kButtonWidth = 96;
constexpr int32_t kButtonHeight = 25;
constexpr int32_t kUpButtonWidth = 60;
constexpr int32_t kNameColumnWidth = 270;
constexpr int32_t kMinNameColumnWidth = 120;
constexpr int32_t kScrollBarRoom = 24;
constexpr int32_t kSizeColumnWidth = 80;
constexpr int32_t kModifiedColumnWidth = 130;

// A quoted name of several chosen at once, as the name edit shows them.
UnicodeString Quoted(const UnicodeString& AName) { return u"\"" + AName + u"\""; }

// A nesting counter for the form's own changes.
class TUpdating {
 public:
  // A count and not a flag, because scopes nest: ShowFolder holds one while ShowPlace takes its
  // own, so the count goes 1, 2, 1, 0. A flag would be cleared by the inner scope already.
  explicit TUpdating(int32_t& ACount) : FCount(ACount) { ++FCount; }
  ~TUpdating() { --FCount; }
  TUpdating(const TUpdating&) = delete;
  TUpdating& operator=(const TUpdating&) = delete;

 private:
  int32_t& FCount;
};

}  // namespace

TZRLFileChooserForm::TZRLFileChooserForm(TComponent* AOwner, HWND AOwnerHandle, const TZRLFileChooserRequest& ARequest,
                                         std::u16string_view AStartFolder, std::u16string_view AHome,
                                         std::vector<TZRLChooserPlace> APlaces)
    : TZRLForm(AOwner, AOwnerHandle), FHome(AHome), FPlaces(std::move(APlaces)) {
  // AfterCreate reads the request back from the model, so the model has to exist when the
  // constructor ends.
  FModel = MakeOwned<TZRLFileChooserModel>(ARequest, AStartFolder, AHome,
                                           [this](std::u16string_view AMessage, int32_t AFlags) {
                                             // Asks for the handle only when there is one, so a
                                             // message from the model does not force the window
                                             // into being; the box then has no owner.
                                             return zrMessageBox(HandleAllocated() ? Handle() : nullptr, AMessage,
                                                                 Caption(), AFlags);
                                           });
}

TZRLFileChooserForm::~TZRLFileChooserForm() = default;

// Turns a length at 96 DPI into the form's scale: at 144 DPI a padding of 8 becomes 12.
int32_t TZRLFileChooserForm::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

void TZRLFileChooserForm::AfterCreate() {
  TZRLForm::AfterCreate();
  const TZRLFileChooserRequest& request = FModel->Request();
  SetCaption(zrFileChooserTitle(request));
  SetPosition(poOwnerFormCenter);
  SetDoubleBuffered(true);
  if (request.Options.Contains(ofEnableSizing)) {
    SetBorderStyle(bsSizeable);
    SetBorderIcons({biSystemMenu, biMaximize});
  } else {
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
  }
  SetClientWidth(Scaled(kClientWidth));
  SetClientHeight(Scaled(kClientHeight));
  // The order matters from here: the client size is set above because CreateControls derives the
  // minimum size and the layout from it, and ShowFolder fills controls that have to exist by then.
  CreateControls();
  ShowFolder();
  SetActiveControl(FNameEdit);
}

void TZRLFileChooserForm::CreateControls() {
  const TZRLFileChooserRequest& request = FModel->Request();
  // The form, passed as the owner, frees the control, so the owning pointer is released and the
  // field keeps a plain one. The control's class is taken from the field's type.
  const auto make = [this](auto*& AControl) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(AControl)>>;
    AControl = MakeOwned<T>(this).release();
    AControl->SetParent(this);
  };

  make(FFolderEdit);
  make(FUpButton);
  FUpButton->SetCaption(u"&Up");
  FUpButton->OnClick = TNotifyEvent::FromCallable([this](TObject*) { GoUp(); });

  make(FPlacesList);
  FPlacesList->BeginUpdate();
  FPlacesList->OptionsView()->Columns()->SetVisible(false);
  FPlacesList->OptionsView()->Nodes()->SetGridLines({});
  FPlacesList->OptionsBehavior()->SetSortingMode(tlsmDisabled);
  FPlacesList->OptionsBehavior()->SetCellHints(true);
  // A node carries its index plus 1, so that null data can mean "no index": place 0 is stored as
  // 1. The focus handler takes the 1 off again, and a node without data gives -1, which GoToPlace
  // ignores.
  for (size_t i = 0; i < FPlaces.size(); ++i)
    FPlacesList->RootNode()->AddChild({FPlaces[i].Caption})->SetData(reinterpret_cast<void*>(i + 1));
  FPlacesList->EndUpdate();
  FPlacesList->SetOnFocusedNodeChanged(TNotifyEvent::FromCallable([this](TObject*) {
    // ShowPlace moves the focus itself; without this test that would count as a click and load the
    // folder again.
    if (FUpdating > 0) return;
    if (TZRLTreeListNode* node = FPlacesList->FocusedNode())
      GoToPlace(static_cast<int32_t>(reinterpret_cast<intptr_t>(node->Data())) - 1);
  }));

  make(FFileList);
  FFileList->BeginUpdate();
  FFileList->OptionsView()->Columns()->SetVisible(true);
  FFileList->OptionsBehavior()->SetSortingMode(tlsmDisabled);  // the model's order: folders first
  FFileList->OptionsBehavior()->SetIncSearchColumnIndex(0);
  FFileList->OptionsSelection()->SetMultiSelect(FModel->MultiSelect());
  // Only a starting width; PlaceControls works it out again from the list's width.
  FFileList->Columns()->Add(u"Name")->SetWidth(kNameColumnWidth);
  TZRLTreeListColumn* size = FFileList->Columns()->Add(u"Size");
  size->SetWidth(kSizeColumnWidth);
  size->SetTextAlign(taRightJustify);
  FFileList->Columns()->Add(u"Modified")->SetWidth(kModifiedColumnWidth);
  FFileList->EndUpdate();
  FFileList->SetOnSelectionChanged(TNotifyEvent::FromCallable([this](TObject*) { FileListSelectionChanged(); }));
  FFileList->SetOnNodeDblClicked(TZRLTreeListNodeEvent::FromCallable([this](TObject*, TZRLTreeListNode* ANode) {
    // Accepts the clicked entry alone, whatever else is selected.
    if (const int32_t entry = EntryOf(ANode); entry >= 0) ApplyOutcome(FModel->AcceptEntries({entry}), false);
  }));

  make(FNameLabel);
  FNameLabel->SetCaption(u"Name:");
  make(FNameEdit);
  {
    TUpdating updating(FUpdating);
    FNameEdit->SetText(request.FileName);
  }
  FNameEdit->OnChange = TNotifyEvent::FromCallable([this](TObject*) { NameEdited(); });

  make(FTypeLabel);
  FTypeLabel->SetCaption(u"Type:");
  make(FTypeCombo);
  FTypeCombo->SetMode(cbmList);
  for (const TZRLFileFilterPair& pair : FModel->Pairs()) FTypeCombo->Items()->Add(pair.Name);
  {
    TUpdating updating(FUpdating);
    // The model counts filters from 1 and the combo from 0, so filter 1 is item 0. The OnSelect
    // handler adds the 1 back.
    FTypeCombo->SetItemIndex(FModel->FilterIndex() - 1);
  }
  FTypeCombo->SetEnabled(!FModel->Pairs().empty());
  FTypeCombo->OnSelect = TNotifyEvent::FromCallable([this](TObject*) {
    if (FUpdating > 0) return;
    FModel->SetFilterIndex(FTypeCombo->ItemIndex() + 1);
    // The filter decides which entries the model offers, so the list is filled again.
    ShowFolder();
  });

  make(FOKButton);
  FOKButton->SetCaption(TZRLDialogsStrs::ButtonCaption(zmbOK));
  FOKButton->SetDefault(true);
  FOKButton->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Choose(); });
  make(FCancelButton);
  FCancelButton->SetCaption(TZRLDialogsStrs::ButtonCaption(zmbCancel));
  // Cancel needs no handler: the modal result alone closes the form.
  FCancelButton->SetModalResult(mrCancel);

  // The tab order follows the layout: from the folder down to the buttons.
  int32_t order = 0;
  for (TWinControl* control : std::initializer_list<TWinControl*>{FFolderEdit, FUpButton, FPlacesList, FFileList,
                                                                  FNameEdit, FTypeCombo, FOKButton, FCancelButton})
    control->SetTabOrder(order++);
  if (request.Options.Contains(ofEnableSizing)) {
    // The constraints hold for the whole window, so the frame is added to the client minimum: at
    // 96 DPI a frame 16 wide gives 460 + 16 = 476.
    Constraints()->SetMinWidth(Width() - ClientWidth() + Scaled(kMinClientWidth));
    Constraints()->SetMinHeight(Height() - ClientHeight() + Scaled(kMinClientHeight));
  }
  PlaceControls();
}

void TZRLFileChooserForm::PlaceControls() {
  // The cancel button is the last control created, so while it is null the layout has nothing
  // complete to work on. Setting the client size in AfterCreate can bring a Resize that early.
  if (!FCancelButton) return;
  const int32_t padding = Scaled(kPadding), gap = Scaled(kGap);
  const int32_t buttonWidth = Scaled(kButtonWidth);
  // The tallest of button, edit and combo sets the height of the rows; lower controls are centred
  // in it. An edit of 21 in a row of 25 starts 2 lower.
  const int32_t rowHeight = std::max({Scaled(kButtonHeight), FNameEdit->Height(), FTypeCombo->Height()});
  const TRect client = ClientRect();
  const int32_t right = client.Right - padding, bottom = client.Bottom - padding;

  // The folder row.
  const int32_t upWidth = Scaled(kUpButtonWidth);
  FUpButton->SetBounds(right - upWidth, padding, upWidth, rowHeight);
  FFolderEdit->SetBounds(padding, padding + (rowHeight - FFolderEdit->Height()) / 2,
                         std::max(0, right - upWidth - gap - padding), FFolderEdit->Height());

  // The two rows at the bottom: name and type, with OK and Cancel at their right.
  const int32_t typeTop = bottom - rowHeight;
  const int32_t nameTop = typeTop - gap - rowHeight;
  const int32_t buttonLeft = right - buttonWidth;
  FOKButton->SetBounds(buttonLeft, nameTop, buttonWidth, rowHeight);
  FCancelButton->SetBounds(buttonLeft, typeTop, buttonWidth, rowHeight);
  const int32_t labelWidth = Scaled(kLabelWidth);
  const int32_t editLeft = padding + labelWidth;
  const int32_t editWidth = std::max(0, buttonLeft - gap - editLeft);
  const auto placeRow = [&](TZRLLabel* ALabel, TWinControl* AEditor, int32_t ATop) {
    TSize text;
    ALabel->CalculateTextSize(labelWidth, text);
    ALabel->SetBounds(padding, ATop + (rowHeight - text.cy) / 2, labelWidth, text.cy);
    AEditor->SetBounds(editLeft, ATop + (rowHeight - AEditor->Height()) / 2, editWidth, AEditor->Height());
  };
  placeRow(FNameLabel, FNameEdit, nameTop);
  placeRow(FTypeLabel, FTypeCombo, typeTop);

  // The places and the file list between them.
  const int32_t listsTop = padding + rowHeight + gap;
  // The lists get the height between the folder row and the name row. At 96 DPI with a client
  // height of 440 and rows of 25, the name row starts at 376 and the lists at 39, which leaves 376
  // - 6 - 39 = 331.
  const int32_t listsHeight = std::max(0, nameTop - gap - listsTop);
  const int32_t placesWidth = Scaled(kPlacesWidth);
  FPlacesList->SetBounds(padding, listsTop, placesWidth, listsHeight);
  const int32_t filesLeft = padding + placesWidth + gap;
  FFileList->SetBounds(filesLeft, listsTop, std::max(0, right - filesLeft), listsHeight);
  // The name column takes what the others leave (column widths are at 96 DPI), room for a scroll
  // bar kept.
  const int32_t listWidth96 = MulDiv(FFileList->Width(), 96, std::max(1, ScaleFactor()->Apply(96)));
  FFileList->Columns()->GetItem(0)->SetWidth(
      std::max(kMinNameColumnWidth, listWidth96 - kSizeColumnWidth - kModifiedColumnWidth - kScrollBarRoom));
}

void TZRLFileChooserForm::DoShow() {
  PlaceControls();
  TZRLForm::DoShow();
}

void TZRLFileChooserForm::Resize() {
  TZRLForm::Resize();
  PlaceControls();
}

void TZRLFileChooserForm::DPIChanged() {
  // The layout's lengths depend on the scale, so they are worked out again for the new DPI.
  TZRLForm::DPIChanged();
  PlaceControls();
}

// Takes Enter and Esc before the form's own handling; a Result of 1 marks the key as dealt with.
// Enter in the folder edit goes to the typed folder and leaves the dialog open, elsewhere it acts
// like OK. Other keys and combinations, such as Shift+Enter, go to the base class.
void TZRLFileChooserForm::CMDialogKey(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  const bool plain = !shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && !shift.Contains(ssShift);
  // Ctrl+Enter as well: the form's own rule would close with OK and nothing chosen.
  const bool ctrlOnly = shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && !shift.Contains(ssShift);
  if (AMessage.WParam == VK_RETURN && (plain || ctrlOnly)) {
    if (FFolderEdit->ContainsControl(ActiveControl()))
      GoToFolder(FFolderEdit->Text());
    else
      Choose();
    AMessage.Result = 1;
    return;
  }
  if (AMessage.WParam == VK_ESCAPE && plain) {
    SetModalResult(mrCancel);
    AMessage.Result = 1;
    return;
  }
  TZRLForm::CMDialogKey(AMessage);
}

TZRLTreeListNode* TZRLFileChooserForm::EntryNode(int32_t AIndex) const {
  // Searches for the index plus 1, as ShowFolder stores it.
  return FFileList->RootNode()->Find(reinterpret_cast<const void*>(static_cast<intptr_t>(AIndex) + 1), false);
}

// The reverse of EntryNode. It gives -1 for no node, for a node without data and for an index past
// the model's entries: with 5 entries, data 1 to 5 gives 0 to 4, and 6 gives -1.
int32_t TZRLFileChooserForm::EntryOf(TZRLTreeListNode* ANode) const {
  if (!ANode) return -1;
  const intptr_t data = reinterpret_cast<intptr_t>(ANode->Data());
  return data > 0 && static_cast<size_t>(data) <= FModel->Entries().size() ? static_cast<int32_t>(data - 1) : -1;
}

std::vector<int32_t> TZRLFileChooserForm::SelectedEntries() const {
  std::vector<int32_t> entries;
  for (int32_t i = 0; i < FFileList->SelectedCount(); ++i)
    if (const int32_t entry = EntryOf(FFileList->GetSelected(i)); entry >= 0) entries.push_back(entry);
  // Puts the entries in the list's order, whatever order they were selected in.
  std::sort(entries.begin(), entries.end());
  // With nothing selected, the focused entry stands in, so the result is empty only when there is
  // no usable focus either.
  if (entries.empty())
    if (const int32_t focused = EntryOf(FFileList->FocusedNode()); focused >= 0) entries.push_back(focused);
  return entries;
}

// Redraws the form from the model. It has to follow each change of folder or filter, because the
// nodes hold indexes into the model's current entries and old nodes would point at the wrong ones.
// The guard keeps the clearing and refilling from reaching the selection handler.
void TZRLFileChooserForm::ShowFolder() {
  TUpdating updating(FUpdating);
  FFolderEdit->SetText(FModel->Folder());
  FFileList->BeginUpdate();
  FFileList->Clear();
  const std::vector<TZRLChooserEntry>& entries = FModel->Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TZRLChooserEntry& entry = entries[i];
    const UnicodeString size = entry.Folder ? UnicodeString(u"Folder") : zrFormatFileSize(entry.Size, true);
    // A time of 0 means none is known, and the cell stays empty.
    const UnicodeString modified = entry.Modified != 0 ? FormatDateTime(u"yyyy-mm-dd hh:nn", entry.Modified) : u"";
    FFileList->RootNode()->AddChild({entry.Name, size, modified})->SetData(reinterpret_cast<void*>(i + 1));
  }
  FFileList->EndUpdate();
  // The root has no parent to go up to.
  FUpButton->SetEnabled(FModel->Folder() != u"/");
  ShowPlace();
}

void TZRLFileChooserForm::ShowPlace() {
  TUpdating updating(FUpdating);
  TZRLTreeListNode* match = nullptr;
  // Takes the first place whose path equals the current folder exactly; a subfolder of a place
  // does not match. Child i is place i, since the nodes were added in that order.
  for (size_t i = 0; i < FPlaces.size() && !match; ++i)
    if (FPlaces[i].Folder == FModel->Folder()) match = FPlacesList->RootNode()->GetChildren(static_cast<int32_t>(i));
  // Clears the old mark first, so that a folder outside the places leaves none of them selected or
  // focused.
  FPlacesList->SelectNone();
  FPlacesList->SetFocusedNode(match);
  if (match) match->SetSelected(true);
}

void TZRLFileChooserForm::Warn(std::u16string_view AMessage) {
  zrMessageBox(HandleAllocated() ? Handle() : nullptr, AMessage, Caption(), MB_OK | MB_ICONWARNING);
}

void TZRLFileChooserForm::GoToFolder(std::u16string_view ATyped) {
  const UnicodeString path = zrResolveTypedName(FModel->Folder(), ATyped, FHome);
  UnicodeString error;
  // An empty path brings no message, because the error is still empty; the edit just returns to
  // the current folder.
  if (path.empty() || !FModel->SetFolder(path, error)) {
    if (!error.empty()) Warn(error);
    ShowFolder();  // the edit shows the folder the chooser stayed in
    return;
  }
  ShowFolder();
}

void TZRLFileChooserForm::GoUp() {
  UnicodeString error;
  if (!FModel->Up(error)) Warn(error);
  // Shown after a failure too, so the form agrees with the folder the model is in.
  ShowFolder();
}

void TZRLFileChooserForm::GoToPlace(int32_t AIndex) {
  if (AIndex < 0 || static_cast<size_t>(AIndex) >= FPlaces.size()) return;
  UnicodeString error;
  if (!FModel->SetFolder(FPlaces[static_cast<size_t>(AIndex)].Folder, error)) Warn(error);
  // After a failure this also moves the mark in the places list from the clicked place back to the
  // one that matches the current folder, if any.
  ShowFolder();
}

// Decides between the list and the name edit. The list wins when it has the focus or when the
// edit's text came from it: after selecting a.txt, a click on OK still accepts the entry itself.
// Once the user types b.txt over it, NameEdited clears the flag and the typed text is accepted.
// With a blank edit the selection is the last resort, and with neither nothing happens.
void TZRLFileChooserForm::Choose() {
  const bool fromList = FFileList->Focused() || FNameFromList;
  const std::vector<int32_t> selected = SelectedEntries();
  if (fromList && !selected.empty()) {
    ApplyOutcome(FModel->AcceptEntries(selected), false);
    return;
  }
  const UnicodeString typed = FNameEdit->Text();
  // Trimmed only for the test; the model gets the text as typed.
  if (!Trim(typed).empty()) {
    ApplyOutcome(FModel->Accept(typed), true);
    return;
  }
  if (!selected.empty()) ApplyOutcome(FModel->AcceptEntries(selected), false);
}

void TZRLFileChooserForm::ApplyOutcome(const TZRLChooserOutcome& AOutcome, bool AFromNameEdit) {
  switch (AOutcome.Verdict) {
    case cvAccept: SetModalResult(mrOk); break;
    case cvEnterFolder:
      // The model has already moved to the folder, so only the display has to follow.
      ShowFolder();
      // A typed folder name has done its work and is cleared. After entering a folder from the
      // list the text stays, so a name typed for saving survives the walk to another folder.
      if (AFromNameEdit) {
        TUpdating updating(FUpdating);
        FNameEdit->SetText(u"");
      }
      // The entries the name was taken from belong to the folder just left, so from now on the
      // text counts as typed.
      FNameFromList = false;
      break;
    case cvRefuse:
      // A refusal without a message simply leaves the dialog open.
      if (!AOutcome.Message.empty()) Warn(AOutcome.Message);
      break;
  }
}

// Copies the selected file names into the name edit, leaving folders out. One name is shown bare,
// several are quoted and set apart by spaces, as in "a.txt" "b.txt".
void TZRLFileChooserForm::FileListSelectionChanged() {
  if (FUpdating > 0) return;
  std::vector<UnicodeString> names;
  for (int32_t entry : SelectedEntries()) {
    const TZRLChooserEntry& item = FModel->Entries()[static_cast<size_t>(entry)];
    if (!item.Folder) names.push_back(item.Name);
  }
  if (names.empty()) return;  // a folder leaves the name typed
  UnicodeString text = names.size() == 1 ? names.front() : UnicodeString();
  if (names.size() > 1)
    for (const UnicodeString& name : names) text += (text.empty() ? u"" : u" ") + Quoted(name);
  // Without the guard, setting the text would reach NameEdited as if the user had typed it.
  TUpdating updating(FUpdating);
  FNameEdit->SetText(text);
  FNameFromList = true;
}

void TZRLFileChooserForm::NameEdited() {
  // Only the user's own typing breaks the link between the edit and the list.
  if (FUpdating == 0) FNameFromList = false;
}

UnicodeString zrFileChooserTitle(const TZRLFileChooserRequest& ARequest) {
  return !ARequest.Title.empty() ? ARequest.Title : UnicodeString(ARequest.SaveDialog ? u"Save As" : u"Open");
}

bool zrRunFileChooserForm(const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                          int32_t& AFilterIndex) {
  const UnicodeString home = zrUserHomeFolder();
  TOwned<TZRLFileChooserForm> form = TZRLForm::CreateDialog<TZRLFileChooserForm>(
      ARequest.Owner, ARequest, zrGetCurrentDir(), home, zrChooserPlaces(home, zrUserDirsFile(), zrGtkBookmarksFile(), u"/proc/self/mountinfo"));
  // OK without files counts as cancelled. The caller's list and filter index are written only
  // after this test, so they keep their values on a False result.
  if (form->ShowModal() != mrOk || form->Model()->Files().empty()) return false;
  AFiles = form->Model()->Files();
  AFilterIndex = form->Model()->FilterIndex();
  return true;
}

// ---- The system's own file dialog --------------------------------------------------------------

namespace {
// One setting for the whole process, on until zrSetSystemFileDialog turns it off. The reference
// lets the setter assign to it.
bool& UseSystemFileDialog() {
  static bool use = true;
  return use;
}

// "Skin Projects (*.tvsk;)" gives "Skin Projects": the portal shows the patterns itself.
UnicodeString PortalFilterName(const UnicodeString& AName) {
  // Searches from the end, so only the last bracket goes: "Text (old) (*.txt)" gives "Text (old)".
  // A name that does not end in a bracket stays whole.
  const size_t open = AName.rfind(u" (");
  return open != UnicodeString::npos && AName.ends_with(u')') ? AName.substr(0, open) : AName;
}
}  // namespace

TPortalFileRequest zrPortalFileRequest(const TZRLFileChooserRequest& ARequest, std::u16string_view ACurrentFolder) {
  TPortalFileRequest request;
  request.Owner = ARequest.Owner;
  request.Save = ARequest.SaveDialog;
  // Several files can be asked for only when opening; the option is ignored when saving.
  request.Multiple = !ARequest.SaveDialog && ARequest.Options.Contains(ofAllowMultiSelect);
  request.Title = zrFileChooserTitle(ARequest);
  for (const TZRLFileFilterPair& pair : zrParseFileFilter(ARequest.Filter))
    request.Filters.push_back({PortalFilterName(pair.Name), zrMaskEntries(pair.Mask)});
  // From counting from 1 to counting from 0: index 2 of 3 filters becomes 1. An index outside the
  // list leaves the request's default.
  if (ARequest.FilterIndex >= 1 && ARequest.FilterIndex <= static_cast<int32_t>(request.Filters.size()))
    request.CurrentFilter = ARequest.FilterIndex - 1;
  // Name and folder are passed on for saving only, and the request's own folder comes before the
  // current one.
  if (request.Save) {
    request.CurrentName = ARequest.FileName;
    request.CurrentFolder = ARequest.InitialDir.empty() ? UnicodeString(ACurrentFolder) : ARequest.InitialDir;
  }
  return request;
}

void zrSetSystemFileDialog(bool AUse) { UseSystemFileDialog() = AUse; }

bool zrSystemFileDialog() { return UseSystemFileDialog(); }

bool zrRunSystemFileChooser(const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                            int32_t& AFilterIndex, const TZRLFileChooser& AOwnChooser) {
  if (UseSystemFileDialog()) {
    const TPortalFileAnswer answer = RunPortalFileChooser(zrPortalFileRequest(ARequest, zrGetCurrentDir()));
    switch (answer.Outcome) {
      // Only an unavailable portal goes on to the chooser below. A cancelled one ends here, so the
      // user is not asked a second time.
      case TPortalFileOutcome::Unavailable: break;
      case TPortalFileOutcome::Cancelled: return false;
      case TPortalFileOutcome::Chosen:
        AFiles = answer.Files;
        // A negative filter means the portal named none, and the caller's index stays; otherwise 0
        // becomes 1.
        if (answer.Filter >= 0) AFilterIndex = answer.Filter + 1;
        return true;
    }
  }
  return AOwnChooser(ARequest, AFiles, AFilterIndex);
}
