#pragma once
// TStrings: lines of text that a control keeps its own way (the memo's lines are its text), read
// and changed line by line or as one text. Indexes outside the lines raise EListError "List index
// out of bounds (%d)".

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Persistent.h"

class TStrings : public TPersistent {
  ZRL_CLASS(TStrings, TPersistent)

 public:
  virtual int32_t Count() const = 0;
  virtual UnicodeString Get(int32_t AIndex) const = 0;
  // A text holding line breaks becomes as many lines.
  virtual void Put(int32_t AIndex, std::u16string_view S) = 0;
  // AIndex from 0 to Count.
  virtual void Insert(int32_t AIndex, std::u16string_view S) = 0;
  virtual void Delete(int32_t AIndex) = 0;
  virtual void Clear() = 0;
  // At the end; answers the index the line went to.
  int32_t Add(std::u16string_view S);
  // The first line equal to S, or -1.
  int32_t IndexOf(std::u16string_view S) const;

  // Every line followed by CR LF.
  virtual UnicodeString Text() const;
  // The lines of AText, split at CR LF, CR and LF; a break at its end starts no line.
  virtual void SetText(std::u16string_view AText);

  // Changes between the outermost BeginUpdate and its EndUpdate come out as one.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const noexcept { return FUpdateCount; }

  // Another list's lines.
  void Assign(TPersistent* ASource) override;

 protected:
  // Called as the outermost update begins (true) and ends (false).
  virtual void SetUpdateState(bool /*AUpdating*/) {}

 private:
  int32_t FUpdateCount = 0;
};
