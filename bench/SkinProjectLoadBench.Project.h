#pragma once
// The project the load benchmark opens, made on first use in a temporary folder with the libraries
// it needs started, and removed at the end of the run.

#include <string>

#include "Platform/System/Types.h"

class TGeneratedProject {
 public:
  TGeneratedProject();
  ~TGeneratedProject();
  TGeneratedProject(const TGeneratedProject&) = delete;
  TGeneratedProject& operator=(const TGeneratedProject&) = delete;

  const UnicodeString& FileName() const noexcept { return FFileName; }
  std::string FileNameUtf8() const;

 private:
  std::string FFolder;
  UnicodeString FFileName;
};

const TGeneratedProject& GeneratedProject();
