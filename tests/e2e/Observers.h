#pragma once
// What the end-to-end flows read back, through other programs than ours where one exists: a
// project's container through Python's zipfile, the settings through Python's configparser, the
// clipboard through xclip, and the screen through xwd (for structure only: colours of regions,
// pixels equal or changed in a rectangle, never text).

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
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
                               "data = open(sys.argv[1], 'rb').read()\n"
                               // A settings file the program made itself is UTF-16 with its mark.
                               "bom = data[:2] in (b'\\xff\\xfe', b'\\xfe\\xff')\n"
                               "p.read_string(data.decode('utf-16' if bom else 'utf-8-sig'))\n"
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
  // xclip ended and reaped: its connection, and with it the clipboard it held, goes.
  ~TClipboardOffer() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  TClipboardOffer(const TClipboardOffer&) = delete;
  TClipboardOffer& operator=(const TClipboardOffer&) = delete;
  bool Started() const { return FPid > 0; }

 private:
  int32_t FPid = 0;
};

// ---- The editor's state -------------------------------------------------------------------------

// What the test build wrote of its window's state ("<program>.state", docs/end-to-end.md): one
// record a line, its fields separated by tabs, the record's kind first.
struct TEditorState {
  std::vector<std::vector<std::string>> Records;

  static TEditorState Parse(const std::string& AText) {
    TEditorState state;
    std::istringstream lines(AText);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      size_t from = 0;
      for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
      fields.push_back(line.substr(from));
      state.Records.push_back(std::move(fields));
    }
    return state;
  }
  // The records of AKind, each without its kind.
  std::vector<std::vector<std::string>> Of(const std::string& AKind) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& record : Records)
      if (!record.empty() && record[0] == AKind) found.emplace_back(record.begin() + 1, record.end());
    return found;
  }
  // The first field of the one record of AKind ("title", "modified", "zoom"); empty without one.
  std::string Value(const std::string& AKind) const {
    const auto found = Of(AKind);
    return found.empty() || found[0].empty() ? std::string() : found[0][0];
  }
  // The first record of AKind whose field AField is AValue; nullopt when none is.
  std::optional<std::vector<std::string>> Find(const std::string& AKind, size_t AField, const std::string& AValue) const {
    for (auto& record : Of(AKind))
      if (record.size() > AField && record[AField] == AValue) return record;
    return std::nullopt;
  }
  // "left,top,right,bottom" as a rectangle; an empty one for an empty or bad field.
  static TRect Rect(const std::string& AField) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    if (std::sscanf(AField.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4) return {};
    return TRect(l, t, r, b);
  }
  // The history's names, oldest first, of the steps that can be undone (steps 0 and below).
  std::vector<std::string> UndoSteps() const {
    std::vector<std::string> names;
    for (const auto& step : Of("history"))
      if (step.size() >= 2 && std::stoi(step[0]) <= 0) names.push_back(step[1]);
    return names;
  }
  std::vector<std::string> RedoSteps() const {
    std::vector<std::string> names;
    for (const auto& step : Of("history"))
      if (step.size() >= 2 && std::stoi(step[0]) > 0) names.push_back(step[1]);
    return names;
  }
  // A view's rectangle on the screen by its name; empty when it has none or is not shown.
  TRect ViewRect(const std::string& AName) const {
    const auto view = Find("view", 1, AName);
    return view && view->size() > 3 ? Rect((*view)[3]) : TRect();
  }
  // The name of the selected view; empty without one.
  std::string Selected() const { return Value("selected"); }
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

// The colour most pixels of ARect hold (0xFFRRGGBB; 0 for an empty rectangle): what a failure names.
inline uint32_t MostCommonColour(const TScreenshot& AShot, const TRect& ARect) {
  std::map<uint32_t, int64_t> counts;
  for (int32_t y = std::max(ARect.Top, 0); y < std::min(ARect.Bottom, AShot.Height); ++y)
    for (int32_t x = std::max(ARect.Left, 0); x < std::min(ARect.Right, AShot.Width); ++x) ++counts[AShot.Pixel(x, y)];
  uint32_t colour = 0;
  int64_t most = 0;
  for (const auto& [pixel, count] : counts)
    if (count > most) std::tie(colour, most) = std::tie(pixel, count);
  return colour;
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
