/*
 * Runs the modal dialog that edits a skin's themes, shared colours and three pictures through
 * working copies. Open fills the theme list, and LoadThemeResources copies the current theme's
 * pictures into the editors and its colours into FColorPalette. The palette and the colour list
 * keep in step by events: PaletteKeyNotify makes a node for an added key, ColorsNodeDeleted
 * removes the key of a deleted node, and FLoading stops both from counting as edits. Apply
 * compares the copies with the skin and runs history commands only for what differs. Theme
 * commands run at once and are followed by FillThemes, which reloads the copies.
 */
#include "Editor/KVX.Dialogs.Resources.h"

#include <algorithm>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "Editor/KVX.Dialogs.ColorPicker.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

// Stands in for the skin's palette while the dialog resolves references: references between shared
// colours then follow the working copy, edits not yet applied included.
class TKVXWorkingPaletteResolver : public TZRLUnknownObject, public virtual IKVXColorPalette {
  ZRL_CLASS(TKVXWorkingPaletteResolver, TZRLUnknownObject)

 public:
  explicit TKVXWorkingPaletteResolver(const TKVXSkinColorPalette* APalette) noexcept : FPalette(APalette) {}
  TAlphaColor GetColor(std::u16string_view AName, TAlphaColor ADefault) override {
    return FPalette->GetColor(AName, ADefault);
  }

 private:
  // Not owned: the palette has to outlive the resolver, which WithWorkingPalette keeps for one
  // step only.
  const TKVXSkinColorPalette* FPalette;
};

ZRL_IMPLEMENT_CLASS(TKVXWorkingPaletteResolver, IKVXColorPalette)
ZRL_IMPLEMENT_CLASS(TfrmResourceRepository)

namespace {

// The section of the dialog's texts.
constexpr std::u16string_view kSection = u"frmResourceRepository";
constexpr std::u16string_view kDefaultPreviewNotes = u"A preview is %d x %d pixels: Generate draws the main screen.";


// The theme list's buttons.
constexpr int32_t kAddThemeButton = 0;
constexpr int32_t kDeleteThemeButton = 1;
constexpr int32_t kAttributesButton = 2;

// The colour list's columns.
constexpr int32_t kNameColumn = 0;
// These numbers follow the order of the Add calls in CreateColorsPage and of the values in
// AddColorNode. They say nothing of the order on screen, where the swatch comes before the name.
constexpr int32_t kSwatchColumn = 1;
constexpr int32_t kGroupColumn = 2;

// The purpose wins over IsDefault: a theme "Blue" with ttNightMode reads "Blue (default - night)"
// even when it is the base theme as well. The suffix is only shown; commands use the theme's Name.
UnicodeString ThemeItemText(const TKVXSkinTheme* ATheme) {
  switch (ATheme->Purpose) {
    case ttDayMode: return ATheme->Name + u" (default - day)";
    case ttNightMode: return ATheme->Name + u" (default - night)";
    default: return ATheme->IsDefault ? ATheme->Name + u" (base)" : ATheme->Name;
  }
}

// A local static is built on the first call, so an editor can be set before any dialog exists. It
// stays empty until SetColorEditor fills it.
TKVXSharedColorEditor& ColorEditorSlot() {
  static TKVXSharedColorEditor slot;
  return slot;
}

// The working palette answers references while AStep runs; the palette before it afterwards.
template <class F>
void WithWorkingPalette(const TKVXSkinColorPalette* APalette, F&& AStep) {
  IKVXColorPalette* previous = ActiveColorPalette();
  TOwned<TKVXWorkingPaletteResolver> resolver = MakeOwned<TKVXWorkingPaletteResolver>(APalette);
  SetActiveColorPalette(resolver.get());
  // Declared after the resolver, so it runs before the resolver is freed, also when AStep throws:
  // the active palette never points at a dead object. Restoring the previous palette and not null
  // lets such calls nest.
  TScopeExit restore([previous] { SetActiveColorPalette(previous); });
  AStep();
}

}  // namespace

// The group is the text before the first dot; an underscore counts only when there is no dot at
// all. "menu.text" gives "menu", "menu_text" gives "menu", "a_b.c" gives "a_b", and "accent" gives
// an empty group.
UnicodeString KVXSharedColorGroup(std::u16string_view AName) {
  size_t end = AName.find(u'.');
  if (end == std::u16string_view::npos) end = AName.find(u'_');
  return end == std::u16string_view::npos ? UnicodeString() : UnicodeString(AName.substr(0, end));
}

// Tries the plain base first, then numbers from 1 until a name is free: with "colors.new" and
// "colors.new1" taken the result is "colors.new2".
UnicodeString KVXProposeSharedColorName(const TKVXSkinColorPalette* APalette) {
  const UnicodeString base = u"colors.new";
  UnicodeString name = base;
  for (int32_t i = 1; APalette->ContainsKey(name); ++i) name = base + IntToStr(i);
  return name;
}

// ---- Construction --------------------------------------------------------------------------------

void TfrmResourceRepository::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmResourceRepository");
  SetCaption(u"Resource Repository");
  SetBorderStyle(bsSizeable);
  SetPosition(poMainFormCenter);
  // The smallest size the window may take, and the size it opens with: its controls are laid out
  // for it and follow its edges as it grows.
  KVXDialogSize(this, 640, 500, 640, 500);
  TdmResources* resources = KVXFindResources();
  TCustomImageList* images = resources ? resources->ImageList(isImages, 96, false) : nullptr;

  FThemes = KVXDialogControl<TZRLImageComboBox>(this, TRect(8, 8, 632, 30), u"icbThemes");
  FThemes->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FThemes->SetImages(images);
  FThemes->SetButtonsImages(images);
  // The order of the images sets the order of the buttons, and the k...Button indices above must
  // match it: ButtonClick and UpdateControls find a button by its index alone.
  for (const int32_t image : {kKVXImageAdd, kKVXImageDelete, kKVXImageView}) {
    TZRLEditButton* button = FThemes->Buttons()->Add(UnicodeString());
    button->SetImageIndex(image);
    button->OnClick = MethodOf<&TfrmResourceRepository::ButtonClick>(this);
  }
  FThemes->Buttons()->GetItem(kAddThemeButton)->SetHint(u"Add a theme");
  FThemes->Buttons()->GetItem(kDeleteThemeButton)->SetHint(u"Delete the theme");
  FThemes->Buttons()->GetItem(kAttributesButton)->SetHint(u"Theme attributes");
  FThemes->OnSelect = MethodOf<&TfrmResourceRepository::ThemesSelect>(this);

  FPages = KVXDialogControl<TZRLPageControl>(this, TRect(8, 38, 632, 454), u"pcPages");
  FPages->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});

  auto* actions = MakeOwned<TActionList>(this).release();
  actions->SetName(u"Actions");
  // The names need a prefix of two characters: the menu and the toolbar cut it off with substr(2)
  // and put their own in its place, so acAdd leads to miAdd and btnAdd.
  const auto action = [this, actions](std::u16string_view AName, std::u16string_view ACaption, int32_t AImage,
                                      void (TfrmResourceRepository::*AStep)()) {
    auto* made = MakeOwned<TAction>(this).release();
    made->SetName(UnicodeString(AName));
    made->SetActionList(actions);
    made->SetCaption(UnicodeString(ACaption));
    made->SetImageIndex(AImage);
    made->SetOnExecute(TNotifyEvent::FromCallable([this, AStep](TObject*) { (this->*AStep)(); }));
    return made;
  };
  FAdd = action(u"acAdd", u"Add", kKVXImageAdd, &TfrmResourceRepository::AddColor);
  FRemove = action(u"acRemove", u"Remove", kKVXImageDelete, &TfrmResourceRepository::RemoveColors);
  FEdit = action(u"acEdit", u"Edit", kKVXImageEdit, &TfrmResourceRepository::EditColor);
  FGenerate = action(u"acGenerate", u"Generate", kKVXImageGenerate, &TfrmResourceRepository::GeneratePreview);
  // Has to come before CreateToolbar, which takes the buttons' images from the action list.
  actions->SetImages(images);

  // The pages must be added in the order of TPage, because the active page's index is compared
  // with the pg constants and cast back to TPage. The toolbar comes last, since it is created on
  // the colours page.
  CreateColorsPage();
  CreateImagePage(pgTexture, u"Texture Map");
  CreateImagePage(pgLogo, u"Logo");
  CreateImagePage(pgPreview, u"Preview");
  CreateToolbar();
  // Connected only now, because PageChanged moves FToolbar, which does not exist while the pages
  // are being added.
  FPages->OnTabChanged = TZRLTabsActiveChangeEvent::FromCallable([this](TObject* Sender, int32_t) { PageChanged(Sender); });
  FPages->SetActiveIndex(pgColors);

  FApplyButton = KVXDialogButton(this, TRect(384, 464, 464, 490), u"btnApply", u"Apply", mrNone);
  FOK = KVXDialogButton(this, TRect(468, 464, 548, 490), u"btnOK", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(552, 464, 632, 490), u"btnCancel", u"Cancel", mrCancel);
  for (TZRLButton* button : {FApplyButton, FOK, FCancel}) {
    button->SetAnchors(TAnchors{akRight, akBottom});
    button->OnClick = MethodOf<&TfrmResourceRepository::ButtonClick>(this);
  }
  FApplyButton->SetEnabled(false);
}

void TfrmResourceRepository::CreateColorsPage() {
  TZRLPageControlPage* page = FPages->AddPage(u"Shared Colors");
  page->SetName(u"pcpColors");
  FColors = KVXDialogControl<TZRLTreeList>(page, TRect(0, 0, 200, 200), u"tlColors");
  FColors->SetAlign(alClient);
  FColors->Columns()->Add(u"Name");
  TZRLTreeListColumn* swatch = FColors->Columns()->Add(u"");
  swatch->SetWidth(30);
  swatch->SetCanResize(false);
  swatch->SetDrawIndex(0);  // drawn first
  // Never seen as a column: it holds the text from KVXSharedColorGroup, by which
  // LoadThemeResources groups the list.
  TZRLTreeListColumn* group = FColors->Columns()->Add(u"Group");
  group->SetVisible(false);
  // The name takes the width the swatch leaves.
  FColors->OptionsView()->Columns()->SetVisible(false);
  FColors->OptionsView()->Columns()->SetAutoWidth(true);
  FColors->OptionsBehavior()->SetGroups(true);
  FColors->SetOnGetNodeCellDisplayText(MethodOf<&TfrmResourceRepository::ColorsGetDisplayText>(this));
  FColors->SetOnCustomDrawNodeCell(MethodOf<&TfrmResourceRepository::ColorsDrawCell>(this));
  // This is the list's half of the link with the palette: deleting a node is what removes its
  // colour.
  FColors->SetOnNodeDeleted(MethodOf<&TfrmResourceRepository::ColorsNodeDeleted>(this));
  FColors->SetOnSelectionChanged(MethodOf<&TfrmResourceRepository::ColorsSelectionChanged>(this));
  // The focus is watched as well as the selection, because Edit and Remove are enabled by the
  // focused node.
  FColors->SetOnFocusedNodeChanged(MethodOf<&TfrmResourceRepository::ColorsSelectionChanged>(this));
  FColors->SetOnNodeDblClicked(
      TZRLTreeListNodeEvent::FromCallable([this](TObject*, TZRLTreeListNode*) { FEdit->Execute(); }));

  FColorsMenu = MakeOwned<TZRLPopupMenu>(this).release();
  FColorsMenu->SetName(u"pmColors");
  // Edit goes first on purpose: the default mark and the Return key below are given to item 0.
  for (TAction* item : {FEdit, FAdd, FRemove}) {
    auto* menuItem = MakeOwned<TMenuItem>(this).release();
    menuItem->SetName(u"mi" + item->Name().substr(2));
    FColorsMenu->Items()->Add(menuItem);
    menuItem->SetAction(item);
  }
  FColorsMenu->Items()->Items(0)->SetDefault(true);
  FColorsMenu->Items()->Items(0)->SetShortCut(VK_RETURN);
  // Brings the actions' enabled state up to date before the menu shows them.
  FColorsMenu->OnPopup = TNotifyEvent::FromCallable([this](TObject*) { UpdateControls(); });
  FColors->SetPopupMenu(FColorsMenu);
}

// Builds one picture page: a scroll box that paints the checkerboard and a picture editor inside
// it. APage indexes kNames, whose empty first entry stands for the colours page, and with
// pgTexture taken off it indexes FImageBoxes and FImageEditors.
void TfrmResourceRepository::CreateImagePage(TPage APage, std::u16string_view ACaption) {
  static constexpr std::u16string_view kNames[] = {u"", u"Texture", u"Logo", u"Preview"};
  TZRLPageControlPage* page = FPages->AddPage(UnicodeString(ACaption));
  page->SetName(u"pcp" + UnicodeString(kNames[APage]));
  auto* box = KVXDialogControl<TZRLScrollBox>(page, TRect(0, 0, 200, 200), u"sb" + UnicodeString(kNames[APage]));
  box->SetAlign(alClient);
  box->OnCustomDraw = MethodOf<&TfrmResourceRepository::DrawImageBox>(this);
  auto* editor = KVXDialogControl<TPackImageEditor>(box, TRect(0, 0, 0, 0), u"img" + UnicodeString(kNames[APage]));
  if (TdmResources* resources = KVXFindResources()) {
    editor->SetRepositoryItem(resources->erImageProperties());
  } else {
    // Without the data module (a test of its own): the skin's picture class, every change at once.
    editor->Properties()->SetGraphicClass(TKVXSmartImage::StaticClass());
    editor->Properties()->SetImmediatePost(true);
    editor->Properties()->SetShowFocusRect(false);
    editor->SetRepositoryItem(editor->Properties());
  }
  // The checkerboard shows through the picture's transparent pixels.
  editor->SetTransparent(true);
  editor->OnChange = MethodOf<&TfrmResourceRepository::ImageChanged>(this);
  FImageBoxes[APage - pgTexture] = box;
  FImageEditors[APage - pgTexture] = editor;
}

// One toolbar serves all pages: it starts on the colours page and PageChanged moves it to the page
// that becomes active. The left edges given here are provisional, as UpdateControls sets the
// buttons side by side.
void TfrmResourceRepository::CreateToolbar() {
  FToolbar = KVXDialogControl<TZRLPanel>(FPages->Pages(pgColors), TRect(0, 0, 200, 32), u"pnlToolbar");
  FToolbar->SetAlign(alBottom);
  for (TAction* item : {FAdd, FRemove, FEdit, FGenerate}) {
    auto* button = KVXDialogControl<TZRLButton>(FToolbar, TRect(0, 3, 26, 29), u"btn" + item->Name().substr(2));
    button->SetImages(FAdd->ActionList()->Images());
    button->SetAction(item);
    button->SetImageIndex(item->ImageIndex());
    button->SetShowCaption(false);
    button->SetHint(item->Caption());
    FToolButtons.push_back(button);
  }
  FNotes = KVXDialogControl<TZRLLabel>(FToolbar, TRect(0, 3, 600, 29), u"lbNotes");
  FNotes->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FNotes->SetAlignmentVert(taVerticalCenter);
  FNotes->SetCaption(UnicodeString());
}

// Both handlers are taken off before the palette is freed. Otherwise keys leaving the palette
// could call back into the dialog, and nodes deleted later by the inherited teardown would try to
// remove their names from a palette that is gone.
void TfrmResourceRepository::BeforeDestruction() {
  // The palette and the list go without telling each other.
  FLoading = true;
  if (FColors) FColors->SetOnNodeDeleted({});
  if (FColorPalette) FColorPalette->SetOnKeyNotify({});
  FColorPalette.Free();
  inherited::BeforeDestruction();
}

void TfrmResourceRepository::Localize() {
  inherited::Localize();
  // A language text used as a format: one that does not fit the two numbers stands as it is.
  const UnicodeString notes = zrLocalizedString(kSection, u"lbPreviewNotes", kDefaultPreviewNotes);
  // The text is formatted once here, width before height, and UpdateControls shows the result on
  // the preview page.
  FPreviewNotes = FormatFits(notes, {TVarRec::vtInteger, TVarRec::vtInteger})
                      ? Format(notes, {TKVXDesignDesktopHelper::kPreviewWidth, TKVXDesignDesktopHelper::kPreviewHeight})
                      : notes;
  // FNotes is null until CreateToolbar has run, and before that there is nothing to refresh.
  if (FNotes) UpdateControls();
}

// ---- Execute -------------------------------------------------------------------------------------

const TKVXSharedColorEditor& TfrmResourceRepository::ColorEditor() {
  // The shared colours dialog: a colour added in it to a working palette goes into that palette.
  static const TKVXSharedColorEditor kDefault = TfrmColorPicker::Execute;
  // An editor that was set wins; setting an empty one brings the default back. Both objects are
  // static, so the returned reference stays valid after the call.
  return ColorEditorSlot() ? ColorEditorSlot() : kDefault;
}

void TfrmResourceRepository::SetColorEditor(TKVXSharedColorEditor AValue) { ColorEditorSlot() = std::move(AValue); }

// The project is set first because FillThemes reads the skin through it and UpdateControls does
// nothing while it is null. The handler is kept for Apply, so it can be called several times while
// the dialog is open.
void TfrmResourceRepository::Open(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler) {
  FProject = AProject;
  FOnApply = std::move(AApplyHandler);
  FillThemes();
  FModified = false;
  UpdateControls();
}

// True needs both OK and an Apply that had something to report. After Cancel the result is false,
// although the Apply button or a theme command may already have run commands on the project's
// history.
bool TfrmResourceRepository::Execute(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler) {
  TOwned<TfrmResourceRepository> dialog = MakeOwned<TfrmResourceRepository>(nullptr);
  dialog->Open(AProject, std::move(AApplyHandler));
  if (dialog->ShowModal() != mrOk) return false;
  return dialog->Apply();
}

bool TfrmResourceRepository::ExecuteInAction(TKVXSkinProject* AProject, TNotifyEvent AApplyHandler) {
  TWQBHistoryManager* history = AProject->History();
  bool accepted = false;
  KVXInHistoryAction(history, TKVXEditRepositoryAction::StaticClass(), [&] {
    accepted = Execute(AProject, std::move(AApplyHandler));
    TWQBHistoryAction* action = history->CurrentAction();
    // An action made of a single command takes over that command's name if it has one. With two or
    // more commands the action keeps the name it was given.
    if (accepted && action != nullptr && action->Commands()->Count() == 1) {
      const UnicodeString& name = action->Commands()->GetItem(0)->Name();
      if (!name.empty()) action->SetName(name);
    }
    return accepted;
  });
  return accepted;
}

// ---- Working copies ------------------------------------------------------------------------------

void TfrmResourceRepository::FillThemes() {
  TKVXSkin* skin = FProject->Skin();
  FThemes->LockChanges(true);
  FThemes->Items()->BeginUpdate();
  FThemes->Items()->Clear();
  // Stays -1, no item chosen, when the skin has no current theme in its list.
  int32_t current = -1;
  for (int32_t i = 0; i < skin->Themes()->Count(); ++i) {
    TKVXSkinTheme* theme = skin->Themes()->GetItem(i);
    TZRLImageComboBoxItem* item = FThemes->Items()->Add(ThemeItemText(theme), theme->IsDefault ? kKVXImageDefaultTheme : kKVXImageTheme);
    // The item holds a bare pointer to the theme, which ThemesSelect casts back. That is why the
    // list is filled again after each command that adds, deletes or switches themes.
    item->SetData(theme);
    if (theme == skin->Theme()) current = i;
  }
  FThemes->Items()->EndUpdate();
  FThemes->SetItemIndex(current);
  FThemes->LockChanges(false);
  LoadThemeResources();
}

// Replaces the working copies with the current theme's resources and drops whatever was pending.
// FLoading is held for the whole block, so that filling the editors and the palette is not taken
// for an edit and clearing the list does not remove colours from the palette.
void TfrmResourceRepository::LoadThemeResources() {
  TKVXSkin* skin = FProject->Skin();
  FLoading = true;
  {
    TScopeExit loaded([this] { FLoading = false; });
    LoadImages();
    // The nodes point at colours of the palette, so the list is emptied before the palette is.
    FColors->Clear();
    if (!FColorPalette) {
      // The skin's own name comparison; the copy is then filled key by key.
      FColorPalette = skin->Colors()->Clone();
      FColorPalette->Clear();
      FColorPalette->SetOnKeyNotify(MethodOf<&TfrmResourceRepository::PaletteKeyNotify>(this));
    }
    FColorPalette->Clear();
    // No loop fills the list here: each key added by Assign raises the key notification, and
    // PaletteKeyNotify makes its node. The handler must therefore be attached by now.
    FColorPalette->Assign(skin->Colors());
    FColors->GroupBy(FColors->Columns()->GetItem(kGroupColumn));
    FColors->SortBy(FColors->Columns()->GetItem(kNameColumn), sdAscending, true);
    // Comes after the palette is complete, because a colour may refer to one that was added later.
    RecalculateSwatches();
  }
  // A theme's own resources are no change of it.
  FModified = false;
  UpdateControls();
}

void TfrmResourceRepository::LoadImages() {
  TKVXSkin* skin = FProject->Skin();
  // The order is that of FImageEditors, which starts at pgTexture: texture, logo, preview.
  TKVXSmartImage* pictures[] = {skin->Texture(), skin->Logo(), skin->Preview()};
  for (size_t i = 0; i < FImageEditors.size(); ++i) FImageEditors[i]->SetPicture(pictures[i]);
}

// The three values go by column: name, nothing for the swatch, group. The node only refers to the
// colour and must not be used for it once the palette has let it go.
TZRLTreeListNode* TfrmResourceRepository::AddColorNode(const UnicodeString& AName, TKVXSkinColor* AColor) {
  TZRLTreeListNode* node = FColors->RootNode()->AddChild({AName, u"", KVXSharedColorGroup(AName)});
  node->SetData(AColor);
  return node;
}

TZRLTreeListNode* TfrmResourceRepository::ColorNode(std::u16string_view AName) const {
  return FColors->RootNode()->Find(AName, kNameColumn, true);
}

TAlphaColor TfrmResourceRepository::SwatchColor(const TZRLTreeListNode* ANode) {
  return static_cast<TAlphaColor>(static_cast<uint32_t>(ANode->Tag()));
}

// Works out every swatch and not just the edited one, since other colours may refer to it.
void TfrmResourceRepository::RecalculateSwatches() {
  WithWorkingPalette(FColorPalette.get(), [this] {
    FColors->RootNode()->ForEach(
        [this](TZRLTreeListNode* ANode) {
          // The colour is stored in the node's tag as 32 unsigned bits: 0xFF102030 stays
          // 0x00000000FF102030 in a 64-bit tag instead of being extended by its sign. SwatchColor
          // narrows it back. Drawing a cell then needs no resolving and no working palette.
          ANode->SetTag(static_cast<intptr_t>(static_cast<uint32_t>(FColorPalette->GetColor(ANode->Caption(), TAlphaColor{0}))));
        },
        true);
  });
  FColors->Invalidate();
}

// Picture changes, palette notifications and colour edits all end here. While FLoading is set they
// are the dialog's own filling and do not count.
void TfrmResourceRepository::SetModified() {
  if (FLoading) return;
  FModified = true;
  UpdateControls();
}

void TfrmResourceRepository::UpdateControls() {
  // Control events can arrive while the dialog is being built, before Open has set a project.
  if (FProject == nullptr) return;
  const int32_t page = FPages->ActiveIndex();
  const bool colors = page == pgColors;
  // A focused node without data stands for no colour, so there is nothing to edit or remove.
  const bool colorChosen = colors && FColors->FocusedNode() != nullptr && FColors->FocusedNode()->Data() != nullptr;
  FApplyButton->SetEnabled(FModified);
  FEdit->SetVisible(colors);
  FEdit->SetEnabled(colorChosen);
  FRemove->SetVisible(colors);
  FRemove->SetEnabled(colorChosen);
  // Add is not switched here: it stays on each page, because on a picture page AddColor loads a
  // picture instead.
  FGenerate->SetVisible(page == pgPreview);
  const TKVXSkinTheme* theme = FProject->Skin()->Theme();
  FThemes->Buttons()->GetItem(kDeleteThemeButton)->SetEnabled(theme != nullptr && !theme->IsDefault);
  FNotes->SetCaption(page == pgPreview ? FPreviewNotes : UnicodeString());
  // The buttons shown stand side by side, the notes after them.
  const auto scaled = [this](int32_t AValue) { return ScaleFactor()->Apply(AValue); };
  // At a scale of 1 the colours page shows Add at 2, Remove at 30 and Edit at 58, which leaves
  // left at 86. The notes start at 92, and in a toolbar 620 wide they get 526, ending 2 short of
  // the edge. Hidden buttons take no room.
  int32_t left = scaled(2);
  for (TZRLButton* button : FToolButtons)
    if (button->Visible()) {
      button->SetBounds(left, scaled(3), scaled(26), scaled(26));
      left += scaled(28);
    }
  FNotes->SetBounds(left + scaled(6), scaled(3), std::max(0, FToolbar->ClientWidth() - left - scaled(8)), scaled(26));
}

// ---- Apply ---------------------------------------------------------------------------------------

bool TfrmResourceRepository::ApplyImage(TKVXSmartImage* ASkinImage, TPackImageEditor* AEditor) {
  // Posts an edit still open in the editor, so that the comparison below sees the picture as
  // shown.
  AEditor->PostEditValue();
  TSmartPicture* picture = AEditor->Picture();
  if (picture->Equals(ASkinImage)) return false;
  // An empty picture goes to the command as null.
  FProject->History()->Run(MakeOwned<TKVXModifyImageCommand>(ASkinImage, picture->Empty() ? nullptr : picture).release());
  return true;
}

// Returns whether there is anything to report, not only whether this call changed something. The
// FOnApply handler runs in just those cases.
bool TfrmResourceRepository::Apply() {
  TKVXSkin* skin = FProject->Skin();
  TWQBHistoryManager* history = FProject->History();
  const TWQBHistoryAction* action = history->CurrentAction();
  // Counts what the open history action already holds. If a theme was added in that action and OK
  // follows without further edits, nothing is recorded now, yet the count is above 0, so the
  // handler is still called and the result is true. Without an open action the count is 0.
  const int32_t before = action != nullptr ? action->Commands()->Count() : 0;
  bool recorded = ApplyImage(skin->Logo(), ImageEditor(pgLogo));
  // ApplyImage stands on the left of the || so that it always runs; the other way round, a changed
  // logo would skip the texture.
  recorded = ApplyImage(skin->Texture(), ImageEditor(pgTexture)) || recorded;
  recorded = ApplyImage(skin->Preview(), ImageEditor(pgPreview)) || recorded;
  if (!skin->Colors()->Equals(FColorPalette.get())) {
    history->Run(MakeOwned<TKVXModifyColorsCommand>(skin->Colors(), FColorPalette.get()).release());
    recorded = true;
  }
  if (!recorded && before == 0) return false;
  if (FOnApply.Assigned()) FOnApply(this);
  return true;
}

// ---- Themes --------------------------------------------------------------------------------------

void TfrmResourceRepository::SwitchToTheme(TKVXSkinTheme* ATheme) {
  TKVXSkin* skin = FProject->Skin();
  // Choosing the current theme again does nothing, so pending edits are not reloaded away.
  if (ATheme == nullptr || ATheme == skin->Theme()) return;
  try {
    // The pending edits belong to the theme being left, so they go in before the switch.
    // FillThemes afterwards loads the new theme's resources over the copies.
    Apply();
    FProject->History()->Run(MakeOwned<TKVXSwitchToThemeCommand>(skin, ATheme->Name).release());
  } catch (...) {
    // The list shows the theme the skin still has.
    FillThemes();
    throw;
  }
  FillThemes();
}

void TfrmResourceRepository::AddTheme() {
  UnicodeString name;
  // Cancelling the name leaves the pending edits as they are, neither applied nor lost.
  if (!InputThemeName(name, FProject->Skin(), this)) return;
  // What is pending belongs to the theme the new one copies.
  Apply();
  FProject->History()->Run(MakeOwned<TKVXAddThemeCommand>(FProject->Skin(), name).release());
  FillThemes();
}

void TfrmResourceRepository::DeleteTheme() {
  const TKVXSkinTheme* theme = FProject->Skin()->Theme();
  if (theme == nullptr || theme->IsDefault) return;
  FProject->History()->Run(MakeOwned<TKVXDeleteThemeCommand>(FProject->Skin(), theme->Name).release());
  // Edits pending for the deleted theme are dropped, not applied; FillThemes then loads the theme
  // the skin has after the command.
  FModified = false;
  FillThemes();
}

void TfrmResourceRepository::EditThemeAttributes() {
  // The list is filled again from the skin: what is pending goes in first.
  Apply();
  if (TfrmThemeAttributes::Execute(FProject)) FillThemes();
}

void TfrmResourceRepository::ThemesSelect(TObject* /*Sender*/) {
  TZRLImageComboBoxItem* item = FThemes->SelectedItem();
  if (item != nullptr) SwitchToTheme(static_cast<TKVXSkinTheme*>(item->Data()));
}

// ---- Colours -------------------------------------------------------------------------------------

void TfrmResourceRepository::AddColor() {
  const int32_t page = FPages->ActiveIndex();
  if (page != pgColors) {
    ImageEditor(static_cast<TPage>(page))->LoadPicture();
    return;
  }
  UnicodeString name = KVXProposeSharedColorName(FColorPalette.get());
  const auto validate = [this](TObject*, int32_t, const UnicodeString& AText, bool& AValid) {
    AValid = !AText.empty() && !FColorPalette->ContainsKey(AText);
  };
  if (!TZRLInputQueryDialog::Execute(zrLocalizedMessage(7), zrLocalizedMessage(8), name, this, validate)) return;
  // The validator only guides the input dialog; the name is tested again before it becomes a key.
  if (name.empty() || FColorPalette->ContainsKey(name)) return;
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  // The colour stays owned here until Add has returned, so it is freed if Add throws. Add also
  // notifies PaletteKeyNotify, which makes the node that ColorNode looks for next.
  FColorPalette->Add(name, color.get());
  color.release();
  FColors->SetFocusedNode(ColorNode(name));
  RecalculateSwatches();
  EditColor();
}

void TfrmResourceRepository::EditColor() {
  TZRLTreeListNode* node = FColors->FocusedNode();
  if (node == nullptr || node->Data() == nullptr) return;
  auto* color = static_cast<TKVXSkinColor*>(node->Data());
  // Copied, because the node may be gone when the editor returns.
  const UnicodeString name = node->Caption();
  // The editor works on a clone, so cancelling leaves the palette's colour untouched.
  TOwned<TKVXSkinColor> edited = color->Clone();
  bool accepted = false;
  WithWorkingPalette(FColorPalette.get(), [&] {
    accepted = ColorEditor()(HandleAllocated() ? Handle() : nullptr, FProject, edited.get(), FColorPalette.get(), name);
  });
  // The editor may have added colours to the palette, and the colour may have gone with them.
  TKVXSkinColor* current = nullptr;
  if (accepted && FColorPalette->TryGetValue(name, current) && !edited->Equals(current)) {
    // Assigned into the existing object, not swapped for the clone: the node's data pointer stays
    // valid.
    current->Assign(edited.get());
    SetModified();
  }
  // Done after a cancel too, as colours may have been added in the editor.
  RecalculateSwatches();
  UpdateControls();
}

void TfrmResourceRepository::RemoveColors() {
  if (FPages->ActiveIndex() != pgColors) return;
  // The palette follows by events: each deleted node reaches ColorsNodeDeleted, which removes the
  // key, and the palette's notification then sets the modified flag.
  FColors->DeleteSelected();
  RecalculateSwatches();
  UpdateControls();
}

void TfrmResourceRepository::GeneratePreview() {
  // Renders the project's skin itself, not the working copies, so edits not yet applied do not
  // appear in the picture.
  TOwned<TZRLImage> preview = TKVXDesignDesktopHelper::RenderSkinPreview(FProject->Skin());
  TOwned<TMemoryStream> png = MakeOwned<TMemoryStream>();
  preview->SaveToStream(png.get(), TZRLImageFormatPNG::Class());
  // Saving leaves the position at the end of the stream; without the rewind the load would find no
  // data.
  png->SetPosition(0);
  TOwned<TKVXSmartImage> picture = MakeOwned<TKVXSmartImage>();
  picture->LoadFromStream(png.get());
  // The picture goes only into the editor; the skin gets it with the next Apply.
  ImageEditor(pgPreview)->SetPicture(picture.get());
}

// ---- Handlers ------------------------------------------------------------------------------------

void TfrmResourceRepository::PaletteKeyNotify(TObject* /*Sender*/, const UnicodeString& AKey,
                                              TCollectionNotification AAction) {
  // Only an added key needs work in the list. A removal by the user starts at the node, which is
  // already on its way out.
  if (AAction == cnAdded) {
    TKVXSkinColor* color = nullptr;
    if (FColorPalette->TryGetValue(AKey, color)) AddColorNode(AKey, color);
  }
  SetModified();
}

void TfrmResourceRepository::ColorsNodeDeleted(TObject* /*Sender*/, TZRLTreeListNode* ANode) {
  if (FLoading || ANode->Data() == nullptr) return;
  const UnicodeString name = ANode->Caption();
  // The pointer is cleared before Remove lets the colour go, so nothing can reach a freed colour
  // through this node. The name is copied first because it is the key to remove.
  ANode->SetData(nullptr);
  FColorPalette->Remove(name);
}

void TfrmResourceRepository::ColorsSelectionChanged(TObject* /*Sender*/) { UpdateControls(); }

void TfrmResourceRepository::ColorsGetDisplayText(TObject* /*Sender*/, TZRLTreeListNode* ANode, int32_t AValueIndex,
                                                  UnicodeString& AText) {
  if (AValueIndex != kNameColumn || ANode->Data() == nullptr) return;
  const auto* color = static_cast<const TKVXSkinColor*>(ANode->Data());
  // Only the shown text gets the reference; the caption stays the bare name, which the palette
  // lookups use as key.
  if (color->ValueIsReference()) AText = ANode->Caption() + u" (" + color->ToString() + u")";
}

void TfrmResourceRepository::ColorsDrawCell(TObject* /*Sender*/, TCanvas* ACanvas, const TRect& R,
                                            TZRLTreeListNode* ANode, TZRLTreeListColumn* AColumn, bool& AHandled) {
  if (AColumn->Index() != FColors->Columns()->GetItem(kSwatchColumn)->Index() || ANode->Data() == nullptr) return;
  // A square as high as the row, from the cell's left.
  const int32_t side = std::max(0, R.Height() - 4);
  const TRect square(R.Left + 2, R.Top + 2, R.Left + 2 + side, R.Top + 2 + side);
  zrDrawColorPreview(ACanvas, square, SwatchColor(ANode));
  AHandled = true;
}

void TfrmResourceRepository::DrawImageBox(TObject* Sender, TCanvas* ACanvas, const TRect& R, bool& AHandled) {
  // The cells keep their places however much of the box is painted: anchored at its client area.
  TRect area = R;
  if (const auto* box = Cast<TZRLScrollBox>(Sender)) {
    const TRect client = box->ClientRect();
    // With a client area of 300 x 200, repainting only 50..100 still draws from 0, 0 to 300, 200,
    // so the pattern starts at the same corner each time.
    area = TRect(client.Left, client.Top, std::max(client.Right, R.Right), std::max(client.Bottom, R.Bottom));
  }
  KVXDrawTransparencyBoard(ACanvas->Handle(), area);
  AHandled = true;
}

void TfrmResourceRepository::ImageChanged(TObject* /*Sender*/) { SetModified(); }

void TfrmResourceRepository::PageChanged(TObject* /*Sender*/) {
  if (TZRLPageControlPage* page = FPages->ActivePage()) FToolbar->SetParent(page);
  UpdateControls();
}

void TfrmResourceRepository::ButtonClick(TObject* Sender) {
  if (Sender == FApplyButton) {
    Apply();
    FModified = false;
    UpdateControls();
  } else if (Sender == FOK || Sender == FCancel) {
    // Clearing the flag loses nothing on OK: Execute calls Apply afterwards, and Apply compares
    // the copies without looking at FModified.
    FModified = false;
  } else if (Sender == FThemes->Buttons()->GetItem(kAddThemeButton)) {
    AddTheme();
  } else if (Sender == FThemes->Buttons()->GetItem(kDeleteThemeButton)) {
    DeleteTheme();
  } else if (Sender == FThemes->Buttons()->GetItem(kAttributesButton)) {
    EditThemeAttributes();
  }
}

bool TfrmResourceRepository::CloseQuery() {
  // OK and Cancel clear the flag: only another way of closing asks.
  if (FModified && !KVXQueryCloseModified(this)) return false;
  return inherited::CloseQuery();
}
