/*
 * Implements an edit box as a host control that paints its own background, borders and buttons,
 * and can hold a separate inner editor window for the typing. The inner editor comes into being
 * with the host's window; from then on focus arriving at the host moves into it, while its keys,
 * mouse events and focus changes are reported back to the host. A change to a button or font leads
 * to a full refresh, which first updates the editor's font and colours and then lays out buttons,
 * content and editor through Calculate. An in-place variant takes its position and handlers from
 * another control and stops reporting once that control is gone. Incremental search stands apart:
 * it keeps the typed text, lets a lookup event accept or refuse each change, and finds the
 * matching part of a string.
 */
#include "ZRL/UI/Controls/ZRL.UI.Controls.Edit.h"

#include <algorithm>
#include <cctype>

#include "Platform/Controls/Forms.h"
#include "Platform/Controls/Menus.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Input.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.Menus.h"

ZRL_IMPLEMENT_ENUM(TZRLEditInputMask, u"eimText", u"eimInteger", u"eimFloat", u"eimDateAndTime")
ZRL_IMPLEMENT_ENUM(TZRLIncrementalSearchMode, u"ismSearch", u"ismFilter")

ZRL_IMPLEMENT_CLASS(TZRLStyleEdit)
ZRL_IMPLEMENT_CLASS(TZRLStyleEditButton)
ZRL_IMPLEMENT_CLASS(TZRLEditButtonViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLEditButton)
ZRL_IMPLEMENT_CLASS(TZRLEditButtons)
ZRL_IMPLEMENT_CLASS(TZRLCustomEdit, IZRLButtonEdit, IZRLButtonOwner)
ZRL_IMPLEMENT_CLASS(TZRLInnerEdit, IZRLInnerControl)
ZRL_IMPLEMENT_CLASS(TZRLCustomInplaceEdit, IZRLInplaceControl)
ZRL_IMPLEMENT_CLASS(TZRLIncrementalSearch)

namespace {

// 0x7F counts too: it is the character Windows sends for Ctrl+Backspace, which
// TZRLInnerEdit::KeyPress turns into a word deletion.
bool IsControlCharacter(char16_t AChar) noexcept { return AChar < 0x20 || AChar == 0x7F; }

// A rectangle narrower than twice ADelta comes out reversed: Left 0 and Right 3 shrunk by 2 give
// Left 2 and Right 1.
TRect Shrunk(const TRect& R, int32_t ADelta) {
  return TRect(R.Left + ADelta, R.Top + ADelta, R.Right - ADelta, R.Bottom - ADelta);
}

// The context menu's rows: a command each, 0xFF a separator. The captions are the language file's
// (its key in the section kContextSection), English without it.
struct TContextRow {
  // Null for a separator, so it is read only after Command has been checked.
  const char16_t* Name;
  const char16_t* Caption;
  // A TEditCommand value, or kSeparator. It travels as the menu item's tag and is cast back when
  // the item is clicked.
  uint8_t Command;
  // A virtual key code; for letters that is the code of the capital letter, hence 'Z' and not 'z'.
  uint16_t Key;
  bool Ctrl;
};
// Must differ from every TEditCommand value, since both share the Command field and the item's
// tag.
constexpr uint8_t kSeparator = 0xFF;
constexpr std::u16string_view kContextSection = u"EditMenu";
// The order here is the order in the menu, and zrPopupEditCommands later pairs item and row by
// index alone.
constexpr TContextRow kContextRows[] = {
    {u"Undo", u"&Undo", ecUndo, 'Z', true},
    {nullptr, nullptr, kSeparator, 0, false},
    {u"Cut", u"Cu&t", ecCut, 'X', true},
    {u"Copy", u"&Copy", ecCopy, 'C', true},
    {u"Paste", u"&Paste", ecPaste, 'V', true},
    {u"Delete", u"&Delete", ecDelete, VK_DELETE, false},
    {nullptr, nullptr, kSeparator, 0, false},
    {u"SelectAll", u"Select &All", ecSelectAll, 'A', true},
};

}  // namespace

// ==== Date and time ====

const TFormatSettings& zrEditDateTimeFormatSettings() {
  // Built at the first call and kept for the life of the program, so the returned reference stays
  // valid. Starting from the invariant settings keeps the user's regional settings out: the edit
  // mask is derived from these formats and has to have the same shape everywhere.
  static const TFormatSettings settings = [] {
    TFormatSettings result = TFormatSettings::Invariant();
    result.ShortDateFormat = u"yyyy.MM.dd";
    result.LongTimeFormat = u"hh:mm:ss";
    result.DateSeparator = u'.';
    result.TimeSeparator = u':';
    return result;
  }();
  return settings;
}

UnicodeString zrEditDateTimeFormat() {
  const TFormatSettings& settings = zrEditDateTimeFormatSettings();
  return settings.ShortDateFormat + u" " + settings.LongTimeFormat;
}

// Turns each letter of the format into 0, a required digit in a mask, and leaves the separators:
// "yyyy.MM.dd hh:mm:ss" becomes "0000.00.00 00:00:00;1;_". The 1 keeps the separators in the
// edit's text and the underscore marks places still empty. A changed format changes the mask with
// it, as long as its letters stand for one digit each.
UnicodeString zrEditDateTimeEditMask() {
  UnicodeString mask = zrEditDateTimeFormat();
  for (char16_t& c : mask)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) c = u'0';
  return mask + u";1;_";
}

// ==== Typed characters and word deletion ====

bool zrIsEditTextAcceptable(TZRLEditInputMask AMask, std::u16string_view AText) {
  // A lone sign is no number yet, but refusing it would make it impossible to type "-5" from the
  // left. It passes under every mask.
  if (AText == u"-" || AText == u"+") return true;
  switch (AMask) {
    // Only whether the text parses matters, the value is dropped. As it is read into 32 bits, one
    // digit too many is refused as well: 2147483647 passes, 2147483648 does not.
    case eimInteger: {
      int32_t value = 0;
      return TryStrToInt(AText, value);
    }
    // Either reading is enough: the user's own format settings first, then the default ones of
    // TryStrToFloat.
    case eimFloat: {
      double value = 0;
      return TryStrToFloat(AText, value, UserFormatSettings()) || TryStrToFloat(AText, value);
    }
    default: return true;
  }
}

bool zrIsWordDelimiter(char16_t AChar) noexcept {
  // The length is written out because the list contains a NUL: taken as a plain literal the view
  // would end there and lose both the NUL and the underscore after it. Adding or removing a
  // character means adjusting the 39.
  static constexpr std::u16string_view delimiters(u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"\u201C\u201D\u00AB\u00BB' \r\n\t\0_", 39);
  return delimiters.find(AChar) != std::u16string_view::npos;
}

// Finds what a word deletion removes: from the caret it steps in ADirection (+1 or -1) over
// delimiters first and then over one word. The result is a start and an end counted from 0, the
// end not included; the two are equal when there is nothing on that side.
std::pair<int32_t, int32_t> zrWordDeletionRange(std::u16string_view AText, int32_t ACaret, int32_t ADirection) {
  const auto length = static_cast<int32_t>(AText.size());
  // SelStart or any other caret is forced into the text first, so the indexing below cannot leave
  // it.
  const int32_t caret = std::clamp(ACaret, 0, length);
  // C counts characters from 1, as the caret stands after character C - 1... before character C.
  const auto inside = [&](int32_t C) { return C >= 1 && C <= length; };
  // In "foo bar" with the caret at 7, going left starts at c = 6 and stops at the space, c = 4,
  // giving 4 to 7, which is "bar". From caret 3 going right, c = 4 is the space, skipped, and the
  // word runs until c = 8, giving 3 to 7 after clamping, which is " bar".
  int32_t c = caret + ADirection;
  while (inside(c) && zrIsWordDelimiter(AText[static_cast<size_t>(c - 1)])) c += ADirection;
  while (inside(c) && !zrIsWordDelimiter(AText[static_cast<size_t>(c - 1)])) c += ADirection;
  // The loops may end one step outside the text: c is -1 for a caret at 0 going left, and length +
  // 1 after a last word going right.
  return {std::clamp(std::min(caret, c), 0, length), std::clamp(std::max(caret, c), 0, length)};
}

// ==== The edits' context menu ====

void zrPopupEditCommands(TOwned<TZRLPopupMenu>& AMenu, TComponent* AEdit, const TNotifyEvent& AOnClick,
                         const std::function<bool(TEditCommand)>& AEnabled, const TPoint& AAt) {
  // The menu is built at the first popup and then kept in the caller's AMenu. AOnClick is bound
  // only then, so a different handler passed later has no effect, and the one bound must live as
  // long as the menu.
  if (!AMenu) {
    AMenu = MakeOwned<TZRLPopupMenu>(nullptr);
    for (const TContextRow& row : kContextRows) {
      if (row.Command == kSeparator) {
        // Separators take a place among the items too, which keeps item i and row i together in
        // the loop further down.
        zrMenuAddSeparator(AMenu->Items())->SetTag(kSeparator);
        continue;
      }
      zrMenuAddItem(AMenu->Items(), row.Caption, ShortCut(row.Key, row.Ctrl ? TShiftState{ssCtrl} : TShiftState{}),
                    AOnClick, row.Command);
    }
  }
  // The captions are read at each popup: the language may have changed since the last.
  for (int32_t i = 0; i < AMenu->Items()->Count(); ++i) {
    const TContextRow& row = kContextRows[i];
    if (row.Command == kSeparator) continue;
    TMenuItem* item = AMenu->Items()->Items(i);
    item->SetCaption(zrLocalizedString(kContextSection, row.Name, row.Caption));
    // Asked afresh at every popup, since what can be cut, pasted or undone changes between two of
    // them.
    item->SetEnabled(AEnabled(static_cast<TEditCommand>(row.Command)));
  }
  AMenu->SetPopupComponent(AEdit);
  AMenu->Popup(AAt.X, AAt.Y);
}

// ==== TZRLStyleEdit ====

void TZRLStyleEdit::PublishProperties(TClassPublisher<TZRLStyleEdit>& P) {
  using S = TZRLStyleEdit;
  // The number is the index handed to the shared GetColor and SetColor, so each name has to keep
  // its number.
  P.Indexed(u"ColorBorder", 0, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorBorderFocused", 1, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContent", 2, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorContentDisabled", 3, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorText", 4, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorTextDisabled", 5, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TZRLStyleEdit::InitializeResources() {
  ColorBorder()->InitailizeDefaults(u"EditBox.Colors.Border", false);
  ColorBorderFocused()->InitailizeDefaults(u"EditBox.Colors.BorderFocused", false);
  ColorContent()->InitailizeDefaults(u"EditBox.Colors.Content", false);
  ColorContentDisabled()->InitailizeDefaults(u"EditBox.Colors.ContentDisabled", false);
  ColorText()->InitailizeDefaults(u"EditBox.Colors.Text", false);
  ColorTextDisabled()->InitailizeDefaults(u"EditBox.Colors.TextDisabled", false);
}

TColor TZRLStyleEdit::GetBorderColor(bool AFocused) { return (AFocused ? ColorBorderFocused() : ColorBorder())->AsColor(); }

TColor TZRLStyleEdit::GetContentColor(bool AEnabled) {
  return (AEnabled ? ColorContent() : ColorContentDisabled())->AsColor();
}

TColor TZRLStyleEdit::GetTextColor(bool AEnabled) { return (AEnabled ? ColorText() : ColorTextDisabled())->AsColor(); }

// Before Windows 11 focus recolours the whole frame. From Windows 11 on the frame keeps its normal
// colour and focus adds a bar along the bottom edge.
void TZRLStyleEdit::DrawBorders(TCanvas* ACanvas, const TRect& R, bool AFocused) {
  HDC dc = ACanvas->Handle();
  if (!IsWin11OrLater()) {
    zrDrawFrame(dc, R, GetBorderColor(AFocused));
    return;
  }
  zrDrawFrame(dc, R, ColorBorder()->AsColor());
  if (!AFocused) return;
  // Two pixels at 96 DPI, scaled to the target: at 144 DPI MulDiv gives 3.
  const TRect bar(R.Left, R.Bottom - MulDiv(2, TargetDPI(), 96), R.Right, R.Bottom);
  zrFillRect(dc, bar, ColorBorderFocused()->AsColor());
  // Takes the bar out of the clip region, which stays so after the return. Paint draws content and
  // buttons after the borders, and without this they could cover the bar.
  ExcludeClipRect(dc, bar.Left, bar.Top, bar.Right, bar.Bottom);
}

// ==== TZRLStyleEditButton ====

void TZRLStyleEditButton::InitializeResources() {
  ColorText()->InitailizeDefaults(u"EditBox.Colors.ButtonText", false);
  ColorTextHover()->InitailizeDefaults(u"EditBox.Colors.ButtonTextHover", false);
  ColorTextPressed()->InitailizeDefaults(u"EditBox.Colors.ButtonTextPressed", false);
  ColorTextDisabled()->InitailizeDefaults(u"EditBox.Colors.ButtonTextDisabled", false);
  InitializeTextures();
}

void TZRLStyleEditButton::InitializeTextures() { Texture()->InitailizeDefaults(u"EditBox.Textures.Button"); }

// ==== TZRLEditButtonViewInfo ====

void TZRLEditButtonViewInfo::StateChanged() {
  TZRLButtonViewInfo::StateChanged();
  // The buttons are drawn areas of one window, so moving onto a button does not leave the window;
  // a hint shown for the place just left would otherwise stay up over it.
  if (State() == absHover)
    if (TApplication* application = Application()) application->CancelHint();
}

// ==== TZRLEditButton ====

void TZRLEditButton::PublishProperties(TClassPublisher<TZRLEditButton>& P) {
  using B = TZRLEditButton;
  P.Property(u"Caption", &B::Caption, &B::SetCaption);
  // A value equal to its default is not written when the component is saved, so each default must
  // equal the value the field starts with.
  P.Property(u"Enabled", &B::Enabled, &B::SetEnabled).Default(true);
  P.Property(u"Hint", &B::Hint, &B::SetHint);
  P.Property(u"ImageIndex", &B::ImageIndex, &B::SetImageIndex).Default(-1);
  // Follows from the place in the collection, so there is nothing to save.
  P.Property(u"Index", &B::Index, &B::SetIndex).Stored(false);
  P.Property(u"Visible", &B::Visible, &B::SetVisible).Default(true);
  P.Property(u"Width", &B::Width, &B::SetWidth).Default(kDefaultWidth);
  P.Event<TNotifyEvent>(u"OnClick");
}

TZRLEditButton::TZRLEditButton(TCollection* ACollection) : TZRLCollectionItem(ACollection) {
  auto* buttons = Cast<TZRLEditButtons>(ACollection);
  // The view info needs the edit behind the collection, which only TZRLEditButtons can name; in
  // any other collection the button is refused at once.
  if (!buttons) throw EArgumentNilException(u"An edit button belongs to the buttons of an edit");
  FViewInfo = MakeOwned<TZRLEditButtonViewInfo>(buttons->ButtonEdit());
  FViewInfo->OnClick = MethodOf<&TZRLEditButton::ViewInfoClick>(this);
}

TZRLEditButton::~TZRLEditButton() = default;

void TZRLEditButton::BeforeDestruction() {
  TReleaseErrors errors;
  // Animations end while the view info still exists and before the base class takes the item
  // apart.
  errors.Run([this] { FViewInfo->EndAnimations(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Copies through the setters, so the view info follows and the collection is told. Enabled and
// OnClick keep the target's own values. A source of another class is left to the base class.
void TZRLEditButton::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLEditButton>(ASource);
  if (!source) {
    TZRLCollectionItem::Assign(ASource);
    return;
  }
  SetCaption(source->Caption());
  SetHint(source->Hint());
  SetImageIndex(source->ImageIndex());
  SetVisible(source->Visible());
  SetWidth(source->Width());
}

void TZRLEditButton::SetCaption(const UnicodeString& AValue) {
  if (FCaption == AValue) return;
  FCaption = AValue;
  // The face shows either an image or a caption. FCaption keeps the text even while an image hides
  // it, so that SetImageIndex can bring it back when the index drops below 0.
  FViewInfo->SetCaption(ImageIndex() < 0 ? FCaption : UnicodeString());
  Changed(false);
}

void TZRLEditButton::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Changed(false);
}

void TZRLEditButton::SetImageIndex(int32_t AValue) {
  if (ImageIndex() == AValue) return;
  FViewInfo->SetImageIndex(AValue);
  FViewInfo->SetCaption(AValue < 0 ? FCaption : UnicodeString());
  Changed(false);
}

void TZRLEditButton::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  // True reports a change to the whole collection, as showing, hiding or resizing one button moves
  // its neighbours; a caption or an image concerns this button alone.
  Changed(true);
}

void TZRLEditButton::SetWidth(int32_t AValue) {
  if (FWidth == AValue) return;
  FWidth = AValue;
  Changed(true);
}

void TZRLEditButton::ViewInfoClick(TObject*) {
  // The event names the button as sender, not its face. The handler may free the button, so
  // nothing is touched after the call.
  if (OnClick.Assigned()) OnClick(this);
}

// ==== TZRLEditButtons ====

TZRLEditButtons::TZRLEditButtons(TPersistent* AOwner, IZRLButtonEdit* AButtonEdit)
    : TCollection(AOwner, CollectionItemClass<TZRLEditButton>()), FButtonEdit(AButtonEdit) {}

// The update block joins adding and captioning into one notification, hence one refresh of the
// edit. The scope exit closes the block even if the caption setter throws, since an open one would
// hold back later refreshes.
TZRLEditButton* TZRLEditButtons::Add(const UnicodeString& ACaption) {
  BeginUpdate();
  TScopeExit ended([this] { EndUpdate(); });
  auto* button = static_cast<TZRLEditButton*>(TCollection::Add());
  button->SetCaption(ACaption);
  return button;
}

// Searches visible buttons from the last to the first. Disabled ones are found too, so their hint
// still works; GetCursor therefore checks for enabled itself. AButton is null when the result is
// false.
bool TZRLEditButtons::Find(const TPoint& P, TZRLEditButton*& AButton) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TZRLEditButton* button = GetItem(i);
    if (button->Visible() && button->ViewInfo()->Bounds().Contains(P)) {
      AButton = button;
      return true;
    }
  }
  AButton = nullptr;
  return false;
}

// Which item changed is of no interest: a single button can shift the others and the content, so
// the whole edit is laid out again.
void TZRLEditButtons::Update(TCollectionItem*) { FButtonEdit->FullRefresh(); }

// ==== TZRLCustomEdit ====

void TZRLCustomEdit::PublishProperties(TClassPublisher<TZRLCustomEdit>& P) {
  using C = TZRLCustomEdit;
  P.Property(u"FocusOnClick", &C::FocusOnClick, &C::SetFocusOnClick).Default(false);
  P.Event<TNotifyEvent>(u"OnChange");
}

TZRLCustomEdit::TZRLCustomEdit(TComponent* AOwner) : TZRLCustomControl(AOwner) {
  SetTabStop(true);
  FButtons = MakeOwned<TZRLEditButtons>(this, this);
  FButtonsImagesLink = MakeOwned<TChangeLink>();
  FButtonsImagesLink->OnChange = MethodOf<&TZRLCustomEdit::ButtonsImagesChange>(this);
}

TZRLCustomEdit::~TZRLCustomEdit() = default;

void TZRLCustomEdit::AfterConstruction() {
  // Here, not in the constructor: only a whole object reaches a descendant's factory.
  FStyle = MakeOwned<TZRLStyleEdit>(this);
  FStyleButton = CreateStyleButton();
  TZRLCustomControl::AfterConstruction();
}

void TZRLCustomEdit::BeforeDestruction() {
  // Going from here on: the inner edit leaving realigns the control, which must measure nothing.
  Destroying();
  TReleaseErrors errors;
  errors.Run([this] { DestroyEditor(); });
  errors.Run([this] { SetButtonsImages(nullptr); });
  // After the editor and the images: a realign or refresh set off by those steps can still reach
  // Calculate, which walks the buttons.
  errors.Run([this] { FButtons.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLStyleButton> TZRLCustomEdit::CreateStyleButton() { return MakeOwned<TZRLStyleEditButton>(this); }

void TZRLCustomEdit::SetAutoHeight(bool AValue) {
  if (FAutoHeight == AValue) return;
  FAutoHeight = AValue;
  // The same bounds go in again so that SetBounds recomputes the height. Switching the option off
  // leaves the last height in place.
  SetBounds(Left(), Top(), Width(), Height());
}

void TZRLCustomEdit::SetBorders(bool AValue) {
  if (FBorders == AValue) return;
  FBorders = AValue;
  // With automatic height the borders count for 4 pixels, so the height is settled before the
  // content is laid out anew.
  SetBounds(Left(), Top(), Width(), Height());
  Realign();
  FullRefresh();
}

void TZRLCustomEdit::SetButtonsImages(TCustomImageList* AValue) {
  zrSetImageList(AValue, FButtonsImages, FButtonsImagesLink.get(), this);
}

void TZRLCustomEdit::ButtonsImagesChange(TObject*) { FullRefresh(); }

// While typing, the window focus lies in the inner editor, not in this control; both count as the
// edit having it, or the focused border would vanish as soon as FocusEditor has done its work.
bool TZRLCustomEdit::Focused() const { return TZRLCustomControl::Focused() || (FEditor && FEditor->Focused()); }

void TZRLCustomEdit::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Not while going: a control being freed measures nothing (the fonts may be gone at exit).
  if (FAutoHeight && !IsLoading() && !IsDestroying()) CalculateAutoHeight(AHeight);
  TZRLCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZRLCustomEdit::CalculateAutoHeight(int32_t& AHeight) {
  // The 4 for the borders is not scaled, because Calculate takes two insets of one raw pixel off
  // each side. A text 20 high at 150% gives 20 + 6 + 4 = 30 with borders and 26 without.
  AHeight = GetTextHeight() + GetScaleFactor()->Apply(4) + (FBorders ? 4 : 0);
}

int32_t TZRLCustomEdit::GetTextHeight() { return zrTextHeight(Font()); }

void TZRLCustomEdit::GetTabOrderList(std::vector<TWinControl*>& AList) const {
  TZRLCustomControl::GetTabOrderList(AList);
  // Host and editor must be one tab stop. If the host stayed in the list, Shift+Tab from the
  // editor would land on it and WM_SETFOCUS would send the focus straight back into the editor.
  if (FEditor && std::find(AList.begin(), AList.end(), FEditor.get()) != AList.end())
    AList.erase(std::remove(AList.begin(), AList.end(), this), AList.end());
}

bool TZRLCustomEdit::EachButtonViewInfo(const std::function<void(TZRLButtonViewInfo*)>& AProc) {
  // A button's click may free a button or the control: faces that went are not asked.
  const TZRLWeak<TZRLCustomEdit> alive = this;
  // The faces are collected before the first call, since a handler may add or remove buttons while
  // they are being walked. Hidden buttons are included. The result is false when the control
  // itself went meanwhile, and the caller must not touch it then.
  std::vector<TZRLWeak<TZRLButtonViewInfo>> faces;
  for (int32_t i = 0; i < FButtons->Count(); ++i) faces.emplace_back(FButtons->GetItem(i)->ViewInfo());
  for (const TZRLWeak<TZRLButtonViewInfo>& face : faces) {
    if (!alive) break;
    if (face) AProc(face.get());
  }
  return static_cast<bool>(alive);
}

TControlCursor TZRLCustomEdit::GetCursor(const TPoint& P) {
  TZRLEditButton* button = nullptr;
  if (FButtons->Find(P, button) && button->ViewInfo()->IsEnabled()) return crHandPoint;
  return TZRLCustomControl::GetCursor(P);
}

void TZRLCustomEdit::MouseLeave() {
  TZRLCustomControl::MouseLeave();
  // A point outside the client area, so a face still showing hover sees the pointer as gone.
  EachButtonViewInfo([](TZRLButtonViewInfo* AFace) { AFace->MouseMove(TPoint(-1, -1)); });
}

void TZRLCustomEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // The base class may run a user's handler that frees the control, so it is checked before the
  // faces are reached. MouseMove and MouseUp do the same.
  const TZRLWeak<TZRLCustomEdit> alive = this;
  TZRLCustomControl::MouseDown(AButton, AShift, X, Y);
  if (alive) EachButtonViewInfo([&](TZRLButtonViewInfo* AFace) { AFace->MouseDown(AButton, TPoint(X, Y)); });
}

void TZRLCustomEdit::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEdit> alive = this;
  TZRLCustomControl::MouseMove(AShift, X, Y);
  if (alive) EachButtonViewInfo([&](TZRLButtonViewInfo* AFace) { AFace->MouseMove(TPoint(X, Y)); });
}

void TZRLCustomEdit::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEdit> alive = this;
  TZRLCustomControl::MouseUp(AButton, AShift, X, Y);
  // Goes to every face and not just the one under the pointer, so a button pressed and then left
  // learns of the release too.
  if (alive) EachButtonViewInfo([&](TZRLButtonViewInfo* AFace) { AFace->MouseUp(AButton, TPoint(X, Y)); });
}

void TZRLCustomEdit::DoGetHint(const TPoint& P, UnicodeString& AHint) {
  TZRLEditButton* button = nullptr;
  // The button's hint goes in before the base class is called, which thus receives it and has the
  // last word.
  if (FButtons->Find(P, button)) AHint = button->Hint();
  TZRLCustomControl::DoGetHint(P, AHint);
}

void TZRLCustomEdit::Localize(const UnicodeString& ASection) {
  TZRLCustomControl::Localize(ASection);
  TZRLLocalization* language = zrLocalization();
  // Without the section the captions stay as they are. With it they are read by position, b[0] for
  // the first button, so reordering buttons changes which text each one gets.
  if (!language->ExistsSection(ASection)) return;
  // Holds the notifications back, so that any number of captions costs one refresh.
  FButtons->BeginUpdate();
  TScopeExit ended([this] { FButtons->EndUpdate(); });
  for (int32_t i = 0; i < FButtons->Count(); ++i)
    FButtons->GetItem(i)->SetCaption(language->ReadString(ASection, u"b[" + IntToStr(i) + u"]", u""));
}

void TZRLCustomEdit::WndProc(TMessage& AMessage) {
  switch (AMessage.Msg) {
    case WM_SETFOCUS:
      TZRLCustomControl::WndProc(AMessage);
      // The base class deals with the message first, then the focus moves on into the inner
      // editor.
      FocusEditor();
      return;
    case WM_KILLFOCUS:
      TZRLCustomControl::WndProc(AMessage);
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      TZRLCustomControl::WndProc(AMessage);
      UpdateEditorParams();
      // The buttons' enabled state depends on the control's and is set in CalculateButtons, so a
      // new layout pass is how it reaches them.
      if (FButtons->Count() > 0) Calculate(ClientRect());
      Invalidate();
      return;
    case CM_FONTCHANGED:
      TZRLCustomControl::WndProc(AMessage);
      FullRefresh();
      return;
    default: TZRLCustomControl::WndProc(AMessage);
  }
}

void TZRLCustomEdit::AssignTextParams(TCanvas* ACanvas) {
  ACanvas->Font()->Assign(Font());
  // The colour comes after Assign, which would overwrite it with the colour of the control's font.
  ACanvas->Font()->SetColor(FStyle->GetTextColor(Enabled()));
  ACanvas->Brush()->SetColor(FStyle->GetContentColor(Enabled()));
}

void TZRLCustomEdit::Changed() {
  // Values read while loading are no edits by the user, so OnChange stays silent; the repaint is
  // still wanted.
  if (!IsLoading()) DoChange();
  Invalidate();
}

void TZRLCustomEdit::DoChange() {
  if (OnChange.Assigned()) OnChange(this);
}

void TZRLCustomEdit::FocusEditor() {
  // An editor that is hidden or disabled cannot take the focus, and one that has it is left alone.
  if (FEditor && FEditor->CanFocus() && !FEditor->Focused()) FEditor->SetFocus();
}

void TZRLCustomEdit::DestroyEditor() {
  if (!FEditor) return;
  FEditor.Free();
  if (HandleAllocated()) Invalidate();
}

void TZRLCustomEdit::InitializeEditor() {
  FEditor->SetParent(this);
  FEditor->SetAnchors({akLeft, akTop, akRight, akBottom});
  // The editor's own enter and exit become those of the host by way of EditorFocusChanged; DoEnter
  // and DoExit hold back the direct route.
  FEditor->OnEnter = MethodOf<&TZRLCustomEdit::EditorEnter>(this);
  FEditor->OnExit = MethodOf<&TZRLCustomEdit::EditorExit>(this);
}

void TZRLCustomEdit::UpdateEditorParams() {
  if (!FEditor) return;
  FEditor->SetColor(FStyle->GetContentColor(Enabled()));
  FEditor->Font()->Assign(Font());
  // Assign copies the colour along with the font, so the style's colour has to follow it.
  FEditor->Font()->SetColor(FStyle->GetTextColor(Enabled()));
}

// The two pixels equal the two one-pixel insets Calculate makes when there are borders, so the
// editor does not cover the frame.
void TZRLCustomEdit::GetEditorBounds(TRect& R) { R = Shrunk(ClientRect(), 2); }

// One pixel goes to the border line, then the buttons take their room at the right, then one more
// pixel separates the content. With borders, scale 1 and one button 20 wide, a client area of 100
// by 21 puts the button at 78 to 98 and the content at 2 to 77, both from row 2 to 19.
void TZRLCustomEdit::Calculate(TRect R) {
  if (FBorders) R = Shrunk(R, 1);
  CalculateButtons(R);
  if (FBorders) R = Shrunk(R, 1);
  CalculateContent(R);
  if (!FEditor) return;
  TRect bounds;
  GetEditorBounds(bounds);
  // A single-line edit is a line high, centred on its rectangle (a box taller than a line, such as a
  // spin edit's at the height of its buttons, keeps the text in the middle); any other editor (a
  // memo) fills its rectangle.
  auto* edit = Cast<TCustomEdit>(FEditor.get());
  const int32_t height = edit ? edit->TextHeight() : bounds.Height();
  if (bounds.Height() != height) {
    // Centred on the rectangle and clipped to it.
    const int32_t top = bounds.Top + (bounds.Height() - height) / 2;
    FEditor->SetBounds(bounds.Left, top, bounds.Width(), height);
    // Only an existing window can take a region; the system then owns the region handle, so it is
    // not deleted here.
    if (FEditor->HandleAllocated())
      SetWindowRgn(FEditor->Handle(),
                   bounds.Height() < height
                       ? CreateRectRgn(0, bounds.Top - top, bounds.Width(), bounds.Top - top + bounds.Height())
                       : nullptr,
                   true);
  } else {
    FEditor->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // Lifts a clip left over from a time when the rectangle was too low for the line.
    if (FEditor->HandleAllocated()) SetWindowRgn(FEditor->Handle(), nullptr, true);
  }
}

void TZRLCustomEdit::CalculateButtons(TRect& R) {
  const int32_t gap = GetScaleFactor()->Apply(1);
  const TRect area = Shrunk(R, gap);
  int32_t right = area.Right;
  // Starts at the full width, so without a visible button the content loses nothing.
  int32_t left = R.Right;
  // From right to left: the last button stands at the right edge. Two buttons 20 wide with right =
  // 98 and a gap of 1 take 78 to 98 and 57 to 77.
  for (int32_t i = FButtons->Count() - 1; i >= 0; --i) {
    TZRLEditButton* button = FButtons->GetItem(i);
    const int32_t width = button->Visible() ? GetScaleFactor()->Apply(button->Width()) : 0;
    button->ViewInfo()->SetIsEnabled(button->Enabled() && Enabled());
    // A hidden button gets an empty rectangle in place of its old one, and uses up neither room
    // nor gap.
    button->ViewInfo()->Calculate(TRect(right - width, area.Top, right, area.Bottom));
    if (width == 0) continue;
    left = right - width;
    right = left - gap;
  }
  R.Right = left;
}

void TZRLCustomEdit::DrawEditorBackground(TCanvas* ACanvas, const TRect& R) {
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(FStyle->GetContentColor(Enabled()));
  ACanvas->FillRect(R);
  if (FBorders) FStyle->DrawBorders(ACanvas, R, !IsDesigning() && Focused());
}

void TZRLCustomEdit::Paint() {
  TCanvas* canvas = Canvas();
  // Background first, as it fills the whole client area; content and buttons go on top. The inner
  // editor is a window of its own and paints itself.
  DrawEditorBackground(canvas, ClientRect());
  DrawContent(canvas);
  for (int32_t i = 0; i < FButtons->Count(); ++i)
    if (FButtons->GetItem(i)->Visible()) FButtons->GetItem(i)->ViewInfo()->Draw(canvas);
}

void TZRLCustomEdit::EditorFocusChanged(bool AEntered) {
  FocusChanged();
  const TNotifyEvent& event = AEntered ? OnEnter : OnExit;
  // The handler comes last, as it may free the control.
  if (event.Assigned()) event(this);
}

void TZRLCustomEdit::EditorEnter(TObject*) { EditorFocusChanged(true); }

void TZRLCustomEdit::EditorExit(TObject*) { EditorFocusChanged(false); }

void TZRLCustomEdit::BoundsChanged() { Calculate(ClientRect()); }

void TZRLCustomEdit::ResourceCollectionChanged() {
  TZRLCustomControl::ResourceCollectionChanged();
  // The styles are made in AfterConstruction, so a change arriving before that finds none.
  if (FStyle) FStyle->Refresh();
  if (FStyleButton) FStyleButton->Refresh();
}

void TZRLCustomEdit::DoFullRefresh() {
  TZRLCustomControl::DoFullRefresh();
  // Before Calculate, because the editor's line height, and with it the centring, depends on the
  // font set here.
  UpdateEditorParams();
  Calculate(ClientRect());
}

void TZRLCustomEdit::DoFocusOnClick() {
  // The inner editor passes its clicks on to this control; taking the focus then would pull it out
  // of the editor in which the user has just clicked.
  if (!Focused()) TZRLCustomControl::DoFocusOnClick();
}

void TZRLCustomEdit::FocusChanged() { Invalidate(); }

void TZRLCustomEdit::SetDefaultSize() { SetBounds(Left(), Top(), kDefaultWidth, kDefaultHeight); }

void TZRLCustomEdit::SetTargetDPI(int32_t AValue) {
  FStyle->SetTargetDPI(AValue);
  FStyleButton->SetTargetDPI(AValue);
}

void TZRLCustomEdit::Notification(TComponent* AComponent, TOperation AOperation) {
  TZRLCustomControl::Notification(AComponent, AOperation);
  // The reference may already read as null when the list announces its removal, so with nothing
  // held any departing image list counts as ours. The price is at most one refresh too many.
  if (AOperation == opRemove && AComponent && (AComponent == FButtonsImages.get() || !FButtonsImages) &&
      Is<TCustomImageList>(AComponent)) {
    FButtonsImages = nullptr;
    if (!IsDestroying()) FullRefresh();
  }
}

void TZRLCustomEdit::CreateHandle() {
  TZRLCustomControl::CreateHandle();
  // The editor is made once, with the first window, and never in the designer; a window created
  // anew finds the old editor still there.
  if (!FEditor && !IsDesigning() && CanCreateEditor()) {
    FEditor = CreateEditor();
    if (FEditor) {
      Calculate(ClientRect());
      InitializeEditor();
      UpdateEditorParams();
    }
  }
  // Again, since the editor has its font only from UpdateEditorParams on, and its height depends
  // on it. Without an editor this is the one layout pass here.
  Calculate(ClientRect());
}

void TZRLCustomEdit::DoEnter() {
  // The inner editor forwards CM_ENTER here after its own OnEnter has already gone through
  // EditorFocusChanged; calling the base class as well would raise the event twice. DoExit follows
  // the same rule.
  if (!FEditor) TZRLCustomControl::DoEnter();
}

void TZRLCustomEdit::DoExit() {
  if (!FEditor) TZRLCustomControl::DoExit();
}

// ==== TZRLInnerEdit ====

TZRLInnerEdit::TZRLInnerEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) { SetAutoSelect(true); }

TZRLInnerEdit::~TZRLInnerEdit() = default;

TWinControl* TZRLInnerEdit::GetOwnerControl() { return Parent(); }

// Null when the parent is some other control, so callers check before use.
TZRLCustomEdit* TZRLInnerEdit::OwnerEdit() const { return Cast<TZRLCustomEdit>(Parent()); }

void TZRLInnerEdit::SetInputMask(TZRLEditInputMask AValue) {
  FInputMask = AValue;
  const bool dateTime = AValue == eimDateAndTime;
  // Any other mask clears the edit mask, after which KeyPress checks the characters itself. The
  // hint shows the expected date format.
  SetEditMask(dateTime ? zrEditDateTimeEditMask() : UnicodeString());
  SetHint(dateTime ? zrEditDateTimeFormat() : UnicodeString());
}

void TZRLInnerEdit::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // With automatic size the requested height is ignored and the line height used, whoever asks.
  if (AutoSize()) AHeight = TextHeight();
  TCustomMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TColor TZRLInnerEdit::GrayTextColor() {
  TZRLCustomEdit* owner = OwnerEdit();
  return owner ? owner->Style()->GetTextColor(false) : TCustomMaskEdit::GrayTextColor();
}

void TZRLInnerEdit::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TCustomMaskEdit::KeyDown(AKey, AShift);
  // The owner's handlers get the key by reference. If they set it to 0, the shortcuts below no
  // longer match.
  if (TZRLCustomEdit* owner = OwnerEdit()) owner->KeyDown(AKey, AShift);
  if (!AShift.Contains(ssCtrl) || AShift.Contains(ssShift) || AShift.Contains(ssAlt)) return;
  if (AKey == 'A' && ReadOnly()) SelectAll();
  if (AKey == VK_DELETE) {
    DeleteWord(+1);
    // Marks the key as used up, so a plain Delete does not follow the word deletion.
    AKey = 0;
  }
}

void TZRLInnerEdit::KeyPress(char16_t& AKey) {
  TCustomMaskEdit::KeyPress(AKey);
  // Tests the text as it would stand after the key, with the selection replaced: in "125" with the
  // 2 selected, 7 gives "175" and passes, a minus gives "1-5" and is dropped by setting the key to
  // 0. A masked edit has its mask for this, and control characters insert nothing.
  if (!IsMasked() && FInputMask != eimText && AKey != 0 && !IsControlCharacter(AKey)) {
    const std::u16string_view text = Model().EditText();
    UnicodeString result(text.substr(0, static_cast<size_t>(SelStart())));
    result.push_back(AKey);
    result.append(text.substr(static_cast<size_t>(SelStart() + SelLength())));
    if (!zrIsEditTextAcceptable(FInputMask, result)) AKey = 0;
  }
  if (AKey == 0x7F) DeleteWord(-1);
  // Ctrl+Backspace has done its work, and Enter and Escape mean nothing to a single line as
  // characters. They are cleared before the owner is called, so its KeyPress sees 0 for them.
  if (AKey == 0x7F || AKey == u'\r' || AKey == 0x1B) AKey = 0;
  if (TZRLCustomEdit* owner = OwnerEdit()) owner->KeyPress(AKey);
}

void TZRLInnerEdit::KeyUp(uint16_t& AKey, TShiftState AShift) {
  TCustomMaskEdit::KeyUp(AKey, AShift);
  if (TZRLCustomEdit* owner = OwnerEdit()) owner->KeyUp(AKey, AShift);
}

void TZRLInnerEdit::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  // The handlers in the base class may free the owner, and this editor with it. The check
  // therefore also guards the use of Left and Top after it.
  const TZRLWeak<TZRLCustomEdit> owner = OwnerEdit();
  TCustomMaskEdit::MouseDown(AButton, AShift, X, Y);
  // The owner expects its own coordinates: a click at 10, 3 in an editor placed at 2, 4 arrives as
  // 12, 7.
  if (owner) owner->MouseDown(AButton, AShift, X + Left(), Y + Top());
}

void TZRLInnerEdit::MouseMove(TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEdit> owner = OwnerEdit();
  TCustomMaskEdit::MouseMove(AShift, X, Y);
  if (owner) owner->MouseMove(AShift, X + Left(), Y + Top());
}

void TZRLInnerEdit::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  const TZRLWeak<TZRLCustomEdit> owner = OwnerEdit();
  TCustomMaskEdit::MouseUp(AButton, AShift, X, Y);
  if (owner) owner->MouseUp(AButton, AShift, X + Left(), Y + Top());
}

void TZRLInnerEdit::Dispatch(TMessage& AMessage) {
  TZRLCustomEdit* owner = OwnerEdit();
  switch (AMessage.Msg) {
    case CM_ENTER:
    case CM_EXIT:
      TCustomMaskEdit::Dispatch(AMessage);
      // The owner follows after the editor has handled the change, so OnEnter and OnExit of the
      // editor have already run.
      if (owner) owner->Perform(AMessage.Msg, AMessage.WParam, AMessage.LParam);
      return;
    case CM_WANTSPECIALKEY:
      // The owner decides first. An in-place edit answers 1 here and so claims the key; only on 0
      // does the editor apply its own rule.
      AMessage.Result = owner ? owner->Perform(CM_WANTSPECIALKEY, AMessage.WParam, AMessage.LParam) : 0;
      if (AMessage.Result == 0) TCustomMaskEdit::Dispatch(AMessage);
      return;
    case WM_CONTEXTMENU: {
      // A right click can reach an edit without focus. It is focused first, with all its text
      // selected, so the menu's commands have something to act on.
      if (!Focused() && CanFocus()) {
        SetFocus();
        SelectAll();
      }
      // The owner may show a menu of its own and is given its own handle, as if it had been
      // clicked itself. On 0 the message goes on and ends in DefaultHandler, which opens the edit
      // menu.
      AMessage.Result =
          owner ? owner->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(owner->Handle()), AMessage.LParam) : 0;
      if (AMessage.Result == 0) TCustomMaskEdit::Dispatch(AMessage);
      return;
    }
    default: TCustomMaskEdit::Dispatch(AMessage);
  }
}

void TZRLInnerEdit::DefaultHandler(TMessage& AMessage) {
  if (AMessage.Msg == WM_CONTEXTMENU) {
    ShowContextMenu(AMessage.LParam);
    // Reports the message as handled, and the base class is not called, so no second menu opens.
    AMessage.Result = 1;
    return;
  }
  TCustomMaskEdit::DefaultHandler(AMessage);
}

void TZRLInnerEdit::DeleteWord(int32_t ADirection) {
  // A read-only text stays as it is.
  if (ReadOnly()) return;
  const auto [start, end] = zrWordDeletionRange(Model().EditText(), SelStart(), ADirection);
  // Nothing on that side of the caret; leaving here keeps an existing selection as it is.
  if (start == end) return;
  SetSelStart(start);
  SetSelLength(end - start);
  // Deletes by selecting the range and replacing it with nothing. The range starts from SelStart,
  // so a selection made before is given up.
  SetSelText(u"");
}

void TZRLInnerEdit::ShowContextMenu(LPARAM APoint) {
  // From the keyboard the menu opens below the caret.
  const TPoint at = GET_X_LPARAM(APoint) == -1 && GET_Y_LPARAM(APoint) == -1
                        ? ClientToScreen(TPoint(PositionToX(Model().Caret()), Height()))
                        : TPoint(GET_X_LPARAM(APoint), GET_Y_LPARAM(APoint));
  // Both the click handler and the test for enabled commands use this edit, which is why the menu
  // is kept in its own field.
  zrPopupEditCommands(FContextMenu, this, MethodOf<&TZRLInnerEdit::ContextMenuClick>(this),
                      [this](TEditCommand ACommand) { return CommandEnabled(ACommand); }, at);
}

void TZRLInnerEdit::ContextMenuClick(TObject* Sender) {
  if (auto* item = Cast<TMenuItem>(Sender)) ExecuteCommand(static_cast<TEditCommand>(item->Tag()));
}

// ==== TZRLCustomInplaceEdit ====

TOwned<TZRLCustomInplaceEdit> TZRLCustomInplaceEdit::CreateInplace(TClass AClass, const TZRLInplaceInfo& AParams) {
  // AClass must descend from TZRLCustomInplaceEdit. The edit has no owner component, so the
  // returned TOwned alone decides how long it lives.
  TOwned<TZRLCustomInplaceEdit> edit(CreateObject<TZRLCustomInplaceEdit>(AClass, static_cast<TComponent*>(nullptr)));
  edit->InitializeInplace(AParams);
  return edit;
}

void TZRLCustomInplaceEdit::InitializeInplace(const TZRLInplaceInfo& AParams) {
  FInplace = true;
  FInplaceHost = AParams.Parent;
  SetBorders(false);
  // Must come before the bounds are set, or SetBounds would replace the height given by the host.
  SetAutoHeight(false);
  OnKeyDown = AParams.OnKeyDown;
  // Leaving the edit applies its value: the host's OnApply is run by the exit event.
  OnExit = AParams.OnApply;
  SetParent(AParams.Parent);
  TRect bounds = AParams.Bounds;
  // Makes up for the inset of 2 in GetEditorBounds: with the host's text at 20 the edit starts at
  // 18 and its editor at 20, in line with the text it covers.
  bounds.Left = AParams.TextBounds.Left - 2;
  SetBoundsRect(bounds);
}

void TZRLCustomInplaceEdit::WndProc(TMessage& AMessage) {
  if (AMessage.Msg == CM_WANTSPECIALKEY && FInplace) {
    // Claims Tab, Enter, Escape and the arrows, so they arrive in KeyDown and the host's handler
    // instead of moving the focus in the form.
    AMessage.Result = 1;
    return;
  }
  TZRLCustomEdit::WndProc(AMessage);
}

void TZRLCustomInplaceEdit::EditorFocusChanged(bool AEntered) {
  // OnExit is the host's OnApply, so with the host gone it must not run; the repaint alone
  // remains.
  if (HostGone())
    FocusChanged();
  else
    TZRLCustomEdit::EditorFocusChanged(AEntered);
}

void TZRLCustomInplaceEdit::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // OnKeyDown belongs to the host as well, so keys are dropped once it has gone.
  if (!HostGone()) TZRLCustomEdit::KeyDown(AKey, AShift);
}

// ==== TZRLIncrementalSearch ====

bool TZRLIncrementalSearch::CanProcessKey(uint16_t AKey, TShiftState AShift,
                                          const TZRLIncrementalSearchCanStartEvent& ACanStartEvent) const {
  if (AShift.Contains(ssShift) || AShift.Contains(ssAlt) || AShift.Contains(ssCtrl)) return false;
  switch (AKey) {
    case VK_RETURN:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_LWIN: return false;
    default:
      if (AKey >= VK_F1 && AKey <= VK_F20) return false;
  }
  // A search under way takes every key left over; the start event is asked only when a search
  // would begin.
  if (Active()) return true;
  if (AKey == VK_SPACE) return false;
  // Yes unless the handler says otherwise, so no handler means that any remaining key may start a
  // search.
  bool result = true;
  if (ACanStartEvent.Assigned()) ACanStartEvent(AKey, AShift, result);
  return result;
}

bool TZRLIncrementalSearch::ProcessKey(char16_t AKey) {
  if (IsControlCharacter(AKey) || (AKey == u' ' && !Active())) return false;
  // True even if the lookup refuses the longer text: with "ab" typed and nothing matching "abx",
  // the text stays "ab" but the key counts as used.
  SetText(FText + AKey);
  return true;
}

bool TZRLIncrementalSearch::ProcessKey(uint16_t AKey, TShiftState AShift) {
  switch (AKey) {
    case VK_BACK: {
      // The last character goes whole: never half of a pair.
      size_t cut = FText.size();
      if (cut > 0) --cut;
      if (cut > 0 && FText[cut] >= 0xDC00 && FText[cut] <= 0xDFFF && FText[cut - 1] >= 0xD800 && FText[cut - 1] <= 0xDBFF)
        --cut;
      SetText(FText.substr(0, cut));
      return true;
    }
    case VK_ESCAPE: Cancel(); return true;
    // Only claims the key. The space itself is added by the other overload when its character
    // arrives.
    case VK_SPACE: return Active() && !AShift.Contains(ssAlt) && !AShift.Contains(ssCtrl);
    default: return false;
  }
}

void TZRLIncrementalSearch::SetText(const UnicodeString& AValue) {
  // The lock turns away a handler of OnLookup that sets the text while the lookup is still
  // running.
  if (FLocked || AValue == FText) return;
  {
    FLocked = true;
    TScopeExit unlocked([this] { FLocked = false; });
    const UnicodeString old = FText;
    FText = AValue;
    FTextLength = static_cast<int32_t>(FText.size());
    // The handler reads the new text from the object, so it is stored before the call and taken
    // back if nothing is found. An empty text needs no lookup, so clearing cannot be refused.
    if (!FText.empty() && OnLookup.Assigned()) {
      bool found = false;
      OnLookup(this, found);
      if (!found) {
        FText = old;
        FTextLength = static_cast<int32_t>(FText.size());
      }
    }
  }
  // Outside the lock, so a handler of OnChange may set the text again. It runs after a refused
  // text too.
  DoChange();
}

void TZRLIncrementalSearch::SetMode(TZRLIncrementalSearchMode AValue) {
  if (FMode == AValue) return;
  FMode = AValue;
  // Without a search text the mode affects nothing yet, so nobody is told.
  if (Active()) DoChange();
}

void TZRLIncrementalSearch::DoChange() {
  if (OnChange.Assigned()) OnChange(this);
}

bool TZRLIncrementalSearch::GetHighlightBounds(std::u16string_view AText, int32_t& AHighlightStart,
                                               int32_t& AHighlightFinish) const {
  if (!Active()) return false;
  // Both sides are put in capitals so that case does not matter. The positions found there are
  // used for AText, which relies on the conversion keeping the length.
  const UnicodeString text = AnsiUpperCase(AText);
  const UnicodeString search = AnsiUpperCase(FText);
  size_t at = std::u16string_view::npos;
  // Searching matches at the start only, filtering anywhere: "ha" in "Alphabet" gives no match in
  // the first mode and 3 to 5 in the second, the end not included. Without a match the two results
  // are left untouched.
  if (FMode == ismSearch)
    at = text.starts_with(search) ? 0 : std::u16string_view::npos;
  else
    at = text.find(search);
  if (at == std::u16string_view::npos) return false;
  AHighlightStart = static_cast<int32_t>(at);
  AHighlightFinish = static_cast<int32_t>(at + search.size());
  return true;
}

bool TZRLIncrementalSearch::Contains(std::u16string_view AText) const {
  int32_t start = 0, finish = 0;
  // Without a search every text counts as a match, so a filter then hides nothing, whereas
  // GetHighlightBounds answers false because there is nothing to mark.
  return !Active() || GetHighlightBounds(AText, start, finish);
}
