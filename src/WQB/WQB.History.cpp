/*
 * Runs commands and keeps them for undo and redo. Run first tries to merge a command into the
 * newest finished action; failing that, RunInAction puts it into the open action, or into one
 * opened and closed just for it. EndAction adds the finished action to the undo list, and
 * MoveActions carries actions between that list and the redo list. A TOwned holds each command or
 * action until a list has taken it, so an error on the way frees it.
 */
#include "WQB/WQB.History.h"

#include <utility>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Clock.h"

ZRL_IMPLEMENT_CLASS(TWQBHistoryCustomCommand)
ZRL_IMPLEMENT_CLASS(TWQBHistoryCustomStreamBasedCommand)
ZRL_IMPLEMENT_CLASS(TWQBHistoryAction)
ZRL_IMPLEMENT_CLASS(TWQBCustomHistoryManager)
ZRL_IMPLEMENT_CLASS(TWQBHistoryManager)

namespace {
// A command arriving sooner than this after the newest action's stamp may merge into it.
constexpr uint32_t kMergeWindow = 1000;

// Runs ABody, then AFinally also when ABody raises; an error of AFinally then replaces ABody's.
template <class TBody, class TFinally>
void RunFinally(TBody&& ABody, TFinally&& AFinally) {
  try {
    ABody();
  } catch (...) {
    AFinally();
    throw;
  }
  // Outside the try, so an error raised here cannot make AFinally run a second time.
  AFinally();
}
}  // namespace

// ---- TWQBHistoryCustomCommand ----

int32_t TWQBHistoryCustomCommand::GetSize() const { return InstanceSize(); }

bool TWQBHistoryCustomCommand::Merge(TWQBHistoryCustomCommand* /*ACommand*/) { return false; }

// ---- TWQBHistoryCustomStreamBasedCommand ----

TWQBHistoryCustomStreamBasedCommand::TWQBHistoryCustomStreamBasedCommand() : FData(MakeOwned<TMemoryStream>()) {}

int32_t TWQBHistoryCustomStreamBasedCommand::GetSize() const {
  return static_cast<int32_t>(inherited::GetSize() + FData->Size());
}

// One swap serves both directions: with the object at A and FData holding B, a run leaves the
// object at B and FData holding A, and the next run turns that round.
void TWQBHistoryCustomStreamBasedCommand::Undo() {
  TOwned<TMemoryStream> current = MakeOwned<TMemoryStream>();
  StoreState(current.get());
  // After an earlier swap the stream stands where writing ended, so reading must start again from
  // 0.
  FData->SetPosition(0);
  RestoreState(FData.get());
  FData = std::move(current);
}

void TWQBHistoryCustomStreamBasedCommand::RestoreState(TStream* /*AStream*/) {}

void TWQBHistoryCustomStreamBasedCommand::StoreState(TStream* /*AStream*/) {}

// ---- TWQBHistoryAction ----

TWQBHistoryAction::TWQBHistoryAction()
    : FTimestamp(GetTickCount()), FCommands(MakeOwned<TZRLObjectList<TWQBHistoryCustomCommand>>(true)) {}

int32_t TWQBHistoryAction::GetSize() const {
  int64_t size = InstanceSize();
  for (const TWQBHistoryCustomCommand* command : *FCommands) size += command->GetSize();
  return static_cast<int32_t>(size);
}

bool TWQBHistoryAction::Merge(TWQBHistoryCustomCommand* ACommand) {
  if (FCommands->Count() == 0) return false;
  // Only the last command is asked, since later commands build on the result of any earlier one.
  TWQBHistoryCustomCommand* last = FCommands->Last();
  if (!last->Merge(ACommand)) return false;
  last->FName = ACommand->FName;
  Free(ACommand);
  return true;
}

void TWQBHistoryAction::Redo() {
  for (TWQBHistoryCustomCommand* command : *FCommands) command->Redo();
}

void TWQBHistoryAction::Undo() {
  // Each command expects the state its own run left, so A, B, C are undone as C, B, A.
  for (int32_t i = FCommands->Count() - 1; i >= 0; --i) FCommands->GetItem(i)->Undo();
}

// ---- TWQBCustomHistoryManager ----

TWQBCustomHistoryManager::TWQBCustomHistoryManager()
    : FRedoActions(MakeOwned<TZRLObjectList<TWQBHistoryAction>>(true)),
      FUndoActions(MakeOwned<TZRLObjectList<TWQBHistoryAction>>(true)) {}

void TWQBCustomHistoryManager::BeginAction(TWQBHistoryAction* AAction) {
  TOwned<TWQBHistoryAction> action(AAction);  // freed here unless it becomes the open one
  if (FActionCount == 0) FCurrentAction = std::move(action);
  ++FActionCount;
}

void TWQBCustomHistoryManager::BeginAction(TWQBHistoryActionClass AActionClass) {
  if (FActionCount == 0) FCurrentAction.reset(CreateObject<TWQBHistoryAction>(AActionClass));
  ++FActionCount;
}

void TWQBCustomHistoryManager::EndAction(bool ACanceled) {
  // An unmatched call must not drive the depth below 0, where no later BeginAction would open.
  if (FActionCount == 0) return;
  // With Begin, Begin, End, End the depth goes 1, 2, 1, 0: only the last call gets past this line,
  // so only its ACanceled counts.
  if (--FActionCount > 0) return;
  // Taken out first, so CurrentAction is already null while the action is undone or DoChanged
  // runs.
  TOwned<TWQBHistoryAction> action = std::move(FCurrentAction);
  if (ACanceled || action->Commands()->Count() == 0) {
    action->Undo();
    return;
  }
  // The redo actions continue from the state before this action, so they no longer apply.
  FRedoActions->Clear();
  FUndoActions->Add(action.get());
  action.release();
  DoChanged();
}

void TWQBCustomHistoryManager::Run(TWQBHistoryCustomCommand* ACommand) {
  TOwned<TWQBHistoryCustomCommand> command(ACommand);
  // A command issued in reaction to an undo or redo would otherwise go in as a new edit and empty
  // the redo list.
  if (FInProcess) return;
  if (FCurrentAction) {
    RunInAction(std::move(command));
    return;
  }
  if (MergeIntoNewest(command)) return;
  BeginAction(TWQBHistoryAction::StaticClass());
  // EndAction must run after an error too, or the depth would stay at 1 and later commands would
  // all land in this action. If the command failed before it was kept, the action is empty and
  // gets dropped.
  RunFinally([&] { RunInAction(std::move(command)); }, [&] { EndAction(false); });
}

void TWQBCustomHistoryManager::RunInAction(TOwned<TWQBHistoryCustomCommand> ACommand) {
  DoBeforeRun();
  RunFinally(
      [&] {
        if (FCurrentAction->Name().empty()) FCurrentAction->SetName(ACommand->Name());
        if (FCurrentAction->Merge(ACommand.get())) {
          ACommand.release();  // the action has freed it
          return;
        }
        // Executed before it is added, so a command that raises here is never kept.
        ACommand->Execute();
        FCurrentAction->Commands()->Add(ACommand.get());
        ACommand.release();
      },
      [&] { DoAfterRun(); });
}

bool TWQBCustomHistoryManager::MergeIntoNewest(TOwned<TWQBHistoryCustomCommand>& ACommand) {
  // After an undo the newest action is one the redo actions build on: changing it would make a
  // later redo restore states that lack the merged edit. A new action empties the redo list instead.
  if (FUndoActions->Count() == 0 || FRedoActions->Count() > 0) return false;
  TWQBHistoryAction* newest = FUndoActions->Last();
  const uint32_t now = GetTickCount();
  // Each merge renews the stamp: after an action stamped 0, mergeable commands at 900 and 1800
  // both go in, but one at 2800 does not. Across the wrap, a stamp of 0xFFFFFF00 and a now of
  // 0x00000100 give 512, still inside the window.
  if (now - newest->FTimestamp >= kMergeWindow) return false;  // unsigned: right across the wrap
  bool merged = false;
  DoBeforeRun();
  RunFinally([&] { merged = newest->Merge(ACommand.get()); }, [&] { DoAfterRun(); });
  if (!merged) return false;
  ACommand.release();  // the action has freed it
  newest->FTimestamp = now;
  return true;
}

void TWQBCustomHistoryManager::Undo(int32_t AUndoCount) {
  MoveActions(AUndoCount, FUndoActions.get(), FRedoActions.get(), &TWQBHistoryAction::Undo);
}

void TWQBCustomHistoryManager::Redo(int32_t ARedoCount) {
  MoveActions(ARedoCount, FRedoActions.get(), FUndoActions.get(), &TWQBHistoryAction::Redo);
}

void TWQBCustomHistoryManager::MoveActions(int32_t ACount, TZRLObjectList<TWQBHistoryAction>* AFrom,
                                           TZRLObjectList<TWQBHistoryAction>* ATo, void (TWQBHistoryAction::*AStep)()) {
  // Makes Run refuse commands until the outer cleanup clears it, which happens even when a hook
  // raises.
  FInProcess = true;
  RunFinally(
      [&] {
        DoBeforeUndoRedo();
        RunFinally(
            [&] {
              // Asking for 5 with 2 in the list moves 2. The last action undone is the first one
              // redone, since both lists are used from the end.
              for (; ACount > 0 && AFrom->Count() > 0; --ACount) {
                // An action that fails half-way matches neither list any more: it goes.
                TOwned<TWQBHistoryAction> action(AFrom->Extract(AFrom->Last()));
                (action.get()->*AStep)();
                ATo->Add(action.get());
                action.release();
              }
              DoChanged();
            },
            [&] { DoAfterUndoRedo(); });
      },
      [&] { FInProcess = false; });
}

void TWQBCustomHistoryManager::Clear() {
  FRedoActions->Clear();
  FUndoActions->Clear();
  DoChanged();
}

int64_t TWQBCustomHistoryManager::ContentSize() const {
  // 64 bits wide, since int32_t sizes can add up past 2147483647. An action still open is not
  // counted.
  int64_t size = 0;
  for (const TWQBHistoryAction* action : *FRedoActions) size += action->GetSize();
  for (const TWQBHistoryAction* action : *FUndoActions) size += action->GetSize();
  return size;
}

// ---- TWQBHistoryManager ----

TWQBHistoryManager::TWQBHistoryManager() : FListeners(MakeOwned<TZRLListenerList>()) {}

void TWQBHistoryManager::DoAfterRun() {
  FListeners->Enum<IWQBHistoryRunListener>([](IWQBHistoryRunListener* AListener) { AListener->OnAfterRun(); });
}

void TWQBHistoryManager::DoAfterUndoRedo() {
  FListeners->Enum<IWQBHistoryUndoRedoListener>(
      [](IWQBHistoryUndoRedoListener* AListener) { AListener->OnAfterUndoRedo(); });
}

void TWQBHistoryManager::DoBeforeRun() {
  FListeners->Enum<IWQBHistoryRunListener>([](IWQBHistoryRunListener* AListener) { AListener->OnBeforeRun(); });
}

void TWQBHistoryManager::DoBeforeUndoRedo() {
  FListeners->Enum<IWQBHistoryUndoRedoListener>(
      [](IWQBHistoryUndoRedoListener* AListener) { AListener->OnBeforeUndoRedo(); });
}

void TWQBHistoryManager::DoChanged() {
  FListeners->Enum<IWQBHistoryListener>([](IWQBHistoryListener* AListener) { AListener->OnHistoryChanged(); });
}
