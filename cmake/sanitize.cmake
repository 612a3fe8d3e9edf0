# Builds for checking the program under hostile input:
#   BIN2RAM_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer on every
#                     target; any report ends the process (no recovery).
#   BIN2RAM_FUZZ      the libFuzzer target bin2ram_fuzz (clang only); implies
#                     the sanitizers and adds coverage instrumentation.
# The sanitizer runtimes refuse a static executable, so both turn
# BIN2RAM_STATIC off for this build.
if(BIN2RAM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BIN2RAM_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(BIN2RAM_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(BIN2RAM_SANITIZE)
  if(BIN2RAM_STATIC)
    message(STATUS "bin2ram: sanitizers need dynamic linking; BIN2RAM_STATIC is off for this build")
  endif()
  set(BIN2RAM_STATIC OFF)
  # Frame pointers and line tables keep the reports readable in an optimised build.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(BIN2RAM_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
