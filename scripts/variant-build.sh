#!/bin/sh
# variant-build.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
# Configures and builds one variant of the project; the configure log is shown
# only when configuring fails, so a passing test stays quiet.
set -eu
src=$1 dir=$2
shift 2
mkdir -p "$dir"
if ! cmake -S "$src" -B "$dir" -DBUILD_TESTING=ON "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    exit 1
fi
exec cmake --build "$dir" -j "${BIN2RAM_VARIANT_JOBS:-4}"
