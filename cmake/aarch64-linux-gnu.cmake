# Cross build for 64-bit ARM Linux (arm64) with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Everything is linked statically, so the programs run under qemu-aarch64
# (Debian's qemu-user) with no aarch64 sysroot at run time; CTest and
# GoogleTest start them through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(BIN2RAM_CROSS aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${BIN2RAM_CROSS}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${BIN2RAM_CROSS}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${BIN2RAM_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
