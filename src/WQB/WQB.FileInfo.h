#pragma once
// One audio track described: its tags (each kept within its limit and tidied as it is set), the
// properties of its audio stream, its file name, size and dates. Changes are reported through a
// virtual notification, once per outermost update.
//
//   TOwned<TWQBFileInfo> info = MakeOwned<TWQBFileInfo>();
//   info->SetTitle(u"  Intro\t(live) ");   // stored as "Intro (live)"
//   info->SetTrackNumber(u"3");           // with a total of "21" already there: "3/21"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/System/DateTime.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.ByteBuffer.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"

// The sample size: 0 unknown, a positive number of bits, or minus the bits of floating-point samples.
struct TWQBBitDepth {
  int16_t Value = 0;

  TWQBBitDepth() = default;
  // ABits is limited to 0..512.
  TWQBBitDepth(int32_t ABits, bool AIsFloat);

  int32_t Bits() const noexcept { return Value < 0 ? -Value : Value; }
  bool IsFloat() const noexcept { return Value < 0; }
  // Empty when unknown, else "16 bit" or "32 bit float".
  UnicodeString ToString() const;

  friend bool operator==(const TWQBBitDepth&, const TWQBBitDepth&) = default;
};

struct TChannels {
  int32_t Count = 0;

  // "Mono", "Stereo", "Quad", "5.0 Surround" ... "7.1 Surround"; other counts as their number.
  UnicodeString ToString() const;

  friend bool operator==(const TChannels&, const TChannels&) = default;
};

struct TWQBStreamInfo {
  TWQBBitDepth BitDepth;
  uint32_t BitRate = 0;  // kilobits per second
  TChannels Channels;
  UnicodeString Codec;
  uint32_t Duration = 0;    // milliseconds
  uint32_t SampleRate = 0;  // Hz
  int64_t Size = 0;         // bytes of audio data

  void Clear();
  // Fills each field that is empty (or 0) here from ASource.
  void Merge(const TWQBStreamInfo& ASource);

  friend bool operator==(const TWQBStreamInfo&, const TWQBStreamInfo&) = default;
};

// The tag fields, by index.
enum TWQBFileInfoField : uint8_t {
  fifAlbum,
  fifAlbumArtist,
  fifArtist,
  fifComment,
  fifComposer,
  fifCopyright,
  fifDate,
  fifEncodedBy,
  fifGenre,
  fifCueSheet,
  fifLink,
  fifLyrics,
  fifTitle,
  fifTrack,
  fifDisk,
  fifPublisher,
  fifAlbumGain,
  fifAlbumPeak,
  fifTrackGain,
  fifTrackPeak,
  fifMood,
  fifISRC,
  fifCatalog,
  fifLyricist,
  fifConductor
};
inline constexpr int32_t WQBFileInfoFieldCount = 25;

enum TWQBFileInfoStates : uint8_t { fisAssigning, fisHasChanges };
using TWQBFileInfoState = TSet<TWQBFileInfoStates, 8>;

// Reads the creation and modification dates of a file (0 for a date that cannot be read).
using TWQBFileDateProvider =
    std::function<void(std::u16string_view AFileName, TDateTime& ACreation, TDateTime& AModification)>;

#define WQB_FILE_INFO_FIELD(Name)                                         \
  const UnicodeString& Name() const noexcept { return FData[fif##Name]; } \
  void Set##Name(std::u16string_view AValue) { SetField(fif##Name, AValue); }

class TWQBCustomFileInfo : public TZRLUnknownPersistent {
  ZRL_CLASS(TWQBCustomFileInfo, TZRLUnknownPersistent)

 public:
  // The file dates are not read yet.
  TWQBCustomFileInfo();

  // nullptr clears; another file info is copied as it stands (no tidying), in one change.
  void Assign(TPersistent* ASource) override;
  // A new info of the same class holding the same.
  TOwned<TWQBCustomFileInfo> Clone() const;
  // Keeps only what this info shares with ASource (texts compared ignoring case); nothing for
  // nullptr. One change.
  void Generalize(TWQBCustomFileInfo* ASource);
  // Fills in tags from ASource. With ACheckEncodingAndLength a text with characters beyond ASCII
  // wins over one without, and else the longer text wins (unless ASource's texts are to be taken
  // as they are); without it only empty fields are filled. BPM and rating only where they are 0.
  // One change.
  void Merge(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength);
  // Empties the stream information, the file size and the data. One change.
  void Clear();
  // Rating, BPM and every tag field empty.
  virtual void ClearData();
  virtual bool IsEmpty() const;

  // Nested; changes made inside are reported once, when the outermost update ends.
  void BeginUpdate();
  void EndUpdate();

  const UnicodeString& Field(TWQBFileInfoField AIndex) const noexcept { return FData[AIndex]; }
  // Nothing when the value is the same; otherwise tidied (unless assigning), stored and reported.
  void SetField(TWQBFileInfoField AIndex, std::u16string_view AValue);

  WQB_FILE_INFO_FIELD(Album)
  WQB_FILE_INFO_FIELD(AlbumArtist)
  WQB_FILE_INFO_FIELD(Artist)
  WQB_FILE_INFO_FIELD(Comment)
  WQB_FILE_INFO_FIELD(Composer)
  WQB_FILE_INFO_FIELD(Copyright)
  WQB_FILE_INFO_FIELD(Date)
  WQB_FILE_INFO_FIELD(EncodedBy)
  WQB_FILE_INFO_FIELD(Genre)
  WQB_FILE_INFO_FIELD(CueSheet)
  WQB_FILE_INFO_FIELD(Link)
  WQB_FILE_INFO_FIELD(Lyrics)
  WQB_FILE_INFO_FIELD(Title)
  WQB_FILE_INFO_FIELD(Track)
  WQB_FILE_INFO_FIELD(Disk)
  WQB_FILE_INFO_FIELD(Publisher)
  WQB_FILE_INFO_FIELD(AlbumGain)
  WQB_FILE_INFO_FIELD(AlbumPeak)
  WQB_FILE_INFO_FIELD(TrackGain)
  WQB_FILE_INFO_FIELD(TrackPeak)
  WQB_FILE_INFO_FIELD(Mood)
  WQB_FILE_INFO_FIELD(ISRC)
  WQB_FILE_INFO_FIELD(Catalog)
  WQB_FILE_INFO_FIELD(Lyricist)
  WQB_FILE_INFO_FIELD(Conductor)

  // The halves of Track and Disk ("10/21"); setting one keeps the other.
  UnicodeString TrackNumber() const;
  void SetTrackNumber(std::u16string_view AValue);
  UnicodeString TrackTotal() const;
  void SetTrackTotal(std::u16string_view AValue);
  UnicodeString DiskNumber() const;
  void SetDiskNumber(std::u16string_view AValue);
  UnicodeString DiskTotal() const;
  void SetDiskTotal(std::u16string_view AValue);

  // The gain and peak texts as numbers (0 where there is none); the setters store the same texts
  // as setting the fields would.
  float AlbumGainAsSingle() const { return FieldAsSingle(fifAlbumGain); }
  void SetAlbumGainAsSingle(float AValue) { SetFieldAsSingle(fifAlbumGain, AValue); }
  float AlbumPeakAsSingle() const { return FieldAsSingle(fifAlbumPeak); }
  void SetAlbumPeakAsSingle(float AValue) { SetFieldAsSingle(fifAlbumPeak, AValue); }
  float TrackGainAsSingle() const { return FieldAsSingle(fifTrackGain); }
  void SetTrackGainAsSingle(float AValue) { SetFieldAsSingle(fifTrackGain, AValue); }
  float TrackPeakAsSingle() const { return FieldAsSingle(fifTrackPeak); }
  void SetTrackPeakAsSingle(float AValue) { SetFieldAsSingle(fifTrackPeak, AValue); }

  uint16_t BPM() const noexcept { return FBPM; }
  // Limited to 0..65535.
  void SetBPM(int32_t AValue);
  int32_t Rating() const noexcept { return FRating; }
  void SetRating(int32_t AValue);

  const UnicodeString& FileName() const noexcept { return FFileName; }
  // A new name also forgets the dates read for the old one.
  virtual void SetFileName(std::u16string_view AValue);
  int64_t FileSize() const noexcept { return FFileSize; }
  void SetFileSize(int64_t AValue);

  // Read through the file-date provider on first use and kept until FlushFileDateCache; 0 when
  // unknown.
  TDateTime FileDateOfCreation() const;
  TDateTime FileDateOfModification() const;
  void FlushFileDateCache() noexcept;

  const TWQBFileInfoState& State() const noexcept { return FState; }

  // The provider every info reads its file dates through; without one the dates are 0.
  static void SetFileDateProvider(TWQBFileDateProvider AProvider);
  static const TWQBFileDateProvider& FileDateProvider() noexcept;
  // The provider the program installs: the file's times on disk, in local time (0 for a file that
  // cannot be found, and a creation date of 0 where the file system keeps none).
  static void ReadFileDatesFromDisk(std::u16string_view AFileName, TDateTime& ACreation, TDateTime& AModification);

  static constexpr int32_t TextLimit = 360;
  static constexpr int32_t LongTextLimit = 524288;  // Comment, CueSheet and Lyrics
  static constexpr int32_t LinkLimit = 2048;

  TWQBStreamInfo StreamInfo;

 protected:
  // Copies everything from ASource, which is another info.
  virtual void AssignCore(TWQBCustomFileInfo* ASource);
  // Reported now, or once when the outermost update ends.
  void Changed();
  virtual void DoChanged() {}
  virtual void GeneralizeCore(TWQBCustomFileInfo* ASource);
  virtual void MergeCore(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength);
  // Tidies a value set from outside: blanks, limits, and the number forms of gains and peaks.
  virtual void NormalizeValue(TWQBFileInfoField AIndex, UnicodeString& AValue);
  // True when this info's texts are to be taken as they are in a merge, whatever their encoding.
  virtual bool TakesFieldTextsAsTheyAre() const { return false; }

  // Runs AChange inside an update.
  template <class F>
  void Update(F&& AChange);

 private:
  enum TFileDate : uint8_t { fdCreation, fdModification };
  TDateTime FileDate(TFileDate AKind) const;
  float FieldAsSingle(TWQBFileInfoField AIndex) const;
  void SetFieldAsSingle(TWQBFileInfoField AIndex, float AValue);

  uint16_t FBPM = 0;
  std::array<UnicodeString, WQBFileInfoFieldCount> FData;
  mutable std::array<TDateTime, 2> FFileDate{-1, -1};  // -1: not read yet
  int64_t FFileSize = 0;
  int32_t FRating = 0;
  TWQBFileInfoState FState;
  int32_t FUpdateCount = 0;
  UnicodeString FFileName;
};

#undef WQB_FILE_INFO_FIELD

// A tag the file holds beyond the known fields, as its bytes.
class TWQBFileInfoCustomField : public TObject {
  ZRL_CLASS(TWQBFileInfoCustomField, TObject)

 public:
  TWQBFileInfoCustomField(std::string AName, std::string AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}

  const std::string& Name() const noexcept { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  const std::string& Value() const noexcept { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }

 private:
  std::string FName;
  std::string FValue;
};

// Owns its fields; every field that enters or leaves is reported through OnChange. Names compare
// exactly, and a name may occur more than once: the last one counts.
class TWQBFileInfoCustomFields : public TZRLObjectList<TWQBFileInfoCustomField> {
  ZRL_CLASS(TWQBFileInfoCustomFields, TZRLObjectList<TWQBFileInfoCustomField>)

 public:
  explicit TWQBFileInfoCustomFields(TNotifyEvent AOnChange = {});

  using inherited::Add;
  using inherited::IndexOf;
  using inherited::Remove;

  int32_t Add(std::string_view AName, std::string_view AValue);
  // Copies of ASource's fields in place of these.
  void Assign(const TWQBFileInfoCustomFields& ASource);
  bool Find(std::string_view AName, TWQBFileInfoCustomField*& AField) const;
  int32_t IndexOf(std::string_view AName) const;
  // Empty when there is no such field.
  std::string GetValue(std::string_view AName) const;
  // Removes the field IndexOf finds; its index, or -1.
  int32_t Remove(std::string_view AName);

  const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

 protected:
  using inherited::Notify;
  void Notify(TWQBFileInfoCustomField* const& AItem, TCollectionNotification AAction) override;
  void UpdateNotificationFlag() override;

 private:
  TNotifyEvent FOnChange;
};

class TWQBFileInfo : public TWQBCustomFileInfo {
  ZRL_CLASS(TWQBFileInfo, TWQBCustomFileInfo)

 public:
  TWQBFileInfo();
  // Stops the custom fields reporting while they go.
  void BeforeDestruction() override;

  void ClearData() override;
  bool IsEmpty() const override;

  // The picture's bytes, shared with whoever else holds them.
  IZRLDataContainer* AlbumArt() const noexcept { return FAlbumArt.get(); }
  void SetAlbumArt(IRef<IZRLDataContainer> AValue);
  void ClearAlbumArt() { SetAlbumArt(nullptr); }
  TWQBFileInfoCustomFields* CustomFields() const noexcept { return FCustomFields.get(); }
  bool PartOfCompilation() const noexcept { return FPartOfCompilation; }
  void SetPartOfCompilation(bool AValue);

  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(TNotifyEvent AValue) { FOnChanged = std::move(AValue); }

 protected:
  void AssignCore(TWQBCustomFileInfo* ASource) override;
  void DoChanged() override;
  void GeneralizeCore(TWQBCustomFileInfo* ASource) override;
  void MergeCore(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength) override;

 private:
  void CustomFieldsChanged(TObject* ASender);

  IRef<IZRLDataContainer> FAlbumArt;
  TOwned<TWQBFileInfoCustomFields> FCustomFields;
  bool FPartOfCompilation = false;
  TNotifyEvent FOnChanged;
};

// Track and disk numbers with their totals in one text: "10/21".
class TWQBFileInfoTrackNumbersHelper {
 public:
  // ANumber, "/" and ATotal; ANumber alone when ATotal is empty or ANumber already holds a "/".
  static UnicodeString Encode(std::u16string_view ANumber, std::u16string_view ATotal);
  // Split at the first "/"; ATotal is empty when there is none.
  static void Decode(std::u16string_view S, UnicodeString& ANumber, UnicodeString& ATotal);
};
