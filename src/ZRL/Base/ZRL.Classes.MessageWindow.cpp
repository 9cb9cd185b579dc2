/*
 * Creates hidden utility windows and passes their messages to HandleMessage under the object's
 * lock. The shared window offers each message to its attached handlers and hands out numbers for
 * named private messages. InitializeMessageWindow must run before zrMessageWindow returns an
 * object, and FinalizeMessageWindow ends its life.
 */
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"

#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_IMPLEMENT_CLASS(TZRLCustomMessageWindow)
ZRL_IMPLEMENT_CLASS(TZRLMessageWindow)

void TZRLCustomMessageWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // The lock must exist before the window: messages can arrive while it is being created, and
  // WindowProc dereferences FLock.
  FLock = MakeOwned<TZRLCriticalSection>(this);
  FHandle = zrCreateUtilityWindow(ClassName(), MethodOf<&TZRLCustomMessageWindow::WindowProc>(this));
}

void TZRLCustomMessageWindow::BeforeDestruction() {
  // Destroying a window sends it messages as well, so the lock is released only afterwards.
  zrDestroyUtilityWindow(std::exchange(FHandle, nullptr));
  FLock.reset();
  inherited::BeforeDestruction();
}

void TZRLCustomMessageWindow::PostMessage(uint32_t AMessage, WPARAM AParamW, LPARAM AParamL) {
  ::PostMessage(FHandle, AMessage, AParamW, AParamL);
}

void TZRLCustomMessageWindow::SendMessage(uint32_t AMessage, WPARAM AParamW, LPARAM AParamL) {
  ::SendMessage(FHandle, AMessage, AParamW, AParamL);
}

void TZRLCustomMessageWindow::WindowProc(TMessage& AMessage) {
  TZRLCriticalSectionGuard guard(*FLock);
  if (!HandleMessage(AMessage)) zrDefaultWindowProc(FHandle, AMessage);
}

TZRLMessageWindow::TZRLMessageWindow() : FCustomMessages(MakeOwned<TZRLStringList>()) {}

void TZRLMessageWindow::HandlerAdd(const TZRLMessageWindowHandler& AHandler) {
  TZRLCriticalSectionGuard guard(Lock());
  FHandlers.Add(AHandler);
}

void TZRLMessageWindow::HandlerRemove(const TZRLMessageWindowHandler& AHandler) {
  TZRLCriticalSectionGuard guard(Lock());
  FHandlers.Remove(AHandler);
}

uint32_t TZRLMessageWindow::RegisterMessage(std::u16string_view AName) {
  TZRLCriticalSectionGuard guard(Lock());
  const UnicodeString name(AName);
  int32_t index = FCustomMessages->IndexOf(name);
  if (index < 0) index = FCustomMessages->Add(name);
  // The number comes from the name's place in the list, so names must stay in the order they were
  // added. The first has index 0 and gets WM_USER + 1, the third WM_USER + 3.
  return WM_USER + 1 + static_cast<uint32_t>(index);
}

// Called by WindowProc with the lock already held. The walk stops as soon as a handler sets
// handled; if none does, the False result sends the message to the default procedure.
bool TZRLMessageWindow::HandleMessage(TMessage& AMessage) {
  bool handled = false;
  FHandlers.WalkBackwardWhile([&](const TZRLMessageWindowHandler& AHandler) {
    AHandler(AMessage, handled);
    return !handled;
  });
  return handled;
}

namespace {
TOwned<TZRLMessageWindow>& SharedMessageWindow() {
  static TOwned<TZRLMessageWindow> window;
  return window;
}
}  // namespace

TZRLMessageWindow* zrMessageWindow() noexcept { return SharedMessageWindow().get(); }

void InitializeMessageWindow() { SharedMessageWindow() = MakeOwned<TZRLMessageWindow>(); }

void FinalizeMessageWindow() { SharedMessageWindow().Free(); }
