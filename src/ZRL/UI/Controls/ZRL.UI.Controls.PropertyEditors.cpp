/*
 * Turns the published properties of an object into editable text and back, and chooses which
 * editor class serves which property. An editor reads the property afresh on each request; a write
 * is offered to the designer through Changing, stored, and then announced through Changed.
 * Registrations live in one process-wide table that InitializePropertyEditors fills and
 * FinalizePropertyEditors empties. GetEditorClass picks the most specific match there and falls
 * back to one class per type kind. The colour and font dialogs are callbacks set from outside, and
 * without one Edit does nothing.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/Font.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

ZRL_IMPLEMENT_CLASS(TZRLPropertyEditor)
ZRL_IMPLEMENT_CLASS(TZRLBooleanPropertyEditor, IZRLPropertyEditorCustomEditBox, IZRLPropertyEditorCustomDraw)
ZRL_IMPLEMENT_CLASS(TZRLEnumPropertyEditor, IZRLPropertyEditorValueList)
ZRL_IMPLEMENT_CLASS(TZRLSetPropertyEditor, IZRLPropertyEditorSubProperties)
ZRL_IMPLEMENT_CLASS(TZRLSetSubPropertyEditor)
ZRL_IMPLEMENT_CLASS(TZRLAlphaColorPropertyEditor, IZRLPropertyEditorDialog, IZRLPropertyEditorCustomDraw)
ZRL_IMPLEMENT_CLASS(TZRLColorPropertyEditor)
ZRL_IMPLEMENT_CLASS(TZRLCustomFontPropertyEditor, IZRLPropertyEditorDialog, IZRLPropertyEditorCustomDraw)
ZRL_IMPLEMENT_CLASS(TZRLFontPropertyEditor)
ZRL_IMPLEMENT_CLASS(TZRLCustomComponentPropertyEditor, IZRLPropertyEditorValueList)
ZRL_IMPLEMENT_CLASS(TZRLComponentPropertyEditor)
ZRL_IMPLEMENT_CLASS(TZRLObjectPropertyEditor)

namespace {

// The dialogs' slots.
TZRLColorPickerDialogExecute& ColorPickerSlot() {
  static TZRLColorPickerDialogExecute slot;
  return slot;
}

TZRLFontPickerDialogExecute& FontPickerSlot() {
  static TZRLFontPickerDialogExecute slot;
  return slot;
}

// ---- Text checked against the property's type before anyone is asked ----

[[noreturn]] void RaiseRange() { throw ERangeError(u"Range check error"); }

// An ordinal text as the property's setter reads it: an integer exactly, else a number truncated
// toward zero; then the type's range, as the setter checks it.
void CheckOrdinalText(PTypeInfo AType, const UnicodeString& AText) {
  // 128 bits hold both the signed and the unsigned 64-bit range, so one variable serves the range
  // test of either.
  __int128 value = 0;
  int64_t integer = 0;
  uint64_t large = 0;
  if (TryStrToInt64(AText, integer)) {
    value = integer;
  } else if (TryStrToUInt64(AText, large)) {
    value = large;
  } else {
    double number = 0;
    if (!TryStrToFloat(AText, number, TFormatSettings::Invariant()))
      throw EConvertError(u"'" + AText + u"' is not a valid integer value");
    number = std::trunc(number);
    // The bounds are -2^63 and 2^64, both exact as doubles. The test is written in the positive so
    // that a NaN, for which each comparison is false, is refused too and never reaches the cast.
    if (!(number >= -9223372036854775808.0 && number < 18446744073709551616.0)) RaiseRange();
    value = static_cast<__int128>(number);
  }
  // With bounds 0 to 255, "255.9" has become 255 and passes, while "256" raises ERangeError.
  const bool inRange = AType->OrdType == otUQWord ? value >= 0 && value <= static_cast<__int128>(UINT64_MAX)
                                                  : value >= AType->MinValue && value <= AType->MaxValue;
  if (!inRange) RaiseRange();
}

// Raises what writing AText into the property would raise, without writing it.
void CheckText(PPropInfo AInfo, const UnicodeString& AText) {
  const PTypeInfo type = AInfo->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkInt64: CheckOrdinalText(type, AText); break;
    case tkChar:
    case tkWChar:
      // One character stands for itself, so "7" is the character and not ordinal 7. Any other
      // length, the empty text included, has to read as an ordinal.
      if (AText.size() != 1) CheckOrdinalText(type, AText);
      break;
    case tkEnumeration: {
      // Names go first; a number is taken only when it is an ordinal inside the type's range.
      if (GetEnumValue(type, AText) >= 0) break;
      int64_t ordinal = 0;
      if (!TryStrToInt64(AText, ordinal) || !type->InRange(ordinal))
        throw EPropertyConvertError(u"Invalid property element: " + AText);
      break;
    }
    // Parsed only for the exception a bad text raises; the resulting set is dropped.
    case tkSet: StringToSet(type, AText); break;
    case tkFloat: {
      double number = 0;
      if (!TryStrToFloat(AText, number, TFormatSettings::Invariant()))
        throw EConvertError(u"'" + AText + u"' is not a valid floating point value");
      // Infinities and NaN pass, since a single can hold them. A finite value beyond the largest
      // single, such as 1e39, raises here.
      if (type->FloatType == ftSingle && std::isfinite(number) && std::abs(number) > 3.4028234663852886e38)
        RaiseRange();
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
    case tkVariant: break;
    default: throw EPropertyConvertError(u"Invalid property type: " + UnicodeString(type->Name));
  }
}

// ---- The registry's state ----

struct TPropertyInfo {
  // Null matches whatever the object's class is, and also a lookup without an object.
  TClass ComponentClass = nullptr;
  // Null is a valid entry meaning that the property gets no editor; Hide relies on it.
  TZRLPropertyEditorClass EditorClass = nullptr;
  // Empty matches every property name.
  UnicodeString PropertyName;
  PTypeInfo PropertyType = nullptr;
};

struct TRegistry {
  // Indexed by type kind; a slot that is still null means no editor for that kind.
  std::array<TZRLPropertyEditorClass, tkProcedure + 1> Kinds{};
  // Newest first.
  std::vector<TPropertyInfo> Infos;
};

TRegistry& Registry() {
  // Built on first use, so code that registers from another static initialiser finds it ready.
  static TRegistry registry;
  return registry;
}

// The class pointer is tested as well because TypeInherits follows it without a further check.
bool IsClassType(PTypeInfo AType) { return AType && AType->Kind == tkClass && AType->ClassType; }

// AType is AAncestor's class, or a class that inherits it.
bool TypeInherits(PTypeInfo AType, PTypeInfo AAncestor) {
  return IsClassType(AType) && IsClassType(AAncestor) && AType->ClassType->InheritsFrom(AAncestor->ClassType);
}

// All three tests must hold. An entry bound to a class needs an object, so a lookup without one
// finds only unbound entries.
bool Qualifies(const TPropertyInfo& AInfo, PTypeInfo ATypeInfo, TObject* AObject, std::u16string_view APropName) {
  if (AInfo.PropertyType != ATypeInfo && !TypeInherits(ATypeInfo, AInfo.PropertyType)) return false;
  if (AInfo.ComponentClass && (!AObject || !AObject->InheritsFrom(AInfo.ComponentClass))) return false;
  return AInfo.PropertyName.empty() || SameText(AInfo.PropertyName, APropName);
}

// Asks in turn for a class binding, a name, the exact type, a nearer ancestor type and a nearer
// class, and the first point in the candidate's favour settles it. A point on which the best so
// far is ahead does not end the test. A tie gives false and leaves the best in place.
bool MoreSpecific(const TPropertyInfo& ACandidate, const TPropertyInfo& ABest, PTypeInfo ATypeInfo) {
  if (ACandidate.ComponentClass && !ABest.ComponentClass) return true;
  if (!ACandidate.PropertyName.empty() && ABest.PropertyName.empty()) return true;
  if (ACandidate.PropertyType == ATypeInfo && ABest.PropertyType != ATypeInfo) return true;
  // Both types are ancestors of the property's type here, so the one that inherits the other is
  // closer to it.
  if (ACandidate.PropertyType != ABest.PropertyType && TypeInherits(ACandidate.PropertyType, ABest.PropertyType))
    return true;
  return ACandidate.ComponentClass && ABest.ComponentClass && ACandidate.ComponentClass != ABest.ComponentClass &&
         ACandidate.ComponentClass->InheritsFrom(ABest.ComponentClass);
}

}  // namespace

// ==== TZRLPropertyEditorDialogs ====

const TZRLColorPickerDialogExecute& TZRLPropertyEditorDialogs::ColorPicker() { return ColorPickerSlot(); }
// Passing nullptr removes the dialog, as FinalizePropertyEditors does.
void TZRLPropertyEditorDialogs::SetColorPicker(TZRLColorPickerDialogExecute AValue) {
  ColorPickerSlot() = std::move(AValue);
}
const TZRLFontPickerDialogExecute& TZRLPropertyEditorDialogs::FontPicker() { return FontPickerSlot(); }
void TZRLPropertyEditorDialogs::SetFontPicker(TZRLFontPickerDialogExecute AValue) {
  FontPickerSlot() = std::move(AValue);
}

// ==== TZRLPropertyEditor ====

TZRLPropertyEditor::TZRLPropertyEditor(PPropInfo AInfo, TObject* AOwner, IZRLObjectInspector* ADesigner)
    : FDesigner(ADesigner), FOwner(AOwner), FInfo(AInfo) {
  // Borrowed for a moment only: the editor keeps the plain pointer, as it keeps the designer's.
  if (IRef<IZRLObjectInspectorStyleSet> styles = Supports<IZRLObjectInspectorStyleSet>(ADesigner))
    FStyleSet = styles.get();
}

TZRLPropertyEditor::~TZRLPropertyEditor() = default;

// AClass decides the type built, so it must be an editor class whose constructor takes these three
// arguments. The set element editors need more and are built directly in GetProperties.
TOwned<TZRLPropertyEditor> TZRLPropertyEditor::Create(TClass AClass, PPropInfo AInfo, TObject* AOwner,
                                                      IZRLObjectInspector* ADesigner) {
  return TOwned<TZRLPropertyEditor>(CreateObject<TZRLPropertyEditor>(AClass, AInfo, AOwner, ADesigner));
}

UnicodeString TZRLPropertyEditor::Name() const { return FInfo ? FInfo->Name : UnicodeString(); }

// A getter that raises reads as an empty text, so the error does not reach whoever asks for the
// value.
UnicodeString TZRLPropertyEditor::Value() {
  try {
    return TRTTI::GetPropValue(FOwner, FInfo);
  } catch (const Exception&) {
    return {};
  }
}

// The text is checked before Changing is asked, so no handler sees a value that the type cannot
// take: "abc" for an integer raises before one runs. A refusal leaves the property untouched, and
// Changed follows only a write that did not raise.
void TZRLPropertyEditor::SetValue(const UnicodeString& AValue) {
  if (IsReadOnly()) return;
  WriteNamed(AValue, [this, &AValue] { CheckText(FInfo, AValue); });
  if (!Changing(AValue)) return;
  WriteNamed(AValue, [this, &AValue] { TRTTI::SetPropValue(FOwner, FInfo, AValue); });
  Changed();
}

// A class-typed property without a setter does not count as read-only, because its object can
// still be changed in place, as the font editor does with Assign.
bool TZRLPropertyEditor::IsReadOnly() const {
  return FInfo && !FInfo->IsWritable() && FInfo->PropType->Kind != tkClass;
}

bool TZRLPropertyEditor::IsNonStorable() const { return FInfo && FInfo->IsStoredConstFalse(); }

// Without a designer there is nobody to refuse, and the write goes ahead.
bool TZRLPropertyEditor::Changing(const Variant& AValue) {
  return !FDesigner || FDesigner->PropertyChanging(this, AValue);
}

void TZRLPropertyEditor::Changed() {
  if (FDesigner) FDesigner->PropertyChanged(this);
}

void TZRLPropertyEditor::RaiseCannotSet(const UnicodeString& ADisplayValue, const UnicodeString& AReason) {
  // The path tells a nested property from a namesake elsewhere; the plain name serves while the
  // path is empty.
  const UnicodeString name = FullName().empty() ? Name() : FullName();
  throw EPropertyConvertError(u"Can't set \"" + ADisplayValue + u"\" to \"" + name + u"\": " + AReason);
}

void TZRLPropertyEditor::DrawColorValue(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds, TAlphaColor AColor,
                                        std::u16string_view AText) {
  // The swatch is a square one pixel inside the row at top and bottom, so a row 20 high gives a
  // side of 18. A row less than 2 high gives 0 instead of a negative side.
  const int32_t size = std::max(0, R.Height() - 2);
  const TRect swatch(ATextBounds.Left, R.Top + 1, ATextBounds.Left + size, R.Top + 1 + size);
  // Without a style set the plain routine draws, so an editor also paints under a designer that
  // offers none.
  if (StyleSet() && StyleSet()->GetStyleHatch())
    StyleSet()->GetStyleHatch()->DrawColorPreview(ACanvas, swatch, AColor);
  else
    zrDrawColorPreview(ACanvas, swatch, AColor);
  // In a cell narrower than the swatch the right edge is held at the left one, which gives an
  // empty rectangle and not an inverted one.
  const TRect text(swatch.Right + 2, R.Top, std::max(swatch.Right + 2, ATextBounds.Right), R.Bottom);
  zrDrawAlignedText(ACanvas->Handle(), AText, text, taLeftJustify, taVerticalCenter, true);
}

// An Exception of whatever class leaves as EPropertyConvertError naming the property and the text,
// so callers have a single type to expect from a failed write.
void TZRLPropertyEditor::WriteNamed(const UnicodeString& ADisplayValue, const std::function<void()>& AWrite) {
  try {
    AWrite();
  } catch (const Exception& E) {
    RaiseCannotSet(ADisplayValue, E.Message());
  }
}

// ==== TZRLBooleanPropertyEditor ====

namespace {

// The Boolean editor's check box: the tree's check-box picture at the tree's scale, the in-place
// edit's text colours.
void StyleCheckBox(TZRLCustomCheckBox* ABox, IZRLObjectInspectorStyleSet* AStyles) {
  if (!AStyles) return;
  TZRLStyleCheckBox* style = ABox->Style();
  style->SetCollection(AStyles->GetResourceCollection());
  if (TZRLStyleTreeList* tree = AStyles->GetStyleTreeList()) {
    style->Texture()->Assign(tree->CheckMark());
    // A DPI of 0 or less cannot serve as a scale, so the box then keeps its own.
    if (tree->TargetDPI() > 0) ABox->ScaleForPPI(tree->TargetDPI());
  }
  if (TZRLStyleEdit* edit = AStyles->GetStyleInplaceEdit()) {
    style->ColorText()->Assign(edit->ColorText());
    // Hover and pressed take the normal text colour, so the caption does not change under the
    // pointer.
    style->ColorTextHover()->Assign(edit->ColorText());
    style->ColorTextPressed()->Assign(edit->ColorText());
    style->ColorTextDisabled()->Assign(edit->ColorTextDisabled());
  }
}

}  // namespace

TOwned<TControl> TZRLBooleanPropertyEditor::CreateEditBox(const TZRLInplaceInfo& AParams) {
  TOwned<TZRLInplaceCheckBox> box = TZRLInplaceCheckBox::CreateInplace(AParams);
  StyleCheckBox(box.get(), StyleSet());
  // The box is styled while still held by its own type; release then gives up ownership without
  // destroying it, and the result becomes the sole owner.
  return TOwned<TControl>(box.release());
}

void TZRLBooleanPropertyEditor::Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) {
  // Made on the first paint and kept for later ones, so a row that is never painted costs no
  // control. Automatic sizing is off so that the bounds set below hold.
  if (!FDrawBox) {
    FDrawBox = MakeOwned<TZRLInplaceCheckBox>(nullptr);
    FDrawBox->SetAutoSize(false);
  }
  // Styled at each paint: the skin or the scale may have changed since the last.
  TZRLInplaceCheckBox* box = FDrawBox.get();
  StyleCheckBox(box, StyleSet());
  box->Font()->Assign(ACanvas->Font());
  box->InplaceSetValue(Value());
  const TRect bounds(ATextBounds.Left, R.Top, R.Right, R.Bottom);
  box->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  // The view info draws in its owner's coordinates: moved to the cell for the call.
  const HDC dc = ACanvas->Handle();
  TPoint origin;
  GetWindowOrgEx(dc, &origin);
  // With an origin of (0, 0) and a cell at (100, 40) the origin becomes (-100, -40), so drawing at
  // (0, 0) lands on the cell. The guard puts the old origin back even when the drawing raises.
  SetWindowOrgEx(dc, origin.X - bounds.Left, origin.Y - bounds.Top, nullptr);
  TScopeExit restore([dc, origin] { SetWindowOrgEx(dc, origin.X, origin.Y, nullptr); });
  TZRLCheckBoxViewInfo* info = box->ViewInfo();
  info->Calculate(TRect(0, 0, bounds.Width(), bounds.Height()));
  info->Draw(ACanvas);
}

// ==== TZRLEnumPropertyEditor ====

void TZRLEnumPropertyEditor::GetValues(TZRLStringList* AList) {
  const PTypeInfo type = Info()->PropType;
  // The ordinal travels with each name as the item's data.
  for (int64_t i = type->MinValue; i <= type->MaxValue; ++i) AList->Add(GetEnumName(type, i), static_cast<intptr_t>(i));
}

// ==== TZRLSetPropertyEditor ====

UnicodeString TZRLSetPropertyEditor::Value() {
  try {
    // The last argument asks for brackets, so an empty set shows as [] and can be told from a
    // failed read, which is empty.
    return GetSetProp(Owner(), Info(), true);
  } catch (const Exception&) {
    return {};
  }
}

// The children share this editor's property and owner and differ only in their element. None holds
// a part of the set itself, so a write through one shows in the others at their next read. AProc
// takes over each child.
void TZRLSetPropertyEditor::GetProperties(const TZRLPropertyEditorSubPropertiesProc& AProc) {
  const PTypeInfo element = Info()->PropType->CompType;
  for (int64_t i = element->MinValue; i <= element->MaxValue; ++i)
    AProc(MakeOwned<TZRLSetSubPropertyEditor>(Info(), Designer(), static_cast<int32_t>(i), Owner(),
                                              GetEnumName(element, i)));
}

// ==== TZRLSetSubPropertyEditor ====

TZRLSetSubPropertyEditor::TZRLSetSubPropertyEditor(PPropInfo AInfo, IZRLObjectInspector* ADesigner,
                                                   int32_t AElementIndex, TObject* AOwner,
                                                   const UnicodeString& AElementName)
    : TZRLBooleanPropertyEditor(AInfo, AOwner, ADesigner), FElementIndex(AElementIndex), FElementName(AElementName) {}

// Cuts the element's part, because the property really written is the set: "Font.Style.fsBold"
// gives "Font.Style". A path without a dot comes back whole.
UnicodeString TZRLSetSubPropertyEditor::FullName() const {
  const UnicodeString path = TZRLPropertyEditor::FullName();
  const size_t dot = path.rfind(u'.');
  return dot == UnicodeString::npos ? path : path.substr(0, dot);
}

UnicodeString TZRLSetSubPropertyEditor::Value() {
  bool present = false;
  // The ordinal is handled as 32 bits, and shifting such a value by 32 or more is undefined in
  // C++, so an element outside 0 to 31 reads as absent.
  if (FElementIndex >= 0 && FElementIndex < 32) {
    try {
      // An ordinal of 5, binary 101, has elements 0 and 2 present.
      present = (static_cast<uint32_t>(GetOrdProp(Owner(), Info())) >> FElementIndex & 1) != 0;
    } catch (const Exception&) {
      present = false;
    }
  }
  return BoolToStr(present, true);
}

void TZRLSetSubPropertyEditor::SetValue(const UnicodeString& AValue) {
  if (IsReadOnly() || FElementIndex < 0 || FElementIndex >= 32) return;
  const auto current = static_cast<uint32_t>(GetOrdProp(Owner(), Info()));
  const uint32_t bit = uint32_t{1} << FElementIndex;
  // Any text but the exact true text clears the bit. With ordinal 5 and element 1, true gives 5 |
  // 2 = 7, while false gives 5 again and stops at the next line, with nobody asked and nothing
  // written.
  const uint32_t value = AValue == BoolToStr(true, true) ? current | bit : current & ~bit;
  // The designer is offered the ordinal of the whole new set, not the state of the one element.
  if (value == current || !Changing(Variant(value))) return;
  WriteNamed(AValue, [this, value] { SetOrdProp(Owner(), Info(), value); });
  Changed();
}

// ==== TZRLAlphaColorPropertyEditor ====

UnicodeString TZRLAlphaColorPropertyEditor::Value() {
  try {
    return TAlphaColorHelper::ToString(ValueAsColor());
  } catch (const Exception&) {
    return {};
  }
}

namespace {

// The colour texts the editors take: "None", "Default", and up to eight hex digits.
bool TryTextToAlphaColor(const UnicodeString& AText, TAlphaColor& AColor) {
  const UnicodeString text = Trim(AText);
  // The test for empty is needed because all_of is true for an empty range; without it a blank
  // text would pass as hex digits.
  const bool hex = !text.empty() && text.size() <= 8 && std::all_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
  // On failure AColor is left as it came in.
  if (!hex && !SameText(text, u"None") && !SameText(text, u"Default")) return false;
  AColor = TAlphaColorHelper::FromString(text);
  return true;
}

}  // namespace

void TZRLAlphaColorPropertyEditor::SetValue(const UnicodeString& AValue) {
  if (IsReadOnly()) return;
  TAlphaColor color{};
  // RaiseCannotSet always throws, so the line below only runs with a converted colour.
  if (!TryTextToAlphaColor(AValue, color)) RaiseCannotSet(AValue, u"not a colour (AARRGGBB, RRGGBB, None or Default)");
  SetValueAsColor(color);
}

TAlphaColor TZRLAlphaColorPropertyEditor::ValueAsColor() {
  // Narrowing to 32 unsigned bits keeps the bit pattern when the top alpha bit makes the ordinal
  // negative: -1 becomes FFFFFFFF.
  return TAlphaColor(static_cast<uint32_t>(GetOrdProp(Owner(), Info())));
}

void TZRLAlphaColorPropertyEditor::SetValueAsColor(TAlphaColor AValue) {
  const auto ordinal = static_cast<uint32_t>(AValue);
  if (!Changing(Variant(ordinal))) return;
  WriteNamed(TAlphaColorHelper::ToString(AValue), [this, ordinal] { SetOrdProp(Owner(), Info(), ordinal); });
  Changed();
}

void TZRLAlphaColorPropertyEditor::Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) {
  TAlphaColor color{};
  try {
    color = ValueAsColor();
  } catch (const Exception&) {
    // The cell stays without a value; an exception must not break off the painting of the other
    // cells.
    return;
  }
  DrawColorValue(ACanvas, R, ATextBounds, color, Value());
}

void TZRLAlphaColorPropertyEditor::Edit() {
  const TZRLColorPickerDialogExecute& execute = TZRLPropertyEditorDialogs::ColorPicker();
  if (!execute || IsReadOnly()) return;
  // The dialog changes a local copy, so cancelling leaves the property alone, and an accepted
  // colour still has to pass Changing in SetValueAsColor.
  TAlphaColor color = ValueAsColor();
  if (execute(color, AllowEditAlpha())) SetValueAsColor(color);
}

// ==== TZRLColorPropertyEditor ====

TAlphaColor TZRLColorPropertyEditor::ValueAsColor() {
  // A TColor carries no alpha, so it is read as fully opaque.
  return TAlphaColorHelper::FromColor(static_cast<TColor>(GetOrdProp(Owner(), Info())), 255);
}

void TZRLColorPropertyEditor::SetValueAsColor(TAlphaColor AValue) {
  // An unchanged colour ends here without the designer being asked. The current value reads with
  // alpha 255, so the same colour with another alpha counts as different.
  if (AValue == ValueAsColor()) return;
  // Offered and stored as a signed number, where the alpha colour editor uses an unsigned one; a
  // handler that reads the Variant has to expect both.
  const auto color = static_cast<int32_t>(TAlphaColorHelper::ToColor(AValue));
  if (!Changing(Variant(color))) return;
  WriteNamed(TAlphaColorHelper::ToString(AValue), [this, color] { SetOrdProp(Owner(), Info(), color); });
  Changed();
}

// ==== TZRLCustomFontPropertyEditor ====

void TZRLCustomFontPropertyEditor::DrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor) {
  if (StyleSet() && StyleSet()->GetStyleHatch())
    StyleSet()->GetStyleHatch()->DrawColorPreview(ACanvas, R, AColor);
  else
    zrDrawColorPreview(ACanvas, R, AColor);
}

void TZRLCustomFontPropertyEditor::Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) {
  TObject* object = nullptr;
  try {
    object = GetObjectProp(Owner(), Info());
  } catch (const Exception&) {
    return;
  }
  auto* font = Cast<TFont>(object);
  // An unset font leaves the cell without swatch or text.
  if (!font) return;
  const int32_t size = std::max(0, R.Height() - 2);
  const TRect swatch(ATextBounds.Left, R.Top + 1, ATextBounds.Left + size, R.Top + 1 + size);
  DrawColorPreview(ACanvas, swatch, TAlphaColorHelper::FromColor(font->Color(), 255));
  // The typeface is the font's, the size the cell's.
  TOwned<TFont> face = MakeOwned<TFont>();
  face->Assign(ACanvas->Font());
  face->SetName(font->Name());
  // The canvas is shared with the other cells, so its font has to be put back on every way out.
  // This copy is declared before the guard and therefore still exists when the guard runs.
  TOwned<TFont> saved = MakeOwned<TFont>();
  saved->Assign(ACanvas->Font());
  ACanvas->Font()->Assign(face.get());
  TScopeExit restore([ACanvas, &saved] { ACanvas->Font()->Assign(saved.get()); });
  const TRect text(swatch.Right + 2, R.Top, std::max(swatch.Right + 2, ATextBounds.Right), R.Bottom);
  zrDrawAlignedText(ACanvas->Handle(), Value(), text, taLeftJustify, taVerticalCenter, true);
}

// ==== TZRLFontPropertyEditor ====

TFont* TZRLFontPropertyEditor::Font() { return Cast<TFont>(GetObjectProp(Owner(), Info())); }

UnicodeString TZRLFontPropertyEditor::Value() {
  try {
    TFont* font = Font();
    if (!font) return {};
    // The sign of a font size tells how the height is measured and not how large it is, so it is
    // dropped: -9 shows as 9pt.
    return font->Name() + u", " + IntToStr(std::abs(font->Size())) + u"pt";
  } catch (const Exception&) {
    return {};
  }
}

void TZRLFontPropertyEditor::Edit() {
  const TZRLFontPickerDialogExecute& execute = TZRLPropertyEditorDialogs::FontPicker();
  TFont* font = Font();
  if (!execute || !font) return;
  // The dialog works on a copy, so neither cancelling nor a refusal touches the real font. The
  // copy lives only until this method returns, and a handler must not keep the pointer offered to
  // it.
  TOwned<TFont> copy = MakeOwned<TFont>();
  copy->Assign(font);
  if (!execute(copy.get())) return;
  if (!Changing(Variant(static_cast<TObject*>(copy.get())))) return;
  // The font may have gone with a handler's change: read it again.
  if (TFont* target = Font()) target->Assign(copy.get());
  Changed();
}

// ==== TZRLCustomComponentPropertyEditor ====

TZRLCustomComponentPropertyEditor::TZRLCustomComponentPropertyEditor(PPropInfo AInfo, TObject* AOwner,
                                                                     IZRLObjectInspector* ADesigner)
    : TZRLPropertyEditor(AInfo, AOwner, ADesigner),
      FPropertyClass(AInfo && AInfo->PropType ? AInfo->PropType->ClassType : nullptr) {}

namespace {

UnicodeString ComponentText(TComponent* AComponent) {
  if (!AComponent) return {};
  if (!AComponent->Name().empty()) return AComponent->Name();
  // A component without a name is told apart by its index in its owner, for example
  // <Components[3]>.
  return u"<Components[" + IntToStr(AComponent->ComponentIndex()) + u"]>";
}

}  // namespace

UnicodeString TZRLCustomComponentPropertyEditor::Value() {
  try {
    return ComponentText(Cast<TComponent>(GetObjectProp(Owner(), Info())));
  } catch (const Exception&) {
    return {};
  }
}

// An empty text clears the reference. Any other is looked up in the list that GetValues builds, so
// only what the drop-down offers can be set; an unknown text is ignored without an error and
// without asking the designer.
void TZRLCustomComponentPropertyEditor::SetValue(const UnicodeString& AValue) {
  if (IsReadOnly()) return;
  TComponent* component = nullptr;
  if (!AValue.empty()) {
    TOwned<TZRLStringList> values = MakeOwned<TZRLStringList>();
    GetValues(values.get());
    const int32_t index = values->IndexOf(AValue);
    if (index < 0) return;
    component = Cast<TComponent>(values->GetObject(index));
    if (!component) return;
  }
  if (!Changing(Variant(static_cast<TObject*>(component)))) return;
  WriteNamed(AValue, [this, component] { SetObjectProp(Owner(), Info(), component); });
  Changed();
}

void TZRLCustomComponentPropertyEditor::GetValues(TZRLStringList* AList) {
  AList->BeginUpdate();
  TScopeExit update([AList] { AList->EndUpdate(); });
  // Sorted in a list of its own, so that the blank entry, which stands for no component, stays
  // first whatever the order of the names.
  TOwned<TZRLStringList> candidates = MakeOwned<TZRLStringList>();
  EnumCandidates(candidates.get());
  candidates->SortLogical();
  AList->Add(UnicodeString());
  AList->Append(candidates.get());
  TComponent* current = nullptr;
  try {
    current = Cast<TComponent>(GetObjectProp(Owner(), Info()));
  } catch (const Exception&) {
    current = nullptr;
  }
  const UnicodeString text = ComponentText(current);
  // The current component may be nameless or not among the candidates. It is then put right after
  // the blank entry, so the present value can still be found and chosen again. Position 1 relies
  // on AList having come in empty.
  if (current && AList->IndexOf(text) < 0) AList->Insert(1, text, current);
}

void TZRLCustomComponentPropertyEditor::AddCandidate(TZRLStringList* AList, TComponent* AComponent) {
  // An empty text already stands for no component, so a nameless one cannot be offered.
  if (!AComponent || AComponent->Name().empty()) return;
  if (FPropertyClass && !AComponent->InheritsFrom(FPropertyClass)) return;
  AList->Add(AComponent->Name(), AComponent);
}

// ==== TZRLComponentPropertyEditor ====

void TZRLComponentPropertyEditor::EnumCandidates(TZRLStringList* AList) {
  // Starts from the inspected object and not from the nested object that holds the property, so a
  // row deep in the tree offers the same components as one at the top.
  TObject* inspected = Designer() ? Designer()->GetInspectedObject() : Owner();
  auto* persistent = Cast<TPersistent>(inspected);
  // Climbs from the owner past objects that are not components to the first one that is, and
  // offers that one's components, among which the inspected object may be. Without such an owner
  // the list stays empty.
  TPersistent* owner = TPersistent::OwnerOf(persistent);
  while (owner && !Is<TComponent>(owner)) owner = TPersistent::OwnerOf(owner);
  auto* root = Cast<TComponent>(owner);
  if (!root) return;
  for (int32_t i = 0; i < root->ComponentCount(); ++i) AddCandidate(AList, root->Components(i));
}

// ==== TZRLObjectPropertyEditor ====

UnicodeString TZRLObjectPropertyEditor::Value() {
  TObject* object = nullptr;
  try {
    object = GetObjectProp(Owner(), Info());
  } catch (const Exception&) {
    object = nullptr;
  }
  UnicodeString text = object ? object->ToString() : UnicodeString();
  // With no object, or one whose ToString is empty, the declared class stands in, so an unset font
  // property reads (TFont).
  if (text.empty()) {
    const TClass cls = Info()->PropType->ClassType;
    text = cls ? cls->ClassName() : UnicodeString(Info()->PropType->Name);
  }
  return u"(" + text + u")";
}

// ==== TZRLPropertyEditors ====

void TZRLPropertyEditors::Register(TTypeKind AKind, TZRLPropertyEditorClass AEditorClass) {
  // A second registration for a kind replaces the first, whereas those of the overload below add
  // up.
  Registry().Kinds[AKind] = AEditorClass;
}

void TZRLPropertyEditors::Register(PTypeInfo APropertyType, TClass AComponentClass,
                                   TZRLPropertyEditorClass AEditorClass, std::u16string_view APropertyName) {
  TPropertyInfo info;
  info.ComponentClass = AComponentClass;
  info.EditorClass = AEditorClass;
  // A name counts only together with a class; without one it is dropped and the entry covers every
  // property of the type.
  if (AComponentClass) info.PropertyName = UnicodeString(APropertyName);
  info.PropertyType = APropertyType;
  std::vector<TPropertyInfo>& infos = Registry().Infos;
  // Put in front so that of two equally specific entries the newer wins, since GetEditorClass
  // gives up its best only for a more specific one.
  infos.insert(infos.begin(), std::move(info));
}

void TZRLPropertyEditors::Hide(TClass AClass, std::u16string_view APropertyName) {
  if (!AClass) return;
  // The null editor is bound to the property's own type, class and name, which outranks the
  // general entries for that type. Descendants of AClass are covered too; a name the class does
  // not have is ignored.
  if (PPropInfo info = GetPropInfo(AClass, APropertyName)) Register(info->PropType, AClass, nullptr, info->Name);
}

void TZRLPropertyEditors::Hide(TClass AClass, std::initializer_list<std::u16string_view> APropertyNames) {
  for (std::u16string_view name : APropertyNames) Hide(AClass, name);
}

TZRLPropertyEditorClass TZRLPropertyEditors::GetEditorClass(PPropInfo APropInfo, TObject* AObject) {
  if (!APropInfo) return nullptr;
  return GetEditorClass(APropInfo->PropType, AObject, APropInfo->Name);
}

TZRLPropertyEditorClass TZRLPropertyEditors::GetEditorClass(PTypeInfo ATypeInfo, TObject* AObject,
                                                            std::u16string_view APropName) {
  if (!ATypeInfo) return nullptr;
  const TRegistry& registry = Registry();
  const TPropertyInfo* best = nullptr;
  // best points into the vector, so nothing may be registered while this loop runs.
  for (const TPropertyInfo& info : registry.Infos) {
    if (!Qualifies(info, ATypeInfo, AObject, APropName)) continue;
    if (!best || MoreSpecific(info, *best, ATypeInfo)) best = &info;
  }
  // A match whose editor is null has to end the search here; going on to the kind's class would
  // bring a hidden property back.
  if (best) return best->EditorClass;
  return registry.Kinds[ATypeInfo->Kind];
}

void TZRLPropertyEditors::Clear() {
  TRegistry& registry = Registry();
  registry.Kinds.fill(nullptr);
  registry.Infos.clear();
  // clear alone would keep the vector's buffer allocated.
  registry.Infos.shrink_to_fit();
}

void InitializePropertyEditors() {
  using E = TZRLPropertyEditors;
  // The kinds are the fallback that the typed entries below refine: a TFont* property would
  // otherwise get the general object editor. A kind not registered here, such as tkVariant, yields
  // no editor until someone adds one.
  E::Register(tkClass, TZRLObjectPropertyEditor::StaticClass());
  E::Register(tkEnumeration, TZRLEnumPropertyEditor::StaticClass());
  for (TTypeKind kind : {tkFloat, tkInt64, tkInteger, tkString, tkLString, tkWString, tkUString})
    E::Register(kind, TZRLPropertyEditor::StaticClass());
  E::Register(tkSet, TZRLSetPropertyEditor::StaticClass());
  // Matched by inheritance, so this serves properties of any type that descends from TComponent.
  // The binding to TPersistent means that a lookup without an object misses it and gets the editor
  // of the class kind.
  E::Register(TypeInfo<TComponent*>(), TPersistent::StaticClass(), TZRLComponentPropertyEditor::StaticClass());
  E::Register(TypeInfo<TAlphaColor>(), nullptr, TZRLAlphaColorPropertyEditor::StaticClass());
  E::Register(TypeInfo<TColor>(), nullptr, TZRLColorPropertyEditor::StaticClass());
  E::Register(TypeInfo<bool>(), nullptr, TZRLBooleanPropertyEditor::StaticClass());
  E::Register(TypeInfo<TFont*>(), nullptr, TZRLFontPropertyEditor::StaticClass());
}

// The dialogs are dropped along with the table, so whatever their callbacks hold is let go now and
// not at static destruction.
void FinalizePropertyEditors() {
  TZRLPropertyEditors::Clear();
  TZRLPropertyEditorDialogs::SetColorPicker(nullptr);
  TZRLPropertyEditorDialogs::SetFontPicker(nullptr);
}
