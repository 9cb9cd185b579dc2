// The object inspector on the headless screen: which rows it loads and how (nested objects, sets,
// references, hidden and refused properties, a cycle), the search, the expanded rows per class, the
// inspected object freed, FindItem, the in-place controls, expressions, refused and failing writes,
// a float under a decimal-comma locale, a check box clicked, F3, the column layout and Localize.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorsFixture.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Support/InspectedSample.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.FontPicker.h"

namespace {

// Gives each test a sample view to inspect and inspectors on the fixture's form. The helpers read
// the loaded rows as text and start editing the way a user would, so that the tests can compare
// whole lists and get at the in-place control.
class ObjectInspector : public EditorsFixture {
 protected:
  void SetUp() override {
    EditorsFixture::SetUp();
    // No modal colour or font dialog: a test that runs one puts its own in the slot.
    TZRLPropertyEditorDialogs::SetColorPicker(nullptr);
    TZRLPropertyEditorDialogs::SetFontPicker(nullptr);
    // The sample objects are made with this component as their owner and released to it, so
    // freeing it frees those still alive.
    FOwner = MakeOwned<TComponent>(nullptr);
    FView = MakeOwned<TSampleView>(FOwner.get()).release();
    FView->SetName(u"view1");
  }
  // The order matters: inspectors first, then the objects they show, then the dialog slots, and
  // last the base fixture.
  void TearDown() override {
    // The inspectors go first: their handlers hold the test's locals.
    for (TZRLObjectInspector* inspector : FInspectors) FreeControl(inspector);
    FOwner.Free();
    // The library's dialogs, as its start put them.
    InitializeColorPickerDialog();
    InitializeFontPickerDialog();
    EditorsFixture::TearDown();
  }
  // Pass null to get an inspector with no rows, when handlers must be in place before the first
  // load.
  TZRLObjectInspector* MakeInspector(TComponent* AObject, int32_t AHeight = 380) {
    auto* inspector = Make<TZRLObjectInspector>(TRect(10, 10, 330, 10 + AHeight));
    FInspectors.push_back(inspector);
    inspector->SetInspectedObject(AObject);
    Pump();
    return inspector;
  }
  // The names of the loaded children of ANode, in order.
  static std::vector<std::string> Names(TZRLTreeListNode* ANode) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ANode->ChildrenCount(); ++i) names.push_back(UTF8Encode(ANode->GetChildren(i)->Caption()));
    return names;
  }
  // The rows shown, each as "<path>=<value>".
  static std::vector<std::string> Rows(TZRLObjectInspector* AInspector) {
    // Collapsed children are not among the visible nodes, so the result also shows which rows are
    // expanded.
    std::vector<std::string> rows;
    TZRLTreeListNodeList* nodes = AInspector->Inspector()->AbsoluteVisibleNodes();
    for (int32_t i = 0; i < nodes->Count(); ++i) {
      auto* node = static_cast<TZRLObjectInspectorNode*>(nodes->GetItem(i));
      UnicodeString path = node->Caption();
      // The tree's root is the one node without a parent, and the loop stops before it, so paths
      // start at the top rows: the colour under the font gives "Font.Color".
      for (TZRLTreeListNode* p = node->Parent(); p && p->Parent(); p = p->Parent()) path = p->Caption() + u"." + path;
      // Column 0 holds the name and column 1 the value.
      rows.push_back(UTF8Encode(path + u"=" + node->GetValue(1)));
    }
    return rows;
  }
  // Editing of the row's value, as Enter starts it.
  TComponent* EditRow(TZRLObjectInspector* AInspector, std::u16string_view APath) {
    // Null has two meanings for the caller: there is no such row, or the row has no in-place
    // control.
    TZRLObjectInspectorNode* node = AInspector->FindItem(APath);
    if (!node) return nullptr;
    AInspector->Inspector()->SetFocusedNode(node);
    AInspector->Inspector()->StartValueEditing(node);
    return AInspector->Inspector()->EditingController()->Edit();
  }
  // Gives access to ApplyValue, which the tests call to write the edited value without pressing a
  // key.
  TZRLObjectInspectorEditingController* Editing(TZRLObjectInspector* AInspector) {
    return static_cast<TZRLObjectInspectorEditingController*>(AInspector->Inspector()->EditingController());
  }

  TOwned<TComponent> FOwner;
  // Owned by FOwner. A test that frees the view itself sets this to null.
  TSampleView* FView = nullptr;
  // Every inspector MakeInspector has made, so that TearDown can free them before the objects they
  // show.
  std::vector<TZRLObjectInspector*> FInspectors;
};

}  // namespace

// Loads the view with one property hidden by the registry and another refused by the handler, then
// checks the names, the nested rows, the displayed values and the groups.
TEST_F(ObjectInspector, LoadsTheListedPropertiesSortedWithNestedObjectsAndSetsAsChildRows) {
  // The registry is shared by all tests. The scope exit below rebuilds it even when an ASSERT
  // leaves the test early.
  TZRLPropertyEditors::Hide(TSampleView::StaticClass(), u"Width");
  TScopeExit standard([] {
    TZRLPropertyEditors::Clear();
    InitializePropertyEditors();
  });
  auto* link = MakeOwned<TSampleOther>(FOwner.get()).release();
  link->SetName(u"other");
  FView->SetLink(link);
  // Starts with no object, so that the handlers set below hear the very first load.
  TZRLObjectInspector* inspector = MakeInspector(nullptr);
  std::vector<std::string> asked;
  inspector->SetOnPropertyAdd(
      TZRLObjectInspectorPropertyAddEvent::FromCallable([&asked](TObject*, TObject*, PPropInfo AInfo, bool& AAllow) {
        // Recorded before the answer is given, so the list holds refused properties too and shows
        // that Width was never asked about.
        asked.push_back(UTF8Encode(AInfo->Name));
        if (AInfo->Name == u"Caption") AAllow = false;
      }));
  int32_t populated = 0;
  inspector->SetOnPopulated(TNotifyEvent::FromCallable([&populated](TObject*) { ++populated; }));
  inspector->SetInspectedObject(FView);
  Pump();
  EXPECT_EQ(populated, 1);
  TZRLTreeListNode* root = inspector->Inspector()->RootNode();
  // Eighteen of the view's twenty properties: Width is hidden and Caption refused. The search test
  // sees all twenty.
  EXPECT_EQ(Names(root),
            (std::vector<std::string>{"Background", "Big", "Color", "Count", "Edges", "Font", "Inner", "Kind", "Link",
                                      "Name", "Ratio", "Scale", "Secret", "Small", "Tag", "Title", "Visible", "Wide"}));
  // Hidden by the registry: never even offered to OnPropertyAdd.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "Width"), 0);
  EXPECT_EQ(Names(inspector->FindItem(u"Edges")), (std::vector<std::string>{"seBottom", "seLeft", "seRight", "seTop"}));
  EXPECT_EQ(Names(inspector->FindItem(u"Inner")), (std::vector<std::string>{"Color", "Next", "Size"}));
  EXPECT_EQ(inspector->FindItem(u"Font")->ChildrenCount(), 9);
  // Link refers to another component and stays a single row, while Inner is opened into its own
  // properties.
  EXPECT_EQ(inspector->FindItem(u"Link")->ChildrenCount(), 0);
  EXPECT_EQ(inspector->FindItem(u"Font.Style")->ChildrenCount(), 4);
  // A set element's row has its own value, but its editor's full name is the set's: "Edges.seLeft"
  // reports "Edges". Big and Count hold numbers too large for a signed 32-bit integer.
  const struct {
    const char16_t* Path;
    const char16_t* Value;
    const char16_t* FullName;
  } rows[] = {
      {u"Ratio", u"0.1", u"Ratio"},         {u"Visible", u"True", u"Visible"},
      {u"Kind", u"skBeta", u"Kind"},        {u"Edges", u"[seLeft,seRight]", u"Edges"},
      {u"Edges.seLeft", u"True", u"Edges"}, {u"Edges.seTop", u"False", u"Edges"},
      {u"Color", u"FF102030", u"Color"},    {u"Background", u"FF0000FF", u"Background"},
      {u"Font", u"Segoe UI, 9pt", u"Font"}, {u"Font.Color", u"FF000000", u"Font.Color"},
      {u"Link", u"other", u"Link"},         {u"Inner", u"(TSampleInner)", u"Inner"},
      {u"Big", u"5000000000", u"Big"},      {u"Count", u"3000000000", u"Count"},
  };
  for (const auto& r : rows) {
    TZRLObjectInspectorNode* node = inspector->FindItem(r.Path);
    // An ASSERT, because the lines after it use the node.
    ASSERT_NE(node, nullptr) << UTF8Encode(r.Path);
    EXPECT_EQ(node->GetValue(1), r.Value) << UTF8Encode(r.Path);
    EXPECT_EQ(node->PropertyEditor()->FullName(), r.FullName) << UTF8Encode(r.Path);
  }
  // One group, or none, shows no groups; two do.
  EXPECT_EQ(inspector->Inspector()->GroupCount(), 0);
  inspector->SetOnPropertyGetGroupName(TZRLObjectInspectorPropertyGetGroupNameEvent::FromCallable(
      [](TObject*, TZRLObjectInspectorNode* ANode, UnicodeString& AName) {
        // A plain string comparison: "Kind" sorts before "L", while "Link" is longer than "L" and
        // sorts after it.
        AName = ANode->Caption() < u"L" ? u"A to K" : u"L to Z";
      }));
  // Setting the handler alone does not load the rows again, so each grouping is followed by a
  // reload.
  inspector->ReloadData();
  EXPECT_EQ(inspector->Inspector()->GroupCount(), 2);
  inspector->SetOnPropertyGetGroupName(TZRLObjectInspectorPropertyGetGroupNameEvent::FromCallable(
      [](TObject*, TZRLObjectInspectorNode*, UnicodeString& AName) { AName = u"All"; }));
  inspector->ReloadData();
  EXPECT_EQ(inspector->Inspector()->GroupCount(), 0);
  // One load for the object and one for each of the two reloads.
  EXPECT_EQ(populated, 3);
}

// Searches by name, then by value, then clears the search, reading the rows as they are shown.
TEST_F(ObjectInspector, TheSearchKeepsMatchesWithTheirChildrenAndTheirAncestorsExpanded) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->SetSearchString(u"col");
  // The search ignores case. Font and Inner do not match themselves and stay only as the way to
  // their Color rows, without their other children.
  EXPECT_EQ(Rows(inspector), (std::vector<std::string>{"Color=FF102030", "Font=Segoe UI, 9pt", "Font.Color=FF000000",
                                                       "Inner=(TSampleInner)", "Inner.Color=FF00FF00"}));
  // A value matches too, and a matching row keeps all its children.
  inspector->SetSearchString(u"segoe");
  EXPECT_EQ(Rows(inspector).front(), "Font=Segoe UI, 9pt");
  // Font matches by its value here, so all nine children stay, although they need not match.
  EXPECT_EQ(inspector->FindItem(u"Font")->ChildrenCount(), 9);
  inspector->SetSearchString(u"");
  EXPECT_EQ(inspector->Inspector()->RootNode()->ChildrenCount(), 20);
}

// Uses two objects of one class with an object of another class between them, so the expanded rows
// can only come back through the class.
TEST_F(ObjectInspector, ExpandedRowsAreRememberedPerClassOfObject) {
  auto* other = MakeOwned<TSampleOther>(FOwner.get()).release();
  auto* second = MakeOwned<TSampleView>(FOwner.get()).release();
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->FindItem(u"Font")->SetExpanded(true);
  inspector->FindItem(u"Font.Style")->SetExpanded(true);
  // Leaving the first view stores its expanded rows under its class. The other class in between
  // must not disturb them.
  inspector->SetInspectedObject(other);
  inspector->SetInspectedObject(second);
  EXPECT_TRUE(inspector->FindItem(u"Font")->Expanded());
  EXPECT_TRUE(inspector->FindItem(u"Font.Style")->Expanded());
  EXPECT_FALSE(inspector->FindItem(u"Inner")->Expanded());
  // Leaving an object replaces its class's list.
  inspector->FindItem(u"Font")->SetExpanded(false);
  // This leaves the second view, so the list now stored for the class lacks Font, and the first
  // view comes back with it collapsed.
  inspector->SetInspectedObject(FView);
  EXPECT_FALSE(inspector->FindItem(u"Font")->Expanded());
}

TEST_F(ObjectInspector, FindItemFollowsDottedPaths) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  TZRLObjectInspectorNode* color = inspector->FindItem(u"Font.Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->Caption(), u"Color");
  EXPECT_EQ(color->Parent()->Caption(), u"Font");
  EXPECT_NE(inspector->FindItem(u"Edges.seTop"), nullptr);
  // An unknown last step, an unknown first step, an unknown single name, an empty path and a path
  // that ends in a dot: each gives null, not the nearest row found.
  for (const char16_t* missing : {u"Font.Nope", u"Nope.Color", u"Nope", u"", u"Font."})
    EXPECT_EQ(inspector->FindItem(missing), nullptr) << UTF8Encode(missing);
}

// Frees the inspected object while its rows are loaded and one is expanded.
TEST_F(ObjectInspector, AFreedObjectTakesItsRowsAtOnce) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->FindItem(u"Font")->SetExpanded(true);
  int32_t populated = 0;
  inspector->SetOnPopulated(TNotifyEvent::FromCallable([&populated](TObject*) { ++populated; }));
  // There is no Pump between this and the checks, so the inspector must drop its rows during the
  // free itself and not on a later message.
  Free(FView);
  FView = nullptr;
  EXPECT_EQ(populated, 1);
  EXPECT_EQ(inspector->InspectedObject(), nullptr);
  EXPECT_EQ(inspector->Inspector()->RootNode()->ChildrenCount(), 0);
  // Painting reads no editor of the freed object (AddressSanitizer would say so).
  inspector->Invalidate();
  Pump();
}

// Makes a ring of two objects and then an object that refers to itself. Without a stop at objects
// already on the path, loading would never end.
TEST_F(ObjectInspector, AnObjectAlreadyOnThePathIsNotExpandedAgain) {
  auto second = MakeOwned<TSampleInner>();
  FView->Inner()->SetNext(second.get());
  second->SetNext(FView->Inner());
  TZRLObjectInspector* inspector = MakeInspector(FView);
  // The second object is new to the path and opens. Its Next is the first one again, so that row
  // is shown but gets no children.
  EXPECT_EQ(Names(inspector->FindItem(u"Inner.Next")), (std::vector<std::string>{"Color", "Next", "Size"}));
  EXPECT_EQ(inspector->FindItem(u"Inner.Next.Next")->ChildrenCount(), 0);
  // The shortest cycle: the object is its own Next, so the very first Next row must stay closed.
  FView->Inner()->SetNext(FView->Inner());
  inspector->ReloadData();
  EXPECT_EQ(inspector->FindItem(u"Inner.Next")->ChildrenCount(), 0);
  // Leaves no cycle in the view when the fixture frees it.
  FView->Inner()->SetNext(nullptr);
}

// Runs through the kinds of property and checks which control opens, its input mask, and whether
// it can be typed into.
TEST_F(ObjectInspector, TheInPlaceControlFollowsTheEditor) {
  auto* link = MakeOwned<TSampleOther>(FOwner.get()).release();
  link->SetName(u"other");
  TZRLObjectInspector* inspector = MakeInspector(FView);
  // The mask is compared only for text edits, so its value means nothing in the rows for check
  // boxes, combos and "(none)". Big and Count expect the text mask although they hold numbers,
  // unlike Width and Small.
  const struct {
    const char16_t* Path;
    bool Expressions;
    const char* Control;
    TZRLEditInputMask Mask;
  } cases[] = {
      {u"Caption", false, "TZRLEdit", eimText},
      {u"Width", false, "TZRLEdit", eimInteger},
      {u"Small", false, "TZRLEdit", eimInteger},
      {u"Big", false, "TZRLEdit", eimText},
      {u"Count", false, "TZRLEdit", eimText},
      {u"Ratio", false, "TZRLEdit", eimFloat},
      {u"Title", false, "TZRLEdit", eimText},
      {u"Visible", false, "TZRLInplaceCheckBox", eimText},
      {u"Edges.seTop", false, "TZRLInplaceCheckBox", eimText},
      {u"Kind", false, "TZRLComboBox", eimText},
      {u"Link", false, "TZRLComboBox", eimText},
      {u"Color", false, "(none)", eimText},
      {u"Font", false, "(none)", eimText},
      {u"Edges", false, "(none)", eimText},
      {u"Inner", false, "(none)", eimText},
      {u"Width", true, "TZRLObjectInspectorExpressionEdit", eimInteger},
      {u"Ratio", true, "TZRLObjectInspectorExpressionEdit", eimFloat},
      {u"Caption", true, "TZRLEdit", eimText},
  };
  for (const auto& c : cases) {
    // Set before the editing starts, since the control is chosen then: Width opens a plain edit
    // without expressions and an expression edit with them. Caption, a text, opens the plain one
    // either way.
    inspector->OptionsBehavior()->SetAllowExpressions(c.Expressions);
    TComponent* edit = EditRow(inspector, c.Path);
    const std::string name = edit ? UTF8Encode(edit->ClassName()) : "(none)";
    EXPECT_EQ(name, c.Control) << UTF8Encode(c.Path);
    // A combo box also passes the cast to a text edit, so it is left out here and checked on its
    // own below.
    if (auto* text = Cast<TZRLCustomTextEdit>(edit); text && !Is<TZRLComboBox>(edit)) {
      EXPECT_EQ(text->InputMask(), c.Mask) << UTF8Encode(c.Path);
      // Compared through a string view, because comparing the two character pointers would not
      // compare the text. Title is the one read-only edit in the table.
      EXPECT_EQ(text->ReadOnly(), c.Path == std::u16string_view(u"Title")) << UTF8Encode(c.Path);
    }
    if (auto* combo = Cast<TZRLComboBox>(edit)) {
      EXPECT_EQ(combo->Text(), inspector->FindItem(c.Path)->GetValue(1)) << UTF8Encode(c.Path);
    }
    // Closes the control without writing, so the next case starts with the view as it was.
    inspector->Inspector()->EditingController()->Cancel();
    Pump();
  }
}

// Applies expressions to an integer and to a float property, working ones and ones that cannot be
// evaluated.
TEST_F(ObjectInspector, ExpressionsAreEvaluatedAndOnesThatFailWriteNothing) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->OptionsBehavior()->SetAllowExpressions(true);
  // The cases share one property, so each starts from the width the one before it left. The first
  // gives 2 * 7 = 14, and 10/4 ends as 2 because the property is an integer.
  const struct {
    const char16_t* Text;
    int32_t Width;
  } cases[] = {{u"2*(3+4)", 14}, {u"", 0}, {u"2*(", 0}, {u"abc", 0}, {u"10/4", 2}};
  for (const auto& c : cases) {
    auto* edit = Cast<TZRLObjectInspectorExpressionEdit>(EditRow(inspector, u"Width"));
    ASSERT_NE(edit, nullptr);
    edit->InnerEdit()->SetText(c.Text);
    // Unlike a plain edit, where text that does not convert raises EPropertyConvertError, a failed
    // expression must pass without an exception.
    EXPECT_NO_THROW(Editing(inspector)->ApplyValue(true)) << UTF8Encode(c.Text);
    EXPECT_EQ(FView->Width(), c.Width) << UTF8Encode(c.Text);
    EXPECT_EQ(inspector->FindItem(u"Width")->GetValue(1), IntToStr(c.Width));
    Pump();
  }
  // A float in the invariant form.
  auto* edit = Cast<TZRLObjectInspectorExpressionEdit>(EditRow(inspector, u"Scale"));
  EXPECT_EQ(edit->Text(), u"1.5");
  edit->InnerEdit()->SetText(u"1/4");
  // The division is a real one: 1/4 gives 0.25, not 0.
  Editing(inspector)->ApplyValue(true);
  EXPECT_DOUBLE_EQ(FView->Scale(), 0.25);
}

// The same expression as in the test before, but typed and confirmed with Return, which takes it
// through focus and key handling instead of a direct ApplyValue.
TEST_F(ObjectInspector, TypedTextReachesThePropertyThroughTheKeys) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->OptionsBehavior()->SetAllowExpressions(true);
  EditRow(inspector, u"Width");
  Pump();
  TypeText(u"2*(3+4)");
  Type(VK_RETURN);
  EXPECT_EQ(FView->Width(), 14);
  // Return both writes the value and closes the control.
  EXPECT_FALSE(inspector->Inspector()->EditingController()->IsEditing());
}

// Refuses one write from an edit and one from a combo, then lifts the refusal and makes the
// combo's choice again.
TEST_F(ObjectInspector, ARefusedWriteLeavesTheValueAndTheControlShowsItAgain) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  int32_t changed = 0;
  std::vector<UnicodeString> offered;
  inspector->SetOnPropertyChanging(TZRLObjectInspectorPropertyChangingEvent::FromCallable(
      [&offered](TObject*, TObject*, PPropInfo, TZRLPropertyEditor* AEditor, const Variant&, bool& AAllow) {
        // Keeps the name before refusing, so the list shows how often a write was offered.
        offered.push_back(AEditor->FullName());
        AAllow = false;
      }));
  inspector->SetOnPropertyChanged(TZRLObjectInspectorPropertyChangedEvent::FromCallable(
      [&changed](TObject*, TObject*, PPropInfo, TZRLPropertyEditor*) { ++changed; }));
  auto* edit = Cast<TZRLEdit>(EditRow(inspector, u"Width"));
  edit->SetText(u"55");
  Editing(inspector)->ApplyValue(true);
  EXPECT_EQ(FView->Width(), 100);
  EXPECT_EQ(inspector->FindItem(u"Width")->GetValue(1), u"100");
  // Chosen with the mouse, the combo stays open, back on the value as it reads.
  auto* combo = Cast<TZRLComboBox>(EditRow(inspector, u"Kind"));
  ASSERT_NE(combo, nullptr);
  // Focus on the tree and not on the combo makes the next choice count as one made with the mouse.
  inspector->Control()->SetFocus();
  combo->SetItemIndex(2);
  EXPECT_EQ(FView->Kind(), skBeta);
  // The combo had already moved to the third item, so the refusal has to set it back to the
  // property's value.
  EXPECT_EQ(combo->Text(), u"skBeta");
  EXPECT_EQ(changed, 0);
  // One offer per attempt: setting the controls back to the old value must not be offered as a
  // write of its own.
  EXPECT_EQ(offered, (std::vector<UnicodeString>{u"Width", u"Kind"}));
  // Allowed, the change is written and heard.
  inspector->SetOnPropertyChanging({});
  // The same index again. It counts as a change because the refusal put the combo back on skBeta.
  combo->SetItemIndex(2);
  EXPECT_EQ(FView->Kind(), skGamma);
  EXPECT_EQ(changed, 1);
}

// Opens the list of an enumeration and of an object reference, chooses a row in each and follows
// the write, the cell's text and what remains open.
TEST_F(ObjectInspector, AComboCellsListOffersTheValuesAndARowChosenWritesItWithTheCellStayingOpen) {
  auto* other = MakeOwned<TSampleOther>(FOwner.get()).release();
  other->SetName(u"other");
  TZRLObjectInspector* inspector = MakeInspector(FView);
  // A recognisable name, set before any combo is made, to show below that the drop-down list takes
  // its scroll bar style from the inspector.
  inspector->StyleScrollBox()->TextureThumbVert()->SetID(u"Inspector.Textures.Thumb");
  std::vector<std::string> written;
  inspector->SetOnPropertyChanged(TZRLObjectInspectorPropertyChangedEvent::FromCallable(
      [&written](TObject*, TObject*, PPropInfo, TZRLPropertyEditor* AEditor) {
        written.push_back(UTF8Encode(AEditor->FullName() + u"=" + AEditor->Value()));
      }));
  // Current is the row focused when the list opens and Chosen the one picked. The first Link row
  // is empty and stands for no reference, which is what the view starts with; the others are the
  // names of the owner's components.
  const struct {
    const char16_t* Path;
    std::vector<std::string> Rows;
    int32_t Current;
    int32_t Chosen;
    const char* Written;
  } cases[] = {
      {u"Kind", {"skAlpha", "skBeta", "skGamma"}, 1, 2, "Kind=skGamma"},
      {u"Link", {"", "other", "view1"}, 0, 1, "Link=other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Path));
    auto* combo = Cast<TZRLComboBox>(EditRow(inspector, c.Path));
    ASSERT_NE(combo, nullptr);
    // The list's scroll bars are the inspector's.
    EXPECT_EQ(combo->StyleDropDownListScrollBox()->TextureThumbVert()->ID(), u"Inspector.Textures.Thumb");
    Pump();
    ASSERT_TRUE(combo->DropDown());
    Pump();
    TZRLCustomComboBoxDropDownForm* popup = combo->DropDownForm();
    ASSERT_NE(popup, nullptr);
    // Rows are compared as text and in order, since Current and Chosen are positions in this list.
    std::vector<std::string> rows;
    for (const TZRLComboBoxDropDownRow& row : popup->Rows()) rows.push_back(UTF8Encode(row.Text));
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(popup->FocusedRow(), c.Current);
    popup->ChooseRow(c.Chosen);
    // Chosen with the mouse: the cell stays open, on the value as it now reads, while the tree
    // keeps the focus.
    EXPECT_EQ(written.back(), c.Written);
    EXPECT_TRUE(inspector->Inspector()->EditingController()->IsEditing());
    EXPECT_EQ(combo->Text(), inspector->FindItem(c.Path)->GetValue(1));
    // The popup freed from the loop leaves the focus elsewhere: the exit applies the same value
    // again, which writes nothing, and ends the editing.
    Pump();
    // The pointer difference is the case's index, so this allows exactly one write per case: 1
    // after Kind and 2 after Link.
    EXPECT_EQ(written.size(), static_cast<size_t>(&c - cases + 1));
    inspector->Inspector()->EditingController()->Cancel();
    Pump();
  }
  EXPECT_EQ(FView->Kind(), skGamma);
  EXPECT_EQ(FView->Link(), other);
}

// Types 300 into a property that holds a byte, whose largest value is 255.
TEST_F(ObjectInspector, TextThatDoesNotConvertRaisesNamingThePropertyAndTheCellShowsTheOldValue) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  auto* edit = Cast<TZRLEdit>(EditRow(inspector, u"Small"));
  edit->SetText(u"300");
  // Caught by hand, and not with EXPECT_THROW, because the message must be read for the property's
  // name.
  try {
    Editing(inspector)->ApplyValue(true);
    ADD_FAILURE() << "300 went into a byte";
  } catch (const EPropertyConvertError& E) {
    EXPECT_NE(E.Message().find(u"\"Small\""), UnicodeString::npos) << UTF8Encode(E.Message());
  }
  EXPECT_EQ(FView->Small(), 7);
  EXPECT_EQ(inspector->FindItem(u"Small")->GetValue(1), u"7");
  // The exception leaves ApplyValue, yet the editing is over and the cell is back on its old
  // value.
  EXPECT_FALSE(inspector->Inspector()->EditingController()->IsEditing());
}

// The row always shows the invariant form, while the edit shows and reads the user's, so both
// appear here for one value.
TEST_F(ObjectInspector, AFloatIsShownAndReadInTheUsersFormat) {
  TFormatSettings comma = TFormatSettings::Invariant();
  // Both separators are swapped, so the point in "1.5" no longer means a decimal in the user's
  // format.
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  SetUserFormatSettingsForTesting(comma);
  // The format is shared by the whole program. The scope exit puts the invariant one back however
  // the test ends.
  TScopeExit restore([] { SetUserFormatSettingsForTesting(TFormatSettings::Invariant()); });
  TZRLObjectInspector* inspector = MakeInspector(FView);
  EXPECT_EQ(inspector->FindItem(u"Scale")->GetValue(1), u"1.5");
  auto* edit = Cast<TZRLEdit>(EditRow(inspector, u"Scale"));
  EXPECT_EQ(edit->Text(), u"1,5");
  // Applied without a change: the text "1,5" has to be read in the same format it was written in,
  // or the value would not survive opening and closing the cell.
  Editing(inspector)->ApplyValue(true);
  EXPECT_DOUBLE_EQ(FView->Scale(), 1.5);
  edit = Cast<TZRLEdit>(EditRow(inspector, u"Scale"));
  edit->SetText(u"2,25");
  Editing(inspector)->ApplyValue(true);
  EXPECT_DOUBLE_EQ(FView->Scale(), 2.25);
}

TEST_F(ObjectInspector, AClickOnABooleanRowTogglesAtOnce) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  TZRLObjectInspectorSubClass* engine = inspector->Inspector();
  TZRLObjectInspectorNode* visible = inspector->FindItem(u"Visible");
  // Scrolls the row into view first, since the click needs the cell it is drawn in.
  engine->MakeVisible(visible);
  Pump();
  TZRLTreeListSubClassContentCell* cell = nullptr;
  ASSERT_TRUE(engine->ContentViewInfo()->ViewItems()->Find(visible, cell));
  const TRect row = cell->Bounds();
  // The column header gives the horizontal position and the row's cell the vertical one. Together
  // they make a point inside the value.
  const int32_t valueLeft = engine->ContentViewInfo()->ColumnBarViewInfo()->Column(1)->Bounds().Left;
  ClickAt(inspector->Control(), TPoint(valueLeft + 8, row.Top + row.Height() / 2));
  Pump();
  EXPECT_FALSE(FView->Visible());
  EXPECT_EQ(visible->GetValue(1), u"False");
  // The same click has opened the in-place check box, which must already show the new state.
  auto* box = Cast<TZRLInplaceCheckBox>(engine->EditingController()->Edit());
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->Checked());
}

TEST_F(ObjectInspector, F3MovesTheFocusToTheSearchBox) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->SetSearchBox(true);
  Pump();
  inspector->Control()->SetFocus();
  Pump();
  // Function key codes are consecutive, so this is F3.
  Type(VK_F1 + 2);
  EXPECT_TRUE(inspector->SearchEdit()->Focused());
  TypeText(u"kind");
  inspector->SearchEdit()->CancelSearch();
  Pump();
}

// Follows keys and mouse input from the inner tree to the inspector's own events, including a key
// that the handler stops and one that the inspector keeps for itself.
TEST_F(ObjectInspector, TheInnerTreesKeysAndMouseReachTheInspectorsHandlers) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  inspector->SetSearchBox(true);
  TZRLObjectInspectorSubClass* engine = inspector->Inspector();
  std::vector<std::string> heard;
  // Adds a mark when the sender is not the inner tree's control, so comparing the recorded text
  // also checks who sent each event.
  const auto sender = [inspector](TObject* ASender) { return ASender == inspector->Control() ? "" : "(other) "; };
  bool swallowDown = false;
  inspector->OnKeyDown = TKeyEvent::FromCallable([&](TObject* S, uint16_t& AKey, TShiftState) {
    heard.push_back(sender(S) + std::string("down ") + std::to_string(AKey));
    if (swallowDown && AKey == VK_DOWN) AKey = 0;
  });
  inspector->OnKeyPress = TKeyPressEvent::FromCallable(
      [&](TObject* S, char16_t& AKey) { heard.push_back(sender(S) + std::string("press ") + char(AKey)); });
  inspector->OnKeyUp = TKeyEvent::FromCallable(
      [&](TObject* S, uint16_t& AKey, TShiftState) { heard.push_back(sender(S) + std::string("up ") + std::to_string(AKey)); });
  const auto mouse = [&](const char* AName) {
    // The name is captured by value because it is a parameter, gone by the time the handler runs.
    return TMouseEvent::FromCallable([&, AName](TObject* S, TMouseButton, TShiftState, int32_t X, int32_t Y) {
      heard.push_back(sender(S) + std::string(AName) + " " + std::to_string(X) + "," + std::to_string(Y));
    });
  };
  inspector->OnMouseDown = mouse("mousedown");
  inspector->OnMouseUp = mouse("mouseup");
  inspector->OnMouseMove = TMouseMoveEvent::FromCallable([&](TObject* S, TShiftState, int32_t X, int32_t Y) {
    heard.push_back(sender(S) + std::string("mousemove ") + std::to_string(X) + "," + std::to_string(Y));
  });
  inspector->Control()->SetFocus();
  // Background and Big are neighbours in the sorted rows, so a Down that gets through is seen as a
  // move to Big.
  engine->SetFocusedNode(inspector->FindItem(u"Background"));
  Pump();
  Type(VK_DOWN);
  EXPECT_EQ(UTF8Encode(engine->FocusedNode()->Caption()), "Big") << "the key went on to the tree";
  swallowDown = true;
  Type(VK_DOWN);
  EXPECT_EQ(UTF8Encode(engine->FocusedNode()->Caption()), "Big") << "a key the handler cleared stops there";
  TypeText(u"x");
  const std::string typed = std::to_string(VK_PACKET);
  // The stopped Down is still heard, and so is its release; only the tree does not act on it.
  // Typed text arrives as VK_PACKET with the character in the press.
  EXPECT_EQ(heard, (std::vector<std::string>{"down 40", "up 40", "down 40", "up 40", "down " + typed, "press x",
                                             "up " + typed}));
  // F3 is the inspector's own: the search box takes the focus and no handler hears it.
  heard.clear();
  Type(VK_F1 + 2);
  EXPECT_TRUE(inspector->SearchEdit()->Focused());
  // Counts only entries that begin with "down", since the claim is about the key press.
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const std::string& A) { return A.rfind("down", 0) == 0; }), 0);
  // The mouse, in the tree's client coordinates.
  heard.clear();
  const TPoint at(40, 30);
  // Moving the pointer first makes the move a separate event. The click that follows is at the
  // same point and adds no second one.
  FBackend->MovePointer(inspector->Control()->ClientToScreen(at));
  Pump();
  ClickAt(inspector->Control(), at);
  EXPECT_EQ(heard, (std::vector<std::string>{"mousemove 40,30", "mousedown 40,30", "mouseup 40,30"}));
}

// Saves one inspector's column width and loads it into another, then loads a small language file
// and applies it to the first.
TEST_F(ObjectInspector, TheColumnLayoutIsSavedAndLoadedAndTheTextsLocalized) {
  TZRLObjectInspector* first = MakeInspector(FView);
  // A width set by hand, so that finding it in the second inspector shows it came through the
  // saved settings.
  first->Inspector()->Columns()->GetItem(0)->SetWidth(90);
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  first->ConfigSave(ini.get(), u"Inspector", u"Grid");
  TZRLObjectInspector* second = MakeInspector(FView);
  second->ConfigLoad(ini.get(), u"Inspector", u"Grid");
  EXPECT_EQ(second->Inspector()->Columns()->GetItem(0)->Width(), 90);

  TTempFolder folder;
  const UnicodeString before = zrLanguageFolder();
  zrSetLanguageFolder(folder.File(u""));
  // Holds the search hint and the caption of column 0 only. Column 1 has no entry and must keep
  // "Value".
  WriteFile(folder.Path() / "English.lng", "[Form.Inspector]\r\nth=Find a property\r\nc[0]=Property\r\n");
  zrLocalization()->LoadFromFile(u"English.lng");
  first->Localize(u"Form.Inspector");
  EXPECT_EQ(first->SearchBoxTextHint(), u"Find a property");
  EXPECT_EQ(first->Inspector()->Columns()->GetItem(0)->Caption(), u"Property");
  EXPECT_EQ(first->Inspector()->Columns()->GetItem(1)->Caption(), u"Value");
  // Drops the loaded texts and starts the localization afresh, so that later tests do not see
  // them. The folder is put back after that.
  FinalizeLocalization();
  InitializeLocalization();
  zrSetLanguageFolder(before);
}

// Puts its own picker in the colour slot and starts it twice, with Enter on the focused row and by
// the property's path.
TEST_F(ObjectInspector, ARowWithoutAnInPlaceControlRunsItsDialogOnEnter) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  int32_t runs = 0;
  TZRLPropertyEditorDialogs::SetColorPicker([&runs](TAlphaColor& AColor, bool) {
    ++runs;
    AColor = TAlphaColor{0xFFABCDEFu};
    // True stands for a confirmed dialog: the colour set above is written to the property.
    return true;
  });
  // The picker refers to a local of this test, so it must leave the shared slot before the test
  // returns.
  TScopeExit clear([] { TZRLPropertyEditorDialogs::SetColorPicker(nullptr); });
  inspector->Control()->SetFocus();
  inspector->Inspector()->SetFocusedNode(inspector->FindItem(u"Color"));
  Pump();
  Type(VK_RETURN);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(static_cast<uint32_t>(FView->Color()), 0xFFABCDEFu);
  EXPECT_EQ(inspector->FindItem(u"Color")->GetValue(1), u"FFABCDEF");
  // Needs neither focus nor selection, and reaches a nested property by its dotted path.
  inspector->ExecutePropertyEditor(u"Inner.Color");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(static_cast<uint32_t>(FView->Inner()->Color()), 0xFFABCDEFu);
}

// Clicks an unselected colour row and then the button that the selected row shows, expecting one
// dialog each time.
TEST_F(ObjectInspector, AClickOnAColourRowRunsItsDialogAndTheSelectedRowsButtonRunsItAgain) {
  TZRLObjectInspector* inspector = MakeInspector(FView);
  int32_t runs = 0;
  TZRLPropertyEditorDialogs::SetColorPicker([&runs](TAlphaColor& AColor, bool) {
    ++runs;
    // The colour carries the number of the run, so FF000001 and FF000002 tell which dialog wrote
    // the value.
    AColor = TAlphaColor{0xFF000000u | static_cast<uint32_t>(runs)};
    return true;
  });
  TScopeExit clear([] { TZRLPropertyEditorDialogs::SetColorPicker(nullptr); });
  TZRLObjectInspectorSubClass* engine = inspector->Inspector();
  TZRLObjectInspectorNode* color = inspector->FindItem(u"Color");
  TZRLTreeListSubClassContentCell* cell = nullptr;
  ASSERT_TRUE(engine->ContentViewInfo()->ViewItems()->Find(color, cell));
  const TRect value = engine->ContentViewInfo()->ColumnBarViewInfo()->Column(1)->Bounds();
  const int32_t middle = cell->Bounds().Top + cell->Bounds().Height() / 2;
  // A row without children and without an in-place control: the click's release runs the dialog.
  ClickAt(inspector->Control(), TPoint(value.Left + 30, middle));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(color->Selected());
  EXPECT_EQ(static_cast<uint32_t>(FView->Color()), 0xFF000001u);
  // Selected, the row shows the "…" button at its right: a press on it runs the dialog once more.
  ASSERT_TRUE(engine->ContentViewInfo()->ViewItems()->Find(color, cell));
  // Half a row's height in from the right edge of the value column, so the point falls inside the
  // button at the row's end.
  const TPoint button(value.Right - cell->Bounds().Height() / 2 - 1, middle);
  // Asks the controller what lies at the point before clicking, so a misplaced button fails here
  // and not as a missing run below.
  engine->Controller()->UpdateHitTest(button);
  EXPECT_TRUE(engine->Controller()->HitTest()->GetHitFlag(TZRLObjectInspectorSubClass::kDialogButtonHit));
  ClickAt(inspector->Control(), button);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(inspector->FindItem(u"Color")->GetValue(1), u"FF000002");
}
