"""What the install tables share: one line a case, its faults under it, and
the folder of the cases kept for a look when any failed."""
import shutil
import subprocess
from typing import List


def report(case_id: str, what: str, faults: List[str]) -> bool:
    """Prints the case's verdict and its faults; True when it failed."""
    print("%s: %s: %s" % ("FAIL" if faults else "ok", case_id, what))
    for fault in faults:
        print("    " + fault.replace("\n", "\n    "))
    return bool(faults)


def finish(work: str, failed: int) -> int:
    """Keeps WORK when a case failed, else removes it (cases may have taken
    their own write bits away); the table's status."""
    if failed:
        print("the case folders stay in " + work)
        return 1
    subprocess.run(["chmod", "-R", "u+rwx", work])
    shutil.rmtree(work)
    return 0
