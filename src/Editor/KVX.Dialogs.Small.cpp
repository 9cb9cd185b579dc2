/*
 * Builds and runs four modal dialogs in code: a choice of parent container, the parts of a view to
 * copy, the notes of an upgrade and the about box. A static Execute creates the form, whose
 * AfterCreate makes the controls; it then fills them where there is input, shows the form and, for
 * the first two, reads the answer from the controls while the form still exists. The parent dialog
 * takes its rows from KVXParentChoices and asks the desktop's drop rules on each change of focus
 * whether OK may be pressed. The copy dialog turns an options byte into check boxes and back.
 */
#include "Editor/KVX.Dialogs.Small.h"

#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Designer.Helper.h"
#include "Editor/KVX.Designer.Resources.h"
#include "Editor/KVX.Dialogs.Controls.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Controls/SizeConstraints.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Format.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Strings.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

ZRL_IMPLEMENT_CLASS(TfrmCopySpecial)
ZRL_IMPLEMENT_CLASS(TfrmUpgradeNotes)
ZRL_IMPLEMENT_CLASS(TfrmAbout)
ZRL_IMPLEMENT_CLASS(TfrmChangeParent)

namespace {

// The bits of the storing options.
constexpr uint8_t kBindings = 0x01;
// This bit has no box of its own: Options sets it together with kDrawables, while SetOptions looks
// at kDrawables alone. A byte of just 0x02 therefore shows no box checked and comes back as 0 on
// OK.
constexpr uint8_t kColors = 0x02;
constexpr uint8_t kFonts = 0x04;
constexpr uint8_t kDrawables = 0x08;
constexpr uint8_t kPosition = 0x10;
constexpr uint8_t kAllOther = 0x40;

}  // namespace

// ---- Change parent ----

std::vector<TKVXParentChoice> KVXParentChoices(TKVXBaseControl* ASelected, TKVXBaseControl* ARoot) {
  // Walks the tree from the top, parents before children, so an entry's ParentIndex always names
  // an earlier entry. A root container holding A, which holds B, gives {root, -1}, {A, 0}, {B, 1}.
  std::vector<TKVXParentChoice> choices;
  if (ASelected == nullptr || ARoot == nullptr) return choices;
  // A view inside a list-view item moves only within that item.
  TKVXBaseControl* scope = ARoot;
  // The search starts at ASelected itself. A selected list-view item thus becomes its own scope,
  // the walk stops at its first step and there are no choices.
  for (TKVXBaseControl* view = ASelected; view != nullptr; view = view->Parent())
    if (Is<TKVXSkinnedListViewItem>(view)) {
      scope = view;
      break;
    }
  // A lambda cannot name itself, so the walk is handed to itself as its first argument.
  const auto walk = [&](const auto& AWalk, TKVXBaseControl* AView, int32_t AParentIndex) -> void {
    // Returning here leaves out the whole subtree, which keeps a view from being moved into itself
    // or its own descendants. The scope is exempt from the list-view item test, or a walk inside
    // an item would end before it began.
    if (AView == ASelected || (AView != scope && Is<TKVXSkinnedListViewItem>(AView))) return;
    int32_t index = AParentIndex;
    // A view that is no container adds no entry but is still walked; its children receive the
    // index of the container above it.
    if (Is<TKVXSkinnedContainer>(AView)) {
      choices.push_back({AView, AParentIndex});
      index = static_cast<int32_t>(choices.size()) - 1;
    }
    for (int32_t i = 0; i < AView->ControlCount(); ++i) AWalk(AWalk, AView->GetControl(i), index);
  };
  walk(walk, scope, -1);
  return choices;
}

void TfrmChangeParent::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmChangeParent");
  SetCaption(u"Change Parent");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  KVXDialogSize(this, 354, 411, 360, 440);
  FContainers = KVXDialogControl<TZRLTreeList>(this, TRect(8, 8, 346, 369), u"tlContainers");
  FContainers->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  FContainers->Columns()->Add(u"");
  FContainers->OptionsView()->Columns()->SetVisible(false);
  FContainers->OptionsView()->Columns()->SetAutoWidth(true);
  FContainers->SetOnFocusedNodeChanged(MethodOf<&TfrmChangeParent::FocusChanged>(this));
  // The structure list's pictures: each row shows the container's.
  if (TdmResources* resources = KVXFindResources())
    FContainers->OptionsView()->Nodes()->SetImages(resources->ImageList(isStructure, 96, false));
  FOK = KVXDialogButton(this, TRect(182, 377, 262, 403), u"btnOK", u"OK", mrOk);
  FCancel = KVXDialogButton(this, TRect(266, 377, 346, 403), u"btnCancel", u"Cancel", mrCancel);
  // The buttons keep to the bottom right corner while the tree, anchored on all four sides, takes
  // up a change of size.
  for (TZRLButton* button : {FOK, FCancel}) button->SetAnchors(TAnchors{akRight, akBottom});
  // No row is there to move into yet; FocusChanged sets the state once Fill has run.
  FOK->SetEnabled(false);
}

// The two fields are set before any row is added, because a change of focus while the tree fills
// already calls CanApply, which reads both.
void TfrmChangeParent::Fill(TKVXDesignDesktop* ADesigner, TKVXBaseControl* ASelected) {
  FDesigner = ADesigner;
  FSelected = ASelected;
  std::vector<TZRLTreeListNode*> nodes;
  for (const TKVXParentChoice& choice : KVXParentChoices(ASelected, ADesigner->View())) {
    // The parent's node is already in the list, since the choices come parents first; nodes and
    // choices share their indices.
    TZRLTreeListNode* parent = choice.ParentIndex >= 0 ? nodes[static_cast<size_t>(choice.ParentIndex)]
                                                       : FContainers->RootNode();
    TZRLTreeListNode* node = parent->AddChild({ViewDisplayName(choice.Container)});
    node->SetData(choice.Container);
    node->SetImageIndex(4);  // the container's picture of the structure list
    nodes.push_back(node);
  }
  FContainers->RootNode()->ExpandCollapseChildren(true, true);
  // The drop rules refuse the present parent, so the dialog opens with its row focused and OK
  // disabled until another row is chosen.
  FContainers->SetFocusedNodeData(ASelected->Parent());
  // Called directly so that OK is right even when setting the focus raised no event.
  FocusChanged(this);
}

TKVXBaseControl* TfrmChangeParent::FocusedContainer() const {
  return FContainers->FocusedNode() != nullptr ? static_cast<TKVXBaseControl*>(FContainers->FocusedNodeData())
                                               : nullptr;
}

// Asks the designer whether dropping the selected view into the focused container is allowed, so
// the dialog and a drag follow the same rule. Without a focused row or before Fill the answer is
// false.
bool TfrmChangeParent::CanApply() const {
  TKVXBaseControl* container = FocusedContainer();
  return container != nullptr && FDesigner != nullptr &&
         TKVXDesignDesktopHelper(FDesigner).CanDrop(container, FSelected, dtimInto);
}

void TfrmChangeParent::FocusChanged(TObject* /*Sender*/) { FOK->SetEnabled(CanApply()); }

// Returns false without showing anything when no view or the root is selected, as the root has no
// parent to change.
bool TfrmChangeParent::Execute(HWND AOwnerWndHandle, TKVXDesignDesktop* ADesigner) {
  TKVXDesignDesktopHelper helper(ADesigner);
  TKVXBaseControl* selected = helper.SelectedView();
  if (selected == nullptr || helper.IsRootSelected()) return false;
  TOwned<TfrmChangeParent> dialog = CreateDialog<TfrmChangeParent>(AOwnerWndHandle);
  dialog->Fill(ADesigner, selected);
  // OK is disabled without a row to move into, but a key may still close the dialog with it.
  if (dialog->ShowModal() != mrOk || !dialog->CanApply()) return false;
  // Done while the dialog still exists, because the focused container is read from its tree.
  helper.ChangeParent(dialog->FocusedContainer());
  return true;
}

// ---- Copy Special ----

void TfrmCopySpecial::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmCopySpecial");
  SetCaption(u"Copy Special");
  SetBorderStyle(bsToolWindow);
  SetPosition(poMainFormCenter);
  KVXDialogSize(this, 313, 177);
  // Rows are 24 apart and 20 high: row 0 spans 10 to 30 and row 4 spans 106 to 126, which leaves
  // room above the OK button at 143.
  const auto box = [this](int32_t ARow, std::u16string_view AName, std::u16string_view ACaption) {
    TZRLCheckBox* made = KVXDialogControl<TZRLCheckBox>(this, TRect(12, 10 + ARow * 24, 300, 30 + ARow * 24), AName);
    made->SetCaption(UnicodeString(ACaption));
    return made;
  };
  FBindings = box(0, u"cbBindings", u"Bindings");
  FAllOther = box(1, u"cbAllOther", u"All other properties");
  FPosition = box(2, u"cbPosition", u"Position");
  FFonts = box(3, u"cbFonts", u"Fonts");
  FGraphicResources = box(4, u"cbGraphicResources", u"Graphic resources");
  FOK = KVXDialogButton(this, TRect(221, 143, 301, 169), u"btnOK", u"OK", mrOk);
}

void TfrmCopySpecial::SetOptions(uint8_t AOptions) {
  FBindings->SetChecked((AOptions & kBindings) != 0);
  FFonts->SetChecked((AOptions & kFonts) != 0);
  FGraphicResources->SetChecked((AOptions & kDrawables) != 0);
  FPosition->SetChecked((AOptions & kPosition) != 0);
  FAllOther->SetChecked((AOptions & kAllOther) != 0);
}

// Builds the byte from zero, so a bit that no box stands for is dropped. Bindings and graphic
// resources checked give 0x01 | 0x02 | 0x08 = 0x0B; a byte of 0x7F put in by SetOptions comes back
// as 0x5F.
uint8_t TfrmCopySpecial::Options() const {
  uint8_t options = 0;
  if (FBindings->Checked()) options |= kBindings;
  if (FFonts->Checked()) options |= kFonts;
  if (FGraphicResources->Checked()) options |= kColors | kDrawables;
  if (FPosition->Checked()) options |= kPosition;
  if (FAllOther->Checked()) options |= kAllOther;
  return options;
}

// AOptions is written on OK only; closing the dialog in another way leaves the caller's value as
// it was.
bool TfrmCopySpecial::Execute(HWND AOwnerWndHandle, uint8_t& AOptions) {
  TOwned<TfrmCopySpecial> dialog = CreateDialog<TfrmCopySpecial>(AOwnerWndHandle);
  dialog->SetOptions(AOptions);
  if (dialog->ShowModal() != mrOk) return false;
  AOptions = dialog->Options();
  return true;
}

// ---- Upgrade notes ----

void TfrmUpgradeNotes::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmUpgradeNotes");
  SetCaption(u"Upgrade Notes");
  SetBorderStyle(bsSingle);
  SetPosition(poMainFormCenter);
  KVXDialogSize(this, 502, 237);
  FLog = KVXDialogControl<TZRLMemo>(this, TRect(8, 8, 494, 195), u"meLog");
  FLog->SetReadOnly(true);
  FLog->SetScrollBars(ssVertical);
  // Notes to read, not a field to type into: the memo lies on the window's own background.
  FLog->Style()->ColorContent()->SetID(u"Common.Colors.Background1");
  FOK = KVXDialogButton(this, TRect(414, 203, 494, 229), u"btnOK", u"OK", mrOk);
}

// From 1020 to 1040 the warning gets 1.02 and 1.04, and the notes asked for are those of 1030,
// 1040 and 1050. The counter is 64 bits wide so that versions near the int32_t limit cannot
// overflow it.
UnicodeString TfrmUpgradeNotes::NotesText(int32_t APrevVersion, int32_t AVersion) {
  UnicodeString text;
  const UnicodeString warning = sWarningProjectUpgraded();
  // A translation that does not fit two numbers must not stop the project from loading.
  if (FormatFits(warning, {TVarRec::vtExtended, TVarRec::vtExtended}))
    text = Format(warning, {APrevVersion / 1000.0, AVersion / 1000.0}, TFormatSettings::Invariant());
  else
    text = warning;
  text += u"\r\n";
  // The notes of each step up to one past the new version.
  for (int64_t v = int64_t{APrevVersion} + 10; v - 10 <= AVersion; v += 10) {
    UnicodeString note;
    // A step without a text in the language file adds nothing, not even an empty line.
    if (zrLocalization()->ReadStringEx(u"Common", u"sUpgradeNotes" + IntToStr(v), note)) text += note + u"\r\n";
  }
  return text;
}

void TfrmUpgradeNotes::Execute(HWND AOwnerWndHandle, int32_t APrevVersion, int32_t AVersion) {
  TOwned<TfrmUpgradeNotes> dialog = CreateDialog<TfrmUpgradeNotes>(AOwnerWndHandle);
  dialog->FLog->SetText(NotesText(APrevVersion, AVersion));
  dialog->ShowModal();
}

// ---- About ----

int64_t KVXBuildTime() noexcept { return SKINEDITOR_BUILD_TIME; }

// ABuildTime is in seconds and the conversion takes milliseconds, hence the factor 1000; the UTC
// result is then moved to local time, so the same build shows different hours in different time
// zones.
UnicodeString TfrmAbout::InfoText(int64_t ABuildTime) {
  const TDateTime built = zrUTCToLocalTime(UnixMillisecondsToDateTime(ABuildTime * 1000));
  return u"[b]Tavu for Android v3.20 - Skin Editor[/b]\r\nv1.23.151, built at " +
         FormatDateTime(u"yyyy.MM.dd hh:mm", built) + u"\r\nControls by the ZRL control library";
}

void TfrmAbout::AfterCreate() {
  inherited::AfterCreate();
  SetName(u"frmAbout");
  SetCaption(u"About");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  KVXDialogSize(this, 389, 141);
  // The logo is no control: the form owns the image and draws it in Paint, so it has to be loaded
  // before the first paint.
  FLogo = MakeOwned<TZRLSkinImage>();
  FLogo->LoadFromResource(HInstance(), u"ABOUT_LOGO", RT_RCDATA);
  FInfo = KVXDialogControl<TZRLFormattedLabel>(this, TRect(88, 16, 380, 100), u"lbInfo");
  FInfo->SetText(InfoText(KVXBuildTime()));
  FOK = KVXDialogButton(this, TRect(301, 107, 381, 133), u"btnOK", u"OK", mrOk);
}

// The inherited paint comes first, so that the logo lies on top of what it draws.
void TfrmAbout::Paint() {
  inherited::Paint();
  // The logo at 16, 16 in the form's scale.
  const int32_t side = 64 * PixelsPerInch() / 96;
  // At 96 pixels per inch the logo spans 16 to 80 and ends left of the label at 88; at 144 its
  // margin is 24 and its side 96.
  const int32_t margin = 16 * PixelsPerInch() / 96;
  FLogo->Draw(Canvas()->Handle(), TRect(margin, margin, margin + side, margin + side), 0);
}

void TfrmAbout::Execute(HWND AOwnerWnd) {
  TOwned<TfrmAbout> dialog = CreateDialog<TfrmAbout>(AOwnerWnd);
  dialog->ShowModal();
}
