// Styles: where their resources find their masters (the style's collection, the owner's, the root),
// what happens when a collection goes, Reset, the target DPI, and the walk that refreshes the styles
// an object publishes.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/Properties.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Styles.h"
#include "TestCollection.h"

namespace {

// A control as far as its style sees it: it may name a collection and counts what it is told.
class TStyleOwner : public TZRLUnknownPersistent,
                    public virtual IZRLResourceChangeListener,
                    public virtual IZRLResourceCollection {
  ZRL_CLASS(TStyleOwner, TZRLUnknownPersistent)

 public:
  void ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) override { ++Notifications; }
  TZRLCustomResourceCollection* GetCollection() override { return ResourceCollection; }

  // Null means the owner names no collection, and the lookup falls to the root.
  TZRLCustomResourceCollection* ResourceCollection = nullptr;
  // Only counts up; a test sets it to 0 just before the step it measures.
  int Notifications = 0;
};

// The smallest style with a resource of each kind, each at index 0 of its own kind. Of the three
// IDs, the fixture's root starts with the colour alone; a test that needs the font or the icons in
// a collection adds them itself.
class TLabelStyle : public TZRLStyle {
  ZRL_CLASS(TLabelStyle, TZRLStyle)
  ZRL_PUBLISHED(TLabelStyle)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorText() { return GetColor(0); }
  TZRLResourceFont* Font() { return GetFont(0); }
  TZRLResourceTexture* Icons() { return GetTexture(0); }

 protected:
  void InitializeResources() override {
    GetColor(0)->InitailizeDefaults(u"Labels.Colors.Text", true);
    GetFont(0)->InitailizeDefaults(u"Labels.Fonts.Default");
    GetTexture(0)->InitailizeDefaults(u"Labels.Textures.Icons");
  }
};

// Publishes two styles (one left nil), a style inside another object, and a font.
class TStyleHolder : public TPersistent {
  ZRL_CLASS(TStyleHolder, TPersistent)
  ZRL_PUBLISHED(TStyleHolder)

 public:
  TLabelStyle* Style() const { return FStyle.get(); }
  // A nil style among the published ones, which the refresh walk has to pass over.
  TLabelStyle* Missing() const { return nullptr; }
  TStyleHolder* Inner() const { return FInner.get(); }
  TFont* Font() const { return FFont.get(); }

  TOwned<TLabelStyle> FStyle;
  TOwned<TStyleHolder> FInner;
  TOwned<TFont> FFont = MakeOwned<TFont>();
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TStyleOwner, IZRLResourceChangeListener, IZRLResourceCollection)
ZRL_IMPLEMENT_CLASS(TLabelStyle)
ZRL_IMPLEMENT_CLASS(TStyleHolder)

void TLabelStyle::PublishProperties(TClassPublisher<TLabelStyle>& P) {
  // Published by index, so the property reads GetColor(0); IsColorStored decides what IsStoredProp
  // reports for it.
  P.Indexed(u"ColorText", 0, &TLabelStyle::GetColor, &TLabelStyle::SetColor).Stored(&TLabelStyle::IsColorStored);
}

void TStyleHolder::PublishProperties(TClassPublisher<TStyleHolder>& P) {
  // The refresh walk finds styles through this table, so a style not registered here would be
  // missed. Inner is registered on purpose: it holds a style but is none itself.
  P.Property(u"Style", &TStyleHolder::Style);
  P.Property(u"Missing", &TStyleHolder::Missing);
  P.Property(u"Inner", &TStyleHolder::Inner);
  P.Property(u"Font", &TStyleHolder::Font);
}

namespace {

constexpr TAlphaColor kRed{0xFFFF0000};
constexpr TAlphaColor kGreen{0xFF00FF00};
constexpr TAlphaColor kBlue{0xFF0000FF};

// A square one-colour picture for the given DPI. The side tells which picture was chosen: a frame
// size of 24 x 24 can only be the 144 DPI one below.
TOwned<TZRLSkinImageSetItem> ItemOf(int32_t ADPI, int32_t ASide) {
  TOwned<TZRLSkinImageSetItem> item = MakeOwned<TZRLSkinImageSetItem>(ADPI);
  const std::vector<TRGBQuad> pixels(static_cast<size_t>(ASide * ASide), TRGBQuad{10, 20, 30, 255});
  item->LoadFromBits(pixels.data(), ASide, ASide);
  return item;
}

// The instance function captures nothing, so it reaches the running test's root through this
// global.
TZRLCustomResourceCollection* GRoot = nullptr;

// Puts a root collection of the test's own in place of the process-wide one for the length of a
// test, holding the label colour in red. The second and the owner's collection start empty and
// unconnected; a test fills and links them as it needs.
class Styles : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the function is installed, so that no lookup gets a null root.
    GRoot = FRoot.get();
    FRootBefore = TZRLRootResourceCollection::SetInstanceFunc([](bool) { return GRoot; });
    FRoot->Add<TZRLResourceColor>(u"Labels.Colors.Text")->SetValue(kRed);
  }
  void TearDown() override {
    // The style goes while its root is still installed and alive; the collections are members and
    // are destroyed only after this.
    FStyle.reset();
    TZRLRootResourceCollection::SetInstanceFunc(FRootBefore);
    GRoot = nullptr;
  }

  // The fixture owns the style and the caller only borrows it; a second call would free the first
  // one.
  TLabelStyle* MakeStyle() {
    FStyle = MakeOwned<TLabelStyle>(FOwner.get());
    return FStyle.get();
  }

  TOwned<TStyleOwner> FOwner = MakeOwned<TStyleOwner>();
  TOwned<TTestCollection> FRoot = MakeOwned<TTestCollection>(nullptr);
  TOwned<TTestCollection> FCollection = MakeOwned<TTestCollection>(nullptr);
  TOwned<TTestCollection> FOwnersCollection = MakeOwned<TTestCollection>(nullptr);
  TOwned<TLabelStyle> FStyle;
  TZRLRootResourceCollection::TInstanceFunc FRootBefore = nullptr;
};

TEST_F(Styles, TheFirstCollectionFoundIsTheOnlyOneAsked) {
  FCollection->Add<TZRLResourceColor>(u"Labels.Colors.Text")->SetValue(kGreen);
  FOwnersCollection->Add<TZRLResourceColor>(u"Labels.Colors.Text")->SetValue(kBlue);
  TLabelStyle* style = MakeStyle();
  EXPECT_EQ(FOwner->Notifications, 0);  // a new style tells nobody

  struct Case {
    const char* Name;
    TZRLCustomResourceCollection* Collection;
    TZRLCustomResourceCollection* OwnersCollection;
    TAlphaColor Expected;
  } cases[] = {
      {"neither: the root", nullptr, nullptr, kRed},
      {"the owner's", nullptr, FOwnersCollection.get(), kBlue},
      {"the style's before the owner's", FCollection.get(), FOwnersCollection.get(), kGreen},
      {"the style's alone", FCollection.get(), nullptr, kGreen},
  };
  for (const Case& c : cases) {
    // A plain field, so changing it announces nothing; the Refresh below makes the style look
    // again.
    FOwner->ResourceCollection = c.OwnersCollection;
    style->SetCollection(c.Collection);
    style->Refresh();
    EXPECT_EQ(style->ColorText()->GetValue(), c.Expected) << c.Name;
  }

  // A set collection that lacks the ID does not hand the lookup on to the owner's.
  FCollection->Remove(u"Labels.Colors.Text");
  FOwner->ResourceCollection = FOwnersCollection.get();
  style->Refresh();
  // Neither the owner's blue nor the root's red: the lookup ended at the style's own collection,
  // and without a master the colour has its default value.
  EXPECT_EQ(style->ColorText()->Master(), nullptr);
  EXPECT_EQ(style->ColorText()->GetValue(), TAlphaColorHelper::Default);
}

TEST_F(Styles, ACollectionThatGoesLeavesTheStyleLinkedToTheRootAgain) {
  FCollection->Add<TZRLResourceColor>(u"Labels.Colors.Text")->SetValue(kGreen);
  TLabelStyle* style = MakeStyle();
  style->SetCollection(FCollection.get());
  ASSERT_EQ(style->ColorText()->GetValue(), kGreen);
  // Linking the collection may already have counted, so the 1 expected below stands for the
  // freeing alone.
  FOwner->Notifications = 0;

  // Frees the collection while the style still refers to it. The style has to drop its pointer and
  // look again, and with an owner that names no collection it ends at the root's red.
  FCollection.Free();
  EXPECT_EQ(style->Collection(), nullptr);
  EXPECT_EQ(style->ColorText()->GetValue(), kRed);
  EXPECT_EQ(FOwner->Notifications, 1);
}

TEST_F(Styles, ACollectionsChangeReachesTheOwnerOnce) {
  TZRLResourceColor* text = FRoot->Add<TZRLResourceColor>(u"Labels.Colors.Text");
  TLabelStyle* style = MakeStyle();
  text->SetValue(kGreen);
  EXPECT_EQ(FOwner->Notifications, 1);
  EXPECT_EQ(style->ColorText()->GetValue(), kGreen);

  // A new item reaches the style when the collection announces it; inside the collection's update
  // the owner hears nothing until the end.
  FOwner->Notifications = 0;
  FRoot->Add<TZRLResourceFont>(u"Labels.Fonts.Default")->SetName(u"DejaVu Sans");
  // Two changes fall inside this update, the announcement and the new blue. The count stays 0
  // through both and becomes 1 at EndUpdate, not 2.
  FRoot->BeginUpdate();
  FRoot->ResourceChanged(nullptr);
  text->SetValue(kBlue);
  EXPECT_EQ(FOwner->Notifications, 0);
  FRoot->EndUpdate();
  EXPECT_EQ(FOwner->Notifications, 1);
  EXPECT_EQ(style->Font()->Name(), u"DejaVu Sans");
}

TEST_F(Styles, ResetDropsWhatTheUserChanged) {
  TLabelStyle* style = MakeStyle();
  PPropInfo colorText = GetPropInfo(style, u"ColorText");
  ASSERT_NE(colorText, nullptr);
  // A colour still linked to its default ID counts as unchanged and is not stored.
  EXPECT_FALSE(IsStoredProp(style, colorText));

  style->ColorText()->SetValue(kGreen);
  // Setting a value of its own clears the ID, which cuts the colour off from its master and makes
  // the property stored.
  EXPECT_EQ(style->ColorText()->ID(), u"");
  EXPECT_TRUE(IsStoredProp(style, colorText));

  FOwner->Notifications = 0;
  // Brings back the default ID and with it the root's red, and the owner hears of it once although
  // all resources are set up again.
  style->Reset();
  EXPECT_EQ(style->ColorText()->ID(), u"Labels.Colors.Text");
  EXPECT_EQ(style->ColorText()->GetValue(), kRed);
  EXPECT_FALSE(IsStoredProp(style, colorText));
  EXPECT_EQ(FOwner->Notifications, 1);
}

TEST_F(Styles, ANewTargetDPIChoosesPicturesAndFontsAgainWithOneNotification) {
  TZRLResourceTexture* icons = FRoot->Add<TZRLResourceTexture>(u"Labels.Textures.Icons");
  icons->ImageSet()->Add(ItemOf(96, 16));
  icons->ImageSet()->Add(ItemOf(144, 24));
  TLabelStyle* style = MakeStyle();
  ASSERT_EQ(style->Icons()->Image()->DPI(), 96);
  // Kept to compare by address: another DPI must give another record, and the cache must return
  // the same record for the same name, style, height, DPI and quality.
  TZRLFontInfo* info96 = style->Font()->FontInfo();
  FOwner->Notifications = 0;

  style->SetTargetDPI(144);
  EXPECT_EQ(style->Icons()->Image()->DPI(), 144);
  EXPECT_EQ(style->Icons()->FrameSize(), TSize(24, 24));
  TZRLResourceFont* font = style->Font();
  EXPECT_EQ(font->TargetDPI(), 144);
  EXPECT_NE(font->FontInfo(), info96);
  EXPECT_EQ(font->FontInfo(),
            TZRLFontCache::GetInfo(font->Name(), font->Style(), font->Height(), 144, font->Quality()));
  // The texture and the font both chose again, yet the owner is told once; setting the same DPI
  // again below tells it nothing.
  EXPECT_EQ(FOwner->Notifications, 1);

  style->SetTargetDPI(144);
  EXPECT_EQ(FOwner->Notifications, 1);
}

TEST_F(Styles, AssignCopiesTheCollectionAndTheResources) {
  TLabelStyle* style = MakeStyle();
  style->ColorText()->SetValue(kGreen);
  style->SetCollection(FCollection.get());
  TOwned<TStyleOwner> otherOwner = MakeOwned<TStyleOwner>();
  TOwned<TLabelStyle> copy = MakeOwned<TLabelStyle>(otherOwner.get());
  // Differs from the source, which never had its DPI set, so the 144 read after Assign shows that
  // the copy keeps its own target DPI.
  copy->SetTargetDPI(144);
  otherOwner->Notifications = 0;

  copy->Assign(style);
  EXPECT_EQ(copy->Collection(), FCollection.get());
  EXPECT_EQ(copy->ColorText()->GetValue(), kGreen);
  EXPECT_EQ(copy->Icons()->TargetDPI(), 144);
  EXPECT_EQ(otherOwner->Notifications, 1);
  copy.Free();
}

TEST_F(Styles, RefreshOfAnObjectReachesOnlyTheStylesItPublishes) {
  TOwned<TStyleHolder> holder = MakeOwned<TStyleHolder>();
  holder->FStyle = MakeOwned<TLabelStyle>(FOwner.get());
  holder->FInner = MakeOwned<TStyleHolder>();
  holder->FInner->FStyle = MakeOwned<TLabelStyle>(FOwner.get());
  // Checks that the style is linked to the red item before that item is taken away.
  ASSERT_EQ(holder->Style()->ColorText()->GetValue(), kRed);

  // The root gets another item without telling anybody: only a refresh finds it.
  FRoot->Remove(u"Labels.Colors.Text");
  FRoot->Add<TZRLResourceColor>(u"Labels.Colors.Text")->SetValue(kBlue);
  TZRLStyle::Refresh(holder.get());
  EXPECT_EQ(holder->Style()->ColorText()->GetValue(), kBlue);
  // Removing the red item left the inner style without a master, and since the walk did not enter
  // Inner, it has not found the blue one either.
  EXPECT_EQ(holder->FInner->Style()->ColorText()->Master(), nullptr);  // no descent into other objects
  holder.Free();
}

}  // namespace
