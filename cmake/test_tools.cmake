# What the tests need beyond the compiler. GoogleTest and Python 3 are needed
# by every test; without them the tests are left out and the program still
# builds. The outside tools are needed only by some tests, which skip (or,
# under CI=true, fail) when theirs is missing: configure says which.
#
# Sets BIN2RAM_TESTS to ON when the tests can be configured.
find_package(GTest QUIET)
find_package(Python3 QUIET COMPONENTS Interpreter)

set(BIN2RAM_TESTS ON)
set(bin2ram_missing "")
if(NOT GTest_FOUND)
  list(APPEND bin2ram_missing libgtest-dev)
endif()
if(NOT Python3_Interpreter_FOUND)
  list(APPEND bin2ram_missing python3)
endif()
if(bin2ram_missing)
  set(BIN2RAM_TESTS OFF)
  list(JOIN bin2ram_missing " and " bin2ram_packages)
  message(STATUS "bin2ram: tests are off: GoogleTest and Python 3 are needed;"
                 " install the Debian packages libgtest-dev and python3 (missing: ${bin2ram_packages})")
  return()
endif()

# bin2ram_tool_summary(<what> <command> <package>): one configure line saying
# whether the tests of <what> will run.
# The tests look for it as need-tool.sh does, with the shell's command -v,
# so the line and the test run agree.
# <package> may name two packages, separated by a space.
function(bin2ram_tool_summary what command package)
  execute_process(COMMAND sh -c "command -v \"$0\"" ${command}
                  RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
  if(package MATCHES " ")
    string(REPLACE " " " and " package "${package}")
    set(package "packages ${package}")
  else()
    set(package "package ${package}")
  endif()
  if(missing EQUAL 0)
    message(STATUS "bin2ram: ${what} tests: will run (${command} found)")
  elseif("$ENV{CI}" STREQUAL "true")
    message(STATUS "bin2ram: ${what} tests: will FAIL under CI=true: ${command} not found;"
                   " install the Debian ${package}")
  else()
    message(STATUS "bin2ram: ${what} tests: will be skipped: ${command} not found;"
                   " install the Debian ${package}")
  endif()
endfunction()

bin2ram_tool_summary("GHDL simulation" ghdl ghdl)
bin2ram_tool_summary("32-bit Windows build (MinGW)" i686-w64-mingw32-g++ g++-mingw-w64-i686)
bin2ram_tool_summary("Windows program under Wine" wine "wine wine32:i386")
bin2ram_tool_summary("64-bit ARM build" aarch64-linux-gnu-g++ g++-aarch64-linux-gnu)
bin2ram_tool_summary("64-bit ARM program under qemu-user" qemu-aarch64 qemu-user)
bin2ram_tool_summary("big-endian s390x build" s390x-linux-gnu-g++ g++-s390x-linux-gnu)
bin2ram_tool_summary("big-endian s390x program under qemu-user" qemu-s390x qemu-user)
bin2ram_tool_summary("valgrind memcheck" valgrind valgrind)
bin2ram_tool_summary("clang fuzzer" clang++ clang)
bin2ram_tool_summary("Debian package build" dpkg-shlibdeps dpkg-dev)
bin2ram_tool_summary("Debian package lintian" lintian lintian)
bin2ram_tool_summary("man page rendering" man man-db)
bin2ram_tool_summary("CMake recipe under Ninja" ninja ninja-build)
