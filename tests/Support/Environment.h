#pragma once
// Sets an environment variable for a scope and puts the old state back afterwards.

#include <stdlib.h>

#include <optional>
#include <string>

class TEnvironmentGuard {
 public:
  TEnvironmentGuard(const char* AName, const std::string& AValue) : FName(AName) {
    if (const char* old = ::getenv(AName)) FOld = old;
    ::setenv(AName, AValue.c_str(), 1);
  }
  ~TEnvironmentGuard() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }
  TEnvironmentGuard(const TEnvironmentGuard&) = delete;
  TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};
