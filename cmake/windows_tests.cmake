# GoogleTest for the Windows tests, built from the host's Debian sources (its own CMake gives
# the GTest:: names), and wine to run them
# (scripts/wine-run) in a prefix of the build's own.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  target_compile_options(${lib} PRIVATE -w)  # not our code: its warnings are not our errors
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
