#pragma once
// Puts the process under a time zone for a scope.

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

// AZone is a POSIX TZ rule (such as "CET-1CEST,M3.5.0,M10.5.0/3"), which needs no zone database.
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
