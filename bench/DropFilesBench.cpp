// A file list dropped by another program, from its text/uri-list to the names a drop target's
// GetFiles hands out: the list converted to the drop's file block (percent escapes decoded, UTF-8 to
// UTF-16), the block copied into the memory block the data object gives, and its names read into a
// string list. Beside it, in the same run, the floor: the same bytes split into lines with
// std::string_view and each line's percent escapes decoded into a string of its own. Lists of 1, 4
// and 16 MB of local file URIs (about 200 bytes a name, some with escaped spaces and accented
// letters, as a file manager writes them).

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Graphics/GlobalMemory.h"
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

// The floor: lines by std::string_view, each decoded into a string of its own.
std::vector<std::string> SplitAndDecode(std::string_view AText) {
  std::vector<std::string> lines;
  while (!AText.empty()) {
    const size_t end = AText.find('\n');
    std::string_view line = AText.substr(0, end);
    AText.remove_prefix(end == std::string_view::npos ? AText.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string decoded;
    decoded.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      int high = 0, low = 0;
      if (line[i] == '%' && i + 2 < line.size() && (high = HexDigit(line[i + 1])) >= 0 &&
          (low = HexDigit(line[i + 2])) >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      } else {
        decoded.push_back(line[i]);
      }
    }
    lines.push_back(std::move(decoded));
  }
  return lines;
}

void GetFiles(benchmark::State& AState) {
  const std::string& list = UriList(AState.range(0));
  size_t names = 0;
  for (auto _ : AState) {
    const TBytes block = UriListToDropFiles(BytesOf(list));
    HGLOBAL memory = GlobalAllocCopy(block.data(), block.size());  // as the drop's data object hands it out
    TOwned<TZRLStringList> files = MakeOwned<TZRLStringList>();
    zrDropFilesToStrings(memory, files.get());
    names = static_cast<size_t>(files->Count());
    GlobalFree(memory);
  }
  AState.counters["names"] = static_cast<double>(names);
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(list.size()));
}

void SplitLinesAndDecode(benchmark::State& AState) {
  const std::string& list = UriList(AState.range(0));
  for (auto _ : AState) {
    std::vector<std::string> lines = SplitAndDecode(list);
    benchmark::DoNotOptimize(lines.data());
  }
  AState.SetBytesProcessed(AState.iterations() * static_cast<int64_t>(list.size()));
}

}  // namespace

BENCHMARK(GetFiles)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLinesAndDecode)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
