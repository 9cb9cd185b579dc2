// Forms, the application and the screen on a headless screen: the key pipeline, tab order, modal
// loops, closing, hints, the screen's lists and the popups that draw their own border.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Colors.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Exceptions.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

using TLog = std::vector<std::string>;

namespace {

// Virtual key codes of letters and digits equal their ASCII codes, so the default branch names
// them by a plain cast: 0x41 gives "A". A key outside the listed ones and that range would log as
// some unrelated character, so give it a case here before a test uses it.
std::string KeyName(uint16_t AKey) {
  switch (AKey) {
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_F1: return "F1";
    default: return std::string(1, static_cast<char>(AKey));
  }
}

// Printable ASCII stands for itself and the rest becomes its decimal code, which keeps control
// characters readable in a log: 'o' gives "o", 13 gives "13".
std::string CharName(WPARAM AChar) {
  return AChar >= 32 && AChar < 127 ? std::string(1, static_cast<char>(AChar)) : std::to_string(AChar);
}

}  // namespace

// A windowed control that logs its keys and focus and answers the dialog's questions as told.
class TKeyProbe : public TCustomControl {
  ZRL_CLASS(TKeyProbe, TCustomControl)

 public:
  TKeyProbe(TComponent* AOwner, TLog* ALog, std::string AName) : TCustomControl(AOwner), FLog(ALog), FName(std::move(AName)) {}
  // The answer to WM_GETDLGCODE; zero claims no keys, so the dialog handling keeps them.
  LRESULT DlgCode = 0;
  bool WantsSpecialKeys = false;
  char16_t TakesChar = 0;     // a character it takes through CM_DIALOGCHAR (Enter, Esc)
  char16_t Accelerator = 0;   // a letter it takes through CM_DIALOGCHAR with Alt

  // The two questions are answered here and do not reach the inherited handler. A CM_DIALOGCHAR
  // that matches is logged, answered with 1 and ends here; one that does not match goes on to the
  // inherited code, as do CM_ENTER and CM_EXIT once they are logged.
  void Dispatch(TMessage& AMessage) override {
    switch (AMessage.Msg) {
      case WM_GETDLGCODE: AMessage.Result = DlgCode; return;
      case CM_WANTSPECIALKEY: AMessage.Result = WantsSpecialKeys ? 1 : 0; return;
      case CM_DIALOGCHAR: {
        // Bit 29 of a character message's LParam is set while Alt is held.
        const bool alt = (AMessage.LParam & 0x20000000) != 0;
        // The two claims exclude each other by Alt: TakesChar needs it up, Accelerator needs it
        // down. Or-ing 0x20 folds a capital to its small letter ('O' 0x4F becomes 0x6F), so
        // Accelerator has to be set in lower case or it matches no letter.
        if ((TakesChar && AMessage.WParam == TakesChar && !alt) ||
            (Accelerator && alt && (AMessage.WParam | 0x20) == Accelerator)) {
          Log("dialogchar " + CharName(AMessage.WParam));
          AMessage.Result = 1;
          return;
        }
        break;
      }
      case CM_ENTER: Log("enter"); break;
      case CM_EXIT: Log("exit"); break;
      default: break;
    }
    inherited::Dispatch(AMessage);
  }

 protected:
  void Log(const std::string& AText) { FLog->push_back(FName + ":" + AText); }
  void KeyDown(uint16_t& AKey, TShiftState AShift) override {
    // Modifier keys stay out of the log, so Ctrl+Enter shows up as one "keydown Enter" and the
    // expected lists need no entries for the held keys. Logging comes before the inherited call
    // because AKey is passed by reference and could be changed there.
    if (AKey != VK_SHIFT && AKey != VK_CONTROL && AKey != VK_MENU) Log("keydown " + KeyName(AKey));
    inherited::KeyDown(AKey, AShift);
  }
  void KeyPress(char16_t& AKey) override {
    Log("char " + CharName(AKey));
    inherited::KeyPress(AKey);
  }

 private:
  // Borrowed, not owned: the log has to outlive the probe, which writes to it whenever a message
  // arrives. The fixture's log does, since TearDown destroys the application before the fixture's
  // members go.
  TLog* FLog;
  std::string FName;
};
ZRL_IMPLEMENT_CLASS(TKeyProbe)

// A hint window of another kind, for the class a control asks for in CM_HINTSHOW.
class TOtherHintWindow : public THintWindow {
  ZRL_CLASS(TOtherHintWindow, THintWindow)

 public:
  using THintWindow::THintWindow;
};
ZRL_IMPLEMENT_CLASS(TOtherHintWindow)

// A control whose CM_HINTSHOW can replace the hint window's class or refuse the hint.
class THintProbe : public TCustomControl {
  ZRL_CLASS(THintProbe, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  // Null leaves the class already in the hint info untouched.
  THintWindowClass ReplaceClass = nullptr;
  UnicodeString SeenHintStr;

  // LParam carries a pointer to the THintInfo, so what is written there is seen by the sender. The
  // text is recorded first, which lets a test check what the control was offered. AMessage.Result
  // is left as it came, and the inherited handler does not see this message.
  void Dispatch(TMessage& AMessage) override {
    if (AMessage.Msg == CM_HINTSHOW) {
      auto* info = reinterpret_cast<THintInfo*>(AMessage.LParam);
      SeenHintStr = info->HintStr;
      if (ReplaceClass) info->HintWindowClass = ReplaceClass;
      return;
    }
    inherited::Dispatch(AMessage);
  }
};
ZRL_IMPLEMENT_CLASS(THintProbe)

namespace {

// Gives each test an 800 by 600 screen without a display, a clock that moves only when told to,
// and an application on top. Tests inject keys and mouse moves through FBackend, call Pump to have
// the messages handled, then compare FLog or the state of the forms. Code that has to run inside a
// modal loop goes through Then, because the call that opens the loop does not return until it
// ends.
class FormsTest : public testing::Test {
 protected:
  // The order matters: the clock is in place before the backend that takes its address, and the
  // window layer is initialised before the application and the step window are made. TearDown
  // takes these down again with the clock last.
  void SetUp() override {
    SetTickClock(&FClock);
    FBackend = std::make_unique<THeadlessBackend>(TSize(800, 600), &FClock);
    InitializeWindows(FBackend.get());
    FApplication = MakeOwned<TApplication>(nullptr);
    TWindowProc existing;
    // A registered class can still be there when the next test runs in the same process, so it is
    // registered only if missing. For the same reason its procedure captures nothing; the one that
    // needs the fixture is set on the window itself.
    if (!GetClassInfo(u"FormsTestSteps", existing))
      RegisterClass(u"FormsTestSteps", TWindowProc::FromCallable([](HWND W, uint32_t M, WPARAM WP, LPARAM LP) -> LRESULT {
                      return DefWindowProc(W, M, WP, LP);
                    }));
    FStepWindow = CreateWindow(u"FormsTestSteps", u"", true);
    ASSERT_NE(FStepWindow, nullptr);
    // This procedure captures the fixture, which is sound because TearDown destroys the window
    // before the fixture goes. Setting it after CreateWindow also means that the creation messages
    // went to the class's plain procedure.
    SetWindowProc(FStepWindow, TWindowProc::FromCallable([this](HWND W, uint32_t M, WPARAM WP, LPARAM LP) -> LRESULT {
                    if (M != WM_USER) return DefWindowProc(W, M, WP, LP);
                    RunStep();
                    return 0;
                  }));
  }
  void TearDown() override {
    // The application goes while the window layer and the backend are still up, since destroying
    // its forms also destroys their windows.
    FApplication.reset();
    DestroyWindow(FStepWindow);
    FinalizeWindows();
    FBackend.reset();
    SetTickClock(nullptr);
  }

  // Steps run one per message, each posted when the one before starts: a step that opens a modal
  // loop finds the next one inside it.
  void Then(std::function<void()> AStep) {
    FSteps.push_back(std::move(AStep));
    // Only the push into an empty queue posts a message; RunStep posts the later ones. Three calls
    // in a row before a Pump leave three steps queued and one WM_USER waiting.
    if (FSteps.size() == 1) PostMessage(FStepWindow, WM_USER, 0, 0);
  }
  void RunStep() {
    if (FSteps.empty()) return;
    // The step is moved out and popped before it runs, because it may open a modal loop that
    // enters RunStep again. Were it still at the front, the nested call would find the same step
    // instead of the next one. Posting before the call also keeps the chain going when a step
    // throws.
    std::function<void()> step = std::move(FSteps.front());
    FSteps.pop_front();
    if (!FSteps.empty()) PostMessage(FStepWindow, WM_USER, 0, 0);
    step();
  }

  // The rectangle is left, top, right, bottom, so {10, 10, 310, 210} is 300 by 200. The
  // application owns the form and the caller gets a plain pointer. The first form made in a test
  // becomes the main form, so tests that close or free a form make another one before it.
  TForm* MakeForm(const TRect& ABounds) {
    auto* form = FApplication->CreateForm<TForm>();
    form->SetBoundsRect(ABounds);
    return form;
  }
  void Pump() { FApplication->ProcessMessages(); }

  // Declared before FBackend, which holds its address, so that it is destroyed after it.
  TManualClock FClock{1000};
  std::unique_ptr<THeadlessBackend> FBackend;
  TOwned<TApplication> FApplication;
  HWND FStepWindow = nullptr;
  std::deque<std::function<void()>> FSteps;
  TLog FLog;
};

// ---- The key pipeline ----

struct KeyCase {
  // Picks what the focused probe claims. "plain" matches none of the checks in the test and leaves
  // the probe with its defaults.
  const char* Kind;
  const char* Key;
  TLog Expected;
};

class KeyPipelineTest : public FormsTest, public testing::WithParamInterface<KeyCase> {};

// Holds the modifiers down around a single typed key and then lets them go, so no modifier leaks
// into the next press. A name that is not listed presses nothing, and the test would then compare
// against an empty log.
void PressKey(THeadlessBackend& ABackend, const std::string& AKey) {
  const auto typed = [&](std::initializer_list<uint16_t> AHeld, uint16_t AKey, std::u16string_view AText) {
    for (uint16_t held : AHeld) ABackend.KeyDown(held);
    ABackend.TypeKey(AKey, AText);
    for (uint16_t held : AHeld) ABackend.KeyUp(held);
  };
  if (AKey == "Tab") typed({}, VK_TAB, u"");
  if (AKey == "Shift+Tab") typed({VK_SHIFT}, VK_TAB, u"");
  if (AKey == "Down") typed({}, VK_DOWN, u"");
  if (AKey == "Up") typed({}, VK_UP, u"");
  // The text is empty, yet the expected logs hold character 13 for Enter and 10 for Ctrl+Enter:
  // those characters come from the key and its modifiers, not from the text passed here.
  if (AKey == "Enter") typed({}, VK_RETURN, u"");
  if (AKey == "Ctrl+Enter") typed({VK_CONTROL}, VK_RETURN, u"");
  if (AKey == "Esc") typed({}, VK_ESCAPE, u"");
  if (AKey == "a") typed({}, 'A', u"a");
  if (AKey == "Alt+o") typed({VK_MENU}, 'O', u"o");
  if (AKey == "F1") typed({}, VK_F1, u"");
  if (AKey == "Ctrl+S") typed({VK_CONTROL}, 'S', u"");
}

// The form holds three tab stops, e, n and l, and two controls that are not: ok takes Enter and
// Alt+o, c takes Esc. The focus starts on e, whose claims vary by case, so the log shows whether a
// key went to e, to the dialog rules or to the form.
TEST_P(KeyPipelineTest, ReachesWhoTheDialogRulesSay) {
  const KeyCase& c = GetParam();
  TForm* form = MakeForm({10, 10, 310, 210});
  form->OnShortCut = TShortCutEvent::FromCallable([this](TMessage& AMessage, bool& AHandled) {
    if (AMessage.WParam == 'S' && KeyDataToShiftState(AMessage.LParam).Contains(ssCtrl)) {
      FLog.push_back("form:shortcut");
      // Marking the message handled stops the key here: the Ctrl+S cases expect "form:shortcut"
      // and no keydown from e, even when e wants all keys.
      AHandled = true;
    }
  });
  const auto probe = [&](const char* AName, int32_t ATabOrder, bool ATabStop, int32_t ATop) {
    // release() gives up the test's ownership; the form passed as owner frees the probe.
    auto* p = MakeOwned<TKeyProbe>(form, &FLog, AName).release();
    p->SetParent(form);
    p->SetBounds(10, ATop, 100, 20);
    p->SetTabOrder(ATabOrder);
    p->SetTabStop(ATabStop);
    return p;
  };
  TKeyProbe* edit = probe("e", 0, true, 10);
  probe("n", 1, true, 40);
  probe("l", 2, true, 70);
  TKeyProbe* ok = probe("ok", -1, false, 100);
  ok->TakesChar = 13;
  ok->Accelerator = u'o';
  probe("c", -1, false, 130)->TakesChar = 27;
  const std::string kind = c.Kind;
  if (kind == "arrows") edit->DlgCode = DLGC_WANTARROWS;
  if (kind == "tab") edit->DlgCode = DLGC_WANTTAB;
  if (kind == "chars") edit->DlgCode = DLGC_WANTCHARS;
  if (kind == "all") edit->DlgCode = DLGC_WANTALLKEYS;
  if (kind == "special") edit->WantsSpecialKeys = true;
  form->Show();
  Pump();
  // The expected logs hold only if e really has the focus at the start, so anything else stops the
  // test. The log is cleared afterwards to drop the "e:enter" that showing the form produced.
  ASSERT_EQ(form->ActiveControl(), edit);
  ASSERT_EQ(GetFocus(), edit->Handle());
  FLog.clear();

  PressKey(*FBackend, c.Key);
  Pump();
  EXPECT_EQ(FLog, c.Expected) << c.Kind << " " << c.Key;
}

const TLog TabMoves{"e:exit", "n:enter"};
// Going back from the first tab stop wraps round to the last one, l, and passes over ok and c,
// which are not tab stops.
const TLog BackTabMoves{"e:exit", "l:enter"};
const TLog DownMoves{"e:exit", "n:enter"};
const TLog UpMoves{"e:exit", "c:enter"};  // within the group tab stops do not count
// There is no "e:char 13" here: ok took the character through CM_DIALOGCHAR, so it did not get to
// the focused control.
const TLog EnterDefault{"e:keydown Enter", "ok:dialogchar 13"};
const TLog EscCancel{"e:keydown Esc", "c:dialogchar 27"};
const TLog Accel{"ok:dialogchar o"};

// Each case reads as the claim of e, the key, and the complete log in order. Plain Ctrl+Enter
// shows how exact the match is: it produces character 10, ok takes only 13, so the character
// arrives at e after all.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPipelineTest,
    testing::Values(
        KeyCase{"plain", "Tab", TabMoves}, KeyCase{"plain", "Shift+Tab", BackTabMoves},
        KeyCase{"plain", "Down", DownMoves}, KeyCase{"plain", "Up", UpMoves},
        KeyCase{"plain", "Enter", EnterDefault}, KeyCase{"plain", "Ctrl+Enter", {"e:keydown Enter", "e:char 10"}},
        KeyCase{"plain", "Esc", EscCancel}, KeyCase{"plain", "a", {"e:keydown A", "e:char a"}},
        KeyCase{"plain", "Alt+o", {"e:keydown O", "ok:dialogchar o"}}, KeyCase{"plain", "F1", {"e:keydown F1"}},
        KeyCase{"plain", "Ctrl+S", {"form:shortcut"}},
        // Wants the arrows: they reach it, the rest is the dialog's.
        KeyCase{"arrows", "Down", {"e:keydown Down"}}, KeyCase{"arrows", "Up", {"e:keydown Up"}},
        KeyCase{"arrows", "Tab", TabMoves}, KeyCase{"arrows", "Enter", EnterDefault},
        // Wants Tab: the key and its character.
        KeyCase{"tab", "Tab", {"e:keydown Tab", "e:char 9"}}, KeyCase{"tab", "Shift+Tab", {"e:keydown Tab", "e:char 9"}},
        KeyCase{"tab", "Down", DownMoves}, KeyCase{"tab", "Esc", EscCancel},
        // Wants characters: Enter's character is its own, Alt+letter stays an accelerator.
        KeyCase{"chars", "Enter", {"e:keydown Enter", "e:char 13"}}, KeyCase{"chars", "Tab", TabMoves},
        KeyCase{"chars", "a", {"e:keydown A", "e:char a"}}, KeyCase{"chars", "Alt+o", {"e:keydown O", "ok:dialogchar o"}},
        KeyCase{"chars", "Ctrl+S", {"form:shortcut"}},
        // Wants all keys: Enter and Esc with their characters; Tab and the arrows stay the dialog's.
        KeyCase{"all", "Enter", {"e:keydown Enter", "e:char 13"}},
        KeyCase{"all", "Ctrl+Enter", {"e:keydown Enter", "e:char 10"}},
        KeyCase{"all", "Esc", {"e:keydown Esc", "e:char 27"}}, KeyCase{"all", "Tab", TabMoves},
        KeyCase{"all", "Down", DownMoves}, KeyCase{"all", "F1", {"e:keydown F1"}},
        KeyCase{"all", "Ctrl+S", {"form:shortcut"}},
        // Claims special keys by CM_WANTSPECIALKEY: the keys, not their characters.
        KeyCase{"special", "Tab", {"e:keydown Tab", "e:char 9"}}, KeyCase{"special", "Down", {"e:keydown Down"}},
        KeyCase{"special", "Enter", EnterDefault}, KeyCase{"special", "Esc", EscCancel},
        KeyCase{"special", "Alt+o", {"e:keydown O", "ok:dialogchar o"}}));

TEST_F(FormsTest, KeyPreviewShowsTheFormTheKeyFirstAndMayEatIt) {
  TForm* form = MakeForm({10, 10, 310, 210});
  auto* edit = MakeOwned<TKeyProbe>(form, &FLog, "e").release();
  edit->SetParent(form);
  edit->SetBounds(10, 10, 100, 20);
  edit->SetTabStop(true);
  form->SetKeyPreview(true);
  form->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, uint16_t& AKey, TShiftState) {
    FLog.push_back("form:keydown " + KeyName(AKey));
    // Zeroing the key swallows it: e logs nothing for F1, while the 'A' that was left alone goes
    // on to e with its character.
    if (AKey == VK_F1) AKey = 0;
  });
  form->Show();
  Pump();
  FLog.clear();
  FBackend->TypeKey('A', u"a");
  FBackend->TypeKey(VK_F1);
  Pump();
  EXPECT_EQ(FLog, (TLog{"form:keydown A", "e:keydown A", "e:char a", "form:keydown F1"}));
}

// ---- Tab order ----

TEST_F(FormsTest, TabOrderSkipsDisabledHiddenAndNonTabStopControls) {
  TForm* form = MakeForm({10, 10, 310, 310});
  std::vector<TKeyProbe*> p;
  for (int32_t i = 0; i < 6; ++i) {
    p.push_back(MakeOwned<TKeyProbe>(form, &FLog, "p" + std::to_string(i)).release());
    p[i]->SetParent(form);
    p[i]->SetBounds(10, 10 + 30 * i, 100, 20);
    p[i]->SetTabStop(true);
    // p[0] asks for place 5 and p[5] for place 0, so the final order is p[5] down to p[0].
    p[i]->SetTabOrder(5 - i);  // tab order runs against the order they came in
  }
  p[4]->SetEnabled(false);
  p[3]->SetVisible(false);
  p[2]->SetTabStop(false);
  // A panel holding one more tab stop: its children follow it in the list.
  auto* panel = MakeOwned<TKeyProbe>(form, &FLog, "panel").release();
  panel->SetParent(form);
  panel->SetBounds(150, 10, 100, 100);
  // Asks for a place far beyond the end, which puts the panel last among the form's children.
  panel->SetTabOrder(100);
  auto* inner = MakeOwned<TKeyProbe>(form, &FLog, "inner").release();
  inner->SetParent(panel);
  inner->SetBounds(5, 5, 50, 20);
  inner->SetTabStop(true);

  std::vector<TWinControl*> list;
  // The list holds the controls in tab order whether or not they can take the focus; the disabled,
  // hidden and non-tab-stop ones are still in it. Skipping them is done when Tab moves, as the
  // next check shows.
  form->GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{p[5], p[4], p[3], p[2], p[1], p[0], panel, inner}));

  form->Show();
  Pump();
  EXPECT_EQ(form->ActiveControl(), p[5]);
  std::vector<TWinControl*> visited;
  for (int32_t i = 0; i < 4; ++i) {
    FBackend->TypeKey(VK_TAB);
    Pump();
    visited.push_back(FApplication->Screen()->ActiveControl());
  }
  // From p[5] the first Tab passes p[4] (disabled), p[3] (hidden) and p[2] (no tab stop) and lands
  // on p[1]. After p[0] it passes the panel itself and enters its child, and the fourth Tab wraps
  // round to p[5].
  EXPECT_EQ(visited, (std::vector<TWinControl*>{p[1], p[0], inner, p[5]}));
  FBackend->KeyDown(VK_SHIFT);
  FBackend->TypeKey(VK_TAB);
  FBackend->KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(form->ActiveControl(), inner);
  EXPECT_TRUE(inner->Focused());

  // Nothing to go to: the focus stays.
  TForm* lone = MakeForm({400, 10, 500, 100});
  auto* only = MakeOwned<TKeyProbe>(lone, &FLog, "only").release();
  only->SetParent(lone);
  only->SetTabStop(true);
  lone->Show();
  Pump();
  FBackend->TypeKey(VK_TAB);
  Pump();
  EXPECT_TRUE(only->Focused());
}

TEST_F(FormsTest, EnterAndExitFollowTheFocusThroughParents) {
  TForm* form = MakeForm({10, 10, 310, 310});
  auto* a = MakeOwned<TKeyProbe>(form, &FLog, "a").release();
  a->SetParent(form);
  a->SetTabStop(true);
  auto* panel = MakeOwned<TKeyProbe>(form, &FLog, "panel").release();
  panel->SetParent(form);
  panel->SetBounds(0, 50, 200, 200);
  auto* b = MakeOwned<TKeyProbe>(form, &FLog, "b").release();
  b->SetParent(panel);
  b->SetTabStop(true);
  auto* c = MakeOwned<TKeyProbe>(form, &FLog, "c").release();
  c->SetParent(panel);
  c->SetBounds(0, 50, 50, 20);
  c->SetTabStop(true);
  form->Show();
  Pump();
  FLog.clear();
  b->SetFocus();
  c->SetFocus();
  a->SetFocus();
  // Moving from a into the panel enters the parent before the child. From b to c the focus stays
  // within the panel, so the panel logs nothing. Leaving runs the other way, child first and then
  // parent. No Pump is needed, as these messages arrive during SetFocus.
  EXPECT_EQ(FLog, (TLog{"a:exit", "panel:enter", "b:enter", "b:exit", "c:enter", "c:exit", "panel:exit", "a:enter"}));
  EXPECT_EQ(form->ActiveControl(), a);
  EXPECT_EQ(FApplication->Screen()->ActiveControl(), a);
  // A form cannot be its own active control.
  EXPECT_THROW(form->SetActiveControl(form), EInvalidOperation);
}

// ---- Modal forms ----

TEST_F(FormsTest, ShowModalNestedTwice) {
  TForm* main = MakeForm({10, 10, 410, 310});
  TForm* first = MakeForm({50, 50, 250, 200});
  TForm* second = MakeForm({80, 80, 200, 180});
  TLog events;
  auto* appEvents = MakeOwned<TApplicationEvents>(main).release();
  appEvents->OnModalBegin = TNotifyEvent::FromCallable([&](TObject*) { events.push_back("begin"); });
  appEvents->OnModalEnd = TNotifyEvent::FromCallable([&](TObject*) { events.push_back("end"); });
  // An exception from a handler inside a modal loop ends up here, so it becomes part of the same
  // event list and its place between the begins and ends can be checked.
  FApplication->OnException = TExceptionEvent::FromCallable(
      [&](TObject*, const std::exception& E) { events.push_back(std::string("error ") + E.what()); });
  main->Show();
  Pump();
  ASSERT_EQ(GetActiveWindow(), main->Handle());

  TModalResult firstResult = mrNone;
  TModalResult secondResult = mrNone;
  // The result is assigned only when the loop ends, so this step is still on the stack while the
  // following ones run inside it.
  Then([&] { firstResult = first->ShowModal(); });
  Then([&] {
    EXPECT_EQ(GetActiveWindow(), first->Handle());
    EXPECT_FALSE(IsWindowEnabled(main->Handle()));
    EXPECT_TRUE(first->Modal());
    secondResult = second->ShowModal();
  });
  Then([&] {
    EXPECT_EQ(GetActiveWindow(), second->Handle());
    EXPECT_FALSE(IsWindowEnabled(main->Handle()));
    EXPECT_FALSE(IsWindowEnabled(first->Handle()));
    EXPECT_EQ(FApplication->ModalLevel(), 2);
    // The next step was posted before this one began, so the loop finds it if it survives the
    // exception.
    throw EInvalidOperation(u"in a handler");
  });
  Then([&] {
    // The loop went on after the exception.
    second->SetModalResult(mrYes);
  });
  Then([&] {
    EXPECT_EQ(secondResult, mrYes);
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(GetActiveWindow(), first->Handle());
    EXPECT_TRUE(IsWindowEnabled(first->Handle()));
    EXPECT_FALSE(IsWindowEnabled(main->Handle()));
    first->Close();  // a modal form's close answers mrCancel
  });
  // One Pump runs all five steps, since the first of them returns only after both modal loops have
  // ended.
  Pump();
  EXPECT_EQ(firstResult, mrCancel);
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(first->Visible());
  EXPECT_EQ(FApplication->ModalLevel(), 0);
  EXPECT_EQ(events, (TLog{"begin", "begin", "error in a handler", "end", "end"}));

  // WM_QUIT inside the inner loop ends both, and the outermost loop still sees it.
  firstResult = secondResult = mrNone;
  Then([&] { firstResult = first->ShowModal(); });
  Then([&] { secondResult = second->ShowModal(); });
  Then([&] { PostQuitMessage(3); });
  Pump();
  // Both results were set back to mrNone above, so mrCancel here comes from the quit message and
  // is not left over from the first round.
  EXPECT_EQ(secondResult, mrCancel);
  EXPECT_EQ(firstResult, mrCancel);
  EXPECT_TRUE(FApplication->Terminated());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(second->Visible());
}

TEST_F(FormsTest, ShowModalKeepsTheFormWhileCloseQueryRefusesAndRefusesAShowingForm) {
  TForm* main = MakeForm({10, 10, 410, 310});
  TForm* dialog = MakeForm({50, 50, 250, 200});
  main->Show();
  Pump();
  bool allow = false;
  int32_t asked = 0;
  dialog->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) {
    ++asked;
    ACanClose = allow;
  });
  TModalResult result = mrNone;
  Then([&] { result = dialog->ShowModal(); });
  // The close query refuses this result, so the form stays up, its result goes back to mrNone and
  // the loop runs on to the next step.
  Then([&] { dialog->SetModalResult(mrOk); });
  Then([&] {
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    // A form that is already showing cannot be shown modally; the refusal must not disturb the
    // loop that is running for it.
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
    allow = true;
    dialog->SetModalResult(mrOk);
  });
  Pump();
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(asked, 2);
}

// ---- Closing ----

struct CloseCase {
  TCloseAction Action;
  bool Visible;
  // When true, the form is gone and the test does not look at Visible or State.
  bool Freed;
  TWindowState State;
};

class CloseTest : public FormsTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, CloseDoesWhatTheActionSays) {
  const CloseCase& c = GetParam();
  MakeForm({0, 0, 100, 100})->Show();  // the main form: closing it ends the program
  TForm* form = MakeForm({10, 10, 210, 160});
  bool freed = false;
  form->OnDestroy = TNotifyEvent::FromCallable([&](TObject*) { freed = true; });
  form->OnClose = TCloseEvent::FromCallable([&](TObject*, TCloseAction& AAction) {
    // The handler is offered caHide, so hiding is what a close does when the handler leaves the
    // action alone.
    EXPECT_EQ(AAction, caHide);
    AAction = c.Action;
  });
  form->Show();
  Pump();
  PostMessage(form->Handle(), WM_CLOSE, 0, 0);  // what the window manager's close button sends
  Pump();
  EXPECT_EQ(freed, c.Freed);
  if (!freed) {
    EXPECT_EQ(form->Visible(), c.Visible);
    EXPECT_EQ(form->WindowState(), c.State);
    // A form that survived is destroyed in TearDown, when the local "freed" captured by the
    // handler no longer exists. The handler has to be cleared first.
    form->OnDestroy = {};
  }
  EXPECT_FALSE(FApplication->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Actions, CloseTest,
                         testing::Values(CloseCase{caNone, true, false, wsNormal}, CloseCase{caHide, false, false, wsNormal},
                                         CloseCase{caMinimize, true, false, wsMinimized},
                                         CloseCase{caFree, false, true, wsNormal}));

TEST_F(FormsTest, CloseQueryVetoKeepsTheFormAndTheMainFormEndsTheProgram) {
  TForm* main = MakeForm({0, 0, 200, 200});
  bool closed = false;
  bool allow = false;
  main->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) { ACanClose = allow; });
  main->OnClose = TCloseEvent::FromCallable([&](TObject*, TCloseAction&) { closed = true; });
  main->Show();
  Pump();
  // The query comes before OnClose: while it refuses, OnClose is not called and the program keeps
  // running. The second Close passes the query, and because this is the main form it also
  // terminates the application.
  main->Close();
  Pump();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(main->Visible());
  EXPECT_FALSE(FApplication->Terminated());
  allow = true;
  main->Close();
  Pump();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(FApplication->Terminated());
}

TEST_F(FormsTest, ReleaseFreesTheFormOnlyAfterTheHandlerReturns) {
  // Takes the place of the main form, so the one released below is an ordinary form. It is also
  // the single form still counted at the end.
  MakeForm({0, 0, 100, 100});
  TForm* form = MakeForm({10, 10, 210, 160});
  bool freed = false;
  bool aliveAfterRelease = false;
  form->OnDestroy = TNotifyEvent::FromCallable([&](TObject*) { freed = true; });
  form->Show();
  Pump();
  Then([&] {
    form->Release();
    Pump();  // a nested pump inside the handler frees nothing either
    // "freed" is tested first so that the form is not touched if it has already been destroyed.
    aliveAfterRelease = !freed && form->Visible();
  });
  Pump();
  EXPECT_TRUE(aliveAfterRelease);
  EXPECT_TRUE(freed);
  EXPECT_EQ(FApplication->Screen()->CustomFormCount(), 1);
}

// ---- Hints ----

class HintTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FForm = MakeForm({100, 100, 400, 300});
    FA = Probe(u"Alpha|The first one", 10);
    FB = Probe(u"Beta", 150);
    FForm->Show();
    Pump();
  }
  THintProbe* Probe(const UnicodeString& AHint, int32_t ALeft) {
    auto* p = MakeOwned<THintProbe>(FForm).release();
    p->SetParent(FForm);
    p->SetBounds(ALeft, 10, 100, 50);
    p->SetHint(AHint);
    p->SetShowHint(true);
    return p;
  }
  void MoveTo(TControl* AControl, int32_t X = 20) {
    FBackend->MovePointer(AControl->ClientToScreen({X, 20}));
    Pump();
  }
  // Moves the clock and then pumps, so that whatever has come due is handled before the test
  // looks.
  void Advance(uint32_t AMilliseconds) {
    FClock.Advance(AMilliseconds);
    Pump();
  }
  // "-" stands for no hint, whether the window does not exist or is merely hidden.
  UnicodeString Showing() const {
    THintWindow* w = FApplication->HintWindow();
    return w && IsWindowVisible(w->Handle()) ? w->Caption() : UnicodeString(u"-");
  }

  TForm* FForm = nullptr;
  THintProbe* FA = nullptr;
  THintProbe* FB = nullptr;
};

TEST_F(HintTest, PauseHidePauseAndTheShortPauseBetweenControls) {
  MoveTo(FA);
  // The hint text splits at the bar: the part after it goes to the application's Hint as soon as
  // the mouse arrives, the part before it is shown in the window once the pause is over.
  EXPECT_EQ(FApplication->Hint(), u"The first one");
  // 499 and 1 pin the first pause at exactly 500 ms. The pairs further down do the same for the
  // short pause (49 and 1, so 50) and for the time a hint stays up (2499 and 1, so 2500).
  Advance(499);
  EXPECT_EQ(Showing(), u"-");
  Advance(1);
  EXPECT_EQ(Showing(), u"Alpha");
  EXPECT_EQ(FA->SeenHintStr, u"Alpha");
  // Below the cursor, never activated.
  TRect r;
  GetWindowRect(FApplication->HintWindow()->Handle(), r);
  EXPECT_GT(r.Top, FA->ClientToScreen({20, 20}).Y);
  EXPECT_EQ(GetActiveWindow(), FForm->Handle());

  MoveTo(FA, 30);  // moving within the control keeps it
  EXPECT_EQ(Showing(), u"Alpha");
  MoveTo(FB);  // from a showing hint, the next one comes after the short pause
  EXPECT_EQ(Showing(), u"-");
  Advance(49);
  EXPECT_EQ(Showing(), u"-");
  Advance(1);
  EXPECT_EQ(Showing(), u"Beta");
  Advance(2499);
  EXPECT_EQ(Showing(), u"Beta");
  Advance(1);
  EXPECT_EQ(Showing(), u"-");
  Advance(10000);  // gone for good while the mouse stays
  EXPECT_EQ(Showing(), u"-");

  MoveTo(FA);  // no hint showing: the full pause again
  Advance(50);
  EXPECT_EQ(Showing(), u"-");
  // 50 and 450 make up the full 500.
  Advance(450);
  EXPECT_EQ(Showing(), u"Alpha");
}

TEST_F(HintTest, AClickCancelsAndCMHintShowMayReplaceTheClass) {
  MoveTo(FA);
  Advance(500);
  ASSERT_EQ(Showing(), u"Alpha");
  FBackend->Click(FA->ClientToScreen({20, 20}));
  Pump();
  EXPECT_EQ(Showing(), u"-");
  // The mouse is still over FA, yet the cancelled hint does not come back.
  Advance(5000);
  EXPECT_EQ(Showing(), u"-");

  FB->ReplaceClass = &MakeHintWindow<TOtherHintWindow>;
  MoveTo(FB);
  MoveTo(FA);  // a pending pause ends with the control the mouse is over
  MoveTo(FB);
  // The click had removed the showing hint, so the full pause applies here. The move back to FA
  // further down starts from a showing hint and needs only 50.
  Advance(500);
  ASSERT_EQ(Showing(), u"Beta");
  EXPECT_TRUE(Is<TOtherHintWindow>(FApplication->HintWindow()));
  MoveTo(FA);
  Advance(50);
  ASSERT_EQ(Showing(), u"Alpha");
  // The replaced class held for FB's hint alone; FA did not ask for one and gets the usual window
  // again.
  EXPECT_FALSE(Is<TOtherHintWindow>(FApplication->HintWindow()));

  // A control freed while its hint shows takes the hint with it.
  Free(FA);
  EXPECT_EQ(FApplication->HintWindow(), nullptr);
  // Nothing is checked afterwards: the point is that time can pass without a leftover timer
  // reaching the freed control.
  Advance(5000);
}

// ---- The screen and the forms hook ----

TEST_F(FormsTest, ScreenListsFormsTopmostFirstAndFollowsActivation) {
  int32_t changes = 0;
  FApplication->Screen()->OnActiveFormChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  TForm* main = MakeForm({0, 0, 200, 200});
  TForm* second = MakeForm({210, 0, 400, 200});
  TForm* third = MakeForm({410, 0, 600, 200});
  EXPECT_EQ(FApplication->MainForm(), main);
  main->Show();
  second->Show();
  third->Show();
  Pump();
  EXPECT_EQ(FApplication->Screen()->ActiveForm(), third);
  // Each Show activated its form, one change apiece. The click below makes it four.
  EXPECT_EQ(changes, 3);
  const auto order = [this] {
    std::vector<TForm*> forms;
    for (int32_t i = 0; i < FApplication->Screen()->FormCount(); ++i) forms.push_back(FApplication->Screen()->Forms(i));
    return forms;
  };
  EXPECT_EQ(order(), (std::vector<TForm*>{third, second, main}));

  // A click into a form behind activates it and brings it to the top, so it moves to the front of
  // the list and the others keep their order.
  FBackend->Click(second->ClientToScreen({5, 5}));
  Pump();
  EXPECT_EQ(FApplication->Screen()->ActiveForm(), second);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(order(), (std::vector<TForm*>{second, third, main}));
  // The forms hook: the main form first, then the screen's order.
  const TFormWindows windows = GetFormWindows();
  EXPECT_EQ(windows.MainForm, main->Handle());
  EXPECT_EQ(windows.Forms, (std::vector<HWND>{main->Handle(), second->Handle(), third->Handle()}));

  // A form that goes leaves the lists; the activation passes to its owner, the main form.
  Free(second);
  EXPECT_EQ(FApplication->Screen()->ActiveForm(), main);
  EXPECT_EQ(order(), (std::vector<TForm*>{main, third}));
  // Two forms are left, so 2 is the first index out of range.
  EXPECT_THROW(FApplication->Screen()->Forms(2), EListError);
  // The handler captures the local counter, and TearDown still destroys forms after that counter
  // is gone.
  FApplication->Screen()->OnActiveFormChange = {};
}

TEST_F(FormsTest, PositionCentresOnTheOwnerOrTheScreen) {
  TForm* main = MakeForm({100, 50, 500, 350});
  main->Show();
  auto* dialog = MakeOwned<TForm>(main).release();
  dialog->SetBounds(0, 0, 200, 100);
  dialog->SetPosition(poOwnerFormCenter);
  dialog->Show();
  // The owner spans 400 by 300 from (100, 50), so its centre is (300, 200). Half of the dialog's
  // 200 by 100 taken off gives the corner (200, 150). On the 800 by 600 screen the centre is (400,
  // 300), which gives (300, 250) below.
  EXPECT_EQ(dialog->BoundsRect(), TRect(200, 150, 400, 250));
  // For an owned top-level window GetParent answers the owner.
  EXPECT_EQ(GetParent(dialog->Handle()), main->Handle());
  dialog->Hide();
  dialog->SetPosition(poScreenCenter);
  dialog->Show();
  EXPECT_EQ(dialog->BoundsRect(), TRect(300, 250, 500, 350));
}

// ---- The sent-message observer and popups with insets ----

TEST_F(FormsTest, SentMessageObserverSeesSentMessagesInOrderAndNoPostedOnes) {
  TForm* form = MakeForm({0, 0, 100, 100});
  const HWND wnd = form->Handle();
  std::vector<uint32_t> seen;
  std::vector<uint32_t> order;
  const uint32_t id = FApplication->AddSentMessageObserver([&](HWND AWnd, uint32_t AMsg, WPARAM, LPARAM) {
    // Lets through only this window's messages from WM_USER + 1 to WM_USER + 9, so whatever else
    // is sent meanwhile cannot upset the comparison.
    if (AWnd == wnd && AMsg > WM_USER && AMsg < WM_USER + 10) seen.push_back(AMsg);
  });
  SendMessage(wnd, WM_USER + 1, 0, 0);
  PostMessage(wnd, WM_USER + 2, 0, 0);
  SendMessage(wnd, WM_USER + 3, 0, 0);
  // Delivers the posted WM_USER + 2 while the observer is still installed; otherwise its absence
  // from the list would prove nothing.
  Pump();
  FApplication->RemoveSentMessageObserver(id);
  SendMessage(wnd, WM_USER + 4, 0, 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 3}));
}

TEST_F(FormsTest, PopupInsetsShapeClientAreaBorderAndHitTest) {
  auto popup = MakeOwned<TCustomPopupWindow>(nullptr);
  popup->SetBorderInsets({2, 2, 2, 2});
  popup->SetBorderColor(clRed);
  popup->SetColor(clLime);
  popup->SetBounds(50, 60, 100, 80);
  // A layout made before the window exists already fits inside the border.
  ASSERT_FALSE(popup->HandleAllocated());
  // Two pixels off each side: 100 - 4 = 96 and 80 - 4 = 76.
  EXPECT_EQ(popup->ClientRect(), TRect(0, 0, 96, 76));
  popup->Show();
  popup->UpdateControlState();
  Pump();
  const HWND wnd = popup->Handle();
  TRect client;
  GetClientRect(wnd, client);
  EXPECT_EQ(client, TRect(0, 0, 96, 76));
  EXPECT_EQ(popup->ClientRect(), client);
  EXPECT_EQ(popup->ClientToScreen({0, 0}), TPoint(52, 62));
  // The window covers x 50 to 149 and y 60 to 139, the client area x 52 to 147 and y 62 to 137.
  // The points checked are the outer corners, one point on the left edge and the first and last
  // client pixels. The mask drops the top byte and leaves red, green and blue.
  EXPECT_EQ(FBackend->ScreenPixel(50, 60) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(FBackend->ScreenPixel(51, 100) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(FBackend->ScreenPixel(149, 139) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(FBackend->ScreenPixel(52, 62) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(FBackend->ScreenPixel(147, 137) & 0xFFFFFF, 0x00FF00u);
  // WM_NCHITTEST takes screen coordinates, so the same points as for the pixels can be used.
  const auto hit = [wnd](int32_t X, int32_t Y) { return SendMessage(wnd, WM_NCHITTEST, 0, MAKELPARAM(X, Y)); };
  EXPECT_EQ(hit(50, 60), HTBORDER);
  EXPECT_EQ(hit(51, 100), HTBORDER);
  EXPECT_EQ(hit(52, 62), HTCLIENT);
  EXPECT_EQ(hit(147, 137), HTCLIENT);
  // One pixel beyond the last client column, the first of the right border.
  EXPECT_EQ(hit(148, 137), HTBORDER);
  EXPECT_EQ(WindowFromPoint({52, 62}), wnd);
  EXPECT_FALSE(GetWindowLong(wnd, GWL_STYLE) & WS_CHILD);
  EXPECT_THROW(popup->SetBorderInsets({-1, 0, 0, 0}), EInvalidOperation);
}

TEST_F(FormsTest, ApplicationMinimisesAndRestoresTheMainForm) {
  TForm* main = MakeForm({0, 0, 200, 200});
  main->Show();
  Pump();
  EXPECT_FALSE(FApplication->IsMinimized());
  // Sent, not posted, so the effect can be checked at once without a Pump.
  SendMessage(FApplication->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(FApplication->IsMinimized());
  EXPECT_EQ(main->WindowState(), wsMinimized);
  FApplication->Restore();
  EXPECT_FALSE(FApplication->IsMinimized());
  // The fixture's application is still alive, and a second one beside it is refused.
  EXPECT_THROW(MakeOwned<TApplication>(nullptr), EInvalidOperation);
}

}  // namespace
