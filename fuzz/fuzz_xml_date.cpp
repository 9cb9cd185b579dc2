// The ISO 8601 reader of XML attributes over arbitrary text: it answers a date in range or raises
// the unexpected-token or conversion error, and what it answers writes and reads back the same.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/System/Unicode.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

namespace {
}  // namespace

// A fixed zone without daylight saving: local and UTC times then map one to one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TZRLXMLAttributes attributes;
  attributes.SetValue("d", UTF8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize)));
  TDateTime value;
  try {
    value = attributes.GetValueAsDateTime("d", 0);
  } catch (const EZRLXMLDocument&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  }
  Check(std::isfinite(value));
  try {
    attributes.SetValueAsDateTime("w", value);
  } catch (const EConvertError&) {
    return 0;  // an offset carried the value out of the years 1 .. 9999
  }
  Check(std::fabs(attributes.GetValueAsDateTime("w", 0) - value) < 1e-6);
  return 0;
}
