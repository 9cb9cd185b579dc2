#pragma once
// The thread class: Execute runs on a thread of its own, made when the object is constructed and
// running at once unless created suspended. Freeing the object asks the thread to stop and waits for
// it. Linux cannot stop a running thread from outside, so a thread is suspended only before it
// starts.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "Platform/System/Waits.h"

class TThread : public TObject {
  ZRL_CLASS(TThread, TObject)

 public:
  explicit TThread(bool ACreateSuspended = false);
  ~TThread() override;
  void AfterConstruction() override;
  // An unfinished thread is terminated, started if still suspended, and waited for.
  void BeforeDestruction() override;

  // Sets Terminated; Execute is expected to look at it and return.
  virtual void Terminate();
  // Lets a thread created suspended run; nothing once it runs.
  void Start();
  // Waits for Execute and DoTerminate to end and answers ReturnValue. On the main thread the wait
  // serves the calls other threads send it, so a thread that sends to the main thread can end.
  int32_t WaitFor();

  bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
  bool Suspended() const;
  bool Finished() const noexcept { return FFinished.load(std::memory_order_acquire); }
  int32_t ReturnValue() const noexcept { return FReturnValue.load(std::memory_order_acquire); }
  // Signalled when the thread has ended.
  THandle Handle() const noexcept { return FHandle; }
  // Set before the thread ends: the thread frees itself once DoTerminate has run. Nobody may wait
  // for or free such a thread.
  bool FreeOnTerminate() const noexcept { return FFreeOnTerminate.load(std::memory_order_acquire); }
  void SetFreeOnTerminate(bool AValue) noexcept { FFreeOnTerminate.store(AValue, std::memory_order_release); }
  // Called on the main thread when the thread ends.
  const TNotifyEvent& OnTerminate() const noexcept { return FOnTerminate; }
  void SetOnTerminate(const TNotifyEvent& AValue) { FOnTerminate = AValue; }
  // What escaped Execute, if anything.
  const std::exception_ptr& FatalException() const noexcept { return FFatalException; }

  // Names the calling thread for debuggers and the system's tools, cut to the 15 bytes Linux keeps.
  static void NameThreadForDebugging(std::u16string_view AName);

 protected:
  virtual void Execute() = 0;
  // Runs in the thread after Execute: sends OnTerminate to the main thread.
  virtual void DoTerminate();
  void SetReturnValue(int32_t AValue) noexcept { FReturnValue.store(AValue, std::memory_order_release); }

 private:
  void Run();

  std::thread FThread;
  mutable std::mutex FStartLock;
  std::condition_variable FStarted;
  bool FCreated = false;
  bool FSuspended;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<int32_t> FReturnValue{0};
  std::atomic<uint32_t> FThreadID{0};
  THandle FHandle;
  TNotifyEvent FOnTerminate;
  std::exception_ptr FFatalException;
};
