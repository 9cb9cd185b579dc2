#pragma once
// The design commands: every edit the editor makes to the open project is a command of the
// project's history, so that it can be undone and redone. View commands find their view by a path
// of z-order indexes from the desktop's root view, never by a pointer, so they stay valid while
// other commands free and re-create the views around them. The view snapshot (a mode byte, a
// storing-options byte and the view as binary XML with the root "v") holds a view's properties or
// its whole subtree; the commands and the designer's clipboard use it. docs/design-commands.md says
// how a command is written.

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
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
  // From ARoot along APath without its last ADrop entries; nullptr where an index lies past a view's
  // children.
  static TKVXBaseControl* ViewAtPath(TKVXBaseControl* ARoot, const TKVXViewPath& APath, int32_t ADrop = 0);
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

  // For the object-valued variants: the selected view and the path, nothing resolved yet.
  TKVXModifyViewPropertyCommand(TKVXDesignDesktop* ADesigner, const UnicodeString& APropPath);
  // The object owning the property and the property, found again from the view. With AObjectKind
  // the property must hold an object of that class, else a value: anything else raises
  // EInvalidArgument whose message is the path.
  TObject* ResolveProperty(PPropInfo& APropInfo, TClass AObjectKind = nullptr) const;

 private:
  enum class TExtra : uint8_t {
    None,
    RectAll,   // a TZRLRect's "All": the four sides follow
    SizeAll,   // a TZRLSize's "All": width and height follow
    AutoSize,  // "AutoSize": a properties snapshot of the view follows
  };

  TExtra FExtra = TExtra::None;
  UnicodeString FPropPath;
};

// Sets a drawable property of the selected view ("Skin", "SkinProgress") to a copy of a drawable, or
// to none. The snapshot is the drawable's class name (a 16-bit count and UTF-16) and its own stream;
// an empty snapshot is none. A drawable is made again by its class name through the class registry.
class TKVXModifyViewDrawablePropertyCommand : public TKVXModifyViewPropertyCommand {
  ZRL_CLASS(TKVXModifyViewDrawablePropertyCommand, TKVXModifyViewPropertyCommand)

 public:
  // AValue (may be nil) stays the caller's. A path that leads to no drawable property raises
  // EInvalidArgument whose message is the path.
  TKVXModifyViewDrawablePropertyCommand(TKVXDesignDesktop* ADesigner, const UnicodeString& APropPath,
                                        TKVXDrawable* AValue);

  static void WriteDrawable(const TKVXDrawable* ADrawable, TStream* AStream);
  // The drawable of the rest of AStream, made for ASkin; nil for no bytes left. A class name the
  // registry does not know, or one of no drawable, raises.
  static TOwned<TKVXDrawable> ReadDrawable(TKVXSkin* ASkin, TStream* AStream);

 protected:
  void StoreState(TStream* AStream) override;
  // With a setter the property takes the new drawable (a property without one has the stored one
  // assigned to its drawable; it cannot become none). Then SelectAndNotify.
  void RestoreState(TStream* AStream) override;
};

// Sets a drawable-list property of the selected view ("Skins", "TextColors") to copies of a list's
// drawables. The snapshot is the list's stream.
class TKVXModifyViewDrawableListPropertyCommand : public TKVXModifyViewPropertyCommand {
  ZRL_CLASS(TKVXModifyViewDrawableListPropertyCommand, TKVXModifyViewPropertyCommand)

 public:
  TKVXModifyViewDrawableListPropertyCommand(TKVXDesignDesktop* ADesigner, const UnicodeString& APropPath,
                                            const TKVXDrawableList* AValue);

 protected:
  void StoreState(TStream* AStream) override;
  // The list read aside first, so a stream that fails leaves the property's list as it was.
  void RestoreState(TStream* AStream) override;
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

// Whether every command of AAction changes one view's properties or placement: such a view reports
// what it changed (its place before and after included) to the desktop, which then repaints just
// that. An action without commands answers false.
bool KVXViewsShowAction(const TWQBHistoryAction* AAction);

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

// Moves the selected view into AParent at the z-order AZOrder (its index there after the move).
// The snapshot is the parent's path (a 16-bit count, then 16 bits an entry) and the z-order (32
// bits). Parent paths are taken in the tree with the moved view left out, so that they lead to the
// same parent before and after the move (the view leaving a parent moves its later siblings up).
class TKVXMoveViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXMoveViewCommand, TKVXCustomModifyViewCommand)

 public:
  // A parent inside the view itself raises EInvalidOperation.
  TKVXMoveViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent, int32_t AZOrder);

  // AView's path in the tree without AExcluded.
  static TKVXViewPath GetPathWithout(const TKVXBaseControl* AView, const TKVXBaseControl* AExcluded);

 protected:
  void StoreState(TStream* AStream) override;
  // The view goes to the parent and z-order read; the command's path follows it. Then SelectAndNotify.
  void RestoreState(TStream* AStream) override;

 private:
  void WriteTarget(TStream* AStream, const TKVXViewPath& AParentPath, int32_t AZOrder) const;
};

// Creates a view of a given class and ID inside a parent (the standard elements); undone, the
// parent's topmost child goes.
class TKVXCreateSpecialViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXCreateSpecialViewCommand, TKVXCustomModifyViewCommand)

 public:
  TKVXCreateSpecialViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AParent, TClass AClass,
                               const UnicodeString& AName);

  // The new view, selected.
  void Redo() override;
  // The parent's topmost child freed, the parent selected.
  void Undo() override;

 private:
  TClass FClass;
  UnicodeString FViewName;
};

// Appends a copy of the selected view, with its subtree, to the same parent.
class TKVXCloneViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXCloneViewCommand, TKVXCustomModifyViewCommand)

 public:
  explicit TKVXCloneViewCommand(TKVXDesignDesktop* ADesigner);

  // The clone, selected.
  void Redo() override;
  // The parent's topmost child (the clone) freed, the cloned view selected.
  void Undo() override;
};

// Deletes a view with its subtree. The snapshot, taken when the command is made: the view's ID and
// class name (each a 16-bit count and UTF-16), then a structure snapshot with every option. A
// subtree is deleted child first, all in one TKVXDeleteViewAction, so that undo re-creates it
// parent first.
class TKVXDeleteViewCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXDeleteViewCommand, TKVXCustomModifyViewCommand)

 public:
  // An ID or class name longer than a 16-bit count can say raises EWriteError; nothing changes.
  TKVXDeleteViewCommand(TKVXDesignDesktop* ADesigner, TKVXBaseControl* AView);

  // When the selection is the view or inside it, the next sibling is selected (else the previous
  // one, else the parent); then the view is freed.
  void Redo() override;
  // The view made again at its place from the snapshot; selected when its delete took the selection.
  void Undo() override;

 private:
  bool FHadSelection = true;
};

// Loads a pasted view snapshot into the selected view: in structure mode its children are replaced
// (with every option its ID too), otherwise the properties of the snapshot's options. The snapshot
// comes from outside the program (any client may own the clipboard): a paste that fails to load
// puts the view back as it was and raises, so the history drops it.
class TKVXPasteCommand : public TKVXCustomModifyViewCommand {
  ZRL_CLASS(TKVXPasteCommand, TKVXCustomModifyViewCommand)

 public:
  // AStream is copied whole, from its start. Fewer than two bytes raise EReadError.
  TKVXPasteCommand(TKVXDesignDesktop* ADesigner, TStream* AStream);

  void Undo() override;

 protected:
  // A snapshot of the view in the pasted mode and options.
  void StoreState(TStream* AStream) override;
  void RestoreState(TStream* AStream) override;

 private:
  uint8_t FMode;
  uint8_t FOptions;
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

  // Files SaveViewSchema leaves as they are: those whose part of the view did not change since
  // they were read or last written. Written anyway, a file whose form differs from the writer's
  // (a hand-written schema, one that a layout's file only echoes) would change without an edit.
  void SetUnchangedFiles(std::set<UnicodeString> AFileNames) { FUnchangedFiles = std::move(AFileNames); }

 private:
  TWQBHistoryManager* FHistory;
  int32_t FFilesChanged = 0;
  std::set<UnicodeString> FUnchangedFiles;
};

// ---- Resources -----------------------------------------------------------------------------------

// Replaces one of the skin's pictures (the logo, the texture atlas). The snapshot is the picture as
// PNG, empty for no picture.
class TKVXModifyImageCommand : public TWQBHistoryCustomStreamBasedCommand {
  ZRL_CLASS(TKVXModifyImageCommand, TWQBHistoryCustomStreamBasedCommand)

 public:
  // AImage (a TSmartPicture, or nil for none) is stored at once; the caller keeps it.
  TKVXModifyImageCommand(TKVXSmartImage* AImageProperty, TGraphic* AImage);

 protected:
  void RestoreState(TStream* AStream) override;
  void StoreState(TStream* AStream) override;

 private:
  TKVXSmartImage* FImage;
};

// Adds a shared colour to a palette; undone, the name goes again.
class TKVXAddSharedColorCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TKVXAddSharedColorCommand, TWQBHistoryCustomCommand)

 public:
  // AValue as TKVXSkinColor::SetValue takes it: an ARGB Cardinal or a palette name.
  TKVXAddSharedColorCommand(TKVXSkinColorPalette* AColors, const UnicodeString& AName, const Variant& AValue,
                            int32_t AOpacity);

  // A name the palette holds already raises EInvalidOperation.
  void Redo() override;
  void Undo() override;

 private:
  TKVXSkinColorPalette* FColors;
  UnicodeString FColorName;
  Variant FValue;
  int32_t FOpacity;
};

// Gives a palette the colours of another one (the shared colours dialog); each run swaps them.
class TKVXModifyColorsCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TKVXModifyColorsCommand, TWQBHistoryCustomCommand)

 public:
  // A copy of ASource is kept; the caller keeps ASource.
  TKVXModifyColorsCommand(TKVXSkinColorPalette* ATarget, const TKVXSkinColorPalette* ASource);

  // 16 for each colour held.
  int32_t GetSize() const override;
  void Redo() override { Undo(); }
  void Undo() override;

 private:
  TKVXSkinColorPalette* FTarget;
  TOwned<TKVXSkinColorPalette> FColors;
};

// Gives the skin the details the caller wrote into Details() before running; each run swaps them.
class TKVXModifySkinDetails : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TKVXModifySkinDetails, TWQBHistoryCustomCommand)

 public:
  // Details() starts as a copy of the skin's.
  explicit TKVXModifySkinDetails(TKVXSkin* ASkin);

  TKVXSkinDetails* Details() const noexcept { return FDetails.get(); }
  void Redo() override { Undo(); }
  void Undo() override;

 private:
  TKVXSkin* FSkin;
  TOwned<TKVXSkinDetails> FDetails;
};

// ---- View switches -------------------------------------------------------------------------------

// Shows another view of the project (the main window implements the two slots). Each run remembers
// the view shown, shows the one held and holds the remembered one.
class TKVXSwitchToViewCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TKVXSwitchToViewCommand, TWQBHistoryCustomCommand)

 public:
  TKVXSwitchToViewCommand(const UnicodeString& AViewName, TKVXViewLayout AViewLayout);

  void Redo() override { Undo(); }
  void Undo() override;

 protected:
  virtual void GetCurrentView(UnicodeString& AViewName, TKVXViewLayout& AViewLayout) = 0;
  virtual void DoSwitchToView(const UnicodeString& AViewName, TKVXViewLayout AViewLayout) = 0;

 private:
  UnicodeString FViewName;
  TKVXViewLayout FViewLayout;
};

// ---- Themes --------------------------------------------------------------------------------------

// A command on the skin's themes, naming one theme. Redo does what Undo does.
class TKVXCustomThemeCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TKVXCustomThemeCommand, TWQBHistoryCustomCommand)

 public:
  TKVXCustomThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName);

  void Redo() override { Undo(); }

  TKVXSkin* Skin() const noexcept { return FSkin; }
  const UnicodeString& ThemeName() const noexcept { return FThemeName; }

 protected:
  // The theme of that name; a missing one raises EInvalidOperation 'There is no "%s" theme'.
  TKVXSkinTheme* ThemeNamed(const UnicodeString& AName) const;

  TKVXSkin* FSkin;
  UnicodeString FThemeName;
};

// Makes the named theme active and holds the name of the one active before.
class TKVXSwitchToThemeCommand : public TKVXCustomThemeCommand {
  ZRL_CLASS(TKVXSwitchToThemeCommand, TKVXCustomThemeCommand)

 public:
  TKVXSwitchToThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName);

  void Undo() override;
};

// Adds a theme as a copy of the active one and switches to it; undone, the skin switches back and
// the theme goes with its files.
class TKVXAddThemeCommand : public TKVXSwitchToThemeCommand {
  ZRL_CLASS(TKVXAddThemeCommand, TKVXSwitchToThemeCommand)

 public:
  TKVXAddThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName);

  void Redo() override;
  void Undo() override;

 private:
  UnicodeString FAddedName;
};

// Deletes the active theme; the skin falls back to its default theme. Each redo keeps the theme
// and its logo, texture and palette files (a missing one as missing); undo puts them back and makes
// the theme active again.
class TKVXDeleteThemeCommand : public TKVXSwitchToThemeCommand {
  ZRL_CLASS(TKVXDeleteThemeCommand, TKVXSwitchToThemeCommand)

 public:
  // AThemeName must be the active theme (EInvalidOperation otherwise).
  TKVXDeleteThemeCommand(TKVXSkin* ASkin, const UnicodeString& AThemeName);

  int32_t GetSize() const override;
  void Redo() override;
  void Undo() override;

 private:
  TOwned<TKVXSkinTheme> FTheme;
  int32_t FIndex = 0;  // the theme's place in the skin's list
  // The logo, texture and palette files, each held by a file command that puts it back.
  TZRLObjectList<TKVXModifyFileCommand> FFiles{true};
};

// Renames the active theme; each run swaps its name with the one held.
class TKVXChangeThemeNameCommand : public TKVXCustomThemeCommand {
  ZRL_CLASS(TKVXChangeThemeNameCommand, TKVXCustomThemeCommand)

 public:
  TKVXChangeThemeNameCommand(TKVXSkin* ASkin, const UnicodeString& ANewName);

  // A name that cannot be a theme's, or that another theme has, raises EInvalidOperation.
  void Undo() override;
};

// Sets the named theme's coloration mode; each run swaps it with the one held.
class TKVXChangeThemeColorationModeCommand : public TKVXCustomThemeCommand {
  ZRL_CLASS(TKVXChangeThemeColorationModeCommand, TKVXCustomThemeCommand)

 public:
  TKVXChangeThemeColorationModeCommand(TKVXSkin* ASkin, uint8_t AMode, const UnicodeString& AThemeName);

  void Undo() override;

  // "default" (255), "disabled" (0), "accent" (1), "modern" (2); other values as their number.
  static UnicodeString ModeText(uint8_t AMode);

 private:
  uint8_t FMode;
};

// Makes the named theme the one for day or night mode (or for none); the theme that had that
// purpose loses it. Themes missing at a run are skipped.
class TKVXChangeThemePurposeCommand : public TKVXCustomThemeCommand {
  ZRL_CLASS(TKVXChangeThemePurposeCommand, TKVXCustomThemeCommand)

 public:
  TKVXChangeThemePurposeCommand(TKVXSkin* ASkin, TKVXSkinThemePurpose APurpose, const UnicodeString& AThemeName);

  void Redo() override;
  void Undo() override;

 private:
  TKVXSkinThemePurpose FPurpose;
  TKVXSkinThemePurpose FPreviousPurpose = ttNone;
  // The theme that held the purpose when the command was made; empty for none.
  UnicodeString FOtherThemeName;
};

// ---- Named actions -------------------------------------------------------------------------------

// Runs ASteps inside one action of AClass that is closed in every case: kept when ASteps returns
// true (an action without commands is dropped by the history), undone when it returns false or
// raises (the error then goes on), so that no later command lands in an action nobody closes.
template <class F>
void KVXInHistoryAction(TWQBHistoryManager* AHistory, TWQBHistoryActionClass AClass, F&& ASteps) {
  AHistory->BeginAction(AClass);
  bool keep = false;
  try {
    keep = ASteps();
  } catch (...) {
    AHistory->EndAction(true);
    throw;
  }
  AHistory->EndAction(!keep);
}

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
