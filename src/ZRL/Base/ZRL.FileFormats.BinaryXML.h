#pragma once
// The two binary forms of the XML tree. "SXML" is written and read: names once in a string table
// at the end, nodes refer to them by varint index, values raw UTF-16. "BXML" is an older form that
// is only read. Both store the document's children, not the document node itself; all integers
// are little-endian.
//
// The readers take the stream just after the magic and fill an already cleared document. Input
// that does not fit the format (an index outside the table, a count or length larger than the bytes
// left, a negative section size, a varint longer than 5 bytes) raises EZRLXMLDocument "Invalid
// binary XML data"; a stream that ends early raises EReadError. Either way the document keeps what
// was read.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Platform/Classes/Streams.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

class TZRLBinaryXMLBuilder : public TZRLXMLBuilder {
  ZRL_CLASS(TZRLBinaryXMLBuilder, TZRLXMLBuilder)
 public:
  using TZRLXMLBuilder::TZRLXMLBuilder;
  // The whole SXML image at the stream's position.
  void Build() override;

 private:
  void WriteNode(const TZRLXMLNode* ANode);
  void WriteName(const std::string& AName);
  void WriteValue(std::u16string_view AValue);
  void WriteCount(uint32_t AValue);

  std::string FOutput;
  // Names by index of first use.
  std::unordered_map<std::string, uint32_t> FStringTable;
  std::vector<const std::string*> FNames;
};

class TZRLBinaryXMLParser {
 public:
  // Leaves the stream after the string table.
  static void Parse(TZRLXMLDocument* ADocument, TStream* AStream);
};

class TZRLLegacyBinaryXMLParser {
 public:
  // Leaves the stream after the last node.
  static void Parse(TZRLXMLDocument* ADocument, TStream* AStream);
};
