/*
 * Implements a colour picker: a hue/saturation field, lightness and alpha sliders, a preview,
 * number fields and a hex field around one shared colour held as HSL plus alpha. A drag or typed
 * value goes from a cell into TZRLColorPickerColorInfo, whose OnChanged makes the subclass
 * recalculate with cpcColor; cells not being dragged or typed into then reload from the colour.
 * The view info creates, measures and places the cells. The edit windows belong to the subclass
 * and outlive the cells, so cells attach to them and detach again. Visual cells draw from a cached
 * bitmap that is rebuilt after a flush.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"

// The order matters beyond the names: kCaptions, FEdits and the edit window slots are indexed by
// these values, and RecreateSubCells starts its loop at cpccA or cpccR.
ZRL_IMPLEMENT_ENUM(TZRLColorPickerColorComponent, u"cpccA", u"cpccR", u"cpccG", u"cpccB", u"cpccH", u"cpccS", u"cpccL")

ZRL_IMPLEMENT_CLASS(TZRLColorPickerColorInfo)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerOptions)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassPainter)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassController)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassColorModifierCell, IZRLDraggableObject)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassVisualColorModifierCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassGamutCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassSliderCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassLightnessSliderCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassAlphaSliderCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassPreviewCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassCustomEditCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassCustomSpinEditCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassSpinEditCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassHexCodeEditCell)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLColorPickerSubClass)
ZRL_IMPLEMENT_CLASS(TZRLCustomColorPicker)
ZRL_IMPLEMENT_CLASS(TZRLColorPicker)

namespace {

// Cell sizes at 96 DPI.
constexpr int32_t kGamutSize = 200;
constexpr int32_t kSliderSize = 20;
constexpr int32_t kPreviewSize = 48;
// Between an edit cell's caption and its edit.
constexpr int32_t kCaptionIndent = 6;
// The hatch's squares under translucent colours.
constexpr int32_t kPickerHatchSize = 2;
// The sliders reach this far (unscaled) above and below the gamut, so that their cursors line up.
constexpr int32_t kSliderOverhang = 3;
// The gamut cursor: a square of 19 with ticks 5 long and 3 wide at the middle of each edge.
constexpr int32_t kGamutCursorSize = 19;
constexpr int32_t kGamutTickLength = 5;
constexpr int32_t kGamutTickWidth = 3;
// The sliders' arrow, 5 x 9, and the room around their content.
constexpr int32_t kArrowWidth = 5;
constexpr int32_t kArrowHeight = 9;
constexpr int32_t kSliderInset = 2;
constexpr int32_t kSliderContentInset = 3;
constexpr int32_t kSliderArrowGap = 4;

// Indexed by component value, so the order has to match the enum's. The length of 3 is a letter, a
// colon and the terminator.
constexpr char16_t kCaptions[kColorPickerComponentCount][3] = {u"A:", u"R:", u"G:", u"B:", u"H:", u"S:", u"L:"};

// A 0..1 value on the 0..255 scale, halves to even.
int32_t ToByteScale(float AValue) { return static_cast<int32_t>(Round(static_cast<double>(AValue) * 255.0)); }

TAlphaColor Opaque(TColor AColor) { return TAlphaColorHelper::FromColor(AColor, 255); }

// A drag of a cell: each move sets the value at the pointer.
class TColorModifierDragObject : public TZRLCompoundControlSubClassDragObject {
  ZRL_CLASS(TColorModifierDragObject, TZRLCompoundControlSubClassDragObject)

 public:
  explicit TColorModifierDragObject(TZRLColorPickerSubClassColorModifierCell* ACell) : FCell(ACell) {}
  bool DragStart() override { return true; }
  void DragMove(const TPoint& P, int32_t&, int32_t&) override {
    if (FCell) FCell->DragMove(P.X, P.Y);
  }

 private:
  TZRLWeak<TZRLColorPickerSubClassColorModifierCell> FCell;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TColorModifierDragObject)

// ==== TZRLColorPickerColorInfo ====

void TZRLColorPickerColorInfo::Changed() {
  if (OnChanged.Assigned()) OnChanged(this);
}

// Stores and notifies in one place for H, S and L. Writing the value already held raises no event,
// so a repeated write causes no recalculation. The range is not checked here; callers pass 0..1.
void TZRLColorPickerColorInfo::SetChannel(float& AField, float AValue) {
  // NaN compares unequal to everything and is taken as a change.
  if (AField == AValue) return;
  AField = AValue;
  Changed();
}

void TZRLColorPickerColorInfo::SetH(float AValue) { SetChannel(FHue, AValue); }
void TZRLColorPickerColorInfo::SetS(float AValue) { SetChannel(FSaturation, AValue); }
void TZRLColorPickerColorInfo::SetL(float AValue) { SetChannel(FLightness, AValue); }

void TZRLColorPickerColorInfo::SetAlpha(uint8_t AValue) {
  if (FAlpha == AValue) return;
  FAlpha = AValue;
  Changed();
}

// Derived from H, S and L at each call; no RGB value is stored. Several HSL triples can give the
// same RGB: with a lightness of 0 the result is black whatever the hue is.
TColor TZRLColorPickerColorInfo::Color() const { return TZRLColors::HSLtoRGB(FHue, FSaturation, FLightness); }

// Replaces the RGB part and keeps the present alpha.
void TZRLColorPickerColorInfo::SetColor(TColor AValue) {
  SetAlphaColor(TAlphaColorHelper::FromColor(AValue, FAlpha));
}

TAlphaColor TZRLColorPickerColorInfo::AlphaColor() const { return TAlphaColorHelper::FromColor(Color(), FAlpha); }

void TZRLColorPickerColorInfo::SetAlphaColor(TAlphaColor AValue) {
  // Compares the resulting colours, not the HSL fields. Writing back the colour now shown
  // therefore leaves H, S and L untouched, which keeps a hue that could not be recovered from a
  // grey or black RGB value.
  if (AValue == AlphaColor()) return;
  FAlpha = TAlphaColorHelper::GetAlpha(AValue);
  // Values that are not real colours get zeroes for H, S and L, but the alpha taken from the value
  // on the line above stays.
  if (!TAlphaColorHelper::IsValid(AValue)) {
    FHue = FSaturation = FLightness = 0;
  } else {
    TZRLColors::RGBtoHSL(TAlphaColorHelper::R(AValue), TAlphaColorHelper::G(AValue), TAlphaColorHelper::B(AValue), FHue,
                         FSaturation, FLightness);
  }
  // One notification for the four fields together, so listeners don't see a half-converted colour.
  Changed();
}

uint8_t TZRLColorPickerColorInfo::R() const { return GetRValue(Color()); }
uint8_t TZRLColorPickerColorInfo::G() const { return GetGValue(Color()); }
uint8_t TZRLColorPickerColorInfo::B() const { return GetBValue(Color()); }

// Each of these three setters rebuilds the whole colour: the two other channels are read back from
// HSL, the new one is put in, and SetAlphaColor converts the result to HSL. Changing R alone can
// thus move hue, saturation and lightness at once.
void TZRLColorPickerColorInfo::SetR(uint8_t AValue) { SetAlphaColor(TAlphaColorHelper::FromARGB(FAlpha, AValue, G(), B())); }
void TZRLColorPickerColorInfo::SetG(uint8_t AValue) { SetAlphaColor(TAlphaColorHelper::FromARGB(FAlpha, R(), AValue, B())); }
void TZRLColorPickerColorInfo::SetB(uint8_t AValue) { SetAlphaColor(TAlphaColorHelper::FromARGB(FAlpha, R(), G(), AValue)); }

// A weighted sum on the 0..255 scale, the weights adding up to 1: white gives 255, pure green 255
// * 0.59 = 150.45.
float TZRLColorPickerColorInfo::GrayScale() const {
  const TColor color = Color();
  return GetRValue(color) * 0.3f + GetGValue(color) * 0.59f + GetBValue(color) * 0.11f;
}

// ==== TZRLColorPickerOptions ====

void TZRLColorPickerOptions::PublishProperties(TClassPublisher<TZRLColorPickerOptions>& P) {
  P.Property(u"AllowEditAlpha", &TZRLColorPickerOptions::AllowEditAlpha, &TZRLColorPickerOptions::SetAllowEditAlpha)
      .Default(true);
}

void TZRLColorPickerOptions::DoAssign(TPersistent* ASource) {
  // Another picker's options are copied through the setter, so a changed value takes the setter's
  // route. Sources of other classes are left to the base.
  if (auto* source = Cast<TZRLColorPickerOptions>(ASource)) {
    SetAllowEditAlpha(source->FAllowEditAlpha);
    return;
  }
  inherited::DoAssign(ASource);
}

// Passes the change on to the owning subclass, which rebuilds its cells and resizes the host.
// Options without an owner just keep their values.
void TZRLColorPickerOptions::DoChanged(TZRLPersistentChanges) {
  if (FOwner) FOwner->OptionsChanged();
}

// ==== Painter and controller ====

void TZRLColorPickerSubClassPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  // The cast relies on this painter being created by TZRLColorPickerSubClass::AfterConstruction,
  // which passes itself as the subclass.
  static_cast<TZRLColorPickerSubClass*>(SubClass())->Style()->DrawBorder(ACanvas, R, zrAllBorders);
}

// Makes a plain click set the value: without this the cell would react from the first drag move
// on. The press goes through the same DragMove as the drag object, so both follow the same
// clamping.
void TZRLColorPickerSubClassController::ProcessMouseDown(TMouseButton AButton, TShiftState AShift) {
  inherited::ProcessMouseDown(AButton, AShift);
  if (AButton != mbLeft) return;
  if (auto* cell = Cast<TZRLColorPickerSubClassColorModifierCell>(HitTest()->HitObject())) {
    const TPoint P = HitTest()->HitPoint();
    cell->DragMove(P.X, P.Y);
  }
}

// ==== TZRLColorPickerSubClassColorModifierCell ====

TZRLColorPickerSubClassColorModifierCell::TZRLColorPickerSubClassColorModifierCell(TZRLColorPickerSubClass* ASubClass)
    : TZRLCompoundControlSubClassCustomViewInfo(ASubClass), FPickerSubClass(ASubClass) {}

TZRLColorPickerColorInfo* TZRLColorPickerSubClassColorModifierCell::Color() const { return FPickerSubClass->Color(); }

int32_t TZRLColorPickerSubClassColorModifierCell::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

// Tells whether the user is working with this cell right now. DoCalculate uses it to leave such a
// cell alone; the edit cells widen it to include keyboard focus.
bool TZRLColorPickerSubClassColorModifierCell::IsActive() {
  return FPickerSubClass->Controller()->PressedObject() == this;
}

TOwned<TZRLCompoundControlSubClassDragObject> TZRLColorPickerSubClassColorModifierCell::CreateDragObject(
    TZRLHitTestInfo*) {
  return MakeOwned<TColorModifierDragObject>(this);
}

// Reloads the cell with the update lock held. Filling an edit can fire its OnChange, and the
// EditChanged handlers return while the lock is on; without it a rounded display value would be
// written back into the colour. The lock is a counter, so nested calls work, and the scope exit
// releases it also when UpdateFromColor throws.
void TZRLColorPickerSubClassColorModifierCell::RunUpdateFromColor() {
  ++FUpdateLockCount;
  TScopeExit unlock([this] { --FUpdateLockCount; });
  UpdateFromColor();
}

void TZRLColorPickerSubClassColorModifierCell::DoCalculate(TZRLCompoundControlChanges AChanges) {
  // The active cell is skipped because it is the source of the change: a hex field would otherwise
  // be rewritten to its full digits after the first typed character. It catches up at the next
  // calculation with cpcColor after it stops being active.
  if (AChanges.Contains(cpcColor) && !IsActive()) RunUpdateFromColor();
}

// ==== TZRLColorPickerSubClassVisualColorModifierCell ====

TZRLColorPickerSubClassVisualColorModifierCell::~TZRLColorPickerSubClassVisualColorModifierCell() = default;

// The area that holds the colour content, in the same coordinates as Bounds(). Cursor positions
// are relative to its top left corner, and DragMove subtracts that corner from the pointer.
TRect TZRLColorPickerSubClassVisualColorModifierCell::ContentBounds() {
  TRect r = Bounds();
  r = zrRectInflate(r, -TZRLColorPickerSubClassPainter::BorderSize, -TZRLColorPickerSubClassPainter::BorderSize);
  return r;
}

// Grows the content by the border again. For a cell with the default ContentBounds this gives back
// Bounds(); the sliders override ContentBounds, so their frame hugs the colour strip and leaves
// the arrow outside it.
TRect TZRLColorPickerSubClassVisualColorModifierCell::ContentFrameRect() {
  TRect r = ContentBounds();
  r = zrRectInflate(r, TZRLColorPickerSubClassPainter::BorderSize, TZRLColorPickerSubClassPainter::BorderSize);
  return r;
}

void TZRLColorPickerSubClassVisualColorModifierCell::FlushCache() { FCache.reset(); }

void TZRLColorPickerSubClassVisualColorModifierCell::SetCursorPosition(const TPoint& AValue) {
  if (FCursorPosition == AValue) return;
  FCursorPosition = AValue;
  Invalidate();
}

// The bitmap is dropped along with the cursor move because the content can depend on the colour:
// the lightness slider paints the current hue and saturation, the alpha slider the current colour.
// The explicit Invalidate is needed for the case where the cursor stays put and SetCursorPosition
// does nothing.
void TZRLColorPickerSubClassVisualColorModifierCell::UpdateFromColor() {
  SetCursorPosition(CalculateCursorPosition());
  FlushCache();
  Invalidate();
}

void TZRLColorPickerSubClassVisualColorModifierCell::DoCalculate(TZRLCompoundControlChanges AChanges) {
  const TRect content = ContentBounds();
  // These cases reload even a pressed cell, unlike the base. With no bitmap, another content size
  // or a new structure, the stored cursor position may belong to an older size and has to be
  // worked out again.
  if (!FCache || FCache->Width() != content.Width() || FCache->Height() != content.Height() ||
      AChanges.Contains(cckStructure)) {
    FlushCache();
    RunUpdateFromColor();
    return;
  }
  inherited::DoCalculate(AChanges);
}

void TZRLColorPickerSubClassVisualColorModifierCell::DrawContent(TCanvas* ACanvas) {
  const TRect content = ContentBounds();
  // Built on the first draw after a flush. PaintContent works in the bitmap's own coordinates from
  // 0, 0; the cell's position comes in when the layer is blended at the content's corner.
  if (!FCache) {
    FCache = MakeOwned<TZRLBitmapLayer>(content.Width(), content.Height());
    PaintContent(FCache->Canvas(), content.Width(), content.Height());
  }
  FCache->DrawBlend(ACanvas->Handle(), content.TopLeft(), 255);
}

void TZRLColorPickerSubClassVisualColorModifierCell::DoDraw(TCanvas* ACanvas) {
  const TRect frame = ContentFrameRect();
  if (!frame.IsEmpty()) PickerSubClass()->Painter()->DrawBorder(ACanvas, frame);
  const TRect content = ContentBounds();
  // Stops before DrawContent, so that no bitmap of zero size is made and none is built for a cell
  // that is clipped away.
  if (content.IsEmpty() || !RectVisible(ACanvas->Handle(), content)) return;
  DrawContent(ACanvas);
  DrawCursor(ACanvas);
}

// ==== TZRLColorPickerSubClassGamutCell ====

TSize TZRLColorPickerSubClassGamutCell::MeasureSize() { return TSize(Scaled(kGamutSize), Scaled(kGamutSize)); }

// Hue runs from left to right and saturation from bottom to top. For a content of 200 x 200, a hue
// of 0.25 and a saturation of 0.75 give (50, 50). DragMove is the inverse and PaintContent uses
// the same axes; the three have to change together.
TPoint TZRLColorPickerSubClassGamutCell::CalculateCursorPosition() {
  const TRect content = ContentBounds();
  return TPoint(static_cast<int32_t>(Round(static_cast<double>(content.Width()) * Color()->H())),
                static_cast<int32_t>(Round(static_cast<double>(content.Height()) * (1.0 - Color()->S()))));
}

void TZRLColorPickerSubClassGamutCell::DragMove(int32_t X, int32_t Y) {
  const TRect content = ContentBounds();
  if (content.IsEmpty()) return;
  // The upper limit is the width itself, not the width less 1, so that the far edges reach a hue
  // of exactly 1 and a saturation of exactly 0. A pointer dragged outside the content sticks to
  // the nearest edge.
  const int32_t x = std::clamp(X - content.Left, 0, content.Width());
  const int32_t y = std::clamp(Y - content.Top, 0, content.Height());
  // Each setter notifies by itself: a diagonal move raises the change twice, first with the new
  // hue and the old saturation.
  Color()->SetH(static_cast<float>(x) / static_cast<float>(content.Width()));
  Color()->SetS(1.0f - static_cast<float>(y) / static_cast<float>(content.Height()));
  // Set here because DoCalculate skips the cell while it is pressed.
  SetCursorPosition(TPoint(x, y));
}

// One vertical gradient per pixel column: the full hue at the top, grey at the bottom, at a fixed
// lightness of 0.5. The picture doesn't depend on the current colour. The emptiness check in
// DoDraw keeps AWidth above 0.
void TZRLColorPickerSubClassGamutCell::PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) {
  for (int32_t i = 0; i < AWidth; ++i) {
    const float hue = static_cast<float>(i) / static_cast<float>(AWidth);
    zrFillRectByGradient(ACanvas->Handle(), TRect(i, 0, i + 1, AHeight), Opaque(TZRLColors::HSLtoRGB(hue, 1, 0.5f)),
                         Opaque(TZRLColors::HSLtoRGB(hue, 0, 0.5f)), gmVertical);
  }
}

// Gives the left, right, top and bottom ticks, in that order, around the cursor position. At 96
// DPI the square is 19 wide, so the origin lies 9 pixels before the cursor and the middle offset
// is (19 - 3) / 2 = 8: the left tick is (0, 8, 5, 11) and the bottom one (8, 14, 11, 19), both
// from the origin.
std::array<TRect, 4> TZRLColorPickerSubClassGamutCell::CursorTicks() {
  const int32_t size = Scaled(kGamutCursorSize);
  const int32_t length = Scaled(kGamutTickLength);
  const int32_t width = Scaled(kGamutTickWidth);
  const TRect content = ContentBounds();
  const TPoint origin(content.Left + CursorPosition().X - size / 2, content.Top + CursorPosition().Y - size / 2);
  // The middle of an edge, from the square's origin.
  const int32_t middle = (size - width) / 2;
  const auto at = [&origin](int32_t L, int32_t T, int32_t R, int32_t B) {
    return TRect(origin.X + L, origin.Y + T, origin.X + R, origin.Y + B);
  };
  return {at(0, middle, length, middle + width), at(size - length, middle, size, middle + width),
          at(middle, 0, middle + width, length), at(middle, size - length, middle + width, size)};
}

void TZRLColorPickerSubClassGamutCell::DrawCursor(TCanvas* ACanvas) {
  // The clip set below would stay on the canvas and cut off what is drawn after this cell. Saving
  // the state and restoring it at scope exit undoes it, also after an exception.
  const int32_t saved = zrSaveDC(ACanvas);
  TScopeExit restore([ACanvas, saved] { zrRestoreDC(ACanvas, saved); });
  const TRect content = ContentBounds();
  // Near an edge the cursor's square reaches past the content; the clip keeps its ticks off the
  // border and the neighbouring cells.
  IntersectClipRect(ACanvas->Handle(), content.Left, content.Top, content.Right, content.Bottom);
  for (const TRect& tick : CursorTicks()) zrFillRect(ACanvas->Handle(), tick, GetCursorColor());
}

// ==== Sliders ====

TSize TZRLColorPickerSubClassSliderCell::MeasureSize() { return TSize(Scaled(kSliderSize), Scaled(kSliderSize)); }

// Leaves room for the arrow at the right and, above and below, for the part of it that sticks out
// at the ends of the range. At 96 DPI a slider 20 wide has its strip from 2 to 20 - 5 - 4 = 11,
// and the strip starts 2 + 3 = 5 below the top. The right edge is set from Bounds(), replacing the
// inset made before.
TRect TZRLColorPickerSubClassSliderCell::ContentBounds() {
  TRect r = Bounds();
  r = zrRectInflate(r, -Scaled(kSliderInset), -Scaled(kSliderInset));
  r.Top += Scaled(kSliderContentInset);
  r.Bottom -= Scaled(kSliderContentInset);
  r.Right = Bounds().Right - Scaled(kArrowWidth) - Scaled(kSliderArrowGap);
  return r;
}

TRect TZRLColorPickerSubClassSliderCell::GetArrowBounds() {
  const TRect& b = Bounds();
  // The cursor position counts from the content's top but is added to the bounds' top here. The
  // content starts 5 lower at 96 DPI and the arrow is 9 high, so the arrow's middle row lands
  // within a pixel of the value's row.
  const int32_t top = b.Top + CursorPosition().Y;
  return TRect(b.Right - Scaled(kArrowWidth), top, b.Right, top + Scaled(kArrowHeight));
}

void TZRLColorPickerSubClassSliderCell::DrawCursor(TCanvas* ACanvas) {
  // A triangle pointing left: 1-pixel columns, tallest at the right (9, 7, 5, 3 and 1 at 96 DPI).
  const TRect arrow = GetArrowBounds();
  const TColor color = PickerSubClass()->Style()->ColorText()->AsColor();
  const int32_t width = arrow.Width(), height = arrow.Height();
  for (int32_t i = 0; i < width; ++i) {
    // Each column to the left loses 2 pixels of height, scaled by the arrow's actual height. The
    // lower limit of 1 keeps a column from ending up empty or negative when the scaled width and
    // height don't shrink in step.
    const int32_t column = std::max(1, height - MulDiv(2 * i, height, kArrowHeight));
    const int32_t top = arrow.Top + (height - column) / 2;
    const int32_t x = arrow.Right - 1 - i;
    zrFillRect(ACanvas->Handle(), TRect(x, top, x + 1, top + column), color);
  }
}

// White is at the top, so the position grows as lightness falls: with a height of 200, a lightness
// of 0.75 gives 50.
TPoint TZRLColorPickerSubClassLightnessSliderCell::CalculateCursorPosition() {
  const int32_t h = ContentBounds().Height();
  return TPoint(0, static_cast<int32_t>(Round((1.0 - Color()->L()) * h)));
}

void TZRLColorPickerSubClassLightnessSliderCell::DragMove(int32_t, int32_t Y) {
  const TRect content = ContentBounds();
  // A strip squeezed to nothing has no value to pick, and the division below needs a height above
  // 0.
  if (content.Height() <= 0) return;
  const int32_t y = std::clamp(Y - content.Top, 0, content.Height());
  Color()->SetL(1.0f - static_cast<float>(y) / static_cast<float>(content.Height()));
  // The pressed slider is not updated by the change it made: its arrow follows here.
  SetCursorPosition(CalculateCursorPosition());
}

void TZRLColorPickerSubClassLightnessSliderCell::PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) {
  // In HSL the pure colour sits at a lightness of 0.5, with white and black at the ends. One
  // gradient from white to black would miss it, hence two that meet at the middle. With an odd
  // height the lower half gets the extra row.
  const TAlphaColor middle = Opaque(TZRLColors::HSLtoRGB(Color()->H(), Color()->S(), 0.5f));
  const int32_t half = AHeight / 2;
  zrFillRectByGradient(ACanvas->Handle(), TRect(0, 0, AWidth, half), Opaque(clWhite), middle, gmVertical);
  zrFillRectByGradient(ACanvas->Handle(), TRect(0, half, AWidth, AHeight), middle, Opaque(clBlack), gmVertical);
}

// Transparent is at the top and opaque at the bottom, the direction in which PaintContent raises
// the alpha.
TPoint TZRLColorPickerSubClassAlphaSliderCell::CalculateCursorPosition() {
  return TPoint(0, MulDiv(ContentBounds().Height(), Color()->Alpha(), 255));
}

void TZRLColorPickerSubClassAlphaSliderCell::DragMove(int32_t, int32_t Y) {
  const TRect content = ContentBounds();
  if (content.Height() <= 0) return;
  const int32_t y = std::clamp(Y - content.Top, 0, content.Height());
  // The result fits a byte because y lies within 0..height. For a height of 200, y = 100 gives
  // 127.5, rounded to the even 128.
  Color()->SetAlpha(static_cast<uint8_t>(Round(y * 255.0 / content.Height())));
  // Works from the stored alpha, not from the pointer, so the arrow rests where that alpha
  // belongs: 128 at a height of 200 gives row 100 again. As with the other sliders, the pressed
  // cell gets no update from DoCalculate.
  SetCursorPosition(CalculateCursorPosition());
}

void TZRLColorPickerSubClassAlphaSliderCell::PaintContent(TCanvas* ACanvas, int32_t AWidth, int32_t AHeight) {
  // The hatch goes under the colour rows and becomes part of the cached bitmap; it shows through
  // where the alpha is low.
  PickerSubClass()->StyleHatch()->Draw(ACanvas, TRect(0, 0, AWidth, AHeight), Scaled(kPickerHatchSize));
  // Row by row from transparent to opaque: a gradient from an alpha of 0 would read black as None.
  const TColor color = Color()->Color();
  for (int32_t y = 0; y < AHeight; ++y) {
    // Dividing by AHeight - 1 makes the last row exactly 255. A single row is drawn opaque, since
    // the divisor would be 0.
    const int32_t alpha = AHeight > 1 ? MulDiv(y, 255, AHeight - 1) : 255;
    zrFillRect(ACanvas->Handle(), TRect(0, y, AWidth, y + 1),
               TAlphaColorHelper::FromColor(color, static_cast<uint8_t>(alpha)));
  }
}

// ==== TZRLColorPickerSubClassPreviewCell ====

TSize TZRLColorPickerSubClassPreviewCell::MeasureSize() { return TSize(Scaled(kPreviewSize), Scaled(kPreviewSize)); }

void TZRLColorPickerSubClassPreviewCell::DoDraw(TCanvas* ACanvas) {
  PickerSubClass()->Painter()->DrawBorder(ACanvas, Bounds());
  TRect inside = Bounds();
  inside = zrRectInflate(inside, -TZRLColorPickerSubClassPainter::BorderSize, -TZRLColorPickerSubClassPainter::BorderSize);
  if (inside.IsEmpty()) return;
  // The hatch has to be painted first: the colour is laid over it with its own alpha and hides it
  // when opaque.
  PickerSubClass()->StyleHatch()->Draw(ACanvas, inside, Scaled(kPickerHatchSize));
  zrFillRect(ACanvas->Handle(), inside, Color()->AlphaColor());
}

// ==== TZRLColorPickerSubClassCustomEditCell ====

TZRLColorPickerSubClassCustomEditCell::TZRLColorPickerSubClassCustomEditCell(TZRLColorPickerSubClass* ASubClass)
    : TZRLColorPickerSubClassColorModifierCell(ASubClass) {}

TZRLColorPickerSubClassCustomEditCell::~TZRLColorPickerSubClassCustomEditCell() = default;

// Done here and not in the constructor, because EditIndex, CreateEdit and ConnectEdit are supplied
// by derived classes and virtual calls made during base construction don't reach them.
void TZRLColorPickerSubClassCustomEditCell::AfterConstruction() {
  inherited::AfterConstruction();
  // Takes the window from the subclass's slot and makes one if the slot is empty. The cell doesn't
  // own it: the window stays when the cells are recreated.
  FEdit = PickerSubClass()->EditWindow(EditIndex(), [this] { return CreateEdit(); });
  ConnectEdit(this);
  // A window kept from earlier may have been hidden by RecreateSubCells while its field had no
  // cell.
  FEdit->SetVisible(true);
}

// The handlers capture this cell while the window lives on, so they must be taken off before the
// cell goes. ConnectEdit(nullptr) clears whatever handlers are there; the old cell therefore has
// to be gone before a new cell connects to the same window. The base cleanup runs even if
// disconnecting throws, and the error is raised afterwards.
void TZRLColorPickerSubClassCustomEditCell::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (FEdit) ConnectEdit(nullptr);
    FEdit = nullptr;
  });
  errors.Run([this] { inherited::BeforeDestruction(); });
  errors.Raise();
}

// A focused field counts as active: the user may be typing, and refilling it from the colour would
// replace the text under the caret.
bool TZRLColorPickerSubClassCustomEditCell::IsActive() {
  return inherited::IsActive() || (FEdit && FEdit->Focused());
}

// Digits can differ in width in a proportional font, so each is measured and the widest is taken.
// Lower-case letters are included because the hex field accepts them.
int32_t TZRLColorPickerSubClassCustomEditCell::WidestDigitWidth() {
  int32_t widest = 0;
  for (char16_t c : std::u16string_view(u"0123456789ABCDEFabcdef")) {
    TSize size;
    zrTextSize(PickerSubClass()->Font(), std::u16string_view(&c, 1), 1, 1, size);
    widest = std::max(widest, size.cx);
  }
  return widest;
}

// Caption, gap and edit next to each other. The height is that of the edit window, which makes an
// edit cell as tall as its window wants to be.
TSize TZRLColorPickerSubClassCustomEditCell::MeasureSize() {
  TSize caption;
  const UnicodeString text = GetCaption();
  zrTextSize(PickerSubClass()->Font(), text, 1, static_cast<int32_t>(text.size()), caption);
  return TSize(caption.cx + Scaled(kCaptionIndent) + GetEditWidth(), FEdit ? FEdit->Height() : 0);
}

// Placed from the right edge, so the fields line up in a column however wide their captions are.
TRect TZRLColorPickerSubClassCustomEditCell::EditBounds() {
  const TRect& b = Bounds();
  return TRect(b.Right - GetEditWidth(), b.Top, b.Right, b.Bottom);
}

// The window is moved before the inherited call refreshes its value, and only if its place has
// changed, which spares needless window moves when just the colour changes.
void TZRLColorPickerSubClassCustomEditCell::DoCalculate(TZRLCompoundControlChanges AChanges) {
  if (FEdit) {
    const TRect place = EditBounds();
    if (FEdit->BoundsRect() != place) FEdit->SetBoundsRect(place);
  }
  inherited::DoCalculate(AChanges);
}

// Draws the caption; the edit is a window of its own and paints itself. The font is assigned
// before the colour, since the assignment would otherwise replace the colour.
void TZRLColorPickerSubClassCustomEditCell::DoDraw(TCanvas* ACanvas) {
  ACanvas->Font()->Assign(PickerSubClass()->Font());
  ACanvas->Font()->SetColor(PickerSubClass()->Style()->GetTextColor(PickerSubClass()->EnabledContent()));
  SetBkMode(ACanvas->Handle(), TRANSPARENT);
  zrDrawAlignedText(ACanvas->Handle(), GetCaption(), Bounds(), taLeftJustify, taVerticalCenter, false);
}

// ==== Spin edit cells ====

TZRLSpinEdit* TZRLColorPickerSubClassCustomSpinEditCell::SpinEdit() const { return static_cast<TZRLSpinEdit*>(Edit()); }

// Runs once per window slot, not once per cell. Limits of 0..255 serve all components, as H, S and
// L are shown on the byte scale too. There is no owner component: the returned TOwned, kept in the
// subclass's slot, holds the lifetime.
TOwned<TZRLCustomEdit> TZRLColorPickerSubClassCustomSpinEditCell::CreateEdit() {
  TZRLColorPickerSubClass* subClass = PickerSubClass();
  TOwned<TZRLSpinEdit> edit = MakeOwned<TZRLSpinEdit>(nullptr);
  edit->SetResourceCollection(subClass->ResourceCollection());
  edit->SetStyle(subClass->StyleEdit());
  edit->SetStyleButton(subClass->StyleEditButton());
  edit->OptionsValue()->SetMaxValue(Variant(255));
  edit->OptionsValue()->SetMinValue(Variant(0));
  edit->SetParent(subClass->HostControl());
  return edit;
}

void TZRLColorPickerSubClassCustomSpinEditCell::ConnectEdit(TZRLColorPickerSubClassCustomEditCell* ACell) {
  // ACell merely switches the handler on or off; the handler works on this cell.
  Edit()->OnChange = ACell ? TNotifyEvent::FromCallable([this](TObject* Sender) { EditChanged(Sender); }) : TNotifyEvent();
}

// Room for three digits, as in 255, two button frames and a margin. With digits 7 wide and a
// button of 16 that is 21 + 32 + 8 = 61 at 96 DPI.
int32_t TZRLColorPickerSubClassCustomSpinEditCell::GetEditWidth() {
  const int32_t button = PickerSubClass()->StyleEditButton()->Texture()->FrameWidth();
  return 3 * WidestDigitWidth() + 2 * button + Scaled(8);
}

void TZRLColorPickerSubClassCustomSpinEditCell::UpdateFromColor() {
  if (TZRLSpinEdit* edit = SpinEdit()) edit->SetValue(Variant(GetValue()));
}

void TZRLColorPickerSubClassCustomSpinEditCell::EditChanged(TObject*) {
  // Ignores the event caused by UpdateFromColor. Without this a hue of 0.1 would be shown as 26
  // and written back as 26 / 255, about 0.102, so that just displaying a colour would shift it.
  if (IsUpdating()) return;
  SetValue(static_cast<int32_t>(SpinEdit()->Value().AsInteger()));
}

TZRLColorPickerSubClassSpinEditCell::TZRLColorPickerSubClassSpinEditCell(TZRLColorPickerSubClass* ASubClass,
                                                                         TZRLColorPickerColorComponent AType)
    : TZRLColorPickerSubClassCustomSpinEditCell(ASubClass), FType(AType) {}

UnicodeString TZRLColorPickerSubClassSpinEditCell::GetCaption() { return kCaptions[FType]; }

// Gives every component on the 0..255 scale, the inverse of SetValue: a byte of 128 becomes
// 0.50196 there and rounds back to 128 here.
int32_t TZRLColorPickerSubClassSpinEditCell::GetValue() {
  TZRLColorPickerColorInfo* color = Color();
  switch (FType) {
    case cpccA: return color->Alpha();
    case cpccR: return color->R();
    case cpccG: return color->G();
    case cpccB: return color->B();
    case cpccH: return ToByteScale(color->H());
    case cpccS: return ToByteScale(color->S());
    case cpccL: return ToByteScale(color->L());
  }
  return 0;
}

void TZRLColorPickerSubClassSpinEditCell::SetValue(int32_t AValue) {
  TZRLColorPickerColorInfo* color = Color();
  // Clamped before the cast, which would otherwise wrap: 300 would become 44.
  const auto byte = static_cast<uint8_t>(std::clamp(AValue, 0, 255));
  const float unit = static_cast<float>(byte) / 255.0f;
  switch (FType) {
    case cpccA: color->SetAlpha(byte); break;
    case cpccR: color->SetR(byte); break;
    case cpccG: color->SetG(byte); break;
    case cpccB: color->SetB(byte); break;
    case cpccH: color->SetH(unit); break;
    case cpccS: color->SetS(unit); break;
    case cpccL: color->SetL(unit); break;
  }
}

// ==== TZRLColorPickerSubClassHexCodeEditCell ====

TZRLEdit* TZRLColorPickerSubClassHexCodeEditCell::HexEdit() const { return static_cast<TZRLEdit*>(Edit()); }

// Control characters below the space pass, so that Backspace (8) and the clipboard keys, such as
// Ctrl+V (22), keep working.
bool TZRLColorPickerSubClassHexCodeEditCell::IsAllowedKey(char16_t AKey) noexcept {
  return AKey < u' ' || (AKey >= u'0' && AKey <= u'9') || (AKey >= u'A' && AKey <= u'F') ||
         (AKey >= u'a' && AKey <= u'f');
}

TOwned<TZRLCustomEdit> TZRLColorPickerSubClassHexCodeEditCell::CreateEdit() {
  TZRLColorPickerSubClass* subClass = PickerSubClass();
  TOwned<TZRLEdit> edit = MakeOwned<TZRLEdit>(nullptr);
  edit->SetResourceCollection(subClass->ResourceCollection());
  edit->SetStyle(subClass->StyleEdit());
  edit->SetParent(subClass->HostControl());
  return edit;
}

void TZRLColorPickerSubClassHexCodeEditCell::ConnectEdit(TZRLColorPickerSubClassCustomEditCell* ACell) {
  TZRLEdit* edit = HexEdit();
  if (!ACell) {
    edit->OnChange = {};
    edit->OnKeyPress = {};
    return;
  }
  // Set at each connection and not in CreateEdit, because the window is kept when AllowEditAlpha
  // changes while the cells are made anew.
  edit->SetMaxLength(PickerSubClass()->Options()->AllowEditAlpha() ? 8 : 6);
  edit->OnChange = TNotifyEvent::FromCallable([this](TObject* Sender) { EditChanged(Sender); });
  edit->OnKeyPress = TKeyPressEvent::FromCallable([this](TObject* Sender, char16_t& AKey) { EditKeyPress(Sender, AKey); });
}

// Leaves room for eight digits also when six are shown, so the field keeps its width when alpha
// editing is switched.
int32_t TZRLColorPickerSubClassHexCodeEditCell::GetEditWidth() { return 8 * WidestDigitWidth() + Scaled(12); }

void TZRLColorPickerSubClassHexCodeEditCell::UpdateFromColor() {
  TZRLEdit* edit = HexEdit();
  if (!edit) return;
  // Always digits, also for the colours whose text form is a word (None and Default).
  const TAlphaColor color = Color()->AlphaColor();
  const auto value = static_cast<uint32_t>(color);
  const int32_t count = PickerSubClass()->Options()->AllowEditAlpha() ? 8 : 6;
  UnicodeString text;
  // Takes four bits at a time from the highest wanted digit down. For 0xFF336699 eight digits
  // start with a shift of 28 and give FF336699; six start with a shift of 20 and give 336699,
  // leaving the alpha out.
  for (int32_t i = count - 1; i >= 0; --i) text += u"0123456789ABCDEF"[(value >> (4 * i)) & 15];
  edit->SetText(text);
}

void TZRLColorPickerSubClassHexCodeEditCell::EditChanged(TObject*) {
  if (IsUpdating()) return;
  // Applied at each change of the text, so the other cells follow while the user types. This field
  // keeps the typed text because it has the focus.
  Color()->SetAlphaColor(TAlphaColorHelper::FromString(HexEdit()->Text()));
}

void TZRLColorPickerSubClassHexCodeEditCell::EditKeyPress(TObject*, char16_t& AKey) {
  // A key of 0 tells the edit to drop the character.
  if (!IsAllowedKey(AKey)) AKey = 0;
}

// ==== TZRLColorPickerSubClassViewInfo ====

TZRLColorPickerSubClassViewInfo::TZRLColorPickerSubClassViewInfo(TZRLColorPickerSubClass* ASubClass)
    : TZRLCompoundControlSubClassContainerViewInfo(ASubClass) {}

// These pointers don't own the cells; AddChild handed them to the container. They are cleared
// before the inherited cleanup so that nothing here can reach a freed cell, and MeasureSize then
// answers 0 x 0.
void TZRLColorPickerSubClassViewInfo::BeforeDestruction() {
  FEdits.fill(nullptr);
  FGamut = nullptr;
  FHexCode = nullptr;
  FPreview = nullptr;
  FSlider1 = nullptr;
  FSlider2 = nullptr;
  inherited::BeforeDestruction();
}

int32_t TZRLColorPickerSubClassViewInfo::Indent() const { return ScaleFactor()->Apply(kIndentBetweenElements); }

void TZRLColorPickerSubClassViewInfo::RecreateSubCells() {
  auto* subClass = static_cast<TZRLColorPickerSubClass*>(SubClass());
  const bool alpha = subClass->Options()->AllowEditAlpha();
  // FEdits and FSlider2 are reset first because not all of them are filled again below: without
  // alpha editing the A entry and the alpha slider stay null, and the layout code tests for that.
  FEdits.fill(nullptr);
  FSlider2 = nullptr;
  // Moves ownership to the container and gives back a plain pointer of the cell's own type, taken
  // before the move.
  const auto add = [this](auto AChild) {
    auto* child = AChild.get();
    AddChild(std::move(AChild));
    return child;
  };
  FGamut = add(MakeOwned<TZRLColorPickerSubClassGamutCell>(subClass));
  FSlider1 = add(MakeOwned<TZRLColorPickerSubClassLightnessSliderCell>(subClass));
  if (alpha) FSlider2 = add(MakeOwned<TZRLColorPickerSubClassAlphaSliderCell>(subClass));
  FPreview = add(MakeOwned<TZRLColorPickerSubClassPreviewCell>(subClass));
  for (int32_t i = alpha ? cpccA : cpccR; i < kColorPickerComponentCount; ++i) {
    const auto component = static_cast<TZRLColorPickerColorComponent>(i);
    FEdits[i] = add(MakeOwned<TZRLColorPickerSubClassSpinEditCell>(subClass, component));
  }
  FHexCode = add(MakeOwned<TZRLColorPickerSubClassHexCodeEditCell>(subClass));
  // A field without a cell (A without alpha editing) is hidden.
  for (int32_t i = 0; i < kColorPickerComponentCount; ++i)
    if (!FEdits[i])
      if (TZRLCustomEdit* edit = subClass->EditWindow(i)) edit->SetVisible(false);
}

void TZRLColorPickerSubClassViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  // Stored before the inherited call because CalculateSubCells reads the field instead of asking
  // Indent() again.
  FIndentBetweenElements = Indent();
  inherited::DoCalculate(AChanges);
}

namespace {

// A, B and L close a group: one more indent follows them.
bool EndsGroup(int32_t AComponent) { return AComponent == cpccA || AComponent == cpccB || AComponent == cpccL; }

}  // namespace

// Adds up the column in the same steps as CalculateSubCells, so a change in one needs the same
// change in the other. With an indent of 6, eight edits 20 high and a width of 80: the seven
// fields take 7 * 26 plus 3 group gaps of 6 = 200, the hex field 26, the preview 80 + 6 and the
// final indent 6, in all 318.
TSize TZRLColorPickerSubClassViewInfo::MeasureColumn() {
  const int32_t indent = Indent();
  int32_t width = 0, height = 0;
  for (int32_t i = 0; i < kColorPickerComponentCount; ++i) {
    if (!FEdits[i]) continue;
    const TSize size = FEdits[i]->MeasureSize();
    width = std::max(width, size.cx);
    height += size.cy + indent;
    if (EndsGroup(i)) height += indent;
  }
  if (FHexCode) {
    const TSize size = FHexCode->MeasureSize();
    width = std::max(width, size.cx);
    height += size.cy + indent;
  }
  // Has to follow the loops: the preview is a square on the column's width, which is known once
  // all edits have been measured.
  height += width + indent;  // the preview, as wide as the column
  if (height > 0) height += indent;
  return TSize(width, height);
}

TSize TZRLColorPickerSubClassViewInfo::MeasureSize() {
  // The cells are made by the first calculation; none are there before it.
  if (!FGamut || !FSlider1 || !FHexCode) return TSize(0, 0);
  const int32_t indent = Indent();
  int32_t width = 0, height = 0;
  const auto add = [&](TSize ASize) {
    if (ASize.cx == 0 || ASize.cy == 0) return;
    width += ASize.cx + indent;
    height = std::max(height, ASize.cy);
  };
  add(FSlider1->MeasureSize());
  if (FSlider2) add(FSlider2->MeasureSize());
  add(MeasureColumn());
  const TSize gamut = FGamut->MeasureSize();
  // The gamut is measured last, since it grows to a square as tall as the tallest part so far.
  // With a column of 80 x 318, two sliders of 20 and an indent of 6, the width before it is 26 +
  // 26 + 86 = 138; the square adds 318 + 6, and the outer indents make the result 474 x 330.
  const int32_t side = std::max(gamut.cy, height);
  add(TSize(side, side));
  return TSize(width + 2 * indent, height + 2 * indent);
}

void TZRLColorPickerSubClassViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  const int32_t indent = FIndentBetweenElements;
  TRect r = Bounds();
  r = zrRectInflate(r, -indent, -indent);
  // The column at the right: the preview, the fields by group, the hex field.
  const int32_t columnWidth = MeasureColumn().cx;
  const int32_t left = r.Right - columnWidth;
  int32_t top = r.Top;
  FPreview->Calculate(TRect(left, top, r.Right, top + columnWidth), AChanges);
  top += columnWidth + indent;
  for (int32_t i = 0; i < kColorPickerComponentCount; ++i) {
    if (!FEdits[i]) continue;
    const int32_t height = FEdits[i]->MeasureSize().cy;
    FEdits[i]->Calculate(TRect(left, top, r.Right, top + height), AChanges);
    top += height + indent;
    if (EndsGroup(i)) top += indent;
  }
  FHexCode->Calculate(TRect(left, top, r.Right, top + FHexCode->MeasureSize().cy), AChanges);
  r.Right = left - indent;
  // The sliders, the alpha one rightmost, reaching a little above and below the gamut.
  r.Top -= kSliderOverhang;
  r.Bottom += kSliderOverhang;
  for (TZRLColorPickerSubClassSliderCell* slider :
       {static_cast<TZRLColorPickerSubClassSliderCell*>(FSlider2), static_cast<TZRLColorPickerSubClassSliderCell*>(FSlider1)}) {
    // The alpha slider is missing without alpha editing; the lightness slider then moves into its
    // place.
    if (!slider) continue;
    const int32_t width = slider->MeasureSize().cx;
    slider->Calculate(TRect(r.Right - width, r.Top, r.Right, r.Bottom), AChanges);
    r.Right -= width + indent;
  }
  // Takes back the sliders' overhang before the gamut is placed.
  r.Top += kSliderOverhang;
  r.Bottom -= kSliderOverhang;
  FGamut->Calculate(r, AChanges);
}

// ==== TZRLColorPickerSubClass ====

void TZRLColorPickerSubClass::PublishProperties(TClassPublisher<TZRLColorPickerSubClass>& P) {
  using C = TZRLColorPickerSubClass;
  P.Property(u"Style", &C::Style);
  P.Property(u"StyleEdit", &C::StyleEdit);
  P.Property(u"StyleEditButton", &C::StyleEditButton);
  P.Property(u"StyleHatch", &C::StyleHatch);
}

TZRLColorPickerSubClass::TZRLColorPickerSubClass(TComponent* AOwner) : TZRLCompoundControlSubClass(AOwner) {}

TZRLColorPickerSubClass::~TZRLColorPickerSubClass() = default;

void TZRLColorPickerSubClass::AfterConstruction() {
  // All of these are there before the view info first makes its cells, at the end of the birth lock.
  FColor = MakeOwned<TZRLColorPickerColorInfo>();
  // Connected before the inherited call, so that a colour change is passed on from the moment the
  // cells exist.
  FColor->OnChanged = TNotifyEvent::FromCallable([this](TObject* Sender) { ColorChanged(Sender); });
  FOptions = MakeOwned<TZRLColorPickerOptions>(this);
  FStyle = MakeOwned<TZRLStyleContent>(this);
  FStyleEdit = MakeOwned<TZRLStyleEdit>(this);
  FStyleEditButton = MakeOwned<TZRLStyleSpinButton>(this);
  FStyleHatch = MakeOwned<TZRLStyleHatch>(this);
  inherited::AfterConstruction();
  FPainter = MakeOwned<TZRLColorPickerSubClassPainter>(this);
}

void TZRLColorPickerSubClass::BeforeDestruction() {
  // The cells (and the edit windows they own) go first; they read the styles and the colour.
  TReleaseErrors errors;
  errors.Run([this] {
    // Disconnected first, so a colour change during teardown can't start a recalculation of cells
    // that are going away.
    if (FColor) FColor->OnChanged = {};
  });
  errors.Run([this] { inherited::BeforeDestruction(); });
  // The slots here own the edit windows. They are freed after the cells, whose BeforeDestruction
  // still takes its handlers off the windows, and before the styles that the edits were given.
  // Each step runs even if an earlier one failed; Raise reports at the end.
  for (TOwned<TZRLCustomEdit>& edit : FEditWindows) errors.Run([&edit] { edit.Free(); });
  errors.Run([this] { FPainter.Free(); });
  errors.Run([this] { FStyleHatch.Free(); });
  errors.Run([this] { FStyleEditButton.Free(); });
  errors.Run([this] { FStyleEdit.Free(); });
  errors.Run([this] { FStyle.Free(); });
  errors.Run([this] { FOptions.Free(); });
  errors.Raise();
}

TOwned<TZRLCompoundControlSubClassController> TZRLColorPickerSubClass::CreateController() {
  return MakeOwned<TZRLColorPickerSubClassController>(this);
}

TOwned<TZRLCompoundControlSubClassCustomViewInfo> TZRLColorPickerSubClass::CreateViewInfo() {
  return MakeOwned<TZRLColorPickerSubClassViewInfo>(this);
}

TZRLColorPickerSubClassViewInfo* TZRLColorPickerSubClass::ViewInfo() const {
  // The cast holds because CreateViewInfo makes this type. Callers have to expect null, as
  // CalculateAutoSize does.
  return static_cast<TZRLColorPickerSubClassViewInfo*>(TZRLCompoundControlSubClass::ViewInfo());
}

TWinControl* TZRLColorPickerSubClass::HostControl() const { return Container()->GetControl(); }

// Returns the window of a slot and calls AMake just when the slot is empty. What AMake sets up is
// therefore not repeated for later cells; settings that follow the options belong in ConnectEdit.
// An index outside the slots throws, through at().
TZRLCustomEdit* TZRLColorPickerSubClass::EditWindow(int32_t AIndex,
                                                    const std::function<TOwned<TZRLCustomEdit>()>& AMake) {
  TOwned<TZRLCustomEdit>& edit = FEditWindows.at(static_cast<size_t>(AIndex));
  if (!edit) edit = AMake();
  return edit.get();
}

void TZRLColorPickerSubClass::SetStyleEditButton(TZRLStyleSpinButton* AValue) { FStyleEditButton->Assign(AValue); }

// The styles come before the inherited call, so that measuring done from there finds them at the
// new DPI: the spin edits' width depends on the button style's frame width.
void TZRLColorPickerSubClass::SetTargetDPI(int32_t AValue) {
  FTargetDPI = AValue;
  FStyle->SetTargetDPI(AValue);
  FStyleEdit->SetTargetDPI(AValue);
  FStyleEditButton->SetTargetDPI(AValue);
  FStyleHatch->SetTargetDPI(AValue);
  inherited::SetTargetDPI(AValue);
}

// Returns false and leaves both sizes untouched during destruction or without a view info. Before
// the cells exist it returns true with 0 x 0, the answer of MeasureSize.
bool TZRLColorPickerSubClass::CalculateAutoSize(int32_t& AWidth, int32_t& AHeight) {
  if (IsDestroying() || !ViewInfo()) return false;
  const TSize size = ViewInfo()->MeasureSize();
  AWidth = size.cx;
  AHeight = size.cy;
  return true;
}

// Adds cpcColor because the edit cells reload on that flag alone; without it a full refresh would
// leave newly made fields unfilled.
TZRLCompoundControlChanges TZRLColorPickerSubClass::GetFullRefreshChanges() const {
  return inherited::GetFullRefreshChanges() + cpcColor;
}

// The cells are brought up to date before the event is raised, so a handler finds the picker
// showing the new colour. The sender it gets is the colour object, not the control.
void TZRLColorPickerSubClass::ColorChanged(TObject*) {
  Changed({cpcColor});
  Update();
  if (OnColorChanged.Assigned()) OnColorChanged(FColor.get());
}

void TZRLColorPickerSubClass::OptionsChanged() {
  // Comes before the resizing, since the wanted size depends on which cells there are: the alpha
  // slider and the A field come and go with the option.
  FullRefresh();
  TWinControl* host = HostControl();
  host->AdjustSize();
  host->Realign();
}

// ==== TZRLCustomColorPicker ====

TZRLCustomColorPicker::TZRLCustomColorPicker(TComponent* AOwner) : TZRLCompoundControl(AOwner) {
  // A click on the picker takes the focus from an edit field, which would otherwise count as
  // active and skip the new colour.
  SetFocusOnClick(true);
  SetAutoSize(true);
}

TZRLCustomColorPicker::~TZRLCustomColorPicker() = default;

TOwned<TZRLCompoundControlSubClass> TZRLCustomColorPicker::CreateSubClass() {
  return MakeOwned<TZRLColorPickerSubClass>(this);
}

// Without alpha editing the colour is reported as opaque, except None, which has to stay
// recognisable. Just the returned copy is altered: the stored alpha survives and shows again when
// the option is switched back on.
TAlphaColor TZRLCustomColorPicker::Color() const {
  TAlphaColor color = SubClass()->Color()->AlphaColor();
  if (!SubClass()->Options()->AllowEditAlpha() && color != TAlphaColorHelper::None) TAlphaColorHelper::SetA(color, 255);
  return color;
}

void TZRLCustomColorPicker::SetColor(TAlphaColor AValue) { SubClass()->Color()->SetAlphaColor(AValue); }

void TZRLCustomColorPicker::SetBorders(TZRLBorders AValue) {
  if (FBorders == AValue) return;
  FBorders = AValue;
  AdjustSize();
  Realign();
  FullRefresh();
}

// R carries four border widths here, not a rectangle: a side without a border gives 0. The
// const_cast is there because GetScaleFactor is not a const method.
void TZRLCustomColorPicker::GetContentOffset(TRect& R) const {
  const int32_t size = const_cast<TZRLCustomColorPicker*>(this)->GetScaleFactor()->Apply(kBorderSize);
  R = TRect(FBorders.Contains(mLeft) ? size : 0, FBorders.Contains(mTop) ? size : 0,
            FBorders.Contains(mRight) ? size : 0, FBorders.Contains(mBottom) ? size : 0);
}

void TZRLCustomColorPicker::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Without auto-sizing the content's size is a lower limit for the control. The check is skipped
  // while there is no subclass yet, as during base construction, or while it is locked and its
  // cells may not be up to date.
  if (!AutoSize() && SubClass() && !SubClass()->IsUpdateLocked()) {
    int32_t width = 0, height = 0;
    // The result needs no test: on false both sizes stay 0 and the limit is just the margins.
    SubClass()->CalculateAutoSize(width, height);
    // What the frame and the padding take, around the content.
    TRect margins;
    AdjustClientRect(margins);
    // The right and bottom insets come back as negative numbers, hence the subtraction: one pixel
    // on either side gives a left of 1 and a right of -1, and width + 1 - (-1) = width + 2.
    AWidth = std::max(AWidth, width + margins.Left - margins.Right);
    AHeight = std::max(AHeight, height + margins.Top - margins.Bottom);
  }
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TZRLBackgroundStyle TZRLCustomColorPicker::GetBackgroundStyle() {
  if (Transparent()) return bsTransparent;
  // Can be asked before the subclass exists, and Style() is not to be used until then.
  if (!SubClass()) return bsOpaque;
  return Style()->IsTransparentBackground() ? bsSemiTransparent : bsOpaque;
}

void TZRLCustomColorPicker::DrawOpaqueBackground(TCanvas* ACanvas, const TRect& R) {
  if (SubClass()) Style()->DrawContent(ACanvas, R);
}

void TZRLCustomColorPicker::Paint() {
  if (!FBorders.IsEmpty()) Style()->DrawBorder(Canvas(), ClientRect(), FBorders);
  inherited::Paint();
}

void TZRLColorPicker::PublishProperties(TClassPublisher<TZRLColorPicker>& P) {
  using C = TZRLColorPicker;
  // The default has to agree with the constructor, which switches auto-sizing on.
  P.Property(u"AutoSize", &C::AutoSize, &C::SetAutoSize).Default(true);
  P.Property(u"Borders", &C::Borders, &C::SetBorders).Default(zrAllBorders);
  P.Property(u"Options", &C::Options, &C::SetOptions);
  P.Property(u"ResourceCollection", &C::ResourceCollection, &C::SetResourceCollection);
  P.Property(u"Style", &C::Style, &C::SetStyle);
  P.Property(u"StyleEdit", &C::StyleEdit, &C::SetStyleEdit);
  P.Property(u"StyleEditButton", &C::StyleEditButton, &C::SetStyleEditButton);
  P.Property(u"StyleHatch", &C::StyleHatch, &C::SetStyleHatch);
  P.Property(u"Transparent", &C::Transparent, &C::SetTransparent).Default(false);
  P.Event<TNotifyEvent>(u"OnColorChanged");
}
