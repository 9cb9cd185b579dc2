/*
 * Shows the modal dialogs of the program: message boxes, the exception box, file choosing, input
 * queries and the language choice, with the texts and unit state they share. A message box turns
 * its flags into buttons, picture and caption, then runs a form that reads them back from the
 * dialog object. A file dialog copies its settings into a request for the installed chooser and
 * takes the results over on success. The input dialogs build their controls first and lay them out
 * when shown, with validation deciding which buttons are enabled. InitializeDialogs has to run
 * before any of this is used, as it fills the texts and installs the chooser; FinalizeDialogs
 * undoes it.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "Platform/Controls/ImageList.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/UILanguage.h"
#include "Platform/Graphics/Icon.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileNames.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

ZRL_IMPLEMENT_ENUM(TZRLFileDialogOption, u"ofOverwritePrompt", u"ofHideReadOnly", u"ofNoChangeDir", u"ofNoValidate",
                   u"ofAllowMultiSelect", u"ofPathMustExist", u"ofFileMustExist", u"ofCreatePrompt", u"ofShareAware",
                   u"ofNoReadOnlyReturn", u"ofNoTestFileCreate", u"ofNoNetworkButton", u"ofNoDereferenceLinks",
                   u"ofEnableIncludeNotify", u"ofEnableSizing", u"ofDontAddToRecent", u"ofForceShowHidden",
                   u"ofAutoExtension")
ZRL_IMPLEMENT_CLASS(TZRLMessageTaskDialog)
ZRL_IMPLEMENT_CLASS(TZRLFileDialogCustomWrapper)
ZRL_IMPLEMENT_CLASS(TZRLFileDialogChooserWrapper)
ZRL_IMPLEMENT_CLASS(TZRLFileDialog)
ZRL_IMPLEMENT_CLASS(TZRLCustomDialog)
ZRL_IMPLEMENT_CLASS(TZRLCustomInputDialog)
ZRL_IMPLEMENT_CLASS(TZRLCustomInputQueryDialog)
ZRL_IMPLEMENT_CLASS(TZRLInputQueryDialog)
ZRL_IMPLEMENT_CLASS(TZRLLanguageList)
ZRL_IMPLEMENT_CLASS(TZRLCustomLanguageDialog)
ZRL_IMPLEMENT_CLASS(TZRLLanguageDialog)

namespace {

// The section of the language file in which all texts of this unit are looked up.
constexpr std::u16string_view kSection = u"CommonDialogs";

// Indexed by TZRLMessageButton, in step with kButtonResults. The order is also that of the parts
// of the "BS" value in a language file, so moving an entry would shift the translated captions.
constexpr std::array<const char16_t*, kMessageButtonCount> kButtonCaptions{
    u"&Yes",    u"&No",  u"OK",         u"Cancel",      u"&Abort", u"&Retry",
    u"&Ignore", u"&All", u"N&o to All", u"Yes to &All", u"&Help",  u"&Close"};
// The results in the order of kButtonCaptions: position 2 is "OK" and IDOK. The three "All"
// buttons take 12, 13 and 14, above the system's own button IDs, and "Help" takes -1.
constexpr std::array<int32_t, kMessageButtonCount> kButtonResults{IDYES,    IDNO, IDOK, IDCANCEL, IDABORT, IDRETRY,
                                                                  IDIGNORE, 12,   13,   14,       -1,      IDCLOSE};
constexpr std::array<const char16_t*, 5> kMessageBoxCaptions{u"Warning", u"Error", u"Information", u"Confirm", u""};
// The warning mask must stay first: MB_ICONWARNING is 0x30 and contains the bits of both
// MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so either of those tested earlier would claim a
// warning. The closing 0 matches whatever flags are left. Captions, masks and icons share one
// index.
constexpr std::array<int32_t, 5> kTypeMasks{MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
constexpr std::array<TZRLMessageIcon, 5> kTypeIcons{zmiWarning, zmiError, zmiInformation, zmiQuestion, zmiNone};

// The texts in use at the moment, either built in or translated. They are empty until
// ResetLocalization has filled them.
struct TDialogTexts {
  UnicodeString Apply, BrowseFolder, IncludeSubFolders, NewFolder;
  std::array<UnicodeString, kMessageButtonCount> Buttons;
  std::array<UnicodeString, 5> Captions;
};

// A function's static is created at the first call, so the texts can be reached whatever the order
// in which the program's other globals are set up.
TDialogTexts& Texts() {
  static TDialogTexts texts;
  return texts;
}

// Replaces each text by its non-empty part of the "|"-separated value of AKey.
template <size_t N>
void ApplyParts(std::u16string_view AKey, std::array<UnicodeString, N>& ATexts) {
  // The lookup is made once and falls back to an empty value. With "Ja||Gut" texts 0 and 2 are
  // replaced, while text 1 and those after 2 keep what they had.
  const UnicodeString value = zrLocalizedString(kSection, AKey, u"");
  for (size_t i = 0; i < N; ++i)
    if (UnicodeString part = zrMessagePart(value, static_cast<int32_t>(i)); !part.empty()) ATexts[i] = std::move(part);
}

// The unit's state between its start and its end.
struct TDialogsState {
  TOwned<TZRLStringList> FolderMemory;  // MRUId=folder lines, for this run of the program only
  TZRLFileChooser Chooser;
  bool ExceptionHandlerRegistered = false;
};

// Created at the first call, like Texts(), and shared by the file dialogs and the exception hook.
TDialogsState& DialogsState() {
  static TDialogsState state;
  return state;
}

// The list is made on demand, so a call after FinalizeDialogs has freed it gets a new empty list
// instead of a null pointer.
TZRLStringList* FolderMemory() {
  TOwned<TZRLStringList>& memory = DialogsState().FolderMemory;
  if (!memory) memory = MakeOwned<TZRLStringList>();
  return memory.get();
}

}  // namespace

// AButton indexes the table directly and must be one of the declared buttons.
int32_t zrMessageButtonResult(TZRLMessageButton AButton) noexcept { return kButtonResults[AButton]; }

// The first mask whose bits are all set decides. For 0x24 (yes/no with a question) the masks 0x30,
// 0x10 and 0x40 fail and 0x20 matches at index 3, the question type.
TZRLMessageType zrMessageType(int32_t AFlags) noexcept {
  for (size_t i = 0; i < kTypeMasks.size(); ++i)
    if ((AFlags & kTypeMasks[i]) == kTypeMasks[i]) return static_cast<TZRLMessageType>(i);
  return zmtNone;
}

// ---- TZRLDialogsStrs ---------------------------------------------------------------------------

const UnicodeString& TZRLDialogsStrs::ApplyCaption() { return Texts().Apply; }
const UnicodeString& TZRLDialogsStrs::BrowseFolderCaption() { return Texts().BrowseFolder; }
const UnicodeString& TZRLDialogsStrs::IncludeSubFolders() { return Texts().IncludeSubFolders; }
const UnicodeString& TZRLDialogsStrs::NewFolderCaption() { return Texts().NewFolder; }
const UnicodeString& TZRLDialogsStrs::ButtonCaption(TZRLMessageButton AButton) { return Texts().Buttons.at(AButton); }
const UnicodeString& TZRLDialogsStrs::MessageBoxCaption(TZRLMessageType AType) { return Texts().Captions.at(AType); }

// Puts the built-in English texts back, the file size units included. The captions given out by
// the accessors are references into the same storage, so they change with it.
void TZRLDialogsStrs::ResetLocalization() {
  TDialogTexts& texts = Texts();
  texts.Apply = u"Apply";
  texts.BrowseFolder = u"Browse Folder";
  texts.NewFolder = u"New folder";
  texts.IncludeSubFolders = u"Include sub-folders";
  for (size_t i = 0; i < kButtonCaptions.size(); ++i) texts.Buttons[i] = kButtonCaptions[i];
  for (size_t i = 0; i < kMessageBoxCaptions.size(); ++i) texts.Captions[i] = kMessageBoxCaptions[i];
  TZRLFileSizeUnits::Current() = TZRLFileSizeUnits();
}

// Starting from the built-in texts keeps the previous language from showing through where the new
// one lacks a key: each single text is passed as the default of its own lookup.
void TZRLDialogsStrs::ApplyLocalization() {
  ResetLocalization();
  TDialogTexts& texts = Texts();
  texts.BrowseFolder = zrLocalizedString(kSection, u"L1", texts.BrowseFolder);
  texts.IncludeSubFolders = zrLocalizedString(kSection, u"L2", texts.IncludeSubFolders);
  texts.NewFolder = zrLocalizedString(kSection, u"B3", texts.NewFolder);
  texts.Apply = zrLocalizedString(kSection, u"B4", texts.Apply);
  ApplyParts(u"BS", texts.Buttons);
  ApplyParts(u"MsgBoxCaptions", texts.Captions);
  TZRLFileSizeUnits& units = TZRLFileSizeUnits::Current();
  // ApplyParts works on an array, so the four units are copied into one in the order of the
  // "SizePrefixes" parts and written back afterwards.
  std::array<UnicodeString, 4> sizes{units.Bytes, units.Kilobytes, units.Megabytes, units.Gigabytes};
  ApplyParts(u"SizePrefixes", sizes);
  units.Bytes = sizes[0];
  units.Kilobytes = sizes[1];
  units.Megabytes = sizes[2];
  units.Gigabytes = sizes[3];
}

// ---- The message box ---------------------------------------------------------------------------

TZRLMessageTaskDialog::TZRLMessageTaskDialog(std::u16string_view AMessage, std::u16string_view ACaption,
                                             int32_t AFlags) {
  const TZRLMessageType type = zrMessageType(AFlags);
  FMainIcon = kTypeIcons[type];
  // An empty caption is replaced by the one of the message's type. For a box without an icon the
  // built-in type caption is empty too.
  FCaption = !ACaption.empty() ? UnicodeString(ACaption) : TZRLDialogsStrs::MessageBoxCaption(type);
  FText = UnicodeString(AMessage);

  std::vector<TZRLMessageButton> buttons;
  // The button sets are numbers in the low bits, not separate flags, so those with several bits
  // must be tested before the bits they contain. 5 (retry/cancel) has bit 4 set and would pass as
  // yes/no; 3 (yes/no/cancel) has bit 2 set and would pass as abort/retry/ignore.
  if ((AFlags & 5) == 5)
    buttons = {zmbRetry, zmbCancel};
  else if ((AFlags & 4) != 0)
    buttons = {zmbYes, zmbNo};
  else if ((AFlags & 3) == 3)
    buttons = {zmbYes, zmbNo, zmbCancel};
  else if ((AFlags & 2) != 0)
    buttons = {zmbAbort, zmbRetry, zmbIgnore};
  else if ((AFlags & 1) != 0)
    buttons = {zmbOK, zmbCancel};
  else
    buttons = {zmbOK};

  // The default: from the last position that may be one down to the second, the first whose mask
  // shares a bit with the flags; else the first button.
  constexpr std::array<int32_t, 4> defaultMasks{0, MB_DEFBUTTON2, MB_DEFBUTTON3, 0x300};
  const int32_t n = static_cast<int32_t>(buttons.size());
  int32_t defaultIndex = 0;
  // For yes/no/cancel with MB_DEFBUTTON2 (0x100), position 2 is tried first and 0x200 shares no
  // bit; position 1 matches, so "No" is the default. For a lone OK the loop does not run and index
  // 0 stays.
  for (int32_t i = std::min(n, 4) - 1; i >= 1; --i)
    if ((AFlags & defaultMasks[static_cast<size_t>(i)]) != 0) {
      defaultIndex = i;
      break;
    }
  for (int32_t i = 0; i < n; ++i) {
    const TZRLMessageButton button = buttons[static_cast<size_t>(i)];
    FButtons.push_back({TZRLDialogsStrs::ButtonCaption(button), zrMessageButtonResult(button), i == defaultIndex});
  }
}

// Cancel wins wherever it stands, and a lone OK can be escaped as OK. The result 0 means that
// there is no escape: a yes/no box has to be answered with one of its buttons.
int32_t TZRLMessageTaskDialog::EscapeResult() const noexcept {
  for (const TZRLMessageTaskButton& button : FButtons)
    if (button.ModalResult == IDCANCEL) return IDCANCEL;
  if (FButtons.size() == 1 && FButtons.front().ModalResult == IDOK) return IDOK;
  return 0;
}

// The form keeps a plain pointer to this object and is destroyed before the method returns, so the
// dialog outlives it. The return value is true for whatever button was pressed; the answer itself
// is in FModalResult.
bool TZRLMessageTaskDialog::Execute(HWND AParentWnd) {
  TOwned<TZRLMessageForm> form = TZRLForm::CreateDialog<TZRLMessageForm>(AParentWnd, this);
  FModalResult = form->ShowModal();
  return true;
}

int32_t zrMessageBox(HWND AParentWnd, std::u16string_view AMessage, std::u16string_view ACaption, int32_t AFlags) {
  TApplication* app = Application();
  HWND parent = AParentWnd;
  // Without a parent the main form is used, but only when its window already exists.
  if (!parent && app && app->MainForm() && app->MainForm()->HandleAllocated()) parent = app->MainForm()->Handle();
  // The guard stands before ModalStarted so that ModalFinished is called even if something below
  // throws. The dialog is declared after it and is therefore destroyed before ModalFinished runs.
  TScopeExit finished([app] {
    if (app) app->ModalFinished();
  });
  if (app) app->ModalStarted();
  // Our own form stands in for the system's task dialog on every system.
  TOwned<TZRLMessageTaskDialog> dialog = MakeOwned<TZRLMessageTaskDialog>(AMessage, ACaption, AFlags);
  return dialog->Execute(parent) ? dialog->ModalResult() : 0;
}

// Exceptions from outside the platform's own hierarchy carry only what(), which is read as UTF-8.
// For the others the innermost message is preferred as the actual cause, and an empty one falls
// back to the outer message.
UnicodeString TZRLExceptionMessageDialog::MessageOf(const std::exception& E) {
  const Exception* error = AsException(E);
  if (!error) return UTF8ToString(E.what());
  // The innermost exception's message, when there is one and it says something.
  if (error->InnerException())
    if (UnicodeString innermost = InnermostExceptionMessage(error->InnerException()); !innermost.empty())
      return innermost;
  return error->Message();
}

void TZRLExceptionMessageDialog::Register() {
  // The application and the parent are looked up when an exception is shown, not when the hook is
  // set, so the box appears over the form active at that time. With neither an active nor a main
  // form window the parent stays null.
  TApplication::SetDefaultShowExceptionHook([](const std::exception& E) {
    TApplication* app = Application();
    HWND parent = nullptr;
    if (app && app->Screen() && app->Screen()->ActiveCustomForm() &&
        app->Screen()->ActiveCustomForm()->HandleAllocated())
      parent = app->Screen()->ActiveCustomForm()->Handle();
    else if (app && app->MainForm() && app->MainForm()->HandleAllocated())
      parent = app->MainForm()->Handle();
    zrMessageBox(parent, MessageOf(E), app ? app->Title() : UnicodeString(), MB_ICONERROR);
  });
  DialogsState().ExceptionHandlerRegistered = true;
}

// The flag limits the reset to a hook set by Register, so a call without registration, or a second
// call, leaves the application's hook alone.
void TZRLExceptionMessageDialog::Unregister() {
  if (!DialogsState().ExceptionHandlerRegistered) return;
  TApplication::SetDefaultShowExceptionHook(nullptr);
  DialogsState().ExceptionHandlerRegistered = false;
}

// ---- The file dialog ---------------------------------------------------------------------------

TZRLFileDialogCustomWrapper::TZRLFileDialogCustomWrapper(HWND AParent, TZRLFileDialog* ADialog, bool ASaveDialog)
    : FDialog(ADialog), FSaveDialog(ASaveDialog), FParent(AParent) {
  // The dialog's settings are copied into FRequest here, so changes made to the dialog after this
  // no longer reach the chooser. Default extensions are worked out for saving only.
  if (ASaveDialog) FDefaultExts = zrDefaultExtensions(ADialog->Filter());
  FRequest.Owner = AParent;
  FRequest.SaveDialog = ASaveDialog;
  FRequest.Title = ADialog->Title();
  FRequest.Filter = ADialog->Filter();
  FRequest.FilterIndex = ADialog->FilterIndex();
  FRequest.DefaultExts = FDefaultExts;
  FRequest.Options = ADialog->Options();
  FRequest.InitialDir = ADialog->InitialFolder();
  // The name is proposed without its folder, which is where the chooser starts when nothing else
  // says where.
  const UnicodeString& name = ADialog->FileName();
  // The folder is cut off by its length, which relies on zrFileDialogFolderOf returning the
  // leading part of the name unchanged. It becomes the start folder only if InitialFolder gave
  // none, so an explicit or remembered folder goes first.
  const UnicodeString folder = zrFileDialogFolderOf(name);
  FRequest.FileName = name.substr(folder.size());
  if (FRequest.InitialDir.empty()) FRequest.InitialDir = folder;
}

// Replaces the chooser for all file dialogs. After an empty one is set, running a file dialog
// throws ENotSupportedException.
void zrSetFileChooser(TZRLFileChooser AChooser) { DialogsState().Chooser = std::move(AChooser); }

bool TZRLFileDialogChooserWrapper::Execute() {
  // The chooser is held by reference, so it must not be replaced while its call is running.
  const TZRLFileChooser& chooser = DialogsState().Chooser;
  if (!chooser) throw ENotSupportedException(u"No file chooser is installed");
  std::vector<UnicodeString> files;
  // The chooser works on a local list and a local filter index, and the dialog gets them only
  // after it returned true. A cancelled choice therefore writes nothing here.
  int32_t filterIndex = FRequest.FilterIndex;
  if (!chooser(FRequest, files, filterIndex)) return false;
  for (const UnicodeString& file : files) FDialog->Files()->Add(file);
  FDialog->SetFilterIndex(filterIndex);
  return true;
}

TZRLFileDialog::TZRLFileDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(MakeOwned<TZRLStringList>()) {}

TZRLFileDialog::~TZRLFileDialog() = default;

void TZRLFileDialog::PublishProperties(TClassPublisher<TZRLFileDialog>& P) {
  using C = TZRLFileDialog;
  P.Property(u"Filter", &C::Filter, &C::SetFilter);
  P.Property(u"FilterIndex", &C::FilterIndex, &C::SetFilterIndex).Default(1);
  P.Property(u"MRUId", &C::MRUId, &C::SetMRUId);
  P.Property(u"Options", &C::Options, &C::SetOptions).Default(kDefaultFileDialogOptions);
  P.Property(u"Title", &C::Title, &C::SetTitle);
}

// An ID that has nothing stored gives an empty folder, not an error.
UnicodeString TZRLFileDialog::RememberedFolder(std::u16string_view AMRUId) {
  TZRLStringList* memory = FolderMemory();
  const int32_t index = memory->IndexOfName(AMRUId);
  return index < 0 ? UnicodeString() : memory->GetValue(index);
}

void TZRLFileDialog::ClearFolderMemory() { FolderMemory()->Clear(); }

// A folder set explicitly goes before the remembered one. An empty result is meaningful: it lets
// the wrapper fall back to the folder of the proposed file name.
UnicodeString TZRLFileDialog::InitialFolder() const {
  if (!FInitialDir.empty()) return FInitialDir;
  if (!FMRUId.empty()) return RememberedFolder(FMRUId);
  return {};
}

TOwned<TZRLFileDialogCustomWrapper> TZRLFileDialog::CreateWrapper(HWND AParent, bool ASaveDialog) {
  return MakeOwned<TZRLFileDialogChooserWrapper>(AParent, this, ASaveDialog);
}

bool TZRLFileDialog::Execute(bool ASaveDialog, HWND AOwner) {
  // The current directory belongs to the whole process and a chooser may change it, so it is noted
  // before the run and put back by the guard on success, cancel and exception alike.
  const UnicodeString currentDir = zrGetCurrentDir();
  TApplication* app = Application();
  TScopeExit restore([&] {
    if (app) app->ModalFinished();
    if (!currentDir.empty()) zrSetCurrentDir(currentDir);
  });
  if (app) app->ModalStarted();
  HWND owner = AOwner;
  if (!owner && app) owner = app->Handle();
  TOwned<TZRLFileDialogCustomWrapper> wrapper = CreateWrapper(owner, ASaveDialog);
  // Files and FilterIndex take the run's results only when it succeeds.
  const int32_t filterIndex = FFilterIndex;
  // The wrapper appends to the list, so names from an earlier run have to go first. After a cancel
  // or an exception the list is left empty and the filter index gets its old value back, while
  // FFileName keeps its former value.
  FFiles->Clear();
  bool result = false;
  try {
    result = wrapper->Execute();
  } catch (...) {
    FFiles->Clear();
    FFilterIndex = filterIndex;
    throw;
  }
  if (!result) {
    FFiles->Clear();
    FFilterIndex = filterIndex;
    return false;
  }
  // The first file stands for the choice. A run that succeeds without files leaves the name empty,
  // and the two steps below are then skipped.
  FFileName = FFiles->Count() > 0 ? FFiles->GetString(0) : UnicodeString();
  // Runs after the chooser has returned because the extension depends on the filter the user
  // picked there. The name and the first list entry are changed together so that they stay equal;
  // a non-empty name guarantees that the entry exists.
  if (ASaveDialog && FOptions.Contains(ofAutoExtension) && !FFileName.empty()) {
    FFileName = zrApplyAutoExtension(FFileName, FFilter, FFilterIndex);
    FFiles->SetString(0, FFileName);
  }
  // Stored under the dialog's ID, the folder is where the next dialog with the same ID starts,
  // unless that one has an explicit folder.
  if (!FMRUId.empty() && !FFileName.empty()) FolderMemory()->SetValueFromName(FMRUId, zrFileDialogFolderOf(FFileName));
  return true;
}

// ---- TZRLCustomDialog --------------------------------------------------------------------------

void TZRLCustomDialog::AfterConstruction() {
  TZRLForm::AfterConstruction();
  SetPosition(poOwnerFormCenter);
}

bool TZRLCustomDialog::IsShortCut(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  const bool plain = !shift.Contains(ssAlt) && !shift.Contains(ssShift);
  // Ahead of the focused control, which may take Enter itself.
  if (AMessage.WParam == VK_RETURN && plain && shift.Contains(ssCtrl) && CanApply()) {
    DoApply(nullptr);
    SetModalResult(mrOk);
    return true;
  }
  if (AMessage.WParam == VK_ESCAPE && plain && !shift.Contains(ssCtrl)) {
    SetModalResult(mrCancel);
    return true;
  }
  return TZRLForm::IsShortCut(AMessage);
}

// Reached for keys that IsShortCut did not take. Enter counts as handled even when CanApply
// refuses, so the dialog stays open and the base class does not act on the key.
void TZRLCustomDialog::CMDialogKey(TMessage& AMessage) {
  if (AMessage.WParam == VK_RETURN) {
    if (CanApply()) {
      DoApply(nullptr);
      SetModalResult(mrOk);
    }
    AMessage.Result = 1;
    return;
  }
  if (AMessage.WParam == VK_ESCAPE) {
    SetModalResult(mrCancel);
    AMessage.Result = 1;
    return;
  }
  TZRLForm::CMDialogKey(AMessage);
}

// ---- TZRLCustomInputDialog ---------------------------------------------------------------------

namespace {

// The sizes are unscaled and go through Scaled before use, so they follow the form's scale factor.
constexpr int32_t kInputClientWidth = 335;
constexpr int32_t kInputPadding = 7;
constexpr int32_t kInputButtonWidth = 96;
constexpr int32_t kInputButtonHeight = 25;
constexpr int32_t kInputButtonSpacing = 6;

}  // namespace

int32_t TZRLCustomInputDialog::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

void TZRLCustomInputDialog::AfterCreate() {
  TZRLCustomDialog::AfterCreate();
  SetBorderStyle(bsDialog);
  SetDoubleBuffered(true);
  SetClientWidth(Scaled(kInputClientWidth));
  CreateControls();
}

void TZRLCustomInputDialog::CreateControls() {
  const auto make = [this](TZRLButton*& AButton, const UnicodeString& ACaption) {
    zrCreateControl(AButton, TZRLButton::StaticClass(), this, TRect(), alNone, TAnchors{akLeft, akTop});
    AButton->SetCaption(ACaption);
  };
  make(FButtonOK, TZRLDialogsStrs::ButtonCaption(zmbOK));
  FButtonOK->OnClick = TNotifyEvent::FromCallable([this](TObject* Sender) { DoApply(Sender); });
  FButtonOK->SetDefault(true);
  FButtonOK->SetModalResult(mrOk);
  make(FButtonCancel, TZRLDialogsStrs::ButtonCaption(zmbCancel));
  // FCancelled records that DoCancel has already run for this click, so that DoClose does not call
  // it a second time.
  FButtonCancel->OnClick = TNotifyEvent::FromCallable([this](TObject* Sender) {
    DoCancel(Sender);
    FCancelled = true;
  });
  FButtonCancel->SetModalResult(mrCancel);
  FButtonCancel->SetCursor(crHandPoint);
  make(FButtonApply, TZRLDialogsStrs::ApplyCaption());
  FButtonApply->SetCursor(crHandPoint);
  FButtonApply->OnClick = TNotifyEvent::FromCallable([this](TObject* Sender) { DoApply(Sender); });
  // Apply stays hidden unless something else shows it. PlaceControls leaves no gap for a hidden
  // button.
  FButtonApply->SetVisible(false);
}

// Esc and the window's close end the dialog without a click on Cancel, so DoCancel is made up for
// here. A refused close (caNone) leaves everything as it is, and the flag is cleared for the next
// time the dialog is shown.
void TZRLCustomInputDialog::DoClose(TCloseAction& AAction) {
  TZRLCustomDialog::DoClose(AAction);
  if (AAction == caNone) return;
  if (ModalResult() != mrOk && !FCancelled) DoCancel(nullptr);
  FCancelled = false;
}

// Once the values are applied there are no open changes, and clearing the flag greys the Apply
// button through UpdateButtons.
void TZRLCustomInputDialog::DoApply(TObject* Sender) {
  TZRLCustomDialog::DoApply(Sender);
  SetHasChanges(false);
}

// The buttons are refreshed only when the flag flips. Code that changes validity without changing
// the flag has to call UpdateButtons itself.
void TZRLCustomInputDialog::SetHasChanges(bool AValue) {
  if (FHasChanges == AValue) return;
  FHasChanges = AValue;
  UpdateButtons();
}

void TZRLCustomInputDialog::UpdateButtons() {
  // OK is the first button made, and its pointer serves here and in Resize as the sign that the
  // controls exist, since both can be called before that.
  if (!FButtonOK) return;
  const bool canApply = CanApply();
  FButtonApply->SetEnabled(canApply && FHasChanges);
  FButtonOK->SetEnabled(canApply);
}

// Takes the free area in R, puts the buttons along its top from right to left and returns their
// lower edge in R.Bottom. Unscaled, a client width of 335 gives R.Right 328: Cancel spans 232 to
// 328 and, one step of 102 further left, OK spans 130 to 226. A visible Apply takes the rightmost
// place and moves both one step on.
void TZRLCustomInputDialog::PlaceControls(TRect& R) {
  const int32_t top = R.Top;
  const int32_t bottom = top + Scaled(kInputButtonHeight);
  TRect place(R.Right - Scaled(kInputButtonWidth), top, R.Right, bottom);
  for (TZRLButton* button : {FButtonApply, FButtonCancel}) {
    if (!button->Visible()) continue;
    button->SetBoundsRect(place);
    const int32_t step = Scaled(kInputButtonSpacing) + Scaled(kInputButtonWidth);
    place.Left -= step;
    place.Right -= step;
  }
  FButtonOK->SetBoundsRect(place);
  R.Bottom = bottom;
}

TRect TZRLCustomInputDialog::ContentRect() const {
  const int32_t padding = Scaled(kInputPadding);
  TRect r = ClientRect();
  r.Left += padding;
  r.Top += padding;
  r.Right -= padding;
  r.Bottom -= padding;
  return r;
}

// The height follows from the content: PlaceControls reports the lower edge and the padding is
// added below it. With buttons only, unscaled, that is 7 + 25 + 7 = 39. The final rectangle is
// noted so that a later Resize to the same size has nothing to do.
void TZRLCustomInputDialog::Layout() {
  TRect r = ContentRect();
  PlaceControls(r);
  const int32_t padding = Scaled(kInputPadding);
  SetClientHeight(padding + r.Bottom);
  SetClientWidth(padding + r.Right);
  FPrevClientRect = ContentRect();
}

void TZRLCustomInputDialog::CMShowingChanged(TMessage& AMessage) {
  if (Showing() && FButtonOK) Layout();
  TZRLCustomDialog::CMShowingChanged(AMessage);
}

// Values and validation may have been set since the controls were made, so both the layout and the
// button states are brought up to date before the user sees them.
void TZRLCustomInputDialog::DoShow() {
  TZRLCustomDialog::DoShow();
  Layout();
  UpdateButtons();
}

// Places the controls in the size the form was given, without setting the client size as Layout
// does. An unchanged content rectangle is skipped.
void TZRLCustomInputDialog::Resize() {
  TZRLCustomDialog::Resize();
  if (!FButtonOK) return;
  TRect r = ContentRect();
  if (r == FPrevClientRect) return;
  FPrevClientRect = r;
  PlaceControls(r);
}

void TZRLCustomInputDialog::DPIChanged() {
  // Button sizes and gaps depend on the scale, so the remembered rectangle is emptied to make
  // Resize place the controls again even if the client area kept its size.
  FPrevClientRect = TRect();
  TZRLCustomDialog::DPIChanged();
  Resize();
}

// ---- TZRLCustomInputQueryDialog ----------------------------------------------------------------

void TZRLCustomInputQueryDialog::Initialize(int32_t ACount) {
  CreateEditors(ACount);
  if (!FEditors.empty()) SetActiveControl(FEditors.front());
}

void TZRLCustomInputQueryDialog::CreateEditors(int32_t ACount) {
  for (int32_t i = 0; i < ACount; ++i) {
    TZRLLabel* label = nullptr;
    zrCreateControl(label, TZRLLabel::StaticClass(), this, TRect(), alCustom, TAnchors{akLeft, akTop});
    label->SetAutoSize(false);
    label->Style()->SetWordWrap(true);
    TWinControl* editor = nullptr;
    zrCreateControl(editor, GetEditorClass(), this, TRect(), alCustom, TAnchors{akLeft, akTop});
    // The editor is not yet in FEditors and has no tag at this point, so an InitializeEditor must
    // work with the pointer it is given. The tag set next is the index that the validation event
    // receives; labels and editors are added in pairs and share that index.
    InitializeEditor(editor);
    editor->SetTag(i);
    FLabels.push_back(label);
    FEditors.push_back(editor);
  }
  // The buttons come after the editors in the tab order.
  if (ButtonOK()) {
    // With two editors at 0 and 1, OK becomes 2, Cancel 3 and Apply 4.
    ButtonOK()->SetTabOrder(ACount);
    ButtonCancel()->SetTabOrder(ACount + 1);
    ButtonApply()->SetTabOrder(ACount + 2);
  }
}

// Moves R.Top down past each pair and leaves it where the next control may start. Unscaled, a
// label 15 high over an editor 21 high takes 15 + 2 + 21 + 5 = 43.
void TZRLCustomInputQueryDialog::PlaceEditors(TRect& R) {
  for (size_t i = 0; i < FEditors.size(); ++i) {
    // The label as high as its text wrapped to the width; the editor keeps its height.
    TSize text;
    FLabels[i]->CalculateTextSize(R.Width(), text);
    FLabels[i]->SetBounds(R.Left, R.Top, R.Width(), text.cy);
    R.Top += text.cy + Scaled(2);
    FEditors[i]->SetBounds(R.Left, R.Top, R.Width(), FEditors[i]->Height());
    R.Top += FEditors[i]->Height() + Scaled(5);
  }
}

void TZRLCustomInputQueryDialog::PlaceControls(TRect& R) {
  PlaceEditors(R);
  // The last editor already left a gap of 5 below it, so only the difference is added to have 10
  // above the buttons.
  R.Top += Scaled(10) - Scaled(5);
  TZRLCustomInputDialog::PlaceControls(R);
}

// ---- TZRLInputQueryDialog ----------------------------------------------------------------------

TClass TZRLInputQueryDialog::GetEditorClass() { return TZRLEdit::StaticClass(); }

void TZRLInputQueryDialog::InitializeEditor(TWinControl* AEditor) {
  // Only text editors report their changes this way. Another editor class needs its own
  // InitializeEditor to keep the buttons current.
  if (auto* edit = Cast<TZRLCustomTextEdit>(AEditor))
    edit->OnChange = TNotifyEvent::FromCallable([this](TObject* Sender) { EditorChanged(Sender); });
}

void TZRLInputQueryDialog::EditorChanged(TObject* Sender) {
  DoModified(Sender);
  // An edit can change validity while the changed flag stays set, in which case SetHasChanges
  // would not refresh the buttons.
  UpdateButtons();
}

// The editors are checked in order up to the first invalid one. The flag is true whenever the
// handler is called, so a handler that leaves it alone accepts the value, and without a handler
// everything is valid.
bool TZRLInputQueryDialog::CanApply() {
  bool valid = true;
  for (int32_t i = 0; i < Count() && valid; ++i)
    if (FOnValidate) FOnValidate(this, Editors(i)->Tag(), Editors(i)->Text(), valid);
  return valid;
}

void TZRLInputQueryDialog::SetValue(int32_t AIndex, std::u16string_view APrompt, const Variant& AValue,
                                    int32_t ASelStart, int32_t ASelLength) {
  auto* edit = Cast<TZRLCustomTextEdit>(Editors(AIndex));
  if (edit) {
    // The variant's type picks the input mask, with anything neither float nor ordinal edited as
    // text. The selection is set last because it refers to the text just assigned.
    edit->SetInputMask(AValue.IsFloat() ? eimFloat : AValue.IsOrdinal() ? eimInteger : eimText);
    edit->SetText(VarToStr(AValue));
    edit->SetSelStart(ASelStart);
    edit->SetSelLength(ASelLength);
  }
  Labels(AIndex)->SetCaption(UnicodeString(APrompt));
  UpdateButtons();
}

// A text editor returns its own Value(), any other editor its plain text.
Variant TZRLInputQueryDialog::GetValue(int32_t AIndex) {
  auto* edit = Cast<TZRLCustomTextEdit>(Editors(AIndex));
  return edit ? edit->Value() : Variant(Editors(AIndex)->Text());
}

bool TZRLInputQueryDialog::Run(std::u16string_view ACaption, std::span<const UnicodeString> APrompts,
                               std::span<Variant> AValues, std::span<const int32_t> ASelStarts,
                               std::span<const int32_t> ASelLengths, TComponent* AOwner,
                               TZRLInputQueryValidateEvent AValidateEvent) {
  // Prompts and values are paired by index, so different counts are refused before a dialog is
  // made. The selection starts and lengths also need an entry for each prompt.
  if (APrompts.size() != AValues.size()) throw EInvalidArgument(StaticClass()->ClassName());
  TOwned<TZRLInputQueryDialog> dialog = MakeOwned<TZRLInputQueryDialog>(AOwner);
  dialog->SetCaption(UnicodeString(ACaption));
  // The validation event has to be in place before the values are set, since SetValue already asks
  // it for the state of the buttons.
  dialog->FOnValidate = std::move(AValidateEvent);
  dialog->Initialize(static_cast<int32_t>(APrompts.size()));
  for (size_t i = 0; i < APrompts.size(); ++i)
    dialog->SetValue(static_cast<int32_t>(i), APrompts[i], AValues[i], ASelStarts[i], ASelLengths[i]);
  // The caller's values are written only after OK; with any other result they keep what they held.
  if (dialog->ShowModal() != mrOk) return false;
  for (size_t i = 0; i < AValues.size(); ++i) AValues[i] = dialog->GetValue(static_cast<int32_t>(i));
  return true;
}

bool TZRLInputQueryDialog::Execute(std::u16string_view ACaption, std::span<const UnicodeString> APrompts,
                                   std::span<Variant> AValues, TComponent* AOwner,
                                   TZRLInputQueryValidateEvent AValidateEvent) {
  // Start 0 with the length INT_MAX asks for the whole text of each editor to be selected.
  const std::vector<int32_t> starts(APrompts.size(), 0), lengths(APrompts.size(), INT_MAX);
  return Run(ACaption, APrompts, AValues, starts, lengths, AOwner, std::move(AValidateEvent));
}

bool TZRLInputQueryDialog::Execute(std::u16string_view ACaption, std::u16string_view APrompt, Variant& AValue,
                                   TComponent* AOwner, TZRLInputQueryValidateEvent AValidateEvent) {
  const UnicodeString prompt(APrompt);
  // The spans of length one refer to the caller's variant itself, so the result arrives there
  // without a copy back.
  return Execute(ACaption, std::span<const UnicodeString>(&prompt, 1), std::span<Variant>(&AValue, 1), AOwner,
                 std::move(AValidateEvent));
}

bool TZRLInputQueryDialog::Execute(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AStr,
                                   int32_t ASelStart, int32_t ASelLength, TComponent* AOwner,
                                   TZRLInputQueryValidateEvent AValidateEvent) {
  const UnicodeString prompt(APrompt);
  // The string travels in a local variant and is converted back only after OK, so a cancelled
  // query leaves AStr unchanged.
  Variant value(AStr);
  if (!Run(ACaption, std::span<const UnicodeString>(&prompt, 1), std::span<Variant>(&value, 1),
           std::span<const int32_t>(&ASelStart, 1), std::span<const int32_t>(&ASelLength, 1), AOwner,
           std::move(AValidateEvent)))
    return false;
  AStr = VarToStr(value);
  return true;
}

bool TZRLInputQueryDialog::Execute(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AStr,
                                   TComponent* AOwner, TZRLInputQueryValidateEvent AValidateEvent) {
  return Execute(ACaption, APrompt, AStr, 0, INT_MAX, AOwner, std::move(AValidateEvent));
}

// ---- TZRLLanguageList --------------------------------------------------------------------------

void TZRLLanguageList::Insert(TZRLLanguageItem AItem) {
  // Searches from the end for the place that keeps the list sorted by text. Adding "Français" to
  // Deutsch, English, Suomi passes Suomi, stops at English and inserts at 2. Equal texts keep the
  // order in which they came.
  size_t at = FItems.size();
  while (at > 0 && zrCompareStrings(FItems[at - 1].Text, AItem.Text, true) > 0) --at;
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(AItem));
}

void TZRLLanguageList::Populate(const TEnumLanguagesProc& AEnumLanguages) {
  // One ini object and one icon serve all languages. The enumerator loads a language into the ini
  // object before each call, and the callback copies what it needs before the next one overwrites
  // it.
  TOwned<TZRLIniFile> info = MakeOwned<TZRLIniFile>(UnicodeString(), false);
  TOwned<TIcon> icon = MakeOwned<TIcon>();
  AEnumLanguages(info.get(), [&](int32_t AIndex) {
    TZRLLocalizationInfo language;
    zrReadLanguageInfo(info.get(), language, icon.get());
    TZRLLanguageItem item;
    item.Text = language.Name;
    item.Data = language.LangID;
    // Sorting loses the enumerator's order, so its index is kept in the item to find the
    // language's file again.
    item.Tag = AIndex;
    try {
      item.ImageIndex = FImages && !icon->Empty() ? FImages->AddIcon(icon.get()) : -1;
    } catch (const Exception&) {
      item.ImageIndex = -1;  // the language is offered without its picture
    }
    Insert(std::move(item));
  });
}

// Falls back step by step: the user's language, then ID 0x409, then the first item, and -1 for an
// empty list. If several items share an ID, the first in sorted order is taken.
void TZRLLanguageList::SelectDefaultLanguage(int32_t AUserLanguage) {
  const auto find = [this](int32_t ALanguage) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].Data == ALanguage) return static_cast<int32_t>(i);
    return -1;
  };
  FItemIndex = AUserLanguage != 0 ? find(AUserLanguage) : -1;
  if (FItemIndex < 0) FItemIndex = find(0x409);
  if (FItemIndex < 0) FItemIndex = FItems.empty() ? -1 : 0;
}

// ---- The language dialog -----------------------------------------------------------------------

namespace {

constexpr int32_t kLanguageClientWidth = 220;
constexpr int32_t kLanguageClientHeight = 75;
constexpr int32_t kLanguageMargin = 8;
constexpr int32_t kLanguageButtonMargin = 60;
constexpr int32_t kLanguageIconSize = 16;

}  // namespace

TZRLCustomLanguageDialog::TZRLCustomLanguageDialog(TComponent* AOwner, HWND AOwnerHandle)
    : TZRLForm(AOwner, AOwnerHandle) {}

TZRLCustomLanguageDialog::~TZRLCustomLanguageDialog() = default;

void TZRLCustomLanguageDialog::AfterCreate() {
  TZRLForm::AfterCreate();
  SetCaption(u"Select Language");
  SetPosition(poScreenCenter);
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetStayOnTop(true);
  SetDoubleBuffered(true);
  const auto scaled = [this](int32_t AValue) { return ScaleFactor()->Apply(AValue); };
  SetClientWidth(scaled(kLanguageClientWidth));
  SetClientHeight(scaled(kLanguageClientHeight));
  // Read after the client size is set, so the limits are the full window size with its frame.
  // Equal minimum and maximum widths fix the width, while the height has only a lower limit.
  Constraints()->SetMinHeight(Height());
  Constraints()->SetMinWidth(Width());
  Constraints()->SetMaxWidth(Width());

  // The form is passed as owner and frees the component, so the smart pointer gives it up. The
  // same holds for the image list and the combo box; FList has no such owner and stays in its own
  // smart pointer.
  FButtonOK = MakeOwned<TZRLButton>(this).release();
  FButtonOK->SetParent(this);
  FButtonOK->SetCaption(TZRLDialogsStrs::ButtonCaption(zmbOK));
  FButtonOK->SetModalResult(mrOk);
  FButtonOK->SetDefault(true);
  FButtonOK->SetAlign(alBottom);
  FButtonOK->SetAlignWithMargins(true);
  // The controls' margins are at 96 DPI: each control scales its own.
  FButtonOK->Margins()->SetMargins(TRect(kLanguageButtonMargin, 0, kLanguageButtonMargin, kLanguageMargin));

  FImages = MakeOwned<TZRLImageList>(this).release();
  FImages->SetSize(kLanguageIconSize, kLanguageIconSize);

  FEditor = MakeOwned<TZRLImageComboBox>(this).release();
  FEditor->SetParent(this);
  FEditor->SetAlign(alTop);
  FEditor->SetAlignWithMargins(true);
  FEditor->Margins()->SetAll(kLanguageMargin);
  FEditor->SetImages(FImages);
  SetActiveControl(FEditor);
  FList = MakeOwned<TZRLLanguageList>(FImages);
}

void TZRLCustomLanguageDialog::AfterConstruction() {
  TZRLForm::AfterConstruction();
  // Filling the list calls EnumLanguages, which a descendant implements with members set up in its
  // constructor. During the base class constructor that override could not be reached yet.
  Populate();
}

void TZRLCustomLanguageDialog::CreateParams(TCreateParams& AParams) {
  TZRLForm::CreateParams(AParams);
  // Only OK closes it: the close command greyed from the start (what zrDisableCloseButton does to
  // a live window), so the window manager offers no close.
  AParams.WindowClassStyle |= CS_NOCLOSE;
}

void TZRLCustomLanguageDialog::CMDialogKey(TMessage& AMessage) {
  // A modal form's Esc would cancel; this one closes only through OK.
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  // Only Esc without modifiers is swallowed; combinations with Alt, Ctrl or Shift go to the base
  // class.
  if (AMessage.WParam == VK_ESCAPE && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && !shift.Contains(ssShift)) {
    AMessage.Result = 1;
    return;
  }
  TZRLForm::CMDialogKey(AMessage);
}

void TZRLCustomLanguageDialog::Dispatch(TMessage& AMessage) {
  // Once OK has set a modal result the message passes through, so the dialog can still be closed
  // in the regular way.
  if (AMessage.Msg == WM_CLOSE && ModalResult() == mrNone) {
    AMessage.Result = 0;  // a window manager that still offers a close: nothing
    return;
  }
  TZRLForm::Dispatch(AMessage);
}

// The combo box gets the items in the order of the sorted list, which is what lets
// SelectDefaultLanguage use the list's index for it directly. Updates are held back until all
// entries are in.
void TZRLCustomLanguageDialog::Populate() {
  FList->Populate([this](TZRLIniFile* AInfo, const std::function<void(int32_t)>& AProc) { EnumLanguages(AInfo, AProc); });
  FEditor->Items()->BeginUpdate();
  for (const TZRLLanguageItem& item : FList->Items()) {
    TZRLImageComboBoxItem* entry = FEditor->Items()->Add(item.Text, item.ImageIndex);
    entry->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(item.Data)));
    // The tag carries the enumerator's index, which SelectedFileIndex later returns.
    entry->SetTag(item.Tag);
  }
  FEditor->Items()->EndUpdate();
  SelectDefaultLanguage();
}

void TZRLCustomLanguageDialog::SelectDefaultLanguage() {
  FList->SelectDefaultLanguage(GetUserDefaultUILanguage());
  FEditor->SetItemIndex(FList->ItemIndex());
}

// Gives the position in the enumerated files, not in the sorted combo box, or -1 when nothing is
// selected.
int32_t TZRLCustomLanguageDialog::SelectedFileIndex() const {
  const TZRLImageComboBoxItem* item = FEditor->SelectedItem();
  return item ? static_cast<int32_t>(item->Tag()) : -1;
}

TZRLLanguageDialog::TZRLLanguageDialog(TComponent* AOwner, HWND AOwnerHandle)
    : TZRLCustomLanguageDialog(AOwner, AOwnerHandle), FLangFiles(MakeOwned<TZRLStringList>()) {
  // The files have to be collected here because AfterConstruction goes through them to fill the
  // list.
  zrEnumLanguageFiles(FLangFiles.get());
}

TZRLLanguageDialog::~TZRLLanguageDialog() = default;

void TZRLLanguageDialog::EnumLanguages(TZRLIniFile* ALangInfo, const std::function<void(int32_t)>& AProc) {
  for (int32_t i = 0; i < FLangFiles->Count(); ++i) {
    // Each file is loaded into the shared ini object and must be read by AProc at once, as the
    // next round replaces its contents.
    ALangInfo->LoadFromFile(FLangFiles->GetString(i));
    AProc(i);
  }
}

void TZRLLanguageDialog::Execute(HWND AParentWnd) {
  TOwned<TZRLLanguageDialog> dialog = TZRLForm::CreateDialog<TZRLLanguageDialog>(AParentWnd);
  dialog->ShowModal();
  const int32_t index = dialog->SelectedFileIndex();
  // With no language files nothing can be selected, the index is -1 and the current language
  // stays.
  if (index < 0 || index >= dialog->LangFiles()->Count()) return;
  // The localization is given the bare file name, without its folder.
  zrLocalization()->LoadFromFile(zrExtractFileName(dialog->LangFiles()->GetString(index)));
}

// ---- The unit's start and end ------------------------------------------------------------------

void InitializeDialogs() {
  // The texts are empty before this, so it comes ahead of anything that could show a dialog.
  TZRLDialogsStrs::ResetLocalization();
  // The system's chooser is tried through zrRunSystemFileChooser, which is also handed the
  // program's own chooser form.
  zrSetFileChooser([](const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles, int32_t& AFilterIndex) {
    return zrRunSystemFileChooser(ARequest, AFiles, AFilterIndex, zrRunFileChooserForm);
  });
  if (IsWin7OrLater()) TZRLExceptionMessageDialog::Register();
}

void FinalizeDialogs() {
  // The hook goes first, so that an exception during the steps below is not shown through state
  // already taken down. The folder memory and the chooser are released explicitly because the
  // static that holds them lives on until the program exits.
  TZRLExceptionMessageDialog::Unregister();
  DialogsState().FolderMemory.Free();
  DialogsState().Chooser = nullptr;
  TZRLDialogsStrs::ResetLocalization();
}
