/*
 * Shows two modal dialogs, one for a theme's name, coloration and purpose, the other for a skin's
 * name, author, density and coloration mode. In both, the values are loaded into the controls
 * before the dialog is shown and are written back only when it ends with mrOk. A loading flag
 * keeps the filling from counting as an edit, and a modified flag decides whether closing must ask
 * first. The overloads that take a project let the dialog work on a separate object and then run
 * history commands for what differs, so the live skin changes only through the history.
 */
#include "Editor/KVX.Dialogs.Attributes.h"

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/Format.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ThemeEditor/KVX.Strings.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

ZRL_IMPLEMENT_CLASS(TfrmThemeAttributes)
ZRL_IMPLEMENT_CLASS(TfrmSkinAttributes)

bool KVXIsValidThemeName(std::u16string_view AName, std::u16string_view AStartingName, const TKVXSkin* ASkin) {
  // The order matters. The starting name passes before the search among the themes, which would
  // otherwise find the edited theme itself and refuse its own name. The comparison ignores case,
  // so "Dark" may become "dark". Any other name must come back unchanged from zrValidateFileName
  // and not be in use already; without a skin that last test is skipped.
  if (AName.empty()) return false;
  if (SameText(AName, AStartingName)) return true;
  if (zrValidateFileName(AName, u'\0') != AName) return false;
  return ASkin == nullptr || ASkin->Themes()->Find(AName) == nullptr;
}

// True means the form may close, with the modal result already set to what the user chose, so the
// code after ShowModal sees Yes as mrOk and No as mrCancel. Any other answer returns false and
// leaves the modal result alone.
bool KVXQueryCloseModified(TCustomForm* AForm) {
  // Under the dialog's own caption: the question is about its changes.
  switch (zrMessageBox(AForm->HandleAllocated() ? AForm->Handle() : nullptr, sQuerySaveTheChanges(), AForm->Caption(),
                       MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: AForm->SetModalResult(mrOk); return true;
    case IDNO: AForm->SetModalResult(mrCancel); return true;
    default: return false;
  }
}

// ---- Theme attributes ----

void TfrmThemeAttributes::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmThemeAttributes");
  SetCaption(u"Theme Attributes");
  SetBorderStyle(bsDialog);
  SetPosition(poOwnerFormCenter);
  KVXDialogSize(this, 276, 320);
  TZRLGroupBox* name = KVXDialogControl<TZRLGroupBox>(this, TRect(8, 8, 268, 58), u"GB0");
  FName = KVXDialogControl<TZRLEdit>(name, TRect(10, 22, 250, 44), u"edName");
  FName->OnChange = MethodOf<&TfrmThemeAttributes::EditChanged>(this);
  TZRLGroupBox* coloration = KVXDialogControl<TZRLGroupBox>(this, TRect(8, 64, 268, 170), u"GB1");
  TZRLGroupBox* purpose = KVXDialogControl<TZRLGroupBox>(this, TRect(8, 176, 268, 272), u"GB2");
  // Buttons 0 to 3 go into the coloration group and 4 to 6 into the purpose group, 20 pixels
  // apart. For i = 5 the row is 1, so the button spans 40 to 58 in the second group and is named
  // RB6. Load and Store address the buttons by these indexes, so a change of order here must be
  // made there too.
  for (int32_t i = 0; i < 7; ++i) {
    const bool first = i < 4;
    const int32_t row = first ? i : i - 4;
    TZRLRadioBox* radio = KVXDialogControl<TZRLRadioBox>(first ? coloration : purpose, TRect(10, 20 + row * 20, 250, 38 + row * 20),
                                             u"RB" + IntToStr(i + 1));
    radio->SetCaption(u"RB" + IntToStr(i + 1));
    radio->OnClick = MethodOf<&TfrmThemeAttributes::EditChanged>(this);
    FRadio[i] = radio;
  }
  name->SetCaption(u"Name");
  coloration->SetCaption(u"Coloration");
  purpose->SetCaption(u"Purpose");
  FOK = KVXDialogButton(this, TRect(104, 284, 184, 310), u"btnOK", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(188, 284, 268, 310), u"btnCancel", u"Cancel", mrCancel);
  FOK->OnClick = MethodOf<&TfrmThemeAttributes::ButtonClick>(this);
  FCancel->OnClick = MethodOf<&TfrmThemeAttributes::ButtonClick>(this);
}

void TfrmThemeAttributes::Load(TKVXSkin* ASkin, const TKVXSkinTheme* ATheme) {
  // Setting the controls below can raise EditChanged, which returns at once while this flag is up.
  FLoading = true;
  FSkin = ASkin;
  // Kept for the validity check, which accepts this name even though the skin already has a theme
  // called that.
  FOriginalName = ATheme->Name;
  FName->SetText(ATheme->Name);
  // Modes 0, 1 and 2 take the second to fourth button and any other value the first: mode 1 gives
  // 3 and so FRadio[2], while 255 gives 1 and so FRadio[0].
  const int32_t coloration = ATheme->ColorationMode <= 2 ? 2 + ATheme->ColorationMode : 1;
  FRadio[coloration - 1]->SetChecked(true);
  // Needs purpose values of 0 to 2, in the order none, day, night that Store reads back from
  // buttons 4 to 6.
  FRadio[4 + ATheme->Purpose]->SetChecked(true);
  FLoading = false;
  FModified = false;
  FOK->SetEnabled(true);
}

void TfrmThemeAttributes::Store(TKVXSkinTheme* ATheme) const {
  // A name that is not valid leaves the theme's name as it was; the coloration and purpose are
  // still stored.
  if (KVXIsValidThemeName(FName->Text(), FOriginalName, FSkin)) ATheme->Name = FName->Text();
  // The reverse of Load's mapping: FRadio[2] gives mode 1, and 255 stands for the first button.
  ATheme->ColorationMode = FRadio[1]->Checked() ? 0 : FRadio[2]->Checked() ? 1 : FRadio[3]->Checked() ? 2 : 255;
  ATheme->Purpose = FRadio[5]->Checked() ? ttDayMode : FRadio[6]->Checked() ? ttNightMode : ttNone;
}

void TfrmThemeAttributes::EditChanged(TObject* /*Sender*/) {
  if (FLoading) return;
  FModified = true;
  // Runs for the radio buttons as well as the name, but only the name decides whether OK is
  // enabled.
  FOK->SetEnabled(KVXIsValidThemeName(FName->Text(), FOriginalName, FSkin));
}

void TfrmThemeAttributes::ButtonClick(TObject* /*Sender*/) { FModified = false; }

bool TfrmThemeAttributes::CloseQuery() {
  // OK and Cancel clear the flag: only another way of closing asks.
  if (FModified) {
    if (!KVXQueryCloseModified(this)) return false;
    // Yes closes as OK only with a name the theme may take.
    if (ModalResult() == mrOk && !FOK->Enabled()) SetModalResult(mrCancel);
  }
  return inherited::CloseQuery();
}

bool TfrmThemeAttributes::Execute(TKVXSkin* ASkin, TKVXSkinTheme* ATheme) {
  TOwned<TfrmThemeAttributes> dialog = MakeOwned<TfrmThemeAttributes>(nullptr);
  dialog->Load(ASkin, ATheme);
  // ATheme is not touched unless the dialog ends with mrOk, so a false result means it is as it
  // was.
  if (dialog->ShowModal() != mrOk) return false;
  dialog->Store(ATheme);
  return true;
}

bool TfrmThemeAttributes::RecordChanges(TKVXSkinProject* AProject, const TKVXSkinTheme* AEdited) {
  TKVXSkin* skin = AProject->Skin();
  const TKVXSkinTheme* current = skin->Theme();
  // The old values are copied before any command runs, because the commands change the very theme
  // that current points to.
  const UnicodeString oldName = current->Name;
  const TKVXSkinThemePurpose oldPurpose = current->Purpose;
  const uint8_t oldColoration = current->ColorationMode;
  TWQBHistoryManager* history = AProject->History();
  const int32_t before = history->UndoActionCount();
  // The commands share one history action. The rename comes first, and the later commands are
  // given the edited name, which is what the theme is called by then.
  KVXInHistoryAction(history, TKVXEditThemeSettingsAction::StaticClass(), [&] {
    if (AEdited->Name != oldName) history->Run(MakeOwned<TKVXChangeThemeNameCommand>(skin, AEdited->Name).release());
    if (AEdited->Purpose != oldPurpose)
      history->Run(MakeOwned<TKVXChangeThemePurposeCommand>(skin, AEdited->Purpose, AEdited->Name).release());
    if (AEdited->ColorationMode != oldColoration)
      history->Run(
          MakeOwned<TKVXChangeThemeColorationModeCommand>(skin, AEdited->ColorationMode, AEdited->Name).release());
    return true;
  });
  // The answer comes from the undo count, not from the comparisons above: 3 steps before and 4
  // after is true, 3 and 3 is false.
  return history->UndoActionCount() > before;
}

bool TfrmThemeAttributes::Execute(TKVXSkinProject* AProject) {
  // The dialog writes into this copy, so the live theme still holds the old values for
  // RecordChanges to compare with.
  TOwned<TKVXSkinTheme> theme = AProject->Skin()->Theme()->Clone();
  if (!Execute(AProject->Skin(), theme.get())) return false;
  return RecordChanges(AProject, theme.get());
}

bool InputThemeName(UnicodeString& AName, const TKVXSkin* ASkin, TComponent* AOwner) {
  // The validator compares with this fixed copy while the query edits the other one; AName is
  // assigned only after the query is accepted.
  const UnicodeString starting = AName;
  UnicodeString name = AName;
  const auto validate = [&](TObject*, int32_t, const UnicodeString& AText, bool& AValid) {
    AValid = KVXIsValidThemeName(AText, starting, ASkin);
  };
  if (!TZRLInputQueryDialog::Execute(zrLocalizedMessage(11), zrLocalizedMessage(8), name, AOwner, validate))
    return false;
  AName = name;
  return true;
}

// ---- Skin attributes ----

void TfrmSkinAttributes::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmSkinAttributes");
  SetCaption(u"Skin Attributes");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  KVXDialogSize(this, 460, 520, 420, 480);
  // One page, "Details", holding every field; the buttons below it.
  FPages = KVXDialogControl<TZRLPageControl>(this, TRect(8, 8, 452, 476), u"pcPages");
  FPages->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  TZRLPageControlPage* details = FPages->AddPage(u"Details");
  details->SetName(u"pcpDetails");
  const auto label = [details](int32_t ATop, std::u16string_view AName, std::u16string_view ACaption) {
    // The label starts 3 pixels below the given top to line up with its edit: a top of 42 puts it
    // at 45 to 63, beside an edit at 42 to 64.
    TZRLLabel* made = KVXDialogControl<TZRLLabel>(details, TRect(12, ATop + 3, 100, ATop + 21), AName);
    made->SetCaption(UnicodeString(ACaption));
  };
  label(12, u"lbName", u"Name:");
  FName = KVXDialogControl<TZRLEdit>(details, TRect(104, 12, 428, 34), u"edName");
  label(42, u"lbAuthor", u"Author:");
  FAuthor = KVXDialogControl<TZRLEdit>(details, TRect(104, 42, 428, 64), u"edAuthor");
  label(72, u"lbDensity", u"Density:");
  FDensity = KVXDialogControl<TZRLEdit>(details, TRect(104, 72, 200, 94), u"edDensity");
  FDensity->SetInputMask(eimFloat);
  for (TWinControl* edit : {static_cast<TWinControl*>(FName), static_cast<TWinControl*>(FAuthor)})
    edit->SetAnchors(TAnchors{akLeft, akTop, akRight});
  for (TZRLEdit* edit : {FName, FAuthor, FDensity}) edit->OnChange = MethodOf<&TfrmSkinAttributes::EditChanged>(this);
  FAllowColoration = KVXDialogControl<TZRLGroupBox>(details, TRect(12, 106, 428, 220), u"cbAllowColoration");
  FAllowColoration->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FAllowColoration->SetCaption(u"Allow coloration");
  FAllowColoration->CheckBox()->SetVisible(true);
  FAllowColoration->CheckBox()->SetAction(cbaToggleChildrenEnableState);
  FModernColoration = KVXDialogControl<TZRLCheckBox>(FAllowColoration, TRect(10, 24, 400, 44), u"cbModernColoration");
  FModernColoration->SetCaption(u"Modern coloration");
  FDetailsLabel = KVXDialogControl<TZRLLabel>(FAllowColoration, TRect(10, 48, 400, 104), u"lbModernColorationDetails");
  FDetailsLabel->Style()->SetWordWrap(true);
  FOK = KVXDialogButton(this, TRect(288, 484, 368, 510), u"btnOK", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(372, 484, 452, 510), u"btnCancel", u"Cancel", mrCancel);
  FOK->OnClick = MethodOf<&TfrmSkinAttributes::ButtonClick>(this);
  FCancel->OnClick = MethodOf<&TfrmSkinAttributes::ButtonClick>(this);
}

void TfrmSkinAttributes::Localize() {
  inherited::Localize();
  // The text is a format from the language file: one that does not fit its argument stands as it is.
  const UnicodeString text = FDetailsLabel->Caption();
  if (FormatFits(text, {TVarRec::vtUnicodeString}))
    FDetailsLabel->SetCaption(Format(text, {UnicodeString(kColorationDetailsArgument)}));
  // The wrapped label knows its height only once laid out.
  TZRLMainThread::RunPostponed([this] { RealignColoration(); }, this);
}

void TfrmSkinAttributes::BeforeDestruction() {
  // Drops the call that Localize may have left waiting; it captures this form and must not run
  // once the form is gone.
  TZRLMainThread::Unsubscribe(this);
  inherited::BeforeDestruction();
}

void TfrmSkinAttributes::RealignColoration() {
  if (FAllowColoration) FAllowColoration->Realign();
}

void TfrmSkinAttributes::Load(const TKVXSkinDetails* ADetails) {
  FLoading = true;
  FName->SetText(ADetails->Name());
  FAuthor->SetText(ADetails->Author());
  FDensity->SetText(FloatToStr(ADetails->Density()));
  // The mode is split over two check boxes: 0 clears both, 1 ticks only the group's, 2 ticks both.
  FAllowColoration->CheckBox()->SetChecked(ADetails->ColorationMode() != 0);
  FModernColoration->SetChecked(ADetails->ColorationMode() == 2);
  FLoading = false;
  FModified = false;
}

void TfrmSkinAttributes::Store(TKVXSkinDetails* ADetails) const {
  ADetails->SetName(FName->Text());
  ADetails->SetAuthor(FAuthor->Text());
  double density = 0;
  // Text that does not read as a number leaves the density as it was.
  if (TryStrToFloat(FDensity->Text(), density, TFormatSettings::Invariant()))
    ADetails->SetDensity(static_cast<float>(density));
  // The group's box comes first: when it is clear the mode is 0 even if the modern box is still
  // ticked, so that tick is not there at the next Load.
  ADetails->SetColorationMode(!FAllowColoration->CheckBox()->Checked() ? 0 : FModernColoration->Checked() ? 2 : 1);
}

void TfrmSkinAttributes::EditChanged(TObject* /*Sender*/) {
  if (!FLoading) FModified = true;
}

void TfrmSkinAttributes::ButtonClick(TObject* /*Sender*/) { FModified = false; }

bool TfrmSkinAttributes::CloseQuery() {
  // Yes needs no further check here, as no field of this dialog can disable OK.
  if (FModified && !KVXQueryCloseModified(this)) return false;
  return inherited::CloseQuery();
}

bool TfrmSkinAttributes::Execute(TKVXSkinDetails* ADetails) {
  TOwned<TfrmSkinAttributes> dialog = MakeOwned<TfrmSkinAttributes>(nullptr);
  dialog->Load(ADetails);
  if (dialog->ShowModal() != mrOk) return false;
  dialog->Store(ADetails);
  return true;
}

bool TfrmSkinAttributes::Execute(TKVXSkinProject* AProject) {
  TKVXSkin* skin = AProject->Skin();
  TOwned<TKVXModifySkinDetails> command = MakeOwned<TKVXModifySkinDetails>(skin);
  // The dialog edits the details held by the command, not the skin's. When it is cancelled, or
  // they end up equal to the skin's, the command is freed without being run and the history gets
  // no step.
  if (!Execute(command->Details()) || command->Details()->Equals(skin->Details())) return false;
  AProject->History()->Run(command.release());
  return true;
}
