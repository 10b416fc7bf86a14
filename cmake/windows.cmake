# The Windows build (cross-built with cmake/toolchain-mingw-w64.cmake): one static .exe that
# needs no DLL beyond the system's own.
#
# The header-only libraries come from the build host's Debian packages as they are. Only their
# own folders are put on the include path (never the host's /usr/include, which holds the
# Linux C library's headers), through links in the build tree.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(entry asio asio.hpp fmt spdlog nlohmann)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/bootstrap")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${host_headers}/${entry} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers})

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
find_package(Threads REQUIRED)

# Windows 10 1809 and later: the console's virtual-terminal modes. The W functions are called
# by name, so no UNICODE switch is needed.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
add_link_options(-static)

include(${CMAKE_CURRENT_LIST_DIR}/unicode_tables.cmake)
