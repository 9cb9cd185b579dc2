#pragma once
// The library's standard dialogs:
//
//   zrMessageBox                 a question or a message with localised buttons (MessageBox flags in,
//                                the pressed button's result out), shown by our own message form
//   TZRLExceptionMessageDialog   shows unhandled exceptions in the message box
//   TZRLDialogsStrs              the dialogs' texts (button captions, captions, the size units)
//   TZRLFileDialog               open and save, with the last folder remembered per dialog identity,
//                                run in our own chooser (ZRL.UI.Dialogs.FileChooser)
//   TZRLInputQueryDialog         one or several labelled values with a validation callback
//   TZRLLanguageList             the languages a first start offers, sorted, with the default chosen
//   TZRLLanguageDialog           the first-start choice of the language, shown from that list
//
// Everything here runs on the main thread; the modal loops keep serving what waits for it.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Variant.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TIcon;
class TZRLButton;
class TZRLIniFile;
class TZRLLabel;
class TZRLStringList;
class TZRLEdit;
class TZRLImageComboBox;
class TZRLImageList;

// ---- MessageBox flags and results --------------------------------------------------------------

inline constexpr int32_t MB_OK = 0x0;
inline constexpr int32_t MB_OKCANCEL = 0x1;
inline constexpr int32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int32_t MB_YESNOCANCEL = 0x3;
inline constexpr int32_t MB_YESNO = 0x4;
inline constexpr int32_t MB_RETRYCANCEL = 0x5;
inline constexpr int32_t MB_ICONERROR = 0x10;
inline constexpr int32_t MB_ICONQUESTION = 0x20;
inline constexpr int32_t MB_ICONWARNING = 0x30;
inline constexpr int32_t MB_ICONINFORMATION = 0x40;
inline constexpr int32_t MB_DEFBUTTON1 = 0x0;
inline constexpr int32_t MB_DEFBUTTON2 = 0x100;
inline constexpr int32_t MB_DEFBUTTON3 = 0x200;

inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDABORT = 3;
inline constexpr int32_t IDRETRY = 4;
inline constexpr int32_t IDIGNORE = 5;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;
inline constexpr int32_t IDCLOSE = 8;

// The buttons a message box may show, in the order of their captions in "BS".
enum TZRLMessageButton : uint8_t {
  zmbYes,
  zmbNo,
  zmbOK,
  zmbCancel,
  zmbAbort,
  zmbRetry,
  zmbIgnore,
  zmbAll,
  zmbNoToAll,
  zmbYesToAll,
  zmbHelp,
  zmbClose
};
inline constexpr int32_t kMessageButtonCount = 12;
// What a button returns when it closes the box.
int32_t zrMessageButtonResult(TZRLMessageButton AButton) noexcept;

// The message types, in the order their masks are tested; the caption index is the type's.
enum TZRLMessageType : uint8_t { zmtWarning, zmtError, zmtInformation, zmtConfirmation, zmtNone };
// The first type whose mask lies wholly in AFlags.
TZRLMessageType zrMessageType(int32_t AFlags) noexcept;

// ---- Texts -------------------------------------------------------------------------------------

// The dialogs' texts: English after ResetLocalization, the language file's after ApplyLocalization
// (section "CommonDialogs"). The size units are the file-size formatter's own.
class TZRLDialogsStrs {
 public:
  TZRLDialogsStrs() = delete;

  static const UnicodeString& ApplyCaption();                            // "B4"
  static const UnicodeString& BrowseFolderCaption();                     // "L1"
  static const UnicodeString& IncludeSubFolders();                       // "L2"
  static const UnicodeString& NewFolderCaption();                        // "B3"
  static const UnicodeString& ButtonCaption(TZRLMessageButton AButton);  // "BS"
  static const UnicodeString& MessageBoxCaption(TZRLMessageType AType);  // "MsgBoxCaptions"

  static void ResetLocalization();
  // A missing key, or an empty or missing part of a "|"-separated list, keeps the English text.
  static void ApplyLocalization();
};

// ---- The message box ---------------------------------------------------------------------------

// The main picture of a message: none, or the warning, error or information sign.
enum TZRLMessageIcon : uint8_t { zmiNone, zmiWarning, zmiError, zmiInformation, zmiQuestion };

struct TZRLMessageTaskButton {
  UnicodeString Caption;
  int32_t ModalResult = 0;
  bool Default = false;
};

// A message box as the arguments of a MessageBox call describe it: caption, text, main picture and
// the buttons with their results. Execute shows it in our own message form.
class TZRLMessageTaskDialog : public TObject {
  ZRL_CLASS(TZRLMessageTaskDialog, TObject)

 public:
  TZRLMessageTaskDialog(std::u16string_view AMessage, std::u16string_view ACaption, int32_t AFlags);

  const UnicodeString& Caption() const noexcept { return FCaption; }
  const UnicodeString& Text() const noexcept { return FText; }
  TZRLMessageIcon MainIcon() const noexcept { return FMainIcon; }
  const std::vector<TZRLMessageTaskButton>& Buttons() const noexcept { return FButtons; }
  // What Esc and the window's close give: Cancel when a button returns it, OK when OK is the only
  // button, else 0 (nothing closes the box but its buttons).
  int32_t EscapeResult() const noexcept;
  // The pressed button's result once Execute answered true.
  int32_t ModalResult() const noexcept { return FModalResult; }

  // Modal over AParentWnd (its form centres the box; nullptr: the screen). False when the form
  // could not be shown.
  virtual bool Execute(HWND AParentWnd);

 private:
  UnicodeString FCaption;
  UnicodeString FText;
  TZRLMessageIcon FMainIcon = zmiNone;
  std::vector<TZRLMessageTaskButton> FButtons;
  int32_t FModalResult = 0;
};

// The library's message box: the pressed button's result, 0 when the box could not be shown. The
// application hears ModalStarted and ModalFinished around it, also when showing raises.
int32_t zrMessageBox(HWND AParentWnd, std::u16string_view AMessage, std::u16string_view ACaption, int32_t AFlags);

// Shows the exceptions nothing else handled: the innermost message that is not empty, under the
// application's Title, over the active form (else the main form), with the error sign and OK.
class TZRLExceptionMessageDialog {
 public:
  TZRLExceptionMessageDialog() = delete;
  static void Register();
  static void Unregister();
  // What the handler shows for E.
  static UnicodeString MessageOf(const std::exception& E);
};

// ---- The file dialog ---------------------------------------------------------------------------

enum TZRLFileDialogOption : uint8_t {
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofNoValidate,
  ofAllowMultiSelect,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden,
  ofAutoExtension
};
ZRL_DECLARE_TYPE_INFO(TZRLFileDialogOption);
using TZRLFileDialogOptions = TSet<TZRLFileDialogOption, 32>;
inline constexpr TZRLFileDialogOptions kDefaultFileDialogOptions{ofOverwritePrompt, ofHideReadOnly, ofEnableSizing,
                                                                 ofAutoExtension};

class TZRLFileDialog;

// What one run of the chooser is given: the owner window, whether it saves, the title, the filter
// with its selected pair, the folder to start in (empty: the process's current folder), the name
// proposed (without folder), the save dialog's default extensions and the options.
struct TZRLFileChooserRequest {
  HWND Owner = nullptr;
  bool SaveDialog = false;
  UnicodeString Title;
  UnicodeString Filter;
  int32_t FilterIndex = 1;
  UnicodeString InitialDir;
  UnicodeString FileName;
  UnicodeString DefaultExts;
  TZRLFileDialogOptions Options;
};

// One run of the dialog: the chooser over the request the dialog's settings make.
class TZRLFileDialogCustomWrapper : public TObject {
  ZRL_CLASS(TZRLFileDialogCustomWrapper, TObject)

 public:
  TZRLFileDialogCustomWrapper(HWND AParent, TZRLFileDialog* ADialog, bool ASaveDialog);
  // True when the user chose: the dialog's Files hold the full names and FilterIndex the pair.
  virtual bool Execute() = 0;

  const TZRLFileChooserRequest& Request() const noexcept { return FRequest; }

 protected:
  TZRLFileDialog* FDialog;
  bool FSaveDialog;
  UnicodeString FDefaultExts;
  HWND FParent;
  TZRLFileChooserRequest FRequest;
};

// Runs the chooser the program installed (zrSetFileChooser).
class TZRLFileDialogChooserWrapper : public TZRLFileDialogCustomWrapper {
  ZRL_CLASS(TZRLFileDialogChooserWrapper, TZRLFileDialogCustomWrapper)

 public:
  using TZRLFileDialogCustomWrapper::TZRLFileDialogCustomWrapper;
  bool Execute() override;
};

// The chooser's modal run: AFiles takes the chosen full names and AFilterIndex the selected pair;
// false when cancelled.
using TZRLFileChooser = std::function<bool(const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                                           int32_t& AFilterIndex)>;
// Until a chooser is installed, running a file dialog raises ENotSupportedException.
void zrSetFileChooser(TZRLFileChooser AChooser);

class TZRLFileDialog : public TComponent {
  ZRL_CLASS(TZRLFileDialog, TComponent)
  ZRL_PUBLISHED(TZRLFileDialog)

 public:
  explicit TZRLFileDialog(TComponent* AOwner);
  ~TZRLFileDialog() override;

  // The current folder is restored and the modal state ended also when the run raises. A run that
  // is cancelled or raises leaves FileName, FilterIndex and the folder memory as they were.
  virtual bool Execute(bool ASaveDialog, HWND AOwner);

  const UnicodeString& Filter() const noexcept { return FFilter; }
  void SetFilter(const UnicodeString& AValue) { FFilter = AValue; }
  int32_t FilterIndex() const noexcept { return FFilterIndex; }
  void SetFilterIndex(int32_t AValue) { FFilterIndex = AValue; }
  const UnicodeString& MRUId() const noexcept { return FMRUId; }
  void SetMRUId(const UnicodeString& AValue) { FMRUId = AValue; }
  TZRLFileDialogOptions Options() const noexcept { return FOptions; }
  void SetOptions(TZRLFileDialogOptions AValue) { FOptions = AValue; }
  const UnicodeString& Title() const noexcept { return FTitle; }
  void SetTitle(const UnicodeString& AValue) { FTitle = AValue; }
  const UnicodeString& FileName() const noexcept { return FFileName; }
  void SetFileName(const UnicodeString& AValue) { FFileName = AValue; }
  TZRLStringList* Files() const noexcept { return FFiles.get(); }
  const UnicodeString& InitialDir() const noexcept { return FInitialDir; }
  void SetInitialDir(const UnicodeString& AValue) { FInitialDir = AValue; }

  // InitialDir; else the folder remembered under MRUId; else empty.
  UnicodeString InitialFolder() const;
  // The folder memory: lives for the run of the program only.
  static UnicodeString RememberedFolder(std::u16string_view AMRUId);
  static void ClearFolderMemory();

 protected:
  virtual TOwned<TZRLFileDialogCustomWrapper> CreateWrapper(HWND AParent, bool ASaveDialog);

 private:
  UnicodeString FFileName;
  TOwned<TZRLStringList> FFiles;
  UnicodeString FFilter;
  int32_t FFilterIndex = 1;
  UnicodeString FInitialDir;
  UnicodeString FMRUId;
  TZRLFileDialogOptions FOptions = kDefaultFileDialogOptions;
  UnicodeString FTitle;
};

// ---- Dialogs of the library --------------------------------------------------------------------

// A modal dialog centred on its owner form: Enter applies and closes with OK while CanApply holds,
// Ctrl+Enter does the same from a control that takes Enter itself, Esc cancels.
class TZRLCustomDialog : public TZRLForm {
  ZRL_CLASS(TZRLCustomDialog, TZRLForm)

 public:
  using TZRLForm::TZRLForm;
  void AfterConstruction() override;
  bool IsShortCut(TMessage& AMessage) override;
  virtual bool CanApply() { return true; }
  virtual void DoApply(TObject*) {}

 protected:
  void CMDialogKey(TMessage& AMessage) override;
};

// OK, Cancel and Apply (hidden unless a derived dialog shows it) in a row at the bottom right, and
// a size that follows the content.
class TZRLCustomInputDialog : public TZRLCustomDialog {
  ZRL_CLASS(TZRLCustomInputDialog, TZRLCustomDialog)

 public:
  using TZRLCustomDialog::TZRLCustomDialog;
  void DoApply(TObject* Sender) override;

  TZRLButton* ButtonOK() const noexcept { return FButtonOK; }
  TZRLButton* ButtonCancel() const noexcept { return FButtonCancel; }
  TZRLButton* ButtonApply() const noexcept { return FButtonApply; }
  bool HasChanges() const noexcept { return FHasChanges; }
  void SetHasChanges(bool AValue);
  // Apply while there is something to apply and CanApply holds; OK while CanApply holds.
  void UpdateButtons();

 protected:
  void AfterCreate() override;
  virtual void CreateControls();
  // The dialog's cancel path: the Cancel button, Esc and the window's close button each run it once.
  virtual void DoCancel(TObject*) {}
  virtual void DoModified(TObject*) { SetHasChanges(true); }
  // Lays the content out from R's top; R.Bottom ends at the bottom of the button row.
  virtual void PlaceControls(TRect& R);
  // Sized to the content before the form is placed, so that a centred dialog is centred as shown.
  void CMShowingChanged(TMessage& AMessage) override;
  // A close other than OK that the Cancel button did not start runs DoCancel.
  void DoClose(TCloseAction& AAction) override;
  void DoShow() override;
  void Resize() override;
  void DPIChanged() override;
  // A length at 96 DPI in the form's scale.
  int32_t Scaled(int32_t AValue) const;
  // The client area less the padding of 7 pixels on each side.
  TRect ContentRect() const;

 private:
  void Layout();

  TZRLButton* FButtonApply = nullptr;
  TZRLButton* FButtonCancel = nullptr;
  TZRLButton* FButtonOK = nullptr;
  bool FHasChanges = false;
  // The Cancel button ran DoCancel for the close under way.
  bool FCancelled = false;
  TRect FPrevClientRect;
};

// Labelled editors, one a value, each editor's Tag its index.
class TZRLCustomInputQueryDialog : public TZRLCustomInputDialog {
  ZRL_CLASS(TZRLCustomInputQueryDialog, TZRLCustomInputDialog)

 public:
  using TZRLCustomInputDialog::TZRLCustomInputDialog;
  int32_t Count() const noexcept { return static_cast<int32_t>(FEditors.size()); }
  TWinControl* Editors(int32_t AIndex) const { return FEditors.at(static_cast<size_t>(AIndex)); }
  TZRLLabel* Labels(int32_t AIndex) const { return FLabels.at(static_cast<size_t>(AIndex)); }

 protected:
  void Initialize(int32_t ACount);
  virtual void CreateEditors(int32_t ACount);
  virtual TClass GetEditorClass() = 0;
  virtual void InitializeEditor(TWinControl* AEditor) = 0;
  virtual void PlaceEditors(TRect& R);
  void PlaceControls(TRect& R) override;

 private:
  std::vector<TWinControl*> FEditors;  // owned by the form, as components
  std::vector<TZRLLabel*> FLabels;
};

// The dialog, the index of the value, the editor's text, and whether it may be applied.
using TZRLInputQueryValidateEvent =
    std::function<void(TObject* Sender, int32_t AIndex, const UnicodeString& AValue, bool& AValid)>;

class TZRLInputQueryDialog : public TZRLCustomInputQueryDialog {
  ZRL_CLASS(TZRLInputQueryDialog, TZRLCustomInputQueryDialog)

 public:
  using TZRLCustomInputQueryDialog::TZRLCustomInputQueryDialog;
  bool CanApply() override;

  // True on OK, the values replaced by the edited ones; on Cancel they are left. AOwner may be
  // nullptr. Prompts and values of different lengths raise EInvalidArgument.
  static bool Execute(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AStr,
                      TComponent* AOwner = nullptr, TZRLInputQueryValidateEvent AValidateEvent = nullptr);
  static bool Execute(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AStr, int32_t ASelStart,
                      int32_t ASelLength, TComponent* AOwner = nullptr,
                      TZRLInputQueryValidateEvent AValidateEvent = nullptr);
  static bool Execute(std::u16string_view ACaption, std::u16string_view APrompt, Variant& AValue,
                      TComponent* AOwner = nullptr, TZRLInputQueryValidateEvent AValidateEvent = nullptr);
  static bool Execute(std::u16string_view ACaption, std::span<const UnicodeString> APrompts, std::span<Variant> AValues,
                      TComponent* AOwner = nullptr, TZRLInputQueryValidateEvent AValidateEvent = nullptr);

  // Each value: the editor's mask from the Variant's type, its text, the selection, the prompt.
  void SetValue(int32_t AIndex, std::u16string_view APrompt, const Variant& AValue, int32_t ASelStart,
                int32_t ASelLength);
  Variant GetValue(int32_t AIndex);

 protected:
  TClass GetEditorClass() override;
  void InitializeEditor(TWinControl* AEditor) override;

 private:
  static bool Run(std::u16string_view ACaption, std::span<const UnicodeString> APrompts, std::span<Variant> AValues,
                  std::span<const int32_t> ASelStarts, std::span<const int32_t> ASelLengths, TComponent* AOwner,
                  TZRLInputQueryValidateEvent AValidateEvent);
  void EditorChanged(TObject* Sender);

  TZRLInputQueryValidateEvent FOnValidate;
};

// ---- Languages ---------------------------------------------------------------------------------

// One language a first start offers: its name, the index of its icon in the list's images (-1
// when the icon could not be added), its language identifier and the index of its file.
struct TZRLLanguageItem {
  UnicodeString Text;
  int32_t ImageIndex = -1;
  int32_t Data = 0;
  int32_t Tag = 0;
};

// The languages of the language dialog, sorted by name ignoring case (an equal name after the ones
// there), each icon added to a 16 x 16 image list.
class TZRLLanguageList : public TObject {
  ZRL_CLASS(TZRLLanguageList, TObject)

 public:
  // Calls AProc once per language file with its index, after loading the file into AInfo.
  using TEnumLanguagesProc = std::function<void(TZRLIniFile* AInfo, const std::function<void(int32_t)>& AProc)>;

  explicit TZRLLanguageList(TCustomImageList* AImages) : FImages(AImages) {}
  const std::vector<TZRLLanguageItem>& Items() const noexcept { return FItems; }
  int32_t ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int32_t AValue) { FItemIndex = AValue; }

  void Populate(const TEnumLanguagesProc& AEnumLanguages);
  void Insert(TZRLLanguageItem AItem);
  // The item of the user's interface language; else English (0x409); else the first.
  void SelectDefaultLanguage(int32_t AUserLanguage);

 private:
  TCustomImageList* FImages;
  std::vector<TZRLLanguageItem> FItems;
  int32_t FItemIndex = -1;
};

// The first-start choice of the interface language: an image combo box of the languages (each
// with its icon) and OK; the window closes only through OK. Derived dialogs say where the
// languages come from.
class TZRLCustomLanguageDialog : public TZRLForm {
  ZRL_CLASS(TZRLCustomLanguageDialog, TZRLForm)

 public:
  TZRLCustomLanguageDialog(TComponent* AOwner, HWND AOwnerHandle);
  ~TZRLCustomLanguageDialog() override;
  // The inherited step, then the languages are read and the default one chosen.
  void AfterConstruction() override;

  TZRLImageComboBox* Editor() const noexcept { return FEditor; }
  TZRLImageList* Images() const noexcept { return FImages; }
  TZRLButton* ButtonOK() const noexcept { return FButtonOK; }
  // The chosen language's file index (the item's Tag); -1 when none is chosen.
  int32_t SelectedFileIndex() const;

 protected:
  void AfterCreate() override;
  void CMDialogKey(TMessage& AMessage) override;
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;
  // Calls AProc with an index for every language file, after loading that file into ALangInfo.
  virtual void EnumLanguages(TZRLIniFile* ALangInfo, const std::function<void(int32_t)>& AProc) = 0;
  // The item of the user's interface language, else English, else the first.
  virtual void SelectDefaultLanguage();

 private:
  void Populate();

  TZRLImageComboBox* FEditor = nullptr;
  TZRLImageList* FImages = nullptr;
  TZRLButton* FButtonOK = nullptr;
  TOwned<TZRLLanguageList> FList;
};

// The language dialog over the language folder's "*.lng" files.
class TZRLLanguageDialog : public TZRLCustomLanguageDialog {
  ZRL_CLASS(TZRLLanguageDialog, TZRLCustomLanguageDialog)

 public:
  TZRLLanguageDialog(TComponent* AOwner, HWND AOwnerHandle);
  ~TZRLLanguageDialog() override;

  // Shows the dialog modally over AParentWnd and loads the chosen language into the program's
  // language file; nothing is loaded when there is no language to choose.
  static void Execute(HWND AParentWnd);

  TZRLStringList* LangFiles() const noexcept { return FLangFiles.get(); }

 protected:
  void EnumLanguages(TZRLIniFile* ALangInfo, const std::function<void(int32_t)>& AProc) override;

 private:
  TOwned<TZRLStringList> FLangFiles;
};

// The library's start and end for this unit: the texts to English, the exception handler.
void InitializeDialogs();
void FinalizeDialogs();
