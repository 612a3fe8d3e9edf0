#!/usr/bin/env python3
"""Runs bin2ram under valgrind's memcheck for one named case and checks both
the program's own outcome (exit status, standard error, the output file) and
memcheck's verdict: no invalid reads or writes, no use of uninitialised
values, no memory definitely lost. Memory still reachable at exit is allowed,
because the program may leave its streams to the process end.

valgrind's own report goes to a log file, so standard error stays the
program's. Its error status is 99: 1 is the program's success status.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

# The end-to-end table's helpers and messages, so that both agree on them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from run_table import MSG_WRITE, bin_file, too_many, words16, write  # noqa: E402

VALGRIND = ["valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite", "--track-origins=yes"]


def cases(opts):
    """name -> (setup(d) -> args, status, stderr(exe), check(d) -> problem or None)"""
    with open(opts.demo, "rb") as f:
        demo = f.read()
    with open(opts.golden, "rb") as f:
        golden = f.read()
    # 2 MiB of random digits 0 and 1, with no white space.
    token = random.Random(2).randbytes(2 << 20).translate(bytes(b"01"[i & 1] for i in range(256)))
    w745 = words16(745, 745)

    def golden_out(d):
        with open(os.path.join(d, "demo.vhd"), "rb") as f:
            return None if f.read() == golden else "demo.vhd differs from the golden file"

    def token_out(d):
        with open(os.path.join(d, "out.vhd"), "rb") as f:
            lines = f.read().split(b"\n")
        return None if lines[3 + 20 + 256] == b'   "' + token + b'",' and len(lines) == 1041 \
            else "the 2 MiB token is not the first word of the load region"

    def lines_out(count):
        def check(d):
            with open(os.path.join(d, "out.vhd"), "rb") as f:
                n = f.read().count(b"\n") + 1
            return None if n == count else "out.vhd has %d lines, expected %d" % (n, count)
        return check

    def setup(name, data, args):
        def run(d):
            write(os.path.join(d, name), data)
            return args
        return run

    # The last word is exactly 16 bytes, with nothing after it, and ends the
    # first read block: a look past the data is a look past the block.
    last = b"0110011001100110"
    block_end = b"lead" + b"\n" * ((1 << 16) - 4 - len(last)) + last

    def last_word_out(d):
        with open(os.path.join(d, "out.vhd"), "rb") as f:
            lines = f.read().split(b"\n")
        return None if lines[3 + 20 + 256] == b'   "' + last + b'",' and len(lines) == 1041 \
            else "the 16-byte word at the end of the data is not the first word of the load region"

    return {
        "last-word-ends-block": (setup("end.bin", block_end, ["end.bin", "out.vhd"]), 1, lambda exe: b"",
                                 last_word_out),
        "normal": (setup("demo.bin", demo, ["demo.bin", "demo.vhd"]), 1, lambda exe: b"", golden_out),
        "long-token": (setup("long.bin", b"lead\n" + token + b"\n", ["long.bin", "out.vhd"]), 1,
                       lambda exe: b"", token_out),
        "745-words": (setup("big.bin", bin_file(w745), ["big.bin", "out.vhd"]), -5,
                      lambda exe: too_many("big.bin", 745),
                      lines_out(1041 + 1)),
        "dev-full": (setup("demo.bin", demo, ["demo.bin", "/dev/full"]), -6,
                     lambda exe: MSG_WRITE, lambda d: None),
        "usage": (setup("demo.bin", demo, ["demo.bin"]), -1,
                  lambda exe: b"Syntax Error: " + os.fsencode(exe) + b": INFILE OUTFILE\n",
                  lambda d: None if not os.path.exists(os.path.join(d, "out.vhd")) else "a file was created"),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--golden", required=True)
    ap.add_argument("--demo", required=True)
    ap.add_argument("--case", required=True)
    opts = ap.parse_args()
    table = cases(opts)
    if opts.case not in table:
        print("unknown case %s; cases: %s" % (opts.case, ", ".join(table)))
        return 1
    setup, status, stderr, check = table[opts.case]
    exe = os.path.abspath(opts.exe)
    d = tempfile.mkdtemp(prefix="bin2ram-memcheck-")
    try:
        args = setup(d)
        log = os.path.join(d, "memcheck.log")
        try:
            proc = subprocess.run(VALGRIND + ["--log-file=" + log, exe] + args, cwd=d, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        except subprocess.TimeoutExpired:
            print("FAIL: timed out")
            return 1
        with open(log, "r", errors="replace") as f:
            report = f.read()
        problems = []
        if proc.returncode == 99:
            problems.append("memcheck found errors")
        elif proc.returncode != status & 0xFF:
            problems.append("exit status %d, expected %d" % (proc.returncode, status & 0xFF))
        if proc.stderr != stderr(exe):
            problems.append("stderr %r, expected %r" % (proc.stderr[:300], stderr(exe)))
        if "ERROR SUMMARY: 0 errors" not in report:
            problems.append("memcheck's summary is not clean")
        why = check(d)
        if why:
            problems.append(why)
        if problems:
            print(report)
            for p in problems:
                print("FAIL:", p)
            return 1
        summary = [line for line in report.splitlines() if "ERROR SUMMARY" in line or "in use at exit" in line]
        print("\n".join(summary))
        print("ok: %s, status %d" % (opts.case, status))
        return 0
    finally:
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
