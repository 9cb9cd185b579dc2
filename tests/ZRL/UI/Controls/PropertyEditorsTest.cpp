// The property editors and their registry: which editor a property gets (the "more specific" rule,
// hiding, the per-kind fallback), the ask-then-write protocol with typed values that survive being
// written back, refused text, sets of 40 elements, the component list and the font's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "Support/InspectedSampleImpl.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"

namespace {

// A designer that records what it is offered and answers as told.
class TRecordingDesigner : public TZRLUnknownObject, public virtual IZRLObjectInspector {
  ZRL_CLASS(TRecordingDesigner, TZRLUnknownObject)

 public:
  // A plain pointer that the designer does not own. It is what GetInspectedObject returns, so a
  // test that edits another object must point it there first.
  TObject* Inspected = nullptr;
  // The answer PropertyChanging gives: false refuses the write being asked about.
  bool Allow = true;
  // The values in the order they were offered, refused ones included, because PropertyChanging
  // appends before it answers.
  std::vector<Variant> Offered;
  int32_t ChangedCount = 0;

  TObject* GetInspectedObject() override { return Inspected; }
  bool PropertyChanging(TZRLPropertyEditor* /*AEditor*/, const Variant& AValue) override {
    Offered.push_back(AValue);
    return Allow;
  }
  void PropertyChanged(TZRLPropertyEditor* /*AEditor*/) override { ++ChangedCount; }
};

// Editor classes of the tests' own, told apart by identity only.
class TEditorA : public TZRLPropertyEditor {
  ZRL_CLASS(TEditorA, TZRLPropertyEditor)
 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;
};

class TEditorB : public TZRLPropertyEditor {
  ZRL_CLASS(TEditorB, TZRLPropertyEditor)
 public:
  using TZRLPropertyEditor::TZRLPropertyEditor;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TRecordingDesigner, IZRLObjectInspector)
ZRL_IMPLEMENT_CLASS(TEditorA)
ZRL_IMPLEMENT_CLASS(TEditorB)

namespace {

// The registry and the dialog slots are shared by the whole program, so the fixture sets them up
// before a test and rebuilds them after it. The editors a test makes are its locals and are gone
// before the view and the designer are.
class PropertyEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    // No modal colour or font dialog: a test that runs one puts its own in the slot.
    TZRLPropertyEditorDialogs::SetColorPicker(nullptr);
    TZRLPropertyEditorDialogs::SetFontPicker(nullptr);
    FView = MakeOwned<TSampleView>(nullptr);
    // Editors receive this designer as a bare pointer, so it has to outlive them.
    FDesigner = MakeOwned<TRecordingDesigner>();
    FDesigner->Inspected = FView.get();
  }
  void TearDown() override {
    // The library's registrations and dialogs as the start made them, whatever a test registered.
    TZRLPropertyEditors::Clear();
    // Registering again without the Clear above would not undo a test: an entry such as the
    // button's own "color" editor is more specific than the one for the type alone and would go on
    // winning.
    InitializePropertyEditors();
    InitializeColorPickerDialog();
    InitializeFontPickerDialog();
  }
  // Looks the property up as the registry does for a live object, so the object's class counts as
  // well as the property's type. The result is null where the property is hidden.
  static TClass EditorOf(TObject* AObject, std::u16string_view AName) {
    return TZRLPropertyEditors::GetEditorClass(GetPropInfo(AObject, AName), AObject);
  }
  // Gives null a readable text, so a hidden property can stand in a table of expected names and a
  // failure prints both sides.
  static std::string NameOf(TClass AClass) { return AClass ? UTF8Encode(AClass->ClassName()) : "(hidden)"; }
  // Makes the editor the registry chooses, for the fixture's view unless another object is given.
  // It does not change FDesigner->Inspected; a test that passes its own object sets that itself.
  TOwned<TZRLPropertyEditor> Editor(std::u16string_view AName, TObject* AObject = nullptr) {
    TObject* object = AObject ? AObject : FView.get();
    PPropInfo info = GetPropInfo(object, AName);
    return TZRLPropertyEditor::Create(TZRLPropertyEditors::GetEditorClass(info, object), info, object, FDesigner.get());
  }

  TOwned<TSampleView> FView;
  // Declared after FView and so destroyed before it: the designer's pointer to the view does not
  // outlive the view.
  TOwned<TRecordingDesigner> FDesigner;
};

}  // namespace

TEST_F(PropertyEditors, TheStandardRegistrationsGiveEachKindItsEditor) {
  // Text, integer and floating-point properties share the base editor; the other kinds listed have
  // an editor of their own, but for the event, which has none.
  const struct {
    const char16_t* Property;
    const char* Editor;
  } cases[] = {
      {u"Caption", "TZRLPropertyEditor"},
      {u"Width", "TZRLPropertyEditor"},
      {u"Big", "TZRLPropertyEditor"},
      {u"Ratio", "TZRLPropertyEditor"},
      {u"Visible", "TZRLBooleanPropertyEditor"},
      {u"Kind", "TZRLEnumPropertyEditor"},
      {u"Edges", "TZRLSetPropertyEditor"},
      {u"Color", "TZRLAlphaColorPropertyEditor"},
      {u"Background", "TZRLColorPropertyEditor"},
      {u"Font", "TZRLFontPropertyEditor"},
      {u"Link", "TZRLComponentPropertyEditor"},
      {u"Inner", "TZRLObjectPropertyEditor"},
      {u"OnChange", "(hidden)"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOf(EditorOf(FView.get(), c.Property)), c.Editor) << UTF8Encode(c.Property);
  // Kinds without an entry are not listed.
  for (PTypeInfo type : {TypeInfo<char16_t>(), TypeInfo<Variant>()})
    EXPECT_EQ(TZRLPropertyEditors::GetEditorClass(type, FView.get(), u"X"), nullptr) << UTF8Encode(type->Name);
}

// The steps share one registry: each registration stays in force for the checks after it, so their
// order matters.
TEST_F(PropertyEditors, TheMostSpecificRegistrationWins) {
  auto button = MakeOwned<TSampleButton>(nullptr);
  auto other = MakeOwned<TSampleOther>(nullptr);
  using E = TZRLPropertyEditors;
  // Type, class and name over the type alone, only for that class's property of that name.
  E::Register(TypeInfo<TAlphaColor>(), TSampleButton::StaticClass(), TEditorA::StaticClass(), u"color");
  // The entry was registered as "color" and the property is "Color": names match whatever their
  // case.
  EXPECT_EQ(NameOf(EditorOf(button.get(), u"Color")), "TEditorA");
  // The view is the button's base class. A registration reaches down to descendants, not up to
  // ancestors.
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Color")), "TZRLAlphaColorPropertyEditor");
  EXPECT_EQ(NameOf(EditorOf(other.get(), u"Color")), "TZRLAlphaColorPropertyEditor");
  // The inner object has a Color of the same type, but its own class decides, not that of the
  // button holding it.
  EXPECT_EQ(NameOf(EditorOf(button->Inner(), u"Color")), "TZRLAlphaColorPropertyEditor");
  // Of two equal registrations the later wins.
  E::Register(TypeInfo<int32_t>(), nullptr, TEditorA::StaticClass());
  E::Register(TypeInfo<int32_t>(), nullptr, TEditorB::StaticClass());
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Width")), "TEditorB");
  // A class type covers its descendants; the exact type stays more specific.
  E::Register(TypeInfo<TPersistent*>(), nullptr, TEditorA::StaticClass());
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Inner")), "TEditorA");
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Font")), "TZRLFontPropertyEditor");
  // Hiding on a base class hides on descendants; an unknown name changes nothing.
  E::Hide(TSampleView::StaticClass(), {u"Tag", u"NoSuchProperty"});
  EXPECT_EQ(EditorOf(button.get(), u"Tag"), nullptr);
  // The same name on a class outside TSampleView's line keeps its editor, and so does another
  // property of the button below.
  EXPECT_EQ(NameOf(EditorOf(other.get(), u"Tag")), "TZRLPropertyEditor");
  EXPECT_EQ(NameOf(EditorOf(button.get(), u"Caption")), "TZRLPropertyEditor");
}

// Kept as it is: a candidate is compared with the best so far only, so two registrations each more
// specific in one respect end with the older one, whichever of them came first.
TEST_F(PropertyEditors, TwoRegistrationsSpecificInDifferentWaysLeaveTheOlderOne) {
  using E = TZRLPropertyEditors;
  // Narrow in the type, open in the class; byClass is the reverse, with a wide type and a narrow
  // class. Both apply to the view's Font.
  const auto byType = [] { E::Register(TypeInfo<TFont*>(), nullptr, TEditorA::StaticClass()); };
  const auto byClass = [] {
    E::Register(TypeInfo<TPersistent*>(), TSampleView::StaticClass(), TEditorB::StaticClass());
  };
  // Without the standard entries just these two compete for Font.
  E::Clear();
  byType();
  byClass();
  // byType is the best so far when byClass is compared with it. byClass has the narrower class but
  // the wider type, so it does not count as more specific and the older entry stays.
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Font")), "TEditorA");
  E::Clear();
  byClass();
  byType();
  EXPECT_EQ(NameOf(EditorOf(FView.get(), u"Font")), "TEditorB");
}

TEST_F(PropertyEditors, AWriteIsAskedForFirstAndARefusalChangesNothing) {
  TOwned<TZRLPropertyEditor> width = Editor(u"Width");
  FDesigner->Allow = false;
  width->SetValue(u"42");
  // The value was offered and recorded, yet the property keeps its 100, and PropertyChanged is not
  // called for a write that did not happen.
  EXPECT_EQ(FView->Width(), 100);
  EXPECT_EQ(FDesigner->ChangedCount, 0);
  ASSERT_EQ(FDesigner->Offered.size(), 1u);
  EXPECT_EQ(FDesigner->Offered[0].AsString(), u"42");
  FDesigner->Allow = true;
  width->SetValue(u"42");
  EXPECT_EQ(FView->Width(), 42);
  // One notification for two attempts: the refused one did not count.
  EXPECT_EQ(FDesigner->ChangedCount, 1);
  EXPECT_EQ(width->Value(), u"42");

  TOwned<TZRLPropertyEditor> title = Editor(u"Title");
  EXPECT_TRUE(title->IsReadOnly());
  title->SetValue(u"Other");
  // Still the two offers made for Width: a read-only property drops the text without asking the
  // designer and without raising an error.
  EXPECT_EQ(FDesigner->Offered.size(), 2u);
  EXPECT_EQ(title->Value(), u"Sample");
  EXPECT_FALSE(Editor(u"Inner")->IsReadOnly());
  EXPECT_TRUE(Editor(u"Secret")->IsNonStorable());
  EXPECT_FALSE(Editor(u"Width")->IsNonStorable());
}

TEST_F(PropertyEditors, TextThatDoesNotConvertIsRefusedNamingThePropertyBeforeAnyoneIsAsked) {
  // The texts fail in different ways: some are no number at all, some are numbers outside the
  // property's range (300 for Small, -1 for Count), an enumeration takes neither an unknown name
  // nor an ordinal, and one unknown element refuses a whole set. The Background text has nine
  // digits, where a colour is written with eight.
  const struct {
    const char16_t* Property;
    const char16_t* Text;
  } cases[] = {
      {u"Width", u"abc"}, {u"Small", u"1e20"},   {u"Small", u"300"},   {u"Count", u"-1"},
      {u"Big", u"1e30"},  {u"Kind", u"skDelta"}, {u"Kind", u"7"},      {u"Edges", u"[seLeft,seMiddle]"},
      {u"Ratio", u"x1"},  {u"Ratio", u"1e300"},  {u"Color", u"green"}, {u"Background", u"123456789"},
  };
  for (const auto& c : cases) {
    TOwned<TZRLPropertyEditor> editor = Editor(c.Property);
    // Kept to show that a refused text leaves no partial change behind.
    const UnicodeString before = editor->Value();
    // An exception of another type is not caught here and fails the test, so the type is part of
    // what is checked.
    try {
      editor->SetValue(c.Text);
      ADD_FAILURE() << UTF8Encode(c.Property) << " took " << UTF8Encode(c.Text);
    } catch (const EPropertyConvertError& E) {
      EXPECT_NE(E.Message().find(u"\"" + UnicodeString(c.Property) + u"\""), UnicodeString::npos)
          << UTF8Encode(E.Message());
    }
    EXPECT_EQ(editor->Value(), before) << UTF8Encode(c.Property);
  }
  // The designer would have allowed every write, so an empty list shows that conversion comes
  // before the question.
  EXPECT_TRUE(FDesigner->Offered.empty());
  // What does convert is written as the invariant text says.
  Editor(u"Ratio")->SetValue(u"2.5");
  EXPECT_FLOAT_EQ(FView->Ratio(), 2.5f);
  // Above 2147483647, the largest signed 32-bit value, so a conversion by way of a signed integer
  // would fail here.
  Editor(u"Count")->SetValue(u"4000000000");
  EXPECT_EQ(FView->Count(), 4000000000u);
}

TEST_F(PropertyEditors, ValuesOfferedKeepTheirTypeAndWriteBackUnchanged) {
  auto owner = MakeOwned<TComponent>(nullptr);
  // release() gives up the smart pointer's hold, leaving the component to its owner. The view
  // below has the same owner, which lets Link find the target by name.
  TComponent* target = MakeOwned<TComponent>(owner.get()).release();
  target->SetName(u"target");
  TSampleView* view = MakeOwned<TSampleView>(owner.get()).release();
  view->SetColor(TAlphaColor{0xFF000000u});
  view->SetBackground(TColor{0});
  // The editors below work on this view and not on the fixture's, so the designer has to name it
  // too.
  FDesigner->Inspected = view;

  Editor(u"Color", view)->SetValue(u"FF102030");
  Editor(u"Background", view)->SetValue(u"FF0000FF");
  Editor(u"Link", view)->SetValue(u"target");
  ASSERT_EQ(FDesigner->Offered.size(), 3u);
  // 0xFF102030 does not fit a signed 32-bit integer, so the kind of the Variant is checked as well
  // as its value.
  EXPECT_EQ(FDesigner->Offered[0].VarType(), Variant(uint32_t{0}).VarType());
  EXPECT_EQ(FDesigner->Offered[0].AsCardinal(), 0xFF102030u);
  // The text is alpha, red, green, blue, while a TColor holds blue in its high colour byte and red
  // in the low one: FF0000FF is pure blue and becomes 0x00FF0000.
  EXPECT_EQ(FDesigner->Offered[1].AsInteger(), 0x00FF0000);
  EXPECT_EQ(FDesigner->Offered[2].AsObject(), target);
  // A command writes what it recorded back later, through the Variant path.
  view->SetColor(TAlphaColor{0});
  view->SetBackground(TColor{0});
  view->SetLink(nullptr);
  // Written straight to the property, past the editors and the designer, so nothing is added to
  // Offered while its values are read.
  TRTTI::SetPropValueAsVariant(view, u"Color", FDesigner->Offered[0]);
  TRTTI::SetPropValueAsVariant(view, u"Background", FDesigner->Offered[1]);
  TRTTI::SetPropValueAsVariant(view, u"Link", FDesigner->Offered[2]);
  EXPECT_EQ(static_cast<uint32_t>(view->Color()), 0xFF102030u);
  EXPECT_EQ(static_cast<int32_t>(view->Background()), 0x00FF0000);
  EXPECT_EQ(view->Link(), target);
  EXPECT_EQ(Editor(u"Color", view)->Value(), u"FF102030");
  EXPECT_EQ(Editor(u"Background", view)->Value(), u"FF0000FF");
}

TEST_F(PropertyEditors, ASetOfFortyElementsGivesFortyRowsAndTheHighOnesNeverChange) {
  TOwned<TZRLPropertyEditor> set = Editor(u"Wide");
  set->SetFullName(u"Wide");
  std::vector<TOwned<TZRLPropertyEditor>> elements;
  IRef<IZRLPropertyEditorSubProperties> sub = Supports<IZRLPropertyEditorSubProperties>(set.get());
  ASSERT_TRUE(sub);
  // Ownership of each element editor passes to the vector, which is declared after the set's
  // editor and so frees the elements before it.
  sub->GetProperties([&elements](TOwned<TZRLPropertyEditor> AEditor) { elements.push_back(std::move(AEditor)); });
  sub.reset();
  ASSERT_EQ(elements.size(), 40u);
  for (size_t i = 0; i < elements.size(); ++i) {
    elements[i]->SetFullName(u"Wide." + elements[i]->Name());
    // Each accepted True adds one bit to the set's current value, so the values offered grow until
    // all 32 low bits are on.
    elements[i]->SetValue(u"True");
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ(elements[i]->Name(), u"w" + IntToStr(static_cast<int32_t>(i)));
    // The path given above was "Wide." and the element's name, yet an element answers with the
    // property's name alone, since a write concerns the whole set.
    EXPECT_EQ(elements[i]->FullName(), u"Wide");
    // The value is handled as 32 bits, so elements 32 to 39 have no bit: True is ignored without
    // an error and they still read False.
    EXPECT_EQ(elements[i]->Value(), i < 32 ? u"True" : u"False") << i;
  }
  // Each change offered the whole set; the elements from 32 up offered nothing.
  ASSERT_EQ(FDesigner->Offered.size(), 32u);
  EXPECT_EQ(FDesigner->Offered.back().AsCardinal(), 0xFFFFFFFFu);
  elements[3]->SetValue(u"false");
  EXPECT_EQ(elements[3]->Value(), u"False");
  // Element 3 is bit 3, worth 8: 0xFFFFFFFF less 8 is 0xFFFFFFF7.
  EXPECT_EQ(FDesigner->Offered.back().AsCardinal(), 0xFFFFFFF7u);
  // Twelve characters reach just past the gap, enough to show w3 missing between w2 and w4.
  EXPECT_EQ(set->Value().substr(0, 12), u"[w0,w1,w2,w4");
}

TEST_F(PropertyEditors, TheComponentListStartsEmptyInNaturalOrderWithAnUnnamedCurrentValueSecond) {
  auto owner = MakeOwned<TComponent>(nullptr);
  // The owner numbers its components in the order they are made: view10 is 0, view2 is 1, the
  // unnamed one is 2 and other is 3.
  for (const char16_t* name : {u"view10", u"view2", u"", u"other"}) {
    TComponent* component = MakeOwned<TComponent>(owner.get()).release();
    component->SetName(name);
  }
  TSampleView* view = MakeOwned<TSampleView>(owner.get()).release();
  FDesigner->Inspected = view;
  view->SetLink(owner->Components(2));
  TOwned<TZRLPropertyEditor> link = Editor(u"Link", view);
  // Without a name to show, the text falls back on the component's index in its owner.
  EXPECT_EQ(link->Value(), u"<Components[2]>");
  IRef<IZRLPropertyEditorValueList> list = Supports<IZRLPropertyEditorValueList>(link.get());
  TOwned<TZRLStringList> values = MakeOwned<TZRLStringList>();
  list->GetValues(values.get());
  list.reset();
  // The leading empty line stands for no component. view2 comes before view10 because the digits
  // compare as numbers; plain text order would reverse them. The view itself has the same owner
  // but is not listed.
  EXPECT_EQ(values->Text(), u"\r\n<Components[2]>\r\nother\r\nview2\r\nview10\r\n");
  link->SetValue(u"view2");
  EXPECT_EQ(view->Link(), owner->Components(1));
  link->SetValue(u"nobody");
  // Unlike a number that does not convert, an unknown component name raises nothing and keeps the
  // current link. Empty text, below, clears it.
  EXPECT_EQ(view->Link(), owner->Components(1));
  link->SetValue(u"");
  EXPECT_EQ(view->Link(), nullptr);
  EXPECT_EQ(link->Value(), u"");
}

TEST_F(PropertyEditors, AFontShowsItsNameAndItsSizeAsAPositiveNumberOfPoints) {
  // Fixes the conversion between pixels and points, so the sizes below do not depend on the
  // screen.
  FView->Font()->SetPixelsPerInch(96);
  FView->Font()->SetName(u"Segoe UI");
  FView->Font()->SetSize(9);
  TOwned<TZRLPropertyEditor> font = Editor(u"Font");
  EXPECT_EQ(font->Value(), u"Segoe UI, 9pt");
  FView->Font()->SetHeight(16);  // a stored size below zero
  // 16 pixels at 96 to the inch are 16 * 72 / 96 = 12 points.
  EXPECT_EQ(font->Value(), u"Segoe UI, 12pt");
  font->SetValue(u"Arial, 20pt");
  // The font's text is for display: setting it neither changes the font nor raises an error.
  EXPECT_EQ(FView->Font()->Name(), u"Segoe UI");
  EXPECT_EQ(Editor(u"Inner")->Value(), u"(TSampleInner)");
}

TEST_F(PropertyEditors, TheDialogsRunThroughTheirSlotsAndDoNothingWhileTheSlotsAreEmpty) {
  TOwned<TZRLPropertyEditor> color = Editor(u"Color");
  TOwned<TZRLPropertyEditor> font = Editor(u"Font");
  IRef<IZRLPropertyEditorDialog> colorDialog = Supports<IZRLPropertyEditorDialog>(color.get());
  IRef<IZRLPropertyEditorDialog> fontDialog = Supports<IZRLPropertyEditorDialog>(font.get());
  // With both slots empty, Edit returns without offering a value.
  colorDialog->Edit();
  fontDialog->Edit();
  EXPECT_TRUE(FDesigner->Offered.empty());
  bool alphaAsked = false;
  // The picker changes the colour in place and returns true to accept it. The second argument
  // tells it whether alpha may be chosen, which the editor of an alpha colour allows.
  TZRLPropertyEditorDialogs::SetColorPicker([&alphaAsked](TAlphaColor& AColor, bool AAllowAlpha) {
    alphaAsked = AAllowAlpha;
    AColor = TAlphaColor{0x80FF0000u};
    return true;
  });
  TZRLPropertyEditorDialogs::SetFontPicker([](TFont* AFont) {
    AFont->SetName(u"Arial");
    return true;
  });
  colorDialog->Edit();
  fontDialog->Edit();
  EXPECT_TRUE(alphaAsked);
  EXPECT_EQ(static_cast<uint32_t>(FView->Color()), 0x80FF0000u);
  EXPECT_EQ(FView->Font()->Name(), u"Arial");
  ASSERT_EQ(FDesigner->Offered.size(), 2u);
  // The font offered was a copy, gone with the call: only its kind is left to see.
  EXPECT_EQ(FDesigner->Offered[1].VarType(), Variant(static_cast<TObject*>(nullptr)).VarType());
  colorDialog.reset();
  fontDialog.reset();
  // The slot outlives this test, and the colour picker holds a reference to the local alphaAsked,
  // so it is taken out before that variable goes.
  TZRLPropertyEditorDialogs::SetColorPicker(nullptr);
  TZRLPropertyEditorDialogs::SetFontPicker(nullptr);
}
