#pragma once
// MD5 digests, fed in any number of pieces.

#include <array>
#include <cstddef>
#include <cstdint>

using TMD5Digest = std::array<uint8_t, 16>;

struct evp_md_ctx_st;  // the crypto library's digest context

class TMD5 {
 public:
  TMD5();
  ~TMD5();
  TMD5(const TMD5&) = delete;
  TMD5& operator=(const TMD5&) = delete;

  void Update(const void* AData, size_t ASize);
  // The digest of everything fed since construction or the last Reset; the hash then starts over.
  TMD5Digest Finish();
  // Drops what was fed.
  void Reset();

  static TMD5Digest Digest(const void* AData, size_t ASize);

 private:
  // Started again only when more is fed (or finished) after a Finish or Reset, so a one-shot digest
  // sets the context up once.
  void StartIfSpent();

  evp_md_ctx_st* FContext;
  bool FSpent = false;
};
