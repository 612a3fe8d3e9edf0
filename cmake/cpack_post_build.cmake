# Run by cpack on the packages it made (CPACK_POST_BUILD_SCRIPTS), before it
# copies them out, so that they come out the same whoever builds them under
# whatever umask, on whatever file system. Four things of the builder's
# would stay in them:
#   - the zip writer records the owner of each staged file, the builder's uid
#     and gid, in the entry's Unix extra field (tag 0x7875), in its local
#     header and again in the central directory: they are set to 0 (root);
#   - the zip writer takes the entries in the order the file system lists
#     the staged folders (on ext4 not that of tmpfs): they are put in the
#     order of their names;
#   - the .deb's ar members (debian-binary, control.tar.gz, data.tar.gz) carry
#     the mode their files got through the umask: it is set to 0644;
#   - the .deb's Installed-Size, which CPack sums from the sizes of the
#     staged files and folders, where a folder's size is its file system's
#     own (4096 bytes on ext4, some 60 on tmpfs): it is reckoned again as
#     dpkg-gencontrol does, and the control member packed again.
# The fields are rewritten in place, as the layout read here has them; a
# package laid out otherwise stops the packing.

# The little-endian number of SIZE bytes at OFFSET of FILE, into OUT.
function(bin2ram_le_number file offset size out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT ${size} HEX)
  set(value "")
  string(LENGTH "${hex}" length)
  while(length GREATER 0)
    math(EXPR length "${length} - 2")
    string(SUBSTRING "${hex}" ${length} 2 byte)
    string(APPEND value ${byte})
  endwhile()
  math(EXPR value "0x0${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# Writes the SIZE bytes of FROM (from its start) over the bytes at OFFSET of
# FILE.
function(bin2ram_overwrite file offset size from)
  execute_process(COMMAND dd "if=${from}" "of=${file}" bs=1 seek=${offset} count=${size} conv=notrunc
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin2ram: cannot rewrite ${file}: ${err}")
  endif()
endfunction()

# The uid and gid of each Unix extra field among the SIZE bytes of extra
# fields at OFFSET of the zip FILE, set to 0.
function(bin2ram_zip_clear_owner file offset size)
  math(EXPR end "${offset} + ${size}")
  while(offset LESS end)
    bin2ram_le_number("${file}" ${offset} 2 tag)
    math(EXPR at "${offset} + 2")
    bin2ram_le_number("${file}" ${at} 2 length)
    math(EXPR data "${offset} + 4")
    if(tag EQUAL 0x7875)
      # Version 1, then the uid and the gid, each after its size in bytes.
      bin2ram_le_number("${file}" ${data} 1 version)
      if(NOT version EQUAL 1)
        message(FATAL_ERROR "bin2ram: ${file}: a Unix extra field of version ${version} at ${offset}")
      endif()
      math(EXPR at "${data} + 1")
      foreach(id uid gid)
        bin2ram_le_number("${file}" ${at} 1 id_size)
        math(EXPR at "${at} + 1")
        bin2ram_le_number("${file}" ${at} ${id_size} value)
        if(NOT value EQUAL 0)
          bin2ram_overwrite("${file}" ${at} ${id_size} /dev/zero)
        endif()
        math(EXPR at "${at} + ${id_size}")
      endforeach()
    endif()
    math(EXPR offset "${data} + ${length}")
  endwhile()
endfunction()

# The fields of the central directory header at CENTRAL of the zip FILE
# that the steps below need, set in the caller: name_size, extra_size,
# comment_size and local (its entry's offset).
function(bin2ram_zip_central_header file central)
  bin2ram_le_number("${file}" ${central} 4 signature)
  if(NOT signature EQUAL 0x02014b50)
    message(FATAL_ERROR "bin2ram: ${file}: no central directory header at ${central}")
  endif()
  foreach(field name_size:28:2 extra_size:30:2 comment_size:32:2 local:42:4)
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 at)
    list(GET field 2 bytes)
    math(EXPR at "${central} + ${at}")
    bin2ram_le_number("${file}" ${at} ${bytes} value)
    set(${name} ${value} PARENT_SCOPE)
  endforeach()
endfunction()

# The owner of every entry of the zip FILE, in its local header and its
# central directory header, set to root.
function(bin2ram_zip_clear_owners file)
  # The end of central directory record closes the file (there is no
  # comment): the number of entries and where the central directory starts.
  file(SIZE "${file}" size)
  math(EXPR eocd "${size} - 22")
  bin2ram_le_number("${file}" ${eocd} 4 signature)
  if(NOT signature EQUAL 0x06054b50)
    message(FATAL_ERROR "bin2ram: ${file} does not end in a zip's end of central directory record")
  endif()
  math(EXPR at "${eocd} + 10")
  bin2ram_le_number("${file}" ${at} 2 entries)
  math(EXPR at "${eocd} + 16")
  bin2ram_le_number("${file}" ${at} 4 central)
  while(entries GREATER 0)
    math(EXPR entries "${entries} - 1")
    bin2ram_zip_central_header("${file}" ${central})
    math(EXPR extra "${central} + 46 + ${name_size}")
    bin2ram_zip_clear_owner("${file}" ${extra} ${extra_size})

    bin2ram_le_number("${file}" ${local} 4 signature)
    if(NOT signature EQUAL 0x04034b50)
      message(FATAL_ERROR "bin2ram: ${file}: no local header at ${local}")
    endif()
    math(EXPR at "${local} + 26")
    bin2ram_le_number("${file}" ${at} 2 local_name_size)
    math(EXPR at "${local} + 28")
    bin2ram_le_number("${file}" ${at} 2 local_extra_size)
    math(EXPR extra "${local} + 30 + ${local_name_size}")
    bin2ram_zip_clear_owner("${file}" ${extra} ${local_extra_size})

    math(EXPR central "${central} + 46 + ${name_size} + ${extra_size} + ${comment_size}")
  endwhile()
endfunction()

# The entries of the zip FILE in the order of their names: each entry's
# local header and data, from its offset to the next entry's, then the
# central directory headers in the same order, each with its entry's new
# offset; the central directory starts where it did, and the end record is
# kept as it is.
function(bin2ram_zip_sort_entries file)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/bin2ram-zip")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(SIZE "${file}" size)
  math(EXPR eocd "${size} - 22")
  math(EXPR at "${eocd} + 10")
  bin2ram_le_number("${file}" ${at} 2 entries)
  math(EXPR at "${eocd} + 16")
  bin2ram_le_number("${file}" ${at} 4 central)
  set(central_start ${central})
  set(keys "")
  set(offsets "")
  set(index 0)
  while(index LESS entries)
    bin2ram_zip_central_header("${file}" ${central})
    math(EXPR at "${central} + 46")
    file(READ "${file}" name OFFSET ${at} LIMIT ${name_size})
    math(EXPR length "46 + ${name_size} + ${extra_size} + ${comment_size}")
    bin2ram_run(dd "if=${file}" "of=${work}/central-${index}" bs=1 skip=${central} count=${length})
    # A name's entry by the name itself: a key of name and index would sort
    # the folder "a/" after "a/b", as its separator outranks the letters.
    list(APPEND keys "${name}")
    set("index_of_${name}" ${index})
    list(APPEND offsets ${local})
    set(local_${index} ${local})
    math(EXPR central "${central} + ${length}")
    math(EXPR index "${index} + 1")
  endwhile()
  # Where each entry's local block ends: at the next block in the file, the
  # last at the central directory.
  list(APPEND offsets ${central_start})
  list(SORT offsets COMPARE NATURAL)
  list(SORT keys)
  set(parts "")
  set(centrals "")
  set(offset 0)
  foreach(key IN LISTS keys)
    set(index "${index_of_${key}}")
    set(start ${local_${index}})
    list(FIND offsets ${start} position)
    math(EXPR position "${position} + 1")
    list(GET offsets ${position} end)
    math(EXPR length "${end} - ${start}")
    bin2ram_run(dd "if=${file}" "of=${work}/local-${index}" bs=1 skip=${start} count=${length})
    list(APPEND parts "${work}/local-${index}")
    # The new offset as four little-endian bytes, written by printf.
    set(bytes "")
    foreach(shift 0 8 16 24)
      math(EXPR byte "(${offset} >> ${shift}) & 255" OUTPUT_FORMAT DECIMAL)
      math(EXPR d2 "${byte} / 64")
      math(EXPR d1 "${byte} / 8 % 8")
      math(EXPR d0 "${byte} % 8")
      string(APPEND bytes "\\${d2}${d1}${d0}")
    endforeach()
    execute_process(COMMAND printf "${bytes}" OUTPUT_FILE "${work}/offset-${index}")
    bin2ram_overwrite("${work}/central-${index}" 42 4 "${work}/offset-${index}")
    list(APPEND centrals "${work}/central-${index}")
    math(EXPR offset "${offset} + ${length}")
  endforeach()
  if(NOT offset EQUAL central_start)
    message(FATAL_ERROR "bin2ram: ${file}: the entries end at ${offset}, not at the central directory")
  endif()
  bin2ram_run(dd "if=${file}" "of=${work}/end" bs=1 skip=${central})
  execute_process(COMMAND cat ${parts} ${centrals} "${work}/end" OUTPUT_FILE "${work}/sorted.zip" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin2ram: cannot write ${work}/sorted.zip")
  endif()
  file(RENAME "${work}/sorted.zip" "${file}")
  file(REMOVE_RECURSE "${work}")
endfunction()

# The mode of every member of the ar archive FILE (a .deb) set to 0644: the
# 8-byte octal field at 40 of each 60-byte member header, padded with spaces.
function(bin2ram_ar_set_modes file)
  set(mode "${CPACK_TOPLEVEL_DIRECTORY}/bin2ram-ar-mode")
  file(WRITE "${mode}" "100644  ")
  file(SIZE "${file}" size)
  file(READ "${file}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "bin2ram: ${file} is not an ar archive")
  endif()
  set(header 8)
  while(header LESS size)
    file(READ "${file}" fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 40 8 member_mode)
    string(SUBSTRING "${fields}" 48 10 member_size)
    string(SUBSTRING "${fields}" 58 2 end)
    string(STRIP "${member_size}" member_size)
    if(NOT end STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "bin2ram: ${file}: no ar member header at ${header}")
    endif()
    if(NOT member_mode STREQUAL "100644  ")
      math(EXPR at "${header} + 40")
      bin2ram_overwrite("${file}" ${at} 8 "${mode}")
    endif()
    # Members start at even offsets.
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${mode}")
endfunction()

# What the staged tree ROOT takes once installed, in KiB, as dpkg-gencontrol
# reckons it: each file's size rounded up to a KiB, and one for each folder.
function(bin2ram_installed_size root out)
  # The tree beside CPack's control files: /usr and all below it.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/usr/*")
  list(APPEND entries "${root}/usr")
  set(total 0)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
      math(EXPR total "${total} + 1")
    else()
      file(SIZE "${entry}" size)
      math(EXPR total "${total} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  set(${out} ${total} PARENT_SCOPE)
endfunction()

# Runs COMMAND..., which must succeed.
function(bin2ram_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin2ram: ${ARGN}: ${err}")
  endif()
endfunction()

# The .deb FILE with its control member made again from the control file
# and md5sums that CPack staged, the Installed-Size reckoned from the staged
# tree: the two files in CPack's order, 0644 and owned by root, at the time
# of the package, compressed without a name or a time. The member's ar
# header keeps all but its size.
function(bin2ram_deb_installed_size file)
  set(staged "${CPACK_TEMPORARY_DIRECTORY}")
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/bin2ram-control")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/tree")
  bin2ram_installed_size("${staged}" kib)
  file(READ "${staged}/control" control)
  if(NOT control MATCHES "\nInstalled-Size: [0-9]+\n")
    message(FATAL_ERROR "bin2ram: no Installed-Size line in ${staged}/control")
  endif()
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${work}/tree/control" "${control}")
  file(READ "${staged}/md5sums" md5sums)
  file(WRITE "${work}/tree/md5sums" "${md5sums}")
  bin2ram_run(tar -C "${work}/tree" -cf "${work}/control.tar" --format=gnu --no-recursion
              --owner=root:0 --group=root:0 --mode=0644 "--mtime=@$ENV{SOURCE_DATE_EPOCH}" ./md5sums ./control)
  bin2ram_run(gzip -9n "${work}/control.tar")
  file(SIZE "${work}/control.tar.gz" new_size)

  # The members after "!<arch>\n": debian-binary, then control.tar.gz.
  file(READ "${file}" first OFFSET 8 LIMIT 60)
  string(SUBSTRING "${first}" 48 10 first_size)
  string(STRIP "${first_size}" first_size)
  math(EXPR header "8 + 60 + ${first_size} + ${first_size} % 2")
  file(READ "${file}" fields OFFSET ${header} LIMIT 60)
  string(SUBSTRING "${fields}" 0 16 name)
  string(SUBSTRING "${fields}" 48 10 old_size)
  string(STRIP "${old_size}" old_size)
  if(NOT name MATCHES "^control\\.tar\\.gz/? *$" OR NOT old_size MATCHES "^[0-9]+$")
    message(FATAL_ERROR "bin2ram: ${file}: no control.tar.gz member at ${header}")
  endif()
  math(EXPR rest "${header} + 60 + ${old_size} + ${old_size} % 2")
  string(SUBSTRING "${fields}" 0 48 kept)
  string(LENGTH "${new_size}" digits)
  math(EXPR pad "10 - ${digits}")
  string(REPEAT " " ${pad} pad)
  file(WRITE "${work}/header" "${kept}${new_size}${pad}`\n")
  set(parts "${work}/head" "${work}/header" "${work}/control.tar.gz")
  if(new_size MATCHES "[13579]$")
    file(WRITE "${work}/even" "\n")
    list(APPEND parts "${work}/even")
  endif()
  list(APPEND parts "${work}/tail")
  bin2ram_run(dd "if=${file}" "of=${work}/head" bs=${header} count=1)
  bin2ram_run(dd "if=${file}" "of=${work}/tail" bs=1 skip=${rest})
  execute_process(COMMAND cat ${parts} OUTPUT_FILE "${work}/package.deb" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin2ram: cannot write ${work}/package.deb")
  endif()
  file(RENAME "${work}/package.deb" "${file}")
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    bin2ram_zip_clear_owners("${package}")
    bin2ram_zip_sort_entries("${package}")
  elseif(package MATCHES "\\.deb$")
    bin2ram_deb_installed_size("${package}")
    bin2ram_ar_set_modes("${package}")
  endif()
endforeach()
