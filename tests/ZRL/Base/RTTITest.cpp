/*
 * Checks TRTTI, which reads and writes published properties by name, as text or as Variant.
 * TWidget publishes one property for each kind of value under test, and TFontLike gives it a
 * nested object to walk into. Prop fetches a property's description from the class, while most
 * calls start from an instance and a name. The expectations depend on how PublishProperties
 * declares the properties: the defaults, setters, stored flags and visibility set there decide the
 * results further down.
 */
#include <gtest/gtest.h>

#include "Platform/System/ColorTypes.h"
#include "Platform/System/FormatSettings.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"

namespace {
enum TFill : uint8_t { fNone, fSolid, fHatch };
ZRL_DECLARE_TYPE_INFO(TFill);
// The names are listed in ordinal order, which ties the text "fHatch" to the value 2.
ZRL_IMPLEMENT_ENUM(TFill, u"fNone", u"fSolid", u"fHatch")

class TFontLike : public TObject {
  ZRL_CLASS(TFontLike, TObject)
  ZRL_PUBLISHED(TFontLike)

 public:
  int32_t Size() const { return FSize; }
  void SetSize(int32_t AValue) { FSize = AValue; }

 private:
  int32_t FSize = 8;
};
ZRL_IMPLEMENT_CLASS(TFontLike)
void TFontLike::PublishProperties(TClassPublisher<TFontLike>& P) {
  // The default must equal the initial value of FSize, since a property is taken as needing no
  // storage while it holds its default.
  P.Property(u"Size", &TFontLike::Size, &TFontLike::SetSize).Default(8);
}

class TWidget : public TObject {
  ZRL_CLASS(TWidget, TObject)
  ZRL_PUBLISHED(TWidget)

 public:
  // Returns the address of a member and is published without a setter, so a path can lead through
  // the font but the font cannot be replaced.
  TFontLike* Font() { return &FFont; }
  TWidget* Child() const { return FChild; }
  void SetChild(TWidget* AValue) { FChild = AValue; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t AValue) { FWidth = AValue; }
  double Ratio() const { return FRatio; }
  void SetRatio(double AValue) { FRatio = AValue; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  TFill Fill() const { return FFill; }
  void SetFill(TFill AValue) { FFill = AValue; }
  uint32_t Mask() const { return FMask; }
  void SetMask(uint32_t AValue) { FMask = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TColor GdiColor() const { return FGdiColor; }
  void SetGdiColor(TColor AValue) { FGdiColor = AValue; }
  uint8_t Alpha() const { return FAlpha; }
  void SetAlpha(uint8_t AValue) { FAlpha = AValue; }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t AValue) { FBig = AValue; }
  int32_t Area() const { return FWidth * FWidth; }
  int32_t Depth() const { return 3; }

 private:
  TFontLike FFont;
  // Not owned: the setter just stores the pointer, so the child has to outlive its use through the
  // parent.
  TWidget* FChild = nullptr;
  int32_t FWidth = 0;
  double FRatio = 0;
  bool FEnabled = true;
  TFill FFill = fNone;
  uint32_t FMask = 0;
  TAlphaColor FColor{};
  TColor FGdiColor{};
  uint8_t FAlpha = 0;
  int64_t FBig = 0;
};
ZRL_IMPLEMENT_CLASS(TWidget)
void TWidget::PublishProperties(TClassPublisher<TWidget>& P) {
  P.Property(u"Font", &TWidget::Font);
  P.Property(u"Child", &TWidget::Child, &TWidget::SetChild);
  P.Property(u"Width", &TWidget::Width, &TWidget::SetWidth).Default(0);
  P.Property(u"Ratio", &TWidget::Ratio, &TWidget::SetRatio);
  P.Property(u"Enabled", &TWidget::Enabled, &TWidget::SetEnabled).Default(true);
  P.Property(u"Fill", &TWidget::Fill, &TWidget::SetFill).Default(fNone);
  // Published without a default, so it counts as stored even while it is 0, unlike Width.
  P.Property(u"Mask", &TWidget::Mask, &TWidget::SetMask);
  P.Property(u"Color", &TWidget::Color, &TWidget::SetColor);
  P.Property(u"GdiColor", &TWidget::GdiColor, &TWidget::SetGdiColor);
  P.Property(u"Alpha", &TWidget::Alpha, &TWidget::SetAlpha);
  P.Property(u"Big", &TWidget::Big, &TWidget::SetBig);
  // Has no setter, which makes it read only for the text and Variant writers alike.
  P.Property(u"Area", &TWidget::Area).Stored(false);
  // Lowered to public, so this property is found when public members are asked for but stays out
  // of the published list.
  P.Property(u"Depth", &TWidget::Depth).Visibility(mvPublic);
  P.Event<TNotifyEvent>(u"OnClick");
}

PPropInfo Prop(const UnicodeString& AName) { return GetPropInfo(TWidget::StaticClass(), AName); }
}  // namespace

TEST(RTTI, ResolvePathFollowsObjectProperties) {
  TWidget outer, inner;
  outer.SetChild(&inner);
  TObject* object = &outer;
  UnicodeString path = u"Child.Font.Size";
  // Both arguments are changed: the object moves from outer to inner and on to inner's font, and
  // the path shrinks to its last part, "Size", ready for the call that sets it.
  TRTTI::ResolvePath(object, path, {mvPublished});
  EXPECT_EQ(object, inner.Font());
  EXPECT_EQ(path, u"Size");
  TRTTI::SetPropValue(object, path, u"12");
  EXPECT_EQ(inner.Font()->Size(), 12);

  // A part that is no object property, and one that holds no object (inner has no child): an
  // error naming the part, and both arguments as they were.
  struct {
    const char16_t* Path;
    const char16_t* Message;
  } const errors[] = {
      {u"Width.Size", u"Invalid property type: Width"},
      {u"Child.Child.Font.Size", u"Invalid property type: Child"},
      {u"Nothing.Size", u"Invalid property type: Nothing"},
  };
  // In the "Child.Child" row the first step succeeds and the second finds no object, so keeping
  // the arguments intact means writing them back only on full success.
  for (const auto& e : errors) {
    object = &outer;
    path = e.Path;
    ExpectRaises<EPropertyError>([&] { TRTTI::ResolvePath(object, path, {mvPublished}); }, e.Message);
    EXPECT_EQ(object, &outer);
    EXPECT_EQ(path, e.Path);
  }
}

TEST(RTTI, TextUsesTheInvariantSettingsAndLeavesTheUsersAlone) {
  TFormatSettings comma = TFormatSettings::Invariant();
  // Swaps the two separators, so any conversion that followed the user's settings would give "1,5"
  // instead of "1.5".
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(comma);

  TWidget widget;
  widget.SetRatio(1.5);
  EXPECT_EQ(TRTTI::GetPropValue(&widget, u"Ratio"), u"1.5");
  TRTTI::SetPropValue(&widget, u"Ratio", u"2.25");
  EXPECT_EQ(widget.Ratio(), 2.25);
  TRTTI::SetPropValueAsVariant(&widget, u"Ratio", u"0.5");
  EXPECT_EQ(widget.Ratio(), 0.5);
  // A comma is refused even though the user's settings allow it, and the refused text leaves the
  // old value in place.
  EXPECT_THROW(TRTTI::SetPropValue(&widget, u"Ratio", u"2,25"), EVariantTypeCastError);
  EXPECT_EQ(widget.Ratio(), 0.5);
  EXPECT_EQ(UserFormatSettings(), comma);

  // The settings are shared by the whole process, so they are put back for the tests that run
  // later.
  SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
}

TEST(RTTI, TextForms) {
  TWidget widget;
  // The largest 32-bit unsigned value; passing through a signed 32-bit integer would turn it into
  // -1.
  widget.SetMask(4294967295u);
  widget.SetFill(fHatch);
  // Lies below the 32-bit minimum of -2147483648, so it survives only if all 64 bits are carried.
  widget.SetBig(-5000000000);
  const struct {
    const char16_t* Property;
    const char16_t* Text;
  } rows[] = {
      {u"Mask", u"4294967295"}, {u"Fill", u"fHatch"}, {u"Enabled", u"True"},
      {u"Big", u"-5000000000"}, {u"Width", u"0"},     {u"OnClick", u"TMethod"},
  };
  for (const auto& row : rows) EXPECT_EQ(TRTTI::GetPropValue(&widget, row.Property), row.Text);

  UnicodeString text = u"junk";
  // Without a property the call reports failure and also empties the text, so the "junk" put there
  // before cannot pass for a value.
  EXPECT_FALSE(TRTTI::GetPropValue(&widget, nullptr, text));
  EXPECT_EQ(text, u"");
  EXPECT_EQ(TRTTI::GetPropValue(nullptr, u"Width"), u"");
  EXPECT_TRUE(TRTTI::GetPropValueAsVariant(nullptr, Prop(u"Width"), true).IsEmpty());
  EXPECT_EQ(TRTTI::GetPropValueAsVariant(&widget, Prop(u"Mask"), false).VarType(), varLongWord);

  TRTTI::SetPropValue(&widget, u"Enabled", u"false");
  EXPECT_FALSE(widget.Enabled());
  TRTTI::SetPropValue(&widget, u"Big", u"123456789012");
  EXPECT_EQ(widget.Big(), 123456789012);
  TRTTI::SetPropValue(&widget, nullptr, u"1");  // nothing
}

TEST(RTTI, EnumerationsByNameOrOrdinal) {
  TWidget widget;
  TRTTI::SetEnumPropValue(&widget, Prop(u"Fill"), u"fSolid");
  EXPECT_EQ(widget.Fill(), fSolid);
  TRTTI::SetPropValue(&widget, u"Fill", u"2");
  EXPECT_EQ(widget.Fill(), fHatch);
  // One unknown name and the two ordinals just outside the range 0 to 2. A refused value must
  // leave the property as it was.
  for (const char16_t* bad : {u"fStripes", u"3", u"-1"}) {
    ExpectRaises<EPropertyConvertError>([&] { TRTTI::SetPropValue(&widget, u"Fill", bad); },
                                        u"Can't set \"" + UnicodeString(bad) + u"\" to \"Fill\"");
    EXPECT_EQ(widget.Fill(), fHatch);
  }
}

TEST(RTTI, BooleanFromANumberIsTruncated) {
  TWidget widget;
  const struct {
    Variant Value;
    bool Expected;
  } rows[] = {{0.7, false}, {1.5, true}, {-0.5, false}, {-1.2, true}, {2, true}, {0, false}, {true, true}};
  // The fraction is cut off towards zero before the test for non-zero: 0.7 and -0.5 become 0 and
  // give false, while -1.2 becomes -1 and gives true.
  for (const auto& row : rows) {
    // Starts from the opposite value, so a write that did nothing would be noticed.
    widget.SetEnabled(!row.Expected);
    TRTTI::SetPropValueAsVariant(&widget, u"Enabled", row.Value);
    EXPECT_EQ(widget.Enabled(), row.Expected) << row.Value.AsDouble();
  }
  TRTTI::SetPropValueAsVariant(&widget, u"Enabled", u"True");  // not a number: the platform's rule
  EXPECT_TRUE(widget.Enabled());
}

TEST(RTTI, TypeTests) {
  // Alpha is a uint8_t and still does not count as unsigned here, whereas Mask and Color do.
  const struct {
    const char16_t* Property;
    bool Unsigned, Boolean, Float;
  } rows[] = {
      {u"Mask", true, false, false},      {u"Color", true, false, false},  {u"Width", false, false, false},
      {u"GdiColor", false, false, false}, {u"Alpha", false, false, false}, {u"Big", false, false, false},
      {u"Enabled", false, true, false},   {u"Ratio", false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::u16string(row.Property).size());
    EXPECT_EQ(TRTTI::IsUnsignedInt(Prop(row.Property)), row.Unsigned);
    EXPECT_EQ(TRTTI::IsBoolean(Prop(row.Property)), row.Boolean);
    EXPECT_EQ(TRTTI::IsFloat(Prop(row.Property)), row.Float);
  }
  EXPECT_TRUE(TRTTI::IsSameType(Prop(u"Color"), TypeInfo<TAlphaColor>()));
  // Types are compared by identity, so one colour type does not match the other.
  EXPECT_FALSE(TRTTI::IsSameType(Prop(u"GdiColor"), TypeInfo<TAlphaColor>()));
  EXPECT_FALSE(TRTTI::IsSameType(nullptr, TypeInfo<TAlphaColor>()));
  EXPECT_FALSE(TRTTI::IsString(Prop(u"Width")));
}

TEST(RTTI, StoredReadOnlyAndLookup) {
  TWidget widget;
  EXPECT_FALSE(TRTTI::IsStored(&widget, Prop(u"Width")));  // at its default
  widget.SetWidth(3);
  EXPECT_TRUE(TRTTI::IsStored(&widget, Prop(u"Width")));
  EXPECT_FALSE(TRTTI::IsStored(&widget, Prop(u"Area")));     // stored false
  EXPECT_FALSE(TRTTI::IsStored(&widget, Prop(u"OnClick")));  // an event
  // Still 0 at this point, but with no default to compare against it has to be stored.
  EXPECT_TRUE(TRTTI::IsStored(&widget, Prop(u"Mask")));      // no default: always

  ExpectRaises<EPropReadOnly>([&] { TRTTI::SetPropValue(&widget, u"Area", u"4"); }, u"The Area is read only");
  ExpectRaises<EPropReadOnly>([&] { TRTTI::SetPropValueAsVariant(&widget, u"Area", 4); }, u"The Area is read only");
  EXPECT_EQ(widget.Width(), 3);

  TPropList list;
  int32_t count = -1;
  EXPECT_TRUE(TRTTI::GetProperties(&widget, list, count));
  // Fourteen properties are declared, twelve published values plus the OnClick event and the
  // public Depth, which is left out.
  EXPECT_EQ(count, 13);  // the published ones, not Depth
  EXPECT_FALSE(TRTTI::GetProperties(static_cast<TObject*>(nullptr), list, count));
  // A class with no published properties gives the same answer as a null object: false, with the
  // count set to 0.
  EXPECT_FALSE(TRTTI::GetProperties(TObject::StaticClass(), list, count));
  EXPECT_EQ(count, 0);

  TRttiProperty found = nullptr;
  EXPECT_TRUE(TRTTI::FindPropertyByName(TRTTI::GetType(&widget), u"Depth", found));
  EXPECT_FALSE(TRTTI::FindPropertyByName(TRTTI::GetType(&widget), u"depth", found));  // exact case
  // Still held Depth from the search before, so a failed search has to clear it.
  EXPECT_EQ(found, nullptr);
  // This lookup ignores case, unlike FindPropertyByName above, and returns the same description as
  // Prop.
  EXPECT_EQ(TRTTI::GetPropInfo(&widget, u"width", {mvPublished}), Prop(u"Width"));
  EXPECT_EQ(TRTTI::GetPropInfo(&widget, u"Depth", {mvPublished}), nullptr);
  EXPECT_NE(TRTTI::GetPropInfo(&widget, u"Depth", {mvPublished, mvPublic}), nullptr);
  // The visibility set is matched exactly: asking for public does not include published.
  EXPECT_EQ(TRTTI::GetPropInfo(&widget, u"Width", {mvPublic}), nullptr);  // published, not asked for
  ExpectRaises<EInvalidOperation>([] { TRTTI::GetType(nullptr); }, u"The nil has no RTTI info");
}
