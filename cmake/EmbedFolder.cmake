# Writes the resources of a folder a generator filled, and their table, as one C++ source; the
# source is replaced only when its text changes, so an unchanged picture recompiles nothing.
# Usage: cmake -DFOLDER=<folder> -DOUTPUT=<cpp> -DFUNCTION=<name> -DPREFIX=<symbol prefix> -P EmbedFolder.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ResourceTable.cmake")
skineditor_resource_list("${FOLDER}")
set(text "// Generated from ${FOLDER}; do not edit.
#include \"Platform/Classes/Resources.h\"

")
set(symbols "")
foreach(file type name key IN ZIP_LISTS RESOURCE_FILES RESOURCE_TYPES RESOURCE_NAMES RESOURCE_KEYS)
  skineditor_resource_entry("${file}" "${PREFIX}_${key}" "${type}" "${name}" entry)
  string(APPEND text "${entry}\n")
  list(APPEND symbols "${PREFIX}_${key}")
endforeach()
skineditor_resource_table("${FUNCTION}" "${symbols}" table)
string(APPEND text "${table}")
file(WRITE "${OUTPUT}.part" "${text}")
file(COPY_FILE "${OUTPUT}.part" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.part")
