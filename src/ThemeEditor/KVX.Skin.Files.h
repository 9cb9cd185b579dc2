#pragma once
// The skin project's files: every entry of the project's ZIP container held as a named memory
// stream. The container is read once when a project opens and written once when it is saved; all
// readers and writers of the skin model work on these streams by name.
//
// Names use "\" between folders ("themes\night\skin.png"); the archive stores "/", and the two are
// converted only where the archive is read and written. Names compare case-sensitively. Everything
// that walks the entries (saving, hashing, the PNG pass) goes in ordinal name order, so equal
// content always gives the same archive and the same hash, whatever order it was filled in.

#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZipArchive.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"

// "The %s was not found", with the entry's name.
ZRL_EXCEPTION_CLASS(EKVXNotFoundException, Exception);

class TKVXSkinFiles : public TZRLDictionary<UnicodeString, TMemoryStream*> {
  ZRL_CLASS(TKVXSkinFiles, TZRLDictionary)
 public:
  // Owns its streams: removing or replacing an entry frees its stream.
  TKVXSkinFiles();

  // The entry's stream emptied (size 0, position 0); a new one added when the entry is missing.
  TMemoryStream* New(std::u16string_view AFileName);
  // The entry's stream at position 0. A missing entry raises EKVXNotFoundException "The %s was not
  // found", or is added empty with ACreateIfNotExists.
  TMemoryStream* Get(std::u16string_view AFileName, bool ACreateIfNotExists = false);
  // Copies the whole source entry into the target entry (made or emptied first); False, and nothing
  // changed, when the source is missing.
  bool Clone(std::u16string_view ASourceFileName, std::u16string_view ATargetFileName);

  // Reads the archive from AStream. Directory entries and empty files are dropped; a name that
  // occurs twice raises EListError "Duplicates not allowed". A stream that is no archive, a damaged
  // entry or an archive beyond ArchiveLimits raises EZipException; every failure leaves the entries
  // as they were.
  void LoadFromStream(TStream* AStream);
  // Writes every entry, compressed with Deflate; empty ones too (the next read drops them).
  void SaveToStream(TStream* AStream);

  // The PNG pass of a save: each entry whose name ends in ".png" (any case) goes through the
  // optimiser, and its result replaces the entry only when the optimiser succeeded and gave a
  // smaller PNG that is not empty. Without an optimiser the pass does nothing.
  void Optimize();
  // The optimiser's program. Empty (the default): "optipng" in the program folder's Tools/, else
  // the one in PATH. It is run with "-strip", "all" and the name of a temporary file that holds the
  // entry, and must leave its result in that file.
  const UnicodeString& Optimizer() const noexcept { return FOptimizer; }
  void SetOptimizer(const UnicodeString& AValue) { FOptimizer = AValue; }

  // What LoadFromStream accepts of an archive (sizes and number of entries).
  const TZipLimits& ArchiveLimits() const noexcept { return FArchiveLimits; }
  void SetArchiveLimits(const TZipLimits& AValue) { FArchiveLimits = AValue; }

  // The names in ordinal order.
  std::vector<UnicodeString> SortedNames() const;
  // The MD5 digest of every entry's content, in ordinal name order, as lower-case hexadecimal.
  UnicodeString CalculateHash() const;

 private:
  void OptimizePngEntry(const UnicodeString& AOptimizer, std::u16string_view AFileName, TMemoryStream* AStream);
  // The optimiser to run, or empty when there is none.
  UnicodeString FindOptimizer() const;

  UnicodeString FOptimizer;
  TZipLimits FArchiveLimits;
};
