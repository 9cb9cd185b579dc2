#include "ThemeEditor/KVX.Skin.Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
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

// The PNG pass's files live in a folder of their own in the temporary folder, locked while the pass
// runs. Every way out of the pass removes it with what the optimiser left there; a pass cut short
// (the program killed) leaves one folder of a recognisable name, which the next pass removes.
class TPngPassFolder {
 public:
  TPngPassFolder() {
    RemoveLeftovers();
    std::string pattern = UTF8Encode(zrGetTempPath()) + kPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw EKVXPngPassError(Format(u"the PNG pass cannot make its temporary folder (%s)", {SysErrorMessage(errno)}));
    FPath = pattern;
    FHandle = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle >= 0) ::flock(FHandle, LOCK_EX | LOCK_NB);
  }
  ~TPngPassFolder() {
    // What cannot be removed now, the next pass removes.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
    if (FHandle >= 0) ::close(FHandle);
  }
  TPngPassFolder(const TPngPassFolder&) = delete;
  TPngPassFolder& operator=(const TPngPassFolder&) = delete;

  UnicodeString File(std::string_view AName) const { return UTF8ToString(FPath + "/" + std::string(AName)); }

 private:
  static constexpr const char* kPrefix = "tvsk-png-";

  // This user's folders of passes that no living pass holds.
  static void RemoveLeftovers() {
    const std::string folder = UTF8Encode(zrGetTempPath());
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, &::closedir);
    const std::string_view prefix(kPrefix);
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
      const int handle = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (handle < 0) continue;
      struct stat info {};
      if (::fstat(handle, &info) == 0 && info.st_uid == ::geteuid() && ::flock(handle, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(folder + std::string(name), ignored);
      }
      ::close(handle);
    }
  }

  std::string FPath;
  int FHandle = -1;
};

bool IsDelimiter(Char C) noexcept { return C == u'/' || C == u'\\'; }

// Why the name would not stay inside the folder an archive is extracted to, or nullptr. Both
// delimiters count: writers and extractors on Windows take "\\" for one.
const char16_t* UnsafeNameCause(std::u16string_view AName) noexcept {
  if (AName.empty()) return u"its name is empty";
  if (IsDelimiter(AName.front())) return u"its name is absolute";
  if (AName.size() >= 2 && AName[1] == u':' &&
      ((AName[0] >= u'A' && AName[0] <= u'Z') || (AName[0] >= u'a' && AName[0] <= u'z')))
    return u"its name starts with a drive";
  for (size_t start = 0; start <= AName.size();) {
    size_t end = start;
    while (end < AName.size() && !IsDelimiter(AName[end])) ++end;
    const std::u16string_view segment = AName.substr(start, end - start);
    if (segment.empty()) return u"its name has an empty folder name";
    if (segment == u".." || segment == u".") return u"its name leads out of its folder";
    start = end + 1;
  }
  return nullptr;
}

bool IsXmlSpace(char C) noexcept { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

bool IsXmlNameChar(char C) noexcept {
  return !IsXmlSpace(C) && std::strchr("<>/=\"'?!&;", C) == nullptr;
}

// A strict reading of the text's structure, beside the lenient reader that builds the tree: it
// only answers whether that reader had to recover from something.
class TXmlSyntaxCheck {
 public:
  explicit TXmlSyntaxCheck(std::string_view AText) noexcept : FText(AText) {}

  TKVXXmlSyntax Run() noexcept {
    if (FText.starts_with("\xEF\xBB\xBF")) FPos = 3;
    SkipSpaces();
    if ((FPos < FText.size() && FText[FPos] != '<') || FText.find('\0') != std::string_view::npos) return xsNoXml;
    // Without an element the document reads empty: nothing is lost in it.
    return Document() && FRootSeen ? xsWellFormed : xsRecovered;
  }

 private:
  void SkipSpaces() noexcept {
    while (FPos < FText.size() && IsXmlSpace(FText[FPos])) ++FPos;
  }
  bool At(std::string_view AToken) const noexcept { return FText.substr(FPos).starts_with(AToken); }
  // Moves past the next ATerminator; false when there is none.
  bool SkipPast(std::string_view ATerminator) noexcept {
    const size_t found = FText.find(ATerminator, FPos);
    if (found == std::string_view::npos) return false;
    FPos = found + ATerminator.size();
    return true;
  }
  std::string_view Name() noexcept {
    const size_t start = FPos;
    while (FPos < FText.size() && IsXmlNameChar(FText[FPos])) ++FPos;
    const std::string_view name = FText.substr(start, FPos - start);
    if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-' || name[0] == '.'))
      return {};
    return name;
  }
  // A document type declaration, with its internal subset and quoted literals.
  bool DocType() noexcept {
    int32_t depth = 0;
    for (; FPos < FText.size(); ++FPos) {
      const char c = FText[FPos];
      if (c == '"' || c == '\'') {
        const size_t close = FText.find(c, FPos + 1);
        if (close == std::string_view::npos) return false;
        FPos = close;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '>' && depth <= 0) {
        ++FPos;
        return depth == 0;
      }
    }
    return false;
  }
  bool StartTag() noexcept {
    ++FPos;
    const std::string_view name = Name();
    if (name.empty()) return false;
    for (;;) {
      const size_t before = FPos;
      SkipSpaces();
      if (FPos >= FText.size()) return false;
      if (FText[FPos] == '>') {
        ++FPos;
        FOpen.push_back(name);
        return true;
      }
      if (At("/>")) {
        FPos += 2;
        return true;
      }
      // An attribute, apart from what went before by a blank: name = "value" or 'value'.
      if (FPos == before || Name().empty()) return false;
      SkipSpaces();
      if (FPos >= FText.size() || FText[FPos] != '=') return false;
      ++FPos;
      SkipSpaces();
      if (FPos >= FText.size() || (FText[FPos] != '"' && FText[FPos] != '\'')) return false;
      const size_t close = FText.find(FText[FPos], FPos + 1);
      if (close == std::string_view::npos || FText.substr(FPos + 1, close - FPos - 1).find('<') != std::string_view::npos)
        return false;
      FPos = close + 1;
    }
  }
  bool EndTag() noexcept {
    FPos += 2;
    const std::string_view name = Name();
    SkipSpaces();
    if (FOpen.empty() || name != FOpen.back() || FPos >= FText.size() || FText[FPos] != '>') return false;
    ++FPos;
    FOpen.pop_back();
    return true;
  }
  // True when the whole text was followed without an error.
  bool Document() noexcept {
    while (FPos < FText.size()) {
      const bool inRoot = !FOpen.empty();
      if (FText[FPos] != '<') {
        const size_t next = std::min(FText.find('<', FPos), FText.size());
        // Text belongs inside the root element.
        if (!inRoot)
          for (size_t i = FPos; i < next; ++i)
            if (!IsXmlSpace(FText[i])) return false;
        FPos = next;
      } else if (At("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (At("<!--")) {
        FPos += 4;
        if (!SkipPast("-->")) return false;
      } else if (At("<![CDATA[")) {
        if (!inRoot || !SkipPast("]]>")) return false;
      } else if (At("<!")) {
        if (FRootSeen || !DocType()) return false;
      } else if (At("</")) {
        if (!EndTag()) return false;
      } else {
        // One root element, and nothing of the kind after it.
        if (!inRoot && FRootSeen) return false;
        FRootSeen = true;
        if (!StartTag()) return false;
      }
    }
    return FOpen.empty();
  }

  std::string_view FText;
  size_t FPos = 0;
  std::vector<std::string_view> FOpen;
  bool FRootSeen = false;
};

}  // namespace

TKVXXmlSyntax SkinXmlSyntax(std::string_view AText) noexcept {
  // The binary forms, which the reader tells by these marks.
  if (AText.starts_with("SXML") || AText.starts_with("BXML")) return xsWellFormed;
  return TXmlSyntaxCheck(AText).Run();
}

void TKVXSkinFiles::CheckEntryName(std::u16string_view AFileName) {
  // A folder's entry ends in a delimiter: the name before it counts.
  const std::u16string_view checked =
      !AFileName.empty() && IsDelimiter(AFileName.back()) ? AFileName.substr(0, AFileName.size() - 1) : AFileName;
  if (const char16_t* cause = UnsafeNameCause(checked))
    throw EKVXSkinContentError(
        Format(u"The project's entry \"%s\" is refused: %s.", {UnicodeString(AFileName), UnicodeString(cause)}));
}

UnicodeString TKVXSkinFiles::ArchiveName(std::u16string_view AFileName) { return Replaced(AFileName, u'\\', u'/'); }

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
  if (!ACreateIfNotExists) throw EKVXNotFoundException(Format(u"The %s was not found", {ArchiveName(name)}));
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

namespace {

// The reader's faults of the container as a whole, said as the designer meets them: the file is
// another kind of file, or a project cut short or damaged.
TOwned<TZipReader> OpenProjectArchive(TStream* AStream, const TZipLimits& ALimits) {
  const bool empty = AStream->Size() == AStream->Position();
  try {
    return MakeOwned<TZipReader>(AStream, ALimits);
  } catch (const EZipNotAnArchive&) {
    throw EZipNotAnArchive(empty ? u"The file is not a skin project: it is empty." : u"The file is not a skin project.");
  } catch (const EZipIncompleteArchive&) {
    throw EZipIncompleteArchive(u"The project file is damaged or incomplete: its table of contents is missing.");
  } catch (const EZipDamagedArchive&) {
    throw EZipDamagedArchive(u"The project file is damaged: its table of contents cannot be read.");
  }
}

}  // namespace

void TKVXSkinFiles::LoadFromStream(TStream* AStream) {
  const TOwned<TZipReader> archive = OpenProjectArchive(AStream, FArchiveLimits);
  TZipReader& reader = *archive;
  // Everything is read aside first, so that a damaged archive loses nothing already held.
  std::vector<std::pair<UnicodeString, TOwned<TMemoryStream>>> entries;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    // Checked before anything is read: a folder's entry too, though it is dropped.
    CheckEntryName(reader.Name(i));
  }
  for (int32_t i = 0; i < reader.Count(); ++i) {
    UnicodeString name = Replaced(reader.Name(i), u'/', u'\\');
    // A folder's entry, whichever delimiter its writer used: it would come back as one when saved.
    if (name.back() == u'\\') continue;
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
  const auto twice = std::adjacent_find(names.begin(), names.end(),
                                        [](const UnicodeString* A, const UnicodeString* B) { return *A == *B; });
  if (twice != names.end())
    throw EListError(Format(u"The entry \"%s\" occurs twice in the archive.", {ArchiveName(**twice)}));

  Clear();
  for (auto& [name, stream] : entries) {
    Add(name, stream.get());
    stream.release();
  }
}

void TKVXSkinFiles::SaveToStream(TStream* AStream) {
  const std::vector<UnicodeString> names = SortedNames();
  // Named as they would be stored.
  for (const UnicodeString& name : names) CheckEntryName(ArchiveName(name));
  TZipWriter writer;
  for (const UnicodeString& name : names) {
    TMemoryStream* stream = GetItem(name);
    stream->SetPosition(0);
    writer.Add(ArchiveName(name), stream->Memory(), stream->Size());
  }
  writer.Close(AStream);
}

TKVXXmlSyntax TKVXSkinFiles::XmlSyntax(std::u16string_view AFileName) {
  TMemoryStream* stream = Get(AFileName);
  return SkinXmlSyntax(std::string_view(static_cast<const char*>(stream->Memory()), static_cast<size_t>(stream->Size())));
}

std::vector<UnicodeString> TKVXSkinFiles::SortedNames() const {
  std::vector<UnicodeString> names;
  names.reserve(static_cast<size_t>(Count()));
  for (const auto& item : *this) names.push_back(item.Key);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
void HashContent(TZRLHashMD5::TState& AState, TMemoryStream* AStream) {
  const auto* data = static_cast<const uint8_t*>(AStream->Memory());
  // The hash takes blocks of a 32-bit size.
  for (int64_t done = 0, size = AStream->Size(); done < size;) {
    const int64_t block = std::min<int64_t>(size - done, int64_t{1} << 30);
    TZRLHashMD5::Update(AState, data + done, static_cast<int32_t>(block));
    done += block;
  }
}
}  // namespace

UnicodeString TKVXSkinFiles::CalculateHash() const {
  TZRLHashMD5::TState state;
  TZRLHashMD5::Initialize(state);
  for (const UnicodeString& name : SortedNames()) HashContent(state, GetItem(name));
  return TZRLHashMD5::Finalize(state);
}

UnicodeString TKVXSkinFiles::EntryHash(std::u16string_view AFileName) const {
  TMemoryStream* stream = nullptr;
  if (!TryGetValue(UnicodeString(AFileName), stream)) return {};
  TZRLHashMD5::TState state;
  TZRLHashMD5::Initialize(state);
  HashContent(state, stream);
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
  std::vector<UnicodeString> names;
  for (const UnicodeString& name : SortedNames())
    if (zrIsFileExtInMask(u"*.png;", zrExtractFileExt(name))) names.push_back(name);
  if (names.empty()) return;
  const TPngPassFolder folder;
  const UnicodeString temp = folder.File("entry.png");
  for (const UnicodeString& name : names) {
    OptimizePngEntry(optimizer, name, GetItem(name), temp);
    zrDeleteFile(temp);
  }
}

void TKVXSkinFiles::OptimizePngEntry(const UnicodeString& AOptimizer, std::u16string_view AFileName,
                                     TMemoryStream* AStream, const UnicodeString& ATempFileName) {
  // Written through the save's write call, so that a full disk shows here as it does for a save.
  try {
    TFileReplacement file(ATempFileName);
    try {
      file.Write(AStream->Memory(), static_cast<size_t>(AStream->Size()));
    } catch (const EOSError& E) {
      throw EKVXPngPassError(Format(u"the PNG pass cannot write \"%s\" to a temporary file (%s)",
                                    {ArchiveName(AFileName), SysErrorMessage(E.ErrorCode())}));
    }
    file.Commit();
  } catch (const EFCreateError& E) {
    throw EKVXPngPassError(
        Format(u"the PNG pass cannot write \"%s\" to a temporary file (%s)", {ArchiveName(AFileName), E.Message()}));
  }

  TProcessOptions options;
  const TProcessResult result = ExecuteProcess({AOptimizer, u"-strip", u"all", ATempFileName}, options);
  // The optimiser's word counts only when it ran to a clean end; a file it emptied, removed, cut
  // short or left larger keeps the entry as it was.
  if (!result.Started || result.ExitCode != 0 || !zrFileExists(ATempFileName)) return;
  const int64_t size = zrFileSize(ATempFileName);
  if (size <= 0 || size >= AStream->Size()) return;
  TOwned<TMemoryStream> optimized = MakeOwned<TMemoryStream>();
  optimized->LoadFromFile(ATempFileName);
  if (optimized->Size() <= 0 || optimized->Size() >= AStream->Size() ||
      optimized->Size() < static_cast<int64_t>(kPngSignature.size()) ||
      std::memcmp(optimized->Memory(), kPngSignature.data(), kPngSignature.size()) != 0)
    return;
  AStream->Clear();
  AStream->WriteBuffer(optimized->Memory(), optimized->Size());
  AStream->SetPosition(0);
}
