// The image editor's clipboard against another X client: a PNG that ImageMagick wrote, offered as
// image/png, pastes in pixel for pixel; a copy reads back as image/png of the picture's size.

#include <gtest/gtest.h>

#include <string>

#include "Pack/Pack.ImageEditor.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Support/CommandPictures.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ZRL/UI/X11/UIOnDisplayFixture.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: it brings Xlib's macros.
#include "Support/SelectionPeer.h"

namespace {

class ImageEditorOnDisplay : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TZRLForm>();
    FForm->SetBounds(60, 60, 300, 200);
    FEditor = MakeOwned<TPackImageEditor>(FForm).release();
    FEditor->SetParent(FForm);
    // As the resources dialog's editors hold them: skin pictures, whose copy offers the PNG.
    TOwned<TPackImageProperties> item = MakeOwned<TPackImageProperties>(nullptr);
    item->SetGraphicClass(TKVXSmartImage::StaticClass());
    item->SetImmediatePost(true);
    FEditor->SetRepositoryItem(item.get());
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Viewable(FForm); }));
  }

  TZRLForm* FForm = nullptr;
  TPackImageEditor* FEditor = nullptr;
};

TEST_F(ImageEditorOnDisplay, APngFromAnotherProgramPastesInAndCopiesBackAsPng) {
  const TBytes written = CommandOutput("convert -size 23x17 gradient:red-blue -alpha set -channel A -evaluate set 60% PNG32:-");
  ASSERT_FALSE(written.empty()) << "ImageMagick wrote no PNG";
  const TDecodedImage expected = DecodePNG(written, TAlphaRepresentation::Straight);

  TServedSelection owner("CLIPBOARD", {{"image/png", written}});
  bool pasted = false;
  EXPECT_TRUE(PumpUntil([&] { return TPackImageEditor::CanPasteFromClipboard(); }));
  EXPECT_NO_THROW(pasted = FEditor->PasteFromClipboard());
  owner.Stop();
  ASSERT_TRUE(pasted);
  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), expected));
  EXPECT_EQ(FEditor->Width(), 23);
  EXPECT_EQ(FEditor->Height(), 17);

  FEditor->CopyToClipboard();
  const std::optional<TBytes> served =
      ConvertAsAnotherClient("CLIPBOARD", "image/png", [this](const auto& ADone) { return PumpUntil(ADone); });
  ASSERT_TRUE(served.has_value()) << "the program did not serve the request";
  const TBytes& read = *served;
  ASSERT_FALSE(read.empty()) << "no image/png on the clipboard";
  EXPECT_TRUE(SamePixels(DecodePNG(read, TAlphaRepresentation::Straight), expected));
}

}  // namespace
