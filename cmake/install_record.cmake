# The record that `make uninstall` (cmake/uninstall.cmake) reads, kept in the
# install itself, at PREFIX/share/bin2ram/install-manifest: so there is one
# for each PREFIX and DESTDIR, and it outlives `make clean` and the build
# folder. It holds each file the install put there with its SHA-256, so that
# uninstall removes a file only while it is the one installed; the folders
# the install made, so that uninstall removes those (when empty) and no
# other; and how many folders of the path to PREFIX itself it made. Its
# lines are exactly these, and uninstall refuses a record with any other:
#
#   # What `make install` put under this PREFIX; `make uninstall` reads it.
#   above N
#   folder NAME          (one a folder the install made)
#   file SHA256 NAME     (one an installed file)
#   end                  (last: a record cut short has none)
#
# NAME is relative to the root, in parts of letters, digits and ._+@-
# (bin2ram_plain_name), so that no line can climb out of the root or be
# split by CMake's lists.
#
# The root is DESTDIR and PREFIX made absolute (from the folder where make
# runs) and normal (no ".", "..", "//" or trailing "/"), by
# bin2ram_normal_root, the same for install and uninstall. A PREFIX or
# DESTDIR with a ";", "[", "]", "\" or a control character, which CMake's
# lists or paths would change, is refused before anything is written.
#
# Install and uninstall of one root take turns: each holds a lock on
# share/bin2ram/install-manifest.lock (bin2ram_lock) from before it reads
# the record to its end; uninstall removes that file last.
#
# Included by cmake_install.cmake (install(CODE) in cmake/packaging.cmake):
# bin2ram_record_before() before the first file is installed, with
# BIN2RAM_RECORD_FOLDERS the folders the install puts files in, relative to
# PREFIX; bin2ram_record_after() after the last. Macros, as they read and
# set CMAKE_INSTALL_PREFIX and add to CMAKE_INSTALL_MANIFEST_FILES in the
# install script's own scope.
set(BIN2RAM_RECORD share/bin2ram/install-manifest)
set(BIN2RAM_RECORD_LOCK ${BIN2RAM_RECORD}.lock)
set(BIN2RAM_RECORD_HEADER "# What `make install` put under this PREFIX; `make uninstall` reads it.")

# bin2ram_plain_name(NAME OUT): OUT is ON when NAME is relative, its parts
# letters, digits and ._+@- only, none of them "." or "..".
function(bin2ram_plain_name name out)
  if(name MATCHES "^[A-Za-z0-9._+@-]+(/[A-Za-z0-9._+@-]+)*$" AND NOT name MATCHES "(^|/)\\.\\.?(/|$)")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# bin2ram_normal_root(OUT WHO DESTDIR PREFIX): OUT the root, OUT_DESTDIR and
# OUT_PREFIX the normal DESTDIR ("" for none) and PREFIX ("" for /), so that
# OUT is OUT_DESTDIR followed by OUT_PREFIX, or "/". WHO names the caller in
# the message that refuses a name.
function(bin2ram_normal_root out who destdir prefix)
  string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 controls)
  foreach(name DESTDIR PREFIX)
    string(TOLOWER ${name} var)
    if("${${var}}" MATCHES "[][;\\${controls}]")
      message(FATAL_ERROR "${who}: ${name} '${${var}}' holds a ';', '[', ']', '\\' or a control character, "
                          "which the record of the install cannot hold; give one without them")
    endif()
    if("${${var}}" STREQUAL "")
      set(normal "")
    else()
      # Relative to the folder where make (cmake) runs, as cmake --install
      # takes it; "." and ".." by the name alone, as the install would make
      # the folders it names.
      get_filename_component(normal "${${var}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      string(REGEX REPLACE "^//+" "/" normal "${normal}")
      string(REGEX REPLACE "/+$" "" normal "${normal}")
    endif()
    set(${var} "${normal}")
  endforeach()
  set(root "${destdir}${prefix}")
  if(root STREQUAL "")
    set(root /)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
  set(${out}_DESTDIR "${destdir}" PARENT_SCOPE)
  set(${out}_PREFIX "${prefix}" PARENT_SCOPE)
endfunction()

# bin2ram_under(ROOT NAME OUT): OUT is NAME under ROOT.
function(bin2ram_under root name out)
  if(root STREQUAL "/")
    set(${out} "/${name}" PARENT_SCOPE)
  else()
    set(${out} "${root}/${name}" PARENT_SCOPE)
  endif()
endfunction()

# bin2ram_stat(PATH OUT): OUT is "UID MODE TYPE" of PATH itself, not of
# what a symlink points to (stat(1) without -L), e.g. "0 755 directory";
# empty when there is nothing of that name.
function(bin2ram_stat path out)
  execute_process(COMMAND stat -c "%u %a %F" -- "${path}" OUTPUT_VARIABLE info ERROR_QUIET
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(info "")
  endif()
  set(${out} "${info}" PARENT_SCOPE)
endfunction()

# bin2ram_lock(ROOT WHO): takes the lock of ROOT's record, whose folder is
# there; it waits as long as another holds it (Ctrl-C ends the wait), and
# holds it until the process ends. The lock file stays with the
# install, 0644 as its other files. An uninstall removes it last, holding
# it, so that one who waited for it holds a lock on a file of no name, no
# lock any more (a newcomer makes the name anew): where /proc/self/fd shows
# what the lock was taken on, a lock counts only while its file still has
# its name; elsewhere, only while the name is there. For one that does not
# count, BIN2RAM_LOCK_LOST is set in the caller's scope. CMake cannot let go
# of a lock without making its file anew, nor take one file's lock twice,
# so the caller starts again in a new process, or stops.
function(bin2ram_lock root who)
  bin2ram_under("${root}" "${BIN2RAM_RECORD_LOCK}" lock)
  if(NOT EXISTS "${lock}")
    file(TOUCH "${lock}")
    execute_process(COMMAND chmod 0644 -- "${lock}")
  endif()
  file(LOCK "${lock}" GUARD PROCESS RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${who}: cannot lock ${lock}: ${status}")
  endif()
  set(held OFF)
  if(IS_DIRECTORY /proc/self/fd)
    file(GLOB fds /proc/self/fd/*)
    foreach(fd IN LISTS fds)
      if(IS_SYMLINK "${fd}")
        file(READ_SYMLINK "${fd}" target)
        if("${target}" STREQUAL "${lock}")
          set(held ON)
        endif()
      endif()
    endforeach()
  elseif(EXISTS "${lock}")
    set(held ON)
  endif()
  if(NOT held)
    set(BIN2RAM_LOCK_LOST ON PARENT_SCOPE)
  endif()
endfunction()

macro(bin2ram_record_before)
  bin2ram_normal_root(bin2ram_root "make install" "$ENV{DESTDIR}" "${CMAKE_INSTALL_PREFIX}")
  # The files go where the record says: to the normal root.
  set(CMAKE_INSTALL_PREFIX "${bin2ram_root_PREFIX}")
  if(bin2ram_root_DESTDIR STREQUAL "")
    unset(ENV{DESTDIR})
  else()
    set(ENV{DESTDIR} "${bin2ram_root_DESTDIR}")
  endif()
  foreach(bin2ram_dir IN LISTS BIN2RAM_RECORD_FOLDERS)
    bin2ram_plain_name("${bin2ram_dir}" bin2ram_plain)
    if(NOT bin2ram_plain)
      message(FATAL_ERROR "make install: the folder '${bin2ram_dir}' cannot be in the record of the install; "
                          "configure a name below PREFIX of letters, digits and ._+@- for it")
    endif()
  endforeach()
  bin2ram_under("${bin2ram_root}" "${BIN2RAM_RECORD}" bin2ram_record)
  bin2ram_stat("${bin2ram_record}" bin2ram_info)
  if(bin2ram_info AND NOT bin2ram_info MATCHES " regular( empty)? file$")
    message(FATAL_ERROR "make install: ${bin2ram_record} is no regular file (${bin2ram_info}); "
                        "remove it, then install again")
  endif()
  # Each folder and the folders above it, up to PREFIX, that are not there
  # yet.
  set(bin2ram_made "")
  foreach(bin2ram_dir IN LISTS BIN2RAM_RECORD_FOLDERS)
    while(bin2ram_dir)
      bin2ram_under("${bin2ram_root}" "${bin2ram_dir}" bin2ram_path)
      if(NOT IS_DIRECTORY "${bin2ram_path}")
        list(APPEND bin2ram_made "${bin2ram_dir}")
      endif()
      get_filename_component(bin2ram_dir "${bin2ram_dir}" DIRECTORY)
    endwhile()
  endforeach()
  # The path to PREFIX: the folders that are not there yet.
  set(bin2ram_above 0)
  set(bin2ram_dir "${bin2ram_root}")
  while(NOT IS_DIRECTORY "${bin2ram_dir}")
    math(EXPR bin2ram_above "${bin2ram_above} + 1")
    get_filename_component(bin2ram_dir "${bin2ram_dir}" DIRECTORY)
  endwhile()
  set(bin2ram_had_record OFF)
  if(EXISTS "${bin2ram_record}")
    set(bin2ram_had_record ON)
  endif()
  # The record's folder, for the lock, made as the install makes folders:
  # 0755 whatever the umask.
  get_filename_component(bin2ram_dir "${bin2ram_record}" DIRECTORY)
  set(bin2ram_missing "")
  while(NOT IS_DIRECTORY "${bin2ram_dir}")
    list(INSERT bin2ram_missing 0 "${bin2ram_dir}")
    get_filename_component(bin2ram_dir "${bin2ram_dir}" DIRECTORY)
  endwhile()
  foreach(bin2ram_dir IN LISTS bin2ram_missing)
    execute_process(COMMAND mkdir -m 0755 -- "${bin2ram_dir}" RESULT_VARIABLE bin2ram_status)
    if(NOT bin2ram_status EQUAL 0 AND NOT IS_DIRECTORY "${bin2ram_dir}")
      message(FATAL_ERROR "make install: cannot make the folder ${bin2ram_dir}")
    endif()
  endforeach()
  set(BIN2RAM_LOCK_LOST OFF)
  bin2ram_lock("${bin2ram_root}" "make install")
  if(bin2ram_had_record AND NOT EXISTS "${bin2ram_record}")
    set(BIN2RAM_LOCK_LOST ON)
  endif()
  if(BIN2RAM_LOCK_LOST)
    # An uninstall of this root ran while this waited: what it saw is gone.
    list(REVERSE bin2ram_missing)
    foreach(bin2ram_dir IN LISTS bin2ram_missing)
      execute_process(COMMAND rmdir -- "${bin2ram_dir}" OUTPUT_QUIET ERROR_QUIET)
    endforeach()
    message(FATAL_ERROR "make install: make uninstall of ${bin2ram_root} ran while this install waited for its "
                        "turn; nothing was installed: run make install again")
  endif()
  # An install over an earlier one keeps what that one made.
  if(EXISTS "${bin2ram_record}")
    file(STRINGS "${bin2ram_record}" bin2ram_lines)
    foreach(bin2ram_line IN LISTS bin2ram_lines)
      if(bin2ram_line MATCHES "^folder (.+)$")
        bin2ram_plain_name("${CMAKE_MATCH_1}" bin2ram_plain)
        if(bin2ram_plain)
          list(APPEND bin2ram_made "${CMAKE_MATCH_1}")
        endif()
      elseif(bin2ram_line MATCHES "^above ([0-9]+)$")
        if(CMAKE_MATCH_1 GREATER bin2ram_above)
          set(bin2ram_above ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES bin2ram_made)
endmacro()

macro(bin2ram_record_after)
  set(bin2ram_text "${BIN2RAM_RECORD_HEADER}\nabove ${bin2ram_above}\n")
  foreach(bin2ram_dir IN LISTS bin2ram_made)
    string(APPEND bin2ram_text "folder ${bin2ram_dir}\n")
  endforeach()
  # The manifest names the files with DESTDIR or without, by CMake's version.
  foreach(bin2ram_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    set(bin2ram_relative "")
    foreach(bin2ram_top "${bin2ram_root}" "${bin2ram_root_PREFIX}")
      string(LENGTH "${bin2ram_top}/" bin2ram_length)
      string(FIND "${bin2ram_file}" "${bin2ram_top}/" bin2ram_at)
      if(bin2ram_at EQUAL 0 AND NOT bin2ram_relative)
        string(SUBSTRING "${bin2ram_file}" ${bin2ram_length} -1 bin2ram_relative)
      endif()
    endforeach()
    if(bin2ram_root STREQUAL "/")
      string(REGEX REPLACE "^/" "" bin2ram_relative "${bin2ram_file}")
    endif()
    bin2ram_plain_name("${bin2ram_relative}" bin2ram_plain)
    if(NOT bin2ram_plain)
      message(WARNING "bin2ram: ${bin2ram_file} lies outside ${bin2ram_root}; make uninstall will not remove it")
      continue()
    endif()
    bin2ram_under("${bin2ram_root}" "${bin2ram_relative}" bin2ram_path)
    file(SHA256 "${bin2ram_path}" bin2ram_hash)
    string(APPEND bin2ram_text "file ${bin2ram_hash} ${bin2ram_relative}\n")
  endforeach()
  string(APPEND bin2ram_text "end\n")
  # Written whole under another name and renamed over the record, so that
  # the record is always one whole record; 0644, as the other files. Always
  # written, as what it holds may change within the second that would make
  # file(INSTALL) call it up to date.
  message(STATUS "Installing: ${bin2ram_record}")
  file(WRITE "${bin2ram_record}.new" "${bin2ram_text}")
  execute_process(COMMAND chmod 0644 -- "${bin2ram_record}.new" RESULT_VARIABLE bin2ram_status)
  if(NOT bin2ram_status EQUAL 0)
    message(FATAL_ERROR "make install: cannot make ${bin2ram_record}.new 0644")
  endif()
  file(RENAME "${bin2ram_record}.new" "${bin2ram_record}")
  foreach(bin2ram_name "${BIN2RAM_RECORD}" "${BIN2RAM_RECORD_LOCK}")
    bin2ram_under("${bin2ram_root_PREFIX}" "${bin2ram_name}" bin2ram_listed)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin2ram_listed}")
  endforeach()
endmacro()
