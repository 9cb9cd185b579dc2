/*
 * Checks a skin project from opening to freeing: loading with upgrade, editing through the undo
 * history, saving, falling back to the template, and what the listener hears on the way. Most
 * tests build a TProjectScope, act on its project, then compare the recorded events as a whole
 * list, so both their order and their number count. The active colour palette is shared by the
 * whole process: a loaded project's skin becomes it, and several tests check that it is gone once
 * no project is loaded. The localisation is global too, and the test that fills it resets it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "Support/TempFolder.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Upgrade.h"
#include "ThemeEditor/KVX.Strings.h"
#include "ZRL/Base/ZRL.MUI.h"

namespace {

using TEvents = std::vector<std::string>;

class TRecordingListener : public TZRLUnknownObject, public virtual IKVXSkinProjectListener {
  ZRL_CLASS(TRecordingListener, TZRLUnknownObject)

 public:
  void OnLoaded() override { Events.push_back("loaded"); }
  void OnModifiedChanged() override { Events.push_back("modified"); }
  void OnUnloading() override { Events.push_back("unloading"); }
  // Both versions go into the text, so an upgrade from 2700 to 3200 is recorded as "upgraded 2700
  // 3200" and one comparison covers the event and its arguments.
  void OnUpgraded(int32_t APrevVersion, int32_t ANewVersion) override {
    Events.push_back("upgraded " + std::to_string(APrevVersion) + " " + std::to_string(ANewVersion));
  }

  TEvents Events;
};

// A project with a recording listener, opening the tests' template; the project goes first.
struct TProjectScope {
  explicit TProjectScope(const std::string& ATemplate = "template")
      : Listener(MakeOwned<TRecordingListener>()),
        Project(MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>(Listener.get()))) {
    // Set before the project is used, since New and the fallback after a refused version both load
    // this file.
    Project->SetTemplateFileName(Fixture(ATemplate));
  }
  // Freeing a project tells "unloading", so the listener must still be alive here. A test may have
  // freed the project already; this Free then finds the owner empty.
  ~TProjectScope() { Project.Free(); }

  TKVXSkinProject* operator->() const noexcept { return Project.get(); }
  // Const only for the scope itself: the list can still be changed through it, and tests clear it
  // to drop the events of their preparation.
  TEvents& Events() const noexcept { return Listener->Events; }
  // Saves stay byte for byte what the skin holds.
  void OptimizerOff() const { Project->Skin()->Files()->SetOptimizer(u"/nonexistent/optipng"); }

  // Must stay declared above Project: members are built in this order, and the project's
  // constructor takes a reference to the listener.
  TOwned<TRecordingListener> Listener;
  TOwned<TKVXSkinProject> Project;
};

// The message raised by AAction; empty when it raised nothing.
UnicodeString Raised(const std::function<void()>& AAction) {
  // Only Exception and its descendants are caught; anything else passes through and fails the
  // test. An exception with an empty message would look the same as none.
  try {
    AAction();
  } catch (const Exception& error) {
    return error.Message();
  }
  return {};
}

// Copies the entry's whole memory, whatever the stream's position, so the result stays valid after
// the entry is rewritten.
std::string Entry(TKVXSkin* ASkin, std::u16string_view AName) { return StreamContent(ASkin->Files()->Get(AName)); }

// One view's attribute in a schema of the skin; empty when the view is missing.
UnicodeString ViewAttribute(TKVXSkin* ASkin, std::u16string_view ASchema, std::u16string_view AView,
                            std::string_view AAttribute) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromStream(ASkin->Files()->Get(ASchema));
  TZRLXMLNode* view = nullptr;
  document->FindNode(
      view, [&](TZRLXMLNode* ANode) { return ANode->Attributes()->GetValue("name") == AView; }, true);
  // Asking for "name" itself therefore tests that the view exists: the answer is either AView
  // again or empty.
  return view != nullptr ? view->Attributes()->GetValue(AAttribute) : UnicodeString();
}

// An edit as the designer makes one: a palette colour and a view schema swapped with what the
// command holds, so that every run undoes the one before.
class TEditCommand : public TWQBHistoryCustomCommand {
  ZRL_CLASS(TEditCommand, TWQBHistoryCustomCommand)

 public:
  // AAccent and AMainView are the new values. The colour is put in a Variant because the same
  // field later holds what the palette item returned.
  TEditCommand(TKVXSkin* ASkin, TAlphaColor AAccent, std::string AMainView)
      : FSkin(ASkin), FAccent(Variant(static_cast<uint32_t>(AAccent))), FMainView(std::move(AMainView)) {
    FName = u"Edit";
  }
  // Redo and Undo can be the same only because the history alternates them, starting with a Redo.
  // Two runs in the same direction would bring the earlier state back.
  void Redo() override { Swap(); }
  void Undo() override { Swap(); }

 private:
  void Swap() {
    TKVXSkinColor* accent = FSkin->Colors()->GetItem(u"accent");
    const Variant accentBefore = accent->Value();
    accent->SetValue(FAccent);
    FAccent = accentBefore;
    // The old bytes are copied out before New starts the entry over; taken later, they would be
    // lost and the next run could not restore them.
    std::string viewBefore = Entry(FSkin, u"views\\main.xml");
    TMemoryStream* view = FSkin->Files()->New(u"views\\main.xml");
    view->WriteBuffer(FMainView.data(), static_cast<int64_t>(FMainView.size()));
    // Writing leaves the position at the end; rewinding lets a reader that starts at the current
    // position see the whole view.
    view->SetPosition(0);
    FMainView = std::move(viewBefore);
  }

  // Not owned: the skin has to outlive the command, which stays in the project's history.
  TKVXSkin* FSkin;
  // The side of the edit that the skin does not show now: the new colour before the first run, the
  // old one after it, the new one again after an undo. FMainView follows the same pattern.
  Variant FAccent;
  std::string FMainView;
};

// Stands in for the system's write: it reports a full disk through errno and -1 and stores
// nothing.
ssize_t NoSpaceLeft(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TRecordingListener, IKVXSkinProjectListener)
ZRL_IMPLEMENT_CLASS(TEditCommand)

TEST(SkinProject, OldProjectOpensUpgradedIsEditedThroughTheHistoryAndSaves) {
  TTempFolder folder;
  TProjectScope first;
  first->Load(Fixture("2700"));
  // "unloading" comes even though nothing was loaded before. The upgrade is one event from the
  // stored version to the current one, however many converter steps lie between.
  EXPECT_EQ(first.Events(), (TEvents{"unloading", "upgraded 2700 3200", "loaded"}));
  TKVXSkin* skin = first->Skin();
  ASSERT_TRUE(first->Loaded());
  EXPECT_EQ(first->FileName(), Fixture("2700"));
  EXPECT_EQ(skin->Details()->Version(), 3200);
  EXPECT_EQ(ActiveColorPalette(), static_cast<IKVXColorPalette*>(skin));
  // The upgrade's changes are not undoable: the history starts empty after a load.
  EXPECT_EQ(first->History()->UndoActionCount(), 0);
  // The views' renames and bindings; a palette colour named like an old view keeps its name.
  EXPECT_EQ(ViewAttribute(skin, u"views\\main.xml", u"navigator.list", "name"), u"navigator.list");
  EXPECT_EQ(ViewAttribute(skin, u"views\\main.xml", u"btnPlay", "binder"), u"dialogs.player.action.playPause");
  EXPECT_EQ(ViewAttribute(skin, u"views\\common.playlist.item.xml", u"playlist.item", "name"), u"playlist.item");
  EXPECT_TRUE(skin->Colors()->ContainsKey(u"item"));
  EXPECT_FALSE(skin->Files()->ContainsKey(u"views\\sleeptimer.xml"));
  // The palette the skin shows holds what the upgrade added to the files.
  EXPECT_TRUE(skin->Colors()->ContainsKey(u"playlist_playable_track_tint_for_controls"));
  // Every loaded skin has the standard glyphs.
  EXPECT_TRUE(skin->Glyphs()->ContainsKey(u"glyph.queue"));

  const std::string viewBefore = Entry(skin, u"views\\main.xml");
  const TAlphaColor accentBefore = skin->GetColor(u"accent", TAlphaColor{0});
  const std::string viewEdited =
      "<?xml version=\"1.0\"?>\n<com.tavu.skinengine.controls.SkinnedContainer name=\"edited\"/>\n";
  const TAlphaColor accentEdited{0xFF102030};
  // release() hands the command over to the history. Run also applies it, as the checks below see
  // the edit before any Undo or Redo.
  first->History()->Run(MakeOwned<TEditCommand>(skin, accentEdited, viewEdited).release());
  // Running a command is not relied on to set the flag. It has to be true here so that the save
  // has something to clear, which gives the single "modified" event below.
  first->SetModified(true);
  EXPECT_EQ(skin->GetColor(u"accent", TAlphaColor{0}), accentEdited);
  EXPECT_EQ(Entry(skin, u"views\\main.xml"), viewEdited);
  first->History()->Undo(1);
  EXPECT_EQ(skin->GetColor(u"accent", TAlphaColor{0}), accentBefore);
  EXPECT_EQ(Entry(skin, u"views\\main.xml"), viewBefore);
  first->History()->Redo(1);
  EXPECT_EQ(skin->GetColor(u"accent", TAlphaColor{0}), accentEdited);
  EXPECT_EQ(Entry(skin, u"views\\main.xml"), viewEdited);

  first.Events().clear();
  // The optimiser is a setting of the loaded skin's files, so it can only be turned off after the
  // load, and again for each project.
  first.OptimizerOff();
  const UnicodeString saved = folder.File(u"upgraded.tvsk");
  first->Save(saved);
  EXPECT_EQ(first->FileName(), saved);
  EXPECT_FALSE(first->Modified());
  EXPECT_EQ(first.Events(), (TEvents{"modified"}));

  // Opened again: no upgrade, the edit kept, the default theme in its own folder.
  TProjectScope second;
  second->Load(saved);
  EXPECT_EQ(second.Events(), (TEvents{"unloading", "loaded"}));
  TKVXSkin* reopened = second->Skin();
  EXPECT_EQ(reopened->Details()->Version(), 3200);
  EXPECT_EQ(reopened->GetColor(u"accent", TAlphaColor{0}), accentEdited);
  EXPECT_EQ(Entry(reopened, u"views\\main.xml"), viewEdited);
  EXPECT_TRUE(reopened->Colors()->ContainsKey(u"playlist_playable_track_tint_for_controls"));
  EXPECT_EQ(reopened->Theme()->XmlFileName, u"themes\\default\\skin.xml");
  for (const char16_t* name :
       {u"themes\\default\\skin.xml", u"themes\\default\\skin.png", u"themes\\default\\logo.png"})
    EXPECT_TRUE(reopened->Files()->ContainsKey(name)) << UTF8Encode(name);
  // The pictures must have moved, not been copied. skin.xml is left out of this list because a
  // project without one at its root is refused.
  for (const char16_t* name : {u"skin.png", u"logo.png"}) EXPECT_FALSE(reopened->Files()->ContainsKey(name));

  // Saved again without edits: the same entries with the same contents.
  second.OptimizerOff();
  const UnicodeString resaved = folder.File(u"resaved.tvsk");
  second->Save(resaved);
  // Entries are compared by name and content, not the two files byte for byte, because the
  // container stamps its entries with the time.
  EXPECT_EQ(FileEntries(resaved), FileEntries(saved));

  // The first project leaves the palette of the second active.
  first->Unload();
  EXPECT_EQ(ActiveColorPalette(), static_cast<IKVXColorPalette*>(reopened));
}

// Each row runs on a fresh project: prepare, forget the events so far, act, then compare
// everything the project reports.
TEST(SkinProject, EdgeCases) {
  const UnicodeString unsupported = u"Skin has unsupported version";
  const struct {
    const char* Name;
    // Run before the events are recorded.
    std::function<void(TKVXSkinProject*)> Prepare;
    std::function<void(TKVXSkinProject*)> Action;
    // A refused version gives four events: "unloading" from the Load itself, then the "unloading",
    // "loaded", "loaded" that New gives on its own.
    TEvents Events;
    // Empty means that the action must not raise.
    UnicodeString Raises;
    bool Loaded;
    UnicodeString FileName;
    bool Modified;
  } cases[] = {
      {"a current project is not upgraded",
       [](TKVXSkinProject* P) {
         // Gives the Load a flag to clear, hence the "modified" after "loaded" in this row. The
         // rows that load an unmodified project have none.
         P->New();
         P->SetModified(true);
       },
       [](TKVXSkinProject* P) { P->Load(Fixture("3200")); }, TEvents{"unloading", "loaded", "modified"}, u"", true,
       Fixture("3200"), false},
      {"an older project is upgraded before it is loaded", nullptr,
       [](TKVXSkinProject* P) { P->Load(Fixture("2850")); }, TEvents{"unloading", "upgraded 2850 3200", "loaded"}, u"",
       true, Fixture("2850"), false},
      {"an unsupported version falls back to the template", nullptr,
       [](TKVXSkinProject* P) { P->Load(Fixture("rejected-2750")); },
       TEvents{"unloading", "unloading", "loaded", "loaded"}, unsupported, true, u"", false},
      {"New tells OnLoaded twice", nullptr, [](TKVXSkinProject* P) { P->New(); },
       TEvents{"unloading", "loaded", "loaded"}, u"", true, u"", false},
      {"saving a new project does nothing",
       [](TKVXSkinProject* P) {
         // Modified but unnamed: Save without a name has no target, so it neither raises nor tells
         // anything, and the flag stays set.
         P->New();
         P->SetModified(true);
       },
       [](TKVXSkinProject* P) { P->Save(); }, TEvents{}, u"", true, u"", true},
      {"Modified set twice tells once", nullptr,
       [](TKVXSkinProject* P) {
         P->SetModified(true);
         P->SetModified(true);
       },
       TEvents{"modified"}, u"", false, u"", true},
      {"unloading without a skin still tells", nullptr, [](TKVXSkinProject* P) { P->Unload(); }, TEvents{"unloading"},
       u"", false, u"", false},
      {"nothing to save before a load", nullptr, [](TKVXSkinProject* P) { P->Save(u"/nonexistent/x.tvsk"); }, TEvents{},
       u"Cannot save: no skin project is loaded", false, u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProjectScope project;
    if (c.Prepare) c.Prepare(project.Project.get());
    project.Events().clear();
    EXPECT_EQ(Raised([&] { c.Action(project.Project.get()); }), c.Raises);
    EXPECT_EQ(project.Events(), c.Events);
    EXPECT_EQ(project->Loaded(), c.Loaded);
    EXPECT_EQ(project->FileName(), c.FileName);
    EXPECT_EQ(project->Modified(), c.Modified);
    // The skin is only asked when the row expects one, as Skin() may be null in an unloaded
    // project.
    if (c.Loaded) {
      EXPECT_EQ(project->Skin()->Details()->Version(), 3200);
      EXPECT_EQ(project->History()->UndoActionCount(), 0);
      EXPECT_EQ(ActiveColorPalette(), static_cast<IKVXColorPalette*>(project->Skin()));
    }
  }
  // Each row's project was freed at the end of its turn, so none may have left its palette active.
  EXPECT_EQ(ActiveColorPalette(), nullptr);
}

TEST(SkinProject, EachStoredVersionIsUpgradedOnceAndTheCurrentOneLeftAsItIs) {
  for (const int32_t version : {2500, 2600, 2700, 2800, 2850, 2900, 3000, 3200}) {
    SCOPED_TRACE(version);
    TProjectScope project;
    project->Load(Fixture(std::to_string(version)));
    const TEvents expected = version == 3200
                                 ? TEvents{"unloading", "loaded"}
                                 : TEvents{"unloading", "upgraded " + std::to_string(version) + " 3200", "loaded"};
    EXPECT_EQ(project.Events(), expected);
    EXPECT_EQ(project->Skin()->Details()->Version(), 3200);
  }
  // Nothing of a current project is rewritten on opening.
  TProjectScope project;
  project->Load(Fixture("3200"));
  // Compares the entries held in memory with those in the file, so even an unannounced change made
  // while opening would show.
  EXPECT_EQ(EntriesOf(project->Skin()->Files()), FileEntries(Fixture("3200")));
}

// Runs the converters directly on a skin, without a project. Loading a skin alone upgrades
// nothing: the sleep timer view is still there until the steps have run.
TEST(SkinProject, AnUpgradeStepLiftsTheSkinsFilesAndThenItsVersion) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  skin->LoadFromFile(Fixture("2900"));
  EXPECT_TRUE(skin->Files()->ContainsKey(u"views\\sleeptimer.xml"));
  std::vector<int32_t> versions;
  // The steps come in ascending order, without the starting version and with the target: from 2900
  // to 3200 they are 3000 and 3200.
  for (TKVXSkinConverterClass step : TKVXSkinConverter::Steps(2900, 3200)) {
    step->Upgrade(skin.get());
    versions.push_back(skin->Details()->Version());
  }
  EXPECT_EQ(versions, (std::vector<int32_t>{3000, 3200}));
  EXPECT_FALSE(skin->Files()->ContainsKey(u"views\\sleeptimer.xml"));
}

// Two kinds of failure part here. A readable project of an unsupported version raises and leaves
// the template loaded; one that cannot be read raises and leaves nothing loaded.
TEST(SkinProject, RejectedProjectsEndWithTheTemplateAndBrokenOnesUnloaded) {
  for (const char* name : {"rejected-2750", "rejected-3300"}) {
    SCOPED_TRACE(name);
    TProjectScope project;
    ExpectRaises<Exception>([&] { project->Load(Fixture(name)); }, u"Skin has unsupported version");
    EXPECT_TRUE(project->Loaded());
    // The refused file's name is not kept, so a plain Save does not write the template over it.
    EXPECT_EQ(project->FileName(), u"");
    // The name the template carries, which shows that the skin now loaded is not the refused one.
    EXPECT_EQ(project->Skin()->Details()->Name(), u"New skin");
  }

  const struct {
    const char* Name;
    UnicodeString Message;
  } broken[] = {
      {"broken-not-a-zip", u"The file is not a skin project."},
      {"broken-no-skin-xml", u"The file is not a skin project: it holds no skin.xml."},
      {"broken-no-skin-element", u"The skin document \"skin.xml\" cannot be read: it has no \"skin\" element."},
      {"broken-no-default-theme", u"The skin's list of themes has no default theme (none is marked \"isDefault\")."},
      {"broken-atlas-missing", u"The themes/default/skin.png was not found"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.Name);
    TProjectScope project;
    project->New();
    // Starts from a loaded, modified project, to show what a broken file leaves behind: the old
    // skin and its palette are gone, FileName already names the broken file, and Modified is still
    // true.
    project->SetModified(true);
    project.Events().clear();
    EXPECT_EQ(Raised([&] { project->Load(Fixture(c.Name)); }), c.Message);
    EXPECT_EQ(project.Events(), TEvents{"unloading"});
    EXPECT_FALSE(project->Loaded());
    EXPECT_EQ(project->FileName(), Fixture(c.Name));
    EXPECT_TRUE(project->Modified());
    EXPECT_EQ(ActiveColorPalette(), nullptr);
  }
}

TEST(SkinProject, AFailingTemplateEndsTheFallback) {
  // Not loadable at its version: New raises once, nothing stays loaded.
  {
    TProjectScope project("rejected-2750");
    ExpectRaises<Exception>([&] { project->New(); }, u"Skin has unsupported version");
    // Exactly two "unloading" and no "loaded": a refused template does not set off the fallback
    // again and again.
    EXPECT_EQ(project.Events(), (TEvents{"unloading", "unloading"}));
    EXPECT_FALSE(project->Loaded());
    EXPECT_EQ(project->FileName(), u"");
    EXPECT_EQ(project->Skin(), nullptr);
  }
  // Not readable: the caller hears of its own file's fault.
  TProjectScope project("broken-no-default-theme");
  // Both files fail here, each with its own message. The one expected belongs to the file the
  // caller asked for, not the template's complaint about its missing default theme.
  ExpectRaises<Exception>([&] { project->Load(Fixture("rejected-2750")); }, u"Skin has unsupported version");
  EXPECT_FALSE(project->Loaded());
  EXPECT_EQ(project->FileName(), u"");
  EXPECT_EQ(project->Skin(), nullptr);
  EXPECT_EQ(ActiveColorPalette(), nullptr);
}

TEST(SkinProject, AFailedSaveKeepsTheNameTheModifiedFlagAndThePreviousFile) {
  TTempFolder folder;
  const UnicodeString target = folder.File(u"skin.tvsk");
  // Plain text rather than a skin, so any byte the failed save put in its place would be noticed.
  WriteFile(folder.Path() / "skin.tvsk", "the previous project");
  TProjectScope project;
  project->New();
  project.OptimizerOff();
  project->SetModified(true);
  {
    // In force only until the end of this block; the second save below must reach the disk.
    const TSaveWriteOverride fullDisk(&NoSpaceLeft);
    EXPECT_NE(Raised([&] { project->Save(target); }), u"");
  }
  // The project takes the new name even though the save failed, which is what lets the next Save
  // go without one.
  EXPECT_EQ(project->FileName(), target);
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(FileContent(folder.Path() / "skin.tvsk"), "the previous project");

  // The next save goes to that name.
  project->Save();
  EXPECT_FALSE(project->Modified());
  // Reading the target as a container also proves that the plain text has been replaced.
  EXPECT_EQ(FileEntries(target).count(u"skin.xml"), 1U);
}

TEST(SkinProject, TheProjectTellsItsUnloadingWhenFreed) {
  TProjectScope project;
  project->New();
  project.Events().clear();
  // Freed by hand rather than by the scope's end, because the events have to be read while the
  // listener still exists.
  project.Project.Free();
  EXPECT_EQ(project.Events(), TEvents{"unloading"});
  EXPECT_EQ(ActiveColorPalette(), nullptr);
}

TEST(SkinProject, TextsComeFromTheCommonSectionOfTheLanguage) {
  // Functions, not strings: each call looks the text up anew, so the same five give empty texts
  // before the language is loaded and the translations after it. Their order must match that of
  // the expected list.
  const std::function<UnicodeString()> texts[] = {sWarningCommonPlaylistElements, sWarningCommonPlaylistScreen,
                                                  sWarningDefaultSchemaWasLoaded, sWarningProjectUpgraded,
                                                  sQuerySaveTheChanges};
  for (const auto& text : texts) EXPECT_EQ(text(), u"");

  const std::string language =
      "[Common]\r\nsWarningCommonPlaylistElements=elements\r\nsWarningCommonPlaylistScreen=screen\r\n"
      "sWarningDefaultSchemaWasLoaded=schema\r\nsWarningProjectUpgraded=from %.1f to %.1f\r\n"
      "sQuerySaveTheChanges=save?\r\n";
  TBytesStream stream(TBytes(language.begin(), language.end()));
  zrLocalization()->LoadFromStream(&stream);
  const UnicodeString expected[] = {u"elements", u"screen", u"schema", u"from %.1f to %.1f", u"save?"};
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(texts[i](), expected[i]);
  // The localisation is shared with the other tests; dropping it and starting it again takes the
  // texts loaded here away.
  FinalizeLocalization();
  InitializeLocalization();
}

// The template the build places beside the program: a new project is the current format with its
// default theme, unnamed and unmodified.
TEST(SkinProject, ANewProjectStartsFromTheTemplateBesideTheProgram) {
  // Built without TProjectScope, which would replace the default template name checked here. The
  // listener is therefore declared first, and the project freed by hand at the end.
  TOwned<TRecordingListener> listener = MakeOwned<TRecordingListener>();
  TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>(listener.get()));
  EXPECT_TRUE(project->TemplateFileName().ends_with(u"/Data/Template.tvsk"));
  project->New();
  EXPECT_TRUE(project->Loaded());
  EXPECT_EQ(project->Skin()->Details()->Version(), 3200);
  EXPECT_TRUE(project->Skin()->Theme()->IsDefault);
  EXPECT_FALSE(project->Skin()->Texture()->Empty());
  EXPECT_TRUE(project->FileName().empty());
  EXPECT_FALSE(project->Modified());
  EXPECT_EQ(listener->Events, (TEvents{"unloading", "loaded", "loaded"}));
  project.Free();
}
