#pragma once
// Running other programs. A program always gets an argument vector and never passes through a
// shell, so no character of an argument has a meaning beyond itself. Commands written as one line
// (as Windows programs take them) are split by the quoting rules those programs use.
//
//   TProcessOptions options;
//   options.OnOutput = [&](const uint8_t* AData, size_t ACount) { ... };
//   TProcessResult result = ExecuteProcess(SplitCommandLine(u"optipng -strip all \"a b.png\""), options);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"

// Splits a Windows-style command line into its arguments:
// - the first argument (the program) runs to the first blank, or, when it starts with a double
//   quote, to the next double quote; backslashes are plain characters in it;
// - the others are separated by blanks and tabs; double quotes group blanks into an argument;
//   backslashes are plain characters except before a double quote: 2n of them and a quote give n
//   backslashes and the quote groups, 2n + 1 give n backslashes and a literal quote; inside a
//   group, two double quotes give one literal quote.
std::vector<UnicodeString> SplitCommandLine(std::u16string_view ACommandLine);

// Receives a block of what the program wrote to one of its output channels.
using TProcessDataEvent = std::function<void(const uint8_t* AData, size_t ACount)>;

struct TProcessOptions {
  // Wait until the program ends. A program not waited for is still reaped when it ends.
  bool WaitForExit = true;
  // While waiting: the program's standard output and standard error, as they arrive. A channel
  // without a receiver goes to /dev/null, as does standard input always.
  TProcessDataEvent OnOutput;
  TProcessDataEvent OnError;
  // While waiting: after this many milliseconds the program and everything it started are killed
  // (and reaped). Negative waits without limit.
  int32_t TimeoutMilliseconds = -1;
};

struct TProcessResult {
  bool Started = false;
  int ErrorCode = 0;  // errno of a failed start
  int32_t ProcessId = 0;
  bool TimedOut = false;
  // When waited for: the program's exit status; 128 + the signal number when a signal ended it.
  int32_t ExitCode = 0;
};

// Starts AArguments[0] (searched in PATH when it holds no "/") with the other arguments. The program
// inherits no descriptor but its standard three, and every descriptor the call opens is closed
// again before it returns.
TProcessResult ExecuteProcess(const std::vector<UnicodeString>& AArguments, const TProcessOptions& AOptions);
