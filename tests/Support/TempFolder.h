#pragma once
// A fresh folder for a test's files, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/System/Unicode.h"

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skineditor-test-XXXXXX").string();
    FPath = mkdtemp(pattern.data());
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The full name of AName inside the folder, as the program's file routines take it.
  UnicodeString File(const UnicodeString& AName) const { return UTF8ToString(FPath.string() + "/") + AName; }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};
