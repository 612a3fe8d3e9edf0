# Cross build for big-endian IBM Z Linux (s390x) with Debian's g++-s390x-linux-gnu:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
# Everything is linked statically, so the programs run under qemu-s390x
# (Debian's qemu-user) with no s390x sysroot at run time; CTest and
# GoogleTest start them through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(BIN2RAM_CROSS s390x-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${BIN2RAM_CROSS}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${BIN2RAM_CROSS}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${BIN2RAM_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
