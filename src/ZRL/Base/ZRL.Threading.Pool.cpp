/*
 * Queues tasks, runs a limited number of them on the work pool and lets callers cancel or await
 * them by handle. Run puts a task into FTasks; StartTask moves it to FActiveTasks and gives it to
 * the pool, where PoolProc executes and completes it, takes it off the list, starts the next one,
 * frees it and signals its event. FLock guards both lists and the limit in force, and is taken
 * again by nested calls on the same thread. Waits and cancelled tasks' completions happen outside
 * the lock, because a finishing task needs it to leave the list.
 */
#include "ZRL/Base/ZRL.Threading.Pool.h"

#include <algorithm>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"
#include "Platform/System/WorkPool.h"

ZRL_IMPLEMENT_CLASS(TZRLTaskEvent, IZRLTaskEvent)
ZRL_IMPLEMENT_CLASS(TZRLTask)
ZRL_IMPLEMENT_CLASS(TZRLSimpleTask)
ZRL_IMPLEMENT_CLASS(TZRLTaskDispatcher)

// TZRLTaskEvent

TZRLTaskEvent::TZRLTaskEvent() : FHandle(CreateEvent(true, false)) {}

TZRLTaskEvent::~TZRLTaskEvent() { CloseHandle(FHandle); }

// Nothing here resets the event afterwards: one task has one event, and it is signaled once, at
// the task's end.
bool TZRLTaskEvent::Signal() {
  SetEvent(FHandle);
  return true;
}

TWaitResult TZRLTaskEvent::WaitFor(uint32_t ATimeOut) { return zrWaitForHandle(FHandle, ATimeOut); }

// TZRLTask

void TZRLTask::Complete() { zrCallThreadMethod(FOnCompleteMode, FOnComplete); }

void TZRLSimpleTask::Execute() {
  // The callable holds this task's address, so the procedure must not keep it beyond its own run.
  if (FProc) FProc(TZRLTaskCanceledFunc::FromCallable([this] { return Canceled(); }));
  if (FProc2.Assigned()) FProc2();
}

int32_t TZRLTaskComparer::Compare(const TZRLTask* ALeft, const TZRLTask* ARight) {
  // Positive when the left task belongs behind the right one: low against normal gives 1 - 0 = 1,
  // normal against low gives -1, and equal priorities give 0.
  return int32_t{ARight->IsNormalPriority()} - int32_t{ALeft->IsNormalPriority()};
}

// TZRLTaskDispatcher

namespace {
// Frees a task at the end of the scope, also when its completion raises.
struct TTaskGuard {
  TZRLTask* Task;
  ~TTaskGuard() { TOwned<TZRLTask> owned(Task); }
};
}  // namespace

TZRLTaskDispatcher::TZRLTaskDispatcher()
    : FLock(MakeOwned<TZRLCriticalSection>(this, u"TaskLock")),
      FTasks(MakeOwned<TZRLObjectList<TZRLTask>>(true)),
      FActiveTasks(MakeOwned<TZRLList<TZRLTask*>>()) {
  FCpuUsageMonitor = TZRLTimer::CreateEx(MethodOf<&TZRLTaskDispatcher::CpuUsageMonitorTimer>(this), 1000, true, false);
  // The baseline for the first tick, which measures the load since this moment.
  GetSystemTimes(FPrevSystemTimes);
  // Last, because it takes the lock and looks into the lists. With 8 processors the limit starts
  // at 32.
  SetMaxActiveTasks(static_cast<int32_t>(4 * ProcessorCount()));
}

TZRLTaskDispatcher::~TZRLTaskDispatcher() = default;

void TZRLTaskDispatcher::BeforeDestruction() {
  // The tasks must still be waited for when the monitor's disable raises.
  TReleaseErrors errors;
  // Off before the limits drop to 0: a later tick that found queued tasks could compute a limit
  // above 0 and start one of them.
  errors.Run([this] { FCpuUsageMonitor->SetEnabled(false); });
  {
    TZRLCriticalSectionGuard guard(*FLock);
    FMaxActiveTasks = 0;
    FActualMaxActiveTasks = 0;  // nothing starts any more
    for (int32_t i = 0; i < FActiveTasks->Count(); ++i) FActiveTasks->GetItem(i)->FCanceled.exchange(1);
  }
  for (;;) {
    uintptr_t handle;
    {
      // Held only to read the handle. Keeping it during the wait would block PoolProc, which needs
      // it to take its task off the list.
      TZRLCriticalSectionGuard guard(*FLock);
      if (FActiveTasks->Count() == 0) break;
      handle = FActiveTasks->GetItem(0)->FHandle;
    }
    // If the task has left the list in the meantime, this answers wrAbandoned and the loop simply
    // looks again.
    Cancel(handle, INFINITE);
  }
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

uintptr_t TZRLTaskDispatcher::Run(TZRLTaskProc AProc) { return Run(std::move(AProc), nullptr, tmcmAsync); }

uintptr_t TZRLTaskDispatcher::Run(TZRLTaskProc AProc, const TThreadMethod& ACompleteEvent,
                                  TZRLThreadMethodCallMode ACompleteEventCallMode) {
  return Run(MakeOwned<TZRLSimpleTask>(std::move(AProc), nullptr).release(), ACompleteEvent, ACompleteEventCallMode);
}

uintptr_t TZRLTaskDispatcher::Run(const TThreadMethod& AProc, const TThreadMethod& ACompleteEvent,
                                  TZRLThreadMethodCallMode ACompleteEventCallMode) {
  return Run(MakeOwned<TZRLSimpleTask>(nullptr, AProc).release(), ACompleteEvent, ACompleteEventCallMode);
}

uintptr_t TZRLTaskDispatcher::Run(TZRLTask* ATask) { return Run(ATask, nullptr, tmcmAsync); }

uintptr_t TZRLTaskDispatcher::Run(TZRLTask* ATask, const TThreadMethod& ACompleteEvent,
                                  TZRLThreadMethodCallMode ACompleteEventCallMode) {
  // Kept in a local, because once the lock is released another thread may start, finish and free
  // the task.
  uintptr_t handle;
  {
    TZRLCriticalSectionGuard guard(*FLock);
    ATask->FOnComplete = ACompleteEvent;
    ATask->FOnCompleteMode = ACompleteEventCallMode;
    // A serial number: a handle kept after its task finished can never reach another task.
    handle = ATask->FHandle = ++FLastHandle;
    // Behind every task it does not go before, so that tasks of one priority start in queue order.
    int32_t index = FTasks->Count();
    while (index > 0 && TZRLTaskComparer::Compare(FTasks->GetItem(index - 1), ATask) > 0) --index;
    // With N1, N2, L1 queued, a normal N3 passes L1, stops behind N2 and goes in at index 2. A
    // low-priority task stops at once and stays last.
    FTasks->Insert(index, ATask);
  }
  StartNextTask();
  return handle;
}

uintptr_t TZRLTaskDispatcher::RunInCurrentThread(TZRLTask* ATask) {
  // The task enters neither list and gets no handle or event, so Cancel and WaitFor cannot find
  // it. Its error is held back until Complete has run.
  const TTaskGuard guard{ATask};
  std::exception_ptr failure;
  try {
    ATask->Execute();
  } catch (...) {
    failure = std::current_exception();
  }
  ATask->Complete();
  if (failure) std::rethrow_exception(failure);
  return 0;
}

TWaitResult TZRLTaskDispatcher::Cancel(uintptr_t ATaskHandle, uint32_t AWaitTimeOut) {
  if (ATaskHandle == 0) return wrAbandoned;
  TZRLTask* dequeued = nullptr;
  IRef<IZRLTaskEvent> event;
  {
    TZRLCriticalSectionGuard guard(*FLock);
    if (TZRLTask* queued = FindQueued(ATaskHandle)) {
      queued->FCanceled.exchange(1);
      // Extract takes the task out without freeing it; from here the guard below owns it.
      dequeued = FTasks->Extract(queued);
    } else if (TZRLTask* active = FindActive(ATaskHandle)) {
      active->FCanceled.exchange(1);
      // The counted reference is taken under the lock, while the task is certain to exist, and
      // keeps the event usable after PoolProc has freed the task.
      event = active->FEvent;
    }
  }
  if (dequeued) {
    // Outside the lock: a completion sent to the main thread must not find the main thread waiting
    // for this lock, which serves nothing.
    const TTaskGuard guard{dequeued};
    dequeued->Complete();
    return wrSignaled;
  }
  return event ? event->WaitFor(AWaitTimeOut) : wrAbandoned;
}

bool TZRLTaskDispatcher::Cancel(uintptr_t ATaskHandle, bool AWaitFor) {
  // Without waiting the timeout is 0, so True then says only that the request was made, not that
  // the task has stopped.
  return Cancel(ATaskHandle, AWaitFor ? INFINITE : 0) != wrError;
}

TWaitResult TZRLTaskDispatcher::WaitFor(uintptr_t ATaskHandle, uint32_t AWaitTimeOut) {
  IRef<IZRLTaskEvent> event;
  {
    TZRLCriticalSectionGuard guard(*FLock);
    // Started beyond the limit, because a running task that waits for a queued one may itself hold
    // the place that one needs. Both lookups share one lock, so the task cannot finish and vanish
    // between them.
    if (TZRLTask* queued = FindQueued(ATaskHandle)) StartTask(queued);
    if (TZRLTask* active = FindActive(ATaskHandle)) event = active->FEvent;
  }
  return event ? event->WaitFor(AWaitTimeOut) : wrAbandoned;
}

bool TZRLTaskDispatcher::WaitFor(uintptr_t ATaskHandle) {
  const TWaitResult result = WaitFor(ATaskHandle, INFINITE);
  // An abandoned result counts as finished, so a handle that is in neither list, 0 included, also
  // gives True.
  return result == wrSignaled || result == wrAbandoned;
}

bool TZRLTaskDispatcher::IsCurrentTaskCanceled() {
  const uint32_t self = GetCurrentThreadId();
  TZRLCriticalSectionGuard guard(*FLock);
  for (int32_t i = 0; i < FActiveTasks->Count(); ++i) {
    const TZRLTask* task = FActiveTasks->GetItem(i);
    // A listed task that has not begun still has thread id 0 and matches no caller. PoolProc
    // delists a task before its thread returns to the pool, so an earlier task's id is not
    // mistaken for the current one.
    if (task->FThreadID.load(std::memory_order_acquire) == self) return task->Canceled();
  }
  return false;
}

void TZRLTaskDispatcher::SetMaxActiveTasks(int32_t AValue) {
  {
    TZRLCriticalSectionGuard guard(*FLock);
    FMaxActiveTasks = std::max(AValue, 1);
    // Discards what the monitor had added. Tasks already running above a lowered limit go on; only
    // new starts are held back.
    FActualMaxActiveTasks = FMaxActiveTasks;
  }
  StartNextTask();
}

int32_t TZRLTaskDispatcher::ActualMaxActiveTasks() {
  TZRLCriticalSectionGuard guard(*FLock);
  return FActualMaxActiveTasks;
}

int32_t TZRLTaskDispatcher::ActiveTaskCount() {
  TZRLCriticalSectionGuard guard(*FLock);
  return FActiveTasks->Count();
}

int32_t TZRLTaskDispatcher::QueuedTaskCount() {
  TZRLCriticalSectionGuard guard(*FLock);
  return FTasks->Count();
}

void TZRLTaskDispatcher::SetUseCpuUsageMonitor(bool AValue) {
  if (!zrIsMainThread()) throw EInvalidArgument(u"");
  FCpuUsageMonitor->SetEnabled(AValue);
}

void TZRLTaskDispatcher::CpuUsageMonitorTimer(TObject* /*Sender*/) {
  TSystemTimes now;
  int32_t load = 0;
  if (GetSystemTimes(now)) {
    load = CpuUsagePercent(FPrevSystemTimes, now);
    FPrevSystemTimes = now;
  }
  // Shifts the samples one place up and drops the oldest. The ranges overlap, so the copy has to
  // run from the back.
  std::copy_backward(FCpuUsageLog, FCpuUsageLog + kCpuUsageLogSize - 1, FCpuUsageLog + kCpuUsageLogSize);
  FCpuUsageLog[0] = load;
  FCpuUsageMonitorCounter = std::min(FCpuUsageMonitorCounter + 1, kCpuUsageLogSize);
  // No decision before ten samples. A changed limit sets the counter to 0, so the next decision
  // rests on ten samples taken after the change.
  if (FCpuUsageMonitorCounter < kCpuUsageLogSize) return;
  int32_t sum = 0;
  for (const int32_t sample : FCpuUsageLog) sum += sample;
  const int32_t average = sum / kCpuUsageLogSize;

  bool changed = false;
  {
    TZRLCriticalSectionGuard guard(*FLock);
    int32_t count = FMaxActiveTasks;
    // With tasks queued the step starts from the number running: 32 active at 70 percent gives 33,
    // at 95 percent 31, and from 81 to 94 it stays at 32. With an empty queue the limit returns to
    // FMaxActiveTasks.
    if (FTasks->Count() > 0) {
      count = FActiveTasks->Count();
      if (average > 94) --count;
      if (average <= 80) ++count;
    }
    const auto ceiling = static_cast<int32_t>(8 * ProcessorCount());
    // FMaxActiveTasks is the floor and wins over the ceiling: with 8 processors the monitor stops
    // at 64, but a configured 100 stays 100.
    const int32_t limit = std::max(FMaxActiveTasks, std::min(count, ceiling));
    if (limit != FActualMaxActiveTasks) {
      FActualMaxActiveTasks = limit;
      FCpuUsageMonitorCounter = 0;
      changed = true;
    }
  }
  if (changed) StartNextTask();
}

uint32_t TZRLTaskDispatcher::PoolProc(void* AContext) {
  auto* task = static_cast<TZRLTask*>(AContext);
  // Stored before Execute, so that IsCurrentTaskCanceled can already find the task by its thread.
  task->FThreadID.store(GetCurrentThreadId(), std::memory_order_release);
  // Dropped: the task finishes either way.
  try {
    task->Execute();
  } catch (...) {
  }
  try {
    task->Complete();
  } catch (...) {
  }
  TZRLTaskDispatcher* owner = task->FOwner;
  {
    TZRLCriticalSectionGuard guard(*owner->FLock);
    owner->FActiveTasks->Remove(task);
    try {
      // Under the same lock as the removal: once the lock is released with the list empty, the
      // dispatcher may be destroyed.
      owner->StartNextTask();
    } catch (...) {
      // The pool refused: the task stays queued for the next start.
    }
  }
  // The dispatcher may be gone from here on: it waits only for the tasks still listed as active.
  const IRef<IZRLTaskEvent> event = task->FEvent;
  // Freed before the signal, so that a waiter woken by the event finds the task's destructor
  // finished. The reference above keeps the event alive, as the task's own goes with it.
  TOwned<TZRLTask> freed(task);
  freed.Free();
  event->Signal();
  return 0;
}

void TZRLTaskDispatcher::StartNextTask() {
  TZRLCriticalSectionGuard guard(*FLock);
  // One task at most per call. The front of the queue is the oldest task of the highest priority
  // present.
  if (FActiveTasks->Count() < FActualMaxActiveTasks && FTasks->Count() > 0) StartTask(FTasks->GetItem(0));
}

void TZRLTaskDispatcher::StartTask(TZRLTask* ATask) {
  TZRLCriticalSectionGuard guard(*FLock);
  // Remembered for the way back: WaitFor can start a task from the middle of the queue.
  const int32_t index = FTasks->IndexOf(ATask);
  ATask->FOwner = this;
  // Made before the lists change, so that a failure here leaves the task queued, and so that every
  // listed active task has an event to wait on.
  ATask->FEvent = MakeCounted<TZRLTaskEvent, IZRLTaskEvent>();
  FTasks->Extract(ATask);
  FActiveTasks->Add(ATask);
  try {
    // The task is listed as active beforehand, since the pool may run it at once. It cannot be
    // delisted and freed before this method releases the lock.
    zrQueueWorkItem(&PoolProc, ATask, ATask->IsNormalPriority() ? wlNormal : wlLowPriority);
  } catch (...) {
    // Refused: back in its place, so that nothing waits for a task that never runs.
    FActiveTasks->Remove(ATask);
    ATask->FEvent.reset();
    FTasks->Insert(index, ATask);
    throw;
  }
}

TZRLTask* TZRLTaskDispatcher::FindQueued(uintptr_t ATaskHandle) const {
  for (int32_t i = 0; i < FTasks->Count(); ++i)
    if (FTasks->GetItem(i)->FHandle == ATaskHandle) return FTasks->GetItem(i);
  return nullptr;
}

TZRLTask* TZRLTaskDispatcher::FindActive(uintptr_t ATaskHandle) const {
  for (int32_t i = 0; i < FActiveTasks->Count(); ++i)
    if (FActiveTasks->GetItem(i)->FHandle == ATaskHandle) return FActiveTasks->GetItem(i);
  return nullptr;
}

namespace {
TOwned<TZRLTaskDispatcher>& SharedDispatcher() {
  static TOwned<TZRLTaskDispatcher> dispatcher;
  return dispatcher;
}
}  // namespace

TZRLTaskDispatcher* zrTaskDispatcher() {
  // The holder stays empty until the first call here, so a program that never asks for a
  // dispatcher gets neither it nor its timer.
  TOwned<TZRLTaskDispatcher>& dispatcher = SharedDispatcher();
  if (!dispatcher) dispatcher = MakeOwned<TZRLTaskDispatcher>();
  return dispatcher.get();
}

// Goes to the holder directly, because zrTaskDispatcher would make a dispatcher just to free it.
void FinalizeTaskDispatcher() { SharedDispatcher().Free(); }
