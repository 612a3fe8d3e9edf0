#!/bin/sh
# check-runtime-probe.sh WORK_DIR
# The fuzz tests go through scripts/need-clang-rt.sh. With clang's runtimes
# in place it runs the test; with a clang that lacks them (here one pointed
# at an empty resource folder, as clang is without libclang-rt-N-dev) the
# test is skipped as a missing tool, naming the package of the tool table's
# [clang-rt], or fails under CI=true.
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

# compiler (clang++, or the bare one), CI, expected status, expected first
# line of the output
while read -r which ci want line; do
    cxx=clang++
    [ "$which" = bare ] && cxx=$bare
    status=0
    CI=$ci sh "$probe" "$cxx" -- echo "the test ran" >"$work/out" 2>&1 || status=$?
    # Indented, so that make test does not list this test's own skip line.
    sed 's/^/  /' "$work/out"
    [ "$status" = "$want" ] || fail "need-clang-rt.sh with $cxx, CI=$ci exited $status, expected $want"
    [ "$(head -n 1 "$work/out")" = "$line" ] || fail "need-clang-rt.sh with $cxx, CI=$ci did not say: $line"
done <<CASES
clang++ false 0 the test ran
bare false $skipped SKIP (a tool is missing): $note
bare true 1 FAIL (a tool is missing): $note
CASES
echo "ok: the fuzz tests run with clang's runtimes, and are skipped naming $package without them"
