#pragma once
// The command line: a text becomes a queue of commands, each a name and a list of values, and every
// queued command runs through the handler registered for its name. A command is "/" or "-" and its
// name, optionally followed by "=" and values separated by ";"; whatever belongs to no named command
// (a bare path) is a value of the command with the empty name.
//
//   TZRLCommandLineProcessor::Register(u"", [](const UnicodeString& APath) { Open(APath); }, 0);
//   TZRLCommandLineProcessor::ExecuteFromCommandLine(arguments);

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "Platform/System/Object.h"
#include "Platform/System/StringBuilder.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Parsers.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

// A handler given the command's first value (empty when it has none).
using TCommandSingleParamProc = std::function<void(const UnicodeString& AParam)>;
// A handler given the whole command: its values.
using TCommandMultipleParamsProc = std::function<void(TZRLStringList* AParams)>;

// Class methods over the process's one handler table and queue. Handlers run on the caller's thread,
// in queue order; main thread only.
class TZRLCommandLineProcessor : public TObject {
  ZRL_CLASS(TZRLCommandLineProcessor, TObject)

 public:
  // One command: its values are the list's strings, in the order met.
  class TCommand : public TZRLStringList {
    ZRL_CLASS(TCommand, TZRLStringList)

   public:
    explicit TCommand(UnicodeString AName) : Name(std::move(AName)) {}

    UnicodeString Name;  // empty for the unnamed command
  };

  // The queue; owns its commands.
  class TCommands : public TZRLObjectList<TCommand> {
    ZRL_CLASS(TCommands, TZRLObjectList<TCommand>)

   public:
    TCommands() : inherited(true) {}
    // The commands separated by one space, each as its name, "=" when it has values, and every value
    // in "<" and ">": "open=<a><b> x".
    UnicodeString ToString() const override;
  };

  // Exactly one of the procedures is set.
  struct TCommandHandler {
    uint32_t Flags = 0;  // the registrant's, matched by HasPendingCommand(AFlags)
    TProcedureRef Proc0;
    TCommandSingleParamProc Proc1;
    TCommandMultipleParamsProc Proc2;

    static TCommandHandler Create(TProcedureRef AProc0, TCommandSingleParamProc AProc1,
                                  TCommandMultipleParamsProc AProc2, uint32_t AFlags);
    // Proc0 when set, else Proc2 with AParams, else Proc1 with the first value.
    void Execute(TZRLStringList* AParams) const;
  };

  // Each stores a handler for ACommand, replacing an earlier one of that name (ignoring case).
  static void Register(std::u16string_view ACommand, TCommandSingleParamProc AProc, uint32_t AFlags);
  static void Register(std::u16string_view ACommand, TCommandMultipleParamsProc AProc, uint32_t AFlags);
  static void Register(std::u16string_view ACommand, TProcedureRef AProc, uint32_t AFlags);
  // Removes the handler and every queued command of that name (ignoring case).
  static void Unregister(std::u16string_view ACommand);

  // Parses AParams into the queue, then runs the queue unless updates are locked. A command whose
  // handler raises has already left the queue; the rest stays queued for the next run.
  static void Execute(std::u16string_view AParams);
  // Execute with the arguments that follow the program's own. An argument that begins with "-" or
  // holds a double quote is passed as written; any other is quoted, so that an absolute path, with
  // spaces or without, is one value of the unnamed command rather than a "/" command.
  static void ExecuteFromCommandLine(std::span<const UnicodeString> AArguments);

  // While locked, Execute only queues; the EndUpdate that unlocks runs the queue. An EndUpdate
  // without a BeginUpdate does nothing.
  static void BeginUpdate();
  static void EndUpdate();

  // A queued command has that name (ignoring case).
  static bool HasPendingCommand(std::u16string_view ACommand);
  // A queued command has a registered handler whose flags hold every bit of AFlags.
  static bool HasPendingCommand(uint32_t AFlags);

  // Frees the handlers and the queue; the library's end calls it.
  static void Finalize();
};

// Reads command-line text into commands, with a state machine over the tokenizer's tokens.
class TZRLCommandLineParser : public TZRLParser {
  ZRL_CLASS(TZRLCommandLineParser, TZRLParser)

 public:
  using TCommand = TZRLCommandLineProcessor::TCommand;
  using TCommands = TZRLCommandLineProcessor::TCommands;

  TZRLCommandLineParser();

  // Appends the commands in the text given to Initialize to ATarget.
  void Parse(TCommands* ATarget);

 private:
  enum TState : uint8_t {
    sNone,                      // collecting a value
    sWaitingForCommand,         // after a space
    sWaitingForCommandName,     // after a "/" or "-" that starts a command
    sWaitingForParamSeparator,  // after a command's name
    sSeparatedParams,           // after "name="
  };
  using TTokenHandler = void (TZRLCommandLineParser::*)(const TZRLParserToken& AToken);

  void AddParam(std::u16string_view AParam);
  void FlushParam();
  void HandleNone(const TZRLParserToken& AToken);
  void HandleWaitingForCommand(const TZRLParserToken& AToken);
  void HandleWaitingForCommandName(const TZRLParserToken& AToken);
  void HandleWaitingForParamSeparator(const TZRLParserToken& AToken);
  void HandleSeparatedParams(const TZRLParserToken& AToken);

  TCommand* FCommand = nullptr;  // where values go; nullptr before the first command
  std::array<TTokenHandler, 5> FHandlers;
  TOwned<TStringBuilder> FParamBuffer;
  TZRLParserToken FPrevToken;
  TState FState = sWaitingForCommand;
  TCommands* FTarget = nullptr;
};
