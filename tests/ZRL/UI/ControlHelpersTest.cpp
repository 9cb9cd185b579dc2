// The styles, option sets and routines the controls share: text and hatch styles against the
// built-in skins and in pixels, option setters, translucency, DC saving, the redraw lock, making a
// control in one call and telling a form designer of changes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/Bitmap32.h"
#include "TopLevelFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

namespace {

// A component that publishes one of each shared style, to stream them as a form would.
class TStyledPart : public TComponent {
  ZRL_CLASS(TStyledPart, TComponent)
  ZRL_PUBLISHED(TStyledPart)

 public:
  using TComponent::TComponent;

  TZRLStyleContent* Content() const { return FContent.get(); }
  // Assign copies the values into the style the part already owns, so the caller keeps AValue and
  // the pointer returned by Content() stays the same.
  void SetContent(TZRLStyleContent* AValue) { FContent->Assign(AValue); }
  TZRLStyleHatch* Hatch() const { return FHatch.get(); }
  void SetHatch(TZRLStyleHatch* AValue) { FHatch->Assign(AValue); }

 private:
  TOwned<TZRLStyleContent> FContent = MakeOwned<TZRLStyleContent>(this);
  TOwned<TZRLStyleHatch> FHatch = MakeOwned<TZRLStyleHatch>(this);
};

// An option set that logs every change it is told of.
class TTestOptions : public TZRLCustomOptionsPersistent {
  ZRL_CLASS(TTestOptions, TZRLCustomOptionsPersistent)

 public:
  using TZRLCustomOptionsPersistent::SetBooleanFieldValue;
  using TZRLCustomOptionsPersistent::SetIntegerFieldValue;
  using TZRLCustomOptionsPersistent::SetSingleFieldValue;

  // One entry for each call of DoChanged, so the size counts notifications, and an entry may hold
  // several flags.
  std::vector<TZRLPersistentChanges> Changes;

 protected:
  void DoChanged(TZRLPersistentChanges AChanges) override { Changes.push_back(AChanges); }
};

// The root of a form being designed: it counts what its designer is told.
class TDesignedForm : public TComponent, public virtual IZRLDesignerNotify {
  ZRL_CLASS(TDesignedForm, TComponent)

 public:
  using TComponent::TComponent;
  void Modified() override { ++Modifications; }

  int32_t Modifications = 0;
};

// A part of a form whose property setter reports itself modified, as the resource collection does.
class TDesignedPart : public TComponent {
  ZRL_CLASS(TDesignedPart, TComponent)
  ZRL_PUBLISHED(TDesignedPart)

 public:
  using TComponent::TComponent;

  int32_t Value() const { return FValue; }
  // The value is not compared with the old one, so each call reports, even one that changes
  // nothing. Whether the count on the form rises therefore depends on zrDesignerSetModified alone.
  void SetValue(int32_t AValue) {
    FValue = AValue;
    zrDesignerSetModified(this);
  }

 private:
  int32_t FValue = 0;
};


class TPaintCounter : public TZRLContainer {
  ZRL_CLASS(TPaintCounter, TZRLContainer)

 public:
  using TZRLContainer::TZRLContainer;
  int32_t Paints = 0;

 protected:
  void Paint() override {
    // Counts calls of Paint, so several invalidations served by one painting count once.
    ++Paints;
    TZRLContainer::Paint();
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TStyledPart)
ZRL_IMPLEMENT_CLASS(TTestOptions)
ZRL_IMPLEMENT_CLASS(TDesignedForm, IZRLDesignerNotify)
ZRL_IMPLEMENT_CLASS(TDesignedPart)
ZRL_IMPLEMENT_CLASS(TPaintCounter)

void TStyledPart::PublishProperties(TClassPublisher<TStyledPart>& P) {
  P.Property(u"Content", &TStyledPart::Content, &TStyledPart::SetContent);
  P.Property(u"Hatch", &TStyledPart::Hatch, &TStyledPart::SetHatch);
}

void TDesignedPart::PublishProperties(TClassPublisher<TDesignedPart>& P) {
  // A value equal to the default is left out of the stream, so a part has to hold something other
  // than 0 for reading it back to reach SetValue.
  P.Property(u"Value", &TDesignedPart::Value, &TDesignedPart::SetValue).Default(0);
}

namespace {

// The arguments follow the byte order of TRGBQuad: blue, green, red. A TColor literal reads
// 0xBBGGRR, so TColor{0x0000FF} and Px(0, 0, 255) are the same red. Alpha is fixed at 255.
constexpr TRGBQuad Px(uint8_t B, uint8_t G, uint8_t R) { return TRGBQuad{B, G, R, 255}; }


// ---- Shared styles ----

TEST(SharedStyles, TextAndHatchColoursResolveInBothBuiltInSkins) {
  struct Case {
    const char16_t* Skin;
    TColor Text, TextDisabled, Hatch1, Hatch2, Border;
  };
  for (const Case& c : std::vector<Case>{
           // The light skin has no hatch colours: the style's own white and light grey show.
           {u"ZRLDEFAULTSKIN", clBlack, clGray, clWhite, TColor{0xBFBFBF}, TColor{0xBCBCBC}},
           {u"ZRLDEFAULTSKIN_DARK", clWhite, clGray, TColor{0x303030}, TColor{0x3C3C3C}, TColor{0x686868}},
       }) {
    SCOPED_TRACE(UTF8Encode(c.Skin));
    // Declared before the part so that it is destroyed after it; the part's styles refer to this
    // collection until they go.
    TOwned<TZRLResourceCollection> skin = MakeOwned<TZRLResourceCollection>(nullptr);
    skin->LoadFromResource(HInstance(), c.Skin);
    TOwned<TStyledPart> part = MakeOwned<TStyledPart>(nullptr);
    part->Content()->SetCollection(skin.get());
    part->Hatch()->SetCollection(skin.get());
    // Both sides go through ColorToRGB, so a named colour and a plain number of the same shade
    // compare as equal.
    EXPECT_EQ(ColorToRGB(part->Content()->GetTextColor(true)), ColorToRGB(c.Text));
    EXPECT_EQ(ColorToRGB(part->Content()->GetTextColor(false)), ColorToRGB(c.TextDisabled));
    EXPECT_EQ(ColorToRGB(part->Hatch()->ColorContent1()->AsColor()), ColorToRGB(c.Hatch1));
    EXPECT_EQ(ColorToRGB(part->Hatch()->ColorContent2()->AsColor()), ColorToRGB(c.Hatch2));
    EXPECT_EQ(ColorToRGB(part->Hatch()->ColorBorder()->AsColor()), ColorToRGB(c.Border));
  }
}

TEST(SharedStyles, TextColoursTakeNoAlphaAndBothStylesStreamWithTheirOwner) {
  TOwned<TStyledPart> part = MakeOwned<TStyledPart>(nullptr);
  EXPECT_FALSE(part->Content()->ColorText()->IsAlphaSupported());
  EXPECT_FALSE(part->Content()->ColorTextDisabled()->IsAlphaSupported());
  EXPECT_TRUE(part->Content()->ColorContent1()->IsAlphaSupported());  // the background's stay translucent
  EXPECT_FALSE(part->Hatch()->ColorContent1()->IsAlphaSupported());

  std::vector<UnicodeString> names;
  for (PPropInfo prop : GetPropList(TZRLStyleContent::StaticClass())) names.push_back(prop->Name);
  // The comparison covers the order as well as the names, and includes what the style inherits, so
  // publishing, renaming or removing a property of the style or its bases has to be followed here.
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"Collection", u"ColorBorder1", u"ColorBorder2", u"ColorContent1",
                                               u"ColorContent2", u"ColorText", u"ColorTextDisabled"}));

  // One colour in each style is changed and the others are left at their defaults, so the copy can
  // show both what was stored and what was left out.
  part->Content()->ColorTextDisabled()->SetAsColor(TColor{0x123456});
  part->Hatch()->ColorContent2()->SetAsColor(TColor{0x654321});
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(part.get());
  // Writing leaves the position at the end, so without this the reader would find nothing to read.
  stream.SetPosition(0);
  TOwned<TStyledPart> copy = MakeOwned<TStyledPart>(nullptr);
  TReader(&stream).ReadComponent(copy.get());
  EXPECT_EQ(copy->Content()->GetTextColor(false), TColor{0x123456});
  EXPECT_EQ(copy->Hatch()->ColorContent2()->AsColor(), TColor{0x654321});
  EXPECT_TRUE(copy->Hatch()->ColorContent1()->IsDefault());  // what was not changed is not stored
}

TEST(SharedStyles, HatchCellsStartWithTheSecondColourAndTheFrameIsOnlyOnTheSidesNamed) {
  TOwned<TStyledPart> part = MakeOwned<TStyledPart>(nullptr);
  TZRLStyleHatch* hatch = part->Hatch();
  hatch->ColorBorder()->SetAsColor(TColor{0x0000FF});
  hatch->ColorContent1()->SetAsColor(TColor{0x00FF00});
  hatch->ColorContent2()->SetAsColor(TColor{0xFF0000});
  // The letters stand for the frame and the two hatch colours; a dot is a pixel of all zeros, one
  // the drawing did not touch.
  const std::initializer_list<std::pair<char, TRGBQuad>> legend = {
      {'r', Px(0, 0, 255)}, {'1', Px(0, 255, 0)}, {'2', Px(255, 0, 0)}, {'.', TRGBQuad{}}};

  TTestBitmap32 plain(6, 4);
  // Cells are 2 pixels wide and the area is 5, so a row reads 22, 11 and then a cell cut to a
  // single 2. Column 5 lies outside the area and stays a dot. After two rows the colours swap
  // places.
  hatch->Draw(plain.Canvas(), TRect(0, 0, 5, 4), 2);
  EXPECT_EQ("22112.\n"
            "22112.\n"
            "11221.\n"
            "11221.\n",
            plain.Letters(legend));

  TTestBitmap32 framed(7, 6);
  // The left and top sides take one pixel each and the pattern starts inside them, at (1, 1),
  // again with the second colour. That leaves 6 columns for three full cells and 5 rows for two
  // full cells and one cut to a single row.
  hatch->Draw(framed.Canvas(), TRect(0, 0, 7, 6), {mLeft, mTop}, 2);
  EXPECT_EQ("rrrrrrr\n"
            "r221122\n"
            "r221122\n"
            "r112211\n"
            "r112211\n"
            "r221122\n",
            framed.Letters(legend));

  TTestBitmap32 preview(8, 8);
  // The preview is no chequerboard: inside the one-pixel frame the first colour forms a ring of
  // one pixel, and the second fills the 4 by 4 pixels left in the middle.
  hatch->DrawColorPreview(preview.Canvas(), TRect(0, 0, 8, 8), TAlphaColorHelper::None);
  EXPECT_EQ("rrrrrrrr\n"
            "r111111r\n"
            "r122221r\n"
            "r122221r\n"
            "r122221r\n"
            "r122221r\n"
            "r111111r\n"
            "rrrrrrrr\n",
            preview.Letters(legend));
}

// ---- Option sets ----

TEST(OptionSets, ASetterStoresAndReportsOnlyAChange) {
  const TZRLPersistentChanges layout{apcLayout};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* Name;
    float Field, Value;
    bool Changed;
  };
  // The rows follow from how floats compare: 0.0 equals -0.0, so nothing is reported, while a
  // comparison with NaN on either side is never equal and counts as a change.
  for (const Case& c : std::vector<Case>{
           {"equal", 1.5f, 1.5f, false},
           {"different", 1.5f, 2.0f, true},
           {"zero of the other sign", 0.0f, -0.0f, false},
           {"NaN over a number", 1.0f, nan, true},
           {"NaN over NaN", nan, nan, true},  // not comparable: never taken as the same
           {"a number over NaN", nan, 1.0f, true},
       }) {
    SCOPED_TRACE(c.Name);
    TOwned<TTestOptions> options = MakeOwned<TTestOptions>();
    float field = c.Field;
    // The field is a local passed by reference, so the setter can be tried without the options
    // having a property of their own.
    options->SetSingleFieldValue(field, c.Value, layout);
    EXPECT_EQ(options->Changes.size(), c.Changed ? 1u : 0u);
    if (c.Changed) {
      EXPECT_EQ(options->Changes[0], layout);
      // A stored NaN is not equal to itself, so it has to be recognised with isnan; a plain ==
      // would fail on a correct result.
      EXPECT_TRUE(std::isnan(c.Value) ? std::isnan(field) : field == c.Value);
    }
  }

  TOwned<TTestOptions> options = MakeOwned<TTestOptions>();
  bool flag = true;
  int32_t number = 7;
  // Both fields already hold these values, so neither call may report.
  options->SetBooleanFieldValue(flag, true, layout);
  options->SetIntegerFieldValue(number, 7, layout);
  EXPECT_TRUE(options->Changes.empty());
  options->SetBooleanFieldValue(flag, false, {apcContent});
  options->SetIntegerFieldValue(number, -3, {apcStruct, apcLayout});
  EXPECT_FALSE(flag);
  EXPECT_EQ(number, -3);
  // Outside an update each setter reports on its own, with exactly the flags passed to it, so
  // there are two entries in the order of the calls.
  EXPECT_EQ(options->Changes,
            (std::vector<TZRLPersistentChanges>{{apcContent}, TZRLPersistentChanges{apcStruct, apcLayout}}));

  // Inside an update the changes arrive once, together.
  options->Changes.clear();
  options->BeginUpdate();
  // The flag stands at false and the number at -3 from the calls above, so both setters make a
  // real change. With equal values there would be nothing for EndUpdate to deliver.
  options->SetBooleanFieldValue(flag, true, {apcContent});
  options->SetIntegerFieldValue(number, 4, layout);
  options->EndUpdate();
  EXPECT_EQ(options->Changes, (std::vector<TZRLPersistentChanges>{TZRLPersistentChanges{apcContent, apcLayout}}));
}

// ---- Routines ----

TEST(ControlHelperRoutines, SemitransparentMeansARealColourBelowFullAlpha) {
  struct Case {
    TAlphaColor Color1, Color2;
    bool Semitransparent;
  };
  // The top byte is the alpha. 0xFE is the highest value that still counts as translucent, and one
  // such colour of the two is enough.
  for (const Case& c : std::vector<Case>{
           {TAlphaColor{0xFFFF0000}, TAlphaColor{0xFF00FF00}, false},
           {TAlphaColor{0x80FF0000}, TAlphaColor{0xFF00FF00}, true},
           {TAlphaColor{0xFFFF0000}, TAlphaColor{0xFE00FF00}, true},
           {TAlphaColor{0x00FF0000}, TAlphaColor{0xFF00FF00}, true},      // clear, but a colour
           {TAlphaColorHelper::None, TAlphaColorHelper::Default, false},  // markers, not colours
           {TAlphaColorHelper::Default, TAlphaColor{0xFF00FF00}, false},
       }) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.Color1) << " "
                                    << static_cast<uint32_t>(c.Color2));
    TOwned<TZRLResourceColor> first = MakeOwned<TZRLResourceColor>(nullptr);
    TOwned<TZRLResourceColor> second = MakeOwned<TZRLResourceColor>(nullptr);
    first->SetValue(c.Color1);
    second->SetValue(c.Color2);
    EXPECT_EQ(zrIsSemitransparent(first.get(), second.get()), c.Semitransparent);
    // The same pair the other way round: the answer must not depend on which argument holds the
    // translucent colour.
    EXPECT_EQ(zrIsSemitransparent(second.get(), first.get()), c.Semitransparent);
  }
  EXPECT_FALSE(zrIsSemitransparent(nullptr, nullptr));
}

TEST(ControlHelperRoutines, RestoringTheDCBringsBackItsStateAndTheCanvasKeepsItsOwnTools) {
  TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>(10, 10, pf32bit);
  TCanvas* canvas = bitmap->Canvas();
  const HDC dc = canvas->Handle();
  // Set before the save, so the saved state holds blue tools that differ from the red, lime and
  // yellow chosen afterwards.
  canvas->Brush()->SetColor(clBlue);
  canvas->Pen()->SetColor(clBlue);
  const int32_t saved = zrSaveDC(canvas);
  // SaveDC returns 0 when it fails, and there would then be no level to restore, so the test stops
  // here.
  ASSERT_GT(saved, 0);

  // The clip and the origin belong to the DC and not to the canvas, so it takes the restore to
  // undo them.
  IntersectClipRect(dc, 0, 0, 2, 2);
  SetWindowOrgEx(dc, 3, 3, nullptr);
  canvas->Brush()->SetColor(clRed);
  canvas->Pen()->SetColor(clLime);
  canvas->Font()->SetColor(clYellow);
  ASSERT_TRUE(zrRestoreDC(canvas, saved));

  // Starts at a value the test does not expect, so a call that wrote nothing could not pass for an
  // origin of (0, 0).
  TPoint origin(-1, -1);
  GetWindowOrgEx(dc, &origin);
  EXPECT_EQ(origin, TPoint(0, 0));
  // The DC went back to the tools of the save; the canvas put its current ones in again.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvas->Brush()->Handle());
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), canvas->Pen()->Handle());
  EXPECT_EQ(GetTextColor(dc), ColorToRGB(clYellow));
  // The background colour is expected to follow the canvas's current brush, red, rather than the
  // blue one in use at the save.
  EXPECT_EQ(GetBkColor(dc), ColorToRGB(clRed));
  canvas->FillRect(TRect(0, 0, 10, 10));  // the clip is gone
  TRGBColors colors;
  zrGetBitmapColors(bitmap.get(), colors);
  // Index 9 * 10 + 9 = 99 is the pixel at (9, 9), the last of the 10 by 10. It lies outside the 2
  // by 2 clip, so it turns red only if the clip was lifted.
  EXPECT_EQ(colors[9 * 10 + 9], Px(0, 0, 255));

  EXPECT_FALSE(zrRestoreDC(canvas, saved));  // that level is gone
}

TEST(ControlHelperRoutines, ACustomDrawEventAnswersWhetherItHandledTheDrawing) {
  // An empty event counts as not handled, and neither a sender nor a canvas is needed for that
  // answer.
  EXPECT_FALSE(zrCallCustomDrawEvent(TZRLCustomDrawEvent(), nullptr, nullptr, TRect()));
  TOwned<TZRLBitmap> bitmap = MakeOwned<TZRLBitmap>(4, 4, pf32bit);
  TObject* sender = bitmap.get();
  for (const bool handle : {false, true}) {
    // Starts empty on each pass, so finding the rectangle in it afterwards also proves that the
    // handler was called.
    TRect seen;
    const TZRLCustomDrawEvent event = TZRLCustomDrawEvent::FromCallable(
        [&](TObject* Sender, TCanvas* ACanvas, const TRect& R, bool& AHandled) {
          EXPECT_EQ(Sender, sender);
          EXPECT_EQ(ACanvas, bitmap->Canvas());
          EXPECT_FALSE(AHandled);  // starts unhandled
          seen = R;
          AHandled = handle;
        });
    EXPECT_EQ(zrCallCustomDrawEvent(event, sender, bitmap->Canvas(), TRect(1, 2, 3, 4)), handle);
    EXPECT_EQ(seen, TRect(1, 2, 3, 4));
  }
}

TEST(ControlHelperRoutines, TheDesignerHearsOfChangesOutsideLoadingAndDestruction) {
  TOwned<TDesignedForm> form = MakeOwned<TDesignedForm>(nullptr);
  // release() gives up the TOwned's hold, since the owner passed to the constructor frees the
  // component. The panel stands between form and part, so the form has to be found through more
  // than one level of owners.
  TComponent* panel = MakeOwned<TComponent>(form.get()).release();
  auto* part = MakeOwned<TDesignedPart>(panel).release();
  part->SetValue(1);
  EXPECT_EQ(form->Modifications, 1);

  // Read from a stream: the stream's values are no changes of the designer's.
  TMemoryStream stream;
  TWriter(&stream).WriteComponent(part);
  stream.SetPosition(0);
  // Reading goes through the published setter, which calls zrDesignerSetModified as usual; the
  // count stays at 1 because the part is being loaded.
  TReader(&stream).ReadComponent(part);
  EXPECT_EQ(part->Value(), 1);
  EXPECT_EQ(form->Modifications, 1);
  // Reporting has to work again once the reading is over, so a loading state left behind would
  // show here.
  part->SetValue(2);
  EXPECT_EQ(form->Modifications, 2);

  // Not under a designed root, or nothing at all: nobody to tell.
  TOwned<TComponent> plainRoot = MakeOwned<TComponent>(nullptr);
  // The chain of owners ends in a plain TComponent without IZRLDesignerNotify. The call must
  // simply do nothing, as must the one with nullptr.
  MakeOwned<TDesignedPart>(plainRoot.get()).release()->SetValue(5);
  zrDesignerSetModified(nullptr);

  form->Destroying();  // an owner on its way out
  // The setter still stores the value and calls the helper, but the count stays at 2 because the
  // form is already marked as being destroyed.
  part->SetValue(3);
  EXPECT_EQ(form->Modifications, 2);
}

// ---- Controls ----

class ControlHelpers : public TopLevelFixture {
 protected:
  TTestTopLevel* MakeForm() { return MakeTopLevel(100, clWhite, clWhite); }
};

TEST_F(ControlHelpers, WhileRedrawIsOffNothingPaintsAndUnlockingRepaintsEverything) {
  TTestTopLevel* form = MakeForm();
  TPaintCounter* child = nullptr;
  // The child covers (10, 10) to (40, 30), so the pixel read at (20, 20) belongs to it and the one
  // at (5, 5) to the form.
  zrCreateControl(child, TPaintCounter::StaticClass(), form, TRect(10, 10, 40, 30));
  // Both background colours are set alike, so the pixel does not depend on how the style blends
  // the two.
  child->Style()->ColorContent1()->SetValue(TAlphaColor{0xFFFF0000});
  child->Style()->ColorContent2()->SetValue(TAlphaColor{0xFFFF0000});
  Pump();
  const HWND wnd = form->Handle();
  // The mask drops the top byte. Red is 0xFF0000 here, the reverse of the byte order in a TColor.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 20, 20) & 0xFFFFFF, 0xFF0000u);

  zrLockRedraw(form);
  // Zeroed after the lock, so the count covers just what happens while redraw is off.
  child->Paints = 0;
  child->Style()->ColorContent1()->SetValue(TAlphaColor{0xFF00FF00});
  child->Style()->ColorContent2()->SetValue(TAlphaColor{0xFF00FF00});
  child->Invalidate();
  Pump();
  EXPECT_EQ(child->Paints, 0);
  // The child already has its new colour, yet the window still shows the old red, as nothing was
  // painted over it.
  EXPECT_EQ(FBackend->WindowPixel(wnd, 20, 20) & 0xFFFFFF, 0xFF0000u);

  zrUnlockRedraw(form, false);  // on again, but what was invalidated meanwhile was dropped
  Pump();
  EXPECT_EQ(child->Paints, 0);

  // Redraw is on again after the unlock above, so a new pair is needed to try the default, which
  // asks for a repaint.
  zrLockRedraw(form);
  zrUnlockRedraw(form);
  Pump();
  EXPECT_EQ(child->Paints, 1);
  EXPECT_EQ(FBackend->WindowPixel(wnd, 20, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(FBackend->WindowPixel(wnd, 5, 5) & 0xFFFFFF, 0xFFFFFFu);  // the form painted too

  // Without a window there is nothing to hold back.
  TOwned<TPaintCounter> windowless = MakeOwned<TPaintCounter>(nullptr);
  zrLockRedraw(windowless.get());
  zrUnlockRedraw(windowless.get());
  // Neither call may create a window just to lock it; the control must be as windowless as before.
  EXPECT_FALSE(windowless->HandleAllocated());
}

TEST_F(ControlHelpers, ACreatedControlIsOwnedAndParentedWithItsBoundsAlignAndAnchors) {
  TTestTopLevel* form = MakeForm();
  // This form returns the new control; the other one, used below, takes the class from the caller
  // and puts the control into a typed variable.
  TControl* placed =
      zrCreateControl(TZRLGraphicControl::StaticClass(), form, TRect(5, 6, 45, 26), alNone, {akLeft, akRight});
  EXPECT_TRUE(Is<TZRLGraphicControl>(placed));
  EXPECT_EQ(placed->Owner(), form);
  EXPECT_EQ(placed->Parent(), form);
  EXPECT_EQ(placed->BoundsRect(), TRect(5, 6, 45, 26));
  EXPECT_EQ(placed->Anchors(), (TAnchors{akLeft, akRight}));

  TZRLContainer* filled = nullptr;
  // The bounds passed are empty because alClient replaces them with the parent's whole client
  // area.
  zrCreateControl(filled, TZRLContainer::StaticClass(), form, TRect(), alClient);
  EXPECT_EQ(filled->Align(), alClient);
  EXPECT_EQ(filled->BoundsRect(), form->ClientRect());

  // Taken after the two successful calls and compared at the end, so a control left with the form
  // by one of the failing calls would raise the count.
  const int32_t owned = form->ComponentCount();
  // TZRLPadding is a class but not a control, so the cast fails.
  EXPECT_THROW(zrCreateControl(TZRLPadding::StaticClass(), form, TRect()), EInvalidCast);
  TWinControl* windowed = nullptr;
  // The class is a control this time, but not a windowed one, so it does not fit the variable's
  // type. The variable must remain null rather than point to something already freed.
  EXPECT_THROW(zrCreateControl(windowed, TZRLGraphicControl::StaticClass(), form, TRect()), EInvalidCast);
  EXPECT_EQ(windowed, nullptr);
  EXPECT_THROW(zrCreateControl(TZRLContainer::StaticClass(), nullptr, TRect()), EArgumentNilException);
  EXPECT_EQ(form->ComponentCount(), owned);  // nothing half-made stays behind
}

}  // namespace
