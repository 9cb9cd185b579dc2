/*
 * Tests the undo history by comparing logs: commands and a listener write what happens to them
 * into one TLog, so a single comparison checks the calls, their order and the moment a command is
 * freed. A command given to Run merges into an earlier one, joins the open action or gets an
 * action of its own; Undo and Redo then move whole actions between two lists. Time comes from a
 * manual clock that moves only when a test advances it. The last tests cover commands that swap
 * snapshots of a TDocument with a stream they hold.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Support/ExpectRaises.h"
#include "WQB/WQB.History.h"
#include "ZRL/Base/ZRL.Classes.h"

namespace {
using TLog = std::vector<std::string>;

// A command that writes what happens to it into the log. Commands of the same group (other than
// 0) merge.
class TLogCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TLogCommand, TWQBHistoryCustomCommand)

 public:
  TLogCommand(TLog& ALog, std::string AText, int AGroup) : FLog(ALog), FText(std::move(AText)), FGroup(AGroup) {
    FName = UnicodeString(FText.begin(), FText.end());
  }
  // FLog is held by reference, so the log has to outlive the command and with it the manager that
  // keeps it.
  ~TLogCommand() override { FLog.push_back("free " + FText); }

  void Execute() override {
    FLog.push_back("exec " + FText);
    if (FailExecute) throw Exception(u"execute failed");
  }
  // Called on the command already kept, with the new one as the argument. The throw comes before
  // any logging, so a failed merge shows only its hooks.
  bool Merge(TWQBHistoryCustomCommand* ACommand) override {
    if (FailMerge) throw Exception(u"merge failed");
    const TLogCommand* other = As<TLogCommand>(ACommand);
    if (FGroup == 0 || other->FGroup != FGroup) return false;
    FLog.push_back("merge " + other->FText + " into " + FText);
    return true;
  }
  void Redo() override {
    FLog.push_back("redo " + FText);
    if (FailRedo) throw Exception(u"redo failed");
  }
  void Undo() override {
    FLog.push_back("undo " + FText);
    // Runs while the manager is in the middle of Undo, which lets a test call back into it from
    // there.
    if (OnUndo) OnUndo();
    if (FailUndo) throw Exception(u"undo failed");
  }

  bool FailExecute = false;
  bool FailMerge = false;
  bool FailRedo = false;
  bool FailUndo = false;
  std::function<void()> OnUndo;

 private:
  TLog& FLog;
  std::string FText;
  int FGroup;
};
ZRL_IMPLEMENT_CLASS(TLogCommand)

class TLogAction : public TWQBHistoryAction {
  ZRL_CLASS(TLogAction, TWQBHistoryAction)

 public:
  ~TLogAction() override {
    if (Log) Log->push_back("free action");
  }
  // Static, so that an action the manager builds from TLogAction::StaticClass() reaches the log
  // without a constructor argument. A test that sets it to a local log must clear it again before
  // that log goes.
  static inline TLog* Log = nullptr;
};
ZRL_IMPLEMENT_CLASS(TLogAction)

class TRecorder : public TZRLInterfacedObject,
                  public virtual IWQBHistoryListener,
                  public virtual IWQBHistoryRunListener,
                  public virtual IWQBHistoryUndoRedoListener {
  ZRL_CLASS(TRecorder, TZRLInterfacedObject)

 public:
  explicit TRecorder(TLog& ALog) : FLog(ALog) {}
  void OnHistoryChanged() override { FLog.push_back("changed"); }
  void OnAfterRun() override { FLog.push_back("after run"); }
  void OnBeforeRun() override { FLog.push_back("before run"); }
  void OnAfterUndoRedo() override { FLog.push_back("after undo/redo"); }
  void OnBeforeUndoRedo() override { FLog.push_back("before undo/redo"); }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TRecorder, IWQBHistoryListener, IWQBHistoryRunListener, IWQBHistoryUndoRedoListener)

class HistoryManager : public testing::Test {
 protected:
  void SetUp() override {
    SetTickClock(&FClock);
    // Registered through one interface only, yet the logs show the run and undo/redo hooks too:
    // the manager finds the other interfaces on the same listener.
    FHistory->Listeners()->Add(MakeCounted<TRecorder, IWQBHistoryListener>(FLog));
  }
  void TearDown() override {
    // Freed here, while FLog can still take the lines that dying commands write; the clock is then
    // taken out before FClock goes.
    FHistory.Free();
    SetTickClock(nullptr);
  }

  // The raw pointer is meant for Run, which owns the command from then on. The default group 0
  // keeps commands apart, as the clock stands still between calls and they would otherwise fall
  // within the merge time.
  TLogCommand* Command(std::string AText, int AGroup = 0) {
    return Construct<TLogCommand>(FLog, std::move(AText), AGroup);
  }
  // The log since the last call.
  TLog TakeLog() { return std::exchange(FLog, {}); }

  TManualClock FClock{10000};
  TLog FLog;
  TOwned<TWQBHistoryManager> FHistory = MakeOwned<TWQBHistoryManager>();
};

const TLog kRunInOwnAction = {"before run", "exec a", "after run", "changed"};
}  // namespace

// A mergeable command that comes within a second of the newest action's stamp merges into it; the
// stamp moves to the merge, and the difference stays right across the wrap of the tick count.
TEST_F(HistoryManager, MergesWithinASecondOfTheNewestActionsStamp) {
  struct TCase {
    const char* Name;
    uint32_t StartOffset;  // how far to move the clock before the first command
    std::vector<uint32_t> Gaps;
    int32_t Actions;
  };
  // The limit is strict: 999 merges, 1000 does not. The wrap cases put the clock 300 ticks below
  // the highest value, so a gap of 500 ends at tick 199, where unsigned subtraction still gives
  // 500.
  const TCase cases[] = {
      {"500 then 800", 0, {500, 800}, 1},  // the second merge counts from the first merge
      {"1500", 0, {1500}, 2},
      {"999", 0, {999}, 1},
      {"1000", 0, {1000}, 2},
      {"500 across the wrap", 0xFFFFFFFFu - 10000 - 300, {500}, 1},
      {"1500 across the wrap", 0xFFFFFFFFu - 10000 - 300, {1500}, 2},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    TManualClock clock(10000);
    SetTickClock(&clock);
    clock.Advance(testCase.StartOffset);
    TOwned<TWQBHistoryManager> history = MakeOwned<TWQBHistoryManager>();
    history->Run(Command("a", 1));
    int index = 0;
    for (uint32_t gap : testCase.Gaps) {
      clock.Advance(gap);
      history->Run(Command("next" + std::to_string(++index), 1));
    }
    EXPECT_EQ(history->UndoActionCount(), testCase.Actions);
    if (testCase.Actions == 1) {
      // The merged command takes the newest name; the action is stamped with the last merge.
      EXPECT_EQ(history->GetUndoAction(0)->Commands()->Count(), 1);
      EXPECT_EQ(history->GetUndoAction(0)->Commands()->Last()->Name(), u"next" + IntToStr(index));
      EXPECT_EQ(history->GetUndoAction(0)->Timestamp(), GetTickCount());
    }
    history.Free();
    // The local clock is about to go, so the fixture's must be back in place; the history that
    // used the local one is freed before that.
    SetTickClock(&FClock);
  }
}

TEST_F(HistoryManager, HooksOnEachPathOfRun) {
  FHistory->Run(Command("a", 1));
  EXPECT_EQ(TakeLog(), kRunInOwnAction);  // no merge attempted: nothing to merge into

  FClock.Advance(500);
  FHistory->Run(Command("b", 1));
  EXPECT_EQ(TakeLog(), (TLog{"before run", "merge b into a", "free b", "after run"}));  // no change told

  // c comes 500 ticks after b's merge, so a merge is tried and refused because the groups differ.
  // The attempt has a pair of run hooks to itself, and the execution in a new action gets a second
  // pair.
  FClock.Advance(500);
  FHistory->Run(Command("c", 2));
  EXPECT_EQ(TakeLog(), (TLog{"before run", "after run", "before run", "exec c", "after run", "changed"}));

  FClock.Advance(1000);
  FHistory->Run(Command("d", 2));
  EXPECT_EQ(TakeLog(), (TLog{"before run", "exec d", "after run", "changed"}));  // too old to try
  // The three are a, c and d, since b went into a. Index 0 is the oldest.
  EXPECT_EQ(FHistory->UndoActionCount(), 3);
  EXPECT_EQ(FHistory->GetUndoAction(0)->Name(), u"a");  // an action is named by its first command
}

// A command is owned by Run in every case: a failed Execute, a failed merge, an undo in progress.
TEST_F(HistoryManager, RunFreesTheCommandsItDoesNotKeep) {
  TLogCommand* failing = Command("a");
  failing->FailExecute = true;
  ExpectRaises<Exception>([&] { FHistory->Run(failing); }, u"execute failed");
  // The action of its own was empty, so it was dropped without a change.
  EXPECT_EQ(TakeLog(), (TLog{"before run", "exec a", "after run", "free a"}));
  EXPECT_EQ(FHistory->UndoActionCount(), 0);

  TLogCommand* first = Command("b", 1);
  FHistory->Run(first);
  TakeLog();
  // Set on the kept command, since Merge is called on that one; the pointer stays good because the
  // undo list holds b.
  first->FailMerge = true;
  ExpectRaises<Exception>([&] { FHistory->Run(Command("c", 1)); }, u"merge failed");
  EXPECT_EQ(TakeLog(), (TLog{"before run", "after run", "free c"}));
  EXPECT_EQ(FHistory->UndoActionCount(), 1);

  // The same for a merge into the open action.
  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  TLogCommand* inner = Command("d", 1);
  // The open action is still empty, and d is not offered to b in the undo list: b's FailMerge is
  // still set and would throw here.
  FHistory->Run(inner);
  inner->FailMerge = true;
  TakeLog();
  ExpectRaises<Exception>([&] { FHistory->Run(Command("e", 1)); }, u"merge failed");
  EXPECT_EQ(TakeLog(), (TLog{"before run", "after run", "free e"}));
  EXPECT_EQ(FHistory->CurrentAction()->Commands()->Count(), 1);
  FHistory->EndAction(false);
}

TEST_F(HistoryManager, RunDuringAnUndoFreesTheCommandUnrun) {
  TLogCommand* command = Command("a");
  command->OnUndo = [&] {
    EXPECT_TRUE(FHistory->InProcess());
    EXPECT_FALSE(FHistory->CanRun());
    // b is freed without a run hook or an exec, and the undo goes on to move a's action to the
    // redo list.
    FHistory->Run(Command("b"));
  };
  FHistory->Run(command);
  TakeLog();
  FHistory->Undo(1);
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "undo a", "free b", "changed", "after undo/redo"}));
  EXPECT_FALSE(FHistory->InProcess());
  EXPECT_EQ(FHistory->RedoActionCount(), 1);
}

TEST_F(HistoryManager, CancelledAndEmptyActionsAreRolledBackSilently) {
  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  FHistory->Run(Command("a"));
  FHistory->Run(Command("b"));
  // Cancelling undoes the commands in reverse, b before a, but sends no undo/redo hook and no
  // change. Inside the open action each command got one pair of run hooks, unlike a refused merge
  // into a closed action.
  FHistory->EndAction(true);
  EXPECT_EQ(TakeLog(), (TLog{"before run", "exec a", "after run", "before run", "exec b", "after run", "undo b",
                             "undo a", "free a", "free b"}));
  EXPECT_EQ(FHistory->CurrentAction(), nullptr);

  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  FHistory->EndAction(false);
  EXPECT_EQ(TakeLog(), TLog{});
  EXPECT_EQ(FHistory->UndoActionCount(), 0);
}

TEST_F(HistoryManager, NestedActionsOnlyCount) {
  TLog actions;
  TLogAction::Log = &actions;
  FHistory->BeginAction(Construct<TLogAction>());
  FHistory->BeginAction(Construct<TLogAction>());  // an inner one goes at once
  EXPECT_EQ(actions, TLog{"free action"});
  FHistory->Run(Command("a"));
  // Closes only the inner level; nothing enters the undo list until the outer one ends.
  FHistory->EndAction(false);
  ASSERT_NE(FHistory->CurrentAction(), nullptr);
  EXPECT_EQ(FHistory->UndoActionCount(), 0);
  FHistory->EndAction(false);
  EXPECT_EQ(FHistory->CurrentAction(), nullptr);
  ASSERT_EQ(FHistory->UndoActionCount(), 1);
  EXPECT_TRUE(Is<TLogAction>(FHistory->GetUndoAction(0)));
  EXPECT_EQ(TakeLog(), kRunInOwnAction);

  // One EndAction too many changes nothing: the next pair still opens and closes an action.
  FHistory->EndAction(false);
  FHistory->BeginAction(TLogAction::StaticClass());
  EXPECT_NE(FHistory->CurrentAction(), nullptr);
  FHistory->Run(Command("b"));
  FHistory->EndAction(false);
  EXPECT_EQ(FHistory->UndoActionCount(), 2);
  FHistory.Free();
  // One line for the inner action freed at once, two for the kept actions that go with the
  // manager.
  EXPECT_EQ(actions, (TLog{"free action", "free action", "free action"}));
  TLogAction::Log = nullptr;
}

TEST_F(HistoryManager, UndoAndRedoMoveWholeActionsAndAlwaysNotify) {
  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  FHistory->Run(Command("a1"));
  FHistory->Run(Command("a2"));
  FHistory->EndAction(false);
  FHistory->Run(Command("b"));
  TakeLog();

  // Asking for more than there is stops at the end of the list. Undo walks back through the
  // actions and through the commands in each; Redo goes forward, so a1 runs before a2.
  FHistory->Undo(5);
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "undo b", "undo a2", "undo a1", "changed", "after undo/redo"}));
  EXPECT_EQ(FHistory->UndoActionCount(), 0);
  EXPECT_EQ(FHistory->RedoActionCount(), 2);

  FHistory->Undo(0);
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "changed", "after undo/redo"}));

  FHistory->Redo(1);
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "redo a1", "redo a2", "changed", "after undo/redo"}));
  EXPECT_EQ(FHistory->UndoActionCount(), 1);
  EXPECT_EQ(FHistory->RedoActionCount(), 1);
}

// After an undo, a command that would merge into the newest undo action opens an action of its own
// instead, and closing it empties the redo list: a merge there would change the state the redo
// actions start from.
TEST_F(HistoryManager, RunAfterAnUndoNeverMergesAndEmptiesTheRedoList) {
  FHistory->Run(Command("a", 1));
  FClock.Advance(100);
  FHistory->Run(Command("b", 2));
  FClock.Advance(100);
  FHistory->Undo(1);
  TakeLog();

  FClock.Advance(100);  // within a second of a's stamp
  FHistory->Run(Command("c", 1));
  // One pair of hooks shows that no merge was tried first. b is freed when the new action closes,
  // before the single change notice.
  EXPECT_EQ(TakeLog(), (TLog{"before run", "exec c", "after run", "free b", "changed"}));
  EXPECT_EQ(FHistory->RedoActionCount(), 0);
  ASSERT_EQ(FHistory->UndoActionCount(), 2);
  EXPECT_EQ(FHistory->GetUndoAction(0)->Commands()->Count(), 1);
}

// An action whose undo or redo fails is freed; the hooks still run and the exception goes on.
TEST_F(HistoryManager, AFailingUndoOrRedoDropsTheAction) {
  TLogCommand* command = Command("a");
  FHistory->Run(command);
  FHistory->Run(Command("b"));
  FHistory->Run(Command("c"));
  TakeLog();
  command->FailRedo = true;

  FHistory->Undo(3);
  TakeLog();
  // Redo starts with the action undone last, a, and its failure stops the call: b and c stay on
  // the redo list, a is in neither list, and no change is told. The pointer in command must not be
  // used from here on.
  ExpectRaises<Exception>([&] { FHistory->Redo(2); }, u"redo failed");
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "redo a", "free a", "after undo/redo"}));
  EXPECT_FALSE(FHistory->InProcess());
  EXPECT_EQ(FHistory->RedoActionCount(), 2);
  EXPECT_EQ(FHistory->UndoActionCount(), 0);

  FHistory->Redo(2);
  TLogCommand* failing = Command("d");
  failing->FailUndo = true;
  FHistory->Run(failing);
  TakeLog();
  // Only d is lost. b and c, redone above, stay on the undo list, and d does not reach the redo
  // list.
  ExpectRaises<Exception>([&] { FHistory->Undo(1); }, u"undo failed");
  EXPECT_EQ(TakeLog(), (TLog{"before undo/redo", "undo d", "free d", "after undo/redo"}));
  EXPECT_EQ(FHistory->UndoActionCount(), 2);
  EXPECT_EQ(FHistory->RedoActionCount(), 0);
}

TEST_F(HistoryManager, FreeingTheManagerFreesAnOpenAction) {
  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  FHistory->Run(Command("a"));
  FHistory.Free();
  EXPECT_EQ(TakeLog(), (TLog{"before run", "exec a", "after run", "free a"}));
}

TEST_F(HistoryManager, ClearFreesTheListsButNotTheOpenAction) {
  FHistory->Run(Command("a"));
  FHistory->Run(Command("b"));
  FHistory->Undo(1);
  FHistory->BeginAction(TWQBHistoryAction::StaticClass());
  FHistory->Run(Command("c"));
  TakeLog();
  // The redo list goes before the undo list, hence b before a. The open action is left alone, and
  // c enters the emptied undo list at EndAction.
  FHistory->Clear();
  EXPECT_EQ(TakeLog(), (TLog{"free b", "free a", "changed"}));
  EXPECT_FALSE(FHistory->CanUndo());
  EXPECT_FALSE(FHistory->CanRedo());
  FHistory->EndAction(false);
  EXPECT_EQ(FHistory->UndoActionCount(), 1);
}

// Sizes default to the objects' own; the manager sums every action it keeps.
TEST_F(HistoryManager, ContentSizeSumsTheActions) {
  TLogCommand* a = Command("a");
  EXPECT_EQ(a->GetSize(), static_cast<int32_t>(sizeof(TLogCommand)));
  FHistory->Run(a);
  FHistory->Run(Command("b"));
  FHistory->Undo(1);
  // An action counts itself plus its commands, here by their fixed object size. The undone action
  // counts too, so the sum covers both lists.
  const int64_t action = sizeof(TWQBHistoryAction) + sizeof(TLogCommand);
  EXPECT_EQ(FHistory->GetUndoAction(0)->GetSize(), action);
  EXPECT_EQ(FHistory->ContentSize(), 2 * action);
}

namespace {
// The edited object of the stream-based tests: one text.
struct TDocument {
  UnicodeString Text;
  // Each flag makes its callback throw before it touches the document or the stream.
  bool FailStore = false;
  bool FailRestore = false;
};

// Sets the document's text by swapping snapshots of it.
class TSetTextCommand : public TWQBHistoryCustomStreamBasedCommand {
  ZRL_CLASS(TSetTextCommand, TWQBHistoryCustomStreamBasedCommand)

 public:
  // The stream starts out with the text to set. A swap stores the document's text, restores the
  // held one and keeps what was stored, so Execute, Undo and Redo can all be the same step.
  TSetTextCommand(TDocument& ADocument, const UnicodeString& AText) : FDocument(ADocument) {
    Write(FData.get(), AText);
  }
  // The snapshot held, as text.
  UnicodeString Held() const {
    UnicodeString text(static_cast<size_t>(FData->Size()) / sizeof(Char), u'\0');
    // Reading moves the position of the command's own stream and leaves it at the end, so a swap
    // after Held() has to rewind it.
    FData->SetPosition(0);
    FData->ReadBuffer(text.data(), FData->Size());
    return text;
  }

 protected:
  void RestoreState(TStream* AStream) override {
    if (FDocument.FailRestore) throw Exception(u"restore failed");
    // Size() bytes are read from where the stream stands, so it has to be handed over at its
    // start. The document changes only after the read has succeeded.
    UnicodeString text(static_cast<size_t>(AStream->Size()) / sizeof(Char), u'\0');
    AStream->ReadBuffer(text.data(), AStream->Size());
    FDocument.Text = text;
  }
  void StoreState(TStream* AStream) override {
    if (FDocument.FailStore) throw Exception(u"store failed");
    Write(AStream, FDocument.Text);
  }

 private:
  static void Write(TStream* AStream, const UnicodeString& AText) {
    // Bare code units with no length in front; the readers derive it from the stream's size.
    AStream->WriteBuffer(AText.data(), static_cast<int64_t>(AText.size() * sizeof(Char)));
  }
  TDocument& FDocument;
};
ZRL_IMPLEMENT_CLASS(TSetTextCommand)
}  // namespace

TEST(HistoryStreamCommand, EverySwapGivesTheSameSnapshots) {
  TDocument document{u"old"};
  TOwned<TWQBHistoryManager> history = MakeOwned<TWQBHistoryManager>();
  TSetTextCommand* command = Construct<TSetTextCommand>(document, u"new");
  // The held snapshot counts as well, three characters for the text to set.
  EXPECT_EQ(command->GetSize(), static_cast<int32_t>(sizeof(TSetTextCommand) + 3 * sizeof(Char)));
  history->Run(command);
  EXPECT_EQ(document.Text, u"new");
  EXPECT_EQ(command->Held(), u"old");
  for (int round = 0; round < 2; ++round) {
    history->Undo(1);
    EXPECT_EQ(document.Text, u"old");
    EXPECT_EQ(command->Held(), u"new");
    if (round == 0) {
      history->Redo(1);
      EXPECT_EQ(document.Text, u"new");
      EXPECT_EQ(command->Held(), u"old");
    }
  }
}

TEST(HistoryStreamCommand, AFailedSwapKeepsTheSnapshotHeld) {
  TDocument document{u"old"};
  TOwned<TSetTextCommand> command = MakeOwned<TSetTextCommand>(document, u"new");
  document.FailStore = true;
  ExpectRaises<Exception>([&] { command->Execute(); }, u"store failed");
  EXPECT_EQ(command->Held(), u"new");
  document.FailStore = false;
  document.FailRestore = true;
  // The fresh snapshot may replace the held one only after restoring succeeds. Replaced earlier,
  // it would leave the old text in the command, and the retry below could not set the new one.
  ExpectRaises<Exception>([&] { command->Execute(); }, u"restore failed");
  EXPECT_EQ(command->Held(), u"new");
  EXPECT_EQ(document.Text, u"old");
  document.FailRestore = false;
  command->Execute();
  EXPECT_EQ(document.Text, u"new");
}
