#!/bin/sh
# make-win32.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Cross builds the 32-bit Windows program with MinGW in BUILD_DIR and packs
# its zip there, bin2ram-VERSION-win32.zip: what `cmake --install` lays out
# in a folder of that name (cmake/packaging.cmake), at the time of the source
# (source-date-epoch.sh), by make-zip.py. BUILD_DIR's bin2ram.exe is the
# zip's, byte for byte. The tests' helpers are left out unless CMAKE_ARGS
# holds -DBUILD_TESTING=ON. BUILD_DIR may be relative to the current
# folder; the paths printed at the end are given the same way, the zip's last.
set -eu
src=$1 dir=$2
shift 2
sh "$src/scripts/tools.sh" require "make win32" i686-w64-mingw32-g++ python3 || exit 1
sh "$src/scripts/variant-build.sh" "$src" "$dir" win32 "$@"
epoch=$(sh "$src/scripts/source-date-epoch.sh" "$src")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] || { echo "make win32: no CMAKE_PROJECT_VERSION in $dir/CMakeCache.txt" >&2; exit 1; }
# Every entry under one folder of the zip's own name, so that an "extract
# here" does not scatter the files among the user's own.
name=bin2ram-$version-win32
stage=$dir/zip-stage
rm -rf "$stage"
cmake --install "$dir" --prefix "$stage/$name" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; exit 1; }
python3 "$src/scripts/make-zip.py" "$dir/$name.zip" "$stage/$name" "$epoch"
rm -rf "$stage"
echo "win32: wrote $dir/bin2ram.exe and $dir/$name.zip"
