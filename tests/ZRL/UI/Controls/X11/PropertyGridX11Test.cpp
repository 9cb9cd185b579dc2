// The object inspector on a display, bare and under the window managers, used as a person uses it
// (XTest from a second connection): a click on a Boolean row's box toggles the value at once and the
// value recorded and the box repainted agree; an expression typed into an integer row and Enter
// write its result; a dead key typed into the search box leaves the matching rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "Support/InspectedSampleImpl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class ObjectInspectorOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(560, 60, 360, 560);
    FForm->SetCaption(u"Inspector");
    FView = MakeOwned<TSampleView>(FForm).release();
    FView->SetCaption(u"Caf\u00E9 menu");
    FInspector = MakeOwned<TZRLObjectInspector>(FForm).release();
    FInspector->SetParent(FForm);
    FInspector->SetBounds(10, 10, 330, 520);
    FInspector->SetSearchBox(true);
    FInspector->OptionsBehavior()->SetAllowExpressions(true);
    FInspector->SetOnPropertyChanging(TZRLObjectInspectorPropertyChangingEvent::FromCallable(
        [this](TObject*, TObject*, PPropInfo, TZRLPropertyEditor* AEditor, const Variant& AValue, bool&) {
          FRecorded.push_back(UTF8Encode(AEditor->FullName() + u"=" + VarToStr(AValue)));
        }));
    FInspector->SetInspectedObject(FView);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
  }
  // The form is gone from the screen before the next test shows its own: a window manager places a
  // new window away from one it still shows.
  void TearDown() override {
    if (FForm) {
      const Window window = Native(FForm);
      FForm->Hide();
      EXPECT_TRUE(PumpUntil([this, window] { return !OtherViewable(window); }));
    }
    EditorsOnDisplayFixture::TearDown();
  }
  // The middle of the row's value cell on the root window.
  TPoint ValueCell(std::u16string_view APath) {
    TZRLObjectInspectorSubClass* engine = FInspector->Inspector();
    TZRLObjectInspectorNode* node = FInspector->FindItem(APath);
    engine->MakeVisible(node);
    FApplication->ProcessMessages();
    TZRLTreeListSubClassContentCell* cell = nullptr;
    EXPECT_TRUE(engine->ContentViewInfo()->ViewItems()->Find(node, cell));
    const int32_t left = engine->ContentViewInfo()->ColumnBarViewInfo()->Column(1)->Bounds().Left;
    return OnRoot(FInspector->Control(), FForm, TPoint(left + 10, cell->Bounds().Top + cell->Bounds().Height() / 2));
  }

  TForm* FForm = nullptr;
  TSampleView* FView = nullptr;
  TZRLObjectInspector* FInspector = nullptr;
  std::vector<std::string> FRecorded;
};

}  // namespace

TEST_F(ObjectInspectorOnX11, AClickOnABooleanRowsBoxTogglesItAtOnce) {
  const TPoint box = ValueCell(u"Visible");
  Click(box);
  ASSERT_TRUE(PumpUntil([this] { return !FView->Visible(); })) << "the click did not toggle the value";
  EXPECT_EQ(FRecorded, (std::vector<std::string>{"Visible=False"}));
  auto* check = Cast<TZRLInplaceCheckBox>(FInspector->Inspector()->EditingController()->Edit());
  ASSERT_NE(check, nullptr) << "the box closed after a click";
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(FInspector->FindItem(u"Visible")->GetValue(1), u"False");
  // A second click on the open box toggles it back.
  Click(box);
  ASSERT_TRUE(PumpUntil([this] { return FView->Visible(); })) << "the second click did not toggle it back";
  EXPECT_TRUE(check->Checked());
}

TEST_F(ObjectInspectorOnX11, AnExpressionTypedIntoAnIntegerRowWritesItsResult) {
  Click(ValueCell(u"Width"));
  TZRLTreeListSubClassEditingController* editing = FInspector->Inspector()->EditingController();
  ASSERT_TRUE(PumpUntil([editing] { return editing->IsEditing() && editing->EditIntf()->Focused(); }))
      << "the click did not open the row's edit";
  // The operators as the keyboard has them: the keypad's, and the brackets over 9 and 0 with Shift
  // where the layout puts them there. (Keys mapped for the test would leave the window manager
  // reading the changed keyboard while the next test starts.)
  const auto bracket = [this](KeySym ABracket, KeySym AUnder) {
    if (Key(ABracket) == Key(AUnder))
      Type(Key(ABracket), {Key(XK_Shift_L)});
    else
      Type(Key(ABracket));
  };
  Type(Key(XK_2));
  Type(Key(XK_KP_Multiply));
  bracket(XK_parenleft, XK_9);
  Type(Key(XK_3));
  Type(Key(XK_KP_Add));
  Type(Key(XK_4));
  bracket(XK_parenright, XK_0);
  Type(Key(XK_Return));
  ASSERT_TRUE(PumpUntil([this] { return FView->Width() == 14; })) << "Width is " << FView->Width();
  EXPECT_EQ(FRecorded, (std::vector<std::string>{"Width=14"}));
  EXPECT_FALSE(editing->IsEditing());
  EXPECT_EQ(FInspector->FindItem(u"Width")->GetValue(1), u"14");
}

TEST_F(ObjectInspectorOnX11, ADeadKeyTypedIntoTheSearchBoxLeavesTheMatchingRows) {
  const TSpareKeys keys(FUser, {XK_dead_acute});
  ASSERT_EQ(keys.Size(), 1u);
  TakeKeyboardMapping();
  FInspector->SearchEdit()->SetFocus();
  ASSERT_TRUE(PumpUntil([this] { return FInspector->SearchEdit()->Focused(); }));
  Type(Key(XK_f));
  Type(keys[0]);
  Type(Key(XK_e));
  TZRLTreeListNode* root = FInspector->Inspector()->RootNode();
  ASSERT_TRUE(PumpUntil([this] { return FInspector->Inspector()->SearchString() == u"f\u00E9"; }))
      << UTF8Encode(FInspector->SearchEdit()->Text());
  ASSERT_EQ(root->ChildrenCount(), 1);
  EXPECT_EQ(root->GetChildren(0)->Caption(), u"Caption");
  FInspector->Control()->SetFocus();
  ASSERT_TRUE(PumpUntil([this] { return FInspector->Control()->Focused(); }));
}
