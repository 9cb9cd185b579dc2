#pragma once
// The undo and redo history. Every edit is a command that the manager runs and keeps, grouped into
// named actions, on an undo list; undo and redo move whole actions between the two lists. A command
// that arrives less than a second after the newest action may be merged into that action's last
// command, so that a drag or a run of keystrokes is one step; an action that is cancelled or ends
// up empty is rolled back and leaves no trace. The manager never looks inside a command and sets no
// limit on the number or size of actions. Main thread only.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"

class TWQBHistoryAction;

// One undoable edit. Derived commands set FName when they are made.
class TWQBHistoryCustomCommand : public TObject {
  ZRL_CLASS(TWQBHistoryCustomCommand, TObject)

 public:
  TWQBHistoryCustomCommand() = default;

  const UnicodeString& Name() const noexcept { return FName; }

  // The memory the command holds; by default the size of its object.
  virtual int32_t GetSize() const;
  // The first run; by default Redo.
  virtual void Execute() { Redo(); }
  // Absorbs ACommand, which follows this one, and answers True; the caller then frees ACommand.
  // By default nothing merges.
  virtual bool Merge(TWQBHistoryCustomCommand* ACommand);
  virtual void Redo() = 0;
  virtual void Undo() = 0;

 protected:
  UnicodeString FName;

 private:
  friend class TWQBHistoryAction;  // a merged command takes the name of the one it absorbed
};

// A command that swaps a snapshot of the edited object's state: each run stores the current state
// in a new stream and restores the one held, so the held state always is what the next run gives.
// Before the command is run, FData holds the state the edited object is to receive.
class TWQBHistoryCustomStreamBasedCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TWQBHistoryCustomStreamBasedCommand, TWQBHistoryCustomCommand)

 public:
  TWQBHistoryCustomStreamBasedCommand();

  // The object's size plus the snapshot's.
  int32_t GetSize() const override;
  void Redo() override { Undo(); }
  // The swap. When storing or restoring raises, FData stays as it was.
  void Undo() override;

 protected:
  // Applies the state in AStream to the edited object.
  virtual void RestoreState(TStream* AStream);
  // Writes the edited object's current state to AStream.
  virtual void StoreState(TStream* AStream);

  TOwned<TMemoryStream> FData;
};

// One undo step: the commands run while it was open, oldest first.
class TWQBHistoryAction : public TObject {
  ZRL_CLASS(TWQBHistoryAction, TObject)

 public:
  // Stamped with the tick count now.
  TWQBHistoryAction();

  TZRLObjectList<TWQBHistoryCustomCommand>* Commands() const noexcept { return FCommands.get(); }
  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(std::u16string_view AValue) { FName = AValue; }
  // The tick count of its creation or its latest merge.
  uint32_t Timestamp() const noexcept { return FTimestamp; }

  // The object's size plus every command's.
  int32_t GetSize() const;
  // Asks the last command to absorb ACommand; on success the last command takes ACommand's name and
  // ACommand is freed. False, with ACommand untouched, for an empty action or a refusal.
  bool Merge(TWQBHistoryCustomCommand* ACommand);
  // Every command's Redo, first to last.
  void Redo();
  // Every command's Undo, last to first.
  void Undo();

 private:
  friend class TWQBCustomHistoryManager;  // renews the stamp on a merge

  uint32_t FTimestamp;
  TOwned<TZRLObjectList<TWQBHistoryCustomCommand>> FCommands;
  UnicodeString FName;
};

// The class of the actions a manager makes (TWQBHistoryAction or a descendant).
using TWQBHistoryActionClass = TClass;

class TWQBCustomHistoryManager : public TObject {
  ZRL_CLASS(TWQBCustomHistoryManager, TObject)

 public:
  // Freeing the manager frees both lists with their actions, and an action still open.
  TWQBCustomHistoryManager();

  // Opens an action, taking AAction over. Only the outermost call opens one: at an inner level
  // AAction is freed at once.
  void BeginAction(TWQBHistoryAction* AAction);
  // Opens an action of AActionClass at the outermost level; an inner call only counts.
  void BeginAction(TWQBHistoryActionClass AActionClass);
  // Closes one level; the outermost closes the action: a cancelled or empty action is undone and
  // dropped without a notification, any other becomes the newest undo step and empties the redo
  // list. Nothing when no action is open.
  void EndAction(bool ACanceled);
  // Runs ACommand and keeps it, taking it over in every case: a command that is not kept (merged,
  // failed, or given while an undo or redo runs) is freed.
  void Run(TWQBHistoryCustomCommand* ACommand);
  // Move up to that many actions; the hooks are called also for a count of 0 or less.
  void Undo(int32_t AUndoCount);
  void Redo(int32_t ARedoCount);
  bool CanUndo() const noexcept { return FUndoActions->Count() > 0; }
  bool CanRedo() const noexcept { return FRedoActions->Count() > 0; }
  bool CanRun() const noexcept { return !FInProcess; }
  // Frees every undo and redo action; an open action stays.
  void Clear();
  // 0 is the oldest.
  TWQBHistoryAction* GetUndoAction(int32_t AIndex) const { return FUndoActions->GetItem(AIndex); }
  TWQBHistoryAction* GetRedoAction(int32_t AIndex) const { return FRedoActions->GetItem(AIndex); }

  TWQBHistoryAction* CurrentAction() const noexcept { return FCurrentAction.get(); }
  // The sizes of every undo and redo action summed.
  int64_t ContentSize() const;
  bool InProcess() const noexcept { return FInProcess; }
  int32_t RedoActionCount() const noexcept { return FRedoActions->Count(); }
  int32_t UndoActionCount() const noexcept { return FUndoActions->Count(); }

 protected:
  virtual void DoAfterRun() {}
  virtual void DoAfterUndoRedo() {}
  virtual void DoBeforeRun() {}
  virtual void DoBeforeUndoRedo() {}
  virtual void DoChanged() {}

 private:
  // Runs ACommand inside the open action.
  void RunInAction(TOwned<TWQBHistoryCustomCommand> ACommand);
  // Tries to merge ACommand into the newest undo action; True when it was absorbed.
  bool MergeIntoNewest(TOwned<TWQBHistoryCustomCommand>& ACommand);
  // Undo and Redo: moves up to ACount actions from the end of AFrom to the end of ATo.
  void MoveActions(int32_t ACount, TZRLObjectList<TWQBHistoryAction>* AFrom, TZRLObjectList<TWQBHistoryAction>* ATo,
                   void (TWQBHistoryAction::*AStep)());

  int32_t FActionCount = 0;
  TOwned<TWQBHistoryAction> FCurrentAction;
  bool FInProcess = false;
  TOwned<TZRLObjectList<TWQBHistoryAction>> FRedoActions;
  TOwned<TZRLObjectList<TWQBHistoryAction>> FUndoActions;
};

class IWQBHistoryListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IWQBHistoryListener, "{085895D0-36FB-49CE-AEA4-831B90A86D03}")
 public:
  virtual void OnHistoryChanged() = 0;
};

class IWQBHistoryRunListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IWQBHistoryRunListener, "{DF74E1D0-6E6A-4E0E-8B67-AF820D56EB54}")
 public:
  virtual void OnAfterRun() = 0;
  virtual void OnBeforeRun() = 0;
};

class IWQBHistoryUndoRedoListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IWQBHistoryUndoRedoListener, "{3AA9A213-6F0B-46B9-96A3-2605E650FF93}")
 public:
  virtual void OnAfterUndoRedo() = 0;
  virtual void OnBeforeUndoRedo() = 0;
};

// The manager that tells its listeners, in list order, each through the interface it supports.
class TWQBHistoryManager : public TWQBCustomHistoryManager {
  ZRL_CLASS(TWQBHistoryManager, TWQBCustomHistoryManager)

 public:
  TWQBHistoryManager();

  TZRLListenerList* Listeners() const noexcept { return FListeners.get(); }

 protected:
  void DoAfterRun() override;
  void DoAfterUndoRedo() override;
  void DoBeforeRun() override;
  void DoBeforeUndoRedo() override;
  void DoChanged() override;

 private:
  TOwned<TZRLListenerList> FListeners;
};
