// The texture's text on a display: after Copy in the drawable editor another X client reads the
// seven lines as UTF8_STRING; a text that client offers as the clipboard's owner is pasted, and a
// malformed one is brought into the fields' ranges.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "EditorOnDisplay.h"
// Last: it brings Xlib's macros.
#include "Support/SelectionPeer.h"

namespace {

// Fixture whose skin has a 64x48 opaque white atlas and one named colour, so the limits a paste is
// held to are known: the place must fit the atlas, the tint must name an existing colour.
class DrawableClipboardOnX11 : public EditorOnDisplay<UIOnDisplayFixture> {
 protected:
  void SetUp() override {
    EditorOnDisplay::SetUp();
    // A fatal failure in the base only leaves that SetUp; without this check the code below could
    // run with no project.
    if (HasFatalFailure()) return;
    TDecodedImage atlas(64, 48, TAlphaRepresentation::Straight, u"image/png");
    std::memset(atlas.Bits(), 0xFF, atlas.ByteCount());
    FProject->Skin()->Texture()->SetImage(std::move(atlas));
    TOwned<TKVXSkinColor> accent = MakeOwned<TKVXSkinColor>();
    accent->SetValue(Variant(0xFF204080u));
    // The one colour name a tint can resolve to here; the release hands the colour over to the
    // skin's collection.
    FProject->Skin()->Colors()->AddOrSetValue(u"test.accent", accent.release());
  }
  TOwned<TfrmDrawablePropertyEditor> Dialog(const TRect& APlace, const TRect& AMargins, uint8_t AOpacity,
                                            const UnicodeString& ATint) {
    // Freed when this method returns, while the tests go on using the dialog, so they rely on
    // Prepare having taken over its values.
    TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(FProject->Skin());
    texture->Place()->SetValue(APlace);
    texture->SizingMargins()->SetValue(AMargins);
    texture->SetOpacity(AOpacity);
    texture->SetTintColorRef(ATint);
    TOwned<TfrmDrawablePropertyEditor> dialog = MakeOwned<TfrmDrawablePropertyEditor>(nullptr);
    dialog->Prepare(u"Skin", texture.get(), FProject.get(), false);
    return dialog;
  }
  // Another client owns the clipboard with AText as UTF8_STRING while AStep runs.
  template <class F>
  void OfferedByAnotherClient(const std::string& AText, F&& AStep) {
    TServedSelection owner("CLIPBOARD", {{"UTF8_STRING", TBytes(AText.begin(), AText.end())}});
    // Events are pumped until the backend knows it lost the clipboard; a step run earlier could be
    // answered from the program's own copy.
    EXPECT_TRUE(PumpUntil([&] { return !FBackend->HoldsClipboard(); })) << "the client did not take the clipboard";
    // Runs before Stop, since a paste needs the owner still there to answer it.
    AStep();
    owner.Stop();
  }

};

}  // namespace

TEST_F(DrawableClipboardOnX11, AnotherClientReadsTheCopiedTextAsUTF8) {
  TOwned<TfrmDrawablePropertyEditor> dialog = Dialog(TRect(2, 3, 30, 20), TRect(1, 2, 3, 4), 77, u"test.accent");
  dialog->CopyTexture();
  // The program must handle events to answer the request, so the wait pumps them; no value means
  // it was not served.
  const std::optional<TBytes> served =
      ConvertAsAnotherClient("CLIPBOARD", "UTF8_STRING", [this](const auto& ADone) { return PumpUntil(ADone); });
  ASSERT_TRUE(served.has_value()) << "the program did not serve the request";
  const TBytes& read = *served;
  // Place, stretch mode, sizing mode, margins, opacity and tint follow the heading line, each
  // ended by CRLF, the last one too.
  EXPECT_EQ(std::string(read.begin(), read.end()),
            "@drawable/texture\r\n2,3,30,20\r\n0\r\n0\r\n1,2,3,4\r\n77\r\ntest.accent\r\n");
}

TEST_F(DrawableClipboardOnX11, TextAnotherClientOffersIsPastedAndAMalformedOneClamped) {
  TOwned<TfrmDrawablePropertyEditor> dialog = Dialog(TRect(0, 0, 8, 8), TRect(), 255, u"");
  // Bare LF line ends are accepted as well, though Copy writes CRLF.
  OfferedByAnotherClient("@drawable/texture\n4,5,24,25\n1\n2\n1,2,3,4\n128\ntest.accent\n", [&] {
    EXPECT_TRUE(dialog->CanPaste());
    dialog->PasteTexture();
  });
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXTexture>(FProject->Skin());
  dialog->Store(drawable, false);
  auto* texture = Cast<TKVXTexture>(drawable.get());
  EXPECT_EQ(texture->Place()->Value(), TRect(4, 5, 24, 25));
  EXPECT_EQ(texture->StretchMode(), isTile);
  EXPECT_EQ(texture->SizingMode(), TKVXTextureSizingMode::TiledAreasV);
  EXPECT_EQ(texture->SizingMargins()->Value(), TRect(1, 2, 3, 4));
  EXPECT_EQ(texture->Opacity(), 128);
  EXPECT_EQ(texture->TintColorRef(), u"test.accent");

  // Place -9,10,9999,9999 becomes 0,10,64,48 and opacity 4096 becomes 255; modes 7 and -3 give
  // isStretch and Margins, not the tiled modes pasted before; the unknown colour leaves no tint.
  OfferedByAnotherClient("@drawable/texture\r\n-9,10,9999,9999\r\n7\r\n-3\r\n500,-1,500,2\r\n4096\r\nnone.here\r\n", [&] {
    dialog->PasteTexture();
  });
  dialog->Store(drawable, false);
  // Cast anew, because Store is handed the owning variable and the earlier pointer need not
  // outlive the call.
  texture = Cast<TKVXTexture>(drawable.get());
  EXPECT_EQ(texture->Place()->Value(), TRect(0, 10, 64, 48));
  EXPECT_EQ(texture->StretchMode(), isStretch);
  EXPECT_EQ(texture->SizingMode(), TKVXTextureSizingMode::Margins);
  // Both 500s come down to 64, the width of the atlas and of the pasted place; -1 rises to 0 and 2
  // stays.
  EXPECT_EQ(texture->SizingMargins()->Value(), TRect(64, 0, 64, 2));
  EXPECT_EQ(texture->Opacity(), 255);
  EXPECT_EQ(texture->TintColorRef(), u"");

  // Text that is no texture's leaves Paste disabled.
  OfferedByAnotherClient("just words", [&] { EXPECT_FALSE(dialog->CanPaste()); });
}
