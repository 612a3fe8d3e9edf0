#!/bin/sh
# need-tool.sh COMMAND PACKAGE -- PROGRAM [ARGS...]
# Runs PROGRAM when COMMAND is on the PATH. Otherwise the test is skipped
# (exit 77, CTest's SKIP_RETURN_CODE) with a note naming the Debian package to
# install, except under CI=true, where a missing tool is a failure.
tool=$1 package=$2
shift 2
[ "${1:-}" = "--" ] && shift
if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $tool not found; install the Debian package $package (scripts/install-test-deps.sh)" >&2
        exit 1
    fi
    echo "SKIP: $tool not found; install the Debian package $package (scripts/install-test-deps.sh)"
    exit 77
fi
exec "$@"
