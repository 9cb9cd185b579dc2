// The description of one track: its tag fields with their tidying and limits, the halves of track
// and disk numbers, merging, generalising, copying, change reports and file dates.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "FileDateReader.h"
#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"
#include "Support/TimeZone.h"
#include "WQB/WQB.FileInfo.h"

namespace {
// Picture bytes as a track holds them.
class TPictureData : public TZRLInterfacedObject, public virtual IZRLDataContainer {
  ZRL_CLASS(TPictureData, TZRLInterfacedObject)

 public:
  explicit TPictureData(std::string ABytes) : FBytes(std::move(ABytes)) {}
  const void* GetData() override { return FBytes.data(); }
  int64_t GetDataSize() override { return static_cast<int64_t>(FBytes.size()); }

 private:
  std::string FBytes;
};

// Keeps every value as it is given, as a tag reader that tidied them itself would.
class TRawFileInfo : public TWQBFileInfo {
  ZRL_CLASS(TRawFileInfo, TWQBFileInfo)

 public:
  // Off by default, so Merge weighs the texts as usual; switched on, they fill only fields that
  // are empty.
  bool TakesTextsAsTheyAre = false;

 protected:
  // Doing nothing here lets a test store what TWQBFileInfo would trim or cut, such as 400 letters
  // and a space.
  void NormalizeValue(TWQBFileInfoField, UnicodeString&) override {}
  bool TakesFieldTextsAsTheyAre() const override { return TakesTextsAsTheyAre; }
};
}  // namespace

ZRL_IMPLEMENT_CLASS(TPictureData, IZRLDataContainer)
ZRL_IMPLEMENT_CLASS(TRawFileInfo)

namespace {
// Each call makes a new holder, so two pictures of equal bytes are different objects: tests can
// tell sharing a picture from comparing its bytes.
IRef<IZRLDataContainer> Picture(std::string ABytes) {
  return MakeCounted<TPictureData, IZRLDataContainer>(std::move(ABytes));
}

// Counts the change reports of an info.
struct TChangeCounter {
  // The handler keeps a pointer to this counter, so the counter must not move or be copied, and
  // must live as long as the info can still report a change.
  explicit TChangeCounter(TWQBFileInfo* AInfo) {
    AInfo->SetOnChanged(TNotifyEvent::FromCallable([this](TObject*) { ++Count; }));
  }
  int32_t Count = 0;
};

std::string Utf8Text(std::u16string_view AText) { return UTF8Encode(UnicodeString(AText)); }
}  // namespace

TEST(FileInfoStream, BitDepthAndChannelTexts) {
  EXPECT_EQ(TWQBBitDepth().ToString(), u"");
  EXPECT_EQ(TWQBBitDepth(16, false).ToString(), u"16 bit");
  EXPECT_EQ(TWQBBitDepth(32, true).ToString(), u"32 bit float");
  // A float depth is kept as a negative value: 32 bit float is -32.
  EXPECT_EQ(TWQBBitDepth(32, true).Value, -32);
  // 4000 is cut to the greatest depth, 512, while the -5 below becomes no depth at all, which has
  // no text.
  EXPECT_EQ(TWQBBitDepth(4000, false).ToString(), u"512 bit");
  EXPECT_EQ(TWQBBitDepth(-5, true).ToString(), u"");

  // Only counts with a known layout have a name; 3, 9 and 0 fall back to the bare number.
  const std::pair<int32_t, std::u16string_view> channels[] = {
      {1, u"Mono"},         {2, u"Stereo"},       {3, u"3"}, {4, u"Quad"}, {5, u"5.0 Surround"}, {6, u"5.1 Surround"},
      {7, u"7.0 Surround"}, {8, u"7.1 Surround"}, {9, u"9"}, {0, u"0"}};
  for (const auto& [count, text] : channels) EXPECT_EQ(TChannels{count}.ToString(), text) << count;
}

TEST(FileInfoStream, EqualityMergeAndClear) {
  TWQBStreamInfo full;
  full.BitDepth = TWQBBitDepth(24, false);
  full.BitRate = 900;
  full.Channels.Count = 6;
  full.Codec = u"FLAC";
  full.Duration = 1000;
  full.SampleRate = 96000;
  full.Size = 123456;

  // Only the bit rate and the codec are set, so Merge must keep these two and take the other five
  // from full.
  TWQBStreamInfo partial;
  partial.BitRate = 320;
  partial.Codec = u"MP3";
  EXPECT_FALSE(partial == full);
  partial.Merge(full);
  // Only what was empty is filled.
  EXPECT_EQ(partial.BitRate, 320u);
  EXPECT_EQ(partial.Codec, u"MP3");
  EXPECT_EQ(partial.BitDepth, full.BitDepth);
  EXPECT_EQ(partial.Channels, full.Channels);
  EXPECT_EQ(partial.Duration, 1000u);
  EXPECT_EQ(partial.SampleRate, 96000u);
  EXPECT_EQ(partial.Size, 123456);

  TWQBStreamInfo copy = full;
  EXPECT_TRUE(copy == full);
  copy.Codec = u"flac";
  EXPECT_FALSE(copy == full);
  copy.Clear();
  EXPECT_TRUE(copy == TWQBStreamInfo());
}

TEST(FileInfo, TrackAndDiskHalves) {
  using TSetter = void (TWQBCustomFileInfo::*)(std::u16string_view);
  // One text holds both halves, so setting one half has to rebuild it around the other: 10/21 with
  // number 3 gives 3/21. An empty total takes the slash with it, while a total without a number
  // keeps it, as in /12.
  struct TCase {
    std::u16string_view Before;
    TSetter Set;
    std::u16string_view Value;
    std::u16string_view After;
  };
  const TCase cases[] = {
      {u"10/21", &TWQBCustomFileInfo::SetTrackNumber, u"3", u"3/21"},
      {u"3/21", &TWQBCustomFileInfo::SetTrackTotal, u"", u"3"},
      {u"10/21", &TWQBCustomFileInfo::SetTrackNumber, u"3/4", u"3/4"},  // a number that holds "/" is kept whole
      {u"7", &TWQBCustomFileInfo::SetTrackTotal, u"12", u"7/12"},
      {u"", &TWQBCustomFileInfo::SetTrackTotal, u"12", u"/12"},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
    info->SetTrack(c.Before);
    (info.get()->*c.Set)(c.Value);
    EXPECT_EQ(info->Track(), c.After) << Utf8Text(c.Before) << " with " << Utf8Text(c.Value);
  }

  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  info->SetDisk(u"01/02");
  EXPECT_EQ(info->DiskNumber(), u"01");
  EXPECT_EQ(info->DiskTotal(), u"02");
  // Each setter works on the text left by the one before: 01/02, then 01/03, then 2/03. Halves
  // stay text, so a zero in front is kept.
  info->SetDiskTotal(u"03");
  info->SetDiskNumber(u"2");
  EXPECT_EQ(info->Disk(), u"2/03");
  info->SetTrack(u"5");
  EXPECT_EQ(info->TrackNumber(), u"5");
  EXPECT_EQ(info->TrackTotal(), u"");
  EXPECT_EQ(TWQBFileInfoTrackNumbersHelper::Encode(u"1/2", u"9"), u"1/2");
}

TEST(FileInfo, GainAndPeakTexts) {
  struct TCase {
    TWQBFileInfoField Field;
    std::u16string_view Value;
    std::u16string_view Stored;
  };
  // A gain is stored with two decimals and dB, a peak with six decimals. Text that holds no number
  // gives a gain of 0.00 dB but an empty peak, as does a peak of 0 or less, or NaN. A blank text
  // empties a gain too. In 0.98765432 x the number is read up to the space.
  const TCase cases[] = {
      {fifAlbumGain, u"-6.5", u"-6.50 dB"},
      {fifTrackGain, u" +3.456 dB", u"3.46 dB"},
      {fifAlbumGain, u"loud", u"0.00 dB"},    // no number
      {fifAlbumGain, u"1,5 dB", u"0.00 dB"},  // "." is the only decimal separator
      {fifTrackGain, u"1e300", u"0.00 dB"},   // beyond what a Single holds
      {fifTrackGain, u"  ", u""},
      {fifTrackPeak, u"0", u""},
      {fifAlbumPeak, u"0.98765432 x", u"0.987654"},
      {fifAlbumPeak, u"-1", u""},
      {fifTrackPeak, u"NAN", u""},
      {fifTrackPeak, u"peak", u""},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
    info->SetField(c.Field, c.Value);
    EXPECT_EQ(info->Field(c.Field), c.Stored) << Utf8Text(c.Value);
  }

  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  // The number setters store the same form of text as the text setters, and the number getters
  // agree with it; 0 is stored as no peak and reads as 0 again.
  info->SetAlbumGainAsSingle(-6.5f);
  EXPECT_EQ(info->AlbumGain(), u"-6.50 dB");
  EXPECT_EQ(info->AlbumGainAsSingle(), -6.5f);
  info->SetTrackPeakAsSingle(0);
  EXPECT_EQ(info->TrackPeak(), u"");
  EXPECT_EQ(info->TrackPeakAsSingle(), 0);
  info->SetAlbumPeakAsSingle(0.5f);
  EXPECT_EQ(info->AlbumPeak(), u"0.500000");
  info->SetTrackGain(u"not a number");
  EXPECT_EQ(info->TrackGainAsSingle(), 0);
}

TEST(FileInfo, ValuesAreTidiedAndKeptWithinTheirLimits) {
  struct TCase {
    TWQBFileInfoField Field;
    UnicodeString Value;
    UnicodeString Stored;
  };
  const UnicodeString pair = u"\U0001F3B5";  // one character, two code units
  // Control characters and white space at the ends go, and those inside become a space.
  // UnicodeString is given the length 3 because a text ending at the first zero would lose the B.
  // Most fields here are cut to 360 code units, links to 2048, comments and lyrics to 524288. With
  // 359 letters the limit falls inside the pair, so both halves go; with 358 the pair fits exactly
  // and the b is cut.
  const TCase cases[] = {
      {fifTitle, u" \tTwo\tWords\r\n ", u"Two Words"},
      {fifArtist, UnicodeString(u"A\0B", 3) + u"\x1F", u"A B"},
      {fifArtist, UnicodeString(400, u'a'), UnicodeString(360, u'a')},
      {fifLink, UnicodeString(3000, u'l'), UnicodeString(2048, u'l')},
      {fifComment, UnicodeString(600000, u'c'), UnicodeString(524288, u'c')},
      {fifLyrics, UnicodeString(524288, u'y'), UnicodeString(524288, u'y')},
      {fifConductor, UnicodeString(361, u'k'), UnicodeString(360, u'k')},
      // A cut never leaves half of a character behind.
      {fifAlbum, UnicodeString(359, u'a') + pair, UnicodeString(359, u'a')},
      {fifAlbum, UnicodeString(358, u'a') + pair + u"b", UnicodeString(358, u'a') + pair},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
    info->SetField(c.Field, c.Value);
    EXPECT_EQ(info->Field(c.Field), c.Stored) << static_cast<int>(c.Field) << ": " << c.Value.size() << " code units";
  }

  // An assignment stores what its source holds as it stands.
  TOwned<TRawFileInfo> raw = MakeOwned<TRawFileInfo>();
  // 401 code units with a space at the end break both the limit and the trimming, so a copy that
  // tidied them again would be shorter.
  raw->SetArtist(UnicodeString(400, u'a') + u" ");
  TOwned<TWQBFileInfo> copy = MakeOwned<TWQBFileInfo>();
  copy->Assign(raw.get());
  EXPECT_EQ(copy->Artist().size(), 401u);
  EXPECT_FALSE(copy->State().Contains(fisAssigning));
}

TEST(FileInfo, MergeFillsInFromTheSource) {
  struct TCase {
    std::u16string_view Own;
    std::u16string_view Source;
    bool Check;
    std::u16string_view Result;
  };
  // With the check a longer text replaces a shorter one if both are accented or both plain; an
  // accented title beats a plain one whatever the length. An empty source does not wipe out a
  // value.
  const TCase cases[] = {
      {u"Plain long title", u"Été", true, u"Été"},  // accented beats plain, even shorter
      {u"Abc", u"Abcdef", true, u"Abcdef"},         // of two plain titles the longer wins
      {u"Abcdef", u"Abc", true, u"Abcdef"},
      {u"Ça va", u"Ça va bien", true, u"Ça va bien"},
      {u"Ça va", u"A much longer plain title", true, u"Ça va"},
      {u"", u"Abc", true, u"Abc"},
      {u"Abc", u"Abcdef", false, u"Abc"},  // without the check only empty fields are filled
      {u"", u"Abcdef", false, u"Abcdef"},
      {u"Abc", u"", true, u"Abc"},
  };
  for (const TCase& c : cases) {
    TOwned<TWQBFileInfo> own = MakeOwned<TWQBFileInfo>();
    TOwned<TWQBFileInfo> source = MakeOwned<TWQBFileInfo>();
    own->SetTitle(c.Own);
    source->SetTitle(c.Source);
    own->Merge(source.get(), c.Check);
    EXPECT_EQ(own->Title(), c.Result) << Utf8Text(c.Own) << " / " << Utf8Text(c.Source) << " / " << c.Check;
  }

  // A source whose texts are to be taken as they are fills only empty fields, check or not.
  TOwned<TRawFileInfo> trusted = MakeOwned<TRawFileInfo>();
  // Without this the accented title would win over Plain, as the first case above shows.
  trusted->TakesTextsAsTheyAre = true;
  trusted->SetTitle(u"Été");
  trusted->SetAlbum(u"Album");
  TOwned<TWQBFileInfo> own = MakeOwned<TWQBFileInfo>();
  own->SetTitle(u"Plain");
  own->Merge(trusted.get(), true);
  EXPECT_EQ(own->Title(), u"Plain");
  EXPECT_EQ(own->Album(), u"Album");
}

TEST(FileInfo, MergeTakesNumbersFlagsAndPicturesOnlyWhereMissing) {
  TOwned<TWQBFileInfo> own = MakeOwned<TWQBFileInfo>();
  TOwned<TWQBFileInfo> source = MakeOwned<TWQBFileInfo>();
  TChangeCounter changes(own.get());
  own->SetRating(3);
  source->SetRating(5);
  source->SetBPM(120);
  source->SetPartOfCompilation(true);
  source->SetAlbumArt(Picture("png"));
  changes.Count = 0;

  own->Merge(source.get(), true);
  EXPECT_EQ(changes.Count, 1);
  EXPECT_EQ(own->Rating(), 3);
  EXPECT_EQ(own->BPM(), 120);
  EXPECT_TRUE(own->PartOfCompilation());
  EXPECT_EQ(own->AlbumArt(), source->AlbumArt());  // shared, not copied

  const IRef<IZRLDataContainer> mine = Picture("mine");
  own->SetAlbumArt(mine);
  // A false flag in the source is a missing one, so it does not take back the true that the first
  // merge set.
  source->SetPartOfCompilation(false);
  own->Merge(source.get(), false);
  EXPECT_EQ(own->AlbumArt(), mine.get());
  EXPECT_TRUE(own->PartOfCompilation());
}

TEST(FileInfo, GeneralizeKeepsWhatBothShare) {
  TOwned<TWQBFileInfo> own = MakeOwned<TWQBFileInfo>();
  TOwned<TWQBFileInfo> other = MakeOwned<TWQBFileInfo>();
  own->SetArtist(u"Artist");
  own->SetAlbum(u"First");
  own->SetBPM(100);
  own->SetRating(4);
  own->SetPartOfCompilation(true);
  own->SetAlbumArt(Picture("same bytes"));
  // Equal but for the case of its letters, so the artist counts as shared and own keeps its own
  // spelling.
  other->SetArtist(u"ARTIST");
  other->SetAlbum(u"Second");
  other->SetBPM(90);
  other->SetRating(4);
  other->SetAlbumArt(Picture("same bytes"));  // another holder of equal bytes
  TChangeCounter changes(own.get());

  own->Generalize(other.get());
  EXPECT_EQ(changes.Count, 1);
  EXPECT_EQ(own->Artist(), u"Artist");
  EXPECT_EQ(own->Album(), u"");
  // 100 and 90 differ, so the value goes back to 0, the one that means none; the rating, 4 on both
  // sides, stays.
  EXPECT_EQ(own->BPM(), 0);
  EXPECT_EQ(own->Rating(), 4);
  EXPECT_FALSE(own->PartOfCompilation());
  EXPECT_NE(own->AlbumArt(), nullptr);

  other->SetAlbumArt(Picture("other bytes"));
  own->Generalize(other.get());
  EXPECT_EQ(own->AlbumArt(), nullptr);
  EXPECT_EQ(changes.Count, 2);
}

TEST(FileInfo, AssignCloneIsEmptyAndClear) {
  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  EXPECT_TRUE(info->IsEmpty());
  info->SetFileName(u"/music/a.flac");
  info->SetFileSize(1000);
  info->StreamInfo.Codec = u"FLAC";
  EXPECT_TRUE(info->IsEmpty());  // the file and its stream are no data
  info->SetTitle(u"Title");
  info->SetBPM(-5);
  EXPECT_EQ(info->BPM(), 0);
  info->SetBPM(70000);
  EXPECT_EQ(info->BPM(), 65535);
  info->SetRating(2);
  info->SetPartOfCompilation(true);
  info->SetAlbumArt(Picture("art"));
  info->CustomFields()->Add("REPLAYGAIN_REFERENCE_LOUDNESS", "89 dB");

  TOwned<TWQBCustomFileInfo> clone = info->Clone();
  ASSERT_TRUE(Is<TWQBFileInfo>(clone.get()));
  auto* copy = static_cast<TWQBFileInfo*>(clone.get());
  EXPECT_EQ(copy->FileName(), u"/music/a.flac");
  EXPECT_EQ(copy->FileSize(), 1000);
  EXPECT_EQ(copy->StreamInfo, info->StreamInfo);
  EXPECT_EQ(copy->Title(), u"Title");
  EXPECT_EQ(copy->BPM(), 65535);
  EXPECT_EQ(copy->Rating(), 2);
  EXPECT_TRUE(copy->PartOfCompilation());
  // The picture is shared by pointer, whereas the custom fields below are separate objects with
  // the same names and values.
  EXPECT_EQ(copy->AlbumArt(), info->AlbumArt());
  ASSERT_EQ(copy->CustomFields()->Count(), 1);
  EXPECT_NE(copy->CustomFields()->First(), info->CustomFields()->First());  // a copy of its own
  EXPECT_EQ(copy->CustomFields()->GetValue("REPLAYGAIN_REFERENCE_LOUDNESS"), "89 dB");

  // Each part alone keeps an info from being empty.
  const std::vector<std::pair<const char*, std::function<void(TWQBFileInfo*)>>> parts = {
      {"field", [](TWQBFileInfo* I) { I->SetMood(u"Calm"); }},
      {"BPM", [](TWQBFileInfo* I) { I->SetBPM(1); }},
      {"rating", [](TWQBFileInfo* I) { I->SetRating(1); }},
      {"compilation", [](TWQBFileInfo* I) { I->SetPartOfCompilation(true); }},
      {"album art", [](TWQBFileInfo* I) { I->SetAlbumArt(Picture("x")); }},
      {"custom field", [](TWQBFileInfo* I) { I->CustomFields()->Add("K", ""); }},
  };
  // One part at a time on a fresh info: with several set together, a part that IsEmpty overlooked
  // would go unseen. A custom field counts even with an empty value. Clear then has to reach the
  // same part.
  for (const auto& [name, set] : parts) {
    TOwned<TWQBFileInfo> one = MakeOwned<TWQBFileInfo>();
    set(one.get());
    EXPECT_FALSE(one->IsEmpty()) << name;
    one->Clear();
    EXPECT_TRUE(one->IsEmpty()) << name;
  }

  TChangeCounter changes(info.get());
  info->Clear();
  EXPECT_EQ(changes.Count, 1);
  EXPECT_TRUE(info->IsEmpty());
  EXPECT_EQ(info->FileSize(), 0);
  EXPECT_EQ(info->StreamInfo, TWQBStreamInfo());
  // Clear empties the data, size and stream but leaves the file name, so the object still
  // describes the same file.
  EXPECT_EQ(info->FileName(), u"/music/a.flac");

  copy->Assign(nullptr);
  EXPECT_TRUE(copy->IsEmpty());
}

TEST(FileInfo, AssignFromAPlainInfoKeepsWhatItCannotGive) {
  // A plain info has no compilation flag and no custom fields to give, so those of the target
  // stay; a TWQBFileInfo as source does replace the fields, even with an empty list.
  TOwned<TWQBCustomFileInfo> plain = MakeOwned<TWQBCustomFileInfo>();
  plain->SetTitle(u"Plain");
  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  info->SetPartOfCompilation(true);
  info->CustomFields()->Add("K", "V");
  info->Assign(plain.get());
  EXPECT_EQ(info->Title(), u"Plain");
  EXPECT_TRUE(info->PartOfCompilation());
  EXPECT_EQ(info->CustomFields()->Count(), 1);

  TOwned<TZRLUnknownPersistent> other = MakeOwned<TZRLUnknownPersistent>();
  EXPECT_THROW(info->Assign(other.get()), EConvertError);
}

TEST(FileInfo, ChangesAreReportedOncePerUpdate) {
  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  TChangeCounter changes(info.get());

  info->SetTitle(u"Same");
  info->SetTitle(u"Same");
  info->SetRating(0);
  EXPECT_EQ(changes.Count, 1);

  // Updates nest: the inner EndUpdate reports nothing, and fisHasChanges remembers that something
  // changed until the outer one reports it, once for three changes.
  info->BeginUpdate();
  info->SetArtist(u"A");
  info->BeginUpdate();
  info->SetAlbum(u"B");
  info->CustomFields()->Add("K", "V");
  info->EndUpdate();
  EXPECT_EQ(changes.Count, 1);
  EXPECT_TRUE(info->State().Contains(fisHasChanges));
  info->EndUpdate();
  EXPECT_EQ(changes.Count, 2);
  EXPECT_FALSE(info->State().Contains(fisHasChanges));

  info->BeginUpdate();
  info->EndUpdate();
  info->EndUpdate();  // one too many changes nothing
  EXPECT_EQ(changes.Count, 2);

  TOwned<TWQBFileInfo> source = MakeOwned<TWQBFileInfo>();
  source->SetTitle(u"New");
  source->SetLyrics(u"La la");
  source->StreamInfo.Duration = 1;
  info->Assign(source.get());
  // Title, lyrics and duration come over in one report. The source has no custom fields, so the K
  // added above goes too.
  EXPECT_EQ(changes.Count, 3);
  EXPECT_EQ(info->CustomFields()->Count(), 0);

  info->CustomFields()->Add("K", "V");
  EXPECT_EQ(changes.Count, 4);
}

TEST(FileInfo, CustomFields) {
  TOwned<TWQBFileInfoCustomFields> fields = MakeOwned<TWQBFileInfoCustomFields>();
  fields->Add("MOOD", "calm");
  fields->Add("KEY", "Am");
  fields->Add("MOOD", "bright");  // no duplicate check: the last one counts
  EXPECT_EQ(fields->IndexOf("MOOD"), 2);
  // Names are told apart by letter case, so mood does not find MOOD.
  EXPECT_EQ(fields->IndexOf("mood"), -1);
  EXPECT_EQ(fields->GetValue("MOOD"), "bright");
  EXPECT_EQ(fields->GetValue("NONE"), "");
  TWQBFileInfoCustomField* found = nullptr;
  ASSERT_TRUE(fields->Find("KEY", found));
  EXPECT_EQ(found->Value(), "Am");
  // found still points to KEY from the call above, and a failed search must reset it to null.
  EXPECT_FALSE(fields->Find("NONE", found));
  EXPECT_EQ(found, nullptr);

  // Remove takes out one entry, the last of that name, and returns the index it had; the older
  // MOOD then counts again.
  EXPECT_EQ(fields->Remove("MOOD"), 2);
  EXPECT_EQ(fields->GetValue("MOOD"), "calm");
  EXPECT_EQ(fields->Remove("NONE"), -1);

  TOwned<TWQBFileInfoCustomFields> copy = MakeOwned<TWQBFileInfoCustomFields>();
  copy->Add("OLD", "x");
  copy->Assign(*fields);
  // Two fields are left after the removal. The old content of copy is dropped, and the fields are
  // copies, so the two lists do not share items.
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->IndexOf("OLD"), -1);
  EXPECT_NE(copy->GetItem(0), fields->GetItem(0));
  EXPECT_EQ(copy->GetItem(0)->Name(), "MOOD");
}

TEST(FileInfo, FileDatesAreReadOnceUntilFlushed) {
  // Declared before the scope, so the list outlives the reader that writes to it.
  std::vector<UnicodeString> reads;
  TFileDateReaderScope scope([&reads](std::u16string_view AFileName, TDateTime& ACreation, TDateTime& AModification) {
    reads.emplace_back(AFileName);
    ACreation = 45000.5;
    AModification = 45001.25;
  });
  TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
  info->SetFileName(u"/music/a.mp3");
  EXPECT_EQ(info->FileDateOfModification(), 45001.25);
  EXPECT_EQ(info->FileDateOfCreation(), 45000.5);
  // One read brings both dates, so asking for the second does not go back to the reader.
  EXPECT_EQ(reads.size(), 1u);

  // A copy takes the dates already read.
  TOwned<TWQBCustomFileInfo> copy = info->Clone();
  EXPECT_EQ(copy->FileDateOfCreation(), 45000.5);
  EXPECT_EQ(reads.size(), 1u);

  info->FlushFileDateCache();
  (void)info->FileDateOfCreation();
  info->SetFileName(u"/music/b.mp3");
  (void)info->FileDateOfCreation();
  EXPECT_EQ(reads, (std::vector<UnicodeString>{u"/music/a.mp3", u"/music/a.mp3", u"/music/b.mp3"}));

  // Without a reader the dates are 0. When the test ends, the scope puts back the reader from
  // before, whatever was set in between.
  TWQBCustomFileInfo::SetFileDateProvider(nullptr);
  info->FlushFileDateCache();
  EXPECT_EQ(info->FileDateOfModification(), 0);
}

TEST(FileInfo, FileDatesFromTheDisk) {
  const TTimeZoneGuard zone("UTC0");
  TTempFolder folder;
  const UnicodeString name = folder.File(u"track.mp3");
  WriteFile(folder.Path() / "track.mp3", "ID3");
  // 2021-03-04 05:06:08 UTC
  const timespec times[2] = {{1614834368, 0}, {1614834368, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder.Path() / "track.mp3").c_str(), times, 0), 0);

  // Starting at -1 shows that both values are written: a creation date left untouched would fail
  // the check for 0 or more.
  TDateTime creation = -1, modification = -1;
  TWQBCustomFileInfo::ReadFileDatesFromDisk(name, creation, modification);
  TDateTime expected = 0;
  ASSERT_TRUE(TryEncodeDateTime(2021, 3, 4, 5, 6, 8, 0, expected));
  EXPECT_EQ(modification, expected);
  EXPECT_GE(creation, 0);  // 0 where the file system keeps none

  // The variables still hold the results for the file above, so a modification date of 0 proves
  // that a failed read clears it.
  TWQBCustomFileInfo::ReadFileDatesFromDisk(folder.File(u"missing.mp3"), creation, modification);
  EXPECT_EQ(creation, 0);
  EXPECT_EQ(modification, 0);
}
