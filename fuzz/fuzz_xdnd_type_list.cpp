// A drag source's type list (XdndTypeList, a property of 32-bit items as Xlib hands them over) and
// the names its atoms stand for: whole items only, no None, a bounded count, and any name read as a
// format or as none.
#include <cstdint>
#include <span>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Windows/ClipboardTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const int32_t format = AData[0] % 2 ? 32 : AData[0];
  const std::span<const uint8_t> bytes(AData + 1, ASize - 1);
  const std::vector<unsigned long> atoms = AtomListItems(format, bytes, 64);
  Check(atoms.size() <= 64 && atoms.size() <= bytes.size() / sizeof(unsigned long));
  for (const unsigned long atom : atoms) Check(atom != 0 && atom <= 0xFFFFFFFFul);
  if (format != 32) Check(atoms.empty());
  // The bytes as a target's name.
  const uint16_t found = FormatOfTarget(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (found) Check(!TargetsOfFormat(found).empty());
  return 0;
}
