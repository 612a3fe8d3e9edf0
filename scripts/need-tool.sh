#!/bin/sh
# need-tool.sh COMMAND PACKAGE [COMMAND PACKAGE...] -- PROGRAM [ARGS...]
# Runs PROGRAM when every COMMAND is on the PATH. Otherwise the test is
# skipped (exit 77, CTest's SKIP_RETURN_CODE) with a note naming the Debian
# package to install, except under CI=true, where a missing tool is a failure.
# PACKAGE may name several packages, separated by spaces ("wine wine32:i386").
# scripts/run-tests.sh lists the SKIP notes at the end of `make test`.
missing=""
while [ $# -ge 2 ] && [ "$1" != "--" ]; do
    case $2 in
    *" "*) packages="packages $(echo "$2" | sed 's/ /, /g; s/\(.*\), /\1 and /')" ;;
    *) packages="package $2" ;;
    esac
    command -v "$1" >/dev/null 2>&1 || missing="$missing$1 not found; install the Debian $packages
"
    shift 2
done
[ "${1:-}" = "--" ] && shift
if [ -n "$missing" ]; then
    if [ "${CI:-}" = true ]; then
        printf '%s' "$missing" | sed 's/^/FAIL: /; s/$/ (scripts\/install-test-deps.sh)/' >&2
        exit 1
    fi
    printf '%s' "$missing" | sed 's/^/SKIP: /; s/$/ (scripts\/install-test-deps.sh)/'
    exit 77
fi
exec "$@"
