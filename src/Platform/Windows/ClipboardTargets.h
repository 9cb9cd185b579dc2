#pragma once
// What the clipboard and drops exchange with other programs: the names each format travels under
// (the window system's targets), and the conversions between a format's memory block and the bytes
// of a target. Bytes from other programs are read within their length, never past it; text that is
// not valid UTF-8 keeps its readable part, each bad sequence becoming U+FFFD.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"

// A file URI's local path, its percent escapes decoded ("file:///p", "file://localhost/p",
// "file:/p"; a query or fragment left out); false for any other URI, another machine's file or a
// path holding a NUL. Outside input: the bookmarks, the portal and drops give such URIs.
bool FileUriToLocalPath(std::string_view AUri, std::string& APath);

// The targets a format is offered under, best first: text as UTF8_STRING and
// text/plain;charset=utf-8, 8-bit text as STRING (Latin-1), TEXT and text/plain, file lists as
// text/uri-list, "PNG" as image/png and PNG, any other registered format under its own name. Empty
// for a number that has no name.
std::vector<std::string> TargetsOfFormat(uint16_t AFormat);
// The format a target is read into; 0 when it is none of the above.
uint16_t FormatOfTarget(std::string_view ATarget);

// A format's block (as the clipboard holds it) as the bytes of ATarget.
TBytes BlockToTarget(uint16_t AFormat, std::string_view ATarget, std::span<const uint8_t> ABlock);
// The bytes another program sent as AType (the target asked for, or the type its owner answered
// with) as the block of AFormat. Text is read as UTF-8 when AType says so (UTF8_STRING,
// text/plain;charset=utf-8), else as Latin-1, whichever text format it becomes.
TBytes TargetToBlock(uint16_t AFormat, std::string_view AType, std::span<const uint8_t> AData);

// The two text formats stand in for each other, as the platform converts either into the other:
// CF_TEXT for CF_UNICODETEXT and back, 0 for any other format.
uint16_t TextCounterpart(uint16_t AFormat);
// A block of one text format as a block of the other (ATo): UTF-16 to the system's 8-bit code page
// ("?" for what it lacks), or back; zero-terminated.
TBytes ConvertTextBlock(uint16_t ATo, std::span<const uint8_t> AFrom);

// The converters themselves. Text ends at the first zero character or the end of the bytes.
// UTF-8 to a zero-terminated UTF-16 block, and back.
TBytes UTF8ToUnicodeTextBlock(std::span<const uint8_t> AData);
std::string UnicodeTextBlockToUTF8(std::span<const uint8_t> ABlock);
// Latin-1 to a zero-terminated block in the system's 8-bit code page, and back (characters
// Latin-1 lacks become "?").
TBytes Latin1ToTextBlock(std::span<const uint8_t> AData);
std::string TextBlockToLatin1(std::span<const uint8_t> ABlock);
// A uri-list (RFC 2483: lines ended by CR LF or LF, "#" comments) to a file-list block with wide
// names: file URIs become local paths (percent-decoded, UTF-8 to UTF-16), other URIs stay as they
// stand. A list with no entry gives an empty block.
TBytes UriListToDropFiles(std::span<const uint8_t> AData);
// A file-list block's names (wide or 8-bit, read within the block) as a uri-list: paths become
// file URIs, percent-encoded; names that are URIs already stay as they are.
std::string DropFilesToUriList(std::span<const uint8_t> ABlock);
// The names of a file-list block, read within the block.
std::vector<UnicodeString> DropFilesNames(std::span<const uint8_t> ABlock);

// A transfer in pieces (the INCR protocol): the owner announces at least a size, then sends pieces
// until an empty one. Pieces beyond ALimit bytes in all make the transfer fail.
class TIncrementalTransfer {
 public:
  explicit TIncrementalTransfer(size_t ALimit, size_t AAnnounced = 0);
  // False once the transfer failed (the limit passed); an empty piece ends it.
  bool Add(std::span<const uint8_t> APiece);
  bool Done() const noexcept { return FDone; }
  bool Failed() const noexcept { return FFailed; }
  TBytes Take() { return std::move(FData); }

 private:
  size_t FLimit;
  TBytes FData;
  bool FDone = false;
  bool FFailed = false;
};

// The items of a list of atoms as a property of format 32 holds them (one C long each, as Xlib
// hands them over): the bytes cut to whole items, zero items (None) left out, at most AMax kept.
std::vector<unsigned long> AtomListItems(int32_t AFormat, std::span<const uint8_t> ABytes, size_t AMax = 1024);
