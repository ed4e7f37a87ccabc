# qde_embed_files(<header> <name> <file>...)
#
# Writes <header> (at configure time, again whenever a file changes) with the
# files' bytes, so a program carries them wherever it runs from:
#   struct EmbeddedFile { const unsigned char* data; std::size_t size; };
#   inline const EmbeddedFile <name>[] = { ... };  // in the order given
function(qde_embed_files header name)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
           bytes "${bytes}")
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
    string(APPEND arrays "// ${shown}\ninline const unsigned char ${name}_${index}[${size}] = {\n${bytes}};\n")
    string(APPEND entries "    {${name}_${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(text "// Written by cmake/QdeEmbed.cmake.\n#pragma once\n#include <cstddef>\n\n")
  string(APPEND text "struct EmbeddedFile {\n    const unsigned char* data;\n    std::size_t size;\n};\n\n")
  string(APPEND text "${arrays}\ninline const EmbeddedFile ${name}[] = {\n${entries}};\n")
  file(CONFIGURE OUTPUT ${header} CONTENT "${text}" @ONLY)
endfunction()
