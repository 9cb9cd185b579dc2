#pragma once
// One end-to-end flow: the test build's program in a folder of the flow's own, with the files it
// finds beside itself (Data/, Langs/, Help/) and the first start's settings that scripts/run gives
// it, started from there as a user's shell starts it; the driver's hands and the observers' eyes.
// The folder stays after the flow: a failure leaves the screenshots, the program's standard error,
// its settings and saved files there, and names the step it failed in.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Observers.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/XDriver.h"

namespace e2e {

// The title of the editor's window over a project (its path, or "NewProject" without one).
inline std::string EditorTitle(const std::string& AProject) { return "Tavu for Android v3.20 - Skin Editor - " + AProject; }

class TFlow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDriver.Connected()) << "no display: run through ctest, whose fixture starts Xvfb";
    // The clipboard's waits (what xclip reads, xclip's offers) end when the clipboard changes hands.
    FDriver.WatchSelection("CLIPBOARD");
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const char* wm = std::getenv("SKINEDITOR_TEST_WM");
    FFolder = fs::path(E2E_OUTPUT_DIR) / (wm && *wm ? wm : "bare") / info->name();
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    const fs::path built = fs::path(EDITOR_PATH).parent_path();
    // A hard link where it can be: the program finds its files from /proc/self/exe, which a
    // symbolic link would lead back to the build's folder.
    std::error_code linked;
    fs::create_hard_link(EDITOR_PATH, Program(), linked);
    if (linked) fs::copy_file(EDITOR_PATH, Program());
    for (const char* folder : {"Data", "Langs", "Help"})
      if (fs::exists(built / folder)) fs::copy(built / folder, FFolder / folder, fs::copy_options::recursive);
    ASSERT_TRUE(Output({FIRST_START_SCRIPT, Program().string()})) << "scripts/first-start failed";
  }

  void TearDown() override {
    if (HasFailure()) {
      Screenshot(FFolder, "at-failure");
      std::cerr << "The flow failed in the step \"" << FStep << "\"; its screenshots, the program's standard error, "
                << "settings and saved files are in " << FFolder.string() << "\n";
    }
    Stop();
    if (!HasFailure()) fs::remove(Program());
  }

  const fs::path& Folder() const { return FFolder; }
  fs::path Program() const { return FFolder / "ThemeEditor"; }
  fs::path Settings() const { return FFolder / "ThemeEditor.ini"; }
  // A fixture project copied into the flow's folder (so that a save never reaches the build's).
  fs::path Project(const std::string& AName) {
    const fs::path copy = FFolder / AName;
    fs::copy_file(fs::path(E2E_PROJECTS) / AName, copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // Names what the flow does now; a failure reports the last step named.
  void Step(const std::string& AWhat) { FStep = AWhat; }

  // The program the next starts run in place of the folder's own (an installed one), and the
  // variables ("NAME=value") they get beyond the tests' environment.
  void RunInstead(const fs::path& AProgram, std::vector<std::string> AEnvironment) {
    FProgramToRun = AProgram.string();
    FEnvironment = std::move(AEnvironment);
  }

  // Starts the program from its folder with AArguments; its standard error goes to
  // stderr-<n>.txt in the folder, one file a run.
  bool Start(const std::vector<std::string>& AArguments = {}) {
    Stop();
    ++FRuns;
    std::vector<UnicodeString> arguments{u"/bin/sh", u"-c", u"cd \"$0\" && error=$1 && shift && exec \"$@\" 2>\"$error\"",
                                         UTF8ToString(FFolder.string()),
                                         UTF8ToString("stderr-" + std::to_string(FRuns) + ".txt")};
    if (!FEnvironment.empty()) arguments.push_back(u"/usr/bin/env");
    for (const std::string& variable : FEnvironment) arguments.push_back(UTF8ToString(variable));
    arguments.push_back(UTF8ToString(FProgramToRun));
    for (const std::string& argument : AArguments) arguments.push_back(UTF8ToString(argument));
    TProcessOptions options;
    options.WaitForExit = false;
    const TProcessResult result = ExecuteProcess(arguments, options);
    if (!result.Started) return false;
    FPid = result.ProcessId;
    FExit = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
    return FExit >= 0;
  }
  // Until the program has ended (its process descriptor turns readable); false after 60 s.
  bool WaitForExit() {
    if (FExit < 0) return true;
    const bool ended = FDriver.WaitUntil([this] {
      pollfd entry{FExit, POLLIN, 0};
      return ::poll(&entry, 1, 0) == 1;
    }, FExit);
    if (ended) Forget();
    return ended;
  }
  // The program's standard error of the last run.
  std::string StandardError() const { return FileBytes(FFolder / ("stderr-" + std::to_string(FRuns) + ".txt")); }

  // The editor's window once its title is ATitle.
  Window WaitForEditor(const std::string& ATitle) { return FDriver.WaitForTitle(ATitle); }

  // What the test build's window shows that only its model knows (docs/end-to-end.md): asked for
  // through a client message to AWindow, written by the program from its next idle step (so what it
  // painted before is on the screen) to ThemeEditor.state, awaited through inotify. Empty records
  // when no answer came within 60 s.
  TEditorState State(Window AWindow) {
    const fs::path file = FFolder / "ThemeEditor.state";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(watch, FFolder.c_str(), IN_MOVED_TO);
    const std::string request = "request\t" + std::to_string(++FStateRequests) + "\n";
    FDriver.Send(AWindow, "SKINEDITOR_DUMP_STATE", FStateRequests);
    std::string text;
    FDriver.WaitUntil([&] {
      char events[4096];
      while (::read(watch, events, sizeof events) > 0) {
      }
      text = FileBytes(file);
      return text.rfind(request, 0) == 0;
    }, watch);
    ::close(watch);
    if (text.rfind(request, 0) != 0) return {};
    fs::copy_file(file, FFolder / ("state-" + std::to_string(FStateRequests) + ".txt"), fs::copy_options::overwrite_existing);
    return TEditorState::Parse(text);
  }

  // The state asked for again until AHolds answers true of it (what the program has not yet taken
  // from the server, such as the last moves of a drag, shows in a later answer); the last answer
  // after 60 s.
  template <typename TPredicate>
  TEditorState StateWhen(Window AWindow, TPredicate&& AHolds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    TEditorState state = State(AWindow);
    while (!AHolds(state) && std::chrono::steady_clock::now() < deadline) state = State(AWindow);
    return state;
  }

  TXDriver FDriver;

 private:
  void Stop() {
    if (FExit < 0) return;
    ::kill(FPid, SIGTERM);
    WaitForExit();
    Forget();
  }
  void Forget() {
    if (FExit >= 0) ::close(FExit);
    FExit = -1;
    FPid = 0;
  }

  fs::path FFolder;
  std::string FProgramToRun = "./ThemeEditor";
  std::vector<std::string> FEnvironment;
  std::string FStep = "setting up";
  int32_t FRuns = 0;
  int32_t FStateRequests = 0;
  int32_t FPid = 0;
  int FExit = -1;
};

}  // namespace e2e
