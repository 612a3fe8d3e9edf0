#!/bin/sh
# run-tests.sh BUILD_DIR JOBS
# Runs the whole suite with CTest, then lists the tests that were skipped, one
# line each with the tool that is missing and the Debian package that brings
# it (need-tool.sh's SKIP note). Exits with CTest's status.
set -u
build=$1 jobs=$2
cd "$build" || exit 1
if ! ctest -N | grep -q '^Total Tests: [1-9]'; then
    echo "test: no tests are configured in $build: GoogleTest or Python 3 was missing at configure time;" \
        "install the Debian packages libgtest-dev and python3 (scripts/install-test-deps.sh), then run make test again" >&2
    exit 1
fi
ctest --output-on-failure -j "$jobs"
status=$?
# The log holds each test's output after a "N/M Test: NAME" line.
skips=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
             /^SKIP: / { sub(/^SKIP: /, ""); print "  " name ": " $0 }' Testing/Temporary/LastTest.log)
if [ -n "$skips" ]; then
    echo
    echo "Skipped tests (a tool is missing):"
    echo "$skips"
    echo "Install what they need with scripts/install-test-deps.sh (as root)."
else
    echo "Skipped tests: none"
fi
exit $status
