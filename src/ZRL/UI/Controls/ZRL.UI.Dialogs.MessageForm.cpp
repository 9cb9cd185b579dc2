/*
 * Builds a message box from a task dialog description: a drawn sign, a wrapped text and a row of
 * buttons whose modal results are the answers. AfterCreate makes the controls once, and
 * PlaceControls sizes them and the window around the text; it runs again at each show and after a
 * change of DPI. FEscapeResult steers every way of closing without a button: Esc and the window's
 * close answer with it, and when it is 0 they do nothing. The description is read through a plain
 * pointer, so it must live at least until AfterCreate is done.
 */
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"

#include <algorithm>
#include <array>

#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Messages.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"

ZRL_IMPLEMENT_CLASS(TZRLMessagePicture)
ZRL_IMPLEMENT_CLASS(TZRLMessageForm)

namespace {

// Lengths at 96 DPI.
constexpr int32_t kMargin = 12;
constexpr int32_t kPictureSize = 32;
constexpr int32_t kPictureGap = 12;
// From the bottom of the text or picture, whichever is lower, to the buttons.
constexpr int32_t kButtonRowGap = 18;
constexpr int32_t kButtonHeight = 25;
constexpr int32_t kButtonMinWidth = 75;
// Added once to the caption's width, for both sides together: a caption of 60 gives 84, one of 40
// gives 64 and so falls back to the minimum of 75.
constexpr int32_t kButtonPadding = 24;
constexpr int32_t kButtonSpacing = 6;

}  // namespace

// ---- TZRLMessagePicture ------------------------------------------------------------------------

void TZRLMessagePicture::SetIcon(TZRLMessageIcon AValue) {
  if (FIcon == AValue) return;
  FIcon = AValue;
  Invalidate();
}

void TZRLMessagePicture::Paint() {
  if (FIcon == zmiNone) return;
  TOwned<TGpGraphics> g;
  if (GpCreateFromDC(Canvas()->Handle(), g) != TGpStatus::Ok) return;
  g->SetSmoothingMode(smAntiAlias);
  // The shorter side sets the scale, so the sign stays square. In a 48 by 48 control u is 1.5, and
  // the grid point (16, 1.5) lands at (24, 2.25).
  const float s = static_cast<float>(std::min(Width(), Height()));
  const float u = s / 32.0f;  // the sign is drawn on a 32-unit grid
  const auto at = [u](float X, float Y) { return TPointF{X * u, Y * u}; };
  // Takes a width and a height but hands over right and bottom edges: the warning's bar at 14.5
  // with width 3 runs to 17.5, centred on the grid's middle, 16.
  const auto box = [u](float X, float Y, float W, float H) { return TRectF{X * u, Y * u, (X + W) * u, (Y + H) * u}; };
  switch (FIcon) {
    case zmiWarning: {
      TGpPath triangle;
      // The top corner is repeated at the end, so that the outline's last side is drawn too.
      const std::array<TPointF, 4> corners{at(16, 1.5f), at(31, 29), at(1, 29), at(16, 1.5f)};
      triangle.AddLines(corners);
      g->FillPath(TGpSolidBrush(TAlphaColor{0xFFF2B01E}), triangle);
      g->DrawPath(TGpPen(TAlphaColor{0xFFB87B00}, u), triangle);
      const TGpSolidBrush ink(TAlphaColor{0xFF262626});
      g->FillRoundedRectangle(TAlphaColor{0xFF262626}, box(14.5f, 9.5f, 3.0f, 11.0f), 1.2f * u, 1.2f * u);
      g->FillEllipse(ink, box(14.3f, 22.3f, 3.4f, 3.4f));
      break;
    }
    case zmiError: {
      g->FillEllipse(TGpSolidBrush(TAlphaColor{0xFFD83B3B}), box(1, 1, 30, 30));
      g->DrawEllipse(TGpPen(TAlphaColor{0xFFA52222}, u), box(1, 1, 30, 30));
      const TGpPen cross(TAlphaColor{0xFFFFFFFF}, 3.2f * u);
      g->DrawLine(cross, at(10.5f, 10.5f), at(21.5f, 21.5f));
      g->DrawLine(cross, at(21.5f, 10.5f), at(10.5f, 21.5f));
      break;
    }
    case zmiInformation: {
      g->FillEllipse(TGpSolidBrush(TAlphaColor{0xFF2F74D0}), box(1, 1, 30, 30));
      g->DrawEllipse(TGpPen(TAlphaColor{0xFF1D4F96}, u), box(1, 1, 30, 30));
      const TGpSolidBrush white(TAlphaColor{0xFFFFFFFF});
      g->FillEllipse(white, box(14.2f, 6.8f, 3.6f, 3.6f));
      g->FillRoundedRectangle(TAlphaColor{0xFFFFFFFF}, box(14.5f, 13.0f, 3.0f, 12.5f), 1.2f * u, 1.2f * u);
      break;
    }
    case zmiQuestion: {
      g->FillEllipse(TGpSolidBrush(TAlphaColor{0xFF2F74D0}), box(1, 1, 30, 30));
      g->DrawEllipse(TGpPen(TAlphaColor{0xFF1D4F96}, u), box(1, 1, 30, 30));
      // The hook of the mark, then its dot.
      const std::array<TPointF, 7> hook{at(11.5f, 12.0f), at(13.2f, 8.4f), at(16.0f, 7.2f), at(19.2f, 8.4f),
                                        at(20.6f, 11.4f), at(17.6f, 14.8f), at(16.0f, 19.0f)};
      // A smooth curve through the seven points, not straight lines between them.
      g->DrawCurve(TGpPen(TAlphaColor{0xFFFFFFFF}, 3.2f * u), hook, 0.5f);
      g->FillEllipse(TGpSolidBrush(TAlphaColor{0xFFFFFFFF}), box(14.2f, 22.2f, 3.6f, 3.6f));
      break;
    }
    case zmiNone: break;
  }
}

// ---- TZRLMessageForm ---------------------------------------------------------------------------

TZRLMessageForm::TZRLMessageForm(TComponent* AOwner, HWND AOwnerHandle, const TZRLMessageTaskDialog* ADialog)
    : TZRLForm(AOwner, AOwnerHandle), FDialog(ADialog) {}

// The escape result is stored before any control is made, because CreateParams reads it when the
// window is created.
void TZRLMessageForm::AfterCreate() {
  TZRLForm::AfterCreate();
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  // Centred on the form it stands over; without a visible one, on the screen.
  SetPosition(poOwnerFormCenter);
  SetCaption(FDialog->Caption());
  FEscapeResult = FDialog->EscapeResult();

  if (FDialog->MainIcon() != zmiNone) {
    // The form is passed as owner and frees the control; the member is just a reference to it. The
    // label and the buttons are held the same way.
    FPicture = MakeOwned<TZRLMessagePicture>(this).release();
    FPicture->SetParent(this);
    FPicture->SetIcon(FDialog->MainIcon());
  }
  FText = MakeOwned<TZRLLabel>(this).release();
  FText->SetParent(this);
  // PlaceControls sets the label's bounds from its own measurement, so the label must not resize
  // itself.
  FText->SetAutoSize(false);
  FText->Style()->SetWordWrap(true);
  FText->SetTransparent(true);
  FText->SetCaption(FDialog->Text());

  TZRLButton* focused = nullptr;
  for (const TZRLMessageTaskButton& entry : FDialog->Buttons()) {
    auto* button = MakeOwned<TZRLButton>(this).release();
    button->SetParent(this);
    button->SetCaption(entry.Caption);
    button->SetModalResult(entry.ModalResult);
    // The count before the button is added is its position: 0, 1, 2 from the left.
    button->SetTabOrder(static_cast<int32_t>(FButtons.size()));
    if (entry.Default) {
      button->SetDefault(true);
      focused = button;
    }
    FButtons.push_back(button);
  }
  // The focus goes to the last entry marked Default; when none is marked, to the first button.
  if (!focused && !FButtons.empty()) focused = FButtons.front();
  if (focused) SetActiveControl(focused);
  PlaceControls();
  // CreateParams covers a window created after the escape result was known; for one that exists by
  // now the close button is disabled directly.
  if (FEscapeResult == 0 && HandleAllocated()) zrDisableCloseButton(Handle());
}

void TZRLMessageForm::CreateParams(TCreateParams& AParams) {
  TZRLForm::CreateParams(AParams);
  // Without an escape result only a button closes the box: the window manager offers no close.
  if (FEscapeResult == 0) AParams.WindowClassStyle |= CS_NOCLOSE;
}

int32_t TZRLMessageForm::Scaled(int32_t AValue) const { return ScaleFactor()->Apply(AValue); }

void TZRLMessageForm::PlaceControls() {
  // The label is made in AfterCreate; a call before that, such as from DPIChanged, has nothing to
  // place.
  if (!FText) return;
  // The work area of the monitor the box stands on: its owner's, else the primary one.
  MONITORINFO monitor{};
  const HWND near = OwnerHandle();
  GetMonitorInfo(
      near ? MonitorFromWindow(near, MONITOR_DEFAULTTOPRIMARY) : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY),
      monitor);
  const TRect work = monitor.rcWork;
  const int32_t margin = Scaled(kMargin);
  const int32_t textLeft = margin + (FPicture ? Scaled(kPictureSize) + Scaled(kPictureGap) : 0);
  // The text may take the box to two thirds of the work area. With a width of 1920 at 96 DPI and a
  // picture, textLeft is 56 and the limit 1280 - 56 - 12 = 1212; on a very narrow screen it stays
  // at 120.
  const int32_t maxTextWidth = std::max(Scaled(120), work.Width() * 2 / 3 - textLeft - margin);
  TSize text;
  FText->CalculateTextSize(maxTextWidth, text);
  // One spare pixel, but not beyond the limit the height was measured for.
  text.cx = std::min(text.cx + 1, maxTextWidth);
  const int32_t pictureSize = FPicture ? Scaled(kPictureSize) : 0;
  const int32_t contentHeight = std::max(pictureSize, text.cy);
  if (FPicture) FPicture->SetBounds(margin, margin, pictureSize, pictureSize);
  // A short text stands level with the picture's middle.
  const int32_t textTop = margin + (contentHeight - text.cy) / 2;
  // A text 16 high beside the 32 picture starts at 12 + (32 - 16) / 2 = 20; a taller one starts at
  // the margin.
  FText->SetBounds(textLeft, textTop, text.cx, text.cy);

  // The buttons' widths from their captions in the button's font.
  std::vector<int32_t> widths;
  int32_t rowWidth = 0;
  for (TZRLButton* button : FButtons) {
    // Measured in the button's font, which may differ from the form's; the hotkey mark is stripped
    // because it takes no room on screen.
    Canvas()->Font()->Assign(button->Font());
    const int32_t width =
        std::max(Scaled(kButtonMinWidth), Canvas()->TextWidth(StripHotkey(button->Caption())) + Scaled(kButtonPadding));
    widths.push_back(width);
    rowWidth += width;
  }
  // The size is unsigned, so without the check an empty row would wrap around when 1 is
  // subtracted.
  if (!FButtons.empty()) rowWidth += Scaled(kButtonSpacing) * static_cast<int32_t>(FButtons.size() - 1);
  const int32_t clientWidth = std::max(textLeft + text.cx + margin, rowWidth + 2 * margin);
  const int32_t rowTop = margin + contentHeight + Scaled(kButtonRowGap);
  const int32_t buttonHeight = Scaled(kButtonHeight);
  // The row stands at the right margin: two buttons of 75 make a row of 156, so in a client width
  // of 300 they start at 132 and 213 and end at 288.
  int32_t x = clientWidth - margin - rowWidth;
  for (size_t i = 0; i < FButtons.size(); ++i) {
    FButtons[i]->SetBounds(x, rowTop, widths[i], buttonHeight);
    x += widths[i] + Scaled(kButtonSpacing);
  }
  SetClientWidth(clientWidth);
  SetClientHeight(rowTop + buttonHeight + margin);
}

// The layout comes first, so the box has its final size when the base class shows it.
void TZRLMessageForm::DoShow() {
  PlaceControls();
  TZRLForm::DoShow();
}

// The base class handles the change first, so the lengths are then worked out at the new scale.
void TZRLMessageForm::DPIChanged() {
  TZRLForm::DPIChanged();
  PlaceControls();
}

void TZRLMessageForm::CMDialogKey(TMessage& AMessage) {
  const TShiftState shift = KeyDataToShiftState(AMessage.LParam);
  const bool plain = !shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && !shift.Contains(ssShift);
  if (AMessage.WParam == VK_ESCAPE && plain) {
    if (FEscapeResult != 0) SetModalResult(FEscapeResult);
    // Esc is marked as handled even when there is no escape result, so the base class never gets
    // to answer it.
    AMessage.Result = 1;
    return;
  }
  // Ctrl+Enter presses the button Enter would press (the form's own rule would answer OK, which
  // may be no button of this box).
  if (AMessage.WParam == VK_RETURN && shift.Contains(ssCtrl)) {
    // A focused button wins over the default one. With neither, the key is swallowed; Enter
    // without Ctrl goes on to the base class.
    auto* button = Cast<TZRLButton>(ActiveControl());
    if (!button)
      for (TZRLButton* candidate : FButtons)
        if (candidate->Default()) button = candidate;
    if (button) button->Click();
    AMessage.Result = 1;
    return;
  }
  TZRLForm::CMDialogKey(AMessage);
}

// WM_CLOSE does not reach the base class, so the box ends through its modal result or stays open.
void TZRLMessageForm::Dispatch(TMessage& AMessage) {
  if (AMessage.Msg == WM_CLOSE) {
    // The window's close: the escape result, or nothing.
    if (FEscapeResult != 0) SetModalResult(FEscapeResult);
    AMessage.Result = 0;
    return;
  }
  TZRLForm::Dispatch(AMessage);
}
