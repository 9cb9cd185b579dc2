#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/Encoding.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"
#include "Support/SecondReader.h"
#include "Support/TempFolder.h"
#include "Support/TimeZone.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

namespace {

std::string Save(TZRLXMLDocument& ADocument,
                 const TZRLXMLDocumentFormatSettings& ASettings = TZRLXMLDocumentFormatSettings::Default()) {
  TMemoryStream stream;
  ADocument.SaveToStream(&stream, ASettings);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A compact picture of a tree: name[attr=value ...]"value"(children).
std::string Dump(const TZRLXMLNode* ANode) {
  std::string result = ANode->NodeName();
  if (ANode->Attributes()->Count() > 0) {
    result += '[';
    for (int32_t i = 0; i < ANode->Attributes()->Count(); ++i) {
      const TZRLXMLAttribute* attribute = ANode->Attributes()->Items(i);
      if (i > 0) result += ' ';
      result += attribute->Name() + "=" + UTF8Encode(attribute->Value());
    }
    result += ']';
  }
  if (!ANode->NodeValue().empty()) result += "\"" + UTF8Encode(ANode->NodeValue()) + "\"";
  if (ANode->Count() > 0) {
    result += '(';
    for (int32_t i = 0; i < ANode->Count(); ++i) result += (i > 0 ? " " : "") + Dump(ANode->Nodes(i));
    result += ')';
  }
  return result;
}

// The children of the document, as Dump shows them.
std::string Read(std::string_view AText) {
  // An exact-size copy, so that reading past the end is caught.
  std::vector<char> bytes(AText.begin(), AText.end());
  TZRLXMLDocument document;
  document.LoadFromString(std::string_view(bytes.data(), bytes.size()));
  std::string result;
  for (int32_t i = 0; i < document.Count(); ++i) result += (i > 0 ? " " : "") + Dump(document.Nodes(i));
  return result;
}

// A stream that cannot seek or tell its size, as a pipe.
class TPipeStream : public TStream {
  ZRL_CLASS(TPipeStream, TStream)
 public:
  explicit TPipeStream(std::string AData) : FData(std::move(AData)) {}
  int32_t Read(void* ABuffer, int32_t ACount) override {
    const size_t count = std::min(static_cast<size_t>(ACount), FData.size() - FPosition);
    std::memcpy(ABuffer, FData.data() + FPosition, count);
    FPosition += count;
    return static_cast<int32_t>(count);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

 private:
  std::string FData;
  size_t FPosition = 0;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TPipeStream)

TEST(XMLWriter, DefaultLayoutIsOneElementPerLine) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("a");
  root->Attributes()->Add("x", 1);
  root->Add("b")->SetNodeValue(u"t");
  EXPECT_EQ(Save(document),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<a x=\"1\">\r\n"
            "\t<b>t</b>\r\n"
            "</a>\r\n");
}

TEST(XMLWriter, EmptyElementsPreserveModeAndNamelessAttributes) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("r");
  TZRLXMLNode* empty = root->Add("e");
  empty->Attributes()->Add("", u"lost");
  empty->Attributes()->Add("k", u"v");
  root->Add("p")->SetNodeValue(u" lead");
  TZRLXMLNode* lines = root->Add("m");
  lines->SetNodeValue(u"one\r\ntwo");
  lines->Add("c");
  EXPECT_EQ(Save(document),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<r>\r\n"
            "\t<e k=\"v\"/>\r\n"
            "\t<p xml:space=\"preserve\"> lead</p>\r\n"
            "\t<m xml:space=\"preserve\">one&#13;\ntwo<c/>\r\n\t</m>\r\n"
            "</r>\r\n");

  EXPECT_EQ(Read(Save(document)), "r(e[k=v] p\" lead\" m\"one\r\ntwo\"(c))");
}

TEST(XMLWriter, EachFlagCombination) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("a");
  root->Attributes()->Add("x", 1);
  root->Attributes()->Add("y", 2);
  root->Add("b")->SetNodeValue(u"t");
  struct TCase {
    bool AutoIndents, NodeOnNewLine, AttributeOnNewLine;
    const char* Body;
  } cases[] = {
      {false, false, false, "<a x=\"1\" y=\"2\"><b>t</b></a>"},
      {true, false, false, "<a x=\"1\" y=\"2\">\t<b>t</b></a>"},
      {false, true, false, "<a x=\"1\" y=\"2\">\r\n<b>t</b>\r\n</a>\r\n"},
      {false, false, true, "<a\r\n\tx=\"1\"\r\n\ty=\"2\"><b>t</b></a>"},
      {true, true, true, "<a\r\n\tx=\"1\"\r\n\ty=\"2\"\r\n>\r\n\t<b>t</b>\r\n</a>\r\n"},
      {true, true, false, "<a x=\"1\" y=\"2\">\r\n\t<b>t</b>\r\n</a>\r\n"},
      {true, false, true, "<a\r\n\tx=\"1\"\r\n\ty=\"2\"\r\n>\t<b>t</b></a>"},
      {false, true, true, "<a\r\n\tx=\"1\"\r\n\ty=\"2\">\r\n<b>t</b>\r\n</a>\r\n"},
  };
  for (const TCase& c : cases) {
    const auto settings = TZRLXMLDocumentFormatSettings::Text(c.AutoIndents, c.NodeOnNewLine, c.AttributeOnNewLine);
    EXPECT_EQ(Save(document, settings), std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n") + c.Body)
        << c.AutoIndents << c.NodeOnNewLine << c.AttributeOnNewLine;
    TZRLXMLDocument back;
    back.LoadFromString(Save(document, settings));
    EXPECT_TRUE(back.Equals(&document));
  }
}

TEST(XMLWriter, ValuesAreEncodedAndUTF8) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("a");
  root->Attributes()->Add("q", u"say \"hi\" & 'bye'");
  root->SetNodeValue(u"x < y &amp; \\\" \u00E9");
  EXPECT_EQ(Save(document, TZRLXMLDocumentFormatSettings::Text(false, false, false)),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<a q=\"say &quot;hi&quot; &amp; &apos;bye&apos;\">x &lt; y &amp; &#92;&quot; \xC3\xA9</a>");
  TZRLXMLDocument back;
  back.LoadFromString(Save(document));
  EXPECT_EQ(back.Nodes(0)->Attributes()->GetValue("q"), u"say \"hi\" & 'bye'");
  // "&amp;" already in the text stays as it is (and so reads back as "&"); the backslash survives.
  EXPECT_EQ(back.Nodes(0)->NodeValue(), u"x < y & \\\" \u00E9");
}

TEST(XMLEntities, EncodeAndDecode) {
  struct TCase {
    std::u16string_view Plain, Encoded;
  } encodes[] = {
      {u"a&b<c", u"a&amp;b&lt;c"},
      {u"a&amp;b", u"a&amp;b"},
      {u"x>y\"'", u"x&gt;y&quot;&apos;"},
      {u"\\<", u"&#92;&lt;"},
      // Every backslash before a reference, the ones written as references too.
      {u"\\\\<\\\\x", u"&#92;&#92;&lt;\\\\x"},
      {u"\\\r", u"&#92;&#13;"},
      {u"\\n", u"\\n"},
      {u"a&;b", u"a&amp;;b"},
      {u"&", u"&amp;"},
  };
  for (const TCase& c : encodes)
    EXPECT_EQ(TZRLXMLHelper::EncodeString(c.Plain), c.Encoded) << UTF8Encode(c.Plain);
  EXPECT_EQ(TZRLXMLHelper::EncodeString(u"\\\n\\\t", true), u"&#92;&#10;&#92;&#9;");
  EXPECT_EQ(TZRLXMLHelper::EncodeString(u"\\\n\\\t"), u"\\\n\\\t");

  struct TDecode {
    std::u16string_view Text, Decoded;
  } decodes[] = {
      {u"&#65;&lt;&unknown;", u"A<unknown"},
      {u"Tom&Jerry;", u"TomJerry"},
      {u"\\&quot;\\\"", u"&quot;\""},
      {u"&#92;&quot;", u"\\\""},
      {u"&#128512;", u"\U0001F600"},
      {u"&#x41;", u"A"},
      {u"&#1114112;", std::u16string_view(u"\0", 1)},
      {u"&#$41;x", u"&#$41;x"},
      {u"a & b", u"a & b"},
      {u"&amp", u"&amp"},
      {u"\\", u"\\"},
  };
  for (const TDecode& c : decodes)
    EXPECT_EQ(TZRLXMLHelper::DecodeString(c.Text), c.Decoded) << UTF8Encode(c.Text);
}

TEST(XMLReader, LenientReadingTable) {
  struct TCase {
    const char* Text;
    const char* Tree;
  } cases[] = {
      {"<a x=\"1\" b c=2/>", "a[x=1 b= c=2]"},
      {"<a>x<b/>y</a>", "a\"x\"(b)"},
      {"<a>\r\n  text  \r\n</a>", "a\"text\""},
      {"<a><b>1</c></a>", "a(b\"1\")"},
      {"<a><!-- note --><b/></a>", "a(b)"},
      {"<a><![CDATA[<&amp;>]]></a>", "a\"<&>\""},
      {"<a>x<!-- c --></a>", "a"},
      {"<a><b x=<c/></b></a>", "a(b[x=])"},
      {"<a></a></a><b/>", "a"},
      {"<a><b>", "a(b)"},
      {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "a"},
      {"<a xml:space=\"preserve\"> x <b/></a>", "a\" x \"(b)"},
      {"<a xml:space=\"default\"> x </a>", "a\"x\""},
      {"<p xml:space=\"preserve\"> v<c>\r\n\t<g/>\r\n</c></p>", "p\" v\"(c(g))"},
      {"<a v='it\"s'/>", "a[v=it\"s]"},
      {"<a v=\"open/>", "a[v=open/]"},
      {"", ""},
      {"<", ""},
      {"<a", "a"},
      {"<a x=\"", "a[x=]"},
      {"<a><!--", "a"},
      {"<a><![CDATA[x", "a"},
      {"<a>text", "a"},
      {"<?", ""},
      {"<!", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Read(c.Text), c.Tree) << c.Text;
}

TEST(XMLReader, EveryPrefixOfADocumentReadsSafely) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE x>\r\n"
      "<a x=\"1\" y='2' z=3 w>\r\n\t<b xml:space=\"preserve\"> v &amp; &#65; </b>\r\n"
      "\t<!-- comment --><c><![CDATA[data]]></c>\r\n\t<d/>\r\n</a>\r\n";
  for (size_t length = 0; length <= text.size(); ++length) Read(std::string_view(text).substr(0, length));
  EXPECT_EQ(Read(text), "a[x=1 y=2 z=3 w=](b\" v & A \" c\"data\" d)");
}

TEST(XMLReader, SecondRootRaises) {
  TZRLXMLDocument document;
  ExpectRaises<EZRLXMLDocument>([&] { document.LoadFromString("<a/><b/>"); }, u"Only one Root available");
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.Nodes(0)->NodeName(), "a");
}

TEST(XMLReader, DeclaredAndDefaultEncodings) {
  // "\xE9" is é in Windows-1252 and Windows-1251 has "\xE9" for й.
  TZRLXMLDocument document;
  document.LoadFromString("<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a>\xE9</a>");
  EXPECT_EQ(document.Nodes(0)->NodeValue(), u"\u0439");
  document.LoadFromString("<a>\xC3\xA9</a>");
  EXPECT_EQ(document.Nodes(0)->NodeValue(), u"\u00E9");

  const std::string ansi = "<a v=\"\xE9\">\xE9</a>";
  TReadOnlyMemoryStream stream(ansi.data(), static_cast<int64_t>(ansi.size()));
  document.LoadFromStream(&stream);
  EXPECT_EQ(document.Nodes(0)->NodeValue(), u"\u00E9");
  EXPECT_EQ(document.Nodes(0)->Attributes()->GetValue("v"), u"\u00E9");
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(ansi.size()));

  // An unknown code page still reads, in the system's page.
  document.LoadFromString("<?xml encoding=\"windows-99999\"?><a>\xE9</a>");
  EXPECT_EQ(document.Nodes(0)->NodeValue(), u"\u00E9");
}

TEST(XMLReader, FourBytesOrFewerLoadAsEmpty) {
  for (const char* text : {"<a/>", "SXML", ""}) {
    TZRLXMLDocument document;
    document.Add("old");
    TReadOnlyMemoryStream stream(text, static_cast<int64_t>(std::strlen(text)));
    document.LoadFromStream(&stream);
    EXPECT_EQ(document.Count(), 0) << text;
  }
  // A stream without a size is read to its end first.
  TZRLXMLDocument document;
  TPipeStream pipe("<a/>\r\n");
  document.LoadFromStream(&pipe);
  EXPECT_EQ(document.Count(), 1);
}

TEST(XMLAttributes, ListOperations) {
  TZRLXMLAttributes attributes;
  attributes.Add("a", u"1");
  attributes.Add("a", u"2");
  attributes.Add("b", 3);
  EXPECT_EQ(attributes.GetValue("a"), u"1");
  EXPECT_EQ(attributes.GetValueDef("z", u"d"), u"d");
  EXPECT_EQ(attributes.Items(3), nullptr);
  EXPECT_FALSE(attributes.Rename("a", "b"));
  EXPECT_FALSE(attributes.Rename("z", "y"));
  EXPECT_TRUE(attributes.Rename("b", "c"));
  attributes.SetValue("a", u"9");
  attributes.SetValue("d", u"4");
  EXPECT_TRUE(attributes.Remove("a"));
  EXPECT_EQ(attributes.GetValue("a"), u"2");
  EXPECT_EQ(attributes.Last()->Name(), "d");

  TZRLXMLAttributes other;
  other.Add("d", u"4");
  other.Add("c", u"3");
  other.Add("a", u"2");
  EXPECT_TRUE(attributes.Equals(&other));  // order does not matter
  other.SetValue("c", u"x");
  EXPECT_FALSE(attributes.Equals(&other));

  TZRLXMLAttributes merged;
  merged.Add("c", u"keep");
  merged.MergeWith(&attributes);
  EXPECT_EQ(merged.GetValue("c"), u"keep");
  EXPECT_EQ(merged.Count(), 3);
}

// The readers make an element's attributes together; each must still live and go on its own,
// whichever list or document holds it by then (the sanitizers catch a slip).
TEST(XMLAttributes, ReadAttributesLiveAndGoOnTheirOwn) {
  std::string many = "<many";
  for (int32_t i = 0; i < 70; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  many += "/>";
  const std::string text = "<a x=\"1\" y=\"22222222\" z=\"3\"><b p=\"4\" q=\"55555555\"/>" + many + "</a>";
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "SXML" : "text");
    TOwned<TZRLXMLDocument> source = MakeOwned<TZRLXMLDocument>();
    source->LoadFromString(text);
    if (binary) {
      TMemoryStream stream;
      source->SaveToStream(&stream, TZRLXMLDocumentFormatSettings::Binary());
      stream.Seek(0, soBeginning);
      source->LoadFromStream(&stream);
    }
    TZRLXMLNode* a = source->Nodes(0);
    EXPECT_EQ(a->Nodes(1)->Attributes()->Count(), 70);
    EXPECT_EQ(a->Nodes(1)->Attributes()->GetValue("a69"), u"69");

    TOwned<TZRLXMLAttribute> y(a->Attributes()->Extract(a->Attributes()->Find("y")));
    EXPECT_TRUE(a->Attributes()->Remove("x"));
    a->Attributes()->Add("w", u"added after reading");
    TZRLXMLDocument target;
    target.Add("root");
    TZRLXMLNode* b = a->Nodes(0);
    b->SetParent(target.Nodes(0));
    TZRLXMLAttributes copy;
    copy.Assign(b->Attributes());
    source.Free();

    EXPECT_EQ(y->Value(), u"22222222");
    EXPECT_EQ(Dump(target.Nodes(0)), "root(b[p=4 q=55555555])");
    EXPECT_TRUE(copy.Equals(b->Attributes()));
    b->Attributes()->Remove("p");
    y.Free();
    EXPECT_EQ(Dump(b), "b[q=55555555]");
  }
}

TEST(XMLAttributes, TypedValues) {
  TZRLXMLAttributes attributes;
  attributes.SetValueAsInteger("i", -5);
  attributes.SetValueAsInt64("l", INT64_C(1) << 40);
  attributes.SetValueAsBoolean("b", true);
  attributes.SetValueAsDouble("d", 1.5);
  attributes.SetValueAsRect("r", TRect{1, 2, 3, 4});
  attributes.SetValueAsSize("s", TSize{5, 6});
  attributes.Add("t", u"TRUE");
  attributes.Add("x", u"abc");
  EXPECT_EQ(attributes.GetValue("d"), u"1.5");
  EXPECT_EQ(attributes.GetValue("r"), u"1,2,3,4");
  EXPECT_EQ(attributes.GetValueAsInteger("i", 0), -5);
  EXPECT_EQ(attributes.GetValueAsInteger("x", 7), 7);
  EXPECT_EQ(attributes.GetValueAsInt64("l", 0), INT64_C(1) << 40);
  EXPECT_TRUE(attributes.GetValueAsBoolean("t", false));
  EXPECT_FALSE(attributes.GetValueAsBoolean("x", true));
  EXPECT_TRUE(attributes.GetValueAsBoolean("missing", true));
  EXPECT_EQ(attributes.GetValueAsDouble("missing", 2.5), 2.5);
  EXPECT_THROW(attributes.GetValueAsDouble("x", 0), EConvertError);
  EXPECT_EQ(attributes.GetValueAsRect("r"), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(attributes.GetValueAsSize("s"), (TSize{5, 6}));

  EXPECT_EQ(attributes.GetValueAsBooleanEx("missing"), TZRLBoolean::Default);
  EXPECT_EQ(attributes.GetValueAsBooleanEx("x"), TZRLBoolean::False);
  attributes.SetValueAsBooleanEx("e", TZRLBoolean::True);
  EXPECT_EQ(attributes.GetValue("e"), u"1");
  attributes.SetValueAsBooleanEx("e", TZRLBoolean::Default);
  EXPECT_FALSE(attributes.Contains("e"));
}

TEST(XMLAttributes, VariantsKeepTheirTypeInACompanion) {
  TTimeZoneGuard zone("UTC0");
  TZRLXMLAttributes attributes;
  struct TCase {
    Variant Value;
    const char16_t* Text;
    const char16_t* Type;
    TVarType ReadBack;
  } cases[] = {
      {Variant(int16_t{-3}), u"-3", u"Int32", varInteger},
      {Variant(uint8_t{200}), u"200", u"Int32", varInteger},
      {Variant(2.25), u"2.25", u"Float", varDouble},
      {Variant(UnicodeString(u"text")), u"text", u"String", varUString},
      {Variant(true), u"1", u"Bool", varBoolean},
      {Variant(uint32_t{4000000000u}), u"4000000000", u"Int64", varInt64},
      {Variant::FromDateTime(44585.5), u"2022-01-24T12:00:00.000Z", u"Date", varDate},
  };
  for (const TCase& c : cases) {
    attributes.SetValueAsVariant("v", c.Value);
    EXPECT_EQ(attributes.GetValue("v"), c.Text);
    EXPECT_EQ(attributes.GetValue("vType"), c.Type);
    const Variant back = attributes.GetValueAsVariant("v");
    EXPECT_EQ(back.VarType(), c.ReadBack) << UTF8Encode(c.Type);
    EXPECT_EQ(back.AsString(), c.Value.AsString());
  }
  attributes.SetValue("vType", u"Int34");
  attributes.SetValue("v", u"12");
  EXPECT_EQ(attributes.GetValueAsVariant("v").VarType(), varInt64);
  attributes.SetValue("vType", u"int32");
  EXPECT_TRUE(attributes.GetValueAsVariant("v").IsNull());

  attributes.SetValueAsVariant("v", Variant());
  EXPECT_EQ(attributes.Count(), 0);
  ExpectRaises<EInvalidOperation>([&] { attributes.SetValueAsVariant("v", Variant(uint64_t{1})); },
                                  u"TZRLXMLAttributes");
}

TEST(XMLAttributes, IsoDateTimes) {
  // Central European time: one hour ahead of UTC in January.
  TTimeZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  auto at = [](uint16_t AYear, uint16_t AMonth, uint16_t ADay, uint16_t AHour, uint16_t AMinute, uint16_t ASecond,
               uint16_t AMillisecond) {
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime(AYear, AMonth, ADay, AHour, AMinute, ASecond, AMillisecond, value));
    return value;
  };
  struct TCase {
    const char16_t* Text;
    TDateTime Local;
  } cases[] = {
      {u"2022-01-24T10:00:00.5+02:00", at(2022, 1, 24, 9, 0, 0, 500)},
      {u"2022-01-24", at(2022, 1, 24, 0, 0, 0, 0)},
      {u"2022-01-24T10:00:00", at(2022, 1, 24, 10, 0, 0, 0)},
      {u"2022-01-24T10:00:00Z", at(2022, 1, 24, 11, 0, 0, 0)},
      {u"2022-01-24T10:00:00Z123", at(2022, 1, 24, 11, 0, 0, 0)},
      {u"2022-01-24T10:00:00-01", at(2022, 1, 24, 12, 0, 0, 0)},
      {u"2022-01-24T10:00:00.0005Z", at(2022, 1, 24, 11, 0, 0, 0)},
      {u"2022-01-24T10:00:00.0015Z", at(2022, 1, 24, 11, 0, 0, 2)},
      {u"2022-01-24T10:00:00.0025000000000000000000000000001Z", at(2022, 1, 24, 11, 0, 0, 3)},
      {u"2022-01-24T10:00:00.0025Z", at(2022, 1, 24, 11, 0, 0, 2)},
      {u"2022-07-01T10:00:00.9996Z", at(2022, 7, 1, 12, 0, 1, 0)},
      {u"2022-12-31T23:30:00-01:00", at(2023, 1, 1, 1, 30, 0, 0)},
  };
  TZRLXMLAttributes attributes;
  for (const TCase& c : cases) {
    attributes.SetValue("d", c.Text);
    EXPECT_NEAR(attributes.GetValueAsDateTime("d", 0), c.Local, 1e-9) << UTF8Encode(c.Text);
  }
  EXPECT_EQ(attributes.GetValueAsDateTime("missing", 7.0), 7.0);

  attributes.SetValueAsDateTime("w", at(2022, 1, 24, 9, 0, 0, 500));
  EXPECT_EQ(attributes.GetValue("w"), u"2022-01-24T08:00:00.500Z");

  struct TError {
    const char16_t* Text;
    const char16_t* Message;
  } errors[] = {
      {u"x2022-01-24", u"Unexpected token was found (\"x\" in \"x2022-01-24\")"},
      {u"2022-01", u"Unexpected token was found (\"#0\" in \"2022-01\")"},
      {u"2022-01-24T10-00", u"Unexpected token was found (\"-\" in \"2022-01-24T10-00\")"},
      {u"2022-01-24 10:00", u"Unexpected token was found (\" \" in \"2022-01-24 10:00\")"},
  };
  for (const TError& e : errors) {
    attributes.SetValue("d", e.Text);
    ExpectRaises<EZRLXMLUnexpectedToken>([&] { attributes.GetValueAsDateTime("d", 0); }, e.Message);
  }
  for (const char16_t* text : {u"2022-02-30", u"2022-01-24T25:00:00", u"99999999999999999999-01-01", u"--",
                               u"2022-01-24T10:00:00+99999999999999"}) {
    attributes.SetValue("d", text);
    EXPECT_THROW(attributes.GetValueAsDateTime("d", 0), EConvertError) << UTF8Encode(text);
  }
}

TEST(XMLNodes, MovingIndexingAndDetaching) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("r");
  TZRLXMLNode* a = root->Add("a");
  TZRLXMLNode* b = root->Add("b");
  TZRLXMLNode* deep = a->Add("deep");
  a->SetParent(deep);  // onto a descendant: nothing
  a->SetParent(a);
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(Dump(root), "r(a(deep) b)");

  b->SetIndex(0);
  EXPECT_EQ(b->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(document.Index(), -1);
  EXPECT_EQ(root->Nodes(2), nullptr);
  EXPECT_EQ(root->Nodes(-1), nullptr);

  deep->SetParent(b);
  EXPECT_EQ(Dump(root), "r(b(deep) a)");
  Free(b);  // a freed child leaves its parent's list
  EXPECT_EQ(Dump(root), "r(a)");

  a->SetParent(nullptr);
  EXPECT_EQ(root->Count(), 0);
  TOwned<TZRLXMLNode> detached(a);
  EXPECT_EQ(detached->Parent(), nullptr);
}

TEST(XMLNodes, AssignAndEquals) {
  TZRLXMLDocument source;
  source.LoadFromString("<r k=\"v\"><a>1</a><b x=\"2\"><c/></b></r>");
  TZRLXMLDocument copy;
  copy.Assign(&source);
  EXPECT_TRUE(copy.Equals(&source));
  copy.Nodes(0)->Nodes(1)->Nodes(0)->SetNodeValue(u"changed");
  EXPECT_FALSE(copy.Equals(&source));

  // Children have their parent's class: a plain node is never equal to a document's child.
  TZRLXMLNode plain(nullptr);
  plain.Assign(source.Nodes(0));
  EXPECT_FALSE(plain.Equals(source.Nodes(0)));
  EXPECT_EQ(Dump(&plain), Dump(source.Nodes(0)));
}

// Copying a child over its parent, or a parent into its child, is an ordinary edit: the source is
// copied as it was before. Read nodes live in their document's store, copies on the heap.
TEST(XMLNodes, AssignFromADescendantOrAnAncestor) {
  TZRLXMLDocument read;
  read.LoadFromString("<r k=\"v\"><a x=\"1\">text<b y=\"2\"><c/></b></a><d/></r>");
  TZRLXMLDocument copied;
  copied.Assign(&read);
  for (TZRLXMLDocument* document : {&read, &copied}) {
    SCOPED_TRACE(document == &read ? "read" : "copied");
    TZRLXMLNode* root = document->Nodes(0);
    root->Assign(root->Nodes(0));
    EXPECT_EQ(Dump(root), "a[x=1]\"text\"(b[y=2](c))");
    root->Assign(root->Nodes(0)->Nodes(0));  // a grandchild
    EXPECT_EQ(Dump(root), "c");

    root->Add("e")->Add("f");
    TZRLXMLNode* f = root->Nodes(0)->Nodes(0);
    f->Assign(root);
    EXPECT_EQ(Dump(root), "c(e(c(e(f))))");
    EXPECT_EQ(f->Parent()->Parent(), root);
  }
}

TEST(XMLNodes, EnumVisitsLevelByLevelAndAbortEndsOneCall) {
  TZRLXMLDocument document;
  document.LoadFromString("<r><a><a1><x/></a1><a2/></a><b><b1/></b></r>");
  std::string order;
  document.Nodes(0)->Enum([&](TZRLXMLNode* ANode) { order += ANode->NodeName() + " "; }, true);
  EXPECT_EQ(order, "a b a1 a2 x b1 ");

  order.clear();
  document.Nodes(0)->Enum(
      [&](TZRLXMLNode* ANode) {
        order += ANode->NodeName() + " ";
        if (ANode->NodeName() == "a1") throw EAbort(u"");
      },
      true);
  EXPECT_EQ(order, "a b a1 b1 ");

  order.clear();
  document.Enum({"r", "a"}, [&](TZRLXMLNode* ANode) { order += ANode->NodeName() + " "; });
  EXPECT_EQ(order, "a1 a2 ");
  EXPECT_THROW(document.Enum([](TZRLXMLNode*) { throw EConvertError(u"x"); }, false), EConvertError);
}

TEST(XMLNodes, FindingNodes) {
  TZRLXMLDocument document;
  document.LoadFromString("<r><a>1</a><b><c>42</c></b></r>");
  EXPECT_EQ(document.NodeValueByName({"r", "b", "c"}), u"42");
  EXPECT_EQ(document.Nodes(0)->NodeValueByNameAsInteger("a"), 1);
  EXPECT_EQ(document.FindNode({}, true), nullptr);
  EXPECT_EQ(document.FindNode({"r", "x"}, false), nullptr);

  TZRLXMLNode* created = document.FindNode({"r", "x", "y"}, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Dump(document.Nodes(0)), "r(a\"1\" b(c\"42\") x(y))");
  ExpectRaises<EZRLXMLDocument>([&] { document.FindNode({"other"}, true); }, u"Only one Root available");

  TZRLXMLNode* found = nullptr;
  EXPECT_TRUE(document.FindNode(found, [](TZRLXMLNode* ANode) { return ANode->NodeValue() == u"42"; }, true));
  EXPECT_EQ(found->NodeName(), "c");
  EXPECT_FALSE(document.FindNode(found, [](TZRLXMLNode* ANode) { return ANode->NodeValue() == u"42"; }, false));

  document.Nodes(0)->Sort([](TZRLXMLNode* L, TZRLXMLNode* R) { return R->NodeName().compare(L->NodeName()); });
  EXPECT_EQ(Dump(document.Nodes(0)), "r(x(y) b(c\"42\") a\"1\")");
}

TEST(XMLFiles, SaveGoesThroughTheSafeSave) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"doc.xml");
  TZRLXMLDocument document;
  document.Add("a")->SetNodeValue(u"1");
  document.SaveToFile(name);
  {
    std::ofstream(folder.Path() / "other.xml") << "keep";
  }
  ::chmod((folder.Path() / "doc.xml").c_str(), 0444);
  document.Nodes(0)->SetNodeValue(u"2");
  document.SaveToFile(name);  // a read-only file is replaced and stays read-only
  struct stat info {};
  ASSERT_EQ(::stat((folder.Path() / "doc.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);

  TZRLXMLDocument back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.Nodes(0)->NodeValue(), u"2");

  const std::string before = Save(back);
  {
    TSaveWriteOverride failing([](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    document.Nodes(0)->SetNodeValue(u"3");
    EXPECT_THROW(document.SaveToFile(name), Exception);
  }
  std::ifstream file(folder.Path() / "doc.xml", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

  back.LoadFromFile(folder.File(u"missing.xml"));
  EXPECT_EQ(back.Count(), 0);
}

namespace {

// The same text read as text and from its SXML image.
void LoadBothWays(TZRLXMLDocument& AText, TZRLXMLDocument& ABinary, std::string_view ASource) {
  AText.LoadFromString(ASource);
  TMemoryStream image;
  AText.SaveToStream(&image, TZRLXMLDocumentFormatSettings::Binary());
  image.Seek(0, soBeginning);
  ABinary.LoadFromStream(&image);
}

}  // namespace

// Values are widened and checked for escapes many bytes at a time: every length around those
// steps, with a character that needs more than widening at every place, reads back as written.
TEST(XMLReader, ValuesOfEveryLengthReadBackEqual) {
  for (const std::u16string_view special : {u"", u"\u00E9", u"&", u"\\\"", u"\U0001F600"}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (size_t at = 0; at <= length; at += special.empty() ? length + 1 : 1) {
        std::u16string value;
        for (size_t i = 0; i < length; ++i) value += static_cast<Char>(u'a' + i % 26);
        value.insert(at, special);
        TZRLXMLDocument document;
        TZRLXMLNode* root = document.Add("r");
        root->Attributes()->Add("v", value);
        root->Add("c")->SetNodeValue(value);
        const std::string text = Save(document);
        TZRLXMLDocument fromText, fromBinary;
        LoadBothWays(fromText, fromBinary, text);
        for (TZRLXMLDocument* back : {&fromText, &fromBinary}) {
          ASSERT_EQ(back->Nodes(0)->Attributes()->GetValue("v"), value) << text;
          ASSERT_EQ(back->Nodes(0)->Nodes(0)->NodeValue(), value) << text;
          EXPECT_TRUE(back->Equals(&document));
        }
      }
    }
  }
  // The system's page, where "&" could be spelt otherwise, through the same steps.
  const std::string ansi = "<a v=\"0123456789abcdef\xE9&amp;0123456789\">0123456\xE9</a>";
  TReadOnlyMemoryStream stream(ansi.data(), static_cast<int64_t>(ansi.size()));
  TZRLXMLDocument document;
  document.LoadFromStream(&stream);
  EXPECT_EQ(document.Nodes(0)->Attributes()->GetValue("v"), u"0123456789abcdef\u00E9&0123456789");
  EXPECT_EQ(document.Nodes(0)->NodeValue(), u"0123456\u00E9");
}

// What a reader made lives in memory of its document; nodes moved to another document, detached
// or copied must outlive it, and what was set after reading must go with its node (the sanitizers
// catch a slip).
TEST(XMLNodes, ReadNodesOutliveTheirDocument) {
  const std::string text =
      "<r k=\"v\"><a x=\"1\" y=\"long value here\">text of a<b z=\"2\"/></a><c/><d w=\"3\">d</d></r>";
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "SXML" : "text");
    TOwned<TZRLXMLDocument> source = MakeOwned<TZRLXMLDocument>();
    TZRLXMLDocument other;
    if (binary)
      LoadBothWays(other, *source, text);
    else
      source->LoadFromString(text);
    TZRLXMLNode* root = source->Nodes(0);

    TZRLXMLDocument target;
    target.Add("t");
    root->Nodes(0)->SetParent(target.Nodes(0));  // a, with b under it
    TOwned<TZRLXMLNode> detached(root->Nodes(1));  // d
    detached->SetParent(nullptr);
    TZRLXMLDocument copy;
    copy.Assign(source.get());

    // Set after reading: values, names, a renamed attribute, a new child and attribute.
    root->Nodes(0)->SetNodeName("c2");
    root->Attributes()->SetValue("k", u"changed after reading");
    root->Attributes()->Rename("k", "k2");
    root->Attributes()->Items(0)->SetValue(root->Attributes()->Items(0)->Value().substr(8));
    root->Add("e")->Attributes()->Add("n", u"new");
    detached->Attributes()->SetValue("w", u"33");
    detached->SetNodeValue(detached->NodeValue());
    EXPECT_EQ(Dump(root), "r[k2=after reading](c2 e[n=new])");

    source.Free();
    EXPECT_EQ(Dump(target.Nodes(0)), "t(a[x=1 y=long value here]\"text of a\"(b[z=2]))");
    EXPECT_EQ(Dump(detached.get()), "d[w=33]\"d\"");
    EXPECT_EQ(Dump(copy.Nodes(0)), "r[k=v](c)");
    // The moved nodes take part in everything the document does.
    TZRLXMLDocument back;
    back.LoadFromString(Save(target));
    EXPECT_TRUE(back.Equals(&target));
    target.Nodes(0)->Nodes(0)->Nodes(0)->SetParent(detached.get());
    EXPECT_EQ(Dump(detached.get()), "d[w=33]\"d\"(b[z=2])");
  }
}

namespace {

// A document whose nodes are of its own class, counting the release steps they run in the
// counter of the top one.
class TCountingDocument : public TZRLXMLDocument {
  ZRL_CLASS(TCountingDocument, TZRLXMLDocument)
 public:
  explicit TCountingDocument(int32_t* AReleased) : TZRLXMLDocument(nullptr), FReleased(AReleased) {}
  explicit TCountingDocument(TZRLXMLNode* AParent)
      : TZRLXMLDocument(AParent), FReleased(static_cast<TCountingDocument*>(AParent)->FReleased) {}
  void BeforeDestruction() override {
    ++*FReleased;
    inherited::BeforeDestruction();
  }

 protected:
  TZRLXMLNode* CreateNode(TZRLXMLNode* AParent) const override { return MakeNode<TCountingDocument>(AParent); }

 private:
  int32_t* FReleased;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TCountingDocument)

// A tree as read goes with its memory at once; one changed after reading in any way that gives a
// node or attribute memory of its own, or holding a node waiting to be freed later, is visited
// node by node. Either way nothing is left behind (the sanitizers catch a leak or a queued node
// freed unseen), and nodes of another class run their release steps.
TEST(XMLNodes, ReadTreesGoWholeUnlessChangedAfterReading) {
  const std::string text = "<r k=\"v\"><a x=\"1\">text<b z=\"2\"/></a><c/><d>d</d></r>";
  using TChange = void (*)(TZRLXMLDocument& ADocument, TZRLXMLNode* ARoot);
  const std::pair<const char*, TChange> changes[] = {
      {"nothing", [](TZRLXMLDocument&, TZRLXMLNode*) {}},
      {"name", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(0)->SetNodeName("renamed"); }},
      {"value", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(2)->SetNodeValue(u"a value of its own"); }},
      {"integer value", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(1)->SetNodeValueAsInteger(123456); }},
      {"new attribute", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(1)->Attributes()->Add("n", u"new"); }},
      {"attribute value", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Attributes()->SetValue("k", u"changed"); }},
      {"attribute name", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Attributes()->Rename("k", "k2"); }},
      {"attributes assigned",
       [](TZRLXMLDocument&, TZRLXMLNode* ARoot) {
         ARoot->Nodes(2)->Attributes()->Assign(ARoot->Nodes(0)->Nodes(0)->Attributes());
       }},
      {"node assigned", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(1)->Assign(ARoot->Nodes(0)); }},
      {"new child", [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(1)->Add("e")->Add("f"); }},
      {"child from elsewhere",
       [](TZRLXMLDocument&, TZRLXMLNode* ARoot) {
         TZRLXMLDocument other;
         other.LoadFromString("<o><p q=\"1\"/></o>");
         other.Nodes(0)->Nodes(0)->SetParent(ARoot->Nodes(2));
       }},
      {"child moved within",
       [](TZRLXMLDocument&, TZRLXMLNode* ARoot) { ARoot->Nodes(0)->Nodes(0)->SetParent(ARoot->Nodes(1)); }},
      {"child document loaded",
       [](TZRLXMLDocument&, TZRLXMLNode* ARoot) {
         static_cast<TZRLXMLDocument*>(ARoot->Nodes(1))->LoadFromString("<x y=\"1\">z</x>");
       }},
      {"freed later",
       [](TZRLXMLDocument&, TZRLXMLNode* ARoot) {
         FreeLater(ARoot->Nodes(0)->Nodes(0));
         FreeLater(ARoot->Attributes()->Items(0));
       }},
  };
  for (const bool binary : {false, true}) {
    for (const auto& [name, change] : changes) {
      SCOPED_TRACE(std::string(binary ? "SXML, " : "text, ") + name);
      TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
      TZRLXMLDocument other;
      if (binary)
        LoadBothWays(other, *document, text);
      else
        document->LoadFromString(text);
      change(*document, document->Nodes(0));
      TZRLXMLDocument copy;
      copy.Assign(document.get());
      document.Free();
      DrainDeferredFrees();
      EXPECT_EQ(copy.Count(), 1);
    }
  }

  int32_t released = 0;
  TOwned<TCountingDocument> counting = MakeOwned<TCountingDocument>(&released);
  counting->LoadFromString(text);
  counting.Free();
  EXPECT_EQ(released, 6);  // five elements and the document itself
}

namespace {

// A document whose CreateNode makes plain nodes, whose own children are then made as the
// library's nodes make theirs.
class TNodeDocument : public TZRLXMLDocument {
  ZRL_CLASS(TNodeDocument, TZRLXMLDocument)
 protected:
  TZRLXMLNode* CreateNode(TZRLXMLNode* AParent) const override { return MakeNode<TZRLXMLNode>(AParent); }
};

// A document whose nodes are of its own class, made through its CreateNode.
class TVirtualDocument : public TZRLXMLDocument {
  ZRL_CLASS(TVirtualDocument, TZRLXMLDocument)
 public:
  TVirtualDocument() = default;
  explicit TVirtualDocument(TZRLXMLNode* AParent) : TZRLXMLDocument(AParent) {}

 protected:
  TZRLXMLNode* CreateNode(TZRLXMLNode* AParent) const override { return MakeNode<TVirtualDocument>(AParent); }
};

// Dump with each node's class before its name.
std::string DumpClasses(const TZRLXMLNode* ANode) {
  std::string result = UTF8Encode(ANode->ClassName()) + ":" + ANode->NodeName();
  for (int32_t i = 0; i < ANode->Count(); ++i) result += (i > 0 ? " " : "(") + DumpClasses(ANode->Nodes(i));
  return result + (ANode->Count() > 0 ? ")" : "");
}

// What loading ABytes leaves in ADocument: its tree, the classes of its nodes, and the message of
// the error that stopped it.
std::string Loaded(TZRLXMLDocument& ADocument, const std::string& ABytes) {
  std::string error;
  try {
    TReadOnlyMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
    ADocument.LoadFromStream(&stream, TZRLXMLEncoding{0, mxeUTF8});
  } catch (const Exception& E) {
    error = " error: " + UTF8Encode(E.Message());
  }
  std::string result;
  for (int32_t i = 0; i < ADocument.Count(); ++i) result += Dump(ADocument.Nodes(i)) + " " + DumpClasses(ADocument.Nodes(i)) + "; ";
  return result + error;
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TNodeDocument)
ZRL_IMPLEMENT_CLASS(TVirtualDocument)

// The readers make the children of the library's own node classes directly, without the virtual
// Add and CreateNode, which a document of another class goes through: on any input, text or
// SXML, both give the same tree of the same classes, and stop with the same error.
TEST(XMLReader, ChildrenMadeDirectlyMatchTheVirtualAdd) {
  const char* const pieces[] = {"<a",       "<b x=\"1\"", " y='2'", ">",       "/>",       "</a>",     "</b>",
                                "text",     " ",          "\r\n",     "<!--c-->", "<![CDATA[d]]>",
                                "<?xml version=\"1.0\"?>", "&amp;", "\xC3\xA9", "<!DOCTYPE a>", "=",  "\""};
  // Names longer than a string keeps in place, which the store must free.
  std::vector<std::string> inputs = {"<r><a x=\"1\"><b/>t</a><c>v</c></r>", "<a/><b/>",
                                     "<r><an_element_with_a_long_name an_attribute_with_a_long_name=\"1\"/></r>"};
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "<a>";
  inputs.push_back(deep);
  std::mt19937 random(4002);
  for (int round = 0; round < 400; ++round) {
    std::string text = random() % 2 ? "<r>" : "";
    for (size_t count = random() % 30; count > 0; --count) text += pieces[random() % std::size(pieces)];
    inputs.push_back(text);
  }
  for (const std::string& text : inputs) {
    TZRLXMLDocument plain;
    const std::string fromText = Loaded(plain, text);
    TMemoryStream image;
    plain.SaveToStream(&image, TZRLXMLDocumentFormatSettings::Binary());
    // Two roots in an image too, when the text had a second.
    if (fromText.find("Only one Root") != std::string::npos) {
      TZRLXMLDocument two;
      two.Add("a");
      static_cast<TZRLXMLNode*>(&two)->TZRLXMLNode::Add("b");
      image.Clear();
      two.SaveToStream(&image, TZRLXMLDocumentFormatSettings::Binary());
    }
    const std::string binary(static_cast<const char*>(image.Memory()), static_cast<size_t>(image.Size()));
    for (const std::string* bytes : {&text, &binary}) {
      TNodeDocument nodes;
      TVirtualDocument throughAdd;
      TZRLXMLDocument direct;
      const std::string expected = Loaded(throughAdd, *bytes);
      std::string withNodes = Loaded(nodes, *bytes), withDocuments = Loaded(direct, *bytes);
      // The same trees but for the class names.
      for (std::string* result : {&withNodes, &withDocuments}) {
        for (const std::string_view name : {"TZRLXMLNode:", "TZRLXMLDocument:"})
          for (size_t at; (at = result->find(name)) != std::string::npos;) result->replace(at, name.size(), "TVirtualDocument:");
      }
      EXPECT_EQ(withNodes, expected) << *bytes;
      EXPECT_EQ(withDocuments, expected) << *bytes;
      // The library's nodes make nodes, its documents documents.
      nodes.Enum([](TZRLXMLNode* ANode) { EXPECT_EQ(ANode->ClassType(), TZRLXMLNode::StaticClass()); }, true);
      direct.Enum([](TZRLXMLNode* ANode) { EXPECT_EQ(ANode->ClassType(), TZRLXMLDocument::StaticClass()); }, true);
    }
  }
}

// A value of up to sixteen bytes with sixteen more to read after it is widened in one step; one
// at the end of the input goes byte by byte. Both read the same, whatever its bytes.
TEST(XMLReader, ShortValuesReadTheSameInOneStepAndByteByByte) {
  const char* const pieces[] = {"a", "Z", " ", "0", "&amp;", "&#65;", "\\&lt;", "&", "\\", ";", "\"", "\t",
                                "\xC3\xA9", "\xE2\x82\xAC", "\x80", "\xFF", "\x7F", "\x01"};
  std::vector<std::string> values = {"", "a", "0123456789abcdef", "0123456789abcde\xC3", "&amp;&amp;&amp;"};
  std::mt19937 random(16);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    while (bytes.size() < random() % 18) bytes += pieces[random() % std::size(pieces)];
    values.push_back(bytes);
  }
  for (const std::string& value : values) {
    // An apostrophe left open ends the value at the end of the input.
    const std::string atTheEnd = Read("<r v='" + value);
    EXPECT_EQ(Read("<r v='" + value + "'/>" + std::string(20, ' ')), atTheEnd) << value;
    EXPECT_EQ(Read("<r v='" + value + "'>" + value + "</r>" + std::string(20, ' ')),
              Read("<r v='" + value + "'>" + value + "</r>")) << value;
  }
}

// Names are told apart by their length and first and last eight bytes up to sixteen bytes, by
// every byte beyond: names that differ in one byte anywhere stay apart.
TEST(XMLReader, NamesDifferingInOneByteStayApart) {
  std::vector<std::string> names;
  for (size_t length = 1; length <= 24; ++length) {
    const std::string base(length, 'n');
    names.push_back(base);
    for (size_t at = 0; at < length; ++at) {
      std::string name = base;
      name[at] = 'm';
      names.push_back(name);
    }
  }
  std::string text = "<r>";
  for (size_t i = 0; i < names.size(); ++i)
    text += "<" + names[i] + " " + names[(i + 1) % names.size()] + "=\"" + std::to_string(i) + "\"/>";
  text += "</r>";
  TZRLXMLDocument document;
  document.LoadFromString(text);
  const TZRLXMLNode* root = document.Nodes(0);
  ASSERT_EQ(root->Count(), static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    const TZRLXMLNode* node = root->Nodes(static_cast<int32_t>(i));
    EXPECT_EQ(node->NodeName(), names[i]);
    ASSERT_EQ(node->Attributes()->Count(), 1);
    EXPECT_EQ(node->Attributes()->Items(0)->Name(), names[(i + 1) % names.size()]);
  }
}

// UTF-8 text is decoded in place after its ASCII start: whatever its bytes (sequences of every
// length, broken ones, references and escapes around them, at every offset of the steps), a value
// reads as the converter and the reference decoder give it.
TEST(XMLReader, UTF8ValuesReadAsTheConverterDecodesThem) {
  const char* const pieces[] = {"a",        "bcdefgh", " ",        "&",        "\\",        ";",         "#",
                                "&amp;",    "&#x41;",  "&#233;",   "\\&lt;",    ">",         "\xC3\xA9",    "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\x80",    "\xC3",     "\xE2\x82",  "\xFF",      "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  std::mt19937 random(40);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (size_t count = random() % 24; bytes.size() < 90 && count > 0; --count)
      bytes += pieces[random() % std::size(pieces)];
    const UnicodeString expected = TZRLXMLHelper::DecodeString(UTF8ToString(bytes));
    TZRLXMLDocument document;
    // Framed, so that trimming the element's text leaves it as it is.
    document.LoadFromString("<r v=\"" + bytes + "\">[" + bytes + "]</r>");
    ASSERT_EQ(document.Nodes(0)->Attributes()->GetValue("v"), expected) << bytes;
    ASSERT_EQ(document.Nodes(0)->NodeValue(), u"[" + expected + u"]") << bytes;
  }
}

// Loading again replaces what the last read made; a document's own value and attributes, which
// Clear keeps, are not read into that memory.
TEST(XMLDocument, LoadingAgainAndClearing) {
  TZRLXMLDocument document;
  document.SetNodeValue(u"the document's own");
  document.Attributes()->Add("own", u"kept");
  for (int i = 0; i < 3; ++i) {
    document.LoadFromString("<a v=\"" + std::to_string(i) + "\">value " + std::to_string(i) + "</a>");
    EXPECT_EQ(Dump(document.Nodes(0)), "a[v=" + std::to_string(i) + "]\"value " + std::to_string(i) + "\"");
  }
  TZRLXMLNode* root = document.Nodes(0);
  TZRLXMLNode* added = root->Add("later");  // added after the read
  added->SetNodeValue(u"x");
  document.Clear();
  EXPECT_EQ(document.Count(), 0);
  EXPECT_EQ(document.NodeValue(), u"the document's own");
  EXPECT_EQ(document.Attributes()->GetValue("own"), u"kept");
}

namespace {

// UTF-16 text of AText, in either byte order, with or without the byte order mark.
std::string UTF16Bytes(std::u16string_view AText, bool ABigEndian, bool AMark) {
  std::string bytes;
  if (AMark) bytes = ABigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : AText) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += ABigEndian ? high : low;
    bytes += ABigEndian ? low : high;
  }
  return bytes;
}

// The root as Dump shows it, read from the bytes as a file is (no default but the system's page),
// or "error" with the message when the reader refuses them.
std::string ReadFile(const std::string& ABytes, std::string* AError = nullptr) {
  TZRLXMLDocument document;
  TReadOnlyMemoryStream stream(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  try {
    document.LoadFromStream(&stream);
  } catch (const EZRLXMLDocument& E) {
    if (AError) *AError = UTF8Encode(E.Message());
    return "error";
  }
  return document.Count() == 1 ? Dump(document.Nodes(0)) : "(no root)";
}

// Expat's picture of each file (see ExpatTreeScript), or an empty list without python3.
std::vector<std::string> ExpatReads(const TTempFolder& AFolder, const std::vector<std::string>& AContents) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < AContents.size(); ++i) {
    paths.push_back((AFolder.Path() / ("case" + std::to_string(i) + ".xml")).string());
    WriteFile(paths.back(), AContents[i]);
  }
  const std::optional<std::string> output = RunPython(ExpatTreeScript, paths);
  return output ? SplitAtNul(*output) : std::vector<std::string>();
}

}  // namespace

// Files as other programs write them. Each expected tree is what expat reads from the same bytes,
// checked at the end when python3 is there.
TEST(XMLSecondReader, FilesFromOtherWritersReadAsExpatReadsThem) {
  struct TCase {
    std::string Bytes;
    std::string Tree;
    std::string Error = "";  // what the message names when the tree is "error"
  } cases[] = {
      // No encoding declared, with or without a declaration: valid UTF-8 is UTF-8.
      {"<?xml version=\"1.0\"?>\n<a n=\"\xE6\x97\xA5\">caf\xC3\xA9 \xD0\x96</a>", "a[n=\xE6\x97\xA5]\"caf\xC3\xA9 \xD0\x96\""},
      {"<a>\xC3\xA9</a>", "a\"\xC3\xA9\""},
      // A page declared by its ISO name: 0x80 is U+0080 there, not the euro sign.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9\x80</a>", "a\"\xC3\xA9\xC2\x80\""},
      // Character references in hexadecimal, beyond the BMP too.
      {"<a v=\"&#x41;&#x25cf;\">&#x25CF;&#x1F600;&#65;</a>", "a[v=A\xE2\x97\x8F]\"\xE2\x97\x8F\xF0\x9F\x98\x80" "A\""},
      // ">" inside attribute values; the siblings stay siblings.
      {"<a test=\"width > 100\" b='x>y'><c/><d/></a>", "a[test=width > 100 b=x>y](c d)"},
      // Line ends in text become line feeds; written as references, they are what they say, in
      // text and in attribute values.
      {"<a>one\r\ntwo\rthree</a>", "a\"one\ntwo\nthree\""},
      {"<a v=\"A&#10;B&#13;C&#9;D\">x&#13;&#10;y</a>", "a[v=A\nB\rC\tD]\"x\r\ny\""},
      // Processing instructions are no part of the text around them.
      {"<a>x<?pi data?>y</a>", "a\"xy\""},
      {"<a>x<?pi?><b/></a>", "a\"x\"(b)"},
      // UTF-16 in both byte orders, with and without the mark.
      {UTF16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"\u00E9\">\u65E5\U0001F600</a>", false, true),
       "a[v=\xC3\xA9]\"\xE6\x97\xA5\xF0\x9F\x98\x80\""},
      {UTF16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9</a>", true, true), "a\"\xC3\xA9\""},
      {UTF16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9</a>", true, false), "a\"\xC3\xA9\""},
      {UTF16Bytes(u"<a>\u00E9</a>", false, false), "a\"\xC3\xA9\""},
      // Encodings the reader cannot read are refused by name.
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0</a>", "error", "\"Shift_JIS\""},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>", "error", "\"UTF-16\""},
      {std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20), "error", "\"UTF-32\""},
  };
  std::vector<std::string> contents;
  for (const TCase& c : cases) {
    std::string error;
    EXPECT_EQ(ReadFile(c.Bytes, &error), c.Tree) << c.Bytes;
    if (!c.Error.empty()) {
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    contents.push_back(c.Bytes);
  }
  TTempFolder folder;
  const std::vector<std::string> expat = ExpatReads(folder, contents);
  if (expat.empty()) GTEST_SKIP() << "python3 is not installed: expat did not confirm the expected trees";
  ASSERT_EQ(expat.size(), std::size(cases));
  for (size_t i = 0; i < expat.size(); ++i) EXPECT_EQ(expat[i], cases[i].Tree) << cases[i].Bytes;
}

// What the writer saves reads back unchanged, in our reader and in expat: line breaks and tabs in
// attribute values, carriage returns in text, markup characters, text that looks like a reference.
TEST(XMLSecondReader, SavedValuesReadBackUnchangedByExpat) {
  TZRLXMLDocument document;
  TZRLXMLNode* root = document.Add("skin");
  TZRLXMLNode* label = root->Add("label");
  label->Attributes()->Add("text", u"A\nB");
  label->Attributes()->Add("tabbed", u"\tx\ty\t");
  label->Attributes()->Add("lines", u"p\r\nq\rr");
  label->Attributes()->Add("test", u"width > 100 && x < \"y\" 'z'");
  label->Attributes()->Add("like", u"Tom&Jerry; &#1; &#x; &;");
  label->Attributes()->Add("kept", u"&amp;");  // a reference already in the text stays one
  label->Attributes()->Add("path", u"C:\\new\\\\\n\\<\\");
  label->SetNodeValue(u"\\\\\r\\\"\\");
  root->Add("note")->SetNodeValue(u"one\r\ntwo\nthree\rfour\t\u25CF\U0001F600");
  root->Add("plain")->SetNodeValue(u"caf\u00E9 \u65E5");

  TTempFolder folder;
  const UnicodeString file = folder.File(u"saved.xml");
  document.SaveToFile(file);
  TZRLXMLDocument back;
  back.LoadFromFile(file);
  label->Attributes()->SetValue("kept", u"&");
  EXPECT_TRUE(back.Equals(&document)) << Dump(back.Nodes(0));
  // Raw line breaks and tabs of files written before still read as they were.
  back.LoadFromString("<a v=\"A\nB\r\nC\tD\"/>");
  EXPECT_EQ(back.Nodes(0)->Attributes()->GetValue("v"), u"A\nB\r\nC\tD");

  const std::optional<std::string> output = RunPython(ExpatTreeScript, {folder.Path() / "saved.xml"});
  if (!output) GTEST_SKIP() << "python3 is not installed: expat did not read the saved file";
  EXPECT_EQ(SplitAtNul(*output), std::vector<std::string>{Dump(document.Nodes(0))});
}

// A character XML 1.0 has no form for, raw or as a reference, is refused with the save: the
// message names it and where it is, and the file on disk is left as it was.
TEST(XMLSecondReader, CharactersWithoutAnXMLFormAreRefused) {
  TTempFolder folder;
  const UnicodeString file = folder.File(u"kept.xml");
  WriteFile(folder.Path() / "kept.xml", "<old/>");
  const char16_t codes[] = {0x0000, 0x0001, 0x0008, 0x000B, 0x000C, 0x001F, 0xFFFE, 0xFFFF, 0xD800, 0xDC00};
  std::vector<std::string> references;
  for (const char16_t code : codes) {
    const std::string hex = UTF8Encode(IntToHex(uint32_t{code}, 4));
    for (const bool inAttribute : {false, true}) {
      TZRLXMLDocument document;
      TZRLXMLNode* node = document.Add("root")->Add("item");
      const UnicodeString value = u"a" + UnicodeString(1, code) + u"b";
      if (inAttribute)
        node->Attributes()->Add("name", value);
      else
        node->SetNodeValue(value);
      try {
        document.SaveToFile(file);
        ADD_FAILURE() << "U+" << hex << " was written";
      } catch (const EZRLXMLDocument& E) {
        const std::string message = UTF8Encode(E.Message());
        EXPECT_NE(message.find("U+" + hex), std::string::npos) << message;
        EXPECT_NE(message.find(inAttribute ? "attribute \"name\" of the element \"item\"" : "element \"item\""),
                  std::string::npos)
            << message;
      }
      EXPECT_EQ(FileContent(folder.Path() / "kept.xml"), "<old/>");
    }
    if (code < 0xD800 || code > 0xDFFF) references.push_back("<a>&#" + std::to_string(code) + ";</a>");
  }
  // Expat refuses every one of them as a reference too.
  const std::vector<std::string> expat = ExpatReads(folder, references);
  if (expat.empty()) GTEST_SKIP() << "python3 is not installed: expat did not confirm that XML has no form for them";
  EXPECT_EQ(expat, std::vector<std::string>(references.size(), "error"));
}
