#pragma once
// The design commands: every edit the editor makes to the open project is a command of the
// project's history, so that it can be undone and redone. View commands find their view by a path
// of z-order indexes from the desktop's root view, never by a pointer, so they stay valid while
// other commands free and re-create the views around them. The view snapshot (a mode byte, a
// storing-options byte and the view as binary XML with the root "v") holds a view's properties or
// its whole subtree; the commands and the designer's clipboard use it. docs/design-commands.md says
// how a command is written.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Object.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WQB/WQB.History.h"

class TKVXComponentInfo;
class TKVXDesignDesktop;

// ---- View snapshots ------------------------------------------------------------------------------

// The first byte of a snapshot: the view with its subtree, or its properties alone (any other value).
inline constexpr uint8_t KVXSnapshotProperties = 0;
inline constexpr uint8_t KVXSnapshotStructure = 1;
// Storing options as the second byte holds them (bit i = TKVXStoringOption i).
inline constexpr uint8_t KVXStoreAll = 127;
inline constexpr uint8_t KVXStoreAllButName = 95;
inline constexpr uint8_t KVXStoreColorsFontsDrawables = 14;

// The mode byte, the options byte, then AView as an SXML document with the root "v": in structure
// mode the whole subtree with every option, else only AView's own properties of AOptions. A view
// that writes parts of itself as files of their own (a pager's pages) cannot be held in a snapshot:
// EInvalidOperation "Something goes wrong", and nothing is written.
void WriteViewSnapshot(TKVXBaseControl* AView, TStream* AStream, uint8_t AMode, uint8_t AOptions);
// Reads a snapshot from AStream's position into AView: structure mode first frees AView's children.
// A snapshot that is cut short, holds no document or no element raises (EReadError, the XML
// reader's error, or an error of the view's loading); AView may then hold part of it.
void ReadViewSnapshot(TKVXBaseControl* AView, TStream* AStream);

// ---- View commands -------------------------------------------------------------------------------

// A path of z-order indexes from the root view: the view's index in its parent, preceded by its
// parent's, up to (not including) the root. The root's path is empty.
using TKVXViewPath = std::vector<uint16_t>;

// The base of the commands on one view of the desktop: the view is found again from its path at
// every run.
class TKVXCustomModifyViewCommand : public TWQBHistoryCustomStreamBasedCommand {
  ZRL_CLASS(TKVXCustomModifyViewCommand, TWQBHistoryCustomStreamBasedCommand)

 public:
  // The desktop's selected view, which must be a skinned view.
  explicit TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner);
  TKVXCustomModifyViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView);

  int32_t GetSize() const override;

  static TKVXViewPath GetPathToView(const TKVXBaseControl* AView);
  // "0.3.1"; empty for the root.
  static UnicodeString PathToText(const TKVXViewPath& APath);

  TKVXDesignDesktop* Designer() const noexcept { return FDesigner; }
  const TKVXViewPath& Path() const noexcept { return FPath; }
  // The view the path leads to.
  TKVXBaseControl* View() const { return FindViewByPath(FPath, 0); }

 protected:
  // From the desktop's root view along APath without its last ADrop entries (1 gives the parent).
  // No root view, or an index past a view's children, raises EInvalidArgument 'The view path "%s"
  // leads to no view'.
  TKVXBaseControl* FindViewByPath(const TKVXViewPath& APath, int32_t ADrop) const;
  // The desktop's OnViewChanged, then AView selected.
  void SelectAndNotify(TKVXBaseControl* AView);

  TKVXViewPath FPath;

 private:
  TKVXDesignDesktop* FDesigner;
};

// Sets one published property of the selected view, reached by a dotted path ("PlaceInfo.Margins.
// Left", "TextColorDisabled.Value"). The value travels as a Variant with its type.
class TKVXModifyViewPropertyCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXModifyViewPropertyCommand, TKVXCustomModifyViewCommand)

 public:
  // A path that does not lead to a property with a value (an object's is none) raises
  // EInvalidArgument whose message is the path.
  TKVXModifyViewPropertyCommand(TKVXDesignDesktop* ADesigner, const UnicodeString& APropPath,
                                const Variant& APropValue);

  const UnicodeString& PropPath() const noexcept { return FPropPath; }

  // The caption's text of a value: numbers with ".", floats in their shortest exact form, colours
  // (Cardinals) in decimal.
  static UnicodeString ValueText(const Variant& AValue);

 protected:
  // The value, then what the extra step keeps.
  void StoreState(TStream* AStream) override;
  // The value; small integer types read as Integer. The extra step, when it applied the state,
  // sets nothing else; otherwise the property is set. Then SelectAndNotify.
  void RestoreState(TStream* AStream) override;
  // The new value into the snapshot: the first run swaps it with the view's.
  virtual void StoreNewValue(const Variant& AValue);
  // Chooses the extra step for the property's owner and name.
  virtual void SetupStateProcs(TObject* AObject, PPropInfo APropInfo);

 private:
  enum class TExtra : uint8_t {
    None,
    RectAll,   // a TZRLRect's "All": the four sides follow
    SizeAll,   // a TZRLSize's "All": width and height follow
    AutoSize,  // "AutoSize": a properties snapshot of the view follows
  };

  // The object owning the property and the property, found again from the view.
  TObject* ResolveProperty(PPropInfo& APropInfo) const;

  TExtra FExtra = TExtra::None;
  UnicodeString FPropPath;
};

// Sets the placement of the selected view. Consecutive commands on the same view merge.
class TKVXModifyPlaceInfo : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXModifyPlaceInfo, TKVXCustomModifyViewCommand)

 public:
  TKVXModifyPlaceInfo(TKVXDesignDesktop* ADesigner, TKVXPlaceInfo* ANewPlaceInfo);

  // A place-info command for the same view: it runs (the view takes its placement) and the history
  // frees it; this one keeps the placement from before the first of them.
  bool Merge(TWQBHistoryCustomCommand* ACommand) override;

  // The 64 bytes: anchors, margins, percent flags and size as four records of four 32-bit numbers.
  static void WritePlaceInfo(const TKVXPlaceInfo* APlaceInfo, TStream* AStream);
  static void ReadPlaceInfo(TKVXPlaceInfo* APlaceInfo, TStream* AStream);

 protected:
  void RestoreState(TStream* AStream) override;
  void StoreState(TStream* AStream) override;
};

// Creates a palette entry's view inside a container; undone, the container's topmost child goes.
class TKVXCreateViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXCreateViewCommand, TKVXCustomModifyViewCommand)

 public:
  // The path leads to AParent; APosition is the new view's top-left inside AParent.
  TKVXCreateViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent, const TKVXComponentInfo* AComponentInfo,
                        const TPoint& APosition);

  // The new view, selected.
  void Redo() override;
  // The parent's topmost child freed, the parent selected.
  void Undo() override;

 private:
  const TKVXComponentInfo* FComponentInfo;
  TPoint FPosition;
};

// ---- Files ---------------------------------------------------------------------------------------

// One file of the skin: its content and whether it exists are taken when the command is made;
// each run swaps them with the file's. The first run changes nothing (the caller writes the file).
class TKVXModifyFileCommand : public TWQBHistoryCustomStreamBasedCommand {
  ZRL_CLASS(TKVXModifyFileCommand, TWQBHistoryCustomStreamBasedCommand)

 public:
  TKVXModifyFileCommand(TKVXSkinFiles* AFiles, std::u16string_view AFileName);

  void Execute() override {}
  int32_t GetSize() const override;
  // Whether the file now differs from the state held (in content or existence).
  bool FileDiffers() const;

  const UnicodeString& FileName() const noexcept { return FFileName; }

 protected:
  void RestoreState(TStream* AStream) override;
  void StoreState(TStream* AStream) override;

 private:
  TKVXSkinFiles* FFiles;
  UnicodeString FFileName;
};

// A skin filer whose every change of a view file is a command of the project's history.
class TKVXHistoryBasedSkinFiler : public TKVXSkinFiler {
  ZRL_CLASS(TKVXHistoryBasedSkinFiler, TKVXSkinFiler)

 public:
  // The project's skin (which must be loaded) and history.
  TKVXHistoryBasedSkinFiler(TKVXSkinProject* AProject, TKVXViewLayout AViewLayout);

  // Writes (or removes) the file as the plain filer does; when its content or existence changed, a
  // TKVXModifyFileCommand runs for it, so the change can be undone. A write that raises, or a
  // history that refuses the command, records nothing and leaves the file as it was.
  void SaveViewSchema(std::u16string_view AName, TZRLXMLDocument* ASchema, TKVXViewLayout AViewLayout) override;

  TOwned<TKVXBaseControl> LoadView(std::u16string_view AViewName, TKVXActivityController* AController,
                                   TKVXViewLayout& AViewLayout);
  void SaveView(std::u16string_view AViewName, TKVXBaseControl* AView);

  // How many files this filer changed.
  int32_t FilesChanged() const noexcept { return FFilesChanged; }

 private:
  TWQBHistoryManager* FHistory;
  int32_t FFilesChanged = 0;
};

// ---- Named actions -------------------------------------------------------------------------------

class TKVXEditRepositoryAction : public TWQBHistoryAction {
  ZRL_CLASS(TKVXEditRepositoryAction, TWQBHistoryAction)
 public:
  TKVXEditRepositoryAction();
};

class TKVXSaveChangesAction : public TWQBHistoryAction {
  ZRL_CLASS(TKVXSaveChangesAction, TWQBHistoryAction)
 public:
  TKVXSaveChangesAction();
};

class TKVXDeleteViewAction : public TWQBHistoryAction {
  ZRL_CLASS(TKVXDeleteViewAction, TWQBHistoryAction)
 public:
  explicit TKVXDeleteViewAction(TKVXBaseControl* AView);
};

class TKVXEditThemeSettingsAction : public TWQBHistoryAction {
  ZRL_CLASS(TKVXEditThemeSettingsAction, TWQBHistoryAction)
 public:
  TKVXEditThemeSettingsAction();
};
