#!/bin/sh
# make-win32.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Cross builds the 32-bit Windows program with MinGW in BUILD_DIR and packs
# its zip there. BUILD_DIR may be relative to the current folder; the paths
# printed at the end are given the same way.
set -eu
src=$1 dir=$2
shift 2
sh "$src/scripts/tools.sh" require "make win32" i686-w64-mingw32-g++ || exit 1
sh "$src/scripts/variant-build.sh" "$src" "$dir" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"
(
    cd "$dir"
    rm -f bin2ram-win32.zip
    cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
)
echo "win32: wrote $dir/bin2ram.exe and $dir/bin2ram-win32.zip"
