#include "ThemeEditor/KVX.Project.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TKVXSkinProject)

namespace {
constexpr int16_t kAcceptedVersions[] = {2500, 2600, 2700, 2800, 2850, 2900, 3000, 3200};
}  // namespace

TKVXSkinProject::TKVXSkinProject(IRef<IKVXSkinProjectListener> AListener)
    : FHistory(MakeOwned<TWQBHistoryManager>()),
      FEvents(std::move(AListener)),
      FTemplateFileName(zrGetApplicationDataDir() + u"Data/Template.tvsk") {}

void TKVXSkinProject::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { Unload(); });
  // Gone even when the listener raised before it could be freed.
  errors.Run([this] { FSkin.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TKVXSkinProject::IsAcceptedVersion(int32_t AVersion) noexcept {
  return std::find(std::begin(kAcceptedVersions), std::end(kAcceptedVersions), AVersion) != std::end(kAcceptedVersions);
}

void TKVXSkinProject::New() {
  try {
    const bool outer = std::exchange(FLoadingTemplate, true);
    const TScopeExit restore([this, outer] { FLoadingTemplate = outer; });
    Load(FTemplateFileName);
  } catch (...) {
    // Nothing half-read stays behind, and no later save can go to the template's file.
    Unload();
    FFileName.clear();
    throw;
  }
  FFileName.clear();
  FLoaded = true;
  NotifyLoaded();
}

void TKVXSkinProject::Load(const UnicodeString& AFileName) {
  Unload();
  FFileName = AFileName;
  // The template is the program's, never saved by it.
  if (!FLoadingTemplate) RemoveSaveLeftovers(AFileName);
  FSkin = MakeOwned<TKVXSkin>();
  FSkin->LoadFromFile(AFileName);
  try {
    CompleteLoad();
  } catch (...) {
    // The template itself loads without this fallback, so a template that fails ends here.
    if (FLoadingTemplate) throw;
    const std::exception_ptr error = std::current_exception();
    try {
      New();
    } catch (...) {
      // The caller hears of its own file; New has left the project unloaded.
    }
    std::rethrow_exception(error);
  }
  SetModified(false);
}

void TKVXSkinProject::CompleteLoad() {
  const int32_t version = FSkin->Details()->Version();
  if (!IsAcceptedVersion(version)) throw Exception(u"Skin has unsupported version");
  if (version != CurrentVersion) {
    for (TKVXSkinConverterClass step : TKVXSkinConverter::Steps(version, CurrentVersion)) step->Upgrade(FSkin.get());
    // The steps rewrote the files the skin was read from (its palettes among them): read again, the
    // skin shows what the upgrade made, and a save keeps it.
    FSkin->LoadFromFiles();
    FSkin->Details()->SetVersion(CurrentVersion);
    if (FEvents) FEvents->OnUpgraded(version, CurrentVersion);
  }
  FSkin->Glyphs()->CheckDefaults();
  SetActiveColorPalette(FSkin.get());
  FLoaded = true;
  NotifyLoaded();
}

void TKVXSkinProject::NotifyLoaded() {
  if (FEvents) FEvents->OnLoaded();
  FHistory->Clear();
}

void TKVXSkinProject::Save() { Save(FFileName); }

void TKVXSkinProject::Save(const UnicodeString& AFileName) {
  if (AFileName.empty()) return;
  if (!FLoaded) throw EInvalidOperation(u"Cannot save: no skin project is loaded");
  FFileName = AFileName;
  RemoveSaveLeftovers(FFileName);
  FSkin->SaveToFile(FFileName);
  SetModified(false);
}

std::vector<UnicodeString> TKVXSkinProject::RecoveredEntries() const {
  return FSkin ? FSkin->RecoveredEntries() : std::vector<UnicodeString>();
}

void TKVXSkinProject::Unload() {
  FLoaded = false;
  // Another palette made active meanwhile (an editor's copy) is not this project's to clear.
  if (FSkin && ActiveColorPalette() == static_cast<IKVXColorPalette*>(FSkin.get())) SetActiveColorPalette(nullptr);
  FHistory->Clear();
  if (FEvents) FEvents->OnUnloading();
  FSkin.Free();
}

void TKVXSkinProject::SetModified(bool AValue) {
  if (AValue == FModified) return;
  FModified = AValue;
  if (FEvents) FEvents->OnModifiedChanged();
}
