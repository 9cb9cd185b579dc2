/*
 * Loads small skins from entries held in memory, switches, edits or deletes their themes, and then
 * checks the files the skin saves, the attributes of its theme elements and the pictures and
 * colours it shows. A skin holds the logo, texture, preview and colours of one active theme at a
 * time; a switch fills them from the files that theme names and falls back on the default theme
 * for a logo or a colour it lacks. Saving goes the other way and leaves out what a theme shares
 * with the default one. An edit therefore belongs to the theme that is active when it is made, and
 * has to be saved before the entries are compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Classes/Resources.h"
#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.h"

namespace {

// A skin with a default theme and a night theme, each in its own folder.
std::string ThemesXml(const std::string& AThemes) {
  return "<skin name=\"Test\" version=\"3200\" density=\"2\"><themes>" + AThemes + "</themes></skin>";
}

// The XML spells paths with slashes, while the skin's entries and the file names in the model use
// backslashes, so "themes/default/logo.png" here is the entry "themes\default\logo.png" below. The
// theme names no preview, which is why the tests expect an empty one while it is active.
const std::string kDefaultTheme =
    "<theme name=\"Default\" logo=\"themes/default/logo.png\" skin=\"themes/default/skin.png\" "
    "xml=\"themes/default/skin.xml\" isDefault=\"1\"/>";
// Differs from the default theme in having a preview and a purpose and in lacking isDefault.
const std::string kNightTheme =
    "<theme name=\"Night\" logo=\"themes/night/logo.png\" skin=\"themes/night/skin.png\" xml=\"themes/night/skin.xml\" "
    "preview=\"themes/night/preview.png\" purpose=\"night\"/>";

// Each picture is made from a number of its own, so a test can tell which file was read: 10 and 20
// are the default theme's logo and texture, 30 and 40 the night theme's, 50 its preview. The night
// palette gives "background" alone, so its "accent" has to come from the default palette.
TSkinEntries TwoThemes(const std::string& AThemes = kDefaultTheme + kNightTheme) {
  return {
      {u"skin.xml", ThemesXml(AThemes)},
      {u"themes\\default\\logo.png", TestPng(10)},
      {u"themes\\default\\skin.png", TestPng(20)},
      {u"themes\\default\\skin.xml", PaletteXml({{"accent", "255 2 2 2"}, {"background", "255 1 1 1"}})},
      {u"themes\\night\\logo.png", TestPng(30)},
      {u"themes\\night\\skin.png", TestPng(40)},
      {u"themes\\night\\skin.xml", PaletteXml({{"background", "255 9 9 9"}})},
      {u"themes\\night\\preview.png", TestPng(50)},
  };
}

// Compares by content: the pixels are put into a second image and the two are compared with
// Equals. TestPixels(n) stands for the picture that TestPng(n) gives once it is loaded, so the
// numbers in TwoThemes serve here too.
bool Shows(const TKVXSmartImage* AImage, const TDecodedImage& APixels) {
  TOwned<TKVXSmartImage> expected = MakeOwned<TKVXSmartImage>();
  expected->SetImage(APixels);
  return AImage->Equals(expected.get());
}

// The attributes of an element as "name=value" lines.
std::string AttributesOf(const TZRLXMLNode* ANode) {
  // A space follows each attribute, the last one included, so the expected texts end in a space.
  // The attributes keep their stored order, which makes a change of order fail a test as well.
  std::string text;
  for (const TZRLXMLAttribute* attribute : *ANode->Attributes())
    text += attribute->Name() + "=" + UTF8Encode(attribute->Value()) + " ";
  return text;
}

// The "theme" element of that name in the skin's written skin.xml.
std::string SavedThemeElement(TKVXSkin* ASkin, std::u16string_view AName) {
  // The entry is read straight from the skin's files, so the model has to be written into them
  // first; without the flush the element could still show the names from before an edit.
  ASkin->Flush();
  // The document owns the nodes used below and has to stay in a variable until the attributes are
  // copied into the result.
  const TOwned<TZRLXMLDocument> document = Document(StreamContent(ASkin->Files()->Get(u"skin.xml")));
  const TZRLXMLNode* themes = document->FindNode("skin")->FindNode("themes");
  for (int32_t i = 0; i < themes->Count(); ++i)
    if (themes->Nodes(i)->Attributes()->GetValue("name") == AName) return AttributesOf(themes->Nodes(i));
  // A text no element can give, so a theme that is not in the list shows up plainly in the failed
  // comparison.
  return "(none)";
}

}  // namespace

// Saves a theme into an element, reads it back, and then reads elements written by hand to pin
// down how each attribute is taken.
TEST(SkinThemes, ThemeElementIsWrittenAndReadAsStored) {
  TOwned<TKVXSkinTheme> theme = MakeOwned<TKVXSkinTheme>();
  theme->Name = u"Night";
  // The file names are built from Name, so it has to be set before: "Night" gives the folder
  // themes/night, in lower case, with logo.png, skin.png, skin.xml and preview.png in it.
  theme->InitializeFileNames();
  theme->LogoIsGrayscale = true;
  theme->ColorationMode = 2;
  theme->Purpose = ttNightMode;
  theme->IsDefault = true;
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  theme->Save(document->Add("theme"));
  // The texture's flag is unset and so has no attribute here, though the texture has a file name.
  EXPECT_EQ(AttributesOf(document->Nodes(0)),
            "name=Night logo=themes/night/logo.png logoIsGrayscale=1 skin=themes/night/skin.png colorationMode=2 "
            "xml=themes/night/skin.xml preview=themes/night/preview.png purpose=night isDefault=1 ");
  TOwned<TKVXSkinTheme> back = MakeOwned<TKVXSkinTheme>();
  back->Load(document->Nodes(0));
  EXPECT_TRUE(back->Equals(theme.get()));
  // The flags are checked on their own, so the result does not hang on whether Equals compares
  // them.
  EXPECT_TRUE(back->LogoIsGrayscale);
  EXPECT_FALSE(back->TextureIsGrayscale);

  // A flag goes only beside its file name; a theme with nothing set writes its name alone.
  TOwned<TKVXSkinTheme> bare = MakeOwned<TKVXSkinTheme>();
  bare->Name = u"Bare";
  // The flag is set while TextureFileName is still empty, the combination that must leave no trace
  // in the element.
  bare->TextureIsGrayscale = true;
  TOwned<TZRLXMLDocument> bareDocument = MakeOwned<TZRLXMLDocument>();
  bare->Save(bareDocument->Add("theme"));
  EXPECT_EQ(AttributesOf(bareDocument->Nodes(0)), "name=Bare ");

  struct TCase {
    const char* Element;
    bool IsDefault;
    TKVXSkinThemePurpose Purpose;
    uint8_t ColorationMode;
    bool LogoIsGrayscale;
    const char16_t* LogoFileName;
  };
  // The rows pin four readings. isDefault counts by being there, so even "0" makes a default
  // theme. A purpose is matched with its case, so "Night" gives ttNone where "day" gives
  // ttDayMode. A missing colorationMode reads as 255, which keeps it apart from a stored 0.
  // Slashes in a file name become backslashes.
  const TCase cases[] = {
      {R"(<theme name="a" isDefault="0"/>)", true, ttNone, 255, false, u""},
      {R"(<theme name="a" purpose="Night" colorationMode="0"/>)", false, ttNone, 0, false, u""},
      {R"(<theme name="a" purpose="day" logo="x/y.png"/>)", false, ttDayMode, 255, false, u"x\\y.png"},
      {R"(<theme name="a" logo="y.png" logoIsGrayscale="1"/>)", false, ttNone, 255, true, u"y.png"},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkinTheme> read = MakeOwned<TKVXSkinTheme>();
    // The parsed document is a temporary that is gone after this statement, so the checks below
    // also show that the theme keeps nothing that points into it.
    read->Load(Document(c.Element)->Nodes(0));
    EXPECT_EQ(read->IsDefault, c.IsDefault) << c.Element;
    EXPECT_EQ(read->Purpose, c.Purpose) << c.Element;
    EXPECT_EQ(read->ColorationMode, c.ColorationMode) << c.Element;
    EXPECT_EQ(read->LogoIsGrayscale, c.LogoIsGrayscale) << c.Element;
    EXPECT_EQ(read->LogoFileName, c.LogoFileName) << c.Element;
  }
}

TEST(SkinThemes, FindsAddsAndRefusesByNameIgnoringCase) {
  TOwned<TKVXSkin> skin = LoadedSkin(TwoThemes());
  TKVXSkinThemes* themes = skin->Themes();
  // Lookup ignores case, but the theme found keeps the spelling it was stored with.
  TKVXSkinTheme* night = themes->Find(u"NIGHT");
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->Name, u"Night");
  EXPECT_EQ(themes->Find(ttNightMode), night);
  // Starts out pointing at a theme, so the checks below show that a failed search sets it to null
  // rather than leaving the old value.
  TKVXSkinTheme* found = night;
  EXPECT_FALSE(themes->Find(ttDayMode, found));
  EXPECT_EQ(found, nullptr);
  // "night" clashes with the stored "Night", since names that differ in case alone count as the
  // same.
  ExpectRaises<EInvalidOperation>([&] { themes->Add(u"night"); }, u"TKVXSkinThemes.Add");
  // The default theme cannot be deleted, as the other themes fall back on it; deleting a name that
  // is not in the list is an error too, not a silent no-op.
  ExpectRaises<EInvalidOperation>([&] { themes->Delete(u"default"); }, u"TKVXSkinThemes.Delete");
  ExpectRaises<EInvalidOperation>([&] { themes->Delete(u"Dusk"); }, u"TKVXSkinThemes.Delete");
  EXPECT_EQ(themes->Count(), 2);

  // A skin that has loaded nothing still holds one theme, equal to the built-in default.
  TOwned<TKVXSkin> scratch = NewTestSkin();
  EXPECT_EQ(scratch->Themes()->Count(), 1);
  EXPECT_TRUE(scratch->Themes()->GetItem(0)->Equals(TKVXSkinTheme::Default()));
  // A list without a default theme is refused, and the list held stays.
  ExpectRaises<EInvalidOperation>(
      [&] { scratch->Themes()->Load(Document("<themes><theme name=\"Day\"/></themes>")->Nodes(0)); },
      u"The skin's list of themes has no default theme (none is marked \"isDefault\").");
  EXPECT_EQ(scratch->Themes()->Default()->Name, u"Default");
}

TEST(SkinThemes, ANewThemeCopiesTheFilesOfItsBaseButNotOfTheDefaultTheme) {
  TSkinEntries entries = TwoThemes();
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  // The base is found by name whatever its case. Its files are copied into a folder named after
  // the new theme in lower case.
  TKVXSkinTheme* evening = skin->Themes()->Add(u"Evening", u"night");
  EXPECT_EQ(evening->LogoFileName, u"themes\\evening\\logo.png");
  EXPECT_EQ(evening->TextureFileName, u"themes\\evening\\skin.png");
  EXPECT_EQ(evening->XmlFileName, u"themes\\evening\\skin.xml");
  // The preview gets a file name although its file is not copied, as the check of the entries
  // below shows.
  EXPECT_EQ(evening->PreviewFileName, u"themes\\evening\\preview.png");
  // The purpose is not taken over from the base, whose purpose is night.
  EXPECT_EQ(evening->Purpose, ttNone);
  const TSkinEntries now = EntriesOf(skin->Files());
  EXPECT_EQ(now.at(u"themes\\evening\\logo.png"), entries.at(u"themes\\night\\logo.png"));
  EXPECT_EQ(now.at(u"themes\\evening\\skin.png"), entries.at(u"themes\\night\\skin.png"));
  EXPECT_EQ(now.at(u"themes\\evening\\skin.xml"), entries.at(u"themes\\night\\skin.xml"));
  EXPECT_FALSE(now.contains(u"themes\\evening\\preview.png"));

  // Activated, the missing preview is no error.
  skin->SetTheme(evening);
  EXPECT_TRUE(skin->Preview()->Empty());
  EXPECT_TRUE(Shows(skin->Logo(), TestPixels(30)));

  skin->Files()->Remove(u"themes\\night\\skin.png");
  // A file the base names but no longer has cannot be copied, and the new theme then gets no name
  // for it. A name left in place would make a later switch fail on the missing texture.
  EXPECT_TRUE(skin->Themes()->Add(u"Late", u"Night")->TextureFileName.empty());
  // The default theme as a base and a base that does not exist both give a theme without any file
  // names; neither is an error.
  for (const char16_t* base : {u"Default", u"Nowhere"}) {
    // The prefix keeps the new names apart from those in the list, since Add refuses a duplicate.
    const TKVXSkinTheme* plain = skin->Themes()->Add(UnicodeString(u"Plain ") + base, base);
    EXPECT_TRUE(plain->LogoFileName.empty() && plain->TextureFileName.empty() && plain->XmlFileName.empty() &&
                plain->PreviewFileName.empty());
  }
}

TEST(SkinThemes, SwitchReadsTheThemesPaletteOverTheDefaultOneAndItsPictures) {
  TOwned<TKVXSkin> skin = LoadedSkin(TwoThemes());
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
  // TAlphaColor{7} is the fallback for a colour that is not found, picked so that it differs from
  // every stored one. "255 1 1 1" gives alpha first and becomes 0xFF010101.
  EXPECT_EQ(skin->GetColor(u"Background", TAlphaColor{7}), TAlphaColor{0xFF010101});
  EXPECT_TRUE(Shows(skin->Texture(), TestPixels(20)));
  EXPECT_TRUE(skin->Preview()->Empty());

  skin->SetTheme(skin->Themes()->Find(u"Night"));
  // The two palettes are merged by name: the night "background" replaces the default one and
  // "accent" stays, which makes two colours and not three.
  EXPECT_EQ(skin->Colors()->Count(), 2);
  EXPECT_EQ(skin->GetColor(u"background", TAlphaColor{7}), TAlphaColor{0xFF090909});
  EXPECT_EQ(skin->GetColor(u"accent", TAlphaColor{7}), TAlphaColor{0xFF020202});
  EXPECT_TRUE(Shows(skin->Logo(), TestPixels(30)));
  EXPECT_TRUE(Shows(skin->Texture(), TestPixels(40)));
  EXPECT_TRUE(Shows(skin->Preview(), TestPixels(50)));
}

TEST(SkinThemes, StoringAThemeDropsWhatItSharesWithTheDefaultTheme) {
  TOwned<TKVXSkin> skin = LoadedSkin(TwoThemes());
  TKVXSkinTheme* night = skin->Themes()->Find(u"Night");
  skin->SetTheme(night);
  // Gives the night theme the default theme's logo and, on the next line, its background. "accent"
  // came from the default palette already, so no colour is left that differs.
  skin->Logo()->SetImage(TestPixels(10));
  skin->Colors()->GetItem(u"background")->SetValue(Variant(uint32_t{0xFF010101}));
  TSkinEntries saved = SavedEntries(skin.get());
  // Saving clears the names in the model as well as removing the files, so the theme element and
  // the entries agree.
  EXPECT_TRUE(night->LogoFileName.empty());
  EXPECT_TRUE(night->XmlFileName.empty());
  EXPECT_FALSE(saved.contains(u"themes\\night\\logo.png"));
  EXPECT_FALSE(saved.contains(u"themes\\night\\skin.xml"));
  // The night texture (40) differs from the default one (20) and keeps its file.
  EXPECT_TRUE(saved.contains(u"themes\\night\\skin.png"));
  EXPECT_EQ(SavedThemeElement(skin.get(), u"Night"),
            "name=Night skin=themes/night/skin.png preview=themes/night/preview.png purpose=night ");

  // One changed colour keeps a palette file with that colour alone.
  skin->Colors()->GetItem(u"accent")->SetValue(Variant(u"background"));
  saved = SavedEntries(skin.get());
  EXPECT_EQ(night->XmlFileName, u"themes\\night\\skin.xml");
  TOwned<TKVXSkinColorPalette> palette = MakeOwned<TKVXSkinColorPalette>();
  palette->Load(Document(saved.at(u"themes\\night\\skin.xml"))->FindNode("skin")->FindNode("colors"));
  ASSERT_EQ(palette->Count(), 1);
  EXPECT_EQ(palette->GetItem(u"accent")->ToString(), u"background");

  // Back on the night theme, it shows the default theme's logo.
  skin->SetTheme(skin->Themes()->Default());
  // Leaving the theme and returning makes the skin read it from its files again, so the logo seen
  // next is not just the one left in memory.
  skin->SetTheme(night);
  EXPECT_TRUE(Shows(skin->Logo(), TestPixels(10)));
}

TEST(SkinThemes, AProjectWithItsFilesAtTheRootMovesThemIntoTheDefaultThemesFolder) {
  TOwned<TKVXSkin> skin = LoadedSkin({
      {u"skin.xml", R"(<skin version="2700"><colors><color name="accent" value="255 1 2 3"/></colors></skin>)"},
      {u"logo.png", TestPng(10)},
      {u"skin.png", TestPng(20)},
  });
  EXPECT_EQ(skin->GetColor(u"accent", TAlphaColor{0}), TAlphaColor{0xFF010203});
  const TSkinEntries saved = SavedEntries(skin.get());
  std::vector<UnicodeString> names;
  // The full list is compared, so a logo.png or skin.png left behind at the root would fail the
  // test too.
  for (const auto& [name, content] : saved) names.push_back(name);
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"skin.xml", u"themes\\default\\logo.png", u"themes\\default\\skin.png",
                                               u"themes\\default\\skin.xml"}));
  // The colours now live in the default theme's palette and must not stay in the root skin.xml as
  // a second copy.
  EXPECT_EQ(saved.find(u"skin.xml")->second.find("<colors"), std::string::npos);
  EXPECT_EQ(saved.at(u"themes\\default\\skin.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<skin>\r\n\t<colors>\r\n"
            "\t\t<color name=\"accent\" value=\"255 1 2 3\"/>\r\n\t</colors>\r\n</skin>\r\n");
  EXPECT_EQ(SavedThemeElement(skin.get(), u"Default"),
            "name=Default logo=themes/default/logo.png skin=themes/default/skin.png xml=themes/default/skin.xml "
            "isDefault=1 ");
}

TEST(SkinThemes, AFailedSwitchKeepsTheActiveThemeAndTheFailedThemesFiles) {
  TSkinEntries entries = TwoThemes();
  entries.erase(u"themes\\night\\skin.png");
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  TKVXSkinTheme* night = skin->Themes()->Find(u"Night");
  // The message gives the path with slashes, as skin.xml does, although the entry's name has
  // backslashes.
  ExpectRaises<EKVXNotFoundException>([&] { skin->SetTheme(night); }, u"The themes/night/skin.png was not found");
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
  // The night palette exists and could be read before the missing texture is noticed, so the old
  // colours must still be in place after the error.
  EXPECT_EQ(skin->GetColor(u"background", TAlphaColor{0}), TAlphaColor{0xFF010101});
  EXPECT_TRUE(Shows(skin->Logo(), TestPixels(10)));
  EXPECT_TRUE(skin->Preview()->Empty());

  // A save after the failed switch writes the active theme alone; it must not take the night theme
  // for one with empty pictures and drop its files.
  const TSkinEntries saved = SavedEntries(skin.get());
  for (const char16_t* name : {u"themes\\night\\logo.png", u"themes\\night\\skin.xml", u"themes\\night\\preview.png"})
    EXPECT_EQ(saved.at(name), entries.at(name)) << UTF8Encode(name);
  EXPECT_EQ(night->TextureFileName, u"themes\\night\\skin.png");

  // A palette file that is missing fails the same way.
  skin->Files()->Remove(u"themes\\night\\skin.xml");
  // The texture entry exists again, if with just the first 10 bytes of a picture, so the palette
  // is now the file that is missing.
  skin->Files()->New(u"themes\\night\\skin.png")->WriteBuffer(entries.at(u"themes\\default\\skin.png").data(), 10);
  ExpectRaises<EKVXNotFoundException>([&] { skin->SetTheme(night); }, u"The themes/night/skin.xml was not found");
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
}

TEST(SkinThemes, ActivatingTheActiveThemeStoresAndReadsNothing) {
  TOwned<TKVXSkin> skin = LoadedSkin(TwoThemes());
  const TSkinEntries before = EntriesOf(skin->Files());
  // An edit that has not been stored shows both mistakes: storing it would change the entries, and
  // reading the theme again would lose it.
  skin->Logo()->SetImage(TestPixels(99));
  // The clone equals the active theme but is another object. Passing it must count as no switch,
  // and the skin must go on pointing at the theme in its own list.
  TOwned<TKVXSkinTheme> same(skin->Theme()->Clone());
  skin->SetTheme(skin->Themes()->Default());
  skin->SetTheme(same.get());
  EXPECT_EQ(EntriesOf(skin->Files()), before);
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
  EXPECT_TRUE(Shows(skin->Logo(), TestPixels(99)));
  // A theme that is not the skin's own is never kept.
  same->Name = u"Other";
  ExpectRaises<EInvalidOperation>([&] { skin->SetTheme(same.get()); }, u"The theme is not one of the skin's themes");
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
}

TEST(SkinThemes, GrayscaleFlagsComeFromThePicturesAndSurviveAnInactiveTheme) {
  // Night states both flags, Day names the same two pictures without flags, and neither theme is
  // ever activated. Their flags must therefore come out just as they were written and not be
  // worked out from the files.
  TSkinEntries entries = TwoThemes(
      kDefaultTheme +
      "<theme name=\"Night\" logo=\"themes/night/logo.png\" logoIsGrayscale=\"1\" skin=\"themes/night/skin.png\" "
      "skinIsGrayscale=\"1\"/><theme name=\"Day\" logo=\"themes/night/logo.png\" skin=\"themes/night/skin.png\"/>");
  // A grey logo for the active theme, whose element has no flag: saving has to find that out from
  // the picture.
  entries[u"themes\\default\\logo.png"] = TestPng(10, true);
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  const TOwned<TKVXSkin> again = NewTestSkin();
  // Goes through a saved archive and a second skin, so the flags checked below were really stored.
  LoadSkin(again.get(), SavedArchive(skin.get()));
  EXPECT_EQ(SavedThemeElement(again.get(), u"Night"),
            "name=Night logo=themes/night/logo.png logoIsGrayscale=1 skin=themes/night/skin.png skinIsGrayscale=1 ");
  EXPECT_EQ(SavedThemeElement(again.get(), u"Day"), "name=Day logo=themes/night/logo.png skin=themes/night/skin.png ");
  EXPECT_EQ(SavedThemeElement(again.get(), u"Default"),
            "name=Default logo=themes/default/logo.png logoIsGrayscale=1 skin=themes/default/skin.png "
            "xml=themes/default/skin.xml isDefault=1 ");
}

TEST(SkinThemes, AnEmptyPictureIsNeverWritten) {
  // The default theme names a preview it does not have; its texture is emptied in the editor.
  TSkinEntries entries = TwoThemes();
  entries[u"skin.xml"] = ThemesXml(
      "<theme name=\"Default\" logo=\"themes/default/logo.png\" skin=\"themes/default/skin.png\" "
      "xml=\"themes/default/skin.xml\" preview=\"themes/default/preview.png\" isDefault=\"1\"/>");
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  skin->Texture()->Clear();
  const TSkinEntries saved = SavedEntries(skin.get());
  EXPECT_FALSE(saved.contains(u"themes\\default\\preview.png"));
  EXPECT_FALSE(saved.contains(u"themes\\default\\skin.png"));
  // The names go together with the files. A texture name without its file would make the saved
  // skin fail to open.
  EXPECT_EQ(SavedThemeElement(skin.get(), u"Default"),
            "name=Default logo=themes/default/logo.png xml=themes/default/skin.xml isDefault=1 ");
  // What was saved opens again, with the atlas still empty.
  TOwned<TKVXSkin> reopened = LoadedSkin(saved);
  EXPECT_TRUE(reopened->Texture()->Empty());
  EXPECT_FALSE(reopened->Logo()->Empty());
}

TEST(SkinThemes, FilesAnotherThemeNamesStay) {
  // Night names the default theme's logo, Dusk its texture.
  TSkinEntries entries =
      TwoThemes(kDefaultTheme +
                "<theme name=\"Night\" logo=\"themes/default/logo.png\" skin=\"themes/night/skin.png\"/>"
                "<theme name=\"Dusk\" skin=\"themes/default/skin.png\" xml=\"themes/night/skin.xml\"/>");
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  // Makes the theme with the borrowed logo active, so that saving sees a logo equal to the default
  // one and drops Night's name for it. The file itself must stay, because the default theme names
  // it.
  skin->SetTheme(skin->Themes()->Find(u"Night"));
  TSkinEntries saved = SavedEntries(skin.get());
  EXPECT_EQ(saved.at(u"themes\\default\\logo.png"), entries.at(u"themes\\default\\logo.png"));
  EXPECT_TRUE(skin->Themes()->Find(u"Night")->LogoFileName.empty());

  skin->Themes()->Delete(u"dusk");
  // Night is active at this point; deleting it makes the default theme active.
  skin->Themes()->Delete(u"Night");
  EXPECT_EQ(skin->Theme(), skin->Themes()->Default());
  EXPECT_EQ(skin->Themes()->Count(), 1);
  saved = SavedEntries(skin.get());
  // Dusk named this file too, but the default theme still does. The night folder's texture and
  // palette have no theme left that names them, so both go.
  EXPECT_EQ(saved.at(u"themes\\default\\skin.png"), entries.at(u"themes\\default\\skin.png"));
  EXPECT_FALSE(saved.contains(u"themes\\night\\skin.png"));
  EXPECT_FALSE(saved.contains(u"themes\\night\\skin.xml"));
}

TEST(SkinThemes, WithoutALogoTheSkinShowsTheBuiltInOneAndABrokenPreviewShowsNone) {
  TSkinEntries entries = TwoThemes();
  // The names stay in skin.xml while the files are gone. For a logo that is no error, unlike a
  // missing texture or palette, and with the default theme's logo gone as well the built-in one is
  // left.
  entries.erase(u"themes\\default\\logo.png");
  entries.erase(u"themes\\night\\logo.png");
  entries[u"themes\\night\\preview.png"] = "no picture";
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  skin->SetTheme(skin->Themes()->Find(u"Night"));
  EXPECT_TRUE(skin->Preview()->Empty());
  const TResourceEntry* builtIn = FindResource(HInstance(), u"DEFAULT_LOGO", u"PNG");
  ASSERT_NE(builtIn, nullptr);
  TOwned<TKVXSmartImage> expected = MakeOwned<TKVXSmartImage>();
  TReadOnlyMemoryStream stream(builtIn->Data, static_cast<int64_t>(builtIn->Size));
  expected->LoadFromStream(&stream);
  EXPECT_TRUE(skin->Logo()->Equals(expected.get()));
}
