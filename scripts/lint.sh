#!/bin/sh
# lint.sh BUILD_DIR
# Static analysis of the product code: clang-tidy with the checks in
# .clang-tidy, over BUILD_DIR's compile database, and cppcheck. Any finding
# fails. A missing tool is skipped with a note, except under CI=true.
set -u
cd "$(dirname "$0")/.."
build=$1
status=0

missing() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $1 not found; install the Debian package $2 (scripts/install-test-deps.sh)" >&2
        status=1
    else
        echo "SKIP: $1 not found; install the Debian package $2 (scripts/install-test-deps.sh)"
    fi
}

sources="cli/*.cpp image/*.cpp"

if command -v clang-tidy >/dev/null 2>&1; then
    # Its count of warnings in system headers goes to standard error; drop that.
    # shellcheck disable=SC2086
    clang-tidy -p "$build" --quiet $sources 2>"$build/clang-tidy.log" || status=1
    grep -v -e 'warnings generated' -e '^Suppressed ' -e 'Use -header-filter' "$build/clang-tidy.log" >&2
    [ $status -eq 0 ] && echo "lint: clang-tidy clean"
else
    missing clang-tidy clang-tidy
fi

if command -v cppcheck >/dev/null 2>&1; then
    if cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
        --std=c++17 --language=c++ --quiet -I image -I cli cli image fuzz; then
        echo "lint: cppcheck clean"
    else
        status=1
    fi
else
    missing cppcheck cppcheck
fi
exit $status
