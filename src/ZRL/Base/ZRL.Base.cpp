#include "ZRL/Base/ZRL.Base.h"

#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Threading.Pool.h"
#include "ZRL/Base/ZRL.Threading.h"

void InitializeZRLBase() {
  TZRLMainThread::Initialize();
  InitializeMessageWindow();
  InitializeTimers();
}

void FinalizeZRLBase() {
  TReleaseErrors errors;
  errors.Run([] { FinalizeTaskDispatcher(); });
  errors.Run([] { FinalizeTimers(); });
  errors.Run([] { FinalizeMessageWindow(); });
  errors.Run([] { TZRLMainThread::Finalize(); });
  errors.Raise();
}
