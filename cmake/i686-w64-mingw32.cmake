# Cross build for 32-bit Windows with Debian's g++-mingw-w64-i686:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
# The posix thread model is used because its libstdc++ is the complete one;
# bin2ram is linked statically (BIN2RAM_STATIC), so the exe needs no MinGW
# DLLs and winpthread is linked in rather than shipped.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BIN2RAM_MINGW i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${BIN2RAM_MINGW}-gcc-posix ${BIN2RAM_MINGW}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${BIN2RAM_MINGW}-g++-posix ${BIN2RAM_MINGW}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${BIN2RAM_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BIN2RAM_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
