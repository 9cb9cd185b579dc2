// The shared colours dialog and the drawable editor on the headless screen: the shared choice and
// its opacity, the name proposal and the group rule, adding a shared colour to the skin's palette
// (one undo step) or to a working copy (nothing recorded), the Texture page's fields, the texture's
// text through the clipboard (malformed texts clamped), the preview's place, size and pixels, and
// the class a drawable ends with.

#include <gtest/gtest.h>

#include <cstring>

#include "DialogFixture.h"
#include "Support/Bitmap32.h"
#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Dialogs.ColorPicker.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

namespace {

// The atlas is smaller than some of the rectangles the tests ask for, so clamping can be seen: a
// crop of 80 x 60 from the corner comes back as 64 x 48. The same two numbers are the upper limits
// of the place fields.
constexpr int32_t kAtlasWidth = 64;
constexpr int32_t kAtlasHeight = 48;

// Most tests build a dialog, call Prepare on it without a modal loop, work its controls and then
// read the result back through Store or StoreColor into a model object. Tests that depend on
// focus, the popup or the preview window also Show the dialog and Pump. Those that meet a modal
// loop (Execute, or the name query of AddSharedColor) queue idle steps first. All of it works on
// the skin of FProject, with the atlas and the palette made in PrepareProject.
class DrawableDialogs : public ProjectDialogFixture {
 protected:
  // Called by the base SetUp after the project is new and before the history is cleared, so
  // nothing done here counts as an undo step.
  void PrepareProject() override {
    // The atlas: transparent left half, opaque green right half.
    TDecodedImage atlas(kAtlasWidth, kAtlasHeight, TAlphaRepresentation::Straight, u"image/png");
    for (int32_t y = 0; y < kAtlasHeight; ++y)
      for (int32_t x = 0; x < kAtlasWidth; ++x) {
        // Columns 0 to 31 are transparent and 32 to 63 green. The preview test relies on this
        // split: its crop from x = 0 to 10 shows no texture, the one from 40 to 50 is fully
        // covered.
        const uint32_t colour = x < kAtlasWidth / 2 ? 0x00000000u : 0xFF00FF00u;
        std::memcpy(atlas.Row(y) + 4 * x, &colour, 4);
      }
    Skin()->Texture()->SetImage(std::move(atlas));
    // A palette of the tests' own.
    Skin()->Colors()->Clear();
    // After the Clear these two are the whole palette; the tests that count or list names depend
    // on that.
    AddShared(u"accent", 0xFF204080);
    AddShared(u"text.primary", 0xFFFFFFFF);
  }

  // The integer Variant makes a colour with a value of its own; a string Variant would make it a
  // reference to a shared colour. The palette receives the pointer that release gives up.
  void AddShared(const UnicodeString& AName, uint32_t AColor) {
    TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
    color->SetValue(Variant(AColor));
    Skin()->Colors()->Add(AName, color.release());
  }
  // Null stands for the skin's own palette. The choice matters when a colour is added: with the
  // skin's palette that is an undo step, with another one nothing is recorded.
  TOwned<TfrmColorPicker> ColorDialog(TKVXSkinColorPalette* APalette = nullptr) {
    TOwned<TfrmColorPicker> dialog = MakeOwned<TfrmColorPicker>(nullptr);
    dialog->Prepare(FProject.get(), APalette ? APalette : Skin()->Colors(), u"Colour");
    return dialog;
  }
  // ACanChange false stands for an owner without a setter: the dialog then offers just the page of
  // the drawable's own class.
  TOwned<TfrmDrawablePropertyEditor> DrawableDialog(const TKVXDrawable* ADrawable, bool ACanChange = true) {
    TOwned<TfrmDrawablePropertyEditor> dialog = MakeOwned<TfrmDrawablePropertyEditor>(nullptr);
    dialog->Prepare(u"Skin", ADrawable, FProject.get(), ACanChange);
    return dialog;
  }
  // ASizing is the mode's ordinal, the same number as the index in the sizing combo box. The
  // defaults give an opaque, stretched, untinted texture without margins.
  TOwned<TKVXTexture> Texture(const TRect& APlace, const TRect& AMargins = TRect(), int32_t ASizing = 0,
                              TZRLStretchMode AStretch = isStretch, uint8_t AOpacity = 255,
                              const UnicodeString& ATint = {}) {
    TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(Skin());
    texture->Place()->SetValue(APlace);
    texture->SizingMargins()->SetValue(AMargins);
    texture->SetSizingMode(static_cast<TKVXTextureSizingMode>(ASizing));
    texture->SetStretchMode(AStretch);
    texture->SetOpacity(AOpacity);
    texture->SetTintColorRef(ATint);
    return texture;
  }
  // The texture the dialog stores into a texture drawable.
  TOwned<TKVXTexture> Stored(TfrmDrawablePropertyEditor* ADialog) {
    // Starts from a fresh texture, so what comes back is what the dialog wrote and not a leftover
    // of the original. Its class already fits the Texture page, which Store needs when its second
    // argument is false.
    TOwned<TKVXDrawable> drawable = MakeOwned<TKVXTexture>(Skin());
    ADialog->Store(drawable, false);
    return As<TKVXTexture>(std::move(drawable));
  }
  // The input query the add button asks answers OK with its proposal.
  void AnswerQueryWithOk() {
    // Call it before the action that opens the query, as that action blocks until the query ends.
    // If another form is active, the ASSERT fails and the driver's last step aborts that form.
    OnIdleSteps({[this] {
      auto* query = Active<TZRLInputQueryDialog>();
      ASSERT_NE(query, nullptr);
      query->SetModalResult(mrOk);
    }});
  }
};

// ---- The shared colours dialog -----------------------------------------------------------------------

TEST_F(DrawableDialogs, TheNameProposalSkipsNamesThePaletteHolds) {
  // An empty palette gets the bare name. Once colors.new and colors.new1 are taken, the number
  // goes on to 2.
  TOwned<TKVXSkinColorPalette> palette = MakeOwned<TKVXSkinColorPalette>();
  EXPECT_EQ(TfrmColorPicker::ProposeSharedColorName(palette.get()), u"colors.new");
  palette->Add(u"colors.new", MakeOwned<TKVXSkinColor>().release());
  palette->Add(u"colors.new1", MakeOwned<TKVXSkinColor>().release());
  EXPECT_EQ(TfrmColorPicker::ProposeSharedColorName(palette.get()), u"colors.new2");
}

// The group is the part before the dot; an underscore counts only in a name without a dot. So
// a_b.c belongs to a_b although its underscore comes first, and a name with neither has an empty
// group.
TEST_F(DrawableDialogs, TheGroupRule) {
  const struct {
    const char16_t* Name;
    const char16_t* Group;
  } cases[] = {{u"a.b", u"a"}, {u"a_b", u"a"}, {u"a.b_c", u"a"}, {u"a_b.c", u"a_b"}, {u"ab", u""}};
  for (const auto& c : cases) EXPECT_EQ(TfrmColorPicker::ColorGroupName(c.Name), c.Group) << UTF8Encode(c.Name);
}

TEST_F(DrawableDialogs, TheListHoldsAnEmptyEntryThenTheNamesInNaturalOrderWithTheirColours) {
  AddShared(u"c10", 0xFF000010);
  AddShared(u"c9", 0xFF000009);
  TOwned<TfrmColorPicker> dialog = ColorDialog();
  TZRLComboBox* list = dialog->cbResourceName();
  // Five entries: the empty one, the two of the fixture and the two added here. Natural order
  // compares the digits as a number, so c9 precedes c10; a plain text order would swap them.
  ASSERT_EQ(list->GetCount(), 5);
  EXPECT_EQ(list->Items()->Get(0), u"");
  EXPECT_EQ(list->Items()->Get(1), u"accent");
  EXPECT_EQ(list->Items()->Get(2), u"c9");
  EXPECT_EQ(list->Items()->Get(3), u"c10");
  // The object slot of an item carries the colour's 32-bit value itself, not an address, so it
  // must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list->Items()->Objects(1)), 0xFF204080u);
}

TEST_F(DrawableDialogs, ASharedColourAtHalfOpacityShowsHalfItsAlphaAndStoresTheNameAnd128) {
  TOwned<TfrmColorPicker> dialog = ColorDialog();
  dialog->SetValue(Variant(UnicodeString(u"accent")));
  EXPECT_FALSE(dialog->AddButtonEnabled());  // shared at full opacity: nothing to add
  dialog->SetOpacity(128);
  EXPECT_TRUE(dialog->AddButtonEnabled());
  // The shared colour is opaque, so opacity 128 becomes the alpha 0x80 while red, green and blue
  // stay as they were. In the caption 128 / 255 is 50.2 %, shown as 50.
  EXPECT_EQ(dialog->cpColorPicker()->Color(), TAlphaColor(0x80204080));
  EXPECT_EQ(dialog->lbOpacity()->Caption(), u"Opacity: 50%");
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  dialog->StoreColor(color.get());
  // The name and the opacity are stored apart: the colour keeps pointing at the palette entry
  // instead of taking a copy of its blended value.
  EXPECT_TRUE(color->ValueIsReference());
  EXPECT_EQ(color->Value().AsString(), u"accent");
  EXPECT_EQ(color->Opacity(), 128);
  // Choosing a shared colour starts it at full opacity.
  dialog->SetValue(Variant(UnicodeString(u"text.primary")));
  // The 128 set for the previous choice must not carry over to the new one.
  EXPECT_EQ(dialog->Opacity(), 255);
  EXPECT_EQ(dialog->cpColorPicker()->Color(), TAlphaColor(0xFFFFFFFF));
}

TEST_F(DrawableDialogs, MovingThePickerOrChoosingAPaletteCellClearsTheSharedChoice) {
  TOwned<TfrmColorPicker> dialog = ColorDialog();
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();

  dialog->SetValue(Variant(UnicodeString(u"accent")));
  // The picker and the palette mirror each other, and a change in either drops the shared name.
  // This half starts from the picker, the second from the palette, each time with a shared colour
  // chosen again first.
  dialog->cpColorPicker()->SetColor(TAlphaColor(0xFF112233));
  EXPECT_EQ(dialog->cbResourceName()->Text(), u"");
  // The slider sets the opacity of a shared choice, so it is off while there is none.
  EXPECT_FALSE(dialog->slOpacity()->Enabled());
  EXPECT_TRUE(dialog->AddButtonEnabled());
  EXPECT_EQ(dialog->cpColorPalette()->Color(), TAlphaColor(0xFF112233));
  dialog->StoreColor(color.get());
  EXPECT_FALSE(color->ValueIsReference());
  EXPECT_EQ(color->Value().AsCardinal(), 0xFF112233u);

  dialog->SetValue(Variant(UnicodeString(u"accent")));
  EXPECT_TRUE(dialog->slOpacity()->Enabled());
  dialog->cpColorPalette()->SetColor(TAlphaColor(0xFFFF0000));
  EXPECT_EQ(dialog->cbResourceName()->Text(), u"");
  EXPECT_EQ(dialog->cpColorPicker()->Color(), TAlphaColor(0xFFFF0000));
  dialog->StoreColor(color.get());
  EXPECT_EQ(color->Value().AsCardinal(), 0xFFFF0000u);
}

TEST_F(DrawableDialogs, ResetThenOkStoresTheNoneColour) {
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  // Starts from a reference with an opacity of its own, so a Reset that kept the old value would
  // be noticed.
  color->SetValue(Variant(UnicodeString(u"accent")));
  color->SetOpacity(40);
  // Both clicks are queued before Execute, which blocks; each runs in a separate idle turn on the
  // dialog that is then active.
  OnIdleSteps({[this] { Active<TfrmColorPicker>()->btnReset()->Click(); },
               [this] { Active<TfrmColorPicker>()->btnOk()->Click(); }});
  ASSERT_TRUE(TfrmColorPicker::Execute(nullptr, FProject.get(), color.get(), Skin()->Colors(), u"Text colour"));
  EXPECT_FALSE(color->ValueIsReference());
  EXPECT_EQ(color->Value().AsCardinal(), 0u);
  EXPECT_EQ(color->AsColor(), TAlphaColorHelper::None);
}

TEST_F(DrawableDialogs, AddingToTheSkinsPaletteIsOneUndoStep) {
  TOwned<TfrmColorPicker> dialog = ColorDialog();
  dialog->cpColorPicker()->SetColor(TAlphaColor(0xFF445566));
  AnswerQueryWithOk();
  ASSERT_TRUE(dialog->AddSharedColor());
  ASSERT_TRUE(Skin()->Colors()->ContainsKey(u"colors.new"));
  EXPECT_EQ(Skin()->Colors()->GetColor(u"colors.new", TAlphaColorHelper::None), TAlphaColor(0xFF445566));
  // The dialog goes on with the new name as its shared choice.
  EXPECT_EQ(dialog->cbResourceName()->Text(), u"colors.new");
  EXPECT_EQ(History()->UndoActionCount(), 1);
  // One Undo must take the entry out again, which shows that the whole addition lies in that
  // single step.
  History()->Undo(1);
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"colors.new"));
}

// The shared resources dialog's working copy is freed when it closes: nothing may be recorded
// against it (ASan sees any later undo touching it).
TEST_F(DrawableDialogs, AddingToAnotherPaletteRecordsNothing) {
  TOwned<TKVXSkinColorPalette> working = Skin()->Colors()->Clone();
  {
    // The inner scope destroys the dialog before the palette it was prepared with is freed below.
    TOwned<TfrmColorPicker> dialog = ColorDialog(working.get());
    dialog->SetValue(Variant(UnicodeString(u"accent")));
    dialog->SetOpacity(128);
    AnswerQueryWithOk();
    ASSERT_TRUE(dialog->AddSharedColor());
  }
  ASSERT_TRUE(working->ContainsKey(u"colors.new"));
  // The name is new but the colour is what the dialog showed: accent, 0x204080, with alpha 0x80
  // from the opacity of 128.
  EXPECT_EQ(working->GetColor(u"colors.new", TAlphaColorHelper::None), TAlphaColor(0x80204080));
  EXPECT_FALSE(Skin()->Colors()->ContainsKey(u"colors.new"));
  EXPECT_EQ(History()->UndoActionCount(), 0);
  working.Free();
  History()->Undo(History()->UndoActionCount());
  History()->Redo(History()->RedoActionCount());
}

TEST_F(DrawableDialogs, ListItemsShowASwatchAndTheSearchHighlight) {
  TOwned<TfrmColorPicker> dialog = ColorDialog();
  TZRLComboBox* list = dialog->cbResourceName();
  // Packs a pixel as 0xRRGGBB without its alpha, so it can be compared with plain numbers.
  const auto rgb = [](TRGBQuad Q) { return (Q.rgbRed << 16) | (Q.rgbGreen << 8) | Q.rgbBlue; };
  {
    TTestBitmap32 bitmap(200, 20, TRGBQuad{255, 255, 255, 255});
    TfrmColorPicker::DrawColorListItem(list, bitmap.Canvas(), TRect(0, 0, 200, 20), list->IndexOf(u"accent"));
    // The swatch's grey frame, then the colour inside it.
    EXPECT_EQ(rgb(bitmap.At(0, 0)), 0x808080);
    EXPECT_EQ(rgb(bitmap.At(10, 10)), 0x204080);
  }
  // The popup's search found "acc": that part on the highlight's colour.
  dialog->Show();
  Pump();
  ASSERT_TRUE(list->DropDown());
  ASSERT_NE(list->DropDownForm(), nullptr);
  TZRLTreeList* rows = list->DropDownForm()->List();
  // The search takes one character at a time, as typing would give it. All three letters are
  // needed for the match "acc" in accent.
  for (const char16_t c : std::u16string_view(u"acc")) rows->SubClass()->NavigationController()->IncSearch()->ProcessKey(c);
  TTestBitmap32 bitmap(200, 20, TRGBQuad{255, 255, 255, 255});
  TfrmColorPicker::DrawColorListItem(list, bitmap.Canvas(), TRect(0, 0, 200, 20), list->IndexOf(u"accent"));
  const TColor highlight = list->StyleDropDownList()->IncSearchColor()->AsColor();
  // A TColor keeps red in its lowest byte, so it is turned round to match what the rgb lambda
  // returns.
  const int32_t wanted = (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
  int32_t highlighted = 0;
  // Starts to the right of the swatch and counts along one row near the top of the item. A count
  // is used because letters may cover some of the background, and where the text ends depends on
  // the font.
  for (int32_t x = 22; x < 200; ++x)
    if (rgb(bitmap.At(x, 2)) == wanted) ++highlighted;
  EXPECT_GT(highlighted, 5);
  list->CloseDropDown();
  dialog->Hide();
}

// ---- The drawable editor: pages and class ---------------------------------------------------------------

TEST_F(DrawableDialogs, WithoutASetterOnlyTheDrawablesOwnPageIsOffered) {
  // With ACanChange false each class shows its own page and hides the other. The last dialog
  // repeats the colour with a setter, and then both pages are there.
  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF010203));
  TOwned<TKVXTexture> texture = Texture(TRect(1, 2, 11, 12));
  {
    TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(color.get(), false);
    EXPECT_TRUE(dialog->pcpColor()->PageVisible());
    EXPECT_FALSE(dialog->pcpTexture()->PageVisible());
    EXPECT_EQ(dialog->pcPages()->ActivePage(), dialog->pcpColor());
  }
  {
    TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get(), false);
    EXPECT_FALSE(dialog->pcpColor()->PageVisible());
    EXPECT_TRUE(dialog->pcpTexture()->PageVisible());
    EXPECT_TRUE(dialog->TexturePageActive());
  }
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(color.get(), true);
  EXPECT_TRUE(dialog->pcpColor()->PageVisible());
  EXPECT_TRUE(dialog->pcpTexture()->PageVisible());
}

TEST_F(DrawableDialogs, AColourSwitchedToTheTexturePageBecomesATexture) {
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF010203));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(drawable.get(), true);
  dialog->ShowTexturePage();
  dialog->sisTexture()->SetImageCrop(TRect(4, 6, 20, 16));
  // The true lets Store replace the object when the page asks for another class. The drawable is
  // passed as its owner for that reason, and a raw pointer taken before a Store may be stale after
  // it; the checks cast again each time.
  dialog->Store(drawable, true);
  auto* texture = Cast<TKVXTexture>(drawable.get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Place()->Value(), TRect(4, 6, 20, 16));
  // The replacement must belong to the same skin, since its place refers to that skin's atlas.
  EXPECT_EQ(texture->Skin(), Skin());
  // And back.
  dialog->ShowColorPage();
  dialog->cpColorPicker()->SetColor(TAlphaColor(0xFF0000FF));
  dialog->Store(drawable, true);
  ASSERT_NE(Cast<TKVXColor>(drawable.get()), nullptr);
  EXPECT_EQ(Cast<TKVXColor>(drawable.get())->Value()->AsColor(), TAlphaColor(0xFF0000FF));
}

TEST_F(DrawableDialogs, ADrawableOfAnotherClassThanThePageCannotBeStored) {
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF010203));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(drawable.get(), true);
  dialog->ShowTexturePage();
  try {
    // With false, Store may not replace the object, and a colour cannot take what the Texture page
    // holds. It throws, and the drawable must still be the colour it was.
    dialog->Store(drawable, false);
    FAIL() << "stored";
  } catch (const ENotSupportedException& e) {
    EXPECT_EQ(e.Message(), u"The Drawable has unknown class");
  }
  EXPECT_NE(Cast<TKVXColor>(drawable.get()), nullptr);
}

// ---- The Texture page ----------------------------------------------------------------------------

TEST_F(DrawableDialogs, ATextureLoadsIntoTheFieldsAndStoresBack) {
  // The items of the stretch list come from the language text, split at the bars, so it is loaded
  // before the dialog is built. Index 1 is then "Tile", matching isTile.
  LoadLanguage("[MSG]\n14=Stretch|Tile|Tile from the middle\n");
  TOwned<TKVXTexture> texture = Texture(TRect(2, 3, 30, 20), TRect(1, 2, 3, 4), 2, isTile, 77, u"accent");
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  EXPECT_EQ(dialog->seLeft()->Value().AsInteger(), 2);
  EXPECT_EQ(dialog->seTop()->Value().AsInteger(), 3);
  // The place is kept as edges but shown as a size: 30 - 2 = 28 wide and 20 - 3 = 17 high.
  EXPECT_EQ(dialog->seWidth()->Value().AsInteger(), 28);
  EXPECT_EQ(dialog->seHeight()->Value().AsInteger(), 17);
  EXPECT_EQ(dialog->seLeft()->OptionsValue()->MaxValue().AsInteger(), kAtlasWidth);
  EXPECT_EQ(dialog->seHeight()->OptionsValue()->MaxValue().AsInteger(), kAtlasHeight);
  EXPECT_EQ(dialog->cbTextureTint()->Text(), u"accent");
  EXPECT_EQ(dialog->cbStretchMode()->ItemIndex(), 1);
  EXPECT_EQ(dialog->cbStretchMode()->Text(), u"Tile");
  // 77 / 255 is 30.2 %, shown as 30.
  EXPECT_EQ(dialog->gbOpacity()->Caption(), u"Opacity: 30%");
  TOwned<TKVXTexture> stored = Stored(dialog.get());
  EXPECT_TRUE(stored->Equals(texture.get()));
}

TEST_F(DrawableDialogs, TheMarginLabelsFollowTheSizingMode) {
  TOwned<TKVXTexture> texture = Texture(TRect(0, 0, 10, 10));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  // One row for each sizing mode. Mode 0 names four edges; modes 1 and 2 read the same four fields
  // as two pairs of a start and a size, across in mode 1 and down in mode 2.
  const char16_t* labels[3][4] = {{u"L:", u"T:", u"R:", u"B:"}, {u"L:", u"W:", u"R:", u"W:"}, {u"T:", u"H:", u"B:", u"H:"}};
  // Mode 0 comes last because the dialog starts in it: in this order each step is a real change of
  // the index.
  for (int32_t mode : {1, 2, 0}) {
    dialog->cbSizingMode()->SetItemIndex(mode);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dialog->MarginLabel(i)->Caption(), labels[mode][i]) << mode << " " << i;
  }
}

TEST_F(DrawableDialogs, InATiledModeTheThirdMarginKeepsOrderWithTheFirst) {
  TOwned<TKVXTexture> texture = Texture(TRect(0, 0, 60, 40), TRect(0, 0, 20, 0), 1);
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  dialog->Show();
  Pump();
  // The field with the focus is the one taken as edited by the user, so the dialog must be shown
  // and the field focused before its value is set.
  dialog->seMarginLeft()->SetFocus();
  dialog->seMarginLeft()->SetValue(50);
  // The first and third fields are two starts, and the first may not pass the third: raising it to
  // 50 pulls the third up from 20 to 50.
  EXPECT_EQ(dialog->seMarginRight()->Value().AsInteger(), 50);
  // Typed into the right one, a smaller value lowers the left one.
  dialog->seMarginRight()->SetFocus();
  dialog->seMarginRight()->SetValue(30);
  EXPECT_EQ(dialog->seMarginLeft()->Value().AsInteger(), 30);
  // In mode 0 the margins are free.
  dialog->cbSizingMode()->SetItemIndex(0);
  dialog->seMarginLeft()->SetFocus();
  dialog->seMarginLeft()->SetValue(45);
  // The left margin is now 45 and the right one stays at 30, an order that the tiled mode would
  // have corrected.
  EXPECT_EQ(dialog->seMarginRight()->Value().AsInteger(), 30);
  dialog->Hide();
}

TEST_F(DrawableDialogs, ThePlaceFieldsAndTheSelectorFollowEachOther) {
  TOwned<TKVXTexture> texture = Texture(TRect(0, 0, 10, 10));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  dialog->Show();
  Pump();
  // From the selector to the fields: the rectangle from 6 to 36 gives a height of 30.
  dialog->sisTexture()->SetImageCrop(TRect(5, 6, 25, 36));
  EXPECT_EQ(dialog->seLeft()->Value().AsInteger(), 5);
  EXPECT_EQ(dialog->seHeight()->Value().AsInteger(), 30);
  dialog->seWidth()->SetFocus();
  dialog->seWidth()->SetValue(12);
  // From the fields to the selector: a width of 12 moves the right edge to 5 + 12 = 17 and leaves
  // the other edges alone.
  EXPECT_EQ(dialog->Crop(), TRect(5, 6, 17, 36));
  // Without the focus, a field's change is the selector's own.
  dialog->seTop()->SetValue(1);
  EXPECT_EQ(dialog->Crop(), TRect(5, 6, 17, 36));
  dialog->Hide();
}

TEST_F(DrawableDialogs, ResetOnTheTexturePageEmptiesItsFields) {
  // Each field checked below starts away from its reset value, so one that was not reset would be
  // noticed.
  TOwned<TKVXTexture> texture = Texture(TRect(2, 3, 30, 20), TRect(1, 2, 3, 4), 2, isTile, 77, u"accent");
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  dialog->btnReset()->Click();
  EXPECT_EQ(dialog->Crop(), TRect());
  EXPECT_EQ(dialog->SizingMargins(), TRect());
  EXPECT_EQ(dialog->cbSizingMode()->ItemIndex(), 0);
  EXPECT_EQ(dialog->cbStretchMode()->ItemIndex(), 0);
  for (TZRLSpinEdit* spin : {dialog->seLeft(), dialog->seTop(), dialog->seWidth(), dialog->seHeight()})
    EXPECT_EQ(spin->Value().AsInteger(), 0);
}

// ---- The texture's text -----------------------------------------------------------------------------

TEST_F(DrawableDialogs, CopyThenPasteInAnotherDialogReproducesTheTexture) {
  TOwned<TKVXTexture> texture = Texture(TRect(2, 3, 30, 20), TRect(1, 2, 3, 4), 2, isCenter, 77, u"text.primary");
  {
    TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
    dialog->CopyTexture();
  }
  UnicodeString text;
  ASSERT_TRUE(GetClipboardText(text));
  // Seven lines, each ended by CR LF, the last one too. The place is written as its four edges,
  // not as a position and a size; after it come the stretch mode, the sizing mode, the margins,
  // the opacity and the tint's name.
  EXPECT_EQ(text, u"@drawable/texture\r\n2,3,30,20\r\n2\r\n2\r\n1,2,3,4\r\n77\r\ntext.primary\r\n");
  TOwned<TKVXTexture> other = Texture(TRect(0, 0, 5, 5));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(other.get());
  EXPECT_TRUE(dialog->CanPaste());
  // Enabled is worked out in Update, so each check has to call it first or it would read an old
  // state.
  dialog->acPaste()->Update();
  EXPECT_TRUE(dialog->acPaste()->Enabled());
  dialog->acPaste()->Execute();
  EXPECT_TRUE(Stored(dialog.get())->Equals(texture.get()));
  // Not on the Color page.
  dialog->ShowColorPage();
  dialog->acPaste()->Update();
  EXPECT_FALSE(dialog->acPaste()->Enabled());
  // Nor for other text.
  dialog->ShowTexturePage();
  SetClipboardText(u"@drawable/Texture\r\n");
  EXPECT_FALSE(dialog->CanPaste());
}

TEST_F(DrawableDialogs, PastedTextIsBroughtIntoTheFieldsRanges) {
  // Each row pairs a text with what the fields hold after it. Numbers are clamped (99999 becomes
  // 64 or 48, an opacity of -9 becomes 0), while an unknown mode falls back to 0 and an unknown
  // tint to none. Margins are limited by the corrected crop: in "reversed" the place becomes
  // 10,10,20,20, so a left margin of 20 shrinks to its width of 10. A rejected row leaves its
  // expected values at their defaults, which are not compared.
  const struct {
    const char* Case;
    const char16_t* Text;
    bool Taken;
    TRect Place{};
    int32_t Stretch = 0, Sizing = 0;
    TRect Margins{};
    int32_t Opacity = 0;
    const char16_t* Tint = u"";
  } cases[] = {
      {"six lines", u"@drawable/texture\r\n1,1,9,9\r\n1\r\n1\r\n1,1,1,1\r\n50\r\n", false},
      {"wrong first line", u"@drawable/textures\r\n1,1,9,9\r\n1\r\n1\r\n1,1,1,1\r\n50\r\naccent\r\n", false},
      {"LF", u"@drawable/texture\n1,2,9,10\n1\n1\n1,1,1,1\n50\naccent", true, TRect(1, 2, 9, 10), 1, 1,
       TRect(1, 1, 1, 1), 50, u"accent"},
      {"non-numbers", u"@drawable/texture\r\nx,2,y,10\r\nwide\r\nmode\r\na,b\r\nhalf\r\nnone\r\n", true,
       TRect(), 0, 0, TRect(), 100, u""},
      {"negatives", u"@drawable/texture\r\n-5,-5,10,10\r\n-1\r\n-2\r\n-1,-1,-1,-1\r\n-9\r\n\r\n", true,
       TRect(0, 0, 10, 10), 0, 0, TRect(), 0, u""},
      {"huge", u"@drawable/texture\r\n0,0,99999,99999\r\n99999999999\r\n3\r\n999,999,999,999\r\n99999999999\r\naccent\r\n",
       true, TRect(0, 0, kAtlasWidth, kAtlasHeight), 0, 0, TRect(kAtlasWidth, kAtlasHeight, kAtlasWidth, kAtlasHeight),
       255, u"accent"},
      {"outside the atlas", u"@drawable/texture\r\n100,100,200,200\r\n2\r\n2\r\n5,5,5,5\r\n255\r\nno.such.colour\r\n", true,
       TRect(), 2, 2, TRect(), 255, u""},
      {"reversed", u"@drawable/texture\r\n20,20,10,10\r\n0\r\n0\r\n20,0,0,0\r\n255\r\n\r\n", true, TRect(10, 10, 20, 20),
       0, 0, TRect(10, 0, 0, 0), 255, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // Opacity, tint and place all differ from an empty texture, so a rejected text that was partly
    // applied would break the comparison with the original.
    TOwned<TKVXTexture> original = Texture(TRect(3, 3, 13, 13), TRect(), 0, isStretch, 200, u"accent");
    TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(original.get());
    EXPECT_EQ(dialog->ApplyTextureText(c.Text), c.Taken);
    TOwned<TKVXTexture> stored = Stored(dialog.get());
    if (!c.Taken) {
      EXPECT_TRUE(stored->Equals(original.get()));
      continue;
    }
    EXPECT_EQ(stored->Place()->Value(), c.Place);
    EXPECT_EQ(static_cast<int32_t>(stored->StretchMode()), c.Stretch);
    EXPECT_EQ(static_cast<int32_t>(stored->SizingMode()), c.Sizing);
    EXPECT_EQ(stored->SizingMargins()->Value(), c.Margins);
    EXPECT_EQ(stored->Opacity(), c.Opacity);
    EXPECT_EQ(stored->TintColorRef(), c.Tint);
    // The tint box must stand on one of its entries, the empty one included, and not on a name the
    // palette lacks.
    EXPECT_GE(dialog->cbTextureTint()->ItemIndex(), 0);
  }
}

// ---- The preview ----------------------------------------------------------------------------------------

TEST_F(DrawableDialogs, ThePreviewStandsBesideTheDialogAsLargeAsTheCropNeeds) {
  // Four times the crop plus 40, but at least 240 x 190. The first crop would need just 80 x 80
  // and gets the minimum; the second gives 80 * 4 + 40 = 360 by 60 * 4 + 40 = 280.
  EXPECT_EQ(TfrmTexturePreview::PreviewSize(TRect(0, 0, 10, 10)), TSize(240, 190));
  EXPECT_EQ(TfrmTexturePreview::PreviewSize(TRect(0, 0, 80, 60)), TSize(360, 280));
  TOwned<TKVXTexture> texture = Texture(TRect(0, 0, 10, 10));
  TOwned<TfrmDrawablePropertyEditor> dialog = DrawableDialog(texture.get());
  EXPECT_EQ(dialog->Preview(), nullptr);  // not before the dialog shows
  dialog->SetBounds(40, 30, dialog->Width(), dialog->Height());
  dialog->Show();
  Pump();
  TfrmTexturePreview* preview = dialog->Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->Visible());
  EXPECT_EQ(preview->Left(), dialog->BoundsRect().Right + 8);
  EXPECT_EQ(preview->Top(), dialog->Top());
  EXPECT_EQ(preview->ClientWidth(), 240);
  EXPECT_EQ(preview->ClientHeight(), 190);
  dialog->sisTexture()->SetImageCrop(TRect(0, 0, 80, 60));
  // The crop is kept in the atlas: 64 x 48.
  EXPECT_EQ(preview->ClientWidth(), kAtlasWidth * 4 + 40);
  EXPECT_EQ(preview->ClientHeight(), kAtlasHeight * 4 + 40);
  // It goes with the Texture page, and comes back with it.
  dialog->ShowColorPage();
  // From here on the pointer taken above is no longer used: the dialog is asked for its preview
  // afresh each time.
  EXPECT_EQ(dialog->Preview(), nullptr);
  dialog->ShowTexturePage();
  EXPECT_NE(dialog->Preview(), nullptr);
  dialog->Hide();
  Pump();
  EXPECT_EQ(dialog->Preview(), nullptr);
}

TEST_F(DrawableDialogs, ThePreviewsPixels) {
  TOwned<TfrmTexturePreview> preview = MakeOwned<TfrmTexturePreview>(nullptr, Skin());
  // Over the transparent half: the magenta layer at alpha 160, the margins' guide dotted in A0FF0000.
  preview->UpdatePreview(TRect(0, 0, 10, 10), TRect(2, 2, 2, 2), u"", 255, TKVXTextureSizingMode::Margins);
  TOwned<TZRLBitmapLayer> layer = preview->RenderTexture();
  ASSERT_TRUE(layer);
  // Takes the layer by reference, so after each new RenderTexture below it reads the new picture.
  const auto pixel = [&](int32_t X, int32_t Y) { return layer->Colors()[layer->CoordToFlatIndex(X, Y)]; };
  EXPECT_EQ(pixel(5, 5).rgbReserved, 160);
  // The colours are premultiplied: magenta's red of 255 at alpha 160 is stored as 160.
  EXPECT_EQ(pixel(5, 5).rgbRed, 160);
  EXPECT_EQ(pixel(5, 5).rgbGreen, 0);
  EXPECT_EQ(pixel(5, 5).rgbBlue, 160);
  // The guide's corner (2, 2) and its dot two pixels on; the pixel between stays magenta.
  for (const TPoint p : {TPoint(2, 2), TPoint(4, 2), TPoint(7, 7)}) {
    // The guide at alpha 160 lies over the magenta at 160: the alpha is 160 + 160 * 95 / 255,
    // about 220, and red comes out the same. Blue comes from the magenta alone, 160 * 95 / 255,
    // about 60. The point (7, 7) is the opposite corner, the last pixel before the margin of 2 in
    // a crop of 10.
    EXPECT_EQ(pixel(p.X, p.Y).rgbReserved, 220) << p.X << "," << p.Y;
    EXPECT_EQ(pixel(p.X, p.Y).rgbRed, 220) << p.X << "," << p.Y;
    EXPECT_EQ(pixel(p.X, p.Y).rgbBlue, 60) << p.X << "," << p.Y;
  }
  EXPECT_EQ(pixel(3, 2).rgbRed, 160);
  // Over the opaque green half: the texture covers the magenta.
  preview->UpdatePreview(TRect(40, 0, 50, 10), TRect(), u"", 255, TKVXTextureSizingMode::Margins);
  layer = preview->RenderTexture();
  EXPECT_EQ(pixel(5, 5).rgbGreen, 255);
  EXPECT_EQ(pixel(5, 5).rgbRed, 0);
  // A tiled mode whose tile is one pixel wide: the guide is filled.
  preview->UpdatePreview(TRect(0, 0, 10, 10), TRect(3, 1, 0, 0), u"", 255, TKVXTextureSizingMode::TiledAreasH);
  layer = preview->RenderTexture();
  // The tile starts at x = 3 and is 1 wide, so the guide has no room for a dotted outline and
  // fills the column from top to bottom. The next column is plain magenta again.
  for (int32_t y = 0; y < 10; ++y) EXPECT_EQ(pixel(3, y).rgbRed, 220) << y;
  EXPECT_EQ(pixel(4, 5).rgbRed, 160);

  // Enlarged four times and centred on the checkerboard.
  preview->UpdatePreview(TRect(0, 0, 10, 10), TRect(2, 2, 2, 2), u"", 255, TKVXTextureSizingMode::Margins);
  TTestBitmap32 bitmap(240, 190);
  preview->PaintPreview(bitmap.Canvas(), TRect(0, 0, 240, 190));
  // The 10 x 10 crop is 40 x 40 once enlarged, so it starts at 100 across and 75 down in the 240 x
  // 190 area.
  const int32_t left = (240 - 40) / 2;
  const int32_t top = (190 - 40) / 2;
  const auto shown = [&](int32_t X, int32_t Y) { return bitmap.At(X, Y); };
  // The checkerboard outside: the day's two mid greys.
  EXPECT_EQ(shown(0, 0).rgbRed, 0x84);
  EXPECT_EQ(shown(8, 0).rgbRed, 0x90);
  // A layer pixel covers a 4 x 4 block: the guide's red-heavy corner, the magenta inside.
  for (int32_t dy = 0; dy < 4; ++dy)
    for (int32_t dx = 0; dx < 4; ++dx) {
      // Layer pixel (2, 2) starts 2 * 4 = 8 pixels in. The layer is translucent and the
      // checkerboard shows through, so the colours are compared with each other: over the grey
      // 0x84 red is about 238 and blue about 78.
      const TRGBQuad guide = shown(left + 8 + dx, top + 8 + dy);
      EXPECT_GT(guide.rgbRed, guide.rgbBlue + 40);
      // Layer pixel (5, 5), away from the guide. Over the same grey its red is about 209 and its
      // green about 49, well beyond the 60 asked for.
      const TRGBQuad inside = shown(left + 20 + dx, top + 20 + dy);
      EXPECT_LT(inside.rgbGreen + 60, inside.rgbRed);
    }
}

}  // namespace
