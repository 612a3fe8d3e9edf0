#!/usr/bin/env python3
"""dead_pipe.py COMMAND [ARGS...]: runs COMMAND with its standard output on a
pipe whose read end is closed before COMMAND starts, as when the reader of
`bin2ram ... | head` has gone. Every write there fails, and with SIGPIPE at
its default, as a shell leaves it, the first one kills the writer. Standard
error stays this script's own. Exits with COMMAND's status, or 128 + N when
signal N ended it, as a shell reports it."""

import os
import subprocess
import sys


def main() -> int:
    read_end, write_end = os.pipe()
    os.close(read_end)
    # restore_signals puts SIGPIPE back to its default in the child: Python
    # itself ignores it, a user's shell does not.
    status = subprocess.call(sys.argv[1:], stdout=write_end, restore_signals=True)
    os.close(write_end)
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main())
