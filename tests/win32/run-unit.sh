#!/bin/sh
# run-unit.sh WIN32_BUILD_DIR
# Builds the Windows unit tests in the cross build (they are left out of its
# default target, so `make win32` needs no GoogleTest) and runs them under
# Wine. The build log is shown only when the build fails.
set -u
dir=$1
if ! cmake --build "$dir" --target bin2ram_win32_unit_tests -j "${BIN2RAM_VARIANT_JOBS:-2}" >"$dir/unit-build.log" 2>&1; then
    cat "$dir/unit-build.log"
    exit 1
fi
# The prefix's persistent server is up (the fixture win32.wineserver).
# Standard input is a file by a Unix redirect, a handle that Wine makes from
# the descriptor (no file information under Wine 8, a volume serial of 0
# under Wine 10). The file lies on drive C:, whose serial Wine gives as
# nonzero, so that the tests can open it by name beside that handle.
folder=$WINEPREFIX/drive_c/bin2ram-unit
mkdir -p "$folder"
printf 'lead\n0000000000000001\n' >"$folder/stdin.bin"
export BIN2RAM_UNIT_STDIN='C:\bin2ram-unit\stdin.bin'
exec wine "$dir/bin2ram_win32_unit_tests.exe" <"$folder/stdin.bin"
