// Resource items: linking to a master by ID, own and default values and what is stored, the colour's
// opacity and schema, fonts, textures per DPI, and when a resource tells its owner.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Graphics/Font.h"
#include "Platform/System/ClassRegistry.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/Graphics/ZRL.Graphics.Layers.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

namespace {

// Owns resources in the tests: answers their lookups from a table of its own and counts what it is
// told.
class TResourceOwner : public TZRLUnknownPersistent,
                       public virtual IZRLResourceProvider,
                       public virtual IZRLResourceChangeListener {
  ZRL_CLASS(TResourceOwner, TZRLUnknownPersistent)

 public:
  // Answers null for an unknown ID and also when the item found is the one asking, so an entry in
  // the table cannot become its own master. The class asked for is ignored, which lets a test hand
  // back an object of the wrong class.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass /*AResourceClass*/, TObject* ASender) override {
    const auto found = Items.find(UnicodeString(ID));
    return found == Items.end() || found->second == ASender ? nullptr : found->second;
  }
  // Keeps neither argument. Tests compare counts and set the counter back themselves before the
  // action they measure.
  void ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) override { ++Notifications; }

  // Plain pointers: the table owns nothing, the TOwned variables of the tests do.
  std::map<UnicodeString, TObject*> Items;
  int Notifications = 0;
};

}  // namespace

// Names from an unnamed namespace stay visible in the enclosing scope of the same source, so the
// macro can name the class here although that namespace is closed for the moment.
ZRL_IMPLEMENT_CLASS(TResourceOwner, IZRLResourceProvider, IZRLResourceChangeListener)

namespace {

// The value reads alpha, red, green, blue: FF, FF, 00, 00 is opaque red. An opacity therefore
// changes the leading FF and leaves the rest.
constexpr TAlphaColor kRed{0xFFFF0000};
constexpr TAlphaColor kGreen{0xFF00FF00};

// A picture of AWidth x AHeight for ADPI, in AFrames frames stacked vertically.
TOwned<TZRLSkinImageSetItem> ItemOf(int32_t ADPI, int32_t AWidth, int32_t AHeight, int32_t AFrames = 1) {
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  // A uniform opaque picture is enough: the tests that use this helper look at sizes, links and
  // frame counts, not at colours.
  const std::vector<TRGBQuad> pixels(static_cast<size_t>(AWidth * AHeight), TRGBQuad{10, 20, 30, 255});
  item->LoadFromBits(pixels.data(), AWidth, AHeight);
  item->SetLayout(ilVertical);
  // AHeight covers the frames together: 20 x 40 in 2 frames gives frames of 20 x 20.
  item->SetFrameCount(AFrames);
  return item;
}

// googletest builds a new fixture for each test, so neither the table nor the counter carries over
// from one test to the next.
class Resources : public testing::Test {
 public:
  // The owner goes last: resources reach it until they are gone.
  TOwned<TResourceOwner> FOwner = MakeOwned<TResourceOwner>();

  // Makes a resource whose lookups and change notices go to FOwner. The test's local variables are
  // destroyed before the fixture's members, so such a resource still finds its owner while it is
  // being destroyed.
  template <class T>
  TOwned<T> Make() {
    return MakeOwned<T>(FOwner.get());
  }
  // A master of no owner, found by the owner's lookups under AID.
  template <class T>
  TOwned<T> Master(const UnicodeString& AID) {
    // Without an owner the master sends nothing to FOwner itself. A notice counted after a change
    // of the master therefore comes from one of its dependents.
    TOwned<T> master = MakeOwned<T>(nullptr);
    // Overwrites an earlier entry under the same ID, which is how a test swaps the answer for
    // later lookups.
    FOwner->Items[AID] = master.get();
    return master;
  }
};

// ---- The Part's edge cases, one row each ----

struct EdgeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as googletest requires.
  const char* Name;
  // The rows are built before a fixture exists, so the fixture comes in as an argument. The
  // lambdas are not its members, which is why they need its helpers to be public.
  std::function<void(Resources&)> Check;
};

// Joins the shared fixture with a table row as its parameter, so the single test body below runs
// each row on a fixture of its own.
class ResourceEdgeCases : public Resources, public testing::WithParamInterface<EdgeCase> {};

TEST_P(ResourceEdgeCases, Hold) { GetParam().Check(*this); }

const EdgeCase kEdgeCases[] = {
    {"AnIDWithoutItemLinksOnceAnnounced",
     [](Resources& f) {
       TOwned<TZRLResourceColor> color = f.Make<TZRLResourceColor>();
       // Nothing answers the ID yet, so there is no master and the reading falls through to the
       // default colour given here.
       color->InitailizeDefaults(u"Common.Colors.Text", kGreen);
       EXPECT_EQ(color->Master(), nullptr);
       EXPECT_EQ(color->GetValue(), kGreen);  // its default value
       // An ID that nothing answers is accepted without an error and kept; the announcement below
       // resolves it.
       color->SetID(u"Common.Colors.Text");

       TOwned<TZRLResourceColor> master = f.Master<TZRLResourceColor>(u"Common.Colors.Text");
       master->SetValue(kRed);
       EXPECT_EQ(color->GetValue(), kGreen);  // nobody said the item came
       // This call makes the resource look its ID up again. Both arguments are null, so the new
       // lookup does not depend on who sent the notice or what changed.
       color->ResourceChanged(nullptr, nullptr);
       EXPECT_EQ(color->Master(), master.get());
       EXPECT_EQ(color->GetValue(), kRed);
     }},
    {"ValueClearsTheIDAndResetBringsItBack",
     [](Resources& f) {
       TOwned<TZRLResourceColor> master = f.Master<TZRLResourceColor>(u"Common.Colors.Text");
       master->SetValue(kRed);
       TOwned<TZRLResourceColor> color = f.Make<TZRLResourceColor>();
       color->InitailizeDefaults(u"Common.Colors.Text", true);
       EXPECT_TRUE(color->IsDefault());
       EXPECT_EQ(color->GetValue(), kRed);

       // An own value and a link exclude each other: setting the value drops the ID and the
       // master, although the table still holds an item under that ID.
       color->SetValue(kGreen);
       EXPECT_EQ(color->ID(), u"");
       EXPECT_EQ(color->Master(), nullptr);
       EXPECT_EQ(color->GetValue(), kGreen);
       // The empty ID counts as stored because the default ID is not empty, so being empty is
       // itself a change from the defaults.
       EXPECT_TRUE(color->IsIDStored());
       EXPECT_TRUE(color->IsValueStored());

       color->Reset();
       EXPECT_EQ(color->ID(), u"Common.Colors.Text");
       // Value() is what the resource itself holds, here nothing but the Default marker;
       // GetValue() is what it resolves to, here the master's red.
       EXPECT_EQ(color->Value(), TAlphaColorHelper::Default);
       EXPECT_EQ(color->GetValue(), kRed);
       EXPECT_TRUE(color->IsDefault());
     }},
    {"OpacityOverAnOpaqueMasterHalvesAlpha",
     [](Resources& f) {
       TOwned<TZRLResourceColor> master = f.Master<TZRLResourceColor>(u"Common.Colors.Text");
       master->SetValue(kRed);
       TOwned<TZRLResourceColor> color = f.Make<TZRLResourceColor>();
       color->InitailizeDefaults(u"Common.Colors.Text", true);
       // The master's alpha of 255 taken at 128 of 255 gives 128, hexadecimal 80. The text shows
       // the same share as 50%, as 128 / 255 is about 0.502.
       color->SetOpacity(128);
       EXPECT_EQ(TAlphaColorHelper::GetAlpha(color->GetValue()), 128);
       EXPECT_EQ(color->ToString(), u"Common.Colors.Text - 80FF0000 (50%)");
       EXPECT_TRUE(color->HasAlpha());
       // The markers keep their meaning under an opacity.
       color->SetValue(TAlphaColorHelper::Default);
       color->SetID(u"");
       // The opacity of 128 is still set at this point. Scaling the marker's alpha could turn it
       // into some other colour that a comparison with Default no longer recognises.
       EXPECT_EQ(color->GetValue(), TAlphaColorHelper::Default);
     }},
    {"SchemaTintsOnlyAnOwnColourThatAllowsIt",
     [](Resources& f) {
       const TZRLColorSchema schema = TZRLColorSchema::Create(120, 100);
       TOwned<TZRLResourceColor> master = f.Master<TZRLResourceColor>(u"Common.Colors.Text");
       master->SetValue(kRed);
       TOwned<TZRLResourceColor> linked = f.Make<TZRLResourceColor>();
       linked->SetID(u"Common.Colors.Text");
       // The schema goes to the dependent, yet it reads the master's red unchanged. Tinting a
       // linked colour as well would apply the schema twice where the master has it too.
       linked->ApplyColorSchema(schema);
       EXPECT_EQ(linked->GetValue(), kRed);

       TOwned<TZRLResourceColor> own = f.Make<TZRLResourceColor>();
       own->SetValue(kRed);
       own->ApplyColorSchema(schema);
       // The expected tint comes from the helper, so this row checks that the schema is applied
       // and not how it is calculated. The comparison after it makes sure that this schema changes
       // red at all; without it an ignored schema could pass unseen.
       EXPECT_EQ(own->GetValue(), TAlphaColorHelper::ApplyColorSchema(kRed, schema));
       EXPECT_NE(own->GetValue(), kRed);
       // Red comes back as soon as coloration is turned off, so the tint must not be written over
       // the colour that was set.
       own->SetAllowColoration(TZRLBoolean::False);
       EXPECT_EQ(own->GetValue(), kRed);
     }},
    {"IntegerZeroReadsItsDefaultAndIsNotStored",
     [](Resources& f) {
       TOwned<TZRLResourceInteger> value = f.Make<TZRLResourceInteger>();
       value->InitailizeDefaults(u"", 4);
       // For an integer, 0 means that it has no value of its own. A default of 4 therefore cannot
       // be overridden by 0: reading gives 4 and nothing is stored.
       value->SetValue(0);
       EXPECT_EQ(value->GetValue(), 4);
       EXPECT_FALSE(value->IsValueStored());
       EXPECT_EQ(value->ToString(), u"4");
     }},
    {"MarginsOfZeroAgainstADefaultOfTwoAreStored",
     [](Resources& f) {
       TOwned<TZRLResourceMargins> margins = f.Make<TZRLResourceMargins>();
       margins->InitailizeDefaults(u"", TRect(2, 2, 2, 2));
       EXPECT_EQ(margins->All(), 2);
       EXPECT_FALSE(margins->IsValueStored());
       // Margins differ from the integer above: zero is a real value here, so it hides the default
       // of 2 and has to be stored.
       margins->SetAll(0);
       EXPECT_EQ(margins->GetValue(), TRect(0, 0, 0, 0));
       EXPECT_TRUE(margins->IsValueStored());
       margins->SetValue(TRect(1, 2, 1, 1));
       // All() gives the common size when the four sides agree. Here they are 1, 2, 1 and 1, so it
       // answers 0; a 0 from it does not prove that the margins are zero.
       EXPECT_EQ(margins->All(), 0);
       // Side 0 is the left one. The -5 becomes 0, and the text lists left, top, right and bottom.
       margins->SetSide(0, -5);  // a side is never negative
       EXPECT_EQ(margins->ToString(), u"0,2,1,1");
     }},
    {"AFontWithOnlyQualityIsDefault",
     [](Resources& f) {
       TOwned<TZRLResourceFont> font = f.Make<TZRLResourceFont>();
       // The quality is recorded among the assigned values but does not count when the font
       // decides whether it is default. A style does count.
       font->SetQuality(fqAntialiased);
       EXPECT_EQ(font->AssignedValues(), TZRLResourceFontAssignedValues{rfavQuality});
       EXPECT_TRUE(font->IsDefault());
       font->SetStyle({fsBold});
       EXPECT_FALSE(font->IsDefault());
     }},
    {"TypeNames",
     [](Resources&) {
       // The type name is the class name without its TZRLResource prefix; TZRLGlyph, which lacks
       // the longer prefix, loses just TZRL.
       EXPECT_EQ(TZRLResource::TypeName(TZRLResourceTexture::StaticClass()), u"Texture");
       EXPECT_EQ(TZRLResource::TypeName(TZRLResourceColor::StaticClass()), u"Color");
       EXPECT_EQ(TZRLResource::TypeName(TZRLResourceMargins::StaticClass()), u"Margins");
       EXPECT_EQ(TZRLResource::TypeName(TZRLGlyph::StaticClass()), u"Glyph");
     }},
};

// Names each test after its row instead of its index, as in Part/ResourceEdgeCases.Hold/TypeNames,
// so a failure points at the row.
INSTANTIATE_TEST_SUITE_P(Part, ResourceEdgeCases, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& AInfo) { return AInfo.param.Name; });

// ---- Linking ----

TEST_F(Resources, AnAnswerThatIsNoResourceRaisesTheInvalidCast) {
  TOwned<TFont> notAResource = MakeOwned<TFont>();
  FOwner->Items[u"Common.Fonts.Default"] = notAResource.get();
  TOwned<TZRLResourceFont> font = Make<TZRLResourceFont>();
  // The error leaves SetID, and the font must come out of it without a master. A link kept here
  // would point at an object that is not a resource.
  ExpectRaises<EInvalidCast>([&] { font->SetID(u"Common.Fonts.Default"); }, u"Invalid class typecast");
  EXPECT_EQ(font->Master(), nullptr);

  // A resource of another class is no master either: the font would read a colour as a font.
  TOwned<TZRLResourceColor> color = Master<TZRLResourceColor>(u"Common.Fonts.Default");
  // Repeats the lookup now that the table holds a colour under the ID. A resource of the wrong
  // class is passed over silently, whereas an object that is no resource raises.
  font->Refresh();
  EXPECT_EQ(font->Master(), nullptr);
  EXPECT_EQ(font->Name(), u"Segoe UI");
}

TEST_F(Resources, AMasterThatGoesIsLetGoAndTheIDResolvedAgain) {
  TOwned<TZRLResourceColor> first = Master<TZRLResourceColor>(u"Common.Colors.Text");
  first->SetValue(kRed);
  TOwned<TZRLResourceColor> color = Make<TZRLResourceColor>();
  // The default colour plays no part while a master answers; it is given for the last check, when
  // none is left.
  color->InitailizeDefaults(u"Common.Colors.Text", kGreen);
  ASSERT_EQ(color->Master(), first.get());

  // The owner now answers with another one; the resource finds it once the first one goes.
  TOwned<TZRLResourceColor> second = Master<TZRLResourceColor>(u"Common.Colors.Text");
  second->SetValue(TAlphaColor{0xFF0000FF});
  FOwner->Notifications = 0;
  // Freeing the master makes the dependent drop its pointer and look its ID up again within this
  // call. Losing the old master and finding the new one add up to one notice, not two.
  first.Free();
  EXPECT_EQ(color->Master(), second.get());
  EXPECT_EQ(color->GetValue(), TAlphaColor{0xFF0000FF});
  EXPECT_EQ(FOwner->Notifications, 1);

  // With nothing left under the ID it shows its default value.
  FOwner->Items.clear();
  second.Free();
  EXPECT_EQ(color->Master(), nullptr);
  EXPECT_EQ(color->GetValue(), kGreen);
}

TEST_F(Resources, MastersThatWouldLeadBackAreRefused) {
  // Two items naming each other, as a hand-written collection may hold them: reading either must
  // not go round forever.
  TOwned<TZRLResourceColor> a = Make<TZRLResourceColor>();
  TOwned<TZRLResourceColor> b = Make<TZRLResourceColor>();
  FOwner->Items[u"A"] = a.get();
  FOwner->Items[u"B"] = b.get();
  a->SetValue(kRed);
  // The order decides which link is refused. First a links to b; then b asks for a, which would
  // close the ring, and stays without a master. Reading a ends at b, which holds no colour, so
  // both give Default and the red set on a no longer shows.
  a->SetID(u"B");
  b->SetID(u"A");
  EXPECT_EQ(a->Master(), b.get());
  EXPECT_EQ(b->Master(), nullptr);
  EXPECT_EQ(a->GetValue(), TAlphaColorHelper::Default);
  EXPECT_EQ(b->GetValue(), TAlphaColorHelper::Default);
}

TEST_F(Resources, FreeingADependentWhileItsMasterStaysIsClean) {
  TOwned<TZRLResourceTexture> master = Master<TZRLResourceTexture>(u"Buttons.Textures.Button");
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  texture->SetID(u"Buttons.Textures.Button");
  ASSERT_EQ(texture->Master(), master.get());
  texture.Free();                                  // the master's listener list held it; the Free is not refused
  // There is nothing to compare afterwards: a list that still named the freed texture would make
  // this change call into a destroyed object.
  master->SetAllowColoration(TZRLBoolean::False);  // tells a list without it
}

// ---- Notifications ----

TEST_F(Resources, ConstructionIsSilentAndAnUpdateTellsOnce) {
  TOwned<TZRLResourceColor> master = Master<TZRLResourceColor>(u"Common.Colors.Text");
  TOwned<TZRLResourceColor> color = Make<TZRLResourceColor>();
  TOwned<TZRLResourceFont> font = Make<TZRLResourceFont>();
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  EXPECT_EQ(FOwner->Notifications, 0);

  // The steps run in order on the same resources and build on each other: setting the opacity to
  // 10 again is silent because the step before has just set it.
  struct Step {
    const char* Name;
    std::function<void()> Run;
    // The notices expected from the whole step or, where Run sets the counter back midway, from
    // what follows that point.
    int Notifications;
  } steps[] = {
      {"one setter", [&] { color->SetOpacity(10); }, 1},
      {"the same value again", [&] { color->SetOpacity(10); }, 0},
      {"nested updates",
       [&] {
         // The inner EndUpdate leaves the outer update open, so the three changes stay silent
         // until the outer one ends and sends a single notice for them.
         color->BeginUpdate();
         color->SetValue(kRed);
         color->BeginUpdate();
         color->SetOpacity(20);
         color->SetAllowColoration(TZRLBoolean::False);
         color->EndUpdate();
         EXPECT_EQ(FOwner->Notifications, 0);
         color->EndUpdate();
       },
       1},
      {"a value that breaks a link",
       [&] {
         // The link is preparation, and setting the counter back after it leaves SetValue alone in
         // the count. That call both gives up the link and takes a value, yet must report once.
         color->SetID(u"Common.Colors.Text");
         FOwner->Notifications = 0;
         color->SetValue(kGreen);
       },
       1},
      {"the master's change reaches the dependent's owner",
       [&] {
         color->SetID(u"Common.Colors.Text");
         FOwner->Notifications = 0;
         // The master has no owner, so the one notice counted is the dependent passing the change
         // on to its own owner.
         master->SetValue(kGreen);
       },
       1},
      {"a font setter", [&] { font->SetHeight(-20); }, 1},
      {"a font's colour", [&] { font->SetColor(kRed); }, 1},
      {"the texture's own pictures", [&] { texture->ImageSet()->Add(ItemOf(96, 4, 4)); }, 1},
  };
  for (Step& step : steps) {
    FOwner->Notifications = 0;
    step.Run();
    EXPECT_EQ(FOwner->Notifications, step.Notifications) << step.Name;
  }
}

// ---- Fonts ----

TEST_F(Resources, AFontTakesWhatItDoesNotHoldFromItsMasterThenFromTheDefaultFont) {
  TOwned<TZRLResourceFont> master = Master<TZRLResourceFont>(u"Common.Fonts.Default");
  master->SetName(u"DejaVu Sans");
  master->SetColor(kRed);
  TOwned<TZRLResourceFont> font = Make<TZRLResourceFont>();
  // Nothing is set and no master is linked yet, so these readings come from the built-in default
  // font.
  EXPECT_EQ(font->Name(), u"Segoe UI");
  EXPECT_EQ(font->Height(), -11);
  EXPECT_EQ(font->Color(), TAlphaColorHelper::Default);

  font->InitailizeDefaults(u"Common.Fonts.Default");
  font->SetStyle({fsBold});
  EXPECT_EQ(font->Name(), u"DejaVu Sans");
  EXPECT_EQ(font->Color(), kRed);
  EXPECT_EQ(font->Style(), TFontStyles{fsBold});
  // What the font itself holds is stored. The name is read through the master, so it is not stored
  // although Name() returns it.
  EXPECT_TRUE(font->IsStyleStored());
  EXPECT_FALSE(font->IsNameStored());

  font->SetSize(12);
  // At 96 DPI 12 points are 12 x 96 / 72 = 16 pixels. The minus sign follows the Windows
  // convention for a height measured without the internal leading.
  EXPECT_EQ(font->Height(), -16);
  EXPECT_EQ(font->ToString(), u"Common.Fonts.Default - DejaVu Sans, 12pt");

  // A colour of its own, then back to default: the colour follows the master again.
  font->SetColor(kGreen);
  EXPECT_TRUE(font->IsColorStored());
  // The marker removes the colour from the assigned values instead of being held as a colour,
  // which is why the master's red shows through again.
  font->SetColor(TAlphaColorHelper::Default);
  EXPECT_FALSE(font->AssignedValues().Contains(rfavColor));
  EXPECT_EQ(font->Color(), kRed);

  TOwned<TFont> target = MakeOwned<TFont>();
  // Writes the resolved values and not just the font's own: the target receives the red that
  // belongs to the master.
  font->AssignTo(target.get());
  EXPECT_EQ(target->Color(), TAlphaColorHelper::ToColor(kRed));
  TOwned<TBitmap> notAFont = MakeOwned<TBitmap>();
  // A target that cannot take a font raises instead of being left unchanged without a word.
  EXPECT_THROW(font->AssignTo(notAFont.get()), EConvertError);
}

TEST_F(Resources, AFontsColourIDResolvesThroughTheFontsOwner) {
  TOwned<TZRLResourceColor> text = Master<TZRLResourceColor>(u"Common.Colors.Text");
  text->SetValue(kGreen);
  TOwned<TZRLResourceFont> font = Make<TZRLResourceFont>();
  // The colour has an ID of its own, separate from the font's ID: the font stays unlinked here
  // while its colour follows the item.
  font->SetColorID(u"Common.Colors.Text");
  EXPECT_TRUE(font->IsColorIDStored());
  EXPECT_FALSE(font->IsColorStored());
  EXPECT_EQ(font->Color(), kGreen);
  FOwner->Notifications = 0;
  // The change passes from the colour item through the font to the font's owner and must arrive
  // there as one notice.
  text->SetValue(kRed);
  EXPECT_EQ(font->Color(), kRed);
  EXPECT_EQ(FOwner->Notifications, 1);
}

// ---- Textures ----

TEST_F(Resources, ATextureChoosesItsPicturePerDPIAndScalesIt) {
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  EXPECT_EQ(texture->ToString(), u"No Image");
  texture->ImageSet()->Add(ItemOf(96, 20, 40, 2));
  texture->ImageSet()->Add(ItemOf(144, 30, 60, 2));

  // In these rows a target between or above the pictures takes the next lower DPI: 120 uses 96 and
  // 192 uses 144. Scaling then multiplies by target over picture DPI: 20 x 120 / 96 = 25 and 30 x
  // 192 / 144 = 40. With scaling off the frame keeps its 20 or 30; Default behaves as on.
  struct Case {
    int32_t TargetDPI;
    TZRLBoolean Scalable;
    int32_t ImageDPI;
    TSize FrameSize;
  } cases[] = {
      {96, TZRLBoolean::Default, 96, {20, 20}},   {120, TZRLBoolean::Default, 96, {25, 25}},
      {144, TZRLBoolean::Default, 144, {30, 30}}, {192, TZRLBoolean::Default, 144, {40, 40}},
      {120, TZRLBoolean::False, 96, {20, 20}},    {192, TZRLBoolean::False, 144, {30, 30}},
  };
  for (const Case& c : cases) {
    texture->SetScalable(c.Scalable);
    texture->SetTargetDPI(c.TargetDPI);
    // Stops the test here if no picture was chosen, as the next line reads through the pointer.
    ASSERT_NE(texture->Image(), nullptr);
    EXPECT_EQ(texture->Image()->DPI(), c.ImageDPI) << c.TargetDPI;
    EXPECT_EQ(texture->FrameSize(), c.FrameSize) << c.TargetDPI;
  }
  texture->SetTargetDPI(1000);
  EXPECT_EQ(texture->TargetDPI(), 480);
}

TEST_F(Resources, ALinkedTextureFollowsItsMasterUntilOverriden) {
  TOwned<TZRLResourceTexture> master = Master<TZRLResourceTexture>(u"Buttons.Textures.Button");
  master->ImageSet()->Add(ItemOf(96, 8, 8));
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  texture->InitailizeDefaults(u"Buttons.Textures.Button");
  EXPECT_FALSE(texture->Overriden());
  // A linked texture hands out the master's own objects, not copies. Whoever adds to ImageSet() of
  // a linked texture therefore changes the master.
  EXPECT_EQ(texture->Image(), master->Image());
  EXPECT_EQ(texture->ImageSet(), master->ImageSet());
  EXPECT_FALSE(texture->IsDataStored());

  // The picture added later for the same DPI is the one shown, and the dependent has it without a
  // Refresh.
  master->ImageSet()->Add(ItemOf(96, 10, 10));
  EXPECT_EQ(texture->FrameSize(), TSize(10, 10));

  // Overriding gives up the ID and starts with an empty set. The master's pictures are not copied,
  // in contrast to MakeUnique.
  texture->SetOverriden(true);
  EXPECT_EQ(texture->ID(), u"");
  EXPECT_NE(texture->ImageSet(), master->ImageSet());
  EXPECT_TRUE(texture->Empty());
  // An overridden texture counts as stored even while it holds no picture.
  EXPECT_TRUE(texture->IsDataStored());

  // Giving up the override returns to the default ID set above and, through it, to the master.
  texture->SetOverriden(false);
  EXPECT_EQ(texture->ID(), u"Buttons.Textures.Button");
  EXPECT_EQ(texture->Image(), master->Image());

  // What cannot be a picture is refused, and the link stays.
  TOwned<TZRLResourceColor> color = Make<TZRLResourceColor>();
  EXPECT_THROW(texture->Assign(color.get()), EConvertError);
  EXPECT_EQ(texture->Master(), master.get());

  // An import makes the texture own also while nothing answers its ID, so it keeps the picture.
  TOwned<TZRLResourceTexture> unanswered = Make<TZRLResourceTexture>();
  unanswered->InitailizeDefaults(u"Labels.Textures.Icons");
  TOwned<TZRLSkinImageSet> pictures = MakeOwned<TZRLSkinImageSet>();
  pictures->Add(ItemOf(96, 6, 6));
  unanswered->Assign(pictures.get());
  EXPECT_EQ(unanswered->ID(), u"");
  EXPECT_TRUE(unanswered->IsDataStored());
  TOwned<TZRLResourceTexture> icons = Master<TZRLResourceTexture>(u"Labels.Textures.Icons");
  // If Assign had kept the ID, this lookup would now link to the empty item just added, and the
  // imported 6 x 6 picture would no longer show.
  unanswered->Refresh();
  EXPECT_EQ(unanswered->FrameSize(), TSize(6, 6));
}

TEST_F(Resources, MakeUniqueGivesALinkedTexturePicturesOfItsOwn) {
  TOwned<TZRLResourceTexture> master = Master<TZRLResourceTexture>(u"Buttons.Textures.Button");
  master->ImageSet()->Add(ItemOf(96, 8, 8));
  master->ImageSet()->Add(ItemOf(144, 12, 12));
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  texture->InitailizeDefaults(u"Buttons.Textures.Button");

  texture->MakeUnique();
  EXPECT_TRUE(texture->Overriden());
  // Checked first because the loop below indexes both entries.
  ASSERT_EQ(texture->ImageSet()->Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    // Different objects with equal content: later changes to these pictures no longer touch the
    // master's.
    EXPECT_NE(texture->ImageSet()->Items(i), master->ImageSet()->Items(i));
    EXPECT_TRUE(texture->ImageSet()->Items(i)->Equals(master->ImageSet()->Items(i)));
  }
  EXPECT_EQ(texture->FrameSize(), TSize(8, 8));
}

TEST_F(Resources, AGlyphKeepsItsFrameIndexWithinThePicture) {
  TOwned<TZRLGlyph> glyph = Make<TZRLGlyph>();
  glyph->SetFrameIndex(3);
  EXPECT_EQ(glyph->FrameIndex(), 3);  // no picture yet: only kept at or above 0
  glyph->ImageSet()->Add(ItemOf(96, 4, 8, 2));
  // The index of 3 set before is brought down to the last of the two frames. No call to
  // SetFrameIndex is needed for that.
  EXPECT_EQ(glyph->FrameIndex(), 1);
  glyph->SetFrameIndex(-1);
  EXPECT_EQ(glyph->FrameIndex(), 0);
}

TEST_F(Resources, BordersLeftOutAreDrawnOutsideTheRectangleAndCutOff) {
  // 9 x 9: a 3-pixel red frame around green, with margins of 3.
  constexpr TRGBQuad red{0, 0, 255, 255};
  // The fields run blue, green, red, alpha.
  constexpr TRGBQuad green{0, 255, 0, 255};
  std::vector<TRGBQuad> pixels(81, green);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x)
      if (x < 3 || x >= 6 || y < 3 || y >= 6) pixels[static_cast<size_t>(y * 9 + x)] = red;
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(96);
  item->LoadFromBits(pixels.data(), 9, 9);
  // The margins match the red frame, so its edges keep their own strips when the 9 x 9 picture is
  // drawn into 20 x 20, while the green centre is stretched.
  item->SetMargins(TRect(3, 3, 3, 3));
  TOwned<TZRLResourceTexture> texture = Make<TZRLResourceTexture>();
  texture->ImageSet()->Add(std::move(item));

  struct Case {
    TZRLBorders Borders;
    bool LeftEdgeRed;
    bool RightEdgeRed;
  } cases[] = {{zrAllBorders, true, true}, {{mTop, mRight, mBottom}, false, true}, {{mTop, mBottom}, false, false}};
  for (const Case& c : cases) {
    // A new layer for each case, so that nothing drawn by the case before can be mistaken for this
    // one's pixels.
    TZRLBitmapLayer layer(30, 30);
    // Right and bottom are exclusive: column 24 is the last one inside and column 25 the first
    // outside, as the probes below assume.
    texture->Draw(layer.Handle(), TRect(5, 5, 25, 25), 0, c.Borders);
    auto at = [&](int32_t X, int32_t Y) { return layer.Colors()[layer.CoordToFlatIndex(X, Y)]; };
    // Where a border is left out, the green centre reaches the edge and the red part of the pixel
    // is 0.
    EXPECT_EQ(at(5, 15).rgbRed == 255, c.LeftEdgeRed);
    EXPECT_EQ(at(24, 15).rgbRed == 255, c.RightEdgeRed);
    EXPECT_EQ(at(15, 5).rgbRed, 255);     // the top is always drawn
    // A border that is left out is moved beyond the rectangle, so without clipping its red would
    // land in this column.
    EXPECT_EQ(at(4, 15).rgbReserved, 0);  // nothing outside R
    EXPECT_EQ(at(25, 15).rgbReserved, 0);
  }
}

TEST_F(Resources, AGlyphDrawsItsFrameStretchedIntoTheTarget) {
  TOwned<TZRLGlyph> glyph = Make<TZRLGlyph>();
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(96);
  std::vector<TRGBQuad> pixels(32, TRGBQuad{255, 0, 0, 255});
  // The picture is 4 x 8, 32 pixels: the first 16 are frame 0 in blue, the other 16 frame 1 in
  // green.
  std::fill(pixels.begin() + 16, pixels.end(), TRGBQuad{0, 255, 0, 255});
  item->LoadFromBits(pixels.data(), 4, 8);
  item->SetLayout(ilVertical);
  item->SetFrameCount(2);
  glyph->ImageSet()->Add(std::move(item));
  glyph->SetFrameIndex(1);

  TZRLBitmapLayer layer(16, 16);
  glyph->Draw(layer.Handle(), TRect(0, 0, 8, 8), true, 255);
  // The frame is 4 x 4 and the target 8 x 8. Unstretched, the frame would end before (6, 6), so
  // green at this point shows both the right frame and the stretching.
  const TRGBQuad inside = layer.Colors()[layer.CoordToFlatIndex(6, 6)];
  EXPECT_EQ(inside.rgbGreen, 255);
  EXPECT_EQ(inside.rgbBlue, 0);
  EXPECT_EQ(layer.Colors()[layer.CoordToFlatIndex(10, 10)].rgbReserved, 0);
}

// ---- Copies and the class registry ----

TEST_F(Resources, CloneCopiesTheLinkOrTheValue) {
  TOwned<TZRLResourceColor> color = Make<TZRLResourceColor>();
  color->SetValue(kRed);
  color->SetOpacity(100);
  color->ApplyColorSchema(TZRLColorSchema::Create(60, 100));
  // The copy has no owner, so it has nobody to notify. It comes back as the base class, hence the
  // cast below.
  TOwned<TZRLResource> copy = color->Clone();
  EXPECT_EQ(copy->Owner(), nullptr);
  // The opacity and the schema are applied once in the copy too.
  EXPECT_EQ(static_cast<TZRLResourceColor*>(copy.get())->GetValue(), color->GetValue());
  EXPECT_TRUE(copy->EqualsValues(color.get()));

  TOwned<TZRLResourceMargins> margins = Make<TZRLResourceMargins>();
  // Comparing resources of different classes is allowed and answers false; assigning between these
  // two raises.
  EXPECT_FALSE(copy->EqualsValues(margins.get()));
  ExpectRaises<EConvertError>([&] { margins->Assign(color.get()); },
                              u"Cannot assign a TZRLResourceColor to a TZRLResourceMargins");
}

TEST(ResourceClassRepository, HoldsTheResourceClassesInOrderAndFindsThemByName) {
  std::vector<UnicodeString> names;
  TZRLResourceClassRepository::Enum([&](TZRLResourceClass AClass) { names.push_back(AClass->ClassName()); });
  // The whole list is compared, so a class added, removed or moved fails here. TZRLGlyph is not in
  // it and can serve as a new class below.
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"TZRLResourceColor", u"TZRLResourceFont", u"TZRLResourceMargins",
                                               u"TZRLResourceTexture", u"TZRLResourceInteger"}));
  EXPECT_EQ(GetClass(u"TZRLResourceFont"), TZRLResourceFont::StaticClass());

  TZRLResourceClassRepository::Register(TZRLGlyph::StaticClass());
  EXPECT_EQ(GetClass(u"TZRLGlyph"), TZRLGlyph::StaticClass());
  // The repository outlives this test, so the class is taken out again. Left in, it would show up
  // in the list above when the test is repeated in the same run.
  TZRLResourceClassRepository::Unregister(TZRLGlyph::StaticClass());
  EXPECT_EQ(GetClass(u"TZRLGlyph"), nullptr);
}

}  // namespace
