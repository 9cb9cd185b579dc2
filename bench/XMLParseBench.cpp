// Parsing XML with our reader, pugixml (load_buffer) and libxml2 (xmlReadMemory), and reading the
// same tree from its SXML image: a generated corpus shaped like view schemas (about 3 MB of nested
// elements with five to ten distinct attributes each, some text values and comments, well-formed)
// and the real files of this machine found at run time: the MIME database
// (/usr/share/mime/packages), the xkb rules (/usr/share/X11/xkb/rules), the ISO code lists
// (/usr/share/xml/iso-codes), fontconfig's configurations (/usr/share/fontconfig/conf.avail), D-Bus
// (/usr/share/dbus-1) and polkit's actions (/usr/share/polkit-1/actions). A set absent here is
// skipped with a note; a file that any of the readers refuses is left out of its set. Rows are
// "<reader>/<set>", each file of a set parsed as its own document; items are bytes of the set's
// text, so every row is nanoseconds per text byte. All inputs are made before any row runs, so
// that every reader starts from the same heap: whether the memory a parse frees goes back to the
// system (and the next parse faults it in again) depends on what lies above it, and a row that ran
// first in a fresh process paid those faults alone.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

namespace {

const char* const Views[] = {"TextView", "ImageView", "SliderView", "ProgressView", "ListView", "PagerButton", "Frame"};
const char* const Attributes[] = {"layout_width", "layout_height", "margin", "padding", "gravity", "text_color",
                                  "background", "binding", "visible", "font", "alpha", "sizing_margins"};
const char* const Values[] = {"match_parent", "wrap_content", "@color/primary", "12dp", "4,4,4,4", "{track.title}",
                              "center_vertical|left", "true", "@drawable/button_bg", "Roboto,0,14,1", "0.85"};

void AddView(std::string& AText, std::mt19937& ARandom, int32_t ADepth) {
  const std::string indent(static_cast<size_t>(ADepth), '\t');
  const char* name = Views[ARandom() % std::size(Views)];
  AText += indent + "<" + name + " name=\"v" + std::to_string(ARandom() % 100000) + "\"";
  // Distinct names: a repeated attribute would make the document ill-formed.
  size_t order[std::size(Attributes)];
  std::iota(std::begin(order), std::end(order), size_t{0});
  std::shuffle(std::begin(order), std::end(order), ARandom);
  for (uint32_t i = 0, count = 5 + ARandom() % 6; i < count; ++i)
    AText += std::string(" ") + Attributes[order[i]] + "=\"" + Values[ARandom() % std::size(Values)] + "\"";
  if (ADepth < 6 && ARandom() % 3 != 0) {
    AText += ">\r\n";
    if (ARandom() % 8 == 0) AText += indent + "\t<!-- placed by the designer -->\r\n";
    for (uint32_t i = 0, count = 1 + ARandom() % 5; i < count; ++i) AddView(AText, ARandom, ADepth + 1);
    AText += indent + "</" + name + ">\r\n";
  } else if (ARandom() % 4 == 0) {
    AText += ">Now playing: track &amp; artist</" + std::string(name) + ">\r\n";
  } else {
    AText += "/>\r\n";
  }
}

const std::string& Corpus() {
  static const std::string text = [] {
    std::mt19937 random(2026);
    std::string result = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<schema version=\"3\">\r\n";
    while (result.size() < 3 * 1024 * 1024) AddView(result, random, 1);
    return result + "</schema>\r\n";
  }();
  return text;
}

// A set of documents: each one's text and SXML image.
struct TDocumentSet {
  std::string Name;
  std::string Note;  // why the set is empty
  std::vector<std::string> Texts, Images;
  int64_t Bytes = 0;
};

std::string SXMLImageOf(const std::string& AText) {
  TZRLXMLDocument document;
  document.LoadFromString(AText);
  TMemoryStream stream;
  document.SaveToStream(&stream, TZRLXMLDocumentFormatSettings::Binary());
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Whether every reader takes the text: the rows compare parses of the same well-formed input.
bool EveryReaderTakes(const std::string& AText) {
  pugi::xml_document pugi;
  if (!pugi.load_buffer(AText.data(), AText.size())) return false;
  xmlDocPtr libxml = xmlReadMemory(AText.data(), static_cast<int>(AText.size()), "set.xml", nullptr,
                                   XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!libxml) return false;
  xmlFreeDoc(libxml);
  try {
    TZRLXMLDocument document;
    document.LoadFromString(AText);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// The files under AFolder (and its subfolders when ARecursive) whose names end in one of
// AExtensions, in name order.
TDocumentSet FileSet(const std::string& AName, const std::string& AFolder, std::vector<std::string> AExtensions,
                     bool ARecursive) {
  TDocumentSet set;
  set.Name = AName;
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  const auto take = [&](const std::filesystem::directory_entry& AEntry) {
    if (AEntry.is_regular_file(error) &&
        std::find(AExtensions.begin(), AExtensions.end(), AEntry.path().extension().string()) != AExtensions.end())
      paths.push_back(AEntry.path());
  };
  if (ARecursive)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(AFolder, error)) take(entry);
  else
    for (const auto& entry : std::filesystem::directory_iterator(AFolder, error)) take(entry);
  std::sort(paths.begin(), paths.end());
  int refused = 0;
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!EveryReaderTakes(text.str())) {
      ++refused;
      continue;
    }
    set.Texts.push_back(text.str());
    set.Images.push_back(SXMLImageOf(set.Texts.back()));
    set.Bytes += static_cast<int64_t>(set.Texts.back().size());
  }
  if (set.Texts.empty())
    set.Note = paths.empty() ? "no files in " + AFolder : "every file in " + AFolder + " refused by a reader";
  else if (refused > 0)
    set.Note = std::to_string(refused) + " file(s) of " + AFolder + " refused by a reader and left out";
  return set;
}

// Every set, made once before any row runs.
const std::vector<TDocumentSet>& Sets() {
  static const std::vector<TDocumentSet> sets = [] {
    std::vector<TDocumentSet> out;
    TDocumentSet generated;
    generated.Name = "generated";
    generated.Texts.push_back(Corpus());
    generated.Images.push_back(SXMLImageOf(Corpus()));
    generated.Bytes = static_cast<int64_t>(Corpus().size());
    out.push_back(std::move(generated));
    out.push_back(FileSet("mime", "/usr/share/mime/packages", {".xml"}, false));
    out.push_back(FileSet("xkb", "/usr/share/X11/xkb/rules", {".xml"}, false));
    out.push_back(FileSet("iso-codes", "/usr/share/xml/iso-codes", {".xml"}, false));
    out.push_back(FileSet("fontconfig", "/usr/share/fontconfig/conf.avail", {".conf"}, false));
    out.push_back(FileSet("dbus", "/usr/share/dbus-1", {".conf", ".xml"}, true));
    out.push_back(FileSet("polkit", "/usr/share/polkit-1/actions", {".policy"}, false));
    return out;
  }();
  return sets;
}

// Runs AParse on each document of set ASet, per byte of its text; a set without files is skipped
// with its note.
template <class TParse>
void RunSet(benchmark::State& AState, size_t ASet, TParse AParse) {
  const TDocumentSet& set = Sets()[ASet];
  if (set.Texts.empty()) {
    AState.SkipWithError(("skipped: " + set.Note).c_str());
    return;
  }
  for (auto _ : AState)
    for (size_t i = 0; i < set.Texts.size(); ++i) AParse(set.Texts[i], set.Images[i]);
  AState.SetItemsProcessed(AState.iterations() * set.Bytes);
  if (!set.Note.empty()) AState.SetLabel(set.Note);
}

void BM_OurText(benchmark::State& AState, size_t ASet) {
  RunSet(AState, ASet, [](const std::string& AText, const std::string&) {
    TZRLXMLDocument document;
    TReadOnlyMemoryStream stream(AText.data(), static_cast<int64_t>(AText.size()));
    document.LoadFromStream(&stream, TZRLXMLEncoding{0, mxeUTF8});
    benchmark::DoNotOptimize(document.Count());
  });
}

void BM_OurSXML(benchmark::State& AState, size_t ASet) {
  RunSet(AState, ASet, [](const std::string&, const std::string& AImage) {
    TZRLXMLDocument document;
    TReadOnlyMemoryStream stream(AImage.data(), static_cast<int64_t>(AImage.size()));
    document.LoadFromStream(&stream);
    benchmark::DoNotOptimize(document.Count());
  });
}

void BM_Pugixml(benchmark::State& AState, size_t ASet) {
  RunSet(AState, ASet, [](const std::string& AText, const std::string&) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(AText.data(), AText.size()));
  });
}

void BM_Libxml2(benchmark::State& AState, size_t ASet) {
  RunSet(AState, ASet, [](const std::string& AText, const std::string&) {
    xmlDocPtr document = xmlReadMemory(AText.data(), static_cast<int>(AText.size()), "set.xml", nullptr, 0);
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  });
}

const bool registered = [] {
  const char* const sets[] = {"generated", "mime", "xkb", "iso-codes", "fontconfig", "dbus", "polkit"};
  for (size_t set = 0; set < std::size(sets); ++set) {
    const std::string name = std::string("/") + sets[set];
    benchmark::RegisterBenchmark(("BM_OurText" + name).c_str(), BM_OurText, set)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_OurSXML" + name).c_str(), BM_OurSXML, set)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Pugixml" + name).c_str(), BM_Pugixml, set)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Libxml2" + name).c_str(), BM_Libxml2, set)->Unit(benchmark::kMillisecond);
  }
  return true;
}();
}  // namespace
