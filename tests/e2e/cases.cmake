# bin2ram_e2e_cases(LEG <leg> EXE <program> [PLATFORM <platform>] [RUNNER <command>]
#                   [LAUNCHER <exe>] [CASES <id>...] [ARGS <run_table.py arguments>...]
#                   [TOOL <command>...] [FIXTURE <variant>...]
#                   [PREFIX <command>...] [PROPERTIES <test properties>...])
#
# Registers the cases of the end-to-end table (run_table.py, which collects
# the topic modules cases_*.py) that run on PLATFORM, one CTest test each,
# named <leg>.e2e.<id>, where <id> is the id written in the case (`Case(id,
# description, ...)`), as `run_table.py --list` gives it: rewording a
# description renames no test. `ctest -R 'native\.e2e\.<id>$'` runs one case
# on one leg. CASES takes only those cases (configure fails on an id the
# table lacks). Configure also fails when `--list` does: two cases with one
# id, or an id of another form. PREFIX comes before the interpreter (an
# environment, a wrapper). A case that cannot run here is skipped (BIN2RAM_SKIP_STATUS).
set(BIN2RAM_RUN_TABLE ${CMAKE_CURRENT_LIST_DIR}/run_table.py)
set(BIN2RAM_RUN_TABLE_FILES --golden ${PROJECT_SOURCE_DIR}/tests/golden/demo.vhd
    --demo ${PROJECT_SOURCE_DIR}/examples/demo.bin)
# A case added to a topic module appears at the next build, which configures
# again, as every module of the table is watched; so does a new module
# (the globs are checked again at each build).
file(GLOB bin2ram_run_table_modules CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.py)
file(GLOB bin2ram_test_lib CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/lib/*.py)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${bin2ram_run_table_modules} ${bin2ram_test_lib})

function(bin2ram_e2e_cases)
  cmake_parse_arguments(E "" "LEG;EXE;PLATFORM;RUNNER;LAUNCHER"
                        "CASES;ARGS;TOOL;FIXTURE;PREFIX;PROPERTIES" ${ARGN})
  if(NOT E_PLATFORM)
    set(E_PLATFORM linux)
  endif()
  set(platform --platform ${E_PLATFORM})
  if(E_RUNNER)
    list(APPEND platform --runner ${E_RUNNER})
  endif()
  if(E_LAUNCHER)
    list(APPEND platform --launcher ${E_LAUNCHER})
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} ${BIN2RAM_RUN_TABLE} --list ${platform} ${BIN2RAM_RUN_TABLE_FILES}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE listed ERROR_VARIABLE listed)
  if(failed)
    message(FATAL_ERROR "bin2ram: run_table.py --list ${platform} failed:\n${listed}")
  endif()
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE "\n" ";" listed "${listed}")
  if(E_CASES)
    foreach(id ${E_CASES})
      if(NOT id IN_LIST listed)
        message(FATAL_ERROR "bin2ram: ${E_LEG}: the end-to-end table has no case ${id} on ${E_PLATFORM}")
      endif()
    endforeach()
    set(listed ${E_CASES})
  endif()
  set(names "")
  foreach(id ${listed})
    set(name ${E_LEG}.e2e.${id})
    set(command ${E_PREFIX} ${Python3_EXECUTABLE} ${BIN2RAM_RUN_TABLE} ${BIN2RAM_RUN_TABLE_FILES}
        --exe ${E_EXE} ${platform} ${E_ARGS} --case ${id})
    if(E_TOOL)
      bin2ram_tool_test(NAME ${name} TOOL ${E_TOOL} FIXTURE ${E_FIXTURE} COMMAND ${command})
    else()
      add_test(NAME ${name} COMMAND ${command})
      set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${BIN2RAM_SKIP_STATUS})
      if(E_FIXTURE)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${E_FIXTURE}")
      endif()
    endif()
    list(APPEND names ${name})
  endforeach()
  # The table's own limit for a case is at most 300 s; the runner may be slow.
  set_tests_properties(${names} PROPERTIES TIMEOUT 900 ${E_PROPERTIES})
endfunction()

# The table's ids (check_ids.py): on a copy of this folder, a reworded
# description renames no test on any platform, and two cases with one id,
# or an id of another form, stop the listing that configure runs; and each
# id is written out in its topic module, where grep finds it.
foreach(check reworded refused written)
  add_test(NAME e2e.ids-${check}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_ids.py ${check} ${BIN2RAM_RUN_TABLE_FILES})
  set_tests_properties(e2e.ids-${check} PROPERTIES TIMEOUT 300)
endforeach()
