// The dock scene: the pack's docking host and menu bar on a 96-DPI and a 144-DPI form.

#include "DockScene.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Resources.h"
#include "Pack/Pack.Docking.h"
#include "Pack/Pack.MenuBar.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Unicode.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace DockScene;

// One form of the scene and the parts the idle handler asks about. The pointers borrow: bar and
// site are made with the form as their owner. Floating runs parallel to Site->Panels(), so it has
// to be sized after the panels are added and that list must keep its order while the scene runs.
struct TSceneForm {
  TZRLForm* Form;
  TPackMenuBar* Bar;
  TDockSite* Site;
  std::vector<bool> Floating;  // as last reported, a panel each
};

// The main window's panels as its form builds them.
void AddPanels(TZRLForm* AForm, TDockSite* ASite) {
  // An empty caption switches the panel's caption off, as for dpPreview. RunDockScene finds panels
  // by these names and prints them in its reports, so a renamed panel has to be renamed there too.
  const struct {
    const char16_t* Name;
    const char16_t* Caption;
    TDockColumn Column;
    int32_t Size;
  } panels[] = {{u"dpStructure", u"Structure", dcLeft, 200},        {u"dpObjectInspector", u"Object Inspector", dcLeft, 300},
                {u"dpPreview", u"", dcCenter, 400},                  {u"dpMagnifier", u"Magnifier", dcCenter, 100},
                {u"dpHistory", u"History", dcRight, 200}};
  int32_t index = 0;
  for (const auto& entry : panels) {
    auto* panel = MakeOwned<TDockPanel>(AForm).release();
    panel->SetName(entry.Name);
    panel->SetCaption(entry.Caption);
    panel->SetShowCaption(entry.Caption[0] != 0);
    panel->SetColumn(entry.Column);
    // The index runs on across the columns: 0 and 1 go to the left, 2 and 3 to the centre and 4 to
    // the right, so it rises within a column in table order.
    panel->SetIndex(index++);
    panel->SetSize(entry.Size);
    ASite->AddPanel(panel);
  }
}

void AddMenu(TZRLForm* AForm, TPackMenuBar* ABar, TdmResources* AResources) {
  auto* menu = MakeOwned<TMainMenu>(AForm).release();
  menu->SetImages(AResources->ImageList(isImages, 96, false));
  // The item is added to the menu's root before release() gives up its hold, so it has a holder at
  // every step.
  const auto top = [menu](std::u16string_view ACaption) {
    TOwned<TPackMenuItem> item = MakeOwned<TPackMenuItem>(menu->Items());
    item->SetCaption(UnicodeString(ACaption));
    menu->Items()->Add(item.get());
    return item.release();
  };
  TPackMenuItem* file = top(u"&File");
  // The items carry empty events, so choosing one runs no code of the scene. A shortcut is the
  // key's letter with the modifier bits or-ed in; 0 means none.
  zrMenuAddItem(file, u"&New", scCtrl | 'N', TNotifyEvent());
  zrMenuAddItem(file, u"&Open", scCtrl | 'O', TNotifyEvent());
  zrMenuAddSeparator(file);
  zrMenuAddItem(file, u"&Save", scCtrl | 'S', TNotifyEvent());
  zrMenuAddItem(file, u"Save &As...", scCtrl | scShift | 'S', TNotifyEvent());
  zrMenuAddSeparator(file);
  zrMenuAddItem(file, u"Exit", 0, TNotifyEvent());
  TPackMenuItem* edit = top(u"&Edit");
  zrMenuAddItem(edit, u"&Undo", scCtrl | 'Z', TNotifyEvent())->SetEnabled(false);
  zrMenuAddItem(edit, u"&Redo", scCtrl | scShift | 'Z', TNotifyEvent());
  TPackMenuItem* windows = top(u"&Windows");
  for (const char16_t* caption : {u"&Object Inspector", u"&Structure", u"&Magnifier", u"History"})
    zrMenuAddItem(windows, caption, 0, TNotifyEvent());
  TPackMenuItem* night = top(u"Night mode");
  night->SetPictureOnly(true);
  night->SetImageIndex(kKVXImageNightMode);
  // The list hangs under the picture-only item, so its three modes are what that item drops down.
  // Index 0 marks the first one; nothing here switches the mode.
  auto* list = MakeOwned<TPackListItem>(night).release();
  night->Add(list);
  list->SetShowCheck(true);
  list->SetItems({u"Night mode: follow the system", u"Night mode: off", u"Night mode: on"});
  list->SetItemIndex(0);
  AForm->SetMenu(menu);
  ABar->SetMenu(menu);
}

}  // namespace

// Builds a form for each DPI, then lets the idle handler compare the bars and panels with what was
// last reported and write a line for each difference. The places are written before the ready
// file, so a reader that sees "presented" finds them there.
void RunDockScene(TX11Backend& ABackend, const std::string& AReadyFile) {
  auto application = MakeOwned<TApplication>(nullptr);
  TOwned<TdmResources> resources = MakeOwned<TdmResources>(nullptr);
  const auto report = SceneReporter(ABackend, AReadyFile);
  const bool dark = TZRLApplication::IsNightMode();
  std::vector<TSceneForm> forms;
  for (const int32_t dpi : DPIs) {
    auto* form = application->CreateForm<TZRLForm>();
    form->SetCaption(u"Gallery: dock");
    form->SetClientSize({Form.cx, Form.cy});
    auto* bar = MakeOwned<TPackMenuBar>(form).release();
    bar->SetParent(form);
    auto* site = MakeOwned<TDockSite>(form).release();
    site->SetParent(form);
    site->SetAlign(alClient);
    site->SetLeftWidth(150);
    site->SetRightWidth(120);
    auto* manager = MakeOwned<TDockManager>(form).release();
    manager->SetSite(site);
    AddPanels(form, site);
    AddMenu(form, bar, resources.get());
    const TPoint at = FormAt(dpi);
    form->SetBounds(at.X, at.Y, form->Width(), form->Height());
    form->Show();
    if (dpi != 96) form->ScaleForPPI(dpi);
    // The scaling after Show changes the size, so the bounds are set again: the corner from
    // FormAt, the width and height as the scaling left them.
    form->SetBounds(at.X, at.Y, form->Width(), form->Height());
    site->FindPanel(u"dpObjectInspector")->SetVisible(false);
    // FloatAt already answers for this DPI, while FloatSize is in 96-DPI pixels and is scaled
    // here: at 144 each side grows by half.
    const TPoint floatAt = FloatAt(dpi);
    site->FindPanel(u"dpMagnifier")
        ->Float(TRect(floatAt.X, floatAt.Y, floatAt.X + FloatSize.cx * dpi / 96, floatAt.Y + FloatSize.cy * dpi / 96));
    // All panels start as docked, so the magnifier floated above differs at once and gets its
    // "float" line as soon as its window has a handle.
    forms.push_back({form, bar, site, std::vector<bool>(site->Panels().size(), false)});
  }

  // Reads the live controls at each call. A docked visible panel gives its own line; a floating
  // one gives just its caption's, and that while its window is shown.
  const auto places = [&] {
    std::ostringstream cells;
    for (size_t i = 0; i < forms.size(); ++i) {
      const TSceneForm& scene = forms[i];
      cells << FormPlaceLine(i, dark, DPIs[i], scene.Form, scene.Form->ClientRect());
      cells << "place " << i << " site " << ScreenRectText(scene.Site, scene.Site->ClientRect()) << "\n";
      cells << "place " << i << " bar " << ScreenRectText(scene.Bar, scene.Bar->ClientRect()) << "\n";
      for (int32_t k = 0; k < static_cast<int32_t>(scene.Bar->VisibleItems().size()); ++k)
        cells << "place " << i << " item" << k << " " << ScreenRectText(scene.Bar, scene.Bar->ItemRect(k)) << "\n";
      for (TDockPanel* panel : scene.Site->Panels()) {
        const std::string name = UTF8Encode(panel->Name());
        if (panel->Visible() && !panel->Floating())
          cells << "place " << i << " " << name << " " << ScreenRectText(panel, panel->ClientRect()) << "\n";
        if (panel->Visible() && panel->ShowCaption() && (!panel->Floating() || panel->FloatForm()->Visible()))
          cells << "place " << i << " caption-" << name << " " << ScreenRectText(panel, panel->CaptionRect()) << "\n";
      }
    }
    return cells.str();
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  // The form whose menu was last reported open, or -1. It keeps one opening from being reported in
  // every idle turn.
  int32_t openForm = -1;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    placesFile.Write(places());
    if (!presented) {
      presented = true;
      ABackend.Sync();
      std::ofstream(AReadyFile) << "presented " << ABackend.Presents() << "\n";
      for (size_t i = 0; i < forms.size(); ++i)
        report("window " + std::to_string(i) + " " + std::to_string(ABackend.NativeWindow(forms[i].Form->Handle())));
    }
    // The menu windows show from inside the bar's call; this runs in their loop's idle turns too.
    for (size_t i = 0; i < forms.size(); ++i) {
      TSceneForm& scene = forms[i];
      const bool open = scene.Bar->IsMenuOpen() && TZRLMenuController::LoopWindow() != nullptr;
      if (open && openForm != static_cast<int32_t>(i)) {
        TRect r;
        GetWindowRect(TZRLMenuController::LoopWindow()->Handle(), r);
        openForm = static_cast<int32_t>(i);
        report("menu " + std::to_string(i) + " " + std::to_string(scene.Bar->HotIndex()) + " " + RectText(r));
      } else if (!open && openForm == static_cast<int32_t>(i)) {
        openForm = -1;
        report("closed " + std::to_string(i) + " " + (scene.Bar->InBarMode() ? "1" : "0"));
      }
      for (size_t p = 0; p < scene.Site->Panels().size(); ++p) {
        TDockPanel* panel = scene.Site->Panels()[p];
        // A panel that floats without a window handle yet is passed over with its flag unchanged,
        // so a later turn reports it, when there is a native window to name.
        if (panel->Floating() == scene.Floating[p] || (panel->Floating() && !panel->FloatForm()->HandleAllocated()))
          continue;
        scene.Floating[p] = panel->Floating();
        const std::string name = UTF8Encode(panel->Name());
        if (panel->Floating())
          report("float " + std::to_string(i) + " " + name + " " +
                 std::to_string(ABackend.NativeWindow(panel->FloatForm()->Handle())));
        else
          report("docked " + std::to_string(i) + " " + name);
      }
    }
  });
  RunForLifetime(application.get());
  // The handler refers to locals of this function, so it is taken off before they go.
  application->OnIdle = {};
  // Freed by hand: resources was declared later and would otherwise be destroyed first, while the
  // forms' menus still refer to its image list.
  application.Free();
}
