/*
 * Holds the tags, stream properties and file facts of one audio track, and reports changes to
 * them. Each setter compares, stores and calls Changed, which reports at once or, inside
 * BeginUpdate and EndUpdate, leaves a mark in FState that the outermost EndUpdate turns into one
 * DoChanged. Assign, Generalize, Merge and the clearing methods wrap their work in Update and
 * leave the copying to virtual Core methods, which the descendant extends with album art, custom
 * fields and the compilation flag. Texts pass through NormalizeValue on their way in, except
 * during Assign. File dates are fetched lazily through one provider shared by all infos.
 */
#include "WQB/WQB.FileInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TWQBCustomFileInfo)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoCustomField)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoCustomFields)
ZRL_IMPLEMENT_CLASS(TWQBFileInfo)

// ---- Stream information -------------------------------------------------------------------------

TWQBBitDepth::TWQBBitDepth(int32_t ABits, bool AIsFloat) {
  // Limited before the sign is applied, so the result fits the 16-bit Value. 32 float bits become
  // -32; 0 bits stay 0, meaning unknown, even with AIsFloat.
  const int32_t bits = std::clamp(ABits, 0, 512);
  Value = static_cast<int16_t>(AIsFloat ? -bits : bits);
}

UnicodeString TWQBBitDepth::ToString() const {
  if (Value == 0) return {};
  UnicodeString text = IntToStr(Bits()) + u" bit";
  if (IsFloat()) text += u" float";
  return text;
}

// Counts without a name of their own fall through to the number, so 3 gives "3" and 0 gives "0",
// not an empty text as with an unknown bit depth.
UnicodeString TChannels::ToString() const {
  switch (Count) {
    case 1: return u"Mono";
    case 2: return u"Stereo";
    case 4: return u"Quad";
    case 5: return u"5.0 Surround";
    case 6: return u"5.1 Surround";
    case 7: return u"7.0 Surround";
    case 8: return u"7.1 Surround";
    default: return IntToStr(Count);
  }
}

void TWQBStreamInfo::Clear() { *this = TWQBStreamInfo(); }

// Each property is filled on its own, so the result may mix values of both sources.
// TWQBCustomFileInfo::Merge does not call this; stream information has to be merged separately.
void TWQBStreamInfo::Merge(const TWQBStreamInfo& ASource) {
  if (Codec.empty()) Codec = ASource.Codec;
  if (BitRate == 0) BitRate = ASource.BitRate;
  if (BitDepth.Value == 0) BitDepth = ASource.BitDepth;
  if (Channels.Count == 0) Channels = ASource.Channels;
  if (Duration == 0) Duration = ASource.Duration;
  if (SampleRate == 0) SampleRate = ASource.SampleRate;
  if (Size == 0) Size = ASource.Size;
}

// ---- Values -------------------------------------------------------------------------------------

namespace {
bool IsGain(TWQBFileInfoField AIndex) noexcept { return AIndex == fifAlbumGain || AIndex == fifTrackGain; }
bool IsPeak(TWQBFileInfoField AIndex) noexcept { return AIndex == fifAlbumPeak || AIndex == fifTrackPeak; }

int32_t LimitOf(TWQBFileInfoField AIndex) noexcept {
  switch (AIndex) {
    case fifComment:
    case fifCueSheet:
    case fifLyrics: return TWQBCustomFileInfo::LongTextLimit;
    case fifLink: return TWQBCustomFileInfo::LinkLimit;
    default: return TWQBCustomFileInfo::TextLimit;
  }
}

// The number a gain or peak text starts with (up to its first space, "." as the decimal
// separator); 0 when there is none, or none a Single can hold.
float LeadingNumber(std::u16string_view AText) {
  // Everything before the first space has to parse: "-6.50 dB" yields -6.5. The range is checked
  // while the value is still a double, because converting one beyond the range of float is
  // undefined.
  double value = 0;
  if (!TryStrToFloat(AText.substr(0, AText.find(u' ')), value, InvariantFormatSettings()) || !std::isfinite(value) ||
      std::fabs(value) > FLT_MAX)
    return 0;
  return static_cast<float>(value);
}

// At most ALimit characters, never ending inside a surrogate pair.
void CutText(UnicodeString& AText, int32_t ALimit) {
  // With a limit of 360, a high surrogate at index 359 would lose its partner, so the text is cut
  // to 359 instead.
  size_t length = static_cast<size_t>(ALimit);
  if (AText.size() <= length) return;
  if (AText[length - 1] >= 0xD800 && AText[length - 1] <= 0xDBFF) --length;
  AText.resize(length);
}

UnicodeString NumberPart(std::u16string_view AText, bool ATotal) {
  UnicodeString number, total;
  TWQBFileInfoTrackNumbersHelper::Decode(AText, number, total);
  return ATotal ? total : number;
}

// Texts compared for a merge with the encoding check: beyond ASCII beats plain, else the longer.
bool SourceTextWins(std::u16string_view AOwn, std::u16string_view ASource) {
  // "Björk" beats "Bjork" although both have five characters. When both are plain or both are not,
  // a tie in length keeps the own text.
  const bool sourceWide = zrHasUnicodeChars(ASource);
  const bool ownWide = zrHasUnicodeChars(AOwn);
  if (sourceWide != ownWide) return sourceWide;
  return AOwn.size() < ASource.size();
}

// Marks an info as assigning for a scope (nested ones leave the mark to the outermost).
class TAssigningScope {
 public:
  // The earlier state is remembered before the mark is set; otherwise a nested scope would take
  // the mark for its own and remove it too early.
  explicit TAssigningScope(TWQBFileInfoState& AState) : FState(AState), FWasAssigning(AState.Contains(fisAssigning)) {
    FState += fisAssigning;
  }
  ~TAssigningScope() {
    if (!FWasAssigning) FState -= fisAssigning;
  }
  TAssigningScope(const TAssigningScope&) = delete;
  TAssigningScope& operator=(const TAssigningScope&) = delete;

 private:
  TWQBFileInfoState& FState;
  bool FWasAssigning;
};

// Built on the first call, so it can be used whatever the order in which static objects are
// initialized. It is empty until SetFileDateProvider fills it.
TWQBFileDateProvider& InstalledFileDateProvider() {
  static TWQBFileDateProvider provider;
  return provider;
}
}  // namespace

// ---- The custom file info -----------------------------------------------------------------------

TWQBCustomFileInfo::TWQBCustomFileInfo() = default;

// EndUpdate runs on the failing path too; without it the count would stay raised and later changes
// would go unreported. Changes made before the exception are therefore still reported.
template <class F>
void TWQBCustomFileInfo::Update(F&& AChange) {
  BeginUpdate();
  try {
    AChange();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TWQBCustomFileInfo::Assign(TPersistent* ASource) {
  if (!ASource) {
    Clear();
    return;
  }
  if (!Is<TWQBCustomFileInfo>(ASource)) {
    inherited::Assign(ASource);
    return;
  }
  auto* source = static_cast<TWQBCustomFileInfo*>(ASource);
  if (source == this) return;
  // The assigning mark lives inside the lambda, so it is gone before Update ends and reports. A
  // change handler that sets a field then gets the usual tidying.
  Update([&] {
    // Stored as they stand: the source's values were tidied when they were set there.
    const TAssigningScope assigning(FState);
    AssignCore(source);
  });
}

// The name has to come before the dates: SetFileName flushes the date cache and would wipe dates
// copied earlier. Dates the source has not read yet arrive as -1 and are read here on first use.
void TWQBCustomFileInfo::AssignCore(TWQBCustomFileInfo* ASource) {
  SetFileName(ASource->FFileName);
  for (int32_t i = 0; i < WQBFileInfoFieldCount; ++i) {
    const auto index = static_cast<TWQBFileInfoField>(i);
    SetField(index, ASource->Field(index));
  }
  FFileDate = ASource->FFileDate;
  SetFileSize(ASource->FFileSize);
  SetRating(ASource->FRating);
  SetBPM(ASource->FBPM);
  // StreamInfo is a public member without a setter, so the comparison and the report are done by
  // hand.
  if (StreamInfo != ASource->StreamInfo) {
    StreamInfo = ASource->StreamInfo;
    Changed();
  }
}

// ClassType gives the run-time class, so cloning a TWQBFileInfo through a base pointer yields a
// TWQBFileInfo. The change handler is not copied.
TOwned<TWQBCustomFileInfo> TWQBCustomFileInfo::Clone() const {
  TOwned<TWQBCustomFileInfo> clone(CreateObject<TWQBCustomFileInfo>(ClassType()));
  clone->Assign(const_cast<TWQBCustomFileInfo*>(this));
  return clone;
}

// Reports even when nothing differed, because Changed is called unconditionally.
void TWQBCustomFileInfo::Generalize(TWQBCustomFileInfo* ASource) {
  if (!ASource) return;
  Update([&] {
    GeneralizeCore(ASource);
    Changed();
  });
}

// "Rock" against "rock" keeps this info's spelling; "Rock" against "Pop" leaves the field empty.
// File name, size and stream information are not touched. Calling it for one track after another
// leaves what they all share.
void TWQBCustomFileInfo::GeneralizeCore(TWQBCustomFileInfo* ASource) {
  for (int32_t i = 0; i < WQBFileInfoFieldCount; ++i) {
    const auto index = static_cast<TWQBFileInfoField>(i);
    if (!zrSameText(Field(index), ASource->Field(index))) SetField(index, u"");
  }
  if (FBPM != ASource->FBPM) SetBPM(0);
  if (FRating != ASource->FRating) SetRating(0);
}

void TWQBCustomFileInfo::Merge(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength) {
  if (!ASource || ASource == this) return;
  Update([&] { MergeCore(ASource, ACheckEncodingAndLength); });
}

void TWQBCustomFileInfo::MergeCore(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength) {
  // The source decides through TakesFieldTextsAsTheyAre whether its texts skip the comparison;
  // they then only fill empty fields, as in a merge without the check.
  const bool asTheyAre = !ACheckEncodingAndLength || ASource->TakesFieldTextsAsTheyAre();
  for (int32_t i = 0; i < WQBFileInfoFieldCount; ++i) {
    const auto index = static_cast<TWQBFileInfoField>(i);
    const UnicodeString& source = ASource->Field(index);
    if (source.empty()) continue;
    if (asTheyAre ? Field(index).empty() : SourceTextWins(Field(index), source)) SetField(index, source);
  }
  if (FBPM == 0) SetBPM(ASource->FBPM);
  if (FRating == 0) SetRating(ASource->FRating);
}

// File name and cached dates survive, so Assign(nullptr) keeps them as well. Changed is called
// here because StreamInfo.Clear reports nothing itself.
void TWQBCustomFileInfo::Clear() {
  Update([&] {
    StreamInfo.Clear();
    SetFileSize(0);
    ClearData();
    Changed();
  });
}

void TWQBCustomFileInfo::ClearData() {
  Update([&] {
    SetRating(0);
    SetBPM(0);
    for (int32_t i = 0; i < WQBFileInfoFieldCount; ++i) SetField(static_cast<TWQBFileInfoField>(i), u"");
  });
}

// Only tags, BPM and rating count; an info with a file name, size or stream information can still
// be empty.
bool TWQBCustomFileInfo::IsEmpty() const {
  return FBPM == 0 && FRating == 0 &&
         std::all_of(FData.begin(), FData.end(), [](const UnicodeString& S) { return S.empty(); });
}

void TWQBCustomFileInfo::BeginUpdate() { ++FUpdateCount; }

void TWQBCustomFileInfo::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot go below zero.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount > 0 || !FState.Contains(fisHasChanges)) return;
  // The mark is removed before DoChanged runs. If it were still set, a handler that merely opened
  // and closed an update would trigger the report again, without end.
  FState -= fisHasChanges;
  DoChanged();
}

void TWQBCustomFileInfo::Changed() {
  if (FUpdateCount > 0)
    FState += fisHasChanges;
  else
    DoChanged();
}

void TWQBCustomFileInfo::SetField(TWQBFileInfoField AIndex, std::u16string_view AValue) {
  // at() throws for an index outside the fields, whereas Field does not check.
  UnicodeString& slot = FData.at(AIndex);
  // The raw value is compared with the tidied one, so " Intro " over a stored "Intro" is stored
  // and reported again.
  if (slot == AValue) return;
  // Copied before the slot is overwritten, since AValue may be a view into that very slot.
  UnicodeString value(AValue);
  if (!FState.Contains(fisAssigning)) NormalizeValue(AIndex, value);
  slot = std::move(value);
  Changed();
}

// Trimming comes first because LeadingNumber stops at the first space and would read nothing from
// " -6.5", and because outer blanks should not use up the length limit. Line breaks are trimmed at
// the ends only: "A\nB\r\n" becomes "A\nB".
void TWQBCustomFileInfo::NormalizeValue(TWQBFileInfoField AIndex, UnicodeString& AValue) {
  std::replace_if(
      AValue.begin(), AValue.end(), [](Char C) { return C == u'\0' || C == u'\t'; }, u' ');
  const auto blank = [](Char C) { return C <= u' '; };
  // base() of the reverse search is the position after the last non-blank character; for an
  // all-blank text it is the beginning, and everything is erased.
  const auto last = std::find_if_not(AValue.rbegin(), AValue.rend(), blank).base();
  AValue.erase(last, AValue.end());
  AValue.erase(AValue.begin(), std::find_if_not(AValue.begin(), AValue.end(), blank));

  if (IsGain(AIndex)) {
    // "-6.5" becomes "-6.50 dB", and a text without a number becomes "0.00 dB". An empty gain has
    // to stay empty, or clearing the field would store a gain of zero.
    if (!AValue.empty()) AValue = FormatFloat(u"0.00", LeadingNumber(AValue), InvariantFormatSettings()) + u" dB";
  } else if (IsPeak(AIndex)) {
    if (AValue.empty()) return;
    const float peak = LeadingNumber(AValue);
    // Unlike a gain, a peak that is zero, negative or unreadable becomes empty; "0.98" becomes
    // "0.980000".
    AValue = peak > 0 ? FormatFloat(u"0.000000", peak, InvariantFormatSettings()) : UnicodeString();
  } else {
    CutText(AValue, LimitOf(AIndex));
  }
}

UnicodeString TWQBCustomFileInfo::TrackNumber() const { return NumberPart(Track(), false); }
UnicodeString TWQBCustomFileInfo::TrackTotal() const { return NumberPart(Track(), true); }
UnicodeString TWQBCustomFileInfo::DiskNumber() const { return NumberPart(Disk(), false); }
UnicodeString TWQBCustomFileInfo::DiskTotal() const { return NumberPart(Disk(), true); }

// A value that already holds a slash replaces both halves: "3/12" over "1/21" gives "3/12". An
// empty number keeps the total, as "/21".
void TWQBCustomFileInfo::SetTrackNumber(std::u16string_view AValue) {
  SetTrack(TWQBFileInfoTrackNumbersHelper::Encode(AValue, TrackTotal()));
}
void TWQBCustomFileInfo::SetTrackTotal(std::u16string_view AValue) {
  SetTrack(TWQBFileInfoTrackNumbersHelper::Encode(TrackNumber(), AValue));
}
void TWQBCustomFileInfo::SetDiskNumber(std::u16string_view AValue) {
  SetDisk(TWQBFileInfoTrackNumbersHelper::Encode(AValue, DiskTotal()));
}
void TWQBCustomFileInfo::SetDiskTotal(std::u16string_view AValue) {
  SetDisk(TWQBFileInfoTrackNumbersHelper::Encode(DiskNumber(), AValue));
}

float TWQBCustomFileInfo::FieldAsSingle(TWQBFileInfoField AIndex) const { return LeadingNumber(Field(AIndex)); }

// A value of 0 is stored as "0.00 dB" for a gain but empties a peak.
void TWQBCustomFileInfo::SetFieldAsSingle(TWQBFileInfoField AIndex, float AValue) {
  // Through the number's text, so that it is tidied like a typed one.
  SetField(AIndex, FloatToStr(AValue, InvariantFormatSettings()));
}

void TWQBCustomFileInfo::SetBPM(int32_t AValue) {
  // Limited before the comparison, so setting 70000 twice stores 65535 and reports once.
  const auto value = static_cast<uint16_t>(std::clamp(AValue, 0, 65535));
  if (value == FBPM) return;
  FBPM = value;
  Changed();
}

void TWQBCustomFileInfo::SetRating(int32_t AValue) {
  if (AValue == FRating) return;
  FRating = AValue;
  Changed();
}

void TWQBCustomFileInfo::SetFileName(std::u16string_view AValue) {
  // Compared exactly, so a name that differs only in case counts as new and drops the cached
  // dates.
  if (FFileName == AValue) return;
  FFileName = AValue;
  FlushFileDateCache();
  Changed();
}

void TWQBCustomFileInfo::SetFileSize(int64_t AValue) {
  if (AValue == FFileSize) return;
  FFileSize = AValue;
  Changed();
}

TDateTime TWQBCustomFileInfo::FileDate(TFileDate AKind) const {
  // One provider call fills both dates. Without a provider both become 0, and that answer is kept
  // too: a provider installed later is asked only after FlushFileDateCache or a new file name.
  if (FFileDate[AKind] == -1) {
    TDateTime creation = 0, modification = 0;
    if (const TWQBFileDateProvider& provider = FileDateProvider()) provider(FFileName, creation, modification);
    FFileDate = {creation, modification};
  }
  return FFileDate[AKind];
}

TDateTime TWQBCustomFileInfo::FileDateOfCreation() const { return FileDate(fdCreation); }
TDateTime TWQBCustomFileInfo::FileDateOfModification() const { return FileDate(fdModification); }
void TWQBCustomFileInfo::FlushFileDateCache() noexcept { FFileDate = {-1, -1}; }

void TWQBCustomFileInfo::SetFileDateProvider(TWQBFileDateProvider AProvider) {
  InstalledFileDateProvider() = std::move(AProvider);
}

const TWQBFileDateProvider& TWQBCustomFileInfo::FileDateProvider() noexcept { return InstalledFileDateProvider(); }

void TWQBCustomFileInfo::ReadFileDatesFromDisk(std::u16string_view AFileName, TDateTime& ACreation,
                                               TDateTime& AModification) {
  TZRLFindData data;
  // Failure gives 0, not -1, so FileDate takes it as read and does not search for the file on
  // every call.
  if (!TZRLFileDateTimeHelper::GetFileData(AFileName, data)) {
    ACreation = AModification = 0;
    return;
  }
  ACreation = TZRLFileDateTimeHelper::DecodeTime(data.CreationTime);
  AModification = TZRLFileDateTimeHelper::DecodeTime(data.LastWriteTime);
}

// ---- Custom fields ------------------------------------------------------------------------------

TWQBFileInfoCustomFields::TWQBFileInfoCustomFields(TNotifyEvent AOnChange) : FOnChange(std::move(AOnChange)) {
  // Called here because a virtual call made while the base is being constructed cannot reach this
  // class's override.
  UpdateNotificationFlag();
}

int32_t TWQBFileInfoCustomFields::Add(std::string_view AName, std::string_view AValue) {
  return Add(MakeOwned<TWQBFileInfoCustomField>(std::string(AName), std::string(AValue)));
}

void TWQBFileInfoCustomFields::Assign(const TWQBFileInfoCustomFields& ASource) {
  // Without this check, Clear would empty the source before it is copied. The list owns its
  // fields, so new objects are made rather than pointers shared.
  if (&ASource == this) return;
  Clear();
  for (TWQBFileInfoCustomField* field : ASource) Add(field->Name(), field->Value());
}

bool TWQBFileInfoCustomFields::Find(std::string_view AName, TWQBFileInfoCustomField*& AField) const {
  const int32_t index = IndexOf(AName);
  AField = index >= 0 ? GetItem(index) : nullptr;
  return AField != nullptr;
}

int32_t TWQBFileInfoCustomFields::IndexOf(std::string_view AName) const {
  // Searched from the end so that the last of several equal names is found. For fields A, B, A,
  // looking up "A" gives 2; after Remove("A") the first one, at 0, counts.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->Name() == AName) return i;
  return -1;
}

std::string TWQBFileInfoCustomFields::GetValue(std::string_view AName) const {
  TWQBFileInfoCustomField* field = nullptr;
  // A missing field and one with an empty value look the same here; Find tells them apart.
  return Find(AName, field) ? field->Value() : std::string();
}

int32_t TWQBFileInfoCustomFields::Remove(std::string_view AName) {
  const int32_t index = IndexOf(AName);
  if (index >= 0) Delete(index);
  return index;
}

// Covers fields entering and leaving the list. SetName and SetValue on a field do not pass through
// here, so such an edit is not reported.
void TWQBFileInfoCustomFields::Notify(TWQBFileInfoCustomField* const& AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  if (FOnChange.Assigned()) FOnChange(this);
}

void TWQBFileInfoCustomFields::UpdateNotificationFlag() {
  inherited::UpdateNotificationFlag();
  // Switched on whatever the base class decides, since FOnChange depends on Notify being called.
  SetNotifications(true);
}

// ---- The file info ------------------------------------------------------------------------------

TWQBFileInfo::TWQBFileInfo()
    : FCustomFields(MakeOwned<TWQBFileInfoCustomFields>(MethodOf<&TWQBFileInfo::CustomFieldsChanged>(this))) {}

// FOnChanged is declared after FCustomFields and so is destroyed before it. A list still reporting
// while it is freed would reach a handler that no longer exists.
void TWQBFileInfo::BeforeDestruction() {
  FCustomFields->SetOnChange({});
  inherited::BeforeDestruction();
}

void TWQBFileInfo::CustomFieldsChanged(TObject* /*ASender*/) { Changed(); }

void TWQBFileInfo::DoChanged() {
  if (FOnChanged.Assigned()) FOnChanged(this);
}

void TWQBFileInfo::SetAlbumArt(IRef<IZRLDataContainer> AValue) {
  // Compares the containers by identity; another container with equal bytes counts as a change.
  if (AValue.get() == FAlbumArt.get()) return;
  FAlbumArt = std::move(AValue);
  Changed();
}

void TWQBFileInfo::SetPartOfCompilation(bool AValue) {
  if (AValue == FPartOfCompilation) return;
  FPartOfCompilation = AValue;
  Changed();
}

// From a source that is not a TWQBFileInfo only the common part is copied, and art, custom fields
// and the compilation flag here stay as they were. The custom fields report once per item, which
// the update opened by Assign folds into one.
void TWQBFileInfo::AssignCore(TWQBCustomFileInfo* ASource) {
  inherited::AssignCore(ASource);
  if (!Is<TWQBFileInfo>(ASource)) return;
  auto* source = static_cast<TWQBFileInfo*>(ASource);
  SetAlbumArt(source->FAlbumArt);
  FCustomFields->Assign(*source->FCustomFields);
  SetPartOfCompilation(source->FPartOfCompilation);
}

// Art is compared through zrDataContainersEqual rather than by pointer, so two tracks need not
// share one container to keep it. Custom fields are left alone.
void TWQBFileInfo::GeneralizeCore(TWQBCustomFileInfo* ASource) {
  inherited::GeneralizeCore(ASource);
  if (!Is<TWQBFileInfo>(ASource)) return;
  auto* source = static_cast<TWQBFileInfo*>(ASource);
  if (FPartOfCompilation != source->FPartOfCompilation) SetPartOfCompilation(false);
  if (!zrDataContainersEqual(FAlbumArt.get(), source->FAlbumArt.get())) ClearAlbumArt();
}

void TWQBFileInfo::MergeCore(TWQBCustomFileInfo* ASource, bool ACheckEncodingAndLength) {
  inherited::MergeCore(ASource, ACheckEncodingAndLength);
  if (!Is<TWQBFileInfo>(ASource)) return;
  auto* source = static_cast<TWQBFileInfo*>(ASource);
  // The flag is only ever switched on by a merge; a source without it does not clear it. Custom
  // fields are not merged.
  if (source->FPartOfCompilation) SetPartOfCompilation(true);
  if (!FAlbumArt) SetAlbumArt(source->FAlbumArt);
}

void TWQBFileInfo::ClearData() {
  // An update of its own, so a direct call reports once; within Clear it merely nests.
  Update([&] {
    inherited::ClearData();
    ClearAlbumArt();
    SetPartOfCompilation(false);
    FCustomFields->Clear();
  });
}

bool TWQBFileInfo::IsEmpty() const {
  return inherited::IsEmpty() && FCustomFields->Count() == 0 && !FAlbumArt && !FPartOfCompilation;
}

// ---- Track numbers ------------------------------------------------------------------------------

UnicodeString TWQBFileInfoTrackNumbersHelper::Encode(std::u16string_view ANumber, std::u16string_view ATotal) {
  UnicodeString text(ANumber);
  // The total is dropped when the number brings its own slash, so "3/12" with "21" does not become
  // "3/12/21".
  if (!ATotal.empty() && ANumber.find(u'/') == std::u16string_view::npos) {
    text += u'/';
    text += ATotal;
  }
  return text;
}

// Everything after the first slash goes to the total: "3/21/x" gives "3" and "21/x". S must not be
// a view into ANumber, which is written before S is read again.
void TWQBFileInfoTrackNumbersHelper::Decode(std::u16string_view S, UnicodeString& ANumber, UnicodeString& ATotal) {
  const size_t slash = S.find(u'/');
  ANumber = S.substr(0, slash);
  ATotal = slash == std::u16string_view::npos ? UnicodeString() : UnicodeString(S.substr(slash + 1));
}
