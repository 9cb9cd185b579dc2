// The image editor pasting whatever another program may leave on the clipboard: the first byte
// names the format the rest is offered as ("P": the registered PNG format, anything else: a
// bitmap). Each block is taken, the picture then holding its decoded pixels within the size limits
// and one change reported, or refused with the codec's error, the picture and the change count as
// they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UIControlsLibrary.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

// fontconfig loses a few blocks parsing its configuration once per process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

THeadlessBackend* Backend() {
  static THeadlessBackend backend(TSize(1280, 1024));
  return &backend;
}

struct TPasteFixture {
  TZRLForm* Form = nullptr;
  TPackImageEditor* Editor = nullptr;
  TOwned<TSmartPicture> Original;
  int32_t Changes = 0;
};

TPasteFixture& Fixture() {
  static TPasteFixture fixture = [] {
    TPasteFixture made;
    made.Form = MakeOwned<TZRLForm>(nullptr).release();
    made.Form->SetBounds(50, 50, 400, 300);
    made.Editor = MakeOwned<TPackImageEditor>(made.Form).release();
    made.Editor->SetParent(made.Form);
    made.Editor->Properties()->SetImmediatePost(true);
    TDecodedImage image(3, 2, TAlphaRepresentation::Straight, MimeTypePNG);
    for (size_t i = 0; i < image.ByteCount(); ++i) image.Bits()[i] = static_cast<uint8_t>(i * 29 + 7);
    made.Original = MakeOwned<TSmartPicture>();
    made.Original->SetImage(std::move(image));
    return made;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUIControls(Backend());
  TPasteFixture& fixture = Fixture();
  fixture.Editor->OnChange = TNotifyEvent::FromCallable([](TObject*) { ++Fixture().Changes; });
  std::atexit([] {
    try {
      Free(Fixture().Form);
      Fixture().Original.Free();
      FinalizeZRLUIControls();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  TPasteFixture& fixture = Fixture();
  TPackImageEditor* editor = fixture.Editor;
  editor->SetPicture(fixture.Original.get());
  const uint16_t format = AData[0] == 'P' ? RegisterClipboardFormat(u"PNG") : CF_BITMAP;

  Check(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAllocCopy(AData + 1, ASize - 1);
  if (SetClipboardData(format, block) == nullptr) GlobalFree(block);
  CloseClipboard();

  fixture.Changes = 0;
  bool taken = false;
  try {
    taken = editor->PasteFromClipboard();
    Check(taken);
  } catch (const EInvalidGraphic&) {
    Check(editor->Picture()->Equals(fixture.Original.get()));
    Check(fixture.Changes == 0);
    return 0;
  }
  const TSmartPicture* picture = editor->Picture();
  Check(!picture->Empty());
  Check(picture->Width() >= 1 && picture->Width() <= MaxImageSide);
  Check(picture->Height() >= 1 && picture->Height() <= MaxImageSide);
  Check(static_cast<int64_t>(picture->Width()) * picture->Height() <= MaxImagePixels);
  Check(editor->Width() == picture->Width() && editor->Height() == picture->Height());
  // One change, unless the block held the very picture shown.
  Check(fixture.Changes == (picture->Equals(fixture.Original.get()) ? 0 : 1));
  return 0;
}
