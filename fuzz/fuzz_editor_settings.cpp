// A settings file of arbitrary text read by what the editor reads at start-up, each part on an
// object of its own kept for the whole run: the design desktop's values and the recent projects.
// Every value ends in its range, and what is written back reads again to the same file. The main
// window applying the same file is fuzz_main_window_settings (slower: the window is scaled or
// skinned again when the application's values change, and those are set as they are read, so they
// are left to it and to the application's tests); the window's place and the docking layout have
// targets of their own (fuzz_window_position, fuzz_dock_layout).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.MainForm.h"
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ThemeEditor/KVX.Skin.Devices.h"
#include "WQB/WQB.RecentList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"

// Text measures through fontconfig, which loses a few blocks parsing its configuration once per
// process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The sections the main window hands each part.
constexpr std::u16string_view kDesktopSection = u"Desktop";
constexpr std::u16string_view kRecentSection = u"RecentProjects";

struct TReaders {
  TOwned<TKVXDesignDesktop> Desktop;
  TOwned<TWQBRecentFileList> RecentProjects;
};

TReaders& Readers() {
  static TReaders* readers = new TReaders;  // kept for the whole run
  return *readers;
}

void LoadAll(TReaders& r, TZRLIniFile* ASettings) {
  r.Desktop->ConfigLoad(ASettings, kDesktopSection);
  r.RecentProjects->ConfigLoad(ASettings, kRecentSection);
}

std::string Saved(TReaders& r) {
  TOwned<TZRLIniFile> written = MakeOwned<TZRLIniFile>();
  r.Desktop->ConfigSave(written.get(), kDesktopSection);
  r.RecentProjects->ConfigSave(written.get(), kRecentSection);
  TMemoryStream stream;
  written->SaveToStream(&stream);
  return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TReaders& r = Readers();
  StartEditorForTheRun();
  r.Desktop = MakeOwned<TKVXDesignDesktop>(nullptr);
  r.RecentProjects = MakeOwned<TWQBRecentFileList>(kKVXRecentProjectsMax);
  EndEditorAtExit([] {
    TReaders& r = Readers();
    r.RecentProjects.Free();
    r.Desktop.Free();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TReaders& r = Readers();
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>();
  settings->LoadFromString(FuzzBytesAsChars(AData, ASize));
  LoadAll(r, settings.get());
  Check(r.Desktop->Zoom() > 0);
  // A device the list does not hold is forgotten: the desktop shows the default one.
  TKVXDeviceSkin* device = nullptr;
  Check(r.Desktop->DeviceSkinName().empty() || TKVXDeviceSkinManager::Find(r.Desktop->DeviceSkinName(), device));

  // What was read is written whole, and reads again to the same file.
  const std::string written = Saved(r);
  TReadOnlyMemoryStream stream(written.data(), static_cast<int64_t>(written.size()));
  TOwned<TZRLIniFile> again = MakeOwned<TZRLIniFile>();
  again->LoadFromStream(&stream);
  LoadAll(r, again.get());
  Check(Saved(r) == written);
  return 0;
}
