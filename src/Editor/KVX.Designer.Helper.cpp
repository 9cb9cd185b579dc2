/*
 * Performs the designer's structural edits on the view selected in a desktop, and draws a skin's
 * preview picture. The Can... tests read the live selection, tree and clipboard and change
 * nothing; menus use them for their enabled states, and the operations check the same conditions
 * again before they act. A tree edit becomes a command given to FDesktop->Run, and InAction groups
 * the commands of a delete or of an added element into one history action. Copy and paste pass a
 * snapshot through the clipboard under the CF_KVXDESIGNER format.
 */
#include "Editor/KVX.Designer.Helper.h"

#include <algorithm>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/StringUtils.h"
#include "Platform/Windows/Clipboard.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Bitmaps.h"
#include "ZRL/Graphics/ZRL.Graphics.Gdiplus.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"

namespace {

constexpr std::u16string_view kCannotOpenClipboard = u"Cannot open clipboard";
// The language file's messages of the rename dialog.
constexpr int32_t kRenamePromptMessage = 8;
constexpr int32_t kRenameCaptionMessage = 9;
// The size the player's main screen is drawn at for a preview: a phone's full HD in portrait.
constexpr int32_t kPreviewSourceWidth = 1080;
constexpr int32_t kPreviewSourceHeight = 1920;

// The clipboard opened for one operation, closed again on every path.
class TOpenClipboard {
 public:
  // When the clipboard cannot be opened the constructor throws, so the destructor does not run and
  // a clipboard that was not opened here is not closed.
  TOpenClipboard() {
    if (!OpenClipboard(nullptr)) throw EInvalidOperation(UnicodeString(kCannotOpenClipboard));
  }
  ~TOpenClipboard() { CloseClipboard(); }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

// AView and every view below it are custom.
bool IsCustomTree(const TKVXBaseControl* AView) {
  if (AView->IsBuiltIn()) return false;
  for (int32_t i = 0; i < AView->ControlCount(); ++i)
    if (!IsCustomTree(AView->GetControl(i))) return false;
  return true;
}

// An action of AHistory around AOperation, closed also when it raises (keeping what ran).
template <class F>
void InAction(TWQBHistoryManager* AHistory, TWQBHistoryAction* AAction, F&& AOperation) {
  // EndAction runs once on either path. Were it missed after an exception, the action would stay
  // open, and the window's undo and redo refuse to run while there is a current action.
  AHistory->BeginAction(AAction);
  try {
    AOperation();
  } catch (...) {
    AHistory->EndAction(false);
    throw;
  }
  AHistory->EndAction(false);
}

}  // namespace

// ---- Routines ------------------------------------------------------------------------------------

UnicodeString ViewDisplayName(const TKVXBaseControl* AView) {
  if (!AView->Description().empty()) return AView->Description();
  UnicodeString id = AView->ID();
  if (!id.empty()) return id;
  if (!AView->Bindings()->Binder().empty()) return AView->Bindings()->Binder();
  const UnicodeString className = AView->ClassName();
  constexpr std::u16string_view kSkinnedPrefix = u"TKVXSkinned";
  if (className.size() >= kSkinnedPrefix.size() &&
      SameText(std::u16string_view(className).substr(0, kSkinnedPrefix.size()), kSkinnedPrefix))
    return u"Custom." + ViewKindName(AView);
  return className;
}

UnicodeString ViewKindName(const TKVXBaseControl* AView) {
  // The longer prefix is tried first, because "TKVX" also fits it: the other order would turn
  // TKVXSkinnedLabel into "SkinnedLabel" instead of "Label". A name must be longer than the prefix
  // to be cut, so a class name does not shrink to an empty kind.
  const UnicodeString className = AView->ClassName();
  for (const std::u16string_view prefix : {std::u16string_view(u"TKVXSkinned"), std::u16string_view(u"TKVX")})
    if (className.size() > prefix.size() && SameText(std::u16string_view(className).substr(0, prefix.size()), prefix))
      return className.substr(prefix.size());
  return className;
}

uint16_t CF_KVXDESIGNER() {
  static const uint16_t format = RegisterClipboardFormat(u"KVX:DESIGNER");
  return format;
}

void InitializeDesignerHelper() { CF_KVXDESIGNER(); }

bool KVXInputQuery(std::u16string_view ACaption, std::u16string_view APrompt, UnicodeString& AValue) {
  return TZRLInputQueryDialog::Execute(ACaption, APrompt, AValue);
}

// ---- The selection -------------------------------------------------------------------------------

TKVXBaseControl* TKVXDesignDesktopHelper::SelectedView() const { return Cast<TKVXBaseControl>(FDesktop->SelectedObject()); }

bool TKVXDesignDesktopHelper::IsRootSelected() const {
  // Both tests are needed: with nothing selected and no screen loaded, the two null pointers would
  // compare equal and pass as a selected root.
  TKVXBaseControl* view = SelectedView();
  return view != nullptr && view == FDesktop->View();
}

bool TKVXDesignDesktopHelper::CanModifySelected() const { return HasSelectedView() && !IsRootSelected(); }

bool TKVXDesignDesktopHelper::CanPaste() const {
  return HasSelectedView() && IsClipboardFormatAvailable(CF_KVXDESIGNER());
}

bool TKVXDesignDesktopHelper::CanClone() const { return CanModifySelected() && IsCustomTree(SelectedView()); }

bool TKVXDesignDesktopHelper::CanDeleteChildren(TKVXBaseControl* AView) const {
  // CanDelete calls back here for the grandchildren, so the pair walks the whole subtree and stops
  // at the first view that refuses. No children means yes.
  for (int32_t i = 0; i < AView->ControlCount(); ++i)
    if (!CanDelete(AView->GetControl(i))) return false;
  return true;
}

bool TKVXDesignDesktopHelper::CanDelete(TKVXBaseControl* AView) const {
  if (AView == nullptr || AView == FDesktop->View() || AView->Parent() == nullptr) return false;
  if (AView->IsBuiltIn()) {
    // Only what the screen lists as its standard elements there (existing ones included).
    if (FDesktop->WindowInfo() == nullptr) return false;
    const TOwned<TKVXElementMap> elements = FDesktop->WindowInfo()->GetAvailableStandardElements(AView, false);
    if (!elements->Contains(AView->Name())) return false;
    std::vector<UnicodeString> companions;
    // A listed pager may hold built-in children that its companions list names. They are matched
    // by name here, and then only their own children go through the general test; a pager without
    // companions falls through to that test for its children too.
    if (Is<TKVXSkinnedPager>(AView) && elements->TryGetCompanions(AView->Name(), companions)) {
      for (int32_t i = 0; i < AView->ControlCount(); ++i) {
        TKVXBaseControl* child = AView->GetControl(i);
        const bool isCompanion = std::any_of(companions.begin(), companions.end(),
                                             [&](const UnicodeString& AID) { return AID == child->Name(); });
        if (!isCompanion || !CanDeleteChildren(child)) return false;
      }
      return true;
    }
  }
  return CanDeleteChildren(AView);
}

TKVXBaseControl* TKVXDesignDesktopHelper::Scope(TKVXBaseControl* AView) {
  // Two views share a scope when this returns the same pointer: a label inside a list item gives
  // the item, a container elsewhere gives the root. CanDropInto compares the two results.
  TKVXBaseControl* scope = AView;
  while (scope->Parent() != nullptr && !Is<TKVXSkinnedListViewItem>(scope)) scope = scope->Parent();
  return scope;
}

bool TKVXDesignDesktopHelper::CanDropInto(TKVXBaseControl* ATarget, TKVXBaseControl* ASource) const {
  return Is<TKVXSkinnedContainer>(ATarget) && Scope(ATarget) == Scope(ASource) && ATarget != ASource->Parent() &&
         ASource->CanBeParent(ATarget);
}

bool TKVXDesignDesktopHelper::CanDrop(TKVXBaseControl* ATarget, TKVXBaseControl* ASource,
                                      TZRLTreeListDropTargetInsertMode AMode) const {
  if (ATarget == nullptr || ASource == nullptr || ATarget == ASource) return false;
  if (Is<TKVXSkinnedListViewItem>(ATarget) || Is<TKVXSkinnedListViewItem>(ASource)) return false;
  if (AMode == dtimBefore || AMode == dtimAfter) {
    // Siblings may be reordered even though CanDropInto refuses a view's present parent, so that
    // case is accepted before it is asked.
    TKVXBaseControl* parent = ATarget->Parent();
    if (parent == nullptr) return false;  // nothing goes beside the root
    return parent == ASource->Parent() || CanDropInto(parent, ASource);
  }
  return CanDropInto(ATarget, ASource);
}

// ---- Operations ----------------------------------------------------------------------------------

void TKVXDesignDesktopHelper::CopyToClipboard(uint8_t AMode, uint8_t AOptions) {
  TKVXBaseControl* view = SelectedView();
  if (view == nullptr) return;
  // The snapshot and its block are complete before the clipboard is opened and emptied, so a
  // failure up to there costs the user nothing already copied.
  TMemoryStream snapshot;
  WriteViewSnapshot(view, &snapshot, AMode, AOptions);
  HGLOBAL block = zrGlobalAllocFromStream(&snapshot);
  // The block is ours until the clipboard takes it.
  TScopeExit freed([&block] { GlobalFree(block); });
  // Declared after the scope guard and so destroyed before it: the clipboard is closed first, then
  // a block it did not take is freed.
  const TOpenClipboard opened;
  EmptyClipboard();
  // The guard holds block by reference: cleared after a successful hand-over, it leaves nothing to
  // free. On failure the handle is still ours and is released.
  if (SetClipboardData(CF_KVXDESIGNER(), block) != nullptr) block = nullptr;
}

void TKVXDesignDesktopHelper::PasteFromClipboard() {
  if (!HasSelectedView() || !IsClipboardFormatAvailable(CF_KVXDESIGNER())) return;
  // A handle from GetClipboardData belongs to the clipboard: it is not freed here, and the
  // clipboard stays open until the command has run.
  const TOpenClipboard opened;
  HGLOBAL block = GetClipboardData(CF_KVXDESIGNER());
  if (block == nullptr) return;  // the owner went or did not answer
  TZRLGlobalMemoryStream stream(block);
  // A block that does not load leaves no step and the view as it was, but putting the view back
  // reports a change: the project's modified mark is put back as well.
  TKVXSkinProject* project = FDesktop->Project();
  const bool modified = project != nullptr && project->Modified();
  try {
    FDesktop->Run(MakeOwned<TKVXPasteCommand>(FDesktop, &stream).release());
  } catch (...) {
    if (project != nullptr) project->SetModified(modified);
    throw;
  }
}

void TKVXDesignDesktopHelper::CloneSelected() {
  if (CanClone()) FDesktop->Run(MakeOwned<TKVXCloneViewCommand>(FDesktop).release());
}

void TKVXDesignDesktopHelper::DeleteSelected(TKVXBaseControl* AView) {
  if (!CanDelete(AView)) return;
  // Children before their parent, the last first: undone, the tree comes back parent first, in order.
  const std::function<void(TKVXBaseControl*)> deleteTree = [&](TKVXBaseControl* AItem) {
    // Indexes run downwards so that a removal does not shift the children still to come; the
    // second test covers a removal that took more than one child with it.
    for (int32_t i = AItem->ControlCount() - 1; i >= 0; --i)
      if (i < AItem->ControlCount()) deleteTree(AItem->GetControl(i));
    FDesktop->Run(MakeOwned<TKVXDeleteViewCommand>(FDesktop, AItem).release());
  };
  InAction(FDesktop->History(), MakeOwned<TKVXDeleteViewAction>(AView).release(), [&] { deleteTree(AView); });
}

bool TKVXDesignDesktopHelper::Rename(const TKVXInputQuery& AQuery) {
  if (!CanRename()) return false;
  UnicodeString description = SelectedView()->Description();
  if (!AQuery(zrLocalizedMessage(kRenameCaptionMessage), zrLocalizedMessage(kRenamePromptMessage), description))
    return false;
  FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"Description", Variant(description)).release());
  return true;
}

void TKVXDesignDesktopHelper::AddStandardElement(const UnicodeString& AName) {
  TKVXSkinnedContainer* parent = FindParentContainer(SelectedView());
  if (parent == nullptr) return;
  const TOwned<TKVXElementMap> elements = FDesktop->GetAvailableStandardElements();
  TKVXBaseControlClass elementClass = nullptr;
  // Checked before the action is opened, so a refused name leaves no empty action in the history.
  if (!elements->TryGetClass(AName, elementClass)) return;
  std::vector<UnicodeString> companions;
  elements->TryGetCompanions(AName, companions);
  InAction(FDesktop->History(), MakeOwned<TWQBHistoryAction>().release(), [&] {
    FDesktop->Run(MakeOwned<TKVXCreateSpecialViewCommand>(FDesktop, parent, elementClass, AName).release());
    if (companions.empty()) return;
    // The new element is looked up by name because the command does not return it, and the
    // companions need it as their parent.
    TKVXBaseControl* element = parent->GetControlByName(AName);
    if (element == nullptr) throw EInvalidArgument(u"Seems that special object was not created");
    for (const UnicodeString& companion : companions)
      FDesktop->Run(MakeOwned<TKVXCreateSpecialViewCommand>(FDesktop, element, TKVXSkinnedContainer::StaticClass(),
                                                            companion)
                        .release());
  });
}

void TKVXDesignDesktopHelper::Drop(TKVXBaseControl* ATarget, TKVXBaseControl* ASource,
                                   TZRLTreeListDropTargetInsertMode AMode) {
  if (ASource != FDesktop->SelectedObject()) throw EInvalidOperation(u"TKVXDesignDesktopHelper.Drop");
  if (!CanDrop(ATarget, ASource, AMode)) return;
  TKVXBaseControl* parent = AMode == dtimInto ? ATarget : ATarget->Parent();
  // A z-order is the view's index after the move: taken out of the same parent, the views after it
  // move up by one.
  const bool laterSibling = ATarget->Parent() == ASource->Parent() && ATarget->ZOrder() > ASource->ZOrder();
  // Appended at the end, which is right for a drop into the target: CanDropInto has refused
  // ASource's own parent, so ASource is not in the count. Worked example among siblings 0 to 3:
  // view 0 dropped after view 2 gets 2 + 0 = 2, before view 2 it gets 2 - 1 = 1; view 3 dropped
  // before view 1 gets 1, after it 2.
  int32_t zOrder = parent->ControlCount();
  if (AMode == dtimBefore)
    zOrder = ATarget->ZOrder() - (laterSibling ? 1 : 0);
  else if (AMode == dtimAfter)
    zOrder = ATarget->ZOrder() + (laterSibling ? 0 : 1);
  // View 0 dropped before view 1 gives 1 - 1 = 0, its own place; no step is recorded.
  if (parent == ASource->Parent() && zOrder == ASource->ZOrder()) return;  // it would stay where it is
  FDesktop->Run(MakeOwned<TKVXMoveViewCommand>(FDesktop, parent, zOrder).release());
}

void TKVXDesignDesktopHelper::ChangeParent(TKVXBaseControl* ANewParent) { Drop(ANewParent, SelectedView(), dtimInto); }

// ---- Services ------------------------------------------------------------------------------------

TOwned<TZRLImage> TKVXDesignDesktopHelper::RenderSkinPreview(TKVXSkin* ASkin) {
  TZRLBitmap bitmap(kPreviewSourceWidth, kPreviewSourceHeight, pf32bit, true);
  {
    // The inner block makes the view, the canvas and the controller go before the bitmap is turned
    // into the picture.
    TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
    TKVXSkinFiler filer(ASkin, vlDefault);
    TKVXViewLayout layout = vlDefault;
    TKVXMainWindowInfo* screen = TKVXMainWindowInfo::Class();
    // The view goes before the controller its bindings leave.
    TOwned<TKVXBaseControl> view = screen->LoadView(&filer, controller.get(), layout);
    controller->SetVariable(u"IsPlaying", Variant(true));
    screen->UpdateStates(controller.get());
    TOwned<TGpGraphics> canvas;
    zrGdipCheck(GpCreateFromDC(bitmap.Canvas()->Handle(), canvas));
    canvas->SetPixelOffsetMode(pomHalf);
    canvas->SetSmoothingMode(smAntiAlias);
    view->Calculate(TRect(0, 0, kPreviewSourceWidth, kPreviewSourceHeight));
    view->Draw(canvas.get());
  }
  TOwned<TZRLImage> preview = MakeOwned<TZRLImage>(&bitmap, afPremultiplied);
  // Averaged: a bilinear reduction would sample one pixel in four and lose thin lines.
  preview->SetStretchQuality(sqHighQuality);
  // Both sides shrink by four (1080 / 270 and 1920 / 480), so the shape is kept and sixteen source
  // pixels make one of the picture.
  preview->Resize(kPreviewWidth, kPreviewHeight);
  return preview;
}
