// Resource collections: the ID index, the class names items accept, streams that round-trip and
// streams that fail without costing what the collection held, the master chain, and the root that
// follows the night mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Windows/Input.h"
#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "UIFixture.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

namespace {

// Four checks tell the skins apart by one value: the day skin has a white background, the night
// skin a dark one, and white is also the night skin's text.
constexpr TAlphaColor kWhite{0xFFFFFFFF};
constexpr TAlphaColor kDark{0xFF2A2A2A};
constexpr TAlphaColor kOrange{0xFFD96300};

// Counts what a collection tells its listeners, and the updates it holds them in.
class TCollectionListener : public TZRLInterfacedObject,
                          public virtual IZRLResourceChangeListener,
                          public virtual IZRLUpdateLock {
  ZRL_CLASS(TCollectionListener, TZRLInterfacedObject)

 public:
  void ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) override {
    ++Changes;
    // A change heard at depth 0 reached the listener outside every BeginUpdate and EndUpdate pair.
    if (Depth == 0) ++ChangesOutsideUpdates;
  }
  void BeginUpdate() override {
    // Only the outermost call counts. Two nested updates raise Updates by 1, and Depth goes 0, 1,
    // 2, 1, 0.
    if (Depth++ == 0) ++Updates;
  }
  void EndUpdate() override { --Depth; }

  int Changes = 0;
  int ChangesOutsideUpdates = 0;
  int Updates = 0;
  int Depth = 0;
};

// A control as far as its style sees it: counts what it is told.
class TNotifiedControl : public TZRLUnknownPersistent, public virtual IZRLResourceChangeListener {
  ZRL_CLASS(TNotifiedControl, TZRLUnknownPersistent)

 public:
  void ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) override { ++Notifications; }
  int Notifications = 0;
};

// A style with a single colour, in slot 0. It is never given a value, so what it shows comes from
// the resource its default ID names, and that is how the chain tests see the root change under it.
class TBackgroundStyle : public TZRLStyle {
  ZRL_CLASS(TBackgroundStyle, TZRLStyle)

 public:
  using TZRLStyle::TZRLStyle;
  TZRLResourceColor* Background() { return GetColor(0); }

 protected:
  // The slot must be the one Background reads, and the ID one that SkinBytes adds, or the style
  // would not follow the skin.
  void InitializeResources() override { GetColor(0)->InitailizeDefaults(u"Common.Colors.Background1", true); }
};

// Publishes a colour, an object holding one, and a component that is only referred to.
class TSchemaHolder : public TPersistent {
  ZRL_CLASS(TSchemaHolder, TPersistent)
  ZRL_PUBLISHED(TSchemaHolder)

 public:
  TZRLResourceColor* Color() const { return FColor.get(); }
  TSchemaHolder* Inner() const { return FInner.get(); }
  TZRLCustomResourceCollection* Collection() const { return FCollection; }

  // Made together with the holder, so Color is not null on a fresh one.
  TOwned<TZRLResourceColor> FColor = MakeOwned<TZRLResourceColor>(nullptr);
  // Empty until a test fills it. An initializer making one here would make holders inside holders
  // without end.
  TOwned<TSchemaHolder> FInner;
  // Not owned: the test keeps the collection alive for as long as the holder refers to it.
  TZRLCustomResourceCollection* FCollection = nullptr;
};

TBytes SaveBytes(TZRLCustomResourceCollection* ACollection) {
  TBytesStream stream;
  ACollection->SaveToStream(&stream);
  TBytes bytes = stream.Bytes();
  // The stream's buffer can be longer than what was written. Cutting it to Size leaves only saved
  // bytes, which comparing two saves byte by byte needs.
  bytes.resize(static_cast<size_t>(stream.Size()));
  return bytes;
}

// What LoadFromStream raises passes through to the caller; the test of failing streams relies on
// that.
void LoadBytes(TZRLCustomResourceCollection* ACollection, const TBytes& ABytes) {
  TBytesStream stream(ABytes);
  ACollection->LoadFromStream(&stream);
}

// Where the bytes of AText (as the stream spells names, or as UTF-16 texts) begin.
size_t Find(const TBytes& ABytes, const std::vector<uint8_t>& APattern) {
  const auto found = std::search(ABytes.begin(), ABytes.end(), APattern.begin(), APattern.end());
  // Gives the first match only, and npos when there is none, so a result used as an offset is
  // right only for a pattern the bytes hold.
  return found == ABytes.end() ? std::string::npos : static_cast<size_t>(found - ABytes.begin());
}

std::vector<uint8_t> AsciiOf(const char* AText) { return {AText, AText + std::strlen(AText)}; }

std::vector<uint8_t> Utf16Of(const char* AText) {
  std::vector<uint8_t> bytes;
  // Each character becomes its own byte and then a zero, the low byte first, so "AB" gives 41 00
  // 42 00. That holds for ASCII text only.
  for (const char* c = AText; *c; ++c) bytes.insert(bytes.end(), {static_cast<uint8_t>(*c), 0});
  return bytes;
}

TZRLResourceColor* ColorOf(TZRLCustomResourceCollection* ACollection, std::u16string_view AID) {
  // The cast is sound because the lookup is restricted to the colour class: an item of another
  // class gives null. With a class GetResource returns the resource itself, without one it returns
  // the item.
  return static_cast<TZRLResourceColor*>(ACollection->Items()->GetResource(AID, TZRLResourceColor::StaticClass()));
}

// A small day and night skin of the tests' own, made as the built-in ones are: a collection of the
// root's class saved to a stream.
TBytes SkinBytes(TAlphaColor ABackground, TAlphaColor AText) {
  TOwned<TZRLRootResourceCollectionImpl> skin = MakeOwned<TZRLRootResourceCollectionImpl>(nullptr);
  TZRLResourceCollectionItems* items = skin->Items();
  static_cast<TZRLResourceColor*>(items->Add(u"Common.Colors.Background1", TZRLResourceColor::StaticClass()))
      ->SetValue(ABackground);
  static_cast<TZRLResourceColor*>(items->Add(u"Common.Colors.Text", TZRLResourceColor::StaticClass()))
      ->SetValue(AText);
  // The alias gets no value of its own, only a link to the text colour. It makes three items in
  // each skin, the count the loading tests expect.
  items->AddRemap(u"Labels.Colors.Text", u"Common.Colors.Text", TZRLResourceColor::StaticClass());
  return SaveBytes(skin.get());
}

class ResourceCollections : public UIFixture {};

TEST_F(ResourceCollections, TheLastItemGivenAnIDOwnsItAndAnotherClassAddsAnItemThatWins) {
  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  TZRLResourceCollectionItems* items = collection->Items();
  TZRLResource* color = items->Add(u"A", TZRLResourceColor::StaticClass());
  EXPECT_EQ(items->Add(u"A", TZRLResourceColor::StaticClass()), color);  // held, of the class: the same one
  EXPECT_EQ(items->Count(), 1);

  // A second class under a held ID does not replace the first item. The index keeps one item per
  // ID and the new one takes the entry, so asking for the colour under "A" gives null although
  // item 0 still holds it.
  TZRLResource* integer = items->Add(u"A", TZRLResourceInteger::StaticClass());
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(items->GetResource(u"A")->Resource(), integer);
  EXPECT_EQ(items->GetResource(u"A", TZRLResourceColor::StaticClass()), nullptr);

  // Renaming the first item to the same ID gives it the entry back; case matters.
  items->GetItem(0)->SetID(u"B");
  // Going through "B" first makes this a real change of ID, and the latest item to be given an ID
  // takes its entry.
  items->GetItem(0)->SetID(u"A");
  EXPECT_EQ(items->GetResource(u"A")->Resource(), color);
  EXPECT_EQ(items->GetResource(u"a"), nullptr);

  // The owner of the entry goes: the other item of that ID answers for it.
  items->Delete(0);
  // The integer item has moved down to index 0, so the next Delete(0) removes that one and empties
  // the index.
  EXPECT_EQ(items->GetResource(u"A")->Resource(), integer);
  items->Delete(0);
  EXPECT_EQ(items->GetResource(u"A"), nullptr);
}

TEST_F(ResourceCollections, ResourceClassNamesAndDisplayNames) {
  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  // The qualified call reaches the base collection's Add, which takes no ID or class. The item it
  // makes has no resource yet, so its display name is the empty one even once it has an ID.
  auto* item = static_cast<TZRLResourceCollectionItem*>(collection->Items()->TCollection::Add());
  item->SetID(u"Common.Colors.Text");
  EXPECT_EQ(item->DisplayName(), u"<empty>");

  // The short name is accepted and reads back as the full class name. The display name joins the
  // short name with the description, or with the ID as long as there is no description.
  item->SetResourceClassName(u"Color");
  ASSERT_TRUE(Is<TZRLResourceColor>(item->Resource()));
  EXPECT_EQ(item->ResourceClassName(), u"TZRLResourceColor");
  EXPECT_EQ(item->DisplayName(), u"Color - Common.Colors.Text");
  item->SetDescription(u"Text");
  EXPECT_EQ(item->DisplayName(), u"Color - Text");
  item->SetResourceClassName(u"TZRLResourceFont");
  EXPECT_TRUE(Is<TZRLResourceFont>(item->Resource()));

  // The font set just above must outlive all three refusals, so a name has to be checked before
  // the held resource is given up.
  for (const char16_t* name : {u"TBitmap", u"Nothing", u"TObject"}) {
    ExpectRaises<EInvalidCast>([&] { item->SetResourceClassName(name); },
                               u"The " + UnicodeString(name) + u" is not valid resource");
    EXPECT_TRUE(Is<TZRLResourceFont>(item->Resource())) << "a refused class keeps the resource";
  }

  // No class: no resource, and nothing made from no class.
  item->SetResourceClassName(u"");
  EXPECT_EQ(item->Resource(), nullptr);
  EXPECT_EQ(item->ResourceClassName(), u"");
  EXPECT_EQ(item->DisplayName(), u"<empty>");
  // A null class does not restrict the lookup; the result is null because the item has no
  // resource.
  EXPECT_EQ(collection->Items()->GetResource(u"Common.Colors.Text", nullptr), nullptr);

  // The base class of the resources is refused as well. The one item counted afterwards is the
  // item made at the start of the test.
  ExpectRaises<EInvalidOperation>([&] { collection->Items()->Add(u"X", TZRLResource::StaticClass()); },
                                  u"The \"TZRLResource\" is unknown resource");
  EXPECT_EQ(collection->Items()->Count(), 1) << "the refused Add leaves no item";
}

TEST_F(ResourceCollections, StreamsRoundTripEveryKindOfValue) {
  // The items cover the different ways a value is stored: a colour with a name, one without, one
  // left at its default, margins, an integer, a font linked to another font, and a picture with
  // frames.
  TOwned<TZRLCustomResourceCollection> source = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  TZRLResourceCollectionItems* items = source->Items();
  auto* black = static_cast<TZRLResourceColor*>(items->Add(u"Named", TZRLResourceColor::StaticClass()));
  black->SetValue(TAlphaColor{0xFF000000});
  items->GetItem(0)->SetDescription(u"Black, by name");
  auto* orange = static_cast<TZRLResourceColor*>(items->Add(u"Hex", TZRLResourceColor::StaticClass()));
  orange->SetValue(kOrange);
  orange->SetOpacity(128);
  items->Add(u"Plain", TZRLResourceColor::StaticClass());  // nothing stored: stays default
  items->AddMargins(u"Margins", TRect(1, 2, 3, 4));
  static_cast<TZRLResourceInteger*>(items->Add(u"Integer", TZRLResourceInteger::StaticClass()))->SetValue(7);
  static_cast<TZRLResourceFont*>(items->Add(u"Default", TZRLResourceFont::StaticClass()))->SetHeight(-11);
  // Only the style and the colour are set on this font. Its height stays with the master, so the
  // -11 read after loading shows that the link was restored.
  auto* font = static_cast<TZRLResourceFont*>(items->AddRemap(u"Bold", u"Default", TZRLResourceFont::StaticClass()));
  font->SetStyle(TFontStyles{fsBold});
  font->SetColor(kOrange);
  TOwned<TZRLSkinImageSet> pictures = MakeOwned<TZRLSkinImageSet>();
  {
    const std::vector<TRGBQuad> pixels(4 * 8, TRGBQuad{10, 20, 30, 255});
    // A new set may already hold an item; that one is used if so, and one is added otherwise.
    TZRLSkinImageSetItem* picture = pictures->Count() > 0 ? pictures->Items(0) : pictures->Add(96);
    picture->LoadFromBits(pixels.data(), 4, 8);
    picture->SetFrameCount(2);
  }
  auto* texture = items->AddTexture(u"Texture", pictures.get());
  texture->SetScalable(TZRLBoolean::False);

  const TBytes bytes = SaveBytes(source.get());
  // The font's ID stands once more after its other properties.
  const std::vector<uint8_t> fontID = AsciiOf("Resource.ID");
  const size_t first = Find(bytes, fontID);
  ASSERT_NE(first, std::string::npos);
  // Searching from one byte past the first match finds the second one, since the same place cannot
  // match again.
  EXPECT_NE(Find(TBytes(bytes.begin() + static_cast<ptrdiff_t>(first + 1), bytes.end()), fontID), std::string::npos);
  // Black must be written by its name and the orange by its digits. The font has the same orange,
  // so the digits may be found in either item.
  EXPECT_NE(Find(bytes, AsciiOf("claBlack")), std::string::npos);
  EXPECT_NE(Find(bytes, AsciiOf("xFFD96300")), std::string::npos);

  TOwned<TZRLCustomResourceCollection> loaded = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  LoadBytes(loaded.get(), bytes);
  // Stops the test on a difference, because the loop reads both collections by the same index.
  ASSERT_EQ(loaded->Items()->Count(), items->Count());
  for (int32_t i = 0; i < items->Count(); ++i) {
    TZRLResourceCollectionItem* want = items->GetItem(i);
    TZRLResourceCollectionItem* got = loaded->Items()->GetItem(i);
    EXPECT_EQ(got->ID(), want->ID());
    EXPECT_EQ(got->Description(), want->Description());
    EXPECT_EQ(got->ResourceClassName(), want->ResourceClassName());
    EXPECT_EQ(got->Resource()->ID(), want->Resource()->ID()) << UTF8Encode(want->ID());
    // Pictures read back are compared by what they save, below.
    if (!Is<TZRLResourceTexture>(want->Resource())) {
      EXPECT_TRUE(got->Resource()->EqualsValues(want->Resource())) << UTF8Encode(want->ID());
    }
  }
  EXPECT_TRUE(loaded->Items()->GetResource(u"Plain")->Resource()->IsDefault());
  auto* loadedFont = static_cast<TZRLResourceFont*>(loaded->Items()->GetResource(u"Bold")->Resource());
  // The master must be the font of the loaded collection, not the one still alive in the source.
  EXPECT_EQ(loadedFont->Master(), loaded->Items()->GetResource(u"Default")->Resource());
  EXPECT_EQ(loadedFont->Height(), -11);
  EXPECT_EQ(loadedFont->Color(), kOrange);
  auto* loadedTexture = static_cast<TZRLResourceTexture*>(loaded->Items()->GetResource(u"Texture")->Resource());
  EXPECT_EQ(loadedTexture->FrameCount(), 2);
  EXPECT_EQ(loadedTexture->Scalable(), TZRLBoolean::False);
  // Saving again must give the same bytes. This covers the picture, which the loop left out, and
  // the order of the items.
  EXPECT_EQ(SaveBytes(loaded.get()), bytes);
}

TEST_F(ResourceCollections, LoadingOverItemsReplacesThemInOneUpdate) {
  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  // An item the stream does not have: its absence after loading shows that items are replaced, not
  // merged.
  collection->Items()->AddColor(u"Old", TColor(0x0000FF));
  const IRef<TCollectionListener> listener = MakeCounted<TCollectionListener>();
  collection->ListenerAdd(IRef<IZRLResourceChangeListener>(listener));

  LoadBytes(collection.get(), SkinBytes(kWhite, TAlphaColor{0xFF000000}));
  EXPECT_EQ(collection->Items()->Count(), 3);
  EXPECT_EQ(collection->Items()->GetResource(u"Old"), nullptr);
  EXPECT_EQ(ColorOf(collection.get(), u"Common.Colors.Background1")->GetValue(), kWhite);
  // The alias resolves within the collection it was moved into.
  EXPECT_EQ(ColorOf(collection.get(), u"Labels.Colors.Text")->Master(),
            ColorOf(collection.get(), u"Common.Colors.Text"));
  // One item goes and three come, yet the listener hears a single change, inside a single update
  // that is closed again.
  EXPECT_EQ(listener->Updates, 1);
  EXPECT_EQ(listener->Changes, 1);
  EXPECT_EQ(listener->ChangesOutsideUpdates, 0);
  EXPECT_EQ(listener->Depth, 0);
  // The test's reference to the listener is released before the collection goes, so the listener
  // is taken off first.
  collection->ListenerRemove(listener.get());
}

TEST_F(ResourceCollections, AStreamThatFailsLeavesTheCollectionAsItWas) {
  const TBytes good = SkinBytes(kWhite, TAlphaColor{0xFF000000});
  struct Case {
    const char* Name;
    TBytes Bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated", TBytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() * 2 / 3))});
  {
    // The tag after "Items" says what kind of value follows.
    TBytes bad = good;
    const size_t at = Find(bad, AsciiOf("Items"));
    // "Items" is five bytes long, so its tag stands at offset 5 from where the name begins.
    bad.at(at + 5) = 0xEE;
    cases.push_back({"bad tag", bad});
  }
  {
    // A text's 32-bit count stands right before its units.
    TBytes huge = good;
    const size_t at = Find(huge, Utf16Of("Common.Colors.Text"));
    // Low byte first this reads 0x7FFFFFF0, or 2147483632: still positive as a signed number, but
    // far more units than the stream holds.
    const uint8_t count[4] = {0xF0, 0xFF, 0xFF, 0x7F};
    std::memcpy(&huge.at(at - 4), count, 4);
    cases.push_back({"huge length", huge});
  }
  {
    TBytes wrongClass = good;
    const size_t at = Find(wrongClass, Utf16Of("TZRLResourceColor"));
    // Both names have 17 characters, so the stored length stays right and the stream is wrong only
    // in the class it names.
    const std::vector<uint8_t> name = Utf16Of("TZRLResourceXxxxx");
    std::copy(name.begin(), name.end(), wrongClass.begin() + static_cast<ptrdiff_t>(at));
    cases.push_back({"unknown class", wrongClass});
  }

  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  // The collection starts with the night colours while the failing streams carry the day ones, so
  // a value taken from a half-read stream would show.
  LoadBytes(collection.get(), SkinBytes(kDark, kWhite));
  TZRLResourceColor* background = ColorOf(collection.get(), u"Common.Colors.Background1");
  const IRef<TCollectionListener> listener = MakeCounted<TCollectionListener>();
  collection->ListenerAdd(IRef<IZRLResourceChangeListener>(listener));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every kind of damage must arrive as a read error, the unknown class too, although
    // SetResourceClassName called directly raises EInvalidCast.
    EXPECT_THROW(LoadBytes(collection.get(), c.Bytes), EReadError);
    EXPECT_EQ(collection->Items()->Count(), 3);
    // Comparing the pointer shows that the resource itself was kept, not replaced by another of
    // equal value.
    EXPECT_EQ(ColorOf(collection.get(), u"Common.Colors.Background1"), background);
    EXPECT_EQ(background->GetValue(), kDark);
  }
  EXPECT_EQ(listener->Changes, 0);
  collection->ListenerRemove(listener.get());
}

// Puts a root collection of the test's own in place of the program's for the length of a test, so
// lookups that end at the root find only what the test added.
class ResourceCollectionChains : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    // Made after the library's new start, so that it hears the application's changes.
    FRoot = MakeOwned<TZRLRootResourceCollectionImpl>(nullptr);
    GRoot = FRoot.get();
    // The lambda captures nothing and so reaches the root through the static GRoot, which must be
    // set before it can be called. The previous function is kept for TearDown.
    FRootBefore = TZRLRootResourceCollection::SetInstanceFunc([](bool) { return GRoot; });
  }
  void TearDown() override {
    // The order matters: the styles go while the root and their owners still exist, then the
    // former instance function returns so that nobody is handed the root about to be freed, and
    // the base fixture ends last.
    FStyles.clear();
    TZRLRootResourceCollection::SetInstanceFunc(FRootBefore);
    GRoot = nullptr;
    FRoot.Free();
    UIFixture::TearDown();
  }

  static inline TZRLCustomResourceCollection* GRoot = nullptr;
  TOwned<TZRLRootResourceCollectionImpl> FRoot;
  TZRLRootResourceCollection::TInstanceFunc FRootBefore = nullptr;
  // Declared before FStyles, so even without TearDown the styles would be destroyed before the
  // owners they were given.
  std::vector<TOwned<TNotifiedControl>> FOwners;
  std::vector<TOwned<TBackgroundStyle>> FStyles;
};

TEST_F(ResourceCollectionChains, ACollectionAsksItsMasterAndTheRootAtTheEnd) {
  FRoot->Items()->AddColor(u"OnlyRoot", TColor(0x0000FF));
  FRoot->Items()->AddColor(u"Both", TColor(0x0000FF));
  TOwned<TZRLResourceCollection> master = MakeOwned<TZRLResourceCollection>(nullptr);
  master->Items()->AddColor(u"Both", TColor(0x00FF00));
  TOwned<TZRLResourceCollection> collection = MakeOwned<TZRLResourceCollection>(nullptr);
  const TZRLResourceClass color = TZRLResourceColor::StaticClass();

  EXPECT_EQ(collection->GetResource(u"OnlyRoot", color, nullptr), ColorOf(FRoot.get(), u"OnlyRoot"));
  collection->SetMasterCollection(master.get());
  EXPECT_EQ(collection->GetResource(u"OnlyRoot", color, nullptr), ColorOf(FRoot.get(), u"OnlyRoot"));
  // Both the master and the root have this ID, with different colours; the master is asked first
  // and wins.
  EXPECT_EQ(collection->GetResource(u"Both", color, nullptr), ColorOf(master.get(), u"Both"));
  EXPECT_EQ(collection->GetResource(u"Missing", color, nullptr), nullptr);

  // A resource of the collection that links to "Both" follows the master's going.
  TZRLResource* alias = collection->Items()->AddRemap(u"Alias", u"Both", color);
  EXPECT_EQ(alias->Master(), ColorOf(master.get(), u"Both"));
  // Freeing the master must clear the collection's link to it and resolve the alias again, now to
  // the root's item of the same ID.
  master.Free();
  EXPECT_EQ(collection->MasterCollection(), nullptr);
  EXPECT_EQ(alias->Master(), ColorOf(FRoot.get(), u"Both"));
}

TEST_F(ResourceCollectionChains, TheRootLoadsTheSkinOfTheNightModeAndTellsEachStyleOnce) {
  const TBytes day = SkinBytes(kWhite, TAlphaColor{0xFF000000});
  const TBytes night = SkinBytes(kDark, kWhite);
  const TResourceEntry dayEntry{RT_RCDATA, u"ZRLDEFAULTSKIN", day.data(), day.size()};
  const TResourceEntry nightEntry{RT_RCDATA, u"ZRLDEFAULTSKIN_DARK", night.data(), night.size()};
  const TResourceEntry* entries[] = {&dayEntry, &nightEntry};
  const TResourceModule module{entries};

  // Set before loading, so the first skin is the day one whatever the mode was. LoadDefaultSkin is
  // called once; the later switches bring the other skin by themselves.
  TZRLApplication::SetNightMode(1);
  FRoot->LoadDefaultSkin(&module);
  for (int i = 0; i < 2; ++i) {
    FOwners.push_back(MakeOwned<TNotifiedControl>());
    // The style is given a plain pointer to its owner. The owner is a separate object, so the
    // pointer stays good when the vector grows.
    FStyles.push_back(MakeOwned<TBackgroundStyle>(FOwners.back().get()));
    EXPECT_EQ(FStyles.back()->Background()->GetValue(), kWhite);
  }

  TZRLApplication::SetNightMode(2);
  EXPECT_EQ(ColorOf(FRoot.get(), u"Common.Colors.Text")->GetValue(), kWhite);
  for (size_t i = 0; i < FStyles.size(); ++i) {
    EXPECT_EQ(FStyles[i]->Background()->GetValue(), kDark);
    // The switch replaces a whole skin, but each owner hears of it once; the switch back brings
    // the count to 2.
    EXPECT_EQ(FOwners[i]->Notifications, 1);
  }
  TZRLApplication::SetNightMode(1);
  for (size_t i = 0; i < FStyles.size(); ++i) {
    EXPECT_EQ(FStyles[i]->Background()->GetValue(), kWhite);
    EXPECT_EQ(FOwners[i]->Notifications, 2);
  }
}

TEST_F(ResourceCollectionChains, WithoutBuiltInSkinsTheRootIsEmpty) {
  const TResourceModule empty{};
  FRoot->Items()->AddColor(u"Stale", TColor(0));
  FRoot->LoadDefaultSkin(&empty);
  // Without a skin to load the root does not keep its old items, and a change of mode adds none.
  EXPECT_EQ(FRoot->Items()->Count(), 0);
  TZRLApplication::SetNightMode(2);
  EXPECT_EQ(FRoot->Items()->Count(), 0);
}

TEST_F(ResourceCollections, TheRootsCursorsAreTheSystemShapesAndTheProgramsOwnPictures) {
  TOwned<TApplication> application = MakeOwned<TApplication>(nullptr);
  TScreen* screen = application->Screen();
  const HCURSOR dragBefore = screen->Cursors(crDrag);
  TBytesStream png;
  EncodePNG(TDecodedImage(12, 20, TAlphaRepresentation::Straight, u"image/png"), &png);
  // A cursor file: its directory, one entry (hot spot 3, 4) and the PNG after them.
  const auto pngSize = static_cast<uint32_t>(png.Size());
  TBytes bytes = {0, 0, 2, 0, 1, 0, 12, 20, 0, 0, 3, 0, 4, 0};
  // The 14 bytes above and these two 32-bit numbers make 22, which is where the PNG begins. Each
  // number is written low byte first, so 22 becomes 16 00 00 00.
  for (uint32_t value : {pngSize, 22u})
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  // Only the first pngSize bytes are taken, as the stream's buffer may be longer than the picture.
  bytes.insert(bytes.end(), png.Bytes().begin(), png.Bytes().begin() + pngSize);
  const TResourceEntry remove{u"CURSOR", u"CR_REMOVE", bytes.data(), bytes.size()};
  const TResourceEntry* entries[] = {&remove};
  const TResourceModule module{entries};

  TZRLRootResourceCollectionImpl::InstallCursors(&module);
  EXPECT_EQ(screen->Cursors(-14), LoadCursor(IDC_SIZEWE));
  EXPECT_EQ(screen->Cursors(-15), LoadCursor(IDC_SIZENS));
  EXPECT_EQ(screen->Cursors(-13), LoadCursor(IDC_NO));
  // Stops the test if the module's cursor was not installed, since the next checks read through
  // this handle.
  ASSERT_NE(screen->Cursors(-25), nullptr);
  EXPECT_TRUE(screen->Cursors(-25)->Shape.empty());
  EXPECT_EQ(screen->Cursors(-25)->Width, 12);
  EXPECT_EQ(screen->Cursors(-25)->Height, 20);
  EXPECT_EQ(screen->Cursors(-25)->HotSpot, TPoint(3, 4));
  EXPECT_EQ(screen->Cursors(crDrag), dragBefore) << "a cursor the module lacks keeps its entry";
}

TEST_F(ResourceCollections, EnumerationsAndTheColorSchemaWalk) {
  TOwned<TZRLCustomResourceCollection> collection = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  // Added out of order and in mixed case. The list must come back as 1, 2, 10, where plain text
  // order would put "Item10" before "Item2" and the lower-case name last.
  for (const char16_t* id : {u"Item10", u"Item2", u"item1"}) collection->Items()->AddColor(id, TColor(0));
  // The margins have a matching name but another class, so the enumeration lists three of the four
  // items.
  collection->Items()->AddMargins(u"Item3", TRect());
  TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
  collection->EnumResources(TZRLResourceColor::StaticClass(), list.get());
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->GetString(0), u"item1");
  EXPECT_EQ(list->GetString(1), u"Item2");
  EXPECT_EQ(list->GetString(2), u"Item10");
  EXPECT_EQ(list->GetObject(2), collection->Items()->GetResource(u"Item10", nullptr));

  // The schema reaches colours held directly and inside other objects, and collections are skipped.
  const TZRLColorSchema schema = TZRLColorSchema::Create(40, 80);
  TOwned<TSchemaHolder> holder = MakeOwned<TSchemaHolder>();
  holder->FInner = MakeOwned<TSchemaHolder>();
  // Published like the other two properties, so the walk meets the collection and has to pass it
  // by; its colours keep their own schema.
  holder->FCollection = collection.get();
  zrApplyColorSchema(holder.get(), schema);
  EXPECT_EQ(holder->Color()->ColorSchema(), schema);
  EXPECT_EQ(holder->Inner()->Color()->ColorSchema(), schema);
  EXPECT_NE(ColorOf(collection.get(), u"Item2")->ColorSchema(), schema);
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TCollectionListener, IZRLResourceChangeListener, IZRLUpdateLock)
ZRL_IMPLEMENT_CLASS(TNotifiedControl, IZRLResourceChangeListener)
ZRL_IMPLEMENT_CLASS(TBackgroundStyle)
ZRL_IMPLEMENT_CLASS(TSchemaHolder)

void TSchemaHolder::PublishProperties(TClassPublisher<TSchemaHolder>& P) {
  // The walk finds colours through these published properties. Inner leads it into the next
  // holder, whose own Inner is null, so it must also cope with an empty property.
  P.Property(u"Color", &TSchemaHolder::Color);
  P.Property(u"Inner", &TSchemaHolder::Inner);
  P.Property(u"Collection", &TSchemaHolder::Collection);
}
