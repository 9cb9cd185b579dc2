/*
 * Keeps menus as trees of items and turns commands and shortcuts into clicks. Each item registers
 * itself under a 16-bit number in one shared table; WM_COMMAND looks the item up there, while a
 * shortcut is searched for in one menu's tree, and both paths end in TMenuItem::Click. Click sets
 * the check mark, then calls the item's handler or executes its action through the link. Changes
 * to an action travel the other way, through the link's setters into the item. Teardown happens in
 * BeforeDestruction, and free notifications clear the pointers to actions, image lists and popup
 * components that go first.
 */
#include "Platform/Controls/Menus.h"

#include <unordered_map>

#include "Platform/Controls/ImageList.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"

ZRL_IMPLEMENT_CLASS(TMenuActionLink)
ZRL_IMPLEMENT_CLASS(TMenuItem)
ZRL_IMPLEMENT_CLASS(TMenu)
ZRL_IMPLEMENT_CLASS(TMainMenu)
ZRL_IMPLEMENT_CLASS(TPopupMenu)

namespace {

// ---- Shortcut texts ----

struct TKeyName {
  uint16_t Key;
  const char16_t* Name;
};

// Read in both directions, by ShortCutToText and TextToShortCut, so names must stay distinct when
// case is ignored: the reader returns the lowest key value whose name matches.
constexpr TKeyName KeyNames[] = {
    {VK_BACK, u"BkSp"},         {VK_TAB, u"Tab"},         {VK_RETURN, u"Enter"},      {VK_ESCAPE, u"Esc"},
    {VK_SPACE, u"Space"},       {VK_PRIOR, u"PgUp"},      {VK_NEXT, u"PgDn"},         {VK_END, u"End"},
    {VK_HOME, u"Home"},         {VK_LEFT, u"Left"},       {VK_UP, u"Up"},             {VK_RIGHT, u"Right"},
    {VK_DOWN, u"Down"},         {VK_INSERT, u"Ins"},      {VK_DELETE, u"Del"},        {VK_MULTIPLY, u"Num *"},
    {VK_ADD, u"Num +"},         {VK_SUBTRACT, u"Num -"},  {VK_DECIMAL, u"Num ."},     {VK_DIVIDE, u"Num /"},
    {VK_OEM_1, u";"},           {VK_OEM_PLUS, u"="},      {VK_OEM_COMMA, u","},       {VK_OEM_MINUS, u"-"},
    {VK_OEM_PERIOD, u"."},      {VK_OEM_2, u"/"},         {VK_OEM_3, u"`"},           {VK_OEM_4, u"["},
    {VK_OEM_5, u"\\"},          {VK_OEM_6, u"]"},         {VK_OEM_7, u"'"},
};

struct TModifierName {
  TShortCut Flag;
  const char16_t* Name;
};

// In the order they are written.
constexpr TModifierName ModifierNames[] = {{scCtrl, u"Ctrl+"}, {scShift, u"Shift+"}, {scAlt, u"Alt+"}};

// Letters and digits have virtual key codes equal to their characters, so they need no table
// entry. The function keys and number pad digits are computed from their offset: VK_F1 + 3 gives
// "F4", VK_NUMPAD0 + 7 gives "Num 7".
UnicodeString KeyName(uint16_t AKey) {
  if ((AKey >= 'A' && AKey <= 'Z') || (AKey >= '0' && AKey <= '9')) return UnicodeString(1, static_cast<char16_t>(AKey));
  if (AKey >= VK_F1 && AKey <= VK_F1 + 23) return u"F" + IntToStr(AKey - VK_F1 + 1);
  if (AKey >= VK_NUMPAD0 && AKey <= VK_NUMPAD0 + 9) return u"Num " + IntToStr(AKey - VK_NUMPAD0);
  for (const TKeyName& k : KeyNames)
    if (k.Key == AKey) return k.Name;
  // Empty means "no name"; both text conversions test for it.
  return {};
}

// ---- The popup list: command numbers and the window that routes them ----

constexpr const char16_t* PopupListClass = u"TPUtilWindow";

// Maps command numbers to live items. The pointers are not owned, so an item must release its
// number before it dies, or Proc would click freed memory.
class TPopupList {
 public:
  uint16_t Allocate(TMenuItem* AItem) {
    // There are 65535 usable numbers, 1 to 0xFFFF. Refusing here when all are taken is what
    // guarantees that the loop below ends.
    if (FItems.size() >= 0xFFFF) throw EMenuError(u"No menu command number is free");
    // Counts on from the last number instead of reusing the lowest free one, so a released number
    // comes back only after the counter has gone round. After 0xFFFF the counter wraps to 0, which
    // is skipped because FCommand uses 0 for "no number".
    do {
      ++FLast;
    } while (FLast == 0 || FItems.count(FLast) != 0);
    FItems.emplace(FLast, AItem);
    return FLast;
  }
  void Release(uint16_t ACommand) { FItems.erase(ACommand); }
  TMenuItem* Find(uint16_t ACommand) const {
    const auto found = FItems.find(ACommand);
    return found == FItems.end() ? nullptr : found->second;
  }
  HWND Window() {
    // The cached handle is checked each time, so a window destroyed in the meantime is replaced by
    // a new one.
    if (FWindow && IsWindow(FWindow)) return FWindow;
    TWindowProc existing;
    // The class can already be registered when the window has to be made again, so it is
    // registered only if it is not found.
    if (!GetClassInfo(PopupListClass, existing))
      RegisterClass(PopupListClass, TWindowProc::FromCallable(&TPopupList::Proc));
    FWindow = CreateWindow(PopupListClass, u"", true);
    return FWindow;
  }

 private:
  static LRESULT Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam);

  std::unordered_map<uint16_t, TMenuItem*> FItems;
  HWND FWindow = nullptr;
  uint16_t FLast = 0;
};

// Shared by every menu of the program, made on first use.
TPopupList& PopupList() {
  // Built during the first call. A static menu item whose constructor makes that call is therefore
  // destroyed before the list and can still release its number.
  static TPopupList list;
  return list;
}

LRESULT TPopupList::Proc(HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
  // Only WM_COMMAND is handled here. Its low word carries the command number, hence the mask
  // below.
  if (AMsg != WM_COMMAND) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
  // An item freed since the command was posted has given its number back: nothing happens.
  if (TMenuItem* item = PopupList().Find(static_cast<uint16_t>(AWParam & 0xFFFF))) item->Click();
  return 0;
}

}  // namespace

// ==== Shortcut helpers ====

TShortCut ShortCut(uint16_t AKey, TShiftState AShift) {
  // The high byte is where the modifier flags go, so a wider key would be mistaken for modifiers;
  // it yields 0, the same value as scNone. For example 'S' (0x53) with Ctrl gives 0x4053.
  if (AKey & 0xFF00) return 0;
  TShortCut result = AKey;
  if (AShift.Contains(ssShift)) result |= scShift;
  if (AShift.Contains(ssCtrl)) result |= scCtrl;
  if (AShift.Contains(ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut AShortCut, uint16_t& AKey, TShiftState& AShift) {
  // Undoes ShortCut: the low byte is the key and the three flags become the shift state, so 0x4053
  // gives 0x53 with ssCtrl.
  AKey = AShortCut & 0xFF;
  AShift = {};
  if (AShortCut & scShift) AShift.Include(ssShift);
  if (AShortCut & scCtrl) AShift.Include(ssCtrl);
  if (AShortCut & scAlt) AShift.Include(ssAlt);
}

UnicodeString ShortCutToText(TShortCut AShortCut) {
  const UnicodeString key = KeyName(AShortCut & 0xFF);
  // Modifiers alone make no shortcut text: 0x4000 has key 0, which has no name, so the result is
  // empty and not "Ctrl+".
  if (key.empty()) return {};
  UnicodeString result;
  for (const TModifierName& m : ModifierNames)
    if (AShortCut & m.Flag) result += m.Name;
  return result + key;
}

TShortCut TextToShortCut(std::u16string_view AText) {
  TShortCut modifiers = 0;
  // Passes repeat until none removes a modifier, so any order is read. "alt+ctrl+f4" loses "alt+"
  // in the first pass and "ctrl+" in the second, leaving "f4" (0x73) and the result 0xC073. A
  // modifier counts once: "Ctrl+Ctrl+A" leaves "Ctrl+A", which is no key name, and gives 0.
  for (bool found = true; found;) {
    found = false;
    for (const TModifierName& m : ModifierNames) {
      const std::u16string_view name(m.Name);
      // "Ctrl++" is Ctrl with the plus key: a modifier needs a key after it.
      if (AText.size() > name.size() && SameText(AText.substr(0, name.size()), name) && !(modifiers & m.Flag)) {
        modifiers |= m.Flag;
        AText.remove_prefix(name.size());
        found = true;
      }
    }
  }
  if (AText.empty()) return 0;
  // Searches by asking KeyName for each possible key, so whatever ShortCutToText can write as a
  // key is recognised here without a second table.
  for (uint32_t key = 1; key <= 0xFF; ++key) {
    const UnicodeString name = KeyName(static_cast<uint16_t>(key));
    if (!name.empty() && SameText(name, AText)) return static_cast<TShortCut>(modifiers | key);
  }
  return 0;
}

// "Save && E&xit" becomes "Save & Exit". A lone "&" at the very end is dropped as well.
UnicodeString StripHotkey(std::u16string_view AText) {
  UnicodeString result;
  result.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != u'&') {
      result += AText[i];
    } else if (i + 1 < AText.size() && AText[i + 1] == u'&') {
      result += u'&';
      ++i;
    }
  }
  return result;
}

char16_t GetHotkey(std::u16string_view AText) {
  // Stops one short of the end, as a final "&" has no character to mark. Writing the bound as i +
  // 1 also keeps an empty text from underflowing the unsigned size.
  for (size_t i = 0; i + 1 < AText.size(); ++i) {
    if (AText[i] != u'&') continue;
    if (AText[i + 1] != u'&') return AText[i + 1];
    // Steps over the second "&" of a pair; otherwise "&&x" would be read as marking x.
    ++i;
  }
  return 0;
}

bool IsAccel(uint16_t AKey, std::u16string_view AText) {
  const char16_t hotkey = GetHotkey(AText);
  const auto key = static_cast<char16_t>(AKey);
  // The zero tests come first so that a caption without an accelerator never matches a key of 0.
  return hotkey != 0 && AKey != 0 && AnsiSameUpperCase(std::u16string_view(&hotkey, 1), std::u16string_view(&key, 1));
}

HWND PopupListWindow() { return PopupList().Window(); }

TMenuItem* FindMenuItemByCommand(uint16_t ACommand) { return PopupList().Find(ACommand); }

// ==== TMenuActionLink ====

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient) {}

// The cast holds because the constructor accepts only a TMenuItem as client.
TMenuItem* TMenuActionLink::Client() const noexcept { return static_cast<TMenuItem*>(FClient); }

// A property counts as linked while the item's value still equals the action's; the tests below
// follow the same pattern. If the action says "Open" and the item was renamed "Open file", the
// caption is no longer linked, while the other properties still can be.
bool TMenuActionLink::IsAutoCheckLinked() const {
  return inherited::IsAutoCheckLinked() && Client()->AutoCheck() == CustomAction()->AutoCheck();
}
bool TMenuActionLink::IsCaptionLinked() const {
  return inherited::IsCaptionLinked() && Client()->Caption() == CustomAction()->Caption();
}
bool TMenuActionLink::IsCheckedLinked() const {
  return inherited::IsCheckedLinked() && Client()->Checked() == CustomAction()->Checked();
}
bool TMenuActionLink::IsEnabledLinked() const {
  return inherited::IsEnabledLinked() && Client()->Enabled() == CustomAction()->Enabled();
}
bool TMenuActionLink::IsGroupIndexLinked() const {
  return inherited::IsGroupIndexLinked() && Client()->GroupIndex() == CustomAction()->GroupIndex();
}
bool TMenuActionLink::IsHintLinked() const {
  return inherited::IsHintLinked() && Client()->Hint() == CustomAction()->Hint();
}
bool TMenuActionLink::IsImageIndexLinked() const {
  return inherited::IsImageIndexLinked() && Client()->ImageIndex() == CustomAction()->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() const {
  return inherited::IsShortCutLinked() && Client()->ShortCut() == CustomAction()->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() const {
  return inherited::IsVisibleLinked() && Client()->Visible() == CustomAction()->Visible();
}
bool TMenuActionLink::IsOnExecuteLinked() const {
  return inherited::IsOnExecuteLinked() && Client()->OnClick == Action()->OnExecute;
}

// These setters pass on a new value only while the item matches the action's current one. The
// action must therefore call them before it stores the new value itself; afterwards the comparison
// would fail and the item would stay behind.
void TMenuActionLink::SetAutoCheck(bool AValue) {
  if (IsAutoCheckLinked()) Client()->SetAutoCheck(AValue);
}
void TMenuActionLink::SetCaption(const UnicodeString& AValue) {
  if (IsCaptionLinked()) Client()->SetCaption(AValue);
}
void TMenuActionLink::SetChecked(bool AValue) {
  if (IsCheckedLinked()) Client()->SetChecked(AValue);
}
void TMenuActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) Client()->SetEnabled(AValue);
}
void TMenuActionLink::SetGroupIndex(int32_t AValue) {
  // The item stores its group in one byte, so an action's group has to lie within 0 to 255 for the
  // two to go on comparing equal.
  if (IsGroupIndexLinked()) Client()->SetGroupIndex(static_cast<uint8_t>(AValue));
}
void TMenuActionLink::SetHint(const UnicodeString& AValue) {
  if (IsHintLinked()) Client()->SetHint(AValue);
}
void TMenuActionLink::SetImageIndex(int32_t AValue) {
  if (IsImageIndexLinked()) Client()->SetImageIndex(AValue);
}
void TMenuActionLink::SetShortCut(TShortCut AValue) {
  if (IsShortCutLinked()) Client()->SetShortCut(AValue);
}
void TMenuActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) Client()->SetVisible(AValue);
}
void TMenuActionLink::SetOnExecute(const TNotifyEvent& AValue) {
  if (IsOnExecuteLinked()) Client()->OnClick = AValue;
}

// ==== TMenuItem ====

void TMenuItem::PublishProperties(TClassPublisher<TMenuItem>& P) {
  // The defaults given here repeat the field initialisers of the class, and ActionChange tests
  // against the same values. Change all three together.
  P.Property(u"Action", &TMenuItem::Action, &TMenuItem::SetAction);
  P.Property(u"AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false);
  P.Property(u"Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  P.Property(u"Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  P.Property(u"Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false);
  P.Property(u"Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  P.Property(u"GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(uint8_t{0});
  P.Property(u"Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  P.Property(u"ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1);
  P.Property(u"RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false);
  P.Property(u"ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(TShortCut{0});
  P.Property(u"Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  P.Event<TNotifyEvent>(u"OnClick");
}

// Every item takes a number, including a menu's invisible root item. Allocate throws when none is
// left, and then the item is not constructed.
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { FCommand = PopupList().Allocate(this); }

TMenuItem::~TMenuItem() {
  // Does nothing after BeforeDestruction, which sets FCommand to 0; it covers an item destroyed
  // without that call.
  if (FCommand) PopupList().Release(FCommand);
}

// Leaves the parent first, so the tree no longer reaches an item that is being taken apart, then
// frees the children from last to first.
void TMenuItem::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (FParent) FParent->Remove(this);
  });
  while (FItems.Count() > 0) {
    TMenuItem* child = FItems.Items(FItems.Count() - 1);
    errors.Run([child] { Free(child); });
    // A child normally removes itself from this list in its own BeforeDestruction. One that is
    // still last after Free is taken out by hand, since otherwise the loop would never end.
    if (FItems.Count() > 0 && FItems.Items(FItems.Count() - 1) == child) {
      FItems.Remove(child);
      child->FParent = nullptr;
    }
  }
  errors.Run([this] { FActionLink.reset(); });
  PopupList().Release(FCommand);
  // Cleared so that the destructor does not release the number a second time, when it might
  // already belong to another item.
  FCommand = 0;
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TMenuItem* TMenuItem::Items(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EMenuError(u"Menu index out of range");
  return FItems.Items(AIndex);
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

// A null item is ignored. All checks come before the first change, so a refused insert leaves both
// items as they were. Ownership does not change, only the parent.
void TMenuItem::Insert(int32_t AIndex, TMenuItem* AItem) {
  if (!AItem) return;
  if (AItem->FParent) throw EMenuError(u"Menu inserted twice");
  // Walks from this item up to the root. Accepting one of its own ancestors would close a ring,
  // and GetParentMenu and the tree searches would never finish.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == AItem) throw EMenuError(u"Menu inserted twice");
  if (AIndex < 0 || AIndex > Count()) throw EMenuError(u"Menu index out of range");
  FItems.Add(AItem);
  // The item was appended, so Count already includes it. Inserting at 1 into three items adds at 3
  // and then moves 3 to 1; an insert at the end needs no move.
  if (AIndex < Count() - 1) FItems.Move(Count() - 1, AIndex);
  AItem->FParent = this;
}

void TMenuItem::Delete(int32_t AIndex) {
  // Items does the range check and throws before anything is changed.
  TMenuItem* item = Items(AIndex);
  FItems.Delete(AIndex);
  item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* AItem) {
  const int32_t index = IndexOf(AItem);
  if (index < 0) throw EMenuError(u"Sub-menu is not in menu");
  Delete(index);
}

// Each Free must shorten the list, which it does because a dying item removes itself from its
// parent.
void TMenuItem::Clear() {
  while (Count() > 0) Free(FItems.Items(Count() - 1));
}

int32_t TMenuItem::IndexOf(const TMenuItem* AItem) const {
  return FItems.IndexOfIf([AItem](TMenuItem* AEach) { return AEach == AItem; });
}

// Only a menu's root item has FMenu set, so the climb has to reach the top. A tree that hangs from
// no menu gives nullptr.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::SetCaption(const UnicodeString& AValue) { FCaption = AValue; }
void TMenuItem::SetShortCut(TShortCut AValue) { FShortCut = AValue; }

UnicodeString TMenuItem::ShortCutText() const {
  if (FShortCut == 0) return {};
  UnicodeString text = ShortCutToText(FShortCut);
  const auto* action = Cast<TCustomAction>(Action());
  // Equal shortcuts stand for "still following the action". Once the item has a different one, the
  // action's secondary shortcuts are left out.
  if (!action || action->ShortCut() != FShortCut) return text;
  for (const TShortCut secondary : action->SecondaryShortCuts())
    if (secondary != 0) text += u", " + ShortCutToText(secondary);
  return text;
}

void TMenuItem::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  FChecked = AValue;
  // Only checking affects the siblings. Unchecking does not, so a group may have no checked item,
  // and the SetChecked(false) calls made by TurnSiblingsOff go no further.
  if (AValue && FRadioItem) TurnSiblingsOff();
}

// Keeps at most one radio item checked per group and parent. With A and B in group 1 and C in
// group 2, checking B clears A and leaves C. Items that are not radio items are left alone even
// with the same group number.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  FParent->FItems.Walk([this](TMenuItem* AItem) {
    if (AItem != this && AItem->FRadioItem && AItem->FGroupIndex == FGroupIndex) AItem->SetChecked(false);
  });
}

void TMenuItem::SetAutoCheck(bool AValue) { FAutoCheck = AValue; }

void TMenuItem::SetRadioItem(bool AValue) {
  if (FRadioItem == AValue) return;
  FRadioItem = AValue;
  // When Checked was set before RadioItem, SetChecked saw a plain item and touched no sibling, so
  // the group is put right here.
  if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(uint8_t AValue) {
  if (FGroupIndex == AValue) return;
  FGroupIndex = AValue;
  // A checked radio item brings its check into the new group, where it wins over the one checked
  // before.
  if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetDefault(bool AValue) { FDefault = AValue; }
void TMenuItem::SetEnabled(bool AValue) { FEnabled = AValue; }
void TMenuItem::SetVisible(bool AValue) { FVisible = AValue; }
void TMenuItem::SetImageIndex(int32_t AValue) { FImageIndex = AValue; }
void TMenuItem::SetHint(const UnicodeString& AValue) { FHint = AValue; }

TBitmap* TMenuItem::Bitmap() {
  if (!FBitmap) FBitmap = MakeOwned<TBitmap>();
  return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* AValue) { Bitmap()->Assign(AValue); }

// Looks at the field directly, because Bitmap() would create an empty bitmap just to answer the
// question.
bool TMenuItem::HasBitmap() const noexcept { return FBitmap && !FBitmap->Empty(); }

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// Passing nullptr drops the link but resets no property here: the item keeps the caption, shortcut
// and OnClick it had taken over.
void TMenuItem::SetAction(TBasicAction* AValue) {
  TBasicAction* old = Action();
  if (old == AValue) return;
  if (old) RemoveFreeNotification(old);
  if (!AValue) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = CreateActionLink();
  FActionLink->SetAction(AValue);
  // While loading, the item takes only what it has not set for itself. At other times a new action
  // overwrites all the properties it supplies.
  ActionChange(AValue, ComponentState().Contains(csLoading));
  // Asks to be told when the action is destroyed; Notification then drops the link.
  FreeNotification(AValue);
}

TOwned<TMenuActionLink> TMenuItem::CreateActionLink() { return MakeOwned<TMenuActionLink>(this); }

// Anything other than a TCustomAction changes nothing. With ACheckDefaults a value equal to the
// default counts as not set: an item with its own caption and shortcut 0 keeps the caption and
// takes the action's shortcut.
void TMenuItem::ActionChange(TObject* ASender, bool ACheckDefaults) {
  auto* action = Cast<TCustomAction>(ASender);
  if (!action) return;
  if (!ACheckDefaults || !FAutoCheck) SetAutoCheck(action->AutoCheck());
  if (!ACheckDefaults || FCaption.empty()) SetCaption(action->Caption());
  if (!ACheckDefaults || !FChecked) SetChecked(action->Checked());
  if (!ACheckDefaults || FEnabled) SetEnabled(action->Enabled());
  if (!ACheckDefaults || FHint.empty()) SetHint(action->Hint());
  if (!ACheckDefaults || FGroupIndex == 0) SetGroupIndex(static_cast<uint8_t>(action->GroupIndex()));
  if (!ACheckDefaults || FImageIndex == -1) SetImageIndex(action->ImageIndex());
  if (!ACheckDefaults || FShortCut == 0) SetShortCut(action->ShortCut());
  if (!ACheckDefaults || FVisible) SetVisible(action->Visible());
  if (!ACheckDefaults || !OnClick.Assigned()) OnClick = action->OnExecute;
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  TBasicAction* action = Action();
  // An action that checks itself checks the item through the link.
  auto* custom = Cast<TCustomAction>(action);
  // A radio item always ends up checked, so clicking it twice does not clear it; a plain item
  // toggles.
  if (FAutoCheck && !(custom && custom->AutoCheck())) SetChecked(FRadioItem || !FChecked);
  // A handler of the item's own takes precedence over the action. If OnClick is just the action's
  // OnExecute, the action is executed through the link instead, so the handler is not called
  // twice. While designing, the action is not executed and an assigned OnClick is called directly.
  if (OnClick.Assigned() && (!action || !(OnClick == action->OnExecute)))
    OnClick(this);
  else if (action && !ComponentState().Contains(csDesigning))
    FActionLink->Execute(this);
  else if (OnClick.Assigned())
    OnClick(this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

void TMenuItem::GetChildren(const std::function<void(TComponent* AChild)>& AProc) {
  for (int32_t i = 0; i < Count(); ++i) AProc(FItems.Items(i));
}

// Returns nullptr for a class that is not a menu item. The local TOwned frees the new item if Add
// throws; after release, its owner, this item, is responsible for it.
TComponent* TMenuItem::CreateStreamedChild(TClass AClass) {
  if (!AClass->InheritsFrom(TMenuItem::StaticClass())) return nullptr;
  TOwned<TMenuItem> item(CreateObject<TMenuItem>(AClass, this));
  Add(item.get());
  return item.release();
}

// ==== TMenu ====

void TMenu::PublishProperties(TClassPublisher<TMenu>& P) {
  P.Property(u"Images", &TMenu::Images, &TMenu::SetImages);
}

// The root has no component owner, since FItems holds it. Its FMenu is what lets GetParentMenu
// find this menu from any depth.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(MakeOwned<TMenuItem>(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() = default;

void TMenu::BeforeDestruction() {
  TReleaseErrors errors;
  // Frees the whole item tree while the menu itself is still intact. From here on Items() is
  // nullptr, which FindItem allows for.
  errors.Run([this] { FItems.reset(); });
  errors.Run([this] { SetImages(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The image list is not owned. The notification is moved from the old list to the new one, so that
// Notification can clear the pointer when the list is destroyed first.
void TMenu::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) RemoveFreeNotification(FImages);
  FImages = AValue;
  if (FImages) FreeNotification(FImages);
}

TOwned<TMenuItem> TMenu::CreateMenuItem(TComponent* AOwner) { return MakeOwned<TMenuItem>(AOwner); }

namespace {
// Searches depth first: an item, then its sub-items, then its next sibling. The starting item is
// not tested, so a menu's root is never returned.
template <class P>
TMenuItem* FindInTree(TMenuItem* AItem, const P& AMatches) {
  for (int32_t i = 0; i < AItem->Count(); ++i) {
    TMenuItem* child = AItem->Items(i);
    if (AMatches(child)) return child;
    if (TMenuItem* found = FindInTree(child, AMatches)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(int32_t AValue, TFindItemKind AKind) const {
  if (!FItems) return nullptr;
  switch (AKind) {
    case fkCommand: return FindInTree(FItems.get(), [AValue](TMenuItem* I) { return I->Command() == AValue; });
    case fkShortCut:
      // 0 means "no shortcut"; searching for it would return the first item that has none.
      return AValue == 0 ? nullptr
                         : FindInTree(FItems.get(), [AValue](TMenuItem* I) { return I->ShortCut() == AValue; });
    case fkHandle: return nullptr;
  }
  return nullptr;
}

bool TMenu::IsShortCut(TShortCut AShortCut) {
  // Only the first match counts. If it turns out to be disabled, no later item with the same
  // shortcut is tried.
  TMenuItem* item = FindItem(AShortCut, fkShortCut);
  if (!item) return false;
  // Updates the action before the enabled test, so the decision rests on its present state and not
  // on that of the last update.
  item->InitiateAction();
  // Climbs from the item to the top level and stops before the root, whose own Enabled is not
  // consulted.
  for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
    if (!i->Enabled()) return false;
  item->Click();
  return true;
}

void TMenu::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FImages) FImages = nullptr;
}

void TMenu::GetChildren(const std::function<void(TComponent* AChild)>& AProc) { FItems->GetChildren(AProc); }

TComponent* TMenu::CreateStreamedChild(TClass AClass) { return FItems->CreateStreamedChild(AClass); }

// ==== TPopupMenu ====

void TPopupMenu::PublishProperties(TClassPublisher<TPopupMenu>& P) {
  P.Property(u"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  P.Event<TNotifyEvent>(u"OnPopup");
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

// Drops the popup component and its notification before the inherited step frees the items.
void TPopupMenu::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { SetPopupComponent(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  // The point is stored first so that an OnPopup handler can already read it. The actions are
  // updated after the handler, which means items it adds are included.
  FPopupPoint = TPoint{X, Y};
  DoPopup(this);
  // Covers the top-level items only; the actions of sub-items are not updated here.
  Items()->FItems.Walk([](TMenuItem* AItem) { AItem->InitiateAction(); });
}

void TPopupMenu::DoPopup(TObject* ASender) {
  if (OnPopup.Assigned()) OnPopup(ASender);
}

void TPopupMenu::SetPopupComponent(TComponent* AValue) {
  if (FPopupComponent == AValue) return;
  if (FPopupComponent) RemoveFreeNotification(FPopupComponent);
  FPopupComponent = AValue;
  if (FPopupComponent) FreeNotification(FPopupComponent);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  // The component is not owned and may go before the menu does; without this the pointer would
  // dangle.
  if (AOperation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}
