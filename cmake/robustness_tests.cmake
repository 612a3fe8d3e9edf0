# Tests of the program under hostile input and faults, each on a build of its
# own (see variant_build.cmake). Included from tests/CMakeLists.txt, after the
# end-to-end table's command line BIN2RAM_E2E is set.

# Sanitized build: the unit tests and the whole end-to-end table. A report
# aborts the process, so it can never pass for the success status 1, which is
# also the sanitizers' default exit status.
set(BIN2RAM_SANITIZE_DIR ${CMAKE_BINARY_DIR}/variant-sanitize)
bin2ram_variant(NAME sanitize DIR ${BIN2RAM_SANITIZE_DIR}
                ARGS -DBIN2RAM_SANITIZE=ON -DBIN2RAM_WERROR=ON)
add_test(NAME sanitize.unit COMMAND ${BIN2RAM_SANITIZE_DIR}/tests/bin2ram_unit_tests)
add_test(NAME sanitize.e2e COMMAND Python3::Interpreter ${BIN2RAM_E2E} --exe ${BIN2RAM_SANITIZE_DIR}/bin2ram --sanitized)
set_tests_properties(sanitize.unit sanitize.e2e PROPERTIES
    FIXTURES_REQUIRED sanitize TIMEOUT 900
    ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:exitcode=99;UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:exitcode=99")

# Fuzzing: a minute on every `make test` unless BIN2RAM_FUZZ_SECONDS says
# otherwise (`make test FUZZ_SECONDS=N`); `make fuzz` runs longer. Both tests
# are skipped when clang lacks its fuzzer and sanitizer runtimes, which come
# in a package of their own (need-clang-rt.sh).
set(BIN2RAM_FUZZ_DIR ${CMAKE_BINARY_DIR}/variant-fuzz)
set(BIN2RAM_NEED_CLANG_RT ${PROJECT_SOURCE_DIR}/scripts/need-clang-rt.sh clang++ --)
bin2ram_variant(NAME fuzz DIR ${BIN2RAM_FUZZ_DIR} TOOL clang++
                COMMAND ${BIN2RAM_NEED_CLANG_RT} ${PROJECT_SOURCE_DIR}/scripts/variant-build.sh
                        ${PROJECT_SOURCE_DIR} ${BIN2RAM_FUZZ_DIR}
                        -DCMAKE_CXX_COMPILER=clang++ -DBIN2RAM_FUZZ=ON -DBIN2RAM_WERROR=ON -DBUILD_TESTING=OFF)
bin2ram_tool_test(NAME fuzz.run TOOL clang++ FIXTURE fuzz
                  COMMAND ${BIN2RAM_NEED_CLANG_RT}
                          sh -c "exec \"$0\" \"$1\" \"\${BIN2RAM_FUZZ_SECONDS:-60}\" \"$2\" \"$3\" fresh"
                          ${PROJECT_SOURCE_DIR}/fuzz/run-fuzz.sh ${BIN2RAM_FUZZ_DIR}/fuzz/bin2ram_fuzz
                          ${BIN2RAM_FUZZ_DIR}/fuzz-run ${PROJECT_SOURCE_DIR}/fuzz/corpus)
bin2ram_tool_test(NAME fuzz.runtime-probe TOOL clang++
                  COMMAND ${PROJECT_SOURCE_DIR}/tests/fuzz/check-runtime-probe.sh ${CMAKE_BINARY_DIR}/tests/fuzz-probe)
# libFuzzer stops itself after the time given; this only catches a run that
# never ends, whatever time was asked for.
set_tests_properties(fuzz.run PROPERTIES TIMEOUT 86400)

# valgrind's memcheck cannot follow a static libc, so it runs on a dynamically
# linked build.
set(BIN2RAM_MEMCHECK_DIR ${CMAKE_BINARY_DIR}/variant-memcheck)
bin2ram_variant(NAME memcheck DIR ${BIN2RAM_MEMCHECK_DIR} TOOL valgrind
                ARGS -DBIN2RAM_STATIC=OFF -DBIN2RAM_WERROR=ON -DBUILD_TESTING=OFF)
foreach(memcheck_case normal long-token last-word-ends-block 745-words dev-full usage)
  bin2ram_tool_test(NAME memcheck.${memcheck_case} TOOL valgrind FIXTURE memcheck
                    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/memcheck/memcheck.py
                            --exe ${BIN2RAM_MEMCHECK_DIR}/bin2ram --case ${memcheck_case}
                            --golden ${PROJECT_SOURCE_DIR}/tests/golden/demo.vhd
                            --demo ${PROJECT_SOURCE_DIR}/examples/demo.bin)
  set_tests_properties(memcheck.${memcheck_case} PROPERTIES TIMEOUT 600)
endforeach()
