#!/usr/bin/env python3
"""check-stale-server.py WINESERVER_SH WORK

A `make test` stopped half way leaves the prefix's persistent wineserver up,
and may leave the prefix half made. The next run's prefix step must still
end, with a whole prefix and no server of the prefix left. Each case makes a
prefix of its own in a fresh folder under WORK (not the leg's prefix, whose
server the other tests are using), leaves a persistent server up as a stopped
run does, and runs `wineserver.sh prefix` on it.

Wine's settings (WINEARCH and the rest) come from the environment; WINEPREFIX
is set here.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# `wineserver -w` on a persistent server never returns; a whole prefix step
# takes seconds. This only stops a hang.
HANG_GUARD = 240
MARK = ".bin2ram-prefix-made"


def servers(prefix):
    """The pids of the wineservers that run for this prefix."""
    want = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if want in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return found


def run(cmd, env):
    """Status and output of cmd, or None after HANG_GUARD. The output goes
    through a file: a server that cmd leaves up would hold a pipe open."""
    with tempfile.TemporaryFile() as log:
        try:
            status = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, timeout=HANG_GUARD).returncode
        except subprocess.TimeoutExpired:
            status = None
        log.seek(0)
        return status, log.read()


def prefix_step(server_sh, env):
    status, out = run(["sh", server_sh, "prefix"], env)
    if status is None:
        return "wineserver.sh prefix still runs after %d s: it waits on the server left up" % HANG_GUARD
    if status != 0:
        return "wineserver.sh prefix exited with %d:\n%s" % (status, out.decode(errors="replace"))
    return None


def leave_server_up(env):
    status, out = run(["wineserver", "-p"], env)
    if status != 0 or not servers(env["WINEPREFIX"]):
        return "could not leave a persistent server up (status %s): %s" % (status, out.decode(errors="replace"))
    return None


# name, whether the stopped run had made the prefix whole, and whether the
# prefix step must keep the prefix (a whole one) or make it anew.
CASES = [
    ("a persistent server left up, the prefix whole", True),
    ("a persistent server left up, the prefix half made", False),
]


def check(server_sh, env, whole):
    prefix = env["WINEPREFIX"]
    problem = prefix_step(server_sh, env)
    if problem:
        return "making the prefix: " + problem
    sample = os.path.join(prefix, "drive_c", "left-by-the-stopped-run")
    with open(sample, "w") as f:
        f.write("kept only while the prefix is whole\n")
    if not whole:
        os.remove(os.path.join(prefix, MARK))
    problem = leave_server_up(env) or prefix_step(server_sh, env)
    if problem:
        return problem
    left = servers(prefix)
    if left:
        return "the server of the prefix is still up after the prefix step (pids %s)" % left
    if not os.path.isfile(os.path.join(prefix, MARK)):
        return "the prefix lacks the mark of a whole one"
    if os.path.exists(sample) != whole:
        return "a whole prefix was made anew" if whole else "a half made prefix was kept"
    return None


FOLDER = "stale server "


def remove_left_folders(work):
    """The folders, and their servers, of a run of this check that was
    stopped half way: only this check writes in WORK, each under FOLDER."""
    for name in os.listdir(work):
        folder = os.path.join(work, name)
        if name.startswith(FOLDER) and os.path.isdir(folder) and not os.path.islink(folder):
            env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"))
            run(["wineserver", "-k"], env)
            run(["wineserver", "-w"], env)
            shutil.rmtree(folder)


def main():
    server_sh, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    remove_left_folders(work)
    failed = 0
    for name, whole in CASES:
        folder = tempfile.mkdtemp(prefix=FOLDER, dir=work)
        env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"))
        try:
            problem = check(server_sh, env, whole)
        finally:
            run(["wineserver", "-k"], env)
            run(["wineserver", "-w"], env)
            shutil.rmtree(folder)
        print("%s: %s" % ("FAIL" if problem else "ok", name))
        if problem:
            print("    " + problem)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
