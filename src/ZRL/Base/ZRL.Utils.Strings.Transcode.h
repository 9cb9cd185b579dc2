#pragma once
// Hexadecimal text for bytes, streams, texts and files (how settings files store streams and how
// digests are shown), and the transliteration of Russian letters to Latin ones and back.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Types.h"

// Digits are written in upper case, the high half of each byte first; either case is read.
// Decoding reports bad input by its result and never raises.
class TZRLHexcode {
 public:
  TZRLHexcode() = delete;

  // The two digits of AValue; always true.
  static bool Encode(uint8_t AValue, char& AChar1, char& AChar2);
  static UnicodeString Encode(const uint8_t* B, int32_t Len);
  // A memory stream is encoded from its block (all of it, wherever its position); any other stream
  // is read from its start until a read answers nothing, whatever size it tells.
  static UnicodeString Encode(TStream* AStream);
  // The digits of the text's UTF-8 bytes.
  static UnicodeString EncodeString(std::u16string_view AValue);
  // Raises the file stream's error when the file cannot be opened.
  static UnicodeString EncodeFile(const UnicodeString& AFileName);

  // False (and AValue 0) when either character is not a hex digit.
  static bool Decode(Char AChar1, Char AChar2, uint8_t& AValue);
  // The byte, or 0 when either character is not a hex digit.
  static uint8_t Decode(Char AChar1, Char AChar2);
  // Writes the bytes at the stream's position P, growing the stream where needed, and leaves the
  // position at P. False without any change when AStream is nil, ACode is empty, of odd length or
  // holds a pair that is not hex: the stream keeps its size, position and bytes.
  static bool Decode(std::u16string_view ACode, TStream* AStream);
  // The decoded bytes read as UTF-8; empty for code that does not decode.
  static UnicodeString DecodeString(std::u16string_view ACode);
};

// Russian letters to Latin ones and back. Each of the 33 letters has one Latin form ("ж" is "zh",
// "щ" is "sch", "й" is "i'", "ь" and "ъ" are both an apostrophe); other characters are kept.
class TZRLTranslit {
 public:
  TZRLTranslit() = delete;

  // An upper-case letter gives its Latin form with the first letter in upper case ("Ж" is "Zh").
  static UnicodeString Encode(std::u16string_view S);
  // At each place the longest Latin form that matches (three characters, then two, then one,
  // ignoring case) becomes its letter; the first letter of the alphabet wins a tie, so "e" is "е"
  // and the apostrophe "ь". The letter is upper case when the first character it came from is.
  static UnicodeString Decode(std::u16string_view S);
};
