# Each system's side of a platform seam lives in a file named *_posix.cpp or *_windows.cpp;
# only the one for the system being built is compiled.
macro(plumo_keep_this_system list)
  if(WIN32)
    list(FILTER ${list} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${list} EXCLUDE REGEX "_windows\\.cpp$")
  endif()
endmacro()

# One static library per folder of src/, its sources found by glob so that a new
# file needs no edit here. Dependencies point one way (see ARCHITECTURE.md).
function(plumo_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  plumo_keep_this_system(sources)
  if(sources)
    add_library(plumo_${name} STATIC ${sources})
    plumo_batch_sources(plumo_${name})
    set(scope PUBLIC)
  else()
    add_library(plumo_${name} INTERFACE)  # headers only, so far
    set(scope INTERFACE)
  endif()
  target_include_directories(plumo_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(plumo_${name} ${scope} ${M_DEPS})
endfunction()

# A library or program compiles its files in batches, each batch as one translation unit: the
# standard library, Google Test, Asio and project headers are parsed, and their templates
# compiled, once per batch instead of once per file. Helpers at file scope (an anonymous
# namespace, static) therefore need names unique within their target: a constant or helper
# that two files need belongs in a header they share. The files named after ALONE (relative to
# the calling folder) keep a helper of a name that another file of the target also uses, and
# compile on their own.
function(plumo_batch_sources target)
  cmake_parse_arguments(B "" "" "ALONE" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(file ${B_ALONE})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES
                                SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# One test binary per module, from tests/unit/<module>/*.cpp; ALONE as for
# plumo_batch_sources. WAITING marks a module whose tests mostly wait out timeouts.
function(plumo_unit_test module)
  cmake_parse_arguments(T "WAITING" "" "DEPS;ALONE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  plumo_keep_this_system(sources)
  if(NOT sources)
    return()
  endif()
  add_executable(${module}_test ${sources})
  target_link_libraries(${module}_test PRIVATE plumo_${module} ${T_DEPS} plumo_test_support
                                               GTest::gtest_main GTest::gmock)
  target_include_directories(${module}_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  plumo_batch_sources(${module}_test ALONE ${T_ALONE})
  if(CMAKE_CROSSCOMPILING OR (PLUMO_SANITIZE AND NOT T_WAITING))
    # One run per program: each start under wine, or under the sanitizers (a tenth of a second
    # to set up, another to look for leaks at the end), costs more than a whole test. Tests
    # that wait keep a run each, so that they wait side by side.
    add_test(NAME ${module}_test COMMAND ${module}_test --gtest_brief=1)
  else()
    gtest_discover_tests(${module}_test DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
