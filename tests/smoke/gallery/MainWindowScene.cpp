// The main window scene: the editor's window with its data module, its files in a folder beside
// the ready file (the English language file of the build), the template loaded. It writes the
// places the smoke test clicks (a view that may be deleted, on the desktop and as a row of the
// structure; the menu bar's items) and reports each menu that opens: which, where, where it was
// asked for, and whether its Paste and Delete items are enabled. At a first start it takes no place
// of the scene's and checks that every text of its labels and lists fits and the device shows whole.

#include "MainWindowScene.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Clipboard.h"
#include "SceneLoop.h"
#include "Scenes.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.Windows.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Insight.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/X11Backend.h"

namespace {

using namespace MainWindowScene;

// The window with its files in the scene's folder and no question left to a person: the language
// is given, a question is answered No, an error is reported.
class TSceneMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TSceneMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;
  static inline std::string Folder;
  static inline std::function<void(const std::string&)> Report;

 protected:
  TKVXEditorFiles GetEditorFiles() override {
    TKVXEditorFiles files = TKVXEditorFiles::Beside(UTF8ToString(Folder + "/ThemeEditor"));
    files.Languages = UTF8ToString(GALLERY_LANGUAGES_DIR "/");
    return files;
  }
  void ChooseLanguage() override { Report("error no language"); }
  int32_t AskUser(std::u16string_view, int32_t) override { return IDNO; }
  void ShowError(std::u16string_view AText) override { Report("error " + UTF8Encode(UnicodeString(AText))); }
};

// The first view, depth first, that may be deleted and takes a click at its middle itself.
TKVXBaseControl* FindTarget(TKVXDesignDesktop* ADesktop, TKVXBaseControl* AView) {
  const TKVXDesignDesktopHelper helper(ADesktop);
  const TRect& r = AView->Bounds();
  if (helper.CanDelete(AView) && r.Width() >= 24 && r.Height() >= 16 &&
      ADesktop->View()->HitTest(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)) == AView)
    return AView;
  for (int32_t i = 0; i < AView->ControlCount(); ++i)
    if (TKVXBaseControl* found = FindTarget(ADesktop, AView->GetControl(i))) return found;
  return nullptr;
}

// Every text UI insight finds on a label or a list of the window that shows, measured in its
// control's font against the room the control gives it (a list's text rectangle): a line for each
// that does not fit; ACount takes how many were measured.
std::vector<std::string> CutTexts(TfrmThemeEditorMain* AWindow, int32_t& ACount) {
  TOwned<TZRLUIInsightCandidates> candidates = MakeOwned<TZRLUIInsightCandidates>();
  MakeOwned<TZRLUIInsightSearchQueueBuilder>(candidates.get())->Add(AWindow);
  std::vector<std::string> cut;
  ACount = 0;
  for (int32_t i = 0; i < candidates->Count(); ++i) {
    const TZRLUIInsightCandidate* candidate = candidates->GetItem(i);
    if (candidate->Location().empty()) continue;
    auto* control = Cast<TControl>(candidate->Location().back());
    const TZRLUIInsightAdapter* adapter = nullptr;
    TRect box;
    if (control == nullptr || !TZRLUIInsight::GetAdapter(control, adapter) || !adapter->GetBoundsOnScreen(control, box))
      continue;
    int32_t room = 0;
    if (Cast<TZRLLabel>(control) != nullptr)
      room = box.Width();
    else if (auto* list = Cast<TZRLBasicComboBox>(control))
      room = list->TextRect().Width();
    else
      continue;
    TSize size;
    zrCalcTextSize(control->Font(), candidate->Text(), DT_SINGLELINE | DT_NOPREFIX, 1, size);
    ++ACount;
    if (size.cx > room)
      cut.push_back(UTF8Encode(control->Name()) + " \"" + UTF8Encode(candidate->Text()) + "\" needs " +
                    std::to_string(size.cx) + " of " + std::to_string(room));
  }
  return cut;
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TSceneMainWindow)

void RunMainWindowScene(TX11Backend& ABackend, const std::string& AReadyFile, bool AFirstStart) {
  const auto report = SceneReporter(ABackend, AReadyFile);
  TSceneMainWindow::Report = report;
  TSceneMainWindow::Folder = AReadyFile + ".editor";
  std::filesystem::remove_all(TSceneMainWindow::Folder);
  std::filesystem::create_directories(TSceneMainWindow::Folder);
  // The smoke test's clicks find the views at 100 %; a first start chooses its zoom itself.
  std::ofstream(TSceneMainWindow::Folder + "/ThemeEditor.ini")
      << "[General]\nLangFile=English.lng\n" << (AFirstStart ? "" : "[Desktop]\nZoom=100\n");
  // Nothing of the designer's on the clipboard: Paste must be disabled.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  auto application = MakeOwned<TApplication>(nullptr);
  MakeOwned<TdmResources>(application.get()).release();
  auto* window = application->CreateForm<TSceneMainWindow>();
  // A first start takes the place the window chooses itself.
  if (!AFirstStart) window->SetBounds(FormAt.X, FormAt.Y, FormSize.cx, FormSize.cy);
  window->Show();
  TKVXDesignDesktop* desktop = window->DesignDesktop();
  TKVXBaseControl* target = nullptr;
  const auto places = [&] {
    std::ostringstream cells;
    cells << FormPlaceLine(0, false, 96, window, window->ClientRect());
    TPackMenuBar* bar = window->MenuBar();
    for (int32_t k = 0; k < static_cast<int32_t>(bar->VisibleItems().size()); ++k)
      cells << "place 0 item" << k << " " << ScreenRectText(bar, bar->ItemRect(k)) << "\n";
    if (target != nullptr) {
      TDesignDesktopSubClassViewInfo* viewInfo = desktop->SubClass()->ViewInfo();
      // The part of it the desktop shows.
      const TRect view = viewInfo->ContentToControl(target->Bounds());
      const TRect& client = viewInfo->ClientBounds();
      const TRect shown(std::max(view.Left, client.Left), std::max(view.Top, client.Top),
                        std::min(view.Right, client.Right), std::min(view.Bottom, client.Bottom));
      cells << "place 0 view " << ScreenRectText(desktop, shown) << "\n";
      TZRLTreeList* tree = window->tlStructure();
      TZRLTreeListSubClassContentViewInfo* content = tree->SubClass()->ContentViewInfo();
      content->ViewItems();
      TZRLTreeListNode* node = tree->RootNode()->Find(static_cast<const void*>(target), true);
      if (TZRLTreeListSubClassContentCell* row = node ? content->FindViewItem(node) : nullptr)
        cells << "place 0 row " << ScreenRectText(tree, row->Bounds()) << "\n";
    }
    return cells.str();
  };
  // The menu open now: "structure", "desktop", "bar" or none.
  const auto openMenu = [&]() -> std::string {
    if (TZRLMenuController::LoopWindow() == nullptr) return {};
    if (window->pmStructure()->IsShown()) return "structure";
    if (window->pmDesktop()->IsShown()) return "desktop";
    if (window->MenuBar()->IsMenuOpen()) return "bar";
    return {};
  };
  TPlacesFile placesFile(AReadyFile);
  bool presented = false;
  bool selected = false;
  bool checked = false;
  std::string shown;
  application->OnIdle = TIdleEvent::FromCallable([&](TObject*, bool&) {
    if (target == nullptr && desktop->View() != nullptr && window->Project()->Loaded()) {
      target = FindTarget(desktop, desktop->View());
      // Its row opened and scrolled into the structure's view.
      TZRLTreeList* tree = window->tlStructure();
      if (TZRLTreeListNode* node = target ? tree->RootNode()->Find(static_cast<const void*>(target), true) : nullptr) {
        for (TZRLTreeListNode* parent = node->Parent(); parent != nullptr; parent = parent->Parent())
          parent->SetExpanded(true);
        tree->MakeVisible(node);
      }
      report(target != nullptr ? "target " + UTF8Encode(target->Name()) : "error no view to delete");
    }
    placesFile.Write(places());
    if (!presented && target != nullptr) {
      presented = true;
      ABackend.Sync();
      report("presented " + std::to_string(ABackend.NativeWindow(window->Handle())));
    }
    // A first start shows the chosen view's place in the read-outs below the desktop; the check
    // waits for the loop's next rest, when that is painted.
    if (AFirstStart && presented && !selected) {
      selected = true;
      desktop->SetSelectedObject(target);
      return;
    }
    // Once the magnifier reads the pointer's place, every read-out holds a text: the check.
    if (AFirstStart && selected && !checked && !window->lbMagnifierCoordsInfo()->Caption().empty()) {
      checked = true;
      int32_t count = 0;
      for (const std::string& line : CutTexts(window, count)) report("cut " + line);
      const TSize content = desktop->SubClass()->ViewInfo()->ContentSize();
      const bool whole = content.cx <= desktop->ClientWidth() && content.cy <= desktop->ClientHeight();
      report("window " + RectText(window->BoundsRect()));
      report("checked " + std::to_string(count) + " zoom " + std::to_string(desktop->Zoom()) + " frame " +
             (whole ? "whole" : "cut"));
    }
    const std::string menu = openMenu();
    if (menu == shown) return;
    shown = menu;
    if (menu.empty()) {
      report("closed");
      return;
    }
    TRect r;
    GetWindowRect(TZRLMenuController::LoopWindow()->Handle(), r);
    std::string line = "menu " + menu + " " + RectText(r);
    if (menu != "bar") {
      TZRLPopupMenu* popup = menu == "structure" ? window->pmStructure() : window->pmDesktop();
      const auto item = [&](TKVXEditCommand ACommand) {
        return menu == "structure" ? window->StructureItem(ACommand) : window->DesktopItem(ACommand);
      };
      line += " at " + std::to_string(popup->PopupPoint().X) + " " + std::to_string(popup->PopupPoint().Y) +
              " paste " + (item(kecPaste)->Enabled() ? "1" : "0") + " delete " +
              (item(kecDelete)->Enabled() ? "1" : "0");
    }
    report(line);
  });
  RunForLifetime(application.get());
  application.Free();
}
