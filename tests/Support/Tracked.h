#pragma once
// An object that writes its destruction into a log: the tests of owning containers read the log to
// see what was freed, and in which order.

#include <string>
#include <vector>

#include "Platform/System/Object.h"

using TLog = std::vector<std::string>;

class TTracked : public TObject {
  ZRL_CLASS(TTracked, TObject)

 public:
  TTracked(TLog& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  ~TTracked() override { FLog.push_back("free " + FName); }
  const std::string& Name() const { return FName; }

 private:
  TLog& FLog;
  std::string FName;
};

// The class information is inline here, so any number of test files may include this header.
inline ZRL_IMPLEMENT_CLASS(TTracked)
