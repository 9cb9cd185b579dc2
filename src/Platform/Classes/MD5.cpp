/*
 * Computes MD5 digests over input fed in pieces, on one OpenSSL context held for the object's
 * lifetime. Finish and Reset only mark the context spent; the next Update with data, or the next
 * Finish, restarts it.
 */
#include "Platform/Classes/MD5.h"

#include <openssl/evp.h>

#include "Platform/System/Exceptions.h"

namespace {
// The library fails only when it cannot allocate.
void Check(bool ASucceeded) {
  if (!ASucceeded) throw EOutOfMemory(u"MD5: out of memory");
}
}  // namespace

TMD5::TMD5() : FContext(EVP_MD_CTX_new()) {
  Check(FContext != nullptr);
  if (EVP_DigestInit_ex(FContext, EVP_md5(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here first.
    EVP_MD_CTX_free(FContext);
    Check(false);
  }
}

TMD5::~TMD5() { EVP_MD_CTX_free(FContext); }

void TMD5::StartIfSpent() {
  if (!FSpent) return;
  Check(EVP_DigestInit_ex(FContext, EVP_md5(), nullptr) == 1);
  FSpent = false;
}

void TMD5::Update(const void* AData, size_t ASize) {
  if (ASize == 0) return;
  StartIfSpent();
  Check(EVP_DigestUpdate(FContext, AData, ASize) == 1);
}

TMD5Digest TMD5::Finish() {
  TMD5Digest digest{};
  unsigned int length = 0;
  // A second Finish in a row restarts here and returns the digest of empty input.
  StartIfSpent();
  Check(EVP_DigestFinal_ex(FContext, digest.data(), &length) == 1);
  FSpent = true;
  return digest;
}

void TMD5::Reset() { FSpent = true; }

TMD5Digest TMD5::Digest(const void* AData, size_t ASize) {
  TMD5 md5;
  md5.Update(AData, ASize);
  return md5.Finish();
}
