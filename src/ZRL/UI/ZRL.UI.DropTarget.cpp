/*
 * Receives OLE drags over a window control and passes them to the drop target components attached
 * to it. A map gives each such control one hook, which registers the control's window with OLE and
 * follows it as it is destroyed and created again. On a move the hook looks for the target under
 * the point, makes it active and lets it choose action and hint; a drop goes to the target made
 * active last. TZRLDropTarget turns these calls into events and reads the dragged data back
 * through the hook, while its own settings travel to the source. The map and hooks have no lock,
 * so they must stay on one thread.
 */
#include "ZRL/UI/ZRL.UI.DropTarget.h"

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLDropTargetHook, IDropTarget, IZRLDropTargetHook)
ZRL_IMPLEMENT_CLASS(TZRLDropTargetOptions)
ZRL_IMPLEMENT_CLASS(TZRLDropTarget, IZRLDropTarget)

namespace {

// The hooks by control, made with the first hook and gone with the last.
using THookMap = std::map<TWinControl*, TZRLDropTargetHook*>;
// The map owns no hook: the targets hold references, and so does OLE while a window is registered.
// The pointer is returned by reference so that callers can create and drop the map.
std::unique_ptr<THookMap>& Hooks() {
  static std::unique_ptr<THookMap> hooks;
  return hooks;
}

FORMATETC BlockFormat(uint16_t AFormat) {
  FORMATETC format;
  zrInitFormatEtc(AFormat, format);
  return format;
}

// The keys and buttons a drag reports.
TShiftState DragShiftState(uint32_t AKeyState) {
  TShiftState shift = KeysToShiftState(AKeyState);
  if (AKeyState & MK_ALT) shift += ssAlt;
  return shift;
}

// Names of a dropped file list as the options want them, from the last to the first: URLs stay as
// they are or go; shortcuts give their targets, or every other name its full form.
void PostProcessFiles(TZRLStringList* AFiles, const TZRLDropTargetOptions* AOptions) {
  // Backward, so that a Delete does not shift names still to be visited: removing index 1 of three
  // moves the last one down, and that one is already done.
  for (int32_t i = AFiles->Count() - 1; i >= 0; --i) {
    const UnicodeString name = AFiles->GetString(i);
    if (zrIsURL(name)) {
      // A URL is no file name: expanding it as one would mangle it.
      if (!AOptions->AllowURLsInFiles()) AFiles->Delete(i);
      continue;
    }
    if (AOptions->ExpandShortcuts()) {
      UnicodeString target;
      // A shortcut that cannot be resolved stays in the list under its own name.
      if (zrIsLinkFile(name) && zrShellResolveLink(name, target)) AFiles->SetString(i, target);
    } else {
      AFiles->SetString(i, zrExpandFileName(name));
    }
  }
}

}  // namespace

// Compares whole values, not bits: 2 alone is daMove, but 1 | 2 = 3 matches neither test and
// becomes daCopy. DROPEFFECT_NONE becomes daCopy too, so callers must test for it themselves.
TZRLDropAction zrDropActionFromEffect(uint32_t AEffect) noexcept {
  if (AEffect == DROPEFFECT_MOVE) return daMove;
  if (AEffect == DROPEFFECT_LINK) return daLink;
  return daCopy;
}

uint32_t zrDropActionToEffect(TZRLDropAction AAction) noexcept {
  switch (AAction) {
    case daMove: return DROPEFFECT_MOVE;
    case daLink: return DROPEFFECT_LINK;
    case daCopy: break;
  }
  return DROPEFFECT_COPY;
}

// ==== TZRLDropTargetHook ====

TZRLDropTargetHook::TZRLDropTargetHook(TWinControl* AControl) : FControl(AControl) {}

void TZRLDropTargetHook::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FHintWindow.Free(); });
  errors.Run([this] { Detach(); });
  errors.Run([this] { FTargets.Clear(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLDropTargetHook::AddTarget(IZRLDropTarget* ATarget) { FTargets.Add(ATarget); }

void TZRLDropTargetHook::RemoveTarget(IZRLDropTarget* ATarget) {
  const IRef<TZRLDropTargetHook> keep(this);
  FTargets.Remove(ATarget);
  // The target is off the list by now, so its leave handler cannot get it made active again.
  if (FActiveTarget == ATarget) SetActiveTarget(nullptr);
  // A window left without targets takes no drops: the hook lets it go and is freed with the last
  // reference to it.
  if (FTargets.Count() == 0) Detach();
}

// Can run more than once: BeforeDestruction calls it again after RemoveTarget has. The cleared
// window, the map's own check and FHooked make the second run do nothing. Errors are collected so
// that one failing part does not keep the others from being undone.
void TZRLDropTargetHook::Detach() {
  TReleaseErrors errors;
  errors.Run([this] { RevokeWindow(); });
  errors.Run([this] { TZRLDropTargetHookManager::Remove(this); });
  errors.Run([this] { Unhook(); });
  errors.Raise();
}

void TZRLDropTargetHook::Hook() {
  FControl->AddMessageFilter(MethodOf<&TZRLDropTargetHook::ControlMessage>(this));
  FHooked = true;
  // A window that already exists sends no further WM_CREATE, so it is registered here; a later one
  // is caught by the message filter.
  if (FControl->HandleAllocated()) RegisterWindow();
}

void TZRLDropTargetHook::Unhook() {
  if (!FHooked) return;
  FHooked = false;
  FControl->RemoveMessageFilter(MethodOf<&TZRLDropTargetHook::ControlMessage>(this));
}

void TZRLDropTargetHook::ControlMessage(TControl*, TMessage& AMessage, bool&) {
  // Revoking may let the last reference go.
  const IRef<TZRLDropTargetHook> keep(this);
  // A control may recreate its window while targets stay attached. The old window is revoked
  // during WM_DESTROY, when its handle is still valid, and the new one is registered under the
  // same hook.
  if (AMessage.Msg == WM_CREATE) RegisterWindow();
  else if (AMessage.Msg == WM_DESTROY) RevokeWindow();
}

void TZRLDropTargetHook::RegisterWindow() {
  if (FRegisteredWindow || !FControl->HandleAllocated()) return;
  const HWND window = FControl->Handle();
  // Remembered on success alone, so RevokeWindow does not revoke a registration made by someone
  // else.
  if (RegisterDragDrop(window, this) == S_OK) FRegisteredWindow = window;
}

void TZRLDropTargetHook::RevokeWindow() {
  const HWND window = std::exchange(FRegisteredWindow, nullptr);
  if (window) RevokeDragDrop(window);
}

void TZRLDropTargetHook::SetActiveTarget(IZRLDropTarget* AValue) {
  if (FActiveTarget == AValue) return;
  if (IZRLDropTarget* old = std::exchange(FActiveTarget, nullptr)) old->DoLeave();
  // The old target's leave may have unregistered the new one, or made another one active.
  if (!AValue || FActiveTarget || !FTargets.Contains(AValue)) return;
  FActiveTarget = AValue;
  AValue->DoEnter();
}

IZRLDropTarget* TZRLDropTargetHook::TargetAt(const TPoint& AScreenPoint) {
  IZRLDropTarget* found = nullptr;
  // The callback returns true to go on. Walking from the end lets the target added later win where
  // two cover the same point, as two on one control do by default.
  FTargets.WalkBackwardWhile([&](IZRLDropTarget* ATarget) {
    if (!ATarget->IsTargetAtPoint(AScreenPoint)) return true;
    found = ATarget;
    return false;
  });
  return found;
}

void TZRLDropTargetHook::ShowHint(const UnicodeString& AHint) {
  if (AHint.empty()) {
    FHintWindow.Free();
    return;
  }
  if (!FHintWindow) FHintWindow = MakeOwned<TZRLHintWindow>(nullptr);
  // The hint is set off by the cursor's size so that the pointer does not cover it: a cursor at
  // (100, 200) sized 32 by 32 puts it at (132, 232).
  const TPoint cursor = zrGetCursorPos();
  const TSize size = zrGetCursorSize();
  FHintWindow->ShowFloatHint(AHint, TPoint(cursor.X + size.cx, cursor.Y + size.cy));
}

// Ends both a leave and a drop, as OLE sends no DragLeave after Drop. A target therefore gets
// OnLeave after OnDrop as well.
void TZRLDropTargetHook::LeaveSteps() {
  FHintWindow.Free();
  FMouseAtTarget = false;
  SetActiveTarget(nullptr);  // its leave still reaches the source
  FDataObject.reset();
}

HRESULT TZRLDropTargetHook::DragEnter(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint,
                                      uint32_t& AEffect) {
  FDataObject = ADataObject;
  FMouseAtTarget = true;
  // The targets decide at once, as at every move: the source must not be told "taken" for a point
  // that no target wants, and a drop right after entering goes to the target under it.
  return DragOver(AKeyState, APoint, AEffect);
}

HRESULT TZRLDropTargetHook::DragOver(uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) {
  const IRef<TZRLDropTargetHook> keep(this);
  UnicodeString hint;
  bool allow = AEffect != DROPEFFECT_NONE;
  // A first suggestion that the target may change: an offer of 7 is no single effect, so it starts
  // as daCopy. If OnOver sets daMove, AEffect leaves as 2 and FLastAction keeps the move for Drop.
  TZRLDropAction action = zrDropActionFromEffect(AEffect);
  IZRLDropTarget* active = nullptr;
  if (FDataObject) {
    SetActiveTarget(TargetAt(APoint));
    active = FActiveTarget;
    if (active) active->DoOver(DragShiftState(AKeyState), APoint, hint, allow, action);
  }
  // The target may have left meanwhile (it unregistered, or the drag went).
  if (!allow || !active || active != FActiveTarget || !FDataObject) {
    AEffect = DROPEFFECT_NONE;
    hint.clear();
  } else {
    AEffect = zrDropActionToEffect(action);
    FLastAction = action;
  }
  ShowHint(hint);
  return S_OK;
}

HRESULT TZRLDropTargetHook::DragLeave() {
  const IRef<TZRLDropTargetHook> keep(this);
  LeaveSteps();
  return S_OK;
}

// The result starts as none, so a drop without a target, or one whose handler raises, reports
// nothing taken. The point is not tested again: the target from the last move gets the drop. With
// daMove (2) as the last action, an offer of 7 gives a move, as 7 & 2 is 2; an offer of 1 gives a
// copy, as 1 & 2 is 0.
HRESULT TZRLDropTargetHook::Drop(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint,
                                 uint32_t& AEffect) {
  const IRef<TZRLDropTargetHook> keep(this);
  if (ADataObject) FDataObject = ADataObject;
  const uint32_t offered = AEffect;
  AEffect = DROPEFFECT_NONE;
  std::exception_ptr error;
  IZRLDropTarget* target = FActiveTarget;
  if (FDataObject && offered != DROPEFFECT_NONE && target) {
    FHintWindow.Free();
    // What the last move settled on, as the cursor showed it; the offer decides when that is not in it.
    const TZRLDropAction action =
        offered & zrDropActionToEffect(FLastAction) ? FLastAction : zrDropActionFromEffect(offered);
    FIsDropping = true;
    try {
      target->DoDrop(DragShiftState(AKeyState), APoint, action);
      AEffect = zrDropActionToEffect(action);
    } catch (...) {
      error = std::current_exception();
    }
    FIsDropping = false;
  }
  // Runs after the drop handler, which still needs FDataObject to read the data, and before a
  // caught error is raised again, so a failed drop leaves no active target behind.
  LeaveSteps();
  if (error) std::rethrow_exception(error);
  return S_OK;
}

bool TZRLDropTargetHook::GetData(uint16_t AFormat, STGMEDIUM& AMedium) {
  AMedium = STGMEDIUM();
  if (!FDataObject) return false;
  if (FDataObject->GetData(BlockFormat(AFormat), AMedium) != S_OK) {
    AMedium = STGMEDIUM();
    return false;
  }
  // True hands the block to the caller, who must release it. A medium of another kind is released
  // here, and after a failed request the caller gets an empty one.
  if (AMedium.tymed == TYMED_HGLOBAL) return true;
  ReleaseStgMedium(AMedium);
  return false;
}

bool TZRLDropTargetHook::GetDataAsString(uint16_t AFormat, UnicodeString& AString) {
  AString.clear();
  STGMEDIUM medium;
  if (!GetData(AFormat, medium)) return false;
  const TScopeExit release([&] { ReleaseStgMedium(medium); });
  if (AFormat == CF_HDROP) zrDropFilesToText(medium.hGlobal, AString);
  else zrHGlobalToText(medium.hGlobal, AFormat == CF_UNICODETEXT, AString);
  // True means that data came, not that the text is non-empty.
  return true;
}

bool TZRLDropTargetHook::HasData(uint16_t AFormat) {
  return FDataObject && FDataObject->QueryGetData(BlockFormat(AFormat)) == S_OK;
}

void TZRLDropTargetHook::SendConfig(TZRLIniFile* AConfig) {
  if (!FDataObject) return;
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = zrIniFileToHGlobal(AConfig);
  // The answer is ignored: a source that does not know this format refuses it, and the drag goes
  // on without the settings.
  FDataObject->SetData(BlockFormat(CF_CONFIG()), medium, true);  // the source takes the block
}

// ==== TZRLDropTargetHookManager ====

void TZRLDropTargetHookManager::Register(TWinControl* AControl, IZRLDropTarget* ATarget,
                                         IRef<IZRLDropTargetHook>& AHook) {
  // OLE accepts one drop target per window, so further targets on the same control share its hook.
  IRef<TZRLDropTargetHook> hook(Find(AControl));
  if (!hook) {
    hook = MakeCounted<TZRLDropTargetHook>(AControl);
    std::unique_ptr<THookMap>& hooks = Hooks();
    if (!hooks) hooks = std::make_unique<THookMap>();
    hooks->emplace(AControl, hook.get());
    hook->Hook();
  }
  hook->AddTarget(ATarget);
  AHook = hook;
}

void TZRLDropTargetHookManager::Unregister(IZRLDropTargetHook* AHook, IZRLDropTarget* ATarget) {
  if (auto* hook = Cast<TZRLDropTargetHook>(InterfaceObject(AHook))) hook->RemoveTarget(ATarget);
}

TZRLDropTargetHook* TZRLDropTargetHookManager::Find(TWinControl* AControl) {
  const std::unique_ptr<THookMap>& hooks = Hooks();
  if (!hooks) return nullptr;
  const auto found = hooks->find(AControl);
  return found == hooks->end() ? nullptr : found->second;
}

void TZRLDropTargetHookManager::Remove(TZRLDropTargetHook* AHook) {
  std::unique_ptr<THookMap>& hooks = Hooks();
  if (!hooks) return;
  const auto found = hooks->find(AHook->Control());
  // The entry may belong to a newer hook: if the control gets a target again before a detached
  // hook is freed, that hook's BeforeDestruction comes here a second time and must not erase its
  // successor.
  if (found != hooks->end() && found->second == AHook) hooks->erase(found);
  if (hooks->empty()) hooks.reset();
}

// ==== TZRLDropTargetOptions ====

void TZRLDropTargetOptions::PublishProperties(TClassPublisher<TZRLDropTargetOptions>& P) {
  using C = TZRLDropTargetOptions;
  P.Property(u"AllowURLsInFiles", &C::AllowURLsInFiles, &C::SetAllowURLsInFiles).Default(true);
  P.Property(u"ExpandShortcuts", &C::ExpandShortcuts, &C::SetExpandShortcuts).Default(true);
}

void TZRLDropTargetOptions::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TZRLDropTargetOptions>(ASource)) {
    FAllowURLsInFiles = source->FAllowURLsInFiles;
    FExpandShortcuts = source->FExpandShortcuts;
    return;
  }
  inherited::Assign(ASource);
}

// ==== TZRLDropTarget ====

void TZRLDropTarget::PublishProperties(TClassPublisher<TZRLDropTarget>& P) {
  using C = TZRLDropTarget;
  P.Property(u"Target", &C::Target, &C::SetTarget);
  P.Property(u"Options", &C::Options, &C::SetOptions);
  P.Event<TZRLDropTargetDropEvent>(u"OnDrop");
  P.Event<TNotifyEvent>(u"OnEnter");
  P.Event<TNotifyEvent>(u"OnLeave");
  P.Event<TZRLDropTargetOverEvent>(u"OnOver");
  P.Event<TZRLDropTargetScrollEvent>(u"OnScroll");
}

TZRLDropTarget::TZRLDropTarget(TComponent* AOwner)
    : TComponent(AOwner), FConfig(MakeOwned<TZRLIniFile>()), FOptions(MakeOwned<TZRLDropTargetOptions>()) {
  FConfig->SetOnChanged(MethodOf<&TZRLDropTarget::ConfigChanged>(this));
}

TZRLDropTarget::~TZRLDropTarget() = default;

void TZRLDropTarget::BeforeDestruction() {
  TReleaseErrors errors;
  // The target goes first: if a drag is over it, it still gets its leave while hook, settings and
  // events are in place. The change handler points into this object and has to go before it does.
  errors.Run([this] { SetTarget(nullptr); });
  errors.Run([this] { FConfig->SetOnChanged(TNotifyEvent()); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLDropTarget::SetTarget(TWinControl* AValue) {
  if (AValue == FTarget) return;
  if (TWinControl* old = FTarget) {
    TReleaseErrors errors;
    // FTarget and FHook are still set here because unregistering an active target calls DoLeave,
    // which sends through the hook. They are cleared even if this raises, and the error then keeps
    // a new control from being attached.
    errors.Run([this] { TZRLDropTargetHookManager::Unregister(FHook.get(), this); });
    FTarget = nullptr;
    errors.Run([&] { old->RemoveFreeNotification(this); });
    FHook.reset();
    errors.Raise();
  }
  if (!AValue) return;
  AValue->FreeNotification(this);
  FTarget = AValue;
  TZRLDropTargetHookManager::Register(AValue, this, FHook);
}

void TZRLDropTarget::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The control is being freed: letting go of it here keeps neither this component nor the hook
  // map pointing at it.
  if (AOperation == opRemove && AComponent == FTarget) SetTarget(nullptr);
}

TRect TZRLDropTarget::GetTargetClientRect() { return FTarget ? FTarget->ClientRect() : TRect(); }

TPoint TZRLDropTarget::ScreenToClient(const TPoint& P) { return FTarget ? FTarget->ScreenToClient(P) : P; }

bool TZRLDropTarget::IsTargetAtPoint(const TPoint& AScreenPoint) {
  return FTarget && GetTargetClientRect().Contains(ScreenToClient(AScreenPoint));
}

void TZRLDropTarget::DoEnter() {
  FTargetIsActive = true;
  // OnEnter comes first so that its handler can still adjust the settings. A change there goes out
  // at once through ConfigChanged, as the target already counts as active; the send below delivers
  // them even when nothing changed.
  zrCallNotifyEvent(this, OnEnter);
  if (FHook) FHook->SendConfig(FConfig.get());
}

void TZRLDropTarget::DoLeave() {
  // Cleared first so that a settings change made in OnLeave is no longer sent. The empty settings
  // go out before the event, so the source does not render for the next target with the ones of
  // this target.
  FTargetIsActive = false;
  if (FHook) FHook->SendConfig(nullptr);
  zrCallNotifyEvent(this, OnLeave);
}

void TZRLDropTarget::DoOver(TShiftState AShift, const TPoint& AScreenPoint, UnicodeString& AHint, bool& AAllow,
                            TZRLDropAction& AAction) {
  const TPoint p = ScreenToClient(AScreenPoint);
  // Each DragOver scrolls at most one step, before OnOver, so the handler works on the content as
  // it lies after scrolling. Without a handler the offered action stands and the drop is allowed.
  CheckAutoScroll(p);
  if (OnOver.Assigned()) OnOver(this, AShift, p, AHint, AAllow, AAction);
}

void TZRLDropTarget::DoDrop(TShiftState AShift, const TPoint& AScreenPoint, TZRLDropAction AAction) {
  if (OnDrop.Assigned()) OnDrop(this, AShift, ScreenToClient(AScreenPoint), AAction);
}

// Lines to scroll, negative for up, by distance from the upper and lower edges. In a rectangle
// from 0 to 200, Y = 5 gives -4, 12 gives -1, 100 gives 0, 190 gives 1 (10 above the bottom) and
// 195 gives 4. The upper edge is tested first and wins where the bands overlap: in a height of 20,
// Y = 10 gives -1.
int32_t TZRLDropTarget::AutoScrollSpeed(const TRect& AClientRect, const TPoint& P) noexcept {
  const int32_t belowTop = P.Y - AClientRect.Top;
  const int32_t aboveBottom = AClientRect.Bottom - P.Y;
  if (belowTop < 8) return -4;
  if (belowTop < 16) return -1;
  if (aboveBottom < 8) return 4;
  if (aboveBottom < 16) return 1;
  return 0;
}

void TZRLDropTarget::CheckAutoScroll(const TPoint& P) {
  const int32_t speed = AutoScrollSpeed(GetTargetClientRect(), P);
  if (speed != 0) DoScroll(std::abs(speed), speed < 0 ? mwdUp : mwdDown, P);
}

void TZRLDropTarget::DoScroll(int32_t ALines, TZRLMouseWheelDirection ADirection, const TPoint& P) {
  bool handled = false;
  if (OnScroll.Assigned()) OnScroll(this, P, ALines, ADirection, handled);
  if (handled) return;
  // FTarget is tested before each line because handling the message may detach the control.
  for (int32_t i = 0; i < ALines && FTarget; ++i)
    FTarget->Perform(WM_VSCROLL, ADirection == mwdUp ? SB_LINEUP : SB_LINEDOWN, 0);
}

void TZRLDropTarget::ConfigChanged(TObject*) {
  // Changes made while no drag is over the target need no sending: DoEnter sends the settings as
  // they are then.
  if (FTargetIsActive && FHook) FHook->SendConfig(FConfig.get());
}

// ---- The drag's data ----

bool TZRLDropTarget::GetData(uint16_t AFormat, STGMEDIUM& AMedium) {
  AMedium = STGMEDIUM();
  return FHook && FHook->GetData(AFormat, AMedium);
}

bool TZRLDropTarget::GetDataAsString(uint16_t AFormat, UnicodeString& AString) {
  AString.clear();
  return FHook && FHook->GetDataAsString(AFormat, AString);
}

bool TZRLDropTarget::HasData(uint16_t AFormat) { return FHook && FHook->HasData(AFormat); }

bool TZRLDropTarget::GetText(UnicodeString& AText) {
  return GetDataAsString(CF_UNICODETEXT, AText) || GetDataAsString(CF_TEXT, AText);
}

bool TZRLDropTarget::HasText() { return HasData(CF_UNICODETEXT) || HasData(CF_TEXT); }

bool TZRLDropTarget::HasFiles() {
  // A quick test that reads no data: with text present it answers true although GetFiles may still
  // find no URL in it.
  return HasData(CF_HDROP) || HasData(CF_FILEURIS()) || (FOptions->AllowURLsInFiles() && HasText());
}

bool TZRLDropTarget::GetFiles(TOwned<TZRLStringList>& AFiles) {
  AFiles.reset();
  TOwned<TZRLStringList> files = MakeOwned<TZRLStringList>();
  // The first format present decides. If its data cannot be read, or the options leave no name,
  // the answer is false, and neither the other format nor the text is tried.
  for (const uint16_t format : {CF_FILEURIS(), CF_HDROP}) {
    if (!HasData(format)) continue;
    STGMEDIUM medium;
    if (!GetData(format, medium)) return false;
    const TScopeExit release([&] { ReleaseStgMedium(medium); });
    if (!zrDropFilesToStrings(medium.hGlobal, files.get())) return false;
    PostProcessFiles(files.get(), FOptions.get());
    if (files->Count() == 0) return false;
    AFiles = std::move(files);
    return true;
  }
  // Links dragged as text (a browser's address) count as files.
  UnicodeString text;
  // The text as a whole has to pass as a URL before it is split; after that, lines that are not
  // URLs are dropped, again backward because of Delete.
  if (!FOptions->AllowURLsInFiles() || !GetText(text) || !zrIsURL(text)) return false;
  files->SetText(text);
  for (int32_t i = files->Count() - 1; i >= 0; --i) {
    const UnicodeString line = zrTrim(files->GetString(i));
    if (zrIsURL(line)) files->SetString(i, line);
    else files->Delete(i);
  }
  if (files->Count() == 0) return false;
  AFiles = std::move(files);
  return true;
}

bool TZRLDropTarget::GetConfig(TOwned<TZRLIniFile>& AConfig) {
  AConfig.reset();
  if (!HasData(CF_CONFIG())) return false;
  STGMEDIUM medium;
  if (!GetData(CF_CONFIG(), medium)) return false;
  const TScopeExit release([&] { ReleaseStgMedium(medium); });
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>();
  zrHGlobalToIniFile(medium.hGlobal, config.get());
  // Handed over once it is filled, so AConfig stays empty if reading the block raises.
  AConfig = std::move(config);
  return true;
}
