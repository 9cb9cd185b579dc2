#include "Editor/KVX.Designer.Desktop.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "Editor/KVX.Designer.Commands.h"
#include "Editor/KVX.Designer.Palette.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"

namespace {
constexpr std::u16string_view kDeviceKey = u"Device";
constexpr std::u16string_view kShowFrameKey = u"ShowFrame";
constexpr std::u16string_view kShowScreenButtonsKey = u"ShowScreenButtons";
constexpr std::u16string_view kProjectNotSet = u"Project was not set";
constexpr TAlphaColor kOpaqueBlack{0xFF000000u};
constexpr TAlphaColor kOpaqueWhite{0xFFFFFFFFu};

TRect Inflated(const TRect& R, int32_t ADelta) {
  return TRect(R.Left - ADelta, R.Top - ADelta, R.Right + ADelta, R.Bottom + ADelta);
}

// A palette colour of the active palette, ADefault without one.
TAlphaColor PaletteColor(std::u16string_view AName, TAlphaColor ADefault) {
  IKVXColorPalette* palette = ActiveColorPalette();
  return palette != nullptr ? palette->GetColor(AName, ADefault) : ADefault;
}
}  // namespace

// ---- Routines ------------------------------------------------------------------------------------

TKVXSkinnedContainer* FindParentContainer(TKVXBaseControl* AControl) {
  for (TKVXBaseControl* view = AControl; view != nullptr; view = view->Parent())
    if (auto* container = Cast<TKVXSkinnedContainer>(view)) return container;
  return nullptr;
}

bool FindPager(TKVXBaseControl* AControl, TKVXSkinnedPager*& APager) {
  if (AControl == nullptr) return false;
  if (auto* pager = Cast<TKVXSkinnedPager>(AControl)) {
    APager = pager;
    return true;
  }
  for (int32_t i = 0; i < AControl->ControlCount(); ++i)
    if (FindPager(AControl->GetControl(i), APager)) return true;
  return false;
}

int32_t ZoomFromText(std::u16string_view AText) {
  UnicodeString digits;
  for (char16_t c : AText)
    if (c != u'%') digits += c;
  return StrToIntDef(digits, 100);
}

UnicodeString ZoomToText(int32_t AValue) { return IntToStr(AValue) + u"%"; }

void ViewLayoutToDevice(TKVXViewLayout ALayout, TKVXDeviceType& ADeviceType, TKVXScreenOrientation& AOrientation) {
  switch (ALayout) {
    case vlTabletPortrait:
    case vlTabletLandscape: ADeviceType = dtTablet; break;
    case vlCarPC: ADeviceType = dtCarPC; break;
    default: ADeviceType = dtPhone; break;
  }
  const bool portrait = ALayout == vlDefault || ALayout == vlPhonePortrait || ALayout == vlTabletPortrait;
  AOrientation = portrait ? soPortrait : soLandscape;
}

TKVXViewLayout DeviceToViewLayout(TKVXDeviceType ADeviceType, TKVXScreenOrientation AOrientation) {
  switch (ADeviceType) {
    case dtTablet: return AOrientation == soPortrait ? vlTabletPortrait : vlTabletLandscape;
    case dtCarPC: return vlCarPC;
    default: return AOrientation == soPortrait ? vlPhonePortrait : vlPhoneLandscape;
  }
}

// ---- TKVXDesignDesktopStyle ----------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDesignDesktopStyle)

void TKVXDesignDesktopStyle::PublishProperties(TClassPublisher<TKVXDesignDesktopStyle>& P) {
  using S = TKVXDesignDesktopStyle;
  P.Indexed(u"ColorDeviceFrame", 10, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
  P.Indexed(u"ColorDeviceScreenEdge", 11, &S::GetColor, &S::SetColor).Stored(&S::IsColorStored);
}

void TKVXDesignDesktopStyle::InitializeResources() {
  inherited::InitializeResources();
  GetColor(10)->InitailizeDefaults(u"", TAlphaColor{0xFF222222u});
  GetColor(11)->InitailizeDefaults(u"", TAlphaColor{0});
}

// ---- TKVXDesignDesktopContentAdapter -------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDesignDesktopContentAdapter)

bool TKVXDesignDesktopContentAdapter::GetChildBounds(TComponent* AComponent, TRect& ABounds) {
  auto* view = Cast<TKVXBaseControl>(AComponent);
  if (view == nullptr) return false;
  ABounds = view->Bounds();
  return true;
}

TComponent* TKVXDesignDesktopContentAdapter::GetParent(TComponent* AComponent) {
  auto* view = Cast<TKVXBaseControl>(AComponent);
  return view != nullptr ? view->Parent() : nullptr;
}

TZRLSelectionFrameElements TKVXDesignDesktopContentAdapter::GetSelectors(TComponent* AComponent) {
  if (Is<TKVXBaseControl>(AComponent)) return zrAllSelectionFrameElements;
  return TZRLSelectionFrameElements{sfeFrame};
}

void TKVXDesignDesktopContentAdapter::AdjustSizes(TKVXPlaceInfo* APlaceInfo, const TRect& AParentBounds,
                                                  TRect& AOffsets) {
  const TRect R = APlaceInfo->CalculatePosition(AParentBounds);
  TRect R2 = R;
  // Each edge moves by its offset; the edge that moved is held at the other, so the rectangle
  // never turns inside out.
  auto moveAxis = [](int32_t& ANear, int32_t& AFar, int32_t ANearOffset, int32_t AFarOffset) {
    ANear += ANearOffset;
    AFar += AFarOffset;
    if (ANearOffset != 0)
      ANear = std::min(ANear, AFar);
    else
      AFar = std::max(AFar, ANear);
  };
  moveAxis(R2.Left, R2.Right, AOffsets.Left, AOffsets.Right);
  moveAxis(R2.Top, R2.Bottom, AOffsets.Top, AOffsets.Bottom);
  APlaceInfo->SetParameters(R2, AParentBounds);
  const TRect R3 = APlaceInfo->CalculatePosition(AParentBounds);
  AOffsets = TRect(R3.Left - R.Left, R3.Top - R.Top, R3.Right - R.Right, R3.Bottom - R.Bottom);
}

void TKVXDesignDesktopContentAdapter::AdjustSizes(TComponent* AComponent, TRect& AOffsets) {
  auto* view = Cast<TKVXBaseControl>(AComponent);
  if (view == nullptr) {
    AOffsets = TRect();
    return;
  }
  TOwned<TKVXPlaceInfo> copy = MakeOwned<TKVXPlaceInfo>(TNotifyEvent());
  copy->Assign(view->PlaceInfo());
  const TRect parentBounds = view->Parent() != nullptr ? view->Parent()->Bounds() : view->Bounds();
  AdjustSizes(copy.get(), parentBounds, AOffsets);
  if (!copy->Equals(view->PlaceInfo())) FDesktop->Run(MakeOwned<TKVXModifyPlaceInfo>(FDesktop, copy.get()).release());
}

namespace {

// What a drag of the frame puts back when it is taken back: the view's placement, and the project's
// modified mark (the drag's moves set it).
class TKVXPlacementDragState : public TObject {
  ZRL_CLASS(TKVXPlacementDragState, TObject)

 public:
  TKVXPlacementDragState(TKVXPlaceInfo* APlacement, bool AModified)
      : Placement(MakeOwned<TKVXPlaceInfo>(TNotifyEvent())), Modified(AModified) {
    Placement->Assign(APlacement);
  }

  TOwned<TKVXPlaceInfo> Placement;
  bool Modified;
};

ZRL_IMPLEMENT_CLASS(TKVXPlacementDragState)

}  // namespace

bool TKVXDesignDesktopContentAdapter::PlacementChanging(TComponent* AComponent, TOwned<TObject>& AState) {
  auto* view = Cast<TKVXBaseControl>(AComponent);
  if (view == nullptr) return false;
  if (FDesktop->Project() == nullptr) return false;
  TOwned<TKVXPlacementDragState> state = MakeOwned<TKVXPlacementDragState>(view->PlaceInfo(), FDesktop->Project()->Modified());
  FDesktop->Project()->History()->BeginAction(TWQBHistoryAction::StaticClass());
  AState = std::move(state);
  return true;
}

void TKVXDesignDesktopContentAdapter::PlacementChanged(TComponent* AComponent, bool ACanceled, TObject* AState) {
  auto* view = Cast<TKVXBaseControl>(AComponent);
  auto* state = Cast<TKVXPlacementDragState>(AState);
  // A drag that ends where it began leaves no step, though its moves ran commands.
  const bool unchanged = view != nullptr && state != nullptr && view->PlaceInfo()->Equals(state->Placement.get());
  const bool canceled = ACanceled || view == nullptr || unchanged;
  TKVXSkinProject* project = FDesktop->Project();
  TWQBHistoryManager* history = project->History();
  // The action PlacementChanging opened is closed whatever happens here: left open, it would take
  // in every later command.
  try {
    if (canceled && view != nullptr && state != nullptr) view->PlaceInfo()->Assign(state->Placement.get());
  } catch (...) {
    history->EndAction(true);
    throw;
  }
  history->EndAction(canceled);
  // Taken back, the drag leaves the project as it found it: unmodified when it was.
  if (canceled && state != nullptr && !state->Modified) project->SetModified(false);
}

// ---- TKVXDesignDesktopContentViewInfo ------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDesignDesktopContentViewInfo)

TKVXDevice* TKVXDesignDesktopContentViewInfo::Device() const { return FDesktop->Device(); }

TKVXBaseControl* TKVXDesignDesktopContentViewInfo::View() const { return FDesktop->View(); }

float TKVXDesignDesktopContentViewInfo::GetScalingFactor() {
  TKVXBaseControl* view = View();
  if (view == nullptr) return 1.0F;
  // A skin that never set its density counts as density 1.
  const float skinDensity = view->SkinPackage()->Details()->Density();
  return Device()->Density() / (skinDensity > 0 ? skinDensity : 1.0F);
}

TRect TKVXDesignDesktopContentViewInfo::GetContentOffsets() {
  const TRect& bounds = Device()->Bounds();
  const TRect& content = Device()->ContentRect();
  return TRect(content.Left - bounds.Left, content.Top - bounds.Top, bounds.Right - content.Right,
               bounds.Bottom - content.Bottom);
}

TSize TKVXDesignDesktopContentViewInfo::MeasureContentSize() {
  const TRect& content = Device()->ContentRect();
  return TSize(content.Width(), content.Height());
}

void TKVXDesignDesktopContentViewInfo::DoCalculate(const TRect& R) {
  View()->Calculate(R);
  // A new layout is painted whole: what the placing reported needs no repaint of its own.
  FDesktop->ForgetInvalidArea();
}

TComponent* TKVXDesignDesktopContentViewInfo::DoHitTest(const TPoint& P) { return View()->HitTest(P); }

void TKVXDesignDesktopContentViewInfo::DrawBackground(TGpGraphics* ACanvas) {
  const TGpSolidBrush black(kOpaqueBlack);
  for (const TRect* area : {&Device()->ContentRect(), &Device()->StatusBarRect(), &Device()->ScreenButtonsRect()})
    if (!area->IsEmpty()) ACanvas->FillRectangle(black, ToRectF(Inflated(*area, 2)));
}

std::vector<TRect> TKVXDesignDesktopContentViewInfo::OpaqueAreas() {
  std::vector<TRect> areas;
  for (const TRect* area : {&Device()->ContentRect(), &Device()->StatusBarRect(), &Device()->ScreenButtonsRect()})
    if (!area->IsEmpty()) areas.push_back(Inflated(*area, 2));
  if (TAlphaColorHelper::GetAlpha(FDesktop->Style()->ColorDeviceFrame()->GetValue()) == 255) {
    // The frame covers the device up to its outline, the screen left out for the black above.
    const TRect& bounds = Device()->Bounds();
    const int32_t radius = Device()->FrameRadius();
    areas.emplace_back(bounds.Left + radius, bounds.Top, bounds.Right - radius, bounds.Bottom);
    areas.emplace_back(bounds.Left, bounds.Top + radius, bounds.Right, bounds.Bottom - radius);
  }
  return areas;
}

void TKVXDesignDesktopContentViewInfo::DrawContent(TGpGraphics* ACanvas) { View()->Draw(ACanvas); }

void TKVXDesignDesktopContentViewInfo::DrawDeviceFrame(TGpGraphics* ACanvas) {
  DrawStatusBar(ACanvas);
  DrawNavigationBar(ACanvas);
  Device()->Draw(ACanvas, FDesktop->Style()->ColorDeviceFrame()->GetValue());
  const TAlphaColor edge = FDesktop->Style()->ColorDeviceScreenEdge()->GetValue();
  if (TAlphaColorHelper::GetAlpha(edge) == 0) return;
  // Just outside the screen, on the frame: the screen's own pixels stay as the skin paints them.
  TRect screen;
  for (const TRect* area : {&Device()->ContentRect(), &Device()->StatusBarRect(), &Device()->ScreenButtonsRect()})
    if (!area->IsEmpty())
      screen = screen.IsEmpty() ? *area
                                : TRect(std::min(screen.Left, area->Left), std::min(screen.Top, area->Top),
                                        std::max(screen.Right, area->Right), std::max(screen.Bottom, area->Bottom));
  if (screen.IsEmpty()) return;
  const TRect ring = Inflated(screen, 1);
  // Through the middle of the ring's pixels.
  ACanvas->DrawRectangle(TGpPen(edge), TRectF{ring.Left + 0.5f, ring.Top + 0.5f, ring.Right - 0.5f, ring.Bottom - 0.5f});
}

void TKVXDesignDesktopContentViewInfo::DrawStatusBar(TGpGraphics* ACanvas) {
  const TRect& bar = Device()->StatusBarRect();
  if (bar.IsEmpty()) return;
  ACanvas->FillRectangle(TGpSolidBrush(PaletteColor(u"statusBar", kOpaqueBlack)), ToRectF(bar));
}

void TKVXDesignDesktopContentViewInfo::DrawNavigationBar(TGpGraphics* ACanvas) {
  const TRect& bar = Device()->ScreenButtonsRect();
  if (bar.IsEmpty()) return;
  const TAlphaColor barColor = PaletteColor(u"bottomBar", kOpaqueBlack);
  ACanvas->FillRectangle(TGpSolidBrush(barColor), ToRectF(bar));
  TRGBQuad grey = TZRLColors::ToQuad(barColor);
  TZRLColors::Grayscale(grey);
  const TGpSolidBrush glyph(grey.rgbRed < 129 ? kOpaqueWhite : kOpaqueBlack);

  TKVXDeviceType deviceType = dtPhone;
  TKVXScreenOrientation orientation = soPortrait;
  ViewLayoutToDevice(FDesktop->ViewLayout(), deviceType, orientation);
  // The glyph box: a square as deep as the bar, in the bar's middle, less a third of its side on
  // each side; the back and recent buttons stand seven boxes before and after it.
  TRect box;
  int32_t stepX = 0;
  int32_t stepY = 0;
  if (orientation == soPortrait) {
    const int32_t side = bar.Height();
    const int32_t left = (bar.Left + bar.Right - side) / 2;
    box = TRect(left, bar.Top, left + side, bar.Bottom);
  } else {
    const int32_t side = bar.Width();
    const int32_t top = (bar.Top + bar.Bottom - side) / 2;
    box = TRect(bar.Left, top, bar.Right, top + side);
  }
  const int32_t inset = box.Width() / 3;
  box = Inflated(box, -inset);
  if (orientation == soPortrait)
    stepX = 7 * box.Width();
  else
    stepY = 7 * box.Height();
  auto moved = [](const TRect& R, int32_t ADX, int32_t ADY) {
    return TRect(R.Left + ADX, R.Top + ADY, R.Right + ADX, R.Bottom + ADY);
  };
  // Back: a triangle pointing left, one step to the left (portrait) or down (landscape).
  const TRect back = moved(box, -stepX, stepY);
  const int32_t middle = (back.Top + back.Bottom) / 2;
  const TPointF triangle[] = {{static_cast<float>(back.Left), static_cast<float>(middle)},
                              {static_cast<float>(back.Right), static_cast<float>(back.Top)},
                              {static_cast<float>(back.Right), static_cast<float>(back.Bottom)}};
  ACanvas->FillClosedCurve(glyph, triangle, 0.0F);
  // Home: a circle filling the box.
  ACanvas->FillEllipse(glyph, ToRectF(box));
  // Recent: a square, one step to the right (portrait) or up (landscape).
  ACanvas->FillRectangle(glyph, ToRectF(moved(box, stepX, -stepY)));
}

// ---- TKVXDesignDesktop ---------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXDesignDesktop, IKVXDesigner, IWQBHistoryUndoRedoListener)

void TKVXDesignDesktop::PublishProperties(TClassPublisher<TKVXDesignDesktop>& P) {
  using D = TKVXDesignDesktop;
  P.Property(u"ComponentsBar", &D::ComponentsBar, &D::SetComponentsBar);
  P.Property(u"Style", &D::Style, &D::SetStyle);
  P.Event<TKVXDesignDesktopDeviceSkinChangeEvent>(u"OnDeviceSkinChanged");
  P.Event<TNotifyEvent>(u"OnPlacementChanged");
  P.Event<TNotifyEvent>(u"OnViewChanged");
  P.Event<TNotifyEvent>(u"OnViewLoaded");
  P.Event<TNotifyEvent>(u"OnViewUnloaded");
  P.Event<TKVXDesignDesktopViewEvent>(u"OnVisibilityChanged");
}

TKVXDesignDesktop::TKVXDesignDesktop(TComponent* AOwner)
    : TCustomDesignDesktop(AOwner),
      FController(MakeOwned<TKVXActivityController>()),
      FDevice(MakeOwned<TKVXDevice>()),
      FInvalidArea(MakeOwned<TKVXInvalidArea>()) {}

TKVXDesignDesktop::~TKVXDesignDesktop() = default;

void TKVXDesignDesktop::AfterConstruction() {
  inherited::AfterConstruction();
  SetDesigner(this);
}

void TKVXDesignDesktop::BeforeDestruction() {
  // From here on nothing is told: the listeners may be gone before the desktop.
  Destroying();
  TReleaseErrors errors;
  errors.Run([this] { UnloadView(); });
  errors.Run([this] { SetProject(nullptr); });
  errors.Run([this] { SetComponentsBar(nullptr); });
  if (Designer() == static_cast<IKVXDesigner*>(this)) SetDesigner(nullptr);
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TOwned<TDesignDesktopContentAdapter> TKVXDesignDesktop::CreateContentAdapter() {
  return MakeOwned<TKVXDesignDesktopContentAdapter>(this);
}

TOwned<TDesignDesktopContentViewInfo> TKVXDesignDesktop::CreateContentViewInfo() {
  return MakeOwned<TKVXDesignDesktopContentViewInfo>(this);
}

TOwned<TZRLStyleContent> TKVXDesignDesktop::CreateStyle() { return MakeOwned<TKVXDesignDesktopStyle>(this); }

TKVXSkin* TKVXDesignDesktop::Skin() const {
  if (FProject == nullptr) throw Exception(UnicodeString(kProjectNotSet));
  return FProject->Skin();
}

TWQBHistoryManager* TKVXDesignDesktop::History() const {
  if (FProject == nullptr) throw Exception(UnicodeString(kProjectNotSet));
  return FProject->History();
}

void TKVXDesignDesktop::Run(TWQBHistoryCustomCommand* ACommand) {
  TOwned<TWQBHistoryCustomCommand> command(ACommand);
  History()->Run(command.release());
}

void TKVXDesignDesktop::SetProject(TKVXSkinProject* AValue) {
  if (AValue == FProject) return;
  auto* listener = static_cast<IWQBHistoryUndoRedoListener*>(this);
  if (FProject != nullptr) FProject->History()->Listeners()->Remove(listener);
  FProject = AValue;
  if (FProject != nullptr) FProject->History()->Listeners()->Add(IRef<IInterface>(listener));
}

void TKVXDesignDesktop::SetComponentsBar(TKVXComponentBar* AValue) {
  zrSetComponentField(FComponentsBar, this, AValue);
}

void TKVXDesignDesktop::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FComponentsBar) FComponentsBar = nullptr;
}

void TKVXDesignDesktop::LoadView(std::u16string_view AViewName, TKVXViewLayout AViewLayout) {
  TKVXSkin* skin = Skin();
  {
    ++FChangeLock;
    TScopeExit unlock([&] { --FChangeLock; });
    UnloadView();
    FController->Clear();
    TKVXSkinFiler filer(skin, AViewLayout);
    FViewLayout = AViewLayout;
    // The layout may ask for another kind of device.
    SetDeviceSkinName(FDeviceSkinName);
    TKVXWindowInfoClass info = nullptr;
    if (TKVXWindowInfoRepository::GetByName(AViewName, info)) LoadScreen(info, &filer);
  }
  if (OnViewLoaded.Assigned()) OnViewLoaded(this);
  if (OnViewChanged.Assigned()) OnViewChanged(this);
  FullRefresh();
}

void TKVXDesignDesktop::LoadScreen(TKVXWindowInfoClass AInfo, TKVXSkinFiler* AFiler) {
  try {
    FWindowInfo = AInfo;
    FView = AInfo->LoadView(AFiler, FController.get(), FViewRealLayout);
    const TOwned<TKVXSkin> written = WriteViewAside();
    FViewFiles = ViewFilesOf(written.get());
    FViewHash = written->CalculateHash();
  } catch (const Exception& error) {
    FView.Free();
    FWindowInfo = nullptr;
    FViewHash.clear();
    FViewFiles.clear();
    FController->Clear();
    const UnicodeString name = AInfo->GetName();
    throw EKVXSkinContentError(
        Format(u"The schema of the view \"%s\" (%s) could not be loaded: %s",
               {name, TKVXSkinFiles::ArchiveName(TKVXSkinFiler::GetFileName(name, FViewLayout)), error.Message()}));
  }
  FView->SetInvalidArea(FInvalidArea.get());
  FInvalidArea->Clear();
}

void TKVXDesignDesktop::UnloadView() {
  {
    ++FChangeLock;
    TScopeExit unlock([&] { --FChangeLock; });
    SetSelectedObject(nullptr);
    FWindowInfo = nullptr;
    if (FView) FView->SetInvalidArea(nullptr);
    FView.Free();
    FInvalidArea->Clear();
  }
  if (IsDestroying()) return;
  if (OnViewUnloaded.Assigned()) OnViewUnloaded(this);
  if (OnViewChanged.Assigned()) OnViewChanged(this);
  FullRefresh();
}

TOwned<TKVXSkin> TKVXDesignDesktop::WriteViewAside() {
  TOwned<TKVXSkin> aside = MakeOwned<TKVXSkin>();
  TKVXSkinFiler filer(aside.get(), FViewLayout);
  FWindowInfo->SaveView(&filer, FView.get());
  return aside;
}

TKVXDesignDesktop::TViewFiles TKVXDesignDesktop::ViewFilesOf(TKVXSkin* AWrittenAside) const {
  const TKVXSkinFiles* stored = Skin()->Files();
  TViewFiles files;
  for (const UnicodeString& name : AWrittenAside->Files()->SortedNames())
    files[name] = {AWrittenAside->Files()->EntryHash(name), stored->EntryHash(name)};
  return files;
}

UnicodeString TKVXDesignDesktop::CalculateViewHash() { return WriteViewAside()->CalculateHash(); }

void TKVXDesignDesktop::SaveView() {
  if (!FView) return;
  TWQBHistoryManager* history = History();
  const TOwned<TKVXSkin> written = WriteViewAside();
  TViewFiles files = ViewFilesOf(written.get());
  const UnicodeString hash = written->CalculateHash();
  if (hash == FViewHash) return;
  // Every file the view writes is a command; together they are one step (inside an action the
  // caller opened, they join that one). A file whose part of the view is as it was, and that holds
  // what it held then, is left alone.
  TKVXHistoryBasedSkinFiler filer(FProject, FViewLayout);
  std::set<UnicodeString> unchanged;
  for (const auto& [name, file] : files)
    if (const auto known = FViewFiles.find(name);
        known != FViewFiles.end() && known->second.Written == file.Written && known->second.Stored == file.Stored)
      unchanged.insert(name);
  filer.SetUnchangedFiles(std::move(unchanged));
  history->BeginAction(MakeOwned<TKVXSaveChangesAction>().release());
  try {
    FWindowInfo->SaveView(&filer, FView.get());
  } catch (...) {
    // What was written goes back: the files hold the view as they did before.
    history->EndAction(true);
    throw;
  }
  history->EndAction(false);
  // Only a view that reached the files is saved: a write that raised leaves the hash as it was, and
  // the next save tries again.
  FViewHash = hash;
  for (auto& [name, file] : files) file.Stored = Skin()->Files()->EntryHash(name);
  FViewFiles = std::move(files);
  if (filer.FilesChanged() > 0) DoModified();
}

TOwned<TKVXElementMap> TKVXDesignDesktop::GetAvailableStandardElements() {
  auto* view = Cast<TKVXBaseControl>(SelectedObject());
  if (FWindowInfo == nullptr || view == nullptr) return MakeOwned<TKVXElementMap>();
  return FWindowInfo->GetAvailableStandardElements(view, true);
}

void TKVXDesignDesktop::PopulateViewModes(TZRLStringList* AList) {
  static constexpr std::u16string_view kKeys[] = {u"sNormalMode", u"sDeleteMode", u"sSortingMode", u"sSearchMode"};
  const auto update = UpdateGuard(*AList);
  AList->Clear();
  if (FWindowInfo == nullptr) return;
  for (auto mode : {wvmNormal, wvmSelection, wvmSorting, wvmSearch})
    if (FWindowInfo->IsViewModeSupported(mode))
      AList->Add(zrLocalizedString(u"Common", kKeys[mode], u""), static_cast<intptr_t>(mode));
}

void TKVXDesignDesktop::SelectViewMode(TKVXWindowViewMode AViewMode) {
  if (FWindowInfo != nullptr && FView) FWindowInfo->SelectViewMode(FView.get(), AViewMode);
}

void TKVXDesignDesktop::PopulateWarnings(const TZRLStringEnumProc& AProc) {
  if (FWindowInfo == nullptr) return;
  if (FViewRealLayout != FViewLayout) {
    if (FViewRealLayout != vlDefault) throw EInvalidOperation(u"Impossible State");
    AProc(zrLocalizedString(u"Common", u"sWarningDefaultSchemaWasLoaded", u""));
  }
  FWindowInfo->PopulateWarnings(AProc);
}

void TKVXDesignDesktop::SetDeviceSkinName(const UnicodeString& AValue) {
  FDeviceSkinName = AValue;
  TKVXDeviceType deviceType = dtPhone;
  TKVXScreenOrientation orientation = soPortrait;
  ViewLayoutToDevice(FViewLayout, deviceType, orientation);
  TKVXDeviceSkin* skin = nullptr;
  if (!TKVXDeviceSkinManager::Find(AValue, skin) || skin->DeviceType() != deviceType) {
    FDeviceSkinName.clear();
    if (!TKVXDeviceSkinManager::Find(deviceType, skin)) throw EInvalidOperation(u"TKVXDesignDesktop.SetDeviceSkinName");
  }
  FDevice->Initialize(skin, orientation, FShowScreenButtons, FShowFrame);
  if (OnDeviceSkinChanged.Assigned()) OnDeviceSkinChanged(this, skin);
  FullRefresh();
}

void TKVXDesignDesktop::SetShowFrame(bool AValue) {
  if (AValue == FShowFrame) return;
  FShowFrame = AValue;
  SetDeviceSkinName(FDeviceSkinName);
}

void TKVXDesignDesktop::SetShowScreenButtons(bool AValue) {
  if (AValue == FShowScreenButtons) return;
  FShowScreenButtons = AValue;
  SetDeviceSkinName(FDeviceSkinName);
}

void TKVXDesignDesktop::ConfigLoad(TZRLIniFile* AConfig, std::u16string_view ASection) {
  inherited::ConfigLoad(AConfig, ASection);
  SetDeviceSkinName(AConfig->ReadString(ASection, kDeviceKey, u""));
  SetShowScreenButtons(AConfig->ReadBool(ASection, kShowScreenButtonsKey, false));
  SetShowFrame(AConfig->ReadBool(ASection, kShowFrameKey, true));
}

void TKVXDesignDesktop::ConfigSave(TZRLIniFile* AConfig, std::u16string_view ASection) {
  inherited::ConfigSave(AConfig, ASection);
  AConfig->WriteString(ASection, kDeviceKey, FDeviceSkinName);
  AConfig->WriteBool(ASection, kShowScreenButtonsKey, FShowScreenButtons);
  AConfig->WriteBool(ASection, kShowFrameKey, FShowFrame);
}

void TKVXDesignDesktop::DoSelectionChanged() {
  inherited::DoSelectionChanged();
  if (OnPlacementChanged.Assigned()) OnPlacementChanged(this);
}

void TKVXDesignDesktop::ForgetInvalidArea() { FInvalidArea->Clear(); }

void TKVXDesignDesktop::StructureChanged() {
  if (FWindowInfo != nullptr && FView) {
    // Preparing makes and frees sample views, whose reports would bring it back here.
    ++FChangeLock;
    TScopeExit unlock([&] { --FChangeLock; });
    TKVXSkinFiler filer(Skin(), FViewLayout);
    FWindowInfo->PrepareView(&filer, FView.get(), FController.get());
  }
  FullRefresh();
  FInvalidArea->Clear();
  if (OnPlacementChanged.Assigned()) OnPlacementChanged(this);
  if (OnViewChanged.Assigned()) OnViewChanged(this);
  DoModified();
}

void TKVXDesignDesktop::Changed(TKVXBaseControl* AControl, uint8_t AChange) {
  if (FChangeLock > 0) return;
  switch (AChange) {
    case vcVisibility:
      if (OnVisibilityChanged.Assigned()) OnVisibilityChanged(this, AControl);
      break;
    case vcStructure: StructureChanged(); break;
    case vcPlacement:
      if (OnPlacementChanged.Assigned()) OnPlacementChanged(this);
      DoModified();
      break;
    default: break;
  }
  InvalidateViews(AControl);
}

void TKVXDesignDesktop::InvalidateViews(TKVXBaseControl* AControl) {
  if (AControl == nullptr || !FView) {
    Invalidate();
    return;
  }
  // What the tree reports as changed (old places of moved views included), and the frame round
  // the view.
  TDesignDesktopSubClassViewInfo* viewInfo = SubClass()->ViewInfo();
  if (!FInvalidArea->IsEmpty()) {
    const int32_t band = viewInfo->Selection()->FrameSize();
    InvalidateRect(Inflated(viewInfo->SelectionBounds(FInvalidArea->Bounds()), band));
    FInvalidArea->Clear();
  }
  InvalidateObject(AControl);
}

void TKVXDesignDesktop::OnBeforeUndoRedo() { ++FChangeLock; }

void TKVXDesignDesktop::OnAfterUndoRedo() {
  if (--FChangeLock > 0) return;
  // The files may now hold another state of the view than the one shown: the next save writes.
  FViewHash.clear();
  FInvalidArea->Clear();
  StructureChanged();
}

void TKVXDesignDesktop::MouseDown(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  FSelectedObjectPressed = false;
  inherited::MouseDown(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  SubClass()->Controller()->UpdateHitTest(X, Y);
  auto* view = Cast<TKVXBaseControl>(HitTest()->HitObject());
  if (view == nullptr) return;
  if (FComponentsBar != nullptr && FComponentsBar->Selected() != nullptr) {
    TKVXComponentInfoClass info = FComponentsBar->Selected()->Info();
    // The choice is used once, whether or not a container takes the view.
    FComponentsBar->SetSelected(nullptr);
    TKVXSkinnedContainer* parent = FindParentContainer(view);
    if (parent == nullptr || info == nullptr) return;
    const TPoint p = SubClass()->ViewInfo()->ControlToContent(TPoint(X, Y));
    const TRect& bounds = parent->Bounds();
    Run(MakeOwned<TKVXCreateViewCommand>(this, parent, info, TPoint(p.X - bounds.Left, p.Y - bounds.Top)).release());
    return;
  }
  SetSelectedObject(view);
  if (IRef<IKVXMouseAction> action = Supports<IKVXMouseAction>(view)) {
    FSelectedObjectPressed = true;
    action->MouseDown();
  }
  SetMouseCapture(true);
}

void TKVXDesignDesktop::MouseUp(TMouseButton AButton, TShiftState AShift, int32_t X, int32_t Y) {
  inherited::MouseUp(AButton, AShift, X, Y);
  if (AButton != mbLeft) return;
  SetMouseCapture(false);
  if (!FSelectedObjectPressed) return;
  FSelectedObjectPressed = false;
  if (IRef<IKVXMouseAction> action = Supports<IKVXMouseAction>(SelectedObject())) action->MouseUp();
}
