# qde_install_program(<target> [BIND_CAPABILITY])
#
# Installs a program into the binary directory. BIND_CAPABILITY: the program
# binds ports below 1024, so an install run as root also grants it
# cap_net_bind_service (setcap), which lets any user run it. Otherwise the
# install says how to grant it by hand. A staged install (DESTDIR) grants
# nothing: copying or packing the tree would not keep the capability, and the
# Debian package grants it when it is installed (packaging/postinst).
function(qde_install_program target)
  cmake_parse_arguments(P "BIND_CAPABILITY" "" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT P_BIND_CAPABILITY OR WIN32)  # Windows has no privileged ports
    return()
  endif()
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
