// The containers scene: a page control, a scroll box and a slider on two forms (96 and 144 DPI)
// in one skin.

#include "ContainersScene.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Controls/Forms.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ScrollBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace ContainersScene;

// One form and what the scene reports of it.
struct TSceneForm {
  TForm* Form = nullptr;
  TZRLPageControl* Pages = nullptr;
  TZRLEdit* PageEdit = nullptr;
  TZRLScrollBox* Box = nullptr;
  TZRLPanel* BoxChild = nullptr;
  TZRLSlider* Slider = nullptr;
  // Starts at the page that is active when the form is built, so only a change is reported.
  int32_t ReportedPage = 0;
  // The box starts unscrolled, so 0 needs no report.
  int32_t ReportedViewport = 0;
};

}  // namespace

// Builds the same controls on one form for each DPI, then lets two routes report: the controls'
// own events for focus, page and slider, and the idle handler for scrolling, which it finds by
// comparing the viewport with the last one reported. The first idle pass writes the files that the
// test waits for.
void RunContainersScene(TX11Backend& ABackend, const std::string& AReadyFile, bool ANight) {
  auto application = MakeOwned<TApplication>(nullptr);
  std::vector<TSceneForm> forms;
  forms.reserve(std::size(DPIs));
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins = ShowSkinnedForms(
      application.get(), {ANight}, Form, u"Gallery: containers", [](bool, int32_t ADpi) { return FormAt(ADpi); },
      [&](const TSkinnedForm& AForm) {
        TZRLResourceCollection* skin = AForm.Skin;
        TSceneForm scene;
        TForm* form = scene.Form = AForm.Form;
        // The index that this form will have once it is pushed at the end. The event handlers keep
        // it instead of a pointer to the local scene, which is gone by the time they run.
        const size_t index = forms.size();
        // The type cannot be deduced from the arguments, so callers name it through operator().
        // The form owns each control, while AParent only decides where it is shown.
        const auto make = [&]<class T>(TWinControl* AParent, const TRect& ABounds) {
          auto* control = MakeOwned<T>(form).release();
          control->SetResourceCollection(skin);
          control->SetParent(AParent);
          control->SetBoundsRect(ABounds);
          return control;
        };
        const auto label = [&](TWinControl* AParent, const TRect& ABounds, const UnicodeString& ACaption) {
          auto* text = make.template operator()<TZRLLabel>(AParent, ABounds);
          text->SetCaption(ACaption);
        };

        scene.Pages = make.template operator()<TZRLPageControl>(form, Pages);
        TZRLPageControlPage* first = scene.Pages->AddPage(u"General");
        TZRLPageControlPage* hidden = scene.Pages->AddPage(u"Hidden");
        TZRLPageControlPage* third = scene.Pages->AddPage(u"Textures");
        // The middle page is hidden, so the positions of the tabs on the screen differ from the
        // indexes of the pages.
        hidden->SetPageVisible(false);
        scene.PageEdit = make.template operator()<TZRLEdit>(first, PageEdit);
        scene.PageEdit->SetText(u"On the first page");
        // The keys the test types next go to the window that has the focus: it waits for this.
        scene.PageEdit->OnEnter =
            TNotifyEvent::FromCallable([index, report](TObject*) { report("focused " + std::to_string(index)); });
        label(third, TRect(8, 8, 280, 28), u"The third page, in front");
        scene.Pages->SetActiveIndex(0);
        // Set after the first page has been made active: the handler reads forms[index], which
        // does not exist until the push below.
        scene.Pages->OnTabChanged = TZRLTabsActiveChangeEvent::FromCallable([&forms, index, report](TObject*, int32_t) {
          TSceneForm& s = forms[index];
          // An event that leaves the page as it was is not reported twice.
          if (s.Pages->ActiveIndex() == s.ReportedPage) return;
          s.ReportedPage = s.Pages->ActiveIndex();
          report("page " + std::to_string(index) + " " + std::to_string(s.ReportedPage));
        });

        scene.Box = make.template operator()<TZRLScrollBox>(form, Box);
        scene.BoxChild = make.template operator()<TZRLPanel>(scene.Box, BoxChild);
        // Rows are 20 high and 25 apart, so the last one runs from 229 to 249 in the panel.
        for (int32_t row = 0; row < 10; ++row)
          label(scene.BoxChild, TRect(8, 4 + row * 25, 400, 24 + row * 25),
                u"Texture map, row " + IntToStr(row + 1) + u": logo, preview, atlas");

        scene.Slider = make.template operator()<TZRLSlider>(form, Slider);
        scene.Slider->SetOrientation(oHorizontal);
        scene.Slider->SetAutoSize(true);
        scene.Slider->Options()->SetImmediateUpdate(false);
        // Set once more, because the orientation and the automatic size may have changed the
        // bounds that make gave it.
        scene.Slider->SetBoundsRect(Slider);
        scene.Slider->OptionsLabels()->SetMinValue(u"0");
        scene.Slider->OptionsLabels()->SetMaxValue(u"100");
        // A printf format in which the doubled sign stands for one: position 50 shows as 50 %.
        scene.Slider->OptionsLabels()->SetCurrentValue(u"%.0f %%");
        scene.Slider->OptionsValue()->SetDefault(50);
        scene.Slider->SetPosition(Start);
        // Attached after the start position is set, so that only later changes reach it and
        // forms[index] exists by then.
        scene.Slider->OnChange = TNotifyEvent::FromCallable([&forms, index, report](TObject*) {
          // The position is fractional and is rounded to the nearest whole number, so 49.6 is
          // reported as 50.
          report("slid " + std::to_string(index) + " " +
                 std::to_string(static_cast<int32_t>(std::lround(forms[index].Slider->Position()))));
        });
        forms.push_back(scene);
      });

  // The places on the screen; a window manager moves the forms after they show, so they are
  // written again whenever they change.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < forms.size(); ++i) {
      const TSceneForm& scene = forms[i];
      cells << FormPlaceLine(i, ANight, DPIs[i], scene.Form, WholeRect(scene.Form));
      const auto place = [&](const char* AName, TControl* AControl, const TRect& R) {
        cells << ControlPlaceLine(i, AName, AControl, R);
      };
      place("PageEdit", scene.PageEdit, scene.PageEdit->ClientRect());
      place("Tab0", scene.Pages, (*scene.Pages->ViewItems())[0]->Bounds);
      // The hidden page has no entry among the view items, so the third page's tab is entry 1.
      place("Tab2", scene.Pages, (*scene.Pages->ViewItems())[1]->Bounds);
      place("Box", scene.Box, scene.Box->ClientRect());
      place("BoxChild", scene.BoxChild, scene.BoxChild->ClientRect());
      place("Thumb", scene.Slider, scene.Slider->ViewInfo()->ThumbRect());
      place("Track", scene.Slider, scene.Slider->ViewInfo()->ThumbBarRect());
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // Comes before the ready file on the first pass, so the places exist when the test starts to
    // read them.
    placesFile.Write(places());
    if (!presented) {
      presented = true;
      std::ofstream colors(AReadyFile + ".colors");
      for (size_t i = 0; i < forms.size(); ++i)
        colors << "border " << i << " " << RgbText(forms[i].PageEdit->Style()->GetBorderColor(false)) << "\n";
      // Closed before the ready file is written, for the same reason.
      colors.close();
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      const int32_t viewport = scene.Box->ViewPoint().Y;
      if (viewport != scene.ReportedViewport) {
        scene.ReportedViewport = viewport;
        // The bar's thumb on the screen: the bar lies in the box's frame, in window coordinates.
        TRect window;
        GetWindowRect(scene.Box->Handle(), window);
        const TRect thumb = scene.Box->SubClass()->ViewInfo()->ScrollBarVert()->ThumbRect();
        // Sends the form, the viewport, the child's top and then the thumb on the screen. A window
        // at 100 with a thumb at 380 inside it gives 480.
        report("scrolled " + std::to_string(i) + " " + std::to_string(viewport) + " " +
               std::to_string(scene.BoxChild->Top()) + " " + std::to_string(window.Left + thumb.Left) + " " +
               std::to_string(window.Top + thumb.Top) + " " + std::to_string(window.Left + thumb.Right) + " " +
               std::to_string(window.Top + thumb.Bottom));
      }
    }
  });
  RunForLifetime(application.get());
  // The skin goes first: the controls let it go.
  skins.clear();
}
