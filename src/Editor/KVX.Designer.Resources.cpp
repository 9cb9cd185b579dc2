/*
 * Builds the editor's shared pictures and colours when the data module is constructed, and hands
 * them out by name. One naming function serves the component names, the upper-case resource names
 * and the later lookups, so a list is found by the same rule that named it. Colours live in a
 * light and a dark collection with the same IDs; a third collection points at one of them, and the
 * application's night mode notice moves that pointer. The free functions reach the module through
 * the application's components and cope with its absence.
 */
#include "Editor/KVX.Designer.Resources.h"

#include "Platform/Classes/Resources.h"
#include "Platform/System/Guards.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

ZRL_IMPLEMENT_CLASS(TdmResources, IZRLApplicationListener)

namespace {

// Indexed directly by TKVXImageSet, so the rows must stay in the enum's order: isImages,
// isLargeImages, isStructure.
constexpr std::array<TKVXImageSetInfo, 3> kImageSets{{
    {u"ilImages", 16, 31},
    {u"ilLargeImages", 32, 6},
    {u"ilStructure", 16, 12},
}};

// The colours of the toolbar, the device frame (with a line round the screen at night, where the
// frame is as black as a status bar) and the transparency checkerboard, by day and by night.
struct TEditorColor {
  std::u16string_view ID;
  TAlphaColor Light, Dark;
};
// The checkerboard under transparent pictures: two mid greys (relative luminance within 0.18 to
// 0.30), each at least 3:1 against white and against black, so that the atlas's white glyphs and
// black ones both read; the night's pair is the darker.
constexpr std::array<TEditorColor, 7> kEditorColors{{
    {u"TavuSE.MainToolbar.Border1", TAlphaColor{0xFFFFFFFF}, TAlphaColor{0xFF262626}},
    {u"TavuSE.MainToolbar.Border2", TAlphaColor{0xFFFFFFFF}, TAlphaColor{0xFF262626}},
    {u"TavuSE.MainToolbar.Content", TAlphaColor{0xFFFFFFFF}, TAlphaColor{0xFF262626}},
    {u"TavuSE.Desktop.DeviceFrame", TAlphaColor{0xFF222222}, TAlphaColor{0xFF000000}},
    {u"TavuSE.Desktop.DeviceScreenEdge", TAlphaColor{0}, TAlphaColor{0xFF6E6E6E}},
    {kKVXTransparencyCell1, TAlphaColor{0xFF909090}, TAlphaColor{0xFF808080}},
    {kKVXTransparencyCell2, TAlphaColor{0xFF848484}, TAlphaColor{0xFF777777}},
}};

}  // namespace

// The starting values repeat the light colours of kEditorColors and must change with them. Each
// cell is replaced on its own, so an ID that isn't found keeps its day colour.
void KVXDrawTransparencyBoard(HDC DC, const TRect& R) {
  TColor cells[2] = {TColor{0x909090}, TColor{0x848484}};
  if (TdmResources* resources = KVXFindResources()) {
    const std::u16string_view ids[2] = {kKVXTransparencyCell1, kKVXTransparencyCell2};
    for (int32_t i = 0; i < 2; ++i)
      if (auto* color = Cast<TZRLResourceColor>(
              resources->acResourceCollection()->GetResource(ids[i], TZRLResourceColor::StaticClass(), nullptr)))
        cells[i] = color->AsColor();
  }
  zrDrawHatch(DC, R, cells[0], cells[1], 8);
}

TdmResources* KVXFindResources() {
  TApplication* application = Application();
  if (application == nullptr) return nullptr;
  // Only components owned directly by the application are searched, and the first match wins.
  for (int32_t i = 0; i < application->ComponentCount(); ++i)
    if (auto* resources = Cast<TdmResources>(application->Components(i))) return resources;
  return nullptr;
}

const TKVXImageSetInfo& KVXImageSetInfo(TKVXImageSet ASet) { return kImageSets[ASet]; }

UnicodeString KVXImageListName(TKVXImageSet ASet, int32_t ADPI, bool ADark) {
  UnicodeString name(KVXImageSetInfo(ASet).BaseName);
  if (ADark) name += u"Dark";
  // Whole-number division: 120 DPI gives 125 and 144 gives 150, while 96 gives 100 and so adds no
  // suffix.
  const int32_t percent = ADPI * 100 / 96;
  if (percent != 100) name += IntToStr(percent);
  return name;
}

UnicodeString KVXImageListResourceName(TKVXImageSet ASet, int32_t ADPI, bool ADark) {
  return UpperCase(KVXImageListName(ASet, ADPI, ADark));
}

// ==== TdmResources ====

TdmResources::TdmResources(TComponent* AOwner)
    : TDataModule(AOwner),
      FApplicationLink(MakeCounted<TZRLApplicationListenerLink>(static_cast<IZRLApplicationListener*>(this))) {}

TdmResources::~TdmResources() {
  if (FApplicationLink) FApplicationLink->Cut();
}

// The collections must exist before the module starts listening, because a night mode notice uses
// all three. The closing switch gives acResourceCollection its first master, without waiting for a
// change.
void TdmResources::AfterConstruction() {
  TDataModule::AfterConstruction();
  SetName(u"dmResources");
  CreateImageLists();
  CreateCollections();
  // The module passed as owner keeps the component, so release() leaves a plain pointer here that
  // must not be deleted separately.
  FEditRepository = MakeOwned<TComponent>(this).release();
  FEditRepository->SetName(u"EditRepository");
  FImageProperties = MakeOwned<TPackImageProperties>(this).release();
  FImageProperties->SetName(u"erImageProperties");
  FImageProperties->SetImmediatePost(true);
  FImageProperties->SetShowFocusRect(false);
  FImageProperties->SetPopupMenuItems({ipiCopy, ipiPaste, ipiLoad, ipiSave});
  FImageProperties->SetGraphicClass(TKVXSmartImage::StaticClass());
  TZRLApplication::ListenerAdd(IRef<IInterface>(FApplicationLink));
  SwitchNightMode(TZRLApplication::IsNightMode());
}

// Listening ends before the base class's teardown, so no notice arrives while the module is being
// taken down.
void TdmResources::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { TZRLApplication::ListenerRemove(FApplicationLink.get()); });
  FApplicationLink->Cut();
  errors.Finish([this] { TDataModule::BeforeDestruction(); });
}

void TdmResources::CreateImageLists() {
  for (const TKVXImageSet set : {isImages, isLargeImages, isStructure}) {
    for (const bool dark : {false, true}) {
      for (const int32_t dpi : kKVXImageListDPIs) {
        auto* list = MakeOwned<TZRLImageList>(this).release();
        list->SetName(KVXImageListName(set, dpi, dark));
        // Multiplying first keeps the fraction: 16 * 120 / 96 is 20, whereas 120 / 96 alone would
        // round down to 1.
        list->SetSize(KVXImageSetInfo(set).Size * dpi / 96);
        list->SetSourceDPI(dpi);
        // A program without the editor's pictures (a test of another library) keeps empty lists.
        if (!FindResource(HInstance(), KVXImageListResourceName(set, dpi, dark), RT_RCDATA)) continue;
        // Read when first shown: a window shows one scale and look of the 24 lists.
        list->ReadDataLater([Name = KVXImageListResourceName(set, dpi, dark)](TCustomImageList* AList) {
          // Runs after the loops have ended, hence the lambda's own copy of the name. The stream
          // is needed only during the read.
          TOwned<TResourceStream> stream = MakeOwned<TResourceStream>(HInstance(), Name, RT_RCDATA);
          AList->ReadData(stream.get());
        });
      }
    }
  }
}

void TdmResources::CreateCollections() {
  const auto make = [this](std::u16string_view AName) {
    auto* collection = MakeOwned<TZRLResourceCollection>(this).release();
    collection->SetName(UnicodeString(AName));
    return collection;
  };
  FCollectionLight = make(u"acResourceCollectionLight");
  FCollectionDark = make(u"acResourceCollectionDark");
  FCollection = make(u"acResourceCollection");
  // Every ID goes into both collections, so a lookup succeeds under either master.
  for (const TEditorColor& color : kEditorColors) {
    Cast<TZRLResourceColor>(FCollectionLight->Items()->Add(UnicodeString(color.ID), TZRLResourceColor::StaticClass()))
        ->SetValue(color.Light);
    Cast<TZRLResourceColor>(FCollectionDark->Items()->Add(UnicodeString(color.ID), TZRLResourceColor::StaticClass()))
        ->SetValue(color.Dark);
  }
}

// Finds the list by the name CreateImageLists gave it. A DPI outside kKVXImageListDPIs matches
// none: 168 would ask for "ilImages175".
TZRLImageList* TdmResources::ImageList(TKVXImageSet ASet, int32_t ADPI, bool ADark) const {
  return Cast<TZRLImageList>(FindComponent(KVXImageListName(ASet, ADPI, ADark)));
}

void TdmResources::Changed(TZRLApplicationChanges AChanges) {
  if (AChanges.Contains(acNightMode)) SwitchNightMode(TZRLApplication::IsNightMode());
}

// Only the master changes; callers holding acResourceCollection keep the same object.
void TdmResources::SwitchNightMode(bool ADark) {
  FCollection->SetMasterCollection(ADark ? FCollectionDark : FCollectionLight);
}
