# cmake -DPREFIX=DIR [-DDESTDIR=DIR] -P cmake/uninstall.cmake: `make uninstall`.
# Undoes `make install` with the same PREFIX and DESTDIR from the record it
# left there (cmake/install_record.cmake), so it needs no build folder: it
# works after `make clean`, and from any copy of the tree. It removes a file
# of the record only while it is the very file installed (its SHA-256), a
# folder only when the install made it and it is empty, and never anything
# else; a file or folder it leaves is named, with the reason.
#
# It removes by name, as CMake can do nothing by an open descriptor; so,
# as sudo and OpenSSH do with the files they trust, it first makes sure
# that no one else can change a name on the way. Every folder from / down
# to the record, and to each file or folder it removes, must be no symbolic
# link, and writable by root or the user running it alone (owned by one of
# them, no write for group or others, unless owned by root with the sticky
# bit, as /tmp): then nobody else can swap a name during the run. The record
# itself must be such a regular file, and hold only lines that install
# writes, ending with the end line. An untrusted record is refused before
# anything is removed; a file or folder on an untrusted path is left and
# named, the record stays for a later run, and the status is not 0. A file
# that is a symbolic link now, wherever it points, is no file installed.
# The walk and the reading of the record are install's too
# (cmake/install_record.cmake), so that install refuses what this would.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/install_record.cmake)
bin2ram_normal_root(root "make uninstall" "${DESTDIR}" "${PREFIX}")
# Where install put it: its links resolved, as install resolved them.
bin2ram_resolve_root(root "make uninstall")
bin2ram_under("${root}" "${BIN2RAM_RECORD}" record)
get_filename_component(record_folder "${record}" DIRECTORY)
bin2ram_me(me)

# distrust(PATH OUT): bin2ram_distrust, for uninstall.
function(distrust path out)
  bin2ram_distrust("${path}" "make uninstall" reason)
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# refuse_record(WHY...): the record is not read, or not acted on.
function(refuse_record)
  string(CONCAT why ${ARGV})
  message(FATAL_ERROR "make uninstall: refused the record ${record}: ${why}; nothing was removed")
endfunction()

# The record, judged before it is opened, then read under the lock. An
# uninstall that held the lock and removed the record meanwhile leaves this
# one's lock no lock (bin2ram_lock): the record is judged again, by the
# same run in a new process.
bin2ram_stat("${record}" info)
if(NOT info)
  bin2ram_nearest("${record_folder}" nearest)
  distrust("${nearest}" reason)
  if(info_DENIED AND reason)
    refuse_record("${reason}")
  endif()
  message(FATAL_ERROR "make uninstall: no record of an install of bin2ram under '${DESTDIR}${PREFIX}': "
                      "${record} is not there (give the PREFIX and DESTDIR of make install)")
endif()
# Whose install it is: a folder of that user's is theirs to undo.
string(REGEX REPLACE " .*" "" BIN2RAM_RECORD_OWNER "${info}")
distrust("${record_folder}" reason)
if(reason)
  refuse_record("${reason}")
endif()
bin2ram_judge_record("${record}" "make uninstall" reason)
if(reason)
  refuse_record("${reason}")
endif()
if(NOT me EQUAL 0 AND NOT BIN2RAM_RECORD_OWNER EQUAL me)
  if(BIN2RAM_RECORD_OWNER EQUAL 0)
    set(whose "root's")
    set(route "run make uninstall as root (sudo make uninstall)")
  else()
    set(whose "the user ${BIN2RAM_RECORD_OWNER}'s")
    set(route "run make uninstall as that user")
  endif()
  message(FATAL_ERROR "make uninstall: the install under ${root} is ${whose}, whose files you may not remove: "
                      "${route}")
endif()
set(BIN2RAM_LOCK_LOST OFF)
bin2ram_lock("${root}" "make uninstall")
if(BIN2RAM_LOCK_LOST)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPREFIX=${root_PREFIX}" "-DDESTDIR=${root_DESTDIR}"
                          -P "${CMAKE_CURRENT_LIST_FILE}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make uninstall: failed, as said above, after another uninstall of ${root} ended")
  endif()
  return()
endif()

bin2ram_read_record("${record}" "${root}" "make uninstall" OFF reason)
if(reason)
  refuse_record("${reason}")
endif()
set(above ${reason_ABOVE})
set(folders "${reason_FOLDERS}")
set(files "${reason_FILES}")

set(kept 0)
set(left 0)
# leave(PATH WHY): PATH stays, for a reason that leaves the record too.
macro(leave path why)
  message(STATUS "Left: ${path} (${why})")
  math(EXPR left "${left} + 1")
endmacro()

foreach(entry IN LISTS files)
  string(REGEX REPLACE "^([0-9a-f]+) (.*)$" "\\1" hash "${entry}")
  string(REGEX REPLACE "^([0-9a-f]+) (.*)$" "\\2" name "${entry}")
  bin2ram_under("${root}" "${name}" path)
  get_filename_component(folder "${path}" DIRECTORY)
  distrust("${folder}" reason)
  bin2ram_stat("${path}" info)
  if(reason)
    leave("${path}" "${reason}")
  elseif(NOT info)
    message(STATUS "Already gone: ${path}")
  elseif(info MATCHES " symbolic link$")
    leave("${path}" "a symbolic link now, not the file make install put there; it is not followed")
  elseif(NOT info MATCHES " regular (empty )?file$")
    message(STATUS "Kept: ${path} (no longer the file make install put there)")
    math(EXPR kept "${kept} + 1")
  else()
    file(SHA256 "${path}" now)
    if(now STREQUAL hash)
      message(STATUS "Removing: ${path}")
      file(REMOVE "${path}")
    else()
      message(STATUS "Kept: ${path} (changed since make install put it there)")
      math(EXPR kept "${kept} + 1")
    endif()
  endif()
endforeach()
if(left EQUAL 0)
  message(STATUS "Removing: ${record}")
  file(REMOVE "${record}")
  # Last, and still held: one who waits for it then starts again.
  bin2ram_under("${root}" "${BIN2RAM_RECORD_LOCK}" lock)
  file(REMOVE "${lock}")
endif()

# rmdir removes a folder only when it is empty, with no window between the
# look and the removal, and with no symbolic link on the way (distrust).
function(remove_folder path out)
  set(${out} OFF PARENT_SCOPE)
  bin2ram_stat("${path}" info)
  if(NOT info)
    return()
  endif()
  distrust("${path}" reason)
  if(reason)
    message(STATUS "Left: ${path}/ (${reason})")
    set(left_folders ON PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND rmdir -- "${path}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    message(STATUS "Removing: ${path}/")
    set(${out} ON PARENT_SCOPE)
  else()
    message(STATUS "Kept: ${path}/ (holds files that stay)")
  endif()
endfunction()

# The deepest folders first, so that a folder's own folders go before it.
set(left_folders OFF)
set(by_depth "")
foreach(folder IN LISTS folders)
  string(REGEX REPLACE "[^/]" "" slashes "${folder}")
  string(LENGTH "${slashes}" depth)
  math(EXPR depth "100 + ${depth}")
  list(APPEND by_depth "${depth} ${folder}")
endforeach()
list(SORT by_depth)
list(REVERSE by_depth)
foreach(entry IN LISTS by_depth)
  string(REGEX REPLACE "^[0-9]+ " "" folder "${entry}")
  bin2ram_under("${root}" "${folder}" path)
  remove_folder("${path}" removed)
endforeach()
if(left_folders)
  math(EXPR left "${left} + 1")
endif()
# The folders of the path to PREFIX that the install made, from PREFIX up,
# while each is empty.
set(made_above ${above})
set(path "${root}")
while(above GREATER 0 AND NOT path STREQUAL "/")
  remove_folder("${path}" removed)
  if(NOT removed)
    break()
  endif()
  get_filename_component(path "${path}" DIRECTORY)
  math(EXPR above "${above} - 1")
endwhile()

# handover(): a folder that this install made and that stays for another
# install of bin2ram below it (x/a of x/a/p1, when x/a/p2 came after; x/p/share
# of x/p, when x/p/share came after) is that install's to remove: its
# record's above grows to take it, as if that install had made it. Only a
# record that this run would uninstall, of the one running.
function(handover)
  set(kept_made "")
  foreach(folder IN LISTS folders)
    bin2ram_under("${root}" "${folder}" path)
    bin2ram_stat("${path}" info)
    if(info MATCHES " directory$")
      list(APPEND kept_made "${path}")
    endif()
  endforeach()
  set(path "${root}")
  set(n ${made_above})
  while(n GREATER 0 AND NOT path STREQUAL "/")
    bin2ram_stat("${path}" info)
    if(info MATCHES " directory$")
      list(APPEND kept_made "${path}")
    endif()
    get_filename_component(path "${path}" DIRECTORY)
    math(EXPR n "${n} - 1")
  endwhile()
  set(others "")
  foreach(folder IN LISTS kept_made)
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${folder}/*install-manifest")
    foreach(other IN LISTS found)
      # Below the folder itself: a '*' or '?' in its name also globs.
      string(FIND "${other}" "${folder}/" at)
      if(at EQUAL 0 AND other MATCHES "^(.+)/${BIN2RAM_RECORD}$")
        list(APPEND others "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES others)
  foreach(other IN LISTS others)
    bin2ram_under("${other}" "${BIN2RAM_RECORD}" other_record)
    get_filename_component(other_folder "${other_record}" DIRECTORY)
    distrust("${other_folder}" reason)
    if(NOT reason)
      bin2ram_judge_record("${other_record}" "make uninstall" reason)
    endif()
    bin2ram_stat("${other_record}" info)
    string(REGEX REPLACE " .*" "" owner "${info}")
    if(reason OR NOT owner EQUAL me)
      continue()
    endif()
    set(BIN2RAM_LOCK_LOST OFF)
    bin2ram_lock("${other}" "make uninstall")
    if(BIN2RAM_LOCK_LOST)
      continue()
    endif()
    bin2ram_read_record("${other_record}" "${other}" "make uninstall" OFF theirs)
    if(theirs)
      continue()
    endif()
    set(n 0)
    set(path "${other}")
    while(NOT path STREQUAL "/")
      list(FIND kept_made "${path}" at)
      if(n LESS theirs_ABOVE OR at GREATER -1)
        math(EXPR n "${n} + 1")
        get_filename_component(path "${path}" DIRECTORY)
      else()
        break()
      endif()
    endwhile()
    if(n GREATER theirs_ABOVE)
      file(READ "${other_record}" text)
      string(REGEX REPLACE "\nabove [0-9]+\n" "\nabove ${n}\n" text "${text}")
      bin2ram_write_record("${other_record}" "${text}" "make uninstall")
      message(STATUS "Handed over: the folders it made above ${other}, to the install there, whose record "
                     "now says above ${n}")
    endif()
  endforeach()
endfunction()
if(left EQUAL 0)
  handover()
endif()

if(left GREATER 0)
  message(FATAL_ERROR "make uninstall: bin2ram is not wholly uninstalled from ${root}: what is left above "
                      "stays for the reason given, and the record with it, for make uninstall to finish later")
elseif(kept GREATER 0)
  message(STATUS "bin2ram is uninstalled from ${root}; ${kept} changed file(s) kept")
else()
  message(STATUS "bin2ram is uninstalled from ${root}")
endif()
