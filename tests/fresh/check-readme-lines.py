#!/usr/bin/env python3
"""check-readme-lines.py SOURCE_DIR WORK: the fresh-system check runs
README.md's own lines, as README.md writes them: each step's line is the
first of a ```sh block under the step's heading that starts with the step's
command, root's sudo taken off. Once the check tested that a text stood
somewhere in README.md and ran its own copy: a README line changed to name a
package that does not exist still passed, and "make demo" in prose counted.

Each case is a README.md and a step, with the text the step must run, or
None where the check must refuse (the step fails, saying what it missed).
The README's requirements line, changed to name a missing package, is also
run against a stand-in apt that knows the packages the line names today:
the step must fail, as apt does, naming the package."""

import os
import shutil
import subprocess
import sys

SRC, WORK = sys.argv[1], sys.argv[2]
CHECK = os.path.join(SRC, "scripts", "check-fresh-system.sh")
MISSING = "no-such-package-bin2ram"

with open(os.path.join(SRC, "README.md"), encoding="utf-8") as f:
    README = f.read()

REQUIREMENTS = "sudo apt install g++ cmake make"
if "\n%s\n" % REQUIREMENTS not in README:
    print("FAIL: README.md has no line %r; this test changes it" % REQUIREMENTS)
    sys.exit(1)
CHANGED = README.replace("\n%s\n" % REQUIREMENTS, "\n%s %s\n" % (REQUIREMENTS, MISSING), 1)


def as_root(line: str) -> str:
    return line[len("sudo "):] if line.startswith("sudo ") else line


# (case, README text, step, the text run or None)
CASES = [
    ("the requirements line as README.md has it", README, "requirements", as_root(REQUIREMENTS)),
    ("a changed requirements line is the line run", CHANGED, "requirements",
     as_root("%s %s" % (REQUIREMENTS, MISSING))),
    ("the clone is its whole block",
     "## Getting the source\n\n```sh\ngit clone URL bin2ram\ncd bin2ram\n```\n", "clone",
     "git clone URL bin2ram\ncd bin2ram"),
    ("a line's comment is part of it",
     "## Quick start\n\n```sh\nmake demo    # builds it\nmake test\n```\n", "make-demo", "make demo    # builds it"),
    ("only a leading sudo goes",
     "## Requirements\n\n```sh\nsudo apt install sudo\n```\n", "requirements",
     as_root("sudo apt install sudo")),
    ("a sudo later in the line stays",
     "## Requirements\n\n```sh\nsudo apt install sudo make\n```\n", "requirements",
     as_root("sudo apt install sudo make")),
    ("a sudo inside a word stays",
     "## Requirements\n\n```sh\nsudo apt install pseudo gsudo ok\n```\n", "requirements",
     as_root("sudo apt install pseudo gsudo ok")),
    ("a fence in a list item, indented",
     "## Quick start\n\n- first\n\n  ```sh\n  make test JOBS=2\n  ```\n", "make-test", "make test JOBS=2"),
    ("a shell comment in a block is no heading",
     "## Requirements\n\n```sh\n# Quick start\nsudo apt install gcc\n```\n", "requirements",
     as_root("sudo apt install gcc")),
    ("the first matching line of the heading",
     "## Requirements\n\n```sh\nsudo apt install a\n```\n\n```sh\nsudo apt install b\n```\n", "requirements",
     as_root("sudo apt install a")),
    ("make demo in prose does not count",
     "## Quick start\n\nType `make demo`, then\nmake demo\nin the folder.\n", "make-demo", None),
    ("make test in a block of another language does not count",
     "## Quick start\n\n```bat\nmake test\n```\n", "make-test", None),
    ("make test in an indented block without a fence does not count",
     "## Quick start\n\n    make test\n", "make-test", None),
    ("make demo under another heading does not count",
     "## Installing\n\n```sh\nmake demo\n```\n\n## Quick start\n\nSee above.\n", "make-demo", None),
    ("a heading that only starts with the step's heading does not count",
     "## Quick start notes\n\n```sh\nmake demo\n```\n", "make-demo", None),
    ("a heading that holds the step's heading does not count",
     "## Before the Quick start\n\n```sh\nmake test\n```\n", "make-test", None),
    ("the step's heading at another level counts",
     "### Quick start ###\n\n```sh\nmake test\n```\n", "make-test", "make test"),
    ("a longer command is not the step's",
     "## Quick start\n\n```sh\nmake demolition\n```\n", "make-demo", None),
    ("a line of the block is not the clone without git clone",
     "## Getting the source\n\n```sh\ncd bin2ram\n```\n", "clone", None),
    ("install-test-deps.sh named in prose does not count",
     "## Quick start\n\n`sudo sh scripts/install-test-deps.sh` installs them.\n", "install-test-deps", None),
    ("install-test-deps.sh in its block, beside a comment",
     "## Quick start\n\n```sh\nsudo sh scripts/install-test-deps.sh    # the tools\nmake test\n```\n", "install-test-deps",
     "sh scripts/install-test-deps.sh    # the tools"),
]


def line_of(readme: str, step: str, folder: str):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "README.md")
    with open(path, "w", encoding="utf-8") as f:
        f.write(readme)
    return subprocess.run(["sh", CHECK, "--readme-line", step, path], capture_output=True, text=True)


def main() -> int:
    shutil.rmtree(WORK, ignore_errors=True)
    failed = []
    for number, (case, readme, step, wanted) in enumerate(CASES, 1):
        got = line_of(readme, step, os.path.join(WORK, str(number)))
        wrong = None
        if wanted is None:
            if got.returncode == 0:
                wrong = "step %s took %r" % (step, got.stdout)
            elif step not in got.stderr:
                wrong = "the refusal does not name the step %s: %r" % (step, got.stderr)
        elif got.returncode != 0 or got.stdout != wanted + "\n":
            wrong = "step %s ran %r (status %d, %r), not %r" % (step, got.stdout, got.returncode, got.stderr, wanted)
        if wrong:
            failed.append("%s: %s" % (case, wrong))
        else:
            print("ok: %s" % case)

    # The changed line, run as the check runs it, against an apt that has
    # the packages of today's line and no other.
    stand_in = os.path.join(WORK, "bin")
    os.makedirs(stand_in)
    known = REQUIREMENTS.split()[3:]
    with open(os.path.join(stand_in, "apt"), "w") as f:
        f.write("#!/bin/sh\n[ \"$1\" = install ] || exit 2\nshift\nfor p; do\n    case $p in\n"
                "    %s) ;;\n    *) echo \"E: Unable to locate package $p\" >&2; exit 100 ;;\n    esac\ndone\n"
                % "|".join(known))
    os.chmod(os.path.join(stand_in, "apt"), 0o755)
    env = dict(os.environ, PATH=stand_in + os.pathsep + os.environ["PATH"])
    for readme, status, said in ((README, 0, ""), (CHANGED, 100, "Unable to locate package " + MISSING)):
        line = line_of(readme, "requirements", os.path.join(WORK, "run")).stdout
        ran = subprocess.run(["sh", "-c", line], capture_output=True, text=True, env=env)
        if ran.returncode != status or said not in ran.stderr:
            failed.append("the step ran %r: status %d, %r; wanted status %d and %r"
                          % (line, ran.returncode, ran.stderr, status, said))
        else:
            print("ok: the step ran %r: status %d" % (line.strip(), ran.returncode))
    for f in failed:
        print("FAIL:", f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
