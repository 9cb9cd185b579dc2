#pragma once
// Published properties: what a class shows to the object inspector, to streaming, to property
// paths and to the design commands, and how they read and write it by name.
//
// A class lists its properties by hand in its .cpp, in declaration order:
//
//   class TShape : public TPersistent {
//     ZRL_CLASS(TShape, TPersistent)
//     ZRL_PUBLISHED(TShape)
//    public:
//     int32_t Width() const;            void SetWidth(int32_t AValue);
//     int32_t Side(int32_t AIndex) const;  void SetSide(int32_t AIndex, int32_t AValue);
//     bool IsWidthStored() const;
//   };
//
//   ZRL_IMPLEMENT_CLASS(TShape)
//   void TShape::PublishProperties(TClassPublisher<TShape>& P) {
//     P.Property(u"Width", &TShape::Width, &TShape::SetWidth).Stored(&TShape::IsWidthStored);
//     P.Indexed(u"Left", 0, &TShape::Side, &TShape::SetSide).Default(0);
//     P.Property(u"Area", &TShape::Area);                    // no setter: read-only
//   }
//
// A class's list holds its ancestors' properties first; a class that publishes a property of an
// ancestor's name again replaces it in place. The value of a property moves as a Variant, as an
// ordinal, as an object, or as text (Properties as text take their format settings explicitly).

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/System/Delegates.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NameIndex.h"
#include "Platform/System/Object.h"
#include "Platform/System/Sets.h"
#include "Platform/System/TypeInfo.h"
#include "Platform/System/Variant.h"

enum TMemberVisibility : uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };
using TMemberVisibilities = TSet<TMemberVisibility, 8>;

// The index specifier of a property that has none.
inline constexpr int32_t NoIndex = INT32_MIN;

struct TPropInfo {
  UnicodeString Name;
  PTypeInfo PropType = nullptr;
  TClass Owner = nullptr;   // the class that publishes it (the last one that redeclared it)
  int32_t Index = NoIndex;  // passed to indexed accessors
  int32_t NameIndex = 0;    // position in the owner's list, ancestors' properties first
  TMemberVisibility Visibility = mvPublished;
  // Ordinal properties: the value that streaming leaves out. Without one the value is always
  // written; the other kinds count 0, empty and nil as their default.
  std::optional<int64_t> Default;
  // The stored specifier: a constant, or a function asked per object when set.
  bool StoredConstant = true;
  std::function<bool(TObject* AInstance)> StoredFunction;

  // The value in its kind's carrier: ordinals as Int64 (an unsigned 64-bit value as its bits),
  // floats as Double, texts as UnicodeString, objects as object references. Not set for events.
  std::function<Variant(TObject* AInstance)> Getter;
  // Empty for a read-only property.
  std::function<void(TObject* AInstance, const Variant& AValue)> Setter;

  bool IsReadable() const noexcept { return static_cast<bool>(Getter); }
  bool IsWritable() const noexcept { return static_cast<bool>(Setter); }
  // "stored False": never written, shown as not storable.
  bool IsStoredConstFalse() const noexcept { return !StoredFunction && !StoredConstant; }
};

using PPropInfo = const TPropInfo*;
using TPropList = std::vector<PPropInfo>;

// The properties of one class, its ancestors' first. Built once per class, on first use, from the
// class's PublishProperties; read by any thread without a lock after that.
class TPropertyTable {
 public:
  explicit TPropertyTable(TClass AClass);
  TPropertyTable(const TPropertyTable&) = delete;
  TPropertyTable& operator=(const TPropertyTable&) = delete;

  TClass Class() const noexcept { return FClass; }
  std::span<const PPropInfo> Properties() const noexcept { return FProperties; }
  // The property of that name (compared ignoring ASCII case), of any visibility; nullptr for none.
  PPropInfo Find(std::u16string_view AName) const;
  // Adds a property of the class; one that an ancestor published under the same name is replaced
  // in its place.
  TPropInfo& Add(TPropInfo AInfo);

 private:
  TClass FClass;
  std::deque<TPropInfo> FOwn;  // stable addresses: PPropInfo values live as long as the program
  TPropList FProperties;
  TNameIndex FIndex;  // positions in FProperties by name
};

// The table of AClass (and so of its ancestors), built on first use; later calls take no lock.
const TPropertyTable& PropertyTableOf(TClass AClass);

// ---- Lookup ---------------------------------------------------------------------------------

// The properties of a class whose visibility is in AVisibilities, in the class's order.
TPropList GetPropList(TClass AClass, TMemberVisibilities AVisibilities = {mvPublished});
TPropList GetPropList(const TObject* AInstance, TMemberVisibilities AVisibilities = {mvPublished});
// The published property of that name (compared ignoring ASCII case); nullptr when there is none.
PPropInfo GetPropInfo(TClass AClass, std::u16string_view APropName);
PPropInfo GetPropInfo(const TObject* AInstance, std::u16string_view APropName);
// As GetPropInfo, raising EPropertyError "Property %s does not exist" instead of answering nullptr.
PPropInfo FindPropInfo(const TObject* AInstance, std::u16string_view APropName);

// ---- Reading and writing --------------------------------------------------------------------
// Every routine raises EInvalidCast when AInstance is nil or not of the property's class, and
// EPropReadOnly when writing a property without a setter.

// Ordinal kinds (integer, char, enumeration, set, Int64). Sets read and write as 32-bit ordinals
// (bit i = element i); elements from 32 up read as absent and keep their state on a write. A write
// outside the type's range raises ERangeError.
int64_t GetOrdProp(TObject* AInstance, PPropInfo APropInfo);
void SetOrdProp(TObject* AInstance, PPropInfo APropInfo, int64_t AValue);

// Class kinds. A write of an object that is not of the property's class raises
// EPropertyConvertError.
TObject* GetObjectProp(TObject* AInstance, PPropInfo APropInfo);
void SetObjectProp(TObject* AInstance, PPropInfo APropInfo, TObject* AValue);

// The value as a Variant: integers as Integer (unsigned 32-bit types as Cardinal), Int64, Booleans
// as Boolean, Single as Single, other floats as Double, texts, objects, Variants as they are; with
// APreferStrings enumerations as their value's name and sets as their text ("a,b"). Events give
// their type's name. EPropertyConvertError "Invalid property type: %s" for kinds without a value.
Variant GetPropValue(TObject* AInstance, PPropInfo APropInfo, bool APreferStrings = true);
Variant GetPropValue(TObject* AInstance, std::u16string_view APropName, bool APreferStrings = true);

// Writes AValue converted to the property's type: numbers into integer properties are truncated
// toward zero and range-checked; a text into an enumeration names the value; a text into a set is
// its text form, a number its ordinal; a Boolean into an enumeration is 0 or 1; an object or Empty
// into a class property. Texts and numbers meet with ASettings (the invariant settings when none
// are given).
void SetPropValue(TObject* AInstance, PPropInfo APropInfo, const Variant& AValue);
void SetPropValue(TObject* AInstance, PPropInfo APropInfo, const Variant& AValue, const TFormatSettings& ASettings);
void SetPropValue(TObject* AInstance, std::u16string_view APropName, const Variant& AValue);

// Enumerations by name; an unknown name raises EPropertyConvertError "Invalid property element: %s".
UnicodeString GetEnumProp(TObject* AInstance, PPropInfo APropInfo);
void SetEnumProp(TObject* AInstance, PPropInfo APropInfo, std::u16string_view AValue);

// Sets as text: element names in ordinal order, separated by ",", in brackets when asked.
UnicodeString SetToString(PTypeInfo ASetType, uint32_t AValue, bool ABrackets = false);
// Reads "a,b", "[a, b]" or "[]". Elements from 32 up are left out; an unknown name raises
// EPropertyConvertError "Invalid property element: %s".
uint32_t StringToSet(PTypeInfo ASetType, std::u16string_view AValue);
UnicodeString GetSetProp(TObject* AInstance, PPropInfo APropInfo, bool ABrackets = false);
void SetSetProp(TObject* AInstance, PPropInfo APropInfo, std::u16string_view AValue);

// The stored specifier for this object.
bool IsStoredProp(TObject* AInstance, PPropInfo APropInfo);
// Whether the value equals the property's default: the declared default of an ordinal property
// (never, without one; Int64 counts 0 then), 0 for floats, empty for texts and Variants, nil for
// objects.
bool IsDefaultPropValue(TObject* AInstance, PPropInfo APropInfo);

// ---- Publishing ------------------------------------------------------------------------------

namespace PropertyDetail {
template <class T>
concept IsSetType = TypeInfoDetail::IsSet<T>::value;

// The carrier of a value of type T (see TPropInfo::Getter).
template <class T>
Variant ToCarrier(const T& AValue) {
  if constexpr (std::is_same_v<T, bool>) {
    return static_cast<int64_t>(AValue ? 1 : 0);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(AValue));
  } else if constexpr (IsSetType<T>) {
    return static_cast<int64_t>(AValue.ToOrdinal() & UINT32_MAX);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<int64_t>(AValue);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(AValue);
  } else if constexpr (std::is_pointer_v<T>) {
    return const_cast<TObject*>(static_cast<const TObject*>(AValue));
  } else {
    static_assert(std::is_same_v<T, UnicodeString> || std::is_same_v<T, Variant>, "no property of this type");
    return AValue;
  }
}

template <class T>
T FromCarrier(const Variant& AValue) {
  if constexpr (std::is_same_v<T, bool>) {
    return AValue.AsInt64() != 0;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(AValue.AsInt64()));
  } else if constexpr (IsSetType<T>) {
    return T::FromOrdinal(static_cast<uint64_t>(AValue.AsInt64()) & UINT32_MAX);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(AValue.AsInt64());
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(AValue.AsDouble());
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<T>(AValue.AsObject());  // the class was checked before the write
  } else if constexpr (std::is_same_v<T, UnicodeString>) {
    return AValue.AsString();
  } else {
    return AValue;
  }
}

template <class T>
int64_t OrdinalOf(const T& AValue) {
  return ToCarrier(AValue).AsInt64();
}
}  // namespace PropertyDetail

// Sets the details of the property just published.
template <class C>
class TPropertyBuilder {
 public:
  explicit TPropertyBuilder(TPropInfo& AInfo) noexcept : FInfo(AInfo) {}

  // The ordinal default (an enumeration value, a Boolean, a set, a number).
  template <class T>
  TPropertyBuilder& Default(const T& AValue) {
    FInfo.Default = PropertyDetail::OrdinalOf(AValue);
    return *this;
  }
  TPropertyBuilder& NoDefault() {
    FInfo.Default.reset();
    return *this;
  }
  TPropertyBuilder& Stored(bool AStored) {
    FInfo.StoredConstant = AStored;
    FInfo.StoredFunction = nullptr;
    return *this;
  }
  // A member function answering whether the value is stored; an indexed property's function may
  // take the index.
  template <class F>
  requires std::is_member_function_pointer_v<F> TPropertyBuilder& Stored(F AFunction) {
    if constexpr (std::is_invocable_r_v<bool, F, C*, int32_t>) {
      FInfo.StoredFunction = [AFunction, index = FInfo.Index](TObject* AInstance) {
        return std::invoke(AFunction, static_cast<C*>(AInstance), index);
      };
    } else {
      FInfo.StoredFunction = [AFunction](TObject* AInstance) {
        return std::invoke(AFunction, static_cast<C*>(AInstance));
      };
    }
    return *this;
  }
  // Properties that are not published are found only by lookups that ask for their visibility.
  TPropertyBuilder& Visibility(TMemberVisibility AVisibility) {
    FInfo.Visibility = AVisibility;
    return *this;
  }

 private:
  TPropInfo& FInfo;
};

template <class C>
class TClassPublisher {
 public:
  explicit TClassPublisher(TPropertyTable& ATable) noexcept : FTable(ATable) {}

  template <class G>
  TPropertyBuilder<C> Property(std::u16string_view AName, G AGetter) {
    return Add(AName, NoIndex, AGetter, nullptr);
  }
  template <class G, class S>
  TPropertyBuilder<C> Property(std::u16string_view AName, G AGetter, S ASetter) {
    return Add(AName, NoIndex, AGetter, ASetter);
  }
  // A property whose accessors take AIndex as their first argument.
  template <class G>
  TPropertyBuilder<C> Indexed(std::u16string_view AName, int32_t AIndex, G AGetter) {
    return Add(AName, AIndex, AGetter, nullptr);
  }
  template <class G, class S>
  TPropertyBuilder<C> Indexed(std::u16string_view AName, int32_t AIndex, G AGetter, S ASetter) {
    return Add(AName, AIndex, AGetter, ASetter);
  }
  // An event (a method-pointer property). It is listed so that it can be recognised and skipped;
  // its value is not read or written by name.
  template <class TEvent>
  TPropertyBuilder<C> Event(std::u16string_view AName) {
    TPropInfo info;
    info.Name = UnicodeString(AName);
    info.PropType = TypeInfo<TEvent>();
    return TPropertyBuilder<C>(FTable.Add(std::move(info)));
  }

 private:
  template <class G>
  static decltype(auto) Get(G AGetter, C* AInstance, int32_t AIndex) {
    if constexpr (std::is_invocable_v<G, C*, int32_t>)
      return std::invoke(AGetter, AInstance, AIndex);
    else
      return std::invoke(AGetter, AInstance);
  }

  template <class G, class S>
  TPropertyBuilder<C> Add(std::u16string_view AName, int32_t AIndex, G AGetter, S ASetter) {
    using T = std::decay_t<decltype(Get(AGetter, static_cast<C*>(nullptr), AIndex))>;
    TPropInfo info;
    info.Name = UnicodeString(AName);
    info.PropType = TypeInfo<T>();
    info.Index = AIndex;
    info.Getter = [AGetter, AIndex](TObject* AInstance) {
      return PropertyDetail::ToCarrier<T>(Get(AGetter, static_cast<C*>(AInstance), AIndex));
    };
    if constexpr (!std::is_null_pointer_v<S>) {
      info.Setter = [AGetter, ASetter, AIndex](TObject* AInstance, const Variant& AValue) {
        Set(AGetter, ASetter, static_cast<C*>(AInstance), AIndex, PropertyDetail::FromCarrier<T>(AValue));
      };
    }
    return TPropertyBuilder<C>(FTable.Add(std::move(info)));
  }

  template <class G, class S, class T>
  static void Set([[maybe_unused]] G AGetter, S ASetter, C* AInstance, [[maybe_unused]] int32_t AIndex, T AValue) {
    if constexpr (PropertyDetail::IsSetType<T>) {
      // Elements from 32 up have no bit in the ordinal: they keep their current state.
      const T low32 = T::FromOrdinal(UINT32_MAX);
      AValue = (T(Get(AGetter, AInstance, AIndex)) - low32) + (AValue * low32);
    }
    if constexpr (std::is_invocable_v<S, C*, int32_t, T>)
      std::invoke(ASetter, AInstance, AIndex, AValue);
    else
      std::invoke(ASetter, AInstance, AValue);
  }

  TPropertyTable& FTable;
};
