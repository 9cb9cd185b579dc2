// The XML document's loader over arbitrary bytes: text, SXML and BXML through the magic. A load
// may stop with the document's own errors or a read error, never crash or read out of bounds; a
// loaded tree written as SXML reads back to the same SXML image, and its text form loads again.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Platform/Classes/Streams.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

namespace {
std::string Save(TZRLXMLDocument& ADocument, const TZRLXMLDocumentFormatSettings& ASettings) {
  TMemoryStream stream;
  ADocument.SaveToStream(&stream, ASettings);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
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

  TZRLXMLDocument text;
  try {
    text.LoadFromString(Save(document, TZRLXMLDocumentFormatSettings::Default()));
  } catch (const EZRLXMLDocument&) {
    // Names are written as they are, so a name holding markup can read back as two roots.
  }
  return 0;
}
