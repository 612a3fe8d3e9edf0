#!/bin/bash
# bench/run.sh [BIN2RAM]: how fast bin2ram is next to what it cannot beat.
#
#   typical  744 words -> RAM module file, against a process that only writes
#            the same bytes (cat); both started as `sh -c 'exec ...'`, less
#            `sh -c :`, so that the shell's own start cancels out
#   large    1,000,000 words (status -5, the whole file still written),
#            against cp of the same output file
#   peer     srecord's srec_cat writing VHDL from the same 744 words
#   memory   peak RSS of the 744-word and the 1,000,000-word runs
#   tokens   peak RSS of a run on a 100 MB leading token and a 200 MB word,
#            piped in (nothing of it on disk), against the 744-word run
#
# The commands of a job are timed by hyperfine in one invocation, repeated in
# rounds whose order alternates, so that drift of the machine hits every side
# alike; medians are taken over all rounds. hyperfine starts each command
# itself (-N, no shell of its own); inputs are made, and every file read is in
# the page cache, before anything is timed. BENCH_ROUNDS sets the rounds.
#
# Prints one table and which targets are met. Exits 0 whether or not they are
# met: the figures are for reading, not a test.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "${1:-$here/../build/bin2ram}")
rounds=${BENCH_ROUNDS:-20}

if [ ! -x "$exe" ]; then
    echo "bench: $exe not found; build it first (make)" >&2
    exit 1
fi

# The tools of tests/tools.txt's group bench, and Python: installed when one
# is missing and we are root; otherwise it says what to install.
tools=$(sh "$here/../scripts/tools.sh" group bench)
# shellcheck disable=SC2086 # one tool a word
if ! sh "$here/../scripts/tools.sh" require bench $tools python3 2>/dev/null; then
    if [ "$(id -u)" != 0 ]; then
        sh "$here/../scripts/tools.sh" require bench $tools python3 || true
        echo "bench: install them, or run as root to have them installed" >&2
        exit 1
    fi
    echo "bench: installing the tools of the benchmark" >&2
    sh "$here/../scripts/install-test-deps.sh" bench python3 >/dev/null
fi

# All files of one run, inputs and outputs alike, in one folder on the file
# system of the build, so that every command writes to the same place.
work=$(mktemp -d "$(dirname "$exe")/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The timed commands name the program by a path of their own, as hyperfine
# splits a command at blanks: a copy in the folder, the same bytes.
cp "$exe" ./bin2ram
prog=./bin2ram

python3 "$here/make_inputs.py"

# The results to copy: the converter's own output under the names the timed
# runs use, so that the bytes written are the same on both sides.
# run WANT COMMAND...: runs it, its output dropped, and stops the benchmark
# unless it exits WANT.
run() {
    local want=$1 status=0
    shift
    "$@" >/dev/null 2>&1 || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "bench: $* exited $status, expected $want" >&2
        exit 1
    fi
}
run 1 "$prog" typ.bin typ.vhd
run 251 "$prog" big.bin big.vhd
cp typ.vhd typ.expected
cp big.vhd big.expected
cat ./*.bin ./*.raw ./*.expected >/dev/null

# round_robin NAME RUNS WARMUP CMD...: times the commands in `rounds` hyperfine
# invocations, forwards and backwards in turn, then writes NAME.times: one
# line per command holding all its times in seconds.
round_robin() {
    local name=$1 runs=$2 warmup=$3
    shift 3
    local -a cmds=("$@") order
    local r i
    for ((r = 0; r < rounds; r++)); do
        order=()
        if ((r % 2 == 0)); then
            for ((i = 0; i < ${#cmds[@]}; i++)); do order+=("${cmds[i]}"); done
        else
            for ((i = ${#cmds[@]} - 1; i >= 0; i--)); do order+=("${cmds[i]}"); done
        fi
        hyperfine -N -i --style none --warmup "$warmup" --runs "$runs" \
            --export-json "$name.$r.json" "${order[@]}" >/dev/null 2>&1
    done
    python3 "$here/gather_times.py" "$name" "$rounds" "${cmds[@]}"
}

echo "bench: timing $rounds rounds per job..." >&2
round_robin typical 50 10 \
    "sh -c 'exec $prog typ.bin typ.vhd'" \
    "sh -c 'exec cat typ.expected > typ.cat'" \
    "sh -c :"
round_robin large 3 1 \
    "$prog big.bin big.vhd" \
    "cp big.expected big.cp"
round_robin peer 25 5 \
    "$prog typ.bin typ.vhd" \
    "srec_cat typ.raw -binary -o typ.srec.vhd -VHdl 2"

# Peak RSS, in KB, of each size, runs alternating. The kernel keeps its RSS
# counts per CPU and folds them in batches, so a run that moves between CPUs
# can read a few hundred KB low; each run is held on one CPU. Even so the
# figure moves in steps of about 128 KB, so the page faults are shown too.
cpu=$(taskset -pc $$ | sed 's/.*[-,: ]//')
: >rss.typ
: >rss.big
: >faults.typ
: >faults.big
for ((r = 0; r < 7; r++)); do
    taskset -c "$cpu" /usr/bin/time -v -o rss.typ.$r "$prog" typ.bin typ.vhd >/dev/null 2>&1 || true
    taskset -c "$cpu" /usr/bin/time -v -o rss.big.$r "$prog" big.bin big.vhd >/dev/null 2>&1 || true
    for size in typ big; do
        sed -n 's/.*Maximum resident set size (kbytes): //p' rss.$size.$r >>rss.$size
        sed -n 's/.*Minor (reclaiming a frame) page faults: //p' rss.$size.$r >>faults.$size
    done
done

# 300 MB of tokens, piped in and written to /dev/null: memory must not grow
# with the length of a word.
inputs=$here/../tests/lib/inputs.py
: >rss.tok
for ((r = 0; r < 3; r++)); do
    { python3 "$inputs" token 1 100000000; python3 "$inputs" token 0 200000000; } |
        taskset -c "$cpu" /usr/bin/time -v -o rss.tok.$r "$prog" /dev/stdin /dev/null >/dev/null 2>&1 || true
    sed -n 's/.*Maximum resident set size (kbytes): //p' rss.tok.$r >>rss.tok
done

# The timed runs must have written what the untimed ones did.
if ! cmp -s typ.vhd typ.expected || ! cmp -s big.vhd big.expected; then
    echo "bench: timed runs wrote different output" >&2
    exit 1
fi

# What it ran on, for the record.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$(dirname "$exe")/CMakeCache.txt" 2>/dev/null || true)
echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uname -sr)"
[ -n "$cxx" ] && echo "compiler: $("$cxx" --version | head -1)"
echo "files: typ.bin $(stat -c %s typ.bin) B -> $(stat -c %s typ.vhd) B;" \
    "big.bin $(stat -c %s big.bin) B -> $(stat -c %s big.vhd) B; $rounds rounds per job"
echo

python3 "$here/report.py"
