/*
 * Implements the program's window classes in layers: forms that hear of application changes, forms
 * that scale with the DPI, forms with resources, a saved place and message hooks, then popups and
 * localizable forms. Scaling goes through TZRLFormScalingHelper, which marks the form in
 * ScalingForms and calls the form's own ScaleForPPI; that method hands unmarked calls to the
 * helper and does the inherited work for marked ones. ChangeScale moves the scale factor, whose
 * listener runs DPIChanged, and there colours and image lists are chosen again. The stay-on-top
 * helper derives each window's topmost state from its form, its owners and the modal level, and
 * repeats that whenever one of them changes. Links to the application and the resources are added
 * after construction and cut before destruction.
 */
#include "ZRL/UI/ZRL.UI.Forms.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/ShiftState.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Utils.DPIAware.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

ZRL_IMPLEMENT_CLASS(TZRLWindowHooks)
ZRL_IMPLEMENT_CLASS(TZRLBasicForm, IZRLApplicationListener)
ZRL_IMPLEMENT_CLASS(TZRLBasicScalableForm, IZRLScaleFactor)
ZRL_IMPLEMENT_CLASS(TZRLForm, IZRLResourceProvider, IZRLResourceChangeListener)
ZRL_IMPLEMENT_CLASS(TZRLCustomPopupForm)
ZRL_IMPLEMENT_CLASS(TZRLLocalizableForm, IZRLLocalizableComponentRoot)
ZRL_IMPLEMENT_CLASS(TZRLFormImageListReplacer)

namespace {

// X11 keeps window sizes and positions in 16 bits.
constexpr int32_t kMaxWindowSize = 32767;
constexpr int32_t kMinWindowCoordinate = -32768;
constexpr int32_t kMaxWindowCoordinate = 32767;
// The DPIs a smaller image list is looked for at, largest first.
constexpr int32_t kFallbackDPIs[] = {288, 240, 216, 192, 168, 144, 120, 96};

// The forms TZRLFormScalingHelper is scaling now.
std::vector<TCustomForm*>& ScalingForms() {
  // A local static is made on the first call, so it is ready whatever the order in which other
  // statics are initialised.
  static std::vector<TCustomForm*> forms;
  return forms;
}

// The application events that refresh every form's stay-on-top state around modal loops; owned by
// the application they were made for.
TZRLWeak<TApplicationEvents>& ModalEvents() {
  // Once the application has freed the events this reads as empty, and the next topmost form makes
  // new ones.
  static TZRLWeak<TApplicationEvents> events;
  return events;
}

// In LoadPosition this decides whether the stored size and the maximized state are used; a form
// with another border keeps its present size and takes only the place.
bool IsSizeable(const TCustomForm* AForm) {
  return AForm->BorderStyle() == bsSizeable || AForm->BorderStyle() == bsSizeToolWin;
}

// "left,top,right,bottom" as four integers (spaces around them allowed) of a size X11 can show;
// false for anything else.
bool TryParseWindowRect(std::u16string_view AText, TRect& ARect) {
  int32_t values[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    const size_t comma = AText.find(u',');
    // The first three numbers must be followed by a comma and the fourth must not: "1,2,3" fails
    // at i == 2, "1,2,3,4,5" at i == 3.
    if ((comma == std::u16string_view::npos) != (i == 3)) return false;
    if (!TryStrToInt(Trim(AText.substr(0, comma)), values[i])) return false;
    AText = comma == std::u16string_view::npos ? std::u16string_view() : AText.substr(comma + 1);
  }
  // Reckoned in 64 bits, since two valid 32-bit corners can lie further apart than 32 bits hold,
  // as 2000000000 and -2000000000 do. An empty or reversed rectangle fails here too.
  const int64_t width = int64_t{values[2]} - values[0], height = int64_t{values[3]} - values[1];
  if (width < 1 || height < 1 || width > kMaxWindowSize || height > kMaxWindowSize) return false;
  // Left and top are enough: with the size already limited, right and bottom reach at most 32767 +
  // 32767.
  for (int32_t corner : {values[0], values[1]})
    if (corner < kMinWindowCoordinate || corner > kMaxWindowCoordinate) return false;
  // Written only on success, so a caller's rectangle is untouched by text that is refused.
  ARect = TRect(values[0], values[1], values[2], values[3]);
  return true;
}

// The top left corner stays; the size changes to the right and downwards.
TRect WithSize(const TRect& R, int32_t AWidth, int32_t AHeight) {
  return TRect(R.Left, R.Top, R.Left + AWidth, R.Top + AHeight);
}

// R's size in the middle of the primary monitor's work area, kept on it.
TRect CentredOnPrimaryWorkArea(const TRect& R) {
  TZRLMonitor* primary = zrGetPrimaryMonitor();
  if (!primary) return R;
  const TRect work = primary->WorkareaRect();
  // On a work area from 0 to 1920 an 800 wide window gets left 560. For a window wider than the
  // work area left falls before its edge, which is left to KeepWindowOnWorkArea.
  const int32_t left = work.Left + (work.Width() - R.Width()) / 2, top = work.Top + (work.Height() - R.Height()) / 2;
  return KeepWindowOnWorkArea(TRect(left, top, left + R.Width(), top + R.Height()));
}

// Depth first, a container before what it holds, and AParent itself is not in the list. Walking
// the list backwards therefore meets children before their parents, which the scaling relies on.
void CollectControls(TWinControl* AParent, std::vector<TZRLWeak<TControl>>& AControls) {
  for (int32_t i = 0; i < AParent->ControlCount(); ++i) {
    TControl* control = AParent->Controls(i);
    AControls.emplace_back(control);
    if (auto* container = Cast<TWinControl>(control)) CollectControls(container, AControls);
  }
}

// A list's name without its trailing digits and then without a trailing "Dark" (in any case).
UnicodeString ImageListBaseName(const UnicodeString& AName) {
  // "ImagesDark150" loses its digits, then "Dark", and gives "Images". Digits are taken off once
  // only, so "Images16Dark" gives "Images16". A name made of nothing else, such as "Dark150",
  // gives an empty text, which the caller must expect.
  UnicodeString base = AName;
  while (!base.empty() && base.back() >= u'0' && base.back() <= u'9') base.pop_back();
  constexpr std::u16string_view dark = u"Dark";
  if (base.size() >= dark.size() && SameText(std::u16string_view(base).substr(base.size() - dark.size()), dark))
    base.resize(base.size() - dark.size());
  return base;
}

}  // namespace

// ==== TZRLWindowHooks ====

bool TZRLWindowHooks::Process(TMessage& AMessage) {
  // The result matters for the preprocess hooks alone: TZRLForm::WndProc stops there when a hook
  // took the message and ignores the answer of the postprocess hooks.
  bool handled = false;
  // The hooks after the one that took the message are passed over, not called.
  FHooks.WalkBackward([&](const TWindowHook& AHook) {
    if (!handled && AHook(AMessage)) handled = true;
  });
  return handled;
}

// ==== TZRLBasicForm ====

TZRLBasicForm::TZRLBasicForm(TComponent* AOwner)
    : TForm(AOwner),
      FApplicationLink(MakeCounted<TZRLApplicationListenerLink>(static_cast<IZRLApplicationListener*>(this))) {}

TZRLBasicForm::~TZRLBasicForm() {
  // Deleted without Free: nothing may reach it through the link.
  if (FApplicationLink) FApplicationLink->Cut();
}

void TZRLBasicForm::AfterConstruction() {
  inherited::AfterConstruction();
  TZRLApplication::ListenerAdd(IRef<IInterface>(FApplicationLink));
  // Changed tells only of later changes, so a schema chosen before this form was made has to be
  // applied here, when the form's components exist.
  if (TZRLApplication::ColorSchema().IsAssigned()) ApplyColorSchema();
}

void TZRLBasicForm::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { TZRLApplication::ListenerRemove(FApplicationLink.get()); });
  // The link is counted, so a notification under way may still hold it after the removal. Once cut
  // it no longer leads to this form.
  FApplicationLink->Cut();
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLBasicForm::Changed(TZRLApplicationChanges AChanges) {
  if (AChanges.Contains(acColorSchema)) ApplyColorSchema();
}

void TZRLBasicForm::ApplyColorSchema() {
  const TZRLColorSchema schema = TZRLApplication::ColorSchema();
  // Asks the components the form owns, visual or not. What those own in turn gets the schema only
  // if they pass it on.
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (const IRef<IZRLColorSchema> target = Supports<IZRLColorSchema>(Components(i)))
      target->ApplyColorSchema(schema);
}

// ==== TZRLBasicScalableForm ====

void TZRLBasicScalableForm::PublishProperties(TClassPublisher<TZRLBasicScalableForm>& P) {
  using F = TZRLBasicScalableForm;
  // Published again at this level so that reading a form from its stream goes through this class's
  // setters, which treat values differently while reading.
  P.Property(u"ClientHeight", &F::ClientHeight, &F::SetClientHeight);
  P.Property(u"ClientWidth", &F::ClientWidth, &F::SetClientWidth);
  P.Property(u"PixelsPerInch", &F::PixelsPerInch, &F::SetPixelsPerInch);
}

TZRLBasicScalableForm::TZRLBasicScalableForm(TComponent* AOwner)
    : TZRLBasicForm(AOwner), FScaleFactor(MakeOwned<TZRLScaleFactor>(this, TNotifyEvent())) {
  FCurrentPPI = PixelsPerInch();
  SetCurrentPPI(FCurrentPPI);
  FScaleFactor->Assign(FCurrentPPI, 96);
  // Listening starts after the first Assign, so DPIChanged does not run while the form is still
  // under construction.
  FScaleFactor->ListenerAdd(MethodOf<&TZRLBasicScalableForm::ScaleFactorChanged>(this));
}

TZRLBasicScalableForm::~TZRLBasicScalableForm() = default;

bool TZRLBasicScalableForm::Reading() const noexcept { return ComponentState().Contains(csReading); }

void TZRLBasicScalableForm::SetPixelsPerInch(int32_t AValue) {
  TCustomForm::SetPixelsPerInch(AValue);
  // Outside reading the factor is left alone; ChangeScale moves it together with the pixels per
  // inch.
  if (!Reading()) return;
  // The stream's sizes are at these pixels per inch.
  FScaleFactor->AssignSilent(AValue, 96);
  // Later scaling starts from this value. A form stored at 144 is thus left as it is on a 144 DPI
  // screen and shrinks to two thirds on a 96 DPI one.
  FCurrentPPI = AValue;
  SetCurrentPPI(AValue);
}

// While reading, the size is only noted: the frame may still change with properties further on in
// the stream, and a client size set too early would come out wrong. Loaded applies it.
void TZRLBasicScalableForm::SetClientWidth(int32_t AValue) {
  if (Reading())
    FStreamClientWidth = AValue;
  else
    TCustomForm::SetClientWidth(AValue);
}

void TZRLBasicScalableForm::SetClientHeight(int32_t AValue) {
  if (Reading())
    FStreamClientHeight = AValue;
  else
    TCustomForm::SetClientHeight(AValue);
}

void TZRLBasicScalableForm::Loaded() {
  inherited::Loaded();
  // Zero means the stream gave no size. The exchange clears the note, so a further Loaded does not
  // bring an old size back.
  if (FStreamClientWidth > 0) TCustomForm::SetClientWidth(std::exchange(FStreamClientWidth, 0));
  if (FStreamClientHeight > 0) TCustomForm::SetClientHeight(std::exchange(FStreamClientHeight, 0));
}

void TZRLBasicScalableForm::ScaleFactorChanged(TObject*) { DPIChanged(); }

void TZRLBasicScalableForm::ScaleForPPI(int32_t ATargetDPI, const TRect* AWindowRect) {
  TZRLFormScalingHelper::ScaleForPPI(this, ATargetDPI, AWindowRect);
}

void TZRLBasicScalableForm::ScaleForPPI(int32_t ANewPPI) {
  // A call from outside finds no mark and goes to the helper, which sets the mark, prepares the
  // controls and calls this method again. The second entry passes on to the inherited scaling;
  // without the mark the two would call each other endlessly.
  if (!TZRLFormScalingHelper::IsScaleChanging(this)) {
    TZRLFormScalingHelper::ScaleForPPI(this, ANewPPI, nullptr);
    return;
  }
  // Scaled is on for the inherited call whatever the form's own setting, and is put back even when
  // the call throws.
  const bool scaled = Scaled();
  SetScaled(true);
  TScopeExit restore([this, scaled] { SetScaled(scaled); });
  inherited::ScaleForPPI(ANewPPI);
}

void TZRLBasicScalableForm::ScaleForCurrentDPI() {
  // A form inside a parent takes its scale from that parent, see SetParent, and a form in the
  // designer keeps the size it was designed at.
  if (!Scaled() || ComponentState().Contains(csDesigning) || Parent()) return;
  ScaleForPPI(TZRLApplication::GetTargetDPI(this), nullptr);
  Perform(CM_PARENTBIDIMODECHANGED);
}

void TZRLBasicScalableForm::ScaleControlsForDpi(int32_t ANewPPI) {
  // The factor moves before the controls do, so that a control reading it while it is scaled finds
  // the new value. Without a real change of DPI the listeners stay quiet.
  if (ANewPPI > 0 && FCurrentPPI > 0 && ANewPPI != FCurrentPPI) FScaleFactor->Change(ANewPPI, FCurrentPPI);
  inherited::ScaleControlsForDpi(ANewPPI);
}

void TZRLBasicScalableForm::ChangeScale(int32_t M, int32_t D, bool AIsDpiChange) {
  // D is a divisor below, and equal values would only cause a round of notifications for nothing.
  if (M == D || D == 0) return;
  bool autoSize = false;
  TZRLControlsHelper::ScaleChanging(this, autoSize);
  // autoSize carries what ScaleChanging noted over to ScaleChanged, and the scope exit closes the
  // bracket even when the scaling throws.
  TScopeExit changed([this, &autoSize] { TZRLControlsHelper::ScaleChanged(this, autoSize); });
  inherited::ChangeScale(M, D, AIsDpiChange);
  // The base setter, not this class's own: while the form is being read the latter would set the
  // factor to 144/96, and the Change below would multiply it by 144/96 once more, giving 225%
  // instead of 150%.
  TCustomForm::SetPixelsPerInch(MulDiv(PixelsPerInch(), M, D));
  // The factor's listener runs DPIChanged.
  FScaleFactor->Change(M, D);
}

void TZRLBasicScalableForm::Changed(TZRLApplicationChanges AChanges) {
  if (AChanges.Contains(acScalingMode) && Scaled() && !ComponentState().Contains(csDesigning)) ScaleForCurrentDPI();
  inherited::Changed(AChanges);
}

void TZRLBasicScalableForm::CMShowingChanged(TMessage& AMessage) {
  // Scaled before it is placed and shown, so that it never shows at the wrong size.
  if (Showing()) ScaleForCurrentDPI();
  inherited::CMShowingChanged(AMessage);
}

void TZRLBasicScalableForm::SetParent(TWinControl* AParent) {
  if (!TZRLControlsHelper::CanSetParent(this, AParent)) return;
  inherited::SetParent(AParent);
  // Runs after the inherited call because the factor is taken from the new parent, which must be
  // in place by then.
  TZRLControlsHelper::UpdateScaleFactorOnParentChange(this);
}

void TZRLBasicScalableForm::WMDpiChanged(TMessage& AMessage) {
  AMessage.Result = 0;
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning)) return;
  // The low word carries the new DPI. For zero the main form's pixels per inch stand in, and
  // without a scaled main form the message is dropped.
  int32_t dpi = static_cast<int32_t>(AMessage.WParam & 0xFFFF);
  if (dpi == 0 || !Scaled()) {
    TCustomForm* main = Application() ? Application()->MainForm() : nullptr;
    if (!main || !main->Scaled()) return;
    dpi = main->PixelsPerInch();
  }
  // A fixed TargetDPI outranks what the monitor reports. LParam points to the suggested window
  // rectangle; it may be null, as when InitializePopup sends the message, and the helper then
  // works out the size itself.
  if (dpi != FCurrentPPI && Scaled() && TZRLApplication::TargetDPI() == 0)
    ScaleForPPI(dpi, reinterpret_cast<const TRect*>(AMessage.LParam));
}

void TZRLBasicScalableForm::Dispatch(TMessage& AMessage) {
  // Not passed on to the inherited Dispatch, so that WMDpiChanged is the one place where the
  // message scales the form.
  if (AMessage.Msg == WM_DPICHANGED) {
    WMDpiChanged(AMessage);
    return;
  }
  inherited::Dispatch(AMessage);
}

// ==== TZRLFormScalingHelper ====

int32_t TZRLFormScalingHelper::GetCurrentPPI(TCustomForm* AForm) {
  // PixelsPerInch already moves inside ChangeScale, in the middle of a scaling, while FCurrentPPI
  // is set by the helper once the form has been scaled. It is therefore the better starting point.
  if (auto* form = Cast<TZRLBasicScalableForm>(AForm); form && form->FCurrentPPI > 0) return form->FCurrentPPI;
  return AForm->PixelsPerInch();
}

bool TZRLFormScalingHelper::IsScaleChanging(TCustomForm* AForm) {
  const std::vector<TCustomForm*>& forms = ScalingForms();
  return std::find(forms.begin(), forms.end(), AForm) != forms.end();
}

void TZRLFormScalingHelper::ScaleForPPI(TCustomForm* AForm, int32_t ATargetDPI, const TRect* AWindowRect) {
  const int32_t current = GetCurrentPPI(AForm);
  // The last test ends a nested request, such as one made by a control's handler while this form
  // is being scaled. Targets below 96 are ignored.
  if (ATargetDPI == current || ATargetDPI < 96 || IsScaleChanging(AForm)) return;
  ScalingForms().push_back(AForm);
  // Declared before the closing steps below and so run after them: the form still counts as
  // scaling while its controls get CM_ZRL_SCALECHANGED.
  TScopeExit unmark([AForm] { std::erase(ScalingForms(), AForm); });

  // Weak: a control a handler frees meanwhile is passed over.
  std::vector<TZRLWeak<TControl>> controls;
  CollectControls(AForm, controls);
  for (const TZRLWeak<TControl>& control : controls)
    if (control) control->Perform(CM_ZRL_SCALECHANGING);
  const HWND wnd = AForm->HandleAllocated() ? AForm->Handle() : nullptr;
  // Besides pairing the two WM_SETREDRAW calls, this flag tells the placement code below whether
  // the user sees the window.
  const bool redrawStopped = wnd && IsWindowVisible(wnd);
  if (redrawStopped) SendMessage(wnd, WM_SETREDRAW, 0, 0);
  AForm->DisableAlign();
  // Closed whatever happens: alignment, drawing and every control's bracket come back.
  TScopeExit finish([&] {
    // Aligned before drawing is allowed again, so that no half-arranged state is painted.
    AForm->EnableAlign();
    AForm->Realign();
    if (redrawStopped) SendMessage(wnd, WM_SETREDRAW, 1, 0);
    // In reverse order, so that a child closes its bracket before the container around it does.
    for (auto control = controls.rbegin(); control != controls.rend(); ++control)
      if (*control) (*control)->Perform(CM_ZRL_SCALECHANGED);
    // Changes made while drawing was off have left nothing marked for painting, so the window, its
    // frame and its children are repainted whole.
    if (redrawStopped) RedrawWindow(wnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  });

  // Taken before the scaling changes them; the new size is worked out from these, not from what
  // the inherited scaling leaves behind.
  const TRect bounds = AForm->BoundsRect();
  const TRect client = AForm->ClientRect();
  const bool maximized = AForm->WindowState() == wsMaximized;
  const bool minimized = AForm->WindowState() == wsMinimized;
  // A framed window the user sees grows about its centre and stays where its title bar can be
  // reached; a hidden one is placed as it shows.
  const bool framedOnScreen = redrawStopped && AForm->BorderStyle() != bsNone;
  const bool parentFont = AForm->ParentFont();
  auto* scalable = Cast<TZRLBasicScalableForm>(AForm);
  // Brings the inherited current value in line with the one this scaling starts from, so that both
  // reckon the same ratio.
  if (scalable) scalable->SetCurrentPPI(current);
  AForm->ScaleForPPI(ATargetDPI);
  // Scaling touches the font, which can switch ParentFont off; the form's own setting is restored.
  if (AForm->ParentFont() != parentFont) AForm->SetParentFont(parentFont);
  // Sets the exact target, past any override and whatever rounding ChangeScale has come to.
  AForm->TCustomForm::SetPixelsPerInch(ATargetDPI);
  if (scalable) scalable->FCurrentPPI = ATargetDPI;

  if (maximized || minimized) {
    // The window keeps the place the window manager gave it and lays its content out inside; the
    // rectangle it goes back to when restored is at the new DPI.
    if (maximized) AForm->SetBoundsRect(bounds);
    WINDOWPLACEMENT placement;
    if (redrawStopped && GetWindowPlacement(wnd, placement)) {
      placement.rcNormalPosition = ScaleWindowRectForDpi(placement.rcNormalPosition, current, ATargetDPI);
      SetWindowPlacement(wnd, placement);
    }
  } else if (AWindowRect) {
    // The caller's rectangle is already meant for the new DPI and is not scaled again.
    AForm->SetBoundsRect(framedOnScreen ? KeepWindowOnWorkArea(*AWindowRect) : *AWindowRect);
  } else if (!AForm->AutoScroll()) {
    // The frame stays as it was; the client area scales.
    const int32_t width = bounds.Width() - client.Width() + MulDiv(client.Width(), ATargetDPI, current);
    // A 439 pixel high window with a 400 pixel client area has 39 pixels of frame; from 96 to 144
    // DPI it becomes 39 + 600 = 639.
    const int32_t height = bounds.Height() - client.Height() + MulDiv(client.Height(), ATargetDPI, current);
    TRect grown = WithSize(bounds, width, height);
    if (framedOnScreen) {
      // A window at 500 that grows from 416 to 616 moves to 500 - 100 = 400, which keeps its
      // middle where it was.
      const int32_t left = bounds.Left + (bounds.Width() - width) / 2;
      const int32_t top = bounds.Top + (bounds.Height() - height) / 2;
      grown = KeepWindowOnWorkArea(TRect(left, top, left + width, top + height));
    }
    AForm->SetBoundsRect(grown);
  }
}

// ==== TZRLForm ====

TZRLForm::TZRLForm(TComponent* AOwner) : TZRLForm(AOwner, nullptr) {}

TZRLForm::TZRLForm(TComponent* AOwner, HWND AOwnerHandle)
    : TZRLBasicScalableForm(AOwner),
      FResourceLink(MakeCounted<TZRLResourceListenerLink>(static_cast<IZRLResourceChangeListener*>(this), nullptr,
                                                          nullptr)) {
  // A handle that belongs to no control of this program leaves the form without an owner control,
  // and OwnerHandle then gives nullptr.
  if (AOwnerHandle) FOwnerControl = FindControl(AOwnerHandle);
}

TZRLForm::~TZRLForm() {
  if (FResourceLink) FResourceLink->Cut();
}

// Finds the component a dialog should belong to: the form around the control, the control itself
// when no form holds it, and the application for a null handle or one without a control.
TComponent* TZRLForm::DialogOwner(HWND AOwnerHandle) {
  if (TWinControl* control = AOwnerHandle ? FindControl(AOwnerHandle) : nullptr) {
    if (TCustomForm* form = GetParentForm(control)) return form;
    return control;
  }
  return Application();
}

void TZRLForm::SetOwnerControl(TWinControl* AControl) { FOwnerControl = AControl; }

void TZRLForm::AfterConstruction() {
  // These steps run after all constructors have finished, so the overrides of derived classes are
  // reached with their fields ready.
  BeforeCreate();
  AfterCreate();
  inherited::AfterConstruction();
  // Until this is set, changes of resources, font or DPI do not apply resources to a half-made
  // form. AfterCreate can already cause a DPI change, as a popup's does; the call below makes up
  // for what was passed over.
  FCreated = true;
  ApplyResources();
  UpdateImageLists();
}

void TZRLForm::AfterCreate() {
  SetDoubleBuffered(true);
  TZRLRootResourceCollection::ListenerAdd(IRef<IZRLResourceChangeListener>(FResourceLink));
}

void TZRLForm::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { TZRLRootResourceCollection::ListenerRemove(FResourceLink.get()); });
  FResourceLink->Cut();
  // The hooks go before the inherited part, so that messages sent while the window is taken down
  // no longer reach them.
  errors.Run([this] { FHooks[whmPreprocess].Free(); });
  errors.Run([this] { FHooks[whmPostprocess].Free(); });
  zrTrimWorkingSet();
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLWindowHooks* TZRLForm::Hooks(TZRLWindowHookMode AMode, bool ACreate) {
  // Made on first demand, so a form without hooks pays nothing per message; with ACreate false the
  // result may be nullptr.
  TOwned<TZRLWindowHooks>& hooks = FHooks[AMode];
  if (!hooks && ACreate) hooks = MakeOwned<TZRLWindowHooks>();
  return hooks.get();
}

void TZRLForm::HookWndProc(const TWindowHook& AHook, TZRLWindowHookMode AMode) { Hooks(AMode, true)->Add(AHook); }

void TZRLForm::UnhookWndProc(const TWindowHook& AHook) {
  // The caller does not say in which mode the hook was added, so both lists are searched.
  for (TZRLWindowHookMode mode : {whmPreprocess, whmPostprocess})
    if (TZRLWindowHooks* hooks = Hooks(mode, false)) hooks->Remove(AHook);
}

HWND TZRLForm::OwnerHandle() const {
  if (!FOwnerControl) return nullptr;
  // A window's owner is a top-level: the owner control's outermost window.
  auto* top = Cast<TWinControl>(TopParent(FOwnerControl.get()));
  // A control on this very form would make the form its own owner, so that case counts as having
  // none.
  return top && top != this ? top->Handle() : nullptr;
}

void TZRLForm::SetShowOnTaskBar(bool AValue) {
  if (FShowOnTaskBar == AValue) return;
  FShowOnTaskBar = AValue;
  // Without a window there is nothing to change yet: CreateParams reads the field when the window
  // is made.
  if (!HandleAllocated()) return;
  const uint32_t style = GetWindowLong(Handle(), GWL_EXSTYLE);
  SetWindowLong(Handle(), GWL_EXSTYLE, AValue ? style | WS_EX_APPWINDOW : style & ~WS_EX_APPWINDOW);
}

void TZRLForm::SetStayOnTop(bool AValue) {
  if (FStayOnTop == AValue) return;
  FStayOnTop = AValue;
  StayOnTopChanged();
  // Refreshes all forms, not just this one, because forms owned by it take their topmost state
  // from it in ShouldBeStayOnTop.
  TZRLStayOnTopHelper::Refresh();
}

void TZRLForm::UpdateImageLists() { TZRLFormImageListReplacer::Execute(zrGetTargetDPI(ScaleFactor()), this); }

UnicodeString TZRLForm::GetConfigSection() { return Name(); }

bool TZRLForm::ShouldBeStayOnTop() {
  if (FStayOnTop) return true;
  // A window above a topmost owner has to be topmost as well, so the question climbs from owner to
  // owner through the helper. Before the window exists the owner it would be given is asked.
  const HWND owner = HandleAllocated() ? GetParent(Handle()) : OwnerHandle();
  return owner && TZRLStayOnTopHelper::ShouldBeStayOnTop(owner);
}

void TZRLForm::ApplyResources() {
  // A missing resource, or one that is no colour, gives nullptr from the cast and leaves the
  // form's colour alone.
  if (auto* color = Cast<TZRLResourceColor>(TZRLRootResourceCollection::GetResource(
          u"Common.Colors.Background1", TZRLResourceColor::StaticClass(), this)))
    SetColor(color->AsColor());
}

TObject* TZRLForm::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) {
  return TZRLRootResourceCollection::GetResource(ID, AResourceClass, ASender);
}

void TZRLForm::ResourceChanged(TObject*, TZRLResource*) {
  if (FCreated) ApplyResources();
}

void TZRLForm::Changed(TZRLApplicationChanges AChanges) {
  inherited::Changed(AChanges);
  if (AChanges.Contains(acNightMode)) UpdateImageLists();
}

void TZRLForm::DPIChanged() {
  if (FCreated) ApplyResources();
  UpdateImageLists();
}

void TZRLForm::LoadPosition(TZRLIniFile* AConfig) {
  // The window is not made again while its place is changed.
  ++FRecreateLock;
  // WndProc drops CM_RECREATEWND while the count is above zero. Being a count, it also bears
  // nested calls.
  TScopeExit unlock([this] { --FRecreateLock; });
  const UnicodeString section = GetConfigSection();
  const bool sizeable = IsSizeable(this);
  UnicodeString text;
  TRect stored;
  if (AConfig->ReadStringEx(section, u"WindowRect", text) && TryParseWindowRect(text, stored)) {
    // The stored size is free of scaling while the corner is in screen pixels: at 150% a stored
    // 800 by 600 opens as 1200 by 900 at the same corner.
    TRect r = sizeable ? WithSize(stored, ScaleFactor()->Apply(stored.Width()), ScaleFactor()->Apply(stored.Height()))
                       : WithSize(stored, Width(), Height());
    // With another Position or DefaultMonitor, showing the form would place it anew and the stored
    // place would be lost.
    SetPosition(poDesigned);
    SetDefaultMonitor(dmDesktop);
    // A window whose title bar could not be reached would stay out of reach for good.
    r = WindowTitleBarOnWorkArea(r) ? KeepWindowOnWorkArea(r) : CentredOnPrimaryWorkArea(r);
    WINDOWPLACEMENT placement;
    // A minimized or maximized window is given only the rectangle it returns to; setting its
    // bounds would move it in its present state.
    if (HandleAllocated() && GetWindowPlacement(Handle(), placement) && placement.showCmd != SW_SHOWNORMAL) {
      placement.rcNormalPosition = r;
      SetWindowPlacement(Handle(), placement);
    } else {
      SetBoundsRect(r);
    }
  }
  // Comes last, so that the rectangle set above is the one the window goes back to. It applies
  // even when no usable rectangle was stored.
  if (sizeable && AConfig->ReadBool(section, u"WindowMaximized", false)) SetWindowState(wsMaximized);
}

void TZRLForm::SavePosition(TZRLIniFile* AConfig) {
  // Without a window its placement is unknown, and what was saved before stays in the settings.
  if (!HandleAllocated()) return;
  WINDOWPLACEMENT placement;
  if (!GetWindowPlacement(Handle(), placement)) return;
  // The rectangle for the restored state, even while the window is maximized or minimized, so the
  // full-screen size is never stored as the normal one.
  const TRect normal = placement.rcNormalPosition;
  // A window minimized from the maximized state is saved as maximized, since that is how it would
  // come back.
  const bool maximized = placement.showCmd == SW_SHOWMAXIMIZED ||
                         (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  const UnicodeString section = GetConfigSection();
  AConfig->WriteBool(section, u"WindowMaximized", maximized);
  // Undoes the factor that LoadPosition applies: 1200 pixels at 150% are stored as 800 and fit a
  // screen of another DPI later.
  AConfig->WriteRect(section, u"WindowRect",
                     WithSize(normal, ScaleFactor()->Revert(normal.Width()), ScaleFactor()->Revert(normal.Height())));
}

void TZRLForm::ShowAndActivate() {
  // Hidden first, so that Show is a real change of state and brings the window up instead of
  // finding it visible already.
  if (Application() && Application()->IsMinimized()) SetVisible(false);
  Show();
  if (!HandleAllocated()) return;
  SetForegroundWindow(Handle());
  if (CanFocus()) SetFocus();
}

void TZRLForm::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  // A form placed inside another window is no top-level window, so neither a taskbar button nor an
  // owner applies.
  if (Parent() || ParentWindow()) return;
  if (FShowOnTaskBar) AParams.ExStyle |= WS_EX_APPWINDOW;
  if (const HWND owner = OwnerHandle()) AParams.WndParent = owner;
}

void TZRLForm::CMShowingChanged(TMessage& AMessage) {
  inherited::CMShowingChanged(AMessage);
  // The inherited call has centred the form on another form by now; if that one lies near an edge
  // of the screen, part of this window could be off it.
  if (Showing() && (Position() == poMainFormCenter || Position() == poOwnerFormCenter))
    SetBoundsRect(zrMakeRectVisibleOnMonitor(BoundsRect()));
}

void TZRLForm::CloseModalBy(TModalResult AResult) {
  // The first showing button with this result, in tab order, stands for the key. Hidden buttons
  // are passed over, and the result is set directly only when none fits.
  std::vector<TWinControl*> controls;
  GetTabOrderList(controls);
  for (TWinControl* control : controls) {
    auto* button = Cast<TZRLSimpleButton>(control);
    if (!button || button->ModalResult() != AResult || !button->Showing()) continue;
    // Its handler is the dialog's own path (a check, a flag cleared, a restore); Click does nothing
    // while it is disabled.
    button->Click();
    // Returns even when the click did nothing, so the keyboard cannot close a dialog whose button
    // is disabled.
    return;
  }
  SetModalResult(AResult);
}

void TZRLForm::CMDialogKey(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  const bool alt = shift.Contains(ssAlt), ctrl = shift.Contains(ssCtrl), shiftKey = shift.Contains(ssShift);
  // The modifiers must match exactly: Ctrl+Enter confirms a modal form, while Ctrl+Shift+Enter
  // goes on to the inherited handler.
  if (AMessage.WParam == VK_RETURN && ctrl && !alt && !shiftKey && Modal()) {
    CloseModalBy(mrOk);
    AMessage.Result = 1;
    return;
  }
  if (AMessage.WParam == VK_ESCAPE && !ctrl && !alt && !shiftKey) {
    if (Modal()) {
      CloseModalBy(mrCancel);
      AMessage.Result = 1;
      return;
    }
    // A form that is not modal closes on Escape only when it allows that; otherwise the key goes
    // on to the inherited handler.
    if (CanCloseByEscape()) {
      Close();
      AMessage.Result = 1;
      return;
    }
  }
  inherited::CMDialogKey(AMessage);
}

void TZRLForm::Dispatch(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_SHOWWINDOW:
      // The inherited part runs first in these cases, so that what follows sees the new state and
      // not the old one.
      inherited::Dispatch(AMessage);
      TZRLStayOnTopHelper::Refresh();
      return;
    case WM_WINDOWPOSCHANGED:
      inherited::Dispatch(AMessage);
      if (Visible()) TZRLStayOnTopHelper::Refresh(this);
      return;
    case CM_FONTCHANGED:
      inherited::Dispatch(AMessage);
      if (FCreated) ApplyResources();
      return;
    case WM_SETTINGCHANGE:
      inherited::Dispatch(AMessage);
      // LParam is null for many settings. The view compares the characters, not the pointers;
      // Windows sends this text when its colours or its light and dark mode change.
      if (AMessage.LParam &&
          std::u16string_view(reinterpret_cast<const char16_t*>(AMessage.LParam)) == u"ImmersiveColorSet")
        TZRLApplication::UpdateNightModeState();
      return;
    default: inherited::Dispatch(AMessage);
  }
}

void TZRLForm::WndProc(TMessage& AMessage) {
  if (TZRLWindowHooks* hooks = Hooks(whmPreprocess, false); hooks && hooks->Process(AMessage)) return;
  // Dropped while LoadPosition runs: making the window again in the middle would undo the
  // placement being set.
  if (AMessage.Msg == CM_RECREATEWND && FRecreateLock > 0) return;
  // Copied because handlers may alter the message, and the test after them must know which one
  // came in.
  const uint32_t msg = AMessage.Msg;
  if (!TZRLControlsHelper::ProcessMessage(this, AMessage)) inherited::WndProc(AMessage);
  // After CM_RELEASE the form is on its way out.
  if (msg != CM_RELEASE)
    if (TZRLWindowHooks* hooks = Hooks(whmPostprocess, false)) hooks->Process(AMessage);
}

// ==== TZRLCustomPopupForm ====

TZRLCustomPopupForm::TZRLCustomPopupForm(TComponent* AOwner) : TZRLForm(AOwner) {
  // An owner that is no windowed control gives nullptr, and the popup's window then has no owner.
  SetOwnerControl(Cast<TWinControl>(AOwner));
}

void TZRLCustomPopupForm::AfterCreate() {
  inherited::AfterCreate();
  InitializePopup();
}

void TZRLCustomPopupForm::BeforeDestruction() {
  TReleaseErrors errors;
  // Cancels a postponed PopupClose, which would otherwise run on a destroyed popup.
  TZRLMainThread::Unsubscribe(this);
  errors.Run([this] {
    // The control has no owner component and belongs to FControl alone, so it leaves the form
    // before it is freed.
    if (FControl) FControl->SetParent(nullptr);
  });
  errors.Run([this] { FControl.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLCustomPopupForm::InitializePopup() {
  SetVisible(false);
  SetBorderStyle(bsNone);
  SetDefaultMonitor(dmDesktop);
  SetPosition(poDesigned);
  SetFormStyle(fsStayOnTop);
  // Without a control class the popup stays empty, for derived classes that fill it themselves.
  if (const TZRLControlClass controlClass = GetControlClass()) {
    FControl = TOwned<TControl>(CreateObject<TControl>(controlClass, static_cast<TComponent*>(nullptr)));
    FControl->SetParent(this);
    FControl->SetAlign(alClient);
  }
  if (const IRef<IZRLScaleFactor> owner = Supports<IZRLScaleFactor>(Owner())) {
    const int32_t dpi = zrGetTargetDPI(owner->GetScaleFactor());
    // A fresh popup stands at 96. The message takes the same path as a real DPI change, with the
    // DPI in both words and no rectangle, so the size follows from the client area.
    if (dpi != 96) Perform(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0);
  }
}

void TZRLCustomPopupForm::DoPopupClosed() {
  if (OnClosePopup.Assigned()) OnClosePopup(this);
}

void TZRLCustomPopupForm::DoPopup() {
  if (OnPopup.Assigned()) OnPopup(this);
}

void TZRLCustomPopupForm::CalculateSize(TRect& R) {
  int32_t width = R.Width(), height = R.Height();
  const TSizeConstraints* constraints = Constraints();
  width = std::max(width, constraints->MinWidth());
  height = std::max(height, constraints->MinHeight());
  if (AutoSize()) {
    width = std::max(width, Width());
    height = std::max(height, Height());
  }
  // The upper limits come last and win: with 100 asked, a minimum of 150, an own width of 300
  // under AutoSize and a maximum of 250, the result is 250. A maximum of zero means no limit.
  if (constraints->MaxWidth() > 0) width = std::min(width, constraints->MaxWidth());
  if (constraints->MaxHeight() > 0) height = std::min(height, constraints->MaxHeight());
  R = WithSize(R, width, height);
}

void TZRLCustomPopupForm::Popup(TRect R) {
  // OnPopup comes before any measuring, so a handler can still change the content the size depends
  // on.
  DoPopup();
  if (AutoSize()) HandleNeeded();
  AdjustSize();
  CalculateSize(R);
  ShowPopup(zrMakeRectVisibleOnMonitor(R));
}

void TZRLCustomPopupForm::PopupUnderControl(TControl* AControl, TAlignment AAlignment) {
  PopupUnderControl(AControl->BoundsRect(), AControl->ClientToScreen(TPoint(0, 0)), AAlignment,
                    zrGetScaleFactor(AControl));
}

void TZRLCustomPopupForm::PopupUnderControl(const TRect& AControlBounds, const TPoint& AControlOrigin,
                                            TAlignment AAlignment, const TZRLScaleFactor* AScaleFactor) {
  DoPopup();
  if (AutoSize()) HandleNeeded();
  // Scaled to the control's DPI before AdjustSize, so that the height read below is the scaled
  // one.
  if (AScaleFactor) ScaleForPPI(zrGetTargetDPI(AScaleFactor), nullptr);
  AdjustSize();
  // Starts from the control's width, so the popup is at least as wide as the control unless
  // MaxWidth cuts it.
  TRect r(0, 0, AControlBounds.Width(), Height());
  CalculateSize(r);
  const int32_t width = r.Width(), height = r.Height();
  // For a control at 100, 80 wide, and a popup 200 wide, left alignment gives 100, right 100 + 80
  // - 200 = -20 and centre 100 - 60 = 40. The work area check below corrects places off the
  // screen.
  int32_t left = AControlOrigin.X;
  if (AAlignment == taRightJustify)
    left = AControlOrigin.X + AControlBounds.Width() - width;
  else if (AAlignment == taCenter)
    left = AControlOrigin.X + (AControlBounds.Width() - width) / 2;
  r = TRect(left, AControlOrigin.Y + AControlBounds.Height() + 2, left + width,
            AControlOrigin.Y + AControlBounds.Height() + 2 + height);
  // The monitor is the one under the popup's middle, not the control's; where there is none the
  // primary screen's size is used.
  const TZRLMonitor* monitor = zrGetMonitorAt(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  const TRect work = monitor ? monitor->WorkareaRect() : TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (r.Bottom > work.Bottom) {
    // No room below: above the control, shortened to the work area's top.
    r = TRect(r.Left, AControlOrigin.Y - height - 2, r.Right, AControlOrigin.Y - 2);
    if (r.Top < work.Top) r.Top = work.Top;
  }
  // On a work area ending at 1920 a 300 wide popup at 1800 moves to 1620. The left edge is checked
  // afterwards, so a popup wider than the work area shows its left part.
  if (r.Right > work.Right) r = TRect(work.Right - width, r.Top, work.Right, r.Bottom);
  if (r.Left < work.Left) r = TRect(work.Left, r.Top, work.Left + width, r.Bottom);
  ShowPopup(r);
}

void TZRLCustomPopupForm::ShowPopup(const TRect& R) {
  SetBoundsRect(R);
  // Set before Show: Dispatch ignores activation while this is false, and the activation that Show
  // causes is the one that tells which window was active before.
  FPopuped = true;
  Show();
  BringToFront();
  // With its own loop the call returns only when the popup has closed, and by then the form may
  // have been freed.
  if (FOwnMessageLoop) RunOwnMessageLoop();
}

void TZRLCustomPopupForm::RunOwnMessageLoop() {
  // A handler may free the popup while its loop runs: the loop then ends.
  const TZRLWeak<TZRLCustomPopupForm> self(this);
  TApplication* application = Application();
  int32_t exitCode = 0;
  bool quit = false;
  while (self && self->Visible()) {
    if (application) {
      // The application's own stages: Tab, shortcuts and the dialog keys work in the popup too.
      quit = !application->ProcessNestedMessage(exitCode);
    } else {
      TMsg msg;
      // With an empty queue the thread sleeps until something arrives, then checks again whether
      // the popup is still up.
      if (!PeekMessage(msg, nullptr, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      quit = msg.message == WM_QUIT;
      exitCode = static_cast<int32_t>(msg.wParam);
      if (!quit) {
        TranslateMessage(msg);
        DispatchMessage(msg);
      }
    }
    if (quit) {
      // The program is asked to end: the popup closes and the loop outside takes the request.
      if (self) PopupClose();
      break;
    }
  }
  // This loop has taken the quit message from the queue, so it is posted again with its exit code.
  // Only locals are used here, as the popup may be gone.
  if (quit) PostQuitMessage(exitCode);
}

void TZRLCustomPopupForm::PopupClose() {
  if (!FPopuped) return;
  // Cleared before Hide, so that the deactivation caused by hiding does not close the popup again
  // and OnClosePopup fires once per showing.
  FPopuped = false;
  TZRLMainThread::Unsubscribe(this);
  Hide();
  DoPopupClosed();
}

void TZRLCustomPopupForm::KeyDown(uint16_t& AKey, TShiftState AShift) {
  inherited::KeyDown(AKey, AShift);
  // Tested after the inherited call, so a handler that sets the key to zero keeps the popup open.
  if (AKey == VK_ESCAPE) {
    AKey = 0;
    PopupClose();
  }
}

void TZRLCustomPopupForm::CMDialogKey(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  // Taken before TZRLForm's handler, which could treat Escape as a request to cancel or close the
  // form.
  if (AMessage.WParam == VK_ESCAPE && !shift.Contains(ssShift) && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl) &&
      FPopuped) {
    PopupClose();
    AMessage.Result = 1;
    return;
  }
  inherited::CMDialogKey(AMessage);
}

void TZRLCustomPopupForm::Dispatch(TMessage& AMessage) {
  // Claims Escape as an ordinary key, so that it can arrive in KeyDown.
  if (AMessage.Msg == CM_WANTSPECIALKEY && AMessage.WParam == VK_ESCAPE) {
    AMessage.Result = 1;
    return;
  }
  inherited::Dispatch(AMessage);
  if (!FPopuped) return;
  switch (AMessage.Msg) {
    case WM_ACTIVATE:
      if ((AMessage.WParam & 0xFFFF) != WA_INACTIVE) {
        // The window that was active stays drawn active while the popup is up.
        FPreviousActive = FindControl(reinterpret_cast<HWND>(AMessage.LParam));
        // Sending WM_NCACTIVATE with 1 redraws the title bar as active without moving the
        // activation.
        if (FPreviousActive && FPreviousActive->HandleAllocated())
          SendMessage(FPreviousActive->Handle(), WM_NCACTIVATE, 1, 0);
      } else {
        // Not inside the activation change: closing hands the activation on again.
        TZRLMainThread::Unsubscribe(this);
        // The earlier request is withdrawn first, so at most one close is pending. It is
        // registered under this form, which lets PopupClose and BeforeDestruction cancel it.
        TZRLMainThread::RunPostponed([this] { PopupClose(); }, this);
      }
      break;
    case WM_ACTIVATEAPP:
      if (AMessage.WParam == 0) {
        // The whole program has lost the activation, so the title bar kept active above is drawn
        // inactive again.
        if (FPreviousActive && FPreviousActive->HandleAllocated())
          SendMessage(FPreviousActive->Handle(), WM_NCACTIVATE, 0, 0);
        PopupClose();
      }
      break;
    default: break;
  }
}

// ==== TZRLLocalizableForm ====

void TZRLLocalizableForm::AfterConstruction() {
  inherited::AfterConstruction();
  Localize();
}

void TZRLLocalizableForm::Localize() {
  const UnicodeString section = GetLangSection();
  // The present caption is the default, so a language without an entry leaves the text as it is.
  SetCaption(zrLocalizedString(section, u"Caption", Caption()));
  for (int32_t i = 0; i < ComponentCount(); ++i) zrLocalizeComponent(section, Components(i));
}

void TZRLLocalizableForm::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg == WM_LANGUAGECHANGED) {
    Localize();
    return;
  }
  inherited::Dispatch(AMessage);
}

// ==== TZRLStayOnTopHelper ====

void TZRLStayOnTopHelper::Refresh(TCustomForm* AForm) {
  // A hidden form is skipped; WM_SHOWWINDOW leads back here when it is shown.
  if (!AForm || !AForm->Visible() || !AForm->HandleAllocated()) return;
  bool topmost = AForm->FormStyle() == fsStayOnTop;
  if (!topmost) {
    const bool modalLoop = Application() && Application()->ModalLevel() > 0;
    auto* form = Cast<TZRLForm>(AForm);
    // During a modal loop only forms with fsStayOnTop remain topmost. The others step back, so
    // that they do not cover the modal window.
    topmost = !modalLoop && form && form->ShouldBeStayOnTop();
  }
  const HWND wnd = AForm->Handle();
  // Also ends a circle: SetWindowPos below can send WM_WINDOWPOSCHANGED, whose handler calls
  // Refresh again, and that call finds the state already right.
  if (topmost == IsStayOnTop(wnd)) return;
  if (topmost && !ModalEvents() && Application()) {
    // From the first topmost form on: every modal loop makes them step back, and its end brings them
    // forward again.
    auto* events = MakeOwned<TApplicationEvents>(Application()).release();
    const TNotifyEvent refresh = TNotifyEvent::FromCallable([](TObject*) { Refresh(); });
    events->OnModalBegin = refresh;
    events->OnModalEnd = refresh;
    ModalEvents() = events;
  }
  // Changes the stacking alone: place, size, activation and the owner's position in the order stay
  // as they are.
  SetWindowPos(wnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TZRLStayOnTopHelper::Refresh() {
  TScreen* screen = Application() ? Application()->Screen() : nullptr;
  if (!screen) return;
  // Changing a window's order runs message handlers that may close forms, so the index is checked
  // against the count again on each step.
  for (int32_t i = screen->CustomFormCount() - 1; i >= 0; --i)
    if (i < screen->CustomFormCount())
      if (auto* form = Cast<TZRLForm>(screen->CustomForms(i))) Refresh(form);
}

bool TZRLStayOnTopHelper::IsStayOnTop(HWND AHandle) { return (GetWindowLong(AHandle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

bool TZRLStayOnTopHelper::ShouldBeStayOnTop(HWND AHandle) {
  auto* form = Cast<TZRLForm>(FindControl(AHandle));
  return form && form->ShouldBeStayOnTop();
}

bool TZRLStayOnTopHelper::ExecuteCommonDialog(TCommonDialog* ADialog, HWND AHandleWnd) {
  TApplication* application = Application();
  // Counts the system dialog as a modal loop, so that topmost forms step back and do not hide it.
  // The scope exit ends this even when the dialog throws.
  if (application) application->ModalStarted();
  TScopeExit finished([application] {
    if (application) application->ModalFinished();
  });
  return ADialog->Execute(AHandleWnd);
}

// ==== TZRLFormImageListReplacer ====

void TZRLFormImageListReplacer::Execute(int32_t ATargetDPI, TComponent* AForm) {
  TZRLFormImageListReplacer replacer(ATargetDPI, TZRLApplication::IsNightMode());
  // Shared by all components of this run, so an object held by several of them is looked through
  // once.
  std::vector<TObject*> visited;
  for (int32_t i = 0; i < AForm->ComponentCount(); ++i) replacer.ReplaceIn(AForm->Components(i), AForm, visited);
}

void TZRLFormImageListReplacer::ReplaceIn(TObject* AObject, TComponent* AForm, std::vector<TObject*>& AVisited) {
  // Objects that hold each other are visited once.
  if (std::find(AVisited.begin(), AVisited.end(), AObject) != AVisited.end()) return;
  AVisited.push_back(AObject);
  for (PPropInfo prop : GetPropList(AObject)) {
    if (prop->PropType->Kind != tkClass || !prop->IsReadable()) continue;
    TObject* held = GetObjectProp(AObject, prop);
    if (!held) continue;
    if (auto* list = Cast<TCustomImageList>(held)) {
      TCustomImageList* replacement = GetReplacement(list, AForm);
      // Nothing is written when the list stays the same, which spares the component a needless
      // change.
      if (replacement != list && prop->IsWritable()) SetObjectProp(AObject, prop, replacement);
    } else if (!Is<TComponent>(held)) {
      // Goes into plain objects such as options. Components held by a property are left out: those
      // the form owns are visited by Execute itself.
      ReplaceIn(held, AForm, AVisited);
    }
  }
}

TCustomImageList* TZRLFormImageListReplacer::GetReplacement(TCustomImageList* AImageList, TComponent*) {
  for (const auto& [list, replacement] : FCache)
    if (list == AImageList) return replacement;
  TCustomImageList* replacement = GetReplacement(AImageList, FTargetDPI, FNightMode);
  // Lists without a better match are kept too, with themselves as the replacement, so each is
  // looked up once per run.
  FCache.emplace_back(AImageList, replacement);
  return replacement;
}

TCustomImageList* TZRLFormImageListReplacer::GetReplacement(TCustomImageList* AImageList, int32_t ATargetDPI,
                                                            bool ANightMode) {
  TComponent* owner = AImageList ? AImageList->Owner() : nullptr;
  if (!owner) return AImageList;
  const UnicodeString base = ImageListBaseName(AImageList->Name());
  if (base.empty()) return AImageList;
  const auto find = [owner](const UnicodeString& AName) { return Cast<TCustomImageList>(owner->FindComponent(AName)); };
  const auto candidate = [&](int32_t ADPI) -> TCustomImageList* {
    // Lists are named by percent: 144 DPI gives 150. At night "Images" then looks for
    // "ImagesDark150" before "Images150"; at 96 DPI the names without a number count as well.
    const UnicodeString percent = IntToStr(MulDiv(100, ADPI, 96));
    if (ANightMode)
      if (TCustomImageList* list = find(base + u"Dark" + percent)) return list;
    if (TCustomImageList* list = find(base + percent)) return list;
    if (ADPI == 96) {
      if (ANightMode)
        if (TCustomImageList* list = find(base + u"Dark")) return list;
      if (TCustomImageList* list = find(base)) return list;
    }
    return nullptr;
  };
  if (TCustomImageList* list = candidate(ATargetDPI)) return list;
  // Size goes before night mode: a light list at the target DPI was already preferred to a dark
  // one at a smaller DPI. Larger lists are not tried, and when nothing fits the list stays.
  for (int32_t dpi : kFallbackDPIs)
    if (dpi < ATargetDPI)
      if (TCustomImageList* list = candidate(dpi)) return list;
  return AImageList;
}

// ==== Routines ====

void zrDisableCloseButton(HWND AHandle) {
  // CS_NOCLOSE belongs to the window class, so other windows of the same class are affected too.
  if (IsWindow(AHandle)) SetClassStyle(AHandle, GetClassStyle(AHandle) | CS_NOCLOSE);
}

// Nothing is set here; the answer tells callers that the preference had no effect.
bool zrSetWindowCornerPreference(HWND, int32_t) { return false; }

// Drops the reference only; the events themselves belong to the application, which frees them.
void FinalizeForms() { ModalEvents().reset(); }
