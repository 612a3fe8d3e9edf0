#!/bin/sh
# variant-build.sh SOURCE_DIR BUILD_DIR PRESET [CMAKE_ARGS...]
# Configures and builds one variant of the project in BUILD_DIR from the
# configure preset PRESET of CMakePresets.json, where each variant's options
# are stated once; CMAKE_ARGS come after them and win. The configure log is
# shown only when configuring fails, so a passing test stays quiet.
set -eu
src=$1 dir=$2 preset=$3
shift 3
mkdir -p "$dir"
if ! cmake -S "$src" --preset "$preset" -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    exit 1
fi
exec cmake --build "$dir" -j "${BIN2RAM_VARIANT_JOBS:-4}"
