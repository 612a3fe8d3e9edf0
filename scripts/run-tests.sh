#!/bin/sh
# run-tests.sh BUILD_DIR JOBS
# Runs the whole suite with CTest, then lists every skip, of whole tests and
# of the cases of the tables, in two lists: "a tool is missing", with the
# Debian package to install, and "this system cannot run it", with the
# reason (the lines of scripts/skip.py). Exits with CTest's status.
set -u
build=$1 jobs=$2
here=$(cd "$(dirname "$0")" && pwd)
cd "$build" || exit 1
if ! ctest -N | grep -q '^Total Tests: [1-9]'; then
    echo "test: no tests are configured in $build: GoogleTest or Python 3 was missing at configure time;" \
        "install the Debian $(sh "$here/tools.sh" packages '[GoogleTest]' python3 | paste -sd' ' |
            sed 's/^\([^ ]*\) \([^ ]*\)$/packages \1 and \2/') (scripts/install-test-deps.sh), then run make test again" >&2
    exit 1
fi
out=Testing/Temporary/run-tests.log
mkdir -p Testing/Temporary
{
    ctest --output-on-failure -j "$jobs"
    echo $? >"$out.status"
} | tee "$out"
status=$(cat "$out.status")

# CTest's log holds each test's output after a "N/M Test: NAME" line; the
# skip lines start at the line's start (a test of the skips indents those it
# prints on purpose). A test that CTest counted as skipped and that printed
# no skip line is listed too, as it gave no reason.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$out")
skips=$(awk -v skipped="$skipped" '
    BEGIN { n = split(skipped, s, "\n"); for (i = 1; i <= n; i++) if (s[i] != "") silent[s[i]] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    /^SKIP \((a tool is missing|this system cannot run it)\): / {
        kind = ($0 ~ /^SKIP \(a tool/) ? "tool" : "system"
        sub(/^SKIP \([^)]*\): /, "")
        print kind "\t  " name ": " $0
        delete silent[name]
    }
    END { for (t in silent) print "system\t  " t ": skipped, and said no reason" }' Testing/Temporary/LastTest.log)
tools=$(printf '%s\n' "$skips" | sed -n 's/^tool\t//p')
system=$(printf '%s\n' "$skips" | sed -n 's/^system\t//p')
echo
if [ -z "$skips" ]; then
    echo "Skipped: nothing; every test and every case of the tables ran"
fi
if [ -n "$tools" ]; then
    echo "Skipped (a tool is missing):"
    echo "$tools"
    echo "Install what they need with scripts/install-test-deps.sh (as root)."
elif [ -n "$skips" ]; then
    echo "Skipped (a tool is missing): none"
fi
if [ -n "$system" ]; then
    echo "Skipped (this system cannot run it):"
    echo "$system"
elif [ -n "$skips" ]; then
    echo "Skipped (this system cannot run it): none"
fi
exit "$status"
