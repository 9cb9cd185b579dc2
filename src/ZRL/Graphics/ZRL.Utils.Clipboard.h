#pragma once
// Memory, text, file lists and INI configurations in and out of the memory blocks that the
// clipboard and drag and drop carry, and the library's own two clipboard formats. Blocks may come
// from other programs: every read stays within the block.

#include <cstdint>

#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/DataTransfer.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TZRLIniFile;
class TZRLStringList;

// Reads a block in place while it is locked: from construction (when the handle is not 0) to
// destruction, which unlocks it but does not free it. Writing raises EWriteError.
class TZRLGlobalMemoryStream : public TReadOnlyMemoryStream {
  ZRL_CLASS(TZRLGlobalMemoryStream, TReadOnlyMemoryStream)

 public:
  // 0 gives an empty stream.
  explicit TZRLGlobalMemoryStream(HGLOBAL AHandle);
  ~TZRLGlobalMemoryStream() override;

 private:
  HGLOBAL FHandle = nullptr;
};

// An INI configuration ("ZRL.CFG") and a list of file names or URIs ("ZRL.FileURIs").
uint16_t CF_CONFIG();
uint16_t CF_FILEURIS();

// 0 for a size of 0; otherwise a new block holding a copy of the ASize bytes at AData.
HGLOBAL zrGlobalAllocFromBuffer(const void* AData, int32_t ASize);
// The whole content of AStream; 0 for an empty stream. Raises EOutOfMemory for 2 GiB or more.
HGLOBAL zrGlobalAllocFromStream(TMemoryStream* AStream);
void zrInitFormatEtc(uint16_t AFormat, FORMATETC& AFormatEtc) noexcept;

// Adds the names of a file-list block (DROPFILES) to AList; True when it added at least one. A
// block too small for its head, or whose names would start outside it, gives none; a list that
// the block ends before its closing empty name ends there.
bool zrDropFilesToStrings(HGLOBAL AData, TZRLStringList* AList);
// Those names, each followed by a line break.
void zrDropFilesToText(HGLOBAL AData, UnicodeString& AText);
// The zero-terminated text at the start of the block, UTF-16 when AIsUnicode, else 8-bit text in
// the system's code page; a text without terminator ends at the block's end. Empty for 0.
void zrHGlobalToText(HGLOBAL AData, bool AIsUnicode, UnicodeString& AText);
// Clears AIniFile, then loads the configuration in AData (when not 0).
void zrHGlobalToIniFile(HGLOBAL AData, TZRLIniFile* AIniFile);
// A new block with AIniFile saved in its text form; 0 for no file.
HGLOBAL zrIniFileToHGlobal(TZRLIniFile* AIniFile);

// The unit's start: registers the two formats.
void InitializeClipboardHelpers();
