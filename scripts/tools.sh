#!/bin/sh
# tools.sh: the one reader of tests/tools.txt, and the one place that words
# its packages for a user. Everything else asks it: skip.py and the Python
# tests (rows, phrase), configure (cmake, phrase), and the scripts that run
# before Python is there or without it (install-test-deps.sh, make-deb.sh,
# make-win32.sh, build-as-owner.sh, bench/run.sh). It is POSIX sh and awk
# for that reason: install-test-deps.sh installs python3 itself, by the
# package this file reads.
#
#   tools.sh rows                   every row, GROUP TOOL PACKAGES WHAT
#                                   separated by tabs, PACKAGES by commas
#   tools.sh packages TOOL...       the Debian packages of the TOOLs, one a line
#   tools.sh group GROUP...         the tools of the GROUPs, one a line
#   tools.sh phrase [--short] TOOL...
#                                   "install the Debian package P" or
#                                   "... packages P, Q and R" for the TOOLs'
#                                   packages; with --short "package P" or
#                                   "packages P, Q and R"
#   tools.sh require WHO TOOL...    says "WHO: TOOL not found; install the
#                                   Debian package P" on standard error for
#                                   each TOOL not on the PATH; fails if any
#   tools.sh cmake                  the rows as CMake calls
#                                   bin2ram_tool_row(GROUP TOOL WHAT), after
#                                   set(BIN2RAM_TOOLS_TABLE PATH)
#
# A TOOL the table lacks, or a row that is not GROUP TOOL PACKAGES WHAT,
# fails with status 2 and a message, whatever was asked.
set -u
table=$(CDPATH='' cd -- "$(dirname -- "$0")/../tests" && pwd)/tools.txt

# rows: the rows, tab-separated, or a message and status 2.
rows() {
    awk '
        /^#/ || NF == 0 { next }
        NF < 4 || $1 !~ /^[a-z]+$/ || $3 ~ /^,|,,|,$/ {
            printf "tools.sh: %s:%d: a row is not GROUP TOOL PACKAGES WHAT: %s\n", FILENAME, FNR, $0 >"/dev/stderr"
            bad = 1
            exit
        }
        {
            what = $0
            sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+[^ \t]+[ \t]+/, "", what)
            sub(/[ \t]+$/, "", what)
            row[++n] = $1 "\t" $2 "\t" $3 "\t" what
        }
        # Nothing of a table with a bad row: no caller goes on with part of it.
        END {
            if (bad) exit 2
            for (i = 1; i <= n; i++) print row[i]
        }' "$table"
}

# packages TOOL...: their packages, one a line, each once, in order.
packages() {
    all=$(rows) || exit 2
    named=""
    for tool in "$@"; do
        these=$(printf '%s\n' "$all" | awk -F '\t' -v tool="$tool" '$2 == tool { print $3; found = 1; exit } END { exit !found }') || {
            echo "tools.sh: $tool is not in tests/tools.txt" >&2
            exit 2
        }
        named="$named,$these"
    done
    printf '%s\n' "$named" | tr ',' '\n' | awk 'NF && !seen[$0]++'
}

# phrase_of: "package P" or "packages P, Q and R" for the packages on
# standard input, one a line.
phrase_of() {
    awk 'NF { p[++n] = $0 }
        END {
            if (n == 1) print "package " p[1]
            else {
                s = "packages " p[1]
                for (i = 2; i < n; i++) s = s ", " p[i]
                print s " and " p[n]
            }
        }'
}

# cmake_quoted TEXT: TEXT as a CMake quoted argument.
cmake_quoted() {
    printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"$]/\\&/g')"
}

what=${1:-}
[ $# -gt 0 ] && shift
case $what in
rows)
    rows
    ;;
packages)
    list=$(packages "$@") || exit 2
    [ -z "$list" ] || printf '%s\n' "$list"
    ;;
group)
    all=$(rows) || exit 2
    for group in "$@"; do
        printf '%s\n' "$all" | awk -F '\t' -v group="$group" '$1 == group { print $2 }'
    done
    ;;
phrase)
    short=""
    [ "${1:-}" = --short ] && short=1 && shift
    [ $# -gt 0 ] || { echo "tools.sh: phrase of no tool" >&2; exit 2; }
    list=$(packages "$@") || exit 2
    words=$(printf '%s\n' "$list" | phrase_of)
    if [ -n "$short" ]; then printf '%s\n' "$words"; else printf 'install the Debian %s\n' "$words"; fi
    ;;
require)
    who=$1
    shift
    status=0
    for tool in "$@"; do
        words=$(sh "$0" phrase "$tool") || exit 2
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$who: $tool not found; $words" >&2
            status=1
        fi
    done
    exit $status
    ;;
cmake)
    all=$(rows) || exit 2
    # printf, as dash's echo would take a backslash of the table for an escape.
    printf 'set(BIN2RAM_TOOLS_TABLE %s)\n' "$(cmake_quoted "$table")"
    printf '%s\n' "$all" | while IFS="$(printf '\t')" read -r group tool _ what; do
        printf 'bin2ram_tool_row(%s %s %s)\n' "$(cmake_quoted "$group")" "$(cmake_quoted "$tool")" \
            "$(cmake_quoted "$what")"
    done
    ;;
*)
    echo "usage: tools.sh rows | packages TOOL... | group GROUP... | phrase [--short] TOOL..." \
        "| require WHO TOOL... | cmake" >&2
    exit 2
    ;;
esac
