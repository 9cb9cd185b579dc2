// The colour and font dialogs run modally on the headless screen: each Execute form, the palette
// and the picker following each other, Apply and Cancel around an apply procedure, the Default
// colour through OK, the places of the controls; the font dialog's round trip of a font, its name
// and size lists, the style boxes, the colour swatch and the sample's background.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Backend.h"
#include "Platform/Windows/Input.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPalette.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "Support/InspectedSample.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"
#include "ZRL/UI/UIFixture.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

namespace {

TAlphaColor ARGB(uint32_t AValue) { return TAlphaColor{AValue}; }

class PickerDialogs : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    FApplication->OnIdle = {};
    FApplication.reset();
    TZRLApplication::SetTargetDPI(0);
    UIFixture::TearDown();
  }

  // Runs the steps one after another, once each, from the idle of the loop that waits (a nested
  // dialog's loop too). A last step ends whatever dialog is still open with mrAbort.
  void OnIdleSteps(std::vector<std::function<void()>> ASteps) {
    ASteps.insert(ASteps.begin(), [] {});
    ASteps.push_back([this] {
      if (auto* open = Cast<TCustomForm>(FApplication->Screen()->ActiveCustomForm())) open->SetModalResult(mrAbort);
    });
    FSteps = std::move(ASteps);
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool& ADone) {
      if (FSteps.empty()) return;
      std::function<void()> step = std::move(FSteps.front());
      FSteps.erase(FSteps.begin());
      step();
      ADone = false;
      PostMessage(FApplication->Handle(), WM_NULL, 0, 0);
    });
  }
  template <class T>
  T* Active() {
    return Cast<T>(FApplication->Screen()->ActiveCustomForm());
  }
  void Type(uint16_t AKey) { FBackend->TypeKey(AKey); }
  void Click(TControl* AControl) {
    FBackend->Click(AControl->ClientToScreen(TPoint(AControl->Width() / 2, AControl->Height() / 2)));
  }

  TOwned<TApplication> FApplication;
  std::vector<std::function<void()>> FSteps;
};

// ---- The colour dialog ----

TEST_F(PickerDialogs, ColourDialogShowsThePaletteWithANoneCellLastAndKeepsItInStepWithThePicker) {
  TAlphaColor color = ARGB(0x80FF0000);
  TZRLColorPickerDialog* dialog = nullptr;
  bool applyVisible = true;
  size_t paletteCells = 0;
  OnIdleSteps({[&] {
                 dialog = Active<TZRLColorPickerDialog>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_EQ(dialog->Caption(), u"Color");
                 applyVisible = dialog->ButtonApply()->Visible();
                 EXPECT_TRUE(dialog->Picker()->Options()->AllowEditAlpha());
                 EXPECT_EQ(dialog->Picker()->Color(), ARGB(0x80FF0000));
                 EXPECT_FALSE(dialog->HasChanges());
                 TZRLColorPalette* palette = dialog->Palette();
                 const int32_t count = palette->Items()->Count();
                 ASSERT_EQ(count, static_cast<int32_t>(TZRLColorPaletteItems::DefaultColors(cpsOffice).size()) + 1);
                 EXPECT_EQ(palette->Items()->Items(count - 1)->Color(), TAlphaColorHelper::None);
                 paletteCells = palette->ViewInfo()->Cells().size();
                 // Palette to picker, then picker to palette, each one pass.
                 palette->SetColor(ARGB(0xFF00FF00));
                 EXPECT_EQ(dialog->Picker()->Color(), ARGB(0xFF00FF00));
                 EXPECT_TRUE(dialog->HasChanges());
                 dialog->Picker()->SetColor(ARGB(0x400000FF));
                 EXPECT_EQ(palette->Color(), ARGB(0x400000FF));
               },
               [&] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(color));
  EXPECT_FALSE(applyVisible) << "no apply procedure, no Apply";
  // Every colour with its four tints, the None cell alone.
  EXPECT_EQ(paletteCells, TZRLColorPaletteItems::DefaultColors(cpsOffice).size() * 5 + 1);
  EXPECT_EQ(color, ARGB(0x400000FF));
}

TEST_F(PickerDialogs, OKWithoutAChangeKeepsTheDefaultAndNoneMarkersAChangeWritesThePickersColour) {
  // Pressed OK at once: the markers come back as they went in.
  const auto okAtOnce = [this] { OnIdleSteps({[this] { Type(VK_RETURN); }}); };
  TColor color = clDefault;
  okAtOnce();
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(color));
  EXPECT_EQ(color, clDefault);
  color = clNone;
  okAtOnce();
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(color));
  EXPECT_EQ(color, clNone);
  TAlphaColor alpha = TAlphaColorHelper::Default;
  okAtOnce();
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(alpha));
  EXPECT_EQ(alpha, TAlphaColorHelper::Default);
  alpha = TAlphaColorHelper::None;
  okAtOnce();
  EXPECT_EQ(TZRLColorPickerDialog::ExecuteQuery(alpha), TAlphaColorHelper::None);
  // A change, even one undone by hand, writes what the picker holds: the Default's black.
  alpha = TAlphaColorHelper::Default;
  OnIdleSteps({[this] {
                 TZRLColorPicker* picker = Active<TZRLColorPickerDialog>()->Picker();
                 picker->SetColor(ARGB(0xFFFF0000));
                 picker->SetColor(ARGB(0xFF000000));
               },
               [this] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(alpha));
  EXPECT_EQ(alpha, ARGB(0xFF000000));
  // A TColor goes through opaque, without alpha editing.
  color = RGB(0x12, 0x34, 0x56);
  bool alphaEditing = true;
  OnIdleSteps({[&] {
                 TZRLColorPicker* picker = Active<TZRLColorPickerDialog>()->Picker();
                 alphaEditing = picker->Options()->AllowEditAlpha();
                 picker->SetColor(ARGB(0x20ABCDEF));
               },
               [this] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLColorPickerDialog::Execute(color));
  EXPECT_FALSE(alphaEditing);
  EXPECT_EQ(color, RGB(0xAB, 0xCD, 0xEF));
}

TEST_F(PickerDialogs, ApplyWritesAndTellsTheCallerAndCancelAfterItRestoresAndTellsAgain) {
  TAlphaColor color = ARGB(0xFF102030);
  std::vector<TAlphaColor> heard;
  const TZRLColorPickerApplyProc apply = [&] { heard.push_back(color); };
  bool applyVisible = false;
  OnIdleSteps({[&] {
                 TZRLColorPickerDialog* dialog = Active<TZRLColorPickerDialog>();
                 applyVisible = dialog->ButtonApply()->Visible();
                 dialog->Picker()->SetColor(ARGB(0xFFFF0000));
               },
               [&] { Click(Active<TZRLColorPickerDialog>()->ButtonApply()); },
               [&] { Type(VK_ESCAPE); }});
  EXPECT_FALSE(TZRLColorPickerDialog::Execute(color, true, nullptr, u"Tint", apply));
  EXPECT_TRUE(applyVisible);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], ARGB(0xFFFF0000));
  EXPECT_EQ(heard[1], ARGB(0xFF102030));
  EXPECT_EQ(color, ARGB(0xFF102030));

  // Cancel with nothing applied calls nothing; ExecuteQuery gives the colour it was given.
  heard.clear();
  OnIdleSteps({[&] { Active<TZRLColorPickerDialog>()->Picker()->SetColor(ARGB(0xFF00FF00)); },
               [&] { Type(VK_ESCAPE); }});
  EXPECT_FALSE(TZRLColorPickerDialog::Execute(color, true, nullptr, u"", apply));
  EXPECT_TRUE(heard.empty());
  OnIdleSteps({[&] { Active<TZRLColorPickerDialog>()->Picker()->SetColor(ARGB(0xFF00FF00)); },
               [&] { Type(VK_ESCAPE); }});
  EXPECT_EQ(TZRLColorPickerDialog::ExecuteQuery(color, false, nullptr, u""), color);
}

TEST_F(PickerDialogs, ColourDialogPlacesThePanelOverTheButtonsAtBothDPIsAndStandsCentredOnItsOwner) {
  auto* owner = FApplication->CreateForm<TZRLForm>();
  owner->SetBounds(20, 20, 900, 700);
  owner->Show();
  for (const int32_t dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TZRLApplication::SetTargetDPI(dpi);
    TAlphaColor color = ARGB(0xFFFF0000);
    OnIdleSteps({[&] {
      TZRLColorPickerDialog* dialog = Active<TZRLColorPickerDialog>();
      TZRLPanel* panel = dialog->Panel();
      const TRect p = panel->BoundsRect();
      // The picker has its measured size, whole inside the panel, and so has the palette.
      EXPECT_EQ(dialog->Picker()->Width(), dialog->Picker()->ViewInfo()->MeasureSize().cx);
      const TRect picker = dialog->Picker()->BoundsRect(), palette = dialog->Palette()->BoundsRect();
      EXPECT_LE(picker.Right, panel->ClientWidth());
      EXPECT_LE(palette.Right, panel->ClientWidth());
      // No wider than the wider of them with the palette's margin, the padding and the frame.
      EXPECT_LE(p.Width() - std::max(picker.Right, palette.Right), MulDiv(3 + 2 + 2, dpi, 96));
      // The palette below the picker, 8 in from the left (unscaled).
      EXPECT_GE(dialog->Palette()->Top(), dialog->Picker()->BoundsRect().Bottom);
      EXPECT_EQ(dialog->Palette()->Left(), dialog->Picker()->Left() + 8);
      // The buttons 8 below the panel, ending at its right edge.
      const TRect ok = dialog->ButtonOK()->BoundsRect(), cancel = dialog->ButtonCancel()->BoundsRect();
      EXPECT_EQ(ok.Top, p.Bottom + MulDiv(8, dpi, 96));
      EXPECT_EQ(cancel.Right, p.Right);
      EXPECT_LE(cancel.Bottom, dialog->ClientHeight());
      EXPECT_LE(p.Right, dialog->ClientWidth());
      // The picker is drawn at the dialog's DPI.
      EXPECT_EQ(dialog->Picker()->ViewInfo()->IndentBetweenElements(), MulDiv(6, dpi, 96));
      // Sized before it was placed: centred on its owner as it shows (at 144 DPI the owner and the
      // dialog outgrow the test's screen, which moves the dialog onto it).
      const TRect d = dialog->BoundsRect(), o = owner->BoundsRect();
      if (dpi == 96) {
        EXPECT_NEAR((d.Left + d.Right) / 2, (o.Left + o.Right) / 2, 1);
        EXPECT_NEAR((d.Top + d.Bottom) / 2, (o.Top + o.Bottom) / 2, 1);
      }
    }});
    TZRLColorPickerDialog::Execute(color, owner->Handle());
  }
}

// ---- The font dialog ----

class FontPickerDialog : public PickerDialogs {
 protected:
  void SetUp() override {
    PickerDialogs::SetUp();
    FFont = MakeOwned<TFont>();
    FFont->SetName(u"DejaVu Sans");
    FFont->SetSize(10);
  }
  TZRLFontPickerDialog* Dialog() { return Active<TZRLFontPickerDialog>(); }
  static std::vector<UnicodeString> Captions(TZRLTreeList* AList) {
    std::vector<UnicodeString> captions;
    for (int32_t i = 0; i < AList->AbsoluteVisibleNodes()->Count(); ++i)
      captions.push_back(AList->AbsoluteVisibleNodes()->GetItem(i)->Caption());
    return captions;
  }
  TOwned<TFont> FFont;
};

TEST_F(FontPickerDialog, AFontGoesThroughTheDialogAndBackNegativeSizesKeepingTheirSign) {
  // A negative size is a cell height: it is shown without its minus and written back with it.
  FFont->SetHeight(16);
  ASSERT_LT(FFont->Size(), 0);
  const int32_t size = FFont->Size();
  FFont->SetStyle({fsBold, fsUnderline});
  FFont->SetColor(RGB(0x20, 0x40, 0x60));
  UnicodeString shownSize;
  bool checks[4] = {};
  OnIdleSteps({[&] {
                 TZRLFontPickerDialog* dialog = Dialog();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_EQ(dialog->Caption(), u"Font");
                 shownSize = dialog->FontSizeEdit()->Text();
                 for (int32_t i = 0; i < 4; ++i) checks[i] = dialog->StyleBox(i)->Checked();
                 EXPECT_EQ(dialog->FontNameEdit()->Text(), u"DejaVu Sans");
                 EXPECT_EQ(dialog->ChosenColor(), ARGB(0xFF204060));
                 EXPECT_EQ(dialog->FontSizeSign(), -1);
                 dialog->FontSizeEdit()->SetText(u"20");
                 dialog->StyleBox(1)->SetChecked(true);
               },
               [&] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLFontPickerDialog::Execute(FFont.get()));
  EXPECT_EQ(shownSize, IntToStr(-size));
  EXPECT_TRUE(checks[0] && !checks[1] && checks[2] && !checks[3]);
  EXPECT_EQ(FFont->Size(), -20);
  EXPECT_EQ(FFont->Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
  EXPECT_EQ(FFont->Color(), RGB(0x20, 0x40, 0x60));

  // A size that is no number is 0; a name not in the list is written as typed and focuses nothing.
  TZRLTreeListNode* focused = reinterpret_cast<TZRLTreeListNode*>(1);
  OnIdleSteps({[&] {
                 Dialog()->FontSizeEdit()->SetText(u"big");
                 Dialog()->FontNameEdit()->SetText(u"No Such Face");
                 focused = Dialog()->FontNameList()->FocusedNode();
               },
               [&] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLFontPickerDialog::Execute(FFont.get()));
  EXPECT_EQ(focused, nullptr);
  EXPECT_EQ(FFont->Size(), 0);
  EXPECT_EQ(FFont->Name(), u"No Such Face");

  // A font of size 0 takes the size typed (its sign is no sign: +1).
  FFont->SetSize(0);
  OnIdleSteps({[&] { Dialog()->FontSizeEdit()->SetText(u"14"); }, [&] { Type(VK_RETURN); }});
  ASSERT_TRUE(TZRLFontPickerDialog::Execute(FFont.get()));
  EXPECT_EQ(FFont->Size(), 14);
}

TEST_F(FontPickerDialog, ListsOfferTheCachesNamesOnceEachAndTheSixteenSizesAndFollowWhatIsTyped) {
  std::set<UnicodeString> reported;
  std::vector<UnicodeString> names, sizes;
  UnicodeString focusedName, focusedSize, nameAfterClick;
  OnIdleSteps({[&] {
                 // What the cache knows now (the names asked for by the dialog's fonts among them).
                 TZRLFontCache::EnumFonts([&](const UnicodeString& AName) {
                   if (!AName.empty() && AName.front() != u'@') reported.insert(AName);
                 });
                 ASSERT_FALSE(reported.empty());
                 TZRLFontPickerDialog* dialog = Dialog();
                 names = Captions(dialog->FontNameList());
                 sizes = Captions(dialog->FontSizeList());
                 // Typing a listed name and size focuses their rows.
                 dialog->FontNameEdit()->SetText(*reported.begin());
                 dialog->FontSizeEdit()->SetText(u"36");
                 focusedName = dialog->FontNameList()->FocusedNode()->Caption();
                 focusedSize = dialog->FontSizeList()->FocusedNode()->Caption();
                 // Choosing a row writes its text into the field.
                 TZRLTreeListNode* last = dialog->FontNameList()->AbsoluteVisibleNodes()->Last();
                 dialog->FontNameList()->SetFocusedNode(last);
                 nameAfterClick = dialog->FontNameEdit()->Text();
               }});
  TZRLFontPickerDialog::Execute(FFont.get());
  // Every name once, none with "@", in order.
  EXPECT_EQ(std::set<UnicodeString>(names.begin(), names.end()), reported);
  EXPECT_EQ(names.size(), reported.size());
  for (size_t i = 1; i < names.size(); ++i)
    EXPECT_LE(AnsiLowerCase(names[i - 1]).substr(0, 1), AnsiLowerCase(names[i]).substr(0, 1)) << i;
  const std::vector<UnicodeString> expected{u"8",  u"9",  u"10", u"11", u"12", u"14", u"16", u"18",
                                            u"20", u"22", u"24", u"26", u"28", u"36", u"48", u"72"};
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(focusedName, *reported.begin());
  EXPECT_EQ(focusedSize, u"36");
  EXPECT_EQ(nameAfterClick, names.back());
}

TEST_F(FontPickerDialog, StyleBoxesShowTheirOwnStylesAndTheSwatchAndSampleFollowTheColour) {
  TFontStyles styles[4];
  TSize swatch, button;
  TColor background = clNone, text = clNone, content = clNone;
  OnIdleSteps({[&] {
                 TZRLFontPickerDialog* dialog = Dialog();
                 for (int32_t i = 0; i < 4; ++i) styles[i] = dialog->StyleBox(i)->Font()->Style();
                 // The swatch is the button's focus rectangle less a pixel each side.
                 const TRect focus = dialog->ColorButton()->ButtonViewInfo()->FocusRect();
                 button = TSize(focus.Width() - 2, focus.Height() - 2);
                 swatch = dialog->ColorButton()->Glyph()->FrameSize();
                 TZRLStyleEdit* style = dialog->FontNameEdit()->Style();
                 text = style->ColorText()->AsColor();
                 content = style->ColorContent()->AsColor();
                 background = dialog->SampleBackground();
               },
               // The colour dialog over the font dialog: a new colour, OK.
               [&] { Click(Dialog()->ColorButton()); },
               [&] { Active<TZRLColorPickerDialog>()->Picker()->SetColor(ARGB(0xFFFFFFFF)); },
               [&] { Type(VK_RETURN); },
               [&] {
                 TZRLFontPickerDialog* dialog = Dialog();
                 EXPECT_EQ(dialog->ChosenColor(), ARGB(0xFFFFFFFF));
                 EXPECT_TRUE(dialog->HasChanges());
                 // Dark on light: the content colour; light on light: the text colour.
                 EXPECT_EQ(dialog->SampleBackground(), TZRLColors::IsDark(content) ? content : text);
                 // The glyph holds the new colour.
                 TZRLGlyph* glyph = dialog->ColorButton()->Glyph();
                 ASSERT_FALSE(glyph->Empty());
                 // A larger dialog makes the swatch again at the button's new size.
                 TZRLApplication::SetTargetDPI(144);
               },
               [&] {
                 TZRLFontPickerDialog* dialog = Dialog();
                 const TRect focus = dialog->ColorButton()->ButtonViewInfo()->FocusRect();
                 EXPECT_EQ(dialog->ColorButton()->Glyph()->FrameSize(), TSize(focus.Width() - 2, focus.Height() - 2));
               }});
  TZRLFontPickerDialog::Execute(FFont.get());
  EXPECT_EQ(styles[0], TFontStyles{fsBold});
  EXPECT_EQ(styles[1], TFontStyles{fsItalic});
  EXPECT_EQ(styles[2], TFontStyles{fsUnderline});
  EXPECT_EQ(styles[3], TFontStyles{fsStrikeOut});
  EXPECT_GT(button.cx, 0);
  EXPECT_EQ(swatch, button);
  // Black on the light edit: the content colour.
  EXPECT_EQ(background, TZRLColors::IsDark(content) ? text : content);
}

TEST_F(FontPickerDialog, CancelAfterApplyRestoresTheFontAndTellsTheCallerAgain) {
  int32_t heard = 0;
  std::vector<int32_t> sizes;
  const TZRLFontPickerApplyProc apply = [&] {
    ++heard;
    sizes.push_back(FFont->Size());
  };
  OnIdleSteps({[&] { Dialog()->FontSizeEdit()->SetText(u"24"); },
               [&] { Click(Dialog()->ButtonApply()); },
               [&] { Type(VK_ESCAPE); }});
  EXPECT_FALSE(TZRLFontPickerDialog::Execute(FFont.get(), nullptr, apply));
  EXPECT_EQ(sizes, (std::vector<int32_t>{24, 10}));
  EXPECT_EQ(FFont->Size(), 10);
  // Without an Apply, Cancel leaves the font and calls nothing.
  heard = 0;
  OnIdleSteps({[&] { Dialog()->FontSizeEdit()->SetText(u"30"); }, [&] { Type(VK_ESCAPE); }});
  EXPECT_FALSE(TZRLFontPickerDialog::Execute(FFont.get(), nullptr, apply));
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(FFont->Size(), 10);
}

}  // namespace

// ---- The property editors' dialogs ----

namespace {

// Records what the editors offer, and lets every write through.
class TPickerTestDesigner : public TZRLUnknownObject, public virtual IZRLObjectInspector {
  ZRL_CLASS(TPickerTestDesigner, TZRLUnknownObject)

 public:
  TObject* Inspected = nullptr;
  std::vector<Variant> Offered;

  TObject* GetInspectedObject() override { return Inspected; }
  bool PropertyChanging(TZRLPropertyEditor*, const Variant& AValue) override {
    Offered.push_back(AValue);
    return true;
  }
  void PropertyChanged(TZRLPropertyEditor*) override {}
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TPickerTestDesigner, IZRLObjectInspector)

namespace {

TEST_F(PickerDialogs, PropertyEditorsOpenTheDialogsOnTheValueAndOfferOnlyWhatOKChose) {
  // The slots as the library's start fills them.
  InitializeColorPickerDialog();
  InitializeFontPickerDialog();
  TOwned<TSampleView> view = MakeOwned<TSampleView>(nullptr);
  TOwned<TPickerTestDesigner> designer = MakeOwned<TPickerTestDesigner>();
  designer->Inspected = view.get();
  const auto edit = [&](std::u16string_view AName) {
    PPropInfo info = GetPropInfo(view.get(), AName);
    TOwned<TZRLPropertyEditor> editor = TZRLPropertyEditor::Create(
        TZRLPropertyEditors::GetEditorClass(info, view.get()), info, view.get(), designer.get());
    IRef<IZRLPropertyEditorDialog> dialog = Supports<IZRLPropertyEditorDialog>(editor.get());
    ASSERT_TRUE(dialog) << UTF8Encode(AName);
    dialog->Edit();
  };
  // An alpha colour: alpha editing, the dialog on the value; Cancel offers nothing.
  TAlphaColor shown{0};
  bool alpha = false;
  OnIdleSteps({[&] {
                 TZRLColorPicker* picker = Active<TZRLColorPickerDialog>()->Picker();
                 shown = picker->Color();
                 alpha = picker->Options()->AllowEditAlpha();
                 picker->SetColor(ARGB(0x80FF0000));
               },
               [&] { Type(VK_ESCAPE); }});
  edit(u"Color");
  EXPECT_EQ(shown, ARGB(0xFF102030));
  EXPECT_TRUE(alpha);
  EXPECT_TRUE(designer->Offered.empty());
  EXPECT_EQ(view->Color(), ARGB(0xFF102030));
  // OK offers the colour chosen, and it is written.
  OnIdleSteps({[&] { Active<TZRLColorPickerDialog>()->Picker()->SetColor(ARGB(0x80FF0000)); },
               [&] { Type(VK_RETURN); }});
  edit(u"Color");
  ASSERT_EQ(designer->Offered.size(), 1u);
  EXPECT_EQ(view->Color(), ARGB(0x80FF0000));

  // A TColor: no alpha editing.
  OnIdleSteps({[&] {
                 TZRLColorPicker* picker = Active<TZRLColorPickerDialog>()->Picker();
                 shown = picker->Color();
                 alpha = picker->Options()->AllowEditAlpha();
                 picker->SetColor(ARGB(0xFF00FF00));
               },
               [&] { Type(VK_RETURN); }});
  edit(u"Background");
  EXPECT_EQ(shown, TAlphaColorHelper::FromColor(TColor{0x00FF0000}, 255));
  EXPECT_FALSE(alpha);
  EXPECT_EQ(designer->Offered.size(), 2u);
  EXPECT_EQ(view->Background(), RGB(0, 0xFF, 0));

  // A font: the dialog on the font's description; Cancel offers nothing, OK the changed font.
  UnicodeString name;
  OnIdleSteps({[&] {
                 TZRLFontPickerDialog* dialog = Active<TZRLFontPickerDialog>();
                 name = dialog->FontNameEdit()->Text() + u" " + dialog->FontSizeEdit()->Text();
                 dialog->FontNameEdit()->SetText(u"DejaVu Serif");
               },
               [&] { Type(VK_ESCAPE); }});
  edit(u"Font");
  EXPECT_EQ(name, u"Segoe UI 9");
  EXPECT_EQ(designer->Offered.size(), 2u);
  EXPECT_EQ(view->Font()->Name(), u"Segoe UI");
  OnIdleSteps({[&] { Active<TZRLFontPickerDialog>()->FontNameEdit()->SetText(u"DejaVu Serif"); },
               [&] { Type(VK_RETURN); }});
  edit(u"Font");
  EXPECT_EQ(designer->Offered.size(), 3u);
  EXPECT_EQ(view->Font()->Name(), u"DejaVu Serif");
  EXPECT_EQ(view->Font()->Size(), 9);
}

}  // namespace
