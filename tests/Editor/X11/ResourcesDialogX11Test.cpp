// The shared resources dialog's pictures against another X client: the atlas copied from the
// Texture Map page through the picture's menu reads as image/png of the atlas's size and pixels,
// and a PNG that ImageMagick wrote, offered as image/png, pastes in through the menu and marks the
// dialog modified; Apply then gives it to the skin.

#include <gtest/gtest.h>


#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Support/CommandPictures.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "EditorOnDisplay.h"
// Last: it brings Xlib's macros.
#include "Support/SelectionPeer.h"

namespace {

// The editor library over the X11 backend, the template project, and its resources dialog shown
// on the Texture Map page.
class ResourcesDialogOnX11 : public EditorOnDisplay<ProgramOnDisplayFixture> {
 protected:
  void SetUp() override {
    EditorOnDisplay::SetUp();
    if (HasFatalFailure()) return;
    // As the program makes it: the data module before the dialog, whose pictures take its image item.
    MakeOwned<TdmResources>(FApplication.get()).release();
    FDialog = MakeOwned<TfrmResourceRepository>(nullptr);
    FDialog->Open(FProject.get(), {});
    FDialog->SetBounds(40, 40, 640, 500);
    FDialog->Show();
    ASSERT_TRUE(PumpUntil([this] { return Viewable(FDialog.get()); }));
    FDialog->pcPages()->SetActiveIndex(TfrmResourceRepository::pgTexture);
  }
  void TearDown() override {
    FDialog.Free();
    FProject.Free();  // before the application, as the program frees them
    FApplication.reset();
    EditorOnDisplay::TearDown();
  }

  // The picture menu's item, as a popup prepares it; nullptr when the menu does not show it.
  TMenuItem* MenuItem(TPackImagePopupItem AItem) {
    Editor()->PrepareMenu();
    return Editor()->MenuItem(AItem);
  }
  TPackImageEditor* Editor() const { return FDialog->ImageEditor(TfrmResourceRepository::pgTexture); }

  TOwned<TfrmResourceRepository> FDialog;
};

TEST_F(ResourcesDialogOnX11, TheAtlasCopiesAsPngAndAPngFromAnotherProgramPastesIn) {
  const TDecodedImage& atlas = FProject->Skin()->Texture()->Image();
  ASSERT_FALSE(atlas.Empty());
  // The texture page's menu: copy, paste, load and save.
  for (TPackImagePopupItem item : {ipiCopy, ipiPaste, ipiLoad, ipiSave}) EXPECT_NE(MenuItem(item), nullptr) << item;
  for (TPackImagePopupItem item : {ipiCut, ipiDelete}) EXPECT_EQ(MenuItem(item), nullptr) << item;

  MenuItem(ipiCopy)->Click();
  const std::optional<TBytes> served =
      ConvertAsAnotherClient("CLIPBOARD", "image/png", [this](const auto& ADone) { return PumpUntil(ADone); });
  ASSERT_TRUE(served.has_value()) << "the program did not serve the request";
  const TBytes& read = *served;
  ASSERT_FALSE(read.empty()) << "no image/png on the clipboard";
  const TDecodedImage copied = DecodePNG(read, TAlphaRepresentation::Straight);
  EXPECT_EQ(copied.Width(), atlas.Width());
  EXPECT_EQ(copied.Height(), atlas.Height());
  EXPECT_TRUE(SamePixels(copied, atlas));
  EXPECT_FALSE(FDialog->Modified());

  const TBytes written = CommandOutput("convert -size 31x9 gradient:green-yellow -alpha set -channel A -evaluate set 70% PNG32:-");
  ASSERT_FALSE(written.empty()) << "ImageMagick wrote no PNG";
  const TDecodedImage expected = DecodePNG(written, TAlphaRepresentation::Straight);
  TServedSelection owner("CLIPBOARD", {{"image/png", written}});
  const bool offered = PumpUntil([&] { return TPackImageEditor::CanPasteFromClipboard(); });
  TMenuItem* paste = MenuItem(ipiPaste);
  const bool enabled = paste != nullptr && paste->Enabled();
  if (enabled) {
    EXPECT_NO_THROW(paste->Click());
  }
  owner.Stop();
  ASSERT_TRUE(offered);
  ASSERT_TRUE(enabled);
  EXPECT_TRUE(SamePixels(Editor()->Picture()->Image(), expected));
  EXPECT_EQ(Editor()->Width(), 31);
  EXPECT_TRUE(FDialog->Modified());
  EXPECT_TRUE(FDialog->Apply());
  EXPECT_TRUE(SamePixels(FProject->Skin()->Texture()->Image(), expected));
}

}  // namespace
