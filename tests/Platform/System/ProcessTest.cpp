#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"

namespace {

const UnicodeString kProbe = UTF8ToString(PROCESS_PROBE);

struct TCaptured {
  std::string Output;
  std::string Error;
  TProcessResult Result;
};

TCaptured RunProbe(std::vector<UnicodeString> AArguments, int32_t ATimeout = -1) {
  TCaptured captured;
  TProcessOptions options;
  options.OnOutput = [&](const uint8_t* AData, size_t ACount) {
    captured.Output.append(reinterpret_cast<const char*>(AData), ACount);
  };
  options.OnError = [&](const uint8_t* AData, size_t ACount) {
    captured.Error.append(reinterpret_cast<const char*>(AData), ACount);
  };
  options.TimeoutMilliseconds = ATimeout;
  AArguments.insert(AArguments.begin(), kProbe);
  captured.Result = ExecuteProcess(AArguments, options);
  return captured;
}

int OpenDescriptorCount() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  return count;
}

// Running, as opposed to gone or a zombie waiting for its parent.
bool IsRunning(int APid) {
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Signals and reaping by others take effect asynchronously: not a timing check, this waits (with a
// generous bound) until ADone holds, and answers whether it did.
template <class F>
bool EventuallyTrue(F ADone) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ADone()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules) {
  struct TCase {
    std::u16string_view Line;
    std::vector<UnicodeString> Expected;
  };
  const TCase cases[] = {
      {u"", {}},
      {u"   ", {}},
      {u"prog", {u"prog"}},
      {u"  prog  a   b ", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" -v", {u"C:\\Program Files\\x.exe", u"-v"}},
      {u"C:\\dir\\x.exe a\\b", {u"C:\\dir\\x.exe", u"a\\b"}},
      {u"p \"a b\"\tc", {u"p", u"a b", u"c"}},
      {u"p \"\" x", {u"p", u"", u"x"}},
      {u"p a\"b c\"d", {u"p", u"ab cd"}},
      {u"p \\\"a", {u"p", u"\"a"}},                    // \"  -> literal quote
      {u"p \\\\\"a b\"", {u"p", u"\\a b"}},            // \\" -> backslash, quote groups
      {u"p \\\\\\\"a", {u"p", u"\\\"a"}},              // \\\" -> backslash and literal quote
      {u"p a\\\\b", {u"p", u"a\\\\b"}},                // backslashes not before a quote stay
      {u"p \"a \"\"b\"\" c\"", {u"p", u"a \"b\" c"}},  // "" inside a group
      {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << UTF8Encode(c.Line);
}

TEST(ExecuteProcess, KeepsOutputAndErrorApartWithoutDeadlock) {
  // More than a pipe holds on each channel, the error channel first: a reader that drained
  // standard output first would wait forever.
  const TCaptured run = RunProbe({u"err", u"200000", u"out", u"150000", u"exit", u"3"});
  ASSERT_TRUE(run.Result.Started);
  EXPECT_FALSE(run.Result.TimedOut);
  EXPECT_EQ(run.Result.ExitCode, 3);
  EXPECT_EQ(run.Output, std::string(150000, 'o'));
  EXPECT_EQ(run.Error, std::string(200000, 'e'));
}

TEST(ExecuteProcess, ArgumentsArriveVerbatim) {
  const std::vector<UnicodeString> tricky = {
      u"a b",      u"say \"hi\"", u"$HOME",        u"`id`", u"x; rm -rf /tmp/none", u"a|b&c>d<e", u"*",
      u"'single'", u"tab\there",  u"\u00e9\u6f22", u""};
  const TCaptured direct = RunProbe([&] {
    std::vector<UnicodeString> arguments{u"echo"};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    return arguments;
  }());
  std::string expected;
  for (const UnicodeString& argument : tricky) expected += UTF8Encode(argument) + "\n";
  EXPECT_EQ(direct.Output, expected);

  // The same through a command line: quoting is undone, nothing else is interpreted.
  const auto line =
      u"\"" + kProbe + u"\" echo \"a b\" \"say \\\"hi\\\"\" $HOME `id` \"x; rm -rf /tmp/none\" a|b&c>d<e *";
  const auto arguments = SplitCommandLine(line);
  TCaptured viaLine;
  TProcessOptions options;
  options.OnOutput = [&](const uint8_t* AData, size_t ACount) {
    viaLine.Output.append(reinterpret_cast<const char*>(AData), ACount);
  };
  ASSERT_TRUE(ExecuteProcess(arguments, options).Started);
  EXPECT_EQ(viaLine.Output, "a b\nsay \"hi\"\n$HOME\n`id`\nx; rm -rf /tmp/none\na|b&c>d<e\n*\n");
}

TEST(ExecuteProcess, MissingProgramDoesNotStart) {
  const TProcessResult viaPath = ExecuteProcess({u"no-such-program-of-ours"}, {});
  EXPECT_FALSE(viaPath.Started);
  EXPECT_EQ(viaPath.ErrorCode, ENOENT);
  EXPECT_FALSE(ExecuteProcess({u"/nonexistent/dir/prog"}, {}).Started);
  EXPECT_FALSE(ExecuteProcess({}, {}).Started);
  const TProcessResult withNul = ExecuteProcess({UnicodeString(u"nul\0inside", 10)}, {});
  EXPECT_FALSE(withNul.Started);
  EXPECT_EQ(withNul.ErrorCode, EINVAL);  // the system would cut the text at the NUL
}

TEST(ExecuteProcess, LeaksNoDescriptorIntoTheChildOrHere) {
  const int before = OpenDescriptorCount();
  const TCaptured run = RunProbe({u"fds"});
  EXPECT_EQ(run.Output, "0 1 2 \n");
  RunProbe({u"out", u"10"});
  ExecuteProcess({u"no-such-program-of-ours"}, {});
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(ExecuteProcess, TimeOutKillsAndReapsTheProgramAndWhatItStarted) {
  const int before = OpenDescriptorCount();
  const TCaptured run = RunProbe({u"spawn-hang", u"hang"}, 1000);
  ASSERT_TRUE(run.Result.Started);
  EXPECT_TRUE(run.Result.TimedOut);
  EXPECT_EQ(run.Result.ExitCode, 128 + SIGKILL);
  EXPECT_FALSE(IsRunning(run.Result.ProcessId));
  // Reaped: it is no child of ours any more.
  EXPECT_EQ(::waitpid(run.Result.ProcessId, nullptr, WNOHANG), -1);
  ASSERT_FALSE(run.Output.empty());
  // What the program started was killed with it; no longer our child, it dies on its own time.
  const int grandChild = std::stoi(run.Output);
  EXPECT_TRUE(EventuallyTrue([&] { return !IsRunning(grandChild); }));
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(ExecuteProcess, ProgramNotWaitedForIsStillReaped) {
  TProcessOptions options;
  options.WaitForExit = false;
  const TProcessResult result = ExecuteProcess({kProbe, u"exit", u"0"}, options);
  ASSERT_TRUE(result.Started);
  // The zombie disappears once the reaper has collected it.
  const std::string proc = "/proc/" + std::to_string(result.ProcessId);
  EXPECT_TRUE(EventuallyTrue([&] { return ::access(proc.c_str(), F_OK) != 0; }));
}
