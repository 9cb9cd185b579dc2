/*
 * Builds a skin archive in a new temporary folder for the load benchmark and deletes the folder
 * when the process exits normally. The constructor collects generated XML texts, three generated
 * PNGs and the template's view entries in one in-memory TKVXSkinFiles, then writes that as a
 * single file. The pictures come from a generator with a fixed seed, so their pixels repeat from
 * run to run. The skin model is initialized before any of this and finalized only after the folder
 * is gone.
 */
#include "SkinProjectLoadBench.Project.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Windows.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ThemeEditor/KVX.SkinModel.h"
#include "ZRL/Base/ZRL.Base.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"

namespace {

// A fixed sequence, so that every run opens the same project.
class TRandom {
 public:
  // A linear congruential step, modulo 2^32 through unsigned wrap-around. The lowest bits of such
  // a state repeat quickly (bit 0 merely alternates), so the low eight are dropped; the 24 bits
  // left are just enough for three colour bytes.
  uint32_t Next() noexcept {
    FState = FState * 1664525U + 1013904223U;
    return FState >> 8;
  }

 private:
  uint32_t FState = 12345;
};

// Tiles of 128 x 128 pixels, each drawn another way, as an atlas of glyphs, buttons and
// backgrounds is: flat colours with soft edges, gradients, stripes and noisy photos, with opaque,
// translucent and transparent parts.
TDecodedImage Atlas(int32_t ASize) {
  // ASize must be a multiple of 128, because the pixel loops always write whole tiles. The
  // generator restarts on each call, so the nth tile visited looks the same at every size.
  TDecodedImage image(ASize, ASize, TAlphaRepresentation::Straight, MimeTypePNG);
  TRandom random;
  constexpr int32_t kTile = 128;
  for (int32_t tileY = 0; tileY < ASize; tileY += kTile) {
    for (int32_t tileX = 0; tileX < ASize; tileX += kTile) {
      const uint32_t kind = random.Next() % 4;
      const uint32_t base = random.Next();
      for (int32_t y = tileY; y < tileY + kTile; ++y) {
        uint8_t* pixel = image.Row(y) + static_cast<size_t>(tileX) * 4;
        for (int32_t x = tileX; x < tileX + kTile; ++x, pixel += 4) {
          const int32_t u = x - tileX;
          const int32_t v = y - tileY;
          // Distance to the nearest side of the tile: 0 on the border, 63 in the middle.
          const int32_t edge = std::min(std::min(u, v), std::min(kTile - 1 - u, kTile - 1 - v));
          uint8_t b = static_cast<uint8_t>(base), g = static_cast<uint8_t>(base >> 8),
                  r = static_cast<uint8_t>(base >> 16);
          uint8_t a = 255;
          switch (kind) {
            case 0:  // a flat button with a soft, translucent rim
              // Alpha climbs 0, 32, up to 224 at distance 7; from 8 on it is fixed, as 8 * 32 =
              // 256 would wrap to 0.
              a = static_cast<uint8_t>(edge >= 8 ? 255 : edge * 32);
              break;
            case 1:  // a gradient
              b = static_cast<uint8_t>(u * 2);
              g = static_cast<uint8_t>(v * 2);
              a = static_cast<uint8_t>(128 + v);
              break;
            case 2:  // stripes over transparency
              // Columns 0 to 3 are transparent, 4 to 7 have alpha 200, and so on; transparent
              // pixels keep their colour.
              a = (u / 4) % 2 == 0 ? 0 : 200;
              break;
            default: {  // a photo
              const uint32_t noise = random.Next();
              // Each channel gains 0 to 31 from its own five bits of one draw, wrapping at 256:
              // 250 + 10 gives 4.
              b = static_cast<uint8_t>(b + (noise & 31));
              g = static_cast<uint8_t>(g + ((noise >> 5) & 31));
              r = static_cast<uint8_t>(r + ((noise >> 10) & 31));
              break;
            }
          }
          pixel[0] = b;
          pixel[1] = g;
          pixel[2] = r;
          pixel[3] = a;
        }
      }
    }
  }
  return image;
}

void PutPng(TKVXSkinFiles* AFiles, std::u16string_view AName, const TDecodedImage& AImage) {
  EncodePNG(AImage, AFiles->New(AName));
}

void PutText(TKVXSkinFiles* AFiles, std::u16string_view AName, const std::string& AText) {
  AFiles->New(AName)->WriteBuffer(AText.data(), static_cast<int64_t>(AText.size()));
}

std::string SkinXml() {
  // The theme's paths name the entries the constructor stores, with slashes here and backslashes
  // there.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<skin name=\"Benchmark\" author=\"\" density=\"2\" version=\"3200\" colorationMode=\"1\">\r\n"
         "\t<themes>\r\n"
         "\t\t<theme name=\"Default\" logo=\"themes/default/logo.png\" skin=\"themes/default/skin.png\" "
         "xml=\"themes/default/skin.xml\" preview=\"themes/default/preview.png\" isDefault=\"1\"/>\r\n"
         "\t</themes>\r\n"
         "\t<glyphs>\r\n"
         "\t\t<glyph name=\"glyph.home\" value=\"0 0 48 48\"/>\r\n"
         "\t\t<glyph name=\"glyph.playlist\" value=\"48 0 96 48\"/>\r\n"
         "\t</glyphs>\r\n"
         "\t<variables>\r\n"
         "\t\t<variable name=\"navigator.dragSortAreaSize\" value=\"36\"/>\r\n"
         "\t</variables>\r\n"
         "</skin>\r\n";
}

std::string PaletteXml() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<skin>\r\n\t<colors>\r\n";
  // Entry 10 reads "255 40 215 10". With i * 4 the values stay within a byte for up to 64 colours.
  for (int i = 0; i < 60; ++i)
    text += "\t\t<color name=\"color" + std::to_string(i) + "\" value=\"255 " + std::to_string(i * 4) + " " +
            std::to_string(255 - i * 4) + " " + std::to_string(i) + "\"/>\r\n";
  return text + "\t</colors>\r\n</skin>\r\n";
}

// The template's view schemas (every screen, with its pages and list items), from the template
// project placed beside the program.
void PutTemplateViews(TKVXSkinFiles* AFiles) {
  TOwned<TKVXSkinFiles> templateFiles = MakeOwned<TKVXSkinFiles>();
  TOwned<TFileStream> archive = MakeOwned<TFileStream>(zrGetApplicationDir() + u"Data/Template.tvsk", fmOpenRead);
  templateFiles->LoadFromStream(archive.get());
  for (const UnicodeString& name : templateFiles->SortedNames()) {
    if (!std::u16string_view(name).starts_with(u"views\\")) continue;
    TMemoryStream* source = templateFiles->Get(name);
    AFiles->New(name)->CopyFrom(source, source->Size());
  }
}

}  // namespace

TGeneratedProject::TGeneratedProject() {
  InitializeSkinModel();

  std::string pattern = (std::filesystem::temp_directory_path() / "skineditor-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, hence the writable string.
  FFolder = mkdtemp(pattern.data());
  FFileName = UTF8ToString(FFolder + "/Benchmark.tvsk");

  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  PutText(files.get(), u"skin.xml", SkinXml());
  PutText(files.get(), u"themes\\default\\skin.xml", PaletteXml());
  PutPng(files.get(), u"themes\\default\\skin.png", Atlas(4096));
  PutPng(files.get(), u"themes\\default\\logo.png", Atlas(256));
  PutPng(files.get(), u"themes\\default\\preview.png", Atlas(512));
  PutTemplateViews(files.get());
  SaveFileSafely(FFileName, [&](TStream* AStream) { files->SaveToStream(AStream); });
}

TGeneratedProject::~TGeneratedProject() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FFolder, ignored);
  FinalizeSkinModel();
}

std::string TGeneratedProject::FileNameUtf8() const { return UTF8Encode(FFileName); }

const TGeneratedProject& GeneratedProject() {
  // The first caller pays for the whole build, so call this before the timed loop.
  static const TGeneratedProject project;
  return project;
}
