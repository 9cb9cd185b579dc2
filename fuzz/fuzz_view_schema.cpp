// A view tree built from a view schema of arbitrary bytes. Loading may stop with a clear error,
// never crash; a tree that loads is placed, drawn, hit and written back (unless it holds text XML
// cannot hold), and what it writes loads into a tree that writes the same schema again.
#include <cstdint>
#include <string>

#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "ThemeEditor/KVX.Skin.Controls.h"

namespace {
std::string Schema(TKVXSkin* ASkin) {
  auto* stream = static_cast<TCustomMemoryStream*>(ASkin->Files()->Get(u"views\\main.xml"));
  return std::string(static_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size()));
}

void PutSchema(TKVXSkin* ASkin, const void* AData, size_t ASize) {
  TMemoryStream* stream = ASkin->Files()->New(u"views\\main.xml");
  stream->WriteBuffer(AData, static_cast<int64_t>(ASize));
  stream->SetPosition(0);
}

TOwned<TKVXBaseControl> Load(TKVXSkinFiler* AFiler) {
  TKVXViewLayout layout = vlDefault;
  return LoadViewFromSchema(AFiler, u"main", nullptr, layout);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TKVXSkin> skin = MakeOwned<TKVXSkin>();
  PutSchema(skin.get(), AData, ASize);
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXBaseControl> root;
  try {
    root = Load(&filer);
  } catch (const Exception&) {
    return 0;
  }
  root->Calculate(TRect(0, 0, 360, 640));
  TGpRecordingGraphics canvas(TRect(0, 0, 360, 640));
  root->Draw(&canvas);
  Check(!canvas.HasClip());
  if (TKVXBaseControl* hit = root->HitTest(TPoint(180, 320))) Check(hit == root.get() || root->IsChild(hit));

  try {
    SaveViewToSchema(&filer, u"main", root.get());
  } catch (const EZRLXMLDocument&) {
    // A text XML cannot hold (a control character the input spelled as a reference).
    return 0;
  }
  const std::string first = Schema(skin.get());
  TOwned<TKVXBaseControl> again = Load(&filer);
  SaveViewToSchema(&filer, u"main", again.get());
  Check(Schema(skin.get()) == first);
  return 0;
}
