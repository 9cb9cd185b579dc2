#pragma once
// The designer's structure operations on the desktop's views: copy and paste through the clipboard,
// delete, clone, rename, the screen's standard elements, moves before, after or into another view
// and a change of parent; and two services, the name a view goes by in every caption and the preview
// picture of a skin. TKVXDesignDesktopHelper keeps nothing of its own: the desktop's selection and
// view are its input, and every change is a design command run into the project's history (one
// step, or one action for an operation of several commands).

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"

class TKVXBaseControl;
class TKVXDesignDesktop;
class TKVXSkin;
class TZRLImage;

// The view's Description; else its ID; else its binder; else, for a class whose name begins with
// "TKVXSkinned" (in any case), "Custom." and the rest of the class name; else the class name.
UnicodeString ViewDisplayName(const TKVXBaseControl* AView);
// The view's kind as a designer names it: its class without "TKVXSkinned" ("Label", "Container"),
// or without "TKVX" ("MainView").
UnicodeString ViewKindName(const TKVXBaseControl* AView);

// The designer's clipboard format, "KVX:DESIGNER": one view snapshot (a mode byte, a storing-options
// byte and the view as binary XML).
uint16_t CF_KVXDESIGNER();
// The unit's start: registers the format.
void InitializeDesignerHelper();

// Asks the user for a text: the dialog's caption, the prompt, and the value (the initial one in,
// the entered one out); true on OK.
using TKVXInputQuery = std::function<bool(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue)>;
// The input-query dialog of the UI controls, owned by nothing.
bool KVXInputQuery(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue);

class TKVXDesignDesktopHelper {
 public:
  explicit TKVXDesignDesktopHelper(TKVXDesignDesktop* ADesktop) noexcept : FDesktop(ADesktop) {}

  // ---- The selection ----
  // The selected object as a skinned view; nullptr when nothing (or no view) is selected.
  TKVXBaseControl* SelectedView() const;
  bool HasSelectedView() const { return SelectedView() != nullptr; }
  bool IsRootSelected() const;
  // A view is selected and it is not the root.
  bool CanModifySelected() const;
  bool CanRename() const { return CanModifySelected(); }
  // A view is selected (the paste goes into it) and the clipboard holds the designer's format.
  bool CanPaste() const;
  // A view other than the root is selected, and it and every view below it are custom.
  bool CanClone() const;
  // Neither nil nor the root; a built-in view only when the screen lists it as a standard element
  // (a pager with companions only when its children are exactly companions, each deletable as a
  // whole); then every child deletable in turn.
  bool CanDelete(TKVXBaseControl* AView) const;
  bool CanDelete() const { return CanDelete(SelectedView()); }
  // Whether ASource may go before, after or into ATarget: never onto itself, never with a list
  // item, never between a list item and the rest of the screen, into a container only (not its
  // present parent, not inside ASource). Nil on either side: false.
  bool CanDrop(TKVXBaseControl* ATarget, TKVXBaseControl* ASource, TZRLTreeListDropTargetInsertMode AMode) const;

  // ---- Operations ----
  // The selected view's snapshot in AMode and AOptions in place of the clipboard's content; nothing
  // without a selection. A snapshot the view cannot give raises and leaves the clipboard as it was;
  // a clipboard that cannot be opened raises EInvalidOperation "Cannot open clipboard".
  void CopyToClipboard(uint8_t AMode, uint8_t AOptions);
  // The clipboard's designer block pasted onto the selected view as one step; nothing without a
  // selection or without the format. The block is outside input: one that does not load raises
  // its error and leaves tree, selection, history and the project's modified mark as they were. The
  // clipboard is closed on every path.
  void PasteFromClipboard();
  void CloneSelected();
  // The view (the selected one by default) with its subtree, child subtrees first and children
  // from the last, as one step; nothing when CanDelete refuses.
  void DeleteSelected(TKVXBaseControl* AView);
  void DeleteSelected() { DeleteSelected(SelectedView()); }
  // AQuery asks for the selected view's description (message 9 the caption, message 8 the prompt);
  // on OK the new one is set as one step. Answers whether the user confirmed.
  bool Rename(const TKVXInputQuery& AQuery = KVXInputQuery);
  // The standard element AName, where the selected view is, with its companions as one step;
  // nothing without a container there or when AName may not be added. A companion's element not
  // found after its creation raises EInvalidArgument "Seems that special object was not created"
  // (what was created stays as the step).
  void AddStandardElement(const UnicodeString& AName);
  // Moves ASource, which must be the selected object (else EInvalidOperation
  // "TKVXDesignDesktopHelper.Drop"), before, after or into ATarget; nothing when CanDrop refuses or
  // the view would stay where it is.
  void Drop(TKVXBaseControl* ATarget, TKVXBaseControl* ASource, TZRLTreeListDropTargetInsertMode AMode);
  void ChangeParent(TKVXBaseControl* ANewParent);

  // ---- Services ----
  // The width and height of a skin's preview picture.
  static constexpr int32_t kPreviewWidth = 270;
  static constexpr int32_t kPreviewHeight = 480;
  // The player's main screen of ASkin (default layout) drawn playing at 1080 x 1920, then reduced to
  // 270 x 480 by averaging; the caller owns the picture.
  static TOwned<TZRLImage> RenderSkinPreview(TKVXSkin* ASkin);

  TKVXDesignDesktop* Desktop() const noexcept { return FDesktop; }

 private:
  // The list item a view is inside (itself included), else the root: views never move across.
  static TKVXBaseControl* Scope(TKVXBaseControl* AView);
  bool CanDropInto(TKVXBaseControl* ATarget, TKVXBaseControl* ASource) const;
  // Every child, and below: CanDelete.
  bool CanDeleteChildren(TKVXBaseControl* AView) const;

  TKVXDesignDesktop* FDesktop;
};
