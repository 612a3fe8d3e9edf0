# What `cmake --install` lays out: the program and, except on Windows, its
# man page. The Windows build is packed by CPack into a zip of bin/bin2ram.exe
# and the README (`make win32`).
include(GNUInstallDirs)
if(WIN32)
  if(EXISTS ${PROJECT_SOURCE_DIR}/README.md)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME bin2ram-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/doc/bin2ram.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
