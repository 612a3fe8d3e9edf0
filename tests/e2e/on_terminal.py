#!/usr/bin/env python3
"""on_terminal.py COMMAND [ARGS...]: runs COMMAND with its standard output on
a fresh pseudo-terminal in raw mode, so that line ends pass as they are, and
copies everything the terminal shows to this script's own standard output.
Exits with COMMAND's status."""

import os
import subprocess
import sys
import tty


def main() -> int:
    master, slave = os.openpty()
    tty.setraw(slave)
    proc = subprocess.Popen(sys.argv[1:], stdout=slave)
    os.close(slave)
    shown = bytearray()
    while True:
        try:
            block = os.read(master, 65536)
        except OSError:  # EIO: the last holder of the terminal has closed it
            break
        if not block:
            break
        shown += block
    os.close(master)
    sys.stdout.buffer.write(shown)
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
