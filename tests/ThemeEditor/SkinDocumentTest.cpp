/*
 * Takes whole skins from archive entries to loaded objects and back, and compares the text,
 * pixels, hashes and files that come out. Most tests vary only skin.xml, load it, change or
 * inspect the skin, then save it and load the result into a second skin. The failure test saves to
 * a real file in a temporary folder instead, with the write function replaced for the length of a
 * scope. That replacement counts down a shared global, which has to be set before each save.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ActivePalette.h"
#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Skin.h"

namespace {

// The same skin.png goes with every document, so the cases differ in their skin.xml alone.
TSkinEntries WithSkinXml(const std::string& ASkinXml) { return {{u"skin.xml", ASkinXml}, {u"skin.png", TestPng(20)}}; }

// Flush brings the stored skin.xml up to date with the objects. Read without it, the stream could
// still hold the text that was loaded.
std::string SkinXmlOf(TKVXSkin* ASkin) {
  ASkin->Flush();
  return StreamContent(ASkin->Files()->Get(u"skin.xml"));
}

// Fails every write from the N-th on.
int gWritesLeft = 0;
// With gWritesLeft at 2, two writes go through to the system and the third fails. The counter
// keeps falling below zero, so all later writes fail as well. It is a global because a plain
// function pointer has no place for state of its own.
ssize_t CutWrite(int AHandle, const void* ABuffer, size_t ACount) {
  if (gWritesLeft-- <= 0) {
    errno = EIO;
    return -1;
  }
  return ::write(AHandle, ABuffer, ACount);
}

// Acts as a disk that is full from the first write.
ssize_t NoSpaceLeft(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

}  // namespace

TEST(SkinDocument, SkinXmlIsReadAndWrittenAsStored) {
  TOwned<TKVXSkin> skin = LoadedSkin(WithSkinXml(
      R"(<skin name="Night &amp; Day" author="Ana" density="1.5" version="3200">)"
      R"(<glyphs><glyph name="glyph.queue" value="1 2 3 4" value_tint="@accent"/><glyph name="a" value="0 0 0 0"/></glyphs>)"
      R"(<variables><variable name="z" value="5"/><variable name="navigator.dragSortAreaSize" value="40"/>)"
      R"(<variable name="none"/></variables></skin>)"));
  EXPECT_EQ(skin->Details()->Name(), u"Night & Day");
  // The document gives no colorationMode, so it reads as 1, and saving then writes that out.
  EXPECT_EQ(skin->Details()->ColorationMode(), 1);
  EXPECT_EQ(skin->Variables()->Get(u"navigator.dragSortAreaSize", 36), 40);
  // The second argument stands in only for a variable that is absent. This one exists without a
  // value and so reads as 0, not 36.
  EXPECT_EQ(skin->Variables()->Get(u"none", 36), 0);
  EXPECT_EQ(skin->Variables()->Get(u"navigator.playlist.addButtonFirst", 0), 0);
  EXPECT_EQ(skin->Glyphs()->GetOrCreate(u"glyph.queue")->TintColorRef(), u"accent");
  // Afterwards the collection also holds names the document never gave, such as glyph.home. They
  // are empty, so saving leaves them out again.
  skin->Glyphs()->CheckDefaults();
  EXPECT_EQ(skin->Glyphs()->Count(), 8);
  EXPECT_TRUE(skin->Glyphs()->GetItem(u"glyph.home")->IsEmpty());

  // Empty glyphs are left out; glyphs and variables go in name order. The skin had no logo, so the
  // built-in one it shows is stored as the default theme's.
  EXPECT_EQ(SkinXmlOf(skin.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<skin name=\"Night &amp; Day\" author=\"Ana\" density=\"1.5\" version=\"3200\" colorationMode=\"1\">\r\n"
            "\t<themes>\r\n"
            "\t\t<theme name=\"Default\" logo=\"themes/default/logo.png\" skin=\"themes/default/skin.png\" xml=\"themes/default/skin.xml\" "
            "isDefault=\"1\"/>\r\n"
            "\t</themes>\r\n"
            "\t<glyphs>\r\n"
            "\t\t<glyph name=\"glyph.queue\" value=\"1 2 3 4\" value_tint=\"@accent\"/>\r\n"
            "\t</glyphs>\r\n"
            "\t<variables>\r\n"
            "\t\t<variable name=\"navigator.dragSortAreaSize\" value=\"40\"/>\r\n"
            "\t\t<variable name=\"none\" value=\"0\"/>\r\n"
            "\t\t<variable name=\"z\" value=\"5\"/>\r\n"
            "\t</variables>\r\n"
            "</skin>\r\n");

  TOwned<TKVXSkin> again = NewTestSkin();
  LoadSkin(again.get(), SavedArchive(skin.get()));
  EXPECT_TRUE(again->Details()->Equals(skin->Details()));
  again->Glyphs()->CheckDefaults();
  EXPECT_FALSE(again->Glyphs()->ContainsKey(u"a"));
  EXPECT_FALSE(again->Glyphs()->Equals(skin->Glyphs()));
  // The empty glyph "a" was not saved, so the reloaded skin lacks it, and the two sets match only
  // once it is gone here too.
  skin->Glyphs()->Remove(u"a");
  EXPECT_TRUE(again->Glyphs()->Equals(skin->Glyphs()));
  TOwned<TKVXSkin> scratch = NewTestSkin();
  scratch->Glyphs()->Assign(skin->Glyphs());
  EXPECT_TRUE(scratch->Glyphs()->Equals(skin->Glyphs()));
  // Copied glyphs must belong to the skin that receives them, since a tint is looked up in the
  // texture's own skin.
  EXPECT_EQ(scratch->Glyphs()->GetItem(u"glyph.queue")->Skin(), scratch.get());
  // The same count with one other name.
  skin->Glyphs()->Remove(u"glyph.home");
  // One glyph out and one in keeps the count at 7, so a comparison by count alone would call the
  // sets equal.
  skin->Glyphs()->GetOrCreate(u"glyph.other");
  EXPECT_FALSE(again->Glyphs()->Equals(skin->Glyphs()));
}

TEST(SkinDocument, DetailsKeepTheDensityInRangeAndDefaultTheColorationMode) {
  struct TCase {
    const char* Attributes;
    float Density;
    uint8_t ColorationMode;
  };
  // Loading clamps the density to 0.5 through 3: 5.5 becomes 3, and a missing one ends at the
  // lower bound. The expected numbers are exact in binary, so comparing floats for equality works.
  const TCase cases[] = {
      {R"(density="5.5")", 3.0F, 1},
      {R"(density="0.1")", 0.5F, 1},
      {"", 0.5F, 1},
      {R"(density="3")", 3.0F, 1},
      {R"(density="0.75" colorationMode="2")", 0.75F, 2},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXSkin> skin = LoadedSkin(WithSkinXml(std::string("<skin ") + c.Attributes + "/>"));
    EXPECT_EQ(skin->Details()->Density(), c.Density) << c.Attributes;
    EXPECT_EQ(skin->Details()->ColorationMode(), c.ColorationMode) << c.Attributes;
  }
  TOwned<TKVXSkinDetails> details = MakeOwned<TKVXSkinDetails>();
  // Details that were never loaded hold 0, which lies outside the range that loading enforces.
  EXPECT_EQ(details->Density(), 0);
  details->SetDensity(0.5F);
  TOwned<TKVXSkinDetails> copy(details->Clone());
  EXPECT_TRUE(copy->Equals(details.get()));
  copy->SetColorationMode(0);
  EXPECT_FALSE(copy->Equals(details.get()));
}

TEST(SkinDocument, BadSkinFilesAreRefused) {
  TSkinEntries withoutSkinXml = WithSkinXml("");
  // Only skin.png is left, so the archive itself is readable but is no skin project.
  withoutSkinXml.erase(u"skin.xml");
  struct TCase {
    TSkinEntries Entries;
    const char16_t* Message;
  };
  // A name used twice is refused rather than letting one entry replace the other. The last case
  // passes its length explicitly, because the text would otherwise end at the zero byte inside it.
  const TCase cases[] = {
      {withoutSkinXml, u"The file is not a skin project: it holds no skin.xml."},
      {WithSkinXml(R"(<skin><glyphs><glyph name="a"/><glyph name="a"/></glyphs></skin>)"),
       u"The skin document \"skin.xml\" names the glyph \"a\" twice."},
      {WithSkinXml(R"(<skin><variables><variable name="a"/><variable name="a"/></variables></skin>)"),
       u"The skin document \"skin.xml\" names the variable \"a\" twice."},
      // Before, these went on to the default theme's missing atlas, and said only that.
      {WithSkinXml("<other/>"), u"The skin document \"skin.xml\" cannot be read: it has no \"skin\" element."},
      {WithSkinXml(std::string("\x89\x01\0<skin>\xff\xfe", 10)),
       u"The skin document \"skin.xml\" cannot be read: it holds no XML."},
  };
  for (const TCase& c : cases) {
    // Each case gets a new skin, so nothing left by a failed load reaches the next one.
    TOwned<TKVXSkin> skin = NewTestSkin();
    ExpectRaises<Exception>([&] { LoadSkin(skin.get(), ArchiveOf(c.Entries)); }, c.Message);
  }
}

TEST(SkinDocument, EqualContentFilledInAnotherOrderHashesAndSavesTheSame) {
  TOwned<TKVXSkin> first = NewTestSkin();
  TOwned<TKVXSkin> second = NewTestSkin();
  const char16_t* names[] = {u"views\\b.xml", u"views\\a.xml", u"themes\\x.png", u"A.xml"};
  // The index gives each name data of its own: for i = 1 a content of 6 bytes, the variable 1 and
  // the rectangle 1 1 2 2. The rectangles are one unit wide and high because an empty glyph would
  // not be saved.
  for (int i = 0; i < 4; ++i) {
    first->Files()->New(names[i])->WriteBuffer("content", 7 - i);
    first->Variables()->Add(names[i], i);
    first->Glyphs()->GetOrCreate(names[i])->Place()->SetValue({i, i, i + 1, i + 1});
  }
  // The same pairs go in backwards, so a hash or archive that followed the order of insertion
  // would differ.
  for (int i = 3; i >= 0; --i) {
    second->Files()->New(names[i])->WriteBuffer("content", 7 - i);
    second->Variables()->Add(names[i], i);
    second->Glyphs()->GetOrCreate(names[i])->Place()->SetValue({i, i, i + 1, i + 1});
  }
  EXPECT_EQ(first->CalculateHash(), second->CalculateHash());
  EXPECT_EQ(ArchiveListing(SavedArchive(first.get())), ArchiveListing(SavedArchive(second.get())));
  EXPECT_EQ(first->CalculateHash().size(), 32U);

  // The value was 3; changing this one number has to show in the hash.
  second->Variables()->AddOrSetValue(u"A.xml", 9);
  EXPECT_NE(first->CalculateHash(), second->CalculateHash());
}

TEST(SkinDocument, AFailedSaveLeavesTheFileAsItWas) {
  TTempFolder folder;
  const UnicodeString target = folder.File(u"skin.tvsk");
  TSkinEntries entries = WithSkinXml(R"(<skin name="First" version="3200"/>)");
  entries[u"themes\\default\\skin.png"] = TestPng(40);
  entries[u"views\\main.xml"] = std::string(5000, 'x');
  TOwned<TKVXSkin> skin = LoadedSkin(entries);
  skin->SaveToFile(target);
  const std::string previous = FileContent(UTF8Encode(target));
  // The new name makes the next save produce other bytes, so a partly replaced file would be
  // noticed.
  skin->Details()->SetName(u"Second");

  // Each cut point in turn, until the save gets through.
  bool saved = false;
  // Cut 0 fails the first write, cut 1 the second, and so on until a save needs no more writes
  // than it is allowed. The limit of 100 ends the loop if that never happens, and the check of
  // saved then fails.
  for (int cut = 0; cut < 100 && !saved; ++cut) {
    gWritesLeft = cut;
    const TSaveWriteOverride override(&CutWrite);
    try {
      skin->SaveToFile(target);
      saved = true;
    } catch (const Exception&) {
      EXPECT_EQ(FileContent(UTF8Encode(target)), previous) << cut;
    }
  }
  EXPECT_TRUE(saved);
  const std::string second = FileContent(UTF8Encode(target));
  // Shows that the last pass really replaced the file, so the comparisons before it were against
  // content that a save does change.
  EXPECT_NE(second, previous);

  {
    const TSaveWriteOverride fullDisk(&NoSpaceLeft);
    skin->Details()->SetName(u"Third");
    EXPECT_THROW(skin->SaveToFile(target), EFCreateError);
  }
  EXPECT_EQ(FileContent(UTF8Encode(target)), second);
  // Only the target may remain in the folder; a leftover from any of the failed saves would raise
  // the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  TOwned<TKVXSkin> loaded = NewTestSkin();
  loaded->LoadFromFile(target);
  // "Third" was set in memory only, as its save failed.
  EXPECT_EQ(loaded->Details()->Name(), u"Second");
}

TEST(SkinDocument, ASemiTransparentAtlasIsSavedPixelForPixel) {
  TOwned<TKVXSkin> skin = LoadedSkin(WithSkinXml("<skin/>"));
  TDecodedImage atlas(16, 8, TAlphaRepresentation::Straight, MimeTypePNG);
  // The bytes vary from pixel to pixel, alpha included; at i = 20 the sum is 264, stored as 8.
  // Turning such pixels into premultiplied form and back would round their colours, so an exact
  // match rules that out.
  for (size_t i = 0; i < atlas.ByteCount(); ++i) atlas.Bits()[i] = static_cast<uint8_t>(i * 13 + i / 5);
  skin->Texture()->SetImage(atlas);
  TOwned<TKVXSkin> again = NewTestSkin();
  LoadSkin(again.get(), SavedArchive(skin.get()));
  // A wrong width stops the test here, before memcmp could read past a smaller image.
  ASSERT_EQ(again->Texture()->Width(), 16);
  EXPECT_EQ(std::memcmp(again->Texture()->Image().Bits(), atlas.Bits(), atlas.ByteCount()), 0);
}

TEST(SkinDocument, ATintIsTheColourOfTheTexturesOwnSkin) {
  TOwned<TKVXSkin> skin = LoadedSkin(WithSkinXml("<skin/>"));
  skin->Colors()->Append(Document(R"(<colors><color name="Accent" value="255 0 128 255"/></colors>)")->Nodes(0));
  TActivePaletteScope active;
  // The active palette gives the same name another colour, pure red against the skin's green 128
  // and blue 255, so the matrix shows which of the two was asked.
  active->Put(u"accent", u"255 255 0 0");
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(skin.get());
  texture->SetTintColorRef(u"accent");
  ASSERT_NE(texture->ColorMatrix(), nullptr);
  // Row 4 holds the amounts added to each channel, scaled to 1: green is 128 / 255 and red stays
  // 0.
  EXPECT_FLOAT_EQ((*texture->ColorMatrix())[4][1], 128.0F / 255);
  EXPECT_FLOAT_EQ((*texture->ColorMatrix())[4][0], 0);
  TOwned<TKVXTexture> loose = MakeOwned<TKVXTexture>(nullptr);
  loose->SetTintColorRef(u"accent");
  // A texture without a skin falls back on the active palette, where red is 255, hence 1.
  EXPECT_FLOAT_EQ((*loose->ColorMatrix())[4][0], 1);
}
