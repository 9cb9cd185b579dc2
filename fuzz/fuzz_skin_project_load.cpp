// A project opened from any bytes, as the editor opens a file: it either loads at the current
// version with its default theme active and its skin the active palette, or raises and is left
// unloaded, or (for a version it refuses or an upgrade that fails) raises with the template loaded
// in its place. A project that loads saves, and what it saved opens again without an upgrade, with
// the same themes, details and hash.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSkinModel.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Project.h"

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

UnicodeString FileIn(const char* AName) { return UTF8ToString(Folder() + "/" + AName); }

// The smallest project the template can be: version 3200 and a default theme with an atlas.
void WriteTemplate() {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  const std::string skin =
      "<skin name=\"Template\" version=\"3200\"><themes><theme name=\"Default\" skin=\"themes/default/skin.png\" "
      "isDefault=\"1\"/></themes></skin>";
  files->New(u"skin.xml")->WriteBuffer(skin.data(), static_cast<int64_t>(skin.size()));
  EncodePNG(TDecodedImage(2, 2, TAlphaRepresentation::Straight, MimeTypePNG), files->New(u"themes\\default\\skin.png"));
  SaveFileSafely(FileIn("Template.tvsk"), [&](TStream* AStream) { files->SaveToStream(AStream); });
}

TOwned<TKVXSkinProject> NewProject() {
  TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(nullptr);
  project->SetTemplateFileName(FileIn("Template.tvsk"));
  return project;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
  std::string pattern = (std::filesystem::temp_directory_path() / "skineditor-fuzz-XXXXXX").string();
  Folder() = mkdtemp(pattern.data());
  WriteTemplate();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const UnicodeString fileName = FileIn("Input.tvsk");
  std::ofstream(Folder() + "/Input.tvsk", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
  TOwned<TKVXSkinProject> project = NewProject();
  try {
    project->Load(fileName);
  } catch (const Exception&) {
    // Refused and replaced by the template, or left unloaded with nothing active.
    if (project->Loaded())
      Check(project->FileName().empty() && project->Skin()->Details()->Name() == u"Template");
    else
      Check(ActiveColorPalette() == nullptr);
    return 0;
  }
  TKVXSkin* skin = project->Skin();
  Check(project->Loaded() && project->FileName() == fileName);
  Check(skin->Details()->Version() == TKVXSkinProject::CurrentVersion);
  Check(skin->Theme() == skin->Themes()->Default());
  Check(ActiveColorPalette() == static_cast<IKVXColorPalette*>(skin));

  skin->Files()->SetOptimizer(u"/nonexistent/optipng");
  const UnicodeString savedName = FileIn("Saved.tvsk");
  project->Save(savedName);
  const UnicodeString hash = skin->CalculateHash();
  TOwned<TKVXSkinProject> again = NewProject();
  again->Load(savedName);
  TKVXSkin* reopened = again->Skin();
  Check(again->Loaded() && reopened->Details()->Version() == TKVXSkinProject::CurrentVersion);
  Check(reopened->Themes()->Count() == skin->Themes()->Count());
  for (int32_t i = 0; i < skin->Themes()->Count(); ++i)
    Check(reopened->Themes()->GetItem(i)->Equals(skin->Themes()->GetItem(i)));
  Check(reopened->Details()->Equals(skin->Details()));
  Check(reopened->CalculateHash() == hash);
  again.Free();
  project.Free();
  Check(ActiveColorPalette() == nullptr);
  return 0;
}
