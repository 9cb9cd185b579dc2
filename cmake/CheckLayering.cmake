# Fails when a source file includes a header of a library above its own (or, in the headless
# libraries, of a window backend or the control framework), includes cairo or Pango
# outside the platform layer's .cpp files, or includes X11 anywhere but the X11 backend's wrapper
# (which undefines the macros Xlib leaves behind).
# It also keeps the headers that nearly every unit reads cheap to compile: a forward header
# (Forward.h, ZRL.Forward.h) includes nothing but another forward header, and the core library's
# headers include neither the containers' umbrella (each container has its own header) nor the
# window layer or the drawing layer's handles, which only its .cpp files need.
# Usage: cmake -DSOURCE_DIR=<src> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)

# Each library's files and the folders they may include from (comma-separated). A library's files
# are the paths that begin with its pattern (a regular expression); the first match wins, so deeper
# folders come before their parents. In the allowed list an entry ending in "/" allows only that
# exact folder (ZRL/UI/ may include ZRL/UI/X.h but not ZRL/UI/Controls/Y.h; Platform/Windows/ allows
# the window layer but not its backends' folders), any other entry its subfolders too.
# The core, graphics and skin-model libraries are headless: of the platform they see the system,
# classes, drawing and the window layer, never a backend nor the control framework. The skin model
# is ThemeEditor/ (the WQB units are built into the core library and the skin model, but for the
# recent list, which the editor's library builds and which fills a menu); it sees
# neither the UI libraries nor the editor. The editor, Editor/, is the top floor and sees everything.
set(headless_platform "Platform/System,Platform/Classes,Platform/Graphics,Platform/Windows/")
set(skin_model "${headless_platform},ZRL/Base,ZRL/Graphics,WQB,ThemeEditor")
set(layers
  "Platform/System/|Platform/System"
  "Platform/Classes/|Platform/System,Platform/Classes"
  "Platform/Graphics/|Platform/System,Platform/Classes,Platform/Graphics"
  "Platform/Windows/|Platform/System,Platform/Classes,Platform/Graphics,Platform/Windows"
  "Platform/Controls/|${headless_platform},Platform/Controls"
  "ZRL/Base/|${headless_platform},ZRL/Base"
  "ZRL/Graphics/|${headless_platform},ZRL/Base,ZRL/Graphics"
  "ZRL/UI/Controls/|Platform,ZRL/Base,ZRL/Graphics,ZRL/UI"
  "ZRL/UI/|Platform,ZRL/Base,ZRL/Graphics,ZRL/UI/"
  "Pack/|Platform,ZRL,Pack"
  "WQB/WQB.RecentList|${headless_platform},Platform/Controls,ZRL,WQB"
  "WQB/|${headless_platform},ZRL/Base,WQB"
  "ThemeEditor/|${skin_model}"
  "Editor/|Platform,ZRL,Pack,WQB,ThemeEditor,Editor"
)
set(project_roots "Platform/" "ZRL/" "Pack/" "WQB/" "ThemeEditor/" "Editor/")
set(x11_wrapper "Platform/Windows/X11/XlibWrapper.h")
set(forward_header_pattern "(^|/|\\.)Forward\\.h$")
set(base_header_pattern "^ZRL/Base/[^/]+\\.h$")
set(heavy_for_base_headers
  "ZRL/Base/ZRL.Classes.Collections.h"
  "Platform/Windows/Windows.h"
  "Platform/Graphics/Gdi.h"
)

function(layer_of path out_allowed)
  foreach(entry IN LISTS layers)
    string(REPLACE "|" ";" parts "${entry}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 pattern)
    if(path MATCHES "^${pattern}")
      list(SUBLIST parts 1 -1 allowed)
      set(${out_allowed} "${allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_allowed} "" PARENT_SCOPE)
endfunction()

# True when the include names a folder in the allowed list. An entry ending in "/" allows only
# that exact folder (ZRL/UI/ may include ZRL/UI/X.h but not ZRL/UI/Controls/Y.h).
function(include_allowed inc allowed out)
  foreach(a IN LISTS allowed)
    if(a MATCHES "/$")
      if(inc MATCHES "^${a}[^/]+$")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    elseif(inc MATCHES "^${a}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(file IN LISTS files)
  layer_of("${file}" allowed)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(inc "${CMAKE_MATCH_1}")
    if(file MATCHES "${forward_header_pattern}" AND NOT inc MATCHES "${forward_header_pattern}")
      list(APPEND violations "${file}: a forward header includes only forward headers, yet it includes <${inc}>")
      continue()
    endif()
    if(file MATCHES "${base_header_pattern}" AND inc IN_LIST heavy_for_base_headers)
      list(APPEND violations "${file}: a core library header includes \"${inc}\": include the one header it needs, or move the use to the .cpp")
      continue()
    endif()
    if(inc MATCHES "^(X11/|cairo|pango|glib)")
      set(ok FALSE)
      if(inc MATCHES "^X11/")
        if(file STREQUAL x11_wrapper)
          set(ok TRUE)
        endif()
      elseif(file MATCHES "^Platform/.*\\.cpp$")
        set(ok TRUE)
      endif()
      if(NOT ok)
        if(inc MATCHES "^X11/")
          list(APPEND violations "${file}: <${inc}> outside ${x11_wrapper}")
        else()
          list(APPEND violations "${file}: system header <${inc}> outside the platform layer's sources")
        endif()
      endif()
      continue()
    endif()
    set(is_project FALSE)
    foreach(root IN LISTS project_roots)
      if(inc MATCHES "^${root}")
        set(is_project TRUE)
      endif()
    endforeach()
    if(is_project)
      include_allowed("${inc}" "${allowed}" ok)
      if(NOT ok)
        list(JOIN allowed ", " seen)
        list(APPEND violations "${file}: includes \"${inc}\", outside what its library may include (${seen})")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering violations:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "Layering: ${count} files checked, no violations")
