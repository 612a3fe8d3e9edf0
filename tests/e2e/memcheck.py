"""valgrind's memcheck as the runner of the linux-memcheck platform: its
settings, and its verdict from the report it writes in the case's folder.

No invalid reads or writes, no use of uninitialised values, no memory
definitely lost. Memory still reachable at exit is allowed, because the
program may leave its streams to the process end. valgrind's own report
goes to a file in the case's folder, so that standard error stays the
program's; its error status is 99, as 1 is the program's success status."""

from typing import List

REPORT = "bin2ram-memcheck.log"
ERROR_STATUS = 99
OPTIONS = ["--tool=memcheck", "--error-exitcode=%d" % ERROR_STATUS, "--leak-check=full",
           "--errors-for-leak-kinds=definite", "--track-origins=yes", "--log-file=" + REPORT]


def verdict(path: str) -> List[str]:
    """memcheck's verdict from its report: a problem with the report in full,
    or nothing, after its summary lines are shown."""
    try:
        with open(path, "r", errors="replace") as f:
            report = f.read()
    except OSError as e:
        return ["no memcheck report: %s" % e]
    if "ERROR SUMMARY: 0 errors" not in report:
        return ["memcheck's summary is not clean:\n" + report]
    for line in report.splitlines():
        if "ERROR SUMMARY" in line or "in use at exit" in line:
            print("      " + line)
    return []
