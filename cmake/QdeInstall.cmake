# qde_install_program(<target> [BIND_CAPABILITY])
#
# Installs a program into the binary directory. BIND_CAPABILITY: the program
# binds fixed ports below 1024, so an install run as root also grants it
# cap_net_bind_service (setcap), which lets any user run it, and so does the
# Debian package's postinst (packaging/postinst.in lists every such program).
# Never for a program whose ports come from its command line: the capability
# would let any user take any low port of the host. Otherwise the install
# says how to grant it by hand. A staged install (DESTDIR) grants nothing:
# copying or packing the tree would not keep the capability.
function(qde_install_program target)
  cmake_parse_arguments(P "BIND_CAPABILITY" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT P_BIND_CAPABILITY OR WIN32)  # Windows has no privileged ports
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY QDE_CAPABILITY_PROGRAMS ${target})
  install(CODE "
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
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
