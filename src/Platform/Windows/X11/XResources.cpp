/*
 * Finds the DPI in resource text by splitting it into lines, trimming each and handing the value
 * after the colon to a strict number parser. Later matches overwrite earlier ones, and a last
 * value that does not parse falls back to the default instead of an earlier line's number.
 */
#include "Platform/Windows/X11/XResources.h"

#include <algorithm>

namespace {
bool Blank(char C) noexcept { return C == ' ' || C == '\t'; }

std::string_view TrimBlanks(std::string_view AText) noexcept {
  while (!AText.empty() && Blank(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && (Blank(AText.back()) || AText.back() == '\r')) AText.remove_suffix(1);
  return AText;
}

// A plain decimal number with an optional fraction, rounded half up; -1 for anything else. Digits
// beyond what any DPI needs only saturate, so a long run of them cannot overflow.
int32_t ParseDpi(std::string_view AText) noexcept {
  int64_t whole = 0;
  size_t at = 0;
  while (at < AText.size() && AText[at] >= '0' && AText[at] <= '9') {
    // Capping at each step keeps whole * 10 + 9 at or below 10,000,009, far inside int64_t.
    whole = std::min<int64_t>(whole * 10 + (AText[at] - '0'), 1'000'000);
    ++at;
  }
  const bool hadDigits = at > 0;
  bool roundUp = false;
  if (at < AText.size() && AText[at] == '.') {
    ++at;
    const size_t fraction = at;
    while (at < AText.size() && AText[at] >= '0' && AText[at] <= '9') ++at;
    // The first fraction digit alone decides half-up rounding: 96.49 gives 96 and 96.5 gives 97.
    if (at > fraction) roundUp = AText[fraction] >= '5';
    else if (!hadDigits) return -1;
  }
  if (!hadDigits && !roundUp) return -1;
  if (at != AText.size()) return -1;
  return static_cast<int32_t>(std::min<int64_t>(whole + (roundUp ? 1 : 0), 1'000'000));
}
}  // namespace

int32_t XftDpiFromResources(std::string_view AResources) noexcept {
  constexpr std::string_view key = "Xft.dpi";
  int32_t dpi = -1;
  bool found = false;
  while (!AResources.empty()) {
    const size_t end = AResources.find('\n');
    std::string_view line = TrimBlanks(AResources.substr(0, end));
    // Without a newline this was the last line, and the emptied view ends the loop.
    AResources = end == std::string_view::npos ? std::string_view() : AResources.substr(end + 1);
    if (!line.starts_with(key)) continue;
    line = TrimBlanks(line.substr(key.size()));
    // Rejects longer names such as Xft.dpiScale.
    if (line.empty() || line.front() != ':') continue;
    found = true;
    dpi = ParseDpi(TrimBlanks(line.substr(1)));
  }
  if (!found || dpi <= 0) return DefaultXftDpi;
  return std::clamp(dpi, DefaultXftDpi, MaxXftDpi);
}
