# Helpers shared by every library and test folder.

# skineditor_library(<target> [DEPS <targets>...] [PACKAGES <pkg-config modules>...])
# Builds every .cpp of the calling folder into a static library. Sources are globbed so that a
# new unit needs no edit here; includes are written from src/.
function(skineditor_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PACKAGES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(ARG_PACKAGES)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${target}_pkgs REQUIRED IMPORTED_TARGET ${ARG_PACKAGES})
    target_link_libraries(${target} PRIVATE PkgConfig::${target}_pkgs)
  endif()
endfunction()

# skineditor_tests(<target> LIBS <libraries>...)
# One GoogleTest executable from every .cpp of the calling folder, registered with ctest.
function(skineditor_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8")
endfunction()
