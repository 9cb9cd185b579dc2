// A project's view tree edited as the designer does it: loaded through a filer, changed, written
// back by a history command, saved and reopened.

#include <gtest/gtest.h>

#include <string>

#include "SkinFixtures.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controls.h"

namespace {
// Writes a view tree into its schema; undone, the schema's previous bytes come back.
class TSaveViewCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TSaveViewCommand, TWQBHistoryCustomCommand)

 public:
  // Filer and view are borrowed, so both must stay alive for as long as the history may run or
  // undo this command.
  TSaveViewCommand(TKVXSkinFiler* AFiler, std::u16string_view AViewName, TKVXBaseControl* AView)
      : FFiler(AFiler), FViewName(AViewName), FView(AView) {
    FName = u"Edit view";
  }
  void Redo() override {
    // Taken before the write, and again on each Redo, so that Undo restores what the latest write
    // replaced.
    FSchemaBefore = Content();
    // Writes the view as it is at this moment. A Redo after further edits to the tree would store
    // those too.
    SaveViewToSchema(FFiler, FViewName, FView);
  }
  void Undo() override {
    TMemoryStream* stream = FFiler->Skin()->Files()->New(FileName());
    stream->WriteBuffer(FSchemaBefore.data(), static_cast<int64_t>(FSchemaBefore.size()));
    // Rewound so that the next reader starts at the first byte.
    stream->SetPosition(0);
  }

 private:
  // Worked out on each call from the filer's layout, so that layout must not change between Redo
  // and Undo.
  UnicodeString FileName() const { return TKVXSkinFiler::GetFileName(FViewName, FFiler->ViewLayout()); }
  std::string Content() const { return StreamContent(FFiler->Skin()->Files()->Get(FileName())); }

  TKVXSkinFiler* FFiler;
  UnicodeString FViewName;
  TKVXBaseControl* FView;
  std::string FSchemaBefore;
};

// The template is set before Load. The optimizer path does not exist, which keeps saving
// independent of a tool installed on the machine.
TOwned<TKVXSkinProject> OpenProject(const UnicodeString& AFileName) {
  TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  project->SetTemplateFileName(Fixture("template"));
  project->Load(AFileName);
  project->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng");
  return project;
}

std::string Entry(TKVXSkin* ASkin, std::u16string_view AName) {
  return StreamContent(ASkin->Files()->Get(UnicodeString(AName)));
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TSaveViewCommand)

TEST(ViewSchemaProject, AnEditedViewTreeIsSavedReopenedAndUndone) {
  TTempFolder folder;
  TOwned<TKVXSkinProject> project = OpenProject(Fixture("views-3200"));
  TKVXSkin* skin = project->Skin();
  const std::string schemaBefore = Entry(skin, u"views\\main.xml");

  TKVXSkinFiler filer(skin, vlDefault);
  // Starts at a layout the loader should not return, so vlDefault below proves that the loader
  // wrote it.
  TKVXViewLayout layout = vlCarPC;
  TOwned<TKVXBaseControl> root = LoadViewFromSchema(&filer, u"main", nullptr, layout);
  EXPECT_EQ(layout, vlDefault);
  root->Calculate(TRect(0, 0, 360, 640));
  TKVXBaseControl* play = root->GetControlByName(u"btnPlay");
  ASSERT_NE(play, nullptr);
  // A 48x48 view at the right edge of a 360 wide root starts at 360 - 48 = 312.
  EXPECT_EQ(play->Bounds(), TRect(312, 0, 360, 48));

  // The view moves without another Calculate on the root: its right edge goes to 360 - 8 = 352 and
  // its left to 304.
  play->PlaceInfo()->Margins()->SetRight(8);
  play->SetDescription(u"Plays and pauses");
  // The history takes over the released command, and Run carries it out at once: the schema is
  // already different below.
  project->History()->Run(MakeOwned<TSaveViewCommand>(&filer, u"main", root.get()).release());
  // Set by hand so that the cleared flag after Save is known to be the doing of Save.
  project->SetModified(true);
  EXPECT_EQ(play->Bounds(), TRect(304, 0, 352, 48));
  const std::string schemaEdited = Entry(skin, u"views\\main.xml");
  EXPECT_NE(schemaEdited, schemaBefore);

  const UnicodeString saved = folder.File(u"edited.tvsk");
  project->Save(saved);
  EXPECT_FALSE(project->Modified());

  {
    // A second project read from the saved file, so the values checked here come from disk and not
    // from the tree still in memory.
    TOwned<TKVXSkinProject> reopened = OpenProject(saved);
    TKVXSkinFiler reopenedFiler(reopened->Skin(), vlDefault);
    TOwned<TKVXBaseControl> tree = LoadViewFromSchema(&reopenedFiler, u"main", nullptr, layout);
    TKVXBaseControl* reopenedPlay = tree->GetControlByName(u"btnPlay");
    ASSERT_NE(reopenedPlay, nullptr);
    EXPECT_EQ(reopenedPlay->Description(), u"Plays and pauses");
    EXPECT_EQ(reopenedPlay->PlaceInfo()->Margins()->Right(), 8);
    EXPECT_EQ(reopenedPlay->Bindings()->Binder(), u"dialogs.player.action.playPause");
    EXPECT_EQ(Cast<TKVXSkinnedControl>(tree->GetControlByName(u"btnMenu"))->Skins()->Count(), 2);
    EXPECT_EQ(Cast<TKVXSkinnedControl>(tree->GetControlByName(u"id/custom:logo"))->Animation(), TKVXAnimation::None);
  }

  project->History()->Undo(1);
  EXPECT_EQ(Entry(skin, u"views\\main.xml"), schemaBefore);
  // The view has not changed since the first run, so writing it again has to give the same bytes.
  project->History()->Redo(1);
  EXPECT_EQ(Entry(skin, u"views\\main.xml"), schemaEdited);
  project.Free();
}

TEST(ViewSchemaProject, ATabletSaveEqualToThePhoneFileRemovesTheTabletFile) {
  TOwned<TKVXSkinProject> project = OpenProject(Fixture("views-3200"));
  TKVXSkin* skin = project->Skin();
  TKVXSkinFiler tablet(skin, vlTabletPortrait);
  TKVXViewLayout layout = vlDefault;
  // The tablet falls back to the phone's schema.
  TOwned<TKVXBaseControl> root = LoadViewFromSchema(&tablet, u"main", nullptr, layout);
  EXPECT_EQ(layout, vlPhonePortrait);
  ASSERT_EQ(root->ControlCount(), 1);

  // Something of the tablet's own is written...
  root->GetControl(0)->PlaceInfo()->Size()->SetValue({80, 80});
  SaveViewToSchema(&tablet, u"main", root.get());
  EXPECT_TRUE(skin->Files()->ContainsKey(u"views\\tablet\\portrait\\main.xml"));
  // ...and goes again once the tablet's view is the phone's.
  root->GetControl(0)->PlaceInfo()->Size()->SetValue({64, 64});
  SaveViewToSchema(&tablet, u"main", root.get());
  EXPECT_FALSE(skin->Files()->ContainsKey(u"views\\tablet\\portrait\\main.xml"));
  // Dropping the tablet's duplicate must not touch the phone file it falls back to.
  EXPECT_TRUE(skin->Files()->ContainsKey(u"views\\phone\\portrait\\main.xml"));
  project.Free();
}
