#!/usr/bin/env python3
"""check-release.py: every package of tests/tools.txt is one that this
release's archive holds, as apt's package lists here say (apt-cache policy:
a version from a source other than dpkg's own status file). A name that
holds on one release and not on the next (libclang-rt-14-dev on trixie,
wine on forky for now) is named here, on that release, rather than first on
a fresh system: as a tool that is missing (a skip, and a failure under
CI=true), since the release cannot give it and install-test-deps.sh
installs the rest. Each is said to be installed or not as apt-cache
policy's Installed line says. A package of an architecture apt does not
know here (wine32:i386 without i386) is listed as not checked. Skipped where
there are no package lists (apt update never ran)."""

import glob
import os
import shutil
import subprocess
import sys
from typing import Dict, List, NamedTuple, Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (reads tests/tools.txt)

LISTS = "/var/lib/apt/lists"
STATUS_FILE = "/var/lib/dpkg/status"


def output(cmd: List[str]) -> str:
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True,
                          env=dict(os.environ, LC_ALL="C")).stdout


class Policy(NamedTuple):
    """What apt says of a package: its installed version (None where dpkg
    has none) and the sources of its versions but dpkg's status file."""
    installed: Optional[str]
    sources: List[str]


def read_policy(text: str) -> Dict[str, Policy]:
    """apt-cache policy's words, for each package it knows; a package it
    knows no version of has no sources, and one it does not know at all is
    missing."""
    found: Dict[str, Policy] = {}
    current = None
    for line in text.splitlines():
        if line and not line[0].isspace() and line.endswith(":"):
            current = line[:-1]
            found[current] = Policy(None, [])
        elif current is not None:
            words = line.split()
            if words[:1] == ["Installed:"] and len(words) == 2 and words[1] != "(none)":
                found[current] = found[current]._replace(installed=words[1])
            # "        500 http://deb.debian.org/debian trixie/main amd64 Packages";
            # a version's own line ("     1.12-1 500") holds no slash.
            elif (len(words) >= 2 and words[0].lstrip("-").isdigit() and "/" in words[1]
                  and words[1] != STATUS_FILE):
                found[current].sources.append(" ".join(words[1:]))
    return found


def problem(package: str, tools: str, policy: Optional[Policy]) -> Optional[str]:
    """What is wrong with a package of the table here, or None."""
    if policy is not None and policy.sources:
        return None
    if policy is not None and policy.installed is not None:
        how = "; it is installed (%s), from elsewhere" % policy.installed
    else:
        how = "; it is not installed"
    return "%s (for %s) is in no archive that apt knows here%s" % (package, tools, how)


# What apt-cache policy says of a package, and what is said of it: the facts
# come from its lines alone (forky's wine, in no archive and not installed,
# was once said to be installed).
POLICY_CASES = [
    ("in the archive, not installed", "ghdl",
     "ghdl:\n  Installed: (none)\n  Candidate: 6.0.0+dfsg3-1\n  Version table:\n     6.0.0+dfsg3-1 500\n"
     "        500 http://deb.debian.org/debian testing/main amd64 Packages\n", None),
    ("in the archive and installed", "gzip",
     "gzip:\n  Installed: 1.12-1\n  Candidate: 1.12-1\n  Version table:\n *** 1.12-1 500\n"
     "        500 http://deb.debian.org/debian bookworm/main amd64 Packages\n        100 /var/lib/dpkg/status\n", None),
    ("known by name, no version anywhere", "wine",
     "wine:\n  Installed: (none)\n  Candidate: (none)\n  Version table:\n",
     "wine (for wine) is in no archive that apt knows here; it is not installed"),
    ("installed from no archive", "wine",
     "wine:\n  Installed: 10.0~repack-6\n  Candidate: 10.0~repack-6\n  Version table:\n *** 10.0~repack-6 100\n"
     "        100 /var/lib/dpkg/status\n",
     "wine (for wine) is in no archive that apt knows here; it is installed (10.0~repack-6), from elsewhere"),
    ("unknown to apt", "wine", "",
     "wine (for wine) is in no archive that apt knows here; it is not installed"),
]


def policy_misread() -> List[str]:
    wrong = []
    for name, package, text, want in POLICY_CASES:
        got = problem(package, package, read_policy(text).get(package))
        if got != want:
            wrong.append("apt-cache policy, %s: said %r, expected %r" % (name, got, want))
    return wrong


def main() -> int:
    misread = policy_misread()
    for m in misread:
        print("FAIL:", m)
    if misread:
        return 1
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
    known = read_policy(output(["apt-cache", "policy"] + asked))
    problems = []
    for p in asked:
        said = problem(p, ", ".join(r.tool for r in skip.rows() if p in r.packages), known.get(p))
        if said is not None:
            problems.append(said)
    # A package this release lacks is a missing tool, as install-test-deps.sh
    # and the tests that need it say: a named skip, and a failure under CI.
    for p in problems:
        print(skip.line(skip.Skip(skip.TOOL_MISSING, p)))
    print("not checked, as apt knows no such architecture here: %s" % (" ".join(unchecked) or "none"))
    if problems:
        return 1 if skip.under_ci() else skip.SKIP_STATUS
    print("ok: apt's lists here hold each of the %d packages of the tool table checked" % len(asked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
