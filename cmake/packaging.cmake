# What `cmake --install` lays out, for each of the three ways bin2ram reaches
# its users (scripts/make-win32.sh and scripts/make-deb.sh pack the first
# two from it):
#   Windows       a zip (`make win32`), bin2ram-VERSION-win32.zip, whose
#                 one folder bin2ram-VERSION-win32/ holds bin2ram.exe,
#                 README.txt (from doc/README-windows.txt), LICENSE.txt,
#                 examples/demo.bin and examples/convert.bat, the text files
#                 with CR LF line ends so that Notepad and cmd read them.
#   BIN2RAM_DEB   the Debian package (`make deb`): /usr/bin/bin2ram, the man
#                 page and changelog compressed, the licence as Debian's
#                 machine-readable copyright file.
#   otherwise     `make install`: bin/bin2ram, the man page, the licence,
#                 and the record that `make uninstall` reads.
include(GNUInstallDirs)
option(BIN2RAM_DEB "Lay out the install as the Debian package (make deb)" OFF)
# Folders that the install makes are 0755 at most; the umask still takes
# its share, which `make install` fixes at 022 (and make-deb.sh and
# make-win32.sh, which pack what `cmake --install` lays out).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Source file, name in the zip; each with CR LF line ends, and @VERSION@
  # in them the project's version. demo.bin too, so that Notepad before
  # Windows 10 1809 shows it as lines; bin2ram reads either line end.
  set(win32_text doc/README-windows.txt README.txt LICENSE LICENSE.txt examples/convert.bat examples/convert.bat
      examples/demo.bin examples/demo.bin)
  set(win32_outputs "")
  while(win32_text)
    list(POP_FRONT win32_text from to)
    set(out ${PROJECT_BINARY_DIR}/win32-text/${to})
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from} -DOUT=${out}
                -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/win32_text.cmake
        # CMakeLists.txt for the version in project().
        DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${PROJECT_SOURCE_DIR}/cmake/win32_text.cmake
                ${PROJECT_SOURCE_DIR}/CMakeLists.txt
        COMMENT "${to} with CR LF line ends"
        VERBATIM)
    list(APPEND win32_outputs ${out})
  endwhile()
  add_custom_target(win32_text ALL DEPENDS ${win32_outputs})
  install(TARGETS bin2ram RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/win32-text/README.txt ${PROJECT_BINARY_DIR}/win32-text/LICENSE.txt
          DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/win32-text/examples/demo.bin ${PROJECT_BINARY_DIR}/win32-text/examples/convert.bat
          DESTINATION examples)
elseif(BIN2RAM_DEB)
  # Neither the tree's path nor the build folder's may reach the program
  # (through the debug info its build id is made from), wherever the tree
  # lies and whatever BUILD is called: dpkg-buildflags maps the tree to "."
  # only where its path holds no space or quote, this always. The build
  # folder, the compiler's current folder (DW_AT_comp_dir), becomes the one
  # that `make deb` uses by default; of two maps that fit a path, the last
  # one given is taken, so this one wins inside the tree.
  foreach(target bin2ram bin2ram_cli bin2ram_image)
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                                             "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build/deb")
  endforeach()
  find_program(BIN2RAM_GZIP gzip REQUIRED)
  # lintian wants both compressed at the highest level and without a time
  # stamp, so that the package is the same whenever it is built.
  set(deb_doc ${PROJECT_BINARY_DIR}/deb-doc)
  add_custom_command(OUTPUT ${deb_doc}/bin2ram.1.gz ${deb_doc}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -DGZIP=${BIN2RAM_GZIP} -DOUT=${deb_doc}
              -DFILES=${PROJECT_SOURCE_DIR}/doc/bin2ram.1,${PROJECT_SOURCE_DIR}/doc/changelog
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_docs.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/bin2ram.1 ${PROJECT_SOURCE_DIR}/doc/changelog
              ${PROJECT_SOURCE_DIR}/cmake/gzip_docs.cmake
      VERBATIM)
  add_custom_target(deb_doc ALL DEPENDS ${deb_doc}/bin2ram.1.gz ${deb_doc}/changelog.gz)
  # The copyright file carries the licence's terms from LICENSE (the holder
  # has a field of its own), indented, with "." for each empty line.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(FIND "${license}" "Permission is hereby granted" terms)
  string(SUBSTRING "${license}" ${terms} -1 license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " license "${license}")
  file(WRITE ${deb_doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: bin2ram

Files: *
Copyright: 2026 the bin2ram authors
License: Expat
 ${license}
")
  install(TARGETS bin2ram RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${deb_doc}/bin2ram.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${deb_doc}/copyright ${deb_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME bin2ram)
  # The control file from which dpkg-gencontrol writes the package's own,
  # with its Version, Architecture, Installed-Size and Depends (from
  # dpkg-shlibdeps), in the folder where make-deb.sh runs them.
  file(WRITE ${PROJECT_BINARY_DIR}/package/debian/control
"Source: bin2ram
Section: electronics
Priority: optional
Maintainer: The bin2ram authors <bin2ram@users.noreply.invalid>

Package: bin2ram
Architecture: any
Depends: \${shlibs:Depends}
Description: ${PROJECT_DESCRIPTION}
 bin2ram reads the .bin text file that an assembler writes for a 16-bit CPU,
 16-digit binary words separated by white space, and writes the VHDL source
 of a RAM module (entity ram_module) whose memory starts out holding the
 program, for simulation with GHDL.
")
else()
  # With the record that make uninstall reads (cmake/install_record.cmake).
  include(${PROJECT_SOURCE_DIR}/cmake/install_record.cmake)
  set(record_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR})
  get_filename_component(record_folder ${BIN2RAM_RECORD} DIRECTORY)
  list(APPEND record_folders ${record_folder})
  install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/install_record.cmake\")
set(BIN2RAM_RECORD_FOLDERS \"${record_folders}\")
bin2ram_record_before()")
  install(TARGETS bin2ram RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/bin2ram.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(CODE "bin2ram_record_after()")
endif()
