/*
 * Builds and runs the dialog for one skin colour, whose value is the picker's ARGB number or a
 * name chosen in the combo box; an empty combo text tells which. The palette comes first, since it
 * fills the name list, then the colour is loaded, the dialog runs and the result is stored.
 * Choosing a name or moving the slider pushes the resulting colour into the picker and the fixed
 * palette; picking a colour in either clears the name and copies the colour to the other. FSyncing
 * marks the dialog's own moves, so that they do not clear the name.
 */
#include "Editor/KVX.Dialogs.ColorPicker.h"

#include <algorithm>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/NumberText.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

ZRL_IMPLEMENT_CLASS(TfrmColorPicker)

namespace {

// The palette's fixed colours: blue, lime, red, yellow, fuchsia, aqua, navy, green, maroon, olive,
// purple, teal, white, gray, black.
constexpr uint32_t kFixedColors[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFFFF00FF,
                                     0xFF00FFFF, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF808000,
                                     0xFF800080, 0xFF008080, 0xFFFFFFFF, 0xFF808080, 0xFF000000};
constexpr int32_t kPaletteCellSize = 25;
constexpr int32_t kListRows = 24;

// A list item's object carries its colour.
TObject* ColorAsObject(TAlphaColor AColor) {
  // The pointer is only a 32-bit number in disguise, so nothing may dereference or free it. Going
  // through uint32_t keeps an alpha of 0x80 or more from being sign-extended when the value widens
  // to 64 bits.
  return reinterpret_cast<TObject*>(static_cast<uintptr_t>(static_cast<uint32_t>(AColor)));
}
TAlphaColor ObjectAsColor(TObject* AObject) {
  return TAlphaColor(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(AObject)));
}

}  // namespace

// ---- Building --------------------------------------------------------------------------------------

void TfrmColorPicker::AfterCreate() {
  inherited::AfterCreate();
  SetName(UnicodeString(kKVXDrawableEditorSection));
  SetCaption(u"Form1");
  SetBorderStyle(bsSingle);
  SetPosition(poMainFormCenter);
  const TSize client = DesignClientSize();
  SetClientWidth(client.cx);
  SetClientHeight(client.cy);
  const int32_t right = client.cx - 8;
  // The layout hangs on the bottom edge: a height of 660 puts the buttons at 626 and ends the page
  // control at 618.
  const int32_t buttonsTop = client.cy - 34;

  FPages = KVXDialogControl<TZRLPageControl>(this, TRect(8, 8, right, buttonsTop - 8), u"pcPages");
  FColorPage = FPages->AddPage(u"Color");
  FColorPage->SetName(u"pcpColor");
  FColorPage->SetCaption(u"Color");
  const int32_t pageRight = FPages->Width() - 16;

  FBinder = KVXDialogControl<TZRLGroupBox>(FColorPage, TRect(8, 8, pageRight, 116), u"gbBinder");
  FBinder->SetCaption(u"Shared Color");
  const int32_t inner = FBinder->Width() - 12;
  FResourceName = KVXDialogControl<TZRLComboBox>(FBinder, TRect(10, 24, inner, 46), u"cbResourceName");
  FResourceName->SetMode(cbmList);
  FResourceName->SetDropDownListSize(kListRows);
  // UpdateControls reaches this button as item 0, so it has to stay the first one.
  TZRLEditButton* add = FResourceName->Buttons()->Add(u"+");
  add->SetHint(u"Add as a shared color");
  add->OnClick = MethodOf<&TfrmColorPicker::AddButtonClick>(this);
  FResourceName->OnSelect = MethodOf<&TfrmColorPicker::ResourceNameSelect>(this);
  FResourceName->OnCustomDrawItem = MethodOf<&TfrmColorPicker::ResourceNameCustomDrawItem>(this);
  FResourceName->OnGetDisplayItemGroupName = MethodOf<&TfrmColorPicker::ResourceNameGroupName>(this);
  FOpacityLabel = KVXDialogControl<TZRLLabel>(FBinder, TRect(10, 52, inner, 70), u"lbOpacity");
  FOpacityLabel->SetCaption(u"Opacity:");
  FOpacity = KVXDialogControl<TZRLSlider>(FBinder, TRect(10, 72, inner, 100), u"slOpacity");
  FOpacity->SetOrientation(oHorizontal);
  FOpacity->Options()->SetImmediateUpdate(true);
  FOpacity->OptionsValue()->SetMin(0);
  FOpacity->OptionsValue()->SetMax(255);
  FOpacity->SetBoundsRect(TRect(10, 72, inner, 100));
  FOpacity->SetPosition(255);
  // Attached after the starting position is set, so that the 255 above does not run OpacityChange
  // on a half-built dialog.
  FOpacity->OnChange = MethodOf<&TfrmColorPicker::OpacityChange>(this);

  FColorPicker = KVXDialogControl<TZRLColorPicker>(FColorPage, TRect(8, 124, pageRight, 430), u"cpColorPicker");
  FColorPicker->Options()->SetAllowEditAlpha(true);
  const TSize picker = FColorPicker->ViewInfo()->MeasureSize();
  // The measured size counts only above 200 each way: 180 by 250 becomes 200 by 250.
  FColorPicker->SetBoundsRect(TRect(8, 124, 8 + std::max<int32_t>(picker.cx, 200), 124 + std::max<int32_t>(picker.cy, 200)));
  FColorPicker->SetOnColorChanged(MethodOf<&TfrmColorPicker::PickerColorChanged>(this));

  const int32_t paletteTop = FColorPicker->BoundsRect().Bottom + 8;
  FColorPaletteControl =
      KVXDialogControl<TZRLColorPalette>(FColorPage, TRect(8, paletteTop, pageRight, paletteTop + 60), u"cpColorPalette");
  FColorPaletteControl->OptionsView()->SetCellSize(kPaletteCellSize);
  // One row of the fifteen colours, without tints below them.
  FColorPaletteControl->OptionsView()->SetStyleOfficeTintCount(0);
  FColorPaletteControl->Items()->BeginUpdate();
  FColorPaletteControl->Items()->Clear();
  for (const uint32_t color : kFixedColors) FColorPaletteControl->Items()->Add(TAlphaColor(color));
  FColorPaletteControl->Items()->EndUpdate();
  FColorPaletteControl->OnColorChanged = MethodOf<&TfrmColorPicker::PaletteColorChanged>(this);

  FReset = KVXDialogControl<TZRLButton>(this, TRect(8, buttonsTop, 96, buttonsTop + 26), u"btnReset");
  FReset->SetCaption(u"Reset");
  FReset->OnClick = MethodOf<&TfrmColorPicker::ResetClick>(this);
  FOk = KVXDialogButton(this, TRect(right - 172, buttonsTop, right - 92, buttonsTop + 26), u"btnOk", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(right - 80, buttonsTop, right, buttonsTop + 26), u"btnCancel", u"Cancel",
                            mrCancel);
  FPages->SetActiveIndex(0);
  UpdateControls();
  // Replaces the bare text given above with the one that carries the percentage.
  FOpacityLabel->SetCaption(OpacityCaption(255));
}

// ---- Running ---------------------------------------------------------------------------------------

bool TfrmColorPicker::Execute(HWND AOwnerWnd, TKVXSkinProject* AProject, TKVXSkinColor* AColor,
                              TKVXSkinColorPalette* AColorPalette, const UnicodeString& ACaption) {
  TOwned<TfrmColorPicker> dialog = TZRLForm::CreateDialog<TfrmColorPicker>(AOwnerWnd);
  // Prepare has to come before LoadColor, because a shared colour's name is looked up in the list
  // that Prepare fills.
  dialog->Prepare(AProject, AColorPalette, ACaption);
  dialog->LoadColor(AColor);
  // Leaving here keeps AColor as it was, but a shared colour added while the dialog was open stays
  // in the palette.
  if (dialog->ShowModal() != mrOk) return false;
  dialog->StoreColor(AColor);
  return true;
}

void TfrmColorPicker::Prepare(TKVXSkinProject* AProject, TKVXSkinColorPalette* AColorPalette,
                              const UnicodeString& ACaption) {
  FProject = AProject;
  FColorPalette = AColorPalette;
  SetCaption(ACaption);
  FillColorLists();
}

void TfrmColorPicker::LoadColor(const TKVXSkinColor* AColor) {
  SetValue(AColor->Value());
  // The opacity has to follow the value: choosing a name puts the slider back to 255, so a stored
  // 128 set first would be lost.
  SetOpacity(AColor->Opacity());
}

void TfrmColorPicker::StoreColor(TKVXSkinColor* AColor) const {
  AColor->SetValue(Value());
  AColor->SetOpacity(Opacity());
}

void TfrmColorPicker::FillColorLists() { FillColorList(FResourceName, FColorPalette); }

// ---- The value -------------------------------------------------------------------------------------

Variant TfrmColorPicker::Value() const {
  const UnicodeString name = FResourceName->Text();
  if (!name.empty()) return Variant(name);
  return Variant(static_cast<uint32_t>(FColorPicker->Color()));
}

void TfrmColorPicker::SetValue(const Variant& AValue) {
  if (AValue.IsNumeric()) {
    // The name is cleared first, since Value returns the picker's colour only while the combo's
    // text is empty.
    FResourceName->SetItemIndex(-1);
    FColorPicker->SetColor(TAlphaColor(AValue.AsCardinal()));
    UpdateControls();
    return;
  }
  const UnicodeString name = AValue.IsNull() ? UnicodeString() : AValue.AsString();
  // Null and an empty string both end as no choice (-1), not as the blank item at index 0.
  const int32_t index = name.empty() ? -1 : FResourceName->IndexOf(name);
  // Setting the index it already has would bring no OnSelect, so the handler is called directly;
  // the opacity and the picker are brought up to date either way.
  if (index == FResourceName->ItemIndex())
    ResourceNameSelect(FResourceName);
  else
    FResourceName->SetItemIndex(index);  // the choice's handling runs through OnSelect
}

int32_t TfrmColorPicker::Opacity() const { return std::clamp(FOpacity->PositionAsInteger(), 0, 255); }

void TfrmColorPicker::SetOpacity(int32_t AValue) {
  // Out-of-range values are cut, not refused: 300 becomes 255 and -5 becomes 0. The comparison
  // below needs the cut value, as Opacity is limited to the same range.
  AValue = std::clamp(AValue, 0, 255);
  if (AValue == Opacity())
    OpacityChange(FOpacity);
  else
    FOpacity->SetPositionAsInteger(AValue);  // OnChange follows at once
}

UnicodeString TfrmColorPicker::OpacityCaption(int32_t AOpacity) {
  // The division drops the fraction: 128 gives 12800 / 255 = 50, and 254 gives 99, so only 255
  // reads 100%.
  return zrLocalizedString(kKVXDrawableEditorSection, u"lbOpacity", u"Opacity:") + u" " +
         IntToStr(AOpacity * 100 / 255) + u"%";
}

void TfrmColorPicker::Localize() {
  inherited::Localize();
  // The inherited call can put the label back to the language file's text, without the percentage.
  // The test covers a call made before AfterCreate has created the label.
  if (FOpacityLabel != nullptr) FOpacityLabel->SetCaption(OpacityCaption(Opacity()));
}

bool TfrmColorPicker::AddButtonEnabled() const {
  // A plain colour can be added at any opacity. A shared one needs an opacity below 255, as at 255
  // the new entry would merely be a second name for the same colour.
  return FResourceName->Text().empty() || Opacity() != 255;
}

void TfrmColorPicker::UpdateControls() {
  // The slider applies to a shared colour only; a plain colour has its own alpha, edited in the
  // picker.
  const bool shared = !FResourceName->Text().empty();
  FOpacityLabel->SetEnabled(shared);
  FOpacity->SetEnabled(shared);
  FResourceName->Buttons()->GetItem(0)->SetEnabled(AddButtonEnabled());
}

void TfrmColorPicker::SyncPicker() {
  if (FResourceName->Text().empty() || FColorPalette == nullptr) return;
  TAlphaColor color = FColorPalette->GetColor(FResourceName->Text(), TAlphaColorHelper::None);
  // The opacity scales the colour's own alpha instead of replacing it: alpha 200 at opacity 128
  // gives 200 * 128 / 255 = 100.
  TAlphaColorHelper::SetA(color, static_cast<uint8_t>(TAlphaColorHelper::GetAlpha(color) * Opacity() / 255));
  // Without the flag, the two SetColor calls would reach the change handlers, which would clear
  // the name being shown. The scope exit lowers it even when a call raises.
  FSyncing = true;
  TScopeExit done([this] { FSyncing = false; });
  FColorPicker->SetColor(color);
  FColorPaletteControl->SetColor(color);
}

// ---- Reactions -------------------------------------------------------------------------------------

void TfrmColorPicker::ResourceNameSelect(TObject*) {
  // A newly chosen name starts at full opacity. The slider's change then runs OpacityChange, which
  // does both steps below, hence the return.
  if (!FResourceName->Text().empty() && Opacity() != 255) {
    FOpacity->SetPositionAsInteger(255);  // its handler updates and syncs
    return;
  }
  UpdateControls();
  SyncPicker();
}

void TfrmColorPicker::OpacityChange(TObject*) {
  FOpacityLabel->SetCaption(OpacityCaption(Opacity()));
  SyncPicker();
  // Needed on each move of the slider, because the add button's state depends on whether the
  // opacity is 255.
  UpdateControls();
}

void TfrmColorPicker::PickerColorChanged(TObject*) {
  if (FSyncing) return;
  // A colour picked by hand ends the reference to a shared colour. This runs before the flag is
  // raised; the selection handler then finds no name, and SyncPicker leaves the picked colour
  // alone.
  FResourceName->SetItemIndex(-1);
  FSyncing = true;
  TScopeExit done([this] { FSyncing = false; });
  FColorPaletteControl->SetColor(FColorPicker->Color());
  UpdateControls();
}

void TfrmColorPicker::PaletteColorChanged(TObject*) {
  if (FSyncing) return;
  FResourceName->SetItemIndex(-1);
  FSyncing = true;
  TScopeExit done([this] { FSyncing = false; });
  // The picker has to take the colour, because Value reads the picker and not the palette. The
  // flag stops the picker's handler from sending it back.
  FColorPicker->SetColor(FColorPaletteControl->Color());
  UpdateControls();
}

void TfrmColorPicker::ColorReset() {
  // With the name gone, Value returns the None colour set in the picker below. The slider keeps
  // its position.
  FResourceName->SetItemIndex(-1);
  FSyncing = true;
  TScopeExit done([this] { FSyncing = false; });
  FColorPicker->SetColor(TAlphaColorHelper::None);
  FColorPaletteControl->SetColor(TAlphaColorHelper::None);
  UpdateControls();
}

void TfrmColorPicker::ResetClick(TObject*) { ColorReset(); }

void TfrmColorPicker::AddButtonClick(TObject*) { AddSharedColor(); }

bool TfrmColorPicker::AddSharedColor() {
  if (FColorPalette == nullptr) return false;
  // The proposal is a free name, so it passes the check below if the user leaves it unchanged.
  UnicodeString name = ProposeSharedColorName(FColorPalette);
  TKVXSkinColorPalette* palette = FColorPalette;
  const auto validate = [palette](TObject*, int32_t, const UnicodeString& AText, bool& AValid) {
    AValid = !AText.empty() && !palette->ContainsKey(AText);
  };
  if (!TZRLInputQueryDialog::Execute(zrLocalizedMessage(7), zrLocalizedMessage(8), name, this, validate)) return false;
  // Tested again after the query, so that neither branch below can meet an empty or taken name.
  if (name.empty() || palette->ContainsKey(name)) return false;
  // Read before the lists are refilled and the choice moves. With "accent" chosen at opacity 128,
  // the new colour refers to "accent" with opacity 128.
  const Variant value = Value();
  const int32_t opacity = Opacity();
  // Compared by address: only the project skin's own palette object goes through the history, not
  // a copy with equal contents.
  if (FProject != nullptr && FProject->Skin() != nullptr && palette == FProject->Skin()->Colors()) {
    FProject->History()->Run(MakeOwned<TKVXAddSharedColorCommand>(palette, name, value, opacity).release());
  } else {
    // A working copy of its owner's: whoever owns it records the palette as a whole.
    TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
    color->SetValue(value);
    color->SetOpacity(opacity);
    palette->Add(name, color.get());
    // Given up only after Add has returned; if Add raises, the colour is still freed here.
    color.release();
  }
  FillColorLists();
  // The refilled list now holds the name. Choosing it returns the slider to 255, so an opacity of
  // 128 already stored in the new colour is not applied a second time.
  SetValue(Variant(name));
  return true;
}

// ---- The colour lists ------------------------------------------------------------------------------

UnicodeString TfrmColorPicker::ProposeSharedColorName(const TKVXSkinColorPalette* APalette) {
  const UnicodeString base = u"colors.new";
  UnicodeString name = base;
  // With "colors.new" and "colors.new1" taken, the result is "colors.new2". Without a palette the
  // base name is returned unchecked.
  for (int32_t i = 1; APalette != nullptr && APalette->ContainsKey(name); ++i) name = base + IntToStr(i);
  return name;
}

UnicodeString TfrmColorPicker::ColorGroupName(std::u16string_view AName) {
  // A dot wins even when an underscore stands before it: "main_menu.text" gives "main_menu", while
  // "player_title" gives "player".
  size_t end = AName.find(u'.');
  if (end == std::u16string_view::npos) end = AName.find(u'_');
  if (end == std::u16string_view::npos) return {};
  return UnicodeString(AName.substr(0, end));
}

void TfrmColorPicker::FillColorList(TZRLComboBox* AList, const TKVXSkinColorPalette* APalette) {
  TOwned<TZRLStringList> names = MakeOwned<TZRLStringList>();
  if (APalette != nullptr)
    for (const auto& item : *APalette)
      names->Add(item.Key, ColorAsObject(APalette->GetColor(item.Key, TAlphaColorHelper::None)));
  names->SortLogical();
  // Kept as text, not as an index, since added or removed names shift the positions.
  const UnicodeString chosen = AList->Text();
  AList->LockChanges(true);
  TScopeExit unlocked([AList] { AList->LockChanges(false); });
  AList->Items()->BeginUpdate();
  AList->Items()->Clear();
  AList->AddItem(u"", nullptr);
  for (int32_t i = 0; i < names->Count(); ++i) AList->AddItem(names->GetString(i), names->GetObject(i));
  AList->Items()->EndUpdate();
  // Still under the lock. An empty text is handled apart, because looking it up could find the
  // blank first item instead of leaving nothing chosen.
  AList->SetItemIndex(chosen.empty() ? -1 : AList->IndexOf(chosen));
}

void TfrmColorPicker::DrawColorListItem(TZRLComboBox* AList, TCanvas* ACanvas, const TRect& R, int32_t AIndex) {
  if (AIndex < 0 || AIndex >= AList->GetCount()) return;
  const UnicodeString name = AList->Items()->Get(AIndex);
  // As wide as the row is high: a row of 20 gives a 20 by 20 square.
  TRect swatch(R.Left, R.Top, R.Left + R.Height(), R.Bottom);
  // The blank item carries no colour (its object is nullptr), so it gets no swatch.
  if (!name.empty()) zrDrawColorPreview(ACanvas, swatch, ObjectAsColor(AList->Items()->Objects(AIndex)));
  const int32_t gap = AList->GetScaleFactor() ? AList->GetScaleFactor()->Apply(2) : 2;
  const TRect text(swatch.Right + gap, R.Top, R.Right, R.Bottom);
  const HDC dc = ACanvas->Handle();
  int32_t start = 0;
  int32_t finish = 0;
  TZRLCustomComboBoxDropDownForm* popup = AList->DropDownForm();
  // The popup, its list and the navigation controller may each be absent; the name is then drawn
  // without a highlight.
  TZRLTreeList* list = popup != nullptr ? popup->List() : nullptr;
  TZRLTreeListSubClassNavigationController* navigation =
      list != nullptr ? list->SubClass()->NavigationController() : nullptr;
  SetBkMode(dc, TRANSPARENT);
  // An empty range counts as no match and falls through to the plain text.
  if (navigation != nullptr && navigation->GetHighlightBounds(name, 0, start, finish) && finish > start) {
    TZRLStyleTreeList* style = AList->StyleDropDownList();
    zrDrawHighlightedText(dc, name, text, taLeftJustify, taVerticalCenter, true, start, finish,
                          style->IncSearchColor()->AsColor(), style->IncSearchColorText()->AsColor());
  } else {
    zrDrawAlignedText(dc, name, text, taLeftJustify, taVerticalCenter, true);
  }
}

void TfrmColorPicker::ResourceNameCustomDrawItem(TObject*, TCanvas* ACanvas, const TRect& R, int32_t AIndex,
                                                 bool& AHandled) {
  DrawColorListItem(FResourceName, ACanvas, R, AIndex);
  // Set even when the index was out of range and nothing was drawn.
  AHandled = true;
}

void TfrmColorPicker::ResourceNameGroupName(TObject*, int32_t AIndex, UnicodeString& AText) {
  // An index outside the list leaves AText as the caller passed it.
  if (AIndex >= 0 && AIndex < FResourceName->GetCount()) AText = ColorGroupName(FResourceName->Items()->Get(AIndex));
}
