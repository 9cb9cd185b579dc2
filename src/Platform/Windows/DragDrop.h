#pragma once
// Drag and drop inside the program and from other programs, through the data-object, source and
// target contracts the UI is written against.
//
// A window registers a target (RegisterDragDrop); the deepest registered window under the pointer
// receives the drag: DragEnter when the drag comes to it, DragOver at every move and key change,
// DragLeave when it goes elsewhere, Drop at the release. Targets run on the main thread.
//
// DoDragDrop runs a modal drag loop on the calling thread, any thread. The main thread's loop keeps
// running meanwhile (painting, timers) and grabs the pointer and the keyboard for the drag (a window
// that held the capture loses it), handing every pointer and key change to the loop; the source and the data object are called on the
// calling thread, the targets on the main thread (the caller waiting for each answer, and serving
// the targets' calls of the data object meanwhile). On the main thread the loop runs nested there.
// Windows of other programs are no target: over them the effect is none.
//
// Drops from other programs (the X11 backend's XDND, the headless backend's pretend program) reach
// the same targets, with a data object that reads the other program's data on demand.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/DataTransfer.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Interfaces.h"
#include "Platform/Windows/Messages.h"

inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;

// The key state a drag reports: the MK_ flags of the mouse messages, and Alt.
inline constexpr uint32_t MK_ALT = 0x0020;

enum : uint32_t { DATADIR_GET = 1, DATADIR_SET = 2 };

// Data in a medium: a memory block (TYMED_HGLOBAL) or nothing. The receiver owns it and gives it
// back with ReleaseStgMedium: the block is freed, unless pUnkForRelease is set, which is released
// instead (the block stays its giver's).
struct STGMEDIUM {
  uint32_t tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;
  IInterface* pUnkForRelease = nullptr;
};
// Frees what the medium holds and empties it.
void ReleaseStgMedium(STGMEDIUM& AMedium);

class IEnumFORMATETC : public virtual IInterface {
  ZRL_INTERFACE_ID(IEnumFORMATETC, "{00000103-0000-0000-C000-000000000046}")
 public:
  // Copies up to ACount formats from the cursor on into AFormats, advancing the cursor; AFetched
  // (when given) gets how many. S_OK when all ACount came, else S_FALSE.
  virtual HRESULT Next(uint32_t ACount, FORMATETC* AFormats, uint32_t* AFetched) = 0;
  virtual HRESULT Skip(uint32_t ACount) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IRef<IEnumFORMATETC>& AEnum) = 0;
};

// A counted enumerator over its own copy of a list of formats: what a data object's
// EnumFormatEtc hands out.
class TFormatEtcEnumerator : public TInterfacedObject, public virtual IEnumFORMATETC {
  ZRL_CLASS(TFormatEtcEnumerator, TInterfacedObject)

 public:
  TFormatEtcEnumerator() = default;
  TFormatEtcEnumerator(std::vector<FORMATETC> AFormats, size_t ACursor);

  void Add(const FORMATETC& AFormat) { FFormats.push_back(AFormat); }
  // The formats and the cursor of ASource.
  void Assign(const TFormatEtcEnumerator& ASource);
  // Raises EArgumentOutOfRangeException outside 0 .. Count - 1.
  const FORMATETC& Format(size_t AIndex) const;
  size_t Count() const noexcept { return FFormats.size(); }

  HRESULT Next(uint32_t ACount, FORMATETC* AFormats, uint32_t* AFetched) override;
  // S_FALSE when the cursor would pass the end, where it stops.
  HRESULT Skip(uint32_t ACount) override;
  HRESULT Reset() override;
  // A new enumerator of the same formats, at the same place.
  HRESULT Clone(IRef<IEnumFORMATETC>& AEnum) override;

 protected:
  std::vector<FORMATETC> FFormats;
  size_t FCursor = 0;
};

class IDataObject : public virtual IInterface {
  ZRL_INTERFACE_ID(IDataObject, "{0000010E-0000-0000-C000-000000000046}")
 public:
  virtual HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) = 0;
  virtual HRESULT GetDataHere(const FORMATETC& AFormat, STGMEDIUM& AMedium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC& AFormat) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC& AFormat, FORMATETC& AResult) = 0;
  // With ARelease the object takes the medium (and releases it also when it fails).
  virtual HRESULT SetData(const FORMATETC& AFormat, STGMEDIUM& AMedium, bool ARelease) = 0;
  virtual HRESULT EnumFormatEtc(uint32_t ADirection, IRef<IEnumFORMATETC>& AEnum) = 0;
  virtual HRESULT DAdvise(const FORMATETC& AFormat, uint32_t AFlags, IInterface* ASink, uint32_t& AConnection) = 0;
  virtual HRESULT DUnadvise(uint32_t AConnection) = 0;
  virtual HRESULT EnumDAdvise(IRef<IInterface>& AEnum) = 0;
};

// A counted data object that tells no one of changes: the advise calls answer
// OLE_E_ADVISENOTSUPPORTED (no drag needs them). Data objects derive from it for the rest.
class TDataObjectWithoutAdvise : public TInterfacedObject, public virtual IDataObject {
  ZRL_CLASS(TDataObjectWithoutAdvise, TInterfacedObject)

 public:
  HRESULT DAdvise(const FORMATETC& AFormat, uint32_t AFlags, IInterface* ASink, uint32_t& AConnection) override;
  HRESULT DUnadvise(uint32_t AConnection) override;
  HRESULT EnumDAdvise(IRef<IInterface>& AEnum) override;
};

class IDropSource : public virtual IInterface {
  ZRL_INTERFACE_ID(IDropSource, "{00000121-0000-0000-C000-000000000046}")
 public:
  // At every key or button change: S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL ends.
  virtual HRESULT QueryContinueDrag(bool AEscapePressed, uint32_t AKeyState) = 0;
  // After every answer of a target: DRAGDROP_S_USEDEFAULTCURSORS shows the effect's cursor.
  virtual HRESULT GiveFeedback(uint32_t AEffect) = 0;
};

class IDropTarget : public virtual IInterface {
  ZRL_INTERFACE_ID(IDropTarget, "{00000122-0000-0000-C000-000000000046}")
 public:
  // APoint on the screen; AEffect comes in as the effects the source allows and goes back as the
  // one the target would take.
  virtual HRESULT DragEnter(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) = 0;
  virtual HRESULT DragOver(uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) = 0;
};

// Nothing to start or end: the contracts need no apartment. Answer S_OK.
HRESULT OleInitialize(void* AReserved);
void OleUninitialize();

// Main thread only. The window (a top-level or a child) takes drags; the registration holds a
// reference to the target until revoked or the window goes. DRAGDROP_E_INVALIDHWND for no window,
// DRAGDROP_E_ALREADYREGISTERED when it has one, E_INVALIDARG for no target.
HRESULT RegisterDragDrop(HWND AWnd, IDropTarget* ATarget);
// DRAGDROP_E_NOTREGISTERED when the window has no target.
HRESULT RevokeDragDrop(HWND AWnd);

// The modal drag loop (see above). AOKEffects: the DROPEFFECT_ values the source allows; AEffect
// gets the effect of the drop. DRAGDROP_S_DROP when a target took the drop, DRAGDROP_S_CANCEL when
// the source cancelled or no target took it, E_INVALIDARG without a data object or source,
// E_UNEXPECTED while another drag runs or when the layer is not running.
HRESULT DoDragDrop(IDataObject* ADataObject, IDropSource* ADropSource, uint32_t AOKEffects, uint32_t& AEffect);

// Input is not per thread here: nothing to attach. Answers true.
bool AttachThreadInput(uint32_t AIdAttach, uint32_t AIdAttachTo, bool AAttach);
