# Fails where a source leaves the object model's idioms (docs/object-model.md):
# - a bare Construct<...>: objects are made with MakeOwned, and an owner or an owning list takes the
#   TOwned, so that nothing made leaks when the next step raises. Only the places below, which hand
#   a new object to an owner as it is made, call Construct.
# - a dynamic_cast: our classes are cast with Is, Cast and As, which read the class information.
#   Only the crossings between an object and its IInterface, which no class information describes,
#   use it.
# - a vector of raw pointers named after listeners, handlers or events (FListeners, Events...): a
#   list that calls its items keeps them in a TCalloutList and walks it, so that a callee may
#   remove or free items (a copy of the pointers calls freed ones).
# Usage: cmake -DSOURCE_DIR=<src> -P CheckIdioms.cmake
cmake_minimum_required(VERSION 3.25)

# Paths relative to SOURCE_DIR.
set(construct_allowed
  "Platform/System/Object.h"        # where it is defined
  "Platform/Classes/Collection.h"   # an item joins its collection, which owns it, as it is made
  "ZRL/Base/ZRL.FileFormats.XML.h"  # a node joins its parent, which owns it, as it is made
)
set(dynamic_cast_allowed
  "Platform/System/Interfaces.h"    # ObjectInterface and InterfaceObject
  "Platform/System/Exceptions.cpp"  # AsException: a caught std::exception as one of ours
)

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(file IN LISTS files)
  # One list element a line: the characters a CMake list treats specially are masked first.
  file(READ "${SOURCE_DIR}/${file}" text)
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";|" lines "|${text}")  # never empty, so none is skipped
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "//.*" "" code "${line}")
    if(code MATCHES "(^|[^A-Za-z0-9_:])Construct<" AND NOT file IN_LIST construct_allowed)
      list(APPEND violations "${file}:${number}: Construct<...> outside an owner: use MakeOwned")
    endif()
    if(code MATCHES "dynamic_cast<" AND NOT file IN_LIST dynamic_cast_allowed)
      list(APPEND violations "${file}:${number}: dynamic_cast on our classes: use Is, Cast or As")
    endif()
    if(code MATCHES "std::vector<[^<>]*\\*[ \t]*>[ \t]+[A-Za-z0-9_]*(Listener|Handler|Event)s?[ \t]*(=|{|<semicolon>)")
      list(APPEND violations "${file}:${number}: a vector of raw pointers to listeners, handlers or events: keep them in a TCalloutList and walk it")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Object model idioms:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "Object model idioms: ${count} files checked")
