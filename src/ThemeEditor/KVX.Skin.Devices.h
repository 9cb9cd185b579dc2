#pragma once
// The devices the editor shows a skin's screens on: a phone, a tablet or a car unit, in portrait or
// landscape, with the device's frame around the screen, the system status bar on top and the
// on-screen system buttons. The list of known devices is read from Devices.xml in the program's
// Data folder; TKVXDevice computes one device's frame for drawing. Every frame is normalised to a
// display height of 1280 pixels, so that devices of any resolution are drawn at a comparable size.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

enum TKVXDeviceType : uint8_t { dtPhone, dtTablet, dtCarPC };
enum TKVXScreenOrientation : uint8_t { soPortrait, soLandscape };

// One device description.
class TKVXDeviceSkin : public TObject {
  ZRL_CLASS(TKVXDeviceSkin, TObject)

 public:
  TKVXDeviceSkin(std::u16string_view AName, TKVXDeviceType ADeviceType, int32_t ADisplayWidth, int32_t ADisplayHeight,
                 float ADisplaySize, float ADensity);

  // The diagonal with one decimal and an inch mark, the resolution and the name, shown the user's
  // way: 5.0" 1080x1920 (Name).
  UnicodeString ToString() const override;

  // The stored density when above 0, else PPI / 160.
  float Density() const noexcept;
  TKVXDeviceType DeviceType() const noexcept { return FDeviceType; }
  int32_t DisplayHeight() const noexcept { return FDisplayHeight; }
  // The diagonal in inches.
  float DisplaySize() const noexcept { return FDisplaySize; }
  int32_t DisplayWidth() const noexcept { return FDisplayWidth; }
  const UnicodeString& Name() const noexcept { return FName; }
  // Pixels per inch along the diagonal, to the nearest integer.
  int32_t PPI() const;

 private:
  float FDensity;
  TKVXDeviceType FDeviceType;
  int32_t FDisplayHeight;
  float FDisplaySize;
  int32_t FDisplayWidth;
  UnicodeString FName;
};

using TKVXDeviceSkinEnumProc = std::function<void(TKVXDeviceSkin* ASkin)>;

// The process's list of known devices, in the order they were registered (the file's order).
class TKVXDeviceSkinManager {
 public:
  TKVXDeviceSkinManager() = delete;

  // Appends a description; names are not checked for duplicates.
  static void Register(std::u16string_view AName, TKVXDeviceType ADeviceType, int32_t ADisplayWidth,
                       int32_t ADisplayHeight, float ADisplaySize, float ADensity);
  // Every description in list order.
  static void Enum(const TKVXDeviceSkinEnumProc& AProc);
  // The first description named exactly AName (case counts); False for an empty name or none.
  // ASkin is left as it was when the answer is False.
  static bool Find(std::u16string_view AName, TKVXDeviceSkin*& ASkin);
  // The first description of ADeviceType.
  static bool Find(TKVXDeviceType ADeviceType, TKVXDeviceSkin*& ASkin);
  static int32_t Count() noexcept;

  // The list of AFileName in place of the current one; a missing file gives no devices. A file that
  // cannot be read raises and leaves the list as it was.
  static void LoadFromFile(const UnicodeString& AFileName);
  // The children of the top-level "devices" element, in place of the current list. Descriptions
  // without a positive width, height and size cannot be drawn and are skipped. A size or density
  // that is no number raises EConvertError and leaves the list as it was.
  static void Load(const TZRLXMLDocument* ADocument);
  // Forgets every description (the skin model's end).
  static void Clear() noexcept;
};

// The frame geometry of one device in one orientation.
class TKVXDevice : public TObject {
  ZRL_CLASS(TKVXDevice, TObject)

 public:
  TKVXDevice() = default;

  // Computes the rectangles and the frame outline of ASkin in AOrientation. Car units keep their
  // own proportions and have no system buttons. A description the frame cannot be computed for
  // (no positive width, height or size, or sizes beyond what a screen can have) raises
  // EArgumentOutOfRangeException and leaves the geometry as it was.
  void Initialize(TKVXDeviceSkin* ASkin, TKVXScreenOrientation AOrientation, bool AShowScreenButtons,
                  bool AShowFrame);
  // The frame in AColor, filled and outlined; the content, status bar and system buttons areas are
  // left for the caller to paint.
  void Draw(TGpGraphics* ACanvas, TAlphaColor AColor);

  // The whole device with its frame, from 0, 0.
  const TRect& Bounds() const noexcept { return FBounds; }
  // Where the screen's views are drawn.
  const TRect& ContentRect() const noexcept { return FContentRect; }
  // The device's density times the normalising scale; 1 before Initialize.
  float Density() const noexcept { return FDensity; }
  // The radius of the frame's rounded corners (0 without the frame).
  int32_t FrameRadius() const noexcept { return FFrameRadius; }
  // The frame's outline.
  const TGpPath& Path() const noexcept { return FPath; }
  const TRect& ScreenButtonsRect() const noexcept { return FSystemButtonsRect; }
  const TRect& StatusBarRect() const noexcept { return FStatusBarRect; }

 private:
  TRect FBounds;
  TRect FContentRect;
  float FDensity = 1.0F;
  int32_t FFrameRadius = 0;
  TGpPath FPath;
  TRect FStatusBarRect;
  TRect FSystemButtonsRect;
};
