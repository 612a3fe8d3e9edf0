# The record that `make uninstall` (cmake/uninstall.cmake) reads, kept in the
# install itself, at PREFIX/share/bin2ram/install-manifest: so there is one
# for each PREFIX and DESTDIR, and it outlives `make clean` and the build
# folder. It holds each file the install put there with its SHA-256, so that
# uninstall removes a file only while it is the one installed; the folders
# the install made, so that uninstall removes those (when empty) and no
# other; and how many folders of the path to PREFIX itself it made.
#
# Included by cmake_install.cmake (install(CODE) in cmake/packaging.cmake):
# bin2ram_record_before() before the first file is installed, with
# BIN2RAM_RECORD_FOLDERS the folders the install puts files in, relative to
# PREFIX; bin2ram_record_after() after the last, with BIN2RAM_RECORD_STAGE a
# file name in the build folder to write the record to first. Macros, as they read and
# add to CMAKE_INSTALL_MANIFEST_FILES in the install script's own scope.
set(BIN2RAM_RECORD share/bin2ram/install-manifest)

macro(bin2ram_record_before)
  string(REGEX REPLACE "/$" "" bin2ram_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  # Each folder and the folders above it, up to PREFIX.
  set(bin2ram_made "")
  foreach(bin2ram_dir IN LISTS BIN2RAM_RECORD_FOLDERS)
    while(bin2ram_dir AND NOT bin2ram_dir STREQUAL ".")
      if(NOT IS_DIRECTORY "${bin2ram_root}/${bin2ram_dir}")
        list(APPEND bin2ram_made "${bin2ram_dir}")
      endif()
      get_filename_component(bin2ram_dir "${bin2ram_dir}" DIRECTORY)
    endwhile()
  endforeach()
  # The path to PREFIX: the folders that are not there yet.
  set(bin2ram_above 0)
  set(bin2ram_dir "${bin2ram_root}")
  while(bin2ram_dir AND NOT IS_DIRECTORY "${bin2ram_dir}")
    math(EXPR bin2ram_above "${bin2ram_above} + 1")
    get_filename_component(bin2ram_dir "${bin2ram_dir}" DIRECTORY)
  endwhile()
  # An install over an earlier one keeps what that one made.
  if(EXISTS "${bin2ram_root}/${BIN2RAM_RECORD}")
    file(STRINGS "${bin2ram_root}/${BIN2RAM_RECORD}" bin2ram_lines)
    foreach(bin2ram_line IN LISTS bin2ram_lines)
      if(bin2ram_line MATCHES "^folder (.+)$")
        list(APPEND bin2ram_made "${CMAKE_MATCH_1}")
      elseif(bin2ram_line MATCHES "^above ([0-9]+)$" AND CMAKE_MATCH_1 GREATER bin2ram_above)
        set(bin2ram_above ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES bin2ram_made)
endmacro()

macro(bin2ram_record_after)
  set(bin2ram_text "# What `make install` put under this PREFIX; `make uninstall` reads it.\n")
  string(APPEND bin2ram_text "above ${bin2ram_above}\n")
  foreach(bin2ram_dir IN LISTS bin2ram_made)
    string(APPEND bin2ram_text "folder ${bin2ram_dir}\n")
  endforeach()
  # The manifest names the files under PREFIX, without DESTDIR.
  string(REGEX REPLACE "/$" "" bin2ram_prefix "${CMAKE_INSTALL_PREFIX}")
  string(LENGTH "${bin2ram_prefix}/" bin2ram_length)
  foreach(bin2ram_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(FIND "${bin2ram_file}" "${bin2ram_prefix}/" bin2ram_at)
    if(NOT bin2ram_at EQUAL 0)
      message(WARNING "bin2ram: ${bin2ram_file} lies outside ${bin2ram_prefix}; make uninstall will not remove it")
      continue()
    endif()
    string(SUBSTRING "${bin2ram_file}" ${bin2ram_length} -1 bin2ram_relative)
    file(SHA256 "${bin2ram_root}/${bin2ram_relative}" bin2ram_hash)
    string(APPEND bin2ram_text "file ${bin2ram_hash} ${bin2ram_relative}\n")
  endforeach()
  # Installed as the other files are, so that its folder gets their modes
  # and it joins the manifest; the staged copy goes at once, as root may be
  # installing from a build folder of someone else's.
  get_filename_component(bin2ram_dir "${bin2ram_prefix}/${BIN2RAM_RECORD}" DIRECTORY)
  get_filename_component(bin2ram_name "${BIN2RAM_RECORD}" NAME)
  file(WRITE "${BIN2RAM_RECORD_STAGE}" "${bin2ram_text}")
  file(INSTALL DESTINATION "${bin2ram_dir}" TYPE FILE RENAME "${bin2ram_name}" FILES "${BIN2RAM_RECORD_STAGE}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(REMOVE "${BIN2RAM_RECORD_STAGE}")
endmacro()
