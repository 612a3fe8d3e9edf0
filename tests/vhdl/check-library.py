#!/usr/bin/env python3
"""The project's std_logic_arith and std_logic_unsigned (scripts/ghdl-ieee.sh)
give what GHDL's own Synopsys packages give: library_probe.vhd's results, on
every standard the library is built for, must be line for line those of
GHDL's packages. Where GHDL has them, the probe runs with them too, and
must give what library_probe.txt records (from GHDL 2.0.0's packages, which
GHDL 5.0.1's match on 87, 93c and 08); where it has none, as Debian's GHDL
6, the project's are compared with that record.

  check-library.py --dir WORK_DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import difference  # noqa: E402
import ghdl_library  # noqa: E402

PROBE = os.path.join(HERE, "library_probe.vhd")
RECORD = os.path.join(HERE, "library_probe.txt")
# GHDL's name of each standard's library file, and the --std that makes it.
STANDARDS = [("87", "87"), ("93", "93c"), ("08", "08"), ("19", "19")]


def fail(text):
    sys.exit("FAIL: " + text)


def probe(folder, flags):
    """The probe's result lines under FLAGS, run in FOLDER."""
    os.makedirs(folder)
    for step in (["-a", PROBE], ["-e", "library_probe"], ["-r", "library_probe"]):
        res = subprocess.run(["ghdl", step[0], *flags, *step[1:]], cwd=folder, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if res.returncode != 0:
            fail("ghdl %s %s in %s exited with %d:\n%s" % (" ".join(step), " ".join(flags), folder, res.returncode,
                                                          "\n".join(res.stdout.splitlines()[-20:])))
    return [line for line in res.stdout.splitlines() if line.startswith("= ")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.dir)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(RECORD, encoding="ascii") as f:
        record = f.read().splitlines()
    has, why = ghdl_library.has_synopsys()
    if not has:
        print("%s: the project's packages are compared with %s" % (why, os.path.basename(RECORD)))
    library = ghdl_library.flags(os.path.join(work, "ieee-library"), always=True)
    compared = []
    for name, std in STANDARDS:
        if not os.path.exists(os.path.join(work, "ieee-library", "ieee-obj%s.cf" % name)):
            continue
        flags = ["--std=" + std, "-fsynopsys", "-fexplicit"]
        if has:
            theirs = probe(os.path.join(work, std, "ghdl"), flags)
            if theirs != record:
                got, want = ("\n".join(x).encode() for x in (theirs, record))
                fail("--std=%s: GHDL's own packages' results are not those of %s: they %s"
                     % (std, os.path.basename(RECORD), difference.first_difference(got, want)))
        ours = probe(os.path.join(work, std, "own"), flags + library)
        if ours != record:
            got, want = ("\n".join(x).encode() for x in (ours, record))
            fail("--std=%s: the project's packages' results %s" % (std, difference.first_difference(got, want)))
        compared.append("%s (%d results)" % (std, len(ours)))
    if not compared:
        fail("the library was built for no standard")
    print("ok: the project's packages give what GHDL's give (%s), --std=%s"
          % ("run here, and recorded" if has else "recorded", ", ".join(compared)))


if __name__ == "__main__":
    main()
