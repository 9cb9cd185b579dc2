// Opening a skin project with TKVXSkinProject.Load, against its floor on the same file: libzip
// reading every entry into memory plus libpng decoding the same PNGs into 32-bit pixels. The
// project is generated once per run: version 3200, a default theme with a 4096 x 4096 atlas of
// varied content and alpha, a logo, a preview, a palette of 60 colours, and the template's view
// schemas of the six screens. A second row opens the project and then the main screen through its
// description (LoadView: its three pages, the list with its sample rows, prepared and filled with
// sample data), as the editor does on opening. Target: both within 1.3 x the floor.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SkinProjectLoadBench.Project.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"

namespace {

void ProjectLoad(benchmark::State& AState) {
  const TGeneratedProject& project = GeneratedProject();
  TOwned<TKVXSkinProject> skinProject = MakeOwned<TKVXSkinProject>(nullptr);
  for (auto _ : AState) {
    skinProject->Load(project.FileName());
    benchmark::DoNotOptimize(skinProject->Skin()->Texture()->Image().Bits());
  }
  skinProject.Free();
}

int32_t CountViews(const TKVXBaseControl* AView) {
  int32_t count = 1;
  for (int32_t i = 0; i < AView->ControlCount(); ++i) count += CountViews(AView->GetControl(i));
  return count;
}

void ProjectLoadAndMainView(benchmark::State& AState) {
  const TGeneratedProject& project = GeneratedProject();
  TOwned<TKVXSkinProject> skinProject = MakeOwned<TKVXSkinProject>(nullptr);
  int32_t views = 0;
  for (auto _ : AState) {
    skinProject->Load(project.FileName());
    TKVXSkinFiler filer(skinProject->Skin(), vlDefault);
    TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
    TKVXViewLayout read = vlDefault;
    TOwned<TKVXBaseControl> view = TKVXMainWindowInfo::Class()->LoadView(&filer, controller.get(), read);
    views = CountViews(view.get());
    // Every tree before its controller.
    view.Free();
    controller.Free();
  }
  // A label, not a counter: the CSV report wants the same counters on every row.
  AState.SetLabel(std::to_string(views) + " views");
  skinProject.Free();
}

std::vector<uint8_t> ReadEntry(zip_t* AArchive, zip_uint64_t AIndex) {
  zip_stat_t stat;
  if (zip_stat_index(AArchive, AIndex, 0, &stat) != 0) throw std::runtime_error("zip_stat_index");
  std::vector<uint8_t> data(stat.size);
  zip_file_t* file = zip_fopen_index(AArchive, AIndex, 0);
  if (file == nullptr) throw std::runtime_error("zip_fopen_index");
  const zip_int64_t read = zip_fread(file, data.data(), data.size());
  zip_fclose(file);
  if (read != static_cast<zip_int64_t>(data.size())) throw std::runtime_error("zip_fread");
  return data;
}

// The pixels as blue, green, red, alpha rows, read row by row into a block that is not cleared first.
std::unique_ptr<uint8_t[]> DecodePng(const std::vector<uint8_t>& AData) {
  struct TReader {
    const std::vector<uint8_t>& Data;
    size_t Offset = 8;
  } reader{AData};
  if (AData.size() < 8 || png_sig_cmp(AData.data(), 0, 8) != 0) throw std::runtime_error("not a PNG");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::unique_ptr<uint8_t[]> pixels;
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng");
  }
  png_set_read_fn(png, &reader, [](png_structp APng, png_bytep ATarget, size_t ACount) {
    auto* source = static_cast<TReader*>(png_get_io_ptr(APng));
    if (source->Offset + ACount > source->Data.size()) png_error(APng, "truncated");
    std::memcpy(ATarget, source->Data.data() + source->Offset, ACount);
    source->Offset += ACount;
  });
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels.reset(new uint8_t[static_cast<size_t>(width) * height * 4]);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, pixels.get() + static_cast<size_t>(y) * width * 4, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels;
}

bool IsPng(const char* AName) {
  const std::string name(AName);
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// The whole file in one read, the archive opened over it in memory.
std::vector<uint8_t> ReadFile(const std::string& AFileName) {
  std::ifstream file(AFileName, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> data(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

void Floor(benchmark::State& AState) {
  const std::string fileName = GeneratedProject().FileNameUtf8();
  for (auto _ : AState) {
    const std::vector<uint8_t> bytes = ReadFile(fileName);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
    std::vector<std::vector<uint8_t>> entries;
    std::vector<std::unique_ptr<uint8_t[]>> pictures;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      entries.push_back(ReadEntry(archive, static_cast<zip_uint64_t>(i)));
      if (IsPng(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))) pictures.push_back(DecodePng(entries.back()));
    }
    zip_close(archive);
    benchmark::DoNotOptimize(pictures.data());
  }
}

}  // namespace

BENCHMARK(ProjectLoad)->Name("ProjectLoad/TKVXSkinProject.Load")->Unit(benchmark::kMillisecond);
BENCHMARK(ProjectLoadAndMainView)
    ->Name("ProjectLoad/TKVXSkinProject.Load+LoadView(main)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("ProjectLoad/libzip+libpng")->Unit(benchmark::kMillisecond);
