/*
 * Holds the process's list of device descriptions and turns one of them into the rectangles and
 * outline of a drawn device. Load or Register fills the list; Find and Enum hand out plain
 * pointers to descriptions the list still owns, so these end with the next Load or Clear.
 * Initialize scales one description and cuts its screen into status bar, buttons and content,
 * keeping no pointer to the description. Draw paints from those stored results, so Initialize has
 * to come first.
 */
#include "ThemeEditor/KVX.Skin.Devices.h"

#include <cmath>
#include <limits>
#include <utility>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {
using TDeviceSkins = TZRLObjectList<TKVXDeviceSkin>;

// The process's list, made by the first registration.
TOwned<TDeviceSkins>& DeviceSkins() {
  // Starts out as an empty owner, so readers test it before use; Clear brings it back to that
  // state.
  static TOwned<TDeviceSkins> list;
  return list;
}

// Frame margins in normalised pixels, portrait: left, top, right, bottom.
const TRect kFrameMargins[] = {
    {30, 150, 30, 180},    // dtPhone
    {120, 120, 120, 120},  // dtTablet
    {280, 30, 280, 30},    // dtCarPC
};
constexpr int32_t kFrameRadius = 60;
constexpr int32_t kNormalHeight = 1280;
// No screen, status bar or frame comes near this; beyond it the sums of the geometry would overflow.
constexpr double kLargestSide = 1 << 24;

bool Drawable(int32_t AWidth, int32_t AHeight, float ASize) noexcept { return AWidth > 0 && AHeight > 0 && ASize > 0; }

int32_t Normalised(double AValue) {
  // The comparison is negated so that NaN is refused too, and it stands before the cast because
  // converting a double outside the int32_t range is undefined.
  if (!(std::fabs(AValue) <= kLargestSide))
    throw EArgumentOutOfRangeException(u"The device's screen is too large to be drawn");
  return static_cast<int32_t>(Round(AValue));
}

}  // namespace

// ---- TKVXDeviceSkin -------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDeviceSkin)

TKVXDeviceSkin::TKVXDeviceSkin(std::u16string_view AName, TKVXDeviceType ADeviceType, int32_t ADisplayWidth,
                               int32_t ADisplayHeight, float ADisplaySize, float ADensity)
    : FDensity(ADensity),
      FDeviceType(ADeviceType),
      FDisplayHeight(ADisplayHeight),
      FDisplaySize(ADisplaySize),
      FDisplayWidth(ADisplayWidth),
      FName(AName) {}

UnicodeString TKVXDeviceSkin::ToString() const {
  return Format(u"%1.1f\" %dx%d (%s)", {FDisplaySize, FDisplayWidth, FDisplayHeight, FName}, UserFormatSettings());
}

// Repeats the sum of PPI instead of calling it, since PPI may raise and this method must not: a
// missing size or an oversized result gives 0. A 5.0 inch 1080x1920 display has a diagonal of
// 2202.9 pixels, so 441 per inch and a density of 441 / 160 = 2.75625.
float TKVXDeviceSkin::Density() const noexcept {
  if (FDensity > 0) return FDensity;
  if (!(FDisplaySize > 0)) return 0;
  const double diagonal = std::hypot(static_cast<double>(FDisplayWidth), static_cast<double>(FDisplayHeight));
  const double ppi = diagonal / FDisplaySize;
  return ppi <= kLargestSide ? static_cast<float>(Round(ppi)) / 160.0F : 0.0F;
}

int32_t TKVXDeviceSkin::PPI() const {
  if (!(FDisplaySize > 0)) throw EArgumentOutOfRangeException(u"The device has no display size");
  return Normalised(std::hypot(static_cast<double>(FDisplayWidth), static_cast<double>(FDisplayHeight)) / FDisplaySize);
}

// ---- TKVXDeviceSkinManager ------------------------------------------------------------------------

void TKVXDeviceSkinManager::Register(std::u16string_view AName, TKVXDeviceType ADeviceType, int32_t ADisplayWidth,
                                     int32_t ADisplayHeight, float ADisplaySize, float ADensity) {
  TOwned<TDeviceSkins>& list = DeviceSkins();
  if (!list) list = MakeOwned<TDeviceSkins>(true);
  list->Add(MakeOwned<TKVXDeviceSkin>(AName, ADeviceType, ADisplayWidth, ADisplayHeight, ADisplaySize, ADensity));
}

void TKVXDeviceSkinManager::Enum(const TKVXDeviceSkinEnumProc& AProc) {
  // AProc must not register, load or clear devices, as the loop walks the live list.
  if (const TOwned<TDeviceSkins>& list = DeviceSkins())
    for (TKVXDeviceSkin* skin : *list) AProc(skin);
}

bool TKVXDeviceSkinManager::Find(std::u16string_view AName, TKVXDeviceSkin*& ASkin) {
  if (AName.empty() || !DeviceSkins()) return false;
  for (TKVXDeviceSkin* skin : *DeviceSkins())
    if (skin->Name() == AName) {
      ASkin = skin;
      return true;
    }
  return false;
}

bool TKVXDeviceSkinManager::Find(TKVXDeviceType ADeviceType, TKVXDeviceSkin*& ASkin) {
  if (!DeviceSkins()) return false;
  for (TKVXDeviceSkin* skin : *DeviceSkins())
    if (skin->DeviceType() == ADeviceType) {
      ASkin = skin;
      return true;
    }
  return false;
}

int32_t TKVXDeviceSkinManager::Count() noexcept { return DeviceSkins() ? DeviceSkins()->Count() : 0; }

void TKVXDeviceSkinManager::LoadFromFile(const UnicodeString& AFileName) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  if (zrFileExists(AFileName)) document->LoadFromFile(AFileName);
  Load(document.get());
}

void TKVXDeviceSkinManager::Load(const TZRLXMLDocument* ADocument) {
  // Read aside first, so that a failure keeps the list that was there.
  TOwned<TDeviceSkins> list = MakeOwned<TDeviceSkins>(true);
  if (const TZRLXMLNode* devices = ADocument->FindNode("devices")) {
    for (int32_t i = 0; i < devices->Count(); ++i) {
      const TZRLXMLAttributes* attributes = devices->Nodes(i)->Attributes();
      const UnicodeString type = attributes->GetValue("type");
      // The comparison is exact, so a missing, unknown or differently cased type makes the device
      // a phone.
      const TKVXDeviceType deviceType = type == u"tablet" ? dtTablet : type == u"carpc" ? dtCarPC : dtPhone;
      const int32_t width = attributes->GetValueAsInteger("width", 0);
      const int32_t height = attributes->GetValueAsInteger("height", 0);
      const auto size = static_cast<float>(attributes->GetValueAsDouble("size", 0));
      // A density of 0 makes TKVXDeviceSkin::Density derive it from the diagonal.
      const auto density = static_cast<float>(attributes->GetValueAsDouble("density", 0));
      // A height or size of 0 would divide by zero in every frame computed for it.
      if (!Drawable(width, height, size)) continue;
      list->Add(MakeOwned<TKVXDeviceSkin>(attributes->GetValue("name"), deviceType, width, height, size, density));
    }
  }
  // The old list goes here with its descriptions, so pointers obtained earlier from Find or Enum
  // are no longer valid.
  DeviceSkins() = std::move(list);
}

void TKVXDeviceSkinManager::Clear() noexcept { DeviceSkins().reset(); }

// ---- TKVXDevice -----------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDevice)

void TKVXDevice::Initialize(TKVXDeviceSkin* ASkin, TKVXScreenOrientation AOrientation, bool AShowScreenButtons,
                            bool AShowFrame) {
  if (!Drawable(ASkin->DisplayWidth(), ASkin->DisplayHeight(), ASkin->DisplaySize()))
    throw EArgumentOutOfRangeException(u"The device needs a width, a height and a size above 0");
  // Everything is computed aside and stored at the end, so that a refusal changes nothing.
  const double scale = static_cast<double>(kNormalHeight) / ASkin->DisplayHeight();
  // A 1080x1920 display gets the scale 2/3 and becomes 720x1280; a stored density of 3 becomes 2.
  int32_t height = Normalised(ASkin->DisplayHeight() * scale);
  int32_t width = Normalised(ASkin->DisplayWidth() * scale);
  const double density = ASkin->Density() * scale;

  TRect margins(2, 2, 2, 2);
  int32_t radius = 0;
  if (AShowFrame) {
    // The row is picked by the enum's value, so the table has to keep the enum's order; a value
    // past dtCarPC takes the phone's row.
    margins = kFrameMargins[ASkin->DeviceType() <= dtCarPC ? ASkin->DeviceType() : dtPhone];
    radius = kFrameRadius;
  }
  const bool carUnit = ASkin->DeviceType() == dtCarPC;
  const bool landscape = AOrientation == soLandscape && !carUnit;
  if (landscape) {
    std::swap(width, height);
    // Portrait's top edge moves to the left and its bottom edge to the right: the phone's 30, 150,
    // 30, 180 becomes 150, 30, 180, 30.
    margins = TRect(margins.Top, margins.Left, margins.Bottom, margins.Right);
  }

  // With the frame, a 720x1280 phone screen gives bounds of 780x1610 and a content area from 30,
  // 150 to 750, 1430 before the bars are cut off.
  const TRect bounds(0, 0, margins.Left + margins.Right + width, margins.Top + margins.Bottom + height);
  TRect content(margins.Left, margins.Top, bounds.Right - margins.Right, bounds.Bottom - margins.Bottom);
  const int32_t statusBar = Normalised(density * 22);
  const TRect statusBarRect(content.Left, content.Top, content.Right, content.Top + statusBar);
  // Has to come before the buttons are placed, because in landscape they start under the status
  // bar, which keeps the full width. At density 2 the bar takes 44 pixels.
  content.Top = statusBarRect.Bottom;
  TRect buttons;
  if (AShowScreenButtons && !carUnit) {
    const int32_t thickness = Normalised(density * 44);
    if (landscape) {
      buttons = TRect(content.Right - thickness, content.Top, content.Right, content.Bottom);
      content.Right = buttons.Left;
    } else {
      buttons = TRect(content.Left, content.Bottom - thickness, content.Right, content.Bottom);
      content.Bottom = buttons.Top;
    }
  }

  FBounds = bounds;
  FContentRect = content;
  FDensity = static_cast<float>(density);
  FFrameRadius = radius;
  FStatusBarRect = statusBarRect;
  FSystemButtonsRect = buttons;
  // A fresh path, as a second Initialize would otherwise add its outline to the first.
  FPath = TGpPath();
  FPath.AddRoundedRectangle(ToRectF(bounds), static_cast<float>(radius), static_cast<float>(radius));
}

void TKVXDevice::Draw(TGpGraphics* ACanvas, TAlphaColor AColor) {
  ACanvas->SaveClip();
  TScopeExit clipRestore([ACanvas] { ACanvas->RestoreClip(); });
  // With the three areas cut out of the clip, fill and outline touch just the frame around them;
  // the caller's clip comes back on leaving, also when drawing raises.
  for (const TRect* area : {&FContentRect, &FStatusBarRect, &FSystemButtonsRect})
    if (!area->IsEmpty()) ACanvas->ExcludeClip(ToRectF(*area));
  ACanvas->FillPath(TGpSolidBrush(AColor), FPath);
  ACanvas->DrawPath(TGpPen(AColor), FPath);
}
