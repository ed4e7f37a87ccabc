# The Windows installer, qdeth-VERSION-setup.exe, beside the zip: made with
# Debian's makensis (qdeth.nsi) from both programs, the About logo, the
# licence and a readme for the installed toolkit.
#   cmake --build build-windows --target installer
find_program(QDE_MAKENSIS makensis)
if(QDE_MAKENSIS AND TARGET qdemanager)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/installer-readme.txt installer/README.txt @ONLY NEWLINE_STYLE CRLF)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/installer)
  set(setup ${CMAKE_BINARY_DIR}/qdeth-${PROJECT_VERSION}-setup.exe)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qdemanager> $<TARGET_FILE:qdeflash>
            ${PROJECT_SOURCE_DIR}/manager/qdep.qdp ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${stage}
    COMMAND ${QDE_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DOUTFILE=${setup}
            ${CMAKE_CURRENT_LIST_DIR}/qdeth.nsi
    DEPENDS qdemanager qdeflash ${CMAKE_CURRENT_LIST_DIR}/qdeth.nsi ${stage}/README.txt
            ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${PROJECT_SOURCE_DIR}/manager/qdep.qdp
    COMMENT "Building the Windows installer")
  add_custom_target(installer DEPENDS ${setup})
endif()
