#!/bin/sh
# run-fuzz.sh FUZZER SECONDS WORK_DIR SEED_DIR [fresh]
# Fuzzes for SECONDS from the seeds (which are only read), and fails on any
# finding: a crash, a sanitizer report, an oracle mismatch, a hang or running
# out of memory. Findings are kept in WORK_DIR/findings; rerun one with
# `FUZZER FILE`. The inputs found go to a working corpus: WORK_DIR/corpus,
# which grows from run to run (`make fuzz`, for fuzzing on purpose), or with
# `fresh` one of this run alone, which starts from the seeds and is removed at
# the end (the suite's fuzz.run, whose outcome must not hang on earlier runs).
set -u
fuzzer=$1 seconds=$2 work=$3 seeds=$4 mode=${5:-}
# Findings of an earlier run are kept aside, so that each run reports its own.
if [ -n "$(ls -A "$work/findings" 2>/dev/null)" ]; then
    mv "$work/findings" "$work/findings.$(date +%Y%m%d%H%M%S)"
fi
mkdir -p "$work/findings"
if [ "$mode" = fresh ]; then
    corpus=$(mktemp -d "$work/corpus.XXXXXX")
    trap 'rm -rf "$corpus"' EXIT
else
    corpus=$work/corpus
    mkdir -p "$corpus"
fi
# libFuzzer's own failure status is 77, which CTest would read as a skip.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=1 -timeout_exitcode=1 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$corpus" "$seeds" >"$work/fuzz.log" 2>&1
status=$?
# A slow-unit file only says that one input once took long, as it may on a
# busy machine; a real hang is a timeout (-timeout) and fails the run.
findings=$(find "$work/findings" -type f ! -name 'slow-unit-*' | wc -l)
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$work/fuzz.log"
echo "corpus: $(find "$corpus" -type f | wc -l) inputs; findings: $findings"
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    tail -n 60 "$work/fuzz.log"
    echo "FAIL: fuzzing found a fault (status $status); inputs in $work/findings"
    exit 1
fi
