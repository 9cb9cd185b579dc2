#pragma once
// The theme and skin attributes dialogs, and the theme-name query used when a theme is added. Both
// dialogs record what changed as history commands, and ask before discarding edits.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Themes.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TKVXSkin;
class TKVXSkinDetails;
class TKVXSkinProject;
class TZRLButton;
class TZRLCheckBox;
class TZRLEdit;
class TZRLGroupBox;
class TZRLLabel;
class TZRLPageControl;
class TZRLRadioBox;

// A name a theme may take: not empty; the starting name in any letter case; otherwise a file name
// as it stands that no theme of the skin has (in any case).
bool KVXIsValidThemeName(std::u16string_view AName, std::u16string_view AStartingName, const TKVXSkin* ASkin);

// The question an editing dialog asks when closed otherwise than by OK or Cancel while modified:
// Yes closes it as OK, No as Cancel, Cancel keeps it open (false).
bool KVXQueryCloseModified(TCustomForm* AForm);

// The current theme's name, coloration mode and purpose.
class TfrmThemeAttributes : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmThemeAttributes, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // Edits a copy of the current theme; on OK records the changes in one "Edit the theme settings"
  // action. True when a command was recorded. A command that raises leaves no action open: the
  // action is cancelled (what ran of it undone) and the error goes on.
  static bool Execute(TKVXSkinProject* AProject);
  // The dialog proper, on ATheme of ASkin: true on OK, ATheme then holding the edits (its name only
  // when valid).
  static bool Execute(TKVXSkin* ASkin, TKVXSkinTheme* ATheme);
  // Records the differences between the skin's current theme and AEdited; what Execute does on OK.
  static bool RecordChanges(TKVXSkinProject* AProject, const TKVXSkinTheme* AEdited);

  TZRLEdit* edName() const noexcept { return FName; }
  TZRLRadioBox* RadioBox(int32_t AIndex) const { return FRadio[AIndex - 1]; }  // RB1 to RB7
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }
  bool Modified() const noexcept { return FModified; }

 protected:
  void AfterCreate() override;
  bool CloseQuery() override;

 private:
  void Load(TKVXSkin* ASkin, const TKVXSkinTheme* ATheme);
  void Store(TKVXSkinTheme* ATheme) const;
  void EditChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);

  TKVXSkin* FSkin = nullptr;
  UnicodeString FOriginalName;
  bool FModified = false;
  bool FLoading = false;
  TZRLEdit* FName = nullptr;
  TZRLRadioBox* FRadio[7] = {};
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};

// The query for a new theme's name (caption MSG 11, prompt MSG 8), accepting only a valid name with
// AName's starting text as the starting name. True on OK, AName then the name typed.
bool InputThemeName(UnicodeString& AName, const TKVXSkin* ASkin, TComponent* AOwner);

// The skin's name, author, density and coloration.
class TfrmSkinAttributes : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmSkinAttributes, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // Edits a copy of the skin's details; when the copy then differs, one command records it. True
  // when it was recorded.
  static bool Execute(TKVXSkinProject* AProject);
  // The dialog proper: true on OK, ADetails then holding the edits.
  static bool Execute(TKVXSkinDetails* ADetails);

  // The argument of the coloration label's text, a format.
  static constexpr std::u16string_view kColorationDetailsArgument = u"albumart_foreground, albumart_background";

  void Localize() override;
  // Drops the realignment still queued.
  void BeforeDestruction() override;

  TZRLEdit* edName() const noexcept { return FName; }
  TZRLEdit* edAuthor() const noexcept { return FAuthor; }
  TZRLEdit* edDensity() const noexcept { return FDensity; }
  TZRLGroupBox* cbAllowColoration() const noexcept { return FAllowColoration; }
  TZRLCheckBox* cbModernColoration() const noexcept { return FModernColoration; }
  TZRLLabel* lbModernColorationDetails() const noexcept { return FDetailsLabel; }
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }
  // Its one page, "Details" (pcpDetails), holds every field.
  TZRLPageControl* pcPages() const noexcept { return FPages; }
  bool Modified() const noexcept { return FModified; }

 protected:
  void AfterCreate() override;
  bool CloseQuery() override;

 private:
  void Load(const TKVXSkinDetails* ADetails);
  void Store(TKVXSkinDetails* ADetails) const;
  void EditChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void RealignColoration();

  bool FModified = false;
  bool FLoading = false;
  TZRLPageControl* FPages = nullptr;
  TZRLEdit* FName = nullptr;
  TZRLEdit* FAuthor = nullptr;
  TZRLEdit* FDensity = nullptr;
  TZRLGroupBox* FAllowColoration = nullptr;
  TZRLCheckBox* FModernColoration = nullptr;
  TZRLLabel* FDetailsLabel = nullptr;
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};
