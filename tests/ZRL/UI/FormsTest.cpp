// The library's forms on a headless screen: image lists replaced by name for the DPI and the night
// mode, window positions saved and read across DPIs (and refused when malformed), the scaling of a
// form and its bracket around every control, the dialog keys, stay-on-top around modal loops, the
// window-procedure hooks, localized captions, and popup forms (placement, size, and every way they
// close).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Backend.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/ShiftState.h"
#include "Platform/Windows/Windows.h"
#include "UIFixture.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"

// A component that shows an image list, directly and through an object it holds.
class TImagesHolderOptions : public TPersistent {
  ZRL_CLASS(TImagesHolderOptions, TPersistent)
  ZRL_PUBLISHED(TImagesHolderOptions)

 public:
  // The holder does not own the list. In the tests the lists belong to the module component, so
  // that component must outlive the use made of this pointer.
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue) { FImages = AValue; }

 private:
  TCustomImageList* FImages = nullptr;
};

class TImagesHolder : public TComponent {
  ZRL_CLASS(TImagesHolder, TComponent)
  ZRL_PUBLISHED(TImagesHolder)

 public:
  // The options object is made together with the component, so Options() has something to return
  // from the start, and SetOptions can write through FOptions without a null check.
  explicit TImagesHolder(TComponent* AOwner) : TComponent(AOwner), FOptions(MakeOwned<TImagesHolderOptions>()) {}
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue) { FImages = AValue; }
  TImagesHolderOptions* Options() const noexcept { return FOptions.get(); }
  // Copies the image list out of AValue and leaves the owned object in place, so the caller keeps
  // its own options object. AValue is dereferenced and must not be null.
  void SetOptions(TImagesHolderOptions* AValue) { FOptions->SetImages(AValue->Images()); }

 private:
  TCustomImageList* FImages = nullptr;
  TOwned<TImagesHolderOptions> FOptions;
};

// Publishing is what makes the list reachable by a walk over properties. The form test relies on
// it, as it never tells the form about the holder's lists directly.
void TImagesHolderOptions::PublishProperties(TClassPublisher<TImagesHolderOptions>& P) {
  P.Property(u"Images", &TImagesHolderOptions::Images, &TImagesHolderOptions::SetImages);
}
void TImagesHolder::PublishProperties(TClassPublisher<TImagesHolder>& P) {
  P.Property(u"Images", &TImagesHolder::Images, &TImagesHolder::SetImages);
  // Published as an object property, so a walk has to step into the options to find the second
  // list.
  P.Property(u"Options", &TImagesHolder::Options, &TImagesHolder::SetOptions);
}
ZRL_IMPLEMENT_CLASS(TImagesHolderOptions)
ZRL_IMPLEMENT_CLASS(TImagesHolder)

// Counts the scale brackets it sees: how often one began from outside any bracket.
class TBracketProbe : public TZRLCustomControl {
  ZRL_CLASS(TBracketProbe, TZRLCustomControl)

 public:
  using TZRLCustomControl::TZRLCustomControl;
  void WndProc(TMessage& AMessage) override {
    // Depth++ sits behind the &&, so it runs for the scale-changing message alone. Nested brackets
    // add depth but no count: changing, changing, changed, changed takes Depth through 1, 2, 1, 0
    // and leaves Brackets at 1.
    if (AMessage.Msg == CM_ZRL_SCALECHANGING && Depth++ == 0) ++Brackets;
    // Ends one level. A Depth other than 0 after scaling means that a begin and an end did not
    // pair up.
    if (AMessage.Msg == CM_ZRL_SCALECHANGED) --Depth;
    TZRLCustomControl::WndProc(AMessage);
  }
  int32_t Brackets = 0;
  int32_t Depth = 0;
};
ZRL_IMPLEMENT_CLASS(TBracketProbe)

// A form that can be closed by Esc when asked.
class TTestForm : public TZRLLocalizableForm {
  ZRL_CLASS(TTestForm, TZRLLocalizableForm)

 public:
  using TZRLLocalizableForm::TZRLLocalizableForm;
  // Off by default, so a test has to allow the closing explicitly. The dialog-key test uses both
  // states on the same form.
  bool CloseByEscape = false;
  bool CanCloseByEscape() override { return CloseByEscape; }
};
ZRL_IMPLEMENT_CLASS(TTestForm)

// A popup that can run its own loop.
class TTestPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TTestPopup, TZRLCustomPopupForm)

 public:
  using TZRLCustomPopupForm::TZRLCustomPopupForm;
  // Chooses how the popup runs: with true, PopupUnderControl returns after the popup has closed;
  // with false, it returns while the popup is open and the test pumps the messages itself.
  void SetOwnLoop(bool AValue) { FOwnMessageLoop = AValue; }
  using TZRLCustomPopupForm::CalculateSize;
};
ZRL_IMPLEMENT_CLASS(TTestPopup)

// A control that takes the focus by Tab.
class TTabStop : public TCustomControl {
  ZRL_CLASS(TTabStop, TCustomControl)

 public:
  // The popup-loop test needs two controls that can pass the focus between them, so the tab stop
  // is switched on at construction.
  explicit TTabStop(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
};
ZRL_IMPLEMENT_CLASS(TTabStop)

// A popup filled by a label.
class TListPopup : public TZRLCustomPopupForm {
  ZRL_CLASS(TListPopup, TZRLCustomPopupForm)

 public:
  using TZRLCustomPopupForm::TZRLCustomPopupForm;

 protected:
  // The popup creates its content from this class; the last test finds the result as Control(),
  // parented to the popup and aligned to fill it.
  TZRLControlClass GetControlClass() override { return TZRLLabel::StaticClass(); }
};
ZRL_IMPLEMENT_CLASS(TListPopup)

namespace {

// Logs the probe message it sees; may take it, or unhook itself on seeing it.
struct THookTarget {
  // Lies in the range from WM_USER up, which Windows leaves to private messages, so the system's
  // own traffic does not reach the log.
  static constexpr uint32_t kProbe = WM_USER + 7;
  std::string* Log = nullptr;
  TZRLForm* Form = nullptr;
  std::string Tag;
  bool Take = false;
  bool Unhook = false;
  // Follows the hook convention: true means the message is taken and goes no further, false lets
  // it pass on. Messages other than the probe pass untouched, or the form would stop working while
  // hooked.
  bool Hook(TMessage& AMessage) {
    if (AMessage.Msg != kProbe) return false;
    *Log += Tag;
    // The hook is found by binding the same method to the same object again, so no handle from the
    // time of hooking has to be kept. The tag is logged before this, so the last run still shows.
    if (Unhook) Form->UnhookWndProc(TWindowHook::Bind<&THookTarget::Hook>(this));
    return Take;
  }
};

// Base fixture for the form tests. It makes the application on top of the screen that UIFixture
// sets up, lets the application own the forms, and offers helpers to pump messages, type keys and
// script steps that run while a modal loop blocks the test.
class Forms : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    // Target DPI and night mode are static settings that outlive the application object, so they
    // are put back here for the next test. They are reset while the forms still exist, as the
    // forms react to them.
    TZRLApplication::SetTargetDPI(0);
    TZRLApplication::SetNightMode(1);
    // Frees the forms the application still owns, and must come before the base fixture takes the
    // screen away.
    FApplication.reset();
    UIFixture::TearDown();
  }

  template <class T = TTestForm>
  T* MakeForm(const UnicodeString& AName, const TRect& ABounds) {
    // release() gives up the owning pointer because the application, as owner, frees the form. A
    // test may still free it earlier with Free.
    T* form = MakeOwned<T>(FApplication.get()).release();
    // The name is more than a label: it is the section that LoadPosition and SavePosition use in
    // the config, and the section of the form's texts in the localization.
    form->SetName(AName);
    form->SetBoundsRect(ABounds);
    return form;
  }
  void Pump() { FApplication->ProcessMessages(); }
  // Runs the application's idle steps one after another, once each, while a loop waits.
  void OnIdleSteps(std::vector<std::function<void()>> ASteps) {
    // Replaces whatever an earlier script left over, for example a fallback step that was not
    // reached because the dialog had already closed.
    FSteps = std::move(ASteps);
    FApplication->OnIdle = TIdleEvent::FromCallable([this](TObject*, bool& ADone) {
      if (FSteps.empty()) return;
      // The step is moved out and removed from the list before it is called, so an idle event
      // raised from inside the step goes on with the next one and does not run this one twice.
      std::function<void()> step = std::move(FSteps.front());
      FSteps.erase(FSteps.begin());
      step();
      // Idling has to go on after a step. The empty message wakes the loop if it has begun to
      // wait, so the next idle event comes without real input; when the list is empty the handler
      // returns before this and the loop can rest.
      ADone = false;
      PostMessage(FApplication->Handle(), WM_NULL, 0, 0);
    });
  }
  // Presses the held keys, types AKey while they are down, then lets them go. The keys take effect
  // when a message loop next handles the input, so callers pump or run a loop afterwards.
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    for (uint16_t held : AHeld) FBackend->KeyDown(held);
    FBackend->TypeKey(AKey);
    for (uint16_t held : AHeld) FBackend->KeyUp(held);
  }
  // The middle by integer division: (100, 126, 300, 246) gives (200, 186).
  TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

  TOwned<TApplication> FApplication;
  std::vector<std::function<void()>> FSteps;
};

TEST_F(Forms, ImageListsAreReplacedByNameForTheDPIAndTheNightMode) {
  // Owner of all the lists but one. Replacement looks for a sibling by name under the same owner,
  // so this component is the search scope.
  TOwned<TComponent> module = MakeOwned<TComponent>(nullptr);
  const auto list = [&](TComponent* AOwner, const UnicodeString& AName) {
    auto* result = MakeOwned<TZRLImageList>(AOwner).release();
    result->SetName(AName);
    return result;
  };
  // The set has gaps on purpose for the fallback cases: no list for 200 %, no dark or 150 %
  // variant of "icons", and "Dark42", which has nothing left once its suffixes are taken off.
  for (const char16_t* name : {u"ilImages", u"ilImagesDark", u"ilImages125", u"ilImagesDark125", u"ilImages150",
                               u"ilImagesDark150", u"icons", u"icons125", u"Dark42"})
    list(module.get(), name);
  // Shares its name with a list in the module but has no owner, so there is nowhere to search and
  // it must come back unchanged.
  TOwned<TZRLImageList> unowned = MakeOwned<TZRLImageList>(nullptr);
  unowned->SetName(u"ilImages");
  const auto named = [&](const UnicodeString& AName) { return Cast<TCustomImageList>(module->FindComponent(AName)); };

  // A name reads as a base, then an optional "Dark", then an optional size in percent of 96 DPI:
  // 120 / 96 is 125 %, 144 / 96 is 150 %. At 110 DPI, about 115 %, the 125 list is still too large
  // and "icons" stays.
  const struct {
    const char16_t* From;
    int32_t DPI;
    bool Night;
    const char16_t* To;
  } cases[] = {
      {u"ilImages", 96, false, u"ilImages"},          {u"ilImages", 96, true, u"ilImagesDark"},
      {u"ilImages", 120, false, u"ilImages125"},      {u"ilImages", 120, true, u"ilImagesDark125"},
      {u"ilImages", 144, false, u"ilImages150"},      {u"ilImages", 144, true, u"ilImagesDark150"},
      {u"ilImagesDark150", 96, false, u"ilImages"},   {u"ilImagesDark125", 144, true, u"ilImagesDark150"},
      {u"ilImages", 192, true, u"ilImagesDark150"},   // no 200: the best smaller size
      {u"icons", 144, true, u"icons125"},             // no dark list: the day list of a smaller size
      {u"icons125", 96, true, u"icons"},              {u"icons", 110, false, u"icons"},
      {u"Dark42", 144, true, u"Dark42"},              // an empty base name: kept
  };
  for (const auto& c : cases)
    EXPECT_EQ(TZRLFormImageListReplacer::GetReplacement(named(c.From), c.DPI, c.Night), named(c.To))
        << UTF8Encode(c.From) << " at " << c.DPI << (c.Night ? " night" : " day");
  EXPECT_EQ(TZRLFormImageListReplacer::GetReplacement(unowned.get(), 144, true), unowned.get()) << "no owner";

  // On a form: every component's image-list properties, nested objects included, follow the night
  // mode at the form's DPI.
  TZRLApplication::SetTargetDPI(120);
  TTestForm* form = MakeForm(u"FormImages", TRect(10, 10, 300, 200));
  // Brings the form to the target of 120 DPI, which is why the 125 % lists are expected below.
  form->ScaleForCurrentDPI();
  // Owned by the form, which is how the form comes across it when it walks its components.
  auto* holder = MakeOwned<TImagesHolder>(form).release();
  holder->SetImages(named(u"ilImages"));
  holder->Options()->SetImages(named(u"icons"));
  form->UpdateImageLists();
  EXPECT_EQ(holder->Images(), named(u"ilImages125"));
  EXPECT_EQ(holder->Options()->Images(), named(u"icons125"));
  // No call to UpdateImageLists follows: the change of mode itself has to reach the form and its
  // lists.
  TZRLApplication::SetNightMode(nmAlwaysDark);
  EXPECT_EQ(holder->Images(), named(u"ilImagesDark125"));
  TZRLApplication::SetNightMode(1);
  EXPECT_EQ(holder->Images(), named(u"ilImages125"));
  // The module and its lists end with this test body, while the application would keep the form
  // until TearDown. Freeing it here keeps the holder from pointing to lists that are gone.
  Free(form);
}

TEST_F(Forms, APositionSavedAt144DPIOpensAt96DPIWithTheSameSizeAt96DPI) {
  TZRLApplication::SetTargetDPI(144);
  TTestForm* saved = MakeForm(u"FormPosition", TRect(100, 80, 500, 380));
  saved->ScaleForCurrentDPI();
  ASSERT_EQ(saved->ScaleFactor()->Apply(100), 150);
  // At 144 DPI 600 x 450 pixels stand for 400 x 300 at 96 DPI, the size expected in the config.
  saved->SetBounds(120, 90, 600, 450);
  saved->HandleNeeded();
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
  saved->SavePosition(config.get());
  // The corner is stored in plain pixels and the size is brought to 96 DPI: 600 / 1.5 = 400 and
  // 450 / 1.5 = 300, so the right edge is 120 + 400 = 520 and the bottom 90 + 300 = 390.
  EXPECT_EQ(config->ReadString(u"FormPosition", u"WindowRect", u""), u"120,90,520,390");
  // The default is true, the opposite of what is expected, so a missing key fails here too.
  EXPECT_FALSE(config->ReadBool(u"FormPosition", u"WindowMaximized", true));
  TOwned<TZRLStringList> keys = MakeOwned<TZRLStringList>();
  config->ReadKeys(u"FormPosition", keys.get());
  ASSERT_EQ(keys->Count(), 2);
  EXPECT_EQ(keys->GetString(0), u"WindowMaximized") << "written first";
  // The next form takes the same name, and with it the same config section.
  Free(saved);

  TZRLApplication::SetTargetDPI(96);
  TTestForm* opened = MakeForm(u"FormPosition", TRect(0, 0, 200, 100));
  opened->ScaleForCurrentDPI();
  opened->LoadPosition(config.get());
  EXPECT_EQ(opened->BoundsRect(), TRect(120, 90, 520, 390));
  // A designed position keeps the loaded bounds when the form is shown; a centring one would
  // override them.
  EXPECT_EQ(opened->Position(), poDesigned);

  // A fixed-size dialog takes the place and keeps its own size.
  TTestForm* dialog = MakeForm(u"FormDialog", TRect(0, 0, 250, 150));
  dialog->SetBorderStyle(bsDialog);
  // The dialog reads the section of its own name, so the stored values are copied there first.
  for (const char16_t* key : {u"WindowRect", u"WindowMaximized"})
    config->WriteString(u"FormDialog", key, config->ReadString(u"FormPosition", key, u""));
  dialog->LoadPosition(config.get());
  // The stored corner with the designed 250 x 150: 120 + 250 = 370 and 90 + 150 = 240. The stored
  // 400 x 300 is dropped.
  EXPECT_EQ(dialog->BoundsRect(), TRect(120, 90, 370, 240));

  config->WriteBool(u"FormPosition", u"WindowMaximized", true);
  config->WriteBool(u"FormDialog", u"WindowMaximized", true);
  opened->Show();
  opened->LoadPosition(config.get());
  EXPECT_EQ(opened->WindowState(), wsMaximized);
  dialog->Show();
  dialog->LoadPosition(config.get());
  EXPECT_EQ(dialog->WindowState(), wsNormal) << "only sizeable forms maximise";
  // Maximised, it saves its normal rectangle and the flag.
  opened->SavePosition(config.get());
  EXPECT_EQ(config->ReadString(u"FormPosition", u"WindowRect", u""), u"120,90,520,390");
  EXPECT_TRUE(config->ReadBool(u"FormPosition", u"WindowMaximized", false));
}

TEST_F(Forms, AMalformedWindowRectIsIgnoredAsIfAbsent) {
  TTestForm* form = MakeForm(u"FormMalformed", TRect(30, 40, 330, 240));
  // In order: nothing, too few and too many parts, no numbers, zero and negative width, negative
  // height, width and height over 32767, places far outside the range to the right and above, a
  // number too large for 32 bits, an empty part, and a space inside a part.
  for (const char16_t* text : {u"", u"1,2,3", u"1,2,3,4,5", u"a,b,c,d", u"10,20,10,80", u"10,20,5,80",
                               u"10,20,110,-5", u"0,0,40000,100", u"0,0,100,32768", u"100000,0,100100,100",
                               u"0,-40000,100,-39900", u"99999999999,0,1,1", u"1,,3,4", u"1 2,3,4,5"}) {
    TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
    config->WriteString(u"FormMalformed", u"WindowRect", text);
    EXPECT_NO_THROW(form->LoadPosition(config.get())) << UTF8Encode(text);
    // The bounds must be unchanged after each text; a partly read rectangle would show here and
    // would also spoil the cases that follow.
    EXPECT_EQ(form->BoundsRect(), TRect(30, 40, 330, 240)) << UTF8Encode(text);
  }
  // Spaces around the numbers are fine; a place off the screen is brought back onto it.
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
  config->WriteString(u"FormMalformed", u"WindowRect", u" 50 , 60 , 250 , 160 ");
  form->LoadPosition(config.get());
  EXPECT_EQ(form->BoundsRect(), TRect(50, 60, 250, 160));
  config->WriteString(u"FormMalformed", u"WindowRect", u"900,700,1100,800");
  form->LoadPosition(config.get());
  // The 200 x 100 rectangle is moved and not shrunk: 1024 - 200 = 824 and 768 - 100 = 668.
  EXPECT_EQ(form->BoundsRect(), TRect(824, 668, 1024, 768));
}

TEST_F(Forms, ScalingBracketsEveryControlOnceAndKeepsThePlaceAndTheFrame) {
  TTestForm* form = MakeForm(u"FormScale", TRect(50, 60, 450, 360));
  auto* outer = MakeOwned<TBracketProbe>(form).release();
  outer->SetParent(form);
  outer->SetBounds(10, 10, 200, 100);
  // Owned by the form but parented to the outer probe, so scaling can reach it both along the
  // component list and along the control tree. That is where a second bracket could come from.
  auto* inner = MakeOwned<TBracketProbe>(form).release();
  inner->SetParent(outer);
  inner->SetBounds(5, 5, 40, 20);
  auto* label = MakeOwned<TZRLLabel>(form).release();
  label->SetParent(form);
  label->SetBounds(10, 150, 80, 20);

  // Without a suggested rectangle the top-left corner stays and the size grows: 50 + 400 x 1.5 =
  // 650 and 60 + 300 x 1.5 = 510.
  form->ScaleForPPI(144, nullptr);
  EXPECT_EQ(form->BoundsRect(), TRect(50, 60, 650, 510));
  EXPECT_EQ(form->PixelsPerInch(), 144);
  EXPECT_EQ(form->CurrentPPI(), 144);
  EXPECT_EQ(form->ScaleFactor()->Apply(100), 150);
  EXPECT_EQ(outer->BoundsRect(), TRect(15, 15, 315, 165));
  // 5 x 1.5 = 7.5 rounds up to 8. The size is scaled by itself, 40 to 60 and 20 to 30, which gives
  // the edges 68 and 38.
  EXPECT_EQ(inner->BoundsRect(), TRect(8, 8, 68, 38));
  EXPECT_EQ(label->GetScaleFactor()->Apply(100), 150);
  EXPECT_EQ(outer->Brackets, 1);
  EXPECT_EQ(inner->Brackets, 1) << "nested: one bracket all the same";
  EXPECT_EQ(outer->Depth, 0);
  EXPECT_EQ(inner->Depth, 0);
  EXPECT_FALSE(TZRLFormScalingHelper::IsScaleChanging(form));

  // Nothing below 96 DPI or at the DPI it has.
  for (int32_t dpi : {144, 72, 95}) {
    // The bracket count is checked as well as the DPI, because a refused call must not send the
    // controls a begin and an end.
    form->ScaleForPPI(dpi, nullptr);
    EXPECT_EQ(form->CurrentPPI(), 144) << dpi;
    EXPECT_EQ(outer->Brackets, 1) << dpi;
  }
  // The rectangle the window system suggests is taken as it is.
  const TRect suggested(10, 20, 310, 220);
  // Scaling back would give 400 x 300, but the suggestion is 300 x 200 and wins. The controls
  // inside still follow the DPI, so the outer probe returns to 200 x 100.
  form->ScaleForPPI(96, &suggested);
  EXPECT_EQ(form->BoundsRect(), suggested);
  EXPECT_EQ(outer->BoundsRect(), TRect(10, 10, 210, 110));
  EXPECT_EQ(outer->Brackets, 2);
}

TEST_F(Forms, ATargetDPIChangeRescalesAndTheMonitorsOnlyWhileAutomatic) {
  TTestForm* form = MakeForm(u"FormDpi", TRect(0, 0, 200, 100));
  form->Show();
  // The shown form follows within the call, without a pump: from 96 to 192 DPI its width goes from
  // 200 to 400.
  TZRLApplication::SetTargetDPI(192);
  EXPECT_EQ(form->CurrentPPI(), 192);
  EXPECT_EQ(form->Width(), 400);
  // A fixed target: the monitor's DPI change leaves the form.
  FBackend->SetDPI(144);
  Pump();
  EXPECT_EQ(form->CurrentPPI(), 192);
  // Zero returns to automatic. The form catches up with the 144 DPI it ignored before, again
  // within the call.
  TZRLApplication::SetTargetDPI(0);
  EXPECT_EQ(form->CurrentPPI(), 144) << "automatic: the monitor's";
  FBackend->SetDPI(120);
  Pump();
  EXPECT_EQ(form->CurrentPPI(), 120);
  FBackend->SetDPI(96);
  Pump();
}

// The screen's DPI from 96 to 144 on a 1024 x 768 screen: a window manager's title bar takes 48
// pixels above each window at 144 DPI.
TEST_F(Forms, ADisplayDPIChangeGrowsAShownFormAboutItsCentreAndKeepsItOnTheWorkArea) {
  // First case: the centre (512, 384) stays, and 400 x 300 grows to 600 x 450, so the corner is
  // 512 - 300 = 212 and 384 - 225 = 159. Second: the centre (210, 190) would give (-90, -35),
  // which is moved to (0, 48). Third: 1200 x 900 does not fit and is cut to the 1024 x 720 below
  // the title bar.
  const struct {
    const char* What;
    TRect Before, After;
  } cases[] = {
      {"in the middle", TRect(312, 234, 712, 534), TRect(212, 159, 812, 609)},
      {"near the top-left corner", TRect(10, 40, 410, 340), TRect(0, 48, 600, 498)},
      {"larger than the work area", TRect(50, 60, 850, 660), TRect(0, 48, 1024, 768)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTestForm* form = MakeForm(u"FormGrow", c.Before);
    auto* content = MakeOwned<TZRLLabel>(form).release();
    content->SetParent(form);
    content->SetAlign(alClient);
    form->Show();
    Pump();
    FBackend->SetDPI(144);
    Pump();
    EXPECT_EQ(form->CurrentPPI(), 144);
    EXPECT_EQ(form->BoundsRect(), c.After);
    EXPECT_EQ(content->BoundsRect(), form->ClientRect()) << "laid out again inside its frame";
    // Goes back to 96 DPI before the form is freed and the next case begins, as the rectangles in
    // the table are sizes at 96 DPI.
    FBackend->SetDPI(96);
    Pump();
    Free(form);
  }
}

TEST_F(Forms, AMaximisedFormStaysMaximisedThroughADPIChangeAndRestoresAtTheNewDPI) {
  TTestForm* form = MakeForm(u"FormMaximised", TRect(100, 100, 500, 400));
  auto* content = MakeOwned<TZRLLabel>(form).release();
  content->SetParent(form);
  content->SetAlign(alClient);
  form->Show();
  form->SetWindowState(wsMaximized);
  Pump();
  // Taken from the live window rather than written as numbers: the point is that the DPI change
  // leaves the maximised bounds alone, whatever they are.
  const TRect maximised = form->BoundsRect();
  FBackend->SetDPI(144);
  Pump();
  EXPECT_EQ(form->CurrentPPI(), 144);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), maximised);
  EXPECT_EQ(content->BoundsRect(), form->ClientRect()) << "the content fits the window";
  // Restored: the normal rectangle at 144 DPI, grown about its centre and below the title bar's room.
  form->SetWindowState(wsNormal);
  Pump();
  // The centre (300, 250) with 600 x 450 gives the corner (0, 25), and the room for the title bar
  // moves the top down to 48.
  EXPECT_EQ(form->BoundsRect(), TRect(0, 48, 600, 498));
  TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
  form->SavePosition(config.get());
  // The corner is kept and the size divided by 1.5: 600 to 400 and 450 to 300, so the bottom edge
  // is 48 + 300 = 348.
  EXPECT_EQ(config->ReadString(u"FormMaximised", u"WindowRect", u""), u"0,48,400,348") << "its size at 96 DPI";
  FBackend->SetDPI(96);
  Pump();
}

TEST_F(Forms, ASavedRectangleWhoseTitleBarCannotBeReachedOpensCentredOnThePrimaryMonitor) {
  // Two monitors side by side; the right one has a panel 30 pixels high along its top.
  FBackend->SetMonitors({{TRect(0, 0, 1024, 768), TRect(0, 0, 1024, 768), true},
                         {TRect(1024, 0, 2048, 768), TRect(1024, 30, 2048, 768), false}});
  Pump();
  // The stored rectangles are all 400 x 300, so centred on the primary monitor means (1024 - 400)
  // / 2 = 312 and (768 - 300) / 2 = 234.
  const TRect centred(312, 234, 712, 534);
  // The room above a window counts from the work area's top: 40 is enough on the left monitor but
  // leaves 10 under the panel on the right one, while 70 leaves 40. Sideways, 1900 shows 124
  // pixels of the bar and the form is moved to end at 2048, but 2040 shows 8 and the form is
  // centred.
  const struct {
    const char16_t* Stored;
    TRect Opened;
  } cases[] = {
      {u"0,0,400,300", centred},          // the title bar above the screen
      {u"-1,-1,399,299", centred},        //
      {u"100,20,500,320", centred},       // less than a title bar's room above it
      {u"100,40,500,340", TRect(100, 40, 500, 340)},
      {u"3000,100,3400,400", centred},    // on no monitor
      {u"1900,100,2300,400", TRect(1648, 100, 2048, 400)},  // enough of its bar on the right one
      {u"2040,100,2440,400", centred},    // a sliver of it
      {u"1100,40,1500,340", centred},     // under the right monitor's panel
      {u"1100,70,1500,370", TRect(1100, 70, 1500, 370)},
      {u"100,700,500,1000", TRect(100, 468, 500, 768)},  // its bar on the screen, the rest moved up
  };
  TTestForm* form = MakeForm(u"FormReach", TRect(0, 0, 200, 100));
  for (const auto& c : cases) {
    TOwned<TZRLIniFile> config = MakeOwned<TZRLIniFile>(UnicodeString(), false);
    config->WriteString(u"FormReach", u"WindowRect", c.Stored);
    form->LoadPosition(config.get());
    EXPECT_EQ(form->BoundsRect(), c.Opened) << UTF8Encode(c.Stored);
  }
}

TEST_F(Forms, DialogKeysCloseModalFormsAndEscapeClosesWhenTheFormAllowsIt) {
  TTestForm* main = MakeForm(u"FormMain", TRect(0, 0, 400, 300));
  main->Show();
  TTestForm* dialog = MakeForm(u"FormDialog", TRect(50, 50, 250, 150));
  const auto run = [&](std::vector<std::function<void()>> AKeys) {
    AKeys.insert(AKeys.begin(), [] {});  // the dialog takes the activation first
    // The fallback that ends the dialog if the keys left it open. A result of mrAbort therefore
    // means that the keys did nothing, and the test cannot hang in ShowModal.
    AKeys.push_back([&] { dialog->SetModalResult(mrAbort); });
    OnIdleSteps(std::move(AKeys));
    return dialog->ShowModal();
  };
  EXPECT_EQ(run({[&] { Type(VK_RETURN, {VK_CONTROL}); }}), mrOk);
  // Two separate steps, so the loop handles the first combination before the second is typed.
  EXPECT_EQ(run({[&] { Type(VK_RETURN, {VK_SHIFT, VK_CONTROL}); }, [&] { Type(VK_RETURN, {VK_MENU, VK_CONTROL}); }}),
            mrAbort)
      << "Shift+Ctrl+Enter and Ctrl+Alt+Enter do nothing";
  EXPECT_EQ(run({[&] { Type(VK_ESCAPE); }}), mrCancel);
  EXPECT_EQ(run({[&] { Type(VK_ESCAPE, {VK_SHIFT}); }}), mrAbort);

  // A modeless form closes by Esc only when it says it can.
  TTestForm* tool = MakeForm(u"FormTool", TRect(300, 50, 450, 150));
  tool->Show();
  Pump();
  Type(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(tool->Visible());
  tool->CloseByEscape = true;
  Type(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(tool->Visible());
}

TEST_F(Forms, StayOnTopFormsStepBackWhileAModalDialogRuns) {
  TTestForm* main = MakeForm(u"FormMain", TRect(0, 0, 400, 300));
  main->Show();
  TTestForm* palette = MakeForm(u"FormPalette", TRect(420, 0, 520, 300));
  palette->Show();
  palette->SetStayOnTop(true);
  EXPECT_TRUE(TZRLStayOnTopHelper::IsStayOnTop(palette->Handle()));
  // A form owned by a stay-on-top form stays on top too.
  TTestForm* owned = MakeOwned<TTestForm>(FApplication.get(), palette->Handle()).release();
  owned->Show();
  EXPECT_TRUE(TZRLStayOnTopHelper::IsStayOnTop(owned->Handle()));

  TTestForm* dialog = MakeForm(u"FormDialog", TRect(50, 50, 250, 150));
  // Starts as true, so the test also fails if the step inside the dialog's loop is not run.
  bool topmostDuring = true;
  OnIdleSteps({[&] { topmostDuring = TZRLStayOnTopHelper::IsStayOnTop(palette->Handle()); },
               [&] { dialog->SetModalResult(mrOk); }});
  dialog->ShowModal();
  EXPECT_FALSE(topmostDuring);
  EXPECT_TRUE(TZRLStayOnTopHelper::IsStayOnTop(palette->Handle())) << "and come forward after";
  palette->SetStayOnTop(false);
  EXPECT_FALSE(TZRLStayOnTopHelper::IsStayOnTop(palette->Handle()));
  // The owned form was on top through its owner alone, so it steps down together with the palette.
  EXPECT_FALSE(TZRLStayOnTopHelper::IsStayOnTop(owned->Handle()));
}

TEST_F(Forms, HooksRunLastAddedFirstAndMayUnhookThemselves) {
  TTestForm* form = MakeForm(u"FormHooks", TRect(0, 0, 100, 100));
  std::string log;
  constexpr uint32_t probe = THookTarget::kProbe;
  THookTarget first, second, third, after;
  for (auto [target, tag] : {std::pair{&first, "1"}, {&second, "2"}, {&third, "3"}, {&after, "a"}}) {
    target->Log = &log;
    target->Form = form;
    target->Tag = tag;
  }
  // The third hook is the first to run and removes itself while the hooks are being gone through;
  // the second must neither be skipped nor run twice.
  third.Unhook = true;
  form->HookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&first), whmPreprocess);
  form->HookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&second), whmPreprocess);
  form->HookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&third), whmPreprocess);
  form->HookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&after), whmPostprocess);
  // Perform calls the window procedure directly, so the log is complete on return and no pump is
  // needed.
  form->Perform(probe);
  EXPECT_EQ(log, "321a");
  log.clear();
  form->Perform(probe);
  EXPECT_EQ(log, "21a") << "the third took itself out";
  second.Take = true;
  log.clear();
  form->Perform(probe);
  // Neither the first hook nor the postprocess one is reached after the second takes the message.
  EXPECT_EQ(log, "2") << "a hook that takes the message ends it";
  form->UnhookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&second));
  form->UnhookWndProc(TWindowHook::Bind<&THookTarget::Hook>(&after));
  log.clear();
  form->Perform(probe);
  EXPECT_EQ(log, "1");
  // The first hook is still set and points to a local object, so the form has to go before the
  // targets do.
  Free(form);
}

TEST_F(Forms, ALanguageChangeLocalizesTheCaptionAndTheComponents) {
  TTestForm* form = MakeForm(u"FormLocal", TRect(0, 0, 300, 200));
  form->SetCaption(u"Settings");
  auto* label = MakeOwned<TZRLLabel>(form).release();
  label->SetName(u"lblName");
  label->SetParent(form);
  label->SetCaption(u"Name");
  form->Show();
  // Feeds INI text to the localization from memory. strlen leaves the closing zero out of the
  // bytes.
  const auto load = [](const char* AText) {
    TBytesStream stream(TBytes(AText, AText + std::strlen(AText)));
    zrLocalization()->LoadFromStream(&stream);
  };
  // The localization is shared beyond this test, so the texts loaded here are replaced again
  // however the test is left.
  TScopeExit unload([&] { load(""); });
  // The section is the form's name. "Caption" stands for the form itself, and a component's name
  // for that component's caption.
  load("[FormLocal]\nCaption=Einstellungen\nlblName=Name:\n");
  EXPECT_EQ(form->Caption(), u"Einstellungen");
  EXPECT_EQ(label->Caption(), u"Name:");
  // The message alone re-reads the texts.
  form->SetCaption(u"changed");
  // A caption set by code does not survive the message: the loaded text is written over it.
  form->Perform(WM_LANGUAGECHANGED);
  EXPECT_EQ(form->Caption(), u"Einstellungen");
  // A section without the key keeps the caption.
  load("[FormLocal]\nlblName=Your name\n");
  EXPECT_EQ(form->Caption(), u"Einstellungen");
  EXPECT_EQ(label->Caption(), u"Your name");
}

TEST_F(Forms, TheCloseCommandCanBeDisabledOnALiveWindow) {
  TTestForm* form = MakeForm(u"FormClose", TRect(0, 0, 100, 100));
  form->Show();
  int closes = 0;
  // Refusing to close keeps the window alive, so the same form can take the second request. The
  // counter tells whether a request got as far as the form.
  form->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& ACanClose) {
    ++closes;
    ACanClose = false;
  });
  BackendCloseRequested(form->Handle());
  Pump();
  EXPECT_EQ(closes, 1);
  zrDisableCloseButton(form->Handle());
  // The class style and the backend's hint are both checked: the first is what the program reads
  // back, the second what the window on the screen goes by.
  EXPECT_TRUE(GetClassStyle(form->Handle()) & CS_NOCLOSE);
  EXPECT_TRUE(FBackend->Window(form->Handle())->Hints.NoClose);
  BackendCloseRequested(form->Handle());
  Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(zrSetWindowCornerPreference(form->Handle(), 2));

  // The taskbar flag follows at once on a live window.
  form->SetShowOnTaskBar(true);
  EXPECT_TRUE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(FBackend->Window(form->Handle())->Hints.AppWindow);
  form->SetShowOnTaskBar(false);
  EXPECT_FALSE(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

// ---- Popup forms ----

class PopupForms : public Forms {
 protected:
  // Adds a shown main form over the whole 1024 x 768 screen, a label to open the popup from, and a
  // popup that counts its closings. The final pump lets the activation settle before a test
  // starts.
  void SetUp() override {
    Forms::SetUp();
    FMain = MakeForm(u"FormMain", TRect(0, 0, 1024, 768));
    FMain->Show();
    FButton = MakeOwned<TZRLLabel>(FMain).release();
    FButton->SetParent(FMain);
    // Owned by the main form, so it is freed with it; the pointers kept in this fixture own
    // nothing.
    FPopup = MakeOwned<TTestPopup>(FMain).release();
    FPopup->SetBounds(0, 0, 160, 120);
    FPopup->OnClosePopup = TNotifyEvent::FromCallable([this](TObject*) { ++FClosed; });
    Pump();
  }
  // Places the label, opens the popup for it and returns where it ended up. It is meant for popups
  // without a loop of their own; with one, the call would not return until the popup had closed.
  TRect PopupUnder(const TRect& AControl, TAlignment AAlignment = taLeftJustify) {
    FButton->SetBoundsRect(AControl);
    FPopup->PopupUnderControl(FButton, AAlignment);
    Pump();
    return FPopup->BoundsRect();
  }

  TTestForm* FMain = nullptr;
  TZRLLabel* FButton = nullptr;
  TTestPopup* FPopup = nullptr;
  int FClosed = 0;
};

TEST_F(PopupForms, ThePopupOpensBelowItsControlOrAboveItAndStaysOnTheWorkArea) {
  FBackend->SetWorkArea(TRect(0, 0, 1024, 740));
  // The popup keeps 2 pixels from its control: 124 + 2 = 126 below. Near the bottom 676 + 120 =
  // 796 passes 740, so it goes above, 650 - 2 - 120 = 528. At the right edge 1024 - 160 = 864;
  // right-aligned to 60 it would start at -100 and is moved to 0; centred on 420 it starts at 420
  // - 80 = 340.
  const struct {
    const char* What;
    TRect Control;
    TAlignment Alignment;
    TRect Popup;
  } cases[] = {
      {"below, left-aligned", TRect(100, 100, 300, 124), taLeftJustify, TRect(100, 126, 300, 246)},
      {"right-aligned", TRect(100, 100, 300, 124), taRightJustify, TRect(100, 126, 300, 246)},
      {"above near the bottom", TRect(100, 650, 300, 674), taLeftJustify, TRect(100, 528, 300, 648)},
      {"moved left off the right edge", TRect(950, 100, 1010, 124), taLeftJustify, TRect(864, 126, 1024, 246)},
      {"right edge of a narrow control", TRect(20, 100, 60, 124), taRightJustify, TRect(0, 126, 160, 246)},
      {"centred", TRect(400, 100, 440, 124), taCenter, TRect(340, 126, 500, 246)},
  };
  for (const auto& c : cases) {
    // Closes the popup of the case before, so each case goes through a full opening.
    FPopup->PopupClose();
    FPopup->SetBounds(0, 0, c.Control.Width() >= 160 ? c.Control.Width() : 160, 120);
    FPopup->Constraints()->SetMinWidth(160);
    EXPECT_EQ(PopupUnder(c.Control, c.Alignment), c.Popup) << c.What;
    EXPECT_TRUE(FPopup->Popuped()) << c.What;
  }
  // Above a control at the top of a short work area it is shortened to the work area's top.
  FPopup->PopupClose();
  FBackend->SetWorkArea(TRect(0, 0, 1024, 200));
  // Below there are 200 - 126 = 74 pixels, above 98, and neither holds the height of 120, so the
  // popup takes 0 to 98. It was last 160 wide and comes out 200 wide, as wide as its control.
  EXPECT_EQ(PopupUnder(TRect(100, 100, 300, 124)), TRect(100, 0, 300, 98));
}

TEST_F(PopupForms, ItsSizeHoldsTheConstraintsAndWithAutoSizeTheFormsOwn) {
  // CalculateSize changes the rectangle it is given, so the lambda takes a copy and returns it.
  const auto calculated = [&](TRect R) {
    FPopup->CalculateSize(R);
    return R;
  };
  EXPECT_EQ(calculated(TRect(10, 20, 60, 40)), TRect(10, 20, 60, 40));
  FPopup->Constraints()->SetMinWidth(100);
  FPopup->Constraints()->SetMinHeight(30);
  // 50 x 20 is raised to 100 x 30 with the corner kept: 10 + 100 = 110 and 20 + 30 = 50.
  EXPECT_EQ(calculated(TRect(10, 20, 60, 40)), TRect(10, 20, 110, 50));
  FPopup->Constraints()->SetMaxWidth(120);
  FPopup->Constraints()->SetMaxHeight(60);
  // 490 x 480 is cut to 120 x 60, again from the same corner.
  EXPECT_EQ(calculated(TRect(10, 20, 500, 500)), TRect(10, 20, 130, 80));
  // Zero lifts a maximum. Otherwise the limit of 120 would cut the form's own width of 150 in the
  // next step.
  FPopup->Constraints()->SetMaxWidth(0);
  FPopup->Constraints()->SetMaxHeight(0);
  FPopup->SetAutoSize(true);
  FPopup->SetBounds(0, 0, 150, 90);
  // With AutoSize the size passed in no longer counts: the form's 150 x 90 is put at the given
  // corner, 10 + 150 = 160 and 20 + 90 = 110.
  EXPECT_EQ(calculated(TRect(10, 20, 60, 40)), TRect(10, 20, 160, 110));
}

TEST_F(PopupForms, ItClosesWhenAnotherWindowTakesTheActivationButOnlyOnceThatIsOver) {
  PopupUnder(TRect(100, 100, 300, 124));
  // The rest depends on the popup holding the activation; without it, showing another form would
  // take nothing away.
  ASSERT_EQ(GetActiveWindow(), FPopup->Handle());
  TTestForm* other = MakeForm(u"FormOther", TRect(600, 400, 800, 500));
  other->Show();
  EXPECT_TRUE(FPopup->Popuped()) << "postponed: not inside the activation change";
  EXPECT_EQ(FClosed, 0);
  // Runs the postponed close. Until then the popup still counts as open and OnClosePopup has not
  // fired.
  Pump();
  EXPECT_FALSE(FPopup->Popuped());
  EXPECT_FALSE(FPopup->Visible());
  EXPECT_EQ(FClosed, 1);
}

TEST_F(PopupForms, ItClosesAtOnceWhenTheProgramLosesTheActivation) {
  PopupUnder(TRect(100, 100, 300, 124));
  // Closed as the program hears that it lost the activation, not later from the main thread's queue.
  bool openAfter = true;
  // Hooked after the form's own handling, so it sees the state the form leaves behind. It returns
  // false so as not to take the message, and openAfter starts as true, so a message that does not
  // arrive fails the test.
  FPopup->HookWndProc(TWindowHook::FromCallable([&](TMessage& AMessage) {
                        if (AMessage.Msg == WM_ACTIVATEAPP) openAfter = FPopup->Popuped();
                        return false;
                      }),
                      whmPostprocess);
  FBackend->ActivateOtherProgram();
  Pump();
  EXPECT_FALSE(openAfter);
  EXPECT_FALSE(FPopup->Popuped());
  EXPECT_EQ(FClosed, 1);
}

TEST_F(PopupForms, AClickWhereThePopupOfAMinimisedOwnerWasDoesNotReachIt) {
  // The main form now ends at 300. The popup runs from 276 to 396, so its centre at 336 is outside
  // the main form and the click there meets the popup or nothing of this program.
  FMain->SetBounds(0, 0, 400, 300);
  const TRect at = PopupUnder(TRect(100, 250, 300, 274));  // below the main form, over the desktop
  int32_t presses = 0;
  FPopup->OnMouseDown =
      TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++presses; });
  FBackend->Click(Centre(at));
  Pump();
  // Shows that the point does hit the popup; without this, the missing press after minimising
  // would prove nothing.
  ASSERT_EQ(presses, 1);
  FMain->SetWindowState(wsMinimized);
  Pump();
  ASSERT_TRUE(FPopup->Popuped()) << "the popup kept the activation";
  FBackend->Click(Centre(at));
  Pump();
  EXPECT_EQ(presses, 1) << "off the screen with its owner";
  FMain->SetWindowState(wsNormal);
  Pump();
  FBackend->Click(Centre(at));
  Pump();
  EXPECT_EQ(presses, 2);
  // The handler refers to a local counter while the popup lives on until TearDown, so it is taken
  // off before the test returns.
  FPopup->OnMouseDown = {};
}

TEST_F(PopupForms, AFormFreedBeforeItsPostponedCloseIsNotClosed) {
  PopupUnder(TRect(100, 100, 300, 124));
  TTestForm* other = MakeForm(u"FormOther", TRect(600, 400, 800, 500));
  other->Show();
  ASSERT_TRUE(FPopup->Popuped());
  // Freed between the posting of the close and its run. The pump then has to drop the waiting call
  // rather than use the dead form.
  Free(FPopup);
  Pump();
  EXPECT_EQ(FClosed, 0);
}

TEST_F(PopupForms, EscapeClosesIt) {
  PopupUnder(TRect(100, 100, 300, 124));
  Type(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(FPopup->Popuped());
  EXPECT_EQ(FClosed, 1);
}

TEST_F(PopupForms, ItsOwnLoopEndsOnEscapeAndHandsAQuitRequestOn) {
  FPopup->SetOwnLoop(true);
  FButton->SetBoundsRect(TRect(100, 100, 300, 124));
  // Queued beforehand because PopupUnderControl blocks; the popup's own loop is what runs it.
  TZRLMainThread::RunPostponed([this] { Type(VK_ESCAPE); }, nullptr);
  FPopup->PopupUnderControl(FButton, taLeftJustify);  // returns once the loop ended
  EXPECT_FALSE(FPopup->Popuped());
  EXPECT_EQ(FClosed, 1);

  // The quit request is already waiting when the popup opens, so its loop meets it, closes the
  // popup and must not swallow it.
  PostQuitMessage(7);
  FPopup->PopupUnderControl(FButton, taLeftJustify);
  EXPECT_FALSE(FPopup->Popuped());
  EXPECT_EQ(FClosed, 2);
  TMsg msg;
  // Read from the queue directly. This also removes the message, so it does not end a later loop.
  ASSERT_TRUE(PeekMessage(msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT) << "posted again for the loop outside";
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(PopupForms, ItsOwnLoopTakesTabShortcutsAndDialogKeysAsTheApplicationsLoopDoes) {
  // The first of two tab stops. It should hold the focus once the popup opens, and Tab should move
  // it to the second.
  auto* first = MakeOwned<TTabStop>(FPopup).release();
  first->SetParent(FPopup);
  first->SetBounds(10, 10, 60, 20);
  auto* second = MakeOwned<TTabStop>(FPopup).release();
  second->SetParent(FPopup);
  second->SetBounds(10, 40, 60, 20);
  int32_t shortcuts = 0;
  // Returns true for Ctrl+K alone, which marks the key as handled; other keys go on to the usual
  // treatment.
  FPopup->AddShortCutHandler([&](uint16_t AKey, TShiftState AShift) {
    if (AKey != 'K' || !AShift.Contains(ssCtrl)) return false;
    ++shortcuts;
    return true;
  });
  FPopup->SetOwnLoop(true);
  FButton->SetBoundsRect(TRect(100, 100, 300, 124));
  bool firstFocused = false, tabMoved = false, escapeIgnored = false;
  // The script nests because typed keys are handled later by the loop: each AfterInput part runs
  // once the keys before it have been processed, so it sees their effect.
  TZRLMainThread::RunPostponed(
      [&] {
        firstFocused = first->Focused();
        Type(VK_TAB);
        FBackend->AfterInput([&] {
          tabMoved = second->Focused();
          Type('K', {VK_CONTROL});
          Type(VK_ESCAPE);
          FBackend->AfterInput([&] {
            // Reached only when Esc left the loop running: it ends here.
            escapeIgnored = FPopup->Popuped();
            FPopup->PopupClose();
          });
        });
      },
      nullptr);
  FPopup->PopupUnderControl(FButton, taLeftJustify);  // returns once the loop ended
  // The script refers to locals of this test, so what is left of it has to run before they go. By
  // then the popup is closed and escapeIgnored stays false.
  Pump();                                             // what is left of the script
  EXPECT_TRUE(firstFocused);
  EXPECT_TRUE(tabMoved) << "Tab moves the focus";
  EXPECT_EQ(shortcuts, 1) << "the popup's shortcut";
  EXPECT_FALSE(escapeIgnored) << "Esc, a dialog key of the focused control's form, closes the popup";
  EXPECT_FALSE(FPopup->Popuped());
}

TEST_F(PopupForms, ItsControlFillsItAndItTakesItsOwnersDPI) {
  // Scaled before the popup is made, so the popup has to take 144 DPI from its owner while it is
  // being created.
  FMain->ScaleForPPI(144, nullptr);
  // The test holds the popup itself and frees it at the end of the scope, before TearDown frees
  // the main form that owns it.
  TOwned<TZRLCustomPopupForm> popup = MakeOwned<TListPopup>(FMain);
  ASSERT_TRUE(popup->Control());
  EXPECT_EQ(popup->Control()->Parent(), popup.get());
  EXPECT_EQ(popup->Control()->Align(), alClient);
  EXPECT_EQ(popup->CurrentPPI(), 144);
  EXPECT_EQ(popup->OwnerHandle(), FMain->Handle());
}

}  // namespace
