# The manager's place on a Linux desktop: its menu entry, its icon in the
# hicolor theme, and the AppStream description that software centres show.
if(NOT QDE_BUILD_MANAGER)
  return()
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qdemanager.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/qdemanager-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME qdemanager.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/io.github.qdeth.qdemanager.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
