# Helpers shared by every library and test folder.

# skineditor_library(<target> [SOURCES <globs>...] [DEPS <targets>...] [PACKAGES <pkg-config modules>...])
# Builds every .cpp of the calling folder into a static library, or the files the SOURCES globs
# match (relative to the calling folder) when a folder holds more than one library or a library
# takes units of src/WQB/. Sources are globbed so that a new unit needs no edit here; includes are
# written from src/.
function(skineditor_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PACKAGES" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES "*.cpp")
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCES})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  # The headers are C++20 for whoever includes them; the definitions they need come with the
  # libraries too (each states its own as PUBLIC), so a program that links one needs no flag of ours.
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PACKAGES)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${target}_pkgs REQUIRED IMPORTED_TARGET ${ARG_PACKAGES})
    target_link_libraries(${target} PRIVATE PkgConfig::${target}_pkgs)
  endif()
endfunction()

# skineditor_tests(<target> START <library> LIBS <libraries>... [RUN_WITH <command>...])
# One GoogleTest executable from every .cpp of the calling folder, registered with ctest. Its main
# (tests/Support/TestMain.cpp) starts <library> (platform, controls, zrl_base, zrl_graphics, zrl_ui,
# zrl_ui_controls, skin_model or editor, the highest library the tests use) before the tests and
# ends it after, as the program does, and makes an error nobody could raise fail the running test.
# RUN_WITH runs it through a command that starts it (tests/smoke/with-xvfb for the tests that need a
# display).
set(SKINEDITOR_START_platform "Platform/Windows/PlatformLibrary.h;Platform" CACHE INTERNAL "")
set(SKINEDITOR_START_controls "Platform/Controls/ControlsLibrary.h;Controls" CACHE INTERNAL "")
set(SKINEDITOR_START_zrl_base "ZRL/Base/ZRL.Base.h;ZRLBase" CACHE INTERNAL "")
set(SKINEDITOR_START_zrl_graphics "ZRL/Graphics/ZRL.GraphicsLibrary.h;ZRLGraphics" CACHE INTERNAL "")
set(SKINEDITOR_START_zrl_ui "ZRL/UI/ZRL.UILibrary.h;ZRLUI" CACHE INTERNAL "")
set(SKINEDITOR_START_zrl_ui_controls "ZRL/UI/Controls/ZRL.UIControlsLibrary.h;ZRLUIControls" CACHE INTERNAL "")
set(SKINEDITOR_START_skin_model "ThemeEditor/KVX.SkinModel.h;SkinModel" CACHE INTERNAL "")
set(SKINEDITOR_START_editor "Editor/KVX.EditorLibrary.h;Editor" CACHE INTERNAL "")
function(skineditor_tests target)
  cmake_parse_arguments(ARG "" "START" "LIBS;RUN_WITH" ${ARGN})
  if(NOT DEFINED SKINEDITOR_START_${ARG_START})
    message(FATAL_ERROR "skineditor_tests(${target}): START names no library: '${ARG_START}'")
  endif()
  list(GET SKINEDITOR_START_${ARG_START} 0 header)
  list(GET SKINEDITOR_START_${ARG_START} 1 routine)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${sources} "${PROJECT_SOURCE_DIR}/tests/Support/TestMain.cpp")
  # Shared test helpers are included as "Support/...".
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${target} PRIVATE TEST_LIBRARY_HEADER="${header}"
    TEST_LIBRARY_START=Initialize${routine} TEST_LIBRARY_END=Finalize${routine})
  set(start_library ${ARG_START})
  if(start_library STREQUAL "platform")
    set(start_library platform_windows)
  elseif(start_library STREQUAL "controls")
    set(start_library platform_controls)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${start_library} platform_system GTest::gtest GTest::gmock)
  add_test(NAME ${target} COMMAND ${ARG_RUN_WITH} $<TARGET_FILE:${target}> --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8")
endfunction()

# skineditor_resources(<target> FOLDER <folder> FUNCTION <name>)
# Builds the files of <folder>/<TYPE>/ into a static library whose function `HINST <name>() noexcept`
# answers their table (the layout is described in res/README.md). Each file becomes a C++ array at
# build time, so editing one recompiles only that one.
include("${CMAKE_CURRENT_LIST_DIR}/ResourceTable.cmake")
set(SKINEDITOR_RESOURCE_TABLE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ResourceTable.cmake")
set(SKINEDITOR_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake")
# Built by res/skin/CMakeLists.txt.
set(SKINEDITOR_TEMPLATE_ARCHIVE "${PROJECT_BINARY_DIR}/res/skin/Template.tvsk")
set(SKINEDITOR_EMBED_FOLDER_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFolder.cmake")
set(SKINEDITOR_COMPOSE_LANGUAGE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ComposeLanguage.cmake")
function(skineditor_resources target)
  cmake_parse_arguments(ARG "" "FOLDER;FUNCTION" "" ${ARGN})
  # Only so that a file added or removed is noticed by the next build.
  file(GLOB watched CONFIGURE_DEPENDS LIST_DIRECTORIES false "${ARG_FOLDER}/*/*")
  skineditor_resource_list("${ARG_FOLDER}")
  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(sources "")
  set(symbols "")
  foreach(file type name key IN ZIP_LISTS RESOURCE_FILES RESOURCE_TYPES RESOURCE_NAMES RESOURCE_KEYS)
    set(symbol "${target}_${key}")
    set(output "${generated_dir}/${key}.cpp")
    file(RELATIVE_PATH relative "${ARG_FOLDER}" "${file}")
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" "-DINPUT=${file}" "-DOUTPUT=${output}" "-DSYMBOL=${symbol}"
              "-DTYPE=${type}" "-DNAME=${name}" -P "${SKINEDITOR_EMBED_SCRIPT}"
      DEPENDS "${file}" "${SKINEDITOR_EMBED_SCRIPT}" "${SKINEDITOR_RESOURCE_TABLE_SCRIPT}"
      COMMENT "Embedding resource ${relative}" VERBATIM)
    list(APPEND sources "${output}")
    list(APPEND symbols "${symbol}")
  endforeach()
  skineditor_resource_table("${ARG_FUNCTION}" "${symbols}" table)
  file(GENERATE OUTPUT "${generated_dir}/Table.cpp" CONTENT
"// Generated from ${ARG_FOLDER}; do not edit.
#include \"Platform/Classes/Resources.h\"

${table}")
  add_library(${target} STATIC "${generated_dir}/Table.cpp" ${sources})
  # Arrays of bytes share nothing a batch could compile once.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # The table includes the system library's headers: it takes their definitions with them.
  target_link_libraries(${target} PRIVATE platform_system)
endfunction()

# skineditor_resource_generator(<library> FUNCTION <name>)
# The generator program of <library>'s level, made from the .cpp files of the calling folder (one
# of res/'s lower-case folders) with the generator library and <library> itself. The build runs it
# with a fresh folder to fill (res/README.md's layout); what it writes there becomes a table whose
# function `HINST <name>() noexcept` answers it, linked into <library> for every program that links
# <library>. The generator runs before that table exists, so it links an empty one of that name.
function(skineditor_resource_generator library)
  cmake_parse_arguments(ARG "" "FUNCTION" "" ${ARGN})
  set(generator "${library}_generator")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${generator} ${sources})
  # A few units of drawing code each, run once by the build: batches would gain nothing.
  set_target_properties(${generator} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${generator} PRIVATE resource_generator ${library})
  set_target_properties(${generator} PROPERTIES SKINEDITOR_RESOURCE_GENERATOR ON)
  skineditor_resources(${library}_no_resources FOLDER "${CMAKE_CURRENT_BINARY_DIR}/no_resources"
    FUNCTION ${ARG_FUNCTION})

  set(folder "${CMAKE_CURRENT_BINARY_DIR}/resources")
  set(table "${CMAKE_CURRENT_BINARY_DIR}/${library}_resources.cpp")
  add_custom_command(OUTPUT "${table}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${folder}"
    COMMAND ${generator} "${folder}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${folder}" "-DOUTPUT=${table}" "-DFUNCTION=${ARG_FUNCTION}"
            "-DPREFIX=${library}_resources" -P "${SKINEDITOR_EMBED_FOLDER_SCRIPT}"
    DEPENDS ${generator} "${SKINEDITOR_EMBED_FOLDER_SCRIPT}" "${SKINEDITOR_RESOURCE_TABLE_SCRIPT}"
    COMMENT "Generating the resources of ${library}" VERBATIM)
  add_library(${library}_resources STATIC "${table}")
  set_target_properties(${library}_resources PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${library}_resources PRIVATE platform_system)
  target_link_libraries(${library} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:SKINEDITOR_RESOURCE_GENERATOR>>,${library}_no_resources,${library}_resources>")
endfunction()

# skineditor_zip_folder(<target> FOLDER <folder> OUTPUT <archive> [ENTRIES <names>...] [DEPENDS <files>...])
# Zips what <folder> holds (its files and folders, with a directory entry for each folder) into
# <archive> at build time with cmake's own archiver, so tests read archives that another writer made.
# <target> builds it; it is rebuilt when a file of the folder changes. A folder that the build itself
# fills names its top-level ENTRIES and the files (outputs of this folder's commands) it DEPENDS on.
function(skineditor_zip_folder target)
  cmake_parse_arguments(ARG "" "FOLDER;OUTPUT" "ENTRIES;DEPENDS" ${ARGN})
  if(ARG_ENTRIES)
    set(files ${ARG_DEPENDS})
    set(children ${ARG_ENTRIES})
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${ARG_FOLDER}/*")
    file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${ARG_FOLDER}" "${ARG_FOLDER}/*")
  endif()
  list(SORT children)
  add_custom_command(OUTPUT "${ARG_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${ARG_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARG_OUTPUT}" --format=zip -- ${children}
    WORKING_DIRECTORY "${ARG_FOLDER}"
    DEPENDS ${files}
    COMMENT "Zipping ${ARG_FOLDER}" VERBATIM)
  add_custom_target(${target} DEPENDS "${ARG_OUTPUT}")
endfunction()

# skineditor_template_beside(<executable>)
# Puts the template project (res/skin/CMakeLists.txt builds it) at Data/Template.tvsk in the folder
# of <executable>, where the program looks for it, before <executable> is built; and beside it the
# files of data/Data (the device list).
function(skineditor_template_beside executable)
  add_custom_target(${executable}_template
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${SKINEDITOR_TEMPLATE_ARCHIVE}"
            "$<TARGET_FILE_DIR:${executable}>/Data/Template.tvsk"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${PROJECT_SOURCE_DIR}/data/Data/Devices.xml"
            "$<TARGET_FILE_DIR:${executable}>/Data/Devices.xml"
    COMMENT "Placing the template project beside ${executable}" VERBATIM)
  add_dependencies(${executable}_template skin_model_template)
  add_dependencies(${executable} ${executable}_template)
endfunction()

# skineditor_languages_beside(<executable>)
# Puts the language files of data/Langs (each with the program's icon, which res/editor draws, in
# its "File" section) into Langs/ and the help pages of data/Help into Help/ in the folder of
# <executable>, where the program looks for them, before <executable> is built.
function(skineditor_languages_beside executable)
  set(icon "${PROJECT_BINARY_DIR}/res/editor/resources/ICON/MAINICON.ico")
  set(table "${PROJECT_BINARY_DIR}/res/editor/editor_resources.cpp")
  file(GLOB languages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/Langs/*.lng")
  file(GLOB help CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/Help/*")
  set(outputs)
  foreach(language IN LISTS languages)
    get_filename_component(name "${language}" NAME)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${executable}_Langs/${name}")
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/${executable}_Langs"
      COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${language}" "-DICON=${icon}" "-DOUTPUT=${output}"
              -P "${SKINEDITOR_COMPOSE_LANGUAGE_SCRIPT}"
      DEPENDS "${language}" "${table}" "${SKINEDITOR_COMPOSE_LANGUAGE_SCRIPT}"
      COMMENT "Writing the language file ${name}" VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${executable}_languages
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${executable}>/Langs"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${outputs} "$<TARGET_FILE_DIR:${executable}>/Langs/"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:${executable}>/Help"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${help} "$<TARGET_FILE_DIR:${executable}>/Help/"
    DEPENDS ${outputs} ${help}
    COMMENT "Placing the language files and the help beside ${executable}" VERBATIM)
  add_dependencies(${executable}_languages editor_resources)
  add_dependencies(${executable} ${executable}_languages)
endfunction()
