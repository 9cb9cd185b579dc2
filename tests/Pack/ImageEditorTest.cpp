// The image editor on the headless screen: loading and saving through a scripted file dialog,
// copying, cutting, pasting (a PNG, a bitmap, text only, blocks that do not decode) and deleting,
// one change reported per change, the menu's items and their texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Pack/Pack.ImageEditor.h"
#include "PackFixture.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Windows/Clipboard.h"
#include "Support/AllocationWatch.h"
#include "Support/TempFolder.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FileChooser.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

namespace {

// A picture whose every pixel differs from its neighbours, semi-transparent ones included.
TDecodedImage Sample(int32_t AWidth, int32_t AHeight, uint8_t ASeed) {
  // Straight alpha keeps the colour bytes as written. A pass through premultiplied alpha would
  // show: at alpha 128 a colour of 15 becomes about 7.5, which no byte can hold, so it would not
  // come back as 15.
  TDecodedImage image(AWidth, AHeight, TAlphaRepresentation::Straight, MimeTypePNG);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      uint8_t* pixel = image.Row(y) + x * 4;
      // The casts wrap at 256, so wide pictures repeat their values but still differ from pixel to
      // pixel. With ASeed 1, the pixel at x 2, y 1 gets 15, 14, 4 and, as 2 + 1 divides by 3,
      // alpha 255.
      pixel[0] = static_cast<uint8_t>(x * 7 + ASeed);
      pixel[1] = static_cast<uint8_t>(y * 13 + ASeed);
      pixel[2] = static_cast<uint8_t>(x + y + ASeed);
      pixel[3] = (x + y) % 3 == 0 ? 255 : 128;
    }
  return image;
}

TBytes Encoded(const TDecodedImage& AImage, bool APng) {
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  if (APng) EncodePNG(AImage, stream.get());
  else EncodeBMP(AImage, stream.get(), 32);
  const auto* bytes = static_cast<const uint8_t*>(stream->Memory());
  // The bytes are copied out because the stream and its memory go when this function returns.
  return TBytes(bytes, bytes + stream->Size());
}

bool SamePixels(const TDecodedImage& A, const TDecodedImage& B) {
  // The sizes are compared first, so memcmp runs only when both pictures have the same width and
  // height.
  return A.Width() == B.Width() && A.Height() == B.Height() && std::memcmp(A.Bits(), B.Bits(), A.ByteCount()) == 0;
}

// The format has no fixed number. Registering the same name again gives the same number, so this
// matches blocks put on the clipboard elsewhere under "PNG".
uint16_t PngFormat() { return RegisterClipboardFormat(u"PNG"); }

// The clipboard holding these blocks, as another program leaves it.
void PutOnClipboard(const std::vector<std::pair<uint16_t, TBytes>>& ABlocks) {
  // A failed ASSERT leaves just this helper, which has to return void for it; the calling test
  // runs on.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard owns each block once it is set, so nothing is freed here. Emptying it first
  // keeps the blocks of an earlier case from being found in this one.
  for (const auto& [format, bytes] : ABlocks) SetClipboardData(format, GlobalAllocCopy(bytes.data(), bytes.size()));
  CloseClipboard();
}

class ImageEditor : public PackFixture {
 protected:
  void SetUp() override {
    PackFixture::SetUp();
    FEditor = MakeOwned<TPackImageEditor>(FForm).release();
    FEditor->SetParent(FForm);
    // With immediate post a change is reported as soon as it is made, so the tests can count it
    // right after the call. The test of the delayed report turns this off again.
    FEditor->Properties()->SetImmediatePost(true);
    FEditor->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    Pump();
  }
  // The chooser and the menu texts are global and outlive the fixture. A chooser set by
  // AnswerFileDialog also holds this fixture's pointer, so it must be replaced before the fixture
  // goes.
  void TearDown() override {
    zrSetFileChooser(zrRunFileChooserForm);  // the library's own chooser again
    TPackImageEditorTexts::ResetTexts();
    PackFixture::TearDown();
  }

  void Show(const TDecodedImage& AImage) {
    TOwned<TSmartPicture> picture = MakeOwned<TSmartPicture>();
    picture->SetImage(AImage);
    FEditor->SetPicture(picture.get());
    // The count starts again here, so a test counts what it does itself and not the setting up of
    // the picture.
    FChanges = 0;
  }

  // The next file dialog answers AFile (empty: cancelled) and keeps what it was asked.
  void AnswerFileDialog(const UnicodeString& AFile) {
    // AFile is captured by value because the dialog runs after this call has returned. The answer
    // stays in place for later dialogs too, until another one is set.
    zrSetFileChooser([this, AFile](const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles,
                                   int32_t& /*AFilterIndex*/) {
      // The request is kept before the answer is given, so a cancelled dialog leaves its request
      // as well.
      FRequest = ARequest;
      if (AFile.empty()) return false;
      AFiles.push_back(AFile);
      return true;
    });
  }

  TPackImageEditor* FEditor = nullptr;
  int32_t FChanges = 0;
  TZRLFileChooserRequest FRequest;
  TTempFolder FFolder;
};

TEST_F(ImageEditor, LoadsAPictureThroughTheFileDialogAndTakesItsSize) {
  const TDecodedImage sample = Sample(40, 30, 1);
  const TBytes png = Encoded(sample, true);
  WriteFile(FFolder.Path() / "atlas.png", std::string(png.begin(), png.end()));
  AnswerFileDialog(FFolder.File(u"atlas.png"));

  EXPECT_TRUE(FEditor->LoadPicture());
  EXPECT_FALSE(FRequest.SaveDialog);
  EXPECT_EQ(FRequest.Filter,
            u"All pictures (*.png;*.jpeg;*.jpg;*.bmp)|*.png;*.jpeg;*.jpg;*.bmp|PNG Image (*.png)|*.png|"
            u"JPEG Image (*.jpeg;*.jpg)|*.jpeg;*.jpg|Bitmap Image (*.bmp)|*.bmp");
  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), sample));
  EXPECT_EQ(FChanges, 1);
  // At its own size, so that a scroll box around it scrolls.
  EXPECT_EQ(FEditor->Width(), 40);
  EXPECT_EQ(FEditor->Height(), 30);
}

TEST_F(ImageEditor, AFileThatIsNoPictureOrACancelLeavesThePicture) {
  const TDecodedImage before = Sample(8, 8, 2);
  Show(before);
  // The file has the right extension and the full eight-byte PNG signature, so it is the decoding
  // of what follows that has to fail.
  WriteFile(FFolder.Path() / "notes.png", "\x89PNG\r\n\x1a\nthis is no picture");
  AnswerFileDialog(FFolder.File(u"notes.png"));
  EXPECT_THROW(FEditor->LoadPicture(), EInvalidGraphic);
  AnswerFileDialog(u"");
  EXPECT_FALSE(FEditor->LoadPicture());

  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), before));
  // The count covers both attempts, the one that threw and the cancelled one.
  EXPECT_EQ(FChanges, 0);
  EXPECT_EQ(FEditor->Width(), 8);
}

TEST_F(ImageEditor, SavesAsPNGWhateverThePictureWasReadFrom) {
  const TDecodedImage sample = Sample(12, 9, 3);
  // The bitmap is written with 32 bits per pixel so that it carries the alpha values, which the
  // comparison at the end includes.
  const TBytes bmp = Encoded(sample, false);
  TOwned<TSmartPicture> fromBitmap = MakeOwned<TSmartPicture>();
  TOwned<TBytesStream> stream = MakeOwned<TBytesStream>(bmp);
  fromBitmap->LoadFromStream(stream.get());
  FEditor->SetPicture(fromBitmap.get());
  // The name is given without an extension; the file is then read as copy.png, so saving has to
  // add it.
  AnswerFileDialog(FFolder.File(u"copy"));

  EXPECT_TRUE(FEditor->SavePicture());
  EXPECT_TRUE(FRequest.SaveDialog);
  EXPECT_EQ(FRequest.Filter, u"PNG Image (*.png)|*.png");
  const std::string saved = FileContent(FFolder.Path() / "copy.png");
  const TDecodedImage read =
      DecodePNG({reinterpret_cast<const uint8_t*>(saved.data()), saved.size()}, TAlphaRepresentation::Straight);
  EXPECT_TRUE(SamePixels(read, sample));

  // An empty picture has nothing to save: the dialog does not even open.
  FEditor->ClearPicture();
  // The request of the first save is wiped. Otherwise its filter would still be there and could
  // not tell whether a second dialog had opened.
  FRequest = {};
  EXPECT_FALSE(FEditor->SavePicture());
  EXPECT_TRUE(FRequest.Filter.empty());
}

TEST_F(ImageEditor, CopyThenPasteGivesTheSamePixels) {
  const TDecodedImage sample = Sample(16, 10, 4);
  Show(sample);
  FEditor->CopyToClipboard();
  EXPECT_EQ(FChanges, 0);

  // A second, empty editor takes the paste, since the first already holds these pixels and would
  // prove nothing.
  TPackImageEditor* other = MakeOwned<TPackImageEditor>(FForm).release();
  other->SetParent(FForm);
  other->Properties()->SetImmediatePost(true);
  int32_t otherChanges = 0;
  other->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++otherChanges; });
  EXPECT_TRUE(other->PasteFromClipboard());
  EXPECT_TRUE(SamePixels(other->Picture()->Image(), sample));
  EXPECT_EQ(otherChanges, 1);
  EXPECT_EQ(other->Width(), 16);
}

TEST_F(ImageEditor, PasteTakesPNGElseABitmapAndNothingElse) {
  const TDecodedImage before = Sample(5, 5, 5);
  const TDecodedImage png = Sample(7, 3, 6);
  const TDecodedImage bitmap = Sample(4, 6, 7);
  const std::string text = "a picture? no";
  const TBytes textBlock(text.begin(), text.end());
  TBytes brokenPng = Encoded(png, true);
  // Half of the block still begins like a PNG but ends too early to decode.
  brokenPng.resize(brokenPng.size() / 2);
  // Taken means the paste returns true with one change, Nothing that it returns false, and Refused
  // that a picture format is offered but pasting it throws. In the last two the picture stays as
  // it was.
  enum TOutcome { Taken, Nothing, Refused };
  struct TCase {
    const char* Name;
    std::vector<std::pair<uint16_t, TBytes>> Clipboard;
    TOutcome Outcome;
    const TDecodedImage* Expected;
  };
  // The case with both formats lists the bitmap first, so the order of the blocks cannot be what
  // picks the PNG. The sizes tell them apart: 7 by 3 for the PNG, 4 by 6 for the bitmap.
  const TCase cases[] = {
      {"a PNG", {{PngFormat(), Encoded(png, true)}}, Taken, &png},
      {"a bitmap", {{CF_BITMAP, Encoded(bitmap, false)}}, Taken, &bitmap},
      {"both: the PNG", {{CF_BITMAP, Encoded(bitmap, false)}, {PngFormat(), Encoded(png, true)}}, Taken, &png},
      {"text only", {{CF_TEXT, textBlock}}, Nothing, &before},
      {"nothing", {}, Nothing, &before},
      {"a broken PNG", {{PngFormat(), brokenPng}}, Refused, &before},
      // A block is read as the format it is named by: a PNG named a bitmap is no bitmap.
      {"a PNG named a bitmap", {{CF_BITMAP, Encoded(png, true)}}, Refused, &before},
      {"an empty PNG block", {{PngFormat(), TBytes()}}, Refused, &before},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Show(before);
    PutOnClipboard(c.Clipboard);
    // The answer depends on the formats present, not on their content: an empty PNG block gives
    // true here and throws on the next step.
    EXPECT_EQ(TPackImageEditor::CanPasteFromClipboard(), c.Outcome != Nothing);
    if (c.Outcome == Refused) EXPECT_THROW(FEditor->PasteFromClipboard(), EInvalidGraphic);
    else EXPECT_EQ(FEditor->PasteFromClipboard(), c.Outcome == Taken);
    EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), *c.Expected));
    EXPECT_EQ(FChanges, c.Outcome == Taken ? 1 : 0);
  }
}

// A picture at the size limit is 256 MB of pixels: pasted or loaded, they are decoded once and
// move into the editor's picture, never copied beside the decoded ones.
TEST_F(ImageEditor, APastedOrLoadedPictureIsHeldOnce) {
  if (!TAllocationWatch::Available()) GTEST_SKIP() << "allocations are watched under AddressSanitizer only";
  const TDecodedImage sample = Sample(512, 512, 4);
  const size_t pixelBytes = sample.ByteCount();
  const TBytes png = Encoded(sample, true);
  // The encoded block must be smaller than the pixels, 512 * 512 * 4 = 1048576 bytes, so that a
  // copy of it is not counted as a copy of them.
  ASSERT_LT(png.size(), pixelBytes);
  PutOnClipboard({{PngFormat(), png}});
  {
    // The watch lives in its own block, so the pictures made and encoded for the next step are not
    // counted.
    const TAllocationWatch watch(pixelBytes);
    ASSERT_TRUE(FEditor->PasteFromClipboard());
    EXPECT_EQ(watch.CountedAllocations(), 1u);
  }
  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), sample));

  // Another seed gives other pixels, so the picture pasted before cannot pass for the loaded one.
  const TDecodedImage other = Sample(512, 512, 5);
  const TBytes otherPng = Encoded(other, true);
  WriteFile(FFolder.Path() / "other.png", std::string(otherPng.begin(), otherPng.end()));
  AnswerFileDialog(FFolder.File(u"other.png"));
  {
    const TAllocationWatch watch(pixelBytes);
    ASSERT_TRUE(FEditor->LoadPicture());
    EXPECT_EQ(watch.CountedAllocations(), 1u);
  }
  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), other));
  // One change for the paste and one for the load.
  EXPECT_EQ(FChanges, 2);
}

TEST_F(ImageEditor, CutAndDeleteEmptyThePictureOnce) {
  const TDecodedImage sample = Sample(6, 6, 8);
  Show(sample);
  FEditor->CutToClipboard();
  EXPECT_TRUE(FEditor->Picture()->Empty());
  EXPECT_EQ(FChanges, 1);
  EXPECT_EQ(FEditor->Width(), 0);
  // What was cut is on the clipboard.
  EXPECT_TRUE(FEditor->PasteFromClipboard());
  EXPECT_TRUE(SamePixels(FEditor->Picture()->Image(), sample));

  // The cut and the paste have both been counted by now, so the count starts again for the
  // deletes.
  FChanges = 0;
  FEditor->ClearPicture();
  FEditor->ClearPicture();  // nothing left to delete: no change
  EXPECT_TRUE(FEditor->Picture()->Empty());
  EXPECT_EQ(FChanges, 1);
}

TEST_F(ImageEditor, WithoutImmediatePostTheChangeWaitsForTheFocusToLeave) {
  FEditor->Properties()->SetImmediatePost(false);
  TCustomControl* other = MakeOwned<TCustomControl>(FForm).release();
  other->SetParent(FForm);
  other->SetBounds(300, 300, 50, 20);
  other->SetTabStop(true);
  Pump();
  // The editor needs the focus first, as the change is posted when the focus leaves it.
  FEditor->SetFocus();
  Pump();
  Show(Sample(3, 3, 9));
  FEditor->ClearPicture();
  EXPECT_EQ(FChanges, 0);
  EXPECT_TRUE(FEditor->Modified());
  other->SetFocus();
  Pump();
  EXPECT_EQ(FChanges, 1);
  EXPECT_FALSE(FEditor->Modified());
}

TEST_F(ImageEditor, TheMenuShowsTheItemsOfItsSettingsWithTheirTexts) {
  TOwned<TPackImageProperties> repositoryItem = MakeOwned<TPackImageProperties>(nullptr);
  // Cut and Delete are left out, so MenuItem gives null for them below.
  repositoryItem->SetPopupMenuItems({ipiCopy, ipiPaste, ipiLoad, ipiSave});
  repositoryItem->SetImmediatePost(true);
  FEditor->SetRepositoryItem(repositoryItem.get());
  TPackImageEditorTexts::SetText(ipiCopy, u"&Kopieren");
  TPackImageEditorTexts::SetText(ipiSave, u"");  // an empty text keeps the English one
  // Text replaces whatever the clipboard held, so that Paste has no picture to offer.
  PutOnClipboard({{CF_TEXT, TBytes{'x', 0}}});

  // The menu's state is worked out here, so it has to be prepared again after the picture or the
  // clipboard changes, as is done twice below.
  FEditor->PrepareMenu();
  TMenuItem* items = FEditor->PopupMenuItems()->Items();
  std::vector<std::u16string> captions;
  for (int32_t i = 0; i < items->Count(); ++i) captions.push_back(items->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"&Kopieren", u"&Paste", u"&Load...", u"Save &As..."}));
  EXPECT_EQ(FEditor->MenuItem(ipiCut), nullptr);
  EXPECT_EQ(FEditor->MenuItem(ipiDelete), nullptr);
  // Empty picture, no picture on the clipboard: only Load acts.
  EXPECT_FALSE(FEditor->MenuItem(ipiCopy)->Enabled());
  EXPECT_FALSE(FEditor->MenuItem(ipiPaste)->Enabled());
  EXPECT_FALSE(FEditor->MenuItem(ipiSave)->Enabled());
  EXPECT_TRUE(FEditor->MenuItem(ipiLoad)->Enabled());

  // A click on an item runs its command.
  Show(Sample(4, 4, 10));
  FEditor->PrepareMenu();
  EXPECT_TRUE(FEditor->MenuItem(ipiCopy)->Enabled());
  FEditor->MenuItem(ipiCopy)->Click();
  FEditor->PrepareMenu();
  // The clipboard held just text before the click, so an enabled Paste shows that Copy ran.
  EXPECT_TRUE(FEditor->MenuItem(ipiPaste)->Enabled());
}

TEST_F(ImageEditor, HoldsSmartPicturesOnly) {
  TOwned<TPackImageProperties> properties = MakeOwned<TPackImageProperties>(nullptr);
  EXPECT_THROW(properties->SetGraphicClass(TBitmap::StaticClass()), EInvalidArgument);
  // The refused class is not kept: the property is still null after the throw.
  EXPECT_EQ(properties->GraphicClass(), nullptr);
}

}  // namespace
