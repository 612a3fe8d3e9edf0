# GoogleTest for the target of a Linux cross build: Debian ships its source in
# /usr/src/googletest (the tool table's [gtest-source], which libgtest-dev
# pulls in), and it is built here with the cross compiler, since no library
# for the target is installed. Only gtest and gtest_main are built, and only as the unit tests
# need them.
#
# Sets BIN2RAM_TESTS to ON when the unit tests can be configured.
set(BIN2RAM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for the target of a cross build")

if(NOT EXISTS ${BIN2RAM_GTEST_SOURCE}/CMakeLists.txt)
  set(BIN2RAM_TESTS OFF)
  # The package, from the tool table's row [gtest-source].
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/../scripts/tools.sh phrase [gtest-source]
                  OUTPUT_VARIABLE install OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "bin2ram: ${error}")
  endif()
  message(STATUS "bin2ram: unit tests are off: GoogleTest's source is not in ${BIN2RAM_GTEST_SOURCE}; ${install}")
  return()
endif()

set(BIN2RAM_TESTS ON)
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${BIN2RAM_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The names that find_package(GTest) gives the native build.
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
