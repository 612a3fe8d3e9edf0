#!/usr/bin/env python3
"""check-stops.py [RELEASE]: scripts/check-fresh-system.sh stopped in every
way a trial found wanting while root's make test runs, each followed by a
rerun; after each stop nothing of the run is mounted and no process of it
is left. Run as root, by the release routine: it needs root and the package
archive, and takes about as long as three whole checks (the last rerun runs
to its end).

Once a SIGKILL left every mount of the run in place and the wineserver
running with the lock, so that the rerun was refused; a SIGTERM waited for
the step to end; nothing said which step was stopped or what a rerun
cleaned; a closed terminal killed the stop handler at its first message
(no clean-up, no summary, status 1); loop devices over the run's files were
never detached; clean_up said "removed" when rm failed; a clone owned by
another user failed after the base was made. Here, first the quick cases:
  - a file that cannot be removed (chattr +i) where the system is mounted:
    the check says it cannot remove it, never "removed", and goes no further;
  - a clone of the tree owned by another user, as root without sudo: the
    check says what git says (safe.directory) before it makes anything;
then the stops during make test:
  - SIGINT and SIGTERM: the check ends with 130 or 143, says that the
    signal stopped the step make-test and records it as stopped;
  - SIGHUP from a terminal closed under it, to which nothing can be written
    any more: the check ends with 129, records the step as stopped and
    writes its summary to the logs;
  - SIGKILL of the check, with a loop device planted over a file of the
    run: its processes and mounts end with it; the rerun says that it
    detached the device, and it is free;
  - SIGKILL of unshare, the namespace killed from outside: the check ends,
    saying that the namespace ended during make-test, and its summary
    names the step;
  - after every stop and at the end: no process is in the run's pid
    namespace, none has its root or folder in the release's part of the
    cache, nothing is mounted there, and the rerun finds nothing else left.
The seconds from each stop to the check's end are printed; they are not
judged (no timed test).

BIN2RAM_FRESH_CACHE is the check's cache (default here
/var/cache/bin2ram-fresh-stops, apart from the check's own, so that both may
run at once; so may this test for several releases, each looking at its own
part of it); BIN2RAM_STOP_AFTER the seconds into make test of each stop
(default 30); BIN2RAM_STOPS the stops to make, of INT, TERM, HUP, KILL and
unshare, split by commas (default all, in that order). The runs' output goes to a folder under /var/tmp, named at
the start."""

import fcntl
import os
import pty
import pwd
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(SRC, "scripts", "check-fresh-system.sh")
RELEASE = sys.argv[1] if len(sys.argv) > 1 else "bookworm"
CACHE = os.environ.get("BIN2RAM_FRESH_CACHE", "/var/cache/bin2ram-fresh-stops")
REL = os.path.join(CACHE, RELEASE)
AFTER = int(os.environ.get("BIN2RAM_STOP_AFTER", "30"))
OUT = tempfile.mkdtemp(prefix="bin2ram-stops.", dir="/var/tmp")
STEP = "make-test"
NOTHING = "before this run: nothing left by an earlier run"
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


def read(path: str) -> str:
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Run:
    """A run of the check, its output in a log; with a terminal, on the
    slave side of a pty whose master this side reads, and can close."""

    def __init__(self, number: int, terminal: bool = False, argv=None, env=None):
        self.path = os.path.join(OUT, "run-%d.log" % number)
        self.number = number
        self.master = None
        log = open(self.path, "w")
        argv = argv or ["sh", CHECK, RELEASE]
        env = env or dict(os.environ, BIN2RAM_FRESH_CACHE=CACHE)
        if terminal:
            self.master, slave = pty.openpty()

            def session() -> None:
                default_signals()
                os.setsid()
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

            self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, preexec_fn=session,
                                         env=env)
            os.close(slave)
            self.hang_up = threading.Event()
            self.reader = threading.Thread(target=self.copy, args=(log,))
            self.reader.start()
        else:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                         preexec_fn=default_signals, env=env)
            log.close()
        say("run %d: started%s, output in %s" % (number, " on a terminal" if terminal else "", self.path))

    def copy(self, log) -> None:
        # Until the hang-up: then the master is closed here, where it is read.
        while not self.hang_up.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    break
                if not data:
                    break
                log.write(data.decode(errors="replace"))
                log.flush()
        os.close(self.master)
        log.close()

    def close_terminal(self) -> None:
        self.hang_up.set()
        self.reader.join()

    def out(self) -> str:
        return read(self.path)


def current() -> str:
    return read(os.path.join(REL, "logs", "current")).split("\t")[0]


def first_process():
    words = read(os.path.join(REL, "namespace")).split()
    return words if len(words) == 3 else None


def namespace():
    """The pid namespace of the run under way, by its first process, which
    the check records, held open: a namespace's number is free for the next
    one once it ends, and other namespaces come and go on a shared machine."""
    words = first_process()
    if not words:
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


def until_step(run: Run) -> bool:
    # The step under way is this run's once it has a step of its own: a
    # run that was killed leaves its last one behind.
    while "\nsystem " not in run.out() or current() != STEP:
        if run.proc.poll() is not None:
            fail("run %d ended (status %d) before its step %s" % (run.number, run.proc.returncode, STEP))
            return False
        time.sleep(2)
    say("run %d: %s under way; the stop comes %d s into it" % (run.number, STEP, AFTER))
    time.sleep(AFTER)
    if run.proc.poll() is not None:
        fail("run %d ended (status %d) before the stop" % (run.number, run.proc.returncode))
        return False
    return True


def before_words(run: Run, wanted: str, after: str) -> None:
    """The rerun's first words are what it cleaned; nothing else, where
    nothing else was left."""
    while run.proc.poll() is None and "before this run:" not in run.out():
        time.sleep(1)
    time.sleep(1)
    words = [line for line in run.out().splitlines() if "before this run:" in line]
    if not any(wanted in line for line in words):
        fail("run %d, after %s: the rerun did not say %r: %r" % (run.number, after, wanted, run.out()[:2000]))
    elif wanted == NOTHING and len(words) != 1:
        fail("run %d, after %s: the rerun found more left: %r" % (run.number, after, words))
    else:
        say("ok: run %d, after %s: %s" % (run.number, after, wanted))


def steps() -> str:
    return read(os.path.join(REL, "logs", "steps"))


def stopped_as(run: Run, name: str, status: int) -> None:
    if run.proc.returncode != status:
        fail("run %d: %s: status %d, not %d" % (run.number, name, run.proc.returncode, status))
    if "%s\tSTOPPED:SIG%s\t" % (STEP, name) not in steps():
        fail("run %d: %s: the steps do not record %s as stopped: %r" % (run.number, name, STEP, steps()))
    summary = read(os.path.join(REL, "logs", "summary.txt"))
    if "STOPPED:SIG%s" % name not in summary or "FAILED" not in summary:
        fail("run %d: %s: the summary in the logs does not give the stop: %r" % (run.number, name, summary))


def quick_cases() -> None:
    # A file that rm cannot remove, where the system is mounted.
    run_dir = os.path.join(REL, "run")
    os.makedirs(run_dir, exist_ok=True)
    # As a run of the check leaves its cache, with its mark.
    open(os.path.join(CACHE, ".bin2ram-fresh-system"), "a").close()
    stuck = os.path.join(run_dir, "immutable")
    open(stuck, "w").close()
    subprocess.run(["chattr", "+i", stuck], check=True)
    try:
        got = subprocess.run(["sh", CHECK, RELEASE], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             env=dict(os.environ, BIN2RAM_FRESH_CACHE=CACHE))
    finally:
        subprocess.run(["chattr", "-i", stuck], check=True)
        os.unlink(stuck)
    said = got.stdout + got.stderr
    if got.returncode == 0 or "cannot remove %s" % run_dir not in said or "removed %s" % run_dir in said \
            or "\nsystem " in said or "mmdebstrap " in said:
        fail("an immutable file in %s: status %d, %r" % (run_dir, got.returncode, said))
    else:
        say("ok: an immutable file in %s: the check said it cannot remove it, and stopped" % run_dir)

    # A clone that another user owns, as root without sudo, with a git
    # configuration of root's own that trusts nothing.
    work = tempfile.mkdtemp(prefix="bin2ram-stops-clone.", dir="/var/tmp")
    try:
        tree = os.path.join(work, "tree")
        subprocess.run(["git", "clone", "--quiet", SRC, tree], check=True)
        nobody = pwd.getpwnam("nobody")
        for top, dirs, files in os.walk(tree):
            for name in dirs + files + ["."]:
                os.lchown(os.path.join(top, name), nobody.pw_uid, nobody.pw_gid)
        home = os.path.join(work, "home")
        os.mkdir(home)
        began = time.monotonic()
        got = subprocess.run(["sh", os.path.join(tree, "scripts", "check-fresh-system.sh"), RELEASE],
                             capture_output=True, text=True, stdin=subprocess.DEVNULL,
                             env=dict(os.environ, BIN2RAM_FRESH_CACHE=CACHE, HOME=home, GIT_CONFIG_NOSYSTEM="1"))
        said = got.stdout + got.stderr
        if got.returncode == 0 or "safe.directory" not in said or "before this run" in said:
            fail("a clone owned by nobody: status %d, %r" % (got.returncode, said))
        else:
            say("ok: a clone owned by nobody: refused in %.1f s, before anything was made: %s"
                % (time.monotonic() - began, said.strip().splitlines()[-1]))
    finally:
        shutil.rmtree(work)


def plant_loop(run: Run):
    """A loop device over a file of the run, as a test stopped half way
    leaves one: the file made in the run's system, as the namespace's first
    process sees it (that process is not in the chroot: its root is the
    host's, with the system mounted at the check's run folder)."""
    words = first_process()
    if not words:
        fail("run %d: no namespace recorded to plant a loop device in" % run.number)
        return None
    image = "/proc/%s/root%s/srv/planted.img" % (words[0], os.path.join(REL, "run"))
    with open(image, "wb") as f:
        f.truncate(1 << 20)
    dev = subprocess.run(["losetup", "--find", "--show", image], capture_output=True, text=True)
    if dev.returncode != 0:
        fail("run %d: cannot plant a loop device: %s" % (run.number, dev.stderr))
        return None
    say("run %d: planted %s over %s" % (run.number, dev.stdout.strip(), image))
    return dev.stdout.strip()


def kill_unshare(run: Run) -> bool:
    words = first_process()
    status = read("/proc/%s/status" % words[0]) if words else ""
    parent = [line.split()[1] for line in status.splitlines() if line.startswith("PPid:")]
    if not parent or read("/proc/%s/comm" % parent[0]).strip() != "unshare":
        fail("run %d: no unshare found above the namespace's first process (%r)" % (run.number, words))
        return False
    os.kill(int(parent[0]), signal.SIGKILL)
    return True


def main() -> int:
    if os.geteuid() != 0:
        say("check-stops.py: run it as root, as the check it stops")
        return 1
    say("check-stops.py: %s, cache %s" % (RELEASE, CACHE))
    quick_cases()
    # (name, how, status): each stop ends the run that the one before it
    # left to a rerun.
    stops = [("INT", signal.SIGINT, 130), ("TERM", signal.SIGTERM, 143), ("HUP", "terminal", 129),
             ("KILL with a loop device", signal.SIGKILL, -9), ("KILL of unshare", "unshare", 1)]
    chosen = os.environ.get("BIN2RAM_STOPS", "INT,TERM,HUP,KILL,unshare").split(",")
    keys = {"INT": "INT", "TERM": "TERM", "HUP": "HUP", "KILL with a loop device": "KILL", "KILL of unshare": "unshare"}
    stops = [stop for stop in stops if keys[stop[0]] in chosen]
    wanted, after = None, None
    number = 0
    loop = None
    for name, how, status in stops:
        number += 1
        run = Run(number, terminal=(how == "terminal"))
        if wanted:
            before_words(run, wanted, after)
        if loop and os.path.exists("/sys/block/%s/loop/backing_file" % os.path.basename(loop)):
            fail("run %d: %s is still attached after the rerun's clean-up" % (number, loop))
            subprocess.run(["losetup", "--detach", loop], check=False)
        if not until_step(run):
            return 1
        ns = namespace()
        if ns is None:
            fail("run %d: no namespace recorded in %s" % (number, os.path.join(REL, "namespace")))
        loop = plant_loop(run) if how == signal.SIGKILL else None
        sent = time.monotonic()
        if how == "terminal":
            run.close_terminal()
        elif how == "unshare":
            if not kill_unshare(run):
                return 1
        else:
            run.proc.send_signal(how)
        run.proc.wait()
        say("run %d: %s, ended %.1f s after it with status %d" % (number, name, time.monotonic() - sent,
                                                                  run.proc.returncode))
        out = run.out()
        if how in (signal.SIGINT, signal.SIGTERM):
            stopped_as(run, how.name[3:], status)
            said = "%s stopped the step %s" % (how.name, STEP)
            if said not in out:
                fail("run %d: %s: the check did not say %r" % (number, name, said))
        elif how == "terminal":
            stopped_as(run, "HUP", status)
        elif how == "unshare":
            said = "the namespace ended with status 137 during the step %s" % STEP
            if run.proc.returncode != status or said not in out or "\n%s " % STEP not in out[out.find("\nstep "):] \
                    or "%s\tENDED:137\t" % STEP not in steps():
                fail("run %d: %s: status %d; wanted %d, %r and the step in the summary: %r"
                     % (number, name, run.proc.returncode, status, said, out[-3000:]))
        clean_after(ns, "after run %d's %s" % (number, name))
        wanted = "before this run: detached %s, over" % loop if loop else NOTHING
        after = name
    number += 1
    run = Run(number)
    before_words(run, wanted, after)
    if loop and os.path.exists("/sys/block/%s/loop/backing_file" % os.path.basename(loop)):
        fail("run %d: %s is still attached after the rerun's clean-up" % (number, loop))
        subprocess.run(["losetup", "--detach", loop], check=False)
    ns = namespace()
    while ns is None and run.proc.poll() is None:
        time.sleep(1)
        ns = namespace()
    run.proc.wait()
    say("run %d: ended with status %d; its summary:" % (number, run.proc.returncode))
    out = run.out()
    say(out[out.find("\ncheck-fresh-system: %s minbase" % RELEASE):])
    if "\ncheck-fresh-system: %s minbase" % RELEASE not in out:
        fail("run %d: no summary" % number)
    clean_after(ns, "after run %d" % number)
    say("check-stops.py: %s" % ("FAILED: " + "; ".join(failed) if failed else
                                "every stop ended the run at once and left nothing; the rerun after each ran"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
