# Other builds of this same source tree (sanitized, dynamically linked, cross
# compiled, fuzzing) are made from inside the main build's test run, so that a
# single `ctest` covers them all. Each variant is a CTest fixture: its build is
# a test of its own, and the tests that use the variant require the fixture.
#
#   bin2ram_variant(NAME <name> DIR <build dir> [TOOL <command>...]
#                   [ARGS <cmake arguments>...] [COMMAND <program> [args...]])
#
# adds the test <name>.build and the fixture <name>. The build folder is
# build/<name>, as the tests of the variant are <name>.CHECK, and its options
# are those of the configure preset <name> of CMakePresets.json, which ARGS
# can override (scripts/variant-build.sh). With TOOL, the build is
# skipped (or, under CI=true, fails) when one of those commands is missing;
# the tool table gives the Debian package of each. COMMAND replaces the plain
# configure-and-build.
get_filename_component(BIN2RAM_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../scripts ABSOLUTE)

# The command that runs a test's program only when the commands TOOLS are
# there, into OUT: scripts/skip.py need, by the Python configure found, so
# that the skip is skip.py's however the PATH is at test time. Each TOOL must
# be a tool of the table.
function(bin2ram_need_tools out tools)
  foreach(tool IN LISTS tools)
    if(DEFINED BIN2RAM_TOOL_NAMES AND NOT tool IN_LIST BIN2RAM_TOOL_NAMES)
      message(FATAL_ERROR "bin2ram: ${tool} is not a tool of ${BIN2RAM_TOOLS_TABLE}")
    endif()
  endforeach()
  set(${out} ${Python3_EXECUTABLE} ${BIN2RAM_SCRIPTS}/skip.py need ${tools} -- PARENT_SCOPE)
endfunction()

# Fails at configure where a test would be given no skip status.
function(bin2ram_skip_status)
  if(NOT BIN2RAM_SKIP_STATUS MATCHES "^[0-9]+$")
    message(FATAL_ERROR "bin2ram: BIN2RAM_SKIP_STATUS is not set (cmake/test_tools.cmake sets it)")
  endif()
endfunction()

function(bin2ram_variant)
  cmake_parse_arguments(V "" "NAME;DIR" "TOOL;ARGS;COMMAND" ${ARGN})
  if(NOT V_DIR STREQUAL "${CMAKE_BINARY_DIR}/${V_NAME}")
    message(FATAL_ERROR "bin2ram: the variant ${V_NAME} is built in \${CMAKE_BINARY_DIR}/${V_NAME}, not ${V_DIR}")
  endif()
  if(V_COMMAND)
    set(cmd ${V_COMMAND})
  else()
    set(cmd ${BIN2RAM_SCRIPTS}/variant-build.sh ${PROJECT_SOURCE_DIR} ${V_DIR} ${V_NAME} ${V_ARGS})
  endif()
  if(V_TOOL)
    bin2ram_need_tools(need "${V_TOOL}")
    set(cmd ${need} ${cmd})
  endif()
  bin2ram_skip_status()
  add_test(NAME ${V_NAME}.build COMMAND ${cmd})
  set_tests_properties(${V_NAME}.build PROPERTIES FIXTURES_SETUP ${V_NAME} SKIP_RETURN_CODE ${BIN2RAM_SKIP_STATUS}
                                                  TIMEOUT 900)
endfunction()

# bin2ram_tool_test(NAME <test> TOOL <command>... [FIXTURE <variant>...]
#                   COMMAND <program> [args...])
# A test that needs outside tools; skipped when one is missing (not under CI).
# A test of a variant names the variant's tools too: a skipped build does not
# stop the tests that need it from running.
function(bin2ram_tool_test)
  cmake_parse_arguments(T "" "NAME" "TOOL;FIXTURE;COMMAND" ${ARGN})
  bin2ram_need_tools(need "${T_TOOL}")
  bin2ram_skip_status()
  add_test(NAME ${T_NAME} COMMAND ${need} ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE ${BIN2RAM_SKIP_STATUS})
  if(T_FIXTURE)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURE}")
  endif()
endfunction()
