# What the tests need beyond the compiler, from tests/tools.txt. GoogleTest
# and Python 3 are needed by every test; without them the tests are left out
# and the program still builds. The other tools are needed only by some
# tests, which skip (or, under CI=true, fail) when theirs is missing:
# configure says which, one line for each WHAT of the table.
#
# Sets BIN2RAM_TESTS to ON when the tests can be configured, and
# BIN2RAM_TOOL_NAMES to the table's tools (variant_build.cmake checks the
# registrations' TOOLs against it).
set(BIN2RAM_TOOLS_TABLE ${CMAKE_CURRENT_LIST_DIR}/../tests/tools.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BIN2RAM_TOOLS_TABLE})
file(STRINGS ${BIN2RAM_TOOLS_TABLE} bin2ram_rows REGEX "^[a-z]")

# Each tool's packages (bin2ram_packages_<tool as a C name>), and the tools
# of each WHAT, in the table's order.
set(BIN2RAM_TOOL_NAMES "")
set(bin2ram_whats "")
foreach(row IN LISTS bin2ram_rows)
  if(NOT row MATCHES "^([a-z]+) +([^ ]+) +([^ ]+) +(.*[^ ]) *$")
    message(FATAL_ERROR "bin2ram: tests/tools.txt: a row is not GROUP TOOL PACKAGES WHAT: ${row}")
  endif()
  set(tool ${CMAKE_MATCH_2})
  list(APPEND BIN2RAM_TOOL_NAMES ${tool})
  string(MAKE_C_IDENTIFIER "${tool}" id)
  string(REPLACE "," ";" bin2ram_packages_${id} "${CMAKE_MATCH_3}")
  set(what "${CMAKE_MATCH_4}")
  if(NOT CMAKE_MATCH_1 STREQUAL "bench")
    string(MD5 key "${what}")
    if(NOT DEFINED bin2ram_what_${key})
      set(bin2ram_what_${key} "${what}")
      list(APPEND bin2ram_whats ${key})
    endif()
    list(APPEND bin2ram_tools_${key} ${tool})
    if(CMAKE_MATCH_1 STREQUAL "root")
      set(bin2ram_root_${key} ON)
    endif()
  endif()
endforeach()

# bin2ram_package_phrase(<out> <tool>...): "package P" or "packages P, Q and R".
function(bin2ram_package_phrase out)
  set(packages "")
  foreach(tool IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${tool}" id)
    list(APPEND packages ${bin2ram_packages_${id}})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(LENGTH packages n)
  if(n EQUAL 1)
    set(${out} "package ${packages}" PARENT_SCOPE)
  else()
    list(POP_BACK packages last)
    list(JOIN packages ", " first)
    set(${out} "packages ${first} and ${last}" PARENT_SCOPE)
  endif()
endfunction()

find_package(GTest QUIET)
find_package(Python3 QUIET COMPONENTS Interpreter)
set(BIN2RAM_TESTS ON)
set(bin2ram_missing "")
if(NOT GTest_FOUND)
  list(APPEND bin2ram_missing [GoogleTest])
endif()
if(NOT Python3_Interpreter_FOUND)
  list(APPEND bin2ram_missing python3)
endif()
if(bin2ram_missing)
  set(BIN2RAM_TESTS OFF)
  bin2ram_package_phrase(packages [GoogleTest] python3)
  bin2ram_package_phrase(missing ${bin2ram_missing})
  message(STATUS "bin2ram: tests are off: GoogleTest and Python 3 are needed;"
                 " install the Debian ${packages} (missing: the ${missing})")
  return()
endif()

# One line for each WHAT: whether its tests will run. The commands are looked
# for as the tests look for them (scripts/skip.py), on the PATH and in the
# folders where Debian puts root's commands, which a user's PATH lacks, so
# the line and the test run agree; a bracketed tool is no command and is
# tried by its tests. The tests of the group root need root above all, which
# no package brings: to a user who is not root, they are said to be skipped
# for that, under CI=true too, as a system's limits are.
execute_process(COMMAND id -u OUTPUT_VARIABLE bin2ram_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
foreach(key IN LISTS bin2ram_whats)
  set(missing "")
  foreach(tool IN LISTS bin2ram_tools_${key})
    if(NOT tool MATCHES "^\\[")
      execute_process(COMMAND sh -c "command -v \"$0\" || test -x \"/usr/sbin/$0\" || test -x \"/sbin/$0\"" ${tool}
                      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(NOT status EQUAL 0)
        list(APPEND missing ${tool})
      endif()
    endif()
  endforeach()
  set(what "${bin2ram_what_${key}}")
  if(bin2ram_root_${key} AND NOT bin2ram_uid STREQUAL "0")
    message(STATUS "bin2ram: tests of ${what}: will be skipped (this system cannot run it): needs root")
  elseif(NOT missing)
    message(STATUS "bin2ram: tests of ${what}: will run")
  else()
    list(JOIN missing ", " names)
    bin2ram_package_phrase(packages ${missing})
    if("$ENV{CI}" STREQUAL "true")
      message(STATUS "bin2ram: tests of ${what}: will FAIL under CI=true: ${names} not found;"
                     " install the Debian ${packages}")
    else()
      message(STATUS "bin2ram: tests of ${what}: will be skipped: ${names} not found;"
                     " install the Debian ${packages}")
    endif()
  endif()
endforeach()
