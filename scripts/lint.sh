#!/bin/sh
# lint.sh BUILD_DIR
# Static analysis: clang-tidy with the checks in .clang-tidy, over
# BUILD_DIR's compile database, and cppcheck, on the product code; and
# every shell file of the tree through shellcheck, every Python file through
# pyflakes. Any finding fails. A missing tool is skipped with a note naming its
# package (scripts/skip.py), except under CI=true, where it fails.
set -u
cd "$(dirname "$0")/.." || exit 1
build=$1
status=0

command -v python3 >/dev/null 2>&1 || { sh scripts/tools.sh require lint python3; exit 1; }
skipped=$(python3 scripts/skip.py status)
# have TOOL: whether TOOL is there; if not, its skip line is printed, and
# under CI=true the lint fails.
have() {
    python3 scripts/skip.py need "$1" && return 0
    [ $? -eq "$skipped" ] || status=1
    return 1
}

# The tree's files: those git knows of or would add, or, outside git, all but
# the build folders; one a line (no file of the tree has a line end in its name).
files() {
    if git rev-parse --show-toplevel >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard
    else
        find . -path './build*' -prune -o -type f -print | sed 's|^\./||'
    fi
}
# kind sh|python SHEBANG_REGEX: the shell or Python files, by their
# extension or by their first line.
kind() {
    files | while IFS= read -r f; do
        [ -f "$f" ] || continue
        case $f in
        *.sh) [ "$1" = sh ] && echo "$f" ;;
        *.py) [ "$1" = python ] && echo "$f" ;;
        *) head -n 1 "$f" | grep -q "^#!.*[/ ]$2\$" && echo "$f" ;;
        esac
    done
}

sources="cli/*.cpp image/*.cpp"

if have clang-tidy; then
    # Its count of warnings in system headers goes to standard error; drop that.
    tidy=0
    # shellcheck disable=SC2086 # the sources are globs
    clang-tidy -p "$build" --quiet $sources 2>"$build/clang-tidy.log" || tidy=1
    grep -v -e 'warnings generated' -e '^Suppressed ' -e 'Use -header-filter' "$build/clang-tidy.log" >&2
    if [ $tidy -eq 0 ]; then echo "lint: clang-tidy clean"; else status=1; fi
fi

if have cppcheck; then
    # A cppcheck that knows --check-level (2.11 on) follows fewer branches by
    # default and says so with an informational finding, which
    # --error-exitcode counts. The code is small and the full analysis adds
    # milliseconds: ask for it rather than hide the note. 2.10 has no levels.
    level=""
    case $(cppcheck --help 2>/dev/null) in *--check-level=*) level=--check-level=exhaustive ;; esac
    # shellcheck disable=SC2086 # $level is empty or one word
    if cppcheck $level --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
        --std=c++17 --language=c++ --quiet -I image -I cli cli image fuzz; then
        echo "lint: cppcheck clean"
    else
        status=1
    fi
fi

# Every severity counts, style included.
if have shellcheck; then
    list=$(kind sh '\(ba\|da\)\?sh')
    if printf '%s\n' "$list" | tr '\n' '\0' | xargs -0 shellcheck --severity=style; then
        echo "lint: shellcheck clean ($(printf '%s\n' "$list" | wc -l) files)"
    else
        status=1
    fi
fi

if have pyflakes3; then
    list=$(kind python 'python3\?')
    if printf '%s\n' "$list" | tr '\n' '\0' | xargs -0 pyflakes3; then
        echo "lint: pyflakes clean ($(printf '%s\n' "$list" | wc -l) files)"
    else
        status=1
    fi
fi
exit $status
