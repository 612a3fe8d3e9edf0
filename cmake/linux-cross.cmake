# What the Linux cross toolchain files share (cmake/aarch64-linux-gnu.cmake,
# cmake/s390x-linux-gnu.cmake): Debian's g++-ARCH-linux-gnu for the target
# CMAKE_SYSTEM_PROCESSOR, everything linked statically so that the programs
# run under qemu-ARCH (Debian's qemu-user) with no sysroot at run time, and
# CTest and GoogleTest start them through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)

set(BIN2RAM_CROSS ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${BIN2RAM_CROSS}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${BIN2RAM_CROSS}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${BIN2RAM_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
