#pragma once
// A listener of the application settings that records every notification; it may run a step of the
// test's inside its first one. Included by one file of each test program (it implements the class).

#include <functional>
#include <utility>
#include <vector>

#include "Platform/System/InterfacedObject.h"
#include "ZRL/UI/ZRL.UI.Application.h"

class TRecordingListener : public TInterfacedObject, public virtual IZRLApplicationListener {
  ZRL_CLASS(TRecordingListener, TInterfacedObject)

 public:
  void Changed(TZRLApplicationChanges AChanges) override {
    Calls.push_back(AChanges);
    if (std::function<void()> step = std::exchange(OnFirstCall, nullptr)) step();
  }

  std::vector<TZRLApplicationChanges> Calls;
  std::function<void()> OnFirstCall;
};

ZRL_IMPLEMENT_CLASS(TRecordingListener, IZRLApplicationListener)
