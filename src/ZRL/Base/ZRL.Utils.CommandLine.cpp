/*
 * Turns command-line text into queued commands and runs each through the handler registered for
 * its name. Execute has a parser append to the one process-wide queue, then empties it from the
 * head unless an update lock is held, in which case the EndUpdate that unlocks does so. The parser
 * passes each token to the method for its current state; text gathers in a buffer until something
 * ends the value, which then goes to the current command. Handlers, queue, name comparison and
 * lock count share one static state with no thread guard.
 */
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

#include <utility>

#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.StringComparer.h"

ZRL_IMPLEMENT_CLASS(TZRLCommandLineProcessor)
ZRL_IMPLEMENT_CLASS(TZRLCommandLineProcessor::TCommand)
ZRL_IMPLEMENT_CLASS(TZRLCommandLineProcessor::TCommands)
ZRL_IMPLEMENT_CLASS(TZRLCommandLineParser)

namespace {
using TCommand = TZRLCommandLineProcessor::TCommand;
using TCommands = TZRLCommandLineProcessor::TCommands;
using TCommandHandler = TZRLCommandLineProcessor::TCommandHandler;
using THandlers = TZRLDictionary<UnicodeString, TCommandHandler>;

// The processor's handler table, queue and update lock: made on first use, freed by Finalize.
struct TProcessorState {
  IRef<TZRLStringComparer> Names;  // the table's comparison, also for the queued names
  TOwned<THandlers> Handlers;
  TOwned<TCommands> Queue;
  int32_t UpdateCount = 0;
};

// Hands out the state without building it, so that Finalize does not make a table and a queue just
// to free them.
TProcessorState& RawState() {
  static TProcessorState state;
  return state;
}

TProcessorState& State() {
  TProcessorState& state = RawState();
  // Handlers stands for all three objects: they are made together here, and anew by the first call
  // after Finalize.
  if (!state.Handlers) {
    state.Names = MakeCounted<TZRLStringComparer>(true);
    state.Handlers = MakeOwned<THandlers>(IRef<IEqualityComparer<UnicodeString>>(state.Names.get()));
    state.Queue = MakeOwned<TCommands>();
  }
  return state;
}

void Store(std::u16string_view ACommand, TCommandHandler AHandler) {
  State().Handlers->AddOrSetValue(UnicodeString(ACommand), AHandler);
}

// Runs the queue from its head. Each command leaves the queue before its handler runs, so one that
// raises is not run again by the next Execute or EndUpdate; the handler is copied so that it may
// unregister or replace itself.
void ProcessQueue() {
  TProcessorState& state = State();
  // A handler may call Execute itself: with no update lock that inner call empties the queue, and
  // this loop then finds nothing left.
  while (state.Queue->Count() > 0) {
    TOwned<TCommand> command(state.Queue->Extract(state.Queue->First()));
    TCommandHandler handler;
    // A command without a handler is dropped silently, since it has already left the queue.
    if (state.Handlers->TryGetValue(command->Name, handler)) handler.Execute(command.get());
  }
}

bool IsAsciiLetter(Char C) noexcept { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// A drive as written on Windows, told by the text alone: a letter and a colon, or "\\server\share".
bool StartsWithDrive(std::u16string_view S) noexcept {
  if (S.size() >= 2 && S[1] == u':' && IsAsciiLetter(S[0])) return true;
  // Five characters make the shortest share: in "\\a\b" the backslash after the server is at index
  // 3 and the share begins at 4.
  if (S.size() < 5 || S[0] != u'\\' || S[1] != u'\\') return false;
  const size_t shareStart = S.find(u'\\', 2);
  return shareStart != std::u16string_view::npos && shareStart > 2 && shareStart + 1 < S.size() &&
         S[shareStart + 1] != u'\\';
}

std::u16string_view TokenText(const TZRLParserToken& AToken) noexcept {
  return AToken.DataLength > 0 ? std::u16string_view(AToken.Data, static_cast<size_t>(AToken.DataLength))
                               : std::u16string_view();
}

bool IsDelimiter(const TZRLParserToken& AToken, Char C) noexcept {
  return AToken.TokenType == ttDelimiter && AToken.DataLength == 1 && AToken.Data[0] == C;
}
}  // namespace

// ---- TZRLCommandLineProcessor ----

UnicodeString TZRLCommandLineProcessor::TCommands::ToString() const {
  UnicodeString text;
  for (const TCommand* command : *this) {
    if (!text.empty()) text += u' ';
    text += command->Name;
    if (command->Count() > 0) text += u'=';
    for (int32_t i = 0; i < command->Count(); ++i) text += u'<' + command->GetString(i) + u'>';
  }
  return text;
}

TZRLCommandLineProcessor::TCommandHandler TZRLCommandLineProcessor::TCommandHandler::Create(
    TProcedureRef AProc0, TCommandSingleParamProc AProc1, TCommandMultipleParamsProc AProc2, uint32_t AFlags) {
  TCommandHandler handler;
  handler.Flags = AFlags;
  handler.Proc0 = std::move(AProc0);
  handler.Proc1 = std::move(AProc1);
  handler.Proc2 = std::move(AProc2);
  return handler;
}

// Proc1 sees only the first value: of "/open=a;b" it gets a, and b is ignored.
void TZRLCommandLineProcessor::TCommandHandler::Execute(TZRLStringList* AParams) const {
  if (Proc0) {
    Proc0();
  } else if (Proc2) {
    Proc2(AParams);
  } else if (Proc1) {
    Proc1(AParams->Count() > 0 ? AParams->GetString(0) : UnicodeString());
  }
}

void TZRLCommandLineProcessor::Register(std::u16string_view ACommand, TCommandSingleParamProc AProc, uint32_t AFlags) {
  Store(ACommand, TCommandHandler::Create(nullptr, std::move(AProc), nullptr, AFlags));
}

void TZRLCommandLineProcessor::Register(std::u16string_view ACommand, TCommandMultipleParamsProc AProc,
                                        uint32_t AFlags) {
  Store(ACommand, TCommandHandler::Create(nullptr, nullptr, std::move(AProc), AFlags));
}

void TZRLCommandLineProcessor::Register(std::u16string_view ACommand, TProcedureRef AProc, uint32_t AFlags) {
  Store(ACommand, TCommandHandler::Create(std::move(AProc), nullptr, nullptr, AFlags));
}

void TZRLCommandLineProcessor::Unregister(std::u16string_view ACommand) {
  TProcessorState& state = State();
  state.Handlers->Remove(UnicodeString(ACommand));
  const UnicodeString name(ACommand);
  // Backwards, so that a Delete does not shift items still to be looked at. The command being run
  // is no longer in the queue, so its handler may unregister the name and still use the values.
  for (int32_t i = state.Queue->Count() - 1; i >= 0; --i) {
    if (state.Names->Equals(state.Queue->GetItem(i)->Name, name)) state.Queue->Delete(i);
  }
}

void TZRLCommandLineProcessor::Execute(std::u16string_view AParams) {
  TProcessorState& state = State();
  TOwned<TZRLCommandLineParser> parser = MakeOwned<TZRLCommandLineParser>();
  parser->Initialize(UnicodeString(AParams));
  parser->Parse(state.Queue.get());
  parser.Free();
  if (state.UpdateCount == 0) ProcessQueue();
}

void TZRLCommandLineProcessor::ExecuteFromCommandLine(std::span<const UnicodeString> AArguments) {
  UnicodeString text;
  for (const UnicodeString& argument : AArguments) {
    if (!text.empty()) text += u' ';
    // The arguments /tmp/a b and -x become "/tmp/a b" -x, read as an unnamed command with one
    // value and then the command x. An argument such as -open="a b" brings its own quotes.
    if (argument.starts_with(u'-') || argument.find(u'"') != UnicodeString::npos) {
      text += argument;
    } else {
      text += u'"' + argument + u'"';
    }
  }
  Execute(text);
}

void TZRLCommandLineProcessor::BeginUpdate() { ++State().UpdateCount; }

void TZRLCommandLineProcessor::EndUpdate() {
  TProcessorState& state = State();
  // An unmatched call would otherwise take the count to -1, and Execute, which runs the queue only
  // at 0, would just go on queueing.
  if (state.UpdateCount == 0) return;
  if (--state.UpdateCount == 0) ProcessQueue();
}

bool TZRLCommandLineProcessor::HasPendingCommand(std::u16string_view ACommand) {
  TProcessorState& state = State();
  const UnicodeString name(ACommand);
  // A command whose handler is running does not count: ProcessQueue took it out first.
  for (const TCommand* command : *state.Queue) {
    if (state.Names->Equals(command->Name, name)) return true;
  }
  return false;
}

bool TZRLCommandLineProcessor::HasPendingCommand(uint32_t AFlags) {
  TProcessorState& state = State();
  for (const TCommand* command : *state.Queue) {
    TCommandHandler handler;
    // Handler flags 1 fail AFlags 3, as 1 & 3 is 1. AFlags 0 matches any queued command that has a
    // handler.
    if (state.Handlers->TryGetValue(command->Name, handler) && (handler.Flags & AFlags) == AFlags) return true;
  }
  return false;
}

void TZRLCommandLineProcessor::Finalize() {
  TProcessorState& state = RawState();
  TReleaseErrors errors;
  errors.Run([&] { state.Queue.Free(); });
  errors.Run([&] { state.Handlers.Free(); });
  // The table compares through Names, so it is freed before them.
  state.Names.reset();
  state.UpdateCount = 0;
  errors.Raise();
}

// ---- TZRLCommandLineParser ----

TZRLCommandLineParser::TZRLCommandLineParser()
    : TZRLParser(UnicodeString(u"-/=; \r\n"), UnicodeString(u"\""), UnicodeString(u" ")),
      FHandlers{&TZRLCommandLineParser::HandleNone, &TZRLCommandLineParser::HandleWaitingForCommand,
                &TZRLCommandLineParser::HandleWaitingForCommandName,
                &TZRLCommandLineParser::HandleWaitingForParamSeparator, &TZRLCommandLineParser::HandleSeparatedParams} {
  // Spaces and delimiters must arrive as tokens, since the states change on them. FHandlers,
  // filled above, is indexed by FState and must keep the order of TState.
  SetSkipSpaces(false);
  SetSkipDelimiters(false);
  SetQuotedTextAsSingleToken(true);
  SetQuotedTextAsSingleTokenUnquot(true);
}

void TZRLCommandLineParser::Parse(TCommands* ATarget) {
  FTarget = ATarget;
  FParamBuffer = MakeOwned<TStringBuilder>();
  FCommand = nullptr;
  FPrevToken.Reset();
  FState = sWaitingForCommand;
  TZRLParserToken token;
  while (GetToken(token)) {
    (this->*FHandlers[FState])(token);
    // Set after the handler, which therefore finds the token before its own here; two states use
    // it to put back a space, "/" or "-" they held over.
    FPrevToken = token;
  }
  FlushParam();
  FParamBuffer.Free();
}

void TZRLCommandLineParser::AddParam(std::u16string_view AParam) {
  // Trimming removes the spaces gathered around a value; one that is blank is dropped and creates
  // no command.
  const UnicodeString value = Trim(AParam);
  if (value.empty()) return;
  if (!FCommand) {
    TOwned<TCommand> command = MakeOwned<TCommand>(UnicodeString());
    // Add comes before release, so that the command still has an owner here if Add raises.
    FTarget->Add(command.get());
    FCommand = command.release();
  }
  FCommand->Add(value);
}

void TZRLCommandLineParser::FlushParam() {
  AddParam(FParamBuffer->ToString());
  FParamBuffer->Clear();
}

void TZRLCommandLineParser::HandleNone(const TZRLParserToken& AToken) {
  switch (AToken.TokenType) {
    // The space is not stored yet: the next token decides whether it belongs to the value.
    case ttSpace: FState = sWaitingForCommand; break;
    case ttDelimiter:
    case ttQuot:
      if (AToken.Data[0] == u'\r' || AToken.Data[0] == u'\n') {
        FlushParam();
      } else {
        FParamBuffer->Append(TokenText(AToken));
      }
      break;
    case ttQuotedText:
      FlushParam();
      AddParam(TokenText(AToken));
      break;
    case ttText:
      // In "C:\a b C:\c" the first space stays in the value and the second ends it, giving "C:\a
      // b" and "C:\c".
      if (StartsWithDrive(TokenText(AToken))) FlushParam();  // a new path starts a new value
      FParamBuffer->Append(TokenText(AToken));
      break;
    default: break;
  }
}

void TZRLCommandLineParser::HandleWaitingForCommand(const TZRLParserToken& AToken) {
  // A "-" inside the first bare text is kept: with an empty queue "a -b" is one value, while "/x
  // -b" gives the commands x and b. A quoted value creates its command at once, so a "-" after it
  // starts a new one.
  if (IsDelimiter(AToken, u'/') ||
      (IsDelimiter(AToken, u'-') && (FTarget->Count() > 0 || FParamBuffer->Length() == 0))) {
    FState = sWaitingForCommandName;
    return;
  }
  // Spaces inside an unquoted value are kept.
  FState = sNone;
  FParamBuffer->Append(TokenText(FPrevToken));
  // Called after FState is set, because a further space sends the state back to
  // sWaitingForCommand.
  HandleNone(AToken);
}

void TZRLCommandLineParser::HandleWaitingForCommandName(const TZRLParserToken& AToken) {
  if (AToken.TokenType == ttText) {
    // The text gathered so far belongs to the previous command and must go there before FCommand
    // changes.
    FlushParam();
    TOwned<TCommand> command = MakeOwned<TCommand>(AToken.ToString());
    FTarget->Add(command.get());
    FCommand = command.release();
    FState = sWaitingForParamSeparator;
    return;
  }
  // Not a command after all: the "/" or "-" is part of the value.
  FState = sNone;
  // The space before the sign was held over as well: "/x a - b" gives x the value "a - b".
  FParamBuffer->Append(u' ');
  FParamBuffer->Append(TokenText(FPrevToken));
  HandleNone(AToken);
}

void TZRLCommandLineParser::HandleWaitingForParamSeparator(const TZRLParserToken& AToken) {
  if (IsDelimiter(AToken, u'=')) {
    FState = sSeparatedParams;
    return;
  }
  // Without "=" FCommand stays set, so "/open a" gives open the value a, while "/open=a b" gives
  // open a, and b goes to an unnamed command.
  FState = sNone;
  HandleNone(AToken);
}

void TZRLCommandLineParser::HandleSeparatedParams(const TZRLParserToken& AToken) {
  switch (AToken.TokenType) {
    case ttSpace:
      FlushParam();
      FState = sWaitingForCommand;
      FCommand = nullptr;  // later bare values go to the unnamed command
      break;
    case ttDelimiter:
      // Of the delimiters only ";" ends a value here: "/open=a-b;c" gives a-b and c.
      if (AToken.Data[0] == u';') {
        FlushParam();
      } else {
        FParamBuffer->Append(TokenText(AToken));
      }
      break;
    case ttQuotedText:
    // HandleNone leaves FState alone for these two, so the list of values goes on.
    case ttText: HandleNone(AToken); break;
    default:  // a lone quote
      break;
  }
}
