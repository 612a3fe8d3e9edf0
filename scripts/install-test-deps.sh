#!/bin/sh
# Installs what the test suite needs beyond a C++17 compiler and CMake:
# GoogleTest and Python 3 for the tests themselves, GHDL for simulating the
# generated module, MinGW for the 32-bit Windows build, Wine (32-bit) to run
# it, the 64-bit ARM and s390x cross compilers with qemu-user to run their
# builds, and dpkg-dev and lintian for the Debian package.
# Each package is installed only when its command is missing, so a machine that
# already has everything pays for a few `command -v` calls and nothing else.
set -eu

need=""
have() { command -v "$1" >/dev/null 2>&1; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

installed libgtest-dev || need="$need libgtest-dev"
have python3 || need="$need python3"
have ghdl || need="$need ghdl"
have i686-w64-mingw32-g++-posix || have i686-w64-mingw32-g++ || need="$need g++-mingw-w64-i686"
# wine32 is what runs a PE32 program; plain `wine` without it cannot.
if ! installed wine32:i386; then
    need="$need wine wine32:i386"
fi
# The 64-bit ARM and big-endian s390x builds, run under qemu-user; their unit
# tests build GoogleTest from /usr/src/googletest (libgtest-dev pulls it in).
have aarch64-linux-gnu-g++ || need="$need g++-aarch64-linux-gnu"
have s390x-linux-gnu-g++ || need="$need g++-s390x-linux-gnu"
have qemu-aarch64 && have qemu-s390x || need="$need qemu-user"
have valgrind || need="$need valgrind"
have zip || need="$need zip"
have man || need="$need man-db"  # renders the man page in a test
# Robustness checks: clang with its fuzzer and sanitizer runtimes for
# bin2ram_fuzz, and the two static analysers of `make lint`.
have clang++ || need="$need clang"
installed libclang-rt-14-dev || need="$need libclang-rt-14-dev"
have clang-tidy || need="$need clang-tidy"
have cppcheck || need="$need cppcheck"
# The Debian package: dpkg-shlibdeps (dpkg-dev) and file for CPack's DEB
# generator, gzip for the man page and changelog, lintian to check the result.
have dpkg-shlibdeps || need="$need dpkg-dev"
have file || need="$need file"
have gzip || need="$need gzip"
have lintian || need="$need lintian"
# The CMake recipe of the README is tried with Ninja, which keeps the output
# of a failed command.
have ninja || need="$need ninja-build"

[ -z "$need" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "install-test-deps: missing:$need; run this script as root to install them" >&2
    exit 1
fi

case " $need " in
*wine32*)
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
esac

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $need
