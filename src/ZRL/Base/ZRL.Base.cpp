#include "ZRL/Base/ZRL.Base.h"

#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

void InitializeZRLBase() {
  TZRLMainThread::Initialize();
  InitializeMessageWindow();
}

void FinalizeZRLBase() {
  TReleaseErrors errors;
  errors.Run([] { TZRLCommandLineProcessor::Finalize(); });
  errors.Run([] { FinalizeMessageWindow(); });
  errors.Run([] { TZRLMainThread::Finalize(); });
  errors.Raise();
}
