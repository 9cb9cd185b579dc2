// Skin colours, the palette and the text forms of the skin files.

#include <gtest/gtest.h>

#include "ActivePalette.h"
#include "AttributesText.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
// Plain integers let the expectations compare colours by their exact bits, alpha included.
uint32_t Bits(TAlphaColor AColor) { return static_cast<uint32_t>(AColor); }
uint32_t ARGB(uint8_t A, uint8_t R, uint8_t G, uint8_t B) { return Bits(TAlphaColorHelper::FromARGB(A, R, G, B)); }

TOwned<TZRLXMLNode> NewNode() { return MakeOwned<TZRLXMLNode>(nullptr); }

// The text goes through the skin parser, so "@name" gives a reference and four numbers give a
// fixed colour. No change event is attached, which keeps these colours out of the event counts in
// the tests.
TOwned<TKVXSkinColor> ColorOf(std::u16string_view AStored, int32_t AOpacity = 255) {
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  color->SetValue(SkinStrToColorValue(AStored));
  color->SetOpacity(AOpacity);
  return color;
}
}  // namespace

TEST(SkinTextForms, ColorsReadEachNumberToItsLowByte) {
  struct TCase {
    std::u16string_view Text;
    uint32_t Color;
  };
  // 300 is 256 + 44, so 44 remains; -1 has all its bits set, so its low byte is 255. A piece that
  // is no number counts as 0, and so do missing ones at the end: "7" is alpha 7 with no red, green
  // or blue.
  const TCase cases[] = {
      {u"255 16 32 48", ARGB(255, 16, 32, 48)},
      {u"300 0 0 0", ARGB(44, 0, 0, 0)},
      {u"-1 0 0 0", ARGB(255, 0, 0, 0)},
      {u"1  2 3", ARGB(1, 0, 2, 3)},  // two blanks give a 0 between them
      {u"x 1 2 3", ARGB(0, 1, 2, 3)},
      {u"7", ARGB(7, 0, 0, 0)},
      {u"", 0},
      {u"99999999999 1 1 1", ARGB(0, 1, 1, 1)},  // no 32-bit integer
  };
  for (const TCase& c : cases) EXPECT_EQ(Bits(SkinStrToColor(c.Text)), c.Color) << UTF8Encode(c.Text);
  EXPECT_EQ(SkinColorToStr(SkinStrToColor(u"255 16 32 48")), u"255 16 32 48");
}

TEST(SkinTextForms, RectanglesAndSizes) {
  EXPECT_EQ(SkinStrToRect(u"1 2 3 4"), TRect(1, 2, 3, 4));
  // Missing numbers become 0 here as they do for colours, but negative ones keep their sign
  // instead of being cut to a byte.
  EXPECT_EQ(SkinStrToRect(u"-5 7"), TRect(-5, 7, 0, 0));
  EXPECT_EQ(SkinRectToStr(TRect(-1, 2, 30, 40)), u"-1 2 30 40");
  EXPECT_EQ(SkinStrToSize(u"10 20"), TSize(10, 20));
  EXPECT_EQ(SkinStrToSize(u"10"), TSize(10, 0));
  EXPECT_EQ(SkinSizeToStr(TSize(48, -3)), u"48 -3");
}

TEST(SkinTextForms, AnAtSignMakesAReference) {
  EXPECT_EQ(SkinStrToColorValue(u"@accent").AsString(), u"accent");
  // With no name after it, the at sign still gives a string rather than a colour number.
  EXPECT_TRUE(SkinStrToColorValue(u"@").IsStr());
  const Variant fixed = SkinStrToColorValue(u"1 2 3 4");
  // An unsigned 32-bit type holds alphas of 128 and above without turning the value negative.
  EXPECT_EQ(fixed.VarType(), varLongWord);
  EXPECT_EQ(fixed.AsCardinal(), ARGB(1, 2, 3, 4));
}

TEST(SkinColor, ValueAndOpacitySetters) {
  int32_t changes = 0;
  // The counter is declared before the colour, so it outlives the event that captures it by
  // reference.
  TOwned<TKVXSkinColor> color =
      MakeOwned<TKVXSkinColor>(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
  EXPECT_TRUE(color->IsNull());
  EXPECT_EQ(color->Value().VarType(), varInteger);  // Null reads as 0
  EXPECT_EQ(color->Value().AsInteger(), 0);
  EXPECT_EQ(color->Opacity(), 255);

  color->SetValue(Variant(UnicodeString(u"accent")));
  EXPECT_TRUE(color->ValueIsReference());
  color->SetValue(Variant(UnicodeString(u"accent")));  // the same value fires too
  EXPECT_EQ(changes, 2);
  // A signed number is kept by its bits: -1 reads back as 0xFFFFFFFF, opaque white.
  color->SetValue(Variant(int32_t{-1}));
  EXPECT_FALSE(color->ValueIsReference());
  EXPECT_EQ(color->Value().AsCardinal(), 0xFFFFFFFFu);
  // A default-built variant clears the colour, and the reference state goes with it.
  color->SetValue(Variant());
  EXPECT_TRUE(color->IsNull());
  EXPECT_FALSE(color->ValueIsReference());

  changes = 0;
  struct TCase {
    int32_t Set, Stored;
  };
  // The order matters for the count below, since each step starts from the opacity the one before
  // left, and the first starts from 255. Unlike SetValue, SetOpacity fires only when the clamped
  // number differs from the stored one.
  for (const TCase& c : {TCase{300, 255}, TCase{254, 254}, TCase{-5, 0}, TCase{0, 0}, TCase{128, 128}}) {
    color->SetOpacity(c.Set);
    EXPECT_EQ(color->Opacity(), c.Stored) << c.Set;
  }
  EXPECT_EQ(changes, 3);  // 254, 0 and 128 changed it; 300 met 255 and the second 0 met 0
}

TEST(SkinColor, ReferencesResolveThroughTheActivePalette) {
  // The reference is made before any palette exists and is used again once one is active, so the
  // name has to be looked up at each AsColor call, not when the value is set.
  TOwned<TKVXSkinColor> reference = ColorOf(u"@accent");
  EXPECT_EQ(Bits(reference->AsColor()), 0u);  // no palette is active
  {
    TActivePaletteScope palette;
    palette->Put(u"Accent", u"255 16 32 48");
    EXPECT_EQ(Bits(reference->AsColor()), ARGB(255, 16, 32, 48));  // names ignore case in a skin
    // The opacity of a reference sets how much of the found colour's alpha remains: 255 at opacity
    // 128 gives 128. Red, green and blue stay as they are.
    reference->SetOpacity(128);
    EXPECT_EQ(Bits(reference->AsColor()), ARGB(128, 16, 32, 48));
    EXPECT_EQ(Bits(ColorOf(u"@missing")->AsColor()), 0u);
  }
  // A fixed colour keeps its own alpha whatever its opacity.
  EXPECT_EQ(Bits(ColorOf(u"200 1 2 3", 128)->AsColor()), ARGB(200, 1, 2, 3));
}

TEST(SkinColor, SaveWritesTheOpacityOfAReferenceOnly) {
  struct TCase {
    std::u16string_view Stored;  // "" for Null
    int32_t Opacity;
    bool CheckForDefaults;
    std::u16string_view Attributes;
  };
  // With CheckForDefaults a value that comes to nothing (Null, a bare "@" or four zeros) writes no
  // attribute at all; without it, it is written as "0 0 0 0". The opacity has an attribute of its
  // own, left out at 255. A bare "@" still counts as a reference, so its opacity of 100 is written
  // in the last case.
  const TCase cases[] = {
      {u"@accent", 128, true, u"c=@accent;c_opacity=128;"},
      {u"@accent", 255, true, u"c=@accent;"},
      {u"255 1 2 3", 128, true, u"c=255 1 2 3;"},
      {u"", 255, true, u""},
      {u"@", 255, true, u""},
      {u"0 0 0 0", 255, true, u""},
      {u"", 255, false, u"c=0 0 0 0;"},
      {u"@", 100, false, u"c=0 0 0 0;c_opacity=100;"},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkinColor> color = ColorOf(c.Stored, c.Opacity);
    // ColorOf runs even an empty text through the parser, so Null is set directly instead of
    // relying on what the parser makes of it.
    if (c.Stored.empty()) color->SetValue(Variant::Null());
    TOwned<TZRLXMLNode> node = NewNode();
    color->Save(node.get(), "c", c.CheckForDefaults);
    EXPECT_EQ(AttributesText(node.get()), c.Attributes) << UTF8Encode(c.Stored) << " " << c.Opacity;
  }
}

TEST(SkinColor, LoadReadsWhatSaveWrote) {
  TOwned<TZRLXMLNode> node = NewNode();
  ColorOf(u"@accent", 128)->Save(node.get(), "c", true);
  // Starting from another value and opacity shows that Load replaces both.
  TOwned<TKVXSkinColor> loaded = ColorOf(u"1 1 1 1");
  loaded->Load(node.get(), "c");
  EXPECT_TRUE(loaded->Equals(ColorOf(u"@accent", 128).get()));

  loaded->Load(node.get(), "other");  // absent: Null at full opacity
  EXPECT_TRUE(loaded->IsNull());
  EXPECT_EQ(loaded->Opacity(), 255);
}

TEST(SkinColor, TextsAndEquality) {
  // 128 of 255 is 50.2 percent, shown as 50. The name keeps the case it was stored with.
  EXPECT_EQ(ColorOf(u"@Accent", 128)->ToString(), u"Accent.50%");
  EXPECT_EQ(ColorOf(u"@Accent")->ToString(), u"Accent");
  // A fixed colour is shown as hexadecimal with alpha first: 255 16 32 48 gives FF 10 20 30. Its
  // opacity of 128 is not shown, as it has no effect.
  EXPECT_EQ(ColorOf(u"255 16 32 48", 128)->ToString(), u"FF102030");
  EXPECT_EQ(MakeOwned<TKVXSkinColor>()->ToString(), u"None");

  EXPECT_TRUE(ColorOf(u"@a")->Equals(ColorOf(u"@a").get()));
  // Equality compares names exactly, although looking them up in a skin's palette ignores case.
  EXPECT_FALSE(ColorOf(u"@a")->Equals(ColorOf(u"@A").get()));
  EXPECT_FALSE(ColorOf(u"@a")->Equals(ColorOf(u"@a", 128).get()));
  // A name that reads like a number is still no colour.
  TOwned<TKVXSkinColor> named = MakeOwned<TKVXSkinColor>();
  named->SetValue(Variant(UnicodeString(u"5")));
  TOwned<TKVXSkinColor> fixed = MakeOwned<TKVXSkinColor>();
  fixed->SetValue(Variant(uint32_t{5}));
  EXPECT_FALSE(named->Equals(fixed.get()));
}

TEST(SkinColor, AssignCopiesWithOneChangeAndCloneHasNoEvent) {
  int32_t changes = 0;
  TOwned<TKVXSkinColor> color =
      MakeOwned<TKVXSkinColor>(TNotifyEvent::FromCallable([&changes](TObject*) { ++changes; }));
  // Both the value and the opacity differ here, from Null at 255 to a reference at 100, so calling
  // the two setters with the event live would count 2.
  color->Assign(ColorOf(u"@accent", 100).get());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(color->Equals(ColorOf(u"@accent", 100).get()));
  TOwned<TZRLRect> other = MakeOwned<TZRLRect>(TNotifyEvent{});
  color->Assign(other.get());  // not a colour: ignored
  EXPECT_EQ(changes, 1);

  TOwned<TKVXSkinColor> clone(color->Clone());
  EXPECT_TRUE(clone->Equals(color.get()));
  // A clone that kept the event would report its own edits to the listener of the original.
  EXPECT_FALSE(clone->OnChange().Assigned());
}

TEST(SkinColor, PublishesOpacityAndValue) {
  EXPECT_EQ(FindClass(u"TKVXSkinColor"), TKVXSkinColor::StaticClass());
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  EXPECT_EQ(GetPropValue(color.get(), u"Opacity").AsInteger(), 255);
  // The at sign belongs to the stored text only. A string given as the property value is already
  // the bare name.
  SetPropValue(color.get(), u"Value", Variant(UnicodeString(u"accent")));
  EXPECT_TRUE(color->ValueIsReference());
  EXPECT_EQ(GetPropValue(color.get(), u"Value").AsString(), u"accent");
  // Writing by name goes through the same clamp as the setter: 1000 becomes 255, which is also the
  // declared default.
  SetPropValue(color.get(), u"Opacity", Variant(int32_t{1000}));
  EXPECT_EQ(color->Opacity(), 255);
  EXPECT_TRUE(IsDefaultPropValue(color.get(), GetPropInfo(color.get(), u"Opacity")));
}

TEST(SkinColorPalette, CyclesResolveToZero) {
  TActivePaletteScope palette;
  // The different case makes sure the cycle is found under the same rule that finds names.
  palette->Put(u"self", u"@SELF");
  palette->Put(u"a", u"@b");
  palette->Put(u"b", u"@a", 128);
  palette->Put(u"c", u"@d", 128);
  palette->Put(u"d", u"@fixed");
  palette->Put(u"fixed", u"255 10 20 30");
  // The second argument is the answer for a name the palette lacks. A cycle gives 0 instead of 7,
  // so a name that exists but leads nowhere can be told from an absent one.
  EXPECT_EQ(Bits(palette->GetColor(u"self", TAlphaColor{7})), 0u);
  EXPECT_EQ(Bits(palette->GetColor(u"a", TAlphaColor{7})), 0u);
  EXPECT_EQ(Bits(palette->GetColor(u"b", TAlphaColor{7})), 0u);
  // The chain runs from c through d to fixed. The opacity of 128 on c is applied to the alpha of
  // 255 found at its end.
  EXPECT_EQ(Bits(palette->GetColor(u"c", TAlphaColor{7})), ARGB(128, 10, 20, 30));
  EXPECT_EQ(Bits(palette->GetColor(u"nothing", TAlphaColor{7})), 7u);
  // Resolving again after a cycle starts afresh.
  EXPECT_EQ(Bits(palette->GetColor(u"fixed", TAlphaColor{7})), ARGB(255, 10, 20, 30));
}

TEST(SkinColorPalette, EqualityAssignAndClone) {
  TOwned<TKVXSkinColorPalette> left = MakeOwned<TKVXSkinColorPalette>();
  TOwned<TKVXSkinColorPalette> right = MakeOwned<TKVXSkinColorPalette>();
  // release() hands the colour over to the palette, which owns it from then on.
  left->Add(u"a", ColorOf(u"1 2 3 4").release());
  right->Add(u"b", ColorOf(u"1 2 3 4").release());
  EXPECT_FALSE(left->Equals(right.get()));  // same count, other names

  right->Assign(left.get());
  EXPECT_TRUE(right->Equals(left.get()));
  // An Assign that emptied its target before copying would lose the only colour here.
  right->Assign(right.get());
  EXPECT_EQ(right->Count(), 1);

  TOwned<TKVXSkinColorPalette> clone(left->Clone());
  EXPECT_TRUE(clone->Equals(left.get()));
  clone->GetItem(u"a")->SetOpacity(1);  // the copy has colours of its own
  EXPECT_TRUE(left->GetItem(u"a")->Equals(ColorOf(u"1 2 3 4").get()));
  EXPECT_FALSE(clone->Equals(left.get()));  // the opacity counts, used or not

  // A copy of a skin's palette still ignores case.
  TOwned<TTestPalette> skin = MakeOwned<TTestPalette>();
  skin->Put(u"Accent", u"1 2 3 4");
  TOwned<TKVXSkinColorPalette> skinClone(skin->Colors->Clone());
  EXPECT_EQ(Bits(skinClone->GetColor(u"ACCENT", TAlphaColor{0})), ARGB(1, 2, 3, 4));
}

TEST(SkinColorPalette, SavesInOrdinalNameOrderAndLoadsBack) {
  TOwned<TKVXSkinColorPalette> palette = MakeOwned<TKVXSkinColorPalette>();
  // A palette made on its own tells "b" from "B", so all four names stand side by side. They are
  // added out of order to show that saving sorts them.
  for (const char16_t* name : {u"b", u"a", u"B", u"a2"}) palette->Add(name, ColorOf(u"@x", 100).release());
  palette->GetItem(u"a")->SetValue(SkinStrToColorValue(u"255 0 0 1"));
  // Left at 100, this opacity would be lost in the file, and the comparison after loading would
  // fail because equality counts it.
  palette->GetItem(u"a")->SetOpacity(255);  // a fixed colour's opacity is not stored

  TOwned<TZRLXMLNode> node = NewNode();
  palette->Save(node.get());
  ASSERT_EQ(node->Count(), 4);
  std::u16string order;
  for (int32_t i = 0; i < node->Count(); ++i) {
    EXPECT_EQ(node->Nodes(i)->NodeName(), "color");
    order += node->Nodes(i)->Attributes()->GetValue("name") + u' ';
  }
  // Ordinal order goes by character code: "B" is 66 and "a" is 97, so capitals come first, and "a"
  // precedes the longer "a2".
  EXPECT_EQ(order, u"B a a2 b ");
  EXPECT_EQ(AttributesText(node->Nodes(1)), u"name=a;value=255 0 0 1;");

  TOwned<TKVXSkinColorPalette> loaded = MakeOwned<TKVXSkinColorPalette>();
  // Load must drop this colour, or the palettes would differ by one name.
  loaded->Add(u"stale", ColorOf(u"1 1 1 1").release());
  loaded->Load(node.get());
  EXPECT_TRUE(loaded->Equals(palette.get()));

  // Append replaces a colour of the same name and keeps the others.
  TOwned<TZRLXMLNode> more = NewNode();
  // The element's own name is not checked on reading; the colour is taken from its attributes.
  TZRLXMLNode* child = more->Add("anything");
  child->Attributes()->Add("name", u"b");
  child->Attributes()->Add("value", u"9 9 9 9");
  loaded->Append(more.get());
  EXPECT_EQ(loaded->Count(), 4);
  EXPECT_EQ(Bits(loaded->GetColor(u"b", TAlphaColor{0})), ARGB(9, 9, 9, 9));
}
