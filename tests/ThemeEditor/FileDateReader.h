#pragma once
// A file-date reader of a test's own, in force for a scope; the one before it comes back after.

#include <utility>

#include "WQB/WQB.FileInfo.h"

class TFileDateReaderScope {
 public:
  explicit TFileDateReaderScope(TWQBFileDateProvider AProvider) : FSaved(TWQBCustomFileInfo::FileDateProvider()) {
    TWQBCustomFileInfo::SetFileDateProvider(std::move(AProvider));
  }
  ~TFileDateReaderScope() { TWQBCustomFileInfo::SetFileDateProvider(std::move(FSaved)); }
  TFileDateReaderScope(const TFileDateReaderScope&) = delete;
  TFileDateReaderScope& operator=(const TFileDateReaderScope&) = delete;

 private:
  TWQBFileDateProvider FSaved;
};
