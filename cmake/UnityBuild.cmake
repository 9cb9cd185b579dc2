# Unity builds (-DCMAKE_UNITY_BUILD=ON, as scripts/test builds): each target's units are compiled in
# batches, so that the headers they share and the inline code they instantiate are compiled once a
# batch instead of once a unit. A unit's names then have to be its own within its batch: helpers in
# anonymous namespaces are named for what they do in that unit, or shared through a header.
#
# A unit that reaches Xlib's headers stays out of the batches: Xlib defines None, True, Bool and
# Status as macros, and they would break the units after it.

# Whether <file> includes Xlib, itself or through the headers it includes ("..." includes are looked
# up beside the file, in src/ and in tests/). The answers are kept for the configure run.
function(_skineditor_reaches_xlib file result)
  get_property(known GLOBAL PROPERTY "SKINEDITOR_XLIB:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "SKINEDITOR_XLIB:${file}")
    set(${result} ${answer} PARENT_SCOPE)
    return()
  endif()
  # No while it is being read, so that headers including each other end.
  set_property(GLOBAL PROPERTY "SKINEDITOR_XLIB:${file}" OFF)
  set(answer OFF)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(folder "${file}" DIRECTORY)
  foreach(line IN LISTS includes)
    if(line MATCHES "<X11/")
      set(answer ON)
      break()
    endif()
    if(NOT line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    foreach(base IN ITEMS "${folder}" "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
      if(EXISTS "${base}/${name}")
        _skineditor_reaches_xlib("${base}/${name}" reached)
        if(reached)
          set(answer ON)
        endif()
        break()
      endif()
    endforeach()
    if(answer)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "SKINEDITOR_XLIB:${file}" ${answer})
  set(${result} ${answer} PARENT_SCOPE)
endfunction()

# Takes the units that reach Xlib out of the batches of every target under <folder>.
function(skineditor_unity_exclusions folder)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "LIBRARY|EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${folder}/${source}")
      endif()
      if(NOT EXISTS "${source}")
        continue()  # made by the build
      endif()
      _skineditor_reaches_xlib("${source}" reached)
      if(reached)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    skineditor_unity_exclusions("${child}")
  endforeach()
endfunction()
