#pragma once
// Background tasks on the work pool: a task is queued with a completion method and a call mode,
// started while fewer than a limit of tasks run, and can be cancelled and waited for through its
// handle. The limit starts at four tasks per processor; a once-a-second CPU-load monitor raises or
// lowers it one step at a time.

#include <atomic>
#include <cstdint>
#include <functional>

#include "Platform/System/Delegates.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/SystemTimes.h"
#include "Platform/System/Waits.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Threading.h"

class TZRLTaskDispatcher;

// A task's finish event: counted, so that a waiter keeps it after the task is gone.
class IZRLTaskEvent : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLTaskEvent, "{6B0E4C2D-93A1-4F57-8D2E-1C5A7B9F3E60}")

 public:
  virtual bool Signal() = 0;
  // On the main thread serves other threads' sends meanwhile.
  virtual TWaitResult WaitFor(uint32_t ATimeOut) = 0;
};

class TZRLTaskEvent : public TInterfacedObject, public virtual IZRLTaskEvent {
  ZRL_CLASS(TZRLTaskEvent, TInterfacedObject)

 public:
  TZRLTaskEvent();
  ~TZRLTaskEvent() override;
  bool Signal() override;
  TWaitResult WaitFor(uint32_t ATimeOut) override;

 private:
  THandle FHandle;
};

class TZRLTask : public TZRLUnknownObject {
  ZRL_CLASS(TZRLTask, TZRLUnknownObject)

 public:
  bool Canceled() const noexcept { return FCanceled.load(std::memory_order_acquire) != 0; }
  UnicodeString Caption() const { return GetCaption(); }
  // Given when the task is queued, never given again in the run; 0 before.
  uintptr_t Handle() const noexcept { return FHandle; }

 protected:
  // Calls the completion method in its mode.
  virtual void Complete();
  virtual void Execute() = 0;
  virtual UnicodeString GetCaption() const { return {}; }
  // A task that answers False runs on the pool's low-priority lane.
  virtual bool IsNormalPriority() const { return true; }

 private:
  friend class TZRLTaskDispatcher;
  friend class TZRLTaskComparer;

  std::atomic<int32_t> FCanceled{0};
  IRef<IZRLTaskEvent> FEvent;
  TZRLTaskDispatcher* FOwner = nullptr;
  std::atomic<uint32_t> FThreadID{0};
  uintptr_t FHandle = 0;
  TThreadMethod FOnComplete;
  TZRLThreadMethodCallMode FOnCompleteMode = tmcmAsync;
};

// Tells whether the task has been cancelled.
using TZRLTaskCanceledFunc = TMethod<bool()>;
using TZRLTaskProc = std::function<void(const TZRLTaskCanceledFunc& ACanceled)>;

// Runs a procedure (given the task's Canceled) and then a method, each when set.
class TZRLSimpleTask : public TZRLTask {
  ZRL_CLASS(TZRLSimpleTask, TZRLTask)

 public:
  TZRLSimpleTask(TZRLTaskProc AProc, const TThreadMethod& AProc2) : FProc(std::move(AProc)), FProc2(AProc2) {}

 protected:
  void Execute() override;

 private:
  TZRLTaskProc FProc;
  TThreadMethod FProc2;
};

// Normal-priority tasks before the others.
class TZRLTaskComparer {
 public:
  static int32_t Compare(const TZRLTask* ALeft, const TZRLTask* ARight);
};

class TZRLTaskDispatcher : public TObject {
  ZRL_CLASS(TZRLTaskDispatcher, TObject)

 public:
  TZRLTaskDispatcher();
  ~TZRLTaskDispatcher() override;
  // Main thread only. Stops the monitor and new starts, cancels every running task and waits for
  // them all; queued tasks are freed without their completion.
  void BeforeDestruction() override;

  // Queue a task; the dispatcher owns it from here on. All answer the task's handle.
  uintptr_t Run(TZRLTaskProc AProc);
  uintptr_t Run(TZRLTaskProc AProc, const TThreadMethod& ACompleteEvent, TZRLThreadMethodCallMode ACompleteEventCallMode);
  uintptr_t Run(const TThreadMethod& AProc, const TThreadMethod& ACompleteEvent,
                TZRLThreadMethodCallMode ACompleteEventCallMode);
  uintptr_t Run(TZRLTask* ATask);
  uintptr_t Run(TZRLTask* ATask, const TThreadMethod& ACompleteEvent, TZRLThreadMethodCallMode ACompleteEventCallMode);
  // Execute, then Complete (also when Execute raised, whose error then propagates), then frees the
  // task; answers 0.
  uintptr_t RunInCurrentThread(TZRLTask* ATask);

  // A queued task is taken out, completed and freed: wrSignaled. A running one is marked and waited
  // for. wrAbandoned for 0 and for a task that has finished.
  TWaitResult Cancel(uintptr_t ATaskHandle, uint32_t AWaitTimeOut);
  // True unless the wait failed.
  bool Cancel(uintptr_t ATaskHandle, bool AWaitFor);
  // A queued task is started at once, beyond the limit. wrAbandoned for a task that has finished.
  TWaitResult WaitFor(uintptr_t ATaskHandle, uint32_t AWaitTimeOut);
  // True when the task finished (or had finished already).
  bool WaitFor(uintptr_t ATaskHandle);
  // For code inside a task: whether the task running on the calling thread was cancelled.
  bool IsCurrentTaskCanceled();

  int32_t MaxActiveTasks() const noexcept { return FMaxActiveTasks; }
  // Values below 1 become 1; sets the limit in force too.
  void SetMaxActiveTasks(int32_t AValue);
  // The limit in force, between MaxActiveTasks and 8 per processor.
  int32_t ActualMaxActiveTasks();
  int32_t ActiveTaskCount();
  int32_t QueuedTaskCount();
  bool UseCpuUsageMonitor() const noexcept { return FCpuUsageMonitor->Enabled(); }
  // Main thread only, else EInvalidArgument.
  void SetUseCpuUsageMonitor(bool AValue);

 protected:
  // One tick of the monitor: a CPU-load sample, and after ten of them perhaps a new limit.
  void CpuUsageMonitorTimer(TObject* Sender);

 private:
  static constexpr int32_t kCpuUsageLogSize = 10;

  static uint32_t PoolProc(void* AContext);
  // Under FLock: one queued task when there is room.
  void StartNextTask();
  void StartTask(TZRLTask* ATask);
  // Under FLock; nullptr when none.
  TZRLTask* FindQueued(uintptr_t ATaskHandle) const;
  TZRLTask* FindActive(uintptr_t ATaskHandle) const;

  TOwned<TZRLCriticalSection> FLock;
  TOwned<TZRLObjectList<TZRLTask>> FTasks;
  TOwned<TZRLList<TZRLTask*>> FActiveTasks;
  int32_t FMaxActiveTasks = 0;
  int32_t FActualMaxActiveTasks = 0;
  uintptr_t FLastHandle = 0;
  TOwned<TZRLTimer> FCpuUsageMonitor;
  int32_t FCpuUsageLog[kCpuUsageLogSize] = {};
  int32_t FCpuUsageMonitorCounter = 0;
  TSystemTimes FPrevSystemTimes;
};

// The process's dispatcher, made on first use (on the main thread: it makes a timer).
TZRLTaskDispatcher* zrTaskDispatcher();
// The unit's end: frees the dispatcher when one was made.
void FinalizeTaskDispatcher();
