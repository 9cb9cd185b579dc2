/*
 * Builds and runs a modal font chooser whose controls hold the choice while it is open. Prepare
 * copies the caller's font, makes the controls and fills them through LoadFromFont; SaveToFont
 * reads them back, for the sample's painting as well as for DoApply, so the sample shows what
 * would be written. Edits and lists follow each other: a text change focuses the row with that
 * text, and a newly focused row writes its text into the edit. DoCancel puts the copy back if
 * something was applied and there is an apply procedure to tell.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

ZRL_IMPLEMENT_CLASS(TZRLFontPickerDialog)

namespace {

struct TStyleBoxInfo {
  const char16_t* Caption;
  TFontStyle Style;
};
// The row order is the index order of StyleBox, and FStyleBoxes has room for four rows.
constexpr TStyleBoxInfo kStyleBoxes[] = {
    {u"B", fsBold}, {u"I", fsItalic}, {u"U", fsUnderline}, {u"S", fsStrikeOut}};

// Between the colour button and the box before it.
constexpr int32_t kColorButtonMargin = 3;

}  // namespace

// Defaulted here because the header knows TZRLStyleHatch only as a forward declaration, and
// freeing an owned object needs its full type.
TZRLFontPickerDialog::~TZRLFontPickerDialog() = default;

// The copy font and the hatch must exist before Prepare, which assigns to the one and, through
// LoadFromFont, draws the swatch with the other.
void TZRLFontPickerDialog::AfterConstruction() {
  inherited::AfterConstruction();
  FStyleHatch = MakeOwned<TZRLStyleHatch>(this);
  FFontOriginal = MakeOwned<TFont>();
  SetCaption(u"Font");
}

// The base class's part goes first, then the two owned objects in the reverse order of their
// making. Raise comes after all three steps, so it must stay last.
void TZRLFontPickerDialog::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { inherited::BeforeDestruction(); });
  errors.Run([this] { FFontOriginal.Free(); });
  errors.Run([this] { FStyleHatch.Free(); });
  errors.Raise();
}

TZRLCheckBox* TZRLFontPickerDialog::StyleBox(int32_t AIndex) const { return FStyleBoxes[AIndex]; }

// Makes a one-column list without header or grid lines, so it looks like a plain list box; the
// names and the sizes both use it. Typing in the list searches column 0, its single column.
TZRLTreeList* TZRLFontPickerDialog::CreateList() {
  TZRLTreeList* list = nullptr;
  zrCreateControl(list, TZRLTreeList::StaticClass(), this, TRect(), alNone);
  list->BeginUpdate();
  list->Columns()->Add(UnicodeString());
  list->OptionsBehavior()->SetIncSearchColumnIndex(0);
  list->OptionsView()->Columns()->SetAutoWidth(true);
  list->OptionsView()->Columns()->SetVisible(false);
  list->OptionsView()->Nodes()->SetGridLines({});
  list->EndUpdate();
  return list;
}

void TZRLFontPickerDialog::CreateControls() {
  // One handler serves both edits and the style boxes, as each of these changes needs the same
  // refresh of rows and sample.
  const TNotifyEvent textChanged = TNotifyEvent::FromCallable([this](TObject* Sender) { TextChanged(Sender); });

  zrCreateControl(FFontNameEdit, TZRLEdit::StaticClass(), this, TRect(), alNone);
  FFontNameEdit->OnChange = textChanged;
  FFontName = CreateList();
  FFontName->SetOnCustomDrawNodeCell(TZRLTreeListCustomDrawNodeCellEvent::FromCallable(
      [](TObject*, TCanvas* ACanvas, const TRect&, TZRLTreeListNode* ANode, TZRLTreeListColumn*, bool&) {
        // Each name in its own typeface, at the list's height; the list then draws the text.
        const TColor color = ACanvas->Font()->Color();
        TZRLFontCache::GetInfo(ANode->Caption(), {}, ACanvas->Font()->Height(), 96, fqDefault)->AssignTo(ACanvas->Font());
        // AssignTo can replace the colour along with the face, so the one the list had set for
        // this row is put back.
        ACanvas->Font()->SetColor(color);
      }));
  FFontName->SetOnFocusedNodeChanged(TNotifyEvent::FromCallable([this](TObject* Sender) { NameSelected(Sender); }));
  FillFontNames();

  zrCreateControl(FFontSizeEdit, TZRLEdit::StaticClass(), this, TRect(), alNone);
  FFontSizeEdit->OnChange = textChanged;
  FFontSize = CreateList();
  FFontSize->BeginUpdate();
  for (const int32_t size : kSizes) FFontSize->RootNode()->AddChild({IntToStr(size)});
  FFontSize->EndUpdate();
  FFontSize->SortBy(FFontSize->Columns()->GetItem(0), sdAscending, true);
  // Attached after the rows are added and sorted, so filling the list cannot write into the size
  // edit.
  FFontSize->SetOnFocusedNodeChanged(TNotifyEvent::FromCallable([this](TObject* Sender) { SizeSelected(Sender); }));

  zrCreateControl(FFontStyleGroup, TZRLPanel::StaticClass(), this, TRect(), alNone);
  FFontStyleGroup->SetBorders({});
  // Right-aligned first, so that it keeps the right end.
  zrCreateControl(FColorPicker, TZRLButton::StaticClass(), FFontStyleGroup, TRect(), alRight);
  FColorPicker->SetAlignWithMargins(true);
  FColorPicker->Margins()->SetAll(0);
  FColorPicker->Margins()->SetSide(TZRLPadding::kLeft, kColorButtonMargin);
  FColorPicker->OnClick = TNotifyEvent::FromCallable([this](TObject* Sender) { ColorButtonClick(Sender); });
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kStyleBoxes)); ++i) {
    TZRLCheckBox* box = nullptr;
    // Each lands right of the one before.
    zrCreateControl(box, TZRLCheckBox::StaticClass(), FFontStyleGroup, TRect(1000 * i, 0, 1000 * i + 40, kStyleHeight),
                    alLeft);
    box->SetAlignWithMargins(true);
    box->SetCaption(kStyleBoxes[i].Caption);
    // The tag carries the style flag, which LoadFromFont and SaveToFont read back instead of
    // relying on the box's index.
    box->SetTag(static_cast<int32_t>(kStyleBoxes[i].Style));
    // The box must stop following its parent's font, or its letter could not keep the style it
    // stands for.
    box->SetParentFont(false);
    box->Font()->Assign(Font());
    box->Font()->SetStyle(TFontStyles{kStyleBoxes[i].Style});
    box->SetAutoSize(true);
    box->OnClick = textChanged;
    FStyleBoxes[i] = box;
  }

  zrCreateControl(FPreview, TZRLPanel::StaticClass(), this, TRect(), alNone);
  FPreview->SetBorders({});
  FPreview->OnPaint = TNotifyEvent::FromCallable([this](TObject* Sender) { PaintPreview(Sender); });

  inherited::CreateControls();
  SetActiveControl(FFontName);
}

// The set drops a name the cache reports twice, so a family gets one row. The callback uses the
// local set by reference, so it must not run after this method has returned.
void TZRLFontPickerDialog::FillFontNames() {
  std::set<UnicodeString> names;
  FFontName->BeginUpdate();
  TZRLFontCache::EnumFonts([this, &names](const UnicodeString& AName) {
    // Vertical faces ("@" in front) are not offered.
    if (AName.empty() || AName.front() == u'@' || !names.insert(AName).second) return;
    FFontName->RootNode()->AddChild({AName});
  });
  FFontName->EndUpdate();
  FFontName->SortBy(FFontName->Columns()->GetItem(0), sdAscending, true);
}

// Lays out from the top down, each control placed from the bounds of those set before it, so the
// order of the calls matters. At 96 DPI the name column takes 276, the gap 6 and the size column
// 96, which makes the content 378 wide. R is narrowed to that width and its top moved below the
// sample, and the base class places its own controls from what is left.
void TZRLFontPickerDialog::PlaceControls(TRect& R) {
  const int32_t indent = Scaled(kIndent);
  const int32_t nameWidth = Scaled(kNameWidth), sizeWidth = Scaled(kSizeWidth);
  // The edits in a row, the lists under them.
  FFontNameEdit->SetBounds(R.Left, R.Top, nameWidth, FFontNameEdit->Height());
  FFontSizeEdit->SetBounds(FFontNameEdit->BoundsRect().Right + indent, R.Top, sizeWidth, FFontSizeEdit->Height());
  const int32_t listTop = std::max(FFontNameEdit->BoundsRect().Bottom, FFontSizeEdit->BoundsRect().Bottom) + indent;
  FFontName->SetBounds(R.Left, listTop, nameWidth, Scaled(kListHeight));
  FFontSize->SetBounds(FFontSizeEdit->Left(), listTop, sizeWidth, Scaled(kListHeight));
  R.Left = FFontName->Left();
  R.Right = FFontSize->BoundsRect().Right;
  // The style row and the sample across the content.
  FColorPicker->SetWidth(sizeWidth);
  FFontStyleGroup->SetBounds(R.Left, FFontName->BoundsRect().Bottom + indent, R.Width(), Scaled(kStyleHeight));
  FPreview->SetBounds(R.Left, FFontStyleGroup->BoundsRect().Bottom + indent, R.Width(), Scaled(kSampleHeight));
  R.Top = FPreview->BoundsRect().Bottom + indent;
  inherited::PlaceControls(R);
  // The button's size may have changed.
  UpdateColorSwatch();
}

// Compares whole captions and takes the first match. Typing "1" on the way to "12" finds no size
// row and clears the focus; "12" then focuses its row.
void TZRLFontPickerDialog::FocusNodeByText(TZRLTreeList* AList, const UnicodeString& AText) {
  TZRLTreeListNode* root = AList->RootNode();
  TZRLTreeListNode* found = nullptr;
  for (int32_t i = 0; i < root->ChildrenCount() && !found; ++i)
    if (root->GetChildren(i)->Caption() == AText) found = root->GetChildren(i);
  AList->SetFocusedNode(found);
}

void TZRLFontPickerDialog::TextChanged(TObject* Sender) {
  DoModified(Sender);
  FocusNodeByText(FFontName, FFontNameEdit->Text());
  FocusNodeByText(FFontSize, FFontSizeEdit->Text());
  FPreview->Invalidate();
}

void TZRLFontPickerDialog::NameSelected(TObject* Sender) {
  DoModified(Sender);
  // No row is focused while the typed text matches none; the edit then keeps what the user typed.
  if (TZRLTreeListNode* node = FFontName->FocusedNode()) FFontNameEdit->SetText(node->Caption());
}

void TZRLFontPickerDialog::SizeSelected(TObject* Sender) {
  DoModified(Sender);
  if (TZRLTreeListNode* node = FFontSize->FocusedNode()) FFontSizeEdit->SetText(node->Caption());
}

void TZRLFontPickerDialog::ColorButtonClick(TObject* Sender) {
  // The picker works on a copy, so a cancelled choice leaves FColor as it was.
  TAlphaColor color = FColor;
  if (!TZRLColorPickerDialog::Execute(color, false, Handle(), UnicodeString(), nullptr)) return;
  FColor = color;
  FPreview->Invalidate();
  UpdateColorSwatch();
  DoModified(Sender);
}

// Does nothing until the button exists and has been given some size. The hatch goes in first and
// the colour over it; the picture is 2 pixels smaller each way than the button's focus rectangle.
void TZRLFontPickerDialog::UpdateColorSwatch() {
  if (!FColorPicker) return;
  TRect r = FColorPicker->ButtonViewInfo()->FocusRect();
  if (r.IsEmpty()) return;
  r = TRect(0, 0, r.Width() - 2, r.Height() - 2);
  if (r.IsEmpty()) return;
  TZRLBitmapLayer layer(r.Width(), r.Height());
  FStyleHatch->Draw(layer.Canvas(), r, Scaled(4));
  layer.MakeOpaque();
  zrFillRect(layer.Handle(), r, FColor);
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(96);
  item->LoadFromBits(layer.Colors(), r.Width(), r.Height());
  TZRLGlyph* glyph = FColorPicker->Glyph();
  glyph->Clear();
  // The bitmap is already made in the button's real pixels, so it must not be scaled again.
  glyph->SetScalable(TZRLBoolean::False);
  glyph->ImageSet()->Add(std::move(item));
}

// Keeps the sample readable: black on a light content colour stays on that colour, while white on
// it would vanish and gets the style's text colour behind it instead.
TColor TZRLFontPickerDialog::SampleBackground() {
  TZRLStyleEdit* style = FFontNameEdit->Style();
  const TColor content = style->ColorContent()->AsColor();
  const bool fontDark = TZRLColors::IsDark(TAlphaColorHelper::ToColor(FColor));
  return fontDark == TZRLColors::IsDark(content) ? style->ColorText()->AsColor() : content;
}

void TZRLFontPickerDialog::PaintPreview(TObject*) {
  TCanvas* canvas = FPreview->Canvas();
  SaveToFont(canvas->Font());
  // The size typed is in points at 96 DPI: the sample follows the dialog's scale.
  const int32_t height = canvas->Font()->Height();
  // The magnitude is scaled and the sign put back, so both kinds of height round alike: at 150 % a
  // height of -16 becomes -24.
  canvas->Font()->SetHeight(height < 0 ? -Scaled(-height) : Scaled(height));
  const TRect r = FPreview->ClientRect();
  zrDrawFrame(canvas->Handle(), r, FFontNameEdit->Style()->ColorBorder()->AsColor());
  // One pixel in from each edge, so the fill leaves the frame drawn before it.
  zrFillRect(canvas->Handle(), TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), SampleBackground());
  SetBkMode(canvas->Handle(), TRANSPARENT);
  SelectObject(canvas->Handle(), canvas->Font()->Handle());
  SetTextColor(canvas->Handle(), ColorToRGB(canvas->Font()->Color()));
  zrDrawAlignedText(canvas->Handle(), u"Sample", r, taCenter, taVerticalCenter, false);
}

void TZRLFontPickerDialog::LoadFromFont(TFont* AFont) {
  // A size of 0 has no sign of its own: sizes typed for it are written positive.
  FFontSizeSign = AFont->Size() < 0 ? -1 : 1;
  // A size of -12 shows as 12; the sign waits in FFontSizeSign for SaveToFont.
  FFontSizeEdit->SetText(IntToStr(std::abs(AFont->Size())));
  FFontNameEdit->SetText(AFont->Name());
  FFontColor = AFont->Color();
  // FColor is the resolved, opaque colour for drawing, while FFontColor keeps the font's value as
  // it came, which may be a system colour.
  FColor = TAlphaColorHelper::FromColor(ColorToRGB(AFont->Color()), 255);
  for (TZRLCheckBox* box : FStyleBoxes)
    box->SetChecked(AFont->Style().Contains(static_cast<TFontStyle>(box->Tag())));
  UpdateColorSwatch();
}

void TZRLFontPickerDialog::SaveToFont(TFont* AFont) {
  AFont->SetName(FFontNameEdit->Text());
  TFontStyles styles;
  for (TZRLCheckBox* box : FStyleBoxes)
    if (box->Checked()) styles += static_cast<TFontStyle>(box->Tag());
  AFont->SetStyle(styles);
  AFont->SetSize(StrToIntDef(FFontSizeEdit->Text(), 0) * FFontSizeSign);
  // An untouched colour equals the font's own colour once resolved, so the original value goes
  // back and a system colour stays one. Picking the very same RGB by hand counts as untouched too.
  const bool colorKept = FColor == TAlphaColorHelper::FromColor(ColorToRGB(FFontColor), 255);
  AFont->SetColor(colorKept ? FFontColor : TAlphaColorHelper::ToColor(FColor));
}

// AFont is kept, not copied, and must outlive the dialog's use of it. Without an apply procedure
// the Apply button is hidden.
void TZRLFontPickerDialog::Prepare(TFont* AFont, TZRLFontPickerApplyProc AOnApply) {
  FFont = AFont;
  FFontOriginal->Assign(AFont);
  FOnApply = std::move(AOnApply);
  ButtonApply()->SetVisible(static_cast<bool>(FOnApply));
  // LoadFromFont writes into the controls, so they have to be created by now.
  HandleNeeded();
  LoadFromFont(AFont);
  // Filling the edits runs TextChanged, which marks the dialog modified; that mark is cleared
  // last.
  SetHasChanges(false);
}

// The font is written before the apply procedure runs, so the caller already sees the new values
// in it. The flag tells DoCancel there is something to undo.
void TZRLFontPickerDialog::DoApply(TObject* Sender) {
  FHasBeenApplied = true;
  if (FFont) SaveToFont(FFont);
  inherited::DoApply(Sender);
  if (FOnApply) FOnApply();
}

void TZRLFontPickerDialog::DoCancel(TObject* Sender) {
  inherited::DoCancel(Sender);
  if (!FOnApply || !FHasBeenApplied || !FFont) return;
  // Cleared before the callback, so a second cancel does not restore and report again.
  FHasBeenApplied = false;
  FFont->Assign(FFontOriginal.get());
  FOnApply();
}

// Apply followed by Cancel gives false, with the font restored; only a close with OK gives true.
bool TZRLFontPickerDialog::Execute(TFont* AFont, HWND AOwnerWnd, TZRLFontPickerApplyProc AOnApply) {
  TOwned<TZRLFontPickerDialog> dialog = TZRLForm::CreateDialog<TZRLFontPickerDialog>(AOwnerWnd);
  dialog->Prepare(AFont, std::move(AOnApply));
  // Cancel, Esc and the window's close restore what was applied (DoCancel).
  return dialog->ShowModal() == mrOk;
}

// The owner window is looked up at each call, not at start-up. No apply procedure is passed, so
// this use shows no Apply button.
void InitializeFontPickerDialog() {
  TZRLPropertyEditorDialogs::SetFontPicker(
      [](TFont* AFont) { return TZRLFontPickerDialog::Execute(AFont, GetActiveWindow(), nullptr); });
}
