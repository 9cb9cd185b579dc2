#pragma once
// What every control of the library shares: the padding and margins given in 96-DPI pixels, the
// wheel arithmetic, and the small routines the controls call on each other (scrolling an item into
// view, drop-down keys, drag thresholds, the DPI a control is shown at).

#include <cstdint>

#include "Platform/Classes/Persistent.h"
#include "Platform/Controls/Controls.h"
#include "Platform/System/Types.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/Base/ZRL.Geometry.h"

enum TZRLOrientation : uint8_t { oHorizontal, oVertical };
enum TZRLSelectionMode : uint8_t { smUnselect, smSelect, smInvert };
enum TZRLMouseWheelDirection : uint8_t { mwdDown, mwdUp };

// ---- Padding and margins ----------------------------------------------------------------------

// Four sides in 96-DPI pixels, kept in one array indexed Bottom 0, Left 1, Right 2, Top 3.
class TZRLPadding : public TPersistent {
  ZRL_CLASS(TZRLPadding, TPersistent)
  ZRL_PUBLISHED(TZRLPadding)

 public:
  static constexpr int32_t kBottom = 0;
  static constexpr int32_t kLeft = 1;
  static constexpr int32_t kRight = 2;
  static constexpr int32_t kTop = 3;

  explicit TZRLPadding(int32_t ADefaultValue);

  // Copies the four sides of another padding (neither Scalable nor the default), then Changed.
  void Assign(TPersistent* ASource) override;
  // True when the owner has to store this object: All or a side is stored, or Scalable is off.
  virtual bool IsStored() const;

  // The common value when the four sides are equal, else 0.
  int32_t All() const noexcept;
  void SetAll(int32_t AValue);
  int32_t Side(int32_t AIndex) const noexcept { return FData[AIndex]; }
  void SetSide(int32_t AIndex, int32_t AValue);
  int32_t Bottom() const noexcept { return FData[kBottom]; }
  int32_t Left() const noexcept { return FData[kLeft]; }
  int32_t Right() const noexcept { return FData[kRight]; }
  int32_t Top() const noexcept { return FData[kTop]; }
  bool Scalable() const noexcept { return FScalable; }
  void SetScalable(bool AValue);
  TRect Margins() const noexcept;
  void SetMargins(const TRect& AValue);
  int32_t DefaultValue() const noexcept { return FDefaultValue; }

  // Each side times the factor, truncated toward zero (3 at 125 % stays 3); the stored values when
  // not scalable or at 1:1.
  TRect GetScaledMargins(const TZRLScaleFactor* AScaleFactor) const;

  const TNotifyEvent& OnChanged() const noexcept { return FOnChanged; }
  void SetOnChanged(const TNotifyEvent& AValue) { FOnChanged = AValue; }

 protected:
  virtual void Changed();

 private:
  bool AllEqual() const noexcept;
  bool IsAllStored() const;
  bool IsSideStored(int32_t AIndex) const;

  int32_t FData[4] = {};
  int32_t FDefaultValue = 0;
  bool FScalable = true;
  TNotifyEvent FOnChanged;
};

// The type of every control's Margins: 3 pixels on each side unless set.
class TZRLMargins : public TZRLPadding {
  ZRL_CLASS(TZRLMargins, TZRLPadding)

 public:
  static constexpr int32_t kDefault = 3;
  TZRLMargins() : TZRLPadding(kDefault) {}
  explicit TZRLMargins(int32_t ADefaultValue) : TZRLPadding(ADefaultValue) {}
};

// ---- Mouse wheel ------------------------------------------------------------------------------

class TZRLMouseWheel {
 public:
  TZRLMouseWheel() = delete;

  // mwdUp for a negative value, else mwdDown.
  static TZRLMouseWheelDirection GetDirection(int32_t AValue) noexcept;
  // The lines one notch scrolls: the Ctrl setting when Ctrl is held, else the Alt setting when Alt
  // is, else the plain one; a setting of 0 or less means the system's wheel scroll lines.
  static int32_t GetScrollLines(TShiftState AState);
  // A horizontal wheel message as the vertical one with Shift held and the delta negated.
  static TMessage HWheelToVWheel(const TMessage& AMessage) noexcept;

  // Nothing in the program sets these; 0 means the system's setting.
  static int32_t ScrollLines;
  static int32_t ScrollLinesWithAlt;
  static int32_t ScrollLinesWithCtrl;
};

// ---- Global routines --------------------------------------------------------------------------

// The key flags (MK_...) of a shift state; Alt has none and is dropped.
uint16_t ShiftStateToKeys(TShiftState AShift) noexcept;
// How far to scroll so that the item ATop..ABottom shows in AVisibleTop..AVisibleBottom; an item
// taller than the view keeps its top visible.
int32_t zrCalculateMakeVisibleDelta(int32_t ATop, int32_t ABottom, int32_t AVisibleTop,
                                    int32_t AVisibleBottom) noexcept;
// True when the larger absolute delta reaches the system drag threshold at the factor.
bool zrCanStartDragging(int32_t ADeltaX, int32_t ADeltaY, const TZRLScaleFactor* AScaleFactor);
// The DPI of the monitor that holds P.
int32_t zrGetDPIAtPoint(const TPoint& P);
// The DPI at the centre of the control's window: its normal-position rectangle when the window
// placement can be read, else its client rectangle on the screen.
int32_t zrGetDPIOfControl(TWinControl* AControl);
// The width of R plus an indent of 5 pixels at the factor; the width itself when it is 0 or less.
int32_t zrWidthWithIndent(const TRect& R, const TZRLScaleFactor* AScaleFactor);
// F4 without Shift, Alt and Ctrl, or Down with Alt alone.
bool zrIsDropDownCommand(uint16_t AKey, TShiftState AShift) noexcept;
// SetFocus on an assigned control; false when unassigned or when SetFocus raised.
bool zrSafeSetFocus(TWinControl* AControl) noexcept;

// The unit's start: the application's settings find a control's DPI through zrGetDPIOfControl.
void InitializeBaseControls();
