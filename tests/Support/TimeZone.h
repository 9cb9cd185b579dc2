#pragma once
// Puts the process under a time zone for a scope.

#include <time.h>

#include <optional>

#include "Support/Environment.h"

// AZone is a POSIX TZ rule (such as "CET-1CEST,M3.5.0,M10.5.0/3"), which needs no zone database.
class TTimeZoneGuard {
 public:
  explicit TTimeZoneGuard(const char* AZone) {
    FZone.emplace("TZ", AZone);
    ::tzset();
  }
  ~TTimeZoneGuard() {
    FZone.reset();  // the old zone back before the C library reads it again
    ::tzset();
  }
  TTimeZoneGuard(const TTimeZoneGuard&) = delete;
  TTimeZoneGuard& operator=(const TTimeZoneGuard&) = delete;

 private:
  std::optional<TEnvironmentGuard> FZone;
};
