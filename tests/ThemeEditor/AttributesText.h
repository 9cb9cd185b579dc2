#pragma once
// An element's attributes as one text, "name=value;" in order, for comparing what was written.

#include <cstdint>
#include <string>

#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

inline std::u16string AttributesText(const TZRLXMLNode* ANode) {
  std::u16string text;
  for (int32_t i = 0; i < ANode->Attributes()->Count(); ++i) {
    const TZRLXMLAttribute* attribute = ANode->Attributes()->Items(i);
    text += UTF8ToString(attribute->Name());
    text += u'=';
    text += attribute->Value();
    text += u';';
  }
  return text;
}
