#pragma once
// The main window as the program makes it (the data module first), on the headless screen, with its
// files in a temporary folder holding the English language file, and with the user's answers, the
// file chooser's choices and the errors shown taken by the test.

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.MainForm.h"
#include "Editor/KVX.Designer.Resources.h"
#include "EditorFixture.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

// The window with the user's side replaced: answers come from a queue, errors are kept, the files
// live in the folder the fixture names.
class TTestMainWindow : public TfrmThemeEditorMain {
  ZRL_CLASS(TTestMainWindow, TfrmThemeEditorMain)

 public:
  using TfrmThemeEditorMain::TfrmThemeEditorMain;

  // Where the next window's files live (read as it starts); its settings and layout in
  // SettingsFolder instead when that is set.
  static inline UnicodeString Folder;
  static inline UnicodeString SettingsFolder;

  std::deque<int32_t> Answers;
  std::vector<UnicodeString> Questions;
  std::vector<UnicodeString> Errors;
  // The texts typed into input queries, first first (none left: cancelled), and the files opened
  // through the desktop.
  std::deque<UnicodeString> TextAnswers;
  std::vector<UnicodeString> Opened;

 protected:
  int32_t AskUser(std::u16string_view AText, int32_t) override {
    Questions.emplace_back(AText);
    if (Answers.empty()) {
      ADD_FAILURE() << "an unexpected question";
      return IDCANCEL;
    }
    const int32_t answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowError(std::u16string_view AText) override { Errors.emplace_back(AText); }
  TKVXEditorFiles GetEditorFiles() override {
    return SettingsFolder.empty() ? TKVXEditorFiles::Beside(Folder + u"ThemeEditor")
                                  : TKVXEditorFiles::InUserFolders(Folder + u"ThemeEditor", Folder, SettingsFolder, Folder);
  }
  // Without a language in the settings, the first language file is taken as a person would.
  void ChooseLanguage() override { zrLocalization()->LoadFromFile(u"English.lng"); }
  bool InputQuery(std::u16string_view, std::u16string_view, UnicodeString& AValue) override {
    if (TextAnswers.empty()) return false;
    AValue = TextAnswers.front();
    TextAnswers.pop_front();
    return true;
  }
  bool ShellOpen(const UnicodeString& AFileName) override {
    Opened.push_back(AFileName);
    return true;
  }
};

class MainWindowFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    TTestMainWindow::Folder = FFolder.File(u"");
    TTestMainWindow::SettingsFolder.clear();
    std::filesystem::create_directories(FFolder.Path() / "Langs");
    std::filesystem::copy_file(EDITOR_LANGUAGES_DIR "/English.lng", FFolder.Path() / "Langs" / "English.lng");
    zrSetFileChooser([this](const TZRLFileChooserRequest& ARequest, std::vector<UnicodeString>& AFiles, int32_t&) {
      FChooserRuns.push_back(ARequest.SaveDialog ? "save" : "open");
      if (FChosen.empty()) return false;
      AFiles = {FChosen.front()};
      FChosen.pop_front();
      return !AFiles.front().empty();
    });
  }
  void TearDown() override {
    CloseWindow();
    zrSetFileChooser(nullptr);
    EditorFixture::TearDown();
  }

  // The settings file the next window reads.
  void WriteSettings(const std::string& AText) {
    std::ofstream(FFolder.Path() / "ThemeEditor.ini", std::ios::binary) << AText;
  }
  std::string ReadSettings() const { return ReadFile(FFolder.Path() / "ThemeEditor.ini"); }
  static std::string ReadFile(const std::filesystem::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // As the program makes it: the data module, then the window; AArguments as its command line.
  // Then the loop turns, so the start-up's first message has run.
  TTestMainWindow* OpenWindow(std::vector<UnicodeString> AArguments = {}) {
    if (!FResources) FResources = MakeOwned<TdmResources>(FApplication.get()).release();
    FWindow = FApplication->CreateForm<TTestMainWindow>();
    FWindow->SetArguments(std::move(AArguments));
    if (FPlaceWindow) FWindow->SetBounds(0, 0, 1000, 700);
    FWindow->Show();
    Pump();
    return FWindow;
  }
  // Frees the window (the settings are written as it goes).
  void CloseWindow() {
    if (FWindow == nullptr) return;
    TTestMainWindow* window = FWindow;
    FWindow = nullptr;
    Free(window);
    Pump();
  }
  TKVXSkinProject* Project() const { return FWindow->Project(); }
  // A copy of the template project at AName in the folder.
  UnicodeString CopyTemplate(const std::string& AName) {
    std::filesystem::copy_file(UTF8Encode(zrGetApplicationDir()) + "Data/Template.tvsk", FFolder.Path() / AName,
                               std::filesystem::copy_options::overwrite_existing);
    return FFolder.File(UTF8ToString(AName));
  }
  static std::string Narrow(const UnicodeString& AText) { return UTF8Encode(AText); }

  TTempFolder FFolder;
  TdmResources* FResources = nullptr;
  TTestMainWindow* FWindow = nullptr;
  // False: the window opens where it places itself (a first start's place).
  bool FPlaceWindow = true;
  // What the chooser answers, first first (an empty name: cancelled), and each run it saw.
  std::deque<UnicodeString> FChosen;
  std::vector<std::string> FChooserRuns;
};
