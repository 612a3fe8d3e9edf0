#!/bin/sh
# tools.sh: tests/tools.txt for shell scripts that must run without Python
# (install-test-deps.sh, make-deb.sh, make-win32.sh, bench/run.sh).
#
#   tools.sh packages TOOL...       the Debian packages of the TOOLs, one a line
#   tools.sh group GROUP...         the tools of the GROUPs, one a line
#   tools.sh require WHO TOOL...    says "WHO: TOOL not found; install the
#                                   Debian package P" on standard error for
#                                   each TOOL not on the PATH; fails if any
set -u
table=$(dirname "$0")/../tests/tools.txt

# row TOOL: "GROUP TOOL PACKAGES" of TOOL's row; fails for a tool the table
# does not know, so that a misspelt name shows at once.
row() {
    awk -v tool="$1" '!/^#/ && $2 == tool { print $1, $2, $3; found = 1 } END { exit !found }' "$table" || {
        echo "tools.sh: $1 is not in tests/tools.txt" >&2
        exit 2
    }
}

# phrase "A,B,C": "package A" or "packages A, B and C".
phrase() {
    case $1 in
    *,*) echo "packages $(echo "$1" | sed 's/,/, /g; s/\(.*\), /\1 and /')" ;;
    *) echo "package $1" ;;
    esac
}

what=${1:-}
[ $# -gt 0 ] && shift
case $what in
packages)
    rows=""
    for tool in "$@"; do
        rows="$rows$(row "$tool")
" || exit 2
    done
    printf '%s' "$rows" | awk '{ print $3 }' | tr ',' '\n' | awk '!seen[$0]++'
    ;;
group)
    for group in "$@"; do
        awk -v group="$group" '!/^#/ && $1 == group { print $2 }' "$table"
    done
    ;;
require)
    who=$1
    shift
    status=0
    for tool in "$@"; do
        packages=$(row "$tool") || exit 2
        packages=${packages##* }
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$who: $tool not found; install the Debian $(phrase "$packages")" >&2
            status=1
        fi
    done
    exit $status
    ;;
*)
    echo "usage: tools.sh packages TOOL... | group GROUP... | require WHO TOOL..." >&2
    exit 2
    ;;
esac
