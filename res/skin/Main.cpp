// The generator of the skin model's built-in pictures; the build runs it and embeds what it writes.
// With "--template <folder>" it draws the pictures of the template project assembled in <folder>.

#include <string_view>

#include "Platform/System/Unicode.h"
#include "gen/ResourceFolder.h"
#include "skin/SkinResources.h"
#include "skin/TemplatePictures.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--template")
    return RunGeneratorStep(argv[0], [&] { GenerateTemplatePictures(UTF8ToString(argv[2])); });
  return RunResourceGenerator(argc, argv, GenerateSkinResources);
}
