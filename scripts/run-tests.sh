#!/bin/sh
# run-tests.sh BUILD_DIR JOBS
# Runs the whole suite with CTest, then lists every skip, of whole tests and
# of the cases of the tables, in one list grouped by leg (the first part of a
# test's name): each under its test's name with its line of scripts/skip.py,
# "a tool is missing" with the Debian package to install (a failure under
# CI=true), or "this system cannot run it" with the reason. That list takes
# the place of CTest's own list of the tests that did not run; the rest of
# CTest's output, its list of failures included, is left as it is. Exits
# with CTest's status.
set -u
build=$1 jobs=$2
here=$(cd "$(dirname "$0")" && pwd)
cd "$build" || exit 1
if ! ctest -N | grep -q '^Total Tests: [1-9]'; then
    echo "test: no tests are configured in $build: GoogleTest or Python 3 was missing at configure time;" \
        "$(sh "$here/tools.sh" phrase '[GoogleTest]' python3) (scripts/install-test-deps.sh), then run make test again" >&2
    exit 1
fi
# The Python that configure found, as the tests are run by it.
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' CMakeCache.txt)
[ -n "$python" ] || python=python3

# CTest's results, with each test's output, for the list of skips; a run
# stopped half way leaves none, and no earlier run's may stand for it.
mkdir -p Testing/Temporary
junit=$PWD/Testing/Temporary/run-tests.xml
rm -f "$junit" "$junit.status"

# without_not_run: standard input without CTest's "The following tests did
# not run:" and the lines under it (each starts with a tab), line by line,
# as CTest prints them. A blank line is held until the next line shows
# whether it went before that list.
tab=$(printf '\t')
without_not_run() {
    blank="" dropping=""
    while IFS= read -r text || [ -n "$text" ]; do
        if [ -n "$dropping" ]; then
            case $text in "$tab"*) continue ;; esac
            dropping=""
        fi
        if [ -z "$text" ]; then
            [ -n "$blank" ] && echo
            blank=1
            continue
        fi
        if [ "$text" = "The following tests did not run:" ]; then
            blank="" dropping=1
            continue
        fi
        [ -n "$blank" ] && echo
        blank=""
        printf '%s\n' "$text"
    done
    [ -n "$blank" ] && echo
    return 0
}

# CTest before 3.21 writes no JUnit results: its own list stays, the only
# one there is then.
if ! ctest --help | grep -q -- --output-junit; then
    ctest --output-on-failure -j "$jobs"
    status=$?
    echo
    echo "Skipped: as CTest lists them above; CTest 3.21 or later gives them by leg, each with its reason"
    exit "$status"
fi
{
    ctest --output-on-failure -j "$jobs" --output-junit "$junit"
    echo $? >"$junit.status"
} | without_not_run
status=$(cat "$junit.status" 2>/dev/null) || status=1
rm -f "$junit.status"

echo
"$python" "$here/skip.py" summary "$junit"
exit "$status"
