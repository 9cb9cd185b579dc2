// The generator of the skin model's built-in pictures; the build runs it and embeds what it writes.

#include "gen/ResourceFolder.h"
#include "skin/SkinResources.h"

int main(int argc, char** argv) { return RunResourceGenerator(argc, argv, GenerateSkinResources); }
