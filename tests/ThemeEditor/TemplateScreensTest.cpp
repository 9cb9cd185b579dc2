// Every screen of the template project, in every device layout, as the editor shows it: loaded
// through its description, prepared with its sample data, saved, loaded again and saved again.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Platform/Graphics/VectorCanvas.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {

TOwned<TKVXSkin> LoadTemplate() {
  TOwned<TKVXSkin> skin = NewTestSkin();
  skin->LoadFromFile(zrGetApplicationDir() + u"Data/Template.tvsk");
  return skin;
}

// The view schemas the skin holds, with their bytes.
TSkinEntries Schemas(TKVXSkin* ASkin) {
  TSkinEntries schemas;
  for (const auto& [name, content] : EntriesOf(ASkin->Files()))
    if (name.starts_with(u"views\\")) schemas[name] = content;
  return schemas;
}

// The first label under AView bound to ABinder.
TKVXSkinnedLabel* LabelBoundTo(TKVXBaseControl* AView, std::u16string_view ABinder) {
  if (auto* label = Cast<TKVXSkinnedLabel>(AView); label != nullptr && label->Bindings()->Binder() == ABinder)
    return label;
  for (int32_t i = 0; i < AView->ControlCount(); ++i)
    if (TKVXSkinnedLabel* found = LabelBoundTo(AView->GetControl(i), ABinder)) return found;
  return nullptr;
}

// The binders the views of the tree use.
void CollectBinders(TKVXBaseControl* AView, std::set<UnicodeString>& ABinders) {
  ABinders.insert(AView->Bindings()->Binder());
  for (int32_t i = 0; i < AView->ControlCount(); ++i) CollectBinders(AView->GetControl(i), ABinders);
}

// A sample text each screen's preparation puts into a view of the template.
struct TSample {
  std::u16string_view Screen;
  std::u16string_view Binder;
  std::u16string_view Text;
};
constexpr TSample kSamples[] = {
    {u"dspmanager", u"dialogs.dsp.label.speed_title", u"Playback Speed"},
    {u"filedialog.files", u"dialogs.fileChooser.label.path", u"Full path to current folder"},
    {u"fileinfo", u"dialogs.fileinfo.value.quality", u"44 KHz, Stereo, 256 kbps"},
    {u"main", u"dialogs.player.value.title", u"Title"},
    {u"navigator", u"", u""},
    {u"common.playlist", u"", u""},
};

// The union of two rectangles.
TRect Union(const TRect& A, const TRect& B) {
  return TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom));
}

// The screen's pixels, drawn at a scale as the device frame shows them.
class TScreenPixels {
 public:
  TScreenPixels(int32_t AWidth, int32_t AHeight, double AScale) : FPixels(static_cast<size_t>(AWidth) * AHeight) {
    TGpImage::Create(AWidth, AHeight, AWidth * 4, reinterpret_cast<uint8_t*>(FPixels.data()),
                     TAlphaRepresentation::Premultiplied, FImage);
    GpCreateFromImage(FImage, FCanvas);
    FCanvas->SetSmoothingMode(smAntiAlias);
    FCanvas->ScaleTransform(AScale, AScale);
  }
  TGpGraphics* Canvas() const { return FCanvas.get(); }
  const std::vector<uint32_t>& Pixels() const { return FPixels; }

 private:
  std::vector<uint32_t> FPixels;
  TGpImage FImage;
  TOwned<TGpGraphics> FCanvas;
};

}  // namespace

// What an edit of the prepared main screen invalidates, and its repaint: the colour of a label
// only the label's rectangle, a margin the view's old and new rectangles (its children move inside
// them), a row grown in height the rows below it that the list moves; the repaint of the union
// gives the pixels a whole new drawing gives.
TEST(TemplateScreens, AnEditInvalidatesWhatItMovesOrRecoloursAndTheRepaintMatchesAWholeDrawing) {
  TOwned<TKVXSkin> skin = LoadTemplate();
  SetActiveColorPalette(skin.get());
  TKVXSkinFiler filer(skin.get(), vlCarPC);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TKVXViewLayout read = vlCarPC;
  TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), read);
  view->Calculate(TRect(0, 0, 640, 360));
  constexpr double kScale = 1.5;
  TScreenPixels edited(960, 540, kScale);
  view->Draw(edited.Canvas());
  TKVXInvalidArea area;
  view->SetInvalidArea(&area);

  auto* title = As<TKVXSkinnedLabel>(view->GetControlByName(u"dialogs.player.value.title"));
  const TAlphaColor before = title->GetActualTextColor();
  // The text colours are a list without change events: what edits one tells the view.
  title->TextColors()->Colors(0)->SetValue(Variant(UnicodeString(u"background")));
  title->Changed(vcState);
  ASSERT_NE(title->GetActualTextColor(), before);
  EXPECT_EQ(area.Bounds(), title->Bounds());
  area.Repaint(view.get(), edited.Canvas());
  EXPECT_TRUE(area.IsEmpty());

  TKVXBaseControl* player = view->GetControlByName(u"main.player");
  const TRect playerBefore = player->Bounds();
  const TRect titleBefore = title->Bounds();
  player->PlaceInfo()->Margins()->SetBottom(player->PlaceInfo()->Margins()->Bottom() + 12);
  ASSERT_EQ(player->Bounds().Top, playerBefore.Top - 12);
  EXPECT_EQ(title->Bounds().Top, titleBefore.Top - 12);
  EXPECT_EQ(area.Bounds(), Union(playerBefore, player->Bounds()));
  area.Repaint(view.get(), edited.Canvas());

  auto* list = As<TKVXSkinnedListView>(view->GetControlByName(u"dialogs.playlist.list"));
  std::vector<TKVXBaseControl*> rows;
  for (int32_t i = 0; i < list->ControlCount(); ++i)
    if (list->GetControl(i)->ActualVisible()) rows.push_back(list->GetControl(i));
  ASSERT_GE(rows.size(), 2u);
  std::vector<TRect> rowsBefore;
  for (TKVXBaseControl* row : rows) rowsBefore.push_back(row->Bounds());
  TZRLSize* height = rows[0]->GetControl(0)->PlaceInfo()->Size();
  height->SetValue(TSize(height->Width(), height->Height() + 10));
  TRect moved = Union(rowsBefore[0], rows[0]->Bounds());
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->Bounds().Top, rowsBefore[i].Top + 10) << i;
    moved = Union(moved, Union(rowsBefore[i], rows[i]->Bounds()));
  }
  EXPECT_EQ(area.Bounds(), moved);
  area.Repaint(view.get(), edited.Canvas());

  // A description shows nowhere.
  title->SetDescription(u"The title");
  EXPECT_TRUE(area.IsEmpty());

  TScreenPixels whole(960, 540, kScale);
  view->Draw(whole.Canvas());
  EXPECT_TRUE(edited.Pixels() == whole.Pixels());

  view->SetInvalidArea(nullptr);
  view.Free();
  controller.Free();
  SetActiveColorPalette(nullptr);
}

TEST(TemplateScreens, EveryScreenLoadsPreparesAndSavesTheSameInEveryLayout) {
  ASSERT_EQ(TKVXWindowInfoRepository::GetCount(), static_cast<int32_t>(std::size(kSamples)));
  for (const TSample& sample : kSamples) {
    TKVXWindowInfoClass info = nullptr;
    ASSERT_TRUE(TKVXWindowInfoRepository::GetByName(sample.Screen, info));
    for (TKVXViewLayout layout :
         {vlDefault, vlPhonePortrait, vlPhoneLandscape, vlTabletPortrait, vlTabletLandscape, vlCarPC}) {
      SCOPED_TRACE(UTF8Encode(sample.Screen) + " in layout " + std::to_string(layout));
      TOwned<TKVXSkin> skin = LoadTemplate();
      TKVXSkinFiler filer(skin.get(), layout);
      TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
      TKVXViewLayout read = vlCarPC;
      TOwned<TKVXBaseControl> view = info->LoadView(&filer, controller.get(), read);
      EXPECT_EQ(read, vlDefault);
      view->Calculate(TRect(0, 0, 360, 640));
      if (!sample.Binder.empty()) {
        TKVXSkinnedLabel* label = LabelBoundTo(view.get(), sample.Binder);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->ActualText(), sample.Text);
      }
      // The template has every standard element its screens ask for, and a view for every binder
      // they offer.
      EXPECT_EQ(info->GetAvailableStandardElements(view.get(), true)->Count(), 0);
      std::set<UnicodeString> bound;
      CollectBinders(view.get(), bound);
      info->PopulateBinders(
          [&bound](const UnicodeString& ABinder) { EXPECT_TRUE(bound.contains(ABinder)) << UTF8Encode(ABinder); });

      info->SaveView(&filer, view.get());
      const TSkinEntries saved = Schemas(skin.get());
      view.Free();
      controller->Clear();
      view = info->LoadView(&filer, controller.get(), read);
      info->SaveView(&filer, view.get());
      EXPECT_EQ(Schemas(skin.get()), saved);
      // Every tree first, then the controller they were bound to.
      view.Free();
      controller.Free();
    }
  }
}
