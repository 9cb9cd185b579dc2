#pragma once
// The editor's data module, made before the main window: the image lists of the main window and
// the dialogs (small, large and structure pictures, each at 96, 120, 144 and 192 DPI by day and by
// night), the editor's resource collections, whose master follows night mode, and the image
// editors' settings. The pictures are drawn by res/editor and stored as the lists' packed streams,
// each read when its list is first shown.

#include <array>
#include <cstdint>
#include <string_view>

#include "Pack/Pack.ImageEditor.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.ImageList.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

// The three sets of pictures.
enum TKVXImageSet : uint8_t { isImages, isLargeImages, isStructure };

struct TKVXImageSetInfo {
  std::u16string_view BaseName;  // "ilImages"
  int32_t Size;                  // at 96 DPI
  int32_t Count;
};
const TKVXImageSetInfo& KVXImageSetInfo(TKVXImageSet ASet);
// The DPIs each set is drawn for: 100, 125, 150 and 200 per cent.
inline constexpr std::array<int32_t, 4> kKVXImageListDPIs{96, 120, 144, 192};
// The list's name: its base, "Dark" at night, the scale in per cent beyond 100 ("ilImagesDark150").
UnicodeString KVXImageListName(TKVXImageSet ASet, int32_t ADPI, bool ADark);
// The program resource (RCDATA) holding that list's packed stream: the name in upper case.
UnicodeString KVXImageListResourceName(TKVXImageSet ASet, int32_t ADPI, bool ADark);

// The small list's pictures with a fixed meaning (the others are plain).
inline constexpr int32_t kKVXImageAdd = 8;
inline constexpr int32_t kKVXImageDelete = 9;
inline constexpr int32_t kKVXImageEdit = 10;
inline constexpr int32_t kKVXImageView = 11;  // also the theme attributes
inline constexpr int32_t kKVXImageTheme = 13;
inline constexpr int32_t kKVXImageDefaultTheme = 14;
inline constexpr int32_t kKVXImageNightMode = 19;
inline constexpr int32_t kKVXImageGenerate = 20;
inline constexpr int32_t kKVXImageWarning = 21;
inline constexpr int32_t kKVXImageHistoryCurrent = 22;
inline constexpr int32_t kKVXImageLayoutDefault = 23;
inline constexpr int32_t kKVXImageTabletPortrait = 24;  // also a device button's "shown"
inline constexpr int32_t kKVXImageTabletLandscape = 25;
inline constexpr int32_t kKVXImagePhonePortrait = 26;
inline constexpr int32_t kKVXImagePhoneLandscape = 27;
inline constexpr int32_t kKVXImageCarUnit = 28;
inline constexpr int32_t kKVXImageFrameHidden = 29;
inline constexpr int32_t kKVXImageButtonsHidden = 30;

class TdmResources;
// The data module the application made; nullptr when there is none (a dialog shown on its own).
TdmResources* KVXFindResources();

// The colours of the checkerboard shown under transparent pictures.
inline constexpr std::u16string_view kKVXTransparencyCell1 = u"TavuSE.Transparency.Cell1";
inline constexpr std::u16string_view kKVXTransparencyCell2 = u"TavuSE.Transparency.Cell2";
// That checkerboard of 8-pixel cells over R, in the data module's colours of the current night mode
// (the day's without a data module): mid greys against which white and black pictures both read.
void KVXDrawTransparencyBoard(HDC DC, const TRect& R);

class TdmResources : public TDataModule, public virtual IZRLApplicationListener {
  ZRL_CLASS(TdmResources, TDataModule)

 public:
  explicit TdmResources(TComponent* AOwner);
  ~TdmResources() override;
  // Makes the lists, the collections and the repository, joins the application's listeners and
  // switches to the current look.
  void AfterConstruction() override;
  // Leaves the listeners.
  void BeforeDestruction() override;

  // IZRLApplicationListener: a change of night mode switches the look.
  void Changed(TZRLApplicationChanges AChanges) override;

  // The editor's collection (no items of its own) and its two masters.
  TZRLResourceCollection* acResourceCollection() const noexcept { return FCollection; }
  TZRLResourceCollection* acResourceCollectionLight() const noexcept { return FCollectionLight; }
  TZRLResourceCollection* acResourceCollectionDark() const noexcept { return FCollectionDark; }
  TComponent* EditRepository() const noexcept { return FEditRepository; }
  TPackImageProperties* erImageProperties() const noexcept { return FImageProperties; }
  TZRLImageList* ImageList(TKVXImageSet ASet, int32_t ADPI, bool ADark) const;

  // The master of acResourceCollection becomes the dark or the light collection. (The pack's skins
  // of the original are not loaded: the pack's stand-ins follow the root collection, which switches
  // itself.)
  void SwitchNightMode(bool ADark);

 private:
  void CreateImageLists();
  void CreateCollections();

  IRef<TZRLApplicationListenerLink> FApplicationLink;
  TZRLResourceCollection* FCollection = nullptr;
  TZRLResourceCollection* FCollectionLight = nullptr;
  TZRLResourceCollection* FCollectionDark = nullptr;
  TComponent* FEditRepository = nullptr;
  TPackImageProperties* FImageProperties = nullptr;
};
