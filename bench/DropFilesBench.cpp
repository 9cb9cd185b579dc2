// A file list dropped by another program, from its text/uri-list to the names a drop target's
// GetFiles hands out: the list converted to the drop's file block (percent escapes decoded, UTF-8 to
// UTF-16), the block copied into the memory block the data object gives, and its names read into a
// string list. Beside it, in the same run, the floor: the same function written plainly, the bytes
// split into lines with std::string_view and each file URI's percent escapes decoded into its path,
// a UTF-16 string of its own (as the string list holds each name). Both give the same names (the
// run checks it first). Lists of 1, 4 and 16 MB of local file URIs (about 150 bytes a name, some
// with escaped spaces and accented letters, as a file manager writes them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"

namespace {

// A uri-list of at least AMegabytes, lines ended by CR LF.
const std::string& UriList(int64_t AMegabytes) {
  static std::vector<std::string> lists(17);
  std::string& list = lists.at(static_cast<size_t>(AMegabytes));
  if (!list.empty()) return list;
  const size_t size = static_cast<size_t>(AMegabytes) << 20;
  for (size_t i = 0; list.size() < size; ++i) {
    list += "file:///home/designer/Skins/Night%20Drive%20";
    list += std::to_string(i % 97);
    list += "/textures/%C3%A9t%C3%A9%20cover%20art/album_";
    list += std::to_string(i);
    list += (i % 3 == 0) ? "_caf%C3%A9_background_large_portrait_variant.png\r\n"
                         : "_player_screen_background_with_spectrum_and_cover.png\r\n";
  }
  return list;
}

std::span<const uint8_t> BytesOf(const std::string& AText) {
  return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The floor: lines by std::string_view, comments and blank lines skipped, a file URI's path
// percent-decoded, each name converted into a UTF-16 string of its own.
std::vector<UnicodeString> SplitAndDecode(std::string_view AText) {
  std::vector<UnicodeString> names;
  std::string path;
  while (!AText.empty()) {
    const size_t end = AText.find('\n');
    std::string_view line = AText.substr(0, end);
    AText.remove_prefix(end == std::string_view::npos ? AText.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string_view bytes = line;
    if (line.starts_with("file://")) {
      std::string_view rest = line.substr(7);
      rest.remove_prefix(std::min(rest.find('/'), rest.size()));  // past the host (none here)
      path.clear();
      for (size_t i = 0; i < rest.size(); ++i) {
        int high = 0, low = 0;
        if (rest[i] == '%' && i + 2 < rest.size() && (high = HexDigit(rest[i + 1])) >= 0 &&
            (low = HexDigit(rest[i + 2])) >= 0) {
          path.push_back(static_cast<char>(high * 16 + low));
          i += 2;
        } else {
          path.push_back(rest[i]);
        }
      }
      bytes = path;
    }
    UnicodeString name(bytes.size(), u'\0');
    name.resize(static_cast<size_t>(UTF8ToUnits(bytes, name.data()) - name.data()));
    names.push_back(std::move(name));
  }
  return names;
}

// What GetFiles measures: the names a drop target reads from the list.
TOwned<TZRLStringList> DroppedNames(const std::string& AList) {
  const TBytes block = UriListToDropFiles(BytesOf(AList));
  HGLOBAL memory = GlobalAllocCopy(block.data(), block.size());  // as the drop's data object hands it out
  TOwned<TZRLStringList> files = MakeOwned<TZRLStringList>();
  zrDropFilesToStrings(memory, files.get());
  GlobalFree(memory);
  return files;
}

// The two compute one function: the floor's names are GetFiles' names.
bool SameNames(const std::string& AList) {
  const TOwned<TZRLStringList> files = DroppedNames(AList);
  const std::vector<UnicodeString> floor = SplitAndDecode(AList);
  if (floor.size() != static_cast<size_t>(files->Count())) return false;
  for (size_t i = 0; i < floor.size(); ++i)
    if (floor[i] != files->GetString(static_cast<int32_t>(i))) return false;
  return true;
}

void GetFiles(benchmark::State& AState) {
  const std::string& list = UriList(AState.range(0));
  if (!SameNames(list)) {
    AState.SkipWithError("the floor's names are not GetFiles' names");
    return;
  }
  size_t names = 0;
  for (auto _ : AState) names = static_cast<size_t>(DroppedNames(list)->Count());
  AState.counters["names"] = static_cast<double>(names);
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(list.size()));
}

void SplitLinesAndDecode(benchmark::State& AState) {
  const std::string& list = UriList(AState.range(0));
  size_t count = 0;
  for (auto _ : AState) {
    std::vector<UnicodeString> names = SplitAndDecode(list);
    benchmark::DoNotOptimize(names.data());
    count = names.size();
  }
  // Every run names the same counters (the CSV reporter asks it).
  AState.counters["names"] = static_cast<double>(count);
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(list.size()));
}

}  // namespace

BENCHMARK(GetFiles)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLinesAndDecode)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
