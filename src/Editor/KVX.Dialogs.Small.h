#pragma once
// Small modal dialogs of the main window: what Copy Special puts on the clipboard, the notes of a
// project format upgrade, and the about box.

#include <cstdint>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TKVXBaseControl;
class TKVXDesignDesktop;
class TZRLButton;
class TZRLCheckBox;
class TZRLFormattedLabel;
class TZRLMemo;
class TZRLSkinImage;
class TZRLTreeList;

// A container the selected view may move into, and the index of the entry of its nearest container
// ancestor among the choices (-1: none, a top node).
struct TKVXParentChoice {
  TKVXBaseControl* Container = nullptr;
  int32_t ParentIndex = -1;
};
// The containers offered to ASelected, in the tree's order: within the nearest list-view item that
// holds it (itself included), else within ARoot; never ASelected or a view inside it, never a view
// of another list-view item. Empty for no selection.
std::vector<TKVXParentChoice> KVXParentChoices(TKVXBaseControl* ASelected, TKVXBaseControl* ARoot);

// A new parent container for the desktop's selected view.
class TfrmChangeParent : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmChangeParent, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // The choices for the selected view, its present parent focused; on OK the view moves into the
  // focused container (the desktop's change of parent, one step). OK acts only on a row the
  // desktop's drop rules take (not the present parent, not a list-view item). True when the view
  // moved; false without a selected view other than the root.
  static bool Execute(HWND AOwnerWndHandle, TKVXDesignDesktop* ADesigner);

  TZRLTreeList* tlContainers() const noexcept { return FContainers; }
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }
  // The container of the focused row; nullptr when none is focused.
  TKVXBaseControl* FocusedContainer() const;
  // The focused row's container is one the selected view may move into.
  bool CanApply() const;

 protected:
  void AfterCreate() override;

 private:
  void Fill(TKVXDesignDesktop* ADesigner, TKVXBaseControl* ASelected);
  void FocusChanged(TObject* Sender);

  TKVXDesignDesktop* FDesigner = nullptr;
  TKVXBaseControl* FSelected = nullptr;

  TZRLTreeList* FContainers = nullptr;
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};

// The options byte of Copy Special: which parts of a view are copied.
class TfrmCopySpecial : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmCopySpecial, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  // The boxes show AOptions; on OK AOptions becomes the bits of the checked boxes (the name, 0x20,
  // never) and the result is true.
  static bool Execute(HWND AOwnerWndHandle, uint8_t& AOptions);

  TZRLCheckBox* cbBindings() const noexcept { return FBindings; }
  TZRLCheckBox* cbAllOther() const noexcept { return FAllOther; }
  TZRLCheckBox* cbPosition() const noexcept { return FPosition; }
  TZRLCheckBox* cbFonts() const noexcept { return FFonts; }
  TZRLCheckBox* cbGraphicResources() const noexcept { return FGraphicResources; }
  TZRLButton* btnOK() const noexcept { return FOK; }

  void SetOptions(uint8_t AOptions);
  uint8_t Options() const;

 protected:
  void AfterCreate() override;

 private:
  TZRLCheckBox* FBindings = nullptr;
  TZRLCheckBox* FAllOther = nullptr;
  TZRLCheckBox* FPosition = nullptr;
  TZRLCheckBox* FFonts = nullptr;
  TZRLCheckBox* FGraphicResources = nullptr;
  TZRLButton* FOK = nullptr;
};

// The notes of an upgrade from one project format version to another, read-only.
class TfrmUpgradeNotes : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmUpgradeNotes, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;

  static void Execute(HWND AOwnerWndHandle, int32_t APrevVersion, int32_t AVersion);
  // The warning (section "Common", "sWarningProjectUpgraded", a format of the two versions over
  // 1000 as floating-point numbers, written with "."; one that does not fit them stands as it is),
  // then the notes "sUpgradeNotes" + v for v = APrevVersion + 10 in steps of 10 up to AVersion + 10,
  // those the language file has; each line ended by CR LF.
  static UnicodeString NotesText(int32_t APrevVersion, int32_t AVersion);

  TZRLMemo* meLog() const noexcept { return FLog; }
  TZRLButton* btnOK() const noexcept { return FOK; }

 protected:
  void AfterCreate() override;

 private:
  TZRLMemo* FLog = nullptr;
  TZRLButton* FOK = nullptr;
};

// The build's time: seconds since 1970-01-01 UTC, fixed when the build was configured (from
// SOURCE_DATE_EPOCH where it is set, for builds that repeat byte for byte).
int64_t KVXBuildTime() noexcept;

// The program's name, version and build time, and the library its controls are made of.
class TfrmAbout : public TZRLForm {
  ZRL_CLASS(TfrmAbout, TZRLForm)

 public:
  using TZRLForm::TZRLForm;

  static void Execute(HWND AOwnerWnd);
  // The label's mark-up with ABuildTime (seconds since 1970-01-01 UTC) in local time.
  static UnicodeString InfoText(int64_t ABuildTime);

  TZRLFormattedLabel* lbInfo() const noexcept { return FInfo; }
  TZRLSkinImage* Logo() const noexcept { return FLogo.get(); }
  TZRLButton* btnOK() const noexcept { return FOK; }

 protected:
  void AfterCreate() override;
  void Paint() override;

 private:
  TOwned<TZRLSkinImage> FLogo;
  TZRLFormattedLabel* FInfo = nullptr;
  TZRLButton* FOK = nullptr;
};
