#pragma once
// The skin project's files: every entry of the project's ZIP container held as a named memory
// stream. The container is read once when a project opens and written once when it is saved; all
// readers and writers of the skin model work on these streams by name.
//
// Names use "\" between folders ("themes\night\skin.png"); the archive stores "/", and the two are
// converted only where the archive is read and written, and where a name is shown to the user
// (ArchiveName). Names compare case-sensitively. Everything
// that walks the entries (saving, hashing, the PNG pass) goes in ordinal name order, so equal
// content always gives the same archive and the same hash, whatever order it was filled in.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/Classes/ZipArchive.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"

// "The %s was not found", with the entry's name as the archive holds it.
ZRL_EXCEPTION_CLASS(EKVXNotFoundException, Exception);
// The PNG pass of a save could not write its temporary files; the message is the cause, which the
// save puts into its own error naming the project file.
ZRL_EXCEPTION_CLASS(EKVXPngPassError, Exception);
// A project whose content the editor refuses to read or write as it stands; the message names the
// entry or theme and the cause.
ZRL_EXCEPTION_CLASS(EKVXSkinContentError, Exception);

// How the text of an XML entry reads. The reader of the skin's files is lenient: a document with
// syntax errors still opens, as far as the reader could follow it, and it is then "recovered".
enum TKVXXmlSyntax : uint8_t {
  xsWellFormed,  // also the binary forms, which have no syntax of their own
  xsRecovered,   // XML with syntax errors (an unclosed quote or element, a stray end tag, no
                 // element at all, ...)
  xsNoXml        // not a document at all: a NUL byte, or anything but markup first
};
TKVXXmlSyntax SkinXmlSyntax(std::string_view AText) noexcept;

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
  // occurs twice ("a/b" and "a\b" are one) raises EListError 'The entry "%s" occurs twice in the
  // archive.'. A name that would leave the project's folder where the archive is extracted (a ".."
  // or "." folder, an absolute name, a drive, an empty folder name) raises EKVXSkinContentError. A
  // stream that is no archive, a damaged entry, entries sharing their data or an archive beyond
  // ArchiveLimits raise EZipException; every failure leaves the entries as they were.
  void LoadFromStream(TStream* AStream);
  // Writes every entry, compressed with Deflate; empty ones too (the next read drops them). A name
  // that LoadFromStream would refuse raises EKVXSkinContentError before anything is written.
  void SaveToStream(TStream* AStream);
  // Raises EKVXSkinContentError 'The project's entry "%s" is refused: <cause>.' for such a name.
  static void CheckEntryName(std::u16string_view AFileName);
  // The entry's name as the archive stores it ("views/main.xml" for "views\main.xml"): how every
  // message and caption names an entry to the user.
  static UnicodeString ArchiveName(std::u16string_view AFileName);

  // The PNG pass of a save: each entry whose name ends in ".png" (any case) goes through the
  // optimiser, and its result replaces the entry only when the optimiser succeeded and gave a
  // smaller PNG that is not empty. Without an optimiser the pass does nothing. Its temporary files
  // are gone on every way out of it; one that cannot be written raises EKVXPngPassError.
  void Optimize();
  // The optimiser's program. Empty (the default): "optipng" in the program folder's Tools/, else
  // the one in PATH. It is run with "-strip", "all" and the name of a temporary file that holds the
  // entry, and must leave its result in that file.
  const UnicodeString& Optimizer() const noexcept { return FOptimizer; }
  void SetOptimizer(const UnicodeString& AValue) { FOptimizer = AValue; }

  // What LoadFromStream accepts of an archive (sizes and number of entries).
  const TZipLimits& ArchiveLimits() const noexcept { return FArchiveLimits; }
  void SetArchiveLimits(const TZipLimits& AValue) { FArchiveLimits = AValue; }

  // SkinXmlSyntax of the entry's content; a missing entry raises as Get does.
  TKVXXmlSyntax XmlSyntax(std::u16string_view AFileName);

  // The names in ordinal order.
  std::vector<UnicodeString> SortedNames() const;
  // The MD5 digest of every entry's content, in ordinal name order, as lower-case hexadecimal.
  UnicodeString CalculateHash() const;
  // The MD5 digest of one entry's content, as lower-case hexadecimal; empty for a missing entry.
  UnicodeString EntryHash(std::u16string_view AFileName) const;

 private:
  void OptimizePngEntry(const UnicodeString& AOptimizer, std::u16string_view AFileName, TMemoryStream* AStream,
                        const UnicodeString& ATempFileName);
  // The optimiser to run, or empty when there is none.
  UnicodeString FindOptimizer() const;

  UnicodeString FOptimizer;
  TZipLimits FArchiveLimits;
};
