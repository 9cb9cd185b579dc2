#include "Platform/Classes/Thread.h"

#include <pthread.h>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"

ZRL_IMPLEMENT_CLASS(TThread)

TThread::TThread(bool ACreateSuspended) : FSuspended(ACreateSuspended), FHandle(CreateEvent(true, false)) {}

TThread::~TThread() { CloseHandle(FHandle); }

void TThread::AfterConstruction() {
  TObject::AfterConstruction();
  FThread = std::thread([this] { Run(); });
  // The thread may free itself when it ends: it starts only once FThread is stored. The notify is
  // made under the lock (here and in Start), which the thread needs to pass its wait: otherwise it
  // could run, end and free itself, the condition with it, while the notify still used it.
  std::lock_guard guard(FStartLock);
  FCreated = true;
  FStarted.notify_all();
}

void TThread::BeforeDestruction() {
  if (FThread.joinable()) {
    if (!Finished()) {
      Terminate();
      Start();
      WaitFor();
    }
    FThread.join();
  }
  inherited::BeforeDestruction();
}

void TThread::Terminate() { FTerminated.store(true, std::memory_order_release); }

void TThread::Start() {
  std::lock_guard guard(FStartLock);
  FSuspended = false;
  FStarted.notify_all();
}

bool TThread::Suspended() const {
  std::lock_guard guard(FStartLock);
  return FSuspended;
}

int32_t TThread::WaitFor() {
  if (GetCurrentThreadId() == FThreadID.load(std::memory_order_acquire))
    throw EInvalidOperation(u"A thread cannot wait for itself");
  if (GetCurrentThreadId() == MainThreadID()) {
    for (;;) {
      const TMainThreadWaitResult result = WaitForHandleOrSentCall(FHandle, INFINITE);
      if (result != mwSentCall) break;
      ServeSentCalls();
    }
  } else {
    WaitForHandle(FHandle, INFINITE);
  }
  return ReturnValue();
}

void TThread::DoTerminate() {
  if (FOnTerminate.Assigned()) SendToMainThread(this, [this] { FOnTerminate(this); });
}

void TThread::Run() {
  FThreadID.store(GetCurrentThreadId(), std::memory_order_release);
  {
    std::unique_lock guard(FStartLock);
    FStarted.wait(guard, [this] { return FCreated && !FSuspended; });
  }
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    ReportTeardownError();
  }
  FFinished.store(true, std::memory_order_release);
  if (FreeOnTerminate()) {
    FThread.detach();
    try {
      Free(this);
    } catch (...) {
      ReportTeardownError();
    }
    return;
  }
  FHandle->Signal();  // the owner may free this object from here on
}

void TThread::NameThreadForDebugging(std::u16string_view AName) {
  std::string name = UTF8Encode(AName);
  if (name.size() > 15) {
    size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    name.resize(cut);
  }
  ::pthread_setname_np(::pthread_self(), name.c_str());
}
