#pragma once
// The open document of the editor: one skin, the undo history of its edits, the file it came from
// and whether it is loaded and modified. The project decides which stored versions of the format
// are read, upgrades older ones in memory before anyone sees the skin, and makes the loaded skin the
// palette colour references resolve through. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WQB/WQB.History.h"

// What the owner of the project hears.
class IKVXSkinProjectListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IKVXSkinProjectListener, "{83E9F46B-8235-4AF3-825B-F3BE2960E576}")
 public:
  // A skin is loaded and ready (New tells it twice: from its load, and once the name is cleared).
  virtual void OnLoaded() = 0;
  virtual void OnModifiedChanged() = 0;
  // The skin is about to be freed: whoever holds it drops it now.
  virtual void OnUnloading() = 0;
  // The skin just read was stored in APrevVersion and has been lifted to ANewVersion.
  virtual void OnUpgraded(int32_t APrevVersion, int32_t ANewVersion) = 0;
};

class TKVXSkinProject : public TObject {
  ZRL_CLASS(TKVXSkinProject, TObject)

 public:
  // The version every project is upgraded to and saved in.
  static constexpr int32_t CurrentVersion = 3200;

  // No skin yet. AListener may be nil; an uncounted one must outlive the project.
  explicit TKVXSkinProject(IRef<IKVXSkinProjectListener> AListener);
  // Unloads (the listener hears OnUnloading).
  void BeforeDestruction() override;

  // The stored versions the project reads: 2500, 2600, 2700, 2800, 2850, 2900, 3000 and 3200.
  static bool IsAcceptedVersion(int32_t AVersion) noexcept;

  // Loads the template and leaves FileName empty. While the template loads there is no fallback to
  // it: a template that fails raises, with the project unloaded and FileName empty.
  void New();
  // Unloads, then reads the file (removing first what saves of it cut short left beside it, see
  // RemoveSaveLeftovers). When reading fails the exception leaves with Loaded False, FileName
  // set and the partly read skin kept. When the version is not accepted, or the upgrade or the rest
  // of the load fails, the template is loaded in its place and the exception raised again (also
  // when the template fails too, which leaves the project unloaded).
  void Load(const UnicodeString& AFileName);
  // Save(FileName).
  void Save();
  // Nothing for an empty name. Otherwise FileName becomes AFileName, what saves of it cut short
  // left beside it is removed, the skin is saved there through the safe save and Modified becomes
  // False. A failed save raises, keeps Modified and
  // leaves the previous file as it was. Without a loaded skin raises EInvalidOperation.
  void Save(const UnicodeString& AFileName);
  // Loaded False, the skin no longer the active palette, the history cleared, OnUnloading told, the
  // skin freed; the listener is told also when there was no skin.
  void Unload();

  const UnicodeString& FileName() const noexcept { return FFileName; }
  TWQBHistoryManager* History() const noexcept { return FHistory.get(); }
  bool Loaded() const noexcept { return FLoaded; }
  bool Modified() const noexcept { return FModified; }
  // A change is told to the listener; an equal value is ignored.
  void SetModified(bool AValue);
  // nullptr until the first New or Load, and after Unload.
  TKVXSkin* Skin() const noexcept { return FSkin.get(); }
  // The entries of the loaded project that were recovered from syntax errors (the skin's
  // RecoveredEntries), for the editor to show once the project is loaded and before it is saved;
  // empty without a skin.
  std::vector<UnicodeString> RecoveredEntries() const;

  // The project New loads: "Data/Template.tvsk" in the program's folder unless set otherwise.
  const UnicodeString& TemplateFileName() const noexcept { return FTemplateFileName; }
  void SetTemplateFileName(const UnicodeString& AValue) { FTemplateFileName = AValue; }

 private:
  // Checks and upgrades the skin just read, makes it the active palette and tells OnLoaded.
  void CompleteLoad();
  // OnLoaded, then the history cleared.
  void NotifyLoaded();

  UnicodeString FFileName;
  TOwned<TWQBHistoryManager> FHistory;
  bool FLoaded = false;
  bool FModified = false;
  TOwned<TKVXSkin> FSkin;
  IRef<IKVXSkinProjectListener> FEvents;
  UnicodeString FTemplateFileName;
  bool FLoadingTemplate = false;
};
