// The skin desktop scene: the template's main view on a phone, at 96 and 144 DPI, by day and by
// night.

#include "SkinDesktopScene.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Desktop.h"
#include "Platform/Controls/Forms.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ThemeEditor/KVX.Project.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace SkinDesktopScene;

// The pointers do not own: the form belongs to the application and the desktop to the form. Both
// stay valid until the application is freed at the end of the scene.
struct TSceneForm {
  TForm* Form;
  TKVXDesignDesktop* Desktop;
  int32_t Dpi;
  std::string Reported;  // the last selection line
};

// A rectangle of desktop units (the device's) on the screen.
std::string DeviceRectText(TKVXDesignDesktop* ADesktop, const TRect& R) {
  TDesignDesktopSubClassViewInfo* viewInfo = ADesktop->SubClass()->ViewInfo();
  const TGpMatrix& zoom = viewInfo->ZoomMatrix();
  const TRect& client = viewInfo->ClientBounds();
  const TPoint viewport = viewInfo->Viewport();
  // Zooms a point, rounds it, then takes off the scroll position and adds the client area's
  // origin. With a zoom of 1.5, a viewport at 20 and a client left of 8, X = 101 becomes 151.5,
  // then 152, then 140.
  const auto map = [&](int32_t X, int32_t Y) {
    const TPointF p = zoom.TransformPoint(TPointF{static_cast<float>(X), static_cast<float>(Y)});
    return TPoint(static_cast<int32_t>(std::lround(p.X)) - viewport.X + client.Left,
                  static_cast<int32_t>(std::lround(p.Y)) - viewport.Y + client.Top);
  };
  const TPoint topLeft = map(R.Left, R.Top);
  const TPoint bottomRight = map(R.Right, R.Bottom);
  return ScreenRectText(ADesktop, TRect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y));
}

// The home button's circle as the navigation bar draws it, in desktop units.
TRect HomeButton(const TRect& ABar) {
  // The button is a centred square of the bar's height, cut by a third on each side. A bar from
  // (0, 600) to (300, 648) has side 48, left 126 and inset 16, which gives (142, 616) to (158,
  // 632).
  const int32_t side = ABar.Height();
  const int32_t left = (ABar.Left + ABar.Right - side) / 2;
  const int32_t inset = side / 3;
  return TRect(left + inset, ABar.Top + inset, left + side - inset, ABar.Bottom - inset);
}

}  // namespace

// Builds the four forms, selects a view on each, then lets the idle handler do the reporting until
// the loop ends. The handler holds the locals by reference, so it must not run after this function
// returns.
void RunSkinDesktopScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TOwned<TKVXSkinProject>> projects;
  std::vector<TSceneForm> forms;
  for (int32_t i = 0; i < 4; ++i) {
    // The theme alternates and the DPI changes halfway: forms 0 and 1 are light and dark at 96,
    // forms 2 and 3 light and dark at 144.
    const bool dark = i % 2 == 1;
    const int32_t dpi = i < 2 ? 96 : 144;
    TColor background = clWhite;
    TOwned<TZRLResourceCollection> skin = LoadBuiltInSkin(dark, background);
    TForm* form = application->CreateForm<TForm>();
    form->SetBounds(0, 0, Form.cx, Form.cy);
    form->SetColor(background);
    form->SetCaption(u"Gallery: skin desktop");
    TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    project->New();
    // The form is given as the owner, so the owning pointer is released and only a plain one is
    // kept.
    auto* desktop = MakeOwned<TKVXDesignDesktop>(form).release();
    desktop->SetResourceCollection(skin.get());
    desktop->SetParent(form);
    desktop->SetAlign(alClient);
    desktop->SetShowScreenButtons(true);
    desktop->SetProject(project.get());
    desktop->LoadView(u"main", vlPhonePortrait);
    // Multiplying first matters: dpi / 96 alone is an integer division and would give 1 at 144
    // instead of 1.5.
    desktop->SetZoom(Zoom * dpi / 96);
    ShowScaled(form, dpi, FormAt(i));
    forms.push_back({form, desktop, dpi, {}});
    // The desktop was given plain pointers to its skin and project, so both move into lists that
    // outlive this pass of the loop.
    skins.push_back(std::move(skin));
    projects.push_back(std::move(project));
  }
  for (const TSceneForm& scene : forms) {
    // The view under the middle of the screen is selected.
    TKVXBaseControl* view = scene.Desktop->View();
    const TRect& bounds = view->Bounds();
    scene.Desktop->SetSelectedObject(
        view->HitTest(TPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2)));
  }
  // The places on the screen; a window manager moves the forms after they show, so they are
  // written again whenever they change.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < forms.size(); ++i) {
      const TSceneForm& scene = forms[i];
      TKVXDesignDesktop* desktop = scene.Desktop;
      TDesignDesktopSubClassViewInfo* viewInfo = desktop->SubClass()->ViewInfo();
      TKVXDevice* device = desktop->Device();
      cells << FormPlaceLine(i, i % 2 != 0, scene.Dpi, scene.Form, scene.Form->ClientRect());
      cells << "place " << i << " client " << ScreenRectText(desktop, viewInfo->ClientBounds()) << "\n";
      cells << "place " << i << " device " << DeviceRectText(desktop, device->Bounds()) << "\n";
      cells << "place " << i << " screen " << DeviceRectText(desktop, device->ContentRect()) << "\n";
      cells << "place " << i << " status " << DeviceRectText(desktop, device->StatusBarRect()) << "\n";
      cells << "place " << i << " buttons " << DeviceRectText(desktop, device->ScreenButtonsRect()) << "\n";
      cells << "place " << i << " home " << DeviceRectText(desktop, HomeButton(device->ScreenButtonsRect())) << "\n";
      // The selected line is left out when nothing, or something other than a control, is
      // selected, so a reader cannot count on it.
      if (auto* selected = Cast<TKVXBaseControl>(desktop->SelectedObject()))
        cells << "place " << i << " selected "
              << ScreenRectText(desktop, viewInfo->ContentToControl(selected->Bounds())) << "\n";
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // Written before the ready file below, so the places are there by the time the scene calls
    // itself presented.
    placesFile.Write(places());
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      // Selections wait for the next idle call, so none is reported ahead of the presented line.
      // Reported starts empty, so the initial selection is then reported too.
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      auto* selected = Cast<TKVXBaseControl>(scene.Desktop->SelectedObject());
      // Clearing a selection is not reported and leaves Reported as it was; selecting the same
      // view again at the same place stays silent.
      if (selected == nullptr) continue;
      TDesignDesktopSubClassViewInfo* viewInfo = scene.Desktop->SubClass()->ViewInfo();
      // The line holds the screen rectangle, so a form that moves has its selection reported again
      // with the new place.
      const std::string line = "selected " + std::to_string(i) + " " +
                               ScreenRectText(scene.Desktop, viewInfo->ContentToControl(selected->Bounds()));
      if (line == scene.Reported) continue;
      scene.Reported = line;
      report(line);
    }
  });
  RunForLifetime(application.get());
  // The desktops leave their projects and skins before those go.
  for (const TSceneForm& scene : forms) {
    scene.Desktop->SetProject(nullptr);
    scene.Desktop->SetResourceCollection(nullptr);
  }
  // Freed by hand because the application is declared first and would otherwise be destroyed last,
  // after the projects and skins that its forms' desktops were using.
  application.Free();
  projects.clear();
  skins.clear();
}
