// The skin design desktop on the template: loading and unloading, the device for a layout, the
// settings, what the views' change reports do, undo and redo refreshing once, palette clicks, pressed
// views, view modes, warnings, the routines, the placement helpers and the painting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Editor/KVX.Designer.Palette.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Exceptions.h"
#include "SkinDesktopFixture.h"
#include "ThemeEditor/ActivePalette.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

// Drives the design desktop through its public calls and simulated pointer input, then compares
// the resulting events, history, properties and pixels with what is expected. The fixture supplies
// a project with its main view loaded, and RecordEvents() turns the desktop's notifications into
// strings in FEvents. Recording has to start before the action, and FEvents is cleared after
// set-up steps that report events of their own. View pointers belong to the loaded view, so tests
// look them up by name after a load. Device descriptions and translated texts are shared beyond
// one test, so tests that change them put them back at the end.
class SkinDesktop : public SkinDesktopFixture {};

// ---- Loading ----

TEST_F(SkinDesktop, LoadsAndUnloadsWithItsEventsInOrder) {
  RecordEvents();
  // The upper-case name still finds the main screen, so names match without regard to case. The
  // fixture's view goes first, which explains the leading "unloaded" and "view"; the device is
  // chosen before "loaded" is reported.
  FDesktop->LoadView(u"MAIN", vlPhoneLandscape);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"unloaded", "view", "device Pocket 5", "loaded", "view"}));
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(FDesktop->WindowInfo(), TKVXMainWindowInfo::Class());
  // ViewLayout is the layout asked for and ViewRealLayout the one whose schema was read. They
  // differ whenever a layout has no schema of its own.
  EXPECT_EQ(FDesktop->ViewLayout(), vlPhoneLandscape);
  // The phone layouts of the main screen read the default schema.
  EXPECT_EQ(FDesktop->ViewRealLayout(), vlDefault);
  // Straight after a load the stored hash equals a freshly calculated one, so a difference between
  // the two later on means that the view was changed.
  EXPECT_EQ(FDesktop->ViewHash(), FDesktop->CalculateViewHash());
  EXPECT_EQ(FDesktop->ViewHash().size(), 32u);

  FEvents.clear();
  // A selection gives UnloadView something to drop. That is where the leading "placement" in the
  // next expectation comes from, and it is missing from the load above, where nothing was
  // selected. The events of the selecting itself are cleared first.
  FDesktop->SetSelectedObject(ViewNamed(u"main.player.albumArt"));
  FEvents.clear();
  FDesktop->UnloadView();
  EXPECT_EQ(FEvents, (std::vector<std::string>{"placement", "unloaded", "view"}));
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(FDesktop->SelectedObject(), nullptr);
  EXPECT_EQ(FDesktop->WindowInfo(), nullptr);

  // A name no screen has leaves no view.
  FDesktop->LoadView(u"nowhere", vlPhonePortrait);
  EXPECT_EQ(Root(), nullptr);
}

TEST_F(SkinDesktop, ASchemaThatFailsToLoadLeavesNoViewAndTheLockBalanced) {
  // The stream is the project's own entry for the schema, not a copy, so what is written here is
  // what LoadView reads next.
  TMemoryStream* schema = FProject->Skin()->Files()->Get(u"views\\main_player.xml");
  const std::string broken =
      "<com.tavu.skinengine.controls.SkinnedContainer name=\"main_player\">"
      "<com.tavu.skinengine.controls.NoSuchView/></com.tavu.skinengine.controls.SkinnedContainer>";
  // Emptied first so that nothing of the old schema is left around the new text. The new text is
  // well-formed XML, which makes the unknown class the reason for the failure and not the parsing.
  schema->SetSize(0);
  schema->WriteBuffer(broken.data(), static_cast<int64_t>(broken.size()));
  try {
    FDesktop->LoadView(u"main", vlPhonePortrait);
    FAIL() << "no error";
  } catch (const EKVXSkinContentError& error) {
    // The message has to name the screen, the class that could not be made and the schema's entry,
    // so that a designer can find the place.
    EXPECT_NE(error.Message().find(u"\"main\""), UnicodeString::npos) << Narrow(error.Message());
    EXPECT_NE(error.Message().find(u"NoSuchView"), UnicodeString::npos) << Narrow(error.Message());
    // The schema's entry as the project's archive names it.
    EXPECT_NE(error.Message().find(u"(views/"), UnicodeString::npos) << Narrow(error.Message());
    // The project's files are looked up with backslashes, as in the Get above, while the message
    // has to show the entry with forward slashes.
    EXPECT_EQ(error.Message().find(u'\\'), UnicodeString::npos) << Narrow(error.Message());
  }
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(FDesktop->WindowInfo(), nullptr);
  // The lock is down again: the views' reports are heard.
  RecordEvents();
  // A visibility report needs no view, so it is a cheap probe: had the failed load left its lock
  // up, the report would be swallowed and FEvents would stay empty.
  FDesktop->Changed(nullptr, vcVisibility);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"visibility"}));
  // Nothing to save.
  FDesktop->SaveView();
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(SkinDesktop, WithoutAProjectTheProjectIsAskedFor) {
  // The view goes while the project is still set. After that the desktop has neither, and SaveView
  // returns quietly because it looks for a view before it needs a project.
  FDesktop->UnloadView();
  FDesktop->SetProject(nullptr);
  FDesktop->SaveView();  // no view: nothing
  for (auto call : std::vector<std::function<void()>>{
           [&] { FDesktop->Skin(); }, [&] { FDesktop->LoadView(u"main", vlDefault); },
           [&] { FDesktop->Run(MakeOwned<TKVXModifyFileCommand>(FProject->Skin()->Files(), u"a").release()); }}) {
    // The try sits inside the loop, so a call that raises nothing is noted as a failure and the
    // remaining ones still run.
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), u"Project was not set");
    }
  }
}

// ---- The device ----

TEST_F(SkinDesktop, TheDeviceFollowsTheLayoutAndFallsBackToTheFirstOfItsType) {
  // Name is what is asked for, Device what the event announces, Kept what the property returns. A
  // fallback shows a device without keeping its name: "Slate 8" in a phone layout announces
  // "Pocket 5" and leaves an empty name, so the fallback is not mistaken for the user's choice.
  const struct {
    TKVXViewLayout Layout;
    const char16_t* Name;
    const char16_t* Device;  // the description shown
    const char16_t* Kept;    // DeviceSkinName afterwards
  } cases[] = {
      {vlPhonePortrait, u"Pocket Mini", u"Pocket Mini", u"Pocket Mini"},  // exact
      {vlPhonePortrait, u"Slate 8", u"Pocket 5", u""},                    // wrong type
      {vlPhonePortrait, u"", u"Pocket 5", u""},                           // empty
      {vlPhonePortrait, u"pocket mini", u"Pocket 5", u""},                // unknown (case counts)
      {vlTabletLandscape, u"Slate 10", u"Slate 10", u"Slate 10"},
      {vlTabletLandscape, u"Pocket Max", u"Slate 8", u""},
      {vlTabletPortrait, u"", u"Slate 8", u""},
      {vlCarPC, u"Dashboard 7", u"Dashboard 7", u"Dashboard 7"},
      {vlCarPC, u"Nowhere", u"Dashboard 7", u""},
  };
  RecordEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Name) + " in layout " + std::to_string(c.Layout));
    FDesktop->LoadView(u"main", c.Layout);
    // LoadView picks a device and reports it too. Those events are dropped so that the comparison
    // sees what SetDeviceSkinName alone reports.
    FEvents.clear();
    FDesktop->SetDeviceSkinName(c.Name);
    EXPECT_EQ(FEvents, (std::vector<std::string>{"device " + Narrow(c.Device)}));
    EXPECT_EQ(FDesktop->DeviceSkinName(), c.Kept);
  }
  // A layout change from the phone to the tablet replaces the phone and clears its name.
  FDesktop->LoadView(u"main", vlPhonePortrait);
  FDesktop->SetDeviceSkinName(u"Pocket Max");
  FDesktop->LoadView(u"main", vlTabletPortrait);
  EXPECT_EQ(FDesktop->DeviceSkinName(), u"");

  // No description of the type at all.
  TKVXDeviceSkinManager::Clear();
  try {
    FDesktop->SetDeviceSkinName(u"Pocket 5");
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& error) {
    EXPECT_EQ(error.Message(), u"TKVXDesignDesktop.SetDeviceSkinName");
  }
  // The device list is static and was emptied above. Without this reload the tests that run later
  // in the same process would find no device at all.
  TKVXDeviceSkinManager::LoadFromFile(zrGetApplicationDir() + u"Data/Devices.xml");
}

TEST_F(SkinDesktop, SettingsAreReadWithTheirDefaultsForBadValues) {
  TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
  // The second row shows the defaults for unreadable values: zoom 100, buttons off, frame on. Its
  // "Slate 8" is a tablet while a phone layout is shown, so the name is dropped. In the last row a
  // zoom of 100000 is cut to 200, the upper limit.
  const struct {
    const char16_t* Zoom;
    const char16_t* Device;
    const char16_t* ShowScreenButtons;
    const char16_t* ShowFrame;
    int32_t ExpectedZoom;
    const char16_t* ExpectedDevice;
    bool ExpectedButtons;
    bool ExpectedFrame;
  } cases[] = {
      {u"150", u"Pocket Max", u"1", u"0", 150, u"Pocket Max", true, false},
      {u"abc", u"Slate 8", u"maybe", u"x", 100, u"", false, true},
      {nullptr, nullptr, nullptr, nullptr, 100, u"", false, true},
      {u"100000", u"Pocket Mini", u"0", u"1", 200, u"Pocket Mini", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Zoom != nullptr ? Narrow(c.Zoom) : "missing");
    // One ini object serves the whole loop. Without the deletion the row of null pointers would
    // read the values of the row before it instead of finding nothing.
    ini->DeleteSection(u"Desktop");
    if (c.Zoom != nullptr) {
      ini->WriteString(u"Desktop", u"Zoom", c.Zoom);
      ini->WriteString(u"Desktop", u"Device", c.Device);
      ini->WriteString(u"Desktop", u"ShowScreenButtons", c.ShowScreenButtons);
      ini->WriteString(u"Desktop", u"ShowFrame", c.ShowFrame);
    }
    FDesktop->ConfigLoad(ini.get(), u"Desktop");
    EXPECT_EQ(FDesktop->Zoom(), c.ExpectedZoom);
    EXPECT_EQ(FDesktop->DeviceSkinName(), c.ExpectedDevice);
    EXPECT_EQ(FDesktop->ShowScreenButtons(), c.ExpectedButtons);
    EXPECT_EQ(FDesktop->ShowFrame(), c.ExpectedFrame);
    // What is saved reads back the same.
    TOwned<TZRLIniFile> saved = MakeOwned<TZRLIniFile>();
    FDesktop->ConfigSave(saved.get(), u"Desktop");
    // The defaults passed here differ from the expected values on purpose: 0, "?" and the negated
    // flags. A key that ConfigSave left out would come back as its default and fail, even where
    // the expected value is the program's own default.
    EXPECT_EQ(saved->ReadInteger(u"Desktop", u"Zoom", 0), c.ExpectedZoom);
    EXPECT_EQ(saved->ReadString(u"Desktop", u"Device", u"?"), c.ExpectedDevice);
    EXPECT_EQ(saved->ReadBool(u"Desktop", u"ShowScreenButtons", !c.ExpectedButtons), c.ExpectedButtons);
    EXPECT_EQ(saved->ReadBool(u"Desktop", u"ShowFrame", !c.ExpectedFrame), c.ExpectedFrame);
  }
  // With the system buttons the phone has its navigation bar.
  FDesktop->SetShowScreenButtons(true);
  EXPECT_FALSE(FDesktop->Device()->ScreenButtonsRect().IsEmpty());
  FDesktop->SetShowScreenButtons(false);
  EXPECT_TRUE(FDesktop->Device()->ScreenButtonsRect().IsEmpty());
}

// ---- What the views report ----

TEST_F(SkinDesktop, ChangeReportsByKind) {
  TKVXBaseControl* view = ViewNamed(u"main.player.albumArt");
  // A structure report includes what a placement report does, with "view" in between. State and
  // description reports raise nothing, and a visibility report does not mark the view as modified.
  const struct {
    uint8_t Kind;
    std::vector<std::string> Events;
  } cases[] = {
      {vcState, {}},
      {vcStructure, {"placement", "view", "modified"}},
      {vcPlacement, {"placement", "modified"}},
      {vcDescription, {}},
      {vcVisibility, {"visibility"}},
  };
  RecordEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    FEvents.clear();
    FDesktop->Changed(view, c.Kind);
    EXPECT_EQ(FEvents, c.Events);
  }
  // A real edit reports through the same door.
  FEvents.clear();
  // Negating the present value makes sure that there is a change to report, whichever way the
  // template sets the view.
  view->SetVisible(!view->Visible());
  EXPECT_EQ(FEvents, (std::vector<std::string>{"visibility"}));
}

// The desktop prepares the view again at every structure change: the playlist's sample rows are the
// item templates the designer edits and saves, so they stay the same rows, never a growing pile of
// fresh copies whose save would overwrite the edited ones.
TEST_F(SkinDesktop, AStructureChangeKeepsThePlaylistsSampleRows) {
  TKVXBaseControl* list = ViewNamed(u"dialogs.playlist.list");
  ASSERT_EQ(list->ControlCount(), 6);
  std::vector<TKVXBaseControl*> rows;
  // The rows are compared as pointers, not by content: a row made afresh with the same look would
  // still lose the designer's edits to the old one.
  for (int32_t i = 0; i < list->ControlCount(); ++i) rows.push_back(list->GetControl(i));
  // The report names a view outside the list, since the preparation covers the whole view. It is
  // sent twice because rows that pile up or get replaced may show only from the second round on.
  for (int32_t change = 0; change < 2; ++change) FDesktop->Changed(ViewNamed(u"main.player.albumArt"), vcStructure);
  std::vector<TKVXBaseControl*> after;
  for (int32_t i = 0; i < list->ControlCount(); ++i) after.push_back(list->GetControl(i));
  EXPECT_EQ(after, rows);
}

TEST_F(SkinDesktop, AnUndoOrRedoOfManyCommandsRefreshesOnce) {
  TKVXBaseControl* views[] = {ViewNamed(u"main.player.albumArt"), ViewNamed(u"main.player.info"),
                              ViewNamed(u"main.player.top")};
  // Between BeginAction and EndAction the commands collect in one action, so a single Undo(1)
  // takes back the changes to three views.
  History()->BeginAction(TWQBHistoryAction::StaticClass());
  for (TKVXBaseControl* view : views) {
    FDesktop->SetSelectedObject(view);
    TRect offsets(0, 0, 5, 5);
    FDesktop->SubClass()->ViewInfo()->ContentAdapter()->AdjustSizes(view, offsets);
  }
  History()->EndAction(false);
  // These two checks guard the point of the test: with one command in the action, a single refresh
  // would prove nothing.
  ASSERT_EQ(History()->UndoActionCount(), 1);
  ASSERT_EQ(History()->GetUndoAction(0)->Commands()->Count(), 3);
  // Recording starts after the edits, so the list holds what the undo reports. Three commands give
  // the three events once, not three times over.
  RecordEvents();
  History()->Undo(1);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"placement", "view", "modified"}));
  FEvents.clear();
  History()->Redo(1);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"placement", "view", "modified"}));
}

// ---- The mouse ----

TEST_F(SkinDesktop, APaletteClickCreatesInTheNearestContainerOnce) {
  TKVXComponentBar* bar = MakeOwned<TKVXComponentBar>(FForm).release();
  bar->SetParent(FForm);
  bar->SetBounds(0, 370, 400, 30);
  bar->AddComponent(TKVXComponentInfoSkinnedButton::Class());
  FDesktop->SetComponentsBar(bar);
  // A view inside a container, not a container itself.
  const TPoint p = PointWhere([](TKVXBaseControl* AView) {
    // The second Parent() check leaves out direct children of the root, so the parent of the view
    // found is itself nested. The margin check below then has a container with an offset of its
    // own to subtract.
    return !Is<TKVXSkinnedContainer>(AView) && AView->Parent() != nullptr && AView->Parent()->Parent() != nullptr;
  });
  TKVXBaseControl* info = FindParentContainer(ViewAt(p));
  ASSERT_NE(info, nullptr);
  const int32_t before = info->ControlCount();

  // A component chosen in the bar turns the next click on the desktop into a creation. The click
  // clears the choice, so the bar has to report nothing selected afterwards.
  bar->SetSelected(bar->GetComponentItem(0));
  Click(p);
  EXPECT_EQ(bar->Selected(), nullptr);
  ASSERT_EQ(info->ControlCount(), before + 1);
  // A new view is appended to its container, so the old count is its index.
  TKVXBaseControl* created = info->GetControl(before);
  EXPECT_TRUE(Is<TKVXSkinnedButton>(created));
  EXPECT_EQ(FDesktop->SelectedObject(), created);
  // Its top-left is where the click was, inside the container.
  const TPoint content = ViewInfo()->ControlToContent(p);
  // Margins count from the container's corner while the click is in content coordinates. With the
  // container at 100, 250 and a click at content point 120, 300 the margins are 20 and 50.
  EXPECT_EQ(created->PlaceInfo()->Margins()->Left(), content.X - info->Bounds().Left);
  EXPECT_EQ(created->PlaceInfo()->Margins()->Top(), content.Y - info->Bounds().Top);
  EXPECT_EQ(History()->GetUndoAction(0)->Name(), u"Create the \"TKVXSkinnedButton\" view");
  // The choice was used once: the next click selects.
  Click(p);
  EXPECT_EQ(info->ControlCount(), before + 1);
  // The second click selected and added no step, so one undo reaches the creation. The selection
  // then falls to the container, because the view that was selected no longer exists.
  History()->Undo(1);
  EXPECT_EQ(info->ControlCount(), before);
  EXPECT_EQ(FDesktop->SelectedObject(), info);

  // A view outside every container has no parent for a new view.
  TOwned<TKVXBaseControl> loose = TKVXBaseControl::Create(TKVXSkinnedLabel::StaticClass(), FProject->Skin(), nullptr);
  EXPECT_EQ(FindParentContainer(loose.get()), nullptr);
  EXPECT_EQ(FindParentContainer(nullptr), nullptr);
  FreeControl(bar);
}

TEST_F(SkinDesktop, APressedViewHearsThePressAndTheReleaseAroundTheCapture) {
  const TPoint p = PointWhere([](TKVXBaseControl* AView) { return Is<TKVXSkinnedButton>(AView); });
  auto* button = As<TKVXSkinnedControl>(ViewAt(p));
  int32_t clicks = 0;
  // The handler counts the clicks that reach the view. Press and release are sent apart below so
  // that the state in between can be read: the capture is held and the count is still 0, since the
  // click counts at the release.
  button->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
  FBackend->Press(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_EQ(FDesktop->SelectedObject(), button);
  EXPECT_TRUE(FDesktop->MouseCapture());
  EXPECT_EQ(clicks, 0);
  FBackend->Release(TPointerButton::Left, ScreenOf(p));
  Pump();
  EXPECT_FALSE(FDesktop->MouseCapture());
  EXPECT_EQ(clicks, 1);
  // A container is no mouse action: nothing is told.
  const TPoint q = PointWhere([](TKVXBaseControl* AView) { return Is<TKVXSkinnedContainer>(AView); });
  TKVXBaseControl* top = ViewAt(q);
  // Clicking a container still selects it, but the button's count has to stay at 1.
  Click(q);
  EXPECT_EQ(FDesktop->SelectedObject(), top);
  EXPECT_EQ(clicks, 1);
}

// ---- View modes and warnings ----

TEST_F(SkinDesktop, ViewModesComeInOrderWithTheirTexts) {
  TMemoryStream language;
  const std::string text =
      "[Common]\nsNormalMode=Normal\nsDeleteMode=Delete\nsSortingMode=Sorting\nsSearchMode=Search\n";
  language.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position at the end of the stream, so it is set back before the loader
  // reads.
  language.SetPosition(0);
  zrLocalization()->LoadFromStream(&language);
  TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
  // An entry from before shows that PopulateViewModes clears the list; if it appended, the count
  // would be 5.
  list->Add(u"old");
  FDesktop->PopulateViewModes(list.get());
  ASSERT_EQ(list->Count(), 4);
  const char16_t* texts[] = {u"Normal", u"Delete", u"Sorting", u"Search"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list->GetString(i), texts[i]);
    // The mode's number is stored in the object slot as a plain integer, so "Sorting" carries 2.
    // It is not a pointer and must not be dereferenced or freed.
    EXPECT_EQ(reinterpret_cast<intptr_t>(list->GetObject(i)), i);
  }
  // A screen with the normal mode alone gives one entry.
  FDesktop->LoadView(u"fileinfo", vlPhonePortrait);
  FDesktop->PopulateViewModes(list.get());
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetString(0), u"Normal");
  FDesktop->UnloadView();
  FDesktop->PopulateViewModes(list.get());
  EXPECT_EQ(list->Count(), 0);
  // The texts are shared by the whole process, so an empty language is loaded to take this test's
  // texts away again.
  TMemoryStream empty;
  zrLocalization()->LoadFromStream(&empty);
}

TEST_F(SkinDesktop, WarningsTellWhichSchemaStoodIn) {
  auto warnings = [&] {
    std::vector<UnicodeString> texts;
    FDesktop->PopulateWarnings([&](const UnicodeString& AText) { texts.push_back(AText); });
    return texts;
  };
  TMemoryStream language;
  const std::string text = "[Common]\nsWarningDefaultSchemaWasLoaded=Default schema\n";
  language.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  language.SetPosition(0);
  zrLocalization()->LoadFromStream(&language);

  // The navigator's own schema for the layout: no note.
  FDesktop->LoadView(u"navigator", vlDefault);
  // The template may have warnings of its own. They serve as the baseline, so the next check looks
  // for one note more in front of them and does not depend on how many there are.
  const std::vector<UnicodeString> own = warnings();
  // A tablet that reads the default schema: the note comes first.
  FDesktop->LoadView(u"navigator", vlTabletPortrait);
  ASSERT_EQ(FDesktop->ViewRealLayout(), vlDefault);
  std::vector<UnicodeString> expected{u"Default schema"};
  expected.insert(expected.end(), own.begin(), own.end());
  EXPECT_EQ(warnings(), expected);
  // A tablet that reads the phone's schema: that cannot be.
  FProject->Skin()->Files()->Clone(u"views\\navigator.xml", u"views\\phone\\portrait\\navigator.xml");
  // The navigator has no schema for the upright tablet. Once the copy stands in the phone's folder
  // it is read ahead of the default one, which the real layout below confirms.
  FDesktop->LoadView(u"navigator", vlTabletPortrait);
  ASSERT_EQ(FDesktop->ViewRealLayout(), vlPhonePortrait);
  try {
    warnings();
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& error) {
    EXPECT_EQ(error.Message(), u"Impossible State");
  }
  FDesktop->UnloadView();
  EXPECT_TRUE(warnings().empty());
  TMemoryStream empty;
  zrLocalization()->LoadFromStream(&empty);
}

// ---- Routines ----

TEST(SkinDesktopRoutines, ZoomTextsAndLayouts) {
  // Percent signs are dropped wherever they stand and the rest is read as a number: "1%5%0"
  // becomes "150" and gives 150. Text that is no number gives 100. No range is applied here, so
  // "-20%" passes as -20 and limiting is left to the caller.
  const struct {
    const char16_t* Text;
    int32_t Zoom;
  } zooms[] = {{u"75%", 75}, {u"abc", 100}, {u"%%120", 120}, {u"", 100}, {u"1%5%0", 150}, {u"-20%", -20}};
  for (const auto& z : zooms) EXPECT_EQ(ZoomFromText(z.Text), z.Zoom);
  EXPECT_EQ(ZoomToText(75), u"75%");

  // Back is the layout that the device leads to again. It equals Layout except for vlDefault,
  // which becomes an upright phone and so returns as vlPhonePortrait.
  const struct {
    TKVXViewLayout Layout;
    TKVXDeviceType Type;
    TKVXScreenOrientation Orientation;
    TKVXViewLayout Back;
  } layouts[] = {
      {vlDefault, dtPhone, soPortrait, vlPhonePortrait},
      {vlPhonePortrait, dtPhone, soPortrait, vlPhonePortrait},
      {vlPhoneLandscape, dtPhone, soLandscape, vlPhoneLandscape},
      {vlTabletPortrait, dtTablet, soPortrait, vlTabletPortrait},
      {vlTabletLandscape, dtTablet, soLandscape, vlTabletLandscape},
      {vlCarPC, dtCarPC, soLandscape, vlCarPC},
  };
  for (const auto& l : layouts) {
    // Preset to the tablet, so that a phone or car layout that left the type unset would fail.
    TKVXDeviceType type = dtTablet;
    TKVXScreenOrientation orientation = soPortrait;
    ViewLayoutToDevice(l.Layout, type, orientation);
    EXPECT_EQ(type, l.Type) << static_cast<int>(l.Layout);
    EXPECT_EQ(orientation, l.Orientation) << static_cast<int>(l.Layout);
    EXPECT_EQ(DeviceToViewLayout(type, orientation), l.Back) << static_cast<int>(l.Layout);
  }
  // A car unit has one layout, so its orientation does not matter.
  EXPECT_EQ(DeviceToViewLayout(dtCarPC, soPortrait), vlCarPC);
}

TEST_F(SkinDesktop, FindPagerSearchesDepthFirstFromTheView) {
  TKVXSkinnedPager* pager = nullptr;
  ASSERT_TRUE(FindPager(Root(), pager));
  EXPECT_EQ(pager, Root());  // the main view is a pager itself
  TKVXSkinnedPager* inner = nullptr;
  // The album art has no pager beneath it: the result is false and the output pointer stays null.
  EXPECT_FALSE(FindPager(ViewNamed(u"main.player.albumArt"), inner));
  EXPECT_EQ(inner, nullptr);
}

// ---- Painting ----

TEST_F(SkinDesktop, TheScalingFactorIsTheDeviceDensityOverTheSkins) {
  TDesignDesktopContentViewInfo* content = ViewInfo()->ContentViewInfo();
  // With a device density of 3 the factor would be 3 / 2 = 1.5. After the unload there is no skin
  // density to divide by and the factor is 1. The content object itself outlives the view, so the
  // pointer can still be used.
  EXPECT_FLOAT_EQ(content->ScalingFactor(), FDesktop->Device()->Density() / 2.0F);  // the template's density is 2
  FDesktop->UnloadView();
  EXPECT_FLOAT_EQ(content->ScalingFactor(), 1.0F);
  EXPECT_EQ(ViewInfo()->ContentViewInfo()->HitTest(TPoint(10, 10)), nullptr);
}

TEST_F(SkinDesktop, TheNavigationBarsGlyphsAreWhiteOnDarkAndBlackOnLight) {
  TActivePaletteScope palette;
  auto* content = As<TKVXDesignDesktopContentViewInfo>(ViewInfo()->ContentViewInfo());
  FDesktop->SetShowScreenButtons(true);
  // The first two rows pin the border between dark and light: a bar of grey 128 still gets white
  // glyphs, one of grey 129 gets black ones.
  const struct {
    TKVXViewLayout Layout;
    const char16_t* Bar;
    TAlphaColor Glyphs;
  } cases[] = {
      {vlPhonePortrait, u"255 128 128 128", TAlphaColor{0xFFFFFFFFu}},
      {vlPhonePortrait, u"255 129 129 129", TAlphaColor{0xFF000000u}},
      {vlPhoneLandscape, u"255 20 40 60", TAlphaColor{0xFFFFFFFFu}},
      {vlPhoneLandscape, u"255 250 250 250", TAlphaColor{0xFF000000u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Bar) + " in layout " + std::to_string(c.Layout));
    palette->Put(u"bottomBar", c.Bar);
    FDesktop->LoadView(u"main", c.Layout);
    const TRect bar = FDesktop->Device()->ScreenButtonsRect();
    ASSERT_FALSE(bar.IsEmpty());
    TGpRecordingGraphics canvas(TRect(0, 0, 4000, 4000));
    content->DrawNavigationBar(&canvas);
    const std::vector<TGpRecord>& records = canvas.Records();
    // An ASSERT, because the records are indexed from 0 to 3 below.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].Call, "FillRectangle");
    EXPECT_EQ(records[0].Color, ActiveColorPalette()->GetColor(u"bottomBar", TAlphaColor{}));
    EXPECT_EQ(records[1].Call, "FillClosedCurve");  // back
    EXPECT_EQ(records[2].Call, "FillEllipse");      // home
    EXPECT_EQ(records[3].Call, "FillRectangle");    // recent
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(records[i].Color, c.Glyphs);
    // Home sits in the middle of the bar, a third of the bar's depth; back before it, recent after
    // it, seven of its sides away.
    const TRectF& home = records[2].Bounds;
    const bool portrait = c.Layout == vlPhonePortrait;
    // The depth is the bar's thin side: its height when it lies along the bottom, its width when
    // it stands at the side.
    const float depth = portrait ? bar.Height() : bar.Width();
    // A third of the depth, rounded down, is left free on both sides of the glyph. A depth of 50
    // leaves 16 twice, so the glyph measures 50 - 32 = 18.
    EXPECT_NEAR(home.Right - home.Left, depth - 2 * static_cast<int32_t>(depth / 3), 1.0F);
    EXPECT_NEAR((home.Left + home.Right) / 2, (bar.Left + bar.Right) / 2.0F, 1.0F);
    EXPECT_NEAR((home.Top + home.Bottom) / 2, (bar.Top + bar.Bottom) / 2.0F, 1.0F);
    const float step = 7 * (home.Right - home.Left);
    if (portrait) {
      EXPECT_NEAR(records[1].Bounds.Left, home.Left - step, 1.0F);
      EXPECT_NEAR(records[3].Bounds.Left, home.Left + step, 1.0F);
    } else {
      // In landscape the bar runs from bottom to top, so "back" lies below the home glyph, at a
      // greater Top, and "recent" above it.
      EXPECT_NEAR(records[1].Bounds.Top, home.Top + step, 1.0F);
      EXPECT_NEAR(records[3].Bounds.Top, home.Top - step, 1.0F);
    }
  }
  // The car unit has no system buttons: no bar.
  FDesktop->LoadView(u"main", vlCarPC);
  TGpRecordingGraphics canvas(TRect(0, 0, 4000, 4000));
  content->DrawNavigationBar(&canvas);
  EXPECT_TRUE(canvas.Records().empty());
  SetActiveColorPalette(FProject->Skin());
}

TEST_F(SkinDesktop, AChangeRepaintsAboutItsViewAndLeavesTheFullRepaintsPixels) {
  // Pumping lets the pending paints reach the window first. The lambda returns a copy of the
  // pixels, so a later repaint does not alter a picture already kept.
  auto pixels = [&] {
    Pump();
    return FBackend->Window(FForm->Handle())->Pixels;
  };
  TKVXBaseControl* label = ViewNamed(u"main.player.liveLyrics");
  FDesktop->SetSelectedObject(label);
  // Paints the new selection now, so that its damage is not counted with that of the move.
  pixels();
  FBackend->ClearPresents();
  // The label moves: its old place and its new one are painted again, and no more than that.
  FDesktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(FDesktop, u"PlaceInfo.Margins.Top",
                                                         Variant(label->PlaceInfo()->Margins()->Top() + 40))
                    .release());
  const std::vector<uint32_t> changed = pixels();
  // Adds up the areas presented for this form. Overlapping pieces count twice, so the sum may
  // exceed the area really touched but does not fall below it. The limit is a quarter of the
  // desktop: 30000 pixels for one of 400 by 300.
  int64_t damaged = 0;
  for (const auto& present : FBackend->Presents())
    if (present.Wnd == FForm->Handle())
      damaged += static_cast<int64_t>(present.Damage.Width()) * present.Damage.Height();
  EXPECT_GT(damaged, 0);
  EXPECT_LE(damaged, static_cast<int64_t>(FDesktop->Width()) * FDesktop->Height() / 4);
  FDesktop->Invalidate();
  // The full repaint is the reference. Equal pixels show that the small damaged area held whatever
  // the move had changed.
  const std::vector<uint32_t> whole = pixels();
  EXPECT_TRUE(changed == whole);
}

TEST_F(SkinDesktop, StandardElementsStillToAddLeaveOutThoseTheTreeHas) {
  // Nothing selected, or nothing loaded: none.
  EXPECT_EQ(FDesktop->GetAvailableStandardElements()->Count(), 0);
  TOwned<TKVXElementMap> all = MakeOwned<TKVXElementMap>();
  FDesktop->WindowInfo()->PopulateStandardElements(all.get());
  ASSERT_GT(all->Count(), 0);
  FDesktop->SetSelectedObject(Root());
  TOwned<TKVXElementMap> available = FDesktop->GetAvailableStandardElements();
  TOwned<TZRLStringList> ids = all->ToStrings();
  for (int32_t i = 0; i < ids->Count(); ++i) {
    const UnicodeString id = ids->GetString(i);
    // Checked both ways: an element missing from the tree has to be offered, one that the tree
    // holds must not be.
    EXPECT_EQ(available->Contains(id), Root()->GetControlByName(id) == nullptr) << Narrow(id);
  }
  FDesktop->UnloadView();
  EXPECT_EQ(FDesktop->GetAvailableStandardElements()->Count(), 0);
}

TEST_F(SkinDesktop, ARepaintPaintsEveryPixelWhateverTheWindowHeldBefore) {
  // The desktop paints straight into the window's buffer and leaves its background out under the
  // device: what lay there before must never show. Painted over two colours, whole or in part, at
  // zooms that put the device's edges between pixels, the picture is the same.
  auto repaintOver = [&](const TRect& R, TColor AColor) {
    // Spoils the area with AColor before it is invalidated. A pixel that the repaint leaves out
    // keeps that colour and turns up in the returned picture.
    HDC dc = GetDC(FDesktop->Handle());
    const TGdiHandle<HBRUSH> brush(CreateSolidBrush(AColor));
    FillRect(dc, R, brush.Get());
    ReleaseDC(FDesktop->Handle(), dc);
    ::InvalidateRect(FDesktop->Handle(), &R, false);
    // Update paints the invalid area at once; the pump then brings the result into the form's
    // window, where the pixels are read.
    FDesktop->Update();
    Pump();
    return FBackend->Window(FForm->Handle())->Pixels;
  };
  const struct {
    int32_t Zoom;
    TPoint Viewport;
    bool ScreenButtons;
    bool Frame;
    uint8_t FrameOpacity;
  } cases[] = {
      {20, TPoint(), false, true, 255},          {33, TPoint(17, 40), true, true, 255},
      {75, TPoint(130, 610), false, false, 255}, {200, TPoint(900, 1500), true, true, 255},
      {27, TPoint(), true, true, 128},  // the desktop's background shows through the frame
  };
  const TRect whole = FDesktop->ClientRect();
  const TRect part(37, 41, 301, 222);
  for (const auto& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.Zoom) + ", frame opacity " + std::to_string(c.FrameOpacity));
    FDesktop->SetShowScreenButtons(c.ScreenButtons);
    FDesktop->SetShowFrame(c.Frame);
    // Set for each row, although one row alone differs, so that the result does not depend on the
    // order of the rows.
    FDesktop->Style()->ColorDeviceFrame()->SetOpacity(c.FrameOpacity);
    FDesktop->SetZoom(c.Zoom);
    ViewInfo()->SetViewport(c.Viewport);
    Pump();
    const std::vector<uint32_t> picture = repaintOver(whole, RGB(255, 0, 255));
    // A pixel left unpainted would be magenta in the first picture and green in this one, so
    // comparing the two finds it without knowing the right picture.
    EXPECT_TRUE(repaintOver(whole, RGB(0, 255, 0)) == picture);
    // Outside the part the window still holds the repaint before, so the result has to equal the
    // whole picture, with no seam along the part's edges.
    EXPECT_TRUE(repaintOver(part, RGB(255, 0, 255)) == picture);
  }
}
