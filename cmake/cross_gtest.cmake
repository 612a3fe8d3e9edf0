# GoogleTest for the target of a Linux cross build: Debian ships its source in
# /usr/src/googletest (package googletest, which libgtest-dev pulls in), and
# it is built here with the cross compiler, since no library for the target is
# installed. Only gtest and gtest_main are built, and only as the unit tests
# need them.
#
# Sets BIN2RAM_TESTS to ON when the unit tests can be configured.
set(BIN2RAM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source, built for the target of a cross build")

if(NOT EXISTS ${BIN2RAM_GTEST_SOURCE}/CMakeLists.txt)
  set(BIN2RAM_TESTS OFF)
  message(STATUS "bin2ram: unit tests are off: GoogleTest's source is not in ${BIN2RAM_GTEST_SOURCE};"
                 " install the Debian package googletest")
  return()
endif()

set(BIN2RAM_TESTS ON)
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory(${BIN2RAM_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The names that find_package(GTest) gives the native build.
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
