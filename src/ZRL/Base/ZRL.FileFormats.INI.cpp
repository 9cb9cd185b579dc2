/*
 * Keeps settings as sections of plain text lines and converts values only when they are read or
 * written. Typed reads and writes pass through the string routines, which find a line by a cached
 * hash of its key and then by its text. Loading decodes bytes to text and splits it into lines;
 * saving builds the whole image in memory first. Changes set FModified, which decides whether
 * UpdateFile writes, and nested update locks merge their notifications into one. FPrevSection
 * remembers the section found last and must be dropped before that section is freed.
 */
#include "ZRL/Base/ZRL.FileFormats.INI.h"

#include <algorithm>

#include "Platform/Graphics/Colors.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"

ZRL_IMPLEMENT_CLASS(TZRLIniFileSection)
ZRL_IMPLEMENT_CLASS(TZRLIniFile)

namespace {

// The key of a line: the text before its first "=", empty when there is none.
std::u16string_view KeyOf(std::u16string_view ALine) noexcept {
  // Nothing is trimmed: "a=b=c" has the key "a", and "a =1" has the key "a " with its space.
  const size_t pos = ALine.find(u'=');
  return pos == std::u16string_view::npos ? std::u16string_view() : ALine.substr(0, pos);
}

// Lookups reject a differing hash before they compare texts, so names that SameText holds equal
// need equal hashes.
uint32_t HashOf(std::u16string_view AText) noexcept {
  return zrElfHash(AText.data(), static_cast<int32_t>(AText.size()), true);
}

// The object slot of a line holds a number, not an object, and must not be dereferenced; null
// stands for not computed yet.
TObject* HashSlot(uint32_t AHash) noexcept { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(AHash)); }

// Up to AMaxCount comma-separated integers; those missing or invalid are 0. Answers how many parts
// the text had.
int32_t SplitIntegers(std::u16string_view AText, int32_t* AValues, int32_t AMaxCount) {
  // The answer stops at AMaxCount: "10, 20" with room for 3 fills 10, 20, 0 and answers 2, while
  // "1,2,3,4" answers 3.
  int32_t count = 0;
  for (int32_t i = 0; i < AMaxCount; ++i) AValues[i] = 0;
  if (AText.empty()) return 0;
  size_t start = 0;
  while (count < AMaxCount) {
    const size_t comma = AText.find(u',', start);
    AValues[count++] = StrToIntDef(Trim(AText.substr(start, comma == std::u16string_view::npos ? comma : comma - start)), 0);
    if (comma == std::u16string_view::npos) break;
    // A trailing comma starts one more, empty part: "5," gives 5 and 0 and counts as 2.
    start = comma + 1;
  }
  return count;
}

// Tells the code pages that may be unable to hold some characters from the Unicode encodings.
bool IsEightBit(const TEncoding* AEncoding) noexcept {
  const uint32_t page = AEncoding->CodePage();
  return page != TEncoding::CP_UTF8 && page != TEncoding::CP_UTF16LE && page != TEncoding::CP_UTF16BE;
}

}  // namespace

// Holds the update lock for a scope, so a failing step still releases it.
class TZRLIniFile::TUpdateLock {
 public:
  explicit TUpdateLock(TZRLIniFile* AFile) : FFile(AFile) { FFile->BeginUpdate(); }
  // May throw, because on a normal exit EndUpdate runs the OnChanged handler and its exception has
  // to reach the caller.
  ~TUpdateLock() noexcept(false) {
    // More exceptions in flight than at construction means the scope is being left by a throw. The
    // count is then lowered by hand and no handler runs, since a second exception during unwinding
    // would end the program. Comparing counts keeps this right for a lock made while another
    // exception is already being handled.
    if (std::uncaught_exceptions() > FUncaught) {
      --FFile->FChangeLockCount;
      FFile->FModified = true;
      return;
    }
    FFile->EndUpdate();
  }
  TUpdateLock(const TUpdateLock&) = delete;
  TUpdateLock& operator=(const TUpdateLock&) = delete;

 private:
  TZRLIniFile* FFile;
  int FUncaught = std::uncaught_exceptions();
};

// ---- TZRLIniFileSection ----

void TZRLIniFileSection::SetName(std::u16string_view AValue) {
  // An exact comparison, so a change of letter case alone is taken over too.
  if (FName == AValue) return;
  FName = UnicodeString(AValue);
  // Zero marks the hash as stale; NameHash computes it again when next asked.
  FNameHash = 0;
}

uint32_t TZRLIniFileSection::NameHash() {
  if (FNameHash == 0) FNameHash = HashOf(FName);
  return FNameHash;
}

// Fills the slot on first use. A key whose hash really is 0 is hashed anew at each call, which
// costs time but gives the same answer.
uint32_t TZRLIniFileSection::LineHash(int32_t AIndex) {
  auto hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetObject(AIndex)));
  if (hash == 0) {
    hash = HashOf(KeyOf(GetString(AIndex)));
    SetObject(AIndex, HashSlot(hash));
  }
  return hash;
}

// Answers the first matching line or -1, so a later line with the same key stays hidden behind it.
int32_t TZRLIniFileSection::FindKey(std::u16string_view AKey) {
  if (Count() == 0) return -1;
  const uint32_t hash = HashOf(AKey);
  for (int32_t i = 0; i < Count(); ++i) {
    if (LineHash(i) != hash) continue;
    // A line without "=" has no key at all, not the empty one.
    const UnicodeString line = GetString(i);
    // Different keys can share a hash, so the text has the last word.
    if (line.find(u'=') != UnicodeString::npos && SameText(KeyOf(line), AKey)) return i;
  }
  return -1;
}

// Text and hash have to change together: with the old hash left in the slot, FindKey would pass
// over the new key.
void TZRLIniFileSection::SetLine(int32_t AIndex, const UnicodeString& ALine) {
  SetString(AIndex, ALine);
  SetObject(AIndex, HashSlot(HashOf(KeyOf(ALine))));
}

int32_t TZRLIniFileSection::AddLine(const UnicodeString& ALine) { return Add(ALine, HashSlot(HashOf(KeyOf(ALine)))); }

// ---- TZRLIniFile: construction and files ----

TZRLIniFile::TZRLIniFile(const UnicodeString& AFileName, bool AAutoSave)
    : FAutoSave(AAutoSave), FEncoding(TEncoding::Unicode()), FFileName(AFileName) {}

// With an empty file name nothing is loaded, and the object works in memory until it is given a
// name.
void TZRLIniFile::AfterConstruction() {
  inherited::AfterConstruction();
  if (!FFileName.empty()) LoadFromFile(FFileName);
}

void TZRLIniFile::BeforeDestruction() {
  // An exception from saving is reported and goes no further, so the destruction still completes.
  if (FAutoSave) try {
      UpdateFile();
    } catch (...) {
      ReportTeardownError();
    }
  inherited::BeforeDestruction();
}

void TZRLIniFile::LoadFromFile(const UnicodeString& AFileName) {
  {
    // The lock needs its own scope: its release calls Changed, which sets FModified, and only
    // after that can the flag be cleared below.
    TUpdateLock lock(this);
    Clear();
    FFileName = AFileName;
    TOwned<TZRLBufferedFileStream> stream;
    // A file that cannot be opened raises nothing; the object is then empty but keeps the name,
    // and a later save can create the file.
    if (zrStreamTryOpenForRead(AFileName, stream)) LoadFromStream(stream.get());
  }
  FModified = false;
}

void TZRLIniFile::LoadFromStream(TStream* AStream) {
  const TBytes bytes = ReadStreamToEnd(AStream);
  TEncoding* encoding = nullptr;
  // Answers the length of the byte order mark, which is skipped; text without one counts as ANSI.
  const int32_t mark = TEncoding::GetBufferEncoding(bytes, encoding, TEncoding::ANSI());
  const std::span<const uint8_t> text(bytes.data() + mark, bytes.size() - static_cast<size_t>(mark));
  UnicodeString decoded;
  // Text marked as UTF-8 that does not decode as such is read as ANSI instead, still without the
  // mark.
  if (encoding->CodePage() == TEncoding::CP_UTF8 &&
      !TryUTF8ToString(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), decoded)) {
    encoding = TEncoding::ANSI();
    decoded = encoding->GetString(text);
  } else if (encoding->CodePage() != TEncoding::CP_UTF8) {
    decoded = encoding->GetString(text);
  }
  // Remembered so that UpdateFile writes the file back in the encoding it came in.
  FEncoding = encoding;
  LoadFromString(decoded);
}

// Replaces the whole content. Lines ahead of the first section header have no section to go to and
// are dropped.
void TZRLIniFile::LoadFromString(const Char* AString, int32_t ACount) {
  TUpdateLock lock(this);
  Clear();
  const std::u16string_view text(AString, ACount > 0 ? static_cast<size_t>(ACount) : 0);
  TZRLIniFileSection* section = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r' && text[end] != u'\u2028') ++end;
    const std::u16string_view line = text.substr(pos, end - pos);
    pos = end;
    // These three tests take CR LF as one break. LF CR counts as two, but the empty line between
    // them is skipped, so the result is the same.
    if (pos < text.size() && text[pos] == u'\u2028') ++pos;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
    if (line.empty()) continue;
    // "[Main]" gives "Main". A header that occurs again continues the section already there, and
    // its lines are added to the earlier ones.
    if (line[0] == u'[') {
      // Without its first and its last character, whatever that is; "[" alone is the empty name.
      section = FindSection(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::u16string_view(), true);
    } else if (section) {
      // Added unchecked, so lines without "=" and repeated keys are kept and saved again.
      section->AddLine(UnicodeString(line));
    }
  }
}

void TZRLIniFile::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AName, AType);
  LoadFromStream(stream.get());
}

TBytes TZRLIniFile::Image(TEncoding* AEncoding, TEncoding*& AUsed) const {
  UnicodeString text;
  for (const TZRLIniFileSection* section : FSections) {
    // A section without lines is left out, so it does not survive saving and loading.
    if (section->Count() == 0) continue;
    text += u'[';
    text += section->Name();
    text += u"]\r\n";
    text += section->Text();
    text += u"\r\n";
  }
  // No encoding given means UTF-16.
  AUsed = AEncoding ? AEncoding : TEncoding::Unicode();
  TBytes body = AUsed->GetBytes(text);
  // Decoding the bytes again shows whether the code page held the text: a character it lacks comes
  // back different.
  if (IsEightBit(AUsed) && AUsed->GetString(body) != text) {
    // The code page would lose characters: the whole file goes as UTF-16 instead.
    AUsed = TEncoding::Unicode();
    body = AUsed->GetBytes(text);
  }
  // The preamble leads the image, since LoadFromStream recognises the encoding by it.
  TBytes result = AUsed->GetPreamble();
  result.insert(result.end(), body.begin(), body.end());
  return result;
}

void TZRLIniFile::SaveToStream(TStream* AStream, TEncoding* AEncoding) {
  TEncoding* used;
  const TBytes image = Image(AEncoding, used);
  AStream->WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
  // When the file's own encoding had to give way to UTF-16, the change is kept for later saves; a
  // different encoding asked for once leaves FEncoding alone.
  if (AEncoding == FEncoding) FEncoding = used;
}

bool TZRLIniFile::SaveToFile(const UnicodeString& AFileName, TEncoding* AEncoding) {
  TEncoding* used;
  // Built before the file is touched, so a failure in encoding leaves the old file as it was.
  const TBytes image = Image(AEncoding, used);
  if (!zrStreamTryReplaceFile(AFileName, [&](TStream* AStream) {
        AStream->WriteBuffer(image.data(), static_cast<int64_t>(image.size()));
      }))
    return false;
  // Done only after a successful replacement; a failed save leaves the encoding as it was.
  if (AEncoding == FEncoding) FEncoding = used;
  return true;
}

// Without a file name the answer is false; with nothing to save it is true and the disk is not
// touched. A failed save keeps FModified set, so the next call tries again.
bool TZRLIniFile::UpdateFile() {
  if (FFileName.empty()) return false;
  if (!FModified) return true;
  const bool saved = SaveToFile(FFileName, FEncoding);
  if (saved) FModified = false;
  return saved;
}

// Copies by way of a UTF-16 image, so sections without lines are not taken over. A null source
// leaves this object empty, and the file name stays its own.
void TZRLIniFile::Assign(const TZRLIniFile* AIniFile) {
  TUpdateLock lock(this);
  Clear();
  if (!AIniFile) return;
  TEncoding* used;
  TBytesStream stream(AIniFile->Image(TEncoding::Unicode(), used));
  LoadFromStream(&stream);
}

void TZRLIniFile::Merge(const UnicodeString& AFileName, bool AOverwriteExisting) {
  // Loaded without autosave, so the temporary object does not write its file back when it is
  // destroyed.
  TOwned<TZRLIniFile> source = MakeOwned<TZRLIniFile>(AFileName, false);
  Merge(source.get(), AOverwriteExisting);
}

void TZRLIniFile::Merge(const TZRLIniFile* AIniFile, bool AOverwriteExisting) {
  // One notification for the whole merge. Releasing the lock sets FModified even when no key was
  // taken over.
  TUpdateLock lock(this);
  for (TZRLIniFileSection* section : AIniFile->FSections) {
    if (!GetSection(section->Name())) {
      // A section missing here is taken over as text, including its lines without a key; in a
      // section present on both sides such lines are skipped.
      SetSectionData(section->Name(), section->Text());
      continue;
    }
    for (int32_t i = 0; i < section->Count(); ++i) {
      const UnicodeString key = section->GetName(i);
      if (key.empty()) continue;
      // With a=1 here and a=2 in the source, the result is 2 when overwriting and 1 otherwise.
      if (AOverwriteExisting || !ExistsKey(section->Name(), key)) WriteString(section->Name(), key, section->GetValue(i));
    }
  }
}

// Compares images, so the order of sections and lines and the case of letters count, while file
// name, encoding and sections without lines do not.
bool TZRLIniFile::Equals(const TObject* AObj) const {
  const auto* other = Cast<TZRLIniFile>(AObj);
  if (!other) return false;
  TEncoding* used;
  return Image(TEncoding::Unicode(), used) == other->Image(TEncoding::Unicode(), used);
}

// ---- Changes ----

void TZRLIniFile::EndUpdate() {
  // A call without a matching BeginUpdate is ignored. With two locks open the first release only
  // lowers the count to 1; the second brings it to 0 and notifies.
  if (FChangeLockCount > 0 && --FChangeLockCount == 0) Changed();
}

// The flag is set even under a lock; only the event waits for the last release.
void TZRLIniFile::Changed() {
  FModified = true;
  if (FChangeLockCount == 0 && FOnChanged.Assigned()) FOnChanged(this);
}

void TZRLIniFile::SetFileName(const UnicodeString& AValue) {
  if (FFileName == AValue) return;
  FFileName = AValue;
  // Marks the content as modified, so the next UpdateFile writes it to the new name; nothing is
  // loaded from there.
  Changed();
}

// ---- Lookups ----

TZRLIniFileSection* TZRLIniFile::FindSection(std::u16string_view AName, bool ACanCreate) {
  // Repeated access to one section skips the search. The name is compared each time, so a renamed
  // section is not found under its old name.
  if (FSections.Count() > 0 && FPrevSection && SameText(FPrevSection->Name(), AName)) return FPrevSection;
  const uint32_t hash = HashOf(AName);
  for (TZRLIniFileSection* section : FSections)
    if (section->NameHash() == hash && SameText(section->Name(), AName)) {
      FPrevSection = section;
      return section;
    }
  if (!ACanCreate) return nullptr;
  TOwned<TZRLIniFileSection> section = MakeOwned<TZRLIniFileSection>(AName);
  // The list holds the section from here on. The pointer answered is borrowed and ends with
  // DeleteSection or Clear.
  FSections.Add(section.get());
  Changed();
  return section.release();
}

bool TZRLIniFile::ExistsSection(std::u16string_view ASection) { return GetSection(ASection) != nullptr; }

// A key with nothing after its "=" exists as well.
bool TZRLIniFile::ExistsKey(std::u16string_view ASection, std::u16string_view AKey) {
  TZRLIniFileSection* section = GetSection(ASection);
  return section && section->FindKey(AKey) >= 0;
}

// Adds to what AKeys already holds. The capacity is an upper bound, as lines without a key are
// passed over.
void TZRLIniFile::ReadKeys(std::u16string_view ASection, TZRLStringList* AKeys) {
  TZRLIniFileSection* section = GetSection(ASection);
  if (!section) return;
  AKeys->EnsureCapacity(section->Count());
  ReadKeys(ASection, [&](const UnicodeString& AKey) { AKeys->Add(AKey); });
}

// Goes by lines, so a key that occurs twice is reported twice.
void TZRLIniFile::ReadKeys(std::u16string_view ASection, const TZRLStringEnumProc& AProc) {
  TZRLIniFileSection* section = GetSection(ASection);
  if (!section) return;
  for (int32_t i = 0; i < section->Count(); ++i) {
    const UnicodeString key = section->GetName(i);
    if (!key.empty()) AProc(key);
  }
}

// A missing section and one without lines give the same empty text.
UnicodeString TZRLIniFile::GetSectionData(std::u16string_view ASection) {
  TZRLIniFileSection* section = GetSection(ASection);
  return section ? section->Text() : UnicodeString();
}

// Replaces all lines of the section and creates it when missing, even for empty data.
void TZRLIniFile::SetSectionData(std::u16string_view ASection, std::u16string_view AData) {
  TUpdateLock lock(this);
  TZRLIniFileSection* section = FindSection(ASection, true);
  section->SetText(AData);
  // The new lines' hashes are computed on the first lookup.
  for (int32_t i = 0; i < section->Count(); ++i) section->SetObject(i, nullptr);
}

// ---- Values ----

bool TZRLIniFile::ReadStringEx(std::u16string_view ASection, std::u16string_view AKey, UnicodeString& AValue) {
  // The basis of the typed reads. AValue is left alone when the key is missing; "a=" succeeds with
  // an empty text.
  TZRLIniFileSection* section = GetSection(ASection);
  const int32_t index = section ? section->FindKey(AKey) : -1;
  if (index < 0) return false;
  AValue = section->GetValue(index);
  return true;
}

// The default stands in for a missing key only; a value stored as empty comes back empty.
UnicodeString TZRLIniFile::ReadString(std::u16string_view ASection, std::u16string_view AKey,
                                      std::u16string_view ADefault) {
  UnicodeString value;
  return ReadStringEx(ASection, AKey, value) ? value : UnicodeString(ADefault);
}

// A known key keeps its place but takes the new spelling: writing "width" as 7 over "Width=5"
// gives "width=7". The key must not contain "=", because the line is split again at its first one.
void TZRLIniFile::WriteString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view AValue) {
  TUpdateLock lock(this);
  TZRLIniFileSection* section = FindSection(ASection, true);
  UnicodeString line(AKey);
  line += u'=';
  line += AValue;
  const int32_t index = section->FindKey(AKey);
  if (index >= 0)
    section->SetLine(index, line);
  else
    section->AddLine(line);
}

void TZRLIniFile::WriteString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view AValue,
                              std::u16string_view ADefaultValue) {
  // A value equal to the default is removed from the file, so reading it back needs the same
  // default.
  if (AValue == ADefaultValue)
    DeleteKey(ASection, AKey);
  else
    WriteString(ASection, AKey, AValue);
}

// The default also replaces a value that is not a number.
int32_t TZRLIniFile::ReadInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t ADefault) {
  UnicodeString value;
  return ReadStringEx(ASection, AKey, value) ? StrToIntDef(value, ADefault) : ADefault;
}

void TZRLIniFile::WriteInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t AValue) {
  WriteString(ASection, AKey, IntToStr(AValue));
}

void TZRLIniFile::WriteInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t AValue,
                               int32_t ADefaultValue) {
  if (AValue == ADefaultValue)
    DeleteKey(ASection, AKey);
  else
    WriteInteger(ASection, AKey, AValue);
}

int64_t TZRLIniFile::ReadInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t ADefault) {
  UnicodeString value;
  return ReadStringEx(ASection, AKey, value) ? StrToInt64Def(value, ADefault) : ADefault;
}

void TZRLIniFile::WriteInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t AValue) {
  WriteString(ASection, AKey, IntToStr(AValue));
}

void TZRLIniFile::WriteInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t AValue,
                             int64_t ADefaultValue) {
  if (AValue == ADefaultValue)
    DeleteKey(ASection, AKey);
  else
    WriteInt64(ASection, AKey, AValue);
}

bool TZRLIniFile::ReadBool(std::u16string_view ASection, std::u16string_view AKey, bool ADefault) {
  // Read as a number: 0 is false and other numbers are true, while a word such as "yes" gives the
  // default.
  return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TZRLIniFile::WriteBool(std::u16string_view ASection, std::u16string_view AKey, bool AValue) {
  WriteString(ASection, AKey, AValue ? u"1" : u"0");
}

void TZRLIniFile::WriteBool(std::u16string_view ASection, std::u16string_view AKey, bool AValue, bool ADefaultValue) {
  if (AValue == ADefaultValue)
    DeleteKey(ASection, AKey);
  else
    WriteBool(ASection, AKey, AValue);
}

double TZRLIniFile::ReadFloat(std::u16string_view ASection, std::u16string_view AKey, double ADefault) {
  UnicodeString text;
  if (!ReadStringEx(ASection, AKey, text)) return ADefault;
  double value;
  // The invariant format comes first because WriteFloat uses it. The user's format is a second
  // chance for text such as "1,5"; in the other order, text valid in both could be misread.
  if (TryStrToFloat(text, value, InvariantFormatSettings()) || TryStrToFloat(text, value, UserFormatSettings()))
    return value;
  return ADefault;
}

void TZRLIniFile::WriteFloat(std::u16string_view ASection, std::u16string_view AKey, double AValue) {
  WriteString(ASection, AKey, FloatToStr(AValue, InvariantFormatSettings()));
}

// Takes two forms: "255,0,0" is red, green and blue, and a single number is the whole colour
// value. With two parts blue is 0. The default serves a missing or empty value only.
TColor TZRLIniFile::ReadColor(std::u16string_view ASection, std::u16string_view AKey, TColor ADefault) {
  int32_t parts[3];
  const int32_t count = SplitIntegers(ReadString(ASection, AKey, u""), parts, 3);
  if (count == 0) return ADefault;
  if (count == 1) return static_cast<TColor>(parts[0]);
  return RGB(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]), static_cast<uint8_t>(parts[2]));
}

void TZRLIniFile::WriteColor(std::u16string_view ASection, std::u16string_view AKey, TColor AColor) {
  // System colours are resolved first, so what is stored is the colour they have at this moment.
  const TColor color = ColorToRGB(AColor);
  WriteString(ASection, AKey,
              IntToStr(GetRValue(color)) + u"," + IntToStr(GetGValue(color)) + u"," + IntToStr(GetBValue(color)));
}

bool TZRLIniFile::ReadFont(std::u16string_view ASection, std::u16string_view AKey, TFont* AFont) {
  const UnicodeString text = ReadString(ASection, AKey, u"");
  // AFont stays untouched when there is nothing to read.
  if (text.empty()) return false;
  zrStringToFont(text, AFont);
  return true;
}

void TZRLIniFile::WriteFont(std::u16string_view ASection, std::u16string_view AKey, const TFont* AFont) {
  WriteString(ASection, AKey, zrFontToString(AFont));
}

TRect TZRLIniFile::ReadRect(std::u16string_view ASection, std::u16string_view AKey, const TRect& ADefault) {
  UnicodeString text;
  // The default covers a missing key only; present text goes to the conversion as it is.
  return ReadStringEx(ASection, AKey, text) ? zrStringToRect(text) : ADefault;
}

void TZRLIniFile::WriteRect(std::u16string_view ASection, std::u16string_view AKey, const TRect& AValue) {
  WriteString(ASection, AKey, zrRectToString(AValue));
}

TSize TZRLIniFile::ReadSize(std::u16string_view ASection, std::u16string_view AKey) {
  // There is no default here: a missing key is converted like an empty text.
  return zrStringToSize(ReadString(ASection, AKey, u""));
}

void TZRLIniFile::WriteSize(std::u16string_view ASection, std::u16string_view AKey, const TSize& AValue) {
  WriteString(ASection, AKey, zrSizeToString(AValue));
}

bool TZRLIniFile::ReadStream(std::u16string_view ASection, std::u16string_view AKey, TStream* AStream) {
  if (!TZRLHexcode::Decode(ReadString(ASection, AKey, u""), AStream)) return false;
  // Decoding leaves the stream behind the data, so it is rewound for the caller to read from the
  // start.
  AStream->SetPosition(0);
  return true;
}

void TZRLIniFile::WriteStream(std::u16string_view ASection, std::u16string_view AKey, TStream* AStream) {
  const UnicodeString code = TZRLHexcode::Encode(AStream);
  // With nothing to encode the key is deleted instead of being kept with an empty value.
  if (code.empty())
    DeleteKey(ASection, AKey);
  else
    WriteString(ASection, AKey, code);
}

// An exception from decoding or from ALoadProc becomes false. ALoadProc may have changed its
// object before it failed, so false does not mean untouched.
bool TZRLIniFile::ReadObject(std::u16string_view ASection, std::u16string_view AKey, const TZRLStreamProc& ALoadProc) {
  try {
    TMemoryStream stream;
    if (!ReadStream(ASection, AKey, &stream) || stream.Size() == 0) return false;
    ALoadProc(&stream);
    return true;
  } catch (...) {
    return false;
  }
}

void TZRLIniFile::WriteObject(std::u16string_view ASection, std::u16string_view AKey, const TZRLStreamProc& ASaveProc) {
  TMemoryStream stream;
  ASaveProc(&stream);
  // When ASaveProc writes nothing, a value stored earlier stays as it is.
  if (stream.Size() > 0) WriteStream(ASection, AKey, &stream);
}

int32_t TZRLIniFile::ReadStrings(std::u16string_view ASection, TZRLStringList* AStrings) {
  AStrings->Clear();
  TZRLIniFileSection* section = GetSection(ASection);
  if (!section) return 0;
  UnicodeString countText;
  // Two layouts are read: with a "Count" key the items are i1, i2 and so on; without one each line
  // of the section is an item as it stands.
  if (!ReadStringEx(ASection, u"Count", countText)) {
    AStrings->Append(section);
    return AStrings->Count();
  }
  // A corrupt count cannot ask for more items than the section has lines.
  const int32_t count = std::clamp(StrToIntDef(countText, 0), 0, section->Count());
  AStrings->EnsureCapacity(count);
  // A missing item is added as an empty string, so the others keep their positions.
  for (int32_t i = 1; i <= count; ++i) AStrings->Add(ReadString(ASection, u"i" + IntToStr(i), u""));
  return count;
}

void TZRLIniFile::WriteStrings(std::u16string_view ASection, const TZRLStringList* AStrings) {
  TUpdateLock lock(this);
  TZRLIniFileSection* section = FindSection(ASection, true);
  // Everything in the section goes, other keys too, so a shorter list leaves no old items behind.
  section->Clear();
  section->EnsureCapacity(AStrings->Count() + 1);
  // Three strings give Count=3 and the keys i1 to i3; the numbering starts at 1, as ReadStrings
  // expects.
  section->AddLine(u"Count=" + IntToStr(AStrings->Count()));
  for (int32_t i = 0; i < AStrings->Count(); ++i) section->AddLine(u"i" + IntToStr(i + 1) + u"=" + AStrings->GetString(i));
}

// ---- Deleting and renaming ----

void TZRLIniFile::Clear() {
  // Reset before the sections go, so that no lookup meets a pointer to a freed one.
  FPrevSection = nullptr;
  FSections.Clear();
  Changed();
}

// Removes the first matching line only; a second line with the same key then becomes the one that
// is found. The section stays, even without lines.
bool TZRLIniFile::DeleteKey(std::u16string_view ASection, std::u16string_view AKey) {
  TZRLIniFileSection* section = GetSection(ASection);
  const int32_t index = section ? section->FindKey(AKey) : -1;
  if (index < 0) return false;
  section->Delete(index);
  Changed();
  return true;
}

bool TZRLIniFile::DeleteSection(std::u16string_view AName) {
  TZRLIniFileSection* section = GetSection(AName);
  if (!section) return false;
  // The next lookup must not compare names against a freed section.
  if (section == FPrevSection) FPrevSection = nullptr;
  FSections.Remove(section);
  Changed();
  return true;
}

void TZRLIniFile::RenameKey(std::u16string_view ASection, std::u16string_view AKeyName,
                            std::u16string_view ANewKeyName) {
  RenameKey(ASection, AKeyName, ASection, ANewKeyName);
}

void TZRLIniFile::RenameKey(std::u16string_view ASection, std::u16string_view AKeyName,
                            std::u16string_view ANewSection, std::u16string_view ANewKeyName) {
  UnicodeString value;
  // The value is fetched before anything changes, so a missing key leaves both sections as they
  // are.
  if (!ReadStringEx(ASection, AKeyName, value)) return;
  TUpdateLock lock(this);
  // Deleted before writing: when only the case of the key changes, writing first would replace the
  // old line and the deletion would then remove the result. A key that already has the new name is
  // overwritten.
  DeleteKey(ASection, AKeyName);
  WriteString(ANewSection, ANewKeyName, value);
}

void TZRLIniFile::RenameSection(std::u16string_view ASection, std::u16string_view ANewName) {
  TZRLIniFileSection* section = GetSection(ASection);
  if (!section) return;
  // Only the name and its cached hash change; the lines keep theirs, and the section keeps its
  // place in the file.
  section->SetName(ANewName);
  Changed();
}
