#pragma once
// Small skins for the tests: containers written entry by entry, pictures drawn pixel by pixel, and
// the container's entries read back as text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZipArchive.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "ThemeEditor/KVX.Skin.h"

using TSkinEntries = std::map<UnicodeString, std::string>;

// A 2 x 2 picture; AShade picks its colours, AGray keeps red, green and blue equal. AAlpha is each
// pixel's alpha.
inline TDecodedImage TestPixels(uint8_t AShade, bool AGray = false, uint8_t AAlpha = 255) {
  TDecodedImage image(2, 2, TAlphaRepresentation::Straight, MimeTypePNG);
  for (size_t i = 0; i < image.ByteCount(); i += 4) {
    const auto value = static_cast<uint8_t>(AShade + i * 9);
    image.Bits()[i] = value;
    image.Bits()[i + 1] = AGray ? value : static_cast<uint8_t>(value + 40);
    image.Bits()[i + 2] = AGray ? value : static_cast<uint8_t>(value + 80);
    image.Bits()[i + 3] = AAlpha;
  }
  return image;
}

// The same picture as a PNG file.
inline std::string TestPng(uint8_t AShade, bool AGray = false) {
  TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
  image->SetImage(TestPixels(AShade, AGray));
  TMemoryStream stream;
  image->SaveToStream(&stream);
  return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

inline std::string StreamContent(TStream* AStream) {
  auto* memory = static_cast<TCustomMemoryStream*>(AStream);
  return {static_cast<const char*>(memory->Memory()), static_cast<size_t>(memory->Size())};
}

inline TSkinEntries EntriesOf(const TKVXSkinFiles* AFiles) {
  TSkinEntries entries;
  for (const auto& item : *AFiles) entries[item.Key] = StreamContent(item.Value);
  return entries;
}

// The entries as the container writes them.
inline std::string ArchiveOf(const TSkinEntries& AEntries) {
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  for (const auto& [name, content] : AEntries)
    files->New(name)->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  TMemoryStream stream;
  files->SaveToStream(&stream);
  return StreamContent(&stream);
}

// A skin without an optimiser, so that saves keep the pictures as they are.
inline TOwned<TKVXSkin> NewTestSkin() {
  TOwned<TKVXSkin> skin = MakeOwned<TKVXSkin>();
  skin->Files()->SetOptimizer(u"/nonexistent/optipng");
  return skin;
}

inline void LoadSkin(TKVXSkin* ASkin, const std::string& AArchive) {
  TReadOnlyMemoryStream stream(AArchive.data(), static_cast<int64_t>(AArchive.size()));
  ASkin->LoadFromStream(&stream);
}

inline TOwned<TKVXSkin> LoadedSkin(const TSkinEntries& AEntries) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  LoadSkin(skin.get(), ArchiveOf(AEntries));
  return skin;
}

inline std::string SavedArchive(TKVXSkin* ASkin) {
  TMemoryStream stream;
  ASkin->SaveToStream(&stream);
  return StreamContent(&stream);
}

// A container's entries in the order it holds them, with their bytes: two saves of equal content
// give equal listings, whatever second of the clock stamped their entries.
inline std::vector<std::pair<UnicodeString, std::string>> ArchiveListing(const std::string& AArchive) {
  TReadOnlyMemoryStream stream(AArchive.data(), static_cast<int64_t>(AArchive.size()));
  TZipReader reader(&stream);
  std::vector<std::pair<UnicodeString, std::string>> listing;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    TMemoryStream content;
    reader.Read(i, &content);
    listing.emplace_back(reader.Name(i), StreamContent(&content));
  }
  return listing;
}

// What a saved skin holds once read back.
inline TSkinEntries SavedEntries(TKVXSkin* ASkin) {
  const std::string archive = SavedArchive(ASkin);
  TOwned<TKVXSkinFiles> files = MakeOwned<TKVXSkinFiles>();
  TReadOnlyMemoryStream stream(archive.data(), static_cast<int64_t>(archive.size()));
  files->LoadFromStream(&stream);
  return EntriesOf(files.get());
}

// A palette file of the themes: "skin"/"colors" with the colours given as stored ("255 1 2 3").
inline std::string PaletteXml(const std::map<std::string, std::string>& AColors) {
  std::string text = "<skin><colors>";
  for (const auto& [name, value] : AColors) text += "<color name=\"" + name + "\" value=\"" + value + "\"/>";
  return text + "</colors></skin>";
}

inline TOwned<TZRLXMLDocument> Document(const std::string& AText) {
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  document->LoadFromString(AText);
  return document;
}
