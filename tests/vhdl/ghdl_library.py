#!/usr/bin/env python3
"""The GHDL flags that give the module its Synopsys packages: none where GHDL
has them, or -PDIR with the project's library (scripts/ghdl-ieee.sh) built
into DIR where it has none, as Debian's GHDL 6. Where GHDL cannot take the
library either, the test is skipped, with GHDL's reason.

  ghdl_library.py [--always] DIR
      prints the flag, or an empty line (for the shell tests); skips (77)
      as above
Imported: flags(DIR, always) gives the list of flags, and skips the same way.
With --always (always=True) the library is built and used also where GHDL
has packages of its own, so that it runs where the real ones can be compared.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "ghdl-ieee.sh")
SKIP = os.path.join(HERE, "..", "..", "scripts", "skip.py")
CANNOT_HAVE = 3  # ghdl-ieee.sh: this GHDL cannot have such a library


def has_synopsys():
    """True if the installed GHDL has the Synopsys packages; else False, and
    the line that says so."""
    res = subprocess.run(["sh", SCRIPT, "--has-synopsys"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    return res.returncode == 0, res.stdout.strip()


def flags(folder, always=False):
    """The flags for the module's GHDL steps; skips the test (exits) where GHDL
    has no Synopsys packages and cannot take the library either."""
    has, why = has_synopsys()
    if has and not always:
        return []
    folder = os.path.abspath(folder)
    res = subprocess.run(["sh", SCRIPT, folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if res.returncode == CANNOT_HAVE:
        print(res.stdout, end="", file=sys.stderr)
        reason = "%s; and the project's library cannot serve it: %s" % (why or "GHDL has its Synopsys packages",
                                                                     res.stdout.strip().splitlines()[0])
        # On the standard error, which the shell tests do not take for the flag.
        sys.exit(subprocess.run([sys.executable, SKIP, "cannot-run", reason], stdout=sys.stderr).returncode)
    if res.returncode != 0:
        sys.exit("FAIL: scripts/ghdl-ieee.sh %s exited with %d:\n%s" % (folder, res.returncode, res.stdout))
    print("the project's library (%s)" % (why if not has else "used although GHDL has its own packages"),
          file=sys.stderr)
    return ["-P" + folder]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--always", action="store_true")
    ap.add_argument("dir")
    opts = ap.parse_args()
    print(" ".join(flags(opts.dir, opts.always)))


if __name__ == "__main__":
    main()
