#pragma once
// The image editor: a picture shown at its own size (the control takes the picture's size, so a
// scroll box around it scrolls), with a popup menu that cuts, copies, pastes, deletes, loads and
// saves it. Its settings come from shared properties (the repository's image item): the menu's
// items, whether every change is reported at once, the focus rectangle and the picture's class.
//
// Pictures from outside (a file, another program's clipboard) are decoded whole before anything
// changes: one that does not decode raises the codec's error and leaves the picture as it was.

#include <array>
#include <cstdint>

#include "Platform/Classes/Component.h"
#include "Platform/Graphics/SmartPicture.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"

class TZRLPopupMenu;
class TMenuItem;

enum TPackImagePopupItem : uint8_t { ipiCut, ipiCopy, ipiPaste, ipiDelete, ipiLoad, ipiSave };
using TPackImagePopupItems = TSet<TPackImagePopupItem>;
inline constexpr int32_t kPackImagePopupItemCount = 6;

// The menu's texts, shared by every image editor: English until the program gives its own
// (the main window's localisation replaces them).
class TPackImageEditorTexts {
 public:
  TPackImageEditorTexts() = delete;
  // "Cu&t", "&Copy", "&Paste", "&Delete", "&Load...", "Save &As..."
  static const UnicodeString& Text(TPackImagePopupItem AItem);
  static void SetText(TPackImagePopupItem AItem, std::u16string_view AText);
  static void ResetTexts();
};

// The settings an image editor takes: a change is reported at once (ImmediatePost) or when the
// editor loses the focus, the focus rectangle, the menu's items, and the class of the picture (a
// TSmartPicture descendant; nullptr: TSmartPicture itself).
class TPackImageProperties : public TComponent {
  ZRL_CLASS(TPackImageProperties, TComponent)

 public:
  using TComponent::TComponent;
  void Assign(TPersistent* ASource) override;

  bool ImmediatePost() const noexcept { return FImmediatePost; }
  void SetImmediatePost(bool AValue) noexcept { FImmediatePost = AValue; }
  bool ShowFocusRect() const noexcept { return FShowFocusRect; }
  void SetShowFocusRect(bool AValue) noexcept { FShowFocusRect = AValue; }
  TPackImagePopupItems PopupMenuItems() const noexcept { return FPopupMenuItems; }
  void SetPopupMenuItems(TPackImagePopupItems AValue) noexcept { FPopupMenuItems = AValue; }
  TClass GraphicClass() const noexcept { return FGraphicClass; }
  // Raises EInvalidArgument for a class that is no TSmartPicture.
  void SetGraphicClass(TClass AValue);

 private:
  bool FImmediatePost = false;
  bool FShowFocusRect = true;
  TPackImagePopupItems FPopupMenuItems{ipiCut, ipiCopy, ipiPaste, ipiDelete, ipiLoad, ipiSave};
  TClass FGraphicClass = nullptr;
};

class TPackImageEditor : public TZRLCustomControl {
  ZRL_CLASS(TPackImageEditor, TZRLCustomControl)

 public:
  explicit TPackImageEditor(TComponent* AOwner);
  ~TPackImageEditor() override;
  void AfterConstruction() override;

  // The editor's own settings; SetRepositoryItem copies a shared item's into them, and makes the
  // picture anew (empty) when the class changes.
  TPackImageProperties* Properties() const noexcept { return FProperties.get(); }
  void SetRepositoryItem(TPackImageProperties* AItem);

  // The picture, of the properties' class. Assign into it through SetPicture so the change counts.
  TSmartPicture* Picture() const noexcept { return FPicture.get(); }
  // A copy of AValue (nullptr empties the picture); nothing changes for an equal picture.
  void SetPicture(TSmartPicture* AValue);
  // Whether a change waits to be reported (without ImmediatePost).
  bool Modified() const noexcept { return FModified; }
  // Reports a waiting change (OnChange); nothing when none waits.
  void PostEditValue();

  // The menu's commands. Each change of the picture reports one change.
  void CutToClipboard();
  void CopyToClipboard();
  // Takes "PNG", else a bitmap; false (nothing changed) when the clipboard holds neither. A block
  // that does not decode raises the codec's error with the picture unchanged.
  bool PasteFromClipboard();
  // Empties the picture.
  void ClearPicture();
  // Through the file dialog, with the filter of the formats a picture reads; false when cancelled.
  bool LoadPicture();
  // Through the file dialog, in the picture's own format (PNG); false when cancelled or empty.
  bool SavePicture();
  // Whether the clipboard holds a picture PasteFromClipboard takes.
  static bool CanPasteFromClipboard();
  // The load and save filters.
  static UnicodeString LoadFilter();
  static UnicodeString SaveFilter();

  // The menu the control pops up; its items are made again before each popup.
  TZRLPopupMenu* PopupMenuItems() const noexcept { return FMenu; }
  // The item of a command in the menu as last prepared (nullptr when not shown).
  TMenuItem* MenuItem(TPackImagePopupItem AItem) const noexcept { return FMenuItems[AItem]; }
  // Fills the menu as a popup does: the items the properties name, enabled as they can act.
  void PrepareMenu();

  TNotifyEvent OnChange;

 protected:
  bool CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) override;
  void Paint() override;
  void DoExit() override;

 private:
  // AValue's pixels move into the picture (AValue is left empty) rather than being copied: a
  // picture at the size limit is 256 MB a copy. Nothing changes for an equal picture.
  void TakePicture(TSmartPicture* AValue);
  void ShowImage(TDecodedImage AImage);
  void CreatePicture();
  void PictureChanged(TObject* Sender);
  void MenuPopup(TObject* Sender);
  void MenuClick(TObject* Sender);

  TOwned<TPackImageProperties> FProperties;
  TOwned<TSmartPicture> FPicture;
  TZRLPopupMenu* FMenu = nullptr;  // owned as a component
  std::array<TMenuItem*, kPackImagePopupItemCount> FMenuItems{};
  bool FModified = false;
};
