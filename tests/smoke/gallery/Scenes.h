#pragma once
// What the gallery shows for each scene, shared by the gallery and the smoke tests that check its
// screenshots. Each later scene adds its block here.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Devices.h"

namespace WindowsScene {
inline constexpr const char* Name = "windows";
// A top-level with two children (their rectangles in its client coordinates) and a caption.
inline constexpr TRect Form{100, 100, 500, 400};
inline constexpr TRect Caption{20, 10, 380, 50};
inline constexpr TRect LeftChild{20, 60, 180, 260};
inline constexpr TRect RightChild{200, 60, 380, 260};
// A popup, and a shaped popup whose top-left square is left out.
inline constexpr TRect Popup{600, 100, 800, 250};
inline constexpr TRect ShapedPopup{600, 400, 800, 550};
inline constexpr int32_t ShapedCut = 60;
inline constexpr TColor FormColor = clSilver;
inline constexpr TColor LeftColor = clRed;
inline constexpr TColor RightColor = clBlue;
inline constexpr TColor PopupColor = clLime;
inline constexpr TColor ShapedColor = clYellow;
// The left child shows the theme's hand; the right one a cursor of our own picture.
inline constexpr int32_t OwnCursorSize = 24;
inline constexpr TPoint OwnCursorHotSpot{3, 5};
// A ring: opaque magenta outside, transparent inside (premultiplied 0xAARRGGBB).
inline std::vector<uint32_t> OwnCursorPixels() {
  std::vector<uint32_t> pixels(OwnCursorSize * OwnCursorSize, 0);
  for (int32_t y = 0; y < OwnCursorSize; ++y)
    for (int32_t x = 0; x < OwnCursorSize; ++x)
      if (x < 4 || y < 4 || x >= OwnCursorSize - 4 || y >= OwnCursorSize - 4)
        pixels[static_cast<size_t>(y) * OwnCursorSize + x] = 0xFFFF00FFu;
  return pixels;
}
}  // namespace WindowsScene

namespace DropScene {
inline constexpr const char* Name = "drop";
// A form laid out at 96 DPI and scaled to the display's, with one windowed area that two drop
// targets share: the left half lists the names of the files dropped on it, the right half those
// dropped on it, one a line from the top. Over either, a drag of files shows the skinned hint beside
// the cursor. The gallery writes the area's client rectangle on the screen to the ready file's
// ".area" companion ("area <left> <top> <right> <bottom>"), and reports "hint shown" once the hint
// is on the server and "dropped <count> left" (or right) after a drop. "night" after the ready file
// shows the scene in the night look.
inline constexpr TRect Form{100, 100, 500, 400};
inline constexpr TRect Area{20, 20, 380, 260};  // the form's client coordinates at 96 DPI
inline constexpr const char16_t* LeftHint = u"Add to the left list";
inline constexpr const char16_t* RightHint = u"Add to the right list";
// A half lists at most this many names, then how many more there were: painting never grows with
// the drop.
inline constexpr size_t MostNamesShown = 1000;
}  // namespace DropScene

namespace ModalScene {
inline constexpr const char* Name = "modal";
// A main form and a modal dialog centred on it (poOwnerFormCenter), whose control takes Enter as a
// default button. The gallery writes "<ready file>.result" when the dialog has closed: its modal
// result and how many presses the main form took meanwhile.
inline constexpr TRect Owner{100, 100, 600, 500};
inline constexpr TSize DialogSize{240, 120};
inline constexpr TRect Dialog{230, 240, 470, 360};  // what centring must give
inline constexpr TRect Button{20, 40, 120, 80};     // in the dialog's client coordinates
inline constexpr TPoint OwnerClick{130, 130};       // on the owner, outside the dialog
inline constexpr TColor OwnerColor = clSilver;
inline constexpr TColor DialogColor = clWhite;
inline constexpr TColor ButtonColor = clBlue;
}  // namespace ModalScene

namespace ControlsScene {
inline constexpr const char* Name = "controls";
// Two forms built alike from controls, the second scaled to 144 DPI: a panel on top, one on the
// left and one taking the rest, each aligned with margins; inside the last, a panel at the bottom,
// a graphic box on the right and one placed freely. What the layout must compute, by hand:
struct TLayout {
  TRect Form;      // on the screen
  TRect Top;       // the form's client coordinates
  TRect Left;
  TRect Client;
  TRect Bottom;    // the client panel's client coordinates
  TRect RightBox;
  TRect Box;
};
// Built at 96 DPI: form 320 x 240; top 40 high, margins 4; left 80 wide, margins 3; client,
// margins 3; bottom 30 high, margins 5; right box 20 wide; the free box at (10, 10), 50 x 40.
inline constexpr TLayout At96{{40, 60, 360, 300},   {4, 4, 316, 44},  {3, 51, 83, 237},  {89, 51, 317, 237},
                              {5, 151, 223, 181}, {208, 0, 228, 146}, {10, 10, 60, 50}};
// Everything times 3 / 2, margins rounded half away from zero (3 to 5, 5 to 8).
inline constexpr TLayout At144{{420, 60, 900, 420},  {6, 6, 474, 66},   {5, 77, 125, 355}, {135, 77, 475, 355},
                               {8, 225, 332, 270}, {310, 0, 340, 217}, {15, 15, 90, 75}};
inline constexpr TColor FormColor = clSilver;
inline constexpr TColor TopColor = clRed;
inline constexpr TColor LeftColor = clBlue;
inline constexpr TColor ClientColor = clYellow;
inline constexpr TColor BottomColor = clLime;
inline constexpr TColor RightBoxColor = clAqua;
inline constexpr TColor BoxColor = clFuchsia;
}  // namespace ControlsScene

namespace ResourcesScene {
inline constexpr const char* Name = "resources";
// One window showing resources drawn twice, at 96 and at 144 DPI: the preview of a colour with
// alpha (a sample as high as its line over a hatch, then its text), the preview of a font, and a
// texture's text with the texture's first frame drawn at its scaled size beside it.
inline constexpr TRect Form{100, 100, 660, 400};
inline constexpr TColor FormColor = clWhite;
struct TRow {
  int32_t DPI;
  TRect Color;  // the window's client coordinates
  TRect Font;
  TRect TextureText;
  TPoint TextureAt;
  int32_t FrameSide;  // the texture's frame at this DPI
};
inline constexpr TRow Rows[] = {
    {96, {10, 10, 300, 34}, {10, 40, 300, 64}, {10, 70, 120, 94}, {130, 74}, 16},
    {144, {10, 110, 450, 146}, {10, 155, 450, 191}, {10, 200, 170, 236}, {180, 206}, 24},
};
// Red at opacity 128: over the hatch's white cells 0xFF7F7F, over its 0xBFBFBF cells 0xDF5F5F.
inline constexpr uint32_t SwatchColor = 0xFFFF0000;
inline constexpr uint8_t SwatchOpacity = 128;
inline constexpr uint32_t SwatchOverWhite = 0xFF7F7F;
inline constexpr uint32_t SwatchOverGrey = 0xDF5F5F;
// The texture: one 96-DPI picture of two 16 x 16 frames stacked, the first blue.
inline constexpr int32_t TextureSide = 16;
inline constexpr TColor TextureColor = clBlue;
}  // namespace ResourcesScene

namespace HintsScene {
inline constexpr const char* Name = "hints";
// A form with a plain control whose hint controller shows a text where the pointer rests on it. The
// gallery reports "hint shown" once the hint is on the server. The hint's colours are the style's:
// its border resource a red of its own, its background white, its text black.
inline constexpr TRect Form{100, 100, 600, 400};
inline constexpr TRect Control{20, 20, 300, 200};  // the form's client coordinates
inline constexpr TPoint RestAt{250, 200};           // on the screen, inside the control
inline constexpr TColor FormColor = clSilver;
inline constexpr TColor ControlColor = clBlue;
inline constexpr TColor BorderColor = RGB(0xC0, 0x00, 0x00);
inline constexpr const char16_t* Text = u"Opens the project";
}  // namespace HintsScene

namespace ScreensScene {
inline constexpr const char* Name = "screens";
// Each of the template's six screens, prepared with its sample data, on a phone in portrait and in
// landscape and on the car unit, at 96 and at 144 DPI: a borderless window per device and DPI,
// holding the six frames side by side. The devices are the first phone and the first car unit of
// Data/Devices.xml, drawn a sixteenth of their size at 96 DPI and half as large again at 144.
inline constexpr const char16_t* ScreenNames[] = {u"main",     u"common.playlist", u"filedialog.files",
                                                  u"fileinfo", u"dspmanager",      u"navigator"};
inline constexpr TColor DesktopColor = clWhite;  // around the frames
inline constexpr TColor FrameColor = RGB(0x5A, 0x5E, 0x6B);
inline constexpr TColor SystemAreaColor = clBlack;  // the status bar and the system buttons
inline constexpr int32_t Gap = 6;               // around each frame
inline constexpr int32_t WindowGap = 12;        // between the windows

struct TFrame {
  TRect Bounds;   // the device with its frame, in its window's client coordinates
  TRect Content;  // where the screen's views are drawn
  TRect StatusBar;
  TRect Buttons;
};

struct TWindow {
  TKVXDeviceType Type;
  TKVXScreenOrientation Orientation;
  int32_t Dpi;
  double Zoom;                  // device pixels to window pixels
  float Density;                // the device's density
  TRect Bounds;                 // on the screen
  std::vector<TFrame> Frames;   // one per screen, in the order of ScreenNames
};

inline TRect Zoomed(const TRect& R, double AZoom, const TPoint& AOrigin) {
  auto at = [AZoom](int32_t V) { return static_cast<int32_t>(V * AZoom + 0.5); };
  return TRect(AOrigin.X + at(R.Left), AOrigin.Y + at(R.Top), AOrigin.X + at(R.Right), AOrigin.Y + at(R.Bottom));
}

// The windows and their frames, placed left to right and wrapped at the screen's width. Needs the
// skin model's device list.
inline std::vector<TWindow> Layout(int32_t AScreenWidth = 1280) {
  struct TKind {
    TKVXDeviceType Type;
    TKVXScreenOrientation Orientation;
    int32_t Columns;
  };
  const TKind kinds[] = {{dtPhone, soPortrait, 6}, {dtPhone, soLandscape, 6}, {dtCarPC, soLandscape, 3}};
  std::vector<TWindow> windows;
  TPoint at(0, 0);
  int32_t rowHeight = 0;
  for (const TKind& kind : kinds)
    for (int32_t dpi : {96, 144}) {
      TKVXDeviceSkin* skin = nullptr;
      if (!TKVXDeviceSkinManager::Find(kind.Type, skin)) throw EArgumentException(u"Devices.xml lacks a device");
      TKVXDevice device;
      device.Initialize(skin, kind.Orientation, true, true);
      TWindow window{kind.Type, kind.Orientation, dpi, dpi / (96.0 * 16), device.Density(), {}, {}};
      const TRect frame = Zoomed(device.Bounds(), window.Zoom, {});
      const int32_t count = static_cast<int32_t>(std::size(ScreenNames));
      for (int32_t i = 0; i < count; ++i) {
        const TPoint origin(Gap + (i % kind.Columns) * (frame.Width() + Gap),
                            Gap + (i / kind.Columns) * (frame.Height() + Gap));
        window.Frames.push_back({Zoomed(device.Bounds(), window.Zoom, origin),
                                 Zoomed(device.ContentRect(), window.Zoom, origin),
                                 Zoomed(device.StatusBarRect(), window.Zoom, origin),
                                 Zoomed(device.ScreenButtonsRect(), window.Zoom, origin)});
      }
      const int32_t rows = (count + kind.Columns - 1) / kind.Columns;
      const TSize size(Gap + kind.Columns * (frame.Width() + Gap), Gap + rows * (frame.Height() + Gap));
      if (at.X > 0 && at.X + size.cx > AScreenWidth) {
        at = TPoint(0, at.Y + rowHeight + WindowGap);
        rowHeight = 0;
      }
      window.Bounds = TRect(at.X, at.Y, at.X + size.cx, at.Y + size.cy);
      at.X += size.cx + WindowGap;
      rowHeight = std::max(rowHeight, size.cy);
      windows.push_back(std::move(window));
    }
  return windows;
}
}  // namespace ScreensScene

namespace ImagesScene {
inline constexpr const char* Name = "images";
// An image list of four pictures drawn in a grid of cells on a white form: the top row enabled,
// the row below disabled. Each picture is a square of its colour inside a transparent margin.
inline constexpr TRect Form{100, 100, 300, 220};
inline constexpr int32_t ImageSize = 24;
inline constexpr int32_t Margin = 4;
inline constexpr int32_t CellSize = 40;
inline constexpr int32_t CellInset = 8;   // the picture's place in its cell
inline constexpr TPoint Grid{10, 10};     // the first cell's top-left in the form's client area
inline constexpr TColor Colors[] = {clRed, clLime, clBlue, clYellow};
inline constexpr int32_t Count = 4;
inline constexpr TColor FormColor = clWhite;
inline constexpr TColor CellColor = clSilver;  // the cells' 1-pixel frames
inline constexpr TRect CellRect(int32_t AIndex, bool AEnabled) {
  const int32_t left = Grid.X + AIndex * CellSize, top = Grid.Y + (AEnabled ? 0 : CellSize);
  return {left, top, left + CellSize, top + CellSize};
}
inline constexpr TRect PictureRect(int32_t AIndex, bool AEnabled) {
  const TRect cell = CellRect(AIndex, AEnabled);
  return {cell.Left + CellInset, cell.Top + CellInset, cell.Left + CellInset + ImageSize,
          cell.Top + CellInset + ImageSize};
}
}  // namespace ImagesScene

namespace SkinsScene {
inline constexpr const char* Name = "skins";
// Every texture of the built-in day and night skins, frame by frame, at 96 and at 144 DPI: a
// borderless window per skin and DPI (day above, night below), filled with the skin's "Common.Colors.Background1". Each
// texture's frames stand side by side, five to a row (a state per column, a part per row), the
// textures one below the other in columns. The gallery writes where it put every window and frame
// to the ready file's ".cells" companion:
//   window <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   cell <left> <top> <right> <bottom> <own>  (screen coordinates, of the window above; own: how
//                                             many of the frame's pixels are the background's colour)
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr uint32_t DayBackground = 0xFFFFFF;
inline constexpr uint32_t NightBackground = 0x2A2A2A;
inline constexpr int32_t Gap = 2;           // between frames, and the space around each texture
inline constexpr int32_t Border = 4;        // inside each window's edge
inline constexpr int32_t ColumnHeight = 320;  // at 96 DPI; a texture that would pass it starts a column
inline constexpr int32_t FramesPerRow = 5;
inline constexpr TPoint FirstWindow{10, 10};
inline constexpr int32_t WindowGap = 8;
}  // namespace SkinsScene

namespace BaseScene {
inline constexpr const char* Name = "base";
// A form filled by a borderless container painted with a gradient; on it a container with a double
// frame on every side whose content is white at half opacity, so the gradient shows through; on
// that, a control with no text of its own but a hint, where the pointer rests, and a pointing hand
// over its left strip only. The gallery reports "hint shown" once the application's hint window is
// on the server.
inline constexpr TRect Form{100, 100, 600, 400};
inline constexpr TRect Panel{40, 40, 340, 240};   // in the gradient's client coordinates
inline constexpr TRect Bare{60, 60, 200, 160};    // in the panel's client coordinates
inline constexpr TPoint RestAt{100, 100};          // from the panel's top-left, inside the bare control
inline constexpr int32_t HandStrip = 30;           // the bare control's left strip shows a pointing hand
inline constexpr TColor GradientTop = clRed;
inline constexpr TColor GradientBottom = clBlue;
inline constexpr TColor OuterBorder = clLime;
inline constexpr TColor InnerBorder = clYellow;
inline constexpr TColor ContentColor = clWhite;
inline constexpr uint8_t ContentOpacity = 128;
// Nobody restyles the hint: its frame is the default of "Hint.Colors.Border".
inline constexpr TColor HintBorder = RGB(118, 118, 118);
inline constexpr const char16_t* Text = u"Nothing to say but this";
}  // namespace BaseScene

namespace PicturesScene {
inline constexpr const char* Name = "pictures";
// The picture controls in four borderless windows: the day and the night skin (rows), each at 96 and
// at 144 DPI (columns), every window built at 96 DPI and the second of a row scaled. In each: a
// sub-image selector over a picture of four coloured quadrants with a crop, the office and the
// classic palette, a 3D bevel, a red square, and a magnifier at zoom 10 that shows the screen around
// the pointer. The gallery writes where everything went to the ready file's ".pictures" companion,
// in screen coordinates (colours as AARRGGBB):
//   window <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   selector <display rectangle> <frame rectangle>
//   cell <rectangle> <colour>                 (every cell of both palettes)
//   bevel <rectangle> <first line colour> <second line colour>
//   magnifier <rectangle> <zoom at the window's scale> <grid line colour>
//   square <rectangle>
//   handle <x> <y>                            (the crop's bottom-right handle, first window only)
// and reports into the ready file "magnified red" once every magnifier has shown the red under the
// pointer, and "crop <left> <top> <right> <bottom>" after each change of the first window's crop.
// In the window's client coordinates at 96 DPI:
inline constexpr TSize Client{492, 294};
inline constexpr TRect Selector{8, 8, 208, 158};
inline constexpr TSize Picture{400, 300};  // shown at half its size
inline constexpr TRect Crop{100, 80, 300, 220};
inline constexpr TRect Magnifier{8, 166, 168, 286};
inline constexpr int32_t Zoom = 10;
inline constexpr TRect OfficePalette{216, 8, 484, 18};  // 2 between the cells; its height follows them
inline constexpr TRect ClassicPalette{216, 104, 456, 114};
inline constexpr TRect Bevel{216, 144, 456, 168};
inline constexpr TRect Square{216, 176, 276, 236};
// The picture's quadrants: top left, top right, bottom left, bottom right.
inline constexpr TColor Quadrants[] = {clRed, clLime, clBlue, clYellow};
inline constexpr TColor SquareColor = clRed;
struct TWindow {
  bool Dark;
  int32_t Dpi;
  TPoint At;
};
inline constexpr TWindow Windows[] = {{false, 96, {10, 10}}, {false, 144, {512, 10}},
                                      {true, 96, {10, 471}}, {true, 144, {512, 471}}};
// The drag of the first window's crop: its bottom-right handle 20 right and 10 down, which moves
// the crop's right and bottom edges 40 and 20 picture pixels.
inline constexpr TPoint Drag{20, 10};
inline constexpr TRect Dragged{100, 80, 340, 240};
}  // namespace PicturesScene

namespace FormsScene {
inline constexpr const char* Name = "forms";
// Two localizable dialogs, one at 96 DPI and one at 144, each with labels (a contour, a shadow, a
// separator line, a hyperlink) and a strip of pictures from an image list the form replaces by its
// DPI and the night mode; and a bar near the screen's bottom whose drop label opens a popup form,
// which then has the activation. The dialogs' captions and texts come from a language file the
// gallery loads. F2 typed into the popup switches the program to night mode, and the gallery
// reports "night shown"; the pointer resting on a link makes it report "link hovered". The
// gallery writes where things are to the ready file's ".cells" companion, a line each, in screen
// coordinates:
//   <what> <left> <top> <right> <bottom>
// for dialog96, dialog144, bar, control (the drop label), popup, and per DPI line, text (the
// separator label's text), link and picture (the strip's first picture): "line96", "link144" ...
inline constexpr TPoint Dialog96{20, 20};
inline constexpr TSize DialogSize{380, 256};  // at 96 DPI
inline constexpr TPoint Dialog144{430, 20};
inline constexpr TRect Bar{20, 960, 460, 1000};
inline constexpr TSize PopupSize{240, 120};
inline constexpr int32_t PictureSize = 16;  // at 96 DPI; 24 at 144
inline constexpr int32_t PictureCount = 4;
// The pictures' fills: each list its own, so the screenshot tells which list a form shows.
inline constexpr TColor DayPicture = RGB(0x1E, 0x6F, 0xD9);
inline constexpr TColor NightPicture = RGB(0xF2, 0xC1, 0x2E);
inline constexpr TColor DayPicture150 = RGB(0x2E, 0xA0, 0x4F);
inline constexpr TColor NightPicture150 = RGB(0xE0, 0x5A, 0x9C);
inline constexpr const char16_t* LinkURL = u"https://tavu.example/skins";
// The built-in skins' colours the labels and forms take (0xRRGGBB), day and night.
struct TSkinColors {
  uint32_t Background, Text, Line1, Line2, Hyperlink;
};
inline constexpr TSkinColors Day{0xFFFFFF, 0x000000, 0xBCBCBC, 0xFFFFFF, 0xD96300};
inline constexpr TSkinColors Night{0x2A2A2A, 0xFFFFFF, 0x686868, 0x363636, 0xDE8C33};
}  // namespace FormsScene

// Where a scene on four forms puts each: the day skin in the top row and the night skin below it,
// 96 DPI on the left and 144 on the right, AForm being the size at 96 DPI.
inline constexpr TPoint FourFormsAt(TPoint AFirst, TSize AForm, int32_t AGap, bool ADark, int32_t ADpi) {
  const int32_t x = ADpi == 96 ? AFirst.X : AFirst.X + AForm.cx + AGap;
  const int32_t y = ADark ? AFirst.Y + AForm.cy * 144 / 96 + AGap : AFirst.Y;
  return {x, y};
}

namespace ButtonsScene {
inline constexpr const char* Name = "buttons";
// The library's buttons and scroll bars on four forms: the day skin in the top row and the night
// skin below it, at 96 DPI on the left and at 144 on the right, each form filled with its skin's
// background. On each: a plain push button, one with a drop-down arrow, one with a drop-down part,
// a default button, check boxes checked, unchecked and grayed, two radio boxes (the first checked)
// and a horizontal and a vertical scroll bar. Places in a form's client area at 96 DPI.
inline constexpr TSize Form{300, 230};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
struct TControlPlace {
  const char* Name;
  TRect Bounds;
};
inline constexpr TControlPlace Places[] = {
    {"Plain", {10, 10, 110, 35}},        {"Arrow", {120, 10, 220, 35}},      {"Split", {10, 45, 110, 70}},
    {"Default", {120, 45, 220, 70}},     {"Checked", {10, 82, 150, 100}},    {"Unchecked", {10, 102, 150, 120}},
    {"Grayed", {10, 122, 150, 140}},     {"First", {150, 82, 240, 100}},     {"Second", {150, 102, 240, 120}},
    {"Horz", {10, 190, 240, 205}},       {"Vert", {270, 10, 285, 210}},
};
// The horizontal bar's range and page; every bar starts at position 0.
inline constexpr int32_t BarMax = 99;
inline constexpr int32_t BarPage = 20;
// The form's top-left on the screen, its size following the DPI.
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return FourFormsAt(FirstForm, Form, FormGap, ADark, ADpi); }
// The gallery writes every form's and control's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>    (a form's controls, and "Thumb": the
//                                                             horizontal bar's thumb)
// forms numbered day 96, day 144, night 96, night 144. Into the ready file, after "presented":
//   checked <index> <state>             the unchecked box was clicked (1: it is checked now)
//   scrolled <index> <position> <left> <top> <right> <bottom>    a scroll of the horizontal bar
//                                                             ended, its thumb's place on the screen
//   hovered <index>                      the plain button shows its hover face on the server
}  // namespace ButtonsScene

namespace FormattedScene {
inline constexpr const char* Name = "formatted";
// A formatted label on each of four forms, the day skin in the top row and the night skin below
// it, at 96 DPI on the left and at 144 on the right, each form filled with its skin's background:
// more marked-up text than fits (bold, italic, a colour, links), so its vertical bar shows. Places
// in a form's client area at 96 DPI.
inline constexpr TSize Form{300, 200};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Label{10, 10, 290, 190};
// The word of a link the test moves the pointer onto, near the top so that it shows after a notch.
inline constexpr const char16_t* LinkWord = u"website";
inline constexpr const char16_t* Text =
    u"[B]Tavu Skin Editor[/B]\n"
    u"Visit our [URL=https://example.com/tavu]website[/URL] for the manual, or write to the "
    u"[URL=https://example.com/forum]forum[/URL].\n"
    u"A formatted label shows [I]marked-up[/I] text: [B]bold[/B], [I]italic[/I], "
    u"[COLOR=Red]coloured[/COLOR] and [U]underlined[/U] words, wraps long lines at the label's width "
    u"and scrolls when the text is taller than the label.\n"
    u"The wheel scrolls it by the wheel's lines, the bar's buttons by one line, its track by a page.\n"
    u"Skins, themes and the shared colours come from the project; the editor draws every screen of "
    u"the player on the device you choose, at the size and density that device has.\n"
    u"Night mode turns every window dark at once; the labels take the night skin's colours.\n"
    u"This is the last paragraph of a text long enough to need the bar.";
// The form's top-left on the screen, its size following the DPI.
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return FourFormsAt(FirstForm, Form, FormGap, ADark, ADpi); }
// The gallery writes every form's place and these of each label to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   place <index> <name> <left> <top> <right> <bottom>   Client: the text area (without the bar),
//                                                        Thumb: the bar's thumb, Link: LinkWord
// forms numbered day 96, day 144, night 96, night 144. Into the ready file, after "presented":
//   lines <count>                        the lines a wheel notch scrolls
//   linkcolor <index> <TColor in hex>    the skin's link colour on that form
// and then, for what the smoke test does:
//   scrolled <index> <viewport> <left> <top> <right> <bottom>    the label scrolled; its thumb now
}  // namespace FormattedScene

namespace EditsScene {
inline constexpr const char* Name = "edits";
// The library's editors on four forms: the day skin in the top row and the night skin below it, at
// 96 DPI on the left and at 144 on the right, each form filled with its skin's background and run
// by the application's loop. On each: an edit with a word of its text selected (shown without the
// focus, which rests on a control of its own), an empty edit showing its hint, a password edit and
// an edit with two buttons at its right edge. Places in a form's client area at 96 DPI.
inline constexpr TSize Form{260, 140};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
struct TEditPlace {
  const char* Name;
  TRect Bounds;
};
inline constexpr TEditPlace Places[] = {
    {"Text", {10, 10, 250, 33}},
    {"Hint", {10, 41, 250, 64}},
    {"Password", {10, 72, 250, 95}},
    {"Buttons", {10, 103, 250, 126}},
};
inline constexpr const char16_t* Text = u"Selection over the measured text";
inline constexpr int32_t SelectionStart = 19;  // "measured"
inline constexpr int32_t SelectionLength = 8;
inline constexpr const char16_t* Hint = u"Type to search";
inline constexpr const char16_t* Password = u"secret";
inline constexpr char16_t PasswordChar = u'\u25CF';
inline constexpr const char16_t* ButtonCaptions[] = {u"...", u"\u00D7"};
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) {
  const int32_t x = ADpi == 96 ? FirstForm.X : FirstForm.X + Form.cx + FormGap;
  const int32_t y = ADark ? FirstForm.Y + Form.cy * 144 / 96 + FormGap : FirstForm.Y;
  return {x, y};
}
// The gallery writes, once the forms are on the server, every form's and edit's place on the screen
// and what the test checks them against to "<ready file>.cells":
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>       (the edits by place, and "Text.Inner",
//                                                               "Hint.Inner", "Password.Inner": their
//                                                               inner editors)
//   selection <index> <left> <top> <right> <bottom>            (the selected word's highlight)
//   button <index> <left> <top> <right> <bottom>               (each button of "Buttons")
//   colors <index> <content> <text disabled> <highlight>       (0xRRGGBB, decimal)
// forms numbered day 96, day 144, night 96, night 144.
}  // namespace EditsScene

namespace MemoScene {
inline constexpr const char* Name = "memo";
// The library's memo on four forms: the day skin in the top row and the night skin below it, at
// 96 DPI on the left and at 144 on the right, each form filled with its skin's background and run
// by the application's loop. On each: a memo holding a long text, its vertical bar shown. The smoke
// test clicks into each memo at the start of the line of text shown on row ClickRow (or of the one
// it continues), types Typed and Enter, and turns the wheel down a notch (the system's three
// lines). Places in a form's client area at 96 DPI.
inline constexpr TSize Form{300, 200};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Bounds{10, 10, 290, 190};
inline constexpr int32_t LineCount = 60;
inline constexpr int32_t ClickRow = 6;
inline constexpr int32_t WheelLines = 3;
inline constexpr const char16_t* Typed = u"Caf\u00E9 \U0001F600 typed";
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) {
  const int32_t x = ADpi == 96 ? FirstForm.X : FirstForm.X + Form.cx + FormGap;
  const int32_t y = ADark ? FirstForm.Y + Form.cy * 144 / 96 + FormGap : FirstForm.Y;
  return {x, y};
}
// The gallery writes, once the forms are on the server, to "<ready file>.cells" (screen
// coordinates):
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>       ("Memo", its "Inner" memo, the
//                                                               vertical bar's "Thumb")
//   click <index> <x> <y>                                       (where the test clicks)
//   colors <index> <content> <text>                             (0xRRGGBB, decimal)
// and appends to the ready file, whenever the first line shown changes:
//   scrolled <index> <top line> <thumb l t r b> <line l t r b> <text>
// where the line is the one above the caret's, as it shows, and its text is UTF-8 to the line's end.
// Forms numbered day 96, day 144, night 96, night 144.
}  // namespace MemoScene

namespace MenuScene {
inline constexpr const char* Name = "menu";
// The skinned popup menu over four forms as the buttons scene places them: the day skin above the
// night skin, 96 DPI on the left and 144 on the right. A right click in a form opens its menu: "Open"
// (the default item, bold), "Word wrap" (checked), "Paste" (disabled), a separator and "Recent", a
// submenu of two files. The gallery writes into the ready file, after "presented":
//   menu <index> <left> <top> <right> <bottom>     the form's menu is on the screen there
//   row <index> <left> <top> <right> <bottom>      its "Recent" row
//   first <index> <left> <top> <right> <bottom>    its "Open" row
//   checked <index> <left> <top> <right> <bottom>  its "Word wrap" row
//   submenu <index> <left> <top> <right> <bottom>  the submenu is on the screen there
//   closed <index>                                 the menu's popup call returned
inline constexpr TSize Form{300, 230};
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return ButtonsScene::FormAt(ADark, ADpi); }
// Where the smoke test right-clicks, in a form's client area at 96 DPI.
inline constexpr TPoint ClickAt{20, 20};
}  // namespace MenuScene

namespace DropDownsScene {
inline constexpr const char* Name = "drop-downs";
// The library's drop-downs, search box and group box on two forms side by side along the bottom of
// the screen, at 96 DPI on the left and at 144 on the right, in the day skin (or the night skin with
// the gallery's "night"), each run by the application's loop. On each: a group box with its check
// box, whose children are an edit and a check box; a search box holding text; a TZRLDropDown whose
// popup shows a panel; and a drop-down edit at the form's bottom, so near the screen's bottom that
// its popup (PopupHeight high at 96 DPI) opens above it. Places in a form's client area at 96 DPI.
inline constexpr TSize Form{320, 260};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t BottomGap = 6;  // between a form and the screen's bottom
inline constexpr int32_t DPIs[] = {96, 144};
struct TControlPlace {
  const char* Name;
  TRect Bounds;
};
inline constexpr TControlPlace Places[] = {
    {"Group", {10, 8, 310, 92}},   {"Search", {10, 100, 200, 123}}, {"Drop", {210, 100, 310, 125}},
    {"Edit", {10, 228, 310, 251}},
};
// In the group's client coordinates at 96 DPI.
inline constexpr TRect GroupEdit{12, 20, 200, 43};
inline constexpr TRect GroupCheck{12, 50, 200, 68};
// Above the edit the popup covers nothing of the form's other controls.
inline constexpr int32_t PopupHeight = 90;
inline constexpr const char16_t* SearchText = u"query";
// The form's top-left on a screen AScreenHeight high, its size following the DPI.
inline constexpr TPoint FormAt(int32_t ADpi, int32_t AScreenHeight) {
  const int32_t x = ADpi == 96 ? 10 : 10 + Form.cx + FormGap;
  return {x, AScreenHeight - BottomGap - Form.cy * ADpi / 96};
}
// The gallery writes every form's and control's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>   (the places above; "GroupEdit" and
//       "GroupCheck", the group's children; "CheckMark", the group's check mark; "Clear", the search
//       box's clear button; "EditButton", the drop-down edit's button)
// and each form's colours (0xRRGGBB) to "<ready file>.colors":
//   colors <index> <edit content> <edit content disabled> <edit focused border>
// forms numbered 96 DPI, 144 DPI. Into the ready file, after "presented", each once the server
// shows it:
//   dropped <index> <left> <top> <right> <bottom> <drawn active 0|1>   the drop-down edit's popup
//       is open at that place, and whether its form was last told to draw itself active
//   cleared <index>                     the search box is empty and its clear button gone
//   toggled <index> <checked 0|1>       the group's check box changed
}  // namespace DropDownsScene

namespace ContainersScene {
inline constexpr const char* Name = "containers";
// The containers the editor's dialogs are laid out with, on two forms side by side, at 96 DPI on
// the left and at 144 on the right, in the day skin (or the night skin with the gallery's "night"),
// each run by the application's loop. On each: a page control with three pages, the middle one's
// tab hidden, an edit on the first page and a label on the third; a scroll box holding a panel
// larger than itself; and a horizontal slider from 0 to 100 with tick marks every 10, its minimum
// and maximum labels at its ends and its current value ("%.0f %") below, at Start, as high as it
// measures. Places in a form's client area at 96 DPI.
inline constexpr TSize Form{330, 320};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Pages{10, 8, 320, 128};
inline constexpr TRect Box{10, 136, 320, 236};
inline constexpr TRect Slider{10, 246, 320, 306};
// In the first page's client coordinates.
inline constexpr TRect PageEdit{8, 8, 200, 31};
// In the scroll box's client coordinates: larger than the box both ways.
inline constexpr TRect BoxChild{0, 0, 420, 260};
inline constexpr float Start = 30;
// The form's top-left on the screen, its size following the DPI.
inline constexpr TPoint FormAt(int32_t ADpi) {
  return ADpi == 96 ? FirstForm : TPoint{FirstForm.X + Form.cx + FormGap, FirstForm.Y};
}
// The gallery writes every form's and control's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>   ("PageEdit", the first page's edit;
//       "Box", the scroll box's client area; "BoxChild", its child; "Thumb", the slider's thumb;
//       "Track", the slider's thumb bar; "Tab0" and "Tab2", the visible tabs), written again
// whenever a window manager moves a form; and each form's edit's border colour (0xRRGGBB) to
// "<ready file>.colors":
//   border <index> <colour>
// forms numbered 96 DPI, 144 DPI. Into the ready file, after "presented", each once the server
// shows it:
//   focused <index>                              the first page's edit took the focus
//   page <index> <active index>                  the page control's active tab changed
//   scrolled <index> <viewport y> <child top> <left> <top> <right> <bottom>   the scroll box's
//       content moved; its vertical bar's thumb is on the screen there
//   slid <index> <position>                      the slider's OnChange: without ImmediateUpdate,
//                                                once, when its thumb is let go
}  // namespace ContainersScene

namespace CombosScene {
inline constexpr const char* Name = "combos";
// A combo box, an image combo box and a spin edit on two forms side by side, at 96 DPI on the left
// and at 144 on the right, in the day skin (or the night skin with the gallery's "night"), run by
// the application's loop. The combo holds Items items with item Current chosen; the image combo
// shows its chosen item's picture (a coloured square) before its text; the spin edit starts at 0.
// Places in a form's client area at 96 DPI.
inline constexpr TSize Form{300, 250};
inline constexpr int32_t FormGap = 12;
inline constexpr TPoint Origin{10, 10};
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr int32_t Items = 20;
inline constexpr int32_t Current = 3;
inline constexpr TRect Combo{10, 10, 200, 33};
inline constexpr TRect ImageCombo{10, 50, 200, 73};
inline constexpr TRect Spin{210, 50, 290, 70};
inline constexpr int32_t ImageSize = 16;
inline constexpr TPoint FormAt(int32_t ADpi) {
  return {ADpi == 96 ? Origin.X : Origin.X + Form.cx + FormGap, Origin.Y};
}
// The gallery writes every form's and control's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>   ("Combo", "ImageCombo", "Spin",
//       "Image", the image combo's picture, and "SpinUp", the spin edit's increase button)
// forms numbered 96 DPI, 144 DPI. Into the ready file, after "presented", each once the server
// shows it:
//   dropped <index> <left> <top> <right> <bottom> <rows shown> <focused row>   the combo's popup
//   closed <index>                          the popup went
//   spun <index> <value>                    the spin edit's value, once no button is held
}  // namespace CombosScene

namespace InspectorScene {
inline constexpr const char* Name = "inspector";
// The object inspector on two forms side by side, at 96 DPI on the left and at 144 on the right, in
// the day skin (or the night skin with the gallery's "night"), run by the application's loop. Each
// inspects a swatch object publishing a text, an alpha colour of half opacity (its swatch shows the
// hatch through it), a font, an enumeration, a set and a Boolean; its OnPropertyChanging records
// every write and allows it. Places in a form's client area at 96 DPI.
inline constexpr TSize Form{300, 300};
inline constexpr int32_t FormGap = 12;
inline constexpr TPoint Origin{10, 10};
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Bounds{10, 10, 290, 290};
// The rows, as the inspector sorts them.
inline constexpr const char* Rows[] = {"Caption", "Color", "Edges", "Font", "Name", "Shape", "Tag", "Visible"};
inline constexpr uint32_t SwatchColor = 0x80D02020u;
inline constexpr TPoint FormAt(int32_t ADpi) {
  return {ADpi == 96 ? Origin.X : Origin.X + Form.cx + FormGap, Origin.Y};
}
// The gallery writes every form's and control's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   control <index> <name> <left> <top> <right> <bottom>   ("Inspector"; "Row<name>" and
//       "Value<name>", a row's name and value cells; "Swatch", the colour's swatch)
// forms numbered 96 DPI, 144 DPI. Into the ready file, after "presented", each once the server
// shows it:
//   rows <index> <name> <name> ...            the rows' names top to bottom
//   wrote <index> <path>=<value>              a write its handler recorded and allowed
}  // namespace InspectorScene

namespace TreeListScene {
inline constexpr const char* Name = "treelist";
// The tree list on four forms: the day skin in the top row and the night skin below it, at 96 DPI on
// the left and at 144 on the right, each form filled with its skin's background and run by the
// application's loop. Each tree list holds TopCount x ChildCount x GrandchildCount nodes under
// TopCount top-level ones (10,020 in three levels) in three columns ("Name" sorted ascending,
// "Kind", "Size"), the top-level nodes in two groups, with check boxes, an image a level and grid
// lines; every top-level node and the first child of each are expanded. The first child of the first
// top-level node has a Kind too long for its column (CutText). Places in a form's client area at 96
// DPI.
inline constexpr TSize Form{420, 300};
inline constexpr TPoint FirstForm{10, 10};
// Wide enough for a window manager's frames: no form's frame reaches into another form.
inline constexpr int32_t FormGap = 64;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Bounds{10, 10, 410, 290};
inline constexpr int32_t ColumnWidths[] = {180, 110, 70};
inline constexpr int32_t TopCount = 20;
inline constexpr int32_t ChildCount = 20;
inline constexpr int32_t GrandchildCount = 24;
inline constexpr int32_t WheelLines = 3;
inline constexpr const char16_t* CutText =
    u"A kind far too long for its column, which the hint shows whole below the pointer";
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return FourFormsAt(FirstForm, Form, FormGap, ADark, ADpi); }
// The gallery writes, once the forms are on the server, to "<ready file>.cells" (screen coordinates):
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   place <index> <name> <left> <top> <right> <bottom>   ("Tree", the control; "Header", the column
//       bar; "Arrow", the sorted column's sort arrow; "Rows", the rows' area; "Cut", the cut cell's
//       text; "Probe", a pixel of the first node's row in the row's colour)
// (written again whenever a window manager moves a form), and into the ready file, after
// "presented":
//   colour <index> <rgb>           the probe's colour (0xRRGGBB, decimal)
//   header <index> <height>        the column bar's height by our own measuring (the header font's
//                                  "Qq", the check box and the header picture's offsets)
// then, as they happen:
//   active <index>                 the form became the active one
//   top <index> <row>              the first row shown (0 at the start)
//   hint <index> <left> <top> <right> <bottom> <characters>   a hint shows there with that many
//                                  characters of text
//   nohint <index>                 the hint went
// Forms numbered day 96, day 144, night 96, night 144.
}  // namespace TreeListScene

namespace TreeListEditingScene {
inline constexpr const char* Name = "treelistediting";
// A tree list of a track's tags on four forms: the day skin in the top row and the night skin below
// it, at 96 DPI on the left and at 144 on the right, each form filled with its skin's background and
// run by the application's loop. Two columns ("Tag", "Value") sharing the width, with grid lines, a
// row a tag; editing (Enter edits the focused row's first cell) and drag sorting on. Places in a
// form's client area at 96 DPI.
inline constexpr TSize Form{300, 200};
inline constexpr TPoint FirstForm{10, 10};
// Wide enough for a window manager's frames: no form's frame reaches into another form.
inline constexpr int32_t FormGap = 64;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Bounds{10, 10, 290, 190};
inline constexpr int32_t ColumnWidths[] = {120, 150};
inline constexpr const char16_t* Tags[] = {u"Title", u"Artist", u"Album", u"Year", u"Genre", u"Track"};
inline constexpr const char16_t* Values[] = {u"Blue Hour", u"The Night Owls", u"City Lights", u"2024", u"Jazz", u"7"};
// The smoke test edits this row's tag to EditedText, then drags it two rows down.
inline constexpr int32_t EditedRow = 1;
inline constexpr const char16_t* EditedText = u"x";
inline constexpr int32_t DropRow = EditedRow + 2;
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return FourFormsAt(FirstForm, Form, FormGap, ADark, ADpi); }
// The gallery writes, once the forms are on the server, to "<ready file>.cells" (screen coordinates):
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   place <index> <name> <left> <top> <right> <bottom>   ("Row0".."Row5", the rows top to bottom;
//       "Tag" and "Value", the columns' headers)
// (written again whenever a window manager moves a form), and into the ready file, after
// "presented", as they happen (also inside a drag, whose loop is the platform's own):
//   colour <index> <rgb>           the rows' colour (0xRRGGBB, decimal), once at the start
//   order <index> <tags>           the tags top to bottom, joined by commas (first at the start)
//   focused <index> <row>          the tree list has the keyboard, the row at <row> the focus
//   editing <index>                an editor is open and has the keyboard
//   edited <index> <text>          the editor closed, the first cell of row EditedRow shows <text>
//   mark <index> <row> <mode> <left> <top> <right> <bottom>   the drop mark is painted there, on
//                                  the row at <row> (0 before it, 1 after it, 2 into it)
//   nomark <index>                 the mark went
// Forms numbered day 96, day 144, night 96, night 144.
}  // namespace TreeListEditingScene

namespace CompoundScene {
inline constexpr const char* Name = "compound";
// A compound control on four forms: the day skin in the top row and the night skin below it, at
// 96 DPI on the left and at 144 on the right, each form filled with its skin's background. The
// control is a grid of Columns x Rows numbered cells (the skin's content colour framed in its
// border colour, the hovered cell in its first activity colour); the cell at DraggableIndex (in its
// second activity colour) can be dragged: its picture follows the pointer and the drop-zone marker
// stands in the gap before the cell under the pointer; a drop moves the cell there. Places in a
// form's client area at 96 DPI.
inline constexpr TSize Form{300, 170};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TRect Grid{10, 10, 290, 160};
inline constexpr int32_t Columns = 4;
inline constexpr int32_t Rows = 2;
inline constexpr TSize Cell{52, 50};
inline constexpr int32_t Gap = 12;  // between cells and around them
inline constexpr int32_t DraggableIndex = 0;
// The form's top-left on the screen, its size following the DPI.
inline constexpr TPoint FormAt(bool ADark, int32_t ADpi) { return FourFormsAt(FirstForm, Form, FormGap, ADark, ADpi); }
// The gallery writes every form's and cell's place on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   cell <index> <position> <left> <top> <right> <bottom>   (positions row by row from 0)
// forms numbered day 96, day 144, night 96, night 144. Into the ready file, after "presented":
//   dragging <index> <position> <left> <top> <right> <bottom>   a drag of the form's draggable
//       cell shows its picture and the marker before the cell at <position> on the server, the
//       marker's window at the rectangle given
//   dropped <index> <position>          the draggable cell was dropped before that position
//   hovered <index> <position>          the cell at <position> shows its hover on the server
}  // namespace CompoundScene

namespace DesktopScene {
inline constexpr const char* Name = "desktop";
// The design desktop and the component palette on two forms at 96 DPI, the day skin on the left and
// the night skin on the right (its palette in night mode). On each: the palette bar with the twelve
// entries along the top, and below it a desktop over the tests' content (tests/Editor): a white
// page of PageSize content units in a device frame FrameWidth wide, a blue container on it and a
// red rectangle inside that, selected, at zoom Zoom. Places in a form's client area.
inline constexpr TSize Form{600, 470};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 12;
inline constexpr TRect Palette{10, 10, 590, 50};
inline constexpr TRect Desktop{10, 60, 590, 460};
inline constexpr int32_t Zoom = 150;
inline constexpr TSize PageSize{330, 230};
inline constexpr int32_t FrameWidth = 16;
inline constexpr TRect Container{20, 20, 300, 210};  // content units
inline constexpr TRect Selected{60, 50, 180, 130};   // content units
inline constexpr TColor ContainerColor = RGB(0x40, 0x60, 0xD0);
inline constexpr TColor SelectedColor = RGB(0xD0, 0x40, 0x40);
inline constexpr int32_t HotCorner = 10;
// The form's top-left on the screen.
inline constexpr TPoint FormAt(bool ADark) { return TPoint(ADark ? FirstForm.X + Form.cx + FormGap : FirstForm.X, FirstForm.Y); }
// The gallery writes each form's places on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> 96 <left> <top> <right> <bottom>
//   place <index> <name> <left> <top> <right> <bottom>
// with the names "cursor" (the palette's cursor button), "bar" (the palette), "client" (the
// desktop's client area: content point P shows at client's top-left + round(round(P) + FrameWidth) x
// zoom - viewport) and "corner" (the selection frame's bottom-right handle); forms numbered day,
// night. Into the ready file, after "presented", whenever a desktop shows a new state:
//   state <index> <zoom> <viewport x> <viewport y> <left> <top> <right> <bottom> <hot>
// with the selected rectangle's content bounds and the frame's element under the pointer (the
// ordinal of its hit-test code: 0 for none, HotCorner for the bottom-right handle); and once per form the colours its palette's
// pictures give the cursor button's face and the bar's ground (RRGGBB in hexadecimal):
//   colours <index> <face> <ground>
}  // namespace DesktopScene

namespace SkinDesktopScene {
inline constexpr const char* Name = "skindesktop";
// The skin design desktop on four forms: at 96 DPI by day and by night, then at 144 DPI by day and
// by night, each over a project made from the template, its "main" view on the device list's first
// phone with the system buttons, at zoom Zoom x DPI / 96. The view under the screen's middle is
// selected. Sizes at 96 DPI; the forms scale.
inline constexpr TSize Form{240, 380};
inline constexpr TPoint FirstForm{10, 10};
inline constexpr int32_t FormGap = 10;
inline constexpr int32_t Zoom = 20;
inline constexpr TColor FrameColor = RGB(34, 34, 34);
// The forms' top-lefts on the screen, day and night at 96 DPI, then at 144 DPI.
inline constexpr TPoint FormAt(int32_t AIndex) {
  return TPoint(AIndex < 2 ? FirstForm.X + AIndex * (Form.cx + FormGap)
                           : FirstForm.X + 2 * (Form.cx + FormGap) + (AIndex - 2) * (Form.cx * 3 / 2 + FormGap),
                FirstForm.Y);
}
// The gallery writes each form's places on the screen to "<ready file>.cells",
//   form <index> <dark 0|1> <dpi> <left> <top> <right> <bottom>
//   place <index> <name> <left> <top> <right> <bottom>
// with the names "client" (the desktop's client area), "device" (the device with its frame),
// "screen" (where the view shows), "status" (the status bar), "buttons" (the navigation bar),
// "home" (the home button's circle) and "selected" (the selected view); and into the ready file,
// after "presented", whenever a desktop's selection changes:
//   selected <index> <left> <top> <right> <bottom>
// with the selected view's place on the screen.
}  // namespace SkinDesktopScene

namespace DockScene {
inline constexpr const char* Name = "dock";
// The pack's docking host and menu bar on two library forms: 96 DPI on the left, 144 on the right
// (the same form scaled), in the day look, or the night look when the gallery is asked for
// "night". Each form: the menu bar ("&File", "&Edit", "&Windows" and the night-mode item shown by
// its picture alone) above a dock site of the main window's five panels, the object inspector
// hidden and the magnifier floating in a tool window below its form. The gallery writes the places
// into "<ready file>.cells", again whenever they change (a window manager moves windows):
//   form <index> <dark> <dpi> <client rectangle>
//   place <index> <name> <rectangle>   "site", "bar", "item0".."item3" (the bar's items), each panel
//                                      that shows docked by its name, "caption-<panel>" its caption
//                                      bar wherever it is
// and into the ready file, after "presented":
//   menu <index> <item> <left> <top> <right> <bottom>   the menu of the form's bar item is open there
//   closed <index> <barmode>                            it closed; whether the bar keeps the keyboard
//   float <index> <panel> <X window>                    the panel floats in that tool window
//   docked <index> <panel>                              it is back in its site
//   window <index> <X window>                           the form's window (written first)
inline constexpr TSize Form{500, 360};
inline constexpr int32_t DPIs[] = {96, 144};
inline constexpr TPoint FormAt(int32_t ADpi) { return ADpi == 96 ? TPoint{0, 0} : TPoint{520, 0}; }
// Where the magnifier floats, at the form's DPI, left and top on the screen.
inline constexpr TPoint FloatAt(int32_t ADpi) { return ADpi == 96 ? TPoint{20, 440} : TPoint{560, 600}; }
inline constexpr TSize FloatSize{220, 150};
}  // namespace DockScene

namespace MainWindowScene {
inline constexpr const char* Name = "mainwindow";
// The editor's main window at 96 DPI with the template loaded, its language the build's English.
// The gallery writes the places into "<ready file>.cells", again whenever they change:
//   form 0 0 96 <client rectangle>
//   place 0 <name> <rectangle>   "item0".."item5" (the menu bar's items), "view" (a view that may be
//                                deleted, on the desktop) and "row" (its row in the structure)
// and into the ready file:
//   target <view's ID>                                 the view chosen ("error ..." when none)
//   presented <X window>                               the window is on the screen
//   menu <structure|desktop> <rectangle> at <x> <y> paste <0|1> delete <0|1>
//                                                      a popup menu opened there, asked for at x, y
//   menu bar <rectangle>                               a menu of the bar opened there
//   closed                                             the menu closed
inline constexpr TPoint FormAt{0, 0};
inline constexpr TSize FormSize{1000, 700};
}  // namespace MainWindowScene
