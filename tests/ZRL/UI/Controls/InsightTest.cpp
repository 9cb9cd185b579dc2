// UI insight on the headless screen: which adapter a control gets, the texts a form's controls give
// with the captions that lead to them, hidden children, objects without an adapter, an adapter that
// raises, and the adapters the library registers for its own controls.

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "EditorsFixture.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.DropDown.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"

namespace {

// Three window classes, each derived from the one before and adding no behaviour. They differ only
// in their class, which is what the adapter lookup goes by: an adapter registered for the middle
// one must reach the third but not the first. The simple windows also serve as captioned children
// in the tests of the collected texts.
class TPlainWindow : public TCustomControl {
  ZRL_CLASS(TPlainWindow, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
};
class TDerivedWindow : public TPlainWindow {
  ZRL_CLASS(TDerivedWindow, TPlainWindow)
 public:
  using TPlainWindow::TPlainWindow;
};
class TMoreDerivedWindow : public TDerivedWindow {
  ZRL_CLASS(TMoreDerivedWindow, TDerivedWindow)
 public:
  using TDerivedWindow::TDerivedWindow;
};

// Knows one more text of the control: its name as keywords.
class TNamedAdapter : public TZRLUIInsightAdapterWinControl {
 public:
  // The result tells whether there is a text, so an unnamed component gives false. The cast is
  // unchecked: this adapter may be registered only for components.
  bool GetKeywors(TObject* AObject, UnicodeString& AValue) const override {
    AValue = static_cast<TComponent*>(AObject)->Name();
    return !AValue.empty();
  }
};

// Raises for its children.
class TFailingAdapter : public TZRLUIInsightAdapterWinControl {
 public:
  // The exception leaves while the collector is still inside the object being listed, which is the
  // state the test of the raising adapter needs.
  void GetChildren(TObject*, TZRLUIInsightSearchQueueBuilder*) const override {
    throw EInvalidOperation(u"The children cannot be listed");
  }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TPlainWindow)
ZRL_IMPLEMENT_CLASS(TDerivedWindow)
ZRL_IMPLEMENT_CLASS(TMoreDerivedWindow)

namespace {

// Registrations are made through static functions and so outlast a test. The fixture notes those
// made through its Register methods and takes them back at the end.
class Insight : public EditorsFixture {
 protected:
  // Runs before the base class's TearDown, while the registered objects still exist: FObjects
  // holds plain pointers, so an object registered through the fixture must live until here.
  void TearDown() override {
    for (TClass c : FClasses) TZRLUIInsight::Unregister(c);
    for (TObject* o : FObjects) TZRLUIInsight::Unregister(o);
    EditorsFixture::TearDown();
  }
  // Noted only after the registration succeeded, so one that raises leaves nothing to take back.
  void Register(TClass AClass, const TZRLUIInsightAdapter* AAdapter) {
    TZRLUIInsight::Register(AClass, AAdapter);
    FClasses.push_back(AClass);
  }
  void Register(TObject* AObject, const TZRLUIInsightAdapter* AAdapter) {
    TZRLUIInsight::Register(AObject, AAdapter);
    FObjects.push_back(AObject);
  }
  // Starts from null, so an object for which no adapter is found gives null and the tests can
  // compare plain pointers.
  static const TZRLUIInsightAdapter* AdapterOf(TObject* AObject) {
    const TZRLUIInsightAdapter* adapter = nullptr;
    TZRLUIInsight::GetAdapter(AObject, adapter);
    return adapter;
  }
  // The form owns the control whatever its parent is, so a child can be nested at any depth
  // without the test freeing it. The hint is empty unless given, and then adds no candidate.
  template <class T>
  T* Child(TWinControl* AParent, const UnicodeString& ACaption, const UnicodeString& AHint = {}) {
    auto* control = MakeOwned<T>(FForm).release();
    control->SetParent(AParent);
    control->SetCaption(ACaption);
    control->SetHint(AHint);
    return control;
  }
  // "location text | text" of each candidate, in order.
  static std::vector<std::string> Texts(const TZRLUIInsightCandidates& ACandidates) {
    // A candidate at the top has an empty location, which leaves the leading space seen in " |
    // Layout".
    std::vector<std::string> texts;
    for (int32_t i = 0; i < ACandidates.Count(); ++i)
      texts.push_back(UTF8Encode(ACandidates[i]->LocationText() + u" | " + ACandidates[i]->Text()));
    return texts;
  }

  std::vector<TClass> FClasses;
  std::vector<TObject*> FObjects;
};

}  // namespace

TEST_F(Insight, AnObjectsOwnAdapterWinsOverItsClassesAndTheMostDerivedClassWins) {
  auto* plain = Child<TPlainWindow>(FForm, u"a");
  auto* derived = Child<TDerivedWindow>(FForm, u"b");
  auto* more = Child<TMoreDerivedWindow>(FForm, u"c");
  auto* graphic = MakeOwned<TGraphicControl>(FForm).release();
  // The comparisons below are of addresses, so each adapter type must yield the same instance at
  // every call.
  const TZRLUIInsightAdapter* named = zrUIInsightAdapter<TNamedAdapter>();
  const TZRLUIInsightAdapter* failing = zrUIInsightAdapter<TFailingAdapter>();
  // The library's own registrations: every windowed control and every control.
  EXPECT_EQ(AdapterOf(plain), zrUIInsightAdapter<TZRLUIInsightAdapterWinControl>());
  EXPECT_EQ(AdapterOf(graphic), zrUIInsightAdapter<TZRLUIInsightAdapterControl>());
  // The windows were made before this registration and still get the new adapter: the lookup goes
  // by what is registered at the time of the call.
  Register(TDerivedWindow::StaticClass(), named);
  EXPECT_EQ(AdapterOf(derived), named);
  EXPECT_EQ(AdapterOf(more), named) << "a descendant without its own takes its ancestor's";
  // The nearest class now wins for the third window, while the second keeps the adapter registered
  // for its own class.
  Register(TMoreDerivedWindow::StaticClass(), failing);
  EXPECT_EQ(AdapterOf(more), failing);
  EXPECT_EQ(AdapterOf(derived), named);
  Register(derived, failing);
  EXPECT_EQ(AdapterOf(derived), failing) << "the object's own";
  EXPECT_EQ(AdapterOf(plain), zrUIInsightAdapter<TZRLUIInsightAdapterWinControl>());
  // Nothing for what is no control.
  TOwned<TComponent> notAControl = MakeOwned<TComponent>(nullptr);
  // A plain component has no registered class among its ancestors, and null is accepted as an
  // object: both give no adapter instead of an error.
  EXPECT_EQ(AdapterOf(notAControl.get()), nullptr);
  EXPECT_EQ(AdapterOf(nullptr), nullptr);
  // The library's controls: the drop-down and the group box have theirs.
  auto* drop = Make<TZRLDropDown>(TRect(10, 10, 100, 30));
  auto* group = Make<TZRLGroupBox>(TRect(10, 40, 200, 140));
  EXPECT_EQ(AdapterOf(drop), zrUIInsightAdapter<TZRLUIInsightAdapterDropDown>());
  EXPECT_EQ(AdapterOf(group), zrUIInsightAdapter<TZRLUIInsightAdapterGroupBox>());
}

// An object's own adapter goes with the object: the next object made at its address has its class's.
// An object that could not tell of its going is refused.
TEST_F(Insight, AnObjectsOwnAdapterGoesWithItAndIsNotInheritedAtItsAddress) {
  // Fixed storage puts the second object at exactly the address of the first, which the heap would
  // not guarantee.
  alignas(TPlainWindow) static std::byte storage[sizeof(TPlainWindow)];
  const TZRLUIInsightAdapter* named = zrUIInsightAdapter<TNamedAdapter>();
  auto* first = new (storage) TPlainWindow(nullptr);
  // Registered directly, not through the fixture: the object is gone before TearDown, which would
  // otherwise unregister it through a dangling pointer.
  TZRLUIInsight::Register(first, named);
  EXPECT_EQ(AdapterOf(first), named);
  // Placement new calls for an explicit destructor call, and it must come before the second object
  // is built in the same storage. It is also the moment at which the registration has to go.
  first->~TPlainWindow();
  auto* second = new (storage) TPlainWindow(nullptr);
  EXPECT_EQ(AdapterOf(second), zrUIInsightAdapter<TZRLUIInsightAdapterWinControl>());
  second->~TPlainWindow();

  const TOwned<TZRLUIInsightCandidate> plain = MakeOwned<TZRLUIInsightCandidate>(std::vector<TObject*>(), u"", u"");
  ExpectRaises<Exception>([&] { TZRLUIInsight::Register(plain.get(), named); },
                          u"Object must implement the IZRLObjectLinksSupport interface");
  // The refused registration must not leave an entry behind.
  EXPECT_EQ(AdapterOf(plain.get()), nullptr);
}

TEST_F(Insight, AFormBecomesItsTextsEachWithTheCaptionsThatLeadToIt) {
  auto* outer = Make<TZRLGroupBox>(TRect(10, 10, 300, 200));
  outer->SetCaption(u"Layout");
  auto* inner = Make<TZRLGroupBox>(TRect(10, 30, 250, 150), outer);
  inner->SetCaption(u"Margins");
  Child<TPlainWindow>(inner, u"Left", u"The left margin");
  Child<TPlainWindow>(inner, u"Hidden")->SetVisible(false);
  // Without a caption this window gives no text and adds nothing to the path: the child below it
  // is found under "Layout" alone.
  auto* uncaptioned = Child<TPlainWindow>(outer, u"");
  Child<TPlainWindow>(uncaptioned, u"Top");
  // A drop-down lists the control it shows as its child.
  auto* drop = Make<TZRLDropDown>(TRect(10, 210, 100, 235));
  drop->SetCaption(u"More");
  auto* panel = Make<TZRLPanel>(TRect(10, 250, 100, 300));
  Child<TPlainWindow>(panel, u"Extra");
  // The panel has no caption of its own, so its child is reached through the drop-down's: "More |
  // Extra".
  drop->SetControl(panel);

  // Declared before the builder, which is given its address, so the list is destroyed after the
  // builder.
  TZRLUIInsightCandidates candidates;
  TOwned<TZRLUIInsightSearchQueueBuilder> builder = MakeOwned<TZRLUIInsightSearchQueueBuilder>(&candidates);
  builder->Add(outer);
  builder->Add(drop);
  // A control's own caption is not part of its location text: inner is "Margins" under "Layout",
  // and only its children stand under both. The bytes C2 BB are the UTF-8 form of the » between
  // two captions. A caption comes before the hint of the same control, and the hidden child is
  // absent.
  const std::vector<std::string> want = {
      " | Layout",
      "Layout | Margins",
      "Layout \xC2\xBB Margins | Left",
      "Layout \xC2\xBB Margins | The left margin",
      "Layout | Top",
      " | More",
      "More | Extra",
  };
  EXPECT_EQ(Texts(candidates), want);
  // A caption and a hint of one control: two candidates at one location, the chain of objects.
  const TZRLUIInsightCandidate* left = candidates[2];
  // The chain ends with the control itself, so it has three objects (outer, inner and the window)
  // though the location text names two. The assertion guards the indexing that follows.
  ASSERT_EQ(left->Location().size(), 3u);
  EXPECT_EQ(left->Location()[0], outer);
  EXPECT_EQ(left->Location()[1], inner);
  EXPECT_EQ(candidates[3]->Location(), left->Location());
  const TOwned<TZRLUIInsightCandidate> copy = left->Clone();
  EXPECT_EQ(copy->Location(), left->Location());
  EXPECT_EQ(copy->LocationText(), left->LocationText());
  EXPECT_EQ(copy->Text(), left->Text());
  // A group whose children are all hidden gives only its own texts; an object without an adapter
  // gives nothing, nor do its children.
  candidates.Clear();
  inner->SetVisible(true);
  for (int32_t i = 0; i < inner->ControlCount(); ++i) inner->Controls(i)->SetVisible(false);
  builder->Add(inner);
  EXPECT_EQ(Texts(candidates), std::vector<std::string>{" | Margins"});
  TOwned<TComponent> notAControl = MakeOwned<TComponent>(nullptr);
  builder->Add(notAControl.get());
  // The list is not cleared in between: the 1 is still "Margins", and the component has added
  // nothing.
  EXPECT_EQ(candidates.Count(), 1);
}

TEST_F(Insight, BoundsAreOnTheScreenAndAFoldedGroupCannotShowItsContent) {
  auto* group = Make<TZRLGroupBox>(TRect(10, 40, 200, 140));
  group->SetCaption(u"Folded");
  auto* child = Child<TPlainWindow>(group, u"Inside");
  child->SetBounds(10, 30, 50, 20);
  Pump();
  const TZRLUIInsightAdapter* adapter = AdapterOf(group);
  TRect bounds;
  ASSERT_TRUE(adapter->GetBoundsOnScreen(group, bounds));
  // The group's bounds are relative to the form, so both corners are converted to the screen: (10,
  // 40) and (200, 140).
  EXPECT_EQ(bounds, TRect(Screen(TPoint(10, 40)), Screen(TPoint(200, 140))));
  ASSERT_TRUE(AdapterOf(child)->GetBoundsOnScreen(child, bounds));
  EXPECT_EQ(bounds.TopLeft(), child->ClientToScreen(TPoint(0, 0)));
  auto* graphic = MakeOwned<TGraphicControl>(FForm).release();
  graphic->SetParent(group);
  graphic->SetBounds(5, 100, 20, 10);
  ASSERT_TRUE(AdapterOf(graphic)->GetBoundsOnScreen(graphic, bounds));
  // A graphic control has no window of its own, so its place is worked out through the parent. At
  // (5, 100) with a size of 20 by 10 it ends at (25, 110).
  EXPECT_EQ(bounds, TRect(group->ClientToScreen(TPoint(5, 100)), group->ClientToScreen(TPoint(25, 110))));
  EXPECT_TRUE(adapter->MakeVisible(group));
  group->CheckBox()->SetAction(cbaToggleMinimizeState);
  group->CheckBox()->SetVisible(true);
  // With the minimizing action and a visible box, unchecking folds the group. This is why
  // MakeVisible succeeds before these calls and fails after them.
  group->CheckBox()->SetChecked(false);
  EXPECT_FALSE(adapter->MakeVisible(group));
  group->SetVisible(false);
  EXPECT_FALSE(adapter->GetBoundsOnScreen(group, bounds)) << "not shown, nowhere";
}

TEST_F(Insight, ACollectorWhoseAdapterRaisedIsWholeAgain) {
  auto* outer = Make<TZRLGroupBox>(TRect(10, 10, 300, 200));
  outer->SetCaption(u"Outer");
  auto* broken = Child<TPlainWindow>(outer, u"Broken");
  // Only this one object gets the raising adapter. Its parent is collected as usual, so the
  // exception comes one level down, with the parent's caption and object already on the stacks.
  Register(broken, zrUIInsightAdapter<TFailingAdapter>());
  TZRLUIInsightCandidates candidates;
  TOwned<TZRLUIInsightSearchQueueBuilder> builder = MakeOwned<TZRLUIInsightSearchQueueBuilder>(&candidates);
  EXPECT_THROW(builder->Add(outer), EInvalidOperation);
  // Both stacks unwound: a text added now stands at the top, under no caption.
  candidates.Clear();
  auto* alone = Child<TPlainWindow>(FForm, u"Alone");
  builder->Add(alone);
  ASSERT_EQ(candidates.Count(), 1);
  EXPECT_EQ(candidates[0]->LocationText(), u"");
  // Anything left on the object stack would stand before alone in this list, and a caption left
  // over would show in the location text.
  EXPECT_EQ(candidates[0]->Location(), std::vector<TObject*>{alone});
}

TEST_F(Insight, APageControlOffersThePagesWhoseTabsShowAndShowingAPageMakesItActive) {
  auto* pages = Make<TZRLPageControl>(TRect(10, 10, 300, 200));
  TZRLPageControlPage* general = pages->AddPage(u"General");
  TZRLPageControlPage* hidden = pages->AddPage(u"Hidden");
  TZRLPageControlPage* textures = pages->AddPage(u"Textures");
  // Hides the page's tab only; the page stays in the control, and both its caption and its child
  // must be missing from the result.
  hidden->SetPageVisible(false);
  Child<TPlainWindow>(general, u"Name");
  Child<TPlainWindow>(hidden, u"Secret");
  Child<TPlainWindow>(textures, u"Atlas");
  TZRLUIInsightCandidates candidates;
  TOwned<TZRLUIInsightSearchQueueBuilder> builder = MakeOwned<TZRLUIInsightSearchQueueBuilder>(&candidates);
  builder->Add(pages);
  // The page control adds no text of its own, so the pages stand at the top. The pages General and
  // Textures both give their content, although only one page can be active.
  const std::vector<std::string> want = {" | General", "General | Name", " | Textures", "Textures | Atlas"};
  EXPECT_EQ(Texts(candidates), want);
  const TZRLUIInsightAdapter* adapter = AdapterOf(textures);
  // An assertion, because the adapter is used in the calls that follow.
  ASSERT_EQ(adapter, zrUIInsightAdapter<TZRLUIInsightAdapterPageControlPage>());
  EXPECT_TRUE(adapter->MakeVisible(textures));
  EXPECT_EQ(pages->ActivePage(), textures);
  // The refusal must also leave the active page alone, as the next line checks.
  EXPECT_FALSE(adapter->MakeVisible(hidden)) << "a page whose tab is hidden cannot be shown";
  EXPECT_EQ(pages->ActivePage(), textures);
}
