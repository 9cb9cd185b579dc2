// Every screen of the template project, in every device layout, as the editor shows it: loaded
// through its description, prepared with its sample data, saved, loaded again and saved again.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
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

}  // namespace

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
