#pragma once
// Hidden windows of the main thread whose messages go to a handler under the window's own lock, and
// the shared one to which any part of the program attaches handlers and registers private messages.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/CalloutList.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Threading.h"

using TZRLMessageWindowHandler = TMethod<void(TMessage& AMessage, bool& AHandled)>;

// A hidden message-only window, made on the main thread when the object is constructed and destroyed
// as it is freed. Its messages reach HandleMessage under the object's lock; those it leaves go to the
// default window procedure.
class TZRLCustomMessageWindow : public TObject {
  ZRL_CLASS(TZRLCustomMessageWindow, TObject)

 public:
  // Creates the lock, then the window, whose class is named after this object's class.
  void AfterConstruction() override;
  // Destroys the window, then the lock.
  void BeforeDestruction() override;

  void PostMessage(uint32_t AMessage, WPARAM AParamW, LPARAM AParamL);
  // Waits until the message is handled; the result is dropped.
  void SendMessage(uint32_t AMessage, WPARAM AParamW, LPARAM AParamL);
  HWND Handle() const noexcept { return FHandle; }

 protected:
  // True when the message was handled.
  virtual bool HandleMessage(TMessage& AMessage) = 0;
  TZRLCriticalSection& Lock() const noexcept { return *FLock; }

 private:
  void WindowProc(TMessage& AMessage);

  HWND FHandle = nullptr;
  TOwned<TZRLCriticalSection> FLock;
};

class TZRLMessageWindow : public TZRLCustomMessageWindow {
  ZRL_CLASS(TZRLMessageWindow, TZRLCustomMessageWindow)

 public:
  TZRLMessageWindow();

  // Handlers are offered a message from the last added to the first, until one handles it. The
  // same handler may be added more than once. One added while a message is offered is offered the
  // next message; one removed meanwhile is not offered this one any more.
  void HandlerAdd(const TZRLMessageWindowHandler& AHandler);
  // Removes the first entry equal to AHandler; nothing when there is none.
  void HandlerRemove(const TZRLMessageWindowHandler& AHandler);
  // The message number of a private message: WM_USER + 1 for the first name registered, the next for
  // the next name; the same name gets the same number for the rest of the run.
  uint32_t RegisterMessage(std::u16string_view AName);

 protected:
  bool HandleMessage(TMessage& AMessage) override;

 private:
  TOwned<TZRLStringList> FCustomMessages;
  TCalloutList<TZRLMessageWindowHandler, caWaitForNextWalk> FHandlers;
};

// The shared instance; nullptr outside the library's start and end.
TZRLMessageWindow* zrMessageWindow() noexcept;

// The unit's start and end: the shared instance.
void InitializeMessageWindow();
void FinalizeMessageWindow();
