#pragma once
// What the end-to-end flows read back, through other programs than ours where one exists: a
// project's container through Python's zipfile, the settings through Python's configparser, the
// clipboard through xclip, and the screen through xwd (for structure only: colours of regions,
// pixels equal or changed in a rectangle, never text).

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "smoke/Xwd.h"

namespace e2e {

namespace fs = std::filesystem;

// Runs a program and answers what it wrote to its standard output (nullopt when it did not start or
// failed). Its standard error goes into AError when given.
inline std::optional<std::string> Output(const std::vector<std::string>& AArguments, std::string* AError = nullptr) {
  std::vector<UnicodeString> arguments;
  for (const std::string& argument : AArguments) arguments.push_back(UTF8ToString(argument));
  std::string out, error;
  TProcessOptions options;
  options.TimeoutMilliseconds = 60'000;
  options.OnOutput = [&](const uint8_t* AData, size_t ACount) { out.append(reinterpret_cast<const char*>(AData), ACount); };
  options.OnError = [&](const uint8_t* AData, size_t ACount) { error.append(reinterpret_cast<const char*>(AData), ACount); };
  const TProcessResult result = ExecuteProcess(arguments, options);
  if (AError) *AError = error;
  if (!result.Started || result.TimedOut || result.ExitCode != 0) return std::nullopt;
  return out;
}

// ---- Files -------------------------------------------------------------------------------------

inline std::string FileBytes(const fs::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The entries of a project's container as Python's zipfile reads them, in the archive's order;
// nullopt when zipfile refuses the archive.
inline std::optional<std::vector<std::string>> ArchiveEntries(const fs::path& AArchive) {
  const auto listing = Output({"python3", "-c",
                               "import sys, zipfile\n"
                               "for name in zipfile.ZipFile(sys.argv[1]).namelist(): print(name)\n",
                               AArchive.string()});
  if (!listing) return std::nullopt;
  std::vector<std::string> names;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

// One entry's bytes as Python's zipfile inflates them (its CRC checked); nullopt when absent.
inline std::optional<std::string> ArchiveEntry(const fs::path& AArchive, const std::string& AName) {
  return Output({"python3", "-c",
                 "import sys, zipfile\n"
                 "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n",
                 AArchive.string(), AName});
}

// Every value of an .ini file as Python's configparser reads it: "section/key" to value (key case
// kept; a line without "=", as the recent projects' paths are kept, is a key with an empty value).
// Empty when the file is absent or configparser refuses it.
inline std::map<std::string, std::string> IniValues(const fs::path& AFile) {
  const auto listing = Output({"python3", "-c",
                               "import configparser, sys\n"
                               "p = configparser.ConfigParser(interpolation=None, strict=False, allow_no_value=True, delimiters=('=',))\n"
                               "p.optionxform = str\n"
                               "p.read(sys.argv[1], encoding='utf-8-sig')\n"
                               "for s in p.sections():\n"
                               "  for k, v in p.items(s): print(f'{s}/{k}\\t{v or \"\"}')\n",
                               AFile.string()});
  std::map<std::string, std::string> values;
  if (!listing) return values;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

// ---- The clipboard -----------------------------------------------------------------------------

// The targets the clipboard's owner offers, as xclip asks for them.
inline std::vector<std::string> ClipboardTargets() {
  std::vector<std::string> targets;
  if (const auto listing = Output({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"})) {
    std::istringstream lines(*listing);
    for (std::string line; std::getline(lines, line);) targets.push_back(line);
  }
  return targets;
}

// The clipboard's content as ATarget, as xclip reads it; nullopt when refused.
inline std::optional<std::string> ClipboardAs(const std::string& ATarget) {
  return Output({"xclip", "-o", "-selection", "clipboard", "-t", ATarget});
}

// xclip owning the clipboard with ABytes as ATarget until another client takes it or the offer
// goes out of scope.
class TClipboardOffer {
 public:
  TClipboardOffer(const std::string& ATarget, const std::string& ABytes, const fs::path& AScratch) {
    const fs::path source = AScratch / "clipboard-offer.bin";
    std::ofstream(source, std::ios::binary) << ABytes;
    TProcessOptions options;
    options.WaitForExit = false;
    // -quiet keeps xclip in the foreground, so that its process is the owner ended here.
    const TProcessResult result = ExecuteProcess(
        {u"xclip", u"-quiet", u"-i", u"-selection", u"clipboard", u"-t", UTF8ToString(ATarget),
         UTF8ToString(source.string())},
        options);
    FPid = result.Started ? result.ProcessId : 0;
  }
  ~TClipboardOffer() {
    if (FPid > 0) ::kill(FPid, SIGTERM);
  }
  TClipboardOffer(const TClipboardOffer&) = delete;
  TClipboardOffer& operator=(const TClipboardOffer&) = delete;
  bool Started() const { return FPid > 0; }
  // Until xclip owns the clipboard (it offers the target back).
  bool WaitUntilOwned(const std::string& ATarget, const std::function<bool(const std::function<bool()>&)>& AWait) const {
    return AWait([&] {
      for (const std::string& target : ClipboardTargets())
        if (target == ATarget) return true;
      return false;
    });
  }

 private:
  int32_t FPid = 0;
};

// ---- The screen --------------------------------------------------------------------------------

// The whole screen through xwd, kept as <AName>.png in AFolder.
inline TScreenshot Screenshot(const fs::path& AFolder, const std::string& AName) {
  const fs::path xwd = AFolder / (AName + ".xwd");
  if (!Output({"xwd", "-root", "-silent", "-out", xwd.string()})) return {};
  const std::string bytes = FileBytes(xwd);
  fs::remove(xwd);
  TScreenshot shot = ReadXwd(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  WritePng(shot, (AFolder / (AName + ".png")).string());
  return shot;
}

// The pixels of ARect (clipped to the shot) that hold AColor (0xFFRRGGBB).
inline int64_t PixelsOf(const TScreenshot& AShot, const TRect& ARect, uint32_t AColor) {
  int64_t count = 0;
  for (int32_t y = std::max(ARect.Top, 0); y < std::min(ARect.Bottom, AShot.Height); ++y)
    for (int32_t x = std::max(ARect.Left, 0); x < std::min(ARect.Right, AShot.Width); ++x)
      if (AShot.Pixel(x, y) == AColor) ++count;
  return count;
}

// The pixels of ARect that differ between two shots of the same screen.
inline int64_t ChangedPixels(const TScreenshot& ABefore, const TScreenshot& AAfter, const TRect& ARect) {
  int64_t count = 0;
  for (int32_t y = std::max(ARect.Top, 0); y < std::min({ARect.Bottom, ABefore.Height, AAfter.Height}); ++y)
    for (int32_t x = std::max(ARect.Left, 0); x < std::min({ARect.Right, ABefore.Width, AAfter.Width}); ++x)
      if (ABefore.Pixel(x, y) != AAfter.Pixel(x, y)) ++count;
  return count;
}

}  // namespace e2e
