#!/usr/bin/env python3
"""check-stops.py [RELEASE]: scripts/check-fresh-system.sh stopped by
SIGINT, SIGTERM and SIGKILL while root's make test runs, each followed by a
rerun; after each stop nothing of the run is mounted and no process of it
is left. Run as root, by the release routine: it needs root and the package
archive, and takes about as long as two whole checks (the last rerun runs
to its end).

Once a SIGKILL left every mount of the run in place and the wineserver
running with the lock, so that the rerun was refused; a SIGTERM waited for
the step to end; nothing said which step was stopped or what a rerun
cleaned. Here:
  - SIGINT and SIGTERM: the check ends with 130 or 143, says that the
    signal stopped the step make-test, records it as stopped, and removes
    its system; its rerun finds nothing left;
  - SIGKILL: the check's processes and mounts end with it (its namespaces
    have no process left); the rerun says that it removed the system;
  - after every stop and at the end: no process is in the run's pid
    namespace, none has its root or folder in the release's part of the
    cache, and nothing is mounted there.

BIN2RAM_FRESH_CACHE is the check's cache (default here
/var/cache/bin2ram-fresh-stops, apart from the check's own, so that both may
run at once; so may this test for both releases, each looking at its own
part of it); BIN2RAM_STOP_AFTER the seconds into make test of each stop
(default 60). The runs' output goes to a folder under /var/tmp, named at
the start."""

import os
import signal
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(SRC, "scripts", "check-fresh-system.sh")
RELEASE = sys.argv[1] if len(sys.argv) > 1 else "bookworm"
CACHE = os.environ.get("BIN2RAM_FRESH_CACHE", "/var/cache/bin2ram-fresh-stops")
REL = os.path.join(CACHE, RELEASE)
AFTER = int(os.environ.get("BIN2RAM_STOP_AFTER", "60"))
OUT = tempfile.mkdtemp(prefix="bin2ram-stops.", dir="/var/tmp")
STEP = "make-test"
failed = []


def say(text: str) -> None:
    print(text, flush=True)


def fail(text: str) -> None:
    failed.append(text)
    say("FAIL: " + text)


def default_signals() -> None:
    # A command started in the background of a shell ignores SIGINT, and a
    # shell cannot trap what it was started ignoring: the check gets the
    # signals as a terminal's foreground would.
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


def start(number: int):
    path = os.path.join(OUT, "run-%d.log" % number)
    log = open(path, "w")
    proc = subprocess.Popen(["sh", CHECK, RELEASE], stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, preexec_fn=default_signals,
                            env=dict(os.environ, BIN2RAM_FRESH_CACHE=CACHE))
    say("run %d: started, output in %s" % (number, path))
    return proc, path


def read(path: str) -> str:
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def current() -> str:
    return read(os.path.join(REL, "logs", "current")).split("\t")[0]


def namespace():
    """The pid namespace of the run under way, by its first process, which
    the check records, held open: a namespace's number is free for the next
    one once it ends, and other namespaces come and go on a shared machine."""
    words = read(os.path.join(REL, "namespace")).split()
    if len(words) != 3:
        return None
    try:
        fd = os.open("/proc/%s/ns/pid" % words[0], os.O_RDONLY)
    except OSError:
        return None
    if read("/proc/%s/stat" % words[0]).split(" ")[21:22] != [words[1]]:
        os.close(fd)
        return None
    return fd


def link(pid: str, what: str) -> str:
    try:
        return os.readlink("/proc/%s/%s" % (pid, what))
    except OSError:
        return ""


def leftovers(ns) -> list:
    """What of the run is left: processes in its pid namespace (every
    process of the run is; its mount namespaces end with the last of them),
    processes whose root or folder is in the release's part of the cache,
    and mounts there. The other release's part is not looked at: its check
    may be running beside this one."""
    found = []
    held = os.fstat(ns) if ns is not None else None
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            theirs = os.stat("/proc/%s/ns/pid" % pid)
        except OSError:
            theirs = None
        if held and theirs and (theirs.st_dev, theirs.st_ino) == (held.st_dev, held.st_ino):
            found.append("process %s (%s) in the run's pid namespace" % (pid, read("/proc/%s/comm" % pid).strip()))
        for what in ("root", "cwd"):
            if (link(pid, what) + "/").startswith(REL + "/"):
                found.append("process %s has its %s in %s" % (pid, what, link(pid, what)))
    for line in read("/proc/self/mountinfo").splitlines():
        point = line.split()[4]
        if point == REL or point.startswith(REL + "/"):
            found.append("mounted: " + point)
    return found


def clean_after(ns, what: str) -> None:
    # The kernel ends a namespace's processes one by one; give it a while.
    left = leftovers(ns)
    for _ in range(30):
        if not left:
            break
        time.sleep(1)
        left = leftovers(ns)
    if ns is not None:
        os.close(ns)
    if left:
        fail("%s: left behind: %s" % (what, "; ".join(left)))
    else:
        say("ok: %s: nothing mounted, no process left" % what)


def until_step(proc, number: int, path: str) -> bool:
    # The step under way is this run's once it has a step of its own: a
    # run that was killed leaves its last one behind.
    while "\ncopy-base " not in read(path) or current() != STEP:
        if proc.poll() is not None:
            fail("run %d ended (status %d) before its step %s" % (number, proc.returncode, STEP))
            return False
        time.sleep(2)
    say("run %d: %s under way; the stop comes %d s into it" % (number, STEP, AFTER))
    time.sleep(AFTER)
    if proc.poll() is not None:
        fail("run %d ended (status %d) before the stop" % (number, proc.returncode))
        return False
    return True


def main() -> int:
    if os.geteuid() != 0:
        say("check-stops.py: run it as root, as the check it stops")
        return 1
    say("check-stops.py: %s, cache %s" % (RELEASE, CACHE))
    stops = [(signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGKILL, None)]
    proc, path = start(1)
    number = 1
    for sig, status in stops:
        name = sig.name
        if not until_step(proc, number, path):
            return 1
        ns = namespace()
        if ns is None:
            fail("run %d: no namespace recorded in %s" % (number, os.path.join(REL, "namespace")))
        sent = time.monotonic()
        proc.send_signal(sig)
        proc.wait()
        say("run %d: %s, ended %.1f s after it with status %d" % (number, name, time.monotonic() - sent, proc.returncode))
        out = read(path)
        if status is not None:
            if proc.returncode != status:
                fail("run %d: %s: status %d, not %d" % (number, name, proc.returncode, status))
            said = "%s stopped the step %s" % (name, STEP)
            if said not in out:
                fail("run %d: %s: the check did not say %r" % (number, name, said))
            steps = read(os.path.join(REL, "logs", "steps"))
            if "%s\tSTOPPED:%s\t" % (STEP, name) not in steps:
                fail("run %d: %s: the steps do not record %s as stopped: %r" % (number, name, STEP, steps))
            removed = "after %s: removed %s" % (name, os.path.join(REL, "run"))
            if removed not in out:
                fail("run %d: %s: the check did not say %r" % (number, name, removed))
        clean_after(ns, "after run %d's %s" % (number, name))
        number += 1
        proc, path = start(number)
        # The rerun's first words are what it cleaned.
        while proc.poll() is None and "before this run:" not in read(path):
            time.sleep(1)
        out = read(path)
        wanted = ("before this run: removed %s" % os.path.join(REL, "run") if status is None
                  else "before this run: nothing left by an earlier run")
        if wanted not in out:
            fail("run %d, after %s: the rerun did not say %r: %r" % (number, name, wanted, out[:2000]))
        else:
            say("ok: run %d, after %s: %s" % (number, name, wanted))
    ns = namespace()
    while ns is None and proc.poll() is None:
        time.sleep(1)
        ns = namespace()
    proc.wait()
    say("run %d: ended with status %d; its summary:" % (number, proc.returncode))
    out = read(path)
    say(out[out.find("\ncheck-fresh-system: %s minbase" % RELEASE):])
    if "\ncheck-fresh-system: %s minbase" % RELEASE not in out:
        fail("run %d: no summary" % number)
    clean_after(ns, "after run %d" % number)
    say("check-stops.py: %s" % ("FAILED: " + "; ".join(failed) if failed else
                                "every stop ended the run at once and left nothing; the rerun after each ran"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
