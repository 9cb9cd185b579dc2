/*
 * Starts the core library layer by layer and ends it in reverse; the command line and the task
 * dispatcher, which have no start step here, go first.
 */
#include "ZRL/Base/ZRL.Base.h"

#include "Platform/Windows/PlatformLibrary.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.Pool.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

void InitializeZRLBase(TWindowBackend* ABackend) {
  InitializePlatform(ABackend);
  TZRLMainThread::Initialize();
  InitializeMessageWindow();
  InitializeTimers();
  InitializeLocalization();
}

void FinalizeZRLBase() {
  TReleaseErrors errors;
  errors.Run([] { TZRLCommandLineProcessor::Finalize(); });
  errors.Run([] { FinalizeTaskDispatcher(); });
  errors.Run([] { FinalizeLocalization(); });
  errors.Run([] { FinalizeTimers(); });
  errors.Run([] { FinalizeMessageWindow(); });
  errors.Run([] { TZRLMainThread::Finalize(); });
  // Last, because the other layers were started on top of the platform and may need it while they
  // end.
  errors.Run([] { FinalizePlatform(); });
  errors.Raise();
}
