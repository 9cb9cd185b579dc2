#pragma once
// Dragging data out of a control: the drag's data object and source, run on a worker thread of its
// own so that the main thread's loop goes on painting; the owner that started it hears on the main
// thread when it begins, when the user lets go (and may refuse the drop there) and how it ended.
//
// What is dragged comes from data providers, one per format, asked in the order they were added.
// A drop target of this program may send the source its settings ("ZRL.CFG", a UTF-16 INI text)
// before it asks for data, and every provider then renders with them. Drags stay inside the
// program: over another program's window there is no target, and the drag ends with no action.
//
// Threads: the owner fills the drop source and calls ExecuteInThread on the main thread. The worker
// runs the drag loop, QueryContinueDrag, GiveFeedback, the data object and the providers' Store.
// The begin step, the owner's DropSourceDrop and the end step run on the main thread while the
// worker waits.

#include <atomic>
#include <cstdint>

#include "Platform/Graphics/DataTransfer.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/System/Sets.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/Base/ZRL.Threading.h"

class TZRLIniFile;

// As drop effects these are the set's bits: copy 1, move 2, link 4.
enum TZRLDropSourceAction : uint8_t { dsaCopy, dsaMove, dsaLink };
using TZRLDropSourceActions = TSet<TZRLDropSourceAction, 8>;
inline constexpr TZRLDropSourceActions AllDropSourceActions{dsaCopy, dsaMove, dsaLink};

uint32_t zrDropSourceActionsToEffects(TZRLDropSourceActions AActions) noexcept;
// The copy, move and link bits of AEffects; others are dropped.
TZRLDropSourceActions zrDropSourceActionsFromEffects(uint32_t AEffects) noexcept;

// Renders one format of the dragged data.
class TZRLDragDropDataProvider : public TObject {
  ZRL_CLASS(TZRLDragDropDataProvider, TObject)

 public:
  virtual FORMATETC GetFormat() = 0;
  virtual bool HasData() = 0;
  // AFormat names the provider's format in a medium it can give: every medium of the provider's is
  // among AFormat's.
  virtual bool IsSupported(const FORMATETC& AFormat);
  // Fills AMedium (which the caller then owns); ATargetConfig holds what the target sent, and is
  // nullptr outside a drag. False when there is nothing to give.
  virtual bool Store(STGMEDIUM& AMedium, const FORMATETC& AFormat, TZRLIniFile* ATargetConfig) = 0;
};

// The owner's settings, offered to targets under "ZRL.CFG".
class TZRLDragDropDataProviderConfig : public TZRLDragDropDataProvider {
  ZRL_CLASS(TZRLDragDropDataProviderConfig, TZRLDragDropDataProvider)

 public:
  TZRLDragDropDataProviderConfig();
  // A copy of AConfig; empty settings for nullptr.
  explicit TZRLDragDropDataProviderConfig(const TZRLIniFile* AConfig);

  FORMATETC GetFormat() override;
  bool HasData() override { return true; }
  // The settings in their "ZRL.CFG" form: the byte order mark FF FE, then for each section that has
  // lines "[name]", its lines and an empty line, each ended by CR LF, all UTF-16LE.
  bool Store(STGMEDIUM& AMedium, const FORMATETC& AFormat, TZRLIniFile* ATargetConfig) override;

  TZRLIniFile* Config() const noexcept { return FConfig.get(); }

 private:
  TOwned<TZRLIniFile> FConfig;
};

// What the owner of a drag hears, on the main thread. DropSourceDrop comes when the user lets go
// over a target and may refuse the drop; DropSourceEnd comes whenever DropSourceBegin came, with
// the actions the target took (none when cancelled or refused).
class IZRLDropSourceOperation : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDropSourceOperation, "{F8DF8282-CEEA-45A4-BD28-6036B3747D5F}")
 public:
  virtual void DropSourceBegin() = 0;
  virtual void DropSourceDrop(bool& AAllowDrop) = 0;
  virtual void DropSourceEnd(TZRLDropSourceActions AActions, TShiftState AShiftState) = 0;
};

// Stands for the owner of a drag: the drop source holds it, so the worker never holds the owner
// itself. It answers interfaces itself first, then through the owner while the owner exists (on the
// main thread only: the owner lives there). An owner freed during the drag sets OwnerGone, which the
// worker reads to cancel.
class TZRLDropSourceOwnerProxy : public TZRLInterfacedObject, public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TZRLDropSourceOwnerProxy, TZRLInterfacedObject)

 public:
  // Main thread. AOwner must be able to have object links (a component, or a class that releases
  // them).
  explicit TZRLDropSourceOwnerProxy(TObject* AOwner);

  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;

  // Main thread: the owner, nullptr once it is gone or released.
  TObject* Owner() const noexcept { return FOwner.get(); }
  // Any thread.
  bool OwnerGone() const noexcept { return FOwnerGone.load(std::memory_order_acquire); }
  // Main thread: lets the owner go (the drag is over), leaving OwnerGone as it is.
  void ReleaseOwner();

 private:
  void Removing(TObject* AObject) override;

  TZRLWeak<TObject> FOwner;
  std::atomic<bool> FOwnerGone{false};
};

// The formats a drop source offers, as its EnumFormatEtc hands them out.
class TZRLDropFormatEtcList : public TFormatEtcEnumerator {
  ZRL_CLASS(TZRLDropFormatEtcList, TFormatEtcEnumerator)

 public:
  using TFormatEtcEnumerator::TFormatEtcEnumerator;
  const FORMATETC& GetFormat(int32_t AIndex) const { return Format(static_cast<size_t>(AIndex)); }
  int32_t FormatCount() const noexcept { return static_cast<int32_t>(Count()); }
  HRESULT Clone(IRef<IEnumFORMATETC>& AEnum) override;
};

class TZRLDropSource : public TZRLUnknownObject, public virtual IDataObject, public virtual IDropSource {
  ZRL_CLASS(TZRLDropSource, TZRLUnknownObject)

 public:
  // AOwner hears the drag's steps when it answers IZRLDropSourceOperation; an owner that may go
  // during the drag is given as a TZRLDropSourceOwnerProxy. The drop source keeps a reference.
  explicit TZRLDropSource(IInterface* AOwner);
  ~TZRLDropSource() override;

  // Interfaces the drop source does not answer are asked of its owner.
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override;

  // Runs the drag on the calling thread (the worker's, or the main thread's, where the drag loop
  // runs nested): the begin step, the drag, the end step. True when something was dropped. What
  // raises ends the drag; the end step still runs, then it is raised again.
  bool Execute();
  // Main thread: runs Execute on a worker of its own, which frees the drop source when done. An
  // error that ends the drag goes to the background-error hook.
  static void ExecuteInThread(TOwned<TZRLDropSource> ASource);

  TZRLDropSourceActions AllowedActions() const noexcept { return FAllowedActions; }
  void SetAllowedActions(TZRLDropSourceActions AValue) noexcept { FAllowedActions = AValue; }
  // Owns its providers.
  TZRLObjectList<TZRLDragDropDataProvider>* DataProviders() const noexcept { return FDataProviders.get(); }
  IInterface* Owner() const noexcept { return FOwner.get(); }
  TZRLDropSourceActions DropResult() const noexcept { return FDropResult; }
  TShiftState ShiftStateAtDrop() const noexcept { return FShiftStateAtDrop; }
  // What the target sent, from the begin step to the end step; nullptr outside.
  TZRLIniFile* TargetConfig() const noexcept { return FTargetConfig.get(); }

  // ---- IDropSource (the drag's thread) ----
  // Escape, or the owner gone: cancel. A button (left or right) still down: go on. Released: the
  // owner may refuse the drop, on the main thread.
  HRESULT QueryContinueDrag(bool AEscapePressed, uint32_t AKeyState) override;
  HRESULT GiveFeedback(uint32_t AEffect) override;

  // ---- IDataObject (the drag's thread) ----
  // The first provider that supports the format, has data and stores it; else DV_E_FORMATETC.
  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override;
  HRESULT GetDataHere(const FORMATETC& AFormat, STGMEDIUM& AMedium) override;
  HRESULT QueryGetData(const FORMATETC& AFormat) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC& AFormat, FORMATETC& AResult) override;
  // "ZRL.CFG" in a block replaces TargetConfig (a null block empties it): S_OK; E_UNEXPECTED outside
  // a drag; anything else E_NOTIMPL. With ARelease the medium is released whatever the answer.
  HRESULT SetData(const FORMATETC& AFormat, STGMEDIUM& AMedium, bool ARelease) override;
  // DATADIR_GET only: the formats of the providers that have data, in order; E_NOTIMPL and no
  // enumerator when none has.
  HRESULT EnumFormatEtc(uint32_t ADirection, IRef<IEnumFORMATETC>& AEnum) override;
  HRESULT DAdvise(const FORMATETC& AFormat, uint32_t AFlags, IInterface* ASink, uint32_t& AConnection) override;
  HRESULT DUnadvise(uint32_t AConnection) override;
  HRESULT EnumDAdvise(IRef<IInterface>& AEnum) override;

 private:
  // On the main thread, the caller waiting.
  void BeginStep();
  void DropStep(bool& AAllowDrop);
  void EndStep();
  IRef<IZRLDropSourceOperation> Operation() const;
  bool OwnerGone() const noexcept;
  void DetachThreadInput() noexcept;

  TZRLDropSourceActions FAllowedActions = AllDropSourceActions;
  TOwned<TZRLObjectList<TZRLDragDropDataProvider>> FDataProviders;
  TZRLDropSourceActions FDropResult;
  IRef<IInterface> FOwner;
  TZRLDropSourceOwnerProxy* FOwnerProxy = nullptr;  // FOwner, when it is a proxy
  TShiftState FShiftStateAtDrop;
  TOwned<TZRLIniFile> FTargetConfig;
  uint32_t FThreadAttached = 0;
  uint32_t FThreadCurrent = 0;
  bool FInputAttached = false;
};

// Runs one drag and frees itself and its drop source when done.
class TZRLDropSourceThread : public TZRLThread {
  ZRL_CLASS(TZRLDropSourceThread, TZRLThread)

 public:
  explicit TZRLDropSourceThread(TOwned<TZRLDropSource> ADropSource);

 protected:
  void Execute() override;

 private:
  TOwned<TZRLDropSource> FDropSource;
};
