# What the tests need beyond the compiler, from tests/tools.txt. GoogleTest
# and Python 3 are needed by every test; without them the tests are left out
# and the program still builds. The other tools are needed only by some
# tests, which skip (or, under CI=true, fail) when theirs is missing:
# configure says which, one line for each WHAT of the table.
#
# Sets BIN2RAM_TESTS to ON when the tests can be configured,
# BIN2RAM_TOOL_NAMES to the table's tools (variant_build.cmake checks the
# registrations' TOOLs against it), BIN2RAM_TOOLS_TABLE to the table's path
# and BIN2RAM_SKIP_STATUS to the status of a skipped test (SKIP_RETURN_CODE).
# The table is read by scripts/tools.sh alone, which gives it to configure
# as CMake calls: bin2ram_tool_row(GROUP TOOL WHAT) for each row, after
# set(BIN2RAM_TOOLS_TABLE PATH). The tools of each WHAT are kept in the
# table's order.
get_filename_component(BIN2RAM_TOOLS_READER ${CMAKE_CURRENT_LIST_DIR}/../scripts/tools.sh ABSOLUTE)
set(BIN2RAM_TOOL_NAMES "")
set(bin2ram_whats "")
function(bin2ram_tool_row group tool what)
  set(names ${BIN2RAM_TOOL_NAMES} "${tool}")
  set(BIN2RAM_TOOL_NAMES "${names}" PARENT_SCOPE)
  if(group STREQUAL "bench" OR group STREQUAL "release")
    return()
  endif()
  string(MD5 key "${what}")
  if(NOT DEFINED bin2ram_what_${key})
    set(bin2ram_what_${key} "${what}" PARENT_SCOPE)
    set(whats ${bin2ram_whats} ${key})
    set(bin2ram_whats "${whats}" PARENT_SCOPE)
  endif()
  set(tools ${bin2ram_tools_${key}} "${tool}")
  set(bin2ram_tools_${key} "${tools}" PARENT_SCOPE)
  if(group STREQUAL "root")
    set(bin2ram_root_${key} ON PARENT_SCOPE)
  endif()
endfunction()
execute_process(COMMAND sh ${BIN2RAM_TOOLS_READER} cmake
                OUTPUT_VARIABLE bin2ram_rows ERROR_VARIABLE bin2ram_error RESULT_VARIABLE bin2ram_status)
if(NOT bin2ram_status EQUAL 0)
  message(FATAL_ERROR "bin2ram: scripts/tools.sh cannot read the tool table: ${bin2ram_error}")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/bin2ram-tools.cmake "${bin2ram_rows}")
include(${CMAKE_BINARY_DIR}/bin2ram-tools.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BIN2RAM_TOOLS_TABLE} ${BIN2RAM_TOOLS_READER})

# bin2ram_package_phrase(<out> [--short] <tool>...): scripts/tools.sh's
# "install the Debian package P" or "... packages P, Q and R" for the tools'
# packages ("package P" with --short).
function(bin2ram_package_phrase out)
  execute_process(COMMAND sh ${BIN2RAM_TOOLS_READER} phrase ${ARGN}
                  OUTPUT_VARIABLE phrase OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bin2ram: ${error}")
  endif()
  set(${out} "${phrase}" PARENT_SCOPE)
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
  bin2ram_package_phrase(install [GoogleTest] python3)
  bin2ram_package_phrase(missing --short ${bin2ram_missing})
  message(STATUS "bin2ram: tests are off: GoogleTest and Python 3 are needed;"
                 " ${install} (missing: the ${missing})")
  return()
endif()

# The status of a skipped test, from its one source, scripts/skip.py.
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/../scripts/skip.py status
                OUTPUT_VARIABLE BIN2RAM_SKIP_STATUS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE bin2ram_status)
if(NOT bin2ram_status EQUAL 0 OR NOT BIN2RAM_SKIP_STATUS MATCHES "^[0-9]+$")
  message(FATAL_ERROR "bin2ram: scripts/skip.py status gave no status: ${BIN2RAM_SKIP_STATUS}")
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
    bin2ram_package_phrase(install ${missing})
    if("$ENV{CI}" STREQUAL "true")
      message(STATUS "bin2ram: tests of ${what}: will FAIL under CI=true: ${names} not found; ${install}")
    else()
      message(STATUS "bin2ram: tests of ${what}: will be skipped: ${names} not found; ${install}")
    endif()
  endif()
endforeach()
