// The localization walk of the core library over the control framework's actions and menu items:
// the core library knows them only by name, and the UI library's start registers those names.

#include <gtest/gtest.h>

#include "Platform/Controls/Actions.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/ClassRegistry.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.MUI.h"
#include "ZRL/UI/ZRL.UILibrary.h"

TEST(LocalizationWalk, TheUIStartNamesTheActionAndMenuItemClasses) {
  EXPECT_EQ(GetClass(u"TBasicAction"), TBasicAction::StaticClass());
  EXPECT_EQ(GetClass(u"TMenuItem"), TMenuItem::StaticClass());
  FinalizeZRLUI();
  EXPECT_EQ(GetClass(u"TBasicAction"), nullptr);
  EXPECT_EQ(GetClass(u"TMenuItem"), nullptr);
  InitializeZRLUI();
  EXPECT_EQ(GetClass(u"TMenuItem"), TMenuItem::StaticClass());
}

TEST(LocalizationWalk, TellsActionsSeparatorsAndLinkedItemsApart) {
  TTempFolder folder;
  const UnicodeString before = zrLanguageFolder();
  zrSetLanguageFolder(folder.File(u""));
  WriteFile(folder.Path() / "English.lng", "[Form]\r\nmiSave=Save\r\nmiLine=Not taken\r\nmiOpen=Not taken\r\n");
  zrLocalization()->LoadFromFile(u"English.lng");

  TOwned<TComponent> root = MakeOwned<TComponent>(nullptr);
  auto* action = Construct<TAction>(root.get());
  action->SetName(u"acOpen");
  action->SetCaption(u"design");
  TMenuItem* items[3];
  const char16_t* names[3] = {u"miSave", u"miLine", u"miOpen"};
  const char16_t* captions[3] = {u"design", u"-", u"design"};
  for (int i = 0; i < 3; ++i) {
    items[i] = Construct<TMenuItem>(root.get());
    items[i]->SetName(names[i]);
    items[i]->SetCaption(captions[i]);
  }
  items[2]->SetAction(action);
  zrLocalizeComponent(u"Form", root.get());

  EXPECT_EQ(action->Caption(), u"");       // an action without a key is blanked
  EXPECT_EQ(items[0]->Caption(), u"Save");
  EXPECT_EQ(items[1]->Caption(), u"-");    // a separator stays one
  EXPECT_EQ(items[2]->Caption(), u"");     // a linked item shows its action's text

  root.reset();
  FinalizeLocalization();
  InitializeLocalization();
  zrSetLanguageFolder(before);
}
