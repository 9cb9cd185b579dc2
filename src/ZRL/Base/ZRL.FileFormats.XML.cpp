#include "ZRL/Base/ZRL.FileFormats.XML.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <new>
#include <span>
#include <cstring>

#include "Platform/System/Encoding.h"
#include "Platform/System/Generics.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.Collections.Base.h"
#include "ZRL/Base/ZRL.FileFormats.BinaryXML.h"
#include "ZRL/Base/ZRL.FileFormats.XML.Store.h"
#include "ZRL/Base/ZRL.Utils.Stream.h"

ZRL_IMPLEMENT_CLASS(TZRLXMLAttribute)
ZRL_IMPLEMENT_CLASS(TZRLXMLAttributes)
ZRL_IMPLEMENT_CLASS(TZRLXMLNode)
ZRL_IMPLEMENT_CLASS(TZRLXMLDocument)
ZRL_IMPLEMENT_CLASS(TZRLXMLBuilder)
ZRL_IMPLEMENT_CLASS(TZRLTextXMLBuilder)
ZRL_IMPLEMENT_CLASS(TZRLTextXMLParser)

namespace {

// The entity map: character to name. Fixed, so it needs no start-up work.
struct TEntity {
  Char Character;
  std::u16string_view Name;
};
constexpr TEntity Entities[] = {{u'&', u"amp"}, {u'>', u"gt"}, {u'<', u"lt"}, {u'"', u"quot"}, {u'\'', u"apos"}};

const TEntity* EntityOf(Char C) noexcept {
  for (const TEntity& entity : Entities)
    if (entity.Character == C) return &entity;
  return nullptr;
}

const TEntity* EntityNamed(std::u16string_view AName) noexcept {
  for (const TEntity& entity : Entities)
    if (entity.Name == AName) return &entity;
  return nullptr;
}

bool IsReferenceChar(Char C) noexcept {
  return C == u'#' || (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

// The length of "&...;" starting at S[AIndex] (an "&"), or 0 when it begins no reference.
size_t ReferenceLength(std::u16string_view S, size_t AIndex) noexcept {
  const Char* p = S.data() + AIndex + 1;
  int32_t left = static_cast<int32_t>(S.size() - AIndex - 1);
  const Char* start = p;
  if (!TZRLXMLHelper::IsHTMLCode(p, left)) return 0;
  return static_cast<size_t>(p - start) + 2;
}

bool SameAsciiText(std::u16string_view A, std::u16string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    Char a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<Char>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<Char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

bool IsAsciiDigit(Char C) noexcept { return C >= u'0' && C <= u'9'; }

// The code of a character reference from the text after "&#": "x" and hexadecimal digits, or what
// the platform's integer parser reads; 0 when it is no number or more than a 32-bit integer holds.
uint32_t ReferenceCode(std::u16string_view ADigits) noexcept {
  if (ADigits.empty() || (ADigits[0] != u'x' && ADigits[0] != u'X'))
    return static_cast<uint32_t>(StrToIntDef(ADigits, 0));
  if (ADigits.size() == 1) return 0;
  uint32_t code = 0;
  for (const Char c : ADigits.substr(1)) {
    uint32_t digit;
    if (IsAsciiDigit(c))
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return 0;
    if (code > (INT32_MAX >> 4)) return 0;
    code = code << 4 | digit;
  }
  return code;
}

// XML 1.0 has no form for these, not even a reference: the C0 controls but tab, line feed and
// carriage return, U+FFFE and U+FFFF (a surrogate is checked with its partner).
bool HasNoXMLForm(Char C) noexcept {
  return (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') || C == 0xFFFE || C == 0xFFFF;
}

// AName (between "&" and ";") is a reference XML reads: one of the five entities, or a decimal or
// "x" and hexadecimal character reference to a character XML can hold.
bool IsXMLReference(std::u16string_view AName) noexcept {
  if (EntityNamed(AName)) return true;
  if (AName.size() < 2 || AName[0] != u'#') return false;
  const bool hex = AName[1] == u'x';
  const std::u16string_view digits = AName.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  for (const Char c : digits)
    if (!IsAsciiDigit(c) && !(hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))) return false;
  const uint32_t code = ReferenceCode(AName.substr(1));
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  return code > 0xFFFF || !HasNoXMLForm(static_cast<Char>(code));
}

// Characters the writer writes as references besides the entities': a carriage return, which a
// reader would take for a line end, and in attribute values line feeds and tabs, which a reader
// would take for spaces.
bool IsWrittenAsReference(Char C, bool AInAttribute) noexcept {
  return C == u'\r' || (AInAttribute && (C == u'\n' || C == u'\t'));
}

[[noreturn]] void RaiseNoXMLForm(Char C) {
  throw EZRLXMLDocument(u"XML has no form for the character U+" + IntToHex(uint32_t{C}, 4));
}

// DecodeString for a text of our own: most values hold nothing to decode and are moved, not copied.
UnicodeString Decoded(UnicodeString AText) {
  if (AText.find_first_of(u"&\\") == UnicodeString::npos) return AText;
  return TZRLXMLHelper::DecodeString(AText);
}

[[noreturn]] void RaiseInvalidDate(std::u16string_view AText) {
  throw EConvertError(u"'" + UnicodeString(AText) + u"' is not a valid date and time");
}

// Digits at AIndex as one field of a date; a number too large for any field raises.
uint16_t ReadDateNumber(std::u16string_view AText, size_t& AIndex) {
  uint32_t value = 0;
  while (AIndex < AText.size() && IsAsciiDigit(AText[AIndex])) {
    value = value * 10 + (AText[AIndex] - u'0');
    if (value > 0xFFFF) RaiseInvalidDate(AText);
    ++AIndex;
  }
  return static_cast<uint16_t>(value);
}

// The fraction's digits at AIndex as milliseconds, rounded half to even.
int64_t ReadFraction(std::u16string_view AText, size_t& AIndex) {
  unsigned __int128 numerator = 0;
  unsigned __int128 denominator = 1;
  bool more = false;  // non-zero digits beyond what is kept exactly
  int32_t digits = 0;
  for (; AIndex < AText.size() && IsAsciiDigit(AText[AIndex]); ++AIndex) {
    if (digits < 30) {
      numerator = numerator * 10 + static_cast<unsigned>(AText[AIndex] - u'0');
      denominator *= 10;
      ++digits;
    } else if (AText[AIndex] != u'0') {
      more = true;
    }
  }
  const unsigned __int128 scaled = numerator * 1000;
  int64_t result = static_cast<int64_t>(scaled / denominator);
  const unsigned __int128 twice = (scaled % denominator) * 2;
  if (twice > denominator || (twice == denominator && (more || (result & 1) != 0))) ++result;
  return result;
}

UnicodeString ToUnicode(std::string_view ABytes, TEncoding* AEncoding) {
  return AEncoding->GetString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size()));
}

void AppendUTF8(std::string& AOutput, std::u16string_view AText) {
  size_t i = 0;
  while (i < AText.size() && AText[i] < 0x80) ++i;
  if (i == AText.size()) {
    const size_t start = AOutput.size();
    AOutput.resize(start + AText.size());
    for (size_t k = 0; k < AText.size(); ++k) AOutput[start + k] = static_cast<char>(AText[k]);
    return;
  }
  AOutput += UTF8Encode(AText);
}

}  // namespace

EZRLXMLUnexpectedToken::EZRLXMLUnexpectedToken(Char AToken, std::u16string_view AStringForParsing)
    : EZRLXMLDocument(u"Unexpected token was found (\"" + (AToken == 0 ? UnicodeString(u"#0") : UnicodeString(1, AToken)) +
                      u"\" in \"" + UnicodeString(AStringForParsing) + u"\")") {}

// ---- The store ----

namespace {

// Nodes and attributes carry one word before them: 0 on the heap, else their store, with the low
// bit set while they hold a reference to it of their own.
static_assert(alignof(TZRLXMLNode) <= sizeof(uintptr_t) && alignof(TZRLXMLAttribute) <= sizeof(uintptr_t));

using ZRLXMLDetail::CopyUnits;
using ZRLXMLDetail::NewInStore;

uintptr_t& HeaderOf(const void* AObject) noexcept {
  return *(reinterpret_cast<uintptr_t*>(const_cast<void*>(AObject)) - 1);
}

void* NewOnHeap(size_t ASize) {
  auto* header = static_cast<uintptr_t*>(::operator new(sizeof(uintptr_t) + ASize));
  *header = 0;
  return header + 1;
}

void Delete(void* AObject) noexcept {
  if (!AObject) return;
  const uintptr_t header = HeaderOf(AObject);
  if (header == 0)
    ::operator delete(&HeaderOf(AObject));
  else if (header & 1)
    reinterpret_cast<TZRLXMLStore*>(header & ~uintptr_t{1})->Release();
  // Otherwise its memory goes with the store.
}

// An object of a store leaves the tree that kept the store alive for it.
void HoldStore(const void* AObject) noexcept {
  uintptr_t& header = HeaderOf(AObject);
  if (header == 0 || (header & 1)) return;
  reinterpret_cast<TZRLXMLStore*>(header)->AddRef();
  header |= 1;
}

// In a store and kept alive by its tree: freeing it only runs its destructor.
bool HeldByTree(const void* AObject) noexcept {
  const uintptr_t header = HeaderOf(AObject);
  return header != 0 && (header & 1) == 0;
}

}  // namespace

// ---- ZRLXMLDetail ----

namespace ZRLXMLDetail {

void TText::Release() noexcept {
  if (FOwned) delete[] FData;
  FData = nullptr;
  FLength = 0;
  FOwned = false;
}

void TText::Assign(std::u16string_view AValue) {
  if (AValue.size() > UINT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  Char* copy = nullptr;
  if (!AValue.empty()) {
    copy = new Char[AValue.size()];
    std::memcpy(copy, AValue.data(), AValue.size() * sizeof(Char));
  }
  Release();  // only now: AValue may be this very text
  FData = copy;
  FLength = static_cast<uint32_t>(AValue.size());
  FOwned = copy != nullptr;
}

void TText::Refer(const Char* AData, size_t ALength) {
  if (ALength > UINT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  Release();
  FData = ALength > 0 ? AData : nullptr;
  FLength = static_cast<uint32_t>(ALength);
}

void TPointers::Grow(int32_t ACount, TZRLXMLStore* AStore) {
  const int64_t needed = int64_t{FCount} + ACount;
  const int64_t capacity = std::max<int64_t>(needed, int64_t{FCapacity} * 2);
  if (capacity > INT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  const size_t bytes = static_cast<size_t>(capacity) * sizeof(void*);
  auto* data = static_cast<void**>(AStore ? AStore->Allocate(bytes) : ::operator new(bytes));
  if (FCount > 0) std::memcpy(data, FData, static_cast<size_t>(FCount) * sizeof(void*));
  if (FHeap) ::operator delete(FData);
  FData = data;
  FCapacity = static_cast<int32_t>(capacity);
  FHeap = AStore == nullptr;
}

int32_t TPointers::IndexOf(const void* AItem) const noexcept {
  for (int32_t i = 0; i < FCount; ++i)
    if (FData[i] == AItem) return i;
  return -1;
}

void TPointers::Delete(int32_t AIndex) noexcept {
  std::memmove(FData + AIndex, FData + AIndex + 1, static_cast<size_t>(FCount - AIndex - 1) * sizeof(void*));
  --FCount;
}

void TPointers::Move(int32_t AFrom, int32_t ATo) noexcept {
  if (AFrom < ATo)
    std::rotate(FData + AFrom, FData + AFrom + 1, FData + ATo + 1);
  else
    std::rotate(FData + ATo, FData + AFrom, FData + AFrom + 1);
}

void TPointers::Reset() noexcept {
  if (FHeap) ::operator delete(FData);
  FData = nullptr;
  FCount = 0;
  FCapacity = 0;
  FHeap = false;
}

}  // namespace ZRLXMLDetail

// ---- TZRLXMLAttribute ----

void* TZRLXMLAttribute::operator new(size_t ASize) { return NewOnHeap(ASize); }
void* TZRLXMLAttribute::operator new(size_t ASize, TZRLXMLStore* AStore) { return NewInStore(ASize, AStore); }
void TZRLXMLAttribute::operator delete(void* AObject) noexcept { Delete(AObject); }
void TZRLXMLAttribute::operator delete(void*, TZRLXMLStore*) noexcept {}

TZRLXMLAttribute::TZRLXMLAttribute(std::string AName, std::u16string_view AValue)
    : FName(new std::string(std::move(AName))) {
  FValue.OwnsName = true;
  try {
    FValue.Assign(AValue);
  } catch (...) {
    delete FName;
    throw;
  }
}

TZRLXMLAttribute::~TZRLXMLAttribute() {
  if (FValue.OwnsName) delete FName;
}

void TZRLXMLAttribute::Changing() noexcept {
  if (FValue.InStore && !FValue.OwnsName && !FValue.Owned())
    reinterpret_cast<TZRLXMLStore*>(HeaderOf(this) & ~uintptr_t{1})->Changed.store(true, std::memory_order_relaxed);
}

void TZRLXMLAttribute::SetValue(std::u16string_view AValue) {
  Changing();
  FValue.Assign(AValue);
}

void TZRLXMLAttribute::SetName(std::string_view AName) {
  Changing();
  if (FValue.OwnsName) {
    FName->assign(AName);
  } else {
    FName = new std::string(AName);
    FValue.OwnsName = true;
  }
}

void TZRLXMLAttribute::Assign(const TZRLXMLAttribute* ASource) {
  if (ASource == this) return;
  SetName(ASource->Name());
  SetValue(ASource->Value());
}

int32_t TZRLXMLAttribute::GetValueAsInteger(int32_t ADefaultValue) const { return StrToIntDef(Value(), ADefaultValue); }

// ---- TZRLXMLAttributes ----

TZRLXMLAttributes::~TZRLXMLAttributes() { Clear(); }

void TZRLXMLAttributes::Destroy(TZRLXMLAttribute* AAttr) noexcept {
  // The class is final and has no teardown of its own: its destructor is all there is to run.
  if (HeldByTree(AAttr))
    AAttr->~TZRLXMLAttribute();
  else
    delete AAttr;
}

void TZRLXMLAttributes::Clear() {
  // What a reader made and nobody changed holds nothing but its store's memory: when the store
  // says none of its attributes changed, they need not even be looked at; unless one of them may
  // wait to be freed later, and must leave that queue as it goes.
  const bool queued = Count() > 0 && ObjectDetail::FreesQueued();
  const bool asRead = FOnlyRead && Count() > 0 && !queued &&
                      !reinterpret_cast<TZRLXMLStore*>(HeaderOf(At(0)) & ~uintptr_t{1})->Changed.load(std::memory_order_relaxed);
  if (!asRead)
    for (TZRLXMLAttribute* attribute : *this)
      if (queued || attribute->FValue.OwnsName || attribute->FValue.Owned() || !HeldByTree(attribute)) Destroy(attribute);
  FItems.Reset();
  FOnlyRead = true;
}

void TZRLXMLAttributes::Changing() noexcept {
  if (FStore) FStore->Changed.store(true, std::memory_order_relaxed);
}

TZRLXMLAttribute* TZRLXMLAttributes::Add() { return Add(std::string_view(), std::u16string_view()); }

TZRLXMLAttribute* TZRLXMLAttributes::Add(std::string_view AName, std::u16string_view AValue) {
  Changing();
  FItems.Reserve(1, nullptr);
  FOnlyRead = false;
  TZRLXMLAttribute* attribute = MakeOwned<TZRLXMLAttribute>(std::string(AName), AValue).release();
  FItems.Add(attribute, nullptr);  // room was made: cannot raise
  return attribute;
}

void TZRLXMLAttributes::Delete(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= Count()) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
  TZRLXMLAttribute* attribute = At(AIndex);
  FItems.Delete(AIndex);
  Destroy(attribute);
}

TZRLXMLAttribute* TZRLXMLAttributes::Extract(TZRLXMLAttribute* AAttr) {
  const int32_t index = FItems.IndexOf(AAttr);
  if (index < 0) return nullptr;
  FItems.Delete(index);
  HoldStore(AAttr);
  return AAttr;
}

TZRLXMLAttribute* TZRLXMLAttributes::Add(std::string_view AName, int32_t AValue) { return Add(AName, IntToStr(AValue)); }

TZRLXMLAttribute* TZRLXMLAttributes::Find(std::string_view AName) const noexcept {
  for (TZRLXMLAttribute* attribute : *this)
    if (*attribute->FName == AName) return attribute;
  return nullptr;
}

bool TZRLXMLAttributes::Find(std::string_view AName, TZRLXMLAttribute*& AAttr) const noexcept {
  AAttr = Find(AName);
  return AAttr != nullptr;
}

UnicodeString TZRLXMLAttributes::GetValue(std::string_view AName) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return attribute ? UnicodeString(attribute->Value()) : UnicodeString();
}

bool TZRLXMLAttributes::GetValue(std::string_view AName, UnicodeString& AValue) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  if (attribute) AValue = attribute->Value();
  return attribute != nullptr;
}

UnicodeString TZRLXMLAttributes::GetValueDef(std::string_view AName, std::u16string_view ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return UnicodeString(attribute ? attribute->Value() : ADefault);
}

bool TZRLXMLAttributes::Remove(std::string_view AName) { return Remove(Find(AName)); }

bool TZRLXMLAttributes::Remove(TZRLXMLAttribute* AAttr) {
  const int32_t index = AAttr ? FItems.IndexOf(AAttr) : -1;
  if (index < 0) return false;
  Delete(index);
  return true;
}

bool TZRLXMLAttributes::Rename(std::string_view AOldName, std::string_view ANewName) {
  TZRLXMLAttribute* attribute = Find(AOldName);
  if (!attribute || Contains(ANewName)) return false;
  attribute->SetName(ANewName);
  return true;
}

void TZRLXMLAttributes::SetValue(std::string_view AName, std::u16string_view AValue) {
  if (TZRLXMLAttribute* attribute = Find(AName))
    attribute->SetValue(AValue);
  else
    Add(AName, AValue);
}

void TZRLXMLAttributes::Assign(const TZRLXMLAttributes* ASource) {
  if (ASource == this) return;
  Clear();
  Changing();
  FItems.Reserve(ASource->Count(), nullptr);
  for (const TZRLXMLAttribute* attribute : *ASource) Add(attribute->Name(), attribute->Value());
}

void TZRLXMLAttributes::MergeWith(const TZRLXMLAttributes* ASource) {
  for (const TZRLXMLAttribute* attribute : *ASource)
    if (!Contains(attribute->Name())) SetValue(attribute->Name(), attribute->Value());
}

bool TZRLXMLAttributes::Equals(const TObject* AObj) const {
  const auto* other = Cast<TZRLXMLAttributes>(AObj);
  if (!other || other->Count() != Count()) return false;
  for (const TZRLXMLAttribute* attribute : *this) {
    const TZRLXMLAttribute* match = other->Find(attribute->Name());
    if (!match || match->Value() != attribute->Value()) return false;
  }
  return true;
}

int32_t TZRLXMLAttributes::GetValueAsInteger(std::string_view AName, int32_t ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return attribute ? StrToIntDef(attribute->Value(), ADefault) : ADefault;
}

void TZRLXMLAttributes::SetValueAsInteger(std::string_view AName, int32_t AValue) { SetValue(AName, IntToStr(AValue)); }

int64_t TZRLXMLAttributes::GetValueAsInt64(std::string_view AName, int64_t ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return attribute ? StrToInt64Def(attribute->Value(), ADefault) : ADefault;
}

void TZRLXMLAttributes::SetValueAsInt64(std::string_view AName, int64_t AValue) { SetValue(AName, IntToStr(AValue)); }

bool TZRLXMLAttributes::GetValueAsBoolean(std::string_view AName, bool ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return attribute ? TZRLXMLHelper::DecodeBoolean(attribute->Value()) : ADefault;
}

void TZRLXMLAttributes::SetValueAsBoolean(std::string_view AName, bool AValue) { SetValue(AName, AValue ? u"1" : u"0"); }

TZRLBoolean TZRLXMLAttributes::GetValueAsBooleanEx(std::string_view AName) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  if (!attribute) return TZRLBoolean::Default;
  return zrToZRLBoolean(TZRLXMLHelper::DecodeBoolean(attribute->Value()));
}

void TZRLXMLAttributes::SetValueAsBooleanEx(std::string_view AName, TZRLBoolean AValue) {
  if (AValue == TZRLBoolean::Default)
    Remove(AName);
  else
    SetValueAsBoolean(AName, AValue == TZRLBoolean::True);
}

double TZRLXMLAttributes::GetValueAsDouble(std::string_view AName, double ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  return attribute ? StrToFloat(attribute->Value(), InvariantFormatSettings()) : ADefault;
}

void TZRLXMLAttributes::SetValueAsDouble(std::string_view AName, double AValue) {
  SetValue(AName, FloatToStr(AValue, InvariantFormatSettings()));
}

TDateTime TZRLXMLAttributes::GetValueAsDateTime(std::string_view AName, TDateTime ADefault) const {
  const TZRLXMLAttribute* attribute = Find(AName);
  if (!attribute) return ADefault;
  const std::u16string_view text = attribute->Value();
  size_t i = 0;
  auto at = [&](size_t AIndex) -> Char { return AIndex < text.size() ? text[AIndex] : Char(0); };
  auto expect = [&](Char ASeparator) {
    if (at(i) != ASeparator) throw EZRLXMLUnexpectedToken(at(i), text);
    ++i;
  };
  const uint16_t year = ReadDateNumber(text, i);
  expect(u'-');
  const uint16_t month = ReadDateNumber(text, i);
  expect(u'-');
  const uint16_t day = ReadDateNumber(text, i);
  uint16_t hour = 0, minute = 0, second = 0;
  int64_t milliseconds = 0;
  if (at(i) == u'T') {
    ++i;
    hour = ReadDateNumber(text, i);
    expect(u':');
    minute = ReadDateNumber(text, i);
    expect(u':');
    second = ReadDateNumber(text, i);
    if (at(i) == u'.') {
      ++i;
      milliseconds = ReadFraction(text, i);
    }
  }
  bool utc = false;
  if (at(i) == u'+' || at(i) == u'-') {
    const int64_t sign = at(i) == u'+' ? 1 : -1;
    ++i;
    const int64_t zoneHours = ReadDateNumber(text, i);
    int64_t zoneMinutes = 0;
    if (at(i) == u':') {
      ++i;
      zoneMinutes = ReadDateNumber(text, i);
    }
    milliseconds -= sign * (zoneHours * 60 + zoneMinutes) * 60000;
    utc = true;
  } else if (at(i) == u'Z') {
    ++i;
    while (IsAsciiDigit(at(i))) ++i;
    utc = true;
  }
  if (i < text.size()) throw EZRLXMLUnexpectedToken(at(i), text);
  TDateTime result;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, result)) RaiseInvalidDate(text);
  // Milliseconds and the offset are added on the time line, so 0.9996 s and offsets carry over
  // into the next second, day or year.
  result = UnixMillisecondsToDateTime(DateTimeToUnixMilliseconds(result) + milliseconds);
  return utc ? zrUTCToLocalTime(result) : result;
}

void TZRLXMLAttributes::SetValueAsDateTime(std::string_view AName, TDateTime AValue) {
  uint16_t year, month, day, hour, minute, second, millisecond;
  DecodeDateTime(zrLocalTimeToUTC(AValue), year, month, day, hour, minute, second, millisecond);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{year}, unsigned{month}, unsigned{day},
                unsigned{hour}, unsigned{minute}, unsigned{second}, unsigned{millisecond});
  SetValue(AName, UnicodeString(text, text + std::strlen(text)));
}

TRect TZRLXMLAttributes::GetValueAsRect(std::string_view AName) const { return zrStringToRect(GetValue(AName)); }

void TZRLXMLAttributes::SetValueAsRect(std::string_view AName, const TRect& AValue) {
  SetValue(AName, zrRectToString(AValue));
}

TSize TZRLXMLAttributes::GetValueAsSize(std::string_view AName) const { return zrStringToSize(GetValue(AName)); }

void TZRLXMLAttributes::SetValueAsSize(std::string_view AName, const TSize& AValue) {
  SetValue(AName, zrSizeToString(AValue));
}

Variant TZRLXMLAttributes::GetValueAsVariant(std::string_view AName) const {
  std::string typeName(AName);
  typeName += "Type";
  const UnicodeString type = GetValue(typeName);
  if (type == u"Int32") return Variant(GetValueAsInteger(AName, 0));
  if (type == u"Float") return Variant(GetValueAsDouble(AName, 0));
  if (type == u"String") return Variant(GetValue(AName));
  // "Int34" was written by an old version for 64-bit integers.
  if (type == u"Int64" || type == u"Int34") return Variant(GetValueAsInt64(AName, 0));
  if (type == u"Bool") return Variant(GetValueAsBoolean(AName, false));
  if (type == u"Date") return Variant::FromDateTime(GetValueAsDateTime(AName, 0));
  return Variant::Null();
}

void TZRLXMLAttributes::SetValueAsVariant(std::string_view AName, const Variant& AValue) {
  std::string typeName(AName);
  typeName += "Type";
  const Char* type;
  switch (AValue.VarType()) {
    case varEmpty:
    case varNull:
      Remove(AName);
      Remove(typeName);
      return;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      SetValueAsInteger(AName, AValue.AsInteger());
      type = u"Int32";
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
      SetValueAsDouble(AName, AValue.AsDouble());
      type = u"Float";
      break;
    case varDate:
      SetValueAsDateTime(AName, AValue.AsDateTime());
      type = u"Date";
      break;
    case varUString:
      SetValue(AName, AValue.AsString());
      type = u"String";
      break;
    case varBoolean:
      SetValueAsBoolean(AName, AValue.AsBoolean());
      type = u"Bool";
      break;
    case varLongWord:
    case varInt64:
      SetValueAsInt64(AName, AValue.AsInt64());
      type = u"Int64";
      break;
    default:
      throw EInvalidOperation(u"TZRLXMLAttributes");
  }
  SetValue(typeName, type);
}

// ---- TZRLXMLNode ----

void* TZRLXMLNode::operator new(size_t ASize) { return NewOnHeap(ASize); }
void* TZRLXMLNode::operator new(size_t ASize, TZRLXMLStore* AStore) { return NewInStore(ASize, AStore); }
void TZRLXMLNode::operator delete(void* AObject) noexcept { Delete(AObject); }
void TZRLXMLNode::operator delete(void*, TZRLXMLStore*) noexcept {}

namespace {
// Never changed: a node's name becomes its own before it is set.
const std::string EmptyName;
}  // namespace

TZRLXMLNode::TZRLXMLNode(TZRLXMLNode* AParent) : FNodeName(const_cast<std::string*>(&EmptyName)), FParent(AParent) {}

void TZRLXMLNode::Changing() noexcept {
  if (FStore) FStore->Changed.store(true, std::memory_order_relaxed);
}

TZRLXMLStore* TZRLXMLNode::ListStore() noexcept {
  if (!FStore) return nullptr;
  if (FStore->Open) return FStore;
  Changing();
  return nullptr;
}

void TZRLXMLNode::SetNodeValue(std::u16string_view AValue) {
  Changing();
  FNodeValue.Assign(AValue);
}

void TZRLXMLNode::SetNodeName(std::string AValue) {
  Changing();
  if (FNodeValue.OwnsName) {
    *FNodeName = std::move(AValue);
  } else {
    FNodeName = new std::string(std::move(AValue));
    FNodeValue.OwnsName = true;
  }
}

TZRLXMLNode::~TZRLXMLNode() {
  // Only for a node destroyed without Free (on the stack): Free has let the children go already.
  try {
    TZRLXMLNode::Clear();
  } catch (...) {
    ReportTeardownError();
  }
  if (FLoadedStore) std::exchange(FLoadedStore, nullptr)->Release();
  if (FNodeValue.OwnsName) delete FNodeName;
}

void TZRLXMLNode::BeforeDestruction() {
  if (FParent) {
    const int32_t index = FParent->FSubNodes.IndexOf(this);
    if (index >= 0) FParent->FSubNodes.Delete(index);
  }
  FParent = nullptr;
  TZRLXMLNode::Clear();
  inherited::BeforeDestruction();
}

TZRLXMLStore* TZRLXMLNode::OwnStore() const noexcept { return TZRLXMLReading::StoreOfRead(this); }

TZRLXMLStore* TZRLXMLNode::ChildrenStore() const noexcept {
  if (FLoadedStore) return FLoadedStore->Open ? FLoadedStore : nullptr;
  return OwnStore();
}

TZRLXMLNode* TZRLXMLNode::Placed(TZRLXMLNode* ANode, TZRLXMLStore* AStore, bool AKnown) {
  ANode->FStore = AStore;
  ANode->FAttributes.FStore = AStore;
  // The two classes here make nothing after their construction: no AfterConstruction to run.
  if (AKnown) {
    ANode->FNodeValue.KnownClass = ANode->ClassType() == TZRLXMLNode::StaticClass() ? 1 : 2;
    return ANode;
  }
  ANode->Changing();
  try {
    ANode->AfterConstruction();
  } catch (...) {
    delete ANode;
    throw;
  }
  return ANode;
}

TZRLXMLNode* TZRLXMLNode::CreateNode(TZRLXMLNode* AParent) const { return MakeNode<TZRLXMLNode>(AParent); }

void TZRLXMLNode::AppendChild(TZRLXMLNode* ANode) {
  // Only a node made in this node's store while it is filled goes with the store's memory.
  if (FStore && HeaderOf(ANode) != reinterpret_cast<uintptr_t>(FStore)) Changing();
  FSubNodes.Add(ANode, ListStore());
}

TZRLXMLNode* TZRLXMLNode::Add(std::string_view AName) {
  FSubNodes.Reserve(1, ListStore());  // so that appending cannot fail
  TZRLXMLNode* child = CreateNode(this);
  if (!AName.empty()) {
    // Naming is all that can fail once the child is made (readers name theirs after).
    TOwned<TZRLXMLNode> owned(child);
    TZRLXMLReading::SetNodeName(child, AName);
    owned.release();
  }
  AppendChild(child);
  return child;
}

void TZRLXMLNode::Assign(const TZRLXMLNode* ANode) {
  if (ANode == this) return;
  // A descendant goes with the children this node drops, and an ancestor holds the copy being
  // made: the source is copied aside first.
  if (IsAncestorOf(ANode) || ANode->IsAncestorOf(this)) {
    TOwned<TZRLXMLNode> source(CreateNode(nullptr));
    source->Assign(ANode);
    Assign(source.get());
    return;
  }
  Clear();
  Changing();
  FAttributes.Assign(&ANode->FAttributes);
  for (int32_t i = 0; i < ANode->Count(); ++i) Add(std::string_view())->Assign(ANode->Nodes(i));
  SetNodeName(ANode->NodeName());
  FNodeValue.Assign(ANode->NodeValue());
}

void TZRLXMLNode::Clear() {
  if (Count() == 0) {
    FSubNodes.Reset();
    return;
  }
  TReleaseErrors errors;
  ReleaseChildren(errors);
  errors.Raise();
}

void TZRLXMLNode::ReleaseChildren(TReleaseErrors& AErrors) {
  // A child in a store that its tree keeps (HeldByTree) and that is still as read (see
  // TZRLXMLStore::Changed) goes with the store's memory, its subtree too, untouched; unless an
  // object waits to be freed later, which may be one of them and must leave that queue as it goes.
  int8_t queued = -1;  // not asked yet
  const auto dropped = [&](const TZRLXMLNode* AChild) {
    const uintptr_t header = HeaderOf(AChild);
    if (header == 0 || (header & 1) || reinterpret_cast<TZRLXMLStore*>(header)->Changed.load(std::memory_order_relaxed))
      return false;
    if (queued < 0) queued = ObjectDetail::FreesQueued() ? 1 : 0;
    return queued == 0;
  };
  // The others must not look for themselves in a list that is being emptied.
  for (int32_t i = 0; i < Count(); ++i)
    if (!dropped(Nodes(i))) Nodes(i)->FParent = nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    TZRLXMLNode* child = Nodes(i);
    if (dropped(child)) continue;
    // A node of the two classes here that its tree's store holds has no release steps but freeing
    // its children, and its memory goes with the store: only its destructor runs. Any other node
    // is freed as usual.
    const TClass cls = child->ClassType();
    if (HeldByTree(child) && (cls == TZRLXMLNode::StaticClass() || cls == TZRLXMLDocument::StaticClass())) {
      child->ReleaseChildren(AErrors);
      child->~TZRLXMLNode();
    } else {
      AErrors.Free(child);
    }
  }
  FSubNodes.Reset();
}

bool TZRLXMLNode::Equals(const TObject* AObj) const {
  if (AObj == this) return true;
  if (!AObj || AObj->ClassType() != ClassType()) return false;
  const auto* other = static_cast<const TZRLXMLNode*>(AObj);
  if (!FAttributes.Equals(&other->FAttributes) || NodeName() != other->NodeName() ||
      NodeValue() != other->NodeValue() || Count() != other->Count())
    return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (!Nodes(i)->Equals(other->Nodes(i))) return false;
  return true;
}

void TZRLXMLNode::Enum(const TZRLXMLNodeEnumProc& AProc, bool ARecursive) {
  try {
    for (int32_t i = 0; i < Count(); ++i) AProc(Nodes(i));
    if (ARecursive)
      for (int32_t i = 0; i < Count(); ++i) Nodes(i)->Enum(AProc, true);
  } catch (const EAbort&) {
  }
}

void TZRLXMLNode::Enum(TZRLXMLNodePath ANodesNames, const TZRLXMLNodeEnumProc& AProc) {
  if (TZRLXMLNode* node = FindNode(ANodesNames, false)) node->Enum(AProc, false);
}

TZRLXMLNode* TZRLXMLNode::FindNode(std::string_view ANodeName) const noexcept {
  for (int32_t i = 0; i < Count(); ++i)
    if (Nodes(i)->NodeName() == ANodeName) return Nodes(i);
  return nullptr;
}

bool TZRLXMLNode::FindNode(std::string_view ANodeName, TZRLXMLNode*& ANode) const noexcept {
  ANode = FindNode(ANodeName);
  return ANode != nullptr;
}

TZRLXMLNode* TZRLXMLNode::FindNode(TZRLXMLNodePath ANodesNames, bool ACanCreate) {
  if (ANodesNames.size() == 0) return nullptr;
  TZRLXMLNode* node = this;
  for (std::string_view name : ANodesNames) {
    TZRLXMLNode* next = node->FindNode(name);
    if (!next) {
      if (!ACanCreate) return nullptr;
      next = node->Add(name);
    }
    node = next;
  }
  return node;
}

bool TZRLXMLNode::FindNode(TZRLXMLNodePath ANodesNames, TZRLXMLNode*& ANode, bool ACanCreate) {
  ANode = FindNode(ANodesNames, ACanCreate);
  return ANode != nullptr;
}

bool TZRLXMLNode::FindNode(TZRLXMLNode*& ANode, const TZRLXMLNodeFindProc& AFindProc, bool ARecursive) {
  for (int32_t i = 0; i < Count(); ++i)
    if (AFindProc(Nodes(i))) {
      ANode = Nodes(i);
      return true;
    }
  if (ARecursive)
    for (int32_t i = 0; i < Count(); ++i)
      if (Nodes(i)->FindNode(ANode, AFindProc, true)) return true;
  ANode = nullptr;
  return false;
}

UnicodeString TZRLXMLNode::NodeValueByName(std::string_view ANodeName) const {
  const TZRLXMLNode* node = FindNode(ANodeName);
  return node ? UnicodeString(node->NodeValue()) : UnicodeString();
}

UnicodeString TZRLXMLNode::NodeValueByName(TZRLXMLNodePath ANodesNames) {
  const TZRLXMLNode* node = FindNode(ANodesNames, false);
  return node ? UnicodeString(node->NodeValue()) : UnicodeString();
}

int32_t TZRLXMLNode::NodeValueByNameAsInteger(std::string_view ANodeName) const {
  return StrToIntDef(NodeValueByName(ANodeName), 0);
}

void TZRLXMLNode::Sort(const TZRLXMLNodeSortProc& ASortProc) {
  if (Count() > 1)
    QuickSort(const_cast<void**>(FSubNodes.Data()), 0, Count() - 1, [&](void* ALeft, void* ARight) {
      return ASortProc(static_cast<TZRLXMLNode*>(ALeft), static_cast<TZRLXMLNode*>(ARight));
    });
}

int32_t TZRLXMLNode::Index() const noexcept {
  return FParent ? FParent->FSubNodes.IndexOf(this) : -1;
}

void TZRLXMLNode::SetIndex(int32_t AValue) {
  const int32_t index = Index();
  if (index < 0 || index == AValue) return;
  if (AValue < 0 || AValue >= FParent->Count()) ZRLCollectionsDetail::RaiseArgumentOutOfRange();
  FParent->FSubNodes.Move(index, AValue);
}

int32_t TZRLXMLNode::NodeValueAsInteger() const { return StrToIntDef(NodeValue(), 0); }

void TZRLXMLNode::SetNodeValueAsInteger(int32_t AValue) { SetNodeValue(IntToStr(AValue)); }

bool TZRLXMLNode::IsAncestorOf(const TZRLXMLNode* ANode) const noexcept {
  for (const TZRLXMLNode* node = ANode ? ANode->FParent : nullptr; node; node = node->FParent)
    if (node == this) return true;
  return false;
}

void TZRLXMLNode::SetParent(TZRLXMLNode* AValue) {
  if (AValue == this || AValue == FParent || IsAncestorOf(AValue)) return;
  // Room first, so that a failure leaves the node where it was.
  if (AValue) AValue->FSubNodes.Reserve(1, AValue->ListStore());
  if (FParent) {
    const int32_t index = FParent->FSubNodes.IndexOf(this);
    if (index >= 0) FParent->FSubNodes.Delete(index);
  }
  // It may now outlive the document it was read into.
  if (FStore) HoldStore(this);
  FParent = AValue;
  if (AValue) AValue->AppendChild(this);
}

TZRLXMLNode* TZRLXMLNode::Nodes(int32_t AIndex) const noexcept {
  return AIndex >= 0 && AIndex < Count() ? static_cast<TZRLXMLNode*>(FSubNodes.At(AIndex)) : nullptr;
}

// ---- TZRLXMLDocument ----

TZRLXMLDocument::TZRLXMLDocument() : TZRLXMLNode(nullptr), FValidation(true) {}

void TZRLXMLDocument::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

TZRLXMLNode* TZRLXMLDocument::CreateNode(TZRLXMLNode* AParent) const { return MakeNode<TZRLXMLDocument>(AParent); }

void TZRLXMLDocument::Clear() {
  inherited::Clear();
  if (FLoadedStore) std::exchange(FLoadedStore, nullptr)->Release();
}

TOwned<TZRLXMLDocument> TZRLXMLDocument::CreateEx(TStream* AStream) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(AStream);
  return document;
}

TOwned<TZRLXMLDocument> TZRLXMLDocument::CreateEx(const UnicodeString& AFileName) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromFile(AFileName);
  return document;
}

TZRLXMLNode* TZRLXMLDocument::Add(std::string_view AName) {
  if (FValidation && Count() > 0) throw EZRLXMLDocument(u"Only one Root available");
  return inherited::Add(AName);
}

void TZRLXMLDocument::LoadFromStream(TStream* AStream, TZRLXMLEncoding ADefaultEncoding) {
  Clear();
  const int64_t position = AStream->Position();
  const int64_t size = AStream->Size();
  if (size < 0) {
    // A stream that cannot tell its size (a pipe) is read to its end first.
    TBytesStream copy(ReadStreamToEnd(AStream));
    LoadFromStream(&copy, ADefaultEncoding);
    return;
  }
  if (size - position <= 4) return;
  char magic[4];
  AStream->ReadBuffer(magic, 4);
  if (std::memcmp(magic, "SXML", 4) == 0) return TZRLBinaryXMLParser::Parse(this, AStream);
  if (std::memcmp(magic, "BXML", 4) == 0) return TZRLLegacyBinaryXMLParser::Parse(this, AStream);
  AStream->Seek(position, soBeginning);
  TZRLTextXMLParser parser(this, ADefaultEncoding);
  if (auto* memory = Cast<TCustomMemoryStream>(AStream)) {
    // Read in place: a memory stream holds the bytes already.
    parser.Parse(static_cast<const char*>(memory->Memory()) + position, size - position);
    memory->Seek(0, soEnd);
    return;
  }
  const TBytes bytes = ReadStreamToEnd(AStream);
  parser.Parse(reinterpret_cast<const char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

void TZRLXMLDocument::LoadFromString(std::string_view AString) {
  TZRLTextXMLParser parser(this, TZRLXMLEncoding{0, mxeUTF8});
  parser.Parse(AString.data(), static_cast<int64_t>(AString.size()));
}

void TZRLXMLDocument::LoadFromFile(const UnicodeString& AFileName, TZRLXMLEncoding ADefaultEncoding) {
  TOwned<TZRLBufferedFileStream> stream;
  if (!zrStreamTryOpenForRead(AFileName, stream)) {
    Clear();
    return;
  }
  LoadFromStream(stream.get(), ADefaultEncoding);
}

void TZRLXMLDocument::LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType) {
  TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(AInstance, AName, AType);
  LoadFromStream(stream.get());
}

void TZRLXMLDocument::SaveToStream(TStream* AStream, const TZRLXMLDocumentFormatSettings& ASettings) {
  TOwned<TZRLXMLBuilder> builder;
  if (ASettings.TextMode)
    builder = MakeOwned<TZRLTextXMLBuilder>(AStream, ASettings, this);
  else
    builder = MakeOwned<TZRLBinaryXMLBuilder>(AStream, ASettings, this);
  builder->Build();
}

void TZRLXMLDocument::SaveToFile(const UnicodeString& AFileName, const TZRLXMLDocumentFormatSettings& ASettings) {
  SaveFileSafely(AFileName, [&](TStream* AStream) { SaveToStream(AStream, ASettings); });
}

// ---- TZRLXMLReading ----

void TZRLXMLReading::Begin(TZRLXMLDocument* ADocument, size_t AInputBytes) {
  TZRLXMLNode* document = ADocument;
  // A document made in a store holds one of its own now.
  document->Changing();
  // A document that was not cleared may still hold nodes of its last read there: that store
  // takes the new ones too.
  if (document->FLoadedStore)
    document->FLoadedStore->Open = true;
  else
    document->FLoadedStore = new TZRLXMLStore(AInputBytes);
}

void TZRLXMLReading::End(TZRLXMLDocument* ADocument) noexcept {
  TZRLXMLNode* document = ADocument;
  TZRLXMLStore* store = document->FLoadedStore;
  if (!store) return;
  store->Open = false;
  if (!store->Chunks) std::exchange(document->FLoadedStore, nullptr)->Release();
}

Char* TZRLXMLReading::Characters(TZRLXMLStore* AStore, size_t ALength) {
  return static_cast<Char*>(AStore->Allocate(ALength * sizeof(Char)));
}

void TZRLXMLReading::SetNodeValue(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const Char* AData, size_t ALength) {
  if (AStore)
    ANode->FNodeValue.Refer(AData, ALength);
  else
    ANode->SetNodeValue(std::u16string_view(AData, ALength));
}

TZRLXMLAttribute* TZRLXMLReading::AddAttribute(TZRLXMLNode* ANode, TZRLXMLStore* AStore, std::string_view AName,
                                               const Char* AValue, size_t AValueLength) {
  if (AStore) return AddAttribute(ANode, AStore, AStore->SharedName(AName), AValue, AValueLength);
  ZRLXMLDetail::TPointers& items = ANode->FAttributes.FItems;
  ANode->FAttributes.Changing();
  items.Reserve(1, nullptr);
  ANode->FAttributes.FOnlyRead = false;
  TZRLXMLAttribute* attribute =
      MakeOwned<TZRLXMLAttribute>(std::string(AName), std::u16string_view(AValue, AValueLength)).release();
  items.Add(attribute, nullptr);  // room was made: cannot raise
  return attribute;
}

TZRLXMLAttribute* TZRLXMLReading::AddAttribute(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const std::string* AName,
                                               const Char* AValue, size_t AValueLength) {
  if (AValueLength > UINT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
  ZRLXMLDetail::TPointers& items = ANode->FAttributes.FItems;
  items.Reserve(1, AStore);
  // Name and value stay in the store beside it. The class is final and makes nothing after its
  // construction, so there is no AfterConstruction to run.
  TZRLXMLAttribute* attribute =
      new (AStore) TZRLXMLAttribute(AName, AValueLength > 0 ? AValue : nullptr, static_cast<uint32_t>(AValueLength));
  items.Add(attribute, AStore);
  return attribute;
}

void TZRLXMLReading::AddAttributesUnits(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const TUnitsAttribute* AAttributes,
                                        size_t ACount) {
  if (ACount == 0) return;
  // The values in one piece of the store.
  size_t units = 0;
  for (size_t i = 0; i < ACount; ++i) {
    if (AAttributes[i].Length > UINT32_MAX) ZRLCollectionsDetail::RaiseOutOfMemory();
    units += AAttributes[i].Length;
  }
  Char* text = Characters(AStore, units);
  AddAttributesEach(ANode, AStore, ACount, [&](size_t AIndex, const std::string*& AName, const Char*& AValue, size_t& ALength) {
    const TUnitsAttribute& source = AAttributes[AIndex];
    AName = source.Name;
    AValue = source.Length > 0 ? CopyUnits(text, source.Units, source.Length) : nullptr;
    ALength = source.Length;
    text += source.Length;
  });
}

TOwned<TZRLXMLNode> TZRLXMLReading::MakeScratchNode(TZRLXMLDocument* ADocument) {
  TZRLXMLStore* store = ReadingStore(ADocument);
  if (!store) return MakeOwned<TZRLXMLNode>(nullptr);
  return TOwned<TZRLXMLNode>(TZRLXMLNode::Placed(new (store) TZRLXMLNode(nullptr), store, true));
}

TZRLXMLStore* TZRLXMLReading::ReadingStore(const TZRLXMLDocument* ADocument) noexcept { return ADocument->ChildrenStore(); }

void TZRLXMLReading::SetNodeName(TZRLXMLNode* ANode, std::string_view AName) {
  if (TZRLXMLStore* store = StoreOfRead(ANode); store && !ANode->FNodeValue.OwnsName)
    ANode->FNodeName = const_cast<std::string*>(store->SharedName(AName));
  else
    ANode->SetNodeName(std::string(AName));
}

// ---- TZRLXMLHelper ----

bool TZRLXMLHelper::DecodeBoolean(std::u16string_view S) {
  int64_t value;
  if (TryStrToInt64(S, value)) return value != 0;
  return SameAsciiText(S, u"true");
}

bool TZRLXMLHelper::IsHTMLCode(const Char*& AP, int32_t& AL) noexcept {
  while (AL > 0 && IsReferenceChar(*AP)) {
    ++AP;
    --AL;
  }
  return AL > 0 && *AP == u';';
}

bool TZRLXMLHelper::IsPreserveSpacesModeNeeded(std::u16string_view S) noexcept {
  if (S.empty()) return false;
  auto isSpace = [](Char C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' '; };
  if (isSpace(S.front()) || isSpace(S.back())) return true;
  return S.find_first_of(u"\r\n") != std::u16string_view::npos;
}

UnicodeString TZRLXMLHelper::EncodeString(std::u16string_view S, bool AInAttribute) {
  // Most values hold nothing to encode: one look at each character.
  const bool plain = std::none_of(S.begin(), S.end(), [](Char C) {
    return C < 0x20 || C == u'&' || C == u'<' || C == u'>' || C == u'"' || C == u'\'' || C >= 0xD800;
  });
  if (plain) return UnicodeString(S);
  UnicodeString result;
  result.reserve(S.size() + 16);
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == u'&') {
      // A reference already in the text is kept, so a value is never encoded twice; but only one
      // that XML itself reads, or the file would not be XML.
      if (const size_t length = ReferenceLength(S, i); length > 0 && IsXMLReference(S.substr(i + 1, length - 2))) {
        result.append(S.substr(i, length));
        i += length - 1;
        continue;
      }
    } else if (c == u'\\') {
      // The reader takes a backslash before one of the entity characters as an escape, and every
      // reference written begins with one ("&"); as a reference it reads back as the backslash
      // itself. So a run of backslashes goes as references when what follows it is written so.
      size_t next = i;
      while (next < S.size() && S[next] == u'\\') ++next;
      const bool escaped = next < S.size() && (EntityOf(S[next]) || IsWrittenAsReference(S[next], AInAttribute));
      for (; i < next; ++i) result += escaped ? u"&#92;" : u"\\";
      --i;
      continue;
    }
    if (const TEntity* entity = EntityOf(c)) {
      result += u'&';
      result += entity->Name;
      result += u';';
    } else if (IsWrittenAsReference(c, AInAttribute)) {
      result += u"&#";
      result += IntToStr(int32_t{c});
      result += u';';
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 == S.size() || S[i + 1] < 0xDC00 || S[i + 1] > 0xDFFF) RaiseNoXMLForm(c);
      result += c;
      result += S[++i];
    } else if (HasNoXMLForm(c)) {
      RaiseNoXMLForm(c);
    } else {
      result += c;
    }
  }
  return result;
}

// Stored files rely on every rule here: a backslash escapes the next special character, a decimal
// reference is read by the platform's integer parser and a hexadecimal one ("&#x25CF;") by its
// digits (0 when either is no number), and an unknown named reference leaves its name
// ("Tom&Jerry;" reads back as "TomJerry"). A code above U+FFFF becomes a surrogate pair; above
// U+10FFFF only its low 16 bits count.
UnicodeString TZRLXMLHelper::DecodeString(std::u16string_view S) {
  if (S.find_first_of(u"&\\") == std::u16string_view::npos) return UnicodeString(S);
  UnicodeString result;
  result.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == u'\\' && i + 1 < S.size() && EntityOf(S[i + 1])) {
      result += S[++i];
      continue;
    }
    if (c == u'&') {
      if (const size_t length = ReferenceLength(S, i); length > 0) {
        const std::u16string_view name = S.substr(i + 1, length - 2);
        if (const TEntity* entity = EntityNamed(name)) {
          result += entity->Character;
        } else if (!name.empty() && name[0] == u'#') {
          const uint32_t code = ReferenceCode(name.substr(1));
          if (code >= 0x10000 && code <= 0x10FFFF) {
            result += static_cast<Char>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<Char>(0xDC00 + ((code - 0x10000) & 0x3FF));
          } else {
            result += static_cast<Char>(code & 0xFFFF);
          }
        } else {
          result += name;
        }
        i += length - 1;
        continue;
      }
    }
    result += c;
  }
  return result;
}

// ---- TZRLTextXMLBuilder ----

void TZRLTextXMLBuilder::Build() {
  FOutput = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  for (int32_t i = 0; i < FDocument->Count(); ++i) WriteNode(FDocument->Nodes(i), 0, false);
  FStream->WriteBuffer(FOutput.data(), static_cast<int64_t>(FOutput.size()));
}

void TZRLTextXMLBuilder::WriteText(const TZRLXMLNode* ANode, std::string_view AAttribute, std::u16string_view AValue) {
  UnicodeString encoded;
  try {
    encoded = TZRLXMLHelper::EncodeString(AValue, !AAttribute.empty());
  } catch (const EZRLXMLDocument& E) {
    // Nothing is written yet (the text goes out whole at the end): say where the character is.
    UnicodeString place = u"the element \"" + UTF8ToString(ANode->NodeName()) + u"\"";
    if (!AAttribute.empty()) place = u"the attribute \"" + UTF8ToString(AAttribute) + u"\" of " + place;
    throw EZRLXMLDocument(u"Cannot write " + place + u" as XML: " + E.Message());
  }
  AppendUTF8(FOutput, encoded);
}

void TZRLTextXMLBuilder::WriteAttribute(const TZRLXMLNode* ANode, std::string_view AName, std::u16string_view AValue,
                                        int32_t ALevel) {
  if (AName.empty()) return;
  if (FSettings.AttributeOnNewLine) {
    FOutput += "\r\n";
    WriteTabs(ALevel + 1);
  } else {
    FOutput += ' ';
  }
  FOutput += AName;
  FOutput += "=\"";
  WriteText(ANode, AName, AValue);
  FOutput += '"';
}

void TZRLTextXMLBuilder::WriteNode(const TZRLXMLNode* ANode, int32_t ALevel, bool AParentPreserves) {
  if (FSettings.AutoIndents && !AParentPreserves) WriteTabs(ALevel);
  FOutput += '<';
  FOutput += ANode->NodeName();
  const bool hasContent = !ANode->NodeValue().empty() || ANode->Count() > 0;
  const bool preserves = hasContent && TZRLXMLHelper::IsPreserveSpacesModeNeeded(ANode->NodeValue());
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (attributes->Count() > 0 || preserves) {
    for (const TZRLXMLAttribute* attribute : *attributes)
      WriteAttribute(ANode, attribute->Name(), attribute->Value(), ALevel);
    if (preserves) WriteAttribute(ANode, "xml:space", u"preserve", ALevel);
    if (FSettings.AutoIndents && FSettings.AttributeOnNewLine) {
      FOutput += "\r\n";
      WriteTabs(ALevel);
    }
  }
  FOutput += hasContent ? ">" : "/>";
  if (hasContent) {
    WriteText(ANode, std::string_view(), ANode->NodeValue());
    if (ANode->Count() > 0) {
      if (FSettings.NodeOnNewLine && !preserves) FOutput += "\r\n";
      for (int32_t i = 0; i < ANode->Count(); ++i) WriteNode(ANode->Nodes(i), ALevel + 1, preserves);
      if (FSettings.AutoIndents) WriteTabs(ALevel);
    }
    FOutput += "</";
    FOutput += ANode->NodeName();
    FOutput += '>';
  }
  if (FSettings.NodeOnNewLine) FOutput += "\r\n";
}

// ---- TZRLTextXMLParser ----
//
// The reader never rejects a document for its syntax: an element, comment or CDATA inside a tag
// and an end tag without an open element stop reading; an unclosed element is kept as read; end
// tag names are not checked. Only the text before an element's first child, or before its end tag
// when it has none, becomes its value; a CDATA section sets the value directly. Processing
// instructions in that text are left out of it, and its line ends (CR LF or CR) become line feeds,
// as in XML; attribute values keep theirs, as this writer wrote them raw before it wrote references.

TZRLTextXMLParser::TZRLTextXMLParser(TZRLXMLDocument* ADocument, TZRLXMLEncoding AEncoding) : FDocument(ADocument) {
  SetEncoding(AEncoding);
  FAttributeTokens.reserve(16);
}

void TZRLTextXMLParser::DeclareEncoding(std::u16string_view AName) {
  if (FFromUTF16) return;  // its UTF-8 form is read, whatever the text says
  auto named = [&](std::u16string_view APrefix) {
    return AName.size() >= APrefix.size() && SameAsciiText(AName.substr(0, APrefix.size()), APrefix);
  };
  if (SameAsciiText(AName, u"utf-8") || SameAsciiText(AName, u"utf8")) {
    SetEncoding({0, mxeUTF8});
  } else if (named(u"windows-")) {
    SetEncoding({StrToIntDef(AName.substr(8), 0), mxeWindows});
  } else if (named(u"iso-8859-")) {
    // The ISO 8859 pages the platform knows, by their Windows numbers.
    const int32_t part = StrToIntDef(AName.substr(9), 0);
    if ((part < 1 || part > 9) && part != 13 && part != 15)
      throw EZRLXMLDocument(u"The XML text is in the encoding \"" + UnicodeString(AName) + u"\", which cannot be read");
    SetEncoding({28590 + part, mxeWindows});
  } else if (SameAsciiText(AName, u"us-ascii") || SameAsciiText(AName, u"ascii")) {
    SetEncoding({0, mxeNone});  // the system's page holds ASCII
  } else if (named(u"utf-16") || named(u"utf-32") || named(u"ucs-2") || named(u"ucs-4") || named(u"utf16") ||
             named(u"utf32")) {
    // Text in those would not have come this far as bytes: its declaration is wrong.
    throw EZRLXMLDocument(u"The XML text declares the encoding \"" + UnicodeString(AName) + u"\" but is not written in it");
  } else {
    throw EZRLXMLDocument(u"The XML text is in the encoding \"" + UnicodeString(AName) + u"\", which cannot be read");
  }
  FEncodingDeclared = true;
}

bool TZRLTextXMLParser::InputIsUTF8() {
  if (FInputIsUTF8 < 0) {
    UnicodeString decoded;
    FInputIsUTF8 = TryUTF8ToString(FInput, decoded) ? 1 : 0;
  }
  return FInputIsUTF8 == 1;
}

void TZRLTextXMLParser::SetEncoding(TZRLXMLEncoding AEncoding) {
  FEncoding = AEncoding;
  FCodePage = TEncoding::ANSI();
  if (AEncoding.Encoding == mxeWindows) {
    try {
      FCodePage = TEncoding::GetEncoding(static_cast<uint32_t>(AEncoding.CodePage));
    } catch (const EEncodingError&) {
      // A code page we do not know: the text is still read, in the system's page.
    }
  }
}

namespace {

// Byte classes for the tokenizer, one table lookup per byte instead of a chain of comparisons.
enum : uint8_t { ccSpace = 1, ccWordEnd = 2, ccDoubleQuoteEnd = 4, ccSingleQuoteEnd = 8 };

constexpr std::array<uint8_t, 256> CharClasses = [] {
  std::array<uint8_t, 256> table{};
  for (const unsigned char c : {' ', '\t', '\r', '\n'}) table[c] = ccSpace | ccWordEnd;
  for (const unsigned char c : {'=', '/', '>'}) table[c] = ccWordEnd;
  table[static_cast<unsigned char>('<')] = ccWordEnd | ccDoubleQuoteEnd | ccSingleQuoteEnd;
  table[static_cast<unsigned char>('"')] = ccDoubleQuoteEnd;
  table[static_cast<unsigned char>('\'')] = ccSingleQuoteEnd;
  return table;
}();

uint8_t ClassOf(char C) noexcept { return CharClasses[static_cast<unsigned char>(C)]; }

// The first byte in AP..AEnd of one of the classes AStop, or AEnd.
const char* Find(const char* AP, const char* AEnd, uint8_t AStop) noexcept {
  while (AP < AEnd && !(ClassOf(*AP) & AStop)) ++AP;
  return AP;
}

#if defined(__SSE2__)
// A bit for each of the 16 bytes that equals AByte.
int Matches(__m128i AChunk, char AByte) noexcept { return _mm_movemask_epi8(_mm_cmpeq_epi8(AChunk, _mm_set1_epi8(AByte))); }
#endif

// Find for the end of a word, sixteen bytes at a time where the input allows. Every byte that ends
// a word is at most '>': only those bytes are looked up, and a name of letters has none but its end.
[[gnu::always_inline]] inline const char* FindWordEnd(const char* AP, const char* AEnd) noexcept {
#if defined(__SSE2__)
  for (; AEnd - AP >= 16; AP += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AP));
    auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8('>')), chunk)));
    for (; low != 0; low &= low - 1) {
      const char* p = AP + std::countr_zero(low);
      if (ClassOf(*p) & ccWordEnd) return p;
    }
  }
#endif
  return Find(AP, AEnd, ccWordEnd);
}

// The first AByte in AP..AEnd, or nullptr: sixteen bytes at a time in place, without a call, as
// what is looked through (the gap between two tags, a text) is mostly short.
[[gnu::always_inline]] inline const char* FindByte(const char* AP, const char* AEnd, char AByte) noexcept {
#if defined(__SSE2__)
  for (; AEnd - AP >= 16; AP += 16)
    if (const int found = Matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(AP)), AByte))
      return AP + std::countr_zero(static_cast<unsigned>(found));
#endif
  for (; AP < AEnd; ++AP)
    if (*AP == AByte) return AP;
  return nullptr;
}

// Whether an "&" or "\" is among the bytes.
bool HoldsEscape(std::string_view ABytes) noexcept {
  const char* p = ABytes.data();
  const char* const end = p + ABytes.size();
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (Matches(chunk, '&') | Matches(chunk, '\\')) return true;
  }
#endif
  for (; p < end; ++p)
    if (*p == '&' || *p == '\\') return true;
  return false;
}

// The end of a quoted string: its closing quote, when that comes before the next "<" (which a
// value cannot hold; a ">" it can). A quote left open ends at the next ">" or "<" instead, so that
// it does not swallow the rest of its tag.
[[gnu::always_inline]] inline const char* FindQuoteEnd(const char* AP, const char* AEnd, char AQuote) noexcept {
  const char* p = AP;
#if defined(__SSE2__)
  for (; AEnd - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int stops = Matches(chunk, AQuote) | Matches(chunk, '<');
    if (stops) {
      p += std::countr_zero(static_cast<unsigned>(stops));
      if (*p == AQuote) return p;
      break;
    }
  }
#endif
  const char* stop = Find(p, AEnd, AQuote == '"' ? ccDoubleQuoteEnd : ccSingleQuoteEnd);
  if (stop < AEnd && *stop == AQuote) return stop;
  const void* close = std::memchr(AP, '>', static_cast<size_t>(stop - AP));
  return close ? static_cast<const char*>(close) : stop;
}

}  // namespace

bool TZRLTextXMLParser::NextToken(TToken& AToken) noexcept {
  // Locals rather than the fields: the compiler must assume a byte read may change a field.
  const char* const end = FData + FDataLength;
  const char* p = FData;
  while (p < end && (ClassOf(*p) & ccSpace)) ++p;
  if (p == end) {
    FData = p;
    FDataLength = 0;
    return false;
  }
  auto take = [&](const char* AStart, size_t ALength, TTokenKind AKind, const char* ANext) {
    AToken = {AStart, ALength, AKind};
    FData = ANext;
    FDataLength = static_cast<size_t>(end - ANext);
    return true;
  };
  const char c = *p;
  const size_t left = static_cast<size_t>(end - p);
  if (c == '"' || c == '\'') {
    const char* close = FindQuoteEnd(p + 1, end, c);
    return take(p + 1, static_cast<size_t>(close - p - 1), tkText, close < end && *close == c ? close + 1 : close);
  }
  if ((c == '/' || c == '?') && left > 1 && p[1] == '>') return take(p, 2, tkEmptyEnd, p + 2);
  if (c == '<') {
    if (left > 1 && p[1] == '/') return take(p, 2, tkEndTagOpen, p + 2);
    if (left > 1 && p[1] == '!') {
      const std::string_view rest(p, left);
      if (left > 7 && rest.starts_with("<!--")) {
        const size_t close = rest.find("-->", 4);
        if (close != std::string_view::npos) return take(p + 4, close - 4, tkComment, p + close + 3);
      }
      if (left > 12 && rest.starts_with("<![CDATA[")) {
        const size_t close = rest.find("]]>", 9);
        if (close != std::string_view::npos) return take(p + 9, close - 9, tkCData, p + close + 3);
      }
    }
    return take(p, 1, tkTagOpen, p + 1);
  }
  if (c == '=') return take(p, 1, tkEquals, p + 1);
  if (c == '>') return take(p, 1, tkTagClose, p + 1);
  if (c == '/') return take(p, 1, tkText, p + 1);
  const char* wordEnd = FindWordEnd(p + 1, end);
  return take(p, static_cast<size_t>(wordEnd - p), tkText, wordEnd);
}

bool TZRLTextXMLParser::ReadAttributes() {
  const char* const end = FData + FDataLength;
  const char* p = FData;
  bool read = false;
  for (;;) {
    while (p < end && (ClassOf(*p) & ccSpace)) ++p;
    // A word starts with anything that does not end one and is no quote.
    if (p == end || (ClassOf(*p) & ccWordEnd) || *p == '"' || *p == '\'') break;
    const char* nameEnd = FindWordEnd(p + 1, end);
    if (end - nameEnd < 2 || nameEnd[0] != '=' || (nameEnd[1] != '"' && nameEnd[1] != '\'')) break;
    const char quote = nameEnd[1];
    const char* close = FindQuoteEnd(nameEnd + 2, end, quote);
    FAttributeTokens.push_back({std::string_view(p, static_cast<size_t>(nameEnd - p)),
                                std::string_view(nameEnd + 2, static_cast<size_t>(close - nameEnd - 2))});
    p = close < end && *close == quote ? close + 1 : close;
    read = true;
  }
  // Where one was not so written, its tokens are read from its start.
  FData = p;
  FDataLength = static_cast<size_t>(end - p);
  return read;
}

// Converts and decodes in one go. ASCII, the common case, is widened directly; and as "&" and "\"
// are the same bytes in UTF-8 and ASCII, text without them needs no decoding. UTF-8 is decoded
// straight into place after its ASCII start. The result is in AStore, or in FScratch without one.
std::u16string_view TZRLTextXMLParser::DecodedText(const char* AStart, size_t ALength, TZRLXMLStore* AStore,
                                                   size_t AReadable) {
#if defined(__SSE2__)
  // A short value, the common case, in one step: its bytes and the rest of sixteen, which may be
  // read, are widened into the store's free room, and when they are ASCII without escapes the
  // value takes its part of it.
  if (AStore && ALength <= 16 && AReadable >= 16) {
    auto* room = reinterpret_cast<Char*>(AStore->Room(32));
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AStart));
    const unsigned inside = (1u << ALength) - 1;
    if (((static_cast<unsigned>(_mm_movemask_epi8(chunk)) | Matches(chunk, '&') | Matches(chunk, '\\')) & inside) == 0) {
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(room), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(room + 8), _mm_unpackhi_epi8(chunk, zero));
      return {TZRLXMLReading::Characters(AStore, ALength), ALength};
    }
  }
#endif
  // Room for one unit a byte, which no form of text exceeds but a code page's.
  Char* text;
  if (AStore) {
    text = TZRLXMLReading::Characters(AStore, ALength);
  } else {
    FScratch.resize(ALength);
    text = FScratch.data();
  }
  // The bytes before i are ASCII and widened; ascii turns false at the first that is not.
  size_t i = 0;
  bool ascii = true;
  bool escapes = false;
#if defined(__SSE2__)
  // Sixteen bytes at a time, widened with zeros, their escapes gathered.
  const __m128i zero = _mm_setzero_si128();
  int special = 0;
  for (; i + 16 <= ALength; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AStart + i));
    if (_mm_movemask_epi8(chunk) != 0) {
      ascii = false;
      break;
    }
    special |= Matches(chunk, '&') | Matches(chunk, '\\');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i + 8), _mm_unpackhi_epi8(chunk, zero));
  }
  // Then eight bytes, and the last eight overlapping what was done; the zeros loaded above them
  // match nothing.
  auto eight = [&](size_t AIndex) {
    const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AStart + AIndex));
    if (_mm_movemask_epi8(chunk) != 0) return false;
    special |= Matches(chunk, '&') | Matches(chunk, '\\');
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + AIndex), _mm_unpacklo_epi8(chunk, zero));
    return true;
  };
  if (ascii && i + 8 <= ALength) {
    if (eight(i))
      i += 8;
    else
      ascii = false;
  }
  if (ascii && i < ALength && ALength >= 8) {
    if (eight(ALength - 8))
      i = ALength;
    else
      ascii = false;
  }
  escapes = special != 0;
#endif
  for (; ascii && i < ALength; ++i) {
    const unsigned char c = static_cast<unsigned char>(AStart[i]);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    escapes |= c == '&' || c == '\\';
    text[i] = static_cast<Char>(c);
  }
  // ASCII reads the same in every page.
  size_t length = ALength;
  if (ascii) {
    if (!escapes) return {text, ALength};
    FScratch = TZRLXMLHelper::DecodeString(std::u16string_view(text, ALength));
  } else if (FEncoding.Encoding == mxeUTF8 || (!FEncodingDeclared && InputIsUTF8())) {
    const std::string_view rest(AStart + i, ALength - i);
    length = static_cast<size_t>(UTF8ToUnits(rest, text + i) - text);
    escapes = escapes || HoldsEscape(rest);
    if (!escapes) {
      if (!AStore) FScratch.resize(length);
      return {text, length};
    }
    FScratch = TZRLXMLHelper::DecodeString(std::u16string_view(text, length));
  } else {
    // A code page may spell "&" with other bytes: always look at the characters.
    FScratch = Decoded(ToUnicode(std::string_view(AStart, ALength), FCodePage));
  }
  if (!AStore) return FScratch;
  // Decoding references only shortens a text; a code page's may be longer.
  Char* decoded = FScratch.size() <= length ? text : TZRLXMLReading::Characters(AStore, FScratch.size());
  std::copy(FScratch.begin(), FScratch.end(), decoded);
  return {decoded, FScratch.size()};
}

void TZRLTextXMLParser::StoreText(TZRLXMLNode* ANode, const char* AStart, const char* AEnd, bool APreserve) {
  if (!AStart) return;
  const bool inInput = FJoinedText.empty();
  if (!inInput) {
    FJoinedText.append(AStart, AEnd);
    AStart = FJoinedText.data();
    AEnd = AStart + FJoinedText.size();
  }
  if (!APreserve) {
    while (AStart < AEnd && static_cast<unsigned char>(*AStart) <= 32) ++AStart;
    while (AEnd > AStart && static_cast<unsigned char>(AEnd[-1]) <= 32) --AEnd;
  }
  if (AStart != AEnd) SetText(ANode, AStart, static_cast<size_t>(AEnd - AStart), inInput);
  FJoinedText.clear();
}

void TZRLTextXMLParser::SetText(TZRLXMLNode* ANode, const char* AStart, size_t ALength, bool AInInput) {
  size_t readable = AInInput ? static_cast<size_t>(FInputEnd - AStart) : ALength;
  if (FindByte(AStart, AStart + ALength, '\r')) {
    // Before the references are read: a carriage return written as "&#13;" stays one.
    FLineEnds.clear();
    for (size_t i = 0; i < ALength; ++i) {
      if (AStart[i] != '\r') {
        FLineEnds += AStart[i];
      } else {
        FLineEnds += '\n';
        if (i + 1 < ALength && AStart[i + 1] == '\n') ++i;
      }
    }
    AStart = FLineEnds.data();
    ALength = FLineEnds.size();
    readable = ALength;
  }
  TZRLXMLStore* store = TZRLXMLReading::StoreOfRead(ANode);
  const std::u16string_view text = DecodedText(AStart, ALength, store, readable);
  TZRLXMLReading::SetNodeValue(ANode, store, text.data(), text.size());
}

TZRLTextXMLParser::TTagResult TZRLTextXMLParser::ReadTag(TZRLXMLNode* ANode) {
  // The attributes are gathered first, so the list is sized once for all of them.
  FAttributeTokens.clear();
  const auto value = [&](const TAttributeTokens& ATokens, TZRLXMLStore* AStore) {
    if (!ATokens.Value.data()) return std::u16string_view();
    return DecodedText(ATokens.Value.data(), ATokens.Value.size(), AStore,
                       static_cast<size_t>(FInputEnd - ATokens.Value.data()));
  };
  auto finish = [&](TTagResult AResult) {
    if (TZRLXMLStore* store = TZRLXMLReading::StoreOfRead(ANode)) {
      TZRLXMLReading::AddAttributesEach(
          ANode, store, FAttributeTokens.size(),
          [&](size_t AIndex, const std::string*& AName, const Char*& AValue, size_t& ALength) {
            const std::u16string_view text = value(FAttributeTokens[AIndex], store);
            AName = store->SharedName(FAttributeTokens[AIndex].Name);
            AValue = text.data();
            ALength = text.size();
          });
      return AResult;
    }
    TZRLXMLReading::ReserveAttributes(ANode, nullptr, static_cast<int32_t>(FAttributeTokens.size()));
    for (const TAttributeTokens& tokens : FAttributeTokens) {
      const std::u16string_view text = value(tokens, nullptr);
      TZRLXMLReading::AddAttribute(ANode, nullptr, tokens.Name, text.data(), text.size());
    }
    return AResult;
  };
  int32_t counter = 0;
  // The common name right after "<" is read as the tokenizer's word would be.
  if (FDataLength > 0) {
    const char c = *FData;
    if (!(ClassOf(c) & ccWordEnd) && c != '"' && c != '\'') {
      const char* nameEnd = FindWordEnd(FData + 1, FData + FDataLength);
      TZRLXMLReading::SetNodeName(ANode, std::string_view(FData, static_cast<size_t>(nameEnd - FData)));
      FDataLength -= static_cast<size_t>(nameEnd - FData);
      FData = nameEnd;
      counter = 1;
    }
  }
  TToken token;
  for (;;) {
    // Where an attribute name is due, the common name="value" is read in one go; it gives what its
    // three tokens would. So is the tag's end after it.
    if (counter == 1 || counter == 4) {
      if (ReadAttributes()) counter = 4;
      const char* const end = FData + FDataLength;
      const char* p = FData;
      while (p < end && (ClassOf(*p) & ccSpace)) ++p;
      if (p < end && *p == '>') {
        FData = p + 1;
        FDataLength = static_cast<size_t>(end - FData);
        return finish(trOpen);
      }
      if (end - p > 1 && (*p == '/' || *p == '?') && p[1] == '>') {
        FData = p + 2;
        FDataLength = static_cast<size_t>(end - FData);
        return finish(trComplete);
      }
    }
    if (!NextToken(token)) break;
    switch (token.Kind) {
      case tkTagClose:
        return finish(trOpen);
      case tkEmptyEnd:
        return finish(trComplete);
      case tkTagOpen:
      case tkComment:
      case tkCData:
        return finish(trFailed);
      default:
        break;
    }
    if (counter > 3) counter = 1;
    if (counter == 0) {
      TZRLXMLReading::SetNodeName(ANode, std::string_view(token.Start, token.Length));
    } else {
      if (counter == 2 && token.Kind != tkEquals) counter = 1;
      if (counter == 1)
        FAttributeTokens.push_back({std::string_view(token.Start, token.Length), std::string_view()});
      else if (counter == 3)
        FAttributeTokens.back().Value = std::string_view(token.Start, token.Length);
    }
    ++counter;
  }
  return finish(trEnded);
}

namespace {

enum TTextForm : uint8_t { tfBytes, tfUTF16LE, tfUTF16BE, tfUTF32 };

// How the text is written, by its byte order mark or, without one, by the zero bytes around its
// first character (text in an 8-bit page or UTF-8 has none there). AMark: the mark's length.
TTextForm TextForm(const char* AText, size_t ALength, size_t& AMark) noexcept {
  const auto* b = reinterpret_cast<const unsigned char*>(AText);
  AMark = 0;
  // UTF-32: its mark, or zero bytes beside and across the first character.
  if (ALength >= 4 && ((b[0] == 0 && b[1] == 0) || (b[2] == 0 && b[3] == 0 && (b[0] != 0) != (b[1] != 0)) ||
                       (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)))
    return tfUTF32;
  if (ALength >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    AMark = 2;
    return tfUTF16LE;
  }
  if (ALength >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    AMark = 2;
    return tfUTF16BE;
  }
  if (ALength >= 2 && b[0] != 0 && b[1] == 0) return tfUTF16LE;
  if (ALength >= 2 && b[0] == 0 && b[1] != 0) return tfUTF16BE;
  return tfBytes;
}

}  // namespace

void TZRLTextXMLParser::Parse(const char* AScan, int64_t ACount) {
  FDocument->Clear();
  size_t length = ACount > 0 ? static_cast<size_t>(ACount) : 0;
  size_t mark;
  const TTextForm form = TextForm(AScan, length, mark);
  if (form == tfUTF32) throw EZRLXMLDocument(u"The XML text is in the encoding \"UTF-32\", which cannot be read");
  // UTF-16 is read in its UTF-8 form; the reader's texts are copied, so that may go at the end.
  std::string utf8;
  if (form != tfBytes) {
    TEncoding* encoding = form == tfUTF16LE ? TEncoding::Unicode() : TEncoding::BigEndianUnicode();
    utf8 = UTF8Encode(encoding->GetString(std::span(reinterpret_cast<const uint8_t*>(AScan) + mark, length - mark)));
    AScan = utf8.data();
    length = utf8.size();
    SetEncoding({0, mxeUTF8});
    FEncodingDeclared = true;
    FFromUTF16 = true;
  }
  TZRLXMLReading::TRead read(FDocument, length);
  FInput = std::string_view(AScan, length);
  FInputEnd = AScan + length;
  FData = AScan;
  FDataLength = length;
  TZRLXMLNode* current = FDocument;
  int32_t depth = 0;
  const char* pendingStart = nullptr;
  bool preserve = false;
  TToken token;
  for (;;) {
    // Between tags only a "<" begins a token that counts: no word or quoted string reaches past
    // one, so the reader goes straight to the next.
    if (FDataLength == 0) break;
    const char* open = FindByte(FData, FData + FDataLength, '<');
    if (!open) break;
    FDataLength -= static_cast<size_t>(open - FData);
    FData = open;
    // An end tag's "</" and a tag's "<" are taken here as the tokenizer would take them; "<!" may
    // begin a comment or CDATA section, which it reads.
    const char second = FDataLength > 1 ? open[1] : '!';
    if (second == '/') {
      token = {open, 2, tkEndTagOpen};
      FData += 2;
      FDataLength -= 2;
    } else if (second != '!') {
      token = {open, 1, tkTagOpen};
      FData += 1;
      FDataLength -= 1;
    } else {
      NextToken(token);
    }
    switch (token.Kind) {
      case tkTagOpen: {
        const char next = FDataLength > 0 ? *FData : '\0';
        if (next == '?' || next == '!') {
          // A declaration or processing instruction: no part of the text around it, which goes
          // on after it.
          if (pendingStart) FJoinedText.append(pendingStart, token.Start);
          TOwned<TZRLXMLNode> temporary = TZRLXMLReading::MakeScratchNode(FDocument);
          const TTagResult result = ReadTag(temporary.get());
          // A declaration cut short names no encoding for sure: the text is read as undeclared.
          UnicodeString encoding;
          if (next == '?' && (result == trOpen || result == trComplete) && temporary->NodeName() == "?xml" &&
              temporary->Attributes()->GetValue("encoding", encoding) && !encoding.empty())
            DeclareEncoding(encoding);
          if (pendingStart) pendingStart = FData;
          break;
        }
        StoreText(current, pendingStart, token.Start, preserve);
        TZRLXMLNode* child = TZRLXMLReading::NewChild(current);
        const TTagResult result = ReadTag(child);
        // Every element the writer preserves says so itself; an element inside a preserved one
        // that does not say so is trimmed, or the indentation before its first child would
        // become its value.
        preserve = false;
        if (TZRLXMLAttribute* space = child->Attributes()->Find("xml:space")) {
          preserve = SameAsciiText(space->Value(), u"preserve");
          child->Attributes()->Remove(space);
        }
        if (result != trOpen) preserve = false;
        if (result == trFailed) return;
        if (result == trOpen) {
          if (++depth > kZRLXMLMaxDepth) RaiseXMLTooDeep();
          current = child;
        }
        pendingStart = FData;
        break;
      }
      case tkEndTagOpen:
        if (current->Count() == 0) StoreText(current, pendingStart, token.Start, preserve);
        FJoinedText.clear();
        preserve = false;
        current = current->Parent();
        if (!current) return;
        --depth;
        pendingStart = nullptr;
        break;
      case tkComment:
        pendingStart = nullptr;
        FJoinedText.clear();
        break;
      case tkCData:
        SetText(current, token.Start, token.Length, true);
        pendingStart = nullptr;
        FJoinedText.clear();
        break;
      default:
        break;
    }
  }
}

void RaiseXMLTooDeep() {
  throw EZRLXMLDocument(u"The XML elements are nested more than " + IntToStr(kZRLXMLMaxDepth) + u" levels deep");
}
