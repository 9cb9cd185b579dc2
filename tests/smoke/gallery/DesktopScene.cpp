// The desktop scene: the component palette above a design desktop over the tests' content, by day
// and by night.

#include "DesktopScene.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Editor/DesktopTestContent.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Editor/PaletteEntries.h"
#include "Platform/Controls/Forms.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace DesktopScene;

// The test's constant must name the corner that is written as "corner" below, or the test would
// drag one handle and expect another.
static_assert(HotCorner == sfeCornerRightBottom);

// A TColor keeps red in its lowest byte and a TAlphaColor keeps blue there, so the channels are
// swapped and the alpha is set to full. RGB(239, 104, 0) is 0x0068EF and becomes 0xFFEF6800.
TAlphaColor Opaque(TColor AColor) {
  return static_cast<TAlphaColor>(0xFF000000u | (GetRValue(AColor) << 16) | (GetGValue(AColor) << 8) | GetBValue(AColor));
}

// The centre pixel of a frame of a picture, as RRGGBB.
std::string FrameColour(TZRLSkinImage* AImage, int32_t AFrame) {
  const TRect r = AImage->GetFrameRect(AFrame);
  TRGBQuad pixel{};
  AImage->GetPixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, pixel);
  // Six digits and the closing zero need seven bytes.
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
  return text;
}

// The controls belong to their form and the shape to the desktop; the pointers here own nothing.
struct TSceneForm {
  TKVXComponentBar* Bar;
  TTestDesktop* Desktop;
  TTestShape* Selected;
  std::string Reported;  // the last state line
};

}  // namespace

// Builds a day form and a night form with a palette over a desktop, then follows each desktop from
// the idle handler. Zoom, viewport, the selected shape's bounds and the hot handle go into one
// line of text, which is reported whenever it differs from the last.
void RunDesktopScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  std::vector<TOwned<TZRLResourceCollection>> skins;
  std::vector<TSceneForm> forms;
  for (const bool dark : {false, true}) {
    // Passed to LoadBuiltInSkin, which can replace it with the skin's own background; the form is
    // painted with the result.
    TColor background = clWhite;
    TOwned<TZRLResourceCollection> skin = LoadBuiltInSkin(dark, background);
    TForm* form = application->CreateForm<TForm>();
    form->SetBounds(0, 0, Form.cx, Form.cy);
    form->SetColor(background);
    form->SetCaption(u"Gallery: desktop");
    auto* bar = MakeOwned<TKVXComponentBar>(form).release();
    bar->SetParent(form);
    bar->SetBoundsRect(Palette);
    bar->SetNightMode(dark);
    for (TKVXComponentInfoClass entry : PaletteEntries()) bar->AddComponent(entry, 0);
    auto* desktop = MakeOwned<TTestDesktop>(form).release();
    desktop->SetResourceCollection(skin.get());
    desktop->SetParent(form);
    desktop->SetBoundsRect(Desktop);
    desktop->ContentSize = PageSize;
    desktop->Offsets = TRect(FrameWidth, FrameWidth, FrameWidth, FrameWidth);
    TTestShape* container = desktop->AddShape(nullptr, Container, Opaque(ContainerColor));
    // Placed inside the container, which therefore has to be added first.
    TTestShape* selected = desktop->AddShape(container, Selected, Opaque(SelectedColor));
    desktop->Changed();
    desktop->SetZoom(Zoom);
    desktop->SetSelectedObject(selected);
    const TPoint at = FormAt(dark);
    // The size was set earlier, before the controls were laid out; this only moves the form to its
    // place.
    form->SetBounds(at.X, at.Y, form->Width(), form->Height());
    form->Show();
    forms.push_back({bar, desktop, selected, {}});
    // The desktop refers to the skin by plain pointer. Moving the owner into the list keeps the
    // skin alive after this pass and leaves its address the same.
    skins.push_back(std::move(skin));
  }
  // The places on the screen; a window manager moves the forms after they show, so they are
  // written again whenever they change.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < forms.size(); ++i) {
      const TSceneForm& scene = forms[i];
      TCustomForm* form = GetParentForm(scene.Bar);
      TDesignDesktopSubClassViewInfo* viewInfo = scene.Desktop->SubClass()->ViewInfo();
      // Form 0 is the day one and form 1 the night one, in the order of the loop above.
      cells << FormPlaceLine(i, i != 0, 96, form, form->ClientRect());
      cells << "place " << i << " cursor " << ScreenRectText(scene.Bar, scene.Bar->CursorItem()->Bounds()) << "\n";
      cells << "place " << i << " bar " << ScreenRectText(scene.Bar, scene.Bar->ClientRect()) << "\n";
      cells << "place " << i << " client " << ScreenRectText(scene.Desktop, viewInfo->ClientBounds()) << "\n";
      cells << "place " << i << " corner "
            << ScreenRectText(scene.Desktop, viewInfo->Selection()->Element(sfeCornerRightBottom)->Bounds()) << "\n";
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    placesFile.Write(places());
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      for (size_t i = 0; i < forms.size(); ++i) {
        TKVXComponentBar* bar = forms[i].Bar;
        // Follows the ready file, as an ordinary report: the centre colours of a button frame and
        // of the palette's background, where frame 1 is the night one.
        report("colours " + std::to_string(i) + " " +
               FrameColour(bar->SkinButtons(), bar->ButtonFrame(true, false)) + " " +
               FrameColour(bar->SkinBackground(), bar->NightMode() ? 1 : 0));
      }
      return;
    }
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      TDesignDesktopSubClass* subClass = scene.Desktop->SubClass();
      // While a drag runs the values change with each move, so only the state after it is compared
      // and reported. What was reported last stays as it is.
      if (subClass->Controller()->DragAndDropController()->IsActive()) continue;
      const TPoint viewport = subClass->ViewInfo()->Viewport();
      const TRect& r = scene.Selected->Bounds;
      // Fields in order: form, zoom, viewport X and Y, the shape's left, top, right and bottom,
      // then the hot handle. One comparison of the text covers them all, and as Reported starts
      // empty, each form reports its state at least once.
      const std::string state = "state " + std::to_string(i) + " " + std::to_string(scene.Desktop->Zoom()) + " " +
                                std::to_string(viewport.X) + " " + std::to_string(viewport.Y) + " " +
                                std::to_string(r.Left) + " " + std::to_string(r.Top) + " " +
                                std::to_string(r.Right) + " " + std::to_string(r.Bottom) + " " +
                                std::to_string(static_cast<int>(subClass->Controller()->HotSelector()));
      if (state == scene.Reported) continue;
      scene.Reported = state;
      report(state);
    }
  });
  RunForLifetime(application.get());
  // The controls let their skins go before the skins go.
  for (const TSceneForm& scene : forms) scene.Desktop->SetResourceCollection(nullptr);
  skins.clear();
}
