#pragma once
// The forms every window of the library and of the editor derives from:
//
//   TZRLBasicForm           follows the application's colour schema
//   TZRLBasicScalableForm   a scale factor controls read, and scaling to the monitor's or the chosen DPI
//   TZRLForm                the skin's background, night- and DPI-aware image lists, a saved window
//                           position, stay-on-top, window-procedure hooks and the dialog keys
//   TZRLCustomPopupForm     a drop-down that closes as soon as it loses the activation
//   TZRLLocalizableForm     its caption and its components' texts from the language file
//
// The editor's main window and its dialogs are localizable forms; drop-down editors derive their
// popups from TZRLCustomPopupForm.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Delegates.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

class TCustomImageList;
class TZRLIniFile;
class TZRLResourceListenerLink;

// ---- Window-procedure hooks --------------------------------------------------------------------

// Sees a message of the form; True ends it there.
using TWindowHook = TMethod<bool(TMessage& AMessage)>;
enum TZRLWindowHookMode : uint8_t { whmPreprocess, whmPostprocess };

class TZRLWindowHooks : public TObject {
  ZRL_CLASS(TZRLWindowHooks, TObject)

 public:
  void Add(const TWindowHook& AHook) { FHooks.Add(AHook); }
  void Remove(const TWindowHook& AHook) { FHooks.Remove(AHook); }
  int32_t Count() const noexcept { return FHooks.Count(); }
  // The hooks from the last added to the first, until one answers True. A hook may remove itself
  // or another while it is called; one added meanwhile waits for the next message.
  bool Process(TMessage& AMessage);

 private:
  TCalloutList<TWindowHook, caWaitForNextWalk> FHooks;
};

// ---- The forms ---------------------------------------------------------------------------------

class TZRLBasicForm : public TForm, public virtual IZRLApplicationListener {
  ZRL_CLASS(TZRLBasicForm, TForm)

 public:
  explicit TZRLBasicForm(TComponent* AOwner);
  ~TZRLBasicForm() override;
  // Joins the application's listeners and takes a colour schema that is set.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // A new colour schema goes to every component of the form that takes one.
  void Changed(TZRLApplicationChanges AChanges) override;

 private:
  void ApplyColorSchema();

  IRef<TZRLApplicationListenerLink> FApplicationLink;
};

class TZRLBasicScalableForm : public TZRLBasicForm, public virtual IZRLScaleFactor {
  ZRL_CLASS(TZRLBasicScalableForm, TZRLBasicForm)
  ZRL_PUBLISHED(TZRLBasicScalableForm)

 public:
  // At the pixels per inch the form was made at: its factor is that over 96.
  explicit TZRLBasicScalableForm(TComponent* AOwner);
  ~TZRLBasicScalableForm() override;

  TZRLScaleFactor* ScaleFactor() const noexcept { return FScaleFactor.get(); }
  TZRLScaleFactor* GetScaleFactor() override { return FScaleFactor.get(); }
  // The pixels per inch the form's sizes are at now.
  int32_t CurrentPPI() const noexcept { return FCurrentPPI; }

  // While the form is read from a stream these only take the values in: the pixels per inch set
  // the factor silently, the client size is applied once the stream is read.
  void SetPixelsPerInch(int32_t AValue);
  void SetClientWidth(int32_t AValue);
  void SetClientHeight(int32_t AValue);

  // Scales the form to ATargetDPI (TZRLFormScalingHelper); AWindowRect is the rectangle the window
  // system suggests, or nullptr.
  virtual void ScaleForPPI(int32_t ATargetDPI, const TRect* AWindowRect);
  // Within the helper's scaling the platform's own scaling, otherwise the helper's.
  void ScaleForPPI(int32_t ANewPPI) override;
  // Scales to the application's target DPI (or the form's monitor's): a scaled top-level form
  // that is not being designed does so as it shows and when the scaling mode changes.
  virtual void ScaleForCurrentDPI();
  void ScaleControlsForDpi(int32_t ANewPPI) override;
  void Changed(TZRLApplicationChanges AChanges) override;

 protected:
  // After every change of the form's DPI.
  virtual void DPIChanged() {}
  void ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) override;
  using TZRLBasicForm::ChangeScale;
  void CMShowingChanged(TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;
  void Loaded() override;
  void SetParent(TWinControl* AParent) override;
  virtual void WMDpiChanged(TMessage& AMessage);

 private:
  friend class TZRLFormScalingHelper;
  void ScaleFactorChanged(TObject* ASender);
  bool Reading() const noexcept;

  TOwned<TZRLScaleFactor> FScaleFactor;
  int32_t FCurrentPPI = 96;
  int32_t FStreamClientWidth = 0;
  int32_t FStreamClientHeight = 0;
};

class TZRLForm : public TZRLBasicScalableForm,
                 public virtual IZRLResourceProvider,
                 public virtual IZRLResourceChangeListener {
  ZRL_CLASS(TZRLForm, TZRLBasicScalableForm)

 public:
  explicit TZRLForm(TComponent* AOwner);
  // A dialog over another window: AOwnerHandle becomes its owner window.
  TZRLForm(TComponent* AOwner, HWND AOwnerHandle);
  ~TZRLForm() override;
  // BeforeCreate and AfterCreate (a constructor cannot call overrides), the platform's OnCreate,
  // then the skin's background and the image lists for the form's DPI.
  void AfterConstruction() override;
  // Leaves the root collection's listeners and frees the hook lists.
  void BeforeDestruction() override;

  // The component a dialog over AOwnerHandle is owned by: the form of that window (the control
  // itself when it is no form's), else the application.
  static TComponent* DialogOwner(HWND AOwnerHandle);
  // A dialog of class T over AOwnerHandle, owned by DialogOwner(AOwnerHandle). The caller frees it
  // (Execute does, once the dialog closed).
  template <class T, class... TArgs>
  static TOwned<T> CreateDialog(HWND AOwnerHandle, TArgs&&... AArgs) {
    return MakeOwned<T>(DialogOwner(AOwnerHandle), AOwnerHandle, std::forward<TArgs>(AArgs)...);
  }

  void HookWndProc(const TWindowHook& AHook, TZRLWindowHookMode AMode);
  // Removes the hook from both lists.
  void UnhookWndProc(const TWindowHook& AHook);
  bool IsDestroying() const noexcept { return ComponentState().Contains(csDestroying); }
  // The owner window given to the dialog or taken from a windowed owner; nullptr when none.
  HWND OwnerHandle() const;

  bool ShowOnTaskBar() const noexcept { return FShowOnTaskBar; }
  // On a live window WS_EX_APPWINDOW changes at once.
  void SetShowOnTaskBar(bool AValue);
  bool StayOnTop() const noexcept { return FStayOnTop; }
  void SetStayOnTop(bool AValue);

  virtual bool CanCloseByEscape() { return false; }
  // The image lists of the form's components, replaced for its DPI and the night mode.
  virtual void UpdateImageLists();
  // The section of the settings file: the form's name.
  virtual UnicodeString GetConfigSection();
  // StayOnTop, or an owner window whose form should be.
  virtual bool ShouldBeStayOnTop();
  // The form's Color: the root collection's "Common.Colors.Background1" when it has one.
  virtual void ApplyResources();
  // "WindowRect" and "WindowMaximized" of GetConfigSection. A rectangle that is not four integers,
  // or whose size is not positive or beyond 32767, or whose corner lies beyond -32768..32767, is
  // ignored as if it were absent.
  virtual void LoadPosition(TZRLIniFile* AConfig);
  // Nothing without a window or its placement; otherwise "WindowMaximized", then "WindowRect" (the
  // normal rectangle with its size at 96 DPI).
  virtual void SavePosition(TZRLIniFile* AConfig);
  // Shows the form (first hidden when the application is minimised), brings it to the foreground
  // and focuses it.
  virtual void ShowAndActivate();

  // IZRLResourceProvider: the root collection's.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  // IZRLResourceChangeListener: the root collection changed.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  void Changed(TZRLApplicationChanges AChanges) override;

 protected:
  virtual void AfterCreate();
  virtual void BeforeCreate() {}
  // The control whose top-level window owns this form's window.
  void SetOwnerControl(TWinControl* AControl);
  virtual void StayOnTopChanged() {}
  bool Created() const noexcept { return FCreated; }
  void DPIChanged() override;
  void CreateParams(TCreateParams& AParams) override;
  void CMShowingChanged(TMessage& AMessage) override;
  // Ctrl+Enter in a modal form is its OK button's click, Esc its Cancel button's (so the dialog's
  // own OK or cancel path runs); a disabled button does nothing, and a form without such a button
  // takes mrOk or mrCancel. Esc closes a modeless form that CanCloseByEscape.
  void CMDialogKey(TMessage& AMessage) override;
  // The button of the form that closes it with AResult is clicked, as CMDialogKey says.
  void CloseModalBy(TModalResult AResult);
  void Dispatch(TMessage& AMessage) override;
  void WndProc(TMessage& AMessage) override;

 private:
  friend class TZRLStayOnTopHelper;
  TZRLWindowHooks* Hooks(TZRLWindowHookMode AMode, bool ACreate);

  TZRLWeak<TWinControl> FOwnerControl;
  TOwned<TZRLWindowHooks> FHooks[2];
  IRef<TZRLResourceListenerLink> FResourceLink;
  int32_t FRecreateLock = 0;
  bool FCreated = false;
  bool FShowOnTaskBar = false;
  bool FStayOnTop = false;
};

// Fills a popup form: the class of the control made for it.
using TZRLControlClass = TClass;

class TZRLCustomPopupForm : public TZRLForm {
  ZRL_CLASS(TZRLCustomPopupForm, TZRLForm)

 public:
  // A windowed owner's window becomes the owner window.
  explicit TZRLCustomPopupForm(TComponent* AOwner);
  // Drops its postponed close and frees Control after taking it off the form.
  void BeforeDestruction() override;

  // The control that fills the popup (GetControlClass), nullptr without one.
  TControl* Control() const noexcept { return FControl.get(); }
  bool Popuped() const noexcept { return FPopuped; }

  // Shows the popup at R, sized by CalculateSize and kept on R's monitor.
  virtual void Popup(TRect R);
  // Under the control on the screen, aligned to its left or right edge or centred.
  void PopupUnderControl(TControl* AControl, TAlignment AAlignment);
  // Under the control whose bounds and screen origin are given: above it when there is no room
  // below on the work area, moved sideways into the work area. With a scale factor the popup is
  // first scaled to its target DPI.
  void PopupUnderControl(const TRect& AControlBounds, const TPoint& AControlOrigin, TAlignment AAlignment,
                         const TZRLScaleFactor* AScaleFactor);
  // Hides the popup (only while it is popped up) and tells OnClosePopup.
  void PopupClose();

  TNotifyEvent OnPopup;
  TNotifyEvent OnClosePopup;

 protected:
  void AfterCreate() override;
  // The class of the control that fills the popup; nullptr here.
  virtual TZRLControlClass GetControlClass() { return nullptr; }
  virtual void DoPopupClosed();
  virtual void DoPopup();
  // Hidden, borderless, placed by hand and above the other windows; the control that fills it.
  virtual void InitializePopup();
  // At least the constraints' minimum and, with AutoSize, the form's size (taller, and at least as
  // wide); at most the constraints' maximum. R keeps its top-left corner.
  virtual void CalculateSize(TRect& R);
  void CMDialogKey(TMessage& AMessage) override;
  void Dispatch(TMessage& AMessage) override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;

  // Whether Popup runs a loop of its own until the popup hides.
  bool FOwnMessageLoop = false;

 private:
  void ShowPopup(const TRect& R);
  void RunOwnMessageLoop();

  TOwned<TControl> FControl;
  TZRLWeak<TWinControl> FPreviousActive;
  bool FPopuped = false;
};

class TZRLLocalizableForm : public TZRLForm, public virtual IZRLLocalizableComponentRoot {
  ZRL_CLASS(TZRLLocalizableForm, TZRLForm)

 public:
  using TZRLForm::TZRLForm;
  // Localize, once the form is whole.
  void AfterConstruction() override;

  // The section of the language file: the form's name.
  UnicodeString GetLangSection() override { return Name(); }
  UnicodeString GetConfigSection() override { return GetLangSection(); }
  // "Caption" of the section (the caption it has by default), then the texts of every owned
  // component from the same section.
  virtual void Localize();

 protected:
  void Dispatch(TMessage& AMessage) override;
};

// ---- Helpers -----------------------------------------------------------------------------------

class TZRLStayOnTopHelper {
 public:
  TZRLStayOnTopHelper() = delete;

  // A visible form with a window is topmost while its FormStyle is fsStayOnTop, or while no modal
  // loop runs and ShouldBeStayOnTop holds.
  static void Refresh(TCustomForm* AForm);
  // Every TZRLForm of the screen, the last first.
  static void Refresh();
  static bool IsStayOnTop(HWND AHandle);
  // The window's form should stay on top (a window of no TZRLForm should not).
  static bool ShouldBeStayOnTop(HWND AHandle);
  // The dialog between the application's ModalStarted and ModalFinished.
  static bool ExecuteCommonDialog(TCommonDialog* ADialog, HWND AHandleWnd);
};

class TZRLFormScalingHelper {
 public:
  TZRLFormScalingHelper() = delete;

  // The form's current pixels per inch: a scalable form's own, else its PixelsPerInch.
  static int32_t GetCurrentPPI(TCustomForm* AForm);
  static bool IsScaleChanging(TCustomForm* AForm);
  // Nothing when ATargetDPI is below 96 or the current one, or the form is scaling already.
  // Otherwise every control of the form hears CM_ZRL_SCALECHANGING first and CM_ZRL_SCALECHANGED
  // last (in reverse order), drawing and alignment are held, the platform scales the form, and
  // the form takes AWindowRect when given; else it keeps its place and its frame, its client area
  // scaled (a maximised form keeps its bounds).
  static void ScaleForPPI(TCustomForm* AForm, int32_t ATargetDPI, const TRect* AWindowRect);
};

// Replaces the image lists a form's components show by the ones for a DPI and the night mode,
// found by name among the components of each list's owner: for "ilImages" at 144 DPI in night
// mode "ilImagesDark150", else "ilImages150", else the same for the next smaller DPI; the lists
// for 96 DPI carry no number ("ilImagesDark", "ilImages").
class TZRLFormImageListReplacer : public TObject {
  ZRL_CLASS(TZRLFormImageListReplacer, TObject)

 public:
  TZRLFormImageListReplacer(int32_t ATargetDPI, bool ANightMode) : FTargetDPI(ATargetDPI), FNightMode(ANightMode) {}

  // Every published image-list property of every component of AForm, in the application's night
  // mode; other components the properties hold are left, other objects descended into.
  static void Execute(int32_t ATargetDPI, TComponent* AForm);
  // The replacement of AImageList, looked up once per list for this replacer.
  TCustomImageList* GetReplacement(TCustomImageList* AImageList, TComponent* AForm);
  // AImageList itself when nothing replaces it (an empty base name, no owner, no candidate).
  static TCustomImageList* GetReplacement(TCustomImageList* AImageList, int32_t ATargetDPI, bool ANightMode);

 private:
  void ReplaceIn(TObject* AObject, TComponent* AForm, std::vector<TObject*>& AVisited);

  int32_t FTargetDPI;
  bool FNightMode;
  std::vector<std::pair<TCustomImageList*, TCustomImageList*>> FCache;
};

// Disables the window manager's close of the window (CS_NOCLOSE on the live window).
void zrDisableCloseButton(HWND AHandle);
// Rounded corners exist only on Windows 11: False, nothing done.
bool zrSetWindowCornerPreference(HWND AWnd, int32_t APreference);

// The unit's end: the stay-on-top helper's application events go.
void FinalizeForms();
