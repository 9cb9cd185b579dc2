/*
 * Runs an OLE drag and answers the target's requests for data while it lasts. Execute calls
 * BeginStep on the main thread, DoDragDrop on its own thread and EndStep on the main thread again;
 * once the begin step has started, the end step is run whatever fails in between. Inside
 * DoDragDrop, QueryContinueDrag decides when the loop stops, while GetData, QueryGetData and
 * EnumFormatEtc search one provider list. FTargetConfig lives from BeginStep to EndStep: SetData
 * fills it and GetData hands it to the provider that renders.
 */
#include "ZRL/UI/ZRL.UI.DropSource.h"

#include <exception>

#include "Platform/System/Guards.h"
#include "Platform/System/Threads.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"

ZRL_IMPLEMENT_CLASS(TZRLDragDropDataProvider)
ZRL_IMPLEMENT_CLASS(TZRLDragDropDataProviderConfig)
ZRL_IMPLEMENT_CLASS(TZRLDropSourceOwnerProxy, IZRLObjectRemoveNotify)
ZRL_IMPLEMENT_CLASS(TZRLDropFormatEtcList)
ZRL_IMPLEMENT_CLASS(TZRLDropSource, IDataObject, IDropSource)
ZRL_IMPLEMENT_CLASS(TZRLDropSourceThread)

uint32_t zrDropSourceActionsToEffects(TZRLDropSourceActions AActions) noexcept {
  return static_cast<uint32_t>(AActions.ToOrdinal());
}

TZRLDropSourceActions zrDropSourceActionsFromEffects(uint32_t AEffects) noexcept {
  // A target may also report DROPEFFECT_SCROLL, which has no place in the set: 0x80000002 is cut
  // to 2 and gives {dsaMove}.
  return TZRLDropSourceActions::FromOrdinal(AEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK));
}

// ---- Providers ----

bool TZRLDragDropDataProvider::IsSupported(const FORMATETC& AFormat) {
  const FORMATETC own = GetFormat();
  // A provider of medium 1 passes a request for 1 | 4, as 5 & 1 is 1. A provider of 1 | 4 asked
  // for 1 alone refuses, as 1 & 5 is 1 and not 5.
  return AFormat.cfFormat == own.cfFormat && (AFormat.tymed & own.tymed) == own.tymed;
}

TZRLDragDropDataProviderConfig::TZRLDragDropDataProviderConfig() : FConfig(MakeOwned<TZRLIniFile>()) {}

TZRLDragDropDataProviderConfig::TZRLDragDropDataProviderConfig(const TZRLIniFile* AConfig)
    : TZRLDragDropDataProviderConfig() {
  if (AConfig) FConfig->Assign(AConfig);
}

FORMATETC TZRLDragDropDataProviderConfig::GetFormat() {
  FORMATETC format;
  zrInitFormatEtc(CF_CONFIG(), format);
  return format;
}

bool TZRLDragDropDataProviderConfig::Store(STGMEDIUM& AMedium, const FORMATETC&, TZRLIniFile*) {
  AMedium.tymed = TYMED_HGLOBAL;
  AMedium.hGlobal = zrIniFileToHGlobal(FConfig.get());
  return AMedium.hGlobal != nullptr;
}

// ---- The owner's stand-in ----

TZRLDropSourceOwnerProxy::TZRLDropSourceOwnerProxy(TObject* AOwner) {
  if (!AOwner) return;
  FOwner = AOwner;  // raises for an object that can have no links
  TZRLObjectLinks::RegisterRemoveListener(AOwner, IRef<IZRLObjectRemoveNotify>(this));
}

HRESULT TZRLDropSourceOwnerProxy::QueryInterface(const TGUID& AIID, void** AObj) {
  if (inherited::QueryInterface(AIID, AObj) == S_OK) return S_OK;
  // Off the main thread the owner is not consulted, so the drag's thread gets E_NOINTERFACE for
  // what the proxy itself lacks, even while the owner lives.
  TObject* owner = zrIsMainThread() ? FOwner.get() : nullptr;
  if (!owner) return E_NOINTERFACE;
  if (IInterface* unknown = ObjectInterface(owner)) return unknown->QueryInterface(AIID, AObj);
  return owner->GetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

void TZRLDropSourceOwnerProxy::ReleaseOwner() {
  TObject* owner = FOwner.get();
  if (!owner) return;
  FOwner = nullptr;
  // The registry's reference may be the last: this object may go with it.
  const IRef<IZRLObjectRemoveNotify> self(this);
  TZRLObjectLinks::UnregisterRemoveListener(self.get(), owner);
}

void TZRLDropSourceOwnerProxy::Removing(TObject*) {
  FOwner = nullptr;
  // Pairs with the acquire load in OwnerGone; QueryContinueDrag sees it at its next call and
  // cancels.
  FOwnerGone.store(true, std::memory_order_release);
}

// ---- The format list ----

HRESULT TZRLDropFormatEtcList::Clone(IRef<IEnumFORMATETC>& AEnum) {
  const IRef<TZRLDropFormatEtcList> clone = MakeCounted<TZRLDropFormatEtcList>();
  clone->Assign(*this);
  AEnum = clone;
  return S_OK;
}

// ---- The drop source ----

TZRLDropSource::TZRLDropSource(IInterface* AOwner)
    : FDataProviders(MakeOwned<TZRLObjectList<TZRLDragDropDataProvider>>(true)), FOwner(AOwner) {
  // A plain pointer is enough, as FOwner keeps the proxy alive. For another kind of owner it stays
  // nullptr and OwnerGone answers false.
  if (TObject* owner = InterfaceObject(AOwner)) FOwnerProxy = Cast<TZRLDropSourceOwnerProxy>(owner);
}

TZRLDropSource::~TZRLDropSource() { DetachThreadInput(); }

HRESULT TZRLDropSource::QueryInterface(const TGUID& AIID, void** AObj) {
  if (inherited::QueryInterface(AIID, AObj) == S_OK) return S_OK;
  return FOwner ? FOwner->QueryInterface(AIID, AObj) : E_NOINTERFACE;
}

IRef<IZRLDropSourceOperation> TZRLDropSource::Operation() const {
  // Asked anew at each step: a proxy whose owner has gone finds no operation, and the step skips
  // its call. This has to run on the main thread, where the proxy consults its owner.
  return FOwner ? Supports<IZRLDropSourceOperation>(FOwner.get()) : nullptr;
}

bool TZRLDropSource::OwnerGone() const noexcept { return FOwnerProxy && FOwnerProxy->OwnerGone(); }

void TZRLDropSource::BeginStep() {
  FTargetConfig = MakeOwned<TZRLIniFile>();
  // Every window, the foreground one or the one under the cursor, and the fallback when there is
  // none, belong to the main thread.
  FThreadAttached = MainThreadID();
  if (const IRef<IZRLDropSourceOperation> operation = Operation()) operation->DropSourceBegin();
}

void TZRLDropSource::DropStep(bool& AAllowDrop) {
  // Read before the owner is asked, since the keys may change while its handler runs. A cancelled
  // drag has no drop step, so EndStep then passes on the value already there.
  FShiftStateAtDrop = zrGetShiftState();
  if (const IRef<IZRLDropSourceOperation> operation = Operation()) operation->DropSourceDrop(AAllowDrop);
}

void TZRLDropSource::EndStep() {
  // Errors are collected so that a raising DropSourceEnd still lets the settings be freed and the
  // owner released. The owner is told first, while TargetConfig can still be read.
  TReleaseErrors errors;
  errors.Run([this] {
    if (const IRef<IZRLDropSourceOperation> operation = Operation())
      operation->DropSourceEnd(FDropResult, FShiftStateAtDrop);
  });
  errors.Run([this] { FTargetConfig.Free(); });
  // The drag is over: the owner's link goes here, on its thread, not where the drop source is freed.
  errors.Finish([this] {
    if (FOwnerProxy) FOwnerProxy->ReleaseOwner();
  });
}

// Called when the buttons are released, when Execute leaves the drag and by the destructor; the
// flag makes repeated calls do nothing.
void TZRLDropSource::DetachThreadInput() noexcept {
  if (!FInputAttached) return;
  FInputAttached = false;
  AttachThreadInput(FThreadCurrent, FThreadAttached, false);
}

bool TZRLDropSource::Execute() {
  bool begun = false;
  std::exception_ptr error;
  try {
    TZRLMainThread::Run(
        [&] {
          // Set as the step starts: if Run fails before that, there is neither a drag nor an end
          // step. If BeginStep itself raises, the drag is skipped but EndStep still cleans up.
          begun = true;
          BeginStep();
        },
        true, nullptr);
    if (begun) {
      FThreadCurrent = GetCurrentThreadId();
      // DoDragDrop follows the mouse and keys through its own thread's input state, so a worker
      // has to share the main thread's. A drag run on the main thread needs no attachment.
      if (FThreadAttached != FThreadCurrent)
        FInputAttached = AttachThreadInput(FThreadCurrent, FThreadAttached, true);
      const TScopeExit detach([this] { DetachThreadInput(); });
      OleInitialize(nullptr);
      const TScopeExit uninitialize([] { OleUninitialize(); });
      FDropResult = {};
      uint32_t effect = DROPEFFECT_NONE;
      // A cancel leaves the result empty. A drop with effect 2 gives {dsaMove} and Execute returns
      // true; a drop with effect 0 gives an empty set and false.
      if (DoDragDrop(this, this, zrDropSourceActionsToEffects(FAllowedActions), effect) == DRAGDROP_S_DROP)
        FDropResult += zrDropSourceActionsFromEffects(effect);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (begun) {
    try {
      TZRLMainThread::Run([this] { EndStep(); }, true, nullptr);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);
  return !FDropResult.IsEmpty();
}

void TZRLDropSource::ExecuteInThread(TOwned<TZRLDropSource> ASource) {
  TOwned<TZRLDropSourceThread> thread = MakeOwned<TZRLDropSourceThread>(std::move(ASource));
  // Must precede Start, after which the thread may finish and free itself at any moment. Until
  // then the TOwned frees the thread and its source if something raises.
  thread->SetFreeOnTerminate(true);
  thread->Start();
  thread.release();  // it frees itself
}

HRESULT TZRLDropSource::QueryContinueDrag(bool AEscapePressed, uint32_t AKeyState) {
  if (AEscapePressed || OwnerGone()) return DRAGDROP_S_CANCEL;
  if (AKeyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
  // Done before the wait below: with the inputs still joined, a worker that handles no messages
  // could hold up the main thread's input.
  DetachThreadInput();
  // The owner's veto reads what the main thread owns: it runs there.
  bool allowDrop = true;
  TZRLMainThread::Run([&] { DropStep(allowDrop); }, true, nullptr);
  // The owner may have been freed while the worker waited, even by its own handler, so it is
  // checked again. Without an operation allowDrop stays true.
  return allowDrop && !OwnerGone() ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

HRESULT TZRLDropSource::GiveFeedback(uint32_t) { return DRAGDROP_S_USEDEFAULTCURSORS; }

HRESULT TZRLDropSource::GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) {
  AMedium = STGMEDIUM();
  for (int32_t i = 0; i < FDataProviders->Count(); ++i) {
    TZRLDragDropDataProvider* provider = FDataProviders->GetItem(i);
    if (!provider->IsSupported(AFormat) || !provider->HasData()) continue;
    if (provider->Store(AMedium, AFormat, FTargetConfig.get())) return S_OK;
    ReleaseStgMedium(AMedium);  // what a failed store may have left
  }
  return DV_E_FORMATETC;
}

HRESULT TZRLDropSource::GetDataHere(const FORMATETC&, STGMEDIUM&) { return E_NOTIMPL; }

HRESULT TZRLDropSource::QueryGetData(const FORMATETC& AFormat) {
  if (AFormat.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  for (int32_t i = 0; i < FDataProviders->Count(); ++i) {
    TZRLDragDropDataProvider* provider = FDataProviders->GetItem(i);
    if (provider->IsSupported(AFormat) && provider->HasData()) return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT TZRLDropSource::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& AResult) {
  AResult.ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TZRLDropSource::SetData(const FORMATETC& AFormat, STGMEDIUM& AMedium, bool ARelease) {
  // Set up first so that the early returns release too; on success the block is released after it
  // has been read.
  const TScopeExit release([&] {
    if (ARelease) ReleaseStgMedium(AMedium);
  });
  if (AMedium.tymed != TYMED_HGLOBAL || AFormat.cfFormat != CF_CONFIG()) return E_NOTIMPL;
  if (!FTargetConfig) return E_UNEXPECTED;
  zrHGlobalToIniFile(AMedium.hGlobal, FTargetConfig.get());
  return S_OK;
}

HRESULT TZRLDropSource::EnumFormatEtc(uint32_t ADirection, IRef<IEnumFORMATETC>& AEnum) {
  AEnum.reset();
  if (ADirection != DATADIR_GET) return E_NOTIMPL;
  const IRef<TZRLDropFormatEtcList> list = MakeCounted<TZRLDropFormatEtcList>();
  for (int32_t i = 0; i < FDataProviders->Count(); ++i) {
    TZRLDragDropDataProvider* provider = FDataProviders->GetItem(i);
    // The list is a snapshot: a provider whose HasData changes later does not alter an enumerator
    // already handed out.
    if (provider->HasData()) list->Add(provider->GetFormat());
  }
  if (list->FormatCount() == 0) return E_NOTIMPL;
  AEnum = list;
  return S_OK;
}

HRESULT TZRLDropSource::DAdvise(const FORMATETC&, uint32_t, IInterface*, uint32_t&) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TZRLDropSource::DUnadvise(uint32_t) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TZRLDropSource::EnumDAdvise(IRef<IInterface>& AEnum) {
  AEnum.reset();
  return OLE_E_ADVISENOTSUPPORTED;
}

// ---- The drag's thread ----

TZRLDropSourceThread::TZRLDropSourceThread(TOwned<TZRLDropSource> ADropSource)
    : TZRLThread(true), FDropSource(std::move(ADropSource)) {}

void TZRLDropSourceThread::Execute() {
  NameThreadForDebugging(u"Drag");
  try {
    // If the begin step had started, the end step has already run by the time an error arrives
    // here.
    FDropSource->Execute();
  } catch (...) {
    // Nobody waits for this thread: the error goes where background errors go.
    ReportBackgroundError(u"a drag", std::current_exception());
  }
}
