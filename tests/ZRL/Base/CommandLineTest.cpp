#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Utils.CommandLine.h"

namespace {
using TProcessor = TZRLCommandLineProcessor;
using TCommandLog = std::vector<UnicodeString>;

UnicodeString Parse(const UnicodeString& AText) {
  TOwned<TZRLCommandLineParser> parser = MakeOwned<TZRLCommandLineParser>();
  TOwned<TProcessor::TCommands> commands = MakeOwned<TProcessor::TCommands>();
  parser->Initialize(AText);
  parser->Parse(commands.get());
  return commands->ToString();
}

// A command as ToString writes it.
UnicodeString Render(const UnicodeString& AName, const TZRLStringList* AValues) {
  UnicodeString text = AName;
  if (AValues->Count() > 0) text += u'=';
  for (int32_t i = 0; i < AValues->Count(); ++i) text += u'<' + AValues->GetString(i) + u'>';
  return text;
}

// The processor's table and queue are the process's: each test starts and ends with none.
class CommandLine : public testing::Test {
 protected:
  void TearDown() override { TProcessor::Finalize(); }

  // Handlers for these names that write the commands they get into the log.
  void Record(std::initializer_list<std::u16string_view> ANames) {
    for (std::u16string_view name : ANames) {
      TProcessor::Register(name, TCommandMultipleParamsProc([this, name](TZRLStringList* AParams) {
                             FLog.push_back(Render(UnicodeString(name), AParams));
                           }),
                           0);
    }
  }

  TCommandLog FLog;
};
}  // namespace

TEST(CommandLineParser, ReadsCommandsAndValues) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Commands;
  };
  const TCase cases[] = {
      {u"", u""},
      {u"C:\\My Skins\\a.tvsk", u"=<C:\\My Skins\\a.tvsk>"},  // spaces inside an unquoted value stay
      {u"\"C:\\My Skins\\a.tvsk\"", u"=<C:\\My Skins\\a.tvsk>"},
      {u"/open=a;b;c", u"open=<a><b><c>"},
      {u"/open=a;b x", u"open=<a><b> =<x>"},  // a space ends the separated values
      {u"/open a b", u"open=<a b>"},
      {u"/open \"a\" \"b\"", u"open=<a><b>"},
      {u"-x", u"x"},
      {u"-name=a;b", u"name=<a><b>"},
      {u"a - b", u"=<a - b>"},  // a minus inside a value, before any command, is text
      {u"\"a\" -x", u"=<a> x"},
      {u"C:\\a.tvsk D:\\b.tvsk", u"=<C:\\a.tvsk><D:\\b.tvsk>"},  // a drive starts a new value
      {u"\\\\server\\share\\a.tvsk \\\\server\\share\\b.tvsk",
       u"=<\\\\server\\share\\a.tvsk><\\\\server\\share\\b.tvsk>"},
      {u"a b\r\nc", u"=<a b><c>"},  // a line break ends a value
      {u"/open=a;b /close", u"open=<a><b> close"},
      {u"/open=\"a;b\";c", u"open=<a;b><c>"},
      {u"/open=", u"open"},
      {u"x=y", u"=<x=y>"},
      {u"/ x", u"=</ x>"},
      {u"/home/u/a.tvsk", u"home=</u/a.tvsk>"},  // the text syntax knows "/" commands: see the argument lists
      {u"\"/home/u/My Skins/a.tvsk\"", u"=</home/u/My Skins/a.tvsk>"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(UTF8Encode(testCase.Text));
    EXPECT_EQ(Parse(testCase.Text), testCase.Commands) << UTF8Encode(Parse(testCase.Text));
  }
}

TEST_F(CommandLine, ArgumentListsOfTheProcess) {
  struct TCase {
    std::vector<UnicodeString> Arguments;
    TCommandLog Commands;
  };
  const TCase cases[] = {
      {{}, {}},
      {{u"/home/u/a.tvsk"}, {u"=</home/u/a.tvsk>"}},
      {{u"/home/u/My Skins/a.tvsk"}, {u"=</home/u/My Skins/a.tvsk>"}},
      {{u"/tmp/a - b.tvsk", u"/tmp/c.tvsk"}, {u"=</tmp/a - b.tvsk></tmp/c.tvsk>"}},
      {{u"-x"}, {u"x"}},
      {{u"-name=a;b"}, {u"name=<a><b>"}},
      {{u"/home/u/a.tvsk", u"-x"}, {u"=</home/u/a.tvsk>", u"x"}},
      {{u"-x", u"/home/u/a.tvsk"}, {u"x=</home/u/a.tvsk>"}},  // a value after a command's name is its own
      {{u"a \"b\" c"}, {u"=<a><b><c>"}},                      // one holding a quote is passed as written
      {{u""}, {}},
  };
  Record({u"", u"x", u"name"});
  for (const TCase& testCase : cases) {
    FLog.clear();
    TProcessor::ExecuteFromCommandLine(testCase.Arguments);
    EXPECT_EQ(FLog, testCase.Commands) << (testCase.Arguments.empty() ? "" : UTF8Encode(testCase.Arguments[0]));
  }
}

TEST_F(CommandLine, HandlerKindsAndReplacement) {
  TProcessor::Register(u"none", TProcedureRef([this] { FLog.push_back(u"none"); }), 0);
  TProcessor::Register(
      u"one", TCommandSingleParamProc([this](const UnicodeString& AParam) { FLog.push_back(u"one " + AParam); }), 0);
  Record({u"all"});
  TProcessor::Execute(u"/none=a /one=b;c /one /all=d;e /all");
  EXPECT_EQ(FLog, (TCommandLog{u"none", u"one b", u"one ", u"all=<d><e>", u"all"}));

  // A name is registered once, ignoring case.
  FLog.clear();
  TProcessor::Register(u"NONE", TProcedureRef([this] { FLog.push_back(u"replaced"); }), 0);
  TProcessor::Execute(u"/None");
  EXPECT_EQ(FLog, TCommandLog{u"replaced"});
}

TEST_F(CommandLine, QueuesWhileUpdatesAreLocked) {
  Record({u"go"});
  TProcessor::BeginUpdate();
  TProcessor::BeginUpdate();
  TProcessor::Execute(u"/go=1 /nobody /GO=2");
  EXPECT_TRUE(TProcessor::HasPendingCommand(u"Go"));
  EXPECT_TRUE(TProcessor::HasPendingCommand(u"nobody"));
  TProcessor::EndUpdate();
  EXPECT_EQ(FLog, TCommandLog{});
  TProcessor::EndUpdate();
  // The command without a handler is dropped.
  EXPECT_EQ(FLog, (TCommandLog{u"go=<1>", u"go=<2>"}));
  EXPECT_FALSE(TProcessor::HasPendingCommand(u"nobody"));

  // An EndUpdate too many does not lock the next Execute.
  TProcessor::EndUpdate();
  TProcessor::Execute(u"/go=3");
  EXPECT_EQ(FLog.back(), u"go=<3>");
}

TEST_F(CommandLine, UnregisterRemovesQueuedCommands) {
  Record({u"a", u"b"});
  TProcessor::BeginUpdate();
  TProcessor::Execute(u"/a /b /A=1");
  TProcessor::Unregister(u"A");
  EXPECT_FALSE(TProcessor::HasPendingCommand(u"a"));
  EXPECT_TRUE(TProcessor::HasPendingCommand(u"b"));
  TProcessor::EndUpdate();
  EXPECT_EQ(FLog, TCommandLog{u"b"});
}

TEST_F(CommandLine, PendingCommandsByTheirHandlersFlags) {
  TProcessor::Register(u"a", TProcedureRef([] {}), 0b011);
  TProcessor::Register(u"b", TProcedureRef([] {}), 0b100);
  TProcessor::BeginUpdate();
  TProcessor::Execute(u"/a /c");
  struct TCase {
    uint32_t Flags;
    bool Pending;
  };
  for (const TCase& testCase : {TCase{0b001, true}, TCase{0b011, true}, TCase{0b100, false}, TCase{0b101, false}}) {
    EXPECT_EQ(TProcessor::HasPendingCommand(testCase.Flags), testCase.Pending) << testCase.Flags;
  }
  TProcessor::EndUpdate();
  EXPECT_FALSE(TProcessor::HasPendingCommand(0b001u));
}

// A command whose handler raises has left the queue: the next run does not repeat it, and the
// commands after it still run.
TEST_F(CommandLine, AFailingHandlerRunsOnce) {
  int failures = 0;
  TProcessor::Register(u"boom", TProcedureRef([&] {
                         ++failures;
                         throw Exception(u"boom");
                       }),
                       0);
  Record({u"ok"});
  ExpectRaises<Exception>([] { TProcessor::Execute(u"/boom /ok=1"); }, u"boom");
  EXPECT_TRUE(TProcessor::HasPendingCommand(u"ok"));
  EXPECT_FALSE(TProcessor::HasPendingCommand(u"boom"));
  TProcessor::Execute(u"");
  EXPECT_EQ(FLog, TCommandLog{u"ok=<1>"});

  TProcessor::BeginUpdate();
  TProcessor::Execute(u"/boom /ok=2");
  ExpectRaises<Exception>([] { TProcessor::EndUpdate(); }, u"boom");
  TProcessor::Execute(u"");
  EXPECT_EQ(FLog, (TCommandLog{u"ok=<1>", u"ok=<2>"}));
  EXPECT_EQ(failures, 2);
}
