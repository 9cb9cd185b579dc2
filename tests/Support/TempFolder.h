#pragma once
// A fresh folder for a test's files, removed with everything in it afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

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

// The bytes of a file, and a file made of bytes, for tests that look at what was saved.
inline std::string FileContent(const std::filesystem::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

inline void WriteFile(const std::filesystem::path& APath, std::string_view AContent) {
  std::ofstream(APath, std::ios::binary) << AContent;
}
