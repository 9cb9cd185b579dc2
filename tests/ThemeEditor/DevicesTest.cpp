// The device list and the frame geometry of a device: density, the frame's rectangles in both
// orientations, with and without frame, the file's reading and the frame's pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/FormatSettings.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {
UnicodeString ProgramDeviceList() { return zrGetApplicationDir() + u"Data/Devices.xml"; }

// Each test starts without devices and leaves the program's list behind.
class Devices : public ::testing::Test {
 protected:
  // The manager's list is shared by the whole process, so a test must not see what an earlier one
  // loaded.
  void SetUp() override { TKVXDeviceSkinManager::Clear(); }
  void TearDown() override { TKVXDeviceSkinManager::LoadFromFile(ProgramDeviceList()); }

  // Replaces the manager's list with the one in AText, by way of a file in the test's own folder.
  // What the loading raises passes through to the caller, which the test of a bad number relies
  // on.
  void LoadList(const std::string& AText) {
    WriteFile(FFolder.Path() / "Devices.xml", AText);
    TKVXDeviceSkinManager::LoadFromFile(FFolder.File(u"Devices.xml"));
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    TKVXDeviceSkinManager::Enum([&names](TKVXDeviceSkin* ASkin) { names.push_back(UTF8Encode(ASkin->Name())); });
    return names;
  }

  TTempFolder FFolder;
};

// What a case needs to build a TKVXDeviceSkin. Size is the diagonal in inches; a Density of 0 asks
// for the density to be worked out from the pixels and the size.
struct TDescription {
  TKVXDeviceType Type;
  int32_t Width, Height;
  float Size, Density;
};

// Shared edges count as inside, so a content area that reaches the outer border passes.
bool Inside(const TRect& AOuter, const TRect& AInner) {
  return AInner.Left >= AOuter.Left && AInner.Top >= AOuter.Top && AInner.Right <= AOuter.Right &&
         AInner.Bottom <= AOuter.Bottom;
}

// Tells rounded corners from square ones: the frame's outline has cubic steps only where a corner
// is rounded.
bool HasCurves(const TGpPath& APath) {
  for (const TGpPath::TCommand& command : APath.Commands())
    if (command.Step == TGpPath::TStep::Cubic) return true;
  return false;
}
}  // namespace

TEST_F(Devices, DensityAndPixelsPerInch) {
  // The diagonal is sqrt(1080² + 1920²) = 2202.9 pixels; over 5 inches that is 440.6, rounded to
  // 441.
  TKVXDeviceSkin phone(u"Phone", dtPhone, 1080, 1920, 5.0F, 0);
  EXPECT_EQ(phone.PPI(), 441);
  EXPECT_FLOAT_EQ(phone.Density(), 441.0F / 160.0F);
  // A given density wins over the computed one: these pixels and inches would make 302 / 160,
  // about 1.89, not 2.
  TKVXDeviceSkin given(u"Given", dtTablet, 1600, 2560, 10.0F, 2.0F);
  EXPECT_FLOAT_EQ(given.Density(), 2.0F);

  // Shown the user's way.
  TFormatSettings settings = TFormatSettings::Invariant();
  settings.DecimalSeparator = u',';
  SetUserFormatSettingsForTesting(settings);
  EXPECT_EQ(phone.ToString(), u"5,0\" 1080x1920 (Phone)");
  // The settings outlive the test, so the invariant ones must be put back or later tests would
  // format with a comma.
  SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
  EXPECT_EQ(phone.ToString(), u"5.0\" 1080x1920 (Phone)");
}

TEST_F(Devices, FrameGeometry) {
  // Rectangles are left, top, right, bottom, with the skin's height scaled to 1280. The framed
  // phone's screen is thus 720x1280, with margins of 30 at the sides, 150 above and 180 below: 30
  // + 720 + 30 = 780 wide, 150 + 1280 + 180 = 1610 high. In landscape the top margin moves to the
  // left and the bottom one to the right. The bars agree with 22 and 44 times the scaled density:
  // 1.8375 gives 40 and 81 for the phone, 1.0 gives 22 and 44 for the tablet.
  struct TCase {
    const char* Name;
    TDescription Skin;
    TKVXScreenOrientation Orientation;
    bool Buttons;
    bool Frame;
    TRect Bounds, Content, StatusBar, ScreenButtons;
    bool RoundCorners;
  };
  // The 5.0-inch phone's density is 441 / 160 times 1280 / 1920: a status bar of 40 rows and
  // buttons of 81.
  const TCase cases[] = {
      {"phone portrait", {dtPhone, 1080, 1920, 5.0F, 0}, soPortrait, true, true,
       {0, 0, 780, 1610}, {30, 190, 750, 1349}, {30, 150, 750, 190}, {30, 1349, 750, 1430}, true},
      {"phone landscape: buttons at the right", {dtPhone, 1080, 1920, 5.0F, 0}, soLandscape, true, true,
       {0, 0, 1610, 780}, {150, 70, 1349, 750}, {150, 30, 1430, 70}, {1349, 70, 1430, 750}, true},
      {"phone without buttons", {dtPhone, 1080, 1920, 5.0F, 0}, soPortrait, false, true,
       {0, 0, 780, 1610}, {30, 190, 750, 1430}, {30, 150, 750, 190}, {}, true},
      {"no frame: 2-pixel margins, square corners", {dtPhone, 1080, 1920, 5.0F, 0}, soPortrait, false, false,
       {0, 0, 724, 1284}, {2, 42, 722, 1282}, {2, 2, 722, 42}, {}, false},
      {"car unit ignores the orientation and has no buttons", {dtCarPC, 1280, 720, 7.0F, 1.0F}, soPortrait,
       true, true, {0, 0, 2836, 1340}, {280, 69, 2556, 1310}, {280, 30, 2556, 69}, {}, true},
      {"car unit in landscape", {dtCarPC, 1280, 720, 7.0F, 1.0F}, soLandscape, true, true,
       {0, 0, 2836, 1340}, {280, 69, 2556, 1310}, {280, 30, 2556, 69}, {}, true},
      {"tablet landscape", {dtTablet, 1280, 2560, 10.0F, 2.0F}, soLandscape, true, true,
       {0, 0, 1520, 880}, {120, 142, 1356, 760}, {120, 120, 1400, 142}, {1356, 142, 1400, 760}, true},
  };
  for (const TCase& c : cases) {
    // A new device for each case, so no rectangle can be left over from the case before; until it
    // is initialized its density is 1.
    TKVXDevice device;
    EXPECT_FLOAT_EQ(device.Density(), 1.0F);
    TKVXDeviceSkin skin(u"Device", c.Skin.Type, c.Skin.Width, c.Skin.Height, c.Skin.Size, c.Skin.Density);
    device.Initialize(&skin, c.Orientation, c.Buttons, c.Frame);
    EXPECT_EQ(device.Bounds(), c.Bounds) << c.Name;
    EXPECT_EQ(device.ContentRect(), c.Content) << c.Name;
    EXPECT_EQ(device.StatusBarRect(), c.StatusBar) << c.Name;
    EXPECT_EQ(device.ScreenButtonsRect(), c.ScreenButtons) << c.Name;
    EXPECT_EQ(HasCurves(device.Path()), c.RoundCorners) << c.Name;
    // The outline must fill the outer bounds exactly, from 0,0, whether or not its corners are
    // rounded.
    EXPECT_EQ(device.Path().Bounds(), (TRectF{0, 0, static_cast<float>(c.Bounds.Right), static_cast<float>(c.Bounds.Bottom)}))
        << c.Name;
  }
}

TEST_F(Devices, ADescriptionWithoutSizeIsRefusedAndChangesNothing) {
  TKVXDevice device;
  TKVXDeviceSkin phone(u"P", dtPhone, 1080, 1920, 5.0F, 0);
  device.Initialize(&phone, soPortrait, true, true);
  // A copy, not a reference, so that it still holds the phone's bounds after the failed calls
  // below.
  const TRect bounds = device.Bounds();
  // No height; neither a size nor a density; and a width that leaves the 32-bit range once the
  // height of 1 is scaled to 1280.
  const TDescription bad[] = {{dtPhone, 1080, 0, 5.0F, 0}, {dtPhone, 1080, 1920, 0, 0}, {dtPhone, 1080000000, 1, 5.0F, 0}};
  for (const TDescription& d : bad) {
    TKVXDeviceSkin skin(u"Bad", d.Type, d.Width, d.Height, d.Size, d.Density);
    // The same device is used throughout: a refused description must raise before any of the
    // earlier geometry is overwritten.
    EXPECT_THROW(device.Initialize(&skin, soPortrait, true, true), EArgumentOutOfRangeException) << d.Width << "x" << d.Height;
    EXPECT_EQ(device.Bounds(), bounds);
  }
}

TEST_F(Devices, TheListIsReadInFileOrderSkippingUnusableDescriptions) {
  // Flat has no height and Sizeless neither size nor density, so both are dropped without an
  // error. The element's own name does not matter, as "anything" shows.
  LoadList(
      "<?xml version=\"1.0\"?><devices>"
      "<device name=\"First\" type=\"tablet\" width=\"800\" height=\"1280\" size=\"8.0\" density=\"1.5\"/>"
      "<device name=\"Flat\" width=\"800\" height=\"0\" size=\"8.0\"/>"
      "<device name=\"Sizeless\" width=\"800\" height=\"1280\"/>"
      "<anything name=\"Capital\" type=\"Tablet\" width=\"720\" height=\"1280\" size=\"4.5\"/>"
      "<device name=\"Car\" type=\"carpc\" width=\"1280\" height=\"720\" size=\"7\"/>"
      "</devices>");
  EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Capital", "Car"}));

  TKVXDeviceSkin* found = nullptr;
  ASSERT_TRUE(TKVXDeviceSkinManager::Find(u"Capital", found));
  // Only "tablet" and "carpc", exactly, name other types.
  EXPECT_EQ(found->DeviceType(), dtPhone);
  EXPECT_EQ(found->DisplayWidth(), 720);
  EXPECT_FLOAT_EQ(found->DisplaySize(), 4.5F);
  // Capital was read as a phone, so First is the only tablet to be found. Its density of 1.5 comes
  // from the file; 800x1280 at 8 inches would give 189 / 160.
  ASSERT_TRUE(TKVXDeviceSkinManager::Find(dtTablet, found));
  EXPECT_EQ(found->Name(), u"First");
  EXPECT_FLOAT_EQ(found->Density(), 1.5F);

  // Names compare with their case; a failed search leaves the answer as it was.
  TKVXDeviceSkin* untouched = found;
  EXPECT_FALSE(TKVXDeviceSkinManager::Find(u"capital", untouched));
  EXPECT_FALSE(TKVXDeviceSkinManager::Find(u"", untouched));
  EXPECT_EQ(untouched, found);

  // A number that is none is refused, and the list stays; a missing file gives no devices.
  EXPECT_THROW(LoadList("<devices><device width=\"1\" height=\"1\" size=\"5 inches\"/></devices>"), EConvertError);
  // Still the three devices from before: the failed load must not have emptied or partly replaced
  // the list.
  EXPECT_EQ(TKVXDeviceSkinManager::Count(), 3);
  TKVXDeviceSkinManager::LoadFromFile(FFolder.File(u"Missing.xml"));
  EXPECT_EQ(TKVXDeviceSkinManager::Count(), 0);
  EXPECT_FALSE(TKVXDeviceSkinManager::Find(dtPhone, untouched));
  int32_t called = 0;
  TKVXDeviceSkinManager::Enum([&called](TKVXDeviceSkin*) { ++called; });
  EXPECT_EQ(called, 0);
}

TEST_F(Devices, OurListLoadsAndEveryDeviceHasAFrame) {
  TKVXDeviceSkinManager::LoadFromFile(ProgramDeviceList());
  ASSERT_GT(TKVXDeviceSkinManager::Count(), 0);
  TKVXDeviceSkin* phone = nullptr;
  ASSERT_TRUE(TKVXDeviceSkinManager::Find(dtPhone, phone));
  // Looks for the same 1080x1920 phone of 5 inches that the geometry cases use. The size can be
  // compared exactly because 5.0 has an exact float value.
  bool hasFullHdPhone = false;
  TKVXDeviceSkinManager::Enum([&](TKVXDeviceSkin* ASkin) {
    hasFullHdPhone |= ASkin->DeviceType() == dtPhone && ASkin->DisplayWidth() == 1080 &&
                      ASkin->DisplayHeight() == 1920 && ASkin->DisplaySize() == 5.0F;
    // Four combinations per device, with screen buttons asked for each time. The exact rectangles
    // depend on the list, so only relations are checked: the content is not empty, lies within the
    // bounds and starts where the status bar ends.
    for (TKVXScreenOrientation orientation : {soPortrait, soLandscape})
      for (bool frame : {false, true}) {
        TKVXDevice device;
        device.Initialize(ASkin, orientation, true, frame);
        const std::string what = UTF8Encode(ASkin->ToString()) + (frame ? " framed" : "") +
                                 (orientation == soLandscape ? " landscape" : "");
        EXPECT_FALSE(device.ContentRect().IsEmpty()) << what;
        EXPECT_TRUE(Inside(device.Bounds(), device.ContentRect())) << what;
        EXPECT_EQ(device.StatusBarRect().Bottom, device.ContentRect().Top) << what;
      }
  });
  EXPECT_TRUE(hasFullHdPhone);
  // The pointer only receives the answer here; what counts is that the list has each of the other
  // types.
  EXPECT_TRUE(TKVXDeviceSkinManager::Find(dtTablet, phone));
  EXPECT_TRUE(TKVXDeviceSkinManager::Find(dtCarPC, phone));
}

TEST_F(Devices, TheFramePaintsAroundTheScreenAreas) {
  TKVXDeviceSkin phone(u"P", dtPhone, 1080, 1920, 5.0F, 0);
  TKVXDevice device;
  device.Initialize(&phone, soPortrait, true, true);
  const TRect& bounds = device.Bounds();
  // One 32-bit value per pixel, all zero at first, so an untouched pixel can be told from a
  // painted one. The image draws straight into this buffer, so it is declared before the image and
  // canvas, outlives them and must not be resized.
  std::vector<uint32_t> pixels(static_cast<size_t>(bounds.Right) * bounds.Bottom, 0);
  TGpImage image;
  ASSERT_EQ(TGpImage::Create(bounds.Right, bounds.Bottom, bounds.Right * 4, reinterpret_cast<uint8_t*>(pixels.data()),
                             TAlphaRepresentation::Premultiplied, image),
            TGpStatus::Ok);
  TOwned<TGpGraphics> canvas;
  ASSERT_EQ(GpCreateFromImage(image, canvas), TGpStatus::Ok);
  // The colour is opaque, so its premultiplied form is the same value and the pixels can be
  // compared with it directly.
  device.Draw(canvas.get(), TAlphaColor{0xFF204060});
  EXPECT_FALSE(canvas->HasClip());
  // The screen spans 30 to 750 across and 150 to 1430 down, in bounds of 780x1610. The points
  // below therefore lie left, above, below and right of it, and the last on the top edge beyond
  // the corner's curve.
  const auto at = [&](int32_t X, int32_t Y) { return pixels[static_cast<size_t>(Y) * bounds.Right + X]; };
  // The frame around the screen, and the rounded corner's outside left alone.
  for (TPoint p : {TPoint(10, 800), TPoint(400, 60), TPoint(400, 1500), TPoint(770, 800), TPoint(60, 2)})
    EXPECT_EQ(at(p.X, p.Y), 0xFF204060u) << p.X << "," << p.Y;
  // The corner pixel is within the bounds but outside the curve, so a frame painted as a plain
  // rectangle would fail here.
  EXPECT_EQ(at(0, 0), 0u);
  // Content, status bar and buttons stay as they were.
  for (const TRect* area : {&device.ContentRect(), &device.StatusBarRect(), &device.ScreenButtonsRect()})
    for (TPoint p : {area->TopLeft(), TPoint(area->Right - 1, area->Bottom - 1)})
      EXPECT_EQ(at(p.X, p.Y), 0u) << p.X << "," << p.Y;
}
