# Fails when a class derives from an interface that neither its ZRL_IMPLEMENT_CLASS (or
# ZRL_TEMPLATE_CLASS) list nor an ancestor's names: Supports would answer empty for it. Also when a
# class derives from a declared class without declaring ZRL_CLASS itself, which Construct catches at
# compile time but a class only ever made by the class registry would not. The compiler
# cannot see this (the list is in the .cpp, and interfaces cannot carry a probe of their own), so the
# build reads the sources. Interfaces are the classes that declare ZRL_INTERFACE_ID; an interface's
# own interface bases count as derived from too, and an ancestor is any other base.
# Usage: cmake -DSOURCE_DIR=<dir>[,<dir>...] -P CheckClasses.cmake
cmake_minimum_required(VERSION 3.25)

set(patterns "")
string(REPLACE "," ";" dirs "${SOURCE_DIR}")
foreach(dir IN LISTS dirs)
  list(APPEND patterns "${dir}/*.h" "${dir}/*.cpp")
endforeach()
file(GLOB_RECURSE files ${patterns})

set(classes "")
foreach(file IN LISTS files)
  file(READ "${file}" text)
  # Comments would hide or fake declarations.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")

  # Class heads with a base list: "class TName [final] : bases {".
  string(REGEX MATCHALL "(class|struct)[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[ \t\n]*(final[ \t\n]*)?:[^:][^{;]*\\{" heads "${text}")
  foreach(head IN LISTS heads)
    string(REGEX MATCH "(class|struct)[ \t\n]+([A-Za-z_][A-Za-z0-9_]*)" _ "${head}")
    set(name "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^[^:]*:" "" bases "${head}")
    string(REGEX REPLACE "[{\n\t]" " " bases "${bases}")
    # Only top-level bases: drop template arguments, innermost first.
    set(previous "")
    while(NOT bases STREQUAL previous)
      set(previous "${bases}")
      string(REGEX REPLACE "<[^<>]*>" "" bases "${bases}")
    endwhile()
    string(REPLACE "," ";" bases "${bases}")
    set(names "")
    foreach(base IN LISTS bases)
      string(REGEX REPLACE "(public|protected|private|virtual)" "" base "${base}")
      string(STRIP "${base}" base)
      list(APPEND names "${base}")
    endforeach()
    list(APPEND classes "${name}")
    list(APPEND bases_of_${name} ${names})
  endforeach()

  string(REGEX MATCHALL "ZRL_INTERFACE_ID\\([ \t]*[A-Za-z_][A-Za-z0-9_]*" ids "${text}")
  foreach(id IN LISTS ids)
    string(REGEX REPLACE "^ZRL_INTERFACE_ID\\([ \t]*" "" id "${id}")
    set(interface_${id} TRUE)
  endforeach()

  string(REGEX MATCHALL "ZRL_CLASS\\([ \t]*[A-Za-z_][A-Za-z0-9_]*" decls "${text}")
  foreach(decl IN LISTS decls)
    string(REGEX REPLACE "^ZRL_CLASS\\([ \t]*" "" decl "${decl}")
    set(declared_${decl} TRUE)
  endforeach()

  # Listed interfaces, from the .cpp's ZRL_IMPLEMENT_CLASS or the template's ZRL_TEMPLATE_CLASS.
  string(REGEX MATCHALL "ZRL_(IMPLEMENT|TEMPLATE)_CLASS\\([^)]*\\)" lists "${text}")
  foreach(entry IN LISTS lists)
    string(REGEX REPLACE "^ZRL_[A-Z]+_CLASS\\(|\\)$" "" entry "${entry}")
    string(REGEX REPLACE "<[^)]*>" "" entry "${entry}")  # a specialisation's arguments
    string(REPLACE "," ";" entry "${entry}")
    list(POP_FRONT entry name)
    string(STRIP "${name}" name)
    set(listed "")
    foreach(item IN LISTS entry)
      string(STRIP "${item}" item)
      list(APPEND listed "${item}")
    endforeach()
    list(APPEND listed_by_${name} ${listed})
    set(declared_${name} TRUE)
  endforeach()
endforeach()

# The interfaces a class derives from (with those they derive from), and what it and its
# ancestors list.
function(walk_bases class out_derived out_listed)
  set(derived "")
  set(listed "")
  set(seen "")
  set(pending "${class}")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${current}")
    if(interface_${current})
      list(APPEND derived "${current}")
    else()
      list(APPEND listed ${listed_by_${current}})
    endif()
    list(APPEND pending ${bases_of_${current}})
  endwhile()
  set(${out_derived} "${derived}" PARENT_SCOPE)
  set(${out_listed} "${listed}" PARENT_SCOPE)
endfunction()

set(violations "")
list(REMOVE_DUPLICATES classes)
foreach(class IN LISTS classes)
  if(interface_${class})
    continue()
  endif()
  if(NOT declared_${class})
    # A class of the object model without its own identity reports its parent's name, and the
    # class registry would make the parent in its place.
    foreach(base IN LISTS bases_of_${class})
      if(declared_${base})
        list(APPEND violations "${class} derives from ${base} but does not declare ZRL_CLASS")
        break()
      endif()
    endforeach()
    continue()
  endif()
  walk_bases("${class}" derived listed)
  foreach(interface IN LISTS derived)
    if(NOT interface IN_LIST listed)
      list(APPEND violations "${class} derives from ${interface}, which neither it nor an ancestor lists")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Class declarations:\n  ${text}")
endif()
list(LENGTH classes count)
message(STATUS "Class declarations: ${count} classes checked, every interface listed")
