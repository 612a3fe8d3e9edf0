#!/usr/bin/env python3
"""sealed_memfd.py BEFORE AFTER PROGRAM [ARG...]

Runs PROGRAM with each argument MEMFD replaced by /proc/self/fd/N, where N is
a memfd that holds the bytes of the file BEFORE and is sealed against
shrinking, so that truncating it fails. Then saves what the memfd holds in
the file AFTER and exits with the program's status.
"""
import fcntl
import os
import subprocess
import sys


def sealed(data: bytes) -> int:
    fd = os.memfd_create("outfile", os.MFD_ALLOW_SEALING)
    os.write(fd, data)
    fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
    return fd


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        fd = sealed(f.read())
    name = "/proc/self/fd/%d" % fd
    status = subprocess.run([name if a == "MEMFD" else a for a in argv[3:]], pass_fds=(fd,)).returncode
    os.lseek(fd, 0, os.SEEK_SET)
    with open(argv[2], "wb") as f:
        while True:
            block = os.read(fd, 65536)
            if not block:
                break
            f.write(block)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
