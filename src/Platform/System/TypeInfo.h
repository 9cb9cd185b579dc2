#pragma once
// Run-time type information of the values that published properties hold: what kind of value a
// type is, its range, the names of an enumeration, the element type of a set, the class of an
// object type. Every named type has exactly one TTypeInfo, so types are told apart by address:
// TColor and TAlphaColor are both integers, yet TypeInfo<TColor>() != TypeInfo<TAlphaColor>().
//
//   enum TZRLBorder : uint8_t { mLeft, mTop, mRight, mBottom };
//   ZRL_DECLARE_TYPE_INFO(TZRLBorder);                                        // in the header
//   ZRL_IMPLEMENT_ENUM(TZRLBorder, u"mLeft", u"mTop", u"mRight", u"mBottom")  // in the .cpp
//
//   TypeInfo<TZRLBorder>(), TypeInfo<TSet<TZRLBorder>>(), TypeInfo<TFont*>(), TypeInfo<int32_t>()

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "Platform/System/Types.h"

struct TClassInfo;
using TClass = const TClassInfo*;
class TPropertyTable;

namespace TypeInfoDetail {
// A pointer set once and read without a lock. A copy starts empty: a type copied from another is a
// type of its own.
template <class T>
class TOncePointer {
 public:
  TOncePointer() noexcept = default;
  TOncePointer(const TOncePointer&) noexcept {}
  TOncePointer& operator=(const TOncePointer&) noexcept { return *this; }
  T* Load() const noexcept { return FValue.load(std::memory_order_acquire); }
  void Store(T* AValue) const noexcept { FValue.store(AValue, std::memory_order_release); }

 private:
  mutable std::atomic<T*> FValue{nullptr};
};
}  // namespace TypeInfoDetail

// Every kind a value can have. The object inspector lists only some of them; the others exist so
// that properties of those kinds can be recognised and skipped.
enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString,
  tkClassRef,
  tkPointer,
  tkProcedure
};

// Storage size and signedness of an ordinal type.
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong, otSQWord, otUQWord };

enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  const char16_t* Name = u"";

  // Ordinal kinds (integer, char, enumeration, set, Int64). The bounds of an unsigned 64-bit type
  // do not fit: its MaxValue holds the bits of 2^64 - 1 (reads -1).
  TOrdType OrdType = otSLong;
  int64_t MinValue = 0;
  int64_t MaxValue = 0;

  // Enumerations: the value names in ordinal order from ordinal 0, and for a subrange the
  // enumeration it is cut from (whose names it shares; nullptr on the enumeration itself).
  std::span<const char16_t* const> EnumNames;
  const TTypeInfo* BaseType = nullptr;

  const TTypeInfo* CompType = nullptr;  // sets: the element type
  TClass ClassType = nullptr;           // classes: the class
  TFloatType FloatType = ftDouble;      // floats: the storage
  // Classes: the class's published properties (Properties.h), built on first use.
  TypeInfoDetail::TOncePointer<const TPropertyTable> PropertyTable;

  bool IsOrdinal() const noexcept;
  bool IsUnsigned() const noexcept {
    return OrdType == otUByte || OrdType == otUWord || OrdType == otULong || OrdType == otUQWord;
  }
  // Whether AValue lies within MinValue..MaxValue, read with the type's signedness.
  bool InRange(int64_t AValue) const noexcept;
};

using PTypeInfo = const TTypeInfo*;

// The name of an enumeration value; empty for an ordinal outside the type's range.
UnicodeString GetEnumName(PTypeInfo ATypeInfo, int64_t AValue);
// The ordinal of the enumeration value named AName (ASCII letters compared ignoring case);
// -1 when no value of the type's range bears that name.
int64_t GetEnumValue(PTypeInfo ATypeInfo, std::u16string_view AName);

// ---- Built-in types -------------------------------------------------------------------------

PTypeInfo ZRLTypeInfo(bool*);  // "Boolean": an enumeration of False and True
PTypeInfo ZRLTypeInfo(int8_t*);
PTypeInfo ZRLTypeInfo(uint8_t*);
PTypeInfo ZRLTypeInfo(int16_t*);
PTypeInfo ZRLTypeInfo(uint16_t*);
PTypeInfo ZRLTypeInfo(int32_t*);
PTypeInfo ZRLTypeInfo(uint32_t*);
PTypeInfo ZRLTypeInfo(int64_t*);
PTypeInfo ZRLTypeInfo(uint64_t*);
PTypeInfo ZRLTypeInfo(char16_t*);
PTypeInfo ZRLTypeInfo(float*);
PTypeInfo ZRLTypeInfo(double*);
PTypeInfo ZRLTypeInfo(UnicodeString*);

// Declares the type information of a type of the program (an enumeration, usually) beside it.
#define ZRL_DECLARE_TYPE_INFO(Type) PTypeInfo ZRLTypeInfo(Type*)

// Defines an enumeration's type information with its value names in ordinal order, from 0.
#define ZRL_IMPLEMENT_ENUM(Enum, ...)                                               \
  PTypeInfo ZRLTypeInfo(Enum*) {                                                    \
    static constexpr const char16_t* names[] = {__VA_ARGS__};                       \
    static const TTypeInfo info = TypeInfoDetail::MakeEnum<Enum>(u"" #Enum, names); \
    return &info;                                                                   \
  }

// Defines the type information of a subrange: a distinct type whose values are those of Base from
// First to Last, with Base's names (and ordinals).
#define ZRL_IMPLEMENT_ENUM_SUBRANGE(Subrange, Base, First, Last)                                                      \
  PTypeInfo ZRLTypeInfo(Subrange*) {                                                                                  \
    static const TTypeInfo info =                                                                                     \
        TypeInfoDetail::MakeSubrange<Subrange>(u"" #Subrange, ZRLTypeInfo(static_cast<Base*>(nullptr)), First, Last); \
    return &info;                                                                                                     \
  }

namespace TypeInfoDetail {
inline constexpr TOrdType OrdTypeOf(size_t ASize, bool ASigned) {
  switch (ASize) {
    case 1: return ASigned ? otSByte : otUByte;
    case 2: return ASigned ? otSWord : otUWord;
    case 4: return ASigned ? otSLong : otULong;
    default: return ASigned ? otSQWord : otUQWord;
  }
}

template <class E>
TTypeInfo MakeEnum(const char16_t* AName, std::span<const char16_t* const> ANames) {
  using U = std::underlying_type_t<E>;
  TTypeInfo info;
  info.Kind = tkEnumeration;
  info.Name = AName;
  info.OrdType = OrdTypeOf(sizeof(U), std::is_signed_v<U>);
  info.MinValue = 0;
  info.MaxValue = static_cast<int64_t>(ANames.size()) - 1;
  info.EnumNames = ANames;
  return info;
}

template <class S, class B>
TTypeInfo MakeSubrange(const char16_t* AName, PTypeInfo ABase, B AFirst, B ALast) {
  TTypeInfo info = *ABase;
  info.Name = AName;
  info.BaseType = ABase;
  info.MinValue = static_cast<int64_t>(AFirst);
  info.MaxValue = static_cast<int64_t>(ALast);
  using U = std::underlying_type_t<S>;
  info.OrdType = OrdTypeOf(sizeof(U), std::is_signed_v<U>);
  return info;
}

template <class T>
concept HasDeclaredTypeInfo = requires {
  ZRLTypeInfo(static_cast<T*>(nullptr));
};

template <class T>
struct IsSet : std::false_type {};

template <class T>
struct IsMethod : std::false_type {};

// The one set type of an element type.
PTypeInfo MakeSetTypeInfo(PTypeInfo AElementType);
PTypeInfo MethodTypeInfo();
PTypeInfo VariantTypeInfo();
PTypeInfo ClassTypeInfo(TClass AClass);
}  // namespace TypeInfoDetail

template <class E, size_t N>
class TSet;
template <class E, size_t N>
struct TypeInfoDetail::IsSet<TSet<E, N>> : std::true_type {
  using Element = E;
};

template <class S>
class TMethod;
template <class S>
struct TypeInfoDetail::IsMethod<TMethod<S>> : std::true_type {};

class Variant;
class TObject;

// The type information of T: a type declared with ZRL_DECLARE_TYPE_INFO or built in, a TSet of
// such an enumeration, a pointer to a class of the object model, a method pointer, or Variant.
template <class T>
PTypeInfo TypeInfo() {
  using namespace TypeInfoDetail;
  if constexpr (HasDeclaredTypeInfo<T>) {
    return ZRLTypeInfo(static_cast<T*>(nullptr));
  } else if constexpr (IsSet<T>::value) {
    static const PTypeInfo info = MakeSetTypeInfo(TypeInfo<typename IsSet<T>::Element>());
    return info;
  } else if constexpr (IsMethod<T>::value) {
    return MethodTypeInfo();
  } else if constexpr (std::is_same_v<T, Variant>) {
    return VariantTypeInfo();
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>) {
    return ClassTypeInfo(std::remove_cv_t<std::remove_pointer_t<T>>::StaticClass());
  } else {
    static_assert(sizeof(T) == 0, "no type information for this type: declare it with ZRL_DECLARE_TYPE_INFO");
  }
}
