/*
 * Stores generated data as files in a folder tree with one subfolder a resource type, and runs the
 * generator programs around it. RunResourceGenerator checks the command line and hands the folder
 * to the program's own function; each picture that function adds is encoded and goes through Add
 * to the disk. RunGeneratorStep turns an exception from any of this into a message and an exit
 * code.
 */
#include "gen/ResourceFolder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/PictureResources.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Unicode.h"
#include "gen/GeneratedPicture.h"

ZRL_IMPLEMENT_CLASS(TResourceFolder)

namespace {

void CheckPart(std::u16string_view APart, std::u16string_view AWhat) {
  // The test of the first character also refuses "." and ".."; a dot further on is allowed.
  if (APart.empty() || APart.front() == u'.' || APart.find(u'/') != std::u16string_view::npos)
    throw EArgumentException(Format(u"\"%s\" cannot be the %s of a resource.", {APart, AWhat}));
}

}  // namespace

void TResourceFolder::Add(std::u16string_view AType, std::u16string_view AName, std::u16string_view AExtension,
                          std::span<const uint8_t> AData) {
  // All three parts are checked before anything is created on the disk.
  CheckPart(AType, u"type");
  CheckPart(AName, u"name");
  CheckPart(AExtension, u"extension");
  const UnicodeString folder = FPath + u"/" + UnicodeString(AType);
  std::error_code error;
  // A folder that already exists is no error, so further resources of the same type pass here.
  std::filesystem::create_directories(UTF8Encode(folder), error);
  if (error)
    throw EFCreateError(Format(u"Cannot create the folder \"%s\": %s.", {folder, UTF8ToString(error.message())}));
  SaveFileSafely(folder + u"/" + UnicodeString(AName) + u"." + UnicodeString(AExtension),
                 [&](TStream* AStream) { AStream->WriteBuffer(AData.data(), static_cast<int64_t>(AData.size())); });
}

void TResourceFolder::AddPicture(std::u16string_view AName, const TGeneratedPicture& APicture) {
  Add(RT_PNG, AName, u"png", APicture.EncodePNG());
}

int RunGeneratorStep(const char* AProgram, const std::function<void()>& AStep) {
  try {
    AStep();
    return 0;
  } catch (const Exception& error) {
    std::fprintf(stderr, "%s: %s\n", AProgram, UTF8Encode(error.Message()).c_str());
    return 1;
  }
}

int RunResourceGenerator(int argc, char** argv, void (*AGenerate)(TResourceFolder* AFolder)) {
  const char* program = argc > 0 ? argv[0] : "generator";
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <folder to fill with the resources>\n", program);
    return 2;
  }
  return RunGeneratorStep(program, [&] {
    // Made inside the step, so that an exception here is reported like one from AGenerate. Exit
    // code 2 is left to wrong usage, 1 to a failed step.
    TOwned<TResourceFolder> folder = MakeOwned<TResourceFolder>(UTF8ToString(argv[1]));
    AGenerate(folder.get());
  });
}
