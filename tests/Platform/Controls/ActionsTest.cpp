// Actions on a headless screen: the idle update, links that follow their action, DisableIfNoHandler,
// clicks that execute the action, and action and main-menu shortcuts reaching only their own form.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppFixture.h"
#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"

// A control whose click the test runs.
class TClickable : public TCustomControl {
  ZRL_CLASS(TClickable, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  using TCustomControl::Click;
};
ZRL_IMPLEMENT_CLASS(TClickable)

namespace {

class ActionsTest : public AppFixture {
 protected:
  // An action in an action list of AForm, counting its updates and executions.
  TAction* CountedAction(TForm* AForm, int32_t& AUpdates, int32_t* AExecutions = nullptr) {
    // Both objects name AForm as owner and are released from their handles, so the form keeps them
    // alive and callers get plain pointers.
    auto* list = MakeOwned<TActionList>(AForm).release();
    auto* action = MakeOwned<TAction>(AForm).release();
    action->SetActionList(list);
    // The counter is captured by reference, so the caller's variable has to outlive each run of
    // this handler.
    action->OnUpdate = TNotifyEvent::FromCallable([&AUpdates](TObject*) { ++AUpdates; });
    // Without a counter OnExecute stays empty, which leaves the action with an update handler
    // alone.
    if (AExecutions) action->OnExecute = TNotifyEvent::FromCallable([AExecutions](TObject*) { ++*AExecutions; });
    return action;
  }
  TCustomControl* Focusable(TForm* AForm, const TRect& ABounds, const std::string& AName) {
    auto* control = Child<TCustomControl>(AForm, AForm, ABounds);
    control->SetTabStop(true);
    // Modifier keys are left out of the log, so Ctrl+S on a control named "other" adds the single
    // entry "other:key 83" and nothing for Ctrl itself.
    control->OnKeyDown = TKeyEvent::FromCallable([this, AName](TObject*, uint16_t& AKey, TShiftState) {
      if (AKey != VK_CONTROL && AKey != VK_SHIFT && AKey != VK_MENU)
        FLog.push_back(AName + ":key " + std::to_string(AKey));
    });
    return control;
  }
};

TEST_F(ActionsTest, IdleUpdatesTheActionsOfVisibleEnabledFormsOnly) {
  TForm* shown = MakeForm({10, 10, 210, 110});
  TForm* hidden = MakeForm({10, 200, 210, 300});
  TForm* disabled = MakeForm({300, 10, 500, 110});
  int32_t shownUpdates = 0, hiddenUpdates = 0, disabledUpdates = 0;
  CountedAction(shown, shownUpdates);
  CountedAction(hidden, hiddenUpdates);
  CountedAction(disabled, disabledUpdates);
  shown->Show();
  disabled->Show();
  // The hidden form gets its window without being shown, so its missing update comes from being
  // invisible and not from lacking a handle.
  hidden->HandleNeeded();
  // The window is disabled directly, not through the form's own Enabled property, so the update
  // has to look at the window's state.
  EnableWindow(disabled->Handle(), false);

  IdleStep();
  EXPECT_EQ(shownUpdates, 1);
  EXPECT_EQ(hiddenUpdates, 0);
  EXPECT_EQ(disabledUpdates, 0);
  IdleStep();
  EXPECT_EQ(shownUpdates, 2) << "every idle step updates without a delay";
}

TEST_F(ActionsTest, ActionUpdateDelayUpdatesOnceTheTimerRunsOut) {
  TForm* form = MakeForm({10, 10, 210, 110});
  int32_t updates = 0;
  CountedAction(form, updates);
  form->Show();
  FApplication->SetActionUpdateDelay(100);

  // With a delay set, the idle step starts a timer of 100 ms instead of updating the actions
  // itself.
  IdleStep();
  EXPECT_EQ(updates, 0);
  FClock.Advance(50);
  IdleStep();  // the timer runs already: it is not started again
  // This makes 50 + 49 = 99 ms since the first idle step, one short of the delay. Had the second
  // idle step restarted the timer, the update expected at 100 ms would come at 150.
  FClock.Advance(49);
  Pump();
  EXPECT_EQ(updates, 0);
  FClock.Advance(1);
  Pump();
  EXPECT_EQ(updates, 1);
  // The timer fires once for each start: five more delays pass here without an update, until the
  // next idle step starts it again.
  FClock.Advance(500);
  Pump();
  EXPECT_EQ(updates, 1) << "no idle step, no update";
  IdleStep();
  FClock.Advance(100);
  Pump();
  EXPECT_EQ(updates, 2);
}

TEST_F(ActionsTest, ControlFollowsItsActionUntilChangedByHand) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* action = MakeOwned<TAction>(form).release();
  action->SetCaption(u"Open");
  action->SetHint(u"Opens a project");
  auto* control = Child<TCustomControl>(form, form, {0, 0, 50, 20});
  control->SetAction(action);
  EXPECT_EQ(control->Caption(), u"Open");
  EXPECT_EQ(control->Hint(), u"Opens a project");

  action->SetCaption(u"Open...");
  action->SetHint(u"Opens");
  action->SetEnabled(false);
  action->SetVisible(false);
  EXPECT_EQ(control->Caption(), u"Open...");
  EXPECT_EQ(control->Hint(), u"Opens");
  EXPECT_FALSE(control->Enabled());
  EXPECT_FALSE(control->Visible());

  // Setting the caption by hand breaks the link for that one property, so the action's next
  // caption no longer arrives.
  control->SetCaption(u"Mine");
  action->SetCaption(u"Open again");
  EXPECT_EQ(control->Caption(), u"Mine");
  action->SetEnabled(true);
  EXPECT_TRUE(control->Enabled()) << "the other properties still follow";
  // The action is disabled and the control enabled by hand, so the two differ. The hint change
  // that follows must pass on the hint alone; copying all properties again would disable the
  // control.
  action->SetEnabled(false);
  control->SetEnabled(true);
  action->SetHint(u"Other");
  EXPECT_TRUE(control->Enabled()) << "a change of another property keeps what was set by hand";
  EXPECT_EQ(control->Hint(), u"Other");

  // Freeing the action clears the control's reference to it, and the values the control had by
  // then stay.
  Free(action);
  EXPECT_EQ(control->Action(), nullptr);
  EXPECT_EQ(control->Caption(), u"Mine");
}

TEST_F(ActionsTest, MenuItemFollowsEveryLinkedProperty) {
  TForm* form = MakeForm({10, 10, 210, 110});
  auto* action = MakeOwned<TAction>(form).release();
  auto* item = MakeOwned<TMenuItem>(form).release();
  item->SetAction(action);
  // Change sets one property on the action and Follows tells whether the menu item now has the
  // same value.
  struct TCase {
    const char* Property;
    std::function<void()> Change;
    std::function<bool()> Follows;
  };
  // The rows share one action and one item, so their changes add up in order. Each row looks at
  // its own property, so the earlier changes don't disturb it.
  const TCase cases[] = {
      {"Caption", [&] { action->SetCaption(u"&Save"); }, [&] { return item->Caption() == u"&Save"; }},
      {"Checked", [&] { action->SetChecked(true); }, [&] { return item->Checked(); }},
      {"Enabled", [&] { action->SetEnabled(false); }, [&] { return !item->Enabled(); }},
      {"Visible", [&] { action->SetVisible(false); }, [&] { return !item->Visible(); }},
      {"Hint", [&] { action->SetHint(u"Saves"); }, [&] { return item->Hint() == u"Saves"; }},
      {"ShortCut", [&] { action->SetShortCut(scCtrl | 'S'); }, [&] { return item->ShortCut() == (scCtrl | 'S'); }},
      {"ImageIndex", [&] { action->SetImageIndex(3); }, [&] { return item->ImageIndex() == 3; }},
  };
  for (const TCase& c : cases) {
    c.Change();
    EXPECT_TRUE(c.Follows()) << c.Property;
  }
}

TEST_F(ActionsTest, DisableIfNoHandlerEnablesExactlyWhatCanRun) {
  struct TCase {
    const char* Name;
    bool OwnExecute;
    bool ListExecute;
    bool Updater;
    bool DisableIfNoHandler;
    bool Enabled;
  };
  // Any of the three handlers is enough to keep the action enabled. The OnUpdate row has nothing
  // to execute, yet stays enabled because the handler is left to decide, and this one changes
  // nothing.
  const TCase cases[] = {
      {"no handler", false, false, false, true, false},
      {"its own OnExecute", true, false, false, true, true},
      {"the list's OnExecute", false, true, false, true, true},
      {"an OnUpdate decides", false, false, true, true, true},
      {"not asked to", false, false, false, false, true},
  };
  TForm* form = MakeForm({10, 10, 210, 110});
  for (const TCase& c : cases) {
    // Each case gets a new list and action, so neither handlers nor the Enabled state carry over
    // from the case before.
    auto* list = MakeOwned<TActionList>(form).release();
    auto* action = MakeOwned<TAction>(form).release();
    action->SetActionList(list);
    if (c.OwnExecute) action->OnExecute = TNotifyEvent::FromCallable([](TObject*) {});
    if (c.ListExecute) list->OnExecute = TActionEvent::FromCallable([](TBasicAction*, bool&) {});
    if (c.Updater) action->OnUpdate = TNotifyEvent::FromCallable([](TObject*) {});
    action->SetDisableIfNoHandler(c.DisableIfNoHandler);
    // Update is called directly, so the form needs no window and no idle step.
    action->Update();
    EXPECT_EQ(action->Enabled(), c.Enabled) << c.Name;
    Free(list);  // with its action
  }
}

TEST_F(ActionsTest, ClickExecutesTheActionUnlessOnClickIsItsOwn) {
  TForm* form = MakeForm({10, 10, 210, 110});
  int32_t updates = 0, executions = 0;
  TAction* action = CountedAction(form, updates, &executions);
  auto* control = Child<TClickable>(form, form, {0, 0, 50, 20});
  // The name lets the test look the control up at the end, when the pointer can no longer be used.
  control->SetName(u"Clickable");
  control->SetAction(action);
  auto click = [&] { control->Click(); };
  click();
  EXPECT_EQ(executions, 1);
  EXPECT_EQ(action->ActionComponent(), nullptr) << "only while it runs";

  int32_t ownClicks = 0;
  // This handler differs from the action's OnExecute, so it takes the click in place of the
  // action: executions stays at 1.
  control->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++ownClicks; });
  click();
  EXPECT_EQ(executions, 1);
  EXPECT_EQ(ownClicks, 1);

  // A disabled action does nothing; an auto-checking one of a group stays checked.
  control->OnClick = action->OnExecute;
  // The update runs before the execution, so an action that disables itself there is not executed
  // by the same click.
  action->OnUpdate = TNotifyEvent::FromCallable([&](TObject*) { action->SetEnabled(false); });
  click();
  EXPECT_EQ(executions, 1);
  // The updater has to go first, or the next click would disable the action again before executing
  // it.
  action->OnUpdate = {};
  action->SetEnabled(true);
  action->SetAutoCheck(true);
  action->SetGroupIndex(1);
  // The first click checks the action. The second would uncheck it if it stood alone, but a member
  // of a group stays checked; both execute, so the count goes from 1 to 3.
  click();
  click();
  EXPECT_EQ(executions, 3);
  EXPECT_TRUE(action->Checked());

  // An action that frees the control it was clicked on.
  action->SetOnExecute(TNotifyEvent::FromCallable([&](TObject*) { Free(control); }));
  // The control is freed while its own Click is still running, so nothing on the way back may use
  // it. The action must still clear its ActionComponent.
  click();
  EXPECT_EQ(action->ActionComponent(), nullptr);
  // The control pointer dangles now, so the form is asked by name whether the component is gone.
  EXPECT_EQ(form->FindComponent(u"Clickable"), nullptr);
}

TEST_F(ActionsTest, ActionAndMainMenuShortcutsReachOnlyTheirOwnForm) {
  TForm* main = MakeForm({10, 10, 310, 210});
  TForm* other = MakeForm({400, 10, 700, 210});
  int32_t updates = 0, saves = 0, renames = 0;
  CountedAction(main, updates, &saves)->SetShortCut(scCtrl | 'S');
  auto* menu = MakeOwned<TMainMenu>(main).release();
  auto* rename = MakeOwned<TMenuItem>(main).release();
  // VK_F1 + 1 is F2, virtual key 113, which is the number the log shows when the key reaches a
  // control.
  rename->SetShortCut(VK_F1 + 1);
  rename->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++renames; });
  auto* file = MakeOwned<TMenuItem>(main).release();
  menu->Items()->Add(file);
  // The item with the shortcut sits one level down, so the search for a shortcut has to descend
  // into submenus.
  file->Add(rename);
  main->SetMenu(menu);
  TCustomControl* mainEdit = Focusable(main, {10, 10, 100, 30}, "main");
  TCustomControl* otherEdit = Focusable(other, {10, 10, 100, 30}, "other");
  main->Show();
  other->Show();
  Pump();

  mainEdit->SetFocus();
  Pump();
  Type('S', {VK_CONTROL});
  Type(VK_F1 + 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(renames, 1);
  // A key taken as a shortcut doesn't reach the focused control's OnKeyDown, so nothing was
  // logged.
  EXPECT_TRUE(FLog.empty());

  otherEdit->SetFocus();
  Pump();
  Type('S', {VK_CONTROL});
  Type(VK_F1 + 1);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(renames, 1);
  // The focus is on the other form, so both keys pass to its control as plain keys: 83 is 'S' and
  // 113 is F2.
  EXPECT_EQ(FLog, (std::vector<std::string>{"other:key 83", "other:key 113"}));

  // A disabled item's key goes on to the control.
  FLog.clear();
  mainEdit->SetFocus();
  Pump();
  // The parent item is disabled and not the one with the shortcut, so a disabled item blocks the
  // shortcuts below it as well.
  file->SetEnabled(false);
  Type(VK_F1 + 1);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(FLog, (std::vector<std::string>{"main:key 113"}));
}

}  // namespace
