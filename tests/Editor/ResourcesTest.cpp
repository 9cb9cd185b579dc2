// The editor's data module: its image lists (names, sizes, counts, the pictures the build drew, read
// when first asked for), the night switch of its collections and of the pack's stand-ins, the image
// editors' settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Editor/KVX.Designer.Resources.h"
#include "EditorFixture.h"
#include "Pack/Pack.Docking.h"
#include "Platform/Classes/Resources.h"
#include "Pack/Pack.MenuBar.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

namespace {

// Shifts the red byte, bits 16 to 23, down to the bottom: 0xFF262626 gives 0x26, or 38. The night
// test compares this one channel as a measure of how light a colour is.
uint32_t Red(TAlphaColor AColor) { return (static_cast<uint32_t>(AColor) >> 16) & 0xFF; }

// Copies one picture of the list into a temporary bitmap and reads its pixels back. The result is
// empty when the list gives no picture for the index, so it can't equal the pixels of one that was
// drawn.
std::vector<TRGBQuad> Pixels(TCustomImageList* AList, int32_t AIndex) {
  TOwned<TBitmap> picture = MakeOwned<TBitmap>();
  if (!AList->GetBitmap(AIndex, picture.get())) return {};
  return ReadBitmapPixels(picture->Handle(), picture->Width(), picture->Height());
}

// Gives each test a module of its own, made once the base fixture is up and freed before the base
// is torn down. The order matters, as the module must not outlive what the base set up.
class DataModule : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    FModule = MakeOwned<TdmResources>(nullptr);
  }
  void TearDown() override {
    FModule.Free();
    EditorFixture::TearDown();
  }

  // Looks the colour up through the collection that has a master, not in the light or dark one
  // directly, so the answer follows the night switch. A missing ID or a resource of another class
  // gives 0, which matches none of the expected colours, since they all have an alpha of 0xFF.
  TAlphaColor EditorColor(std::u16string_view AID) {
    auto* color = Cast<TZRLResourceColor>(
        FModule->acResourceCollection()->GetResource(AID, TZRLResourceColor::StaticClass(), nullptr));
    return color ? color->GetValue() : TAlphaColor{0};
  }

  TOwned<TdmResources> FModule;
};

TEST_F(DataModule, TheNightSwitchSetsTheMasterCollectionAndRestylesThePackAtOnce) {
  TZRLApplication::SetNightMode(1);  // light
  ASSERT_EQ(FModule->acResourceCollection()->MasterCollection(), FModule->acResourceCollectionLight());
  EXPECT_EQ(EditorColor(u"TavuSE.MainToolbar.Border1"), TAlphaColor{0xFFFFFFFF});
  EXPECT_EQ(EditorColor(u"TavuSE.MainToolbar.Content"), TAlphaColor{0xFFFFFFFF});
  EXPECT_EQ(EditorColor(u"TavuSE.Desktop.DeviceFrame"), TAlphaColor{0xFF222222});
  auto* site = MakeOwned<TDockSite>(FForm).release();
  site->SetParent(FForm);
  auto* bar = MakeOwned<TPackMenuBar>(FForm).release();
  bar->SetParent(FForm);
  Pump();
  // The day colours are kept before the switch because the night checks are relative to them, and
  // the return to day must give back exactly this ground.
  const TAlphaColor dayGround = site->Style()->ColorContent1()->GetValue();
  const TAlphaColor dayText = bar->Style()->ColorText()->GetValue();

  TZRLApplication::SetNightMode(nmAlwaysDark);
  EXPECT_EQ(FModule->acResourceCollection()->MasterCollection(), FModule->acResourceCollectionDark());
  EXPECT_EQ(EditorColor(u"TavuSE.MainToolbar.Border2"), TAlphaColor{0xFF262626});
  EXPECT_EQ(EditorColor(u"TavuSE.MainToolbar.Content"), TAlphaColor{0xFF262626});
  EXPECT_EQ(EditorColor(u"TavuSE.Desktop.DeviceFrame"), TAlphaColor{0xFF000000});
  // The stand-ins take the night's Common colours with no call of their own: a darker ground,
  // lighter text.
  const TAlphaColor nightGround = site->Style()->ColorContent1()->GetValue();
  const TAlphaColor nightText = bar->Style()->ColorText()->GetValue();
  EXPECT_LT(Red(nightGround), Red(dayGround));
  EXPECT_GT(Red(nightText), Red(dayText));

  TZRLApplication::SetNightMode(1);
  EXPECT_EQ(FModule->acResourceCollection()->MasterCollection(), FModule->acResourceCollectionLight());
  EXPECT_EQ(site->Style()->ColorContent1()->GetValue(), dayGround);
}

TEST_F(DataModule, ListNamesForEachDpiAndNightAndAFormTakesTheOneItNeeds) {
  // The suffix is the DPI as a percentage of 96: 144 * 100 / 96 gives 150, and 120 gives 125. At
  // 96 there is no number, and "Dark" comes before the number when there is one.
  EXPECT_EQ(KVXImageListName(isImages, 144, true), u"ilImagesDark150");
  EXPECT_EQ(KVXImageListName(isImages, 96, true), u"ilImagesDark");
  EXPECT_EQ(KVXImageListName(isImages, 192, true), u"ilImagesDark200");
  EXPECT_EQ(KVXImageListName(isLargeImages, 96, true), u"ilLargeImagesDark");
  EXPECT_EQ(KVXImageListName(isStructure, 120, false), u"ilStructure125");

  // A form's menu that shows the day list at 100 % gets the night list of 150 % from the module.
  TZRLApplication::SetNightMode(1);
  auto* form = FApplication->CreateForm<TZRLForm>();
  auto* menu = MakeOwned<TMainMenu>(form).release();
  menu->SetImages(FModule->ImageList(isImages, 96, false));
  TZRLApplication::SetTargetDPI(144);
  TZRLApplication::SetNightMode(nmAlwaysDark);
  form->UpdateImageLists();
  EXPECT_EQ(menu->Images(), FModule->ImageList(isImages, 144, true));
  // This time the menu starts from the 150 % night list, so the form must find the match from a
  // list other than the plain day one. Night is still on, hence a name with "Dark" and no number.
  TZRLApplication::SetTargetDPI(96);
  form->UpdateImageLists();
  EXPECT_EQ(menu->Images()->Name(), u"ilImagesDark");
  // The target DPI is set on the application class, not on this form, so a value left here would
  // outlast the test.
  TZRLApplication::SetTargetDPI(0);
}

TEST_F(DataModule, EveryListHoldsItsPicturesAtItsSize) {
  int32_t lists = 0;
  for (const TKVXImageSet set : {isImages, isLargeImages, isStructure}) {
    for (const bool dark : {false, true}) {
      for (const int32_t dpi : kKVXImageListDPIs) {
        TZRLImageList* list = FModule->ImageList(set, dpi, dark);
        ASSERT_NE(list, nullptr) << std::string(KVXImageListName(set, dpi, dark).begin(), KVXImageListName(set, dpi, dark).end());
        ++lists;
        EXPECT_EQ(list->Count(), KVXImageSetInfo(set).Count);
        // Multiplying before dividing keeps the integer result right: 16 * 120 / 96 is 20, while
        // 120 / 96 taken first would cut to 1 and give 16.
        EXPECT_EQ(list->Width(), KVXImageSetInfo(set).Size * dpi / 96);
        EXPECT_EQ(list->Height(), list->Width());
        EXPECT_EQ(list->SourceDPI(), dpi);
        // Read when first asked for, the pictures are those of its resource read at once.
        TOwned<TZRLImageList> eager = MakeOwned<TZRLImageList>(nullptr);
        TOwned<TResourceStream> stream =
            MakeOwned<TResourceStream>(HInstance(), KVXImageListResourceName(set, dpi, dark), RT_RCDATA);
        eager->ReadData(stream.get());
        // An assertion, not an expectation, because the loop below uses one index for both lists.
        ASSERT_EQ(eager->Count(), list->Count());
        for (int32_t i = 0; i < list->Count(); ++i) EXPECT_EQ(Pixels(list, i), Pixels(eager.get(), i)) << i;
      }
    }
  }
  // Three sets, day and night, and four DPIs make 3 * 2 * 4 = 24, so a DPI dropped from the table
  // fails here instead of going untested.
  EXPECT_EQ(lists, 24);
  // The sizes the main window counts on: 16 and 32 at 96 DPI, 24 and 48 at 144.
  EXPECT_EQ(FModule->ImageList(isImages, 144, false)->Width(), 24);
  EXPECT_EQ(FModule->ImageList(isLargeImages, 192, true)->Width(), 64);
  // A picture with a meaning is drawn (it has opaque pixels), by day and by night.
  for (const bool dark : {false, true}) {
    // A new bitmap for each mode, so the day's pixels can't stand in for a night picture that was
    // never drawn.
    TOwned<TBitmap> picture = MakeOwned<TBitmap>();
    ASSERT_TRUE(FModule->ImageList(isImages, 96, dark)->GetBitmap(kKVXImageWarning, picture.get()));
    const std::vector<TRGBQuad> pixels = ReadBitmapPixels(picture->Handle(), 16, 16);
    // rgbReserved carries the alpha here, and 255 is fully opaque. One such pixel is enough, while
    // a wholly transparent picture fails.
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](const TRGBQuad& P) { return P.rgbReserved == 255; }));
  }
}

TEST_F(DataModule, TheImageEditorsTakeSmartImagesPostAtOnceAndOfferFourCommands) {
  TPackImageProperties* properties = FModule->erImageProperties();
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->Name(), u"erImageProperties");
  EXPECT_EQ(FModule->EditRepository()->Name(), u"EditRepository");
  EXPECT_EQ(properties->GraphicClass(), TKVXSmartImage::StaticClass());
  EXPECT_TRUE(properties->ImmediatePost());
  EXPECT_FALSE(properties->ShowFocusRect());
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(properties->PopupMenuItems(), (TPackImagePopupItems{ipiCopy, ipiPaste, ipiLoad, ipiSave}));
}

TEST_F(DataModule, AModuleThatWentHearsNoMoreOfTheNightMode) {
  // Starting from light makes the later switch to dark a real change.
  TZRLApplication::SetNightMode(1);
  FModule.Free();
  TZRLApplication::SetNightMode(nmAlwaysDark);  // nothing may reach the freed module
  // This module is made after the switch, so it can't have been told of it and has to take the
  // current mode while it is being built.
  FModule = MakeOwned<TdmResources>(nullptr);
  EXPECT_EQ(FModule->acResourceCollection()->MasterCollection(), FModule->acResourceCollectionDark())
      << "a module made at night starts dark";
}

}  // namespace
