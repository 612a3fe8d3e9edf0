#!/usr/bin/env python3
"""lock_table.py SOURCE_DIR BUILD_DIR

An install and an uninstall of one PREFIX take turns on the lock file of its
record. Each case holds that lock itself (a POSIX lock, as CMake's
file(LOCK) takes), starts `cmake --install` or cmake/uninstall.cmake, waits
until /proc/locks shows the run blocked on the lock (so no time is guessed),
then does what another run would have done meanwhile, lets go, and checks
what the run made of it: an uninstall that finished meanwhile and removed
the lock file leaves the waiter a lock of no file, which must not count.
"""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, NamedTuple, Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (scripts/skip.py: the suite's one way to skip)
from case_table import finish, report  # noqa: E402  (beside this file)

LOCK = "share/bin2ram/install-manifest.lock"


class Case(NamedTuple):
    id: str
    what: str
    command: str                     # install or uninstall
    meanwhile: Callable[[str], None]  # given PREFIX, while the run waits
    succeeds: bool
    says: str
    installed: Optional[bool]        # whether bin/bin2ram is there after; None: not asked


def uninstalled(prefix: str) -> None:
    """What an uninstall that held the lock leaves: nothing, its lock file
    removed last."""
    shutil.rmtree(prefix)


def nothing(prefix: str) -> None:
    pass


CASES = [
    Case("uninstall-after-uninstall", "an uninstall waits, and finds the install gone", "uninstall",
         uninstalled, False, "no record of an install", False),
    Case("install-after-uninstall", "an install waits, and stops as an uninstall removed what it saw",
         "install", uninstalled, False, "ran while this install waited", False),
    Case("install-after-install", "an install waits for another, then installs", "install", nothing, True,
         "Installing:", True),
    Case("uninstall-after-install", "an uninstall waits for an install, then uninstalls", "uninstall", nothing,
         True, "is uninstalled from", False),
]


def waiting_on(path: str) -> bool:
    """Whether /proc/locks shows someone blocked on the file at path."""
    inode = ":%d " % os.stat(path).st_ino
    with open("/proc/locks") as f:
        return any("->" in line and inode in line + " " for line in f)


def run_case(case: Case, source: str, build: str, top: str) -> List[str]:
    prefix = os.path.join(top, "p")
    install = ["cmake", "--install", build, "--prefix", prefix]
    first = subprocess.run(install, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if first.returncode != 0:
        return ["the first install failed (%d):\n%s" % (first.returncode, first.stdout)]
    lock = os.path.join(prefix, LOCK)
    command = install if case.command == "install" else \
        ["cmake", "-DPREFIX=" + prefix, "-P", os.path.join(source, "cmake", "uninstall.cmake")]
    with open(lock, "r+") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # A guard against a run that never waits, not a measure of time.
        deadline = time.monotonic() + 120
        while not waiting_on(lock) and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        if not waiting_on(lock):
            proc.kill()
            out = proc.communicate()[0]
            return ["the %s did not wait for the lock; it said:\n%s" % (case.command, out)]
        case.meanwhile(prefix)
    out = proc.communicate()[0]
    faults = []
    if (proc.returncode == 0) != case.succeeds:
        faults.append("the %s exited %d" % (case.command, proc.returncode))
    if case.says not in " ".join(out.split()):
        faults.append("the %s does not say %r" % (case.command, case.says))
    there = os.path.exists(os.path.join(prefix, "bin", "bin2ram"))
    if case.installed is not None and there != case.installed:
        faults.append("bin/bin2ram is %sthere after it" % ("" if there else "not "))
    if not case.installed and os.path.lexists(prefix) and case.meanwhile is uninstalled:
        faults.append("it left %s" % sorted(os.path.relpath(os.path.join(d, n), top)
                                            for d, ds, fs in os.walk(prefix) for n in ds + fs))
    if faults:
        faults.append("it said:\n" + out)
    return faults


def main(argv: List[str]) -> int:
    source, build = (os.path.abspath(a) for a in argv[1:3])
    if not os.path.exists("/proc/locks"):
        print(skip.line(skip.Skip(skip.CANNOT_RUN, "no /proc/locks, to see a run wait for a lock")))
        return skip.SKIP_STATUS
    work = tempfile.mkdtemp(prefix="bin2ram-lock-")
    failed = 0
    for case in CASES:
        top = os.path.join(work, case.id)
        os.makedirs(top)
        failed += report(case.id, case.what, run_case(case, source, build, top))
    return finish(work, failed)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
