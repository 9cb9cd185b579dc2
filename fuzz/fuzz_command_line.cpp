// The command-line parser over arbitrary text: every value is trimmed and not empty, every named
// command has a name without delimiters, and the text form can be written. Then the same bytes as a
// list of arguments (split at NUL) through the processor: arguments that are not passed as written
// each give their trimmed text as one value of the unnamed command.
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzInput.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

namespace {
using TProcessor = TZRLCommandLineProcessor;

void CheckParse(const UnicodeString& AText) {
  TOwned<TZRLCommandLineParser> parser = MakeOwned<TZRLCommandLineParser>();
  TOwned<TProcessor::TCommands> commands = MakeOwned<TProcessor::TCommands>();
  parser->Initialize(AText);
  parser->Parse(commands.get());
  Check(static_cast<size_t>(commands->Count()) <= AText.size());
  for (const TProcessor::TCommand* command : *commands) {
    Check(command->Name.find_first_of(u"-/=; \r\n") == UnicodeString::npos);
    for (int32_t i = 0; i < command->Count(); ++i) {
      const UnicodeString value = command->GetString(i);
      Check(!value.empty() && value == Trim(value));
    }
  }
  commands->ToString();
}

void CheckArguments(const UnicodeString& AText) {
  std::vector<UnicodeString> arguments;
  std::vector<UnicodeString> expected;
  size_t start = 0;
  for (;;) {
    const size_t end = AText.find(u'\0', start);
    UnicodeString argument = AText.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start);
    // Only values: those passed as written follow the text syntax, which the parse above covers.
    if (!argument.starts_with(u'-') && argument.find(u'"') == UnicodeString::npos) {
      const UnicodeString value = Trim(argument);
      if (!value.empty()) expected.push_back(value);
      arguments.push_back(std::move(argument));
    }
    if (end == UnicodeString::npos) break;
    start = end + 1;
  }
  std::vector<UnicodeString> received;
  TProcessor::Register(u"", TCommandMultipleParamsProc([&](TZRLStringList* AParams) {
                         for (int32_t i = 0; i < AParams->Count(); ++i) received.push_back(AParams->GetString(i));
                       }),
                       0);
  TProcessor::ExecuteFromCommandLine(arguments);
  TProcessor::Unregister(u"");
  Check(received == expected);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  // Byte-wide text reaches the delimiters and quotes often; pairs of bytes reach the rest.
  const UnicodeString text =
      AData[0] & 0x80 ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);
  CheckParse(text);
  CheckArguments(text);
  return 0;
}
