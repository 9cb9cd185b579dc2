/*
 * Runs an INI model through round trips: text or raw bytes go in, are queried and changed through
 * the typed calls, and the saved bytes are compared or loaded again. Bytes saves a model through a
 * memory stream, Saved decodes that to UTF-16 text, and LoadBytes builds a model from raw bytes,
 * so encoding detection takes part only where LoadBytes or a real file is used. Each test builds
 * its own models. The user format settings are shared state, which the typed-value test swaps and
 * has to put back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Support/SecondReader.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

namespace {

// The bytes are copied out because the memory belongs to the stream, which ends with this call. A
// null AEncoding gives UTF-16LE with its mark for a model loaded from a string, as
// LoadAndSaveTable checks.
std::string Bytes(TZRLIniFile& AIni, TEncoding* AEncoding) {
  TMemoryStream stream;
  AIni.SaveToStream(&stream, AEncoding);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// What the file saves as, in UTF-16 text without the mark.
UnicodeString Saved(TZRLIniFile& AIni) {
  const std::string bytes = Bytes(AIni, TEncoding::Unicode());
  // Relies on the two-byte mark being there even when the model has no sections; with fewer than
  // two bytes, size() - 2 would wrap round. An empty model thus gives empty text.
  return TEncoding::Unicode()->GetString(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2));
}

// Callers pass temporaries and query the model after the stream has gone, so the model must not
// depend on AContent once loaded.
TOwned<TZRLIniFile> LoadBytes(const std::string& AContent) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  TReadOnlyMemoryStream stream(AContent.data(), static_cast<int64_t>(AContent.size()));
  ini->LoadFromStream(&stream);
  return ini;
}

}  // namespace

TEST(IniFile, LoadAndSaveTable) {
  // Lines before the first header are lost, while comments and lines without "=" inside a section
  // are kept. The last character of a header line is dropped whatever it is: "[Name" becomes
  // "Nam", and both "[" and "[]" give the empty name, so their keys meet in one section. Sections
  // without lines are not saved. CR, LF, CR LF and U+2028 all end a line, and the empty lines they
  // leave vanish.
  struct TCase {
    const char16_t* Text;
    const char16_t* Saved;
  } cases[] = {
      {u"[A]\r\nx=1\r\n\r\n[a]\r\ny=2", u"[A]\r\nx=1\r\ny=2\r\n\r\n"},
      {u"[S]\rk=v\rl", u"[S]\r\nk=v\r\nl\r\n\r\n"},
      {u"[S]\nk=v\n", u"[S]\r\nk=v\r\n\r\n"},
      {u"[S]\u2028k=v\u2028\r\nw", u"[S]\r\nk=v\r\nw\r\n\r\n"},
      {u"[S]\n\rk=v", u"[S]\r\nk=v\r\n\r\n"},
      {u"lost=1\r\n; lost too\r\n[S]\r\n; comment\r\nno equals\r\n k = v ", u"[S]\r\n; comment\r\nno equals\r\n k = v \r\n\r\n"},
      {u"[Empty]\r\n[S]\r\na=1\r\n[Empty2]", u"[S]\r\na=1\r\n\r\n"},
      {u"[Name\r\nk=v", u"[Nam]\r\nk=v\r\n\r\n"},
      {u"[\r\nk=v\r\n[]\r\nw=x", u"[]\r\nk=v\r\nw=x\r\n\r\n"},
      {u"", u""},
  };
  for (const TCase& c : cases) {
    TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
    ini->LoadFromString(c.Text);
    EXPECT_EQ(Saved(*ini), c.Saved) << UTF8Encode(c.Text);
  }

  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  ini->LoadFromString(u"[A]\r\nx=1\r\n\r\n[a]\r\ny=2");
  // The explicit length keeps the NUL bytes, at which a plain literal would end: the mark FF FE,
  // then "[" and "A" at two bytes each, six in all.
  EXPECT_EQ(Bytes(*ini, nullptr).substr(0, 6), std::string("\xFF\xFE[\0A\0", 6));
  EXPECT_EQ(ini->SectionCount(), 1);
  // Section and key are both found regardless of case: "a" reaches the section first written as
  // [A], and "Y" the key y that came from the second header.
  EXPECT_EQ(ini->ReadString(u"a", u"Y", u"-"), u"2");

  // Spaces around "=" belong to key and value; a line without "=" is no key.
  ini->LoadFromString(u"[S]\r\n k = v \r\nplain");
  EXPECT_FALSE(ini->ExistsKey(u"S", u"k"));
  EXPECT_EQ(ini->ReadString(u"S", u" k ", u""), u" v ");
  EXPECT_FALSE(ini->ExistsKey(u"S", u"plain"));
  // The line "plain" does not count as a key with an empty name either.
  EXPECT_FALSE(ini->ExistsKey(u"S", u""));
}

TEST(IniFile, EncodingsFollowTheFile) {
  struct TCase {
    // Held as std::string because the UTF-16 rows contain NUL bytes and need their length given:
    // 16 is the two-byte mark plus seven characters of two bytes.
    std::string Content;
    uint32_t CodePage;
    const char16_t* Value;
  } cases[] = {
      {"\xEF\xBB\xBF[S]\r\nk=\xC3\xA9", TEncoding::CP_UTF8, u"\u00E9"},
      {"[S]\r\nk=\xE9", 1252, u"\u00E9"},
      {"\xEF\xBB\xBF[S]\r\nk=\xE9", 1252, u"\u00E9"},  // invalid UTF-8: the 8-bit page
      {std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x16\x04", 16), TEncoding::CP_UTF16LE, u"\u0416"},
      {std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\x04\x16", 16), TEncoding::CP_UTF16BE, u"\u0416"},
      {"\xFF\xFE", TEncoding::CP_UTF16LE, u""},
  };
  for (const TCase& c : cases) {
    TOwned<TZRLIniFile> ini = LoadBytes(c.Content);
    EXPECT_EQ(ini->Encoding()->CodePage(), c.CodePage);
    // For the row that is a mark alone there is no section S, so the default comes back and equals
    // the empty Value.
    EXPECT_EQ(ini->ReadString(u"S", u"k", u""), c.Value);
    // Saved and read again: the same encoding (a file of its mark alone too) and text.
    TOwned<TZRLIniFile> back = LoadBytes(Bytes(*ini, ini->Encoding()));
    EXPECT_EQ(back->Encoding()->CodePage(), c.CodePage);
    EXPECT_EQ(back->ReadString(u"S", u"k", u""), c.Value);
  }

  // UTF-8 saves back as UTF-8 with its mark, 8-bit text in its page.
  TOwned<TZRLIniFile> utf8 = LoadBytes("\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n\r\n");
  EXPECT_EQ(Bytes(*utf8, utf8->Encoding()), "\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n\r\n");
  TOwned<TZRLIniFile> ansi = LoadBytes("[S]\r\nk=\xE9\r\n\r\n");
  EXPECT_EQ(Bytes(*ansi, ansi->Encoding()), "[S]\r\nk=\xE9\r\n\r\n");

  // Text the page cannot hold goes as UTF-16LE with its mark, and stays so.
  ansi->WriteString(u"S", u"path", u"/home/\u0418\u0432\u0430\u043D");
  const std::string unicode = Bytes(*ansi, ansi->Encoding());
  EXPECT_EQ(unicode.substr(0, 2), "\xFF\xFE");
  // The save itself changed the model: the encoding was page 1252 when passed in and is UTF-16LE
  // afterwards, so the next save with Encoding() keeps the text too.
  EXPECT_EQ(ansi->Encoding()->CodePage(), TEncoding::CP_UTF16LE);
  TOwned<TZRLIniFile> back = LoadBytes(unicode);
  EXPECT_EQ(back->ReadString(u"S", u"path", u""), u"/home/\u0418\u0432\u0430\u043D");
}

// A header is cut at whole characters: a character beyond the BMP at its end goes with both halves
// of its pair, so the name survives a UTF-8 save. configparser reads the saved files as we do.
TEST(IniFile, SectionHeadersAreCutAtWholeCharacters) {
  struct TCase {
    std::string Content;  // UTF-8 with its mark
    // The expected name, after the last character of the line has been dropped. "[Emoji" plus
    // U+1F600 is stored as D83D DE00 at its end; dropping one unit would leave a lone D83D, which
    // UTF-8 cannot carry. In the second row the last character is "]", so the emoji stays.
    const char16_t* Name;
  } cases[] = {
      {"\xEF\xBB\xBF[Emoji\xF0\x9F\x98\x80\r\nk=v", u"Emoji"},
      {"\xEF\xBB\xBF[Note \xF0\x9F\x98\x80]\r\nk=v", u"Note \U0001F600"},
      {"\xEF\xBB\xBF[\xF0\x9F\x8E\xB5\xF0\x9F\x98\x80\r\nk=v", u"\U0001F3B5"},
      {"\xEF\xBB\xBF[Caf\xC3\xA9\r\nk=v", u"Caf"},
  };
  TTempFolder folder;
  // Filled in the order of the cases, so the script's output can be compared as one list.
  std::vector<std::string> paths;
  for (size_t i = 0; i < std::size(cases); ++i) {
    TOwned<TZRLIniFile> ini = LoadBytes(cases[i].Content);
    // Stops the test here if there is no section, since Sections(0) needs one.
    ASSERT_EQ(ini->SectionCount(), 1);
    EXPECT_EQ(ini->Sections(0), cases[i].Name) << cases[i].Content;
    const std::string saved = Bytes(*ini, TEncoding::UTF8());
    TOwned<TZRLIniFile> back = LoadBytes(saved);
    EXPECT_TRUE(back->Equals(ini.get())) << saved;
    paths.push_back((folder.Path() / ("case" + std::to_string(i) + ".ini")).string());
    WriteFile(paths.back(), saved);
  }
  // A lone half at the end of a UTF-16 header is a whole character of its own.
  TOwned<TZRLIniFile> lone = MakeOwned<TZRLIniFile>();
  lone->LoadFromString(u"[ab\xD83D\r\nk=v");
  EXPECT_EQ(lone->Sections(0), u"ab");

  // Comes last because the skip leaves the test: the checks above have run even where Python is
  // not installed.
  const std::optional<std::string> output = RunPython(ConfigParserScript, paths);
  if (!output) GTEST_SKIP() << "python3 is not installed: configparser did not read the saved files";
  // Two items are expected for each file: its section name and its one key with the value.
  std::vector<std::string> expected;
  for (const TCase& c : cases) {
    expected.push_back(UTF8Encode(c.Name));
    expected.push_back("k=v");
  }
  EXPECT_EQ(SplitAtNul(*output), expected);
}

TEST(IniFile, TypedValues) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  ini->WriteInteger(u"S", u"i", 7);
  // Writing a value equal to the given default removes the key. The 7 stored before must go as
  // well, or a later read would return 7 instead of the default 5.
  ini->WriteInteger(u"S", u"i", 5, 5);
  EXPECT_FALSE(ini->ExistsKey(u"S", u"i"));
  // Bit 40 lies beyond 32 bits, so a value cut to an int32_t on the way would come back as 0.
  ini->WriteInt64(u"S", u"l", INT64_C(1) << 40);
  EXPECT_EQ(ini->ReadInt64(u"S", u"l", 0), INT64_C(1) << 40);
  ini->WriteString(u"S", u"s", u"x", u"x");
  EXPECT_FALSE(ini->ExistsKey(u"S", u"s"));

  ini->LoadFromString(u"[S]\r\nt=true\r\nn=2\r\nz=0\r\nbad=x1\r\nc3=255, 0,128\r\nc1=255\r\nc2=300,2\r\nce=\r\n"
                      u"r=1,2\r\nsz=3\r\nf=1.5\r\nfc=1,5");
  // The word "true" is not a number, so the default decides, once each way. Numbers count as true
  // when they are not zero: 2 is true, 0 is false.
  EXPECT_FALSE(ini->ReadBool(u"S", u"t", false));
  EXPECT_TRUE(ini->ReadBool(u"S", u"t", true));
  EXPECT_TRUE(ini->ReadBool(u"S", u"n", false));
  EXPECT_FALSE(ini->ReadBool(u"S", u"z", true));
  EXPECT_EQ(ini->ReadInteger(u"S", u"bad", 9), 9);
  EXPECT_EQ(ini->ReadColor(u"S", u"c3", clBlack), RGB(255, 0, 128));
  EXPECT_EQ(ini->ReadColor(u"S", u"c1", clBlack), TColor{255});
  // Each part is cut to a byte, 300 - 256 = 44, and the missing third part counts as 0. An empty
  // value, as in the next check, gives the default instead.
  EXPECT_EQ(ini->ReadColor(u"S", u"c2", clBlack), RGB(44, 2, 0));
  EXPECT_EQ(ini->ReadColor(u"S", u"ce", clWindow), clWindow);
  // Missing parts of a rectangle or size are 0; the default is used when the key is absent.
  EXPECT_EQ(ini->ReadRect(u"S", u"r"), (TRect{1, 2, 0, 0}));
  EXPECT_EQ(ini->ReadRect(u"S", u"missing", TRect{1, 1, 1, 1}), (TRect{1, 1, 1, 1}));
  EXPECT_EQ(ini->ReadSize(u"S", u"sz"), (TSize{3, 0}));

  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
  EXPECT_EQ(ini->ReadFloat(u"S", u"f", 0), 1.5);
  EXPECT_EQ(ini->ReadFloat(u"S", u"fc", 9), 9);
  SetUserFormatSettingsForTesting(comma);
  // The point is still read as the decimal separator, although it separates thousands in these
  // settings; otherwise files would change their meaning with the user's locale. The comma works
  // only while the user's settings name it, so "1,5" gave the default 9 above.
  EXPECT_EQ(ini->ReadFloat(u"S", u"f", 0), 1.5);
  EXPECT_EQ(ini->ReadFloat(u"S", u"fc", 9), 1.5);
  ini->WriteFloat(u"S", u"w", 2.25);
  // Written with a point even under the comma settings, so the file reads the same for every user.
  EXPECT_EQ(ini->ReadString(u"S", u"w", u""), u"2.25");
  // The settings outlive this test, so they go back to invariant for whatever runs next.
  SetUserFormatSettingsForTesting(TFormatSettings::Invariant());

  ini->WriteColor(u"S", u"sys", clWindow);
  const TColor window = ColorToRGB(clWindow);
  // A system colour comes back as the RGB value it resolves to, not as the symbolic constant.
  EXPECT_EQ(ini->ReadColor(u"S", u"sys", clBlack), window);

  TMemoryStream stream;
  stream.WriteBuffer("\x01\xAB", 2);
  // The stream stands at its end after WriteBuffer, yet both bytes are stored: the position does
  // not matter. Each byte becomes two hex digits, 01 and AB.
  ini->WriteStream(u"S", u"bin", &stream);
  EXPECT_EQ(ini->ReadString(u"S", u"bin", u""), u"01AB");
  TMemoryStream read;
  EXPECT_TRUE(ini->ReadStream(u"S", u"bin", &read));
  EXPECT_EQ(read.Size(), 2);
  // Rewound, so the caller can read at once.
  EXPECT_EQ(read.Position(), 0);
  TMemoryStream empty;
  // An empty stream removes the key, unlike WriteObject below, which leaves the old value when
  // nothing is written.
  ini->WriteStream(u"S", u"bin", &empty);
  EXPECT_FALSE(ini->ExistsKey(u"S", u"bin"));

  ini->WriteObject(u"S", u"obj", [](TStream* AStream) { AStream->WriteBuffer("x", 1); });
  ini->WriteObject(u"S", u"obj", [](TStream*) {});  // nothing written: the old value stays
  std::string loaded;
  EXPECT_TRUE(ini->ReadObject(u"S", u"obj", [&](TStream* AStream) {
    loaded.resize(static_cast<size_t>(AStream->Size()));
    AStream->ReadBuffer(loaded.data(), AStream->Size());
  }));
  EXPECT_EQ(loaded, "x");
  // The exception thrown while reading is caught inside ReadObject and turned into a false result.
  EXPECT_FALSE(ini->ReadObject(u"S", u"obj", [](TStream*) { throw EReadError(u"x"); }));
  EXPECT_FALSE(ini->ReadObject(u"S", u"missing", [](TStream*) {}));

  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"Sans");
  ini->WriteFont(u"S", u"font", font.get());
  TOwned<TFont> other = MakeOwned<TFont>();
  EXPECT_TRUE(ini->ReadFont(u"S", u"font", other.get()));
  EXPECT_EQ(other->Name(), u"Sans");
  EXPECT_FALSE(ini->ReadFont(u"S", u"ce", other.get()));
}

TEST(IniFile, StringLists) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
  list->Add(u"a=b");
  list->Add(u"");
  ini->WriteStrings(u"L", list.get());
  // Items are numbered from 1 and an empty one keeps its line. The item "a=b" survives because the
  // value starts after the first "=" of "i1=a=b".
  EXPECT_EQ(ini->GetSectionData(u"L"), u"Count=2\r\ni1=a=b\r\ni2=\r\n");
  TOwned<TZRLStringList> read = MakeOwned<TZRLStringList>();
  EXPECT_EQ(ini->ReadStrings(u"L", read.get()), 2);
  EXPECT_EQ(read->Text(), u"a=b\r\n\r\n");

  struct TCase {
    const char16_t* Section;
    // A listed item without a line reads as empty, so Count=2 with only i1 gives "x" and "". A
    // huge count is held to the two lines of the section. Negative or unreadable counts give no
    // items. Without a Count key, the raw lines themselves are the items.
    int32_t Count;
    const char16_t* Items;
  } cases[] = {
      {u"Count=2\r\ni1=x", 2, u"x\r\n\r\n"},
      {u"Count=2147483647\r\ni1=x", 2, u"x\r\n\r\n"},  // never more items than lines
      {u"Count=-5\r\ni1=x", 0, u""},
      {u"Count=many\r\ni1=x", 0, u""},
      {u"one\r\ntwo=2", 2, u"one\r\ntwo=2\r\n"},
  };
  for (const TCase& c : cases) {
    // Replaces the whole section, so no item of the row before remains.
    ini->SetSectionData(u"L", c.Section);
    EXPECT_EQ(ini->ReadStrings(u"L", read.get()), c.Count) << UTF8Encode(c.Section);
    EXPECT_EQ(read->Text(), c.Items);
  }
}

TEST(IniFile, LookupCacheStaysRight) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  ini->LoadFromString(u"[A]\r\nk=1\r\nK=2\r\n[B]\r\nk=3\r\n[C]\r\nk=4");
  EXPECT_EQ(ini->ReadString(u"a", u"K", u""), u"1");  // the first of duplicate keys
  EXPECT_TRUE(ini->DeleteSection(u"A"));              // was the last section found
  // The section found last has just been deleted; the lookup has to miss it and return the
  // default.
  EXPECT_EQ(ini->ReadString(u"A", u"k", u"gone"), u"gone");
  EXPECT_EQ(ini->ReadString(u"B", u"k", u""), u"3");
  // B was found last under its old name. Afterwards the old name must miss and the new one hit, in
  // any case.
  ini->RenameSection(u"B", u"D");
  EXPECT_FALSE(ini->ExistsSection(u"B"));
  EXPECT_EQ(ini->ReadString(u"d", u"k", u""), u"3");
  // Moves k from the first line to the second, so a remembered position within the section would
  // now be wrong.
  ini->SetSectionData(u"D", u"x=5\r\nk=6");
  EXPECT_EQ(ini->ReadString(u"D", u"k", u""), u"6");
  ini->WriteString(u"D", u"K", u"7");
  // The whole line is rewritten in place: the key takes the new spelling K and keeps its position
  // after x.
  EXPECT_EQ(ini->GetSectionData(u"D"), u"x=5\r\nK=7\r\n");
  EXPECT_TRUE(ini->DeleteKey(u"D", u"x"));
  EXPECT_FALSE(ini->DeleteKey(u"D", u"x"));
  // Moves the value into another section, at its end. D loses its last key but still exists as an
  // empty section.
  ini->RenameKey(u"D", u"K", u"C", u"moved");
  EXPECT_EQ(ini->GetSectionData(u"C"), u"k=4\r\nmoved=7\r\n");
  EXPECT_EQ(ini->GetSectionData(u"D"), u"");
  EXPECT_TRUE(ini->ExistsSection(u"D"));

  TOwned<TZRLStringList> keys = MakeOwned<TZRLStringList>();
  ini->SetSectionData(u"E", u"a=1\r\nplain\r\n=x\r\nb=2");
  ini->ReadKeys(u"E", keys.get());
  // Lines without "=" and lines with nothing before it are left out.
  EXPECT_EQ(keys->Text(), u"a\r\nb\r\n");

  ini->Clear();
  EXPECT_TRUE(ini->IsEmpty());
  EXPECT_FALSE(ini->ExistsSection(u"C"));
}

TEST(IniFile, ChangesNotifyOncePerOuterUpdate) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  int32_t changes = 0;
  ini->SetOnChanged(TNotifyEvent::FromCallable([&](TObject* ASender) {
    EXPECT_EQ(ASender, ini.get());
    ++changes;
  }));
  ini->WriteString(u"New", u"k", u"v");  // creates the section too
  EXPECT_EQ(changes, 1);
  ini->BeginUpdate();
  ini->WriteString(u"S", u"a", u"1");
  ini->WriteInteger(u"S", u"b", 2);
  ini->DeleteSection(u"New");
  EXPECT_EQ(changes, 1);
  // The three changes made since BeginUpdate are reported here as one, taking the count from 1 to
  // 2.
  ini->EndUpdate();
  EXPECT_EQ(changes, 2);
  ini->LoadFromString(u"[X]\r\na=1\r\n[Y]\r\nb=2");
  EXPECT_EQ(changes, 3);
  ini->SetModified(false);
  ini->WriteString(u"X", u"a", u"1");  // the same value still counts
  EXPECT_TRUE(ini->Modified());

  TOwned<TZRLIniFile> other = MakeOwned<TZRLIniFile>();
  other->LoadFromString(u"[Z]\r\nc=3\r\n[X]\r\na=9\r\nd=4");
  ini->Merge(other.get(), false);
  // With false, existing values win: a stays 1, while the missing d and the section Z are added
  // behind what was there. With true, the other model's a=9 replaces it.
  EXPECT_EQ(Saved(*ini), u"[X]\r\na=1\r\nd=4\r\n\r\n[Y]\r\nb=2\r\n\r\n[Z]\r\nc=3\r\n\r\n");
  ini->Merge(other.get(), true);
  EXPECT_EQ(ini->ReadString(u"X", u"a", u""), u"9");

  TOwned<TZRLIniFile> copy = MakeOwned<TZRLIniFile>();
  copy->Assign(ini.get());
  EXPECT_TRUE(copy->Equals(ini.get()));
  // The copy has lines of its own: were they shared, this write would change both models and they
  // would still be equal.
  copy->WriteString(u"Y", u"b", u"3");
  EXPECT_FALSE(copy->Equals(ini.get()));
}

TEST(IniFile, Files) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"settings.ini");
  WriteFile(folder.Path() / "settings.ini", "[S]\r\nk=\xE9\r\n");
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>(name, false);
  EXPECT_FALSE(ini->Modified());
  EXPECT_EQ(ini->ReadString(u"S", u"k", u""), u"\u00E9");
  EXPECT_TRUE(ini->UpdateFile());  // unmodified: nothing written

  ini->SetFileName(folder.File(u"Settings.ini"));  // another file on Linux
  EXPECT_EQ(ini->FileName(), folder.File(u"Settings.ini"));
  // A new name alone makes the model modified, since the file of that name does not hold its
  // content yet.
  EXPECT_TRUE(ini->Modified());
  ini->SetFileName(name);

  // A read-only file is replaced and stays read-only.
  ::chmod((folder.Path() / "settings.ini").c_str(), 0440);
  ini->WriteString(u"S", u"n", u"1");
  EXPECT_TRUE(ini->UpdateFile());
  EXPECT_FALSE(ini->Modified());
  EXPECT_EQ(FileContent(folder.Path() / "settings.ini"), "[S]\r\nk=\xE9\r\nn=1\r\n\r\n");
  struct stat info {};
  // The mode is meaningful only if stat succeeded; the mask 0777 then strips the file type bits.
  ASSERT_EQ(::stat((folder.Path() / "settings.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0440u);

  // A failed write leaves the old file and no temporary file; the model stays modified.
  ini->WriteString(u"S", u"n", u"2");
  {
    // Makes each write of a save fail with an I/O error, until the end of this block destroys the
    // override.
    TSaveWriteOverride failing([](int, const void*, size_t) -> ssize_t {
      errno = EIO;
      return -1;
    });
    EXPECT_FALSE(ini->UpdateFile());
  }
  EXPECT_TRUE(ini->Modified());
  EXPECT_EQ(FileContent(folder.Path() / "settings.ini"), "[S]\r\nk=\xE9\r\nn=1\r\n\r\n");
  // Counts the folder's entries up to the default end iterator: settings.ini alone is 1, and a
  // temporary file left behind would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  // A folder that takes no file: a file in place of the folder fails for root too.
  ini->SetFileName(folder.File(u"settings.ini/inner.ini"));
  EXPECT_FALSE(ini->UpdateFile());
  EXPECT_TRUE(ini->Modified());
  if (::geteuid() != 0) {  // root writes into any folder
    std::filesystem::create_directory(folder.Path() / "locked");
    ::chmod((folder.Path() / "locked").c_str(), 0555);
    ini->SetFileName(folder.File(u"locked/settings.ini"));
    EXPECT_FALSE(ini->UpdateFile());
    EXPECT_TRUE(ini->Modified());
  }
  // Without a name there is nowhere to save, so UpdateFile reports failure.
  ini->SetFileName(UnicodeString());
  EXPECT_FALSE(ini->UpdateFile());

  // AutoSave saves when freed; a missing file loads as empty.
  TOwned<TZRLIniFile> saving = MakeOwned<TZRLIniFile>(folder.File(u"auto.ini"), true);
  EXPECT_TRUE(saving->IsEmpty());
  saving->WriteBool(u"S", u"b", true);
  saving.reset();
  // A new model saves as UTF-16LE: the mark and 12 characters of two bytes make 26. The NUL before
  // the 1 is written \000 because "\01" would be read as a single character.
  EXPECT_EQ(FileContent(folder.Path() / "auto.ini"), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0b\0=\0001\0\r\0\n\0\r\0\n\0", 26));
}
