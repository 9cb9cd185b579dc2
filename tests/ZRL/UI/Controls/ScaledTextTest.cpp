// The text of the controls that take their form's font (a button's caption, an edit's and a combo
// box's text, a tree list's row) follows the form's DPI as the controls' sizes do: half as large
// again at 144 DPI as at 96, whether the form was made on a 144-DPI screen or scaled to 144 DPI, and
// at its 96-DPI size again on a form scaled down from a 144-DPI screen. Measured in the pixels drawn,
// so a row or a button too small for its text shows as text cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/UIFixture.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Forms.h"

namespace {

// A cap and a descender: the ink spans the font's full height.
constexpr char16_t kText[] = u"Hg";

// One kind of control on the form, placed at R (the form's current pixels) showing kText.
struct TControlKind {
  const char* Name;
  std::function<TControl*(TZRLForm* AForm, const TRect& R)> Place;
};

template <class T>
T* PlaceOn(TZRLForm* AForm, const TRect& R) {
  T* control = MakeOwned<T>(AForm).release();
  control->SetParent(AForm);
  control->SetBoundsRect(R);
  return control;
}

const TControlKind kKinds[] = {
    {"button",
     [](TZRLForm* AForm, const TRect& R) -> TControl* {
       auto* button = PlaceOn<TZRLButton>(AForm, R);
       button->SetCaption(kText);
       return button;
     }},
    {"edit",
     [](TZRLForm* AForm, const TRect& R) -> TControl* {
       auto* edit = PlaceOn<TZRLEdit>(AForm, R);
       edit->SetText(kText);
       return edit;
     }},
    {"combo box",
     [](TZRLForm* AForm, const TRect& R) -> TControl* {
       auto* combo = PlaceOn<TZRLComboBox>(AForm, R);
       combo->Items()->Add(kText);
       combo->SetItemIndex(0);
       return combo;
     }},
    {"tree list row",
     [](TZRLForm* AForm, const TRect& R) -> TControl* {
       auto* tree = PlaceOn<TZRLTreeList>(AForm, R);
       tree->OptionsView()->Columns()->SetVisible(false);
       tree->Columns()->Add(u"")->SetWidth(100);  // 96-DPI pixels: no scroll bar
       tree->RootNode()->AddChild({kText});
       return tree;
     }},
};

class ScaledText : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    FApplication = MakeOwned<TApplication>(nullptr);
  }
  void TearDown() override {
    TZRLApplication::SetTargetDPI(0);
    FApplication.reset();
    UIFixture::TearDown();
  }

  // The ink height of kText in each kind of control, on a form made on an AScreenDPI screen and shown
  // with the application's target DPI at ATargetDPI (0: the screen's).
  std::vector<int32_t> InkHeights(int32_t AScreenDPI, int32_t ATargetDPI) {
    FBackend->SetDPI(AScreenDPI);
    Pump();
    TZRLApplication::SetTargetDPI(ATargetDPI);
    TOwned<TZRLForm> form = MakeOwned<TZRLForm>(FApplication.get());
    // Placed as the editor places its controls: in 96-DPI pixels through the form's factor.
    const auto scaled = [&](int32_t AValue) { return form->ScaleFactor()->Apply(AValue); };
    form->SetBounds(0, 0, scaled(240), scaled(60 * static_cast<int32_t>(std::size(kKinds))));
    std::vector<TControl*> controls;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
      const int32_t top = scaled(60 * static_cast<int32_t>(i) + 10);
      controls.push_back(kKinds[i].Place(form.get(), TRect(scaled(10), top, scaled(210), top + scaled(30))));
    }
    form->Show();
    Pump();
    std::vector<int32_t> heights;
    for (TControl* control : controls) heights.push_back(InkHeight(form.get(), control));
    return heights;
  }

  // The rows between the first and the last that hold a dark pixel in the left two thirds of the
  // control (clear of a frame and of a drop-down button).
  int32_t InkHeight(TZRLForm* AForm, TControl* AControl) const {
    int32_t first = -1, last = -1;
    for (int32_t y = 2; y < AControl->Height() - 2; ++y)
      for (int32_t x = 3; x < AControl->Width() * 2 / 3; ++x) {
        const TPoint p = AForm->ScreenToClient(AControl->ClientToScreen(TPoint(x, y)));
        const uint32_t pixel = FBackend->WindowPixel(AForm->Handle(), p.X, p.Y);
        const bool dark = ((pixel >> 16) & 0xFF) < 0x70 && ((pixel >> 8) & 0xFF) < 0x70 && (pixel & 0xFF) < 0x70;
        if (!dark) continue;
        if (first < 0) first = y;
        last = y;
        break;
      }
    return first < 0 ? 0 : last - first + 1;
  }

  TOwned<TApplication> FApplication;
};

}  // namespace

TEST_F(ScaledText, TheTextOfEveryKindOfControlFollowsItsFormsDPI) {
  const std::vector<int32_t> at96 = InkHeights(96, 0);
  const struct {
    const char* Name;
    int32_t ScreenDPI;
    int32_t TargetDPI;
    double Factor;
  } paths[] = {
      {"made on a 144-DPI screen", 144, 0, 1.5},
      {"made at 96 DPI, scaled to 144", 96, 144, 1.5},
      {"made on a 144-DPI screen, scaled to 96", 144, 96, 1.0},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.Name);
    const std::vector<int32_t> heights = InkHeights(path.ScreenDPI, path.TargetDPI);
    for (size_t i = 0; i < std::size(kKinds); ++i) {
      SCOPED_TRACE(kKinds[i].Name);
      ASSERT_GE(at96[i], 9) << "no text at 96 DPI";
      // Hinting rounds each size to whole pixels on its own: a point or two either way; the fault
      // this guards against left the text a third smaller.
      EXPECT_NEAR(heights[i], at96[i] * path.Factor, 3.0) << "96 DPI: " << at96[i];
    }
  }
}
