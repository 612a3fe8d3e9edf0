"""Drivers for the cases that feed the program through FIFOs or measure its
memory: they run beside the program (a Case's `drive`) or start it
themselves, and read its peak resident size."""

import array
import fcntl
import os
import resource
import subprocess
import termios
import time
from typing import List, Optional


def limit_address_space(kib: int) -> None:
    resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))


def peak_rss_kib(cmd: List[str], cwd: str, timeout: float) -> Optional[int]:
    """Runs `cmd` and returns its peak resident set size, or None if it did not
    end in time. Only this child is measured (wait4), not earlier ones. Linux
    counts the forking process's own peak in the child's, so the figure never
    drops below this script's; a program that keeps its words still shows."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while True:
        pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = 0  # reaped here; keeps Popen from waiting again
            return usage.ru_maxrss
        if time.monotonic() > deadline:
            proc.kill()
            os.wait4(proc.pid, 0)
            proc.returncode = -9
            return None
        time.sleep(0.02)


def peak_rss_of(pid: int) -> Optional[int]:
    """The process's own peak resident size in KiB (VmHWM), which, unlike the
    rusage of a child, does not start from the parent's."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def open_fifo_for_writing(path: str, proc: subprocess.Popen) -> Optional[int]:
    """Opens the FIFO once the program has opened it for reading; None if the
    program ends first."""
    while proc.poll() is None:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            time.sleep(0.01)
            continue
        os.set_blocking(fd, True)
        return fd
    return None


def feed_fifo(path: str, proc: subprocess.Popen, blocks) -> Optional[int]:
    """Writes `blocks` into the FIFO and returns the program's peak RSS as it
    stands once it has read them, before the input ends. None if it ended
    before reading everything."""
    fd = open_fifo_for_writing(path, proc)
    if fd is None:
        return None
    try:
        for block in blocks:
            write_all(fd, block)
        # The pipe holds at most 64 KiB that the program has not yet read;
        # wait until it is drained, so that the peak covers the whole input.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and proc.poll() is None and unread(fd) > 0:
            time.sleep(0.01)
        return peak_rss_of(proc.pid)
    except BrokenPipeError:
        return None
    finally:
        os.close(fd)


def write_all(fd: int, block: bytes) -> None:
    view = memoryview(block)
    while view:
        view = view[os.write(fd, view):]


def unread(fd: int) -> int:
    """Bytes written into the pipe that its reader has not taken yet."""
    n = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, n)
    return n[0]


def demo_peak_rss(exe: str, d: str, demo_bin: bytes, as_kib: int) -> Optional[int]:
    """Peak RSS of the demo program run as the FIFO case runs, with its
    input through a FIFO and the same address-space limit."""
    fifo = os.path.join(d, "demo.fifo")
    os.mkfifo(fifo)
    proc = subprocess.Popen([exe, "demo.fifo", "demo.vhd"], cwd=d, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=lambda: limit_address_space(as_kib))
    peak = feed_fifo(fifo, proc, [demo_bin])
    proc.wait(60)
    return peak if proc.returncode == 1 else None
