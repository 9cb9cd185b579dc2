/*
 * Checks run-time type information, published properties and the class registry against small
 * classes declared here. Each class with a PublishProperties method describes its properties
 * there, and the tests then read and write them by name or through the PPropInfo that GetPropInfo
 * returns, comparing the outcome with the plain accessors. A value passes through a Variant, an
 * ordinal, an object pointer or text, and writes that do not fit must raise and leave the object
 * as it was. The last test fills the class registry, creates objects from it and empties it again
 * of what it added.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"

namespace {
enum TShapeKind : uint8_t { skCircle, skSquare, skTriangle, skStar };
ZRL_DECLARE_TYPE_INFO(TShapeKind);
// Names stand in ordinal order, so skTriangle, the third, is ordinal 2. A new enumerator needs its
// name at the same position.
ZRL_IMPLEMENT_ENUM(TShapeKind, u"skCircle", u"skSquare", u"skTriangle", u"skStar")

// A subrange of TShapeKind: the polygons.
enum class TPolygonKind : uint8_t {};
ZRL_DECLARE_TYPE_INFO(TPolygonKind);
// The bounds are ordinals 1 and 2 of TShapeKind. The enum itself declares no enumerators, as names
// and values come from the base type.
ZRL_IMPLEMENT_ENUM_SUBRANGE(TPolygonKind, TShapeKind, skSquare, skTriangle)

// Forty elements: the set's 32-bit ordinal has no bit for the last eight.
enum TChannel : uint8_t { ch0 = 0, ch1 = 1, ch2 = 2, ch31 = 31, ch35 = 35, ch39 = 39 };
ZRL_DECLARE_TYPE_INFO(TChannel);
// All forty names are given although the enum declares just six enumerators: the position of a
// name is its ordinal, so leaving one out would shift those after it.
ZRL_IMPLEMENT_ENUM(TChannel, u"ch0", u"ch1", u"ch2", u"ch3", u"ch4", u"ch5", u"ch6", u"ch7", u"ch8", u"ch9", u"ch10",
                   u"ch11", u"ch12", u"ch13", u"ch14", u"ch15", u"ch16", u"ch17", u"ch18", u"ch19", u"ch20", u"ch21",
                   u"ch22", u"ch23", u"ch24", u"ch25", u"ch26", u"ch27", u"ch28", u"ch29", u"ch30", u"ch31", u"ch32",
                   u"ch33", u"ch34", u"ch35", u"ch36", u"ch37", u"ch38", u"ch39")
using TChannels = TSet<TChannel>;

class TShape : public TObject {
  ZRL_CLASS(TShape, TObject)
  ZRL_PUBLISHED(TShape)

 public:
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t AValue) { FWidth = AValue; }
  uint8_t Alpha() const { return FAlpha; }
  void SetAlpha(uint8_t AValue) { FAlpha = AValue; }
  uint32_t Mask() const { return FMask; }
  void SetMask(uint32_t AValue) { FMask = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  TShapeKind Kind() const { return FKind; }
  void SetKind(TShapeKind AValue) { FKind = AValue; }
  TChannels Channels() const { return FChannels; }
  void SetChannels(TChannels AValue) { FChannels = AValue; }
  float Scale() const { return FScale; }
  void SetScale(float AValue) { FScale = AValue; }
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& AValue) { FCaption = AValue; }
  // Computed from the width, with no field or setter behind it, which makes the published property
  // read-only.
  int32_t Area() const { return FWidth * FWidth; }
  // AIndex must be 0 or 1, the two elements of FSides. The published Left passes 0 and Right
  // passes 1.
  int32_t Side(int32_t AIndex) const { return FSides[AIndex]; }
  void SetSide(int32_t AIndex, int32_t AValue) { FSides[AIndex] = AValue; }
  // A side of zero counts as not worth storing. The function takes the index so that one function
  // can answer for both Left and Right.
  bool IsSideStored(int32_t AIndex) const { return FSides[AIndex] != 0; }

 private:
  int32_t FWidth = 0;
  uint8_t FAlpha = 0;
  uint32_t FMask = 0;
  TAlphaColor FColor{};
  // Must agree with the Default(true) published for Visible, since a test expects a fresh shape to
  // hold its default there.
  bool FVisible = true;
  TShapeKind FKind = skCircle;
  // Holds up to forty channels, more than the 32-bit ordinal can carry, so the accessors here see
  // elements that a reflected read does not.
  TChannels FChannels;
  float FScale = 1;
  UnicodeString FCaption;
  int32_t FSides[2] = {0, 0};
};
ZRL_IMPLEMENT_CLASS(TShape)

void TShape::PublishProperties(TClassPublisher<TShape>& P) {
  // The order of these calls is the order GetPropList reports, and Width must come first for its
  // NameIndex to be 0.
  P.Property(u"Width", &TShape::Width, &TShape::SetWidth).Default(0);
  P.Property(u"Alpha", &TShape::Alpha, &TShape::SetAlpha);
  // No default is given for Mask, so even its initial 0 is not reported as a default value.
  P.Property(u"Mask", &TShape::Mask, &TShape::SetMask);
  P.Property(u"Color", &TShape::Color, &TShape::SetColor);
  P.Property(u"Visible", &TShape::Visible, &TShape::SetVisible).Default(true);
  P.Property(u"Kind", &TShape::Kind, &TShape::SetKind).Default(skCircle);
  P.Property(u"Channels", &TShape::Channels, &TShape::SetChannels);
  P.Property(u"Scale", &TShape::Scale, &TShape::SetScale);
  P.Property(u"Caption", &TShape::Caption, &TShape::SetCaption);
  // Without a setter the property is not writable, and Stored(false) marks it as a constant "do
  // not store" that can be seen without asking an object.
  P.Property(u"Area", &TShape::Area).Stored(false);
  // Left and Right share one getter, one setter and one stored function, and differ only in the
  // index handed to them.
  P.Indexed(u"Left", 0, &TShape::Side, &TShape::SetSide).Stored(&TShape::IsSideStored);
  P.Indexed(u"Right", 1, &TShape::Side, &TShape::SetSide).Stored(&TShape::IsSideStored);
}

class TGroup : public TShape {
  ZRL_CLASS(TGroup, TShape)
  ZRL_PUBLISHED(TGroup)

 public:
  TShape* Child() const { return FChild; }
  void SetChild(TShape* AValue) { FChild = AValue; }
  int32_t Depth() const { return 7; }
  TNotifyEvent OnChange;

 private:
  // The group does not own its child: nothing here frees it, and the tests assign objects that
  // live on the stack.
  TShape* FChild = nullptr;
};
ZRL_IMPLEMENT_CLASS(TGroup)

void TGroup::PublishProperties(TClassPublisher<TGroup>& P) {
  P.Property(u"Child", &TGroup::Child, &TGroup::SetChild);
  // Uses the accessors of TShape, so the value still lives in the inherited field. Only the
  // description changes, with TGroup as its owner and 10 as its default.
  P.Property(u"Width", &TShape::Width, &TShape::SetWidth).Default(10);  // a new default, in place
  P.Property(u"Depth", &TGroup::Depth).Visibility(mvPublic);
  P.Event<TNotifyEvent>(u"OnChange");
}

// A class without properties of its own lists its ancestors'.
class TPlainGroup : public TGroup {
  // With no ZRL_PUBLISHED and no PublishProperties of its own, the class relies on the lookup
  // going on to TGroup.
  ZRL_CLASS(TPlainGroup, TGroup)
};
ZRL_IMPLEMENT_CLASS(TPlainGroup)

class TTally : public TObject {
  ZRL_CLASS(TTally, TObject)
  ZRL_PUBLISHED(TTally)

 public:
  // Unsigned 64-bit, so that totals above the largest int64_t test the conversions that a signed
  // path would break.
  uint64_t Total() const { return FTotal; }
  void SetTotal(uint64_t AValue) { FTotal = AValue; }

 private:
  uint64_t FTotal = 0;
};
ZRL_IMPLEMENT_CLASS(TTally)

void TTally::PublishProperties(TClassPublisher<TTally>& P) { P.Property(u"Total", &TTally::Total, &TTally::SetTotal); }

// Reduces a property list to its names in list order, so that a comparison checks both content and
// sequence.
std::vector<UnicodeString> Names(const TPropList& AList) {
  std::vector<UnicodeString> names;
  for (PPropInfo info : AList) names.push_back(info->Name);
  return names;
}

}  // namespace

TEST(TypeInfo, NamedTypesKeepTheirIdentity) {
  const PTypeInfo types[] = {TypeInfo<TColor>(), TypeInfo<TAlphaColor>(), TypeInfo<int32_t>(), TypeInfo<uint32_t>()};
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(types[i]->Kind, tkInteger);
    // Starting at i + 1 compares each pair once. The colour types must differ from the plain
    // integers, although all four share the kind tkInteger.
    for (size_t j = i + 1; j < std::size(types); ++j) EXPECT_NE(types[i], types[j]);
  }
  EXPECT_EQ(UnicodeString(TypeInfo<TAlphaColor>()->Name), u"TAlphaColor");
  EXPECT_TRUE(TypeInfo<uint32_t>()->IsUnsigned());
  EXPECT_EQ(TypeInfo<uint32_t>()->MaxValue, 4294967295);
  EXPECT_FALSE(TypeInfo<int32_t>()->IsUnsigned());

  const PTypeInfo boolean = TypeInfo<bool>();
  EXPECT_EQ(boolean->Kind, tkEnumeration);
  // A bool is described as an enumeration whose ordinal 1 is "True". The lookup below uses lower
  // case, as names are matched without regard to case.
  EXPECT_EQ(GetEnumName(boolean, 1), u"True");
  EXPECT_EQ(GetEnumValue(boolean, u"false"), 0);

  EXPECT_EQ(TypeInfo<TShape*>()->Kind, tkClass);
  EXPECT_EQ(TypeInfo<TShape*>()->ClassType, TShape::StaticClass());
  EXPECT_EQ(TypeInfo<TChannels>()->Kind, tkSet);
  EXPECT_EQ(TypeInfo<TChannels>()->CompType, TypeInfo<TChannel>());
  EXPECT_EQ(TypeInfo<TNotifyEvent>()->Kind, tkMethod);
}

TEST(TypeInfo, OneSetTypePerElementType) {
  // The capacity of the TSet is no part of the type reflection sees.
  EXPECT_EQ((TypeInfo<TSet<TChannel, 40>>()), TypeInfo<TChannels>());
  // The same element type with an explicit capacity of 4 and with the default one must give the
  // same pointer, because type identity is compared by address.
  const PTypeInfo kinds = TypeInfo<TSet<TShapeKind, 4>>();
  EXPECT_EQ(kinds, TypeInfo<TSet<TShapeKind>>());
  EXPECT_NE(kinds, TypeInfo<TChannels>());
  EXPECT_EQ(UnicodeString(kinds->Name), u"set of TShapeKind");
}

TEST(TypeInfo, EnumerationNamesAndSubranges) {
  const PTypeInfo kind = TypeInfo<TShapeKind>();
  EXPECT_EQ(kind->MaxValue, 3);
  EXPECT_EQ(GetEnumName(kind, skTriangle), u"skTriangle");
  // An ordinal past the maximum of 3 gives an empty name, and an unknown name gives -1. Neither
  // raises.
  EXPECT_EQ(GetEnumName(kind, 4), u"");
  EXPECT_EQ(GetEnumValue(kind, u"SKSTAR"), skStar);
  EXPECT_EQ(GetEnumValue(kind, u"skHexagon"), -1);

  // The subrange has its own identity, shares the names and ordinals, and stops at its bounds.
  const PTypeInfo polygon = TypeInfo<TPolygonKind>();
  EXPECT_NE(polygon, kind);
  EXPECT_EQ(polygon->BaseType, kind);
  EXPECT_EQ(GetEnumName(polygon, skSquare), u"skSquare");
  // skCircle is 0, below the lower bound of 1, and skStar is 3, above the upper bound of 2. Both
  // have names in the base type but none here.
  EXPECT_EQ(GetEnumName(polygon, skCircle), u"");
  EXPECT_EQ(GetEnumValue(polygon, u"skTriangle"), skTriangle);
  EXPECT_EQ(GetEnumValue(polygon, u"skStar"), -1);
}

TEST(Properties, InheritedFirstInDeclarationOrder) {
  const std::vector<UnicodeString> shape = {u"Width",    u"Alpha", u"Mask",    u"Color", u"Visible", u"Kind",
                                            u"Channels", u"Scale", u"Caption", u"Area",  u"Left",    u"Right"};
  EXPECT_EQ(Names(GetPropList(TShape::StaticClass())), shape);

  std::vector<UnicodeString> group = shape;
  // Only two names are added to the twelve of TShape: the redeclared Width is not listed twice,
  // and Depth is public rather than published.
  group.insert(group.end(), {u"Child", u"OnChange"});
  EXPECT_EQ(Names(GetPropList(TGroup::StaticClass())), group);
  EXPECT_EQ(Names(GetPropList(TPlainGroup::StaticClass())), group);

  // The redeclared Width keeps its place with the group's default; the public Depth is found only
  // when public properties are asked for.
  PPropInfo width = GetPropInfo(TGroup::StaticClass(), u"width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->NameIndex, 0);
  EXPECT_EQ(width->Owner, TGroup::StaticClass());
  EXPECT_EQ(width->Default, 10);
  // The redeclaration must not write through to the parent, whose own entry still has the default
  // 0.
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), u"Width")->Default, 0);
  EXPECT_EQ(GetPropInfo(TGroup::StaticClass(), u"Depth"), nullptr);
  const TPropList all = GetPropList(TGroup::StaticClass(), {mvPublic, mvPublished});
  // Twelve inherited names, Child and OnChange make fourteen, and the public Depth brings the list
  // to fifteen.
  EXPECT_EQ(all.size(), group.size() + 1);
  EXPECT_EQ(GetPropList(TObject::StaticClass()).size(), 0u);
}

TEST(Properties, LookupByNameIgnoresAsciiCase) {
  // Every property of a class with inherited and redeclared ones, by its name in either case.
  for (PPropInfo info : GetPropList(TGroup::StaticClass())) {
    UnicodeString upper = info->Name, lower = info->Name;
    // Upper and lower case ASCII letters lie 32 apart. Other characters pass unchanged.
    for (char16_t& c : upper) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
    for (char16_t& c : lower) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    // Compares addresses, not names, so looking up WIDTH must give the entry of TGroup and not the
    // one it replaced.
    EXPECT_EQ(GetPropInfo(TGroup::StaticClass(), upper), info) << UTF8Encode(upper);
    EXPECT_EQ(GetPropInfo(TGroup::StaticClass(), lower), info) << UTF8Encode(lower);
  }
  // A name is the whole view, wherever it comes from (a property path, say).
  const std::u16string_view path = u"Caption.Size";
  // The view covers the seven characters of "Caption" and is followed by a dot, not a terminator.
  // A lookup that read on to the terminator would find nothing.
  EXPECT_EQ(GetPropInfo(TShape::StaticClass(), path.substr(0, 7)), GetPropInfo(TShape::StaticClass(), u"Caption"));
  // The near misses are a name cut short, one with a trailing space, an empty one, and a property
  // that only the descendant TGroup has.
  for (const char16_t* missing : {u"Captio", u"Caption ", u"", u"Child"})
    EXPECT_EQ(GetPropInfo(TShape::StaticClass(), missing), nullptr) << UTF8Encode(missing);
  // A null class is treated as having no properties, and the message must quote the view "Size"
  // without the ".x" that follows it in memory.
  ExpectRaises<EPropertyError>([] { FindPropInfo(nullptr, std::u16string_view(u"Size.x").substr(0, 4)); },
                               u"Property Size does not exist");
}

namespace {
// Atomic because the publisher may run on whichever of the threads comes first, and a second run
// at the same time must still be counted.
std::atomic<int> freshPublished{0};

// Looked up by nothing else, so that its table is built by the threads below.
class TFresh : public TObject {
  ZRL_CLASS(TFresh, TObject)
  ZRL_PUBLISHED(TFresh)

 public:
  int32_t Value() const { return 0; }
};
ZRL_IMPLEMENT_CLASS(TFresh)

void TFresh::PublishProperties(TClassPublisher<TFresh>& P) {
  ++freshPublished;
  P.Property(u"Value", &TFresh::Value);
}
}  // namespace

TEST(Properties, TableIsBuiltOnceWhenThreadsAskTogether) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  PPropInfo found[kThreads] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Holds each thread until all eight have arrived, so that the lookups overlap instead of
      // finding a table already built.
      start.arrive_and_wait();
      // Each thread writes its own element, so the array needs no lock. It is read only after the
      // joins below.
      found[i] = GetPropInfo(TFresh::StaticClass(), u"value");
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(freshPublished, 1);
  ASSERT_NE(found[0], nullptr);
  // Equal addresses show that all threads were given the same table, not equal copies.
  for (PPropInfo info : found) EXPECT_EQ(info, found[0]);
}

TEST(Properties, ReadOnlyStoredAndDefault) {
  TShape shape;
  shape.SetWidth(3);
  PPropInfo area = GetPropInfo(&shape, u"Area");
  EXPECT_FALSE(area->IsWritable());
  EXPECT_TRUE(area->IsStoredConstFalse());
  EXPECT_EQ(GetPropValue(&shape, area).AsInteger(), 9);
  // The two write routes are both refused. EXPECT_THROW also accepts a descendant of the named
  // exception, so the second line only requires some EPropertyError.
  EXPECT_THROW(SetPropValue(&shape, area, 4), EPropReadOnly);
  EXPECT_THROW(SetOrdProp(&shape, area, 4), EPropertyError);
  EXPECT_EQ(shape.Width(), 3);

  // Stored functions of indexed properties receive the index.
  shape.SetSide(1, 5);
  // Only side 1 was set, so Right is stored and Left, still 0, is not.
  EXPECT_FALSE(IsStoredProp(&shape, GetPropInfo(&shape, u"Left")));
  EXPECT_TRUE(IsStoredProp(&shape, GetPropInfo(&shape, u"Right")));
  SetPropValue(&shape, u"Left", 8);
  EXPECT_EQ(shape.Side(0), 8);

  EXPECT_FALSE(IsDefaultPropValue(&shape, GetPropInfo(&shape, u"Width")));
  EXPECT_TRUE(IsDefaultPropValue(&shape, GetPropInfo(&shape, u"Visible")));
  EXPECT_FALSE(IsDefaultPropValue(&shape, GetPropInfo(&shape, u"Mask")));  // no default: always written
  // Caption was published without a default, yet an empty text counts as one, and so does the null
  // Child below. An ordinal such as Mask needs a declared default.
  EXPECT_TRUE(IsDefaultPropValue(&shape, GetPropInfo(&shape, u"Caption")));
  TGroup group;
  EXPECT_TRUE(IsDefaultPropValue(&group, GetPropInfo(&group, u"Child")));
  // An event reads as the text "TMethod", not as its handler, and cannot be written from a
  // variant.
  EXPECT_EQ(GetPropValue(&group, u"OnChange").AsString(), u"TMethod");
  EXPECT_THROW(SetPropValue(&group, u"OnChange", 1), EPropertyConvertError);
}

TEST(Properties, ReadAsVariant) {
  TShape shape;
  // With all bits set, this value would turn into -1 if it passed through a signed 32-bit integer.
  shape.SetMask(0xFFFFFFFF);
  shape.SetColor(TAlphaColor{0xFF102030});
  shape.SetScale(0.1f);
  shape.SetKind(skStar);

  const Variant mask = GetPropValue(&shape, u"Mask");
  EXPECT_EQ(mask.VarType(), varLongWord);  // never a negative Integer
  EXPECT_EQ(mask.AsUInt64(), 0xFFFFFFFFu);
  EXPECT_EQ(GetPropValue(&shape, u"Color").AsUInt64(), 0xFF102030u);
  EXPECT_EQ(GetPropValue(&shape, u"Alpha").VarType(), varInteger);
  const Variant scale = GetPropValue(&shape, u"Scale");
  EXPECT_EQ(scale.VarType(), varSingle);
  // Compares with 0.1f widened to double, which is not the double 0.1: the variant must keep the
  // single's exact value.
  EXPECT_EQ(scale.AsDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(GetPropValue(&shape, u"Kind").AsString(), u"skStar");
  // The false asks for the plain value instead of the name, so an enumeration gives its ordinal
  // and a bool stays a Boolean.
  EXPECT_EQ(GetPropValue(&shape, u"Kind", false).VarType(), varInteger);
  EXPECT_EQ(GetPropValue(&shape, u"Visible").AsString(), u"True");
  EXPECT_EQ(GetPropValue(&shape, u"Visible", false).VarType(), varBoolean);
  EXPECT_EQ(GetOrdProp(&shape, GetPropInfo(&shape, u"Mask")), 0xFFFFFFFF);
}

TEST(Properties, WriteConvertsAndChecksTheRange) {
  TShape shape;
  // Fractions are cut towards zero, so 2.7 gives 2 and -2.7 gives -2. True becomes -1 in an
  // integer property but 1 in a Boolean one, and enumerations accept an ordinal or a name in
  // either case.
  struct {
    const char16_t* Property;
    Variant Value;
    int64_t Expected;
  } const cases[] = {
      {u"Width", 2.7, 2},
      {u"Width", -2.7, -2},
      {u"Width", true, -1},
      {u"Alpha", 255, 255},
      {u"Mask", 4294967295u, 4294967295},
      {u"Visible", 0, 0},
      {u"Visible", true, 1},
      {u"Kind", 2, skTriangle},
      {u"Kind", u"SKSQUARE", skSquare},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Property));
    SetPropValue(&shape, c.Property, c.Value);
    EXPECT_EQ(GetOrdProp(&shape, GetPropInfo(&shape, c.Property)), c.Expected);
  }

  // A known value, so that the check after the refused writes can tell that 256 was neither stored
  // nor wrapped to 0.
  shape.SetAlpha(7);
  EXPECT_THROW(SetPropValue(&shape, u"Alpha", 256), ERangeError);
  // Must raise rather than wrap to 4294967295, which would be a valid Mask.
  EXPECT_THROW(SetPropValue(&shape, u"Mask", -1), ERangeError);
  EXPECT_THROW(SetPropValue(&shape, u"Kind", 4), ERangeError);
  EXPECT_THROW(SetPropValue(&shape, u"Visible", 2), ERangeError);
  EXPECT_EQ(shape.Alpha(), 7);
  ExpectRaises<EPropertyConvertError>([&] { SetPropValue(&shape, u"Kind", u"skHexagon"); },
                                      u"Invalid property element: skHexagon");
  ExpectRaises<EPropertyError>([&] { SetPropValue(&shape, u"Height", 1); }, u"Property Height does not exist");

  SetPropValue(&shape, u"Scale", 0.5);
  EXPECT_EQ(shape.Scale(), 0.5f);
  // Null becomes empty text here instead of raising.
  SetPropValue(&shape, u"Caption", Variant::Null());
  EXPECT_EQ(shape.Caption(), u"");
}

TEST(Properties, TextMeetsNumbersWithTheGivenSettings) {
  TShape shape;
  SetPropValue(&shape, u"Scale", u"2.5");  // the invariant settings
  EXPECT_EQ(shape.Scale(), 2.5f);
  SetPropValue(&shape, u"Width", u"-7.9");
  EXPECT_EQ(shape.Width(), -7);
  SetPropValue(&shape, u"Mask", u"4294967295");
  EXPECT_EQ(shape.Mask(), 4294967295u);
  // Without settings of its own the call takes a point as the decimal separator, so the comma
  // makes the text no number.
  EXPECT_THROW(SetPropValue(&shape, u"Scale", u"2,5"), EVariantTypeCastError);

  TFormatSettings comma = TFormatSettings::Invariant();
  comma.DecimalSeparator = u',';
  PPropInfo scale = GetPropInfo(&shape, u"Scale");
  SetPropValue(&shape, scale, u"0,25", comma);
  EXPECT_EQ(shape.Scale(), 0.25f);
  SetPropValue(&shape, GetPropInfo(&shape, u"Caption"), 1.5, comma);
  // The settings work in both directions: the comma parsed "0,25" above and is written here when a
  // number becomes text.
  EXPECT_EQ(shape.Caption(), u"1,5");
  EXPECT_EQ(VarToStr(GetPropValue(&shape, scale)), u"0.25");
  // 1e300 is far beyond what a float can hold. It must raise instead of storing infinity, and the
  // earlier 0.25 stays.
  EXPECT_THROW(SetPropValue(&shape, scale, 1e300), EVariantOverflowError);
  EXPECT_EQ(shape.Scale(), 0.25f);
}

TEST(Properties, UInt64TextKeepsEveryDigit) {
  TTally tally;
  // The first is the largest uint64_t, too big for int64_t. The second would lose its final 1 in a
  // double, so a match shows that the text is converted without either.
  for (const char16_t* text : {u"18446744073709551615", u"10000000000000000001"}) {
    SetPropValue(&tally, u"Total", text);
    EXPECT_EQ(VarToStr(GetPropValue(&tally, u"Total")), text);
  }
  EXPECT_THROW(SetPropValue(&tally, u"Total", u"-1"), ERangeError);
}

TEST(Properties, ObjectsAreCheckedAgainstThePropertyClass) {
  TGroup group;
  TShape shape;
  TGroup inner;
  PPropInfo child = GetPropInfo(&group, u"Child");
  SetObjectProp(&group, child, &inner);  // a descendant of the declared class
  EXPECT_EQ(group.Child(), &inner);
  SetPropValue(&group, child, Variant(&shape));
  EXPECT_EQ(GetObjectProp(&group, child), &shape);
  EXPECT_EQ(GetPropValue(&group, child).AsObject(), &shape);
  // An empty variant clears the reference.
  SetPropValue(&group, child, Variant());
  EXPECT_EQ(group.Child(), nullptr);

  TObject stranger;
  // TObject is an ancestor of TShape, not a descendant, so a plain TObject is refused. A number is
  // no object at all and fails earlier, as a failed cast of the variant.
  EXPECT_THROW(SetObjectProp(&group, child, &stranger), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(&group, child, 5), EVariantTypeCastError);
  // A property of TGroup read on an object of another class, or on none.
  EXPECT_THROW(GetPropValue(&shape, child), EInvalidCast);
  EXPECT_THROW(GetPropValue(nullptr, child), EInvalidCast);
}

TEST(Properties, SetsAsOrdinalAndText) {
  TShape shape;
  shape.SetChannels({ch1, ch2, ch35});
  PPropInfo channels = GetPropInfo(&shape, u"Channels");

  // Elements from 32 up have no bit: they read as absent...
  EXPECT_EQ(GetOrdProp(&shape, channels), 0b110);
  // ch1 and ch2 are bits 1 and 2, giving 0b110. ch35 is in the set but has no place in the ordinal
  // or the text.
  EXPECT_EQ(GetPropValue(&shape, channels).AsString(), u"ch1,ch2");
  EXPECT_EQ(GetPropValue(&shape, channels, false).AsInt64(), 0b110);
  EXPECT_EQ(GetSetProp(&shape, channels, true), u"[ch1,ch2]");

  // ...and keep their state whatever is written.
  SetOrdProp(&shape, channels, 0b1);
  // Bit 0 brings in ch0, the clear bits 1 and 2 remove ch1 and ch2, and ch35 survives because no
  // bit stands for it.
  EXPECT_EQ(shape.Channels(), (TChannels{ch0, ch35}));
  SetPropValue(&shape, channels, u"[ch31, ch39,ch2]");
  // ch39 is a valid name, so the text is accepted, but having no bit it is not added. The spaces
  // around names do no harm.
  EXPECT_EQ(shape.Channels(), (TChannels{ch2, ch31, ch35}));
  SetPropValue(&shape, channels, u"[]");
  EXPECT_EQ(shape.Channels(), (TChannels{ch35}));
  // Bits 31 and 0 are set. The highest bit must arrive as ch31 and not be taken for a sign.
  SetPropValue(&shape, channels, static_cast<uint32_t>(0x80000001u));
  EXPECT_EQ(shape.Channels(), (TChannels{ch0, ch31, ch35}));

  ExpectRaises<EPropertyConvertError>([&] { SetSetProp(&shape, channels, u"ch1,ch40"); },
                                      u"Invalid property element: ch40");
  // The valid ch1 in the refused text was not applied either: the whole text is converted before
  // the set is changed.
  EXPECT_EQ(shape.Channels(), (TChannels{ch0, ch31, ch35}));
  // A space separates names as well as a comma does. ch2 and ch0 give 4 + 1 = 0b101.
  EXPECT_EQ(StringToSet(channels->PropType, u"ch2 ch0"), 0b101u);
  EXPECT_EQ(SetToString(channels->PropType, 0, true), u"[]");
}

namespace {
// A hierarchy whose objects the registry makes with a name.
class TNode : public TObject {
  ZRL_CLASS(TNode, TObject)

 public:
  using FactorySignature = TFactorySignature<const UnicodeString&>;
  explicit TNode(const UnicodeString& AName) : FName(AName) {}
  // Pure virtual, so TNode cannot be instantiated, and creating one through its class reference
  // must raise.
  virtual int32_t Weight() const = 0;
  UnicodeString FName;
};
ZRL_IMPLEMENT_CLASS(TNode)

class TLeaf : public TNode {
  // Inherits both the constructor and FactorySignature from TNode, so it too is made with a name.
  ZRL_CLASS(TLeaf, TNode)

 public:
  using TNode::TNode;
  int32_t Weight() const override { return 1; }
};
ZRL_IMPLEMENT_CLASS(TLeaf)

namespace other {
class TShape : public TObject {  // a second class of that name
  // The registry sees only the name TShape, without the namespace, and so this class clashes with
  // the other one.
  ZRL_CLASS(TShape, TObject)
};
ZRL_IMPLEMENT_CLASS(TShape)
}  // namespace other
}  // namespace

TEST(ClassRegistry, FindsAndMakesClassesByName) {
  RegisterClasses({TLeaf::StaticClass(), TShape::StaticClass()});
  RegisterClass(TLeaf::StaticClass());  // again: nothing happens
  EXPECT_EQ(GetClass(u"tleaf"), TLeaf::StaticClass());
  EXPECT_EQ(FindClass(u"TShape"), TShape::StaticClass());
  // Registering TLeaf does not register its parent. GetClass answers null for an unknown name,
  // where FindClass raises.
  EXPECT_EQ(GetClass(u"TNode"), nullptr);
  ExpectRaises<EClassNotFound>([] { FindClass(u"TNode"); }, u"Class TNode not found");
  ExpectRaises<EFilerError>([] { RegisterClass(other::TShape::StaticClass()); },
                            u"A class named TShape already exists");

  // The argument after the class goes to the constructor in the factory signature of TNode. The
  // caller owns the object and frees it.
  TNode* leaf = CreateObject<TNode>(FindClass(u"TLeaf"), u"first");
  EXPECT_EQ(leaf->ClassType(), TLeaf::StaticClass());
  EXPECT_EQ(leaf->FName, u"first");
  EXPECT_EQ(leaf->Weight(), 1);
  Free(leaf);
  TObject* shape = CreateObject<TObject>(FindClass(u"TShape"));
  EXPECT_TRUE(Is<TShape>(shape));
  Free(shape);

  EXPECT_THROW(CreateObject<TNode>(TNode::StaticClass(), u"abstract"), EInvalidOperation);
  // TShape is a valid class but no TNode, so the cast check refuses it.
  EXPECT_THROW(CreateObject<TNode>(TShape::StaticClass(), u"unrelated"), EInvalidCast);
  EXPECT_THROW(CreateObject<TObject>(TLeaf::StaticClass()), EInvalidOperation);  // not without a name

  // A name is the whole view; the classes after an unregistered one are still found.
  EXPECT_EQ(GetClass(std::u16string_view(u"TLeafy").substr(0, 5)), TLeaf::StaticClass());
  // TLeaf was registered first, so removing it tests that the search does not stop at its former
  // place. Both classes are taken out by the end, leaving neither behind for other tests.
  UnRegisterClass(TLeaf::StaticClass());
  EXPECT_EQ(GetClass(u"TLeaf"), nullptr);
  EXPECT_EQ(GetClass(u"tshape"), TShape::StaticClass());
  UnRegisterClass(TShape::StaticClass());
  EXPECT_EQ(GetClass(u"TShape"), nullptr);
}
