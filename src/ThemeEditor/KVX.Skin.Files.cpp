#include "ThemeEditor/KVX.Skin.Files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Platform/System/Format.h"
#include "Platform/System/Process.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "Platform/System/Guards.h"

ZRL_IMPLEMENT_CLASS(TKVXSkinFiles)

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

UnicodeString Replaced(std::u16string_view AText, Char AFrom, Char ATo) {
  UnicodeString result(AText);
  std::replace(result.begin(), result.end(), AFrom, ATo);
  return result;
}

bool IsExecutable(const UnicodeString& AFileName) {
  return zrFileExists(AFileName) && access(UTF8Encode(AFileName).c_str(), X_OK) == 0;
}

}  // namespace

TKVXSkinFiles::TKVXSkinFiles() : TZRLDictionary(TDictionaryOwnerships{doOwnsValues}) {}

TMemoryStream* TKVXSkinFiles::New(std::u16string_view AFileName) {
  const UnicodeString name(AFileName);
  TMemoryStream* stream = nullptr;
  if (TryGetValue(name, stream)) {
    stream->Clear();
    return stream;
  }
  TOwned<TMemoryStream> created = MakeOwned<TMemoryStream>();
  Add(name, created.get());
  return created.release();
}

TMemoryStream* TKVXSkinFiles::Get(std::u16string_view AFileName, bool ACreateIfNotExists) {
  const UnicodeString name(AFileName);
  TMemoryStream* stream = nullptr;
  if (TryGetValue(name, stream)) {
    stream->SetPosition(0);
    return stream;
  }
  if (!ACreateIfNotExists) throw EKVXNotFoundException(Format(u"The %s was not found", {name}));
  return New(name);
}

bool TKVXSkinFiles::Clone(std::u16string_view ASourceFileName, std::u16string_view ATargetFileName) {
  TMemoryStream* source = nullptr;
  if (!TryGetValue(UnicodeString(ASourceFileName), source)) return false;
  if (ASourceFileName == ATargetFileName) return true;
  TMemoryStream* target = New(ATargetFileName);
  target->WriteBuffer(source->Memory(), source->Size());
  target->SetPosition(0);
  return true;
}

void TKVXSkinFiles::LoadFromStream(TStream* AStream) {
  TZipReader reader(AStream, FArchiveLimits);
  // Everything is read aside first, so that a damaged archive loses nothing already held.
  std::vector<std::pair<UnicodeString, TOwned<TMemoryStream>>> entries;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    UnicodeString name = Replaced(reader.Name(i), u'/', u'\\');
    // A folder's entry, whichever delimiter its writer used: it would come back as one when saved.
    if (name.empty() || name.back() == u'\\') continue;
    TOwned<TMemoryStream> stream = MakeOwned<TMemoryStream>();
    reader.Read(i, stream.get());
    if (stream->Size() == 0) continue;
    stream->SetPosition(0);
    entries.emplace_back(std::move(name), std::move(stream));
  }
  std::vector<const UnicodeString*> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(&entry.first);
  std::sort(names.begin(), names.end(), [](const UnicodeString* A, const UnicodeString* B) { return *A < *B; });
  if (std::adjacent_find(names.begin(), names.end(),
                         [](const UnicodeString* A, const UnicodeString* B) { return *A == *B; }) != names.end())
    throw EListError(u"Duplicates not allowed");

  Clear();
  for (auto& [name, stream] : entries) {
    Add(name, stream.get());
    stream.release();
  }
}

void TKVXSkinFiles::SaveToStream(TStream* AStream) {
  TZipWriter writer;
  for (const UnicodeString& name : SortedNames()) {
    TMemoryStream* stream = GetItem(name);
    stream->SetPosition(0);
    writer.Add(Replaced(name, u'\\', u'/'), stream->Memory(), stream->Size());
  }
  writer.Close(AStream);
}

std::vector<UnicodeString> TKVXSkinFiles::SortedNames() const {
  std::vector<UnicodeString> names;
  names.reserve(static_cast<size_t>(Count()));
  for (const auto& item : *this) names.push_back(item.Key);
  std::sort(names.begin(), names.end());
  return names;
}

UnicodeString TKVXSkinFiles::CalculateHash() const {
  TZRLHashMD5::TState state;
  TZRLHashMD5::Initialize(state);
  for (const UnicodeString& name : SortedNames()) {
    TMemoryStream* stream = GetItem(name);
    const auto* data = static_cast<const uint8_t*>(stream->Memory());
    // The hash takes blocks of a 32-bit size.
    for (int64_t done = 0, size = stream->Size(); done < size;) {
      const int64_t block = std::min<int64_t>(size - done, int64_t{1} << 30);
      TZRLHashMD5::Update(state, data + done, static_cast<int32_t>(block));
      done += block;
    }
  }
  return TZRLHashMD5::Finalize(state);
}

UnicodeString TKVXSkinFiles::FindOptimizer() const {
  if (!FOptimizer.empty()) return FOptimizer;
  const UnicodeString bundled = zrGetApplicationDir() + u"Tools/optipng";
  if (IsExecutable(bundled)) return bundled;
  const char* path = getenv("PATH");
  if (path == nullptr) return {};
  const UnicodeString pathText = UTF8ToString(path);
  std::u16string_view folders = pathText;
  while (!folders.empty()) {
    const size_t colon = folders.find(u':');
    const std::u16string_view folder = folders.substr(0, colon);
    folders = colon == std::u16string_view::npos ? std::u16string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const UnicodeString candidate = zrIncludeTrailingPathDelimiter(folder) + u"optipng";
    if (IsExecutable(candidate)) return candidate;
  }
  return {};
}

void TKVXSkinFiles::Optimize() {
  const UnicodeString optimizer = FindOptimizer();
  if (optimizer.empty()) return;
  for (const UnicodeString& name : SortedNames()) OptimizePngEntry(optimizer, name, GetItem(name));
}

void TKVXSkinFiles::OptimizePngEntry(const UnicodeString& AOptimizer, std::u16string_view AFileName,
                                     TMemoryStream* AStream) {
  if (!zrIsFileExtInMask(u"*.png;", zrExtractFileExt(AFileName))) return;
  const UnicodeString temp = zrGetTempFileName(u"png");
  const TScopeExit removeTemp([&temp] { zrDeleteFile(temp); });  // however the pass ends
  SaveFileSafely(temp,
                 [AStream](TStream* AFile) { AFile->WriteBuffer(AStream->Memory(), AStream->Size()); });

  TProcessOptions options;
  const TProcessResult result = ExecuteProcess({AOptimizer, u"-strip", u"all", temp}, options);
  // The optimiser's word counts only when it ran to a clean end; a file it emptied, removed, cut
  // short or left larger keeps the entry as it was.
  if (!result.Started || result.ExitCode != 0 || !zrFileExists(temp)) return;
  const int64_t size = zrFileSize(temp);
  if (size <= 0 || size >= AStream->Size()) return;
  TOwned<TMemoryStream> optimized = MakeOwned<TMemoryStream>();
  optimized->LoadFromFile(temp);
  if (optimized->Size() <= 0 || optimized->Size() >= AStream->Size() ||
      optimized->Size() < static_cast<int64_t>(kPngSignature.size()) ||
      std::memcmp(optimized->Memory(), kPngSignature.data(), kPngSignature.size()) != 0)
    return;
  AStream->Clear();
  AStream->WriteBuffer(optimized->Memory(), optimized->Size());
  AStream->SetPosition(0);
}
