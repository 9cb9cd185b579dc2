#pragma once
// Fixtures shared by the library's tests.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <time.h>

// Puts the process under a time zone (a POSIX TZ rule, needing no zone database) for a scope.
class TTimeZoneGuard {
 public:
  explicit TTimeZoneGuard(const char* AZone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    ::setenv("TZ", AZone, 1);
    ::tzset();
  }
  ~TTimeZoneGuard() {
    if (FOld)
      ::setenv("TZ", FOld->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TTimeZoneGuard(const TTimeZoneGuard&) = delete;
  TTimeZoneGuard& operator=(const TTimeZoneGuard&) = delete;

 private:
  std::optional<std::string> FOld;
};

// A new empty folder, removed with everything in it at the end of the scope. Path() ends with "/".
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrl-test-XXXXXX").string();
    FPath = std::string(::mkdtemp(pattern.data())) + "/";
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};
