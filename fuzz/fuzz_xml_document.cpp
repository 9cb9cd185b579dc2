// The XML document's loader over arbitrary bytes: text, SXML and BXML through the magic. A load
// may stop with the document's own errors or a read error, never crash or read out of bounds; a
// loaded tree written as SXML reads back to the same SXML image, and written as text it reads back
// equal, unless the writer refuses a character XML has no form for.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

namespace {
std::string Save(TZRLXMLDocument& ADocument, const TZRLXMLDocumentFormatSettings& ASettings) {
  TMemoryStream stream;
  ADocument.SaveToStream(&stream, ASettings);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A name the text writer writes as it is and the reader reads back: no byte that ends a word or
// starts a quote, not the start of a declaration, and not the writer's own "xml:space".
bool PlainName(std::string_view AName) {
  if (AName.empty() || AName[0] == '?' || AName[0] == '!' || AName == "xml:space") return false;
  for (const char c : AName)
    if (static_cast<unsigned char>(c) <= ' ' || std::string_view("=/<>\"'").find(c) != std::string_view::npos)
      return false;
  return true;
}

// A value the writer passes on as written where it holds a reference ("&amp;" stays "&amp;" and
// reads back as "&"): such a value is meant as encoded already.
bool HoldsReference(std::u16string_view AValue) {
  for (size_t i = AValue.find(u'&'); i != std::u16string_view::npos; i = AValue.find(u'&', i + 1)) {
    const size_t end = AValue.find(u';', i);
    if (end == std::u16string_view::npos) return false;
    bool reference = true;
    for (const Char c : AValue.substr(i + 1, end - i - 1))
      reference = reference && (c == u'#' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
    if (reference) return true;
  }
  return false;
}

// Whether the text form of the tree under ANode can be expected to read back equal. Equals looks
// attributes up by name, so a node with two of one name is never equal even to a copy of itself.
bool Writable(const TZRLXMLNode* ANode) {
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* child = ANode->Nodes(i);
    if (!PlainName(child->NodeName()) || HoldsReference(child->NodeValue()) || !Writable(child)) return false;
    for (const TZRLXMLAttribute* attribute : *child->Attributes())
      if (!PlainName(attribute->Name()) || HoldsReference(attribute->Value()) ||
          child->Attributes()->Find(attribute->Name()) != attribute)
        return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TZRLXMLDocument document;
  try {
    TReadOnlyMemoryStream stream(AData, static_cast<int64_t>(ASize));
    document.LoadFromStream(&stream);
  } catch (const EZRLXMLDocument&) {
  } catch (const EReadError&) {
  }
  const std::string binary = Save(document, TZRLXMLDocumentFormatSettings::Binary());
  TZRLXMLDocument back;
  TReadOnlyMemoryStream image(binary.data(), static_cast<int64_t>(binary.size()));
  back.LoadFromStream(&image);
  Check(Save(back, TZRLXMLDocumentFormatSettings::Binary()) == binary);
  Check(image.Position() == image.Size());

  std::string text;
  try {
    text = Save(document, TZRLXMLDocumentFormatSettings::Default());
  } catch (const EZRLXMLDocument&) {
    return 0;  // a character XML has no form for
  }
  TZRLXMLDocument fromText;
  try {
    fromText.LoadFromString(text);
  } catch (const EZRLXMLDocument&) {
    // Names are written as they are, so a name holding markup can read back as two roots.
    Check(!Writable(&document));
    return 0;
  }
  // The document node's own value and attributes (set by text around a second root) are not written.
  if (Writable(&document) && document.NodeValue().empty() && document.Attributes()->Count() == 0)
    Check(fromText.Equals(&document));
  return 0;
}
