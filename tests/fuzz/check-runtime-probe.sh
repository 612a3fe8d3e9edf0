#!/bin/sh
# check-runtime-probe.sh WORK_DIR
# The fuzz tests go through scripts/need-clang-rt.sh. With clang's runtimes
# in place it runs the test; with a clang that lacks them (here one pointed
# at an empty resource folder, as clang is without libclang-rt-dev) the
# test is skipped as a missing tool, naming the package of the tool table's
# [clang-rt], or fails under CI=true. Where clang++ itself lacks them, this
# test too is skipped so (or fails under CI=true) once the cases of the bare
# clang have passed: it cannot show the test run.
set -eu
work=$1
fail() { echo "FAIL: $*"; exit 1; }
probe=$(dirname "$0")/../../scripts/need-clang-rt.sh
rm -rf "$work"
mkdir -p "$work/empty-resource-dir"
bare=$work/clang-without-runtimes
printf '#!/bin/sh\nexec clang++ -resource-dir "%s" "$@"\n' "$work/empty-resource-dir" >"$bare"
chmod +x "$bare"
scripts=$(dirname "$0")/../../scripts
package=$(sh "$scripts/tools.sh" packages "[clang-rt]")
note="clang-rt not found; $(sh "$scripts/tools.sh" phrase "[clang-rt]") (scripts/install-test-deps.sh)"
skipped=$(python3 "$scripts/skip.py" status)

# run_probe COMPILER CI: need-clang-rt.sh's status, its output in $work/out.
run_probe() {
    status=0
    CI=$2 sh "$probe" "$1" -- echo "the test ran" >"$work/out" 2>&1 || status=$?
    # Indented, so that make test does not list the probe's skip line as this test's.
    sed 's/^/  /' "$work/out"
}
expect() {
    [ "$status" = "$3" ] || fail "need-clang-rt.sh with $1, CI=$2 exited $status, expected $3"
    [ "$(head -n 1 "$work/out")" = "$4" ] || fail "need-clang-rt.sh with $1, CI=$2 did not say: $4"
}

# CI, expected status, expected first line of the output
while read -r ci want line; do
    run_probe "$bare" "$ci"
    expect "$bare" "$ci" "$want" "$line"
done <<CASES
false $skipped SKIP (a tool is missing): $note
true 1 FAIL (a tool is missing): $note
CASES

run_probe clang++ false
if [ "$status" = "$skipped" ]; then
    expect clang++ false "$skipped" "SKIP (a tool is missing): $note"
    # Only if a fuzz target of its own fails to link too: a probe that says
    # "missing" where the runtimes are would skip every fuzz test.
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$work/own.cpp"
    if clang++ -fsanitize=fuzzer,address,undefined "$work/own.cpp" -o "$work/own" >"$work/own.log" 2>&1; then
        fail "need-clang-rt.sh says clang's runtimes are missing, but clang++ links a fuzz target"
    fi
    exec python3 "$scripts/skip.py" missing "[clang-rt]"
fi
expect clang++ false 0 "the test ran"
echo "ok: the fuzz tests run with clang's runtimes, and are skipped naming $package without them"
