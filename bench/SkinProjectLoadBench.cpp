// Opening a skin project with TKVXSkinProject.Load, against its floor on the same file: libzip
// reading every entry into memory plus libpng decoding the same PNGs into 32-bit pixels. The
// project is generated once per run: version 3200, a default theme with a 4096 x 4096 atlas of
// varied content and alpha, a logo, a preview, a palette of 60 colours, and view schemas holding
// 200 views. Target: Load within 1.3 x the floor.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "SkinProjectLoadBench.Project.h"
#include "ThemeEditor/KVX.Project.h"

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

std::vector<uint8_t> DecodePng(const std::vector<uint8_t>& AData) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, AData.data(), AData.size()) == 0)
    throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) throw std::runtime_error(image.message);
  return pixels;
}

bool IsPng(const char* AName) {
  const std::string name(AName);
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

void Floor(benchmark::State& AState) {
  const std::string fileName = GeneratedProject().FileNameUtf8();
  for (auto _ : AState) {
    int error = 0;
    zip_t* archive = zip_open(fileName.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open");
    std::vector<std::vector<uint8_t>> entries;
    std::vector<std::vector<uint8_t>> pictures;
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
BENCHMARK(Floor)->Name("ProjectLoad/libzip+libpng")->Unit(benchmark::kMillisecond);
