// The template project a new project starts from, as the build places it beside the program.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.Themes.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {

// Gives each caller a fresh skin of its own, so nothing one test does to it reaches the next. The
// file name is appended straight to the directory, which must therefore end with a separator.
TOwned<TKVXSkin> LoadTemplateSkin() {
  TOwned<TKVXSkin> skin = MakeOwned<TKVXSkin>();
  skin->LoadFromFile(zrGetApplicationDir() + u"Data/Template.tvsk");
  return skin;
}

// A missing attribute and an empty one both come back as an empty view, so callers test for
// emptiness alone. The view owns no characters; Walk copies what it keeps beyond the life of the
// document.
std::u16string_view Attribute(const TZRLXMLNode* ANode, std::string_view AName) {
  const TZRLXMLAttribute* attr = ANode->Attributes()->Find(AName);
  return attr != nullptr ? attr->Value() : std::u16string_view();
}

// The "name" of every element of the tree, and the schemas it refers to: a pager's "view0",
// "view1"..., and the main view's "view" children.
void Walk(const TZRLXMLNode* ANode, std::set<std::u16string>& ANames, std::vector<std::u16string>& AReferences) {
  if (const std::u16string_view name = Attribute(ANode, "name"); !name.empty()) ANames.emplace(name);
  // Pages count from 0 without gaps: the first missing or empty number ends the search. With
  // view0, view1 and view3 present, two references are taken.
  for (int32_t page = 0;; ++page) {
    const std::u16string_view view = Attribute(ANode, "view" + std::to_string(page));
    if (view.empty()) break;
    AReferences.emplace_back(view);
  }
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* child = ANode->Nodes(i);
    // The name on a "view" child is the schema to load, not the name of an element in this tree.
    // It goes to the references alone, and the child is not descended into.
    if (child->NodeName() == "view") {
      AReferences.emplace_back(Attribute(child, "name"));
      continue;
    }
    Walk(child, ANames, AReferences);
  }
}

}  // namespace

TEST(Template, LoadsAtTheCurrentVersionWithItsDefaultThemeGlyphsAndVariables) {
  const TOwned<TKVXSkin> skin = LoadTemplateSkin();
  EXPECT_EQ(skin->Details()->Version(), 3200);
  // The lines below go through this pointer, so a missing theme has to end the test here.
  ASSERT_NE(skin->Theme(), nullptr);
  EXPECT_TRUE(skin->Theme()->IsDefault);
  EXPECT_EQ(skin->Theme()->Name, u"Default");
  EXPECT_EQ(skin->Theme()->TextureFileName, u"themes\\default\\skin.png");
  EXPECT_EQ(skin->Theme()->LogoFileName, u"themes\\default\\logo.png");
  EXPECT_EQ(skin->Theme()->PreviewFileName, u"themes\\default\\preview.png");
  EXPECT_EQ(skin->Theme()->XmlFileName, u"themes\\default\\skin.xml");
  // An assertion, because the glyph loop further down reads the pixels of this picture.
  ASSERT_FALSE(skin->Texture()->Empty());
  EXPECT_FALSE(skin->Logo()->Empty());
  EXPECT_FALSE(skin->Preview()->Empty());

  // Each standard glyph lies on the atlas, and something is drawn there.
  const TDecodedImage& atlas = skin->Texture()->Image();
  for (const std::u16string_view name : {u"glyph.bookmarks", u"glyph.dspManager", u"glyph.home", u"glyph.playlist",
                                         u"glyph.queue", u"glyph.settings", u"glyph.sleepTimer"}) {
    SCOPED_TRACE(UTF8Encode(name));
    TKVXTexture* glyph = nullptr;
    // Stops before a glyph that was not found is used as a null pointer.
    ASSERT_TRUE(skin->Glyphs()->TryGetValue(UnicodeString(name), glyph));
    const TRect place = glyph->Place()->Value();
    // These six checks come before the pixel loop because it indexes the atlas without any of its
    // own. Right and Bottom are exclusive, so they may equal the atlas's width and height.
    ASSERT_GT(place.Right, place.Left);
    ASSERT_GT(place.Bottom, place.Top);
    ASSERT_GE(place.Left, 0);
    ASSERT_GE(place.Top, 0);
    ASSERT_LE(place.Right, atlas.Width());
    ASSERT_LE(place.Bottom, atlas.Height());
    // Counts the fully opaque pixels. A pixel takes four bytes with alpha last, so x = 2 looks at
    // byte 11 of its row; each comparison adds 0 or 1.
    int32_t opaque = 0;
    for (int32_t y = place.Top; y < place.Bottom; ++y)
      for (int32_t x = place.Left; x < place.Right; ++x) opaque += atlas.Row(y)[x * 4 + 3] == 255;
    EXPECT_GT(opaque, 40);
  }

  // The fallback of -1 differs from both expected values, so an absent variable fails. With a
  // fallback of 0 the second check would pass without the variable.
  EXPECT_EQ(skin->Variables()->Get(u"navigator.dragSortAreaSize", -1), 36);
  EXPECT_EQ(skin->Variables()->Get(u"navigator.playlist.addButtonFirst", -1), 0);
}

TEST(Template, ThePaletteHoldsEveryColourTheViewsLookUp) {
  const TOwned<TKVXSkin> skin = LoadTemplateSkin();
  for (const std::u16string_view name :
       {u"background", u"foreground", u"accent", u"listview_pressed_background", u"navigator_pressed_background",
        u"playlist_playable_track_background", u"playlist_playable_track_text",
        u"playlist_playable_track_tint_for_controls"}) {
    SCOPED_TRACE(UTF8Encode(name));
    // Two defaults that differ: a colour found answers the same to both.
    const TAlphaColor colour = skin->GetColor(name, TAlphaColor{0x01020304});
    EXPECT_EQ(skin->GetColor(name, TAlphaColor{0x05060708}), colour);
    // The top byte is alpha: the colour must be fully opaque. The first fallback has 0x01 there,
    // so a missing name fails this check too.
    EXPECT_EQ(static_cast<uint32_t>(colour) >> 24, 0xFFU);
  }
}

TEST(Template, TheSixScreensSchemasReadWithEveryViewTheyNeed) {
  const TOwned<TKVXSkin> skin = LoadTemplateSkin();
  // The filer works on a raw pointer to the skin, so the skin is declared first and outlives it.
  const TOwned<TKVXSkinFiler> filer = MakeOwned<TKVXSkinFiler>(skin.get(), vlDefault);
  // Views are names that must turn up somewhere in the screen's whole tree, pages included. Items
  // are schemas loaded one by one, since the tree does not refer to them. The string views point
  // at literals and own nothing.
  struct TScreen {
    std::u16string_view Schema;
    std::string_view Root;
    std::vector<std::u16string_view> Views;
    std::vector<std::u16string_view> Items;
  };
  const std::string_view container = "com.tavu.skinengine.controls.SkinnedContainer";
  const std::vector<TScreen> screens{
      {u"main", "mainView", {u"main_playlist", u"dialogs.playlist.list"}, {}},
      {u"common.playlist",
       container,
       {u"dialogs.playlist.list"},
       {u"common.playlist.group", u"common.playlist.item", u"common.playlist.group.sort", u"common.playlist.item.sort",
        u"common.playlist.group.delete", u"common.playlist.item.delete"}},
      {u"filedialog.files",
       container,
       {u"dialogs.fileChooser.list"},
       {u"filedialog.files.banner", u"filedialog.files.item", u"filedialog.files.item.checked"}},
      {u"fileinfo",
       container,
       {u"dialogs.fileinfo.tabs", u"dialogs.fileinfo.tabs.tab1", u"dialogs.fileinfo.tabs.tab2", u"fileinfo.basic",
        u"fileinfo.lyrics"},
       {}},
      {u"dspmanager",
       container,
       {u"dialogs.dsp.tabs", u"dialogs.dsp.tabs.tab1", u"dialogs.dsp.tabs.tab2", u"dialogs.dsp.value.curve",
        u"dialogs.dsp.action.musicFX", u"dspmanager.basic", u"dspmanager.equalizer"},
       {}},
      {u"navigator",
       container,
       {u"navigator.list"},
       {u"navigator.command", u"navigator.separator", u"navigator.tab", u"navigator.tab.new"}},
  };
  for (const TScreen& screen : screens) {
    SCOPED_TRACE(UTF8Encode(screen.Schema));
    // The screen's tree: its schema and every page schema it refers to, each read by the filer.
    std::set<std::u16string> names;
    // A stack of schemas still to read: Walk pushes the references it finds and the loop takes the
    // last one first. Schemas already read are not remembered, so they must not refer to each
    // other in a circle.
    std::vector<std::u16string> pending{std::u16string(screen.Schema)};
    bool root = true;
    while (!pending.empty()) {
      const std::u16string schema = pending.back();
      pending.pop_back();
      // Starts at a value other than the expected one, so the check for vlDefault shows that the
      // filer set it.
      TKVXViewLayout layout = vlPhonePortrait;
      const TOwned<TZRLXMLDocument> document = filer->LoadViewSchema(schema, layout);
      EXPECT_EQ(layout, vlDefault) << UTF8Encode(schema);
      // Nodes(0) is used right after this, and a schema must have exactly one root element.
      ASSERT_EQ(document->Count(), 1) << UTF8Encode(schema);
      // The first schema taken is the screen's own, whose root element is fixed. Page schemas may
      // have another root.
      if (root) {
        EXPECT_EQ(document->Nodes(0)->NodeName(), screen.Root);
      }
      root = false;
      Walk(document->Nodes(0), names, pending);
    }
    // Checked after all pages are read, since a view may be named on any of them.
    for (const std::u16string_view view : screen.Views) {
      EXPECT_TRUE(names.contains(std::u16string(view))) << UTF8Encode(view);
    }

    // The rows its lists show, each a container with the height of a row.
    for (const std::u16string_view item : screen.Items) {
      SCOPED_TRACE(UTF8Encode(item));
      TKVXViewLayout layout = vlPhonePortrait;
      const TOwned<TZRLXMLDocument> document = filer->LoadViewSchema(item, layout);
      ASSERT_EQ(document->Count(), 1);
      EXPECT_EQ(document->Nodes(0)->NodeName(), container);
      // Attribute gives an empty view for a missing attribute, so this asks for a size that is
      // present and not empty, whatever its value.
      EXPECT_NE(Attribute(document->Nodes(0), "placement_size"), u"");
    }
  }
}
