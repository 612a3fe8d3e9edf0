# Other builds of this same source tree (sanitized, dynamically linked, cross
# compiled, fuzzing) are made from inside the main build's test run, so that a
# single `ctest` covers them all. Each variant is a CTest fixture: its build is
# a test of its own, and the tests that use the variant require the fixture.
#
#   bin2ram_variant(NAME <name> DIR <build dir> [TOOL <command> PACKAGE <deb>]
#                   [ARGS <cmake arguments>...])
#
# adds the test <name>.build and the fixture <name>. With TOOL, the build is
# skipped (or, under CI=true, fails) when that command is missing.
get_filename_component(BIN2RAM_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/../scripts ABSOLUTE)

function(bin2ram_variant)
  cmake_parse_arguments(V "" "NAME;DIR;TOOL;PACKAGE" "ARGS" ${ARGN})
  set(cmd ${BIN2RAM_SCRIPTS}/variant-build.sh ${PROJECT_SOURCE_DIR} ${V_DIR} ${V_ARGS})
  if(V_TOOL)
    set(cmd ${BIN2RAM_SCRIPTS}/need-tool.sh ${V_TOOL} ${V_PACKAGE} -- ${cmd})
  endif()
  add_test(NAME ${V_NAME}.build COMMAND ${cmd})
  set_tests_properties(${V_NAME}.build PROPERTIES FIXTURES_SETUP ${V_NAME} SKIP_RETURN_CODE 77 TIMEOUT 900)
endfunction()

# bin2ram_tool_test(NAME <test> TOOL <command> PACKAGE <deb> [FIXTURE <variant>]
#                   COMMAND <program> [args...])
# A test that needs an outside tool; skipped when it is missing (not under CI).
function(bin2ram_tool_test)
  cmake_parse_arguments(T "" "NAME;TOOL;PACKAGE;FIXTURE" "COMMAND" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${BIN2RAM_SCRIPTS}/need-tool.sh ${T_TOOL} ${T_PACKAGE} -- ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  if(T_FIXTURE)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
endfunction()
