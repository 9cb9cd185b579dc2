#include "ZRL/Base/ZRL.Base.h"

#include "Platform/Controls/ControlsLibrary.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.Pool.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

void InitializeZRLBase(TWindowBackend* ABackend) {
  InitializeControls(ABackend);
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
  errors.Run([] { FinalizeControls(); });
  errors.Raise();
}
