// Track format strings: the macros on the sample track, file dates, the clock and the random
// source, folder levels, the article functions and ordering tracks by a format string.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "FileDateReader.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Random.h"
#include "Platform/System/Unicode.h"
#include "WQB/WQB.FileInfo.Formatter.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"

namespace {
std::string Utf8(std::u16string_view AText) { return UTF8Encode(UnicodeString(AText)); }

TDateTime DateOf(uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute, uint16_t ASecond,
                 uint16_t AMilliSecond) {
  TDateTime value = 0;
  EXPECT_TRUE(TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond, value));
  return value;
}

// The fixture pins state shared by the whole process: the user's format settings, the file-date
// reader, the clock and the sample track's date cache. Members are initialised before SetUp runs
// and destroyed after TearDown, so FSavedSettings holds the settings as they were before SetUp
// replaced them, and the fixed dates are in force during both.
class FileInfoFormatter : public testing::Test {
 protected:
  void SetUp() override {
    SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
    // The sample keeps the dates it has read: it forgets them for each test.
    TWQBFileInfoPreview::Instance()->FlushFileDateCache();
  }
  void TearDown() override {
    // Dropping the cache keeps this fixture's fixed dates from staying in the shared sample after
    // the reader is gone.
    TWQBFileInfoPreview::Instance()->FlushFileDateCache();
    SetUserFormatSettingsForTesting(FSavedSettings);
    // NaN is no time, so it ends a clock fixed by SetNowForTesting.
    SetNowForTesting(std::numeric_limits<double>::quiet_NaN());
  }

  static TWQBFileInfoFormatStringFactory* Factory() { return TWQBFileInfoFormatStringFactory::Instance(); }

  // The text's value for AInfo (the sample by default) in a context with AFileNumber.
  static UnicodeString Evaluate(std::u16string_view AText,
                                TWQBFileInfoFormatStringSettings ASettings = {fsFormatValues},
                                TWQBCustomFileInfo* AInfo = nullptr, int32_t AFileNumber = 0) {
    // Compiles the text, builds a context for one track and evaluates. Passing {} as settings
    // turns formatting off, and file number 0 means no number: %Index is then empty.
    TOwned<TWQBFileInfoFormatString> format = Factory()->Compile(AText, true);
    TWQBFileInfoFormatStringContext context(AInfo ? AInfo : TWQBFileInfoPreview::Instance(), AFileNumber, u"");
    context.SetSettings(ASettings);
    return VarToStr(format->Evaluate(&context));
  }

  // Not constants: the reader below looks at these members on each call, so a test may assign
  // another date and flush the cache to see it. The milliseconds, 89 and 160, are there for the
  // unformatted times to show, the first with a zero in front.
  TDateTime Created = DateOf(2021, 3, 4, 5, 6, 7, 89);
  TDateTime Modified = DateOf(2022, 11, 12, 13, 14, 15, 160);

 private:
  TFormatSettings FSavedSettings = UserFormatSettings();
  // Fixed file dates for every track.
  TFileDateReaderScope FDates{[this](std::u16string_view, TDateTime& ACreation, TDateTime& AModification) {
    ACreation = Created;
    AModification = Modified;
  }};
};
}  // namespace

TEST_F(FileInfoFormatter, MacrosOnTheSampleTrack) {
  // The sample's folder depends on the machine's music folder, so the expected text is worked out
  // rather than written down.
  const UnicodeString folder = zrExtractFileDir(zrShellGetMusicFolder() + u"DemoTrack.mp3");
  struct TCase {
    std::u16string_view Text;
    UnicodeString Formatted;  // with fsFormatValues
    UnicodeString Plain;      // without
  };
  // Formatting changes three of these: 320000 ms is 320 s or 5:20, 10244096 bytes over 1048576 is
  // 9.77 MB, and 2 channels read Stereo.
  const TCase cases[] = {
      {u"%Artist - %Title", u"Artist - Title", u"Artist - Title"},
      {u"%Bitrate", u"256 kbps", u"256 kbps"},
      {u"%SampleRate", u"44 kHz", u"44 kHz"},
      {u"%FileFormat", u"MP3", u"MP3"},
      {u"%Duration", u"5:20", u"320000"},
      {u"%FileSize", u"9.77 MB", u"10244096"},
      {u"%Channels", u"Stereo", u"2"},
      {u"%BitDepth", u"16 bit", u"16 bit"},
      {u"%BPM", u"90", u"90"},
      {u"%Year", u"2007", u"2007"},
      {u"%TrackNumber/%TrackTotal %DiskNumber/%DiskTotal", u"10/21 01/02", u"10/21 01/02"},
      {u"%FileName", u"DemoTrack", u"DemoTrack"},
      {u"%FileDir", folder, folder},
      {u"%Link", u"https://example.com/", u"https://example.com/"},
      {u"%EncodedBy, %Comment", u"Encoded By, Very very long comment", u"Encoded By, Very very long comment"},
      {u"%Album|%AlbumArtist|%Composer|%Copyright|%Genre|%Lyrics|%Publisher",
       u"Album|AlbumArtist|Composer|Copyright|Genre|Lyrics|Publisher",
       u"Album|AlbumArtist|Composer|Copyright|Genre|Lyrics|Publisher"},
      {u"[%Mood%ISRC%Catalog%Lyricist%Conductor%AlbumGain%TrackGain]", u"[]", u"[]"},
      {u"%Index", u"", u""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Evaluate(c.Text), c.Formatted) << Utf8(c.Text);
    EXPECT_EQ(Evaluate(c.Text, {}), c.Plain) << Utf8(c.Text);
  }
  // The two sizes differ by 4096 bytes, and %FileSize above shows the file's. The stream's matches
  // the track's own figures: 256 kbps for 320 s is 256000 * 320 / 8 = 10240000 bytes.
  EXPECT_EQ(TWQBFileInfoPreview::Instance()->FileSize(), 10244096);
  EXPECT_EQ(TWQBFileInfoPreview::Instance()->StreamInfo.Size, 10240000);
  // The track-information controller numbers its track 1.
  EXPECT_EQ(Evaluate(u"%Index", {fsFormatValues}, nullptr, 1), u"01");
  EXPECT_EQ(Evaluate(u"%Index", {fsFormatValues}, nullptr, 12), u"12");
}

TEST_F(FileInfoFormatter, EveryAliasGivesItsMacrosValue) {
  const std::pair<std::u16string_view, std::u16string_view> aliases[] = {
      {u"A", u"Album"},
      {u"B", u"Bitrate"},
      {u"C", u"Channels"},
      {u"D", u"FileDir"},
      {u"E", u"FileFormat"},
      {u"F", u"FileName"},
      {u"G", u"Genre"},
      {u"H", u"SampleRate"},
      {u"L", u"Duration"},
      {u"R", u"Artist"},
      {u"S", u"FileSize"},
      {u"T", u"Title"},
      {u"Y", u"Year"},
      {u"dc", u"FileCreatedDate"},
      {u"dm", u"FileModifiedDate"},
      {u"dn", u"DiskNumber"},
      {u"in", u"Index"},
      {u"pd", u"FileParentDir"},
      {u"tc", u"FileCreatedTime"},
      {u"tm", u"FileModifiedTime"},
      {u"tn", u"TrackNumber"},
  };
  std::vector<UnicodeString> listed;
  Factory()->EnumMacros(
      [&listed](const UnicodeString& AText, TZRLExpressionFunctionInfo*) { listed.push_back(AText); });
  for (const auto& [alias, name] : aliases) {
    // File number 3 gives %Index a value. The check for a non-empty text below keeps two empty
    // results from passing as equal.
    const UnicodeString full = Evaluate(u"%" + UnicodeString(name), {fsFormatValues}, nullptr, 3);
    EXPECT_FALSE(full.empty()) << Utf8(name);
    EXPECT_EQ(Evaluate(u"%" + UnicodeString(alias), {fsFormatValues}, nullptr, 3), full) << Utf8(alias);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), u"%" + UnicodeString(alias)), 0) << Utf8(alias);
  }
  for (std::u16string_view shown : {u"%Title", u"%FileParentDir(..)", u"%Today(..)", u"%PrefixToTail(A)"})
    EXPECT_EQ(std::count(listed.begin(), listed.end(), shown), 1) << Utf8(shown);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), u"%!"), 0);
}

TEST_F(FileInfoFormatter, FileDatesInTheUsersForm) {
  struct TCase {
    std::u16string_view Text;
    std::u16string_view Formatted;
    std::u16string_view Plain;
  };
  const TCase cases[] = {
      {u"%FileCreatedDate", u"2021.03.04", u"2021.03.04"},
      {u"%FileCreatedTime", u"05:06:07", u"05:06:07:089"},
      {u"%FileCreatedDateAndTime", u"2021.03.04 05:06:07", u"2021.03.04 05:06:07:089"},
      {u"%FileModifiedDate", u"2022.11.12", u"2022.11.12"},
      {u"%FileModifiedTime", u"13:14:15", u"13:14:15:160"},
      {u"%FileModifiedDateAndTime", u"2022.11.12 13:14:15", u"2022.11.12 13:14:15:160"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Evaluate(c.Text), c.Formatted) << Utf8(c.Text);
    EXPECT_EQ(Evaluate(c.Text, {}), c.Plain) << Utf8(c.Text);
  }

  TFormatSettings dotted = TFormatSettings::Invariant();
  dotted.TimeSeparator = u'.';
  SetUserFormatSettingsForTesting(dotted);
  EXPECT_EQ(Evaluate(u"%FileModifiedTime"), u"13.14.15");

  // A date the file system did not give, or none a calendar holds, shows nothing.
  for (const TDateTime missing : {0.0, -2.0, 1e10}) {
    Created = missing;
    // The sample would go on showing the date it has kept, so each new value of Created needs a
    // flush first.
    TWQBFileInfoPreview::Instance()->FlushFileDateCache();
    EXPECT_EQ(Evaluate(u"[%FileCreatedDate|%FileCreatedTime|%FileCreatedDateAndTime]"), u"[||]") << missing;
  }
}

TEST_F(FileInfoFormatter, TodayUnderAFixedClockAndRandomUnderAFixedSeed) {
  SetNowForTesting(DateOf(2024, 1, 2, 3, 4, 5, 678));
  EXPECT_EQ(Evaluate(u"%Today"), u"2024.01.02 03:04:05");
  EXPECT_EQ(Evaluate(u"%Today(dd.mm.yyyy)"), u"02.01.2024");

  // The expected numbers are drawn straight from the source, then the same seed is set again so
  // that the macros draw the same ones. Without an argument, or with one that is no number, the
  // range is 100, and -3 counts as 1.
  RandSeed(11);
  // Initialisers in one declaration run from left to right, which the arguments of a function call
  // would not promise; the macros have to draw in this same order.
  const int32_t first = Random(10), second = Random(100), third = Random(1), fourth = Random(100);
  RandSeed(11);
  EXPECT_EQ(Evaluate(u"%Random(10) %Random %Random(-3) %Random(many)"),
            IntToStr(first) + u" " + IntToStr(second) + u" " + IntToStr(third) + u" " + IntToStr(fourth));

  // Neither is ever folded into a constant.
  for (std::u16string_view text : {u"%Random(5)", u"%Today(yyyy)"}) {
    // Both texts have only constant arguments, the very case where a function could otherwise be
    // worked out once at compile time.
    TOwned<TWQBFileInfoFormatString> format = Factory()->Compile(text, true);
    EXPECT_FALSE(format->Root()->IsConstant()) << Utf8(text);
  }
}

TEST_F(FileInfoFormatter, LeadingArticles) {
  struct TCase {
    std::u16string_view Name;
    std::u16string_view ToTail;
    std::u16string_view Trimmed;
  };
  // The and A count in any letter case and are moved or cut as they are written, but only as a
  // whole word, so Theatre stays. Just one article goes, which leaves the second THE, and An is
  // not treated as an article.
  const TCase cases[] = {
      {u"The Beatles", u"Beatles, The", u"Beatles"},
      {u"a Tribe Called Quest", u"Tribe Called Quest, a", u"Tribe Called Quest"},
      {u"THE THE", u"THE, THE", u"THE"},
      {u"Theatre", u"Theatre", u"Theatre"},
      {u"An Album", u"An Album", u"An Album"},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
    info->SetArtist(c.Name);
    EXPECT_EQ(Evaluate(u"%PrefixToTail(%Artist)", {}, info.get()), c.ToTail) << Utf8(c.Name);
    EXPECT_EQ(Evaluate(u"%PrefixTrim(%Artist)", {}, info.get()), c.Trimmed) << Utf8(c.Name);
  }
}

TEST_F(FileInfoFormatter, FolderLevels) {
  struct TCase {
    std::u16string_view FileName;
    std::u16string_view Text;
    TWQBFileInfoFormatStringSettings Settings;
    std::u16string_view Result;
  };
  // The number is the count of folders from the file up; with none, or with text that is no
  // number, it is 1, and 0 gives the whole path. A disc folder brings the album's along when one
  // level is asked for, so CD2 gives Album/CD2, while 3 levels are just three. %FileDir is whole
  // without fsShortPaths and shortened with it.
  const TCase cases[] = {
      {u"/music/Artist/Album/CD2/01.mp3", u"%FileParentDir", {}, u"Album/CD2"},
      {u"/music/Artist/Album/Disc 1/01.mp3", u"%pd", {}, u"Album/Disc 1"},
      {u"/music/Artist/Album/DISC 1/01.mp3", u"%FileParentDir(1)", {}, u"Album/DISC 1"},
      {u"/music/Artist/Album/cd2/01.mp3", u"%FileParentDir", {}, u"cd2"},  // "CD" is matched exactly
      {u"/music/Artist/Album/CD2/01.mp3", u"%FileParentDir(3)", {}, u"Artist/Album/CD2"},
      {u"/music/Artist/Album/01.mp3", u"%FileParentDir(x)", {}, u"Album"},
      {u"/music/Artist/Album/01.mp3", u"%FileParentDir(0)", {}, u"/music/Artist/Album"},
      {u"/music/Artist/Album/01.mp3", u"%FileDir", {}, u"/music/Artist/Album"},
      {u"/music/Artist/Album/01.mp3", u"%FileDir(2)", {fsShortPaths}, u"Artist/Album"},
      {u"/music/Artist/Album/01.mp3", u"%D", {fsShortPaths}, u"Album"},
      {u"/01.mp3", u"%FileParentDir", {}, u"/ (/)"},  // nothing left: the volume's name
      {u"01.mp3", u"%FileParentDir", {}, u""},
      {u"https://example.com/radio/stream.mp3", u"%FileParentDir", {}, u"radio"},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
    info->SetFileName(c.FileName);
    EXPECT_EQ(Evaluate(c.Text, c.Settings, info.get()), c.Result) << Utf8(c.FileName) << " " << Utf8(c.Text);
  }

  TOwned<TWQBFileInfo> stream = MakeOwned<TWQBFileInfo>();
  stream->SetFileName(u"https://example.com/live/stream.mp3?id=1");
  EXPECT_EQ(Evaluate(u"[%FileName|%FileFormat]", {}, stream.get()), u"[https://example.com/live/stream.mp3?id=1|]");
}

TEST_F(FileInfoFormatter, CompareOrdersByEachMacroInTurn) {
  // The titles are one letter each, so an order can be read as a word of four letters; Beta and
  // BETA tie on the artist and leave the title to decide.
  std::vector<TOwned<TWQBFileInfo>> tracks;
  for (const auto& [artist, title] :
       {std::pair{u"Beta", u"x"}, std::pair{u"alpha", u"y"}, std::pair{u"BETA", u"a"}, std::pair{u"Gamma", u"b"}}) {
    tracks.push_back(MakeOwned<TWQBFileInfo>());
    tracks.back()->SetArtist(artist);
    tracks.back()->SetTitle(title);
  }
  const auto order = [&tracks](std::u16string_view AText) {
    TOwned<TWQBFileInfoFormatString> format = Factory()->Compile(AText, true);
    std::vector<TWQBFileInfo*> sorted;
    for (const TOwned<TWQBFileInfo>& track : tracks) sorted.push_back(track.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&format](TWQBFileInfo* A, TWQBFileInfo* B) { return format->Compare(A, B) < 0; });
    UnicodeString text;
    for (TWQBFileInfo* track : sorted) text += track->Title();
    return text;
  };
  EXPECT_EQ(order(u"%!%Artist%Title"), u"baxy");  // artist descending, then title ascending
  // The text between the macros takes no part: alpha, then BETA with a before Beta with x, then
  // Gamma.
  EXPECT_EQ(order(u"%Artist - %Title"), u"yaxb");
  // %! turns round only the macro right after it: artists still ascend, but within Beta x now
  // comes before a.
  EXPECT_EQ(order(u"%Artist%!%Title"), u"yxab");
  EXPECT_EQ(order(u"%Title"), u"abxy");

  TOwned<TWQBFileInfoFormatString> empty = Factory()->Compile(u"", true);
  EXPECT_EQ(empty->Compare(tracks[0].get(), tracks[1].get()), 0);

  // Numbers in a text compare by their value.
  TOwned<TWQBFileInfo> second = MakeOwned<TWQBFileInfo>();
  TOwned<TWQBFileInfo> tenth = MakeOwned<TWQBFileInfo>();
  second->SetTitle(u"track2");
  tenth->SetTitle(u"Track10");
  TOwned<TWQBFileInfoFormatString> byTitle = Factory()->Compile(u"%T", true);
  // By characters alone Track10 would come first, since 1 is less than 2; the digits are read as 2
  // and 10, and the capital T is ignored. The second check asks for the opposite sign with the
  // sides swapped.
  EXPECT_LT(byTitle->Compare(second.get(), tenth.get()), 0);
  EXPECT_GT(byTitle->Compare(tenth.get(), second.get()), 0);
}

TEST_F(FileInfoFormatter, CompileErrorsStayQuiet) {
  // An unknown macro ends the text there, dropping %Title as well, while what came before it is
  // kept, with its space.
  EXPECT_EQ(Evaluate(u"%Artist %Nope %Title"), u"Artist ");
  EXPECT_EQ(Evaluate(u"%Artist%"), u"Artist%");
  EXPECT_EQ(Evaluate(u"%Up(%T)"), u"TITLE");
  // Without a track (or without a track context) the macros are empty.
  TOwned<TWQBFileInfoFormatString> format = Factory()->Compile(u"[%Artist|%Index|%FileDir|%T]", true);
  // A context without a track, and below no context at all: the macros give nothing and the
  // brackets and bars remain.
  TWQBFileInfoFormatStringContext none;
  EXPECT_EQ(VarToStr(format->Evaluate(&none)), u"[|||]");
  EXPECT_EQ(VarToStr(format->Evaluate(nullptr)), u"[|||]");
}
