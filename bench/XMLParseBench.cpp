// Parsing a generated corpus shaped like view schemas (about 3 MB of nested elements with eight
// or so attributes each, some text values and comments) with our XML reader, pugixml
// (load_buffer) and libxml2 (xmlReadMemory), and reading the same tree from its SXML image.
// Items are bytes of the text corpus, so every row is nanoseconds per text byte. Both inputs are made
// before any row runs, so that every reader starts from the same heap: whether the memory a parse
// frees goes back to the system (and the next parse faults it in again) depends on what lies above
// it, and a row that ran first in a fresh process paid those faults alone.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <pugixml.hpp>
#include <random>
#include <string>

#include "Platform/Classes/Streams.h"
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
  for (uint32_t i = 0, count = 5 + ARandom() % 6; i < count; ++i)
    AText += std::string(" ") + Attributes[(i * 3 + ARandom() % 3) % std::size(Attributes)] + "=\"" +
             Values[ARandom() % std::size(Values)] + "\"";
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

const std::string& SXMLImage() {
  static const std::string image = [] {
    TZRLXMLDocument document;
    document.LoadFromString(Corpus());
    TMemoryStream stream;
    document.SaveToStream(&stream, TZRLXMLDocumentFormatSettings::Binary());
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }();
  return image;
}

// The corpus and its SXML image, made by the first row that runs, whichever it is.
void MakeInputs() { SXMLImage(); }

void Report(benchmark::State& AState) {
  AState.SetItemsProcessed(AState.iterations() * static_cast<int64_t>(Corpus().size()));
}

void BM_OurText(benchmark::State& AState) {
  MakeInputs();
  const std::string& corpus = Corpus();
  for (auto _ : AState) {
    TZRLXMLDocument document;
    TReadOnlyMemoryStream stream(corpus.data(), static_cast<int64_t>(corpus.size()));
    document.LoadFromStream(&stream, TZRLXMLEncoding{0, mxeUTF8});
    benchmark::DoNotOptimize(document.Count());
  }
  Report(AState);
}

void BM_OurSXML(benchmark::State& AState) {
  MakeInputs();
  const std::string& image = SXMLImage();
  for (auto _ : AState) {
    TZRLXMLDocument document;
    TReadOnlyMemoryStream stream(image.data(), static_cast<int64_t>(image.size()));
    document.LoadFromStream(&stream);
    benchmark::DoNotOptimize(document.Count());
  }
  Report(AState);
}

void BM_Pugixml(benchmark::State& AState) {
  MakeInputs();
  const std::string& corpus = Corpus();
  for (auto _ : AState) {
    pugi::xml_document document;
    benchmark::DoNotOptimize(document.load_buffer(corpus.data(), corpus.size()));
  }
  Report(AState);
}

void BM_Libxml2(benchmark::State& AState) {
  MakeInputs();
  const std::string& corpus = Corpus();
  for (auto _ : AState) {
    xmlDocPtr document = xmlReadMemory(corpus.data(), static_cast<int>(corpus.size()), "schema.xml", nullptr, 0);
    benchmark::DoNotOptimize(document);
    xmlFreeDoc(document);
  }
  Report(AState);
}

}  // namespace

BENCHMARK(BM_OurText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2)->Unit(benchmark::kMillisecond);
