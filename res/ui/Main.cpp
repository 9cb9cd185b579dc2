// The generator of the UI framework's built-in resources; the build runs it and embeds what it
// writes. The skins' tables are read from the folder they are kept in beside this file.

#include "Platform/System/Guards.h"
#include "ZRL/UI/ZRL.UILibrary.h"
#include "gen/ResourceFolder.h"
#include "ui/UIResources.h"

int main(int argc, char** argv) {
  return RunResourceGenerator(argc, argv, [](TResourceFolder* AFolder) {
    // The resource classes are found by name once the library has started.
    InitializeZRLUI();
    TScopeExit end([] { FinalizeZRLUI(); });
    GenerateUIResources(AFolder, u"" SKINEDITOR_UI_TABLES);
  });
}
