#pragma once
// The INI model behind the settings file, the language files and the configuration kept in
// sections. Every line of a section is kept as it was read; a line is split into key and value at
// its first "=" only when a key is asked for, so a file is written back as it was read, comments
// and odd lines included. Section and key lookups ignore case and compare cached ELF hashes first.
//
// Files are saved in the encoding they were read in (UTF-16LE with its mark for a new file); text
// that the file's 8-bit code page cannot hold is saved as UTF-16LE instead.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Encoding.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Classes.h"

using TZRLStreamProc = std::function<void(TStream* AStream)>;

// One section: its lines in file order. Each line's object slot caches the ELF hash of its key
// (0: not computed yet).
class TZRLIniFileSection : public TZRLStringList {
  ZRL_CLASS(TZRLIniFileSection, TZRLStringList)
 public:
  explicit TZRLIniFileSection(std::u16string_view AName) : FName(AName) {}

  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(std::u16string_view AValue);
  uint32_t NameHash();
  // The first line whose key equals AKey ignoring case; -1.
  int32_t FindKey(std::u16string_view AKey);
  // Replaces the line's text and refreshes its cached hash.
  void SetLine(int32_t AIndex, const UnicodeString& ALine);
  int32_t AddLine(const UnicodeString& ALine);

 private:
  uint32_t LineHash(int32_t AIndex);

  UnicodeString FName;
  uint32_t FNameHash = 0;
};

class TZRLIniFile : public TZRLUnknownObject {
  ZRL_CLASS(TZRLIniFile, TZRLUnknownObject)
 public:
  TZRLIniFile() : TZRLIniFile(UnicodeString(), false) {}
  // Loads AFileName when it is not empty.
  TZRLIniFile(const UnicodeString& AFileName, bool AAutoSave);
  void AfterConstruction() override;
  // With AutoSave, saves a modified file first; a failure goes to ReportTeardownError.
  void BeforeDestruction() override;

  // ---- Files and streams ----
  // Clears, remembers the name and loads the file; a file that cannot be opened leaves the model
  // empty. Unmodified afterwards.
  virtual void LoadFromFile(const UnicodeString& AFileName);
  // The text of the rest of the stream: a byte order mark names the encoding, else the system's
  // 8-bit code page; UTF-8 that does not decode falls back to that page. The encoding found
  // becomes Encoding.
  virtual void LoadFromStream(TStream* AStream);
  void LoadFromString(std::u16string_view AString) { LoadFromString(AString.data(), static_cast<int32_t>(AString.size())); }
  virtual void LoadFromString(const Char* AString, int32_t ACount);
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType);
  void SaveToStream(TStream* AStream) { SaveToStream(AStream, nullptr); }
  // AEncoding's mark and the text; UTF-16LE when nil, and when an 8-bit code page cannot hold the
  // text.
  virtual void SaveToStream(TStream* AStream, TEncoding* AEncoding);
  // Through the safe save; False (with the file untouched) when it fails.
  bool SaveToFile(const UnicodeString& AFileName, TEncoding* AEncoding);
  // False without a file name or when the save fails (Modified stays set); True without writing
  // when unmodified.
  virtual bool UpdateFile();
  void Assign(const TZRLIniFile* AIniFile);
  void Merge(const UnicodeString& AFileName, bool AOverwriteExisting);
  void Merge(const TZRLIniFile* AIniFile, bool AOverwriteExisting);
  // Both saved in UTF-16LE give the same bytes.
  bool Equals(const TObject* AObj) const override;

  // ---- Changes ----
  void BeginUpdate() noexcept { ++FChangeLockCount; }
  void EndUpdate();
  // Sets Modified; outside an update, fires OnChanged.
  virtual void Changed();

  // ---- Queries ----
  virtual bool ExistsSection(std::u16string_view ASection);
  virtual bool ExistsKey(std::u16string_view ASection, std::u16string_view AKey);
  virtual bool IsEmpty() const noexcept { return FSections.Count() == 0; }
  void ReadKeys(std::u16string_view ASection, TZRLStringList* AKeys);
  void ReadKeys(std::u16string_view ASection, const TZRLStringEnumProc& AProc);
  // The lines each followed by CR LF.
  UnicodeString GetSectionData(std::u16string_view ASection);
  void SetSectionData(std::u16string_view ASection, std::u16string_view AData);

  // ---- Values ----
  virtual bool ReadStringEx(std::u16string_view ASection, std::u16string_view AKey, UnicodeString& AValue);
  UnicodeString ReadString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view ADefault);
  virtual void WriteString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view AValue);
  // Deletes the key when AValue equals ADefaultValue.
  void WriteString(std::u16string_view ASection, std::u16string_view AKey, std::u16string_view AValue,
                   std::u16string_view ADefaultValue);
  virtual int32_t ReadInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t ADefault);
  void WriteInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t AValue);
  void WriteInteger(std::u16string_view ASection, std::u16string_view AKey, int32_t AValue, int32_t ADefaultValue);
  int64_t ReadInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t ADefault);
  void WriteInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t AValue);
  void WriteInt64(std::u16string_view ASection, std::u16string_view AKey, int64_t AValue, int64_t ADefaultValue);
  // An integer, True unless 0; other text gives ADefault.
  bool ReadBool(std::u16string_view ASection, std::u16string_view AKey, bool ADefault);
  void WriteBool(std::u16string_view ASection, std::u16string_view AKey, bool AValue);
  void WriteBool(std::u16string_view ASection, std::u16string_view AKey, bool AValue, bool ADefaultValue);
  // Written with ".", read with "." or else the user's separator.
  double ReadFloat(std::u16string_view ASection, std::u16string_view AKey, double ADefault);
  void WriteFloat(std::u16string_view ASection, std::u16string_view AKey, double AValue);
  // "R,G,B"; one number is the whole colour value.
  TColor ReadColor(std::u16string_view ASection, std::u16string_view AKey, TColor ADefault);
  void WriteColor(std::u16string_view ASection, std::u16string_view AKey, TColor AColor);
  // False, and AFont untouched, for an empty value.
  bool ReadFont(std::u16string_view ASection, std::u16string_view AKey, TFont* AFont);
  void WriteFont(std::u16string_view ASection, std::u16string_view AKey, const TFont* AFont);
  TRect ReadRect(std::u16string_view ASection, std::u16string_view AKey) { return ReadRect(ASection, AKey, TRect{}); }
  TRect ReadRect(std::u16string_view ASection, std::u16string_view AKey, const TRect& ADefault);
  void WriteRect(std::u16string_view ASection, std::u16string_view AKey, const TRect& AValue);
  TSize ReadSize(std::u16string_view ASection, std::u16string_view AKey);
  void WriteSize(std::u16string_view ASection, std::u16string_view AKey, const TSize& AValue);
  // Upper-case hex of the whole stream; an empty stream deletes the key. Reading rewinds AStream.
  bool ReadStream(std::u16string_view ASection, std::u16string_view AKey, TStream* AStream);
  void WriteStream(std::u16string_view ASection, std::u16string_view AKey, TStream* AStream);
  // As streams; nothing is written when ASaveProc writes nothing. Reading catches every error.
  bool ReadObject(std::u16string_view ASection, std::u16string_view AKey, const TZRLStreamProc& ALoadProc);
  void WriteObject(std::u16string_view ASection, std::u16string_view AKey, const TZRLStreamProc& ASaveProc);
  // "Count" and "i1" .. "in"; without "Count", every line is an item. Answers the items read.
  int32_t ReadStrings(std::u16string_view ASection, TZRLStringList* AStrings);
  void WriteStrings(std::u16string_view ASection, const TZRLStringList* AStrings);

  // ---- Deleting and renaming ----
  void Clear();
  bool DeleteKey(std::u16string_view ASection, std::u16string_view AKey);
  bool DeleteSection(std::u16string_view AName);
  void RenameKey(std::u16string_view ASection, std::u16string_view AKeyName, std::u16string_view ANewKeyName);
  void RenameKey(std::u16string_view ASection, std::u16string_view AKeyName, std::u16string_view ANewSection,
                 std::u16string_view ANewKeyName);
  void RenameSection(std::u16string_view ASection, std::u16string_view ANewName);

  // ---- Properties ----
  bool AutoSave() const noexcept { return FAutoSave; }
  void SetAutoSave(bool AValue) noexcept { FAutoSave = AValue; }
  TEncoding* Encoding() const noexcept { return FEncoding; }
  void SetEncoding(TEncoding* AValue) noexcept { FEncoding = AValue; }
  const UnicodeString& FileName() const noexcept { return FFileName; }
  // Exact: on Linux a name differing in case is another file.
  void SetFileName(const UnicodeString& AValue);
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool AValue) noexcept { FModified = AValue; }
  int32_t SectionCount() const noexcept { return FSections.Count(); }
  const UnicodeString& Sections(int32_t AIndex) const { return FSections[AIndex]->Name(); }
  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent& AValue) { FOnChanged = AValue; }

 private:
  class TUpdateLock;
  TZRLIniFileSection* FindSection(std::u16string_view AName, bool ACanCreate);
  TZRLIniFileSection* GetSection(std::u16string_view AName) { return FindSection(AName, false); }
  // The encoding the text is saved in: AEncoding, or UTF-16LE when AEncoding cannot hold it.
  TBytes Image(TEncoding* AEncoding, TEncoding*& AUsed) const;

  bool FAutoSave = false;
  int32_t FChangeLockCount = 0;
  TEncoding* FEncoding;
  UnicodeString FFileName;
  TZRLIniFileSection* FPrevSection = nullptr;
  TNotifyEvent FOnChanged;
  bool FModified = false;
  TZRLObjectList<TZRLIniFileSection> FSections{true};
};
