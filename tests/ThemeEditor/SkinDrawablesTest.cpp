// Colour and texture drawables: their stored attributes, stream, texts and colour matrix.

#include <gtest/gtest.h>

#include <cstring>

#include "ActivePalette.h"
#include "AttributesText.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
TOwned<TZRLXMLNode> NewXmlNode() { return MakeOwned<TZRLXMLNode>(nullptr); }

// Only the place is set, so every other attribute keeps its default. Tests that check defaults
// rely on this.
TOwned<TKVXTexture> TextureOf(const TRect& APlace) {
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(nullptr);
  texture->Place()->SetValue(APlace);
  return texture;
}

// Gives the place, margins, both modes, tint and opacity a value other than the default, so a
// save, load or clone that loses one of them makes Equals fail. A new stored attribute should get
// a non-default value here too, or the round-trip tests will not notice when it is dropped.
TOwned<TKVXTexture> FullTexture() {
  TOwned<TKVXTexture> texture = TextureOf(TRect(1, 2, 3, 4));
  texture->SizingMargins()->SetValue(TRect(5, 6, 7, 8));
  texture->SetSizingMode(TKVXTextureSizingMode::TiledAreasV);
  texture->SetStretchMode(isCenter);
  texture->SetTintColorRef(u"accent");
  texture->SetOpacity(128);
  return texture;
}

// The node loaded from attributes given as "name", "value" pairs.
TOwned<TZRLXMLNode> NodeWith(std::initializer_list<std::pair<const char*, const char16_t*>> AAttributes) {
  TOwned<TZRLXMLNode> node = NewXmlNode();
  for (const auto& [name, value] : AAttributes) node->Attributes()->Add(name, value);
  return node;
}
}  // namespace

TEST(SkinTexture, SaveWritesOnlyWhatDiffersFromTheDefaults) {
  struct TCase {
    const char* Label;
    void (*Change)(TKVXTexture*);
    std::u16string_view Attributes;
  };
  // Each case changes one attribute of a texture placed at 1 2 3 4. The prefix alone names the
  // place, and the others append to it, as in "p_opacity". Modes are written as ordinals, so
  // TiledAreasH and isTile both read 1, and a tint reference is written with "@" before its name.
  const TCase cases[] = {
      {"defaults", [](TKVXTexture*) {}, u"p=1 2 3 4;"},
      {"opacity", [](TKVXTexture* T) { T->SetOpacity(128); }, u"p=1 2 3 4;p_opacity=128;"},
      {"margins", [](TKVXTexture* T) { T->SizingMargins()->SetValue(TRect(0, 0, 0, 2)); },
       u"p=1 2 3 4;p_sizing_margins=0 0 0 2;"},
      {"sizing", [](TKVXTexture* T) { T->SetSizingMode(TKVXTextureSizingMode::TiledAreasH); },
       u"p=1 2 3 4;p_sizing_mode=1;"},
      {"stretch", [](TKVXTexture* T) { T->SetStretchMode(isTile); }, u"p=1 2 3 4;p_stretch_mode=1;"},
      {"tint", [](TKVXTexture* T) { T->SetTintColorRef(u"accent"); }, u"p=1 2 3 4;p_tint=@accent;"},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXTexture> texture = TextureOf(TRect(1, 2, 3, 4));
    c.Change(texture.get());
    TOwned<TZRLXMLNode> node = NewXmlNode();
    texture->Save(node.get(), "p", true);
    EXPECT_EQ(AttributesText(node.get()), c.Attributes) << c.Label;
  }

  TOwned<TZRLXMLNode> node = NewXmlNode();
  // With true as the last argument a texture holding nothing but defaults writes no attribute at
  // all, not even its place. The node is therefore still empty for the next call.
  MakeOwned<TKVXTexture>(nullptr)->Save(node.get(), "p", true);
  EXPECT_EQ(AttributesText(node.get()), u"");
  // With false the place is written even when it is zero, while the other defaults are still left
  // out.
  MakeOwned<TKVXTexture>(nullptr)->Save(node.get(), "p", false);
  EXPECT_EQ(AttributesText(node.get()), u"p=0 0 0 0;");
}

TEST(SkinTexture, LoadReadsTheAttributesAndTheirDefaults) {
  TOwned<TKVXTexture> texture = FullTexture();
  TOwned<TZRLXMLNode> node = NewXmlNode();
  texture->Save(node.get(), "p", true);
  TOwned<TKVXTexture> loaded = MakeOwned<TKVXTexture>(nullptr);
  loaded->Load(node.get(), "p");
  EXPECT_TRUE(loaded->Equals(texture.get()));

  // Absent attributes give the defaults.
  loaded->Load(node.get(), "q");
  // The texture held the full set of values from the load before, so equality with a new one shows
  // that Load resets what it does not find instead of keeping it.
  EXPECT_TRUE(loaded->Equals(MakeOwned<TKVXTexture>(nullptr).get()));

  // The opacity is stored as a byte; modes the types do not have read as the defaults.
  TOwned<TZRLXMLNode> odd = NodeWith({{"p", u"1 2 3 4"},
                                      {"p_opacity", u"300"},
                                      {"p_sizing_mode", u"7"},
                                      {"p_stretch_mode", u"-1"},
                                      {"p_tint", u"@"}});
  loaded->Load(odd.get(), "p");
  // Only the low eight bits of 300 remain: 300 - 256 = 44.
  EXPECT_EQ(loaded->Opacity(), 44);
  EXPECT_EQ(loaded->SizingMode(), TKVXTextureSizingMode::Margins);
  EXPECT_EQ(loaded->StretchMode(), isStretch);
  // A lone "@" marks a reference with nothing after it, which reads as an empty name, the same as
  // no tint.
  EXPECT_EQ(loaded->TintColorRef(), u"");
  // The published property gives the mode's name, so this also shows that the stored 7 was
  // replaced and not merely hidden by the getter.
  EXPECT_EQ(GetEnumProp(loaded.get(), GetPropInfo(loaded.get(), u"SizingMode")), u"Margins");
}

TEST(SkinDrawable, Texts) {
  // The tint follows " @ " and the opacity is added after a dot as a whole percentage: 128 / 255
  // is 50.2 %, shown as 50. At the full opacity of 255 no percentage appears, as the next check
  // shows.
  EXPECT_EQ(FullTexture()->ToString(), u"TKVXTexture 1,2,3,4 @ accent.50%");
  EXPECT_EQ(TextureOf(TRect(1, 2, 3, 4))->ToString(), u"TKVXTexture 1,2,3,4");
  TOwned<TKVXTexture> faded = TextureOf(TRect(0, 0, 8, 8));
  faded->SetOpacity(64);
  // Without a tint the percentage follows the place directly: 64 / 255 is about 25.1 %, shown as
  // 25.
  EXPECT_EQ(faded->ToString(), u"TKVXTexture 0,0,8,8.25%");

  // A literal colour is shown as eight hexadecimal digits with alpha first: 255, 16, 32, 48
  // becomes FF102030.
  EXPECT_EQ(MakeOwned<TKVXColor>(nullptr, TAlphaColorHelper::FromARGB(255, 16, 32, 48))->ToString(),
            u"TKVXColor - FF102030");
  TOwned<TKVXColor> reference = MakeOwned<TKVXColor>(nullptr, u"Accent");
  // The opacity belongs to the colour's value object, not to the drawable, and a reference keeps
  // it beside the name as a separate factor.
  reference->Value()->SetOpacity(128);
  EXPECT_EQ(reference->ToString(), u"TKVXColor - Accent.50%");
}

TEST(SkinDrawable, SizesAndEmptiness) {
  EXPECT_EQ(MakeOwned<TKVXColor>(nullptr, u"accent")->MeasureSize(), TSize(0, 0));
  // The size comes from the place alone: 30 - 10 wide and 60 - 20 high. A colour has no extent of
  // its own and measures 0 by 0.
  EXPECT_EQ(TextureOf(TRect(10, 20, 30, 60))->MeasureSize(), TSize(20, 40));
  EXPECT_TRUE(MakeOwned<TKVXColor>(nullptr)->IsEmpty());
  EXPECT_FALSE(MakeOwned<TKVXColor>(nullptr, u"accent")->IsEmpty());
  EXPECT_TRUE(MakeOwned<TKVXTexture>(nullptr)->IsEmpty());
}

TEST(SkinDrawable, StreamRoundTrip) {
  TOwned<TKVXTexture> texture = FullTexture();
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  texture->SaveToStream(stream.get());
  // Must stop the test when it fails, because the comparison below reads four bytes from the
  // stream's memory.
  ASSERT_GE(stream->Size(), 4);
  EXPECT_EQ(std::memcmp(stream->Memory(), "SXML", 4), 0);

  // The one element is "d" with the prefix "v".
  stream->SetPosition(0);
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  // Reading the stream as a plain document checks the stored element itself, which a save followed
  // by a load could not do if both sides used the same wrong name.
  document->LoadFromStream(stream.get());
  ASSERT_EQ(document->Count(), 1);
  EXPECT_EQ(document->Nodes(0)->NodeName(), "d");
  EXPECT_EQ(document->Nodes(0)->Attributes()->GetValue("v"), u"1 2 3 4");

  // The document has read the stream to some later position, so it must be rewound before the
  // drawable reads it.
  stream->SetPosition(0);
  TOwned<TKVXTexture> loaded = MakeOwned<TKVXTexture>(nullptr);
  loaded->LoadFromStream(stream.get());
  EXPECT_TRUE(loaded->Equals(texture.get()));

  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(nullptr, u"accent");
  color->Value()->SetOpacity(10);
  // Empties the stream for reuse, so the colour is the only thing in it and nothing of the texture
  // is left to be read.
  stream->Clear();
  color->SaveToStream(stream.get());
  stream->SetPosition(0);
  TOwned<TKVXColor> loadedColor = MakeOwned<TKVXColor>(nullptr);
  loadedColor->LoadFromStream(stream.get());
  EXPECT_TRUE(loadedColor->Equals(color.get()));
}

TEST(SkinDrawable, AStreamWithoutAnElementLeavesTheDrawableAsItIs) {
  // The three texts are an empty stream, a declaration alone and a comment followed by spaces.
  // None has an element to load from, and none may raise an error.
  for (const char* text : {"", "<?xml version=\"1.0\"?>", "<!-- nothing -->  "}) {
    TOwned<TKVXTexture> texture = FullTexture();
    int32_t changes = 0;
    // Attached after FullTexture has used the setters, so the count covers only what the load
    // does.
    texture->SetOnChange(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
    TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    stream->Write(text, static_cast<int32_t>(std::strlen(text)));
    stream->SetPosition(0);
    texture->LoadFromStream(stream.get());
    EXPECT_TRUE(texture->Equals(FullTexture().get())) << text;
    // Equal attributes alone would not rule out a reset followed by a restore; a count of zero
    // shows that no change was reported either.
    EXPECT_EQ(changes, 0) << text;
  }
  // A text document serves as well as the binary one.
  const char text[] = "<x v=\"0 0 16 16\" v_stretch_mode=\"1\"/>";
  TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
  // The array's size includes the terminating zero, which is not part of the document.
  stream->Write(text, static_cast<int32_t>(sizeof(text) - 1));
  stream->SetPosition(0);
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(nullptr);
  // The element is called "x" here while saving writes "d": the name is not checked, only the
  // attributes with the prefix "v" count.
  texture->LoadFromStream(stream.get());
  EXPECT_EQ(texture->Place()->Value(), TRect(0, 0, 16, 16));
  EXPECT_EQ(texture->StretchMode(), isTile);
}

TEST(SkinTexture, ColorMatrix) {
  TActivePaletteScope palette;
  // The four numbers are alpha, red, green and blue, as the matrix cells below show. The entry is
  // "Accent" and the tint asks for "accent", so the palette lookup ignores case, although Equals
  // on textures does not.
  palette->Put(u"Accent", u"204 255 0 51");
  // Turns a byte into a matrix factor between 0 and 1, for example 51 / 255 = 0.2. The matrices
  // are compared exactly, so the expected cells need the same float division as the real ones.
  const auto k = [](int32_t AValue) { return static_cast<float>(AValue) / 255; };

  TOwned<TKVXTexture> texture = TextureOf(TRect(0, 0, 4, 4));
  EXPECT_EQ(texture->ColorMatrix(), nullptr);  // drawn unchanged

  texture->SetOpacity(51);
  ASSERT_NE(texture->ColorMatrix(), nullptr);
  TKVXColorMatrix expected{};
  // Opacity alone is an identity matrix with only the alpha factor lowered, so the colours pass
  // through unchanged.
  for (size_t i = 0; i < 5; ++i) expected[i][i] = 1;
  expected[3][3] = k(51);
  EXPECT_EQ(*texture->ColorMatrix(), expected);

  // A tint gives every pixel its colour and keeps the pixel's alpha, scaled by the opacity.
  texture->SetTintColorRef(u"accent");
  // Starting from zeros removes the pixel's own red, green and blue. Row 4 is the constant part
  // added to every pixel and supplies the tint's colour, while [3][3] still passes on the pixel's
  // alpha. The palette colour's own alpha, 204, appears in [4][4] and is not multiplied into
  // [3][3].
  expected = {};
  expected[3][3] = k(51);
  expected[4][0] = k(255);
  expected[4][1] = 0;
  expected[4][2] = k(51);
  expected[4][4] = k(204);
  ASSERT_NE(texture->ColorMatrix(), nullptr);
  EXPECT_EQ(*texture->ColorMatrix(), expected);

  // A tint naming no colour is no tint.
  texture->SetOpacity(255);
  // The opacity had to go back to 255 first, as a lower one needs a matrix even without a tint.
  texture->SetTintColorRef(u"missing");
  EXPECT_EQ(texture->ColorMatrix(), nullptr);
  // The palette colour may change; rebuilding picks it up.
  palette->Put(u"missing", u"255 1 2 3");
  // The texture kept the name "missing" although it had resolved to nothing, so once the palette
  // has an entry the rebuild finds it.
  texture->UpdateColorMatrix();
  ASSERT_NE(texture->ColorMatrix(), nullptr);
  EXPECT_FLOAT_EQ((*texture->ColorMatrix())[3][3], 1.0f);
  EXPECT_FLOAT_EQ((*texture->ColorMatrix())[4][2], k(3));
}

TEST(SkinTexture, SettersReportRealChangesOnly) {
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(nullptr);
  int32_t changes = 0;
  texture->SetOnChange(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
  texture->SetOpacity(255);
  texture->SetSizingMode(TKVXTextureSizingMode::Margins);
  texture->SetStretchMode(isStretch);
  texture->SetTintColorRef(u"");
  texture->Place()->SetValue(TRect());
  // Each setter above was given the value a new texture already has, so none of them may call the
  // handler.
  EXPECT_EQ(changes, 0);
  texture->SetOpacity(1);
  texture->SetSizingMode(TKVXTextureSizingMode::TiledAreasH);
  texture->SetStretchMode(isTile);
  texture->SetTintColorRef(u"a");
  texture->Place()->SetValue(TRect(1, 1, 2, 2));
  texture->SizingMargins()->SetLeft(1);
  // One notification for each of the six calls. Two of them go through the place and margins
  // objects, which must pass their changes on to the texture; for the margins, changing a single
  // side is enough.
  EXPECT_EQ(changes, 6);

  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(nullptr);
  changes = 0;
  color->SetOnChange(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
  // The change is made on the value object, and the colour that holds it has to report it.
  color->Value()->SetOpacity(3);
  EXPECT_EQ(changes, 1);
}

TEST(SkinDrawable, CloneAssignAndEquals) {
  TOwned<TKVXTexture> texture = FullTexture();
  TOwned<TKVXTexture> clone = As<TKVXTexture>(texture->Clone());
  EXPECT_TRUE(clone->Equals(texture.get()));
  clone->SetTintColorRef(u"Accent");  // names compare exactly
  EXPECT_FALSE(clone->Equals(texture.get()));

  TOwned<TKVXColor> color = MakeOwned<TKVXColor>(nullptr, u"accent");
  TOwned<TKVXColor> colorClone = As<TKVXColor>(color->Clone());
  EXPECT_TRUE(colorClone->Equals(color.get()));
  // Drawables of different classes compare as unequal and raise nothing, unlike Assign below.
  EXPECT_FALSE(color->Equals(texture.get()));

  // The message names the source class first and the target second, so the two directions give
  // different texts.
  ExpectRaises<EConvertError>([&] { texture->Assign(color.get()); }, u"Cannot assign a TKVXColor to a TKVXTexture");
  ExpectRaises<EConvertError>([&] { color->Assign(texture.get()); }, u"Cannot assign a TKVXTexture to a TKVXColor");
}

TEST(SkinDrawable, MadeByClassNameAndPublished) {
  // The class is found by its registered name and only the base type is known here, as when a
  // drawable's class is read from data. The cast gives the null skin the pointer type the
  // constructor is called with.
  TOwned<TKVXDrawable> drawable(CreateObject<TKVXDrawable>(FindClass(u"TKVXTexture"), static_cast<TKVXSkin*>(nullptr)));
  ASSERT_TRUE(Is<TKVXTexture>(drawable.get()));

  // Through the published properties a mode is set by its name, whereas the stored attributes hold
  // its ordinal.
  SetPropValue(drawable.get(), u"SizingMode", Variant(UnicodeString(u"TiledAreasV")));
  SetPropValue(drawable.get(), u"StretchMode", Variant(UnicodeString(u"isTile")));
  SetPropValue(drawable.get(), u"TintColorRef", Variant(UnicodeString(u"accent")));
  SetPropValue(drawable.get(), u"Opacity", Variant(int32_t{7}));
  // The texture that supplies the place is a temporary and is gone after this statement. The check
  // of the place further down therefore also shows that the values were copied and the object was
  // not taken over.
  SetObjectProp(drawable.get(), GetPropInfo(drawable.get(), u"Place"), TextureOf(TRect(1, 2, 3, 4))->Place());
  auto* texture = As<TKVXTexture>(drawable.get());
  EXPECT_EQ(texture->SizingMode(), TKVXTextureSizingMode::TiledAreasV);
  EXPECT_EQ(GetPropValue(texture, u"StretchMode").AsString(), u"isTile");
  EXPECT_EQ(texture->TintColorRef(), u"accent");
  EXPECT_EQ(texture->Opacity(), 7);
  EXPECT_EQ(texture->Place()->Value(), TRect(1, 2, 3, 4));

  TOwned<TKVXColor> color(CreateObject<TKVXColor>(FindClass(u"TKVXColor"), static_cast<TKVXSkin*>(nullptr)));
  // The same rule holds for a colour's value: the source drawable dies at the end of the line, yet
  // "x" can still be read from the target.
  SetObjectProp(color.get(), GetPropInfo(color.get(), u"Value"), MakeOwned<TKVXColor>(nullptr, u"x")->Value());
  EXPECT_EQ(color->Value()->Value().AsString(), u"x");
}
