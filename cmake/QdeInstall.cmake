# qde_install_program(<target> [BIND_CAPABILITY])
#
# Installs a program into the binary directory (on Windows, the top of the
# installation), stripped as the packages'
# programs are (QDE_INSTALL_STRIP; `cmake --install --strip` strips anyway).
#
# BIND_CAPABILITY: the program binds fixed ports below 1024, so an install run
# as root also grants it cap_net_bind_service (setcap), which lets any user
# run it, and so does the Debian package's postinst, which lists every such
# program. Never for a program whose ports come from its command line: the
# capability would let any user take any low port of the host. Without root
# the install says how to grant it by hand. A staged install (DESTDIR) grants
# nothing: copying or packing the tree would not keep the capability.
option(QDE_INSTALL_STRIP "cmake --install strips the programs" ON)

function(qde_install_program target)
  cmake_parse_arguments(P "BIND_CAPABILITY" "" "" ${ARGN})
  install(CODE "
    if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
      set(CMAKE_INSTALL_DO_STRIP ${QDE_INSTALL_STRIP})
    endif()
  ")
  if(WIN32)  # beside the readme at the top of the zip; no ELF sections to trim, no privileged ports
    install(TARGETS ${target} RUNTIME DESTINATION .)
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
  # The compiler's version notes are of no use in a stripped program (Debian's strip drops them too).
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"${file}\")
    endif()
  ")
  if(NOT P_BIND_CAPABILITY)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QDE_CAPABILITY_PROGRAMS ${target})
  install(CODE "
    set(file \"${file}\")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    find_program(QDE_SETCAP setcap PATHS /usr/sbin /sbin)
    if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      message(STATUS \"Staged install (DESTDIR): cap_net_bind_service not granted to \${file}\")
    elseif(uid STREQUAL \"0\" AND QDE_SETCAP)
      execute_process(COMMAND \${QDE_SETCAP} cap_net_bind_service=ep \${file} RESULT_VARIABLE rc)
      if(rc EQUAL 0)
        message(STATUS \"Granted cap_net_bind_service to \${file}\")
      else()
        message(WARNING \"setcap failed on \${file}; run it as root: setcap cap_net_bind_service=ep \${file}\")
      endif()
    else()
      message(STATUS \"\${file} needs root or: sudo setcap cap_net_bind_service=ep \${file}\")
    endif()
  ")
endfunction()
