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
# Standard input is a file by a Unix redirect, a handle that Wine gives no
# file information: the tests' INFILE whose identity cannot be read.
printf 'lead\n0000000000000001\n' >"$dir/unit-stdin.bin"
exec wine "$dir/bin2ram_win32_unit_tests.exe" <"$dir/unit-stdin.bin"
