#!/bin/sh
# make-win32.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Cross builds the 32-bit Windows program with MinGW in BUILD_DIR and packs
# its zip there, bin2ram-VERSION-win32.zip. BUILD_DIR may be relative to the
# current folder; the paths printed at the end are given the same way, the
# zip's last.
set -eu
src=$1 dir=$2
shift 2
sh "$src/scripts/tools.sh" require "make win32" i686-w64-mingw32-g++ || exit 1
sh "$src/scripts/variant-build.sh" "$src" "$dir" win32 "$@"
# The zip's name as configure gave it to CPack (cmake/packaging.cmake).
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")
[ -n "$name" ] || { echo "make win32: no CPACK_PACKAGE_FILE_NAME in $dir/CPackConfig.cmake" >&2; exit 1; }
(
    cd "$dir"
    rm -f "$name.zip"
    cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
)
[ -f "$dir/$name.zip" ] || { echo "make win32: cpack wrote no $dir/$name.zip" >&2; exit 1; }
echo "win32: wrote $dir/bin2ram.exe and $dir/$name.zip"
