#pragma once
// The shared resources dialog: the current theme's shared colours, texture atlas, logo and preview,
// and the themes themselves. It edits copies; Apply (and OK, and a switch of theme) compares them
// with the skin's and records each difference as one command, so that the main window's one open
// action holds the whole visit: OK keeps it as one undoable step, Cancel undoes it.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Windows.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

class TAction;
class TKVXSkinProject;
class TKVXSkinTheme;
class TKVXSmartImage;
class TPackImageEditor;
class TZRLButton;
class TZRLImageComboBox;
class TZRLLabel;
class TZRLPageControl;
class TZRLPanel;
class TZRLPopupMenu;
class TZRLScrollBox;
class TZRLTreeList;
class TZRLTreeListColumn;
class TZRLTreeListNode;

// Edits one colour of a working palette: true on OK, AColor then holding the choice. A colour the
// user adds on the way goes into APalette only (the dialog records the palette as a whole on
// Apply), never into AProject's history.
using TKVXSharedColorEditor = std::function<bool(HWND AOwner, TKVXSkinProject* AProject, TKVXSkinColor* AColor,
                                                 TKVXSkinColorPalette* APalette, const UnicodeString& ACaption)>;

// The group of a shared colour: the part of its name before the first "." (else before the first
// "_"); empty when it has neither.
UnicodeString KVXSharedColorGroup(std::u16string_view AName);
// "colors.new", then "colors.new1", "colors.new2", ...: the first name APalette does not hold.
UnicodeString KVXProposeSharedColorName(const TKVXSkinColorPalette* APalette);

class TfrmResourceRepository : public TZRLLocalizableForm {
  ZRL_CLASS(TfrmResourceRepository, TZRLLocalizableForm)

 public:
  // The pages, in order.
  enum TPage : int32_t { pgColors, pgTexture, pgLogo, pgPreview };

  using TZRLLocalizableForm::TZRLLocalizableForm;
  void BeforeDestruction() override;

  // The dialog on AProject's current theme; AApplyHandler runs after every apply that recorded
  // something (the main window reloads its view). True when closed with OK and something was
  // recorded, now or by an earlier apply or theme change.
  static bool Execute(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler);
  // The working copies of AProject's current theme, for a dialog shown some other way (modeless, on
  // a test's display); Execute does it before it shows the dialog.
  void Open(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler);
  // Execute inside one action of the project's history (TKVXEditRepositoryAction): kept when the
  // dialog returns true, named after its command when it holds exactly one named command; undone
  // otherwise. The action is closed in every case: when the dialog raises it is undone and the
  // error goes on, so no later command lands in an action nobody closes.
  static bool ExecuteInAction(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler);

  // The colour editor the dialog opens (Edit, and after Add); an empty one restores the default.
  static const TKVXSharedColorEditor& ColorEditor();
  static void SetColorEditor(TKVXSharedColorEditor AValue);

  // Records what differs from the skin (the three pictures, then the palette); runs the apply
  // handler when anything was recorded now or before in the open action. True if so.
  bool Apply();
  // The working copies of the current theme, made again from the skin.
  void LoadThemeResources();
  void UpdateControls();
  // Moves to another theme: pending changes applied first, then the switch recorded.
  void SwitchToTheme(TKVXSkinTheme* ATheme);

  // ---- Actions ----
  void AddColor();
  void EditColor();
  void RemoveColors();
  void GeneratePreview();
  void AddTheme();
  void DeleteTheme();
  void EditThemeAttributes();

  // ---- The parts ----
  TKVXSkinColorPalette* ColorPalette() const noexcept { return FColorPalette.get(); }
  bool Modified() const noexcept { return FModified; }
  TZRLImageComboBox* icbThemes() const noexcept { return FThemes; }
  TZRLPageControl* pcPages() const noexcept { return FPages; }
  TZRLTreeList* tlColors() const noexcept { return FColors; }
  // The image editors of the texture map, logo and preview pages.
  TPackImageEditor* ImageEditor(TPage APage) const { return FImageEditors[APage - pgTexture]; }
  TZRLScrollBox* ImageBox(TPage APage) const { return FImageBoxes[APage - pgTexture]; }
  TZRLPanel* pnlToolbar() const noexcept { return FToolbar; }
  TZRLLabel* lbNotes() const noexcept { return FNotes; }
  TAction* acAdd() const noexcept { return FAdd; }
  TAction* acRemove() const noexcept { return FRemove; }
  TAction* acEdit() const noexcept { return FEdit; }
  TAction* acGenerate() const noexcept { return FGenerate; }
  TZRLButton* btnApply() const noexcept { return FApplyButton; }
  TZRLButton* btnOK() const noexcept { return FOK; }
  TZRLButton* btnCancel() const noexcept { return FCancel; }
  TZRLPopupMenu* pmColors() const noexcept { return FColorsMenu; }
  // The swatch's colour of a node: its colour resolved against the working palette.
  static TAlphaColor SwatchColor(const TZRLTreeListNode* ANode);
  // The node of a shared colour; nullptr when none.
  TZRLTreeListNode* ColorNode(std::u16string_view AName) const;

  // The language texts the dialog formats: "lbPreviewNotes" with the preview's width and height.
  void Localize() override;

 protected:
  void AfterCreate() override;
  bool CloseQuery() override;

 private:
  void CreateColorsPage();
  void CreateImagePage(TPage APage, std::u16string_view AName);
  void CreateToolbar();
  void FillThemes();
  void LoadImages();
  void RecalculateSwatches();
  TZRLTreeListNode* AddColorNode(const UnicodeString& AName, TKVXSkinColor* AColor);
  bool ApplyImage(TKVXSmartImage* ASkinImage, TPackImageEditor* AEditor);
  void SetModified();

  // Handlers.
  void PaletteKeyNotify(TObject* Sender, const UnicodeString& AKey, TCollectionNotification AAction);
  void ThemesSelect(TObject* Sender);
  void PageChanged(TObject* Sender);
  void ImageChanged(TObject* Sender);
  void ColorsNodeDeleted(TObject* Sender, TZRLTreeListNode* ANode);
  void ColorsSelectionChanged(TObject* Sender);
  void ColorsGetDisplayText(TObject* Sender, TZRLTreeListNode* ANode, int32_t AValueIndex, UnicodeString& AText);
  void ColorsDrawCell(TObject* Sender, TCanvas* ACanvas, const TRect& R, TZRLTreeListNode* ANode,
                      TZRLTreeListColumn* AColumn, bool& AHandled);
  void DrawImageBox(TObject* Sender, TCanvas* ACanvas, const TRect& R, bool& AHandled);
  void ButtonClick(TObject* Sender);

  TKVXSkinProject* FProject = nullptr;
  TNotifyEvent FOnApply;
  TOwned<TKVXSkinColorPalette> FColorPalette;
  bool FModified = false;
  // While the working copies are made: what they do then is no change.
  bool FLoading = false;
  UnicodeString FPreviewNotes;

  // Components, owned by the form.
  TZRLImageComboBox* FThemes = nullptr;
  TZRLPageControl* FPages = nullptr;
  TZRLTreeList* FColors = nullptr;
  TZRLPopupMenu* FColorsMenu = nullptr;
  std::array<TZRLScrollBox*, 3> FImageBoxes{};
  std::array<TPackImageEditor*, 3> FImageEditors{};
  TZRLPanel* FToolbar = nullptr;
  std::vector<TZRLButton*> FToolButtons;
  TZRLLabel* FNotes = nullptr;
  TAction* FAdd = nullptr;
  TAction* FRemove = nullptr;
  TAction* FEdit = nullptr;
  TAction* FGenerate = nullptr;
  TZRLButton* FApplyButton = nullptr;
  TZRLButton* FOK = nullptr;
  TZRLButton* FCancel = nullptr;
};
