#!/bin/sh
# run-fuzz.sh FUZZER SECONDS WORK_DIR SEED_DIR
# Fuzzes for SECONDS, growing a working corpus in WORK_DIR/corpus from the
# seeds (which are only read), and fails on any finding: a crash, a sanitizer
# report, an oracle mismatch, a hang or running out of memory. Findings are
# kept in WORK_DIR/findings; rerun one with `FUZZER FILE`.
set -u
fuzzer=$1 seconds=$2 work=$3 seeds=$4
# Findings of an earlier run are kept aside, so that each run reports its own.
if [ -n "$(ls -A "$work/findings" 2>/dev/null)" ]; then
    mv "$work/findings" "$work/findings.$(date +%Y%m%d%H%M%S)"
fi
mkdir -p "$work/corpus" "$work/findings"
# libFuzzer's own failure status is 77, which CTest would read as a skip.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" >"$work/fuzz.log" 2>&1
status=$?
# A slow-unit file only says that one input once took long, as it may on a
# busy machine; a real hang is a timeout (-timeout) and fails the run.
findings=$(find "$work/findings" -type f ! -name 'slow-unit-*' | wc -l)
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$work/fuzz.log"
echo "corpus: $(find "$work/corpus" -type f | wc -l) inputs; findings: $findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$work/fuzz.log"
    echo "FAIL: fuzzing found a fault (status $status); inputs in $work/findings"
    exit 1
fi
