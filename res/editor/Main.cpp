// The generator of the editor's built-in pictures; the build runs it and embeds what it writes.

#include "editor/EditorResources.h"
#include "gen/ResourceFolder.h"

int main(int argc, char** argv) { return RunResourceGenerator(argc, argv, GenerateEditorResources); }
