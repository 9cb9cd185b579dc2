#pragma once
// The library's skinned hint window, which follows the DPI of the monitor it shows on and stays on
// that monitor, and the hint controller that controls deciding their hints themselves drive: it
// waits before showing, shows the text under the cursor or beside a rectangle, hides it after the
// hide pause and as soon as the owner's form is no longer active.

#include <cstdint>
#include <string_view>

#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Windows/Input.h"
#include "ZRL/Base/ZRL.Classes.Timer.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

enum TZRLHintWindowHorzAlignment : uint8_t { hwhaLeft, hwhaCenter, hwhaRight };
enum TZRLHintWindowVertAlignment : uint8_t { hwvaAbove, hwvaOver, hwvaBelow };

// What a hint shows and where.
struct TZRLHintData {
  TZRLHintWindowHorzAlignment AlignHorz = hwhaLeft;
  TZRLHintWindowVertAlignment AlignVert = hwvaOver;
  uint32_t DelayBeforeShow = 0;  // milliseconds
  TRect ScreenBounds;            // empty: the hint is shown at the cursor
  UnicodeString Text;

  // Left, over, the application's hint pause, no rectangle, no text.
  void Reset();
  friend bool operator==(const TZRLHintData&, const TZRLHintData&) = default;
};

// The colours of a hint: a vertical gradient framed in the border colour.
class TZRLStyleHint : public TZRLStyle {
  ZRL_CLASS(TZRLStyleHint, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleHint)

 public:
  using TZRLStyle::TZRLStyle;
  // The corners are rounded only before Windows 8.
  void AfterConstruction() override;

  TZRLResourceColor* ColorBorder() { return GetColor(0); }
  TZRLResourceColor* ColorContent1() { return GetColor(1); }
  TZRLResourceColor* ColorContent2() { return GetColor(2); }
  TZRLResourceColor* ColorText() { return GetColor(3); }
  int32_t CornerRadius() const noexcept { return FCornerRadius; }

  // The window's shape for R: the rounded rectangle from (1, 1) to R's bottom-right corner with the
  // radius as its corner size; nullptr (no shape) when the corners are square. The caller owns it.
  HRGN CreateRegion(const TRect& R) const;
  void Draw(TCanvas* ACanvas, const TRect& R);

 protected:
  void InitializeResources() override;

  int32_t FCornerRadius = 0;
};

class TZRLHintWindow : public THintWindow {
  ZRL_CLASS(TZRLHintWindow, THintWindow)

 public:
  // At the screen's pixels per inch, in the screen's hint font.
  explicit TZRLHintWindow(TComponent* AOwner);

  // Nothing while it shows AHint already. Takes the DPI of the monitor at ARect's top-left (the
  // rectangle measured again when that changes it), grows it by 4 pixels at the bottom, keeps it
  // on that monitor and shows it on top without activating it.
  void ActivateHint(const TRect& ARect, const UnicodeString& AHint) override;
  // The text wrapped to AMaxWidth, with the padding around it.
  TRect CalcHintRect(int32_t AMaxWidth, const UnicodeString& AHint, void* AData) override;
  // Hides the window where it is, leaving its place and stacking alone.
  void Hide();
  // Ignored while the text is being changed.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // Beside a screen rectangle, aligned to it.
  void ShowFloatHint(const UnicodeString& AHint, const TRect& AScreenRect, TZRLHintWindowHorzAlignment AHorzAlignment,
                     TZRLHintWindowVertAlignment AVertAlignment);
  // With its top-left corner at a screen point.
  void ShowFloatHint(const UnicodeString& AHint, const TPoint& P);
  // Beside the control's client area.
  void ShowFloatHint(const UnicodeString& AHint, TControl* AControl, TZRLHintWindowHorzAlignment AHorzAlignment,
                     TZRLHintWindowVertAlignment AVertAlignment);

  TZRLScaleFactor* ScaleFactor() const noexcept { return FScaleFactor.get(); }
  TZRLStyleHint* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLStyleHint* AValue) { FStyle->Assign(AValue); }

 protected:
  void CreateParams(TCreateParams& AParams) override;
  void Dispatch(TMessage& AMessage) override;
  void Paint() override;
  virtual void DrawBackground(TCanvas* ACanvas, const TRect& R);
  virtual void DrawText(TCanvas* ACanvas, const TRect& R);

 private:
  // Takes the DPI of the monitor at P; true when it changed.
  bool UpdateScale(const TPoint& P);
  void UpdateRegion();
  int32_t PaddingX() const { return FScaleFactor->Apply(8); }
  int32_t PaddingY() const { return FScaleFactor->Apply(5); }

  TOwned<TZRLScaleFactor> FScaleFactor;
  TOwned<TZRLStyleHint> FStyle;
  bool FTextChanging = false;
};

enum TZRLHintPauseMode : uint8_t { hpmBeforeShow, hpmBeforeHide };

class TZRLHintController : public TObject {
  ZRL_CLASS(TZRLHintController, TObject)

 public:
  TZRLHintController();
  // Cancels first.
  void BeforeDestruction() override;

  // A new owner, point or data hides the hint and, when it can be shown, waits its delay again.
  // The owner is a component or another object that can have links (ZRL.ObjectLinks.h).
  void Update(TObject* AHintOwner, const TPoint& AHintPoint, const TZRLHintData& AHintData);
  // Hides the hint and forgets its owner.
  void Cancel();
  // Stops waiting and takes the window away.
  void Hide();

  // The window while a hint shows; nullptr otherwise.
  TZRLHintWindow* HintWindow() const noexcept { return FHintWindow.get(); }

 protected:
  // Hints are on, an owner and a text are given, the owner's form is the active one and no menu is
  // open.
  virtual bool CanShowHint(TObject* AHintOwner, const TZRLHintData& AHintData);
  virtual TOwned<TZRLHintWindow> CreateHintWindow();
  // The form of the owner control; none here.
  virtual TCustomForm* GetOwnerForm();

 private:
  void PauseTimerHandler(TObject* ASender);
  void DeactivationTimerHandler(TObject* ASender);

  TOwned<TZRLTimer> FPauseTimer;
  // Made with the first hint shown and then kept, switched off while no hint shows: it is switched
  // off from its own tick, where it must not go.
  TOwned<TZRLTimer> FDeactivationTimer;
  TOwned<TZRLHintWindow> FHintWindow;
  // Only compared, never used. Weak: an owner freed without telling the controller leaves nothing
  // behind that a new object at its address could be taken for.
  TZRLWeak<TObject> FHintOwner;
  TPoint FHintPoint;
  TZRLHintData FHintData;
  TZRLHintPauseMode FPauseMode = hpmBeforeShow;
};

// How far the cursor's picture reaches below its hot spot: from the hot spot's row down to the
// lowest row with a pixel that is not fully transparent, at least 1; SM_CYCURSOR for a cursor whose
// picture is not known (a shape the window system draws, or none).
int32_t zrGetCursorHeightBelowHotSpot(HCURSOR ACursor);
