/*
 * Checks where a view's schema is stored for each layout, which file is read when the requested
 * layout has none, and when saving keeps a file. The helpers fill a scratch skin with schemas that
 * carry their layout's number, so the content read back reveals which file it came from. Loading
 * and saving share one fallback order: a tablet layout tries the phone layout of the same
 * orientation and then the default, while phone and car layouts go straight to the default. Saving
 * drops a file that its fallback would replace without loss.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.h"

namespace {

// A schema that tells which layout's file it is.
std::string SchemaOf(TKVXViewLayout ALayout) {
  return "<view layout=\"" + std::to_string(static_cast<int>(ALayout)) + "\"/>";
}

// A scratch skin holding the schema "main" for the layouts given.
TOwned<TKVXSkin> SkinWithSchemas(const std::vector<TKVXViewLayout>& ALayouts) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  for (TKVXViewLayout layout : ALayouts) {
    const std::string schema = SchemaOf(layout);
    // New hands out the stream that the skin's files hold, so writing to it fills the entry and
    // nothing has to be stored or freed here.
    skin->Files()->New(TKVXSkinFiler::GetFileName(u"main", layout))->WriteBuffer(schema.data(), schema.size());
  }
  return skin;
}

}  // namespace

TEST(SkinFiler, NamesTheSchemaFileOfEachLayout) {
  // The default layout sits directly under "views" and the others in a folder for device and
  // orientation. The car layout has only a landscape folder.
  const std::pair<TKVXViewLayout, const char16_t*> cases[] = {
      {vlDefault, u"views\\main.xml"},
      {vlPhonePortrait, u"views\\phone\\portrait\\main.xml"},
      {vlPhoneLandscape, u"views\\phone\\landscape\\main.xml"},
      {vlTabletPortrait, u"views\\tablet\\portrait\\main.xml"},
      {vlTabletLandscape, u"views\\tablet\\landscape\\main.xml"},
      {vlCarPC, u"views\\carpc\\landscape\\main.xml"},
  };
  for (const auto& [layout, name] : cases) EXPECT_EQ(TKVXSkinFiler::GetFileName(u"main", layout), name);
  // A "%" in a name is only a name.
  EXPECT_EQ(TKVXSkinFiler::GetFileName(u"a%s", vlDefault), u"views\\a%s.xml");
  TOwned<TKVXSkin> skin = NewTestSkin();
  // 127 has its seven lowest bits set, so a new filer starts with the first seven members of its
  // option set switched on.
  EXPECT_EQ(MakeOwned<TKVXSkinFiler>(skin.get(), vlCarPC)->Options().ToOrdinal(), 127U);
}

TEST(SkinFiler, ReadsTheNearestSchemaAndTellsItsLayout) {
  struct TCase {
    std::vector<TKVXViewLayout> Present;
    TKVXViewLayout Requested;
    TKVXViewLayout Read;
  };
  // The orientation must match: a tablet in landscape passes over a portrait phone schema and
  // takes the default. The car layout never borrows from a phone, even when both are landscape.
  const TCase cases[] = {
      {{vlDefault}, vlCarPC, vlDefault},
      {{vlDefault, vlCarPC}, vlCarPC, vlCarPC},
      {{vlDefault, vlPhoneLandscape}, vlTabletLandscape, vlPhoneLandscape},
      {{vlPhoneLandscape}, vlTabletLandscape, vlPhoneLandscape},
      {{vlDefault, vlPhoneLandscape, vlTabletLandscape}, vlTabletLandscape, vlTabletLandscape},
      {{vlDefault, vlPhonePortrait}, vlTabletLandscape, vlDefault},
      {{vlDefault, vlPhonePortrait}, vlPhonePortrait, vlPhonePortrait},
      {{vlDefault, vlPhonePortrait}, vlTabletPortrait, vlPhonePortrait},
      {{vlDefault, vlPhoneLandscape}, vlCarPC, vlDefault},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkin> skin = SkinWithSchemas(c.Present);
    TOwned<TKVXSkinFiler> filer = MakeOwned<TKVXSkinFiler>(skin.get(), c.Requested);
    // Starts as a layout that only the second case expects, so in the others the call itself must
    // have set it.
    TKVXViewLayout read = vlCarPC;
    const TOwned<TZRLXMLDocument> schema = filer->LoadViewSchema(u"main", read);
    EXPECT_EQ(read, c.Read) << int(c.Requested);
    EXPECT_TRUE(schema->Equals(Document(SchemaOf(c.Read)).get())) << int(c.Requested);
  }
  TOwned<TKVXSkin> skin = SkinWithSchemas({vlTabletPortrait});
  TOwned<TKVXSkinFiler> filer = MakeOwned<TKVXSkinFiler>(skin.get(), vlPhonePortrait);
  TKVXViewLayout read = vlCarPC;
  // The fallback runs from tablet to phone and not back, so a tablet schema is no help to a phone.
  // The error names the default file, the last one tried, with forward slashes.
  ExpectRaises<EKVXNotFoundException>([&] { filer->LoadViewSchema(u"main", read); },
                                      u"The views/main.xml was not found");
  // A failed load leaves the caller's variable untouched.
  EXPECT_EQ(read, vlCarPC);
}

TEST(SkinFiler, SavesALayoutsSchemaOnlyWhereItDiffersFromItsFallback) {
  struct TCase {
    std::vector<TKVXViewLayout> Present;
    TKVXViewLayout Saved;
    TKVXViewLayout EqualTo;  // the layout whose schema is saved
    bool Kept;               // the saved layout's file exists after
  };
  // A file goes away only if the layout would then read the same schema through its fallback. In
  // the third case the saved schema equals the default, but without its own file the tablet would
  // read the phone's, so it stays. The car layout is compared with the default alone, and where
  // there is no fallback, as for the default itself, the file is kept.
  const TCase cases[] = {
      {{vlDefault, vlPhonePortrait, vlTabletPortrait}, vlTabletPortrait, vlPhonePortrait, false},
      {{vlDefault, vlTabletPortrait}, vlTabletPortrait, vlDefault, false},
      // With a phone schema the tablet one is compared with that alone.
      {{vlDefault, vlPhonePortrait}, vlTabletPortrait, vlDefault, true},
      {{vlDefault, vlPhonePortrait}, vlPhonePortrait, vlDefault, false},
      {{vlDefault, vlPhoneLandscape}, vlCarPC, vlPhoneLandscape, true},
      {{vlPhoneLandscape}, vlCarPC, vlPhoneLandscape, true},
      {{vlDefault}, vlDefault, vlDefault, true},
      {{}, vlDefault, vlCarPC, true},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkin> skin = SkinWithSchemas(c.Present);
    // The filer is made for the default layout on purpose: the layout argument of SaveViewSchema
    // decides which file is written, not the filer's own.
    TOwned<TKVXSkinFiler> filer = MakeOwned<TKVXSkinFiler>(skin.get(), vlDefault);
    const TOwned<TZRLXMLDocument> schema = Document(SchemaOf(c.EqualTo));
    filer->SaveViewSchema(u"main", schema.get(), c.Saved);
    const UnicodeString name = TKVXSkinFiler::GetFileName(u"main", c.Saved);
    ASSERT_EQ(skin->Files()->ContainsKey(name), c.Kept) << int(c.Saved) << " " << int(c.EqualTo);
    if (c.Kept) {
      TKVXViewLayout read = vlDefault;
      EXPECT_TRUE(MakeOwned<TKVXSkinFiler>(skin.get(), c.Saved)->LoadViewSchema(u"main", read)->Equals(schema.get()));
      // Shows that the layout's own file was read; the equal content alone could also have come
      // from a fallback.
      EXPECT_EQ(read, c.Saved);
    }
  }

  // Written with every attribute on a line of its own.
  TOwned<TKVXSkin> skin = NewTestSkin();
  TOwned<TKVXSkinFiler> filer = MakeOwned<TKVXSkinFiler>(skin.get(), vlDefault);
  // The skin is empty, so there is no fallback to compare with and the file is certain to be
  // written.
  filer->SaveViewSchema(u"main", Document(R"(<view a="1" b="2"><child c="3"/></view>)").get(), vlCarPC);
  // Lines end in CR LF and are indented with tabs, attributes one level deeper than their element,
  // and the closing bracket has a line to itself.
  EXPECT_EQ(StreamContent(skin->Files()->Get(u"views\\carpc\\landscape\\main.xml")),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<view\r\n\ta=\"1\"\r\n\tb=\"2\"\r\n>\r\n"
            "\t<child\r\n\t\tc=\"3\"\r\n\t/>\r\n</view>\r\n");
}
