// The sub-image selector on the headless screen: its layout, the crop rules under the pointer and
// the keys, the cursors it shows and its picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"

namespace {

class SubImageSelector : public ControlsFixture {
 protected:
  // At (10, 10) on the form, 200 x 100, showing a picture of 400 x 200 over the whole client area
  // at half size; the crop (100, 50, 200, 150) is framed at (50, 25, 100, 75).
  TZRLSubImageSelector* MakeSelector(const TRect& R = TRect(10, 10, 210, 110), TSize AImage = TSize(400, 200)) {
    TZRLSubImageSelector* selector = Place<TZRLSubImageSelector>(R);
    selector->SetImageSize(AImage);
    selector->SetImageCrop(TRect(100, 50, 200, 150));
    selector->OnChanged = TNotifyEvent::FromCallable([this, selector](TObject*) {
      ++Changes;
      KeyboardChanges += selector->IsKeyboardAction();
    });
    Changes = 0;
    Pump();
    return selector;
  }
  // A press at AFrom, a move to ATo and the release there (points in the selector's client area),
  // with AKey held when given.
  void Drag(TZRLSubImageSelector* ASelector, const TPoint& AFrom, const TPoint& ATo, uint16_t AKey = 0) {
    if (AKey) FBackend->KeyDown(AKey);
    Pump();
    FBackend->Press(TPointerButton::Left, OnScreen(ASelector, AFrom));
    Pump();
    FBackend->MovePointer(OnScreen(ASelector, ATo));
    Pump();
    FBackend->Release(TPointerButton::Left, OnScreen(ASelector, ATo));
    Pump();
    if (AKey) FBackend->KeyUp(AKey);
    Pump();
  }

  int32_t Changes = 0;
  int32_t KeyboardChanges = 0;
};

TEST_F(SubImageSelector, ANewImageSizeCropsTheLargestSquareAtTheTopLeft) {
  TZRLSubImageSelector* selector = MakeSelector();
  selector->SetImageSize(TSize(300, 200));
  EXPECT_EQ(selector->ImageCrop(), TRect(0, 0, 200, 200));
  selector->SetImageSize(TSize(50, 120));
  EXPECT_EQ(selector->ImageCrop(), TRect(0, 0, 50, 50));
  // The crop rule clamps each side into the picture.
  selector->SetImageCrop(TRect(-20, 10, 80, 500));
  EXPECT_EQ(selector->ImageCrop(), TRect(0, 10, 50, 120));
  EXPECT_EQ(Changes, 1);
}

TEST_F(SubImageSelector, ThePictureShrinksToFitOnlyWhenLargerAndIsCentred) {
  TZRLSubImageSelector* selector = MakeSelector(TRect(0, 0, 200, 100));
  struct Case {
    TSize Image;
    TRect Display;
  };
  for (const Case& c : std::vector<Case>{{{400, 100}, {0, 25, 200, 75}},   // reduced
                                         {{100, 50}, {50, 25, 150, 75}},   // its own size
                                         {{100, 100}, {50, 0, 150, 100}},  // fits exactly in height
                                         {{800, 800}, {50, 0, 150, 100}}}) {
    SCOPED_TRACE(std::to_string(c.Image.cx) + " x " + std::to_string(c.Image.cy));
    selector->SetImageSize(c.Image);
    EXPECT_EQ(selector->DisplayImageRect(), c.Display);
  }
  // The frame is the crop scaled like the picture and placed on it; a resize lays it out again.
  selector->SetImageSize(TSize(400, 200));
  selector->SetImageCrop(TRect(100, 50, 200, 150));
  EXPECT_EQ(selector->Selection()->Bounds(), TRect(50, 25, 100, 75));
  selector->SetBounds(0, 0, 400, 300);
  EXPECT_EQ(selector->DisplayImageRect(), TRect(0, 50, 400, 250));
  EXPECT_EQ(selector->Selection()->Bounds(), TRect(100, 100, 200, 200));
  // At 144 DPI a picture of 100 x 40 shows at 150 x 60.
  selector->SetBounds(0, 0, 200, 100);
  selector->SetImageSize(TSize(100, 40));
  selector->ScaleForPPI(144);
  EXPECT_EQ(selector->ClientRect(), TRect(0, 0, 300, 150));
  EXPECT_EQ(selector->DisplayImageRect(), TRect(75, 45, 225, 105));
  EXPECT_EQ(selector->Selection()->FrameSize(), 5);
}

TEST_F(SubImageSelector, DraggingMovesDrawsOrResizesTheCropByItsRules) {
  TZRLSubImageSelector* selector = MakeSelector();
  selector->SetFocus();
  // The frame's elements at (50, 25, 100, 75): handles 12 thick; the side handles 11 long, from
  // x 69 and y 44. One pixel of the display is two of the picture.
  struct Case {
    const char* Name;
    TPoint From, To;
    uint16_t Key;
    TRect Crop;
  };
  for (const Case& c : std::vector<Case>{
           {"move", {75, 50}, {85, 40}, 0, {120, 30, 220, 130}},
           {"move pushed back into the picture", {75, 50}, {190, 95}, 0, {300, 100, 400, 200}},
           {"draw new outside the frame", {150, 60}, {170, 90}, 0, {300, 120, 340, 180}},
           {"draw new at least 10 pixels", {150, 60}, {152, 61}, 0, {300, 120, 310, 130}},
           {"draw new from the frame with Shift, square", {51, 40}, {71, 50}, VK_SHIFT, {102, 80, 122, 100}},
           {"draw new from the frame with Alt", {51, 40}, {71, 50}, VK_MENU, {102, 80, 122, 100}},
           {"the frame without a key moves", {51, 40}, {71, 50}, 0, {140, 70, 240, 170}},
           {"left edge", {55, 50}, {45, 50}, 0, {80, 50, 200, 150}},
           {"left edge, the pointer clamped to the picture", {55, 50}, {-25, 50}, 0, {0, 50, 200, 150}},
           {"right edge", {95, 50}, {105, 50}, 0, {100, 50, 220, 150}},
           {"top edge", {74, 30}, {74, 20}, 0, {100, 30, 200, 150}},
           {"bottom edge", {74, 70}, {74, 80}, 0, {100, 50, 200, 170}},
           {"bottom edge stops at the picture", {74, 70}, {74, 99}, 0, {100, 50, 200, 200}},
           {"right-bottom corner", {95, 70}, {110, 90}, 0, {100, 50, 230, 190}},
           {"right-bottom corner past the opposite edges", {95, 70}, {20, 10}, 0, {100, 50, 110, 60}},
           {"left-top corner with Ctrl, square", {55, 30}, {45, 25}, VK_CONTROL, {80, 40, 190, 150}},
           {"right-top corner", {95, 30}, {100, 20}, 0, {100, 30, 210, 150}},
           {"left-bottom corner", {55, 70}, {50, 75}, 0, {90, 50, 200, 160}},
       }) {
    SCOPED_TRACE(c.Name);
    selector->SetImageCrop(TRect(100, 50, 200, 150));
    Changes = 0;
    Drag(selector, c.From, c.To, c.Key);
    EXPECT_EQ(RectText(selector->ImageCrop()), RectText(c.Crop));
    EXPECT_GE(Changes, 1);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // After the release the pointer only hovers: nothing follows it.
  selector->SetImageCrop(TRect(100, 50, 200, 150));
  FBackend->MovePointer(OnScreen(selector, TPoint(150, 90)));
  Pump();
  EXPECT_EQ(selector->ImageCrop(), TRect(100, 50, 200, 150));
}

TEST_F(SubImageSelector, APressBesideThePictureDragsNothingYetShowsTheCross) {
  // The picture at (50, 0, 250, 100) of a 300 x 100 client.
  TZRLSubImageSelector* selector = MakeSelector(TRect(10, 10, 310, 110));
  ASSERT_EQ(selector->DisplayImageRect(), TRect(50, 0, 250, 100));
  Drag(selector, TPoint(20, 50), TPoint(100, 60));
  EXPECT_EQ(selector->ImageCrop(), TRect(100, 50, 200, 150));
  EXPECT_EQ(Changes, 0);
  FBackend->MovePointer(OnScreen(selector, TPoint(20, 50)));
  Pump();
  EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(crCross));
}

TEST_F(SubImageSelector, TheHoverCursorIsThatOfTheDragAPressWouldStart) {
  TZRLSubImageSelector* selector = MakeSelector();
  selector->SetFocus();
  struct Case {
    TPoint At;
    uint16_t Key;
    TZRLSelectionFrameHitTestCode Element;
    TControlCursor Cursor;
  };
  for (const Case& c : std::vector<Case>{
           {{150, 60}, 0, sfeNone, crCross},
           {{75, 50}, 0, sfeClient, crSizeAll},
           {{51, 40}, 0, sfeFrame, crSizeAll},
           {{51, 40}, VK_SHIFT, sfeFrame, crCross},
           {{55, 50}, 0, sfeLeft, crSizeWE},
           {{95, 50}, 0, sfeRight, crSizeWE},
           {{74, 30}, 0, sfeTop, crSizeNS},
           {{74, 70}, 0, sfeBottom, crSizeNS},
           {{55, 30}, 0, sfeCornerLeftTop, crSizeNWSE},
           {{95, 70}, 0, sfeCornerRightBottom, crSizeNWSE},
           {{95, 30}, 0, sfeCornerRightTop, crSizeNESW},
           {{55, 70}, 0, sfeCornerLeftBottom, crSizeNESW},
       }) {
    SCOPED_TRACE(std::to_string(c.At.X) + "," + std::to_string(c.At.Y) + (c.Key ? " with a key" : ""));
    if (c.Key) FBackend->KeyDown(c.Key);
    FBackend->MovePointer(OnScreen(selector, TPoint(c.At.X, c.At.Y + 1)));
    Pump();
    FBackend->MovePointer(OnScreen(selector, c.At));
    Pump();
    EXPECT_EQ(selector->HitTest(), c.Element);
    EXPECT_EQ(FBackend->Cursor(), SystemCursorOf(c.Cursor));
    if (c.Key) FBackend->KeyUp(c.Key);
    Pump();
  }
}

TEST_F(SubImageSelector, ArrowKeysMoveTheCropOnePixelWithinThePictureAsKeyboardActions) {
  TZRLSubImageSelector* selector = MakeSelector();
  selector->SetFocus();
  Pump();
  EXPECT_NE(selector->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, 0);
  struct Case {
    TRect From;
    uint16_t Key;
    TRect To;
  };
  for (const Case& c : std::vector<Case>{{{100, 50, 200, 150}, VK_LEFT, {99, 50, 199, 150}},
                                         {{100, 50, 200, 150}, VK_UP, {100, 49, 200, 149}},
                                         {{100, 50, 200, 150}, VK_RIGHT, {101, 50, 201, 150}},
                                         {{100, 50, 200, 150}, VK_DOWN, {100, 51, 200, 151}},
                                         {{0, 0, 10, 10}, VK_LEFT, {0, 0, 10, 10}},
                                         {{0, 0, 10, 10}, VK_UP, {0, 0, 10, 10}},
                                         {{390, 190, 400, 200}, VK_RIGHT, {390, 190, 400, 200}},
                                         {{390, 190, 400, 200}, VK_DOWN, {390, 190, 400, 200}}}) {
    SCOPED_TRACE(RectText(c.From) + " key " + std::to_string(c.Key));
    selector->SetImageCrop(c.From);
    Changes = KeyboardChanges = 0;
    FBackend->TypeKey(c.Key);
    Pump();
    EXPECT_EQ(selector->ImageCrop(), c.To);
    EXPECT_EQ(Changes, c.From == c.To ? 0 : 1);
    EXPECT_EQ(KeyboardChanges, Changes);
    EXPECT_FALSE(selector->IsKeyboardAction());
  }
}

TEST_F(SubImageSelector, TheFrameIsInvertedAndThePictureOutsideTheCropDarkened) {
  TZRLSubImageSelector* selector = MakeSelector();
  // The owner's picture: red on the left half, blue on the right.
  selector->OnPaint = TZRLSubImageSelectorPaintEvent::FromCallable([](TObject*, TCanvas* ACanvas, const TRect& R) {
    const int32_t middle = (R.Left + R.Right) / 2;
    zrFillRect(ACanvas->Handle(), TRect(R.Left, R.Top, middle, R.Bottom), clRed);
    zrFillRect(ACanvas->Handle(), TRect(middle, R.Top, R.Right, R.Bottom), clBlue);
  });
  selector->SetImageCrop(TRect(150, 50, 250, 150));  // framed at (75, 25, 125, 75), across the middle
  selector->Invalidate();
  Pump();
  const auto darkened = [](uint32_t AColor) {
    uint32_t result = 0;
    for (int32_t shift : {0, 8, 16}) result |= (((AColor >> shift) & 0xFF) * 95 + 127) / 255 << shift;
    return result;
  };
  EXPECT_EQ(PixelOf(selector, 20, 50), darkened(0xFF0000));     // outside the crop
  EXPECT_EQ(PixelOf(selector, 180, 90), darkened(0x0000FF));
  EXPECT_EQ(PixelOf(selector, 90, 50), 0xFF0000u);               // inside it, as painted
  EXPECT_EQ(PixelOf(selector, 110, 50), 0x0000FFu);
  EXPECT_EQ(PixelOf(selector, 90, 25), 0x00FFFFu);               // the line, inverted
  EXPECT_EQ(PixelOf(selector, 124, 30), 0xFFFF00u);              // a corner handle's band
  EXPECT_EQ(PixelOf(selector, 110, 27), 0x0000FFu);              // inside the band, off every element

  // The pointer over the left handle hatches it; disabled, the picture shows as painted.
  FBackend->MovePointer(OnScreen(selector, TPoint(77, 50)));
  Pump();
  ASSERT_EQ(selector->HitTest(), sfeLeft);
  // Black where the cell counted from the frame's top-left corner is even, white where odd.
  EXPECT_EQ(PixelOf(selector, 75, 45), 0x000000u);
  EXPECT_EQ(PixelOf(selector, 76, 45), 0xFFFFFFu);
  // The pointer gone, the handle is inverted again like the others.
  FBackend->MovePointer(TPoint(350, 250));
  ASSERT_TRUE(PumpUntil([&] { return selector->HitTest() == sfeNone; }));
  Pump();
  EXPECT_EQ(PixelOf(selector, 75, 45), 0x00FFFFu);
  selector->SetEnabled(false);
  Pump();
  EXPECT_EQ(PixelOf(selector, 20, 50), 0xFF0000u);
  EXPECT_EQ(PixelOf(selector, 90, 25), 0xFF0000u);
}

}  // namespace
