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
# bin2ram_normal_root, with its links resolved (bin2ram_resolve_root), the
# same for install and uninstall. A PREFIX or
# DESTDIR with a ";", "[", "]", "\" or a control character, which CMake's
# lists or paths would change, is refused before anything is written.
#
# Install trusts the folders it writes into as uninstall does, before it
# writes anything (bin2ram_distrust), and refuses what uninstall would:
# then no one but root or the one running can put a link in its way.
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
# Its functions are read by cmake_install.cmake too, which sets no policies:
# they keep those set here.
cmake_policy(PUSH)
cmake_policy(SET CMP0054 NEW)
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
# what a symbolic link points to (stat(1) without -L), e.g. "0 755
# directory"; empty when there is nothing of that name, and OUT_DENIED ON
# when a folder on the way may not be looked into.
function(bin2ram_stat path out)
  execute_process(COMMAND stat -c "%u %a %F" -- "${path}" OUTPUT_VARIABLE info ERROR_VARIABLE error
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out}_DENIED OFF PARENT_SCOPE)
  if(NOT status EQUAL 0)
    set(info "")
    if(error MATCHES "Permission denied")
      set(${out}_DENIED ON PARENT_SCOPE)
    endif()
  endif()
  set(${out} "${info}" PARENT_SCOPE)
endfunction()

# bin2ram_me(OUT): OUT is the user id of the one running.
function(bin2ram_me out)
  get_property(me GLOBAL PROPERTY bin2ram_me)
  if(NOT me MATCHES "^[0-9]+$")
    execute_process(COMMAND id -u OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT me MATCHES "^[0-9]+$")
      message(FATAL_ERROR "bin2ram: id -u did not say who runs make install or make uninstall")
    endif()
    set_property(GLOBAL PROPERTY bin2ram_me "${me}")
  endif()
  set(${out} "${me}" PARENT_SCOPE)
endfunction()

# bin2ram_distrust(PATH WHO OUT): OUT is empty when PATH and every folder
# above it are folders that only root or the user running can change, else
# why not, with what to do; WHO is "make install" or "make uninstall". Both
# judge by it, so that install refuses what uninstall would. Judged once a
# path: such a folder stays as it is while this runs. BIN2RAM_RECORD_OWNER,
# when the caller sets it, is the user whose install this is: a folder of
# another user is that user's to undo only when the install is theirs too.
function(bin2ram_distrust path who out)
  get_property(known GLOBAL PROPERTY "bin2ram_trust:${path}" SET)
  if(known)
    get_property(reason GLOBAL PROPERTY "bin2ram_trust:${path}")
    set(${out} "${reason}" PARENT_SCOPE)
    return()
  endif()
  bin2ram_me(me)
  set(reason "")
  get_filename_component(parent "${path}" DIRECTORY)
  if(NOT parent STREQUAL path)
    bin2ram_distrust("${parent}" "${who}" reason)
  endif()
  if(NOT reason)
    bin2ram_stat("${path}" info)
    if(info_DENIED)
      string(CONCAT reason "${path} may not be looked into by the user ${me}: run ${who} as one who may "
                    "(as root: sudo ${who})")
    elseif(NOT info)
      set(reason "${path} is not there")
    elseif(NOT info MATCHES "^([0-9]+) ([0-7]+) (.*)$")
      set(reason "stat(1) gave '${info}' for ${path}")
    else()
      set(owner ${CMAKE_MATCH_1})
      set(mode ${CMAKE_MATCH_2})
      set(type "${CMAKE_MATCH_3}")
      # stat(1) gives mode 000 as "0" and 0007 as "7".
      string(LENGTH "${mode}" length)
      while(length LESS 3)
        string(PREPEND mode 0)
        string(LENGTH "${mode}" length)
      endwhile()
      math(EXPR at "${length} - 2")
      string(SUBSTRING "${mode}" ${at} 2 shared)
      if(type STREQUAL "symbolic link")
        set(reason "${path} is a symbolic link, which is not followed")
      elseif(NOT type STREQUAL "directory")
        set(reason "${path} is a ${type}, not a folder")
      elseif(NOT owner EQUAL 0 AND NOT owner EQUAL me)
        if(who STREQUAL "make install" OR (DEFINED BIN2RAM_RECORD_OWNER AND owner EQUAL BIN2RAM_RECORD_OWNER))
          set(route "run ${who} as that user, or give the folder to root (chown root) once you have checked it")
        else()
          # The install is not that user's, whose run could not remove it.
          string(CONCAT route "give the folder to root (chown root) once you have checked it, run ${who} "
                 "again, then give it back")
        endif()
        set(reason "${path} belongs to the user ${owner}, who could change it meanwhile: ${route}")
      elseif(shared MATCHES "[2367]" AND NOT (owner EQUAL 0 AND length EQUAL 4 AND mode MATCHES "^[1357]"))
        string(CONCAT reason "${path} is writable by its group or by others (mode ${mode}), who could change it "
                      "meanwhile: make it writable by its owner alone (chmod go-w) once you have checked it")
      endif()
    endif()
  endif()
  set_property(GLOBAL PROPERTY "bin2ram_trust:${path}" "${reason}")
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# bin2ram_nearest(PATH OUT): OUT is PATH, or the nearest folder above it
# that is there (or a name that is there and no folder, which the trust walk
# then names).
function(bin2ram_nearest path out)
  bin2ram_stat("${path}" info)
  while(NOT info AND NOT info_DENIED)
    get_filename_component(parent "${path}" DIRECTORY)
    if(parent STREQUAL path)
      break()
    endif()
    set(path "${parent}")
    bin2ram_stat("${path}" info)
  endwhile()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# bin2ram_resolve(PATH WHO OUT): OUT is the absolute, normal PATH with every
# symbolic link on it resolved, so that install and uninstall work on the
# folders themselves and the record names them: as /home may be a link to
# var/home. A link is taken only where it lies in a folder that the trust
# walk trusts, as its owner alone could have put it there; else WHO stops.
function(bin2ram_resolve path who out)
  set(links 0)
  set(going ON)
  while(going)
    string(REGEX REPLACE "^/" "" rest "${path}")
    set(parts "")
    if(NOT rest STREQUAL "")
      string(REPLACE "/" ";" parts "${rest}")
    endif()
    set(at "")
    set(missing OFF)
    set(again "")
    foreach(part IN LISTS parts)
      if(NOT again STREQUAL "")
        string(APPEND again "/${part}")
        continue()
      endif()
      set(next "${at}/${part}")
      if(NOT missing)
        bin2ram_stat("${next}" info)
        if(NOT info)
          set(missing ON)
        elseif(info MATCHES " symbolic link$")
          set(parent "${at}")
          if(parent STREQUAL "")
            set(parent /)
          endif()
          bin2ram_distrust("${parent}" "${who}" reason)
          # In a folder with the sticky bit, the link's owner may change it.
          bin2ram_me(me)
          string(REGEX REPLACE " .*" "" owner "${info}")
          if(NOT reason AND NOT owner EQUAL 0 AND NOT owner EQUAL me)
            set(reason "${next} belongs to the user ${owner}, who could change it meanwhile")
          endif()
          if(reason)
            message(FATAL_ERROR "${who}: ${path} goes through the symbolic link ${next}, which could be changed "
                                "meanwhile: ${reason}; or give the folder it points to")
          endif()
          file(READ_SYMLINK "${next}" target)
          if(NOT IS_ABSOLUTE "${target}")
            set(target "${parent}/${target}")
          endif()
          set(again "${target}")
          continue()
        endif()
      endif()
      set(at "${next}")
    endforeach()
    if(again STREQUAL "")
      set(going OFF)
      continue()
    endif()
    math(EXPR links "${links} + 1")
    if(links GREATER 40)
      message(FATAL_ERROR "${who}: ${path} goes through more than 40 symbolic links; give the folder itself")
    endif()
    # Lexical ".." is right here: what comes before it has no link left.
    get_filename_component(path "${again}" ABSOLUTE)
    string(REGEX REPLACE "^//+" "/" path "${path}")
    string(REGEX REPLACE "/+$" "" path "${path}")
    if(path STREQUAL "")
      set(path /)
    endif()
  endwhile()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# bin2ram_resolve_root(OUT WHO): the root bin2ram_normal_root gave in OUT,
# OUT_DESTDIR and OUT_PREFIX, with its links resolved (bin2ram_resolve); a
# link below DESTDIR may not lead out of it.
macro(bin2ram_resolve_root var who)
  set(bin2ram_given "${${var}}")
  if(NOT ${var}_DESTDIR STREQUAL "")
    bin2ram_resolve("${${var}_DESTDIR}" "${who}" ${var}_DESTDIR)
    if(${var}_DESTDIR STREQUAL "/")
      set(${var}_DESTDIR "")
    endif()
  endif()
  bin2ram_resolve("${${var}_DESTDIR}${${var}_PREFIX}" "${who}" ${var})
  if(${var}_DESTDIR STREQUAL "")
    set(${var}_PREFIX "${${var}}")
  else()
    string(LENGTH "${${var}_DESTDIR}" bin2ram_length)
    string(SUBSTRING "${${var}}/" 0 ${bin2ram_length} bin2ram_head)
    string(SUBSTRING "${${var}}/" ${bin2ram_length} 1 bin2ram_next)
    if(NOT bin2ram_head STREQUAL ${var}_DESTDIR OR NOT bin2ram_next STREQUAL "/")
      message(FATAL_ERROR "${who}: ${bin2ram_given} leads out of DESTDIR ${${var}_DESTDIR} through a symbolic "
                          "link; give a PREFIX without one")
    endif()
    string(SUBSTRING "${${var}}" ${bin2ram_length} -1 ${var}_PREFIX)
  endif()
  if(${var}_PREFIX STREQUAL "/")
    set(${var}_PREFIX "")
  endif()
endmacro()

# bin2ram_judge_record(RECORD WHO OUT): OUT is empty when RECORD, which is
# there, is a regular file that only root or the one running could have
# written, else why not. Its folder is judged by bin2ram_distrust.
function(bin2ram_judge_record record who out)
  bin2ram_me(me)
  bin2ram_stat("${record}" info)
  set(reason "")
  if(NOT info MATCHES "^([0-9]+) ([0-7]+) regular (empty )?file$")
    string(REGEX REPLACE "^[0-9]+ [0-7]+ " "" type "${info}")
    set(reason "it is a ${type}, not the regular file that make install writes; remove it yourself")
  else()
    set(owner ${CMAKE_MATCH_1})
    set(mode ${CMAKE_MATCH_2})
    string(REGEX MATCH "..$" shared "0${mode}")
    if(NOT owner EQUAL 0 AND NOT owner EQUAL me)
      string(CONCAT reason "it belongs to the user ${owner}, who could have written anything in it: run ${who} "
                    "as that user, or give it to root once you have checked it")
    elseif(shared MATCHES "[2367]")
      string(CONCAT reason "it is writable by its group or by others (mode ${mode}), who could have written "
                    "anything in it: make it writable by its owner alone (chmod go-w) once you have checked it")
    endif()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# bin2ram_read_record(RECORD ROOT WHO CUT_OK OUT): reads RECORD strictly:
# every line one that install writes, in its order, the end line last, no
# NUL, and an above no larger than the depth of ROOT. OUT is empty when it
# holds, else why not; OUT_ABOVE, OUT_FOLDERS and OUT_FILES ("HASH NAME")
# what it says. With CUT_OK, a record cut short is read as far as it goes,
# as install does, which writes it whole again.
function(bin2ram_read_record record root who cut_ok out)
  set(${out}_ABOVE 0 PARENT_SCOPE)
  set(${out}_FOLDERS "" PARENT_SCOPE)
  set(${out}_FILES "" PARENT_SCOPE)
  string(CONCAT cut_short "it ends before its end line, cut short: run make install again with the same PREFIX "
                "and DESTDIR, which writes it whole, then make uninstall")
  # CMake's strings and regular expressions stop at a NUL, so look at the
  # bytes first.
  file(READ "${record}" bytes HEX)
  if(bytes MATCHES "^(..)*00")
    set(${out} "it holds a NUL byte, which make install never writes" PARENT_SCOPE)
    return()
  endif()
  file(READ "${record}" text)
  string(LENGTH "${BIN2RAM_RECORD_HEADER}\n" length)
  string(SUBSTRING "${text}" 0 ${length} head)
  string(ASCII 1 2 3 4 5 6 7 8 9 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 controls)
  if(NOT head STREQUAL "${BIN2RAM_RECORD_HEADER}\n")
    set(${out} "its first line is not the one make install writes" PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" ${length} -1 text)
  if(text MATCHES "[][;\\${controls}]")
    set(${out} "it holds a ';', '[', ']', '\\' or a control character, which make install never writes"
        PARENT_SCOPE)
    return()
  endif()
  if(NOT text MATCHES "\n$" AND NOT cut_ok)
    set(${out} "${cut_short}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "[^/]" "" slashes "${root}")
  string(LENGTH "${slashes}" depth)
  if(root STREQUAL "/")
    set(depth 0)
  endif()
  string(REGEX MATCHALL "[^\n]*\n" lines "${text}")
  set(expect above)
  set(number 1)
  set(above_count 0)
  set(folders "")
  set(files "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "\n$" "" line "${line}")
    set(name "")
    if(expect STREQUAL "above" AND line MATCHES "^above ([0-9]+)$")
      set(above_count ${CMAKE_MATCH_1})
      string(LENGTH "${above_count}" digits)
      if(digits GREATER 9 OR above_count GREATER depth)
        set(${out} "line ${number}, '${line}', says the install made more folders above PREFIX than ${root} has"
            PARENT_SCOPE)
        return()
      endif()
      set(expect folder)
    elseif(expect STREQUAL "folder" AND line MATCHES "^folder (.+)$")
      set(name "${CMAKE_MATCH_1}")
      list(APPEND folders "${name}")
    elseif(expect MATCHES "^(folder|file)$" AND line MATCHES "^file ([0-9a-f]+) (.+)$")
      set(name "${CMAKE_MATCH_2}")
      string(LENGTH "${CMAKE_MATCH_1}" hash_length)
      if(NOT hash_length EQUAL 64)
        set(name "/")
      endif()
      list(APPEND files "${CMAKE_MATCH_1} ${name}")
      set(expect file)
    elseif(expect MATCHES "^(folder|file)$" AND line STREQUAL "end")
      set(expect nothing)
    else()
      set(name "/")
    endif()
    # Compared, not taken as a truth value: a name such as "x-NOTFOUND" is
    # false to if().
    if(NOT name STREQUAL "")
      bin2ram_plain_name("${name}" plain)
      if(NOT plain)
        set(${out} "line ${number}, '${line}', is not one that make install writes" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  if(NOT expect STREQUAL "nothing" AND NOT cut_ok)
    set(${out} "${cut_short}" PARENT_SCOPE)
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
  set(${out}_ABOVE ${above_count} PARENT_SCOPE)
  set(${out}_FOLDERS "${folders}" PARENT_SCOPE)
  set(${out}_FILES "${files}" PARENT_SCOPE)
endfunction()

# bin2ram_lock(ROOT WHO): takes the lock of ROOT's record, whose folder is
# there and trusted; it waits as long as another holds it (Ctrl-C ends the
# wait), and holds it until the process ends. The lock file stays with the
# install, 0644 as its other files. A name there that is no regular file,
# a symbolic link above all, is neither followed nor touched: WHO stops. It
# is made with O_EXCL (the shell's noclobber), so never through a link.
# An uninstall removes it last, holding
# it, so that one who waited for it holds a lock on a file of no name, no
# lock any more (a newcomer makes the name anew): where /proc/self/fd shows
# what the lock was taken on, a lock counts only while its file still has
# its name; elsewhere, only while the name is there. For one that does not
# count, BIN2RAM_LOCK_LOST is set in the caller's scope. CMake cannot let go
# of a lock without making its file anew, nor take one file's lock twice,
# so the caller starts again in a new process, or stops.
function(bin2ram_lock root who)
  bin2ram_under("${root}" "${BIN2RAM_RECORD_LOCK}" lock)
  bin2ram_stat("${lock}" info)
  if(info AND NOT info MATCHES " regular( empty)? file$")
    string(REGEX REPLACE "^[0-9]+ [0-7]+ " "" type "${info}")
    message(FATAL_ERROR "${who}: ${lock} is a ${type}, not the lock file that make install makes; it was not "
                        "followed or touched: remove it once you have checked it, then run ${who} again")
  endif()
  if(NOT info)
    execute_process(COMMAND sh -c "umask 022 && set -C && : >\"$1\"" sh "${lock}"
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      string(STRIP "${error}" error)
      message(FATAL_ERROR "${who}: cannot make the lock file ${lock}: ${error}")
    endif()
  endif()
  execute_process(COMMAND test -w "${lock}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REGEX REPLACE " .*" "" owner "${info}")
    message(FATAL_ERROR "${who}: the install under ${root} is the user ${owner}'s, and you may not change it: "
                        "run ${who} as that user (as root: sudo ${who})")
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

# bin2ram_write_record(RECORD TEXT WHO): RECORD holds TEXT, 0644 as the
# other files. Written whole under the name RECORD.new and renamed over
# the record, so that the record is always one whole record; whatever was
# at RECORD.new (a file of a stopped run, a symbolic link) is unlinked
# first, never followed, and the new file made with O_EXCL. The trust walk
# made sure that no one else can put a name there meanwhile.
function(bin2ram_write_record record text who)
  set(new "${record}.new")
  bin2ram_stat("${new}" info)
  if(info AND NOT info MATCHES " (regular( empty)? file|symbolic link)$")
    string(REGEX REPLACE "^[0-9]+ [0-7]+ " "" type "${info}")
    message(FATAL_ERROR "${who}: ${new} is a ${type}, not a file of make install: remove it, then run ${who} "
                        "again")
  endif()
  execute_process(COMMAND sh -c "rm -f -- \"$1\" && set -C && : >\"$1\"" sh "${new}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(STRIP "${error}" error)
    message(FATAL_ERROR "${who}: cannot make ${new}: ${error}")
  endif()
  file(WRITE "${new}" "${text}")
  execute_process(COMMAND chmod 0644 -- "${new}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${who}: cannot make ${new} 0644")
  endif()
  file(RENAME "${new}" "${record}")
endfunction()

macro(bin2ram_record_before)
  bin2ram_normal_root(bin2ram_root "make install" "$ENV{DESTDIR}" "${CMAKE_INSTALL_PREFIX}")
  foreach(bin2ram_dir IN LISTS BIN2RAM_RECORD_FOLDERS)
    bin2ram_plain_name("${bin2ram_dir}" bin2ram_plain)
    if(NOT bin2ram_plain)
      message(FATAL_ERROR "make install: the folder '${bin2ram_dir}' cannot be in the record of the install; "
                          "configure a name below PREFIX of letters, digits and ._+@- for it")
    endif()
  endforeach()
  # The files go where the record says: to the normal root, its links
  # resolved, which uninstall finds the same way.
  set(bin2ram_given "${bin2ram_root}")
  bin2ram_resolve_root(bin2ram_root "make install")
  if(NOT bin2ram_root STREQUAL bin2ram_given)
    message(STATUS "Installing into ${bin2ram_root}, where ${bin2ram_given} leads")
  endif()
  set(CMAKE_INSTALL_PREFIX "${bin2ram_root_PREFIX}")
  if(bin2ram_root_DESTDIR STREQUAL "")
    unset(ENV{DESTDIR})
  else()
    set(ENV{DESTDIR} "${bin2ram_root_DESTDIR}")
  endif()
  # The trust walk of uninstall, on every folder this writes into, before
  # anything is written: so that no one else can put a link in the way
  # meanwhile, and uninstall will not refuse what this leaves.
  bin2ram_me(bin2ram_me)
  foreach(bin2ram_dir "" ${BIN2RAM_RECORD_FOLDERS})
    bin2ram_under("${bin2ram_root}" "${bin2ram_dir}" bin2ram_path)
    if(bin2ram_dir STREQUAL "")
      set(bin2ram_path "${bin2ram_root}")
    endif()
    bin2ram_nearest("${bin2ram_path}" bin2ram_path)
    bin2ram_distrust("${bin2ram_path}" "make install" bin2ram_reason)
    if(bin2ram_reason)
      message(FATAL_ERROR "make install: refused to install into ${bin2ram_root}: ${bin2ram_reason}; "
                          "nothing was installed")
    endif()
    execute_process(COMMAND test -w "${bin2ram_path}" RESULT_VARIABLE bin2ram_status)
    if(NOT bin2ram_status EQUAL 0)
      message(FATAL_ERROR "make install: you may not write in ${bin2ram_path}: run make install as root "
                          "(sudo make install), or give a PREFIX of your own (PREFIX=$HOME/.local)")
    endif()
  endforeach()
  bin2ram_under("${bin2ram_root}" "${BIN2RAM_RECORD}" bin2ram_record)
  bin2ram_stat("${bin2ram_record}" bin2ram_info)
  if(bin2ram_info AND NOT bin2ram_info MATCHES " regular( empty)? file$")
    message(FATAL_ERROR "make install: ${bin2ram_record} is no regular file (${bin2ram_info}); "
                        "remove it, then install again")
  endif()
  if(bin2ram_info)
    bin2ram_judge_record("${bin2ram_record}" "make install" bin2ram_reason)
    if(bin2ram_reason)
      message(FATAL_ERROR "make install: refused the record ${bin2ram_record}: ${bin2ram_reason}; "
                          "nothing was installed")
    endif()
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
  # An install over an earlier one keeps what that one made; its record is
  # read as strictly as uninstall reads it, but for its end, which this
  # install writes anew.
  if(EXISTS "${bin2ram_record}")
    bin2ram_read_record("${bin2ram_record}" "${bin2ram_root}" "make install" ON bin2ram_old)
    if(bin2ram_old)
      message(FATAL_ERROR "make install: refused the record ${bin2ram_record}: ${bin2ram_old}; "
                          "nothing was installed")
    endif()
    list(APPEND bin2ram_made ${bin2ram_old_FOLDERS})
    if(bin2ram_old_ABOVE GREATER bin2ram_above)
      set(bin2ram_above ${bin2ram_old_ABOVE})
    endif()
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
  # Always written, as what it holds may change within the second that
  # would make file(INSTALL) call it up to date.
  message(STATUS "Installing: ${bin2ram_record}")
  bin2ram_write_record("${bin2ram_record}" "${bin2ram_text}" "make install")
  foreach(bin2ram_name "${BIN2RAM_RECORD}" "${BIN2RAM_RECORD_LOCK}")
    bin2ram_under("${bin2ram_root_PREFIX}" "${bin2ram_name}" bin2ram_listed)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bin2ram_listed}")
  endforeach()
endmacro()

cmake_policy(POP)
