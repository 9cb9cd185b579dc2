/*
 * Saves a component with its properties and children as tagged binary data and reads such data
 * back into an instance that already exists. The writer walks the published properties, then
 * whatever the class defines itself, then the children, and the reader consumes them in that same
 * order. Both sides keep a path prefix that serves only error messages, while the writer's
 * separate name prefix becomes part of the stream. A running count of values lets both check that
 * a class's own callback handled exactly one. Components being read are collected in a list, so
 * that their loading state ends together once the whole stream is done.
 */
#include "Platform/Classes/ComponentStreams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"

ZRL_IMPLEMENT_CLASS(TFiler)
ZRL_IMPLEMENT_CLASS(TWriter)
ZRL_IMPLEMENT_CLASS(TReader)

// The stream's form:
//
//   stream     "TPF0" name(class) text(component name) properties children
//   properties { name(property) value } 0
//   children   { name(class) text(component name) properties children } 0
//   name       a byte count (0 for none) and that many ASCII bytes: letters, digits, "_" (and "."
//              in property names)
//   text       a 32-bit count of UTF-16 code units and the units, low byte first
//   value      one tag byte and what the tag says:
//                Int8 .. Int64   the integer, low byte first
//                Double          the IEEE 754 bits, low byte first
//                Ident           name
//                String          text
//                Set             { name } 0
//                Binary          a 32-bit byte count and the bytes
//                Collection      { Item properties } End
//
// Integers in the stream are little-endian, as everywhere in our streams.

namespace {
// Four chars without a terminating zero, so sizeof yields exactly the bytes that go into the
// stream.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// The numbers are part of the stream format, so reordering the tags or inserting one changes the
// meaning of streams already saved. vtEnd has to stay 0: the writer closes properties, children
// and sets with it, and the reader takes that byte as a name of length zero.
enum TValueTag : uint8_t {
  vtEnd,
  vtItem,
  vtInt8,
  vtInt16,
  vtInt32,
  vtInt64,
  vtDouble,
  vtIdent,
  vtString,
  vtSet,
  vtBinary,
  vtCollection,
  // ReadTag refuses anything above this, so it has to move along when a tag is appended.
  vtLast = vtCollection
};

// The largest length that the single count byte in front of a name can hold.
constexpr size_t kMaxName = 255;
// Collections whose items hold collections, children holding children: far deeper than any class
// nests them, low enough that a stream cannot exhaust the stack.
constexpr int32_t kMaxDepth = 32;

// A child in error messages: its name, or its class and place among its siblings.
UnicodeString ChildPath(std::u16string_view AClassName, std::u16string_view AName, int32_t AIndex) {
  // An unnamed third child of a class TPage appears as "TPage[2]", as the index counts from 0.
  if (!AName.empty()) return UnicodeString(AName);
  return UnicodeString(AClassName) + u'[' + IntToStr(AIndex) + u']';
}

// Only ASCII passes, which is what lets WriteName narrow each character to one byte without loss.
bool IsNameChar(char16_t C, bool AAllowDots) noexcept {
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_' ||
         (AAllowDots && C == u'.');
}

bool IsValidName(std::u16string_view AName, bool AAllowDots) noexcept {
  return !AName.empty() && AName.size() <= kMaxName &&
         std::all_of(AName.begin(), AName.end(), [&](char16_t c) { return IsNameChar(c, AAllowDots); });
}

constexpr std::u16string_view kInvalidValue = u"Invalid property value";
constexpr std::u16string_view kWideSet = u"A set with elements beyond the 32nd has no form in a component stream";

// A set property carries its elements 0 to 31 (Properties.h); a type with more cannot be streamed
// whole.
bool SetFitsStreams(PTypeInfo ASetType) noexcept { return ASetType->CompType->MaxValue <= 31; }

// RAII: puts a field back as it was when the scope ends.
template <class T>
class TRestore {
 public:
  // Takes a copy of the field, so the guard has to be declared before the field is changed.
  explicit TRestore(T& AField) : FField(AField), FSaved(AField) {}
  // Runs during unwinding as well. Fail composes its message before it throws, so the path in an
  // error is still the full one.
  ~TRestore() { FField = std::move(FSaved); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FField;
  T FSaved;
};

struct TNamedAlphaColor {
  const char16_t* Name;
  uint32_t Value;
};

// The one table of named colours; the writer names only these values.
constexpr TNamedAlphaColor kNamedAlphaColors[] = {
    {u"claNull", 0x00000000},    {u"claBlack", 0xFF000000},   {u"claWhite", 0xFFFFFFFF},  {u"claGray", 0xFF808080},
    {u"claSilver", 0xFFC0C0C0},  {u"claNavy", 0xFF000080},    {u"claMaroon", 0xFF800000}, {u"claRed", 0xFFFF0000},
    {u"claGreen", 0xFF008000},   {u"claBlue", 0xFF0000FF},    {u"claYellow", 0xFFFFFF00}, {u"claLime", 0xFF00FF00},
    {u"claFuchsia", 0xFFFF00FF}, {u"claAqua", 0xFF00FFFF},    {u"claTeal", 0xFF008080},   {u"claOlive", 0xFF808000},
    {u"claPurple", 0xFF800080}};

// Returns -1 for a character that is no hexadecimal digit.
int HexDigitValue(char16_t C) noexcept {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}
}  // namespace

// 0xFFFF0000 becomes "claRed", while 0x80FF0000 has no name and becomes "x80FF0000". The leading x
// and the fixed eight digits are what IdentToAlphaColor recognises the numeric form by.
UnicodeString AlphaColorToIdent(TAlphaColor AColor) {
  const auto value = static_cast<uint32_t>(AColor);
  for (const TNamedAlphaColor& named : kNamedAlphaColors)
    if (named.Value == value) return named.Name;
  return u"x" + IntToHex(value, 8);
}

// Accepts both forms AlphaColorToIdent produces, ignoring case. AColor is left untouched when the
// result is false.
bool IdentToAlphaColor(std::u16string_view AIdent, TAlphaColor& AColor) {
  if (AIdent.size() == 9 && (AIdent[0] == u'x' || AIdent[0] == u'X')) {
    uint32_t value = 0;
    for (char16_t c : AIdent.substr(1)) {
      const int digit = HexDigitValue(c);
      // Giving up without a look at the table loses nothing, since no name in it starts with x.
      if (digit < 0) return false;
      // Each digit pushes the earlier ones up by four bits: after "80F" the value is 0x80F. Eight
      // digits fill the 32 bits exactly.
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    AColor = TAlphaColor{value};
    return true;
  }
  for (const TNamedAlphaColor& named : kNamedAlphaColors) {
    if (SameText(AIdent, named.Name)) {
      AColor = TAlphaColor{named.Value};
      return true;
    }
  }
  return false;
}

// ---- TFiler ------------------------------------------------------------------------------------

void TFiler::DefinePropertiesOf(TPersistent* AInstance, TFiler* AFiler) { AInstance->DefineProperties(AFiler); }

// ---- TWriter -----------------------------------------------------------------------------------

void TWriter::WriteComponent(TComponent* AInstance) {
  // The signature stands only at the head of the stream; children start directly with their class
  // name.
  WriteBytes(kSignature, sizeof kSignature);
  WriteName(AInstance->ClassName());
  WriteText(AInstance->Name());
  WriteProperties(AInstance);
  // WriteProperties leaves its list open, so the caller has to close it before the children begin.
  WriteTag(vtEnd);
  WriteChildren(AInstance);
}

// Writes the children depth first, each one complete with its own children before its next sibling
// starts.
void TWriter::WriteChildren(TComponent* AInstance) {
  int32_t index = 0;
  AInstance->GetChildren([&](TComponent* AChild) {
    TRestore names(FNamePrefix);
    TRestore path(FPathPrefix);
    FNamePrefix.clear();
    // The index advances for named children too, as it does in ReadChildren, so an unnamed child
    // has the same place in the messages of both sides.
    FPathPrefix += ChildPath(AChild->ClassName(), AChild->Name(), index++) + u'.';
    WriteName(AChild->ClassName());
    WriteText(AChild->Name());
    WriteProperties(AChild);
    WriteTag(vtEnd);
    WriteChildren(AChild);
  });
  // Written even when there are no children, because the reader looks for a child's class name
  // here in any case.
  WriteTag(vtEnd);
}

// Writes no end mark: a nested object's properties go into the same list as its holder's under
// dotted names, and only the outermost caller knows when that list ends.
void TWriter::WriteProperties(TPersistent* AInstance) {
  for (PPropInfo prop : GetPropList(AInstance))
    if (prop->PropType->Kind != tkMethod && prop->IsReadable() && IsStoredProp(AInstance, prop))
      WriteProperty(AInstance, prop);
  // Gives the class the chance to add values that are not published properties. These also get the
  // current name prefix, so a nested object can define its own.
  DefinePropertiesOf(AInstance, this);
}

void TWriter::WriteProperty(TPersistent* AInstance, PPropInfo AProp) {
  const PTypeInfo type = AProp->PropType;
  // Held objects are dealt with before the check for a writable property, since the reader fills
  // them in place and needs no setter.
  if (type->Kind == tkClass) {
    TObject* object = GetObjectProp(AInstance, AProp);
    // Other components are referred to, not held: their owners make those links in code.
    if (!object || Is<TComponent>(object)) return;
    // Has to be tested before TPersistent, from which TCollection descends. An empty collection is
    // written as well, and reading it empties the target.
    if (auto* collection = Cast<TCollection>(object)) {
      WriteCollection(AProp->Name, collection);
    } else if (auto* persistent = Cast<TPersistent>(object)) {
      TRestore names(FNamePrefix);
      TRestore path(FPathPrefix);
      // For a property Font whose object has a property Size, the stream gets one entry named
      // "Font.Size".
      FNamePrefix += AProp->Name + u'.';
      FPathPrefix += AProp->Name + u'.';
      WriteProperties(persistent);
    }
    return;
  }
  // A value that could not be read back is not written.
  if (!AProp->IsWritable() || IsDefaultPropValue(AInstance, AProp)) return;
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64: {
      const int64_t value = GetOrdProp(AInstance, AProp);
      WritePropName(AProp->Name);
      if (type == TypeInfo<TAlphaColor>())
        WriteIdent(AlphaColorToIdent(TAlphaColor{static_cast<uint32_t>(value)}));
      else
        WriteInteger(value);
      break;
    }
    // The name goes out instead of the ordinal, so a stream keeps its meaning when the
    // enumeration's values are renumbered.
    case tkEnumeration:
      WritePropName(AProp->Name);
      WriteIdent(GetEnumName(type, GetOrdProp(AInstance, AProp)));
      break;
    case tkSet: {
      // The property carries elements 0 to 31 only; the rest would be lost without a word.
      if (!SetFitsStreams(type)) Fail(AProp->Name, kWideSet);
      const auto bits = static_cast<uint32_t>(GetOrdProp(AInstance, AProp));
      WritePropName(AProp->Name);
      WriteTag(vtSet);
      // Bits 5 (binary 101) produce the names of elements 0 and 2.
      for (int64_t i = 0; i < 32; ++i)
        if (bits >> i & 1) WriteName(GetEnumName(type->CompType, i));
      WriteTag(vtEnd);
      ++FValues;
      break;
    }
    case tkFloat:
      WritePropName(AProp->Name);
      WriteFloat(GetPropValue(AInstance, AProp, false).AsDouble());
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: {
      const UnicodeString value = GetPropValue(AInstance, AProp).AsString();
      WritePropName(AProp->Name);
      WriteString(value);
      break;
    }
    case tkVariant: {
      // A number or a text, in the form a property of that type takes.
      const Variant value = GetPropValue(AInstance, AProp, false);
      // A Boolean is kept out of this branch because as an integer it would come back as a number;
      // it ends in the error below.
      if (value.IsOrdinal() && value.VarType() != varBoolean) {
        WritePropName(AProp->Name);
        WriteInteger(value.AsInt64());
      } else if (value.IsFloat()) {
        WritePropName(AProp->Name);
        WriteFloat(value.AsDouble());
      } else if (value.IsStr()) {
        WritePropName(AProp->Name);
        WriteString(value.AsString());
      } else {
        Fail(AProp->Name, u"Its value has no form in a component stream");
      }
      break;
    }
    default: Fail(AProp->Name, u"Its type has no form in a component stream");
  }
}

void TWriter::WriteCollection(std::u16string_view AName, TCollection* ACollection) {
  WritePropName(AName);
  WriteTag(vtCollection);
  for (int32_t i = 0; i < ACollection->Count(); ++i) {
    TRestore names(FNamePrefix);
    TRestore path(FPathPrefix);
    // For the third item of Columns the error path continues with "Columns[2].".
    FPathPrefix += UnicodeString(AName) + u'[' + IntToStr(i) + u"].";
    // The names of an item's properties are relative to the item. Without this, a collection
    // inside a nested object would pass that object's prefix on to its items, and the reader would
    // search them for it.
    FNamePrefix.clear();
    WriteTag(vtItem);
    WriteProperties(ACollection->Items(i));
    WriteTag(vtEnd);
  }
  WriteTag(vtEnd);
  ++FValues;
}

// Picks the narrowest tag that holds the value: 127 takes one byte, 128 takes two, 40000 takes
// four. The reader goes by the tag, so the width need not match the property's type.
void TWriter::WriteInteger(int64_t AValue) {
  if (AValue >= INT8_MIN && AValue <= INT8_MAX) {
    WriteTag(vtInt8);
    Stream()->WriteLittleEndian(static_cast<int8_t>(AValue));
  } else if (AValue >= INT16_MIN && AValue <= INT16_MAX) {
    WriteTag(vtInt16);
    Stream()->WriteLittleEndian(static_cast<int16_t>(AValue));
  } else if (AValue >= INT32_MIN && AValue <= INT32_MAX) {
    WriteTag(vtInt32);
    Stream()->WriteLittleEndian(static_cast<int32_t>(AValue));
  } else {
    WriteTag(vtInt64);
    Stream()->WriteLittleEndian(AValue);
  }
  ++FValues;
}

void TWriter::WriteBoolean(bool AValue) { WriteIdent(AValue ? u"True" : u"False"); }

void TWriter::WriteFloat(double AValue) {
  WriteTag(vtDouble);
  // The bits are copied and not converted to text, so the value comes back exactly.
  Stream()->WriteLittleEndian(std::bit_cast<uint64_t>(AValue));
  ++FValues;
}

void TWriter::WriteString(std::u16string_view AValue) {
  WriteTag(vtString);
  WriteText(AValue);
  ++FValues;
}

// Refuses an empty text and one with dots, which ReadIdent would not accept either.
void TWriter::WriteIdent(std::u16string_view AValue) {
  if (!IsValidName(AValue, false)) Fail({}, u"\"" + UnicodeString(AValue) + u"\" is no identifier");
  WriteTag(vtIdent);
  WriteName(AValue);
  ++FValues;
}

// A class makes the same call for writing and reading; the writer uses AWriteData and leaves the
// other callback alone.
void TWriter::DefineProperty(std::u16string_view AName, const TReaderProc& /*AReadData*/,
                             const TWriterProc& AWriteData, bool AHasData) {
  if (!AHasData || !AWriteData) return;
  WritePropName(AName);
  // With the count at 7 before the callback it has to be 8 afterwards; a callback that writes two
  // numbers leaves 9 and raises.
  const int32_t before = FValues;
  AWriteData(this);
  // Anything but one value would leave a stream that no reader can follow.
  if (FValues != before + 1) Fail(AName, u"The class wrote " + IntToStr(FValues - before) + u" values, not one");
}

void TWriter::DefineBinaryProperty(std::u16string_view AName, const TStreamProc& /*AReadData*/,
                                   const TStreamProc& AWriteData, bool AHasData) {
  if (!AHasData || !AWriteData) return;
  // The byte count precedes the bytes in the stream, so the block is collected in memory until its
  // size is known.
  TMemoryStream block;
  AWriteData(&block);
  if (block.Size() > static_cast<int64_t>(UINT32_MAX)) Fail(AName, u"The block is larger than 4 GB");
  WritePropName(AName);
  WriteTag(vtBinary);
  Stream()->WriteLittleEndian(static_cast<uint32_t>(block.Size()));
  WriteBytes(block.Memory(), block.Size());
  ++FValues;
}

// The one place where the name prefix reaches the stream. The length limit applies to the whole
// dotted name, so deep nesting can exceed it although each part is short.
void TWriter::WritePropName(std::u16string_view AName) {
  const UnicodeString name = FNamePrefix + UnicodeString(AName);
  if (!IsValidName(name, true)) Fail(AName, u"The name cannot be written");
  WriteName(name);
}

void TWriter::WriteName(std::u16string_view AName) {
  // Callers have checked the name; the class name alone comes unchecked.
  if (!IsValidName(AName, true)) Fail({}, u"\"" + UnicodeString(AName) + u"\" cannot be written as a name");
  // Room for the count byte and the longest valid name, which go out in one write.
  uint8_t bytes[1 + kMaxName];
  bytes[0] = static_cast<uint8_t>(AName.size());
  for (size_t i = 0; i < AName.size(); ++i) bytes[1 + i] = static_cast<uint8_t>(AName[i]);
  WriteBytes(bytes, static_cast<int64_t>(1 + AName.size()));
}

void TWriter::WriteText(std::u16string_view AValue) {
  if (AValue.size() > UINT32_MAX) Fail({}, u"The text is too long");
  // Counts UTF-16 units, not bytes or characters: a surrogate pair counts as two.
  Stream()->WriteLittleEndian(static_cast<uint32_t>(AValue.size()));
  std::vector<uint8_t> bytes(AValue.size() * 2);
  for (size_t i = 0; i < AValue.size(); ++i) {
    // The low byte goes first whatever the machine's own order: u'A' (0x0041) becomes 41 00.
    bytes[2 * i] = static_cast<uint8_t>(AValue[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(AValue[i] >> 8);
  }
  WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TWriter::WriteTag(uint8_t ATag) { Stream()->WriteBuffer(&ATag, 1); }

void TWriter::WriteBytes(const void* ABuffer, int64_t ACount) { Stream()->WriteBuffer(ABuffer, ACount); }

// Does not return. An empty AName reports the object as a whole.
void TWriter::Fail(std::u16string_view AName, std::u16string_view ACause) const {
  UnicodeString path = FPathPrefix + UnicodeString(AName);
  // Without a name the prefix ends in a dot, so "Columns[2]." is shown as "Columns[2]".
  if (!path.empty() && path.back() == u'.') path.pop_back();
  if (path.empty()) throw EWriteError(UnicodeString(ACause));
  throw EWriteError(u"Error writing \"" + path + u"\": " + UnicodeString(ACause));
}

// ---- TReader -----------------------------------------------------------------------------------

void TReader::ReadComponent(TComponent* AInstance) {
  // Both states are set before the first property arrives, so that setters can tell a value being
  // loaded from one set by code.
  AInstance->FComponentState.Include(csLoading);
  AInstance->FComponentState.Include(csReading);
  // Starts the list with the root; ReadChildren appends each child it makes, and EndLoading goes
  // through them all.
  FLoading.assign(1, AInstance);
  try {
    try {
      char signature[sizeof kSignature] = {};
      try {
        Stream()->ReadBuffer(signature, sizeof signature);
      } catch (const EReadError&) {
        Fail(u"Invalid stream format");  // too short to be one
      }
      if (std::memcmp(signature, kSignature, sizeof signature) != 0) Fail(u"Invalid stream format");
      // Both are read to move past them. AInstance exists already, and neither its class nor its
      // name is compared with the stream's.
      ReadName(false, false);  // the class name
      ReadText();              // the component's name
    } catch (const Exception& error) {
      // An error raised by Fail already carries the path; passing it through Fail again would put
      // a second "Error reading" in front.
      if (FFailed) throw;
      Fail(error.Message());
    }
    ReadProperties(AInstance);
    ReadChildren(AInstance);
  } catch (...) {
    EndLoading(true);
    throw;
  }
  EndLoading(false);
}

// Ends the reading state of the root and of the children made so far. After a failure Loaded is
// not called, so csLoading is taken away here instead.
void TReader::EndLoading(bool AFailed) {
  // The list is taken over first, so FLoading is already empty when Loaded runs or raises.
  const std::vector<TComponent*> loading = std::exchange(FLoading, {});
  for (TComponent* component : loading) {
    component->FComponentState.Exclude(csReading);
    if (AFailed) component->FComponentState.Exclude(csLoading);
  }
  if (AFailed) return;
  // Every component hears it, also after one of them raised; the first error is passed on.
  TReleaseErrors errors;
  // Starts only after csReading is gone from all of them. The root comes first, then the children
  // in the order they were made.
  for (TComponent* component : loading)
    errors.Run([component] {
      try {
        component->Loaded();
      } catch (...) {
        // An override may raise before it reaches the base Loaded, which is what normally clears
        // this state.
        component->FComponentState.Exclude(csLoading);
        throw;
      }
    });
  errors.Raise();
}

void TReader::ReadChildren(TComponent* AInstance) {
  // Collections and children share this depth. The root's call finds 0, and the 33rd call nested
  // inside one another finds 32 and is refused.
  if (FDepth >= kMaxDepth) Fail(u"Components are nested too deeply");
  TRestore depth(FDepth);
  ++FDepth;
  // The parent's path, kept because FPathPrefix is extended for each child.
  const UnicodeString path = FPathPrefix;
  TRestore prefix(FPathPrefix);
  for (int32_t index = 0;; ++index) {
    TComponent* child = nullptr;
    try {
      // Still holds the previous child's path from the last round; an error in the next class name
      // belongs to the parent.
      FPathPrefix = path;
      FPropName.clear();
      const UnicodeString className = ReadName(true, false);
      // A zero-length name ends the list; it is the vtEnd that WriteChildren puts last.
      if (className.empty()) return;
      const TClass childClass = GetClass(className);
      if (!childClass || !childClass->InheritsFrom(TComponent::StaticClass()))
        Fail(u"Class " + className + u" not found");
      child = AInstance->CreateStreamedChild(childClass);
      if (!child) Fail(u"A " + AInstance->ClassName() + u" holds no " + className);
      child->FComponentState.Include(csLoading);
      child->FComponentState.Include(csReading);
      // Listed before anything else is read, so EndLoading clears the child's states even when its
      // name or properties fail.
      FLoading.push_back(child);
      const UnicodeString name = ReadText();
      // Set before SetName, so that a name it refuses, such as one already taken in the owner, is
      // reported under the child's path.
      FPathPrefix = path + ChildPath(className, name, index) + u'.';
      child->SetName(name);
    } catch (const Exception& error) {
      if (FFailed) throw;
      Fail(error.Message());
    }
    ReadProperties(child);
    ReadChildren(child);
  }
}

// Reads up to the empty name that closes the list.
void TReader::ReadProperties(TPersistent* AInstance) {
  for (;;) {
    try {
      // Drops the previous property's name, which would otherwise be blamed for a damaged name
      // after it.
      FPropName.clear();
      const UnicodeString name = ReadName(true, true);
      if (name.empty()) return;
      FPropName = name;
      ReadProperty(AInstance, name);
    } catch (const Exception& error) {
      if (FFailed) throw;
      // Whatever a setter or a class callback raises as an Exception becomes an EReadError that
      // names the property.
      Fail(error.Message());
    }
  }
}

void TReader::ReadProperty(TPersistent* AInstance, std::u16string_view AName) {
  // Down the dotted path to the object that holds the last name.
  TPersistent* object = AInstance;
  size_t dot;
  // For "Font.Size" the first round finds Font, moves to the object it holds and leaves "Size" for
  // the lookup after the loop.
  while ((dot = AName.find(u'.')) != std::u16string_view::npos) {
    const PPropInfo prop = GetPropInfo(object, AName.substr(0, dot));
    if (!prop || prop->PropType->Kind != tkClass) Fail(u"Property does not exist");
    TObject* held = GetObjectProp(object, prop);
    // Another component is only referred to: a stream never writes into it.
    if (!Is<TPersistent>(held) || Is<TComponent>(held)) Fail(u"No object holds the property");
    object = static_cast<TPersistent*>(held);
    AName.remove_prefix(dot + 1);
  }
  const PPropInfo prop = GetPropInfo(object, AName);
  // A property that is never stored ("Name", which the stream's head carries) is no property of
  // the stream: reading it would make the component something its own stream could not say.
  if (prop && prop->IsStoredConstFalse()) Fail(u"Property is not stored");
  // Events and names that are not published fall through to the values the class defines itself.
  if (prop && prop->PropType->Kind != tkMethod) {
    ReadPropValue(object, prop);
    return;
  }
  FDefinedName = UnicodeString(AName);
  // Still true after DefinePropertiesOf when no call there matched the name. The value is then
  // unread, and its length unknown, so reading cannot go on.
  FDefinedPending = true;
  DefinePropertiesOf(object, this);
  if (FDefinedPending) {
    FDefinedPending = false;
    Fail(u"Property does not exist");
  }
}

void TReader::ReadPropValue(TPersistent* AInstance, PPropInfo AProp) {
  const PTypeInfo type = AProp->PropType;
  const uint8_t tag = ReadTag();
  // Only a collection appears as a value of its own; other held objects are reached through dotted
  // names. Its contents are replaced in place, so the property may be read-only.
  if (type->Kind == tkClass) {
    auto* collection = Cast<TCollection>(GetObjectProp(AInstance, AProp));
    if (tag != vtCollection || !collection) Fail(kInvalidValue);
    ReadCollection(collection);
    return;
  }
  if (!AProp->IsWritable()) Fail(u"Property is read-only");
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
      // A colour stored as a plain integer is accepted too, through the other branch.
      if (type == TypeInfo<TAlphaColor>() && tag == vtIdent) {
        TAlphaColor color{};
        if (!IdentToAlphaColor(ReadName(false, false), color)) Fail(kInvalidValue);
        SetOrdProp(AInstance, AProp, static_cast<uint32_t>(color));
      } else {
        SetOrdProp(AInstance, AProp, ReadIntegerOf(tag));
      }
      break;
    case tkEnumeration: {
      if (tag != vtIdent) Fail(kInvalidValue);
      const int64_t ordinal = GetEnumValue(type, ReadName(false, false));
      if (ordinal < 0) Fail(kInvalidValue);
      SetOrdProp(AInstance, AProp, ordinal);
      break;
    }
    case tkSet: {
      if (tag != vtSet) Fail(kInvalidValue);
      // Also keeps the shift below within 32 bits, since no ordinal of such a set exceeds 31.
      if (!SetFitsStreams(type)) Fail(kWideSet);
      uint32_t bits = 0;
      for (UnicodeString name = ReadName(true, false); !name.empty(); name = ReadName(true, false)) {
        const int64_t ordinal = GetEnumValue(type->CompType, name);
        if (ordinal < 0) Fail(kInvalidValue);
        // Elements 0 and 2 give 1 | 4 = 5; a name that occurs twice changes nothing.
        bits |= uint32_t{1} << ordinal;
      }
      SetOrdProp(AInstance, AProp, bits);
      break;
    }
    case tkFloat:
      SetPropValue(AInstance, AProp, ReadFloatOf(tag));
      break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      if (tag != vtString) Fail(kInvalidValue);
      SetPropValue(AInstance, AProp, ReadText());
      break;
    case tkVariant:
      if (tag == vtDouble)
        SetPropValue(AInstance, AProp, ReadFloatOf(tag));
      else if (tag == vtString)
        SetPropValue(AInstance, AProp, ReadText());
      else
        SetPropValue(AInstance, AProp, ReadIntegerOf(tag));
      break;
    default: Fail(kInvalidValue);
  }
}

void TReader::ReadCollection(TCollection* ACollection) {
  if (FDepth >= kMaxDepth) Fail(u"Collections are nested too deeply");
  TRestore depth(FDepth);
  ++FDepth;
  // Holds back the change hook, which then hears of the whole replacement once, from the outermost
  // EndUpdate.
  ACollection->BeginUpdate();
  try {
    // The stream's items replace the present ones; nothing is merged.
    ACollection->Clear();
    // Taken before the items are read, because their properties overwrite FPropName.
    const UnicodeString path = FPathPrefix + FPropName;
    for (int32_t index = 0;; ++index) {
      const uint8_t tag = ReadTag();
      if (tag == vtEnd) break;
      if (tag != vtItem) Fail(kInvalidValue);
      TCollectionItem* item = ACollection->Add();
      // ReadProperties leaves the name cleared. Putting it back after each item lets an error in
      // the next tag name the collection.
      TRestore name(FPropName);
      TRestore prefix(FPathPrefix);
      FPathPrefix = path + u'[' + IntToStr(index) + u"].";
      ReadProperties(item);
    }
  } catch (...) {
    try {
      ACollection->EndUpdate();
    } catch (...) {
      ReportTeardownError();  // the read's own error is the one the caller hears
    }
    throw;
  }
  // Stands outside the try block, so that an error raised here does not lead to a second EndUpdate
  // for the one BeginUpdate.
  ACollection->EndUpdate();
}

int32_t TReader::ReadInteger() {
  // ReadInt64 has already counted the value, so it is not counted again here.
  const int64_t value = ReadInt64();
  if (value < INT32_MIN || value > INT32_MAX) Fail(kInvalidValue);
  return static_cast<int32_t>(value);
}

int64_t TReader::ReadInt64() {
  const int64_t value = ReadIntegerOf(ReadTag());
  ++FValues;
  return value;
}

double TReader::ReadFloat() {
  const double value = ReadFloatOf(ReadTag());
  ++FValues;
  return value;
}

// Integer tags are accepted as well. An integer beyond 2^53 may be rounded on its way to double.
double TReader::ReadFloatOf(uint8_t ATag) {
  if (ATag == vtDouble) return std::bit_cast<double>(Stream()->ReadLittleEndian<uint64_t>());
  return static_cast<double>(ReadIntegerOf(ATag));
}

bool TReader::ReadBoolean() {
  const UnicodeString ident = ReadIdent();
  if (SameText(ident, u"True")) return true;
  if (SameText(ident, u"False")) return false;
  Fail(kInvalidValue);
}

UnicodeString TReader::ReadString() {
  if (ReadTag() != vtString) Fail(kInvalidValue);
  UnicodeString value = ReadText();
  ++FValues;
  return value;
}

UnicodeString TReader::ReadIdent() {
  if (ReadTag() != vtIdent) Fail(kInvalidValue);
  UnicodeString value = ReadName(false, false);
  ++FValues;
  return value;
}

void TReader::DefineProperty(std::u16string_view AName, const TReaderProc& AReadData,
                             const TWriterProc& /*AWriteData*/, bool /*AHasData*/) {
  // The class offers its defined names one after another; all but the one found in the stream are
  // passed over. Case is ignored.
  if (!FDefinedPending || !AReadData || !SameText(AName, FDefinedName)) return;
  // Cleared before the callback, so that a second offer of the same name does not read again and
  // properties read inside the callback can use the flag themselves.
  FDefinedPending = false;
  const int32_t before = FValues;
  AReadData(this);
  // A reader that took no value, or more than one, would read the next property's name as a value.
  if (FValues != before + 1) Fail(kInvalidValue);
}

void TReader::DefineBinaryProperty(std::u16string_view AName, const TStreamProc& AReadData,
                                   const TStreamProc& /*AWriteData*/, bool /*AHasData*/) {
  if (!FDefinedPending || !AReadData || !SameText(AName, FDefinedName)) return;
  FDefinedPending = false;
  if (ReadTag() != vtBinary) Fail(kInvalidValue);
  const TBytes block = ReadBytes(Stream()->ReadLittleEndian<uint32_t>());
  // The callback gets a stream of its own over the block. However little of it is read, the main
  // stream already stands after the block.
  TReadOnlyMemoryStream stream(block.data(), static_cast<int64_t>(block.size()));
  AReadData(&stream);
}

uint8_t TReader::ReadTag() {
  uint8_t tag = 0;
  Stream()->ReadBuffer(&tag, 1);
  if (tag > vtLast) Fail(u"Unknown value tag " + IntToStr(tag));
  return tag;
}

int64_t TReader::ReadIntegerOf(uint8_t ATag) {
  switch (ATag) {
    case vtInt8: return Stream()->ReadLittleEndian<int8_t>();
    case vtInt16: return Stream()->ReadLittleEndian<int16_t>();
    case vtInt32: return Stream()->ReadLittleEndian<int32_t>();
    case vtInt64: return Stream()->ReadLittleEndian<int64_t>();
    default: Fail(kInvalidValue);
  }
}

// AAllowEmpty is for the places where a zero-length name closes a list; elsewhere an empty name is
// an error.
UnicodeString TReader::ReadName(bool AAllowEmpty, bool AAllowDots) {
  const TBytes bytes = ReadBytes(Stream()->ReadLittleEndian<uint8_t>());
  if (bytes.empty() && AAllowEmpty) return {};
  // Bytes from 0x80 up widen to characters that the check below refuses.
  UnicodeString name(bytes.begin(), bytes.end());
  if (!IsValidName(name, AAllowDots)) Fail(u"Invalid name in the stream");
  return name;
}

UnicodeString TReader::ReadText() {
  // Held in 64 bits so that doubling the largest count, 0xFFFFFFFF, does not wrap.
  const uint64_t count = Stream()->ReadLittleEndian<uint32_t>();
  // Raises when the bytes are not there, before memory for the text is taken.
  const TBytes bytes = ReadBytes(count * 2);
  UnicodeString text(count, u'\0');
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return text;
}

TBytes TReader::ReadBytes(uint64_t ACount) {
  // A negative size means that the stream does not know it.
  const int64_t size = Stream()->Size();
  if (size >= 0) {
    const int64_t position = Stream()->Position();
    // The length is checked before memory is taken: at position 90 of 100, a count of 20 exceeds
    // the 10 bytes left. The position tests come first so that the subtraction cannot go below
    // zero.
    if (position < 0 || position > size || ACount > static_cast<uint64_t>(size - position))
      Fail(u"A length of " + IntToStr(ACount) + u" bytes runs past the end of the stream");
    TBytes bytes(ACount);
    Stream()->ReadBuffer(bytes.data(), static_cast<int64_t>(ACount));
    return bytes;
  }
  // A stream that does not know its size: grow as the bytes arrive, so that a length the stream
  // does not hold costs no more memory than what it held.
  constexpr uint64_t kChunk = 65536;
  TBytes bytes;
  while (bytes.size() < ACount) {
    const size_t done = bytes.size();
    // 150000 bytes arrive as 65536, 65536 and 18928.
    const auto chunk = static_cast<size_t>(std::min<uint64_t>(ACount - done, kChunk));
    bytes.resize(done + chunk);
    Stream()->ReadBuffer(bytes.data() + done, static_cast<int64_t>(chunk));
  }
  return bytes;
}

void TReader::Fail(std::u16string_view ACause) {
  // Tells the handlers further out that the message already has its path, so they pass the error
  // on unchanged.
  FFailed = true;
  UnicodeString path = FPathPrefix + FPropName;
  if (!path.empty() && path.back() == u'.') path.pop_back();
  if (path.empty()) throw EReadError(UnicodeString(ACause));
  throw EReadError(u"Error reading \"" + path + u"\": " + UnicodeString(ACause));
}
