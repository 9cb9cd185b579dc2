#pragma once
// The file chooser's window, which the file dialog runs: the folder shown in an edit with Up beside
// it, the places at the left (home, the user's folders, the GTK bookmarks, the mounted volumes, "/"), the folder's entries in a tree list
// (Name, Size, Modified), the name edit, the type combo, OK and Cancel. It shows a
// TZRLFileChooserModel and hands it the user's input; the model's rules decide what is listed and
// what is taken, and what it refuses is said in the message box.
//
// Enter in the folder edit goes to the folder typed; elsewhere it chooses (the list's selection
// when the list has the focus or the name edit still holds what the selection put there, else the
// name typed). A double click on a row chooses it; a folder chosen is entered. Esc cancels.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"
#include "Platform/Windows/PortalFileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TZRLButton;
class TZRLComboBox;
class TZRLEdit;
class TZRLLabel;
class TZRLTreeList;
class TZRLTreeListNode;

class TZRLFileChooserForm : public TZRLForm {
  ZRL_CLASS(TZRLFileChooserForm, TZRLForm)

 public:
  // AStartFolder: where the chooser starts when the request names no folder it can read (the
  // process's current folder); AHome: where "~" leads.
  TZRLFileChooserForm(TComponent* AOwner, HWND AOwnerHandle, const TZRLFileChooserRequest& ARequest,
                      std::u16string_view AStartFolder, std::u16string_view AHome,
                      std::vector<TZRLChooserPlace> APlaces);
  ~TZRLFileChooserForm() override;

  TZRLFileChooserModel* Model() const noexcept { return FModel.get(); }
  const std::vector<TZRLChooserPlace>& Places() const noexcept { return FPlaces; }

  TZRLEdit* FolderEdit() const noexcept { return FFolderEdit; }
  TZRLButton* UpButton() const noexcept { return FUpButton; }
  TZRLTreeList* PlacesList() const noexcept { return FPlacesList; }
  TZRLTreeList* FileList() const noexcept { return FFileList; }
  TZRLEdit* NameEdit() const noexcept { return FNameEdit; }
  TZRLComboBox* TypeCombo() const noexcept { return FTypeCombo; }
  TZRLButton* OKButton() const noexcept { return FOKButton; }
  TZRLButton* CancelButton() const noexcept { return FCancelButton; }
  // The file list's row of the model's entry AIndex; nullptr when there is none.
  TZRLTreeListNode* EntryNode(int32_t AIndex) const;

  // What the controls do; a folder that cannot be read is said in the message box and the chooser
  // stays where it was.
  void GoToFolder(std::u16string_view ATyped);
  void GoUp();
  void GoToPlace(int32_t AIndex);
  // OK: takes the selection or the name typed, as the model's options allow.
  void Choose();

  // The layout at the form's current scale and size.
  void PlaceControls();

 protected:
  void AfterCreate() override;
  void CMDialogKey(TMessage& AMessage) override;
  void DoShow() override;
  void Resize() override;
  void DPIChanged() override;

 private:
  int32_t Scaled(int32_t AValue) const;
  void CreateControls();
  // The folder edit, the entries and the place of the model's folder.
  void ShowFolder();
  void ShowPlace();
  void ApplyOutcome(const TZRLChooserOutcome& AOutcome, bool AFromNameEdit);
  void Warn(std::u16string_view AMessage);
  std::vector<int32_t> SelectedEntries() const;
  int32_t EntryOf(TZRLTreeListNode* ANode) const;
  void FileListSelectionChanged();
  void NameEdited();

  UnicodeString FHome;
  TOwned<TZRLFileChooserModel> FModel;
  std::vector<TZRLChooserPlace> FPlaces;
  TZRLEdit* FFolderEdit = nullptr;
  TZRLButton* FUpButton = nullptr;
  TZRLTreeList* FPlacesList = nullptr;
  TZRLTreeList* FFileList = nullptr;
  TZRLLabel* FNameLabel = nullptr;
  TZRLEdit* FNameEdit = nullptr;
  TZRLLabel* FTypeLabel = nullptr;
  TZRLComboBox* FTypeCombo = nullptr;
  TZRLButton* FOKButton = nullptr;
  TZRLButton* FCancelButton = nullptr;
  // Set while the form itself changes a control, so that its events do not read as the user's.
  int32_t FUpdating = 0;
  // The name edit holds what the list's selection put there.
  bool FNameFromList = false;
};

// The chooser's title: the request's, else "Open" or "Save As".
UnicodeString zrFileChooserTitle(const TZRLFileChooserRequest& ARequest);
// Runs the chooser's form modally over the request's owner: the program's own chooser.
bool zrRunFileChooserForm(const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                          int32_t& AFilterIndex);

// ---- The system's own file dialog: the desktop portal's ----

// The portal's request for a run: each filter pair named as the portal shows it ("Skin Projects
// (*.tvsk;)" gives "Skin Projects"; the mask's entries are its patterns), the selected pair,
// multi-select for an open, and for a save the name proposed and the folder to start in (the
// request's, else ACurrentFolder).
TPortalFileRequest zrPortalFileRequest(const TZRLFileChooserRequest& ARequest, std::u16string_view ACurrentFolder);
// Whether file dialogs ask the desktop portal first: on until the program turns it off.
void zrSetSystemFileDialog(bool AUse);
bool zrSystemFileDialog();
// One run: the portal's dialog when allowed and a portal answers, else AOwnChooser (as when no
// session bus or portal is there). The library's file chooser runs this with zrRunFileChooserForm.
bool zrRunSystemFileChooser(const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                            int32_t& AFilterIndex, const TZRLFileChooser& AOwnChooser);
