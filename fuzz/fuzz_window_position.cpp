// A form reading its window position from any settings text: the text loaded as a settings file
// and, as well, taken whole as the value of "WindowRect". A value it refuses changes nothing; one it
// takes gives the form a place and size X11 can show.
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UILibrary.h"

namespace {
constexpr TRect kStart(40, 30, 340, 230);

THeadlessBackend* Backend() {
  static THeadlessBackend backend(TSize(1024, 768));
  return &backend;
}

TZRLForm* Form() {
  static TZRLForm* form = [] {
    TZRLForm* made = MakeOwned<TZRLForm>(nullptr).release();
    made->SetName(u"FormFuzz");
    return made;
  }();
  return form;
}

void CheckPlace(TZRLForm* AForm) {
  const TRect r = AForm->BoundsRect();
  if (r == kStart) return;
  Check(r.Width() >= 1 && r.Height() >= 1 && r.Width() <= 32767 && r.Height() <= 32767);
  Check(r.Left >= -32768 && r.Top >= -32768 && r.Left <= 32767 && r.Top <= 32767);
}

void LoadFrom(TZRLIniFile* AConfig) {
  TZRLForm* form = Form();
  form->SetBoundsRect(kStart);
  form->SetWindowState(wsNormal);
  form->LoadPosition(AConfig);
  CheckPlace(form);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUI(Backend());
  // Made and read once before the handler below is registered: what the form and its reading
  // make on their way (the root collection, the skin's shared objects, the screen helper) are
  // statics that must outlive the handler that frees the form.
  TOwned<TZRLIniFile> warmUp = MakeOwned<TZRLIniFile>();
  warmUp->WriteString(u"FormFuzz", u"WindowRect", u"2000,2000,2300,2200");
  warmUp->WriteString(u"FormFuzz", u"WindowMaximized", u"1");
  LoadFrom(warmUp.get());
  std::atexit([] {
    try {
      Free(Form());
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>();
  TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
  config->LoadFromStream(&stream);
  LoadFrom(config.get());

  TOwned<TZRLIniFile> value = MakeOwned<TZRLIniFile>();
  value->WriteString(u"FormFuzz", u"WindowRect", FuzzBytesAsChars(AData, ASize));
  value->WriteString(u"FormFuzz", u"WindowMaximized", FuzzBytesAsChars(AData, ASize));
  LoadFrom(value.get());
  return 0;
}
