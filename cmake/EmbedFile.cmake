# Writes one resource file as a C++ source defining its TResourceEntry.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<entry name> -DTYPE=<type> -DNAME=<name> -P EmbedFile.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ResourceTable.cmake")
skineditor_resource_entry("${INPUT}" "${SYMBOL}" "${TYPE}" "${NAME}" entry)
file(WRITE "${OUTPUT}.part"
"// Generated from ${INPUT}; do not edit.
#include \"Platform/Classes/Resources.h\"

${entry}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
