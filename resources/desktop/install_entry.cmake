# Install-time part of the desktop integration, run by `cmake --install`: the entry names the
# installed program by its absolute path under the prefix chosen then, and the desktop's cache of
# scheme handlers is refreshed when its tool is present (as a package install would). Expects
# PARLUNE_DESKTOP_TEMPLATE and PARLUNE_DESKTOP_STAGING to be set.

set(program "${CMAKE_INSTALL_PREFIX}/bin/parlune")
foreach(code RANGE 1 31)
  string(ASCII ${code} control)
  string(FIND "${program}" "${control}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "A desktop entry cannot name a program whose path holds control characters: ${program}")
  endif()
endforeach()
# Desktop Entry quoting: a path with reserved characters goes in double quotes, with " ` $ and \
# escaped inside; then the string-value rule doubles each backslash, and a literal % is written %%.
if(program MATCHES "[] \"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "%" "%%" PARLUNE_DESKTOP_EXEC "${program}")

configure_file("${PARLUNE_DESKTOP_TEMPLATE}" "${PARLUNE_DESKTOP_STAGING}/parlune.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
  FILES "${PARLUNE_DESKTOP_STAGING}/parlune.desktop")

find_program(PARLUNE_UPDATE_DESKTOP_DATABASE update-desktop-database)
if(PARLUNE_UPDATE_DESKTOP_DATABASE AND "$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND "${PARLUNE_UPDATE_DESKTOP_DATABASE}" -q "${CMAKE_INSTALL_PREFIX}/share/applications")
endif()
