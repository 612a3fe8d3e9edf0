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
case $exe in
*[[:space:]\'\"]*)
    echo "bench: $exe: the path goes into sh -c unquoted; use one without spaces or quotes" >&2
    exit 1 ;;
esac

# tool COMMAND PACKAGE: installs the Debian package when the command is
# missing and we are root; otherwise says what to install.
missing=""
tool() {
    command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
tool hyperfine hyperfine
tool srec_cat srecord
[ -x /usr/bin/time ] || missing="$missing time"
tool python3 python3
if [ -n "$missing" ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "bench: missing Debian packages:$missing; install them (or run as root)" >&2
        exit 1
    fi
    echo "bench: installing$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# All files of one run, inputs and outputs alike, in one folder on the file
# system of the build, so that every command writes to the same place.
work=$(mktemp -d "$(dirname "$exe")/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'EOF'
import random
rng = random.Random(5)
def words(n):
    return [format(rng.getrandbits(16), "016b") for _ in range(n)]
typ = words(744)
with open("typ.bin", "w") as f:
    f.write("0000000000000000\n" + "\n".join(typ) + "\n")
# The same words as a raw big-endian binary image for srec_cat.
with open("typ.raw", "wb") as f:
    f.write(b"".join(int(w, 2).to_bytes(2, "big") for w in typ))
with open("big.bin", "w") as f:
    f.write("0000000000000000\n")
    for _ in range(100):
        f.write("\n".join(words(10000)) + "\n")
EOF

# The results to copy: the converter's own output under the names the timed
# runs use, so that the bytes written are the same on both sides.
"$exe" typ.bin typ.vhd >/dev/null || [ $? -eq 1 ]
"$exe" big.bin big.vhd >/dev/null 2>&1 || [ $? -eq 251 ]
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
    python3 - "$name" "$rounds" "${cmds[@]}" <<'EOF'
import json, sys
name, rounds, cmds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {c: [] for c in cmds}
for r in range(rounds):
    for res in json.load(open(f"{name}.{r}.json"))["results"]:
        times[res["command"]].extend(res["times"])
with open(f"{name}.times", "w") as f:
    for c in cmds:
        f.write(" ".join(repr(t) for t in times[c]) + "\n")
EOF
}

echo "bench: timing $rounds rounds per job..." >&2
round_robin typical 50 10 \
    "sh -c 'exec $exe typ.bin typ.vhd'" \
    "sh -c 'exec cat typ.expected > typ.cat'" \
    "sh -c :"
round_robin large 3 1 \
    "$exe big.bin big.vhd" \
    "cp big.expected big.cp"
round_robin peer 25 5 \
    "$exe typ.bin typ.vhd" \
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
    taskset -c "$cpu" /usr/bin/time -v -o rss.typ.$r "$exe" typ.bin typ.vhd >/dev/null 2>&1 || true
    taskset -c "$cpu" /usr/bin/time -v -o rss.big.$r "$exe" big.bin big.vhd >/dev/null 2>&1 || true
    for size in typ big; do
        sed -n 's/.*Maximum resident set size (kbytes): //p' rss.$size.$r >>rss.$size
        sed -n 's/.*Minor (reclaiming a frame) page faults: //p' rss.$size.$r >>faults.$size
    done
done

# 300 MB of tokens, piped in and written to /dev/null: memory must not grow
# with the length of a word.
: >rss.tok
for ((r = 0; r < 3; r++)); do
    { head -c 100000000 /dev/zero | tr '\0' 1; echo; head -c 200000000 /dev/zero | tr '\0' 0; echo; } |
        taskset -c "$cpu" /usr/bin/time -v -o rss.tok.$r "$exe" /dev/stdin /dev/null >/dev/null 2>&1 || true
    sed -n 's/.*Maximum resident set size (kbytes): //p' rss.tok.$r >>rss.tok
done

# The timed runs must have written what the untimed ones did.
cmp -s typ.vhd typ.expected && cmp -s big.vhd big.expected || {
    echo "bench: timed runs wrote different output" >&2
    exit 1
}

# What it ran on, for the record.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$(dirname "$exe")/CMakeCache.txt" 2>/dev/null || true)
echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(uname -sr)"
[ -n "$cxx" ] && echo "compiler: $("$cxx" --version | head -1)"
echo "files: typ.bin $(stat -c %s typ.bin) B -> $(stat -c %s typ.vhd) B;" \
    "big.bin $(stat -c %s big.bin) B -> $(stat -c %s big.vhd) B; $rounds rounds per job"
echo

python3 - <<'EOF'
import statistics

def load(name):
    return [[float(t) for t in line.split()] for line in open(f"{name}.times")]

def med(xs):
    return statistics.median(xs)

def ms(s):
    return f"{s * 1000:.3f} ms"

def rss(name):
    return med([int(line) for line in open(name) if line.strip()])

bin_sh, cat_sh, sh = (med(t) for t in load("typical"))
b2r_big, cp_big = (med(t) for t in load("large"))
b2r_peer, srec = (med(t) for t in load("peer"))
rss_typ, rss_big, rss_tok = rss("rss.typ"), rss("rss.big"), rss("rss.tok")
faults_typ, faults_big = rss("faults.typ"), rss("faults.big")

typ_net, cat_net = bin_sh - sh, cat_sh - sh
r_typ = typ_net / cat_net
r_big = b2r_big / cp_big
r_peer = srec / b2r_peer
d_rss = rss_big - rss_typ
d_tok = rss_tok - rss_typ

rows = [
    ("typical", "744 words", ms(typ_net), "cat of the same bytes", ms(cat_net),
     f"{r_typ:.2f}x", "<= 1.0x", r_typ <= 1.0),
    ("large", "1,000,000 words", ms(b2r_big), "cp of the same file", ms(cp_big),
     f"{r_big:.2f}x", "<= 2.0x", r_big <= 2.0),
    ("peer", "744 words", ms(b2r_peer), "srec_cat, same words", ms(srec),
     f"{1 / r_peer:.2f}x ({r_peer:.1f}x faster)", ">= 3x faster", r_peer >= 3.0),
    ("memory", "1,000,000 words", f"{rss_big:.0f} KB", "744 words", f"{rss_typ:.0f} KB",
     f"{d_rss:+.0f} KB", "<= +256 KB", d_rss <= 256),
    ("tokens", "300 MB in 2 tokens", f"{rss_tok:.0f} KB", "744 words", f"{rss_typ:.0f} KB",
     f"{d_tok:+.0f} KB", "<= +512 KB", d_tok <= 512),
]
head = ("job", "input", "bin2ram", "baseline", "baseline", "ratio", "target", "met")
table = [head] + [r[:7] + ("yes" if r[7] else "NO",) for r in rows]
widths = [max(len(r[i]) for r in table) for i in range(len(head))]
line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
print(line(head))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in table[1:]:
    print(line(r))
print()
print("Medians; memory is peak RSS from /usr/bin/time -v.")
print(f"typical: through sh -c 'exec ...', less sh -c : ({ms(sh)}):"
      f" bin2ram {ms(bin_sh)}, cat {ms(cat_sh)}")
print(f"memory: minor page faults {faults_big:.0f} (1,000,000 words), {faults_typ:.0f} (744 words)")
met = [r[0] for r in rows if r[7]]
missed = [r[0] for r in rows if not r[7]]
print("targets met: " + (", ".join(met) or "none")
      + ("; missed: " + ", ".join(missed) if missed else "; all met"))
EOF
