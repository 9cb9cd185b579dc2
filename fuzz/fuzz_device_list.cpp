// The device list read from a document of arbitrary bytes. Reading may stop with the document's own
// errors or a number that is none, never crash; every device it keeps has a frame in both
// orientations, with and without buttons and frame, or a clear refusal, and the frame draws with
// the canvas's clip restored.
#include <cstdint>
#include <string_view>

#include "FuzzSkinModel.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Exceptions.h"
#include "ThemeEditor/KVX.Skin.Devices.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  try {
    document->LoadFromString(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  } catch (const Exception&) {
    return 0;
  }
  try {
    TKVXDeviceSkinManager::Load(document.get());
  } catch (const EConvertError&) {
    // A number that is none: the list stays as it was.
    return 0;
  }
  TKVXDeviceSkinManager::Enum([](TKVXDeviceSkin* ASkin) {
    Check(ASkin->DisplayWidth() > 0 && ASkin->DisplayHeight() > 0 && ASkin->DisplaySize() > 0);
    (void)ASkin->ToString();
    (void)ASkin->Density();
    TKVXDeviceSkin* found = nullptr;
    Check(TKVXDeviceSkinManager::Find(ASkin->DeviceType(), found) && found->DeviceType() == ASkin->DeviceType());
    for (TKVXScreenOrientation orientation : {soPortrait, soLandscape})
      for (int32_t flags = 0; flags < 4; ++flags) {
        TKVXDevice device;
        try {
          device.Initialize(ASkin, orientation, (flags & 1) != 0, (flags & 2) != 0);
        } catch (const EArgumentOutOfRangeException&) {
          continue;
        }
        Check(device.Bounds().Left == 0 && device.Bounds().Top == 0);
        Check(device.ContentRect().Top == device.StatusBarRect().Bottom);
        TGpRecordingGraphics canvas(TRect(0, 0, 64, 64));
        device.Draw(&canvas, TAlphaColor{0xFF000000});
        Check(!canvas.HasClip());
      }
  });
  return 0;
}
