#!/bin/sh
# need-tool.sh TOOL... -- PROGRAM [ARGS...]
# Runs PROGRAM when every TOOL (a command of tests/tools.txt) is on the PATH;
# otherwise skips (exit 77) with a note naming the Debian package, or fails
# under CI=true. The skip itself is scripts/skip.py's.
here=$(dirname "$0")
if ! command -v python3 >/dev/null 2>&1; then
    sh "$here/tools.sh" require "$0" python3
    exit 1
fi
exec python3 "$here/skip.py" need "$@"
