#pragma once
// Drops onto a windowed control: files from a file manager, links and text from other programs, and
// what this program's own drags carry. A TZRLDropTarget is bound to a control (Target); it reports
// enter, over, leave and drop in the control's client coordinates, reads the dragged files, text and
// "ZRL.CFG" settings, scrolls the control while the pointer rests near its top or bottom edge and
// may show a hint beside the cursor.
//
// Several targets may share one control's window: one hook per control registers the window for
// drops and hands each point of a drag to the last registered target that claims it. The hook
// follows the window: registered when it is made, revoked when it goes, so a recreated window
// keeps taking drops. Everything here runs on the main thread.
//
// What other programs hand over is read only through the clipboard helpers, which stay within the
// block: bad data gives False or nothing, never a read past its end.

#include <cstdint>
#include <functional>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Persistent.h"
#include "Platform/Graphics/DataTransfer.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/ShiftState.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

class TControl;
class TWinControl;
class TZRLHintWindow;
class TZRLIniFile;
class TZRLStringList;
struct TMessage;

// From drop effects: exactly move gives daMove, exactly link daLink, anything else daCopy.
enum TZRLDropAction : uint8_t { daCopy, daMove, daLink };

TZRLDropAction zrDropActionFromEffect(uint32_t AEffect) noexcept;
uint32_t zrDropActionToEffect(TZRLDropAction AAction) noexcept;

// What the hook asks of a target. Points are on the screen.
class IZRLDropTarget : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDropTarget, "{B57F63C7-8228-45FC-80DB-065E5FFC8F3A}")
 public:
  virtual void DoDrop(TShiftState AShift, const TPoint& AScreenPoint, TZRLDropAction AAction) = 0;
  virtual void DoEnter() = 0;
  virtual void DoLeave() = 0;
  virtual void DoOver(TShiftState AShift, const TPoint& AScreenPoint, UnicodeString& AHint, bool& AAllow,
                      TZRLDropAction& AAction) = 0;
  virtual bool IsTargetAtPoint(const TPoint& AScreenPoint) = 0;
};

// What a target asks of its hook: the drag's data, and a way to send settings back to its source.
class IZRLDropTargetHook : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLDropTargetHook, "{D0B4CD71-C793-468C-895E-0DAC648D8AD6}")
 public:
  virtual void GetActiveTarget(IRef<IZRLDropTarget>& ATarget) = 0;
  // The format in a block; the caller releases the medium. False without a drag or such data.
  virtual bool GetData(uint16_t AFormat, STGMEDIUM& AMedium) = 0;
  // CF_UNICODETEXT as UTF-16 text, CF_HDROP as the names one a line, any other format as 8-bit text
  // in the system's code page, each ending at its zero character or the block's end.
  virtual bool GetDataAsString(uint16_t AFormat, UnicodeString& AString) = 0;
  virtual bool HasData(uint16_t AFormat) = 0;
  // Sends the settings as "ZRL.CFG" to the drag's source (nullptr: an empty block, which clears
  // what a source of this program holds). Nothing without a drag.
  virtual void SendConfig(TZRLIniFile* AConfig) = 0;
};

// The one hook of a control: registers its window for drops and routes each drag to its targets.
// It lives while references to it do (its targets, the window's registration) and lets the control
// go when its last target leaves.
class TZRLDropTargetHook : public TInterfacedObject, public virtual IDropTarget, public virtual IZRLDropTargetHook {
  ZRL_CLASS(TZRLDropTargetHook, TInterfacedObject)

 public:
  explicit TZRLDropTargetHook(TWinControl* AControl);
  // Detaches (see Detach) and frees the hint window.
  void BeforeDestruction() override;

  // ---- IDropTarget ----
  HRESULT DragEnter(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) override;
  HRESULT DragOver(uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* ADataObject, uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) override;

  // ---- IZRLDropTargetHook ----
  void GetActiveTarget(IRef<IZRLDropTarget>& ATarget) override { ATarget = FActiveTarget; }
  bool GetData(uint16_t AFormat, STGMEDIUM& AMedium) override;
  bool GetDataAsString(uint16_t AFormat, UnicodeString& AString) override;
  bool HasData(uint16_t AFormat) override;
  void SendConfig(TZRLIniFile* AConfig) override;

  // Setting it leaves the old target (DoLeave) and enters the new one (DoEnter).
  IZRLDropTarget* ActiveTarget() const noexcept { return FActiveTarget; }
  void SetActiveTarget(IZRLDropTarget* AValue);
  TWinControl* Control() const noexcept { return FControl; }
  // The hint beside the cursor while a target gives one; nullptr otherwise.
  TZRLHintWindow* HintWindow() const noexcept { return FHintWindow.get(); }
  bool IsDropping() const noexcept { return FIsDropping; }

 private:
  friend class TZRLDropTargetHookManager;

  void AddTarget(IZRLDropTarget* ATarget);
  void RemoveTarget(IZRLDropTarget* ATarget);
  // A filter of the control's messages: registers its window when it is made, revokes it when it
  // goes, and lets every message on to the control.
  void ControlMessage(TControl* AControl, TMessage& AMessage, bool& AHandled);
  void Hook();
  void Unhook();
  // Lets the control and its window go: no drops, no longer the control's hook.
  void Detach();
  void RegisterWindow();
  void RevokeWindow();
  // The last registered target that claims the point; nullptr when none does.
  IZRLDropTarget* TargetAt(const TPoint& AScreenPoint);
  void ShowHint(const UnicodeString& AHint);
  void LeaveSteps();

  // Targets are components: they leave the hook before they go, so it holds them without references.
  IZRLDropTarget* FActiveTarget = nullptr;
  TWinControl* FControl;
  IRef<IDataObject> FDataObject;
  TOwned<TZRLHintWindow> FHintWindow;
  HWND FRegisteredWindow = nullptr;
  bool FHooked = false;
  bool FIsDropping = false;
  bool FMouseAtTarget = false;
  TZRLDropAction FLastAction = daCopy;  // what the last DragOver settled on
  TCalloutList<IZRLDropTarget*, caWaitForNextWalk> FTargets;  // in order of registration
};

// The hooks by control: one per control that has drop targets.
class TZRLDropTargetHookManager {
 public:
  // The control's hook (made when it has none) with ATarget appended to its targets.
  static void Register(TWinControl* AControl, IZRLDropTarget* ATarget, IRef<IZRLDropTargetHook>& AHook);
  // ATarget leaves the hook's targets; when it was the active one, it gets DoLeave.
  static void Unregister(IZRLDropTargetHook* AHook, IZRLDropTarget* ATarget);
  // The hook of a control; nullptr when it has none.
  static TZRLDropTargetHook* Find(TWinControl* AControl);

 private:
  friend class TZRLDropTargetHook;
  static void Remove(TZRLDropTargetHook* AHook);
};

class TZRLDropTargetOptions : public TPersistent {
  ZRL_CLASS(TZRLDropTargetOptions, TPersistent)
  ZRL_PUBLISHED(TZRLDropTargetOptions)

 public:
  void Assign(TPersistent* ASource) override;

  // A URL among the files (and link text as files) is kept.
  bool AllowURLsInFiles() const noexcept { return FAllowURLsInFiles; }
  void SetAllowURLsInFiles(bool AValue) noexcept { FAllowURLsInFiles = AValue; }
  // Shortcut files give their targets; otherwise every name gives its full form.
  bool ExpandShortcuts() const noexcept { return FExpandShortcuts; }
  void SetExpandShortcuts(bool AValue) noexcept { FExpandShortcuts = AValue; }

 private:
  bool FAllowURLsInFiles = true;
  bool FExpandShortcuts = true;
};

using TZRLDropTargetDropEvent =
    TMethod<void(TObject* Sender, TShiftState AShift, const TPoint& P, TZRLDropAction AAction)>;
using TZRLDropTargetOverEvent = TMethod<void(TObject* Sender, TShiftState AShift, const TPoint& P, UnicodeString& AHint,
                                             bool& AAllow, TZRLDropAction& AAction)>;
using TZRLDropTargetScrollEvent = TMethod<void(TObject* Sender, const TPoint& P, int32_t ALines,
                                               TZRLMouseWheelDirection ADirection, bool& AHandled)>;

class TZRLDropTarget : public TComponent, public virtual IZRLDropTarget {
  ZRL_CLASS(TZRLDropTarget, TComponent)
  ZRL_PUBLISHED(TZRLDropTarget)

 public:
  explicit TZRLDropTarget(TComponent* AOwner);
  ~TZRLDropTarget() override;
  // Leaves the target control.
  void BeforeDestruction() override;

  // ---- The drag's data (while a drag is over the target) ----
  // The caller releases the medium.
  bool GetData(uint16_t AFormat, STGMEDIUM& AMedium);
  bool GetDataAsString(uint16_t AFormat, UnicodeString& AString);
  bool HasData(uint16_t AFormat);
  // CF_UNICODETEXT, else CF_TEXT.
  bool GetText(UnicodeString& AText);
  bool HasText();
  bool HasFiles();
  // "ZRL.FileURIs", else CF_HDROP, post-processed as Options say; without either, a text of links
  // when AllowURLsInFiles (the lines that are URLs). False, and no list, when no name is left.
  bool GetFiles(TOwned<TZRLStringList>& AFiles);
  // The "ZRL.CFG" settings the drag carries. False, and no settings, without them.
  bool GetConfig(TOwned<TZRLIniFile>& AConfig);

  // The settings sent to a source of this program; while the target is active every change is sent.
  TZRLIniFile* Config() const noexcept { return FConfig.get(); }
  TZRLDropTargetOptions* Options() const noexcept { return FOptions.get(); }
  void SetOptions(TZRLDropTargetOptions* AValue) { FOptions->Assign(AValue); }
  TWinControl* Target() const noexcept { return FTarget; }
  void SetTarget(TWinControl* AValue);
  // Between DoEnter and DoLeave.
  bool TargetIsActive() const noexcept { return FTargetIsActive; }

  TZRLDropTargetDropEvent OnDrop;
  TNotifyEvent OnEnter;
  TNotifyEvent OnLeave;
  TZRLDropTargetOverEvent OnOver;
  TZRLDropTargetScrollEvent OnScroll;

  // ---- What the hook asks (screen points) ----
  void DoDrop(TShiftState AShift, const TPoint& AScreenPoint, TZRLDropAction AAction) override;
  void DoEnter() override;
  void DoLeave() override;
  // Scrolls near the edges, then OnOver.
  void DoOver(TShiftState AShift, const TPoint& AScreenPoint, UnicodeString& AHint, bool& AAllow,
              TZRLDropAction& AAction) override;
  bool IsTargetAtPoint(const TPoint& AScreenPoint) override;

  // The lines to scroll for a client point near an edge: less than 8 pixels inside the top -4,
  // less than 16 -1; likewise 4 and 1 at the bottom; 0 elsewhere.
  static int32_t AutoScrollSpeed(const TRect& AClientRect, const TPoint& P) noexcept;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  virtual TRect GetTargetClientRect();
  virtual TPoint ScreenToClient(const TPoint& P);
  // OnScroll; unless handled, WM_VSCROLL to the target once per line.
  virtual void DoScroll(int32_t ALines, TZRLMouseWheelDirection ADirection, const TPoint& P);
  // Scrolls the target when P (client) lies near its top or bottom edge.
  void CheckAutoScroll(const TPoint& P);
  IZRLDropTargetHook* Hook() const noexcept { return FHook.get(); }

 private:
  void ConfigChanged(TObject* Sender);

  TOwned<TZRLIniFile> FConfig;
  IRef<IZRLDropTargetHook> FHook;
  TOwned<TZRLDropTargetOptions> FOptions;
  TWinControl* FTarget = nullptr;
  bool FTargetIsActive = false;
};
