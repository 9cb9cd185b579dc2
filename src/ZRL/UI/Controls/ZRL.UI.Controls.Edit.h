#pragma once
// The base of the library's one-line editors: a styled container (TZRLCustomEdit) that paints the
// edit box from the EditBox resources, hosts an inner platform edit (TZRLInnerEdit) and a row of
// small buttons at its right edge; the in-place contract (TZRLCustomInplaceEdit, CreateInplace)
// through which the tree list and the object inspector open an editor over a cell; and the
// type-to-find search (TZRLIncrementalSearch) of the tree list and the combo boxes.
//
// The container hands the keyboard to its inner edit: focus given to it goes on to the editor, Tab
// lands in the editor only, and the editor's keys, mouse and focus changes come back to the
// container (its OnKeyDown sees every key, its OnEnter and OnExit follow the editor's). The inner
// edit filters typed characters by the input mask and deletes words with Ctrl+Delete and
// Ctrl+Backspace; its context menu offers the edit's commands in the library's popup menu.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Collection.h"
#include "Platform/Controls/Edits.h"
#include "Platform/Controls/ImageList.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/TypeInfo.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

class TZRLCustomEdit;

enum TZRLEditInputMask : uint8_t { eimText, eimInteger, eimFloat, eimDateAndTime };
ZRL_DECLARE_TYPE_INFO(TZRLEditInputMask);

// ---- Date and time, the same whatever the user's locale ----------------------------------------

// The invariant settings with the date "yyyy.MM.dd" and the time "hh:mm:ss".
const TFormatSettings& zrEditDateTimeFormatSettings();
// "yyyy.MM.dd hh:mm:ss": the date, one space, the time.
UnicodeString zrEditDateTimeFormat();
// The format with every letter a '0', and ";1;_": literals kept in the text, '_' for a blank.
UnicodeString zrEditDateTimeEditMask();

// ---- Typed characters and word deletion ---------------------------------------------------------

// Whether AText may stand in an editor of AMask: "-" and "+" alone always; eimInteger a 32-bit
// integer; eimFloat a number in the user's settings, else in the invariant ones; anything for the
// other masks.
bool zrIsEditTextAcceptable(TZRLEditInputMask AMask, std::u16string_view AText);
// The 39 characters a word deletion stops at: % = : + - \ / * ; , | ( ) { } < > [ ] . @ # $ ^ & ?
// ! " “ ” « » ' space, CR, LF, TAB, NUL and _.
bool zrIsWordDelimiter(char16_t AChar) noexcept;
// What a word deletion from the caret ACaret removes, as a start and an end: ADirection +1 (Ctrl+
// Delete) the delimiters after the caret, the word after them and the one delimiter after it; -1
// (Ctrl+Backspace) the character before the caret, the delimiters before it and the word before
// them. The caret goes to the start.
std::pair<int32_t, int32_t> zrWordDeletionRange(std::u16string_view AText, int32_t ACaret, int32_t ADirection);

// ---- The edits' context menu ------------------------------------------------------------------------

// The context menu of a platform edit or memo inside the library's editors: the edit commands
// (Undo, Cut, Copy, Paste, Delete, Select All) in the library's popup menu, made into AMenu the
// first time with AOnClick on every command (an item's Tag is its TEditCommand), each enabled as
// AEnabled answers now, shown at AAt on the screen with AEdit as the menu's component.
void zrPopupEditCommands(TOwned<TZRLPopupMenu>& AMenu, TComponent* AEdit, const TNotifyEvent& AOnClick,
                         const std::function<bool(TEditCommand)>& AEnabled, const TPoint& AAt);

// ---- Styles ---------------------------------------------------------------------------------------

class TZRLStyleEdit : public TZRLStyle {
  ZRL_CLASS(TZRLStyleEdit, TZRLStyle)
  ZRL_PUBLISHED(TZRLStyleEdit)

 public:
  using TZRLStyle::TZRLStyle;

  TZRLResourceColor* ColorBorder() { return GetColor(0); }
  TZRLResourceColor* ColorBorderFocused() { return GetColor(1); }
  TZRLResourceColor* ColorContent() { return GetColor(2); }
  TZRLResourceColor* ColorContentDisabled() { return GetColor(3); }
  TZRLResourceColor* ColorText() { return GetColor(4); }
  TZRLResourceColor* ColorTextDisabled() { return GetColor(5); }

  TColor GetBorderColor(bool AFocused);
  TColor GetContentColor(bool AEnabled);
  TColor GetTextColor(bool AEnabled);
  // A 1-pixel frame in the border colour (the focused one while focused). On Windows 11 the frame
  // stays ColorBorder and a focused edit gets a bar MulDiv(2, TargetDPI, 96) high along R's bottom
  // in ColorBorderFocused, which is then taken out of the DC's clip region.
  virtual void DrawBorders(TCanvas* ACanvas, const TRect& R, bool AFocused);

 protected:
  void InitializeResources() override;
};

// The button style of the edit's buttons: the button style's resources under EditBox IDs.
class TZRLStyleEditButton : public TZRLStyleButton {
  ZRL_CLASS(TZRLStyleEditButton, TZRLStyleButton)

 public:
  using TZRLStyleButton::TZRLStyleButton;

 protected:
  void InitializeResources() override;
  void InitializeTextures() override;
};

// ---- Buttons --------------------------------------------------------------------------------------

// What the buttons ask of the edit that holds them.
class IZRLButtonEdit : public virtual IZRLButtonOwner {
  ZRL_INTERFACE_ID(IZRLButtonEdit, "{7C0B9A35-58D2-4E61-9A0F-2F1C6B7E4D83}")
 public:
  virtual bool GetEnabled() = 0;
};

// An edit button's face: hovering it hides the hint shown, so that the button's own comes.
class TZRLEditButtonViewInfo : public TZRLButtonViewInfo {
  ZRL_CLASS(TZRLEditButtonViewInfo, TZRLButtonViewInfo)

 public:
  using TZRLButtonViewInfo::TZRLButtonViewInfo;

 protected:
  void StateChanged() override;
};

class TZRLEditButton : public TZRLCollectionItem {
  ZRL_CLASS(TZRLEditButton, TZRLCollectionItem)
  ZRL_PUBLISHED(TZRLEditButton)

 public:
  static constexpr int32_t kDefaultWidth = 18;

  // The collection is the edit's TZRLEditButtons: its edit owns the face.
  explicit TZRLEditButton(TCollection* ACollection);
  ~TZRLEditButton() override;
  // The face's fades end first: a running fade holds its view info.
  void BeforeDestruction() override;
  // Caption, Hint, ImageIndex, Visible and Width of another edit button (not Enabled, not OnClick).
  void Assign(TPersistent* ASource) override;

  // Shown only while ImageIndex is negative.
  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  const UnicodeString& Hint() const noexcept { return FHint; }
  void SetHint(const UnicodeString& AValue) { FHint = AValue; }
  int32_t ImageIndex() const noexcept { return FViewInfo->ImageIndex(); }
  void SetImageIndex(int32_t AValue);
  int32_t GetIndex() const { return Index(); }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  // Pixels at 96 DPI.
  int32_t Width() const noexcept { return FWidth; }
  void SetWidth(int32_t AValue);
  TZRLButtonViewInfo* ViewInfo() const noexcept { return FViewInfo.get(); }

  TNotifyEvent OnClick;

 private:
  void ViewInfoClick(TObject* Sender);

  UnicodeString FCaption;
  bool FEnabled = true;
  UnicodeString FHint;
  TOwned<TZRLButtonViewInfo> FViewInfo;
  bool FVisible = true;
  int32_t FWidth = kDefaultWidth;
};

class TZRLEditButtons : public TCollection {
  ZRL_CLASS(TZRLEditButtons, TCollection)

 public:
  // AButtonEdit: the edit that holds the buttons, which is also the collection's owner.
  TZRLEditButtons(TPersistent* AOwner, IZRLButtonEdit* AButtonEdit);

  // A button with the caption, added inside one update.
  TZRLEditButton* Add(const UnicodeString& ACaption);
  TZRLEditButton* GetItem(int32_t AIndex) const { return static_cast<TZRLEditButton*>(Items(AIndex)); }
  // The last button whose bounds hold P (the edit's coordinates).
  bool Find(const TPoint& P, TZRLEditButton*& AButton) const;
  IZRLButtonEdit* ButtonEdit() const noexcept { return FButtonEdit; }

 protected:
  // Any change lays the edit out again.
  void Update(TCollectionItem* AItem) override;

 private:
  IZRLButtonEdit* FButtonEdit;
};

// ---- The edit -------------------------------------------------------------------------------------

class TZRLCustomEdit : public TZRLCustomControl, public virtual IZRLButtonEdit {
  ZRL_CLASS(TZRLCustomEdit, TZRLCustomControl)
  ZRL_PUBLISHED(TZRLCustomEdit)

 public:
  static constexpr int32_t kDefaultWidth = 121;
  static constexpr int32_t kDefaultHeight = 21;

  explicit TZRLCustomEdit(TComponent* AOwner);
  ~TZRLCustomEdit() override;
  // The styles and the buttons, before the base sizes the control.
  void AfterConstruction() override;
  // The editor goes first, then the buttons' fades end.
  void BeforeDestruction() override;

  // IZRLButtonOwner, IZRLButtonEdit
  TFont* GetFont() override { return Font(); }
  TCustomImageList* GetImages() override { return FButtonsImages.get(); }
  TZRLStyleButton* GetStyle() override { return GetStyleButton(); }
  void FullRefresh() override { TZRLCustomControl::FullRefresh(); }
  bool GetEnabled() override { return Enabled(); }

  // The height follows the font: its text height, 4 pixels scaled, and 4 more with Borders.
  bool AutoHeight() const noexcept { return FAutoHeight; }
  void SetAutoHeight(bool AValue);
  bool Borders() const noexcept { return FBorders; }
  void SetBorders(bool AValue);
  TZRLEditButtons* Buttons() const noexcept { return FButtons.get(); }
  void SetButtons(TZRLEditButtons* AValue) { FButtons->Assign(AValue); }
  // Watched: a change lays the buttons out again; nil once the list goes.
  TCustomImageList* ButtonsImages() const noexcept { return FButtonsImages.get(); }
  void SetButtonsImages(TCustomImageList* AValue);
  TZRLStyleEdit* Style() const noexcept { return FStyle.get(); }
  void SetStyle(TZRLStyleEdit* AValue) { FStyle->Assign(AValue); }
  TZRLStyleButton* StyleButton() const noexcept { return FStyleButton.get(); }
  void SetStyleButton(TZRLStyleButton* AValue) { FStyleButton->Assign(AValue); }
  // The inner editor, nil while there is none.
  TWinControl* Editor() const noexcept { return FEditor.get(); }

  // The control itself or its inner editor has the focus.
  bool Focused() const override;
  // With AutoHeight (and not loading) the height is CalculateAutoHeight's.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Without the control itself while its editor is listed: Tab lands in the editor only.
  void GetTabOrderList(std::vector<TWinControl*>& AList) const override;
  // The pointing hand over an enabled button.
  TControlCursor GetCursor(const TPoint& P) override;
  void MouseLeave() override;
  // Then every button's caption from key "b[index]" of the section, when the language file has it.
  void Localize(const UnicodeString& ASection) override;
  void WndProc(TMessage& AMessage) override;

  TNotifyEvent OnChange;

 protected:
  friend class TZRLInnerEdit;

  virtual TOwned<TZRLStyleButton> CreateStyleButton();
  // The canvas's font is the control's in the text colour, its brush the content colour.
  virtual void AssignTextParams(TCanvas* ACanvas);
  // DoChange unless loading, then a repaint.
  virtual void Changed();
  virtual void DoChange();
  virtual void FocusEditor();
  virtual bool CanCreateEditor() { return true; }
  // None in the base.
  virtual TOwned<TWinControl> CreateEditor() { return {}; }
  virtual void DestroyEditor();
  // The editor becomes a child, anchored to every side; its enter and exit are the control's.
  virtual void InitializeEditor();
  // The editor's colour is the content colour, its font the control's in the text colour.
  virtual void UpdateEditorParams();
  // The client rectangle less 2 pixels on each side.
  virtual void GetEditorBounds(TRect& R);
  virtual int32_t GetTextHeight();
  // Borders, buttons, content, then the editor.
  virtual void Calculate(TRect R);
  virtual void CalculateAutoHeight(int32_t& AHeight);
  virtual void CalculateButtons(TRect& R);
  virtual void CalculateContent(const TRect& /*R*/) {}
  virtual void DrawContent(TCanvas* /*ACanvas*/) {}
  virtual void DrawEditorBackground(TCanvas* ACanvas, const TRect& R);
  virtual TZRLStyleButton* GetStyleButton() { return FStyleButton.get(); }
  // What the editor's enter or exit does: FocusChanged, then OnEnter or OnExit.
  virtual void EditorFocusChanged(bool AEntered);

  void BoundsChanged() override;
  // The two styles follow the collection whether or not a descendant publishes them.
  void ResourceCollectionChanged() override;
  void DoFullRefresh() override;
  // Not while the focus is inside the control already.
  void DoFocusOnClick() override;
  void DoGetHint(const TPoint& P, UnicodeString& AHint) override;
  void FocusChanged() override;
  void SetDefaultSize() override;
  void SetTargetDPI(int32_t AValue) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  void CreateHandle() override;
  void Paint() override;
  // Nothing while there is an editor: its enter and exit stand for the control's.
  void DoEnter() override;
  void DoExit() override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;

  // Calls AProc with each button's face while the control stays; false when it went.
  bool EachButtonViewInfo(const std::function<void(TZRLButtonViewInfo*)>& AProc);

 private:
  void ButtonsImagesChange(TObject* Sender);
  void EditorEnter(TObject* Sender);
  void EditorExit(TObject* Sender);

  TOwned<TZRLEditButtons> FButtons;
  TZRLWeak<TCustomImageList> FButtonsImages;
  TOwned<TChangeLink> FButtonsImagesLink;
  TOwned<TZRLStyleEdit> FStyle;
  TOwned<TZRLStyleButton> FStyleButton;
  bool FAutoHeight = true;
  bool FBorders = true;
  TOwned<TWinControl> FEditor;
};

// The platform edit inside the library's editors.
class TZRLInnerEdit : public TCustomMaskEdit, public virtual IZRLInnerControl {
  ZRL_CLASS(TZRLInnerEdit, TCustomMaskEdit)

 public:
  // No border, AutoSelect on.
  explicit TZRLInnerEdit(TComponent* AOwner);
  ~TZRLInnerEdit() override;

  // The edit it sits in.
  TWinControl* GetOwnerControl() override;
  TZRLEditInputMask InputMask() const noexcept { return FInputMask; }
  // eimDateAndTime takes the date and time edit mask and its format as the hint; the others none.
  void SetInputMask(TZRLEditInputMask AValue);
  // With AutoSize the height is always the font's text height.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // The context menu while it shows (nil before the first).
  TZRLPopupMenu* ContextMenu() const noexcept { return FContextMenu.get(); }

 protected:
  // The disabled text colour of the owning edit's style.
  TColor GrayTextColor() override;
  // Then the owning edit's; Ctrl+A selects all of a read-only edit, Ctrl+Delete deletes a word.
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;
  // The mask's filter, Ctrl+Backspace's word deletion, then the owning edit's KeyPress.
  void KeyPress(char16_t& AKey) override;
  void KeyUp(uint16_t& AKey, TShiftState AShift) override;
  void MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState AShift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) override;
  void Dispatch(TMessage& AMessage) override;
  // The edit's own context menu, for what the owning edit leaves.
  void DefaultHandler(TMessage& AMessage) override;

 private:
  TZRLCustomEdit* OwnerEdit() const;
  void DeleteWord(int32_t ADirection);
  void ShowContextMenu(LPARAM APoint);
  void ContextMenuClick(TObject* Sender);

  TZRLEditInputMask FInputMask = eimText;
  TOwned<TZRLPopupMenu> FContextMenu;
};

// ---- In place -------------------------------------------------------------------------------------

class TZRLCustomInplaceEdit : public TZRLCustomEdit, public virtual IZRLInplaceControl {
  ZRL_CLASS(TZRLCustomInplaceEdit, TZRLCustomEdit)

 public:
  using TZRLCustomEdit::TZRLCustomEdit;

  // An editor of AClass (a TZRLCustomInplaceEdit) without an owner over the host's cell: no
  // borders, no AutoHeight, the host's OnKeyDown as its OnKeyDown and OnApply as its OnExit, the
  // host as its parent, the cell's bounds with the left edge at TextBounds.Left - 2 (its text starts
  // where the cell's did). The host frees it later from the message queue (FreeLater), never inside
  // the editor's own event.
  static TOwned<TZRLCustomInplaceEdit> CreateInplace(TClass AClass, const TZRLInplaceInfo& AParams);
  template <class T>
  static TOwned<T> CreateInplace(const TZRLInplaceInfo& AParams) {
    return TOwned<T>(static_cast<T*>(CreateInplace(T::StaticClass(), AParams).release()));
  }

  bool Inplace() const noexcept { return FInplace; }
  // The host while it lives; nil for a standalone editor and once the host went.
  TWinControl* InplaceHost() const noexcept { return FInplaceHost.get(); }

  // IZRLInplaceControl
  void InplaceGetValue(UnicodeString& AValue) override = 0;
  bool Focused() const override { return TZRLCustomEdit::Focused(); }
  void InplaceSetFocus() override { SetFocus(); }
  void InplaceSetValue(std::u16string_view AValue) override = 0;

 protected:
  // What CreateInplace sets up; a descendant calls the inherited one first.
  virtual void InitializeInplace(const TZRLInplaceInfo& AParams);
  // In place, all the special keys (arrows, Tab, Enter, Escape) stay in the editor.
  void WndProc(TMessage& AMessage) override;
  // A host that went hears nothing.
  void EditorFocusChanged(bool AEntered) override;
  void KeyDown(uint16_t& AKey, TShiftState AShift) override;

 private:
  bool HostGone() const noexcept { return FInplace && !FInplaceHost; }

  bool FInplace = false;
  TZRLWeak<TWinControl> FInplaceHost;
};

// ---- Incremental search ---------------------------------------------------------------------------

enum TZRLIncrementalSearchMode : uint8_t { ismSearch, ismFilter };
ZRL_DECLARE_TYPE_INFO(TZRLIncrementalSearchMode);

// AFound comes in False; a handler that finds the text sets it True.
using TLookupEvent = TMethod<void(TObject* Sender, bool& AFound)>;
// Whether a key may start a search; AResult comes in True.
using TZRLIncrementalSearchCanStartEvent = TMethod<void(uint16_t AKey, TShiftState AShift, bool& AResult)>;

class TZRLIncrementalSearch : public TObject {
  ZRL_CLASS(TZRLIncrementalSearch, TObject)

 public:
  bool Active() const noexcept { return FTextLength > 0; }
  // False with Shift, Alt or Ctrl held, and for Enter, the Shift, Ctrl and Alt keys, Insert,
  // Delete, the left Windows key and F1 to F20. Otherwise True, but a search not yet active does not
  // start with a space, and ACanStartEvent (when assigned) decides whether another key starts it.
  bool CanProcessKey(uint16_t AKey, TShiftState AShift,
                     const TZRLIncrementalSearchCanStartEvent& ACanStartEvent = {}) const;
  // A character that is no control character (and no space while inactive) is appended.
  bool ProcessKey(char16_t AKey);
  // Backspace takes the last character off, Escape cancels (both True); a space is True while
  // active without Alt and Ctrl (it comes again as a character); any other key False.
  bool ProcessKey(uint16_t AKey, TShiftState AShift);
  void Cancel() { SetText(UnicodeString()); }
  // Where the search text stands in AText (case-insensitive), 0-based start and exclusive finish:
  // ismSearch only at its start, ismFilter the first occurrence. False while inactive or without a
  // match.
  bool GetHighlightBounds(std::u16string_view AText, int32_t& AHighlightStart, int32_t& AHighlightFinish) const;
  // True while inactive, or with a match.
  bool Contains(std::u16string_view AText) const;

  TZRLIncrementalSearchMode Mode() const noexcept { return FMode; }
  void SetMode(TZRLIncrementalSearchMode AValue);
  const UnicodeString& Text() const noexcept { return FText; }

  // Asked for every new text that is not empty: a text that finds nothing is refused.
  TLookupEvent OnLookup;
  TNotifyEvent OnChange;

 private:
  void SetText(const UnicodeString& AValue);
  void DoChange();

  bool FLocked = false;
  TZRLIncrementalSearchMode FMode = ismSearch;
  UnicodeString FText;
  int32_t FTextLength = 0;
};
