// The combos scene: a combo box, an image combo box and a spin edit on two forms (96 and 144 DPI)
// in one skin.

#include "CombosScene.h"

#include <fstream>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"
#include "ZRL/UI/ZRL.UI.Application.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace CombosScene;

// Three squares, red, green and blue, for the image combo's items.
constexpr TColor kSquares[] = {TColor(0x2020D0), TColor(0x20B020), TColor(0xD04020)};

// Paints the squares side by side into one strip, ImageSize high, and adds it in a single call.
// The list is released to AOwner, so the caller must not free it, while the strip is freed on
// return. The order of kSquares decides the image indexes that the combo's items use.
TImageList* MakeSquares(TComponent* AOwner) {
  auto* images = MakeOwned<TImageList>(AOwner).release();
  images->SetColorDepth(cd32Bit);
  images->SetSize(ImageSize, ImageSize);
  TOwned<TBitmap> strip = MakeOwned<TBitmap>();
  strip->SetPixelFormat(pf32bit);
  strip->SetAlphaFormat(afDefined);
  constexpr int32_t count = static_cast<int32_t>(std::size(kSquares));
  strip->SetSize(ImageSize * count, ImageSize);
  std::vector<TRGBQuad> pixels(static_cast<size_t>(ImageSize) * count * ImageSize);
  for (int32_t y = 0; y < ImageSize; ++y)
    for (int32_t i = 0; i < count; ++i)
      for (int32_t x = 0; x < ImageSize; ++x) {
        // A TColor keeps red in its low byte, while TRGBQuad starts with blue: 0x2020D0 gives blue
        // 0x20, green 0x20, red 0xD0. Alpha 255 keeps the square opaque under afDefined.
        const auto c = static_cast<uint32_t>(kSquares[i]);
        // A row spans the whole strip, not one square. If ImageSize were 16, then y = 1, i = 2, x
        // = 3 would land at 48 + 32 + 3 = 83.
        pixels[static_cast<size_t>(y) * ImageSize * count + i * ImageSize + x] =
            TRGBQuad{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
      }
  WriteBitmapPixels(strip->Handle(), ImageSize * count, ImageSize, pixels.data());
  images->Add(strip.get());
  return images;
}

// One form and what the scene reports of it.
struct TSceneForm {
  // The pointers own nothing: the controls belong to their form.
  TForm* Form = nullptr;
  TZRLComboBox* Combo = nullptr;
  TZRLImageComboBox* ImageCombo = nullptr;
  TZRLSpinEdit* Spin = nullptr;
  // The popup whose opening was last reported, or null once its closing was. It keeps a popup that
  // stays open from being reported at each idle.
  TZRLCustomPopupForm* ReportedPopup = nullptr;
  // Starts at 0, so a spin edit showing 0 reports nothing until its value changes.
  int32_t ReportedValue = 0;
};

}  // namespace

// Builds the forms, then does the rest from the idle handler: its first run writes the places of
// the controls and the ready file, and later runs compare the controls with what was last reported
// and report the differences.
void RunCombosScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  // The position in this list is the form's index in the reports and also picks its entry in DPIs,
  // so forms must be added in the order of DPIs.
  std::vector<TSceneForm> forms;
  std::vector<TOwned<TZRLResourceCollection>> skins = ShowSkinnedForms(
      application.get(), {ANight}, Form, u"Gallery: combos", [](bool, int32_t ADpi) { return FormAt(ADpi); },
      [&](const TSkinnedForm& AForm) {
        // Copied to a local because the OnDropDown handler captures it by value and runs after
        // this callback has returned.
        const int32_t dpi = AForm.Dpi;
        TZRLResourceCollection* skin = AForm.Skin;
        TSceneForm scene;
        scene.Form = AForm.Form;
        TForm* form = scene.Form;
        // T does not appear in the parameters and cannot be deduced, so callers name it through
        // operator(). The form owns the control made here, and the pointer returned is only for
        // use.
        const auto make = [&]<class T>(const char16_t* AName, const TRect& ABounds) {
          auto* control = MakeOwned<T>(form).release();
          control->SetName(AName);
          control->SetResourceCollection(skin);
          control->SetParent(form);
          control->SetBoundsRect(ABounds);
          return control;
        };
        scene.Combo = make.template operator()<TZRLComboBox>(u"Combo", Combo);
        scene.Combo->SetMode(cbmList);
        // The captions count from 1 but the indexes from 0, so index 4 reads "Layout 5".
        for (int32_t i = 0; i < Items; ++i) scene.Combo->Items()->Add(u"Layout " + IntToStr(i + 1));
        scene.Combo->SetItemIndex(Current);
        scene.ImageCombo = make.template operator()<TZRLImageComboBox>(u"ImageCombo", ImageCombo);
        // The form owns the image list as well as the combo, so nothing here has to free it.
        scene.ImageCombo->SetImages(MakeSquares(form));
        scene.ImageCombo->Items()->Add(u"Red", 0);
        scene.ImageCombo->Items()->Add(u"Green", 1);
        scene.ImageCombo->Items()->Add(u"Blue", 2);
        scene.ImageCombo->SetItemIndex(1);
        scene.Spin = make.template operator()<TZRLSpinEdit>(u"Spin", Spin);
        scene.Spin->OptionsValue()->SetDisplayFormat(u"%s px");
        // The forms stand for windows at two DPIs on one monitor: the library's popup form scales to
        // the application's DPI as it shows, so that DPI becomes its combo's form's as it opens.
        scene.Combo->OnDropDown = TNotifyEvent::FromCallable([dpi](TObject*) { TZRLApplication::SetTargetDPI(dpi); });
        forms.push_back(scene);
      });

  const auto report = SceneReporter(ABackend, AReadyFile);
  bool presented = false;
  // The captures are by reference, so the handler relies on the locals above staying alive while
  // the application runs.
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (!presented) {
      presented = true;
      // Written before the ready file, so that whoever waits for the ready file finds the places
      // already there.
      std::ofstream cells(AReadyFile + ".cells");
      for (size_t i = 0; i < forms.size(); ++i) {
        const TSceneForm& scene = forms[i];
        TForm* form = scene.Form;
        cells << FormPlaceLine(i, ANight, DPIs[i], form, WholeRect(form));
        const auto place = [&](const char* AName, TControl* AControl, const TRect& R) {
          cells << ControlPlaceLine(i, AName, AControl, R);
        };
        const auto whole = WholeRect;
        place("Combo", scene.Combo, whole(scene.Combo));
        place("ImageCombo", scene.ImageCombo, whole(scene.ImageCombo));
        place("Image", scene.ImageCombo, scene.ImageCombo->ImageRect());
        place("Spin", scene.Spin, whole(scene.Spin));
        place("SpinUp", scene.Spin, scene.Spin->ButtonRight()->Bounds());
      }
      // Closed by hand, since the destructor would flush it only after the ready file had been
      // written.
      cells.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      const std::string index = std::to_string(i);
      TZRLCustomComboBoxDropDownForm* popup = scene.Combo->DropDownForm();
      // A popup may exist before it is on screen, so it is reported only when it says it is open
      // and its window is visible too.
      if (popup && popup != scene.ReportedPopup && popup->Popuped() && IsWindowVisible(popup->Handle())) {
        scene.ReportedPopup = popup;
        // The popup, its rows, the focused one, and where the list draws the first and the focused.
        TZRLTreeList* list = popup->List();
        TZRLTreeListSubClassContentViewInfo* content = list->SubClass()->ContentViewInfo();
        const auto* rows = content->ViewItems();
        // Null when the focused node has no view item; the report then carries an empty rectangle,
        // as it does for the first row of an empty list.
        const TZRLTreeListSubClassContentCell* focused = content->FindViewItem(list->FocusedNode());
        report("dropped " + index + " " + ScreenRectText(popup, TRect(0, 0, popup->Width(), popup->Height())) + " " +
               std::to_string(popup->VisibleRowCount()) + " " + std::to_string(popup->FocusedRow()) + " " +
               ScreenRectText(list, rows->Count() > 0 ? rows->GetItem(0)->Bounds() : TRect()) + " " +
               ScreenRectText(list, focused ? focused->Bounds() : TRect()));
      }
      // Closing shows as the combo no longer having a drop-down form. Clearing the pointer lets
      // the next opening be reported, even if the new popup gets the same address. A popup that
      // was never reported as dropped gives no closed line.
      if (!popup && scene.ReportedPopup) {
        scene.ReportedPopup = nullptr;
        report("closed " + index);
      }
      const int32_t value = scene.Spin->Value().AsInteger();
      // While a window holds the mouse capture the value is held back, so a button kept down from
      // 0 to 5 gives one line with 5 after its release, not five lines.
      if (value != scene.ReportedValue && GetCapture() == nullptr) {
        scene.ReportedValue = value;
        report("spun " + index + " " + std::to_string(value));
      }
    }
  });
  // The skins must outlast this call, because the controls hold plain pointers to them.
  RunForLifetime(application.get());
  // The skin goes first: the controls let it go.
  skins.clear();
}
