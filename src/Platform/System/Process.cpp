#include "Platform/System/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "Platform/System/Unicode.h"

namespace {

bool IsBlank(Char C) { return C == u' ' || C == u'\t'; }

// A descriptor closed when it goes out of scope.
class TDescriptor {
 public:
  TDescriptor() = default;
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() { Close(); }
  int Get() const { return FHandle; }
  int* Address() { return &FHandle; }
  bool IsOpen() const { return FHandle >= 0; }
  void Close() {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
  }

 private:
  int FHandle = -1;
};

// The two ends of a pipe from the child to us.
struct TPipe {
  TDescriptor Read;
  TDescriptor Write;
};

class TSpawnActions {
 public:
  TSpawnActions() { ::posix_spawn_file_actions_init(&FActions); }
  ~TSpawnActions() { ::posix_spawn_file_actions_destroy(&FActions); }
  posix_spawn_file_actions_t* Get() { return &FActions; }

 private:
  posix_spawn_file_actions_t FActions;
};

class TSpawnAttributes {
 public:
  TSpawnAttributes() {
    ::posix_spawnattr_init(&FAttr);
    // Its own process group, so that a time-out can end whatever it started too; default signal
    // handling and no blocked signals, whatever this process has set up for itself.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setpgroup(&FAttr, 0);
    ::posix_spawnattr_setsigdefault(&FAttr, &all);
    ::posix_spawnattr_setsigmask(&FAttr, &none);
    ::posix_spawnattr_setflags(&FAttr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~TSpawnAttributes() { ::posix_spawnattr_destroy(&FAttr); }
  posix_spawnattr_t* Get() { return &FAttr; }

 private:
  posix_spawnattr_t FAttr;
};

int32_t ExitCodeOf(int AStatus) {
  if (WIFEXITED(AStatus)) return WEXITSTATUS(AStatus);
  if (WIFSIGNALED(AStatus)) return 128 + WTERMSIG(AStatus);
  return -1;
}

int WaitBlocking(pid_t APid) {
  int status = 0;
  while (::waitpid(APid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The child until it is reaped: if the wait is left early (a receiver raised), the child and its
// group are killed and reaped on the way out.
class TChild {
 public:
  explicit TChild(pid_t APid) : FPid(APid) {}
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() {
    if (FPid > 0) Kill();
  }

  // True (and AStatus set) when the child has ended and is reaped now.
  bool TryReap(int& AStatus) {
    pid_t r;
    while ((r = ::waitpid(FPid, &AStatus, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r != FPid) return false;
    FPid = -1;
    return true;
  }
  int Wait() {
    const int status = WaitBlocking(FPid);
    FPid = -1;
    return status;
  }
  int Kill() {
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
    const int status = WaitBlocking(FPid);
    FPid = -1;
    return status;
  }

 private:
  pid_t FPid;
};

// One output channel of the child while we wait: reads what is there and hands it on.
struct TChannel {
  TDescriptor* Source;
  const TProcessDataEvent* Receiver;

  // Reads what is available now; closes the descriptor at the end of the data.
  void ReadAvailable() {
    uint8_t buffer[65536];
    while (Source->IsOpen()) {
      const ssize_t count = ::read(Source->Get(), buffer, sizeof buffer);
      if (count > 0) {
        (*Receiver)(buffer, static_cast<size_t>(count));
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else if (count < 0 && errno == EAGAIN) {
        return;
      } else {
        Source->Close();
      }
    }
  }
};

// How often the wait looks whether the child has ended while its pipes stay quiet (a program it
// started may hold them open after it ended).
constexpr int kPollSliceMilliseconds = 10;

void WaitForChild(TChild& AChild, std::vector<TChannel>& AChannels, int32_t ATimeout, TProcessResult& AResult) {
  if (AChannels.empty() && ATimeout < 0) {
    AResult.ExitCode = ExitCodeOf(AChild.Wait());
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ATimeout < 0 ? 0 : ATimeout);
  for (;;) {
    int status = 0;
    if (AChild.TryReap(status)) {
      for (TChannel& channel : AChannels) channel.ReadAvailable();
      AResult.ExitCode = ExitCodeOf(status);
      return;
    }
    int slice = kPollSliceMilliseconds;
    if (ATimeout >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        AResult.ExitCode = ExitCodeOf(AChild.Kill());
        AResult.TimedOut = true;
        return;
      }
      if (left < slice) slice = static_cast<int>(left);
    }
    std::vector<pollfd> polled;
    std::vector<TChannel*> owners;
    for (TChannel& channel : AChannels) {
      if (!channel.Source->IsOpen()) continue;
      polled.push_back({channel.Source->Get(), POLLIN, 0});
      owners.push_back(&channel);
    }
    if (::poll(polled.data(), polled.size(), slice) <= 0) continue;
    for (size_t i = 0; i < polled.size(); ++i)
      if (polled[i].revents != 0) owners[i]->ReadAvailable();
  }
}

}  // namespace

std::vector<UnicodeString> SplitCommandLine(std::u16string_view ACommandLine) {
  std::vector<UnicodeString> arguments;
  const size_t n = ACommandLine.size();
  size_t i = 0;
  while (i < n && IsBlank(ACommandLine[i])) ++i;
  if (i == n) return arguments;

  UnicodeString program;
  for (bool quoted = false; i < n && (quoted || !IsBlank(ACommandLine[i])); ++i) {
    if (ACommandLine[i] == u'"')
      quoted = !quoted;
    else
      program += ACommandLine[i];
  }
  arguments.push_back(std::move(program));

  for (;;) {
    while (i < n && IsBlank(ACommandLine[i])) ++i;
    if (i == n) break;
    UnicodeString argument;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(ACommandLine[i]))) {
      const Char c = ACommandLine[i];
      if (c == u'\\') {
        size_t backslashes = 0;
        while (i < n && ACommandLine[i] == u'\\') ++backslashes, ++i;
        if (i < n && ACommandLine[i] == u'"') {
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) argument += ACommandLine[i++];  // an escaped, literal quote
        } else {
          argument.append(backslashes, u'\\');
        }
      } else if (c == u'"') {
        if (quoted && i + 1 < n && ACommandLine[i + 1] == u'"') {
          argument += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += c;
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

TProcessResult ExecuteProcess(const std::vector<UnicodeString>& AArguments, const TProcessOptions& AOptions) {
  TProcessResult result;
  std::vector<std::string> arguments;
  for (const UnicodeString& argument : AArguments) {
    if (argument.find(u'\0') != UnicodeString::npos) {  // cannot be passed: the system would cut it there
      result.ErrorCode = EINVAL;
      return result;
    }
    arguments.push_back(UTF8Encode(argument));
  }
  if (arguments.empty() || arguments[0].empty()) {
    result.ErrorCode = ENOENT;
    return result;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const bool capture = AOptions.WaitForExit;
  TPipe output;
  TPipe error;
  TSpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const auto connect = [&](int AChannel, const TProcessDataEvent& AReceiver, TPipe& APipe) {
    if (capture && AReceiver) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return false;
      *APipe.Read.Address() = ends[0];
      *APipe.Write.Address() = ends[1];
      ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
      ::posix_spawn_file_actions_adddup2(actions.Get(), ends[1], AChannel);
    } else {
      ::posix_spawn_file_actions_addopen(actions.Get(), AChannel, "/dev/null", O_WRONLY, 0);
    }
    return true;
  };
  if (!connect(STDOUT_FILENO, AOptions.OnOutput, output) || !connect(STDERR_FILENO, AOptions.OnError, error)) {
    result.ErrorCode = errno;
    return result;
  }

  // The child gets standard input, output and error and nothing else, whatever a library of this
  // process left open without close-on-exec.
  ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1);
  TSpawnAttributes attributes;
  pid_t pid = 0;
  const int spawnError = ::posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), environ);
  output.Write.Close();  // the child holds its own copies; ours would keep the pipes from ending
  error.Write.Close();
  if (spawnError != 0) {
    result.ErrorCode = spawnError;
    return result;
  }
  result.Started = true;
  result.ProcessId = pid;

  if (!AOptions.WaitForExit) {
    // Nobody waits for it here; a small thread reaps it when it ends, so it leaves no zombie.
    std::thread([pid] { WaitBlocking(pid); }).detach();
    return result;
  }
  TChild child(pid);
  std::vector<TChannel> channels;
  if (output.Read.IsOpen()) channels.push_back({&output.Read, &AOptions.OnOutput});
  if (error.Read.IsOpen()) channels.push_back({&error.Read, &AOptions.OnError});
  WaitForChild(child, channels, AOptions.TimeoutMilliseconds, result);
  return result;
}
