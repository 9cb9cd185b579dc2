#pragma once
// The flows over the editor's main window: its parts found through the state the test build writes
// (TFlow::State), gestures a user makes in passing.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Flow.h"

namespace e2e {

inline const std::string kProduct = "Tavu for Android v3.20 - Skin Editor";

inline TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
inline TRect Inflated(const TRect& R, int32_t ABy) { return TRect(R.Left - ABy, R.Top - ABy, R.Right + ABy, R.Bottom + ABy); }
inline bool Inside(const TRect& AInner, const TRect& AOuter) {
  return !AInner.IsEmpty() && AInner.Left >= AOuter.Left && AInner.Top >= AOuter.Top && AInner.Right <= AOuter.Right &&
         AInner.Bottom <= AOuter.Bottom;
}
inline std::string Text(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

// A flow over the editor's main window: where its parts are, as its state tells.
class TEditorFlow : public TFlow {
 protected:
  // The settings of a later start: the language, the last project and AMore (further sections).
  void WriteSettings(const std::string& ALastProject, const std::string& AMore = {}) {
    std::ofstream(Settings(), std::ios::binary) << "[General]\r\nLangFile=English.lng\r\nLastProject=" << ALastProject
                                                << "\r\n" << AMore;
  }
  // The error box over the window (titled with the product's name alone), answered with Enter.
  testing::AssertionResult AnswerErrorBox() {
    const Window box = FDriver.WaitForDialog(kProduct);
    if (!box) return testing::AssertionFailure() << "no error box";
    if (!FDriver.Activate(box)) return testing::AssertionFailure() << "the error box never took the focus";
    FDriver.Key(XK_Return);
    if (!FDriver.WaitUntilGone(box)) return testing::AssertionFailure() << "Enter left the error box open";
    return testing::AssertionSuccess();
  }
  // Alt+F4 on the window, and the program's end.
  testing::AssertionResult Quit(Window AWindow) {
    if (!FDriver.CloseByWindowManager(AWindow)) return testing::AssertionFailure() << "the window never took the focus";
    if (!WaitForExit()) return testing::AssertionFailure() << "the program still runs 60 s after Alt+F4";
    return testing::AssertionSuccess();
  }
  // The recent projects the settings hold after the run.
  std::vector<std::string> RecentProjects() {
    std::vector<std::string> paths;
    for (const auto& [key, value] : IniValues(Settings()))
      if (key.rfind("RecentProjects/", 0) == 0) paths.push_back(key.substr(15));
    return paths;
  }
  // A question box over the window (the product's name as its title); nullopt-like 0 when none came.
  Window WaitForQuestion() {
    const Window box = FDriver.WaitForDialog(kProduct);
    return box != 0 && FDriver.Activate(box) ? box : 0;
  }
  // The program answers a state request: it runs and its loop turns.
  bool Running(Window AWindow) { return !State(AWindow).Records.empty(); }
  // The focused row of the structure tree.
  static std::string FocusedRow(const TEditorState& AState) {
    const auto row = AState.Find("structure", 2, "1");
    return row && row->size() > 3 ? (*row)[3] : std::string();
  }
  static TRect RowRect(const TEditorState& AState, const std::string& AText) {
    const auto row = AState.Find("structure", 3, AText);
    return row && row->size() > 4 ? TEditorState::Rect((*row)[4]) : TRect();
  }
  static TRect ControlRect(const TEditorState& AState, const std::string& AName) {
    const auto control = AState.Find("control", 0, AName);
    return control && control->size() > 2 ? TEditorState::Rect((*control)[2]) : TRect();
  }
  // The row of the structure tree reading AText, the tree scrolled by the wheel until the row shows
  // whole (as a user scrolls to it); empty when it never does.
  TRect ShowRow(Window AWindow, TEditorState& AState, const std::string& AText) {
    const TRect tree = ControlRect(AState, "tlStructure");
    for (int32_t notches = 0; notches < 40; ++notches) {
      const TRect row = RowRect(AState, AText);
      if (Inside(row, tree)) return row;
      const auto rows = AState.Of("structure");
      const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& ARow) { return ARow.size() > 3 && ARow[3] == AText; });
      const auto firstShown = std::find_if(rows.begin(), rows.end(), [](const auto& ARow) { return ARow.size() > 4 && !ARow[4].empty(); });
      FDriver.Wheel(Center(tree), at < firstShown ? 1 : -1);
      AState = State(AWindow);
    }
    return {};
  }
  // The pager's second screen (the player's, where the fixture's views are) chosen in the list below
  // the desktop.
  void ShowSecondScreen(Window AWindow, TEditorState& AState) {
    FDriver.Click(Center(ControlRect(AState, "cbScreenIndex")));
    FDriver.Key(XK_Down);
    FDriver.Key(XK_Return);
    AState = State(AWindow);
  }
  // AProject started with, shown on the player's screen (where the fixture's views are) at 50 %;
  // 0 when its window never came.
  Window OpenOnThePlayer(const fs::path& AProject, TEditorState& AState) {
    if (!Start({AProject.string()})) return 0;
    const Window window = WaitForEditor(EditorTitle(AProject.string()));
    if (!window) return 0;
    AState = State(window);
    FDriver.Wheel(Center(ControlRect(AState, "DesignDesktop")), -10, TXDriver::kControl);
    ShowSecondScreen(window, AState);
    return window;
  }
  // The selected view's frame: a point of its band where a press drags the view (0: on its top edge
  // near the left, 1: on its bottom edge near the right).
  static std::optional<TPoint> FrameGrip(const TEditorState& AState, size_t AWhich = 0) {
    const auto frame = AState.Of("frame");
    TPoint grip;
    if (frame.empty() || frame[0].size() < 2 + AWhich ||
        std::sscanf(frame[0][1 + AWhich].c_str(), "%d,%d", &grip.X, &grip.Y) != 2)
      return std::nullopt;
    return grip;
  }
  // An edit a user makes in passing: the first view shown whole on the desktop at ALevel clicked,
  // then Right (moved by a pixel: one step of the history). Answers the view's name.
  std::string EditAView(Window AWindow, TEditorState& AState, const std::string& ATitle, int32_t ALevel = 2) {
    const TRect desktop = ControlRect(AState, "DesignDesktop");
    for (const auto& view : AState.Of("view")) {
      if (view.size() < 4 || view[0] != std::to_string(ALevel)) continue;
      const TRect rect = TEditorState::Rect(view[3]);
      if (!Inside(Inflated(rect, 10), desktop) || rect.Width() < 12 || rect.Height() < 12) continue;
      FDriver.Click(Center(rect));
      FDriver.Key(XK_Right);
      if (!FDriver.WaitForTitleOf(AWindow, [&](const std::string& AText) { return AText == ATitle + "*"; })) return {};
      AState = State(AWindow);
      return view[1];
    }
    return {};
  }
  // The row reading ACaption in the menus open now (the state's "menu" records); empty when none is.
  static TRect MenuRow(const TEditorState& AState, const std::string& ACaption) {
    const auto row = AState.Find("menu", 1, ACaption);
    return row && row->size() > 5 ? TEditorState::Rect((*row)[5]) : TRect();
  }
  // A named control of the dialog named ADialog (its "dialog-control" record).
  static TRect DialogControlRect(const TEditorState& AState, const std::string& ADialog, const std::string& AName) {
    for (const auto& control : AState.Of("dialog-control"))
      if (control.size() > 3 && control[0] == ADialog && control[1] == AName) return TEditorState::Rect(control[3]);
    return {};
  }
  // The tab reading ACaption of the tab control named ATabs.
  static TRect TabRect(const TEditorState& AState, const std::string& ATabs, const std::string& ACaption) {
    for (const auto& tab : AState.Of("tab"))
      if (tab.size() > 2 && tab[0] == ATabs && tab[1] == ACaption) return TEditorState::Rect(tab[2]);
    return {};
  }
  // The menu bar's item named AName.
  static TRect MenuBarItem(const TEditorState& AState, const std::string& AName) {
    const auto item = AState.Find("menubar", 0, AName);
    return item && item->size() > 2 ? TEditorState::Rect((*item)[2]) : TRect();
  }
  // A click on AAt (a menu bar's item, a button with a menu), then the state once the menu shows its
  // row ACaption.
  TEditorState OpenMenu(Window AWindow, const TPoint& AAt, const std::string& ACaption) {
    FDriver.Click(AAt);
    return StateWhen(AWindow, [&](const TEditorState& AState) { return !MenuRow(AState, ACaption).IsEmpty(); });
  }
  // A click on the open menu's row ACaption, then the state once every menu has closed; false when
  // the row is not shown.
  bool ChooseFromMenu(Window AWindow, TEditorState& AState, const std::string& ACaption) {
    const TRect row = MenuRow(AState, ACaption);
    if (row.IsEmpty()) return false;
    FDriver.Click(Center(row));
    AState = StateWhen(AWindow, [](const TEditorState& AOpen) { return AOpen.Of("menu").empty(); });
    return AState.Of("menu").empty();
  }
  // xclip offering ABytes as ATarget, once it has taken the clipboard from whoever held it (the
  // program may offer the same target); nullptr when it never did.
  std::unique_ptr<TClipboardOffer> XclipOffers(const std::string& ATarget, const std::string& ABytes) {
    const Window former = FDriver.SelectionOwner("CLIPBOARD");
    auto offer = std::make_unique<TClipboardOffer>(ATarget, ABytes, Folder());
    const bool taken = offer->Started() && FDriver.WaitUntil([&] {
      const Window owner = FDriver.SelectionOwner("CLIPBOARD");
      if (owner == 0 || owner == former) return false;
      const auto targets = ClipboardTargets();
      return std::find(targets.begin(), targets.end(), ATarget) != targets.end();
    });
    return taken ? std::move(offer) : nullptr;
  }
  // The inspector's row whose dotted path ends with AName: its name cell and value cell.
  static std::optional<std::vector<std::string>> InspectorRow(const TEditorState& AState, const std::string& AName) {
    for (const auto& row : AState.Of("inspector"))
      if (row.size() > 3 && (row[0] == AName || row[0].ends_with("." + AName))) return row;
    return std::nullopt;
  }
};

}  // namespace e2e
