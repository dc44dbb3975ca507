# voicerec_library(<name> [DEPS <targets>...])
# One static library per folder: every .cpp and .h of the calling folder (and below) is a source.
# Listing the headers lets AUTOMOC see a new Q_OBJECT header in an existing build tree.
# Headers are included by their path from the repository root ("platform/core/Paths.h").
function(voicerec_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder with headers only (or none yet) still names its dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# voicerec_test(<name> [DEPS <targets>...] [LABELS <labels>...] [ENVIRONMENT <VAR=value>...]
#               [LAUNCHER <program>])
# One GoogleTest executable per test folder; every .cpp of the calling folder is a source and
# tests/support (main, fixtures) is linked in. Each test case becomes one ctest test. A LAUNCHER
# (e.g. dbus-run-session) runs the executable, for listing the tests and for each test.
function(voicerec_test name)
  cmake_parse_arguments(ARG "" "LAUNCHER" "DEPS;LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${headers})
  target_link_libraries(${name} PRIVATE test_support ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  if(ARG_LAUNCHER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${ARG_LAUNCHER})
  endif()
  set(properties ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
