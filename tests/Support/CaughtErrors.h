#pragma once
// Takes what reaches the error hook (teardown errors, errors of work nobody waits for) while it
// lives, instead of failing the running test, so that a test can check what was reported.

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"

class TCaughtErrors {
 public:
  TCaughtErrors() : FPrevious(SetTeardownErrorHook(&Catch)) { Texts() = {}; }
  ~TCaughtErrors() { SetTeardownErrorHook(FPrevious); }
  TCaughtErrors(const TCaughtErrors&) = delete;
  TCaughtErrors& operator=(const TCaughtErrors&) = delete;

  // What the hook would have reported, sorted (reports of other threads come in any order).
  std::vector<std::string> Reports() const {
    std::lock_guard guard(Lock());
    std::vector<std::string> reports = Texts();
    std::sort(reports.begin(), reports.end());
    return reports;
  }

 private:
  static void Catch(const std::exception_ptr& AError) {
    std::string text = UTF8Encode(UnhandledErrorText(AError));
    std::lock_guard guard(Lock());
    Texts().push_back(std::move(text));
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }

  TTeardownErrorHook FPrevious;
};
