#pragma once
// Checksums and digests: Bob Jenkins (lookup3), CRC-32 and MD5, plus the ELF hash of names.
//
// An algorithm is a class of static functions over its own state: Initialize, Update (a block of
// bytes), Finalize (the result; the state is spent) and Reset. TZRLHash adds, once for all of
// them, the forms that feed texts, byte arrays, streams and files, and the one-call Calculate:
//
//   uint32_t crc = TZRLHashCRC32::Calculate(bytes);
//   TZRLHashMD5::TState md5;
//   TZRLHashMD5::Initialize(md5);
//   TZRLHashMD5::Update(md5, stream1, nullptr);
//   TZRLHashMD5::Update(md5, stream2, nullptr);
//   UnicodeString digest = TZRLHashMD5::Finalize(md5);   // lower-case hexadecimal
//
// States belong to their caller, so any number of hashes may run at once on any threads.

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/MD5.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Types.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.Classes.h"

namespace ZRLHashDetail {
using TFeed = TMethod<void(const uint8_t*, int32_t)>;
// Feeds ASize bytes to AFeed(const uint8_t*, int32_t), in pieces when they exceed one Update's count.
template <class F>
void FeedBlock(const void* AData, int64_t ASize, F&& AFeed) {
  const auto* data = static_cast<const uint8_t*>(AData);
  while (ASize > 0) {
    const auto piece = static_cast<int32_t>(std::min<int64_t>(ASize, INT32_MAX));
    AFeed(data, piece);
    data += piece;
    ASize -= piece;
  }
}
// Feeds AStream from its position to its end (where it is left): a memory stream as one block,
// any other in blocks of 64 KiB, with a progress call after each when its size is known, until a
// read answers nothing (a pipe hands over fewer bytes than asked long before its end). Answers the
// bytes fed.
int64_t FeedStream(TStream* AStream, const TZRLProgressEvent& AProgressEvent, const TFeed& AFeed);
// The digest's bytes as lower-case hexadecimal.
UnicodeString DigestText(const TBytes& ADigest);
UnicodeString DigestText(const uint8_t* ADigest, size_t ASize);
}  // namespace ZRLHashDetail

template <class THash, class TStateType, class TResultType>
class TZRLHash {
 public:
  using TState = TStateType;
  using TResult = TResultType;

  // Arrays and texts go in pieces when they exceed one Update's count. An array is always fed, an
  // empty one as an empty block (which changes a seeded hash such as Bob Jenkins'); an empty text
  // feeds nothing.
  static void Update(TState& AState, const TBytes& ABytes) {
    if (ABytes.empty())
      THash::Update(AState, ABytes.data(), 0);
    else
      Feed(AState, ABytes.data(), static_cast<int64_t>(ABytes.size()));
  }
  // The bytes of an 8-bit text.
  static void Update(TState& AState, const std::string& AText) {
    Feed(AState, AText.data(), static_cast<int64_t>(AText.size()));
  }
  // The text's UTF-8 bytes.
  static void Update(TState& AState, const UnicodeString& AText) { Update(AState, UTF8Encode(AText)); }
  // The bytes AEncoding makes of the text, without a byte order mark; with nil, the UTF-16LE code
  // units as they lie in memory.
  static void Update(TState& AState, const UnicodeString& AText, TEncoding* AEncoding) {
    if (AText.empty()) return;
    if (AEncoding) {
      Update(AState, AEncoding->GetBytes(AText));
    } else {
      static_assert(std::endian::native == std::endian::little);
      Feed(AState, AText.data(), static_cast<int64_t>(AText.size() * sizeof(Char)));
    }
  }
  static void Update(TState& AState, TStream* AStream, const TZRLProgressEvent& AProgressEvent = nullptr) {
    ZRLHashDetail::FeedStream(AStream, AProgressEvent, FeedInto(AState));
  }
  // Opens the file for reading, shared with every other reader and writer. Raises EFOpenError for
  // what is no regular file, and the error of RaiseFileChanged when the file shrinks meanwhile.
  static void UpdateFromFile(TState& AState, const UnicodeString& AFileName, const TZRLProgressEvent& AProgressEvent) {
    TFileStream file(AFileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = file.Size();
    if (ZRLHashDetail::FeedStream(&file, AProgressEvent, FeedInto(AState)) < size) RaiseFileChanged(AFileName);
  }

  // Finalizes (dropping the result) and initializes again.
  static void Reset(TState& AState) {
    THash::Finalize(AState);
    THash::Initialize(AState);
  }

  static TResult Calculate(const void* AData, int32_t ASize) {
    return Run([&](TState& AState) { THash::Update(AState, AData, ASize); });
  }
  static TResult Calculate(const TBytes& ABytes) {
    return Run([&](TState& AState) { Update(AState, ABytes); });
  }
  static TResult Calculate(const std::string& AText) {
    return Run([&](TState& AState) { Update(AState, AText); });
  }
  static TResult Calculate(const UnicodeString& AText) {
    return Run([&](TState& AState) { Update(AState, AText); });
  }
  static TResult Calculate(const UnicodeString& AText, TEncoding* AEncoding) {
    return Run([&](TState& AState) { Update(AState, AText, AEncoding); });
  }
  // The whole block, whatever the stream's position.
  static TResult Calculate(TCustomMemoryStream* AStream) {
    return Run([&](TState& AState) { Feed(AState, AStream->Memory(), AStream->Size()); });
  }
  // From the stream's position to its end.
  static TResult Calculate(TStream* AStream, const TZRLProgressEvent& AProgressEvent = nullptr) {
    return Run([&](TState& AState) { Update(AState, AStream, AProgressEvent); });
  }
  static TResult CalculateFromFile(const UnicodeString& AFileName, const TZRLProgressEvent& AProgressEvent = nullptr) {
    return Run([&](TState& AState) { UpdateFromFile(AState, AFileName, AProgressEvent); });
  }

 private:
  static void Feed(TState& AState, const void* AData, int64_t ASize) {
    ZRLHashDetail::FeedBlock(
        AData, ASize, [&AState](const uint8_t* APiece, int32_t ACount) { THash::Update(AState, APiece, ACount); });
  }
  static ZRLHashDetail::TFeed FeedInto(TState& AState) {
    return ZRLHashDetail::TFeed::FromCallable(
        [&AState](const uint8_t* AData, int32_t ASize) { THash::Update(AState, AData, ASize); });
  }

  template <class F>
  static TResult Run(F&& AFeed) {
    TState state;
    THash::Initialize(state);
    AFeed(state);
    return THash::Finalize(state);
  }
};

// A hash whose whole state is one 32-bit value; the result is that value, signed.
template <class THash>
class TZRLHash32Bit : public TZRLHash<THash, uint32_t, int32_t> {
 public:
  static void Initialize(uint32_t& AState, int32_t ABase = 0) { AState = static_cast<uint32_t>(ABase); }
  static int32_t Finalize(uint32_t& AState) { return static_cast<int32_t>(AState); }
};

// Each block replaces the state with the lookup3 hash of the block seeded with the state, so a text
// fed in two blocks hashes differently from the same text fed at once.
class TZRLHashBobJenkins : public TZRLHash32Bit<TZRLHashBobJenkins> {
 public:
  using TZRLHash32Bit::Update;
  static void Update(uint32_t& AState, const void* AData, int32_t ASize);
};

struct TZRLCRC32State {
  uint32_t Value = 0;
  const std::array<uint32_t, 256>* Table = nullptr;
};

// CRC-32 of the polynomial 04C11DB7, most significant bit first, no final inversion. Skin images
// store it, so the value must never change.
class TZRLHashCRC32 : public TZRLHash<TZRLHashCRC32, TZRLCRC32State, uint32_t> {
 public:
  using TCRC32Table = std::array<uint32_t, 256>;
  using PCRC32Table = const TCRC32Table*;

  // The table of the polynomial: entry i is i in the top byte run through eight shift steps.
  static const TCRC32Table& DefaultTable() noexcept;

  // Starts at ABase with ATable (the default table when nil).
  static void Initialize(TState& AState, int32_t ABase = 0, PCRC32Table ATable = nullptr) noexcept;
  using TZRLHash::Update;
  static void Update(TState& AState, const void* AData, int32_t ASize) noexcept;
  static uint32_t Finalize(TState& AState) noexcept { return AState.Value; }
  static void UpdateCore(uint32_t& AAccumulator, const void* AData, int32_t ASize, const TCRC32Table& ATable) noexcept;
};

// A digest from the crypto library (TDigest: Update, Finish, Reset over its bytes), answered as
// lower-case hexadecimal text.
template <class THash, class TDigest>
class TZRLHashCryptoApiBased : public TZRLHash<THash, std::unique_ptr<TDigest>, UnicodeString> {
 public:
  using TState = std::unique_ptr<TDigest>;

  static void Initialize(TState& AState) { AState = std::make_unique<TDigest>(); }
  static void Update(TState& AState, const void* AData, int32_t ASize) {
    if (ASize > 0) AState->Update(AData, static_cast<size_t>(ASize));
  }
  using TZRLHash<THash, TState, UnicodeString>::Update;
  static void Reset(TState& AState) { AState->Reset(); }

  // The digest's bytes; the state is freed.
  static void Finalize(TState& AState, TBytes& AHash) {
    const TState digest = std::move(AState);
    const auto bytes = digest->Finish();
    AHash.assign(bytes.begin(), bytes.end());
  }
  static UnicodeString Finalize(TState& AState) {
    TBytes bytes;
    Finalize(AState, bytes);
    return ZRLHashDetail::DigestText(bytes);
  }
};

using TMD5Byte16 = TMD5Digest;

class TZRLHashMD5 : public TZRLHashCryptoApiBased<TZRLHashMD5, TMD5> {
 public:
  using TZRLHashCryptoApiBased::Finalize;
  static void Finalize(TState& AState, TMD5Byte16& AHash);
  // The digest as text, without a byte array between.
  static UnicodeString Finalize(TState& AState);
};

// The ELF hash of the UTF-16 code units. Ignoring case, only the first 64 characters count, each
// upper-cased first.
uint32_t zrElfHash(const UnicodeString& S, bool AIgnoreCase);
uint32_t zrElfHash(const Char* S, int32_t ALength, bool AIgnoreCase);
