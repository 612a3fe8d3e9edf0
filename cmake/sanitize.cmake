# Builds for checking the program under hostile input:
#   BIN2RAM_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer on every
#                     target; any report ends the process (no recovery).
#   BIN2RAM_FUZZ      the libFuzzer target bin2ram_fuzz (clang only); implies
#                     the sanitizers and adds coverage instrumentation.
# The flags are the usage requirements of bin2ram_sanitizers, which every
# target of the project takes through bin2ram_warnings: they go with the
# targets, not with the folder that includes this file. The sanitizer
# runtimes refuse a static executable, so both turn BIN2RAM_STATIC off for
# this build.
add_library(bin2ram_sanitizers INTERFACE)

if(BIN2RAM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BIN2RAM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(BIN2RAM_SANITIZE ON)
  target_compile_options(bin2ram_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(BIN2RAM_SANITIZE)
  if(BIN2RAM_STATIC)
    message(STATUS "bin2ram: sanitizers need dynamic linking; BIN2RAM_STATIC is off for this build")
  endif()
  set(BIN2RAM_STATIC OFF)
  # Frame pointers and line tables keep the reports readable in an optimised build.
  target_compile_options(bin2ram_sanitizers INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer -g)
  target_link_options(bin2ram_sanitizers INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(BIN2RAM_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
