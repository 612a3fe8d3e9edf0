#!/usr/bin/env python3
"""check-release.py: every package of tests/tools.txt is one that this
release's archive holds, as apt's package lists here say (apt-cache policy:
a version from a source other than dpkg's own status file). A name that
holds on one release and not on the next (libclang-rt-14-dev on trixie)
fails here, on that release, rather than in install-test-deps.sh on a fresh
system, where apt installs all of its packages or none. A package of an
architecture apt does not know here (wine32:i386 without i386) is listed as
not checked. Skipped where there are no package lists (apt update never
ran)."""

import glob
import os
import shutil
import subprocess
import sys
from typing import Dict, List

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (reads tests/tools.txt)

LISTS = "/var/lib/apt/lists"
STATUS_FILE = "/var/lib/dpkg/status"


def output(cmd: List[str]) -> str:
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True,
                          env=dict(os.environ, LC_ALL="C")).stdout


def archive_versions(packages: List[str]) -> Dict[str, List[str]]:
    """For each package apt knows, the sources of its versions but dpkg's
    status file: none for a package that is installed and in no archive."""
    found: Dict[str, List[str]] = {}
    current = None
    for line in output(["apt-cache", "policy"] + packages).splitlines():
        if line and not line[0].isspace() and line.endswith(":"):
            current = line[:-1]
            found[current] = []
        elif current is not None:
            words = line.split()
            # "        500 http://deb.debian.org/debian trixie/main amd64 Packages"
            if len(words) >= 2 and words[0].lstrip("-").isdigit() and words[1] != STATUS_FILE:
                found[current].append(" ".join(words[1:]))
    return found


def main() -> int:
    if shutil.which("apt-cache") is None or shutil.which("dpkg") is None:
        print(skip.line(skip.Skip(skip.CANNOT_RUN, "no apt-cache or dpkg: not a Debian system")))
        return skip.SKIP_STATUS
    if not glob.glob(os.path.join(LISTS, "*_Packages*")):
        print(skip.line(skip.Skip(skip.CANNOT_RUN, "apt has no package lists here (apt update never ran)")))
        return skip.SKIP_STATUS
    archs = {output(["dpkg", "--print-architecture"]).strip()}
    archs.update(output(["dpkg", "--print-foreign-architectures"]).split())
    packages = sorted({p for r in skip.rows() for p in r.packages})
    asked = [p for p in packages if ":" not in p or p.split(":", 1)[1] in archs]
    unchecked = [p for p in packages if p not in asked]
    known = archive_versions(asked)
    problems = []
    for p in asked:
        if not known.get(p):
            tools = ", ".join(r.tool for r in skip.rows() if p in r.packages)
            problems.append("%s (for %s) is in no archive that apt knows here%s" % (
                p, tools, "; it is installed, from elsewhere" if p in known else ""))
    for p in problems:
        print("FAIL:", p)
    print("not checked, as apt knows no such architecture here: %s" % (" ".join(unchecked) or "none"))
    if problems:
        return 1
    print("ok: apt's lists here hold each of the %d packages of the tool table checked" % len(asked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
