#pragma once
// Routines over streams: copying, little-endian values, length-prefixed strings, chunks with a
// size written afterwards, text with byte-order-mark detection, and opening files for reading or
// writing through the buffered file stream.
//
// Every read raises EReadError "Stream read error" when the stream ends before the bytes asked for.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Streams.h"

// The whole of ASource, from its start.
void zrStreamCopy(TStream* ATarget, TStream* ASource);
// ASize bytes from ASource's position; nothing when ASize is 0 or less. A memory stream target
// reserves room for them first.
void zrStreamCopy(TStream* ATarget, TStream* ASource, int64_t ASize);
void zrStreamCopyFrom(TStream* ATarget, TStream* ASource, int64_t ASize, int64_t APosition);

// A buffered file stream (262,144-byte buffer) on an existing regular file, for reading while
// others may read and write it. Raises EFOpenError when it cannot be opened or is no regular file
// (a FIFO is refused at once); the "try" forms answer False and give the error's message in AError.
TOwned<TZRLBufferedFileStream> zrStreamOpenForRead(const UnicodeString& AFileName);
bool zrStreamTryOpenForRead(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream);
bool zrStreamTryOpenForRead(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream,
                            UnicodeString& AError);
// A buffered file stream that creates or replaces AFileName as TFileStream does with fmCreate: it
// writes into the safe save's temporary file, and the file changes only when the stream is freed
// after a complete write. Free raises the save error when that fails (and a stream freed while an
// exception unwinds leaves the old file); so the writer calls Free, not only Flush, before it
// reports the file as written.
TOwned<TZRLBufferedFileStream> zrStreamCreateForWrite(const UnicodeString& AFileName);
bool zrStreamTryCreateForWrite(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream);
bool zrStreamTryCreateForWrite(const UnicodeString& AFileName, TOwned<TZRLBufferedFileStream>& AStream,
                               UnicodeString& AError);
// Saves AFileName through SaveFileSafely (see the rule there): it is replaced only by complete
// content. False for every failure, the writer's own exceptions included, with the target
// untouched and the error's message in AError.
bool zrStreamTryReplaceFile(std::u16string_view AFileName, const TSaveWriter& AWriter);
bool zrStreamTryReplaceFile(std::u16string_view AFileName, const TSaveWriter& AWriter, UnicodeString& AError);

// A chunk: a 32-bit ID, a 32-bit payload size and the payload. Begin writes the ID and a
// placeholder size and gives the position of the first payload byte; End, after the payload,
// writes its size into the placeholder and leaves the stream at the chunk's end. A payload of
// 2,147,483,647 bytes or more, or a stream moved back before APosition, raises EInvalidOperation
// "StreamEndWriteChunk: <size>, <position>, <APosition>".
void zrStreamBeginWriteChunk(TStream* AStream, uint32_t AChunkID, int64_t& APosition);
void zrStreamEndWriteChunk(TStream* AStream, int64_t APosition);

// The rest of the stream as text. A byte order mark (UTF-8, UTF-16LE or UTF-16BE; a UTF-16 mark is
// recognised even when it is all the stream holds) is skipped and names the encoding; without one
// the encoding is ADefaultEncoding, or the system's 8-bit code page when that is nil. AEncoding
// tells which. A declared encoding (a mark, or ADefaultEncoding given) is never overridden: bytes
// not valid in it become U+FFFD. Only text without a mark read with no encoding given falls back,
// as a whole, to the 8-bit code page when it cannot be decoded. An odd last byte of UTF-16 is
// dropped. The stream is read until a read answers nothing, whatever size it tells.
UnicodeString zrStreamReadText(TStream* AStream, TEncoding* ADefaultEncoding, TEncoding*& AEncoding);
// ACount UTF-16 code units (2 bytes each) / ACount bytes; empty for 0 or less.
UnicodeString zrStreamReadWideChars(TStream* AStream, int32_t ACount);
std::string zrStreamReadAnsiChars(TStream* AStream, int32_t ACount);
// An unsigned 16-bit count, then that many UTF-16 code units / bytes.
UnicodeString zrStreamReadString(TStream* AStream);
std::string zrStreamReadShortAnsiString(TStream* AStream);
uint16_t zrStreamReadWord(TStream* AStream);

void zrStreamWriteWord(TStream* AStream, uint16_t AValue);
void zrStreamWriteInteger(TStream* AStream, int32_t AValue);
// The bytes alone (no length, no terminator); answers their number.
int32_t zrStreamWriteBytes(TStream* AStream, const TBytes& ABytes);
int32_t zrStreamWriteAnsiString(TStream* AStream, const std::string& S);
// S in AEncoding, or as UTF-16 code units when AEncoding is nil; no byte order mark. Answers the
// bytes written.
int32_t zrStreamWriteText(TStream* AStream, const UnicodeString& S, TEncoding* AEncoding);
// The length as an unsigned 16-bit count, then the code units. A text longer than 65,535 keeps
// only the low 16 bits of its length, and only that many code units are written: callers with
// longer texts must not use this form. Answers 2 + 2 * that count, cut to 16 bits.
uint16_t zrStreamWriteString(TStream* AStream, const UnicodeString& S);
