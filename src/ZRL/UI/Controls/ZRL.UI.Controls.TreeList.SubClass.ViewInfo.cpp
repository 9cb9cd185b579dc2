#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"

#include <algorithm>

#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.Controllers.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"

ZRL_IMPLEMENT_CLASS(TZRLStyleTreeList)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassPainter)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassCustomViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentCell, IZRLHotTrackObject)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentGroupCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentNodeCellViewInfo)
ZRL_IMPLEMENT_CLASS(TZRLTreeListSubClassContentViewInfo, IZRLCompoundControlSubClassContent)

namespace {

// The height of "Qq" in a font resource of a style.
int32_t TextHeightOf(TZRLResourceFont* AFont) {
  TOwned<TFont> font = MakeOwned<TFont>();
  AFont->AssignTo(font.get());
  return zrTextHeight(font.get());
}

}  // namespace

// ==== TZRLStyleTreeList ====

void TZRLStyleTreeList::PublishProperties(TClassPublisher<TZRLStyleTreeList>& P) {
  using S = TZRLStyleTreeList;
  static constexpr const char16_t* kColors[] = {
      u"BorderColor",         u"BackgroundColor",         u"BackgroundColorDisabled",
      u"FocusRectColor",      u"GridColor",               u"IncSearchColor",
      u"IncSearchColorText",  u"SelectionRectColor",      u"GroupHeaderColor",
      u"GroupHeaderColorBorder", u"RowColor1",            u"RowColor2",
      u"RowColorFocused",     u"RowColorFocusedText",     u"RowColorHovered",
      u"RowColorHoveredText", u"RowColorSelected",        u"RowColorSelectedInactive",
      u"RowColorSelectedText", u"RowColorSelectedTextInactive", u"RowColorDisabledText",
      u"RowColorText"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kColors)); ++i)
    P.Indexed(kColors[i], i, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  static constexpr const char16_t* kTextures[] = {u"CheckMark", u"ColumnHeader", u"ColumnHeaderSortingArrow",
                                                  u"GroupHeaderExpandButton", u"RowExpandButton"};
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTextures)); ++i)
    P.Indexed(kTextures[i], i, &S::GetTexture, &S::SetTexture).Stored(&S::IsTextureStored);
  P.Indexed(u"ColumnHeaderFont", 0, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"GroupHeaderFont", 1, &S::GetFont, &S::SetFont).Stored(&S::IsFontStored);
  P.Indexed(u"GroupHeaderContentOffsets", 0, &S::GetMargins, &S::SetMargins).Stored(&S::IsMarginsStored);
  P.Indexed(u"RowContentOffsets", 1, &S::GetMargins, &S::SetMargins).Stored(&S::IsMarginsStored);
}

void TZRLStyleTreeList::InitializeResources() {
  // True: the colour keeps an alpha channel.
  struct TColorID {
    const char16_t* ID;
    bool Alpha;
  };
  static constexpr TColorID kColors[] = {
      {u"EditBox.Colors.Border", true},
      {u"EditBox.Colors.Content", true},
      {u"EditBox.Colors.ContentDisabled", true},
      {nullptr, false},  // FocusRectColor
      {u"TreeList.Colors.Grid", true},
      {u"TreeList.Colors.IncSearch", false},
      {u"TreeList.Colors.IncSearchText", false},
      {u"TreeList.Colors.SelectionRect", true},
      {u"TreeList.Colors.GroupHeader", true},
      {u"TreeList.Colors.GroupHeaderBorder", true},
      {u"TreeList.Colors.Row1", true},
      {u"TreeList.Colors.Row2", true},
      {u"TreeList.Colors.RowFocused", true},
      {u"TreeList.Colors.RowFocusedText", false},
      {u"TreeList.Colors.RowHovered", true},
      {u"TreeList.Colors.RowHoveredText", false},
      {u"TreeList.Colors.RowSelected", true},
      {u"TreeList.Colors.RowSelectedInactive", true},
      {u"TreeList.Colors.RowSelectedText", false},
      {u"TreeList.Colors.RowSelectedTextInactive", false},
      {u"EditBox.Colors.TextDisabled", false},
      {u"EditBox.Colors.Text", false},
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kColors)); ++i) {
    if (kColors[i].ID)
      GetColor(i)->InitailizeDefaults(kColors[i].ID, kColors[i].Alpha);
    else
      GetColor(i)->InitailizeDefaults(u"", clDefault);
  }
  CheckMark()->InitailizeDefaults(u"Buttons.Textures.CheckBox");
  ColumnHeader()->InitailizeDefaults(u"TreeList.Textures.ColumnHeader");
  ColumnHeaderSortingArrow()->InitailizeDefaults(u"TreeList.Textures.ColumnHeaderSortingArrow");
  GroupHeaderExpandButton()->InitailizeDefaults(u"TreeList.Textures.GroupHeaderExpandButton");
  RowExpandButton()->InitailizeDefaults(u"TreeList.Textures.RowExpandButton");
  ColumnHeaderFont()->InitailizeDefaults(u"TreeList.Fonts.ColumnHeader");
  GroupHeaderFont()->InitailizeDefaults(u"TreeList.Fonts.GroupHeader");
  GroupHeaderContentOffsets()->InitailizeDefaults(u"TreeList.Margins.GroupHeaderContentOffsets", TRect(4, 4, 4, 4));
  RowContentOffsets()->InitailizeDefaults(u"TreeList.Margins.RowContentOffsets", TRect(4, 4, 4, 4));
}

TAlphaColor TZRLStyleTreeList::GetRowColor(bool AOdd) { return (AOdd ? RowColor2() : RowColor1())->GetValue(); }

TAlphaColor TZRLStyleTreeList::GetRowColorSelected(bool AFocused) {
  const TAlphaColor inactive = RowColorSelectedInactive()->GetValue();
  if (!AFocused && !TAlphaColorHelper::IsDefault(inactive)) return inactive;
  return RowColorSelected()->GetValue();
}

TColor TZRLStyleTreeList::GetRowColorSelectedText(bool AFocused) {
  const TColor inactive = RowColorSelectedTextInactive()->AsColor();
  if (!AFocused && inactive != clDefault) return inactive;
  return RowColorSelectedText()->AsColor();
}

TColor TZRLStyleTreeList::GetRowColorText(bool AEnabled) {
  return (AEnabled ? RowColorText() : RowColorDisabledText())->AsColor();
}

// ==== TZRLTreeListSubClassPainter ====

TZRLTreeListSubClassPainter::TZRLTreeListSubClassPainter(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassPersistent(ASubClass) {}

TZRLTreeListSubClass* TZRLTreeListSubClassPainter::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLStyleTreeList* TZRLTreeListSubClassPainter::Style() const { return TreeList()->Style(); }

TSize TZRLTreeListSubClassPainter::GetCheckBoxSize() { return Style()->CheckMark()->FrameSize(); }

TRect TZRLTreeListSubClassPainter::GetColumnContentOffsets() { return Style()->ColumnHeader()->ContentOffsets(); }

TSize TZRLTreeListSubClassPainter::GetColumnSortArrowSize() {
  return Style()->ColumnHeaderSortingArrow()->FrameSize();
}

int32_t TZRLTreeListSubClassPainter::GetDropTargetBorderThin() { return ScaleFactor()->Apply(3); }

TRect TZRLTreeListSubClassPainter::GetGroupContentOffsets() {
  return ScaleFactor()->Apply(Style()->GroupHeaderContentOffsets()->GetValue());
}

TSize TZRLTreeListSubClassPainter::GetGroupExpandButtonSize() {
  return Style()->GroupHeaderExpandButton()->FrameSize();
}

int32_t TZRLTreeListSubClassPainter::GetLevelOffset() {
  return GetNodeExpandButtonSize().cx + ScaleFactor()->Apply(5);
}

TRect TZRLTreeListSubClassPainter::GetNodeContentOffsets() {
  return ScaleFactor()->Apply(Style()->RowContentOffsets()->GetValue());
}

TSize TZRLTreeListSubClassPainter::GetNodeExpandButtonSize() { return Style()->RowExpandButton()->FrameSize(); }

// ==== TZRLTreeListSubClassCustomViewInfo ====

TZRLTreeListSubClassCustomViewInfo::TZRLTreeListSubClassCustomViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassCustomViewInfo(ASubClass) {}

TZRLTreeListSubClass* TZRLTreeListSubClassCustomViewInfo::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLTreeListSubClassPainter* TZRLTreeListSubClassCustomViewInfo::Painter() const { return TreeList()->Painter(); }

// ==== TZRLTreeListSubClassViewInfo ====

TZRLTreeListSubClassViewInfo::TZRLTreeListSubClassViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLTreeListSubClassCustomViewInfo(ASubClass) {}

TZRLTreeListSubClassViewInfo::~TZRLTreeListSubClassViewInfo() = default;

void TZRLTreeListSubClassViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FContent = CreateContentViewInfo();
}

void TZRLTreeListSubClassViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { FContent.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TZRLTreeListSubClassContentViewInfo> TZRLTreeListSubClassViewInfo::CreateContentViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentViewInfo>(TreeList());
}

TZRLBorders TZRLTreeListSubClassViewInfo::Borders() const { return TreeList()->OptionsView()->Borders(); }

TRect TZRLTreeListSubClassViewInfo::BorderWidths() const {
  const TZRLBorders borders = Borders();
  const auto width = [&](TZRLBorder ASide) { return borders.Contains(ASide) ? kBorderWidth : 0; };
  return TRect(width(mLeft), width(mTop), width(mRight), width(mBottom));
}

void TZRLTreeListSubClassViewInfo::GetContentBounds(TRect& R) { R = zrRectContent(FBounds, kBorderWidth, Borders()); }

void TZRLTreeListSubClassViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  TRect content;
  GetContentBounds(content);
  FContent->Calculate(content, AChanges);
}

bool TZRLTreeListSubClassViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  return FContent->CalculateHitTest(AInfo) || inherited::CalculateHitTest(AInfo);
}

void TZRLTreeListSubClassViewInfo::DoDraw(TCanvas* ACanvas) { FContent->Draw(ACanvas); }

// ==== TZRLTreeListSubClassContentCell ====

void TZRLTreeListSubClassContentCell::Enter() { InvalidateIfTracked(); }

void TZRLTreeListSubClassContentCell::Leave() { InvalidateIfTracked(); }

void TZRLTreeListSubClassContentCell::InvalidateIfTracked() {
  TZRLTreeListSubClass* treeList = static_cast<TZRLTreeListSubClassContentCellViewInfo*>(ViewInfo())->TreeList();
  if (treeList->OptionsBehavior()->HotTrack() || treeList->OptionsView()->CheckBoxes())
    treeList->InvalidateRect(Bounds());
}

// ==== TZRLTreeListSubClassContentCellViewInfo ====

TZRLTreeListSubClassContentCellViewInfo::TZRLTreeListSubClassContentCellViewInfo(
    TZRLTreeListSubClassContentViewInfo* AOwner)
    : TZRLCompoundControlSubClassBaseCheckableContentCellViewInfo(AOwner), FOwner(AOwner) {}

bool TZRLTreeListSubClassContentCellViewInfo::IsFocused() const {
  return FData && TreeList()->FocusedObject() == FData;
}

TZRLTreeListSubClass* TZRLTreeListSubClassContentCellViewInfo::TreeList() const { return FOwner->TreeList(); }

TZRLTreeListSubClassPainter* TZRLTreeListSubClassContentCellViewInfo::Painter() const { return FOwner->Painter(); }

TColor TZRLTreeListSubClassContentCellViewInfo::GetFocusRectColor() {
  return TreeList()->Style()->FocusRectColor()->AsColor();
}

// ==== TZRLTreeListSubClassContentGroupCellViewInfo ====

int32_t TZRLTreeListSubClassContentGroupCellViewInfo::MeasureHeight() { return FOwner->GetActualGroupHeight(); }

TZRLTreeListGroup* TZRLTreeListSubClassContentGroupCellViewInfo::Group() const {
  return static_cast<TZRLTreeListGroup*>(FData);
}

TRect TZRLTreeListSubClassContentGroupCellViewInfo::DoGetFocusRect() {
  TRect r = Bounds();
  --r.Bottom;
  return r;
}

bool TZRLTreeListSubClassContentGroupCellViewInfo::HasFocusRect() { return IsFocused() && TreeList()->Focused(); }

// ==== TZRLTreeListSubClassContentNodeCellViewInfo ====

void TZRLTreeListSubClassContentNodeCellViewInfo::Calculate(int32_t AWidth, int32_t AHeight) {
  inherited::Calculate(AWidth, AHeight);
  const TZRLTreeListGridLines lines = OptionsNodes()->GridLines();
  const bool drawn = TAlphaColorHelper::IsValid(TreeList()->Style()->GridColor()->GetValue());
  FHasHorzSeparators = drawn && lines.Contains(tlglHorzontal);
  FHasVertSeparators = drawn && lines.Contains(tlglVertical);
}

void TZRLTreeListSubClassContentNodeCellViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  FAbsoluteNodeIndex = -1;
}

void TZRLTreeListSubClassContentNodeCellViewInfo::Initialize(TObject* AData, int32_t AHeight) {
  inherited::Initialize(AData, FHasHorzSeparators ? AHeight - 1 : AHeight);
}

int32_t TZRLTreeListSubClassContentNodeCellViewInfo::MeasureHeight() {
  int32_t height = FOwner->GetActualNodeHeight();
  if (TZRLTreeListNode* node = Node()) TreeList()->DoGetNodeHeight(node, height);
  // Rows lie one below the other: a row of no height would break the order the rows are found by.
  height = std::max(height, 1);
  return FHasHorzSeparators ? height + 1 : height;
}

int32_t TZRLTreeListSubClassContentNodeCellViewInfo::AbsoluteNodeIndex() {
  if (FAbsoluteNodeIndex < 0 && FData) FAbsoluteNodeIndex = FOwner->AbsoluteVisibleNodes()->IndexOf(FData);
  return FAbsoluteNodeIndex;
}

TZRLTreeListNode* TZRLTreeListSubClassContentNodeCellViewInfo::Node() const {
  return static_cast<TZRLTreeListNode*>(FData);
}

TZRLTreeListOptionsViewNodes* TZRLTreeListSubClassContentNodeCellViewInfo::OptionsNodes() const {
  return TreeList()->OptionsView()->Nodes();
}

bool TZRLTreeListSubClassContentNodeCellViewInfo::HasFocusRect() {
  return IsFocused() && Node() && !Node()->Selected();
}

bool TZRLTreeListSubClassContentNodeCellViewInfo::IsCheckBoxEnabled() {
  return Node() && Node()->CheckMarkEnabled();
}

// ==== TZRLTreeListSubClassContentViewInfo ====

TZRLTreeListSubClassContentViewInfo::TZRLTreeListSubClassContentViewInfo(TZRLTreeListSubClass* ASubClass)
    : TZRLCompoundControlSubClassScrollContainerViewInfo(ASubClass) {}

TZRLTreeListSubClassContentViewInfo::~TZRLTreeListSubClassContentViewInfo() = default;

void TZRLTreeListSubClassContentViewInfo::AfterConstruction() {
  inherited::AfterConstruction();
  FAbsoluteVisibleNodes = MakeOwned<TZRLTreeListNodeList>();
  FViewItems = CreateViewItems();
  FGroupViewInfo = CreateGroupViewInfo();
  FNodeViewInfo = CreateNodeViewInfo();
}

void TZRLTreeListSubClassContentViewInfo::BeforeDestruction() {
  TReleaseErrors errors;
  // The cells first: they point at the row view infos.
  errors.Run([this] { FViewItems.Free(); });
  errors.Run([this] { FAbsoluteVisibleNodes.Free(); });
  errors.Run([this] { FGroupViewInfo.Free(); });
  errors.Run([this] { FNodeViewInfo.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TZRLTreeListSubClass* TZRLTreeListSubClassContentViewInfo::TreeList() const {
  return static_cast<TZRLTreeListSubClass*>(SubClass());
}

TZRLTreeListSubClassPainter* TZRLTreeListSubClassContentViewInfo::Painter() const { return TreeList()->Painter(); }

TOwned<TZRLTreeListSubClassContentGroupCellViewInfo> TZRLTreeListSubClassContentViewInfo::CreateGroupViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentGroupCellViewInfo>(this);
}

TOwned<TZRLTreeListSubClassContentNodeCellViewInfo> TZRLTreeListSubClassContentViewInfo::CreateNodeViewInfo() {
  return MakeOwned<TZRLTreeListSubClassContentNodeCellViewInfo>(this);
}

TOwned<TZRLTreeListSubClassContentViewInfo::TViewItems> TZRLTreeListSubClassContentViewInfo::CreateViewItems() {
  return MakeOwned<TViewItems>(this);
}

// ---- Rows ----

TZRLTreeListNodeList* TZRLTreeListSubClassContentViewInfo::AbsoluteVisibleNodes() {
  ValidateViewItems();
  return FAbsoluteVisibleNodes.get();
}

TZRLTreeListSubClassContentViewInfo::TViewItems* TZRLTreeListSubClassContentViewInfo::ViewItems() {
  ValidateViewItems();
  return FViewItems.get();
}

TZRLTreeListSubClassContentCell* TZRLTreeListSubClassContentViewInfo::FindViewItem(TObject* AData) const {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  if (!FViewItemsOutdated) FViewItems->Find(AData, cell);
  return cell;
}

void TZRLTreeListSubClassContentViewInfo::ValidateViewItems() {
  if (!FViewItemsOutdated || SubClass()->IsDestroying()) return;
  RecreateSubCells();
  if (FLockViewItemsPlacement <= 0) PlaceViewItems();
}

void TZRLTreeListSubClassContentViewInfo::ClearViewItems() {
  FViewItems->Clear();
  FAbsoluteVisibleNodes->Clear();
  FViewItemsOutdated = false;
}

void TZRLTreeListSubClassContentViewInfo::RecreateSubCells() {
  FViewItemsOutdated = false;
  // Both lists keep the room the last build took.
  FAbsoluteVisibleNodes->SetCount(0);
  FAbsoluteVisibleNodes->EnsureCapacity(kRowsCapacity);
  FViewItems->BeginRebuild();
  FViewItems->EnsureCapacity(kRowsCapacity);
  TScopeExit rebuilt([this] { FViewItems->EndRebuild(); });
  PopulateViewItems(TreeList()->RootNode());
  CalculateHasSubLevels();
}

bool TZRLTreeListSubClassContentViewInfo::MatchesFilter(TZRLTreeListNode* ANode, int32_t AColumnIndex) {
  TZRLIncrementalSearch* search = TreeList()->NavigationController()->IncSearch();
  if (search->Contains(ANode->GetValue(AColumnIndex))) return true;
  // Children not loaded yet are loaded: a match may lie anywhere below.
  for (int32_t i = 0; i < ANode->ChildrenCount(); ++i)
    if (MatchesFilter(ANode->SubNodes()->GetItem(i), AColumnIndex)) return true;
  return false;
}

namespace {

// How many siblings ahead the rows' walk asks for the nodes it will read.
constexpr int32_t kNodesAhead = 4;

// Asks for what the walk over AChildren reads soon, without waiting for any of it: the node
// kNodesAhead places after AIndex (the first ones too when AIndex is 0), the children list of the
// sibling after next and the items of the next sibling's. A long tree's nodes are too many for the
// caches, and read one after the other each would wait for memory in turn; asked for ahead, they
// arrive while the rows before them are made. (The sibling after next was asked for two steps ago,
// so reading its list's address waits for nothing.) Always inline: a call of its own would look to
// the compiler like one without effects, and go.
[[gnu::always_inline]] inline void PrefetchAhead(const TZRLTreeListNodeList* AChildren, int32_t AIndex) {
  const int32_t count = AChildren->Count();
  void* const* nodes = AChildren->List();
  auto prefetchNode = [](const void* ANode) {
    // The row reads the node's first two cache lines.
    __builtin_prefetch(ANode);
    __builtin_prefetch(static_cast<const char*>(ANode) + 64);
  };
  if (AIndex == 0)
    for (int32_t i = 1; i < kNodesAhead && i < count; ++i) prefetchNode(nodes[i]);
  if (AIndex + kNodesAhead < count) prefetchNode(nodes[AIndex + kNodesAhead]);
  if (AIndex + 2 < count)
    if (const TZRLTreeListNodeList* list = static_cast<TZRLTreeListNode*>(nodes[AIndex + 2])->SubNodes())
      __builtin_prefetch(list);
  if (AIndex + 1 < count)
    if (const TZRLTreeListNodeList* list = static_cast<TZRLTreeListNode*>(nodes[AIndex + 1])->SubNodes())
      __builtin_prefetch(list->List());
}

}  // namespace

void TZRLTreeListSubClassContentViewInfo::PopulateViewItems(TZRLTreeListNode* ANode) {
  TZRLTreeListSubClass* treeList = TreeList();
  TZRLTreeListOptionsBehavior* behavior = treeList->OptionsBehavior();
  TZRLTreeListSubClassNavigationController* navigation = treeList->NavigationController();
  const bool filtering =
      behavior->IncSearchMode() == ismFilter && navigation && navigation->IncSearch()->Active();
  const int32_t searched = filtering ? navigation->IncSearchColumnIndex() : -1;
  const bool collapsible = behavior->GroupsAllowCollapse();
  TZRLTreeListGroup* previousGroup = nullptr;
  ANode->ChildrenNeeded();
  // The list and its count are read again at every step: loading a child's children may run any
  // handler, which may change this list too.
  for (int32_t i = 0;; ++i) {
    const TZRLTreeListNodeList* children = ANode->SubNodes();
    if (!children || i >= children->Count()) break;
    auto* child = static_cast<TZRLTreeListNode*>(children->List()[i]);
    PrefetchAhead(children, i);
    if (filtering && !MatchesFilter(child, std::max(searched, 0))) continue;
    TZRLTreeListGroup* group = child->Group();
    if (group != previousGroup) {
      if (group) FViewItems->Add(group, FGroupViewInfo.get());
      previousGroup = group;
    }
    if (group && group->Expanded() == false && collapsible) continue;
    FAbsoluteVisibleNodes->Add(child);
    FViewItems->Add(child, FNodeViewInfo.get());
    if (child->Expanded() && child->HasChildren()) PopulateViewItems(child);
  }
}

void TZRLTreeListSubClassContentViewInfo::CalculateHasSubLevels() {
  FHasSubLevels = false;
  const TZRLTreeListNodeList* top = TreeList()->RootNode()->SubNodes();
  if (!top) return;
  for (int32_t i = 0; i < top->Count() && !FHasSubLevels; ++i) FHasSubLevels = top->GetItem(i)->HasChildren();
}

void TZRLTreeListSubClassContentViewInfo::PlaceViewItems() {
  int32_t top = 0;
  for (int32_t i = 0; i < FViewItems->Count(); ++i) {
    TZRLTreeListSubClassContentCell* cell = FViewItems->GetItem(i);
    cell->SetTop(top);
    cell->SetHeight(cell->MeasureHeight());
    top += cell->Height();
  }
  FViewItems->UpdateVisibleBounds();
}

TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::FirstVisibleNode() {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  TViewItems* rows = ViewItems();
  rows->FindFirstVisible(rows->FirstVisible(), 1, TZRLTreeListNode::StaticClass(), cell);
  return cell ? static_cast<TZRLTreeListNode*>(cell->Data()) : nullptr;
}

TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::LastVisibleNode() {
  TZRLTreeListSubClassContentCell* cell = nullptr;
  TViewItems* rows = ViewItems();
  rows->FindFirstVisible(rows->LastVisible(), -1, TZRLTreeListNode::StaticClass(), cell);
  return cell ? static_cast<TZRLTreeListNode*>(cell->Data()) : nullptr;
}

TZRLTreeListNode* TZRLTreeListSubClassContentViewInfo::FindNearestNode(const TPoint& P, int32_t ADirection) {
  TZRLTreeListNode* nearest = nullptr;
  int32_t nearestDistance = 0;
  TViewItems* rows = ViewItems();
  for (int32_t i = 0; i < rows->Count(); ++i) {
    const TZRLTreeListSubClassContentCell* cell = rows->GetItem(i);
    if (!cell->Data()->InheritsFrom(TZRLTreeListNode::StaticClass())) continue;
    const TRect bounds = cell->Bounds();
    const int32_t distance = ADirection < 0 ? P.Y - bounds.Top : bounds.Bottom - P.Y;
    if (distance < 0 || (nearest && distance >= nearestDistance)) continue;
    nearest = static_cast<TZRLTreeListNode*>(cell->Data());
    nearestDistance = distance;
  }
  return nearest;
}

int32_t TZRLTreeListSubClassContentViewInfo::GetLineDownOffset() {
  TZRLTreeListSubClassContentCell* first = nullptr;
  if (!ViewItems()->GetCell(FViewItems->FirstVisible(), first)) return 0;
  return first->Bounds().Bottom - ViewItemsArea().Top;
}

int32_t TZRLTreeListSubClassContentViewInfo::GetLineUpOffset() {
  TZRLTreeListSubClassContentCell* first = nullptr;
  if (!ViewItems()->GetCell(FViewItems->FirstVisible(), first)) {
    // Scrolled past every row: back to the last one.
    TZRLTreeListSubClassContentCell* last = nullptr;
    return FViewItems->GetCell(FViewItems->Count() - 1, last) ? ViewItemsArea().Top - last->Bounds().Top : 0;
  }
  const int32_t hidden = ViewItemsArea().Top - first->Bounds().Top;
  if (hidden > 0) return hidden;
  TZRLTreeListSubClassContentCell* previous = nullptr;
  return FViewItems->GetCell(FViewItems->FirstVisible() - 1, previous) ? first->Top() - previous->Top() : 0;
}

void TZRLTreeListSubClassContentViewInfo::ScrollByLines(int32_t ALines, TZRLMouseWheelDirection ADirection) {
  for (int32_t i = 0; i < ALines; ++i) {
    const int32_t offset = ADirection == mwdDown ? GetLineDownOffset() : -GetLineUpOffset();
    const int32_t before = ViewportY();
    SetViewportY(before + offset);
    if (ViewportY() == before) break;
    FViewItems->UpdateVisibleBounds();
  }
}

// ---- Layout ----

TRect TZRLTreeListSubClassContentViewInfo::ViewItemsArea() const {
  TRect area = ClientBounds();
  area.Top = std::min(area.Top + FColumnBarHeight, area.Bottom);
  return area;
}

TPoint TZRLTreeListSubClassContentViewInfo::ViewItemsOrigin() const {
  const TRect area = ViewItemsArea();
  return TPoint(area.Left - ViewportX(), area.Top - ViewportY());
}

void TZRLTreeListSubClassContentViewInfo::SetSelectionRect(const TRect& AValue) {
  if (FSelectionRect == AValue) return;
  FSelectionRect = AValue;
  SubClass()->Changed({cckContent});
}

void TZRLTreeListSubClassContentViewInfo::DoCalculate(TZRLCompoundControlChanges AChanges) {
  if (AChanges.Contains(cckLayout)) {
    FMeasuredGroupHeight = -1;
    FMeasuredNodeHeight = -1;
  }
  inherited::DoCalculate(AChanges);
  if (AChanges.Contains(cckViewport)) FViewItems->UpdateVisibleBounds();
}

void TZRLTreeListSubClassContentViewInfo::CalculateSubCells(TZRLCompoundControlChanges AChanges) {
  inherited::CalculateSubCells(AChanges);
  // The column bar takes the top of the client area; the rows' area starts below it.
  FColumnBarHeight = std::min(GetActualColumnBarHeight(), ClientBounds().Height());
}

void TZRLTreeListSubClassContentViewInfo::CalculateColumnBarBounds(TRect& R) {
  const TRect client = ClientBounds();
  const int32_t left = client.Left - ViewportX();
  const int32_t right = TreeList()->OptionsView()->Columns()->AutoWidth()
                            ? client.Right
                            : std::max(client.Right, left + GetContentWidth());
  R = TRect(TreeList()->OptionsView()->Columns()->AutoWidth() ? client.Left : left, client.Top, right,
            client.Top + FColumnBarHeight);
}

int32_t TZRLTreeListSubClassContentViewInfo::CalculateContentWidth() {
  // Under AutoWidth the columns share the bar's width.
  if (TreeList()->OptionsView()->Columns()->AutoWidth()) return 0;
  int32_t width = 0;
  const TZRLTreeListColumnList* columns = TreeList()->Columns()->DrawingItems();
  for (int32_t i = 0; i < columns->Count(); ++i)
    if (TZRLTreeListColumn* column = columns->GetItem(i); column->Visible()) width += ScaleFactor()->Apply(column->Width());
  return width;
}

void TZRLTreeListSubClassContentViewInfo::CalculateViewItemTemplates() {
  FNodeViewInfo->Initialize(nullptr);
  FNodeViewInfo->Calculate(GetContentWidth(), GetActualNodeHeight());
  FGroupViewInfo->Initialize(nullptr);
  FGroupViewInfo->Calculate(GetContentWidth(), GetActualGroupHeight());
}

void TZRLTreeListSubClassContentViewInfo::CalculateContentLayout() {
  SetContentSize(TSize(std::max(ClientBounds().Width(), CalculateContentWidth()), ContentSize().cy));
  CalculateViewItemTemplates();
  if (FLockViewItemsPlacement <= 0) PlaceViewItems();
  // The column bar's band belongs to the client area: the rows scroll below it.
  SetContentSize(TSize(ContentSize().cx, FViewItems->GetContentSize() + FColumnBarHeight));
}

bool TZRLTreeListSubClassContentViewInfo::GetScrollInfo(TScrollBarKind AKind,
                                                        ZRLScrollContainer::TZRLScrollInfo& AInfo) {
  const bool scrolls = inherited::GetScrollInfo(AKind, AInfo);
  if (AKind == sbVertical) AInfo.LineSize = GetActualNodeHeight();
  return scrolls;
}

bool TZRLTreeListSubClassContentViewInfo::CalculateHitTest(TZRLHitTestInfo* AInfo) {
  if (!FBounds.Contains(AInfo->HitPoint())) return false;
  if (ScrollBarHorz()->CalculateHitTest(AInfo) || ScrollBarVert()->CalculateHitTest(AInfo)) return true;
  if (ViewItemsArea().Contains(AInfo->HitPoint()) && ViewItems()->CalculateHitTest(AInfo)) return true;
  // The empty content area.
  return TZRLCompoundControlSubClassCustomViewInfo::CalculateHitTest(AInfo);
}

// ---- Heights ----

int32_t TZRLTreeListSubClassContentViewInfo::GetActualColumnBarHeight() {
  TZRLTreeListOptionsViewColumns* options = TreeList()->OptionsView()->Columns();
  if (!options->Visible()) return 0;
  if (options->Height() != 0) return ScaleFactor()->Apply(options->Height());
  const TRect offsets = Painter()->GetColumnContentOffsets();
  return std::max(Painter()->GetCheckBoxSize().cy, TextHeightOf(TreeList()->Style()->ColumnHeaderFont())) +
         offsets.Top + offsets.Bottom;
}

int32_t TZRLTreeListSubClassContentViewInfo::GetActualGroupHeight() {
  if (FMeasuredGroupHeight < 0) {
    const int32_t height = TreeList()->OptionsView()->GroupHeight();
    if (height != 0) {
      FMeasuredGroupHeight = ScaleFactor()->Apply(height);
    } else {
      const TRect offsets = Painter()->GetGroupContentOffsets();
      FMeasuredGroupHeight = TextHeightOf(TreeList()->Style()->GroupHeaderFont()) + offsets.Top + offsets.Bottom;
    }
  }
  return FMeasuredGroupHeight;
}

int32_t TZRLTreeListSubClassContentViewInfo::GetActualNodeHeight() {
  if (FMeasuredNodeHeight < 0) {
    const int32_t height = TreeList()->OptionsView()->Nodes()->Height();
    if (height != 0) {
      FMeasuredNodeHeight = ScaleFactor()->Apply(height);
    } else {
      const TRect offsets = Painter()->GetNodeContentOffsets();
      FMeasuredNodeHeight = zrTextHeight(TreeList()->Font()) + offsets.Top + offsets.Bottom;
    }
  }
  return FMeasuredNodeHeight;
}
