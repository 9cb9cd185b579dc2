#include "Platform/Windows/DragDrop.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/System/Guards.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Waits.h"
#include "Platform/Windows/WindowLayer.h"

using namespace WindowLayer;

ZRL_IMPLEMENT_CLASS(TDataObjectWithoutAdvise, IDataObject)

HRESULT TDataObjectWithoutAdvise::DAdvise(const FORMATETC&, uint32_t, IInterface*, uint32_t&) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT TDataObjectWithoutAdvise::DUnadvise(uint32_t) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TDataObjectWithoutAdvise::EnumDAdvise(IRef<IInterface>& AEnum) {
  AEnum.reset();
  return OLE_E_ADVISENOTSUPPORTED;
}

ZRL_IMPLEMENT_CLASS(TFormatEtcEnumerator, IEnumFORMATETC)

TFormatEtcEnumerator::TFormatEtcEnumerator(std::vector<FORMATETC> AFormats, size_t ACursor)
    : FFormats(std::move(AFormats)), FCursor(std::min(ACursor, FFormats.size())) {}

void TFormatEtcEnumerator::Assign(const TFormatEtcEnumerator& ASource) {
  FFormats = ASource.FFormats;
  FCursor = ASource.FCursor;
}

const FORMATETC& TFormatEtcEnumerator::Format(size_t AIndex) const {
  if (AIndex >= FFormats.size()) throw EArgumentOutOfRangeException(u"Argument out of range");
  return FFormats[AIndex];
}

HRESULT TFormatEtcEnumerator::Next(uint32_t ACount, FORMATETC* AFormats, uint32_t* AFetched) {
  uint32_t fetched = 0;
  while (fetched < ACount && FCursor < FFormats.size()) AFormats[fetched++] = FFormats[FCursor++];
  if (AFetched) *AFetched = fetched;
  return fetched == ACount ? S_OK : S_FALSE;
}

HRESULT TFormatEtcEnumerator::Skip(uint32_t ACount) {
  const bool past = ACount > FFormats.size() - FCursor;
  FCursor = past ? FFormats.size() : FCursor + ACount;
  return past ? S_FALSE : S_OK;
}

HRESULT TFormatEtcEnumerator::Reset() {
  FCursor = 0;
  return S_OK;
}

HRESULT TFormatEtcEnumerator::Clone(IRef<IEnumFORMATETC>& AEnum) {
  AEnum = MakeCounted<TFormatEtcEnumerator, IEnumFORMATETC>(FFormats, FCursor);
  return S_OK;
}

namespace {

// ---- Data objects the layer makes ----

FORMATETC BlockFormat(uint16_t AFormat) {
  FORMATETC format;
  format.cfFormat = AFormat;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = TYMED_HGLOBAL;
  return format;
}

// The data of another program's drag, read from it on demand and kept once read. It answers only
// while the drag lasts: afterwards the other program's data is gone.
class TForeignDataObject : public TDataObjectWithoutAdvise {
  ZRL_CLASS(TForeignDataObject, TDataObjectWithoutAdvise)

 public:
  explicit TForeignDataObject(std::shared_ptr<TForeignDragData> AData) : FData(std::move(AData)) {
    if (FData) FFormats = FData->Formats();
  }
  void Disconnect() { FData.reset(); }

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    AMedium = STGMEDIUM();
    if (QueryGetData(AFormat) != S_OK) return DV_E_FORMATETC;
    auto read = FRead.find(AFormat.cfFormat);
    if (read == FRead.end()) {
      TBytes block;
      if (!FData || !FData->Read(AFormat.cfFormat, block)) return DV_E_FORMATETC;
      read = FRead.emplace(AFormat.cfFormat, std::move(block)).first;
    }
    HGLOBAL handle = GlobalAllocCopy(read->second.data(), read->second.size());
    if (!handle) return E_OUTOFMEMORY;
    AMedium.tymed = TYMED_HGLOBAL;
    AMedium.hGlobal = handle;
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    if (AFormat.dwAspect != DVASPECT_CONTENT || !(AFormat.tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    if (!FData && !FRead.contains(AFormat.cfFormat)) return DV_E_FORMATETC;
    return std::find(FFormats.begin(), FFormats.end(), AFormat.cfFormat) != FFormats.end() ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& AResult) override {
    AResult.ptd = nullptr;
    return E_NOTIMPL;
  }
  // Other programs' drags carry nothing back.
  HRESULT SetData(const FORMATETC&, STGMEDIUM& AMedium, bool ARelease) override {
    if (ARelease) ReleaseStgMedium(AMedium);
    return E_NOTIMPL;
  }
  HRESULT EnumFormatEtc(uint32_t ADirection, IRef<IEnumFORMATETC>& AEnum) override {
    AEnum.reset();
    if (ADirection != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const uint16_t format : FFormats) formats.push_back(BlockFormat(format));
    AEnum = MakeCounted<TFormatEtcEnumerator, IEnumFORMATETC>(std::move(formats), 0);
    return S_OK;
  }

 private:
  std::shared_ptr<TForeignDragData> FData;
  std::vector<uint16_t> FFormats;
  std::map<uint16_t, TBytes> FRead;
};

// ---- The drag loop's two threads ----

// A pointer or key change the main thread hands the drag's loop.
struct TDragInput {
  bool Change = false;  // a key or a button went down or up
  bool Escape = false;
  bool Cancel = false;  // the loop must end: WM_QUIT came, or the layer ends
  TPoint Point;
  uint32_t KeyState = 0;
};

// What the calling thread of a drag and the main thread share. Under Lock: the input waiting, the
// data-object calls the main thread's targets sent, and the step the courier carries to the main
// thread.
struct TDragSession {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TDragInput> Input;
  std::deque<std::function<void()>> Calls;
  bool Active = true;  // data-object calls are taken
  uint32_t CallerThread = 0;
  bool OnMain = false;
  // The courier's step: run on the main thread, then Done.
  const std::function<void()>* Step = nullptr;
  bool StepDone = false;
  bool StepRan = false;
  std::exception_ptr StepError;
  bool StopCourier = false;
};

// The drag's thread waiting on its session until ADone answers true (asked under the lock): the
// targets' data-object calls that arrive meanwhile are run first, since the main thread waits for
// each, so none is left behind when the wait ends.
template <class F>
void ServeCallsUntil(TDragSession& ASession, std::unique_lock<std::mutex>& ALock, F&& ADone) {
  for (;;) {
    if (!ASession.Calls.empty()) {
      std::function<void()> call = std::move(ASession.Calls.front());
      ASession.Calls.pop_front();
      ALock.unlock();
      call();
      ALock.lock();
      continue;
    }
    if (ADone()) return;
    ASession.Changed.wait(ALock);
  }
}

// The source's data object as the targets on the main thread see it when the drag runs on another
// thread: each call is run by the drag's thread, the main thread waiting (and serving what is sent
// to it meanwhile). Once the drag is over, it answers E_UNEXPECTED.
class TDataObjectProxy : public TDataObjectWithoutAdvise {
  ZRL_CLASS(TDataObjectProxy, TDataObjectWithoutAdvise)

 public:
  TDataObjectProxy(std::shared_ptr<TDragSession> ASession, IDataObject* AData)
      : FSession(std::move(ASession)), FData(AData) {}

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    return Marshal([&] { return FData->GetData(AFormat, AMedium); });
  }
  HRESULT GetDataHere(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    return Marshal([&] { return FData->GetDataHere(AFormat, AMedium); });
  }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    return Marshal([&] { return FData->QueryGetData(AFormat); });
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC& AFormat, FORMATETC& AResult) override {
    return Marshal([&] { return FData->GetCanonicalFormatEtc(AFormat, AResult); });
  }
  HRESULT SetData(const FORMATETC& AFormat, STGMEDIUM& AMedium, bool ARelease) override {
    const HRESULT result = Marshal([&] { return FData->SetData(AFormat, AMedium, ARelease); });
    if (result == E_UNEXPECTED && ARelease) ReleaseStgMedium(AMedium);  // nobody took it
    return result;
  }
  HRESULT EnumFormatEtc(uint32_t ADirection, IRef<IEnumFORMATETC>& AEnum) override {
    // The enumerator is read on the main thread: it gets a copy of the formats.
    IRef<IEnumFORMATETC> source;
    const HRESULT result = Marshal([&] {
      const HRESULT answer = FData->EnumFormatEtc(ADirection, source);
      if (answer == S_OK && source) {
        std::vector<FORMATETC> formats;
        FORMATETC format;
        uint32_t fetched = 0;
        while (source->Next(1, &format, &fetched) == S_OK && fetched == 1) formats.push_back(format);
        source = MakeCounted<TFormatEtcEnumerator, IEnumFORMATETC>(std::move(formats), 0);
      }
      return answer;
    });
    AEnum = source;
    return result;
  }

 private:
  HRESULT Marshal(const std::function<HRESULT()>& ACall) {
    TDragSession& session = *FSession;
    if (GetCurrentThreadId() == session.CallerThread) return ACall();
    HRESULT result = E_UNEXPECTED;
    std::exception_ptr error;
    const THandle done = CreateEvent(true, false);
    const TScopeExit close([done] { CloseHandle(done); });
    {
      std::lock_guard guard(session.Lock);
      if (!session.Active) return E_UNEXPECTED;
      session.Calls.push_back([&] {
        try {
          result = ACall();
        } catch (...) {
          error = std::current_exception();
        }
        SetEvent(done);
      });
    }
    session.Changed.notify_all();
    if (OnMainThread()) {
      // A call the drag's thread sends to the main thread meanwhile is served, as every main-thread wait does.
      while (WaitForHandleOrSentCall(done, INFINITE) == mwSentCall) ServeSentCalls();
    } else {
      WaitForHandle(done, INFINITE);
    }
    if (error) std::rethrow_exception(error);
    return result;
  }

  std::shared_ptr<TDragSession> FSession;
  IDataObject* FData;  // alive while the session is active: the drag's caller holds it
};

// ---- Routing a drag to the registered targets ----

// The target a drag is over, and what it answered last.
struct TDropRoute {
  HWND Window = nullptr;
  IRef<IDropTarget> Target;
  IRef<IDataObject> Data;
  uint32_t LastEffect = DROPEFFECT_NONE;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TForeignDataObject)
ZRL_IMPLEMENT_CLASS(TDataObjectProxy)

struct WindowLayer::TDragState {
  std::map<HWND, IRef<IDropTarget>> Targets;
  TDropRoute Route;         // of the drag under way (ours or another program's)
  std::shared_ptr<TDragSession> Session;  // of the drag this program runs
  HCURSOR CursorBefore = nullptr;
  IRef<TForeignDataObject> Foreign;
};

namespace {

TDragState& Drags() {
  std::shared_ptr<TDragState>& state = Layer().Drag;
  if (!state) state = std::make_shared<TDragState>();
  return *state;
}

// The effect the target's answer gives: what it chose of what the source allows.
uint32_t Allowed(uint32_t AEffect, uint32_t AAllowed) { return AEffect & AAllowed; }

// The deepest registered window under the point: the window hit, then its parents up to its top-level.
HWND TargetWindowAt(const TPoint& APoint, bool ACheckForeign) {
  TDragState& state = Drags();
  if (ACheckForeign && Layer().Backend && Layer().Backend->ForeignWindowAt(APoint)) return nullptr;
  for (const TWindow* window = Find(WindowFromPoint(APoint)); window; window = window->IsChild() ? Find(window->Parent) : nullptr)
    if (state.Targets.contains(window->Handle)) return window->Handle;
  return nullptr;
}

void LeaveRoute(TDropRoute& ARoute) {
  const IRef<IDropTarget> target = std::move(ARoute.Target);
  ARoute = TDropRoute{nullptr, nullptr, std::move(ARoute.Data), DROPEFFECT_NONE};
  if (target) target->DragLeave();
}

// Moves the drag to APoint: the target left gets DragLeave, the one come to DragEnter, the one
// staying DragOver. Answers the effect.
uint32_t OverRoute(TDropRoute& ARoute, IDataObject* AData, const TPoint& APoint, uint32_t AKeyState, uint32_t AAllowed,
                   bool ACheckForeign) {
  ARoute.Data = AData;
  const HWND window = TargetWindowAt(APoint, ACheckForeign);
  if (window != ARoute.Window || !ARoute.Target) {
    if (ARoute.Target) LeaveRoute(ARoute);
    ARoute.Data = AData;
    if (!window) return DROPEFFECT_NONE;
    const auto found = Drags().Targets.find(window);
    if (found == Drags().Targets.end()) return DROPEFFECT_NONE;
    ARoute.Window = window;
    ARoute.Target = found->second;
    uint32_t effect = AAllowed;
    if (ARoute.Target->DragEnter(AData, AKeyState, APoint, effect) != S_OK) effect = DROPEFFECT_NONE;
    return ARoute.LastEffect = Allowed(effect, AAllowed);
  }
  uint32_t effect = AAllowed;
  if (ARoute.Target->DragOver(AKeyState, APoint, effect) != S_OK) effect = DROPEFFECT_NONE;
  return ARoute.LastEffect = Allowed(effect, AAllowed);
}

// The drop on the target of the last move; a target that refused the last move gets DragLeave.
uint32_t DropRoute(TDropRoute& ARoute, const TPoint& APoint, uint32_t AKeyState, uint32_t AAllowed) {
  if (!ARoute.Target || ARoute.LastEffect == DROPEFFECT_NONE) {
    LeaveRoute(ARoute);
    ARoute.Data.reset();
    return DROPEFFECT_NONE;
  }
  const IRef<IDropTarget> target = std::move(ARoute.Target);
  const IRef<IDataObject> data = std::move(ARoute.Data);
  ARoute = TDropRoute();
  uint32_t effect = AAllowed;
  if (target->Drop(data.get(), AKeyState, APoint, effect) != S_OK) effect = DROPEFFECT_NONE;
  return Allowed(effect, AAllowed);
}

const char16_t* EffectCursor(uint32_t AEffect) {
  if (AEffect == DROPEFFECT_NONE) return u"dnd-no-drop";
  if (AEffect == DROPEFFECT_MOVE) return u"dnd-move";
  if (AEffect == DROPEFFECT_LINK) return u"dnd-link";
  return u"dnd-copy";
}

// Runs AStep on the main thread: at once there; from another thread through the session's courier,
// serving the targets' calls of the data object while it waits. False when the main thread did not
// run it (the layer ended).
bool RunOnMain(TDragSession& ASession, const std::function<void()>& AStep) {
  if (ASession.OnMain) {
    AStep();
    return true;
  }
  std::unique_lock lock(ASession.Lock);
  ASession.Step = &AStep;
  ASession.StepDone = ASession.StepRan = false;
  ASession.StepError = nullptr;
  ASession.Changed.notify_all();
  ServeCallsUntil(ASession, lock, [&] { return ASession.StepDone; });
  ASession.Step = nullptr;
  if (ASession.StepError) std::rethrow_exception(ASession.StepError);
  return ASession.StepRan;
}

// The courier of a drag on another thread: carries its steps to the main thread, one at a time.
void Courier(TDragSession& ASession) {
  std::unique_lock lock(ASession.Lock);
  for (;;) {
    ASession.Changed.wait(lock, [&] { return ASession.StopCourier || (ASession.Step && !ASession.StepDone); });
    if (ASession.StopCourier) return;
    const std::function<void()>* step = ASession.Step;
    lock.unlock();
    bool ran = false;
    std::exception_ptr error;
    try {
      ran = SendToMainThread(&ASession, *step);
    } catch (...) {
      error = std::current_exception();
      ran = true;
    }
    lock.lock();
    ASession.StepRan = ran;
    ASession.StepError = error;
    ASession.StepDone = true;
    ASession.Changed.notify_all();
  }
}

// The next pointer or key change, serving the targets' data-object calls meanwhile; on the main
// thread its loop runs (painting, timers, other windows' messages) until one comes. A WM_QUIT, or
// the layer ending, comes as Escape.
TDragInput NextInput(TDragSession& ASession) {
  const TDragInput cancel{true, true, true, TPoint(), 0};
  if (ASession.OnMain) {
    for (;;) {
      {
        std::lock_guard guard(ASession.Lock);
        if (!ASession.Input.empty()) {
          const TDragInput input = ASession.Input.front();
          ASession.Input.pop_front();
          return input;
        }
        if (!ASession.Active) return cancel;
      }
      TMsg msg;
      if (PeekMessage(msg, nullptr, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int32_t>(msg.wParam));  // for the loop outside
          return cancel;
        }
        if (!msg.hwnd && msg.message == WM_NULL) continue;  // the drag's own wake-up
        TranslateMessage(msg);
        DispatchMessage(msg);
      } else {
        WaitMessage();
      }
    }
  }
  std::unique_lock lock(ASession.Lock);
  ServeCallsUntil(ASession, lock, [&] { return !ASession.Input.empty() || !ASession.Active; });
  if (ASession.Input.empty()) return cancel;
  const TDragInput input = ASession.Input.front();
  ASession.Input.pop_front();
  return input;
}

// Ends a session for the calling thread: no more data-object calls are taken, and those waiting run now.
void CloseSession(TDragSession& ASession) {
  std::unique_lock lock(ASession.Lock);
  ASession.Active = false;
  ServeCallsUntil(ASession, lock, [] { return true; });
}

// Wakes the main thread's nested drag loop: a message of no window that the loop passes over.
void WakeMainLoop() {
  TWindowLayer& layer = Layer();
  {
    std::lock_guard guard(layer.Lock);
    if (!layer.Open) return;
    layer.Posted.push_back({nullptr, WM_NULL, 0, 0});
  }
  MainThreadWakeup().Wake();
}

HRESULT RunDrag(const std::shared_ptr<TDragSession>& ASession, IDataObject* AData, IDropSource* ASource,
                uint32_t AOKEffects, uint32_t& AEffect) {
  TDragSession& session = *ASession;
  const IRef<IDataObject> forTargets =
      session.OnMain ? IRef<IDataObject>(AData) : MakeCounted<TDataObjectProxy, IDataObject>(ASession, AData);
  TDragInput now;
  bool busy = false;
  const bool started = RunOnMain(session, [&] {
    TDragState& state = Drags();
    if (state.Session) {
      busy = true;
      return;
    }
    state.Session = ASession;
    state.CursorBefore = GetCursor();
    // The drag takes the pointer from whatever window held it (the one pressed to start the drag):
    // the release goes to the drag, so a capture kept would outlive it and hold every later click.
    ReleaseCapture();
    if (TWindowBackend* backend = Layer().Backend) {
      backend->GrabPointer(true);
      backend->GrabKeyboard(true);
    }
    now.Point = Layer().Input.Pointer;
    now.KeyState = static_cast<uint32_t>(GetAsyncKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) |
                   static_cast<uint32_t>(GetAsyncKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0) |
                   static_cast<uint32_t>(GetAsyncKeyState(VK_MBUTTON) < 0 ? MK_MBUTTON : 0) |
                   static_cast<uint32_t>(GetAsyncKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
                   static_cast<uint32_t>(GetAsyncKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) |
                   (GetAsyncKeyState(VK_MENU) < 0 ? MK_ALT : 0u);
  });
  if (!started || busy) return E_UNEXPECTED;
  // Whatever ends the loop, the main thread takes its input back.
  const auto finish = [&] {
    TDragState& state = Drags();
    if (state.Route.Target) LeaveRoute(state.Route);
    state.Route = TDropRoute();
    if (state.Session == ASession) state.Session.reset();
    if (TWindowBackend* backend = Layer().Backend) {
      backend->GrabKeyboard(false);
      backend->GrabPointer(GetCapture() != nullptr || GetOutsidePressWindow() != nullptr);
    }
    SetCursor(state.CursorBefore);
  };
  const TScopeExit end([&] {
    CloseSession(session);
    RunOnMain(session, finish);
  });

  uint32_t effect = DROPEFFECT_NONE;
  const auto over = [&](const TDragInput& AInput) {
    RunOnMain(session, [&] { effect = OverRoute(Drags().Route, forTargets.get(), AInput.Point, AInput.KeyState, AOKEffects, true); });
    if (ASource->GiveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS)
      RunOnMain(session, [&] { SetCursor(ShapeCursor(EffectCursor(effect))); });
  };
  over(now);
  // The input was taken with the state of that moment: a release that came before, while the drag
  // was being set up (on a worker, the main thread's loop went on meanwhile), is judged now rather
  // than at the next input, which might never come.
  HRESULT result = ASource->QueryContinueDrag(false, now.KeyState);
  while (result == S_OK) {
    const TDragInput input = NextInput(session);
    if (input.Cancel) {
      result = DRAGDROP_S_CANCEL;
      break;
    }
    now.Point = input.Point;
    now.KeyState = input.KeyState;
    if (input.Change) {
      result = ASource->QueryContinueDrag(input.Escape, input.KeyState);
      if (result != S_OK) break;
    }
    over(now);
  }
  AEffect = DROPEFFECT_NONE;
  if (result == DRAGDROP_S_DROP) {
    RunOnMain(session, [&] { AEffect = DropRoute(Drags().Route, now.Point, now.KeyState, AOKEffects); });
    if (AEffect == DROPEFFECT_NONE) result = DRAGDROP_S_CANCEL;
  } else {
    result = DRAGDROP_S_CANCEL;
  }
  return result;
}

}  // namespace

void ReleaseStgMedium(STGMEDIUM& AMedium) {
  if (AMedium.pUnkForRelease) {
    AMedium.pUnkForRelease->_Release();
  } else if (AMedium.tymed == TYMED_HGLOBAL) {
    GlobalFree(AMedium.hGlobal);
  }
  AMedium = STGMEDIUM();
}

HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

bool AttachThreadInput(uint32_t, uint32_t, bool) { return true; }

HRESULT RegisterDragDrop(HWND AWnd, IDropTarget* ATarget) {
  if (!MAIN_THREAD_ENTRY()) return E_UNEXPECTED;
  TWindow* window = Find(AWnd);
  if (!window || window->MessageOnly) return DRAGDROP_E_INVALIDHWND;
  if (!ATarget) return E_INVALIDARG;
  TDragState& state = Drags();
  if (!state.Targets.emplace(AWnd, IRef<IDropTarget>(ATarget)).second) return DRAGDROP_E_ALREADYREGISTERED;
  if (TWindowBackend* backend = Layer().Backend)
    if (TWindow* top = TopLevelOf(window)) backend->SetDropTarget(top->Handle, true);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND AWnd) {
  if (!MAIN_THREAD_ENTRY()) return E_UNEXPECTED;
  TDragState& state = Drags();
  const auto found = state.Targets.find(AWnd);
  if (found == state.Targets.end()) return DRAGDROP_E_NOTREGISTERED;
  // The registration goes first: a target released here may revoke or register others.
  const IRef<IDropTarget> target = std::move(found->second);
  state.Targets.erase(found);
  if (state.Route.Window == AWnd) LeaveRoute(state.Route);
  if (TWindowBackend* backend = Layer().Backend) {
    if (TWindow* window = Find(AWnd)) {
      TWindow* top = TopLevelOf(window);
      const bool others = std::any_of(state.Targets.begin(), state.Targets.end(), [&](const auto& AEntry) {
        TWindow* registered = Find(AEntry.first);
        return registered && TopLevelOf(registered) == top;
      });
      if (top && !others) backend->SetDropTarget(top->Handle, false);
    }
  }
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* ADataObject, IDropSource* ADropSource, uint32_t AOKEffects, uint32_t& AEffect) {
  AEffect = DROPEFFECT_NONE;
  if (!ADataObject || !ADropSource) return E_INVALIDARG;
  auto session = std::make_shared<TDragSession>();
  session->CallerThread = GetCurrentThreadId();
  session->OnMain = OnMainThread();
  if (session->OnMain) return RunDrag(session, ADataObject, ADropSource, AOKEffects, AEffect);
  std::thread courier([&session] { Courier(*session); });
  const TScopeExit stop([&] {
    {
      std::lock_guard guard(session->Lock);
      session->StopCourier = true;
    }
    session->Changed.notify_all();
    courier.join();
  });
  return RunDrag(session, ADataObject, ADropSource, AOKEffects, AEffect);
}

namespace WindowLayer {

void ResetDragDrop() {
  std::shared_ptr<TDragState> state = std::move(Layer().Drag);
  if (!state) return;
  if (state->Session) {
    {
      std::lock_guard guard(state->Session->Lock);
      state->Session->Active = false;
    }
    state->Session->Changed.notify_all();
  }
  if (state->Foreign) state->Foreign->Disconnect();
  state.reset();  // the targets are released here
}

void DropTargetWindowGone(HWND AWnd) {
  if (Layer().Drag && Layer().Drag->Targets.contains(AWnd)) RevokeDragDrop(AWnd);
}

bool DragTakesInput(bool AChange, bool AEscape, const TPoint& APoint, uint32_t AKeyState) {
  const std::shared_ptr<TDragState>& state = Layer().Drag;
  if (!state || !state->Session) return false;
  TDragSession& session = *state->Session;
  {
    std::lock_guard guard(session.Lock);
    session.Input.push_back({AChange, AEscape, false, APoint, AKeyState});
  }
  session.Changed.notify_all();
  if (session.OnMain) WakeMainLoop();
  return true;
}

}  // namespace WindowLayer

// ---- Drags of other programs ----

void BackendDragEntered(std::shared_ptr<TForeignDragData> AData) {
  if (!REPORT_ENTRY()) return;
  TDragState& state = Drags();
  if (state.Session) return;  // the program's own drag holds the pointer
  if (state.Route.Target) LeaveRoute(state.Route);
  if (state.Foreign) state.Foreign->Disconnect();
  state.Foreign = MakeCounted<TForeignDataObject>(std::move(AData));
}

uint32_t BackendDragMoved(const TPoint& AScreen, uint32_t AKeyState, uint32_t AAllowed) {
  if (!REPORT_ENTRY()) return DROPEFFECT_NONE;
  TDragState& state = Drags();
  if (!state.Foreign || state.Session) return DROPEFFECT_NONE;
  return OverRoute(state.Route, state.Foreign.get(), AScreen, AKeyState, AAllowed, false);
}

void BackendDragLeft() {
  if (!REPORT_ENTRY()) return;
  TDragState& state = Drags();
  if (!state.Foreign || state.Session) return;
  const IRef<TForeignDataObject> data = std::move(state.Foreign);
  if (state.Route.Target) LeaveRoute(state.Route);
  state.Route = TDropRoute();
  data->Disconnect();
}

uint32_t BackendDropped(const TPoint& AScreen, uint32_t AKeyState, uint32_t AAllowed) {
  if (!REPORT_ENTRY()) return DROPEFFECT_NONE;
  TDragState& state = Drags();
  if (!state.Foreign || state.Session) return DROPEFFECT_NONE;
  const IRef<TForeignDataObject> data = state.Foreign;
  // A drop without a move before it at this point (or a target that changed its mind) is asked once more.
  if (!state.Route.Target || state.Route.Window != TargetWindowAt(AScreen, false))
    OverRoute(state.Route, data.get(), AScreen, AKeyState, AAllowed, false);
  const TScopeExit end([&] {
    data->Disconnect();
    if (Layer().Drag && Layer().Drag->Foreign == data) Layer().Drag->Foreign.reset();
  });
  return DropRoute(state.Route, AScreen, AKeyState, AAllowed);
}
