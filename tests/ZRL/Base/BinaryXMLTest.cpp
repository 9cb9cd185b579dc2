#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.FileFormats.BinaryXML.h"

namespace {

std::string Bytes(std::initializer_list<int> AValues) {
  std::string result;
  for (int value : AValues) result += static_cast<char>(value);
  return result;
}

std::string SaveBinary(TZRLXMLDocument& ADocument) {
  TMemoryStream stream;
  ADocument.SaveToStream(&stream, TZRLXMLDocumentFormatSettings::Binary());
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void Load(TZRLXMLDocument& ADocument, const std::string& AImage) {
  TReadOnlyMemoryStream stream(AImage.data(), static_cast<int64_t>(AImage.size()));
  ADocument.LoadFromStream(&stream);
}

// A tree with many distinct names (no name twice in one attribute list, which Equals would not
// tell apart) (indices past one varint byte), long values and
// white space.
void Fill(TZRLXMLNode* ANode, std::mt19937& ARandom, int32_t ADepth) {
  const int32_t children = ADepth > 3 ? 0 : static_cast<int32_t>(ARandom() % 6);
  for (int32_t i = 0; i < children; ++i) {
    TZRLXMLNode* child = ANode->Add("n" + std::to_string(ARandom() % 300));
    for (uint32_t k = ARandom() % 4; k > 0; --k)
      child->Attributes()->Add("a" + std::to_string(ARandom() % 200 * 4 + k), std::u16string(ARandom() % 3, u' ') + u"v & <w>");
    if (ARandom() % 3 == 0) child->SetNodeValue(u"  line\r\n\t" + std::u16string(ARandom() % 400, u'\u00E9') + u" ");
    Fill(child, ARandom, ADepth + 1);
  }
}

}  // namespace

TEST(BinaryXML, TheWrittenBytes) {
  TZRLXMLDocument document;
  EXPECT_EQ(SaveBinary(document), Bytes({'S', 'X', 'M', 'L', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  document.Add("a")->Attributes()->Add("b", u"c");
  EXPECT_EQ(SaveBinary(document), Bytes({'S', 'X', 'M', 'L', 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0x63, 0, 2, 1,
                                         'a', 1, 'b'}));

  // 300 names: the later indices take two varint bytes (300 is AC 02).
  TZRLXMLDocument wide;
  TZRLXMLNode* root = wide.Add("r");
  for (int i = 0; i < 300; ++i) root->Add("e" + std::to_string(i));
  const std::string image = SaveBinary(wide);
  // The last node: index 300, no flags; the table holds 301 names and ends with it.
  EXPECT_NE(image.find(Bytes({0xAC, 0x02, 0, 0xAD, 0x02, 1, 'r'})), std::string::npos);
  EXPECT_TRUE(image.ends_with(Bytes({4, 'e', '2', '9', '9'})));
}

TEST(BinaryXML, RandomTreesSurviveTextAndBinary) {
  std::mt19937 random(20261212);
  for (int round = 0; round < 20; ++round) {
    TZRLXMLDocument document;
    TZRLXMLNode* root = document.Add("root");
    Fill(root, random, 0);

    TZRLXMLDocument binary;
    Load(binary, SaveBinary(document));
    EXPECT_TRUE(binary.Equals(&document)) << round;

    // The text form keeps the same tree, white space included.
    TMemoryStream text;
    document.SaveToStream(&text);
    text.SetPosition(0);
    TZRLXMLDocument parsed;
    parsed.LoadFromStream(&text, TZRLXMLEncoding{0, mxeUTF8});
    EXPECT_TRUE(parsed.Equals(&document)) << round;
  }
}

TEST(BinaryXML, StreamStandsAfterTheImage) {
  TZRLXMLDocument document;
  document.Add("a")->SetNodeValue(u"x");
  const std::string image = SaveBinary(document) + "tail";
  TReadOnlyMemoryStream stream(image.data(), static_cast<int64_t>(image.size()));
  TZRLXMLDocument back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(image.size() - 4));
  EXPECT_TRUE(back.Equals(&document));
}

TEST(BinaryXML, LegacyForm) {
  // r(flags 7: value "v", attribute k="w", children: c with no flags).
  const std::string image = Bytes({'B', 'X', 'M', 'L', 1, 0, 0, 0, 1, 0, 'r', 7, 1, 0, 0, 0, 'v', 0, 1, 0, 0, 0,
                                   1, 0, 'k', 1, 0, 'w', 0, 1, 0, 0, 0, 1, 0, 'c', 0});
  TZRLXMLDocument document;
  Load(document, image);
  ASSERT_EQ(document.Count(), 1);
  const TZRLXMLNode* root = document.Nodes(0);
  EXPECT_EQ(root->NodeName(), "r");
  EXPECT_EQ(root->NodeValue(), u"v");
  EXPECT_EQ(root->Attributes()->GetValue("k"), u"w");
  ASSERT_EQ(root->Count(), 1);
  EXPECT_EQ(root->Nodes(0)->NodeName(), "c");

  // Zero and negative counts and lengths: nothing follows.
  for (const std::string& empty : {Bytes({'B', 'X', 'M', 'L', 0, 0, 0, 0}), Bytes({'B', 'X', 'M', 'L', 0xFF, 0xFF, 0xFF, 0xFF})}) {
    Load(document, empty);
    EXPECT_EQ(document.Count(), 0);
  }
  Load(document, Bytes({'B', 'X', 'M', 'L', 1, 0, 0, 0, 1, 0, 'r', 7, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0, 0, 0, 0}));
  ASSERT_EQ(document.Count(), 1);
  EXPECT_TRUE(document.Nodes(0)->Empty());
}

TEST(BinaryXML, MalformedImagesAreRejected) {
  const char16_t* invalid = u"Invalid binary XML data";
  auto sxml = [](std::initializer_list<int> ABody) { return "SXML" + Bytes(ABody); };
  struct TCase {
    std::string Image;
    const char16_t* Message;  // nullptr: the stream's read error
  } cases[] = {
      // A name index outside the table.
      {sxml({3, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0, 1, 1, 'a'}), invalid},
      // A negative section size, and one past the end.
      {sxml({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}), invalid},
      {sxml({50, 0, 0, 0, 0, 0, 0, 0, 0, 0}), invalid},
      // Counts larger than the bytes left: nodes, attributes, table entries, a value, a name.
      {sxml({1, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0}), invalid},
      {sxml({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x80, 0x01, 1, 1, 'a'}), invalid},
      {sxml({1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}), invalid},
      {sxml({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0x7F, 0, 1, 1, 'a'}), invalid},
      {sxml({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 'a'}), invalid},
      // A varint of six bytes, and one above 32 bits.
      {sxml({7, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0, 0}), invalid},
      {sxml({5, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0}), invalid},
      // The node section ends inside a node.
      {sxml({3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 'a'}), nullptr},
      // BXML: counts and lengths past the end.
      {"BXML" + Bytes({0x00, 0x00, 0x01, 0x00}), invalid},
      {"BXML" + Bytes({1, 0, 0, 0, 9, 0, 'r', 0}), invalid},
      {"BXML" + Bytes({1, 0, 0, 0, 1, 0, 'r', 4, 0x00, 0x01, 0, 0}), invalid},
      {"BXML" + Bytes({1, 0, 0, 0, 1, 0, 'r', 1, 0, 0, 1, 0}), invalid},
      {"BXML" + Bytes({1, 0, 0, 0, 1, 0, 'r'}), nullptr},
  };
  for (const TCase& c : cases) {
    TZRLXMLDocument document;
    if (c.Message)
      ExpectRaises<EZRLXMLDocument>([&] { Load(document, c.Image); }, c.Message);
    else
      EXPECT_THROW(Load(document, c.Image), EReadError);
  }

  // What was read before the fault stays.
  TZRLXMLDocument document;
  EXPECT_THROW(Load(document, sxml({5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 1, 7, 1, 1, 'a'})), EZRLXMLDocument);
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.Nodes(0)->NodeName(), "a");
}

TEST(BinaryXML, SecondRootRaises) {
  TZRLXMLDocument document;
  ExpectRaises<EZRLXMLDocument>(
      [&] { Load(document, "SXML" + Bytes({5, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 'a'})); },
      u"Only one Root available");
  EXPECT_EQ(document.Count(), 1);
}

// A hostile file cannot nest elements deep enough to exhaust the stack of the tree's recursive
// walks: every form reads the deepest allowed tree and refuses one level more.
TEST(XMLReaders, NestingBeyondTheLimitIsRefusedInEveryForm) {
  const char16_t* tooDeep = u"The XML elements are nested more than 1000 levels deep";
  for (const int32_t depth : {kZRLXMLMaxDepth, kZRLXMLMaxDepth + 1}) {
    std::string text;
    for (int32_t i = 0; i < depth; ++i) text += "<a>";
    for (int32_t i = 0; i < depth; ++i) text += "</a>";

    TZRLXMLDocument chain;
    TZRLXMLNode* node = &chain;
    for (int32_t i = 0; i < depth; ++i) node = node->Add("a");
    const std::string sxml = SaveBinary(chain);

    // BXML: a count, the name and the flags per level; the innermost element has no children.
    std::string bxml = "BXML";
    for (int32_t i = 0; i < depth; ++i) bxml += Bytes({1, 0, 0, 0, 1, 0, 'a', i + 1 < depth ? 2 : 0});

    for (const std::string& image : {text, sxml, bxml}) {
      TZRLXMLDocument document;
      if (depth <= kZRLXMLMaxDepth) {
        Load(document, image);
        EXPECT_TRUE(document.Equals(&chain)) << image.substr(0, 4);
      } else {
        ExpectRaises<EZRLXMLDocument>([&] { Load(document, image); }, tooDeep);
      }
    }
  }
}
