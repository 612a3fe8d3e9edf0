#!/usr/bin/env python3
"""check-skip-list.py SOURCE_DIR WORK_DIR: the end of `make test`
(scripts/run-tests.sh) on a small suite of its own (skip-list/): one list
of skips, grouped by leg in the order of the suite, each under its test's
name with its line, and no list of CTest's own; CTest's list of failures and
its status kept; under CI=true a missing tool is a failure, listed with its
package. With a CTest too old to write JUnit results, CTest's own list is
the one left, and the end says so. What the inner runs print is indented here, so that the outer
`make test` does not take their skip lines for this test's own."""

import os
import shutil
import subprocess
import sys

src, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
scripts = os.path.join(src, "scripts")
sys.path.insert(0, scripts)
import skip  # noqa: E402  (SKIP_STATUS, the note of a missing tool)

SKIPS = [
    "Skipped, by leg:",
    "  native:",
    "    native.needs-root: SKIP (this system cannot run it): needs root, to run this",
    "    native.silent: skipped, and said no reason",
    "  win32:",
    "    win32.build: %s (a tool is missing): " + skip.missing_note("zip"),
    "    win32.table: SKIP (this system cannot run it): a case: cannot mount here",
    "Install what they need with scripts/install-test-deps.sh (as root).",
]
NOT_RUN = "The following tests did not run:"
FAILED = "The following tests FAILED:"
OLD = ["Skipped: as CTest lists them above; CTest 3.21 or later gives them by leg, each with its reason"]

# CTest as it was before 3.21, which knew no --output-junit.
old_ctest = os.path.join(work, "old-ctest")
shutil.rmtree(old_ctest, ignore_errors=True)
os.makedirs(old_ctest)
with open(os.path.join(old_ctest, "ctest"), "w", encoding="utf-8") as f:
    f.write("#!/bin/sh\n"
            "case \" $* \" in\n"
            "*\" --help \"*) '%s' --help | grep -v -e --output-junit; exit 0 ;;\n"
            "*\" --output-junit \"*) echo 'CMake Error: Unknown argument: --output-junit' >&2; exit 1 ;;\n"
            "esac\n"
            "exec '%s' \"$@\"\n" % ((shutil.which("ctest"),) * 2))
os.chmod(os.path.join(old_ctest, "ctest"), 0o755)

problems = []
# name, CI, FAILING, whether CTest is old, whether it fails, the failures
# it lists, the word of win32.build's line
for name, ci, failing, old, fails, failures, word in [
    ("skips", "", "OFF", False, False, [], "SKIP"),
    ("skips-and-a-failure", "", "ON", False, True, ["make.fails (Failed)"], "SKIP"),
    ("under-ci", "true", "OFF", False, True, ["win32.build (Failed)"], "FAIL"),
    ("ctest-3.20", "", "OFF", True, False, [], "SKIP"),
]:
    build = os.path.join(work, name)
    shutil.rmtree(build, ignore_errors=True)
    env = dict(os.environ, CI=ci)
    if old:
        env["PATH"] = old_ctest + os.pathsep + env["PATH"]
    configure = subprocess.run(
        ["cmake", "-S", os.path.join(os.path.dirname(os.path.abspath(__file__)), "skip-list"), "-B", build,
         "-DPython3_EXECUTABLE=" + sys.executable, "-DBIN2RAM_SCRIPTS=" + scripts,
         "-DBIN2RAM_SKIP_STATUS=%d" % skip.SKIP_STATUS, "-DFAILING=" + failing],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env, timeout=120)
    if configure.returncode != 0:
        print(configure.stdout)
        sys.exit("FAIL: the suite of %s does not configure" % name)
    run = subprocess.run(["sh", os.path.join(scripts, "run-tests.sh"), build, "4"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env, timeout=300)
    lines = run.stdout.splitlines()
    print("%s (CI=%s):" % (name, ci))
    print("\n".join("  | " + line for line in lines))
    want = OLD if old else [s.replace("%s", word) for s in SKIPS]
    start = lines.index(want[0]) if want[0] in lines else None
    if start is None or lines[start:] != want:
        problems.append("%s: the run does not end with the list\n    %s\n  but with\n    %s"
                        % (name, "\n    ".join(want), "\n    ".join(lines[start or -len(want):])))
    if (NOT_RUN in run.stdout) != old:
        problems.append("%s: CTest's own list of the tests that did not run is %s" %
                        (name, "gone, the only list there is" if old else "still printed"))
    if (run.returncode != 0) != fails:
        problems.append("%s: run-tests.sh exited %d" % (name, run.returncode))
    listed = [line.split(" - ", 1)[1] for line in lines[lines.index(FAILED) + 1:] if line.startswith("\t")] \
        if FAILED in lines else []
    if listed[:len(failures)] != failures or len(listed) != len(failures):
        problems.append("%s: CTest's list of failures is %s, not %s" % (name, listed, failures))

for p in problems:
    print("FAIL:", p)
if problems:
    sys.exit(1)
print("ok: make test ends with one list of skips, by leg, and keeps CTest's failures and status")
