#pragma once
// Property editors: what the object inspector puts in a row for one published property. An editor
// turns the value into text, may paint it, edit it in place, open a dialog, offer a list of values
// or hand out editors of child properties (the optional interfaces below, which the inspector asks
// for with Supports).
//
// An editor never writes without asking first: every write builds the new value, offers it to the
// designer (IZRLObjectInspector::PropertyChanging), writes only when that answers True, then tells
// the designer PropertyChanged. The values offered keep their type: a text as a text, an alpha
// colour as a Cardinal, a TColor as an Integer, a set as its Cardinal ordinal, a component or a font
// as an object reference (valid only during the call: a handler that keeps it copies it).
//
// A text that does not convert into the property's type ("abc" into an integer, 1e20 into a byte, an
// unknown enumeration name) is refused before it is offered: EPropertyConvertError
// "Can't set "<text>" to "<property>": <reason>", and nothing changes.
//
// TZRLPropertyEditors is the registry: editor classes by type kind, and registrations by property
// type, optionally narrowed to a class of object and a property name. The most specific registration
// wins (see GetEditorClass); a registration with a nil editor hides the property. Editor classes are
// made through the class registry's factories (TZRLPropertyEditor::Create); the row that asks for
// an editor owns it. The registry belongs to the main thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

class TZRLCustomResourceCollection;
class TZRLPropertyEditor;
class TZRLStyleEdit;
class TZRLStyleTreeList;

enum TZRLPropertyEditorAttribute : uint8_t { peaEditBox };
using TZRLPropertyEditorAttributes = TSet<TZRLPropertyEditorAttribute, 8>;

// ---- The designer's side (the inspector's tree implements both) ---------------------------------------

class IZRLObjectInspector : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLObjectInspector, "{5B0E9C2D-7A41-4F36-9D8E-21C3A6F0B417}")
 public:
  // The object at the root of the inspector.
  virtual TObject* GetInspectedObject() = 0;
  // May refuse the write of AValue (False): the editor then writes nothing.
  virtual bool PropertyChanging(TZRLPropertyEditor* AEditor, const Variant& AValue) = 0;
  virtual void PropertyChanged(TZRLPropertyEditor* AEditor) = 0;
};

class IZRLObjectInspectorStyleSet : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLObjectInspectorStyleSet, "{9E4A1B37-2C6D-4E58-B0F1-73D5A8C2E964}")
 public:
  virtual TZRLCustomResourceCollection* GetResourceCollection() = 0;
  // Its scale and check-box picture serve the Boolean editor's check box.
  virtual TZRLStyleTreeList* GetStyleTreeList() = 0;
  // Its text colours serve the in-place controls.
  virtual TZRLStyleEdit* GetStyleInplaceEdit() = 0;
  // The colour previews' hatch.
  virtual TZRLStyleHatch* GetStyleHatch() = 0;
};

// ---- What an editor may offer -------------------------------------------------------------------------

// Paints the value cell itself: R is the cell, ATextBounds where its text goes.
class IZRLPropertyEditorCustomDraw : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPropertyEditorCustomDraw, "{2F6C8D41-93A5-4B7E-8C02-D4E1B9A7F356}")
 public:
  virtual void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) = 0;
};

// Makes its own in-place control over the cell (which the caller owns from then on).
class IZRLPropertyEditorCustomEditBox : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPropertyEditorCustomEditBox, "{C7A35E19-4D82-4F6B-A1E0-58B9D3C2F741}")
 public:
  virtual TOwned<TControl> CreateEditBox(const TZRLInplaceInfo& AParams) = 0;
};

// Opens a dialog on the value; the inspector shows a "…" button for it.
class IZRLPropertyEditorDialog : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPropertyEditorDialog, "{83D1F6A2-5B9E-4C07-9E3A-C4F27B18D605}")
 public:
  virtual void Edit() = 0;
};

// Each child editor is handed over to the procedure, which takes it.
using TZRLPropertyEditorSubPropertiesProc = std::function<void(TOwned<TZRLPropertyEditor> AEditor)>;

class IZRLPropertyEditorSubProperties : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPropertyEditorSubProperties, "{4E92B7C0-1A3D-4F85-B6E2-9D07C5A8E1F3}")
 public:
  virtual void GetProperties(const TZRLPropertyEditorSubPropertiesProc& AProc) = 0;
};

// Fills the list a drop-down offers.
class IZRLPropertyEditorValueList : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLPropertyEditorValueList, "{B15F3A8E-6C27-4D90-8F4B-E2A9C6D1073B}")
 public:
  virtual void GetValues(TZRLStringList* AList) = 0;
};

// ---- The dialogs the colour and font editors open ------------------------------------------------------

// The colour picker dialog on AColor (alpha editable when AAllowAlpha); True on OK with the colour
// chosen in AColor.
using TZRLColorPickerDialogExecute = std::function<bool(TAlphaColor& AColor, bool AAllowAlpha)>;
// The font picker dialog on AFont, a copy the dialog may change; True on OK.
using TZRLFontPickerDialogExecute = std::function<bool(TFont* AFont)>;

// One slot per dialog. The dialogs' unit fills them at the library's start; while a slot is empty,
// the editor's Edit does nothing.
class TZRLPropertyEditorDialogs {
 public:
  TZRLPropertyEditorDialogs() = delete;
  static const TZRLColorPickerDialogExecute& ColorPicker();
  static void SetColorPicker(TZRLColorPickerDialogExecute AValue);
  static const TZRLFontPickerDialogExecute& FontPicker();
  static void SetFontPicker(TZRLFontPickerDialogExecute AValue);
};

// ---- The editors ----------------------------------------------------------------------------------------

class TZRLPropertyEditor : public TZRLUnknownObject {
  ZRL_CLASS(TZRLPropertyEditor, TZRLUnknownObject)

 public:
  // Editor classes are made with the property, the object that has it and the designer.
  using FactorySignature = TFactorySignature<PPropInfo, TObject*, IZRLObjectInspector*>;

  // The style set is the designer, asked for that interface.
  TZRLPropertyEditor(PPropInfo AInfo, TObject* AOwner, IZRLObjectInspector* ADesigner);
  ~TZRLPropertyEditor() override;

  // An editor of AClass (TZRLPropertyEditor or a descendant): the virtual constructor. EInvalidCast
  // for another class, EInvalidOperation for an abstract one.
  static TOwned<TZRLPropertyEditor> Create(TClass AClass, PPropInfo AInfo, TObject* AOwner,
                                           IZRLObjectInspector* ADesigner);

  // The dotted path from the inspected object (set by the inspector).
  virtual UnicodeString FullName() const { return FFullName; }
  void SetFullName(const UnicodeString& AValue) { FFullName = AValue; }
  // The property's name.
  virtual UnicodeString Name() const;
  // The value as text; empty when it cannot be read.
  virtual UnicodeString Value();
  // Nothing when read-only; otherwise the text converted (EPropertyConvertError naming the property
  // when it does not), offered to the designer as a text and, when allowed, written and notified.
  virtual void SetValue(const UnicodeString& AValue);
  virtual TZRLPropertyEditorAttributes Attributes() { return {peaEditBox}; }
  virtual bool HasData() { return true; }

  // No setter; a class-typed property is never read-only (its object is edited in place).
  bool IsReadOnly() const;
  // Its stored specifier is the constant False.
  bool IsNonStorable() const;

  IZRLObjectInspector* Designer() const noexcept { return FDesigner; }
  IZRLObjectInspectorStyleSet* StyleSet() const noexcept { return FStyleSet; }
  PPropInfo Info() const noexcept { return FInfo; }
  TObject* Owner() const noexcept { return FOwner; }

 protected:
  // The designer's answer to writing AValue; True without a designer.
  bool Changing(const Variant& AValue);
  void Changed();
  // AWrite run; any error it raises comes back as EPropertyConvertError naming the property and the
  // text (ADisplayValue) that failed.
  void WriteNamed(const UnicodeString& ADisplayValue, const std::function<void()>& AWrite);
  [[noreturn]] void RaiseCannotSet(const UnicodeString& ADisplayValue, const UnicodeString& AReason);
  // A value cell of a colour: a square swatch at the text's left, as high as R less a pixel each
  // side (AColor over the style set's hatch), then AText from 2 pixels right of it, vertically centred.
  void DrawColorValue(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds, TAlphaColor AColor,
                      std::u16string_view AText);

 private:
  IZRLObjectInspector* FDesigner;
  IZRLObjectInspectorStyleSet* FStyleSet = nullptr;
  TObject* FOwner;
  PPropInfo FInfo;
  UnicodeString FFullName;
};

using TZRLPropertyEditorClass = TClass;

class TZRLBooleanPropertyEditor : public TZRLPropertyEditor,
                                  public virtual IZRLPropertyEditorCustomEditBox,
                                  public virtual IZRLPropertyEditorCustomDraw {
  ZRL_CLASS(TZRLBooleanPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  // An in-place check box styled from the style set.
  TOwned<TControl> CreateEditBox(const TZRLInplaceInfo& AParams) override;
  // A check box of the same style showing the value, from the text's left to the cell's right.
  void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) override;

 private:
  // The check box Draw paints with, made at the first paint and kept: a row is painted at every
  // refresh.
  TOwned<TZRLInplaceCheckBox> FDrawBox;
};

class TZRLEnumPropertyEditor : public TZRLPropertyEditor, public virtual IZRLPropertyEditorValueList {
  ZRL_CLASS(TZRLEnumPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  // Every name from the type's minimum to its maximum, each with its ordinal as its object.
  void GetValues(TZRLStringList* AList) override;
};

// A set: "[" + its text + "]", and one Boolean row per element.
class TZRLSetPropertyEditor : public TZRLPropertyEditor, public virtual IZRLPropertyEditorSubProperties {
  ZRL_CLASS(TZRLSetPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  UnicodeString Value() override;
  TZRLPropertyEditorAttributes Attributes() override { return {}; }
  // One element editor per value of the element type, minimum to maximum.
  void GetProperties(const TZRLPropertyEditorSubPropertiesProc& AProc) override;
};

// One element of a set: "True" while it is in the set. Elements from 32 up have no bit: they read
// "False" and never change.
class TZRLSetSubPropertyEditor : public TZRLBooleanPropertyEditor {
  ZRL_CLASS(TZRLSetSubPropertyEditor, TZRLBooleanPropertyEditor)

 public:
  TZRLSetSubPropertyEditor(PPropInfo AInfo, IZRLObjectInspector* ADesigner, int32_t AElementIndex, TObject* AOwner,
                           const UnicodeString& AElementName);

  // The set's own path (the parent's FullName up to its last "."): a change is the whole set's.
  UnicodeString FullName() const override;
  UnicodeString Name() const override { return FElementName; }
  UnicodeString Value() override;
  // "True" adds the element, any other text removes it; a changed set is offered as its Cardinal
  // ordinal, then written and notified.
  void SetValue(const UnicodeString& AValue) override;

  int32_t ElementIndex() const noexcept { return FElementIndex; }

 private:
  int32_t FElementIndex;
  UnicodeString FElementName;
};

class TZRLAlphaColorPropertyEditor : public TZRLPropertyEditor,
                                     public virtual IZRLPropertyEditorDialog,
                                     public virtual IZRLPropertyEditorCustomDraw {
  ZRL_CLASS(TZRLAlphaColorPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  UnicodeString Value() override;
  // The colour's text (AARRGGBB, RRGGBB, "None", "Default"); other text raises naming the property.
  void SetValue(const UnicodeString& AValue) override;
  TZRLPropertyEditorAttributes Attributes() override { return {}; }

  // A square swatch as high as the cell at its left (the colour over the hatch), then the text.
  void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) override;
  // The colour picker (its slot in TZRLPropertyEditorDialogs) on the colour; OK sets it.
  void Edit() override;

  virtual TAlphaColor ValueAsColor();
  virtual bool AllowEditAlpha() { return true; }
  // Offered as a Cardinal; written when allowed.
  virtual void SetValueAsColor(TAlphaColor AValue);
};

// A TColor shown and edited as an opaque alpha colour.
class TZRLColorPropertyEditor : public TZRLAlphaColorPropertyEditor {
  ZRL_CLASS(TZRLColorPropertyEditor, TZRLAlphaColorPropertyEditor)

 public:
  using TZRLAlphaColorPropertyEditor::TZRLAlphaColorPropertyEditor;

  TAlphaColor ValueAsColor() override;
  bool AllowEditAlpha() override { return false; }
  // Nothing when equal; else offered as an Integer TColor and written when allowed.
  void SetValueAsColor(TAlphaColor AValue) override;
};

class TZRLCustomFontPropertyEditor : public TZRLPropertyEditor,
                                     public virtual IZRLPropertyEditorDialog,
                                     public virtual IZRLPropertyEditorCustomDraw {
  ZRL_CLASS(TZRLCustomFontPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  // A font is changed through its dialog or its child rows, never as text.
  void SetValue(const UnicodeString& /*AValue*/) override {}
  TZRLPropertyEditorAttributes Attributes() override { return {}; }
  // A swatch of the font's colour, then the value text in the font's typeface at the cell's size.
  void Draw(TCanvas* ACanvas, const TRect& R, const TRect& ATextBounds) override;
  void Edit() override = 0;

 protected:
  virtual void DrawColorPreview(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor);
};

class TZRLFontPropertyEditor : public TZRLCustomFontPropertyEditor {
  ZRL_CLASS(TZRLFontPropertyEditor, TZRLCustomFontPropertyEditor)

 public:
  using TZRLCustomFontPropertyEditor::TZRLCustomFontPropertyEditor;

  // "<name>, <size>pt", the size as its absolute value; empty without a font.
  UnicodeString Value() override;
  // The font picker (its slot in TZRLPropertyEditorDialogs) on a copy; on OK the copy is offered as
  // an object and, when allowed, the property's font takes it over.
  void Edit() override;

 protected:
  TFont* Font();
};

// A reference to a component: its Name, "<Components[n]>" for an unnamed one, empty for nil.
class TZRLCustomComponentPropertyEditor : public TZRLPropertyEditor, public virtual IZRLPropertyEditorValueList {
  ZRL_CLASS(TZRLCustomComponentPropertyEditor, TZRLPropertyEditor)

 public:
  TZRLCustomComponentPropertyEditor(PPropInfo AInfo, TObject* AOwner, IZRLObjectInspector* ADesigner);

  UnicodeString Value() override;
  // Empty text sets nil; a text of the value list sets its component; any other text is ignored.
  // The component is offered as an object and written when allowed.
  void SetValue(const UnicodeString& AValue) override;
  // The empty entry, the candidates in natural order, and the current value second when it is not
  // among them.
  void GetValues(TZRLStringList* AList) override;

  // The class the property holds.
  TClass PropertyClass() const noexcept { return FPropertyClass; }

 protected:
  // Adds AComponent to AList when it qualifies: a Name, and a class that inherits the property's.
  virtual void AddCandidate(TZRLStringList* AList, TComponent* AComponent);
  virtual void EnumCandidates(TZRLStringList* AList) = 0;

 private:
  TClass FPropertyClass;
};

// The candidates are the components of the nearest owner (walking up from the inspected object's
// owner) that is a component.
class TZRLComponentPropertyEditor : public TZRLCustomComponentPropertyEditor {
  ZRL_CLASS(TZRLComponentPropertyEditor, TZRLCustomComponentPropertyEditor)

 public:
  using TZRLCustomComponentPropertyEditor::TZRLCustomComponentPropertyEditor;

 protected:
  void EnumCandidates(TZRLStringList* AList) override;
};

// An object held by a class-typed property: "(" + its text + ")", or "(" + the property's class
// name + ")" without an object or text. Its properties are the row's children.
class TZRLObjectPropertyEditor : public TZRLPropertyEditor {
  ZRL_CLASS(TZRLObjectPropertyEditor, TZRLPropertyEditor)

 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;

  UnicodeString Value() override;
  TZRLPropertyEditorAttributes Attributes() override { return {}; }
};

// ---- The registry -----------------------------------------------------------------------------------------

class TZRLPropertyEditors {
 public:
  TZRLPropertyEditors() = delete;

  // The editor class of every property of AKind no registration covers (the last call wins).
  static void Register(TTypeKind AKind, TZRLPropertyEditorClass AEditorClass);
  // A registration for properties of APropertyType, on objects of AComponentClass (nil: any) and
  // named APropertyName (kept only with a class; empty: any). The newest comes first. A nil editor
  // class hides what it covers.
  static void Register(PTypeInfo APropertyType, TClass AComponentClass, TZRLPropertyEditorClass AEditorClass,
                       std::u16string_view APropertyName = {});
  // Hides AClass's published property of that name (and so its descendants'); an unknown name is
  // ignored.
  static void Hide(TClass AClass, std::u16string_view APropertyName);
  static void Hide(TClass AClass, std::initializer_list<std::u16string_view> APropertyNames);

  // The editor class of the property on AObject (which may be nil); nil: the property is not listed.
  //
  // The registrations are walked newest first. One qualifies when its type is the property's type
  // (or both are classes and the property's class inherits the registered one), its class is empty
  // or AObject's class inherits it, and its name is empty or equals APropName ignoring case. A
  // qualifying registration takes the place of the best so far only when it is more specific: it has
  // a class and the best has none; it has a name and the best has none; its type is the property's
  // own and the best's is not; the two types differ and its class type inherits the best's; or both
  // have different classes and its class inherits the best's. Among equally specific ones the
  // newest stays. Since each test is asked of the newcomer alone, two registrations each more
  // specific in one respect end with the older one, whichever was first.
  //
  // Without a registration, the entry of the type's kind.
  static TZRLPropertyEditorClass GetEditorClass(PPropInfo APropInfo, TObject* AObject);
  static TZRLPropertyEditorClass GetEditorClass(PTypeInfo ATypeInfo, TObject* AObject, std::u16string_view APropName);

  // Every registration and kind entry gone (the library's end; tests).
  static void Clear();
};

// The library's start registers the standard editors; its end clears the registry.
void InitializePropertyEditors();
void FinalizePropertyEditors();
