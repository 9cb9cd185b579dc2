// The drawable scene (DrawableScene.h): the drawable editor with its texture preview.

#include "DrawableScene.h"

#include <cstring>
#include <fstream>
#include <string>

#include "Editor/KVX.Dialogs.Drawable.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Windows/Windows.h"
#include "SceneLoop.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Panel.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/ZRL.UI.Controls.Labels.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

using namespace DrawableScene;

namespace {

// The atlas: four quarters in their colours, opaque, with a transparent band across the middle.
TDecodedImage SceneAtlas() {
  TDecodedImage atlas(AtlasWidth, AtlasHeight, TAlphaRepresentation::Straight, u"image/png");
  for (int32_t y = 0; y < AtlasHeight; ++y)
    for (int32_t x = 0; x < AtlasWidth; ++x) {
      // The lower half counts 2 and the right half 1. Pixel (100, 70) lies right of 80 and below
      // 60, so it takes quarter 3, the last colour.
      const int32_t quarter = (y < AtlasHeight / 2 ? 0 : 2) + (x < AtlasWidth / 2 ? 0 : 1);
      // Rows 56 to 63 become 0, transparent in every channel; the other rows get full alpha in the
      // top byte over the quarter's colour.
      const uint32_t pixel = y >= BandTop && y < BandBottom ? 0u : 0xFF000000u | Quarters[quarter];
      std::memcpy(atlas.Row(y) + 4 * x, &pixel, 4);
    }
  return atlas;
}

// The order of the tests matters: the null test guards the rest, and Handle() is read only from a
// form that already has its window.
bool IsUp(TCustomForm* AForm) {
  return AForm && AForm->HandleAllocated() && IsWindowVisible(AForm->Handle()) && GetActiveWindow() == AForm->Handle();
}

}  // namespace

// The idle handler is set before Execute because Execute returns when the dialog has closed:
// everything about the open dialog is reported from inside that call. Afterwards the result is
// written and the loop runs on without the dialog.
void RunDrawableScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  application->SetTitle(u"Gallery: drawable");
  auto* owner = application->CreateForm<TZRLForm>();
  owner->SetCaption(u"Gallery: drawable");
  owner->SetBounds(20, 20, 700, 760);
  auto* label = MakeOwned<TZRLLabel>(owner).release();
  label->SetParent(owner);
  label->SetBounds(20, 12, 400, 30);
  label->SetCaption(u"The drawable editor and its preview");
  owner->Show();

  // The texts the program has: the stretch modes' names are the language file's.
  {
    // The macro is a plain string literal; joined to u"" it becomes a UTF-16 one. The names have
    // to be loaded before the editor is built and shows them.
    TFileStream english(u"" ENGLISH_LANGUAGE_FILE, fmOpenRead);
    zrLocalization()->LoadFromStream(&english);
  }
  TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  project->New();
  project->Skin()->Texture()->SetImage(SceneAtlas());

  const auto report = SceneReporter(ABackend, AReadyFile);
  TPlacesFile placesFile(AReadyFile);
  bool shown = false, previewShown = false;
  TRect reportedCrop;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    // Turns in which another form is active, such as the owner, give null here and are left out,
    // so the places keep their last state.
    auto* dialog = Cast<TfrmDrawablePropertyEditor>(application->Screen()->ActiveCustomForm());
    if (dialog == nullptr || !IsUp(dialog)) return;
    TZRLSubImageSelector* selector = dialog->sisTexture();
    const TRect atlas = selector->DisplayImageRect();
    const TRect crop = dialog->Crop();
    std::string places = FormPlaceLine(0, false, 96, dialog, dialog->ClientRect());
    // The tab is taken by position, so this relies on the Texture page being the second one.
    places += ControlPlaceLine(0, "TextureTab", dialog->pcPages(), (*dialog->pcPages()->ViewItems())[1]->Bounds);
    places += ControlPlaceLine(0, "Atlas", selector, atlas);
    // The crop is in atlas pixels and is only shifted by the shown atlas's corner: with the atlas
    // at 10, a crop from 40 starts at 50. This holds while the selector shows the atlas unscaled.
    places += ControlPlaceLine(0, "Crop", selector,
                               TRect(atlas.Left + crop.Left, atlas.Top + crop.Top, atlas.Left + crop.Right,
                                     atlas.Top + crop.Bottom));
    // The windows as placed on the screen (a window manager's frame not included).
    const auto windowPlace = [&](const char* AName, TCustomForm* AForm) {
      TRect w;
      GetWindowRect(AForm->Handle(), w);
      // GetWindowRect answers in screen pixels; taking off the dialog's client origin brings the
      // rectangle into the dialog's own coordinates, as the other places are.
      const TPoint o = dialog->ClientToScreen(TPoint(0, 0));
      places += ControlPlaceLine(0, AName, dialog, TRect(w.Left - o.X, w.Top - o.Y, w.Right - o.X, w.Bottom - o.Y));
    };
    windowPlace("DialogWindow", dialog);
    TfrmTexturePreview* preview = dialog->Preview();
    const bool previewUp = preview && preview->HandleAllocated() && IsWindowVisible(preview->Handle());
    if (previewUp) {
      windowPlace("PreviewWindow", preview);
      places += ControlPlaceLine(0, "Preview", preview->pbPreview(), WholeRect(preview->pbPreview()));
    }
    placesFile.Write(places);
    if (!shown) {
      shown = true;
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      report("drawable shown");
    }
    if (previewUp && !previewShown) {
      previewShown = true;
      report("preview shown");
    }
    // reportedCrop starts empty and changes only with a report, so an unset or zero-width crop
    // writes nothing, nor does a return to the crop reported last.
    if (!(crop == reportedCrop) && crop.Width() > 0) {
      reportedCrop = crop;
      // The preview repaints at once with the crop: the report follows what the server has.
      report("crop " + std::to_string(crop.Left) + " " + std::to_string(crop.Top) + " " + std::to_string(crop.Right) +
             " " + std::to_string(crop.Bottom));
    }
  });
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXColor>(project->Skin(), TAlphaColor(0xFF808080));
  const bool ok = TfrmDrawablePropertyEditor::Execute(u"Skin", drawable, project.get(), true);
  report(std::string("drawable result ") + (ok ? "1" : "0"));
  RunForLifetime(application.get());
}
