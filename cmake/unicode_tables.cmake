# The Unicode tables of text/unicode_tables.hpp (the Windows build's Unicode data), generated
# from the build host's utf8proc by a generator built with the host's compiler.
find_program(PLUMO_HOST_CXX NAMES g++ c++ REQUIRED)
function(plumo_unicode_tables target)
  set(generated ${CMAKE_BINARY_DIR}/generated/text/unicode_tables.cpp)
  set(generator ${CMAKE_BINARY_DIR}/host-tools/generate_unicode_tables)
  set(source ${PROJECT_SOURCE_DIR}/cmake/tools/generate_unicode_tables.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
            ${CMAKE_BINARY_DIR}/generated/text
    COMMAND ${PLUMO_HOST_CXX} -std=c++20 -O1 -o ${generator} ${source} -lutf8proc
    COMMAND ${generator} ${generated}
    DEPENDS ${source}
    COMMENT "Generating the Unicode tables from the host's utf8proc"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
