// The X resource database's text as the root window may hold it, read for Xft.dpi: nothing may
// fail, the answer stays within 96..480, and a line appended after the text decides.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Windows/X11/XResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  const int32_t dpi = XftDpiFromResources(text);
  Check(dpi >= DefaultXftDpi && dpi <= MaxXftDpi);
  Check(XftDpiFromResources(std::string(text) + "\nXft.dpi:\t200\n") == 200);
  return 0;
}
