#!/usr/bin/env python3
"""check-packages.py: each row of tests/tools.txt against the packages that
dpkg has installed. Where a row's packages are all installed, they, or the
packages they depend on, must hold its command: what install-test-deps.sh
installs then gives what the tests look for. A row whose command comes from
another package (pyflakes3 is not in python3-pyflakes) passes on a machine
that has both and fails only on a fresh one; this catches it on any machine
that has the row's packages. Rows of packages not installed here are listed
as not checked. A bracketed tool (a library) is no command and is left out."""

import os
import shutil
import subprocess
import sys
from typing import Dict, List, Set

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (reads tests/tools.txt)


def merged(path: str) -> str:
    """The path on a merged /usr, where /bin is /usr/bin: dpkg lists a file
    under the name its package gives it, which may be either."""
    for top in ("/bin/", "/sbin/", "/lib/"):
        if path.startswith(top):
            return "/usr" + path
    return path


class Installed:
    """The installed packages: each NAME and NAME:ARCH, with the NAME:ARCH
    ids it stands for (libc6 may be there for two architectures, and dpkg
    wants the id then) and the names of the packages it depends on (every
    alternative)."""

    def __init__(self) -> None:
        out = subprocess.run(["dpkg-query", "-W", "-f",
                              "${db:Status-Abbrev}\t${Package}\t${Architecture}\t${Pre-Depends}, ${Depends}\n"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True).stdout
        self.ids: Dict[str, Set[str]] = {}
        self.depends: Dict[str, Set[str]] = {}
        for line in out.splitlines():
            status, name, arch, depends = line.split("\t")
            if not status.startswith("ii"):
                continue
            names = set()
            for alternative in depends.replace("|", ",").split(","):
                dep = alternative.split("(")[0].strip().split(":")[0]
                if dep:
                    names.add(dep)
            for key in (name, name + ":" + arch):
                self.ids.setdefault(key, set()).add(name + ":" + arch)
                self.depends.setdefault(key, set()).update(names)

    def files(self, packages: Set[str]) -> Set[str]:
        ids = sorted(i for p in packages for i in self.ids.get(p, ()))
        out = subprocess.run(["dpkg-query", "-L"] + ids, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, check=True, text=True).stdout
        return {merged(line) for line in out.splitlines() if line.startswith("/")}


def places(command: str) -> List[str]:
    """Where the command may be: the folders a package puts commands in, and
    where it is found here, along each link to the file itself (a command of
    update-alternatives is a link that no package holds)."""
    if os.path.isabs(command):
        spots = [command]
    else:
        spots = [d + "/" + command for d in ("/usr/bin", "/usr/sbin", "/usr/games")]
    path = skip.find(command)
    for _ in range(10):
        if path is None:
            break
        spots.append(path)
        if not os.path.islink(path):
            break
        path = os.path.join(os.path.dirname(path), os.readlink(path))
    if path is not None:
        spots.append(os.path.realpath(path))
    return [merged(os.path.normpath(p)) for p in spots]


def owner(path: str) -> str:
    said = subprocess.run(["dpkg-query", "-S", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout
    return said.split(":")[0] if said else "no package"


def main() -> int:
    if shutil.which("dpkg-query") is None:
        print(skip.line(skip.Skip(skip.CANNOT_RUN, "no dpkg-query: not a Debian system")))
        return skip.SKIP_STATUS
    have = Installed()
    problems, checked, unchecked = [], [], []
    for r in skip.rows():
        if r.tool.startswith("["):
            continue
        if not all(p in have.ids for p in r.packages):
            unchecked.append(r.tool)
            continue
        given = set(r.packages)
        for p in r.packages:
            given.update(have.depends[p])
        spots = places(r.tool)
        if have.files(given) & set(spots):
            checked.append(r.tool)
            continue
        found = skip.find(r.tool)
        where = ("; here it is %s, of the package %s" % (found, owner(os.path.realpath(found)))
                 if found else "; it is not found here either")
        problems.append("%s: its packages %s are installed, but neither they nor what they depend on "
                        "hold the command%s" % (r.tool, ", ".join(r.packages), where))
    for p in problems:
        print("FAIL:", p)
    print("checked: %s" % (" ".join(checked) or "none"))
    print("not checked, as their packages are not all installed: %s" % (" ".join(unchecked) or "none"))
    if problems:
        return 1
    print("ok: the packages of each of the %d rows checked hold its command" % len(checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
