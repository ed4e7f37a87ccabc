# The Debian package (cpack -G DEB). The machine-readable copyright file is
# installed by `cmake --install` too; the changelog and lintian's overrides
# only go into the package.

file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
# In a copyright file a licence text is indented by one space, with "." for an empty line.
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
set(CONTACT ${CPACK_PACKAGE_CONTACT})
set(LICENSE_TEXT ${licence})
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT changelog.Debian.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > changelog.Debian.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(debian_changelog ALL DEPENDS changelog.Debian.gz)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_only.cmake.in package_only.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/package_only.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash utility, device search, manager and simulator for QD-ETH devices")
# CPack puts the summary first and turns an empty line into the control file's ".".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qdeflash updates a device's firmware through its Ethernet boot loader
(BOOTP and TFTP). It is a console program that the device manager runs too.

qdefind lists the devices on the LAN from the command line, as text or JSON.

qdemanager, the device manager, finds devices on the LAN, opens their
configuration page, updates their firmware through qdeflash and offers a
TCP terminal (raw, Telnet or the VMPC link protocols).

qdesim is a virtual device for trying the toolkit without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Install with DESTDIR, so the capability step knows it is staging; the
# package's postinst grants the capability instead.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
# The browser opener for Config; ip(8) for running qdesim in a namespace.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, iproute2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The postinst grants the capability to the programs that asked for it
# (qde_install_program); it is written once every area has been configured,
# so a program added after this folder is listed too.
function(qde_write_postinst template bindir output)
  get_property(targets GLOBAL PROPERTY QDE_CAPABILITY_PROGRAMS)
  set(programs "")
  foreach(target IN LISTS targets)
    list(APPEND programs ${bindir}/$<TARGET_FILE_NAME:${target}>)
  endforeach()
  list(JOIN programs " " programs)
  file(READ ${template} script)
  string(REPLACE "@programs@" "${programs}" script "${script}")
  file(GENERATE OUTPUT ${output} CONTENT "${script}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
# A deferred call sees the top folder's variables, so the paths go in as text.
cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL qde_write_postinst
  [[${CMAKE_CURRENT_LIST_DIR}/postinst.in]] [[${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}]]
  [[${CMAKE_CURRENT_BINARY_DIR}/postinst]])")
