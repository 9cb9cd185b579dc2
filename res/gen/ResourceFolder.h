#pragma once
// The folder a generator program fills: one file a resource, <folder>/<TYPE>/<NAME>.<extension>,
// the layout of res/README.md. The build turns the folder into its level's resource table with the
// same rules as res/ itself, so a name the table cannot take stops the build there.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TGeneratedPicture;

class TResourceFolder : public TObject {
  ZRL_CLASS(TResourceFolder, TObject)
 public:
  explicit TResourceFolder(std::u16string_view APath) : FPath(APath) {}

  const UnicodeString& Path() const noexcept { return FPath; }

  // Writes AData as the resource AName of type AType. A part that would leave the folder (empty,
  // starting with ".", or holding "/") raises EArgumentException; a file that cannot be written
  // raises the save's error.
  void Add(std::u16string_view AType, std::u16string_view AName, std::u16string_view AExtension,
           std::span<const uint8_t> AData);
  // The picture as the PNG resource AName.
  void AddPicture(std::u16string_view AName, const TGeneratedPicture& APicture);

 private:
  UnicodeString FPath;
};

// Runs AStep for the generator AProgram: answers the exit code, a failure told on standard error.
int RunGeneratorStep(const char* AProgram, const std::function<void()>& AStep);

// The main routine of a generator program: its one argument is the folder to fill, which AGenerate
// fills. Answers the exit code; a failure is told on standard error.
int RunResourceGenerator(int argc, char** argv, void (*AGenerate)(TResourceFolder* AFolder));
