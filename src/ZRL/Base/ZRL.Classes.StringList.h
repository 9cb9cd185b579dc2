#pragma once
// The library's list of strings: lines of text files, file lists, command-line values, named
// values. Each item carries a string, an object reference (not owned) and a counted interface
// reference. Items read as name=value pairs; the list converts to and from delimited text and
// loads and saves text with an encoding.
//
// Invalid indexes are answered quietly: getters give empty values, setters do nothing. There is no
// sorted mode, no duplicate check and no change event; BeginUpdate and EndUpdate do nothing here,
// but every operation of several steps brackets itself with them so that a descendant can collect
// its changes.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

struct TZRLStringListItem {
  IRef<IInterface> FInterface;
  TObject* FObject = nullptr;
  UnicodeString FString;
};

// < 0, 0 or > 0, as for a sort.
using TZRLStringListCompareProc =
    std::function<int32_t(const TZRLStringListItem& Item1, const TZRLStringListItem& Item2)>;

class TZRLStringList : public TZRLUnknownPersistent, public virtual IStringReceiver, public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLStringList, TZRLUnknownPersistent)

 public:
  TZRLStringList() = default;
  // With ASplitText the text's lines become the items; otherwise AText is the only item.
  TZRLStringList(const UnicodeString& AText, bool ASplitText);

  // Clears through the virtual Clear, so descendants see their items go.
  void BeforeDestruction() override;

  // Copies the items of another string list; any other source is ignored.
  void Assign(TPersistent* ASource) override;
  // A new list with this one's items.
  TOwned<TZRLStringList> Clone() const;
  // Adds every item of ASource at the end (ASource may be this list).
  void Append(const TZRLStringList* ASource);

  // ---- Adding and removing ----
  // S is taken: a string handed over as a temporary is moved into the list, not copied.
  int32_t Add(UnicodeString S, TObject* AObject = nullptr, const IRef<IInterface>& AInterface = nullptr);
  // The integer is kept in the object slot.
  int32_t Add(const UnicodeString& S, intptr_t AObject);
  void AddEx(const UnicodeString& S) { Add(S); }
  // Nothing when Index is outside 0 .. Count.
  virtual void Insert(int32_t Index, UnicodeString S, TObject* AObject = nullptr,
                      const IRef<IInterface>& AInterface = nullptr);
  bool Delete(int32_t AIndex) { return DeleteRange(AIndex, 1); }
  bool DeleteAll() { return DeleteRange(0, FCount); }
  // False, and nothing done, unless AIndex is valid, ACount > 0 and the range ends within the list.
  bool DeleteRange(int32_t AIndex, int32_t ACount);
  // Each deletes the first match; its index, or -1.
  int32_t Remove(const UnicodeString& S);
  int32_t Remove(TObject* AObject);
  int32_t Remove(uintptr_t AObject);
  virtual void Clear();
  // Deletes the items with empty strings; answers how many.
  int32_t Pack();
  // Keeps the first of the items whose strings IndexOf finds equal; answers how many went.
  int32_t RemoveDuplicates();
  void TrimLines();
  // Nothing when either index is invalid or both are the same.
  void Exchange(int32_t Index1, int32_t Index2);
  // Room for ACount more items.
  void EnsureCapacity(int32_t ACount);

  // ---- Reading ----
  UnicodeString GetString(int32_t AIndex) const;
  TObject* GetObject(int32_t AIndex) const;
  IRef<IInterface> GetInterface(int32_t AIndex) const;
  virtual void SetString(int32_t AIndex, const UnicodeString& AValue);
  void SetObject(int32_t AIndex, TObject* AObject);
  void SetInterface(int32_t AIndex, const IRef<IInterface>& AInterface);
  UnicodeString First() const { return GetString(0); }
  UnicodeString Last() const { return GetString(FCount - 1); }
  bool IsValid(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < FCount; }

  // The first item whose string equals S in the locale's order (ignoring case with IgnoryCase); -1.
  virtual int32_t IndexOf(const UnicodeString& S) const;
  int32_t IndexOfObject(const TObject* AObject) const;
  // The last item whose string starts with AName and the delimiter, so a later pair wins; -1.
  int32_t IndexOfName(std::u16string_view AName) const;
  // The text before the first delimiter; empty when there is none.
  UnicodeString GetName(int32_t AIndex) const;
  // The text after the first delimiter; the whole string when there is none.
  UnicodeString GetValue(int32_t AIndex) const;
  UnicodeString GetValueFromName(std::u16string_view S) const;
  // Replaces the pair IndexOfName finds, or adds one.
  void SetValueFromName(const UnicodeString& AName, const UnicodeString& AValue);

  // ---- Text ----
  // The strings joined by ADelimiter, with one more after the last string when asked.
  UnicodeString GetDelimitedText(std::u16string_view ADelimiter, bool AAddTrailingDelimiter) const;
  // Splits at every ADelimiter, empty parts included; one trailing ADelimiter is ignored.
  void SetDelimitedText(std::u16string_view AText, Char ADelimiter);
  // Every line followed by CR LF, the last one too.
  UnicodeString Text() const { return GetDelimitedText(u"\r\n", true); }
  // Lines end at CR, LF, CR LF, U+2028 and U+2028 CR LF; a final break gives no empty line.
  virtual void SetText(std::u16string_view Value);

  // ---- Files and streams ----
  // The text from the stream's position to its end, in the encoding its byte order mark names,
  // else in AEncoding (the system's 8-bit code page when nil); see zrStreamReadText. An empty
  // stream clears the list.
  virtual void LoadFromStream(TStream* AStream, TEncoding* AEncoding);
  // The file routines answer False for every failure (a file that cannot be opened, is no regular
  // file, changes while it is read or cannot be saved), with the list or the file unchanged, and
  // keep the error's message, which names the file and the cause, in FileError (empty after a
  // success). SaveToFile goes through SaveFileSafely: the old file stays as it was until the new
  // one is complete.
  bool LoadFromFile(const UnicodeString& AFileName, TEncoding* AEncoding);
  // Raises EResNotFound when the module has no such resource.
  void LoadFromResource(HINST AInstance, const UnicodeString& AName, const Char* AType);
  // AEncoding's byte order mark, then Text in it; UTF-16LE when nil.
  virtual void SaveToStream(TStream* AStream, TEncoding* AEncoding);
  bool SaveToFile(std::u16string_view AFile, TEncoding* AEncoding);
  const UnicodeString& FileError() const noexcept { return FFileError; }

  // ---- Sorting ----
  // By the strings in the locale's order, case-sensitively.
  void Sort();
  // Not stable: items that compare equal may change their order. Large lists are sorted on the
  // work pool when UseThreading asks for it.
  void Sort(const TZRLStringListCompareProc& ACompareProc, bool UseThreading);
  // Natural order ignoring case: "item2" before "item10".
  void SortLogical();

  // ---- Update lock ----
  void BeginUpdate() override {}
  void EndUpdate() override {}

  // ---- Properties ----
  int32_t Capacity() const noexcept { return FCapacity; }
  // Never below Count.
  void SetCapacity(int32_t AValue);
  int32_t Count() const noexcept { return FCount; }
  void* Data() const noexcept { return FData; }
  void SetData(void* AValue) noexcept { FData = AValue; }
  Char Delimiter() const noexcept { return FDelimiter; }
  void SetDelimiter(Char AValue) noexcept { FDelimiter = AValue; }
  bool IgnoryCase() const noexcept { return FIgnoryCase; }
  void SetIgnoryCase(bool AValue) noexcept { FIgnoryCase = AValue; }

  // IStringReceiver: each text becomes a new item.
  void Receive(const UnicodeString& S) override { Add(S); }

 private:
  int32_t FCapacity = 0;
  int32_t FCount = 0;
  void* FData = nullptr;
  Char FDelimiter = u'=';
  bool FIgnoryCase = true;
  UnicodeString FFileError;
  // Its size is Count and its capacity at least Capacity, so inserting never reallocates behind
  // the growth rule.
  std::vector<TZRLStringListItem> FList;

  friend class TZRLMultithreadedStringListSorter;
};
