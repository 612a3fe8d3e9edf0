#!/usr/bin/env python3
"""The project's std_logic_arith and std_logic_unsigned (scripts/ghdl-ieee.sh)
give what GHDL's own Synopsys packages give: library_probe.vhd's results, on
every standard the library is built for that GHDL also has the packages for,
must be the same line for line with either. Skipped where GHDL has no
packages of its own to compare with.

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
SKIP = os.path.join(HERE, "..", "..", "scripts", "skip.py")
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
    has, why = ghdl_library.has_synopsys()
    if not has:
        sys.exit(subprocess.run([sys.executable, SKIP, "cannot-run", why + "; no packages to compare with"]).returncode)
    library = ghdl_library.flags(os.path.join(work, "ieee-library"), always=True)
    compared = []
    for name, std in STANDARDS:
        if not os.path.exists(os.path.join(work, "ieee-library", "ieee-obj%s.cf" % name)):
            continue
        flags = ["--std=" + std, "-fsynopsys", "-fexplicit"]
        theirs = probe(os.path.join(work, std, "ghdl"), flags)
        ours = probe(os.path.join(work, std, "own"), flags + library)
        if not theirs:
            fail("with GHDL's own packages, --std=%s, the probe printed no result" % std)
        if ours != theirs:
            got, want = ("\n".join(x).encode() for x in (ours, theirs))
            fail("--std=%s: the project's packages' results %s" % (std, difference.first_difference(got, want)))
        compared.append("%s (%d results)" % (std, len(ours)))
    if not compared:
        fail("the library was built for no standard")
    print("ok: the project's packages give what GHDL's give, --std=" + ", ".join(compared))


if __name__ == "__main__":
    main()
