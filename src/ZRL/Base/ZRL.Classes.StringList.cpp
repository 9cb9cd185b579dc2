/*
 * Keeps an ordered list of strings, each with an object pointer and an interface reference, and
 * turns it into text and back. Every added item passes through Insert, and every deletion through
 * DeleteRange; both adjust FCount together with FList, so the two stay equal. Text enters through
 * SetText, which the stream, file and resource loaders share, and leaves through GetDelimitedText.
 * Operations that change several items run inside Locked, and such calls nest: a descendant that
 * collects changes has to count BeginUpdate and EndUpdate. Sorting hands the items, or small key
 * records standing for them, to the library's sorters.
 */
#include "ZRL/Base/ZRL.Classes.StringList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <iterator>
#include <type_traits>
#include <utility>

#include "Platform/Classes/List.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.Collections.Base.h"
#include "ZRL/Base/ZRL.Threading.Sorting.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TZRLStringList, IStringReceiver, IZRLUpdateLock)

namespace {
constexpr Char LineSeparator = u'\u2028';

// Runs AWork inside the list's update lock; the lock is closed once, also when AWork raises.
template <class TWork>
auto Locked(TZRLStringList& AList, TWork&& AWork) {
  const auto update = UpdateGuard(AList);
  return AWork();
}
}  // namespace

// Virtual calls made here reach this class's own versions, because a descendant's part does not
// exist yet. SetCapacity(1) gives the single item a block of exactly its size instead of what the
// growth rule would pick.
TZRLStringList::TZRLStringList(const UnicodeString& AText, bool ASplitText) {
  if (ASplitText) {
    SetText(AText);
  } else {
    SetCapacity(1);
    Add(AText);
  }
}

void TZRLStringList::BeforeDestruction() {
  TZRLUnknownPersistent::BeforeDestruction();
  Clear();
}

// ---- Copying ----

void TZRLStringList::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLStringList>(ASource);
  // Clearing first would empty the source when it is this list.
  if (!source || source == this) return;
  // The outer lock spans the locks that Clear and Append open themselves, so a descendant can
  // treat the replacement as one change.
  Locked(*this, [&] {
    Clear();
    Append(source);
  });
}

// Only the items are copied. The clone starts with the default delimiter and case setting and
// without this list's Data or FileError. Objects are shared as bare pointers.
TOwned<TZRLStringList> TZRLStringList::Clone() const {
  auto clone = MakeOwned<TZRLStringList>();
  clone->Append(this);
  return clone;
}

void TZRLStringList::Append(const TZRLStringList* ASource) {
  Locked(*this, [&] {
    // Counted once: ASource may be this list, growing as it is read. The room reserved here keeps
    // its items in place while they are copied.
    const int32_t count = ASource->FCount;
    EnsureCapacity(count);
    for (int32_t i = 0; i < count; ++i) {
      const TZRLStringListItem& item = ASource->FList[static_cast<size_t>(i)];
      Add(item.FString, item.FObject, item.FInterface);
    }
  });
}

// ---- Adding and removing ----

int32_t TZRLStringList::Add(UnicodeString S, TObject* AObject, const IRef<IInterface>& AInterface) {
  // Taken before Insert, which raises FCount: in a list of three items the new one gets index 3.
  const int32_t index = FCount;
  Insert(index, std::move(S), AObject, AInterface);
  return index;
}

// The number is stored as a pointer value and is never dereferenced here. GetObject returns it in
// that form, and Remove(uintptr_t) finds it by comparing the same slot.
int32_t TZRLStringList::Add(const UnicodeString& S, intptr_t AObject) {
  return Add(S, reinterpret_cast<TObject*>(AObject));
}

void TZRLStringList::Insert(int32_t Index, UnicodeString S, TObject* AObject, const IRef<IInterface>& AInterface) {
  if (Index < 0 || Index > FCount) return;
  Locked(*this, [&] {
    // Built before anything moves: AInterface may refer to a field of an item in this very list,
    // and both SetCapacity and the insertion move items about.
    TZRLStringListItem item{AInterface, AObject, std::move(S)};
    // Growing here keeps FCapacity in step with the block, so the vector's insert finds room and
    // never reallocates by itself.
    if (FCount == FCapacity) SetCapacity(GrowListCapacity(FCapacity));
    FList.insert(FList.begin() + Index, std::move(item));
    ++FCount;
  });
}

bool TZRLStringList::DeleteRange(int32_t AIndex, int32_t ACount) {
  // The sum is taken in 64 bits, as AIndex 5 with ACount 2147483647 would overflow 32. On an empty
  // list index 0 is already invalid, so DeleteAll answers False there without opening the lock.
  if (!IsValid(AIndex) || ACount <= 0 || int64_t{AIndex} + ACount > FCount) return false;
  Locked(*this, [&] {
    FList.erase(FList.begin() + AIndex, FList.begin() + AIndex + ACount);
    FCount -= ACount;
  });
  return true;
}

int32_t TZRLStringList::Remove(const UnicodeString& S) {
  const int32_t index = IndexOf(S);
  if (index >= 0) Delete(index);
  return index;
}

// A null AObject matches as well: it deletes the first item whose object slot is empty.
int32_t TZRLStringList::Remove(TObject* AObject) {
  const int32_t index = IndexOfObject(AObject);
  if (index >= 0) Delete(index);
  return index;
}

int32_t TZRLStringList::Remove(uintptr_t AObject) { return Remove(reinterpret_cast<TObject*>(AObject)); }

// The items must go first, since SetCapacity never drops below FCount; with the count at 0 it can
// then release the whole block.
void TZRLStringList::Clear() {
  Locked(*this, [&] {
    DeleteAll();
    SetCapacity(0);
  });
}

int32_t TZRLStringList::Pack() {
  return Locked(*this, [&] {
    int32_t deleted = 0;
    // Runs backwards, so a deletion shifts only items that were already checked and the indexes
    // still to come stay right.
    for (int32_t i = FCount - 1; i >= 0; --i) {
      if (FList[static_cast<size_t>(i)].FString.empty()) {
        Delete(i);
        ++deleted;
      }
    }
    return deleted;
  });
}

// An item goes when IndexOf finds an equal string before it, so IgnoryCase decides what counts as
// equal. With "a", "B", "b" and case ignored, item 2 is found at 1 and deleted, item 1 is found at
// itself and stays, and the answer is 1. Each item costs a scan from the start, so the time grows
// with the square of the count.
int32_t TZRLStringList::RemoveDuplicates() {
  return Locked(*this, [&] {
    int32_t deleted = 0;
    for (int32_t i = FCount - 1; i > 0; --i) {
      if (IndexOf(FList[static_cast<size_t>(i)].FString) < i) {
        Delete(i);
        ++deleted;
      }
    }
    return deleted;
  });
}

// Strings that become empty stay in the list; Pack removes them. The fields are written directly,
// so a descendant's SetString is not called.
void TZRLStringList::TrimLines() {
  Locked(*this, [&] {
    for (TZRLStringListItem& item : FList) item.FString = zrTrim(item.FString);
  });
}

void TZRLStringList::Exchange(int32_t Index1, int32_t Index2) {
  if (!IsValid(Index1) || !IsValid(Index2) || Index1 == Index2) return;
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TZRLStringList::EnsureCapacity(int32_t ACount) { ZRLCollectionsDetail::EnsureCapacity(*this, ACount); }

void TZRLStringList::SetCapacity(int32_t AValue) {
  const int32_t capacity = std::max(FCount, AValue);
  if (capacity == FCapacity) return;
  // A block of exactly that size; the items move into it as values.
  std::vector<TZRLStringListItem> block;
  // The new block is reserved before any item moves, so a failure raised here leaves the list and
  // FCapacity as they were.
  ZRLCollectionsDetail::ReserveOrRaise(block, static_cast<size_t>(capacity));
  block.insert(block.end(), std::make_move_iterator(FList.begin()), std::make_move_iterator(FList.end()));
  FList.swap(block);
  FCapacity = capacity;
}

// ---- Reading ----

UnicodeString TZRLStringList::GetString(int32_t AIndex) const {
  return IsValid(AIndex) ? FList[static_cast<size_t>(AIndex)].FString : UnicodeString();
}

TObject* TZRLStringList::GetObject(int32_t AIndex) const {
  return IsValid(AIndex) ? FList[static_cast<size_t>(AIndex)].FObject : nullptr;
}

IRef<IInterface> TZRLStringList::GetInterface(int32_t AIndex) const {
  return IsValid(AIndex) ? FList[static_cast<size_t>(AIndex)].FInterface : nullptr;
}

void TZRLStringList::SetString(int32_t AIndex, const UnicodeString& AValue) {
  if (IsValid(AIndex)) FList[static_cast<size_t>(AIndex)].FString = AValue;
}

void TZRLStringList::SetObject(int32_t AIndex, TObject* AObject) {
  if (IsValid(AIndex)) FList[static_cast<size_t>(AIndex)].FObject = AObject;
}

void TZRLStringList::SetInterface(int32_t AIndex, const IRef<IInterface>& AInterface) {
  if (IsValid(AIndex)) FList[static_cast<size_t>(AIndex)].FInterface = AInterface;
}

int32_t TZRLStringList::IndexOf(const UnicodeString& S) const {
  for (int32_t i = 0; i < FCount; ++i) {
    if (zrCompareStrings(FList[static_cast<size_t>(i)].FString, S, FIgnoryCase) == 0) return i;
  }
  return -1;
}

int32_t TZRLStringList::IndexOfObject(const TObject* AObject) const {
  for (int32_t i = 0; i < FCount; ++i) {
    if (FList[static_cast<size_t>(i)].FObject == AObject) return i;
  }
  return -1;
}

int32_t TZRLStringList::IndexOfName(std::u16string_view AName) const {
  for (int32_t i = FCount - 1; i >= 0; --i) {
    const UnicodeString& S = FList[static_cast<size_t>(i)].FString;
    // The length test comes first because it makes S[AName.size()] a valid index. For "Path=x",
    // the name "Path" finds the delimiter at index 4, while "Pat" finds "h" at index 3 and is
    // rejected before the text is compared.
    if (S.size() > AName.size() && S[AName.size()] == FDelimiter && zrBeginsWith(S, AName, FIgnoryCase)) return i;
  }
  return -1;
}

// Only the first delimiter counts: "a=b=c" has the name "a" and the value "b=c". An invalid index
// reads as an empty string and so gives an empty name.
UnicodeString TZRLStringList::GetName(int32_t AIndex) const {
  const UnicodeString S = GetString(AIndex);
  const size_t delimiter = S.find(FDelimiter);
  return delimiter == UnicodeString::npos ? UnicodeString() : S.substr(0, delimiter);
}

UnicodeString TZRLStringList::GetValue(int32_t AIndex) const {
  const UnicodeString S = GetString(AIndex);
  const size_t delimiter = S.find(FDelimiter);
  return delimiter == UnicodeString::npos ? S : S.substr(delimiter + 1);
}

// An unknown name gives index -1, which GetValue answers with an empty string, so it can't be told
// from a pair whose value is empty.
UnicodeString TZRLStringList::GetValueFromName(std::u16string_view S) const { return GetValue(IndexOfName(S)); }

// An existing pair keeps its position, object and interface, but its name takes the spelling of
// AName. When several pairs share the name, only the last one changes, the same one that
// GetValueFromName reads.
void TZRLStringList::SetValueFromName(const UnicodeString& AName, const UnicodeString& AValue) {
  UnicodeString pair = AName + FDelimiter + AValue;
  const int32_t index = IndexOfName(AName);
  if (index >= 0) {
    SetString(index, pair);
  } else {
    Add(pair);
  }
}

// ---- Text ----

UnicodeString TZRLStringList::GetDelimitedText(std::u16string_view ADelimiter, bool AAddTrailingDelimiter) const {
  if (FCount == 0) return {};
  // Also the bound for the loop below, which adds a delimiter after item i while i is less than
  // this. Three one-character strings joined by CR LF take 3 + 2 * 2 = 7 characters, or 9 with the
  // trailing delimiter.
  const int64_t delimiters = AAddTrailingDelimiter ? FCount : FCount - 1;
  uint64_t length = static_cast<uint64_t>(delimiters) * ADelimiter.size();
  for (const TZRLStringListItem& item : FList) length += item.FString.size();
  if (length > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();

  UnicodeString result;
  result.reserve(static_cast<size_t>(length));
  for (int32_t i = 0; i < FCount; ++i) {
    result += FList[static_cast<size_t>(i)].FString;
    if (i < delimiters) result += ADelimiter;
  }
  return result;
}

// AText is only a view and is read after Clear, so it must not point into a string held by this
// list. With ";" as the delimiter, "a;;b;" loses its last character and gives "a", an empty string
// and "b".
void TZRLStringList::SetDelimitedText(std::u16string_view AText, Char ADelimiter) {
  Locked(*this, [&] {
    Clear();
    if (AText.empty()) return;
    if (AText.back() == ADelimiter) AText.remove_suffix(1);
    zrExplodeString(AText, std::u16string_view(&ADelimiter, 1), [this](const Char* AStart, const Char* AFinish) {
      Add(UnicodeString(AStart, AFinish));
      return true;
    });
  });
}

// Value must not point into this list's strings either, as Clear runs first. "a\r\n\r\nb" gives
// "a", an empty line and "b". The order within a break matters: "a\n\rb" holds two breaks, LF and
// then CR, and gives the same three lines.
void TZRLStringList::SetText(std::u16string_view Value) {
  Locked(*this, [&] {
    Clear();
    const size_t length = Value.size();
    size_t lineStart = 0;
    size_t i = 0;
    while (i < length) {
      const Char C = Value[i];
      if (C != u'\r' && C != u'\n' && C != LineSeparator) {
        ++i;
        continue;
      }
      Add(UnicodeString(Value.substr(lineStart, i - lineStart)));
      // One break: U+2028, CR, LF, in that order, each at most once.
      if (Value[i] == LineSeparator) ++i;
      // The step before may have moved i to the end of the text, so the bound is tested again
      // before each read.
      if (i < length && Value[i] == u'\r') ++i;
      if (i < length && Value[i] == u'\n') ++i;
      lineStart = i;
    }
    // After a final break lineStart equals length and nothing is added, which is why the trailing
    // CR LF written by Text does not come back as an extra item.
    if (lineStart < length) Add(UnicodeString(Value.substr(lineStart)));
  });
}

// ---- Files and streams ----

void TZRLStringList::SaveToStream(TStream* AStream, TEncoding* AEncoding) {
  // One encoding serves both the byte order mark and the text, so the mark always names what
  // follows. An empty list writes the mark alone.
  TEncoding* encoding = AEncoding ? AEncoding : TEncoding::Unicode();
  zrStreamWriteBytes(AStream, encoding->GetPreamble());
  zrStreamWriteText(AStream, Text(), encoding);
}

void TZRLStringList::LoadFromStream(TStream* AStream, TEncoding* AEncoding) {
  TEncoding* found = nullptr;
  SetText(zrStreamReadText(AStream, AEncoding, found));
}

bool TZRLStringList::LoadFromFile(const UnicodeString& AFileName, TEncoding* AEncoding) {
  TOwned<TZRLBufferedFileStream> stream;
  if (!zrStreamTryOpenForRead(AFileName, stream, FFileError)) return false;
  // LoadFromStream reads the whole text before the items change, so a failing read keeps them.
  try {
    // A virtual call, so a descendant that overrides LoadFromStream has its own format used for
    // files too.
    LoadFromStream(stream.get(), AEncoding);
  } catch (const std::exception&) {
    FFileError = ExceptionMessage(std::current_exception());
    return false;
  }
  return true;
}

// Unlike the file routines, this one lets exceptions through to the caller and leaves FileError
// alone.
void TZRLStringList::LoadFromResource(HINST AInstance, const UnicodeString& AName, const Char* AType) {
  TResourceStream stream(AInstance, AName, AType);
  LoadFromStream(&stream, nullptr);
}

bool TZRLStringList::SaveToFile(std::u16string_view AFile, TEncoding* AEncoding) {
  return zrStreamTryReplaceFile(
      AFile, [&](TStream* AStream) { SaveToStream(AStream, AEncoding); }, FFileError);
}

// ---- Sorting ----

void TZRLStringList::Sort() {
  // The comparison is case-sensitive whatever IgnoryCase says; that setting affects the searches
  // only.
  Sort([](const TZRLStringListItem& Item1,
          const TZRLStringListItem& Item2) { return zrCompareStrings(Item1.FString, Item2.FString, false); },
       true);
}

void TZRLStringList::Sort(const TZRLStringListCompareProc& ACompareProc, bool UseThreading) {
  TZRLMultithreadedStringListSorter::Sort(this, ACompareProc, UseThreading);
}

void TZRLStringList::SortLogical() {
  // Every character's place in the order is found once, not at each of the many compares.
  TZRLLogicalOrder order(true);
  for (const TZRLStringListItem& item : FList) order.Add(item.FString);
  order.Prepare();
  const bool threading = FCount > 1000;
  // Without keys the strings are compared directly through the order object, which the comparison
  // captures by reference and which outlives the sort.
  if (!order.HasKeys() || FCount < 2) {
    Sort([&order](const TZRLStringListItem& Item1,
                  const TZRLStringListItem& Item2) { return order.Compare(Item1.FString, Item2.FString); },
         threading);
    return;
  }
  // Each item's key is built once; the sort then moves small records compared with memcmp, and
  // the items move once at the end.
  struct TKeyed {
    // An offset rather than a pointer, because keys may reallocate while later keys are appended.
    size_t Offset;
    uint32_t Length;
    int32_t Index;
  };
  std::vector<uint8_t> keys;
  size_t units = 0;
  for (const TZRLStringListItem& item : FList) units += item.FString.size();
  // Two bytes per character and 64 spare is only an estimate; the vector grows if the keys need
  // more.
  keys.reserve(units * 2 + 64);
  std::vector<TKeyed> keyed(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const size_t offset = keys.size();
    order.AppendKey(FList[static_cast<size_t>(i)].FString, keys);
    keyed[static_cast<size_t>(i)] = {offset, static_cast<uint32_t>(keys.size() - offset), i};
  }
  std::vector<void*> records(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) records[i] = &keyed[i];
  // Taken once all keys are in place; appending to keys after this could leave the pointer
  // dangling.
  const uint8_t* const base = keys.data();
  TZRLMultithreadedListSorter::Sort(
      records.data(), FCount,
      [base](void* const& A, void* const& B) {
        const auto* a = static_cast<const TKeyed*>(A);
        const auto* b = static_cast<const TKeyed*>(B);
        // Only the shared length is compared, and on a tie the shorter key comes first: 01 02
        // against 01 02 03 is equal over two bytes, then 2 < 3 gives -1.
        const int result = std::memcmp(base + a->Offset, base + b->Offset, std::min(a->Length, b->Length));
        if (result != 0) return result < 0 ? -1 : 1;
        return a->Length < b->Length ? -1 : a->Length > b->Length ? 1 : 0;
      },
      threading);
  std::vector<TZRLStringListItem> sorted;
  // Reserves the old capacity, not just the count: this block becomes FList, which must keep at
  // least FCapacity so that Insert can rely on it.
  sorted.reserve(FList.capacity());
  for (void* record : records)
    sorted.push_back(std::move(FList[static_cast<size_t>(static_cast<TKeyed*>(record)->Index)]));
  FList.swap(sorted);
}
