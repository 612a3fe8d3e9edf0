"""Cases: input and output faults, where the user's data is at stake: read
and write errors, each with its status and message (a write error is told
first, and ends a run that would otherwise read for ever), an OUTFILE that
was there before, and a truncation that fails."""

import os
import sys
from typing import List

from harness import (DEMO, HERE, KEEP, LINUX, MSG_OUT, MSG_READ, MSG_WRITE, NOTHING, Case, demo_words, progress,
                     skip, write)
from inputs import bin_file, words16
from probes import seal_a_memfd

# What the sealed memfd holds before the run: more than a module, so that
# a truncation left out shows as an old tail after it.
SEALED_BYTES = KEEP * 3226


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    def existing_out(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        write(os.path.join(d, "out.vhd"), b"x" * 100000)
        return ["a.bin", "out.vhd"]

    add(Case("outfile-rewritten", "existing OUTFILE is truncated and rewritten", existing_out, 1,
             lambda c: progress(6, "a.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo_words))

    add(Case("read-error", "read error on INFILE", lambda d: ["/proc/self/mem", "out.vhd"], -4,
             lambda c: progress(5, "/proc/self/mem", "out.vhd"), lambda c: MSG_READ,
             outfile="out.vhd", words=lambda d: [], only=LINUX))

    def full_disk(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        return ["a.bin", "/dev/full"]

    add(Case("write-error", "write error on OUTFILE", full_disk, -6, lambda c: progress(5, "a.bin", "/dev/full"),
             lambda c: MSG_WRITE, only=LINUX))

    w745 = words16(745, 745)

    def full_disk_many(d):
        write(os.path.join(d, "big.bin"), bin_file(w745))
        return ["big.bin", "/dev/full"]

    add(Case("write-error-too-many-words", "write error outranks too many words", full_disk_many, -6,
             lambda c: progress(5, "big.bin", "/dev/full"), lambda c: MSG_WRITE, only=LINUX))

    # A failed write ends the run: with an endless INFILE it would otherwise
    # read for ever.
    add(Case("write-error-endless-infile", "endless INFILE into a full disk stops at the first failed write",
             lambda d: ["/dev/urandom", "/dev/full"], -6,
             lambda c: progress(5, "/dev/urandom", "/dev/full"), lambda c: MSG_WRITE,
             only=LINUX, timeout=30))

    # A read error and a write error in one run: the write error is told.
    add(Case("read-error-write-error", "read error into a full disk: the write error is told",
             lambda d: ["/proc/self/mem", "/dev/full"], -6,
             lambda c: progress(5, "/proc/self/mem", "/dev/full"), lambda c: MSG_WRITE, only=LINUX))

    # A truncation that fails leaves OUTFILE whole: a memfd sealed against
    # shrinking, reached by its /proc name, which open() reopens.
    def sealed_setup(d):
        write(os.path.join(d, "prog.bin"), DEMO.bin)
        write(os.path.join(d, "memfd.before"), SEALED_BYTES)
        return ["prog.bin", "MEMFD"]

    add(Case("outfile-sealed-memfd", "OUTFILE a memfd sealed against shrinking: refused, every old byte kept",
             sealed_setup, -3, lambda c: progress(3, "prog.bin"), lambda c: MSG_OUT,
             written=lambda c: {"memfd.after": SEALED_BYTES},
             wrapper=(sys.executable, os.path.join(HERE, "sealed_memfd.py"), "memfd.before", "memfd.after"),
             unavailable=skip.tries("seal a memfd against shrinking", seal_a_memfd), only=LINUX))
    return cases
