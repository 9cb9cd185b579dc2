# Writes one resource file as a C++ source defining its TResourceEntry.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<entry name> -DTYPE=<type> -DNAME=<name> -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
if(size EQUAL 0)
  set(bytes "0")  # an array cannot be empty; the entry's size stays 0
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
endif()
file(WRITE "${OUTPUT}.part"
"// Generated from ${INPUT}; do not edit.
#include \"Platform/Classes/Resources.h\"

namespace {
alignas(16) const uint8_t kData[] = {
${bytes}
};
}  // namespace

extern const TResourceEntry ${SYMBOL};
const TResourceEntry ${SYMBOL} = {u\"${TYPE}\", u\"${NAME}\", kData, ${size}};
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
