"""Runs one case of the end-to-end table: lays out a fresh folder, starts the
real program there as the platform does, and checks its exit status, its
standard output and error byte for byte, the output file's bytes, and the
files that must be left alone. Returns the problems found."""

import os
import resource
import shutil
import subprocess
import tempfile
import threading
import time
from typing import List, Optional

from drivers import limit_address_space, write_all
from harness import Case, Ctx, enc, first_difference
from layout import Model, header_name


def child_setup(as_kib: Optional[int], stack_kib: Optional[int], closed: tuple):
    """What the program's process sets up for itself before it starts."""
    if not (as_kib or stack_kib or closed):
        return None

    def setup():
        if as_kib:
            limit_address_space(as_kib)
        if stack_kib:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_kib * 1024, stack_kib * 1024))
        for fd in closed:
            os.close(fd)
    return setup


def run_case(case: Case, ctx: Ctx, model: Model, keep: bool) -> List[str]:
    d = tempfile.mkdtemp(prefix="bin2ram-e2e-")
    try:
        return check_run(case, ctx, model, d)
    finally:
        case.teardown(d)
        if keep:
            print("  kept", d)
        else:
            shutil.rmtree(d, ignore_errors=True)


def check_run(case: Case, ctx: Ctx, model: Model, d: str) -> List[str]:
    args = case.setup(d)
    before = case.untouched(d)
    if case.raw:
        cmd = ctx.platform.runner + [ctx.launcher, ctx.platform.argv0(ctx.exe)] + args
    else:
        cmd = list(case.wrapper) + ctx.platform.runner + [ctx.exe] + args
    # The sanitizers need more address space and stack than a plain build.
    limit = None if ctx.sanitized else case.limit_as_kib
    stack = None if ctx.sanitized else case.limit_stack_kib
    stdin = subprocess.DEVNULL
    master = None
    if case.stdin_data is not None:
        stdin = subprocess.PIPE
    elif case.terminal is not None:
        master, stdin = os.openpty()
    try:
        proc = subprocess.Popen(cmd, cwd=d, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(os.environ, **ctx.platform.env),
                                preexec_fn=child_setup(limit, stack, case.closed_fds))
    finally:
        if master is not None:
            os.close(stdin)
    if master is not None:
        # Typed as a user would, once the program is waiting for it; the
        # terminal stays open until the program has ended.
        time.sleep(0.2)
        write_all(master, case.terminal)
    driven: List[Optional[str]] = []
    driver = None
    if case.drive is not None:
        driver = threading.Thread(target=lambda: driven.append(case.drive(ctx, d, proc)), daemon=True)
        driver.start()
    try:
        stdout, stderr = proc.communicate(input=case.stdin_data, timeout=case.timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return ["timed out after %d s" % case.timeout]
    finally:
        if master is not None:
            os.close(master)
    problems = []
    if driver is not None:
        driver.join(60)
        if driver.is_alive():
            problems.append("the FIFO driver did not finish")
        elif driven[0]:
            problems.append(driven[0])
    eol = ctx.platform.eol

    def text(b: bytes) -> bytes:
        return b.replace(b"\n", eol) if eol != b"\n" else b

    if proc.returncode != case.status & 0xFF:
        problems.append("exit status %d, expected %d%s" % (
            proc.returncode, case.status & 0xFF,
            ": the runner's status for the errors it found" if proc.returncode == ctx.platform.report_status
            else ""))
    if ctx.platform.report:
        problems += ctx.platform.verdict(os.path.join(d, ctx.platform.report))
    for stream, got, want in (("stdout", stdout, text(case.stdout(ctx))),
                              ("stderr", stderr, text(case.stderr(ctx)))):
        if got != want:
            problems.append("%s %s" % (stream, first_difference(got, want)))
    if case.outfile is not None:
        # A backslash in OUTFILE is a folder separator on Windows.
        path = os.path.join(d, case.outfile.replace("\\", "/") if ctx.platform.name == "win32" else case.outfile)
        if not os.path.isfile(path):
            problems.append("no output file %s" % case.outfile)
        elif case.check_output is not None:
            why = case.check_output(ctx, path)
            if why:
                problems.append(why)
        else:
            with open(path, "rb") as f:
                got = f.read()
            want = model.file(header_name(enc(case.shown_outfile or case.outfile)), case.words(d), eol)
            if got != want:
                problems.append("output file " + first_difference(got, want))
    for rel, content in case.written(ctx).items():
        path = os.path.join(d, rel)
        if not os.path.isfile(path):
            problems.append("no file %s" % rel)
            continue
        with open(path, "rb") as f:
            got = f.read()
        if got != text(content):
            problems.append("%s %s" % (rel, first_difference(got, text(content))))
    for rel, content in before.items():
        path = os.path.join(d, rel)
        if content is None:
            if os.path.lexists(path):
                problems.append("%s was created" % rel)
        elif not os.path.isfile(path):
            problems.append("%s is gone" % rel)
        else:
            with open(path, "rb") as f:
                if f.read() != content:
                    problems.append("%s was changed" % rel)
    return problems
