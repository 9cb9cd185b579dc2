// The spin edit on a display, bare and under the window managers: the increase button held down
// through XTest raises the value on the real window timer until it is released; text another
// client (xclip) owns comes in with Ctrl+V, refused when it is no number and taken when it is.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Platform/Controls/Forms.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
// Last: their Xlib macros must not reach the headers above.
#include "EditorsOnDisplay.h"

namespace {

class SpinEditOnX11 : public EditorsOnDisplayFixture {
 protected:
  void SetUp() override {
    EditorsOnDisplayFixture::SetUp();
    SetUserFormatSettingsForTesting(TFormatSettings::Invariant());
    FForm = FApplication->CreateForm<TForm>();
    FForm->SetBounds(100, 100, 320, 120);
    FForm->SetCaption(u"Spin edit");
    FSpin = MakeOwned<TZRLSpinEdit>(FForm).release();
    FSpin->SetParent(FForm);
    FSpin->SetBounds(20, 20, 160, 25);
    FSpin->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++FChanges; });
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm); })) << "the form did not come up";
  }
  void TearDown() override {
    SetUserFormatSettingsForTesting(TFormatSettings::FromLocale(""));
    EditorsOnDisplayFixture::TearDown();
  }
  int32_t Value() const { return FSpin->Value().AsInteger(); }
  // Pumps for AMilliseconds of the real clock: long enough for several of the repeat's ticks.
  void PumpFor(int32_t AMilliseconds) {
    const auto until = TClock::now() + std::chrono::milliseconds(AMilliseconds);
    PumpUntil([&] { return TClock::now() >= until; });
  }

  TForm* FForm = nullptr;
  TZRLSpinEdit* FSpin = nullptr;
  int32_t FChanges = 0;
};

}  // namespace

TEST_F(SpinEditOnX11, AHeldIncreaseButtonRaisesTheValueUntilItIsReleased) {
  const TRect button = FSpin->ButtonRight()->Bounds();
  const TPoint at = OnRoot(FSpin, FForm, TPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
  XTestFakeMotionEvent(FUser, -1, at.X, at.Y, CurrentTime);
  XTestFakeButtonEvent(FUser, 1, Xlib::TrueValue, CurrentTime);
  XFlush(FUser);
  // Five ticks of waiting, then ten a tick: 30 takes at least eight ticks of the real timer.
  ASSERT_TRUE(PumpUntil([this] { return Value() >= 30; })) << Value();
  XTestFakeButtonEvent(FUser, 1, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([] { return GetCapture() == nullptr; })) << "the release did not arrive";
  const int32_t released = Value();
  EXPECT_EQ(released % 10, 0) << "a hold that repeated adds no single step on its release";
  PumpFor(5 * TZRLCustomSpinEdit::kAutoClickInterval);
  EXPECT_EQ(Value(), released) << "the repeat went on after the release";
}

TEST_F(SpinEditOnX11, PastedTextThatIsNoNumberIsRefusedAndANumberIsTaken) {
  FSpin->SetValue(4);
  FSpin->SetFocus();
  ASSERT_TRUE(PumpUntil([this] { return FSpin->InnerEdit()->Focused(); }));
  FChanges = 0;
  OwnClipboardAsAnotherClient("12abc");
  FSpin->InnerEdit()->SelectAll();
  Type(Key(XK_v), {Key(XK_Control_L)});
  // Up comes after the paste: once it stepped, the paste was served, and it changed nothing.
  Type(Key(XK_Up));
  ASSERT_TRUE(PumpUntil([this] { return FChanges > 0; }));
  EXPECT_EQ(Value(), 5) << UTF8Encode(FSpin->InnerEdit()->Text());
  EXPECT_EQ(FChanges, 1) << "the text that is no number changed the value";
  OwnClipboardAsAnotherClient("42");
  FSpin->InnerEdit()->SelectAll();
  Type(Key(XK_v), {Key(XK_Control_L)});
  ASSERT_TRUE(PumpUntil([this] { return Value() == 42; })) << UTF8Encode(FSpin->InnerEdit()->Text());
  EXPECT_EQ(FSpin->InnerEdit()->Text(), u"42");
  // The clipboard back from xclip, which then ends: nothing of the test outlives it.
  const Atom clipboard = XInternAtom(FUser, "CLIPBOARD", Xlib::FalseValue);
  const Window xclip = XGetSelectionOwner(FUser, clipboard);
  ASSERT_TRUE(SetClipboardText(u"done"));
  EXPECT_TRUE(PumpUntil([&] { return XGetSelectionOwner(FUser, clipboard) != xclip; }));
}
