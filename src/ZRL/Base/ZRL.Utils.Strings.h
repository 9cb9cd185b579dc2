#pragma once
// The library's text routines: conversions at the boundaries, search and compare (ignoring case,
// whole words, natural order), splitting and editing; the time formatter, the multi-word matcher
// behind the search boxes and the pool of reusable string builders.
//
// Text positions are 1-based with 0 for "not found". Ignoring case goes through the locale's
// one-to-one case mapping, so positions found in an upper-cased copy hold in the original text.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Object.h"
#include "Platform/System/Sets.h"
#include "Platform/System/StringBuilder.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Threading.h"

// Conversion. The 8-bit forms use the system's 8-bit code page (code page 0) unless one is given.
UnicodeString zrAnsiToUnicode(std::string_view S);
UnicodeString zrAnsiToUnicode(std::string_view S, int32_t ACodePage);
std::string zrUnicodeToUTF8(std::u16string_view S);
// Strict: any malformed sequence (a stray continuation byte, a cut-off sequence, an overlong form,
// an encoded surrogate, a code above U+10FFFF) gives the empty string. Characters beyond the 16-bit
// range become surrogate pairs.
UnicodeString zrUTF8ToUnicode(std::string_view S);
// The encoding named by a byte order mark at AStream's position, which is then left just after the
// mark; without one ADefaultEncoding (the system's 8-bit code page when nil), the position unchanged.
// A stream that holds only a UTF-16 mark is recognised too.
TEncoding* zrDetectEncoding(TStream* AStream, TEncoding* ADefaultEncoding);
// Some character has a code of 127 or above.
bool zrHasUnicodeChars(std::u16string_view S) noexcept;
// An optional "-" and one or more of "0".."9", nothing else; the value wraps instead of failing.
bool zrTryStrToInt64(const Char* P, int32_t ALength, int64_t& AValue) noexcept;
int64_t zrStrToInt64Def(const Char* P, int32_t ALength, int64_t ADefault) noexcept;

// Search and compare.
int32_t zrPos(Char AChar, std::u16string_view AText) noexcept;
int32_t zrPos(std::u16string_view ASubStr, std::u16string_view AText, bool AIgnoreCase, int32_t AOffset = 1);
// With AWholeWords an occurrence counts only between word separators or the ends of the text.
int32_t zrPos(std::u16string_view ASubStr, std::u16string_view AText, bool AIgnoreCase, bool AWholeWords,
              int32_t AOffset = 1);
// The first C in the null-terminated text at P (or within ALength characters); nullptr when absent.
const Char* zrStrScan(const Char* P, Char C) noexcept;
const Char* zrStrScan(const Char* P, int32_t ALength, Char C) noexcept;
// The locale's order: -1, 0 or 1.
int32_t zrCompareStrings(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase);
int32_t zrCompareStrings(const Char* P1, const Char* P2, int32_t L1, int32_t L2, bool AIgnoreCase);
// Same length and equal ignoring case.
bool zrSameText(std::u16string_view S1, std::u16string_view S2);
bool zrSameText(std::u16string_view S, std::initializer_list<std::u16string_view> AStrings);
// An empty prefix or suffix always matches.
bool zrBeginsWith(std::u16string_view AText, std::u16string_view APrefix, bool AIgnoreCase);
bool zrEndsWith(std::u16string_view AText, std::u16string_view ASuffix, bool AIgnoreCase);
// Natural order: runs of digits compare by their value, so "file2" sorts before "file10".
int32_t zrLogicalCompare(std::u16string_view S1, std::u16string_view S2, bool AIgnoreCase);
int32_t zrLogicalCompare(const Char* P1, const Char* P2, int32_t L1, int32_t L2, bool AIgnoreCase);

// Natural order over a known set of texts, as zrLogicalCompare answers it, for sorting many: the
// place of every character in the locale's order is found once for the set (the collator is asked
// about each character once, not at every compare). Add the texts, Prepare, then Compare any of
// them, from any number of threads.
class TZRLLogicalOrder {
 public:
  explicit TZRLLogicalOrder(bool AIgnoreCase);

  void Add(std::u16string_view AText);
  void Prepare();
  int32_t Compare(std::u16string_view S1, std::u16string_view S2) const;

  // After Prepare: whether the texts' keys order them as Compare does. They do unless some
  // character that is no digit sits among the digits in the locale's order.
  bool HasKeys() const noexcept { return FHasKeys; }
  // Appends AText's key (one of the added texts) to AKey: memcmp of two keys, the shorter first on
  // a tie, has Compare's sign. Runs of digits become their value, other characters their place.
  void AppendKey(std::u16string_view AText, std::vector<uint8_t>& AKey) const;

 private:
  bool FIgnoreCase;
  bool FHasKeys = false;
  uint16_t FDigitPlace = 0;      // the place of the lowest digit: a run of digits begins with it
  std::vector<bool> FUsed;       // by code unit
  std::vector<uint16_t> FPlace;  // by code unit: equal for characters the collator finds equal
};

// Building and editing.
// Splits at every character of ADelimiters: one part more than there are delimiters in AText.
// Answers the number of parts; for an empty AText 0, with AParts holding one empty part.
int32_t zrExplodeString(std::u16string_view AText, std::u16string_view ADelimiters, std::vector<UnicodeString>& AParts);
// Hands each part (from AStart up to, not including, AFinish) to AProc, which answers False to stop.
// Answers the number of parts handed over.
using TZRLExplodeStringProc = std::function<bool(const Char* AStart, const Char* AFinish)>;
int32_t zrExplodeString(std::u16string_view AText, std::u16string_view ADelimiters, const TZRLExplodeStringProc& AProc);
// Stores the first ACount parts as integers (0 for a part that is not one) and answers how many.
int32_t zrExplodeStringAsIntegerArray(std::u16string_view AText, Char ADelimiter, int32_t* AArray, int32_t ACount);
// Replaces every occurrence, scanning left to right; the text between them is kept as it was.
UnicodeString zrStringReplace(std::u16string_view AText, std::u16string_view ASearch, std::u16string_view AReplacement,
                              bool AIgnoreCase, bool AWholeWords);
// Each backslash-"n" becomes a carriage return and line feed (texts of the language file).
UnicodeString zrDecodeLineBreaks(std::u16string_view S);
UnicodeString zrReplaceChars(std::u16string_view AText, std::u16string_view AChars, Char AReplacement);
// Raises EOutOfMemory when the result would exceed the longest possible string.
UnicodeString zrDupeString(std::u16string_view AText, int32_t ACount);
UnicodeString zrTrim(std::u16string_view S);
// Zero-fills AMaxLength characters at ADest, then copies up to AMaxLength characters of ASource;
// no terminator when the text fills the buffer.
void zrStrLCopy(Char* ADest, std::u16string_view ASource, int32_t AMaxLength) noexcept;
// Upper-cases the first letter of every word (words end at the separators, not at apostrophes);
// without AKeepCase the rest is lower-cased first.
UnicodeString zrCapitalizeWords(std::u16string_view S, bool AKeepCase);
// Lower-cases the text, then upper-cases the first character that has an upper-case form.
UnicodeString zrCapitalizeFirst(std::u16string_view S);

enum TZRLFormatTimePart : uint8_t { ftpMilliSeconds, ftpSeconds, ftpMinutes, ftpHours, ftpDays };
using TZRLFormatTimeParts = TSet<TZRLFormatTimePart, 8>;

// Durations as text, e.g. "01:02:06" or "1:05.250".
class TZRLTimeFormat {
 public:
  static UnicodeString Format(int64_t ATimeInMilliSeconds, TZRLFormatTimeParts AParts, bool ASuppressZeroValues);
  static UnicodeString FormatEx(float ATimeInSeconds, TZRLFormatTimeParts AParts, bool ASuppressZeroValues);
  // Parts not shown round the time up to the next whole unit of the smallest part shown. With
  // ASuppressZeroValues leading zero days and hours are left out and the first number is not padded.
  static UnicodeString FormatEx(float ATimeInSeconds, TZRLFormatTimeParts AParts, std::u16string_view APartDelimiter,
                                bool ASuppressZeroValues);
  // AFormatString: "parts;delimiter;flags", parts as letters Z S M H D, delimiter ":" when missing,
  // flag Z for zero suppression.
  static UnicodeString FormatEx(float ATimeInSeconds, std::u16string_view AFormatString);
  // "[[hours:]minutes:]seconds[.milliseconds]"; the digits after "." count whole milliseconds, so
  // "1:02:03.5" is 3723.005 s. A part that is not a number counts 0. False for a negative time.
  static bool Parse(std::u16string_view S, float& ATimeInSeconds);

 private:
  static UnicodeString FormatCore(double ATimeInSeconds, TZRLFormatTimeParts AParts, std::u16string_view APartDelimiter,
                                  bool ASuppressZeroValues);
};

// A pool of idle string builders, so that text built per row or per paint allocates nothing in the
// common case. Safe on any thread.
class TZRLStringBuilderManager {
 public:
  // An empty builder of at least ACapacity characters.
  static TStringBuilder* Get(int32_t ACapacity);
  // Gives the builder back (or frees it when it has grown large); ABuilder is nullptr afterwards.
  static void Release(TStringBuilder*& ABuilder) noexcept;
};

// A builder from the pool for the length of a block.
class TZRLPooledStringBuilder {
 public:
  explicit TZRLPooledStringBuilder(int32_t ACapacity) : FBuilder(TZRLStringBuilderManager::Get(ACapacity)) {}
  ~TZRLPooledStringBuilder() { TZRLStringBuilderManager::Release(FBuilder); }
  TZRLPooledStringBuilder(const TZRLPooledStringBuilder&) = delete;
  TZRLPooledStringBuilder& operator=(const TZRLPooledStringBuilder&) = delete;

  TStringBuilder* operator->() const noexcept { return FBuilder; }
  TStringBuilder& operator*() const noexcept { return *FBuilder; }

 private:
  TStringBuilder* FBuilder;
};

// Matches records against the words of a search box: every word must occur in the texts given
// between BeginComparing and EndComparing, each occurrence serving one word only. One matcher may
// be shared by several threads: a run holds its lock from BeginComparing to EndComparing.
class TZRLSearchString : public TObject {
  ZRL_CLASS(TZRLSearchString, TObject)

 public:
  TZRLSearchString();
  TZRLSearchString(std::u16string_view AMask, bool AIgnoreCase);

  bool Empty() const noexcept { return FEmpty; }
  bool IgnoreCase() const noexcept { return FIgnoreCase; }
  void SetIgnoreCase(bool AValue);
  Char Separator() const noexcept { return FSeparator; }
  void SetSeparator(Char AValue) noexcept { FSeparator = AValue; }
  const UnicodeString& Value() const noexcept { return FValue; }
  void SetValue(std::u16string_view AValue);
  // The value is an integer text (a record number, say).
  bool ValueIsNumeric() const;

  void BeginComparing();
  void AddToCompare(std::u16string_view S);
  // True when every word has matched (also when there are none); releases the lock.
  bool EndComparing();
  bool Compare(std::u16string_view S);

 private:
  bool FEmpty = true;
  bool FIgnoreCase = true;
  TOwned<TZRLCriticalSection> FLock;
  std::vector<UnicodeString> FMask;
  std::vector<bool> FMaskResult;
  Char FSeparator = u' ';
  UnicodeString FValue;
};
