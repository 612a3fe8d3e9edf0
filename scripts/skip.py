#!/usr/bin/env python3
"""Skips of the test suite, for test registrations and scripts (this file's
command line) and for the Python tables (imported). A test or case is
skipped for one of two kinds of reason, each printed as one line:

    SKIP (a tool is missing): TOOL not found; install the Debian package P ...
    SKIP (this system cannot run it): REASON

A missing tool can be installed, so under CI=true it is a failure instead
("FAIL (a tool is missing): ..."). A capability that the system lacks (root,
a private mount namespace, loop devices) is no package: it is skipped with
its reason under CI=true too. Capabilities are tried before they count as
there (`tries`). scripts/run-tests.sh gathers the lines at the end of
`make test` (`summary`), by leg. The tools, their packages and the words
"install the Debian package P" come from scripts/tools.sh, the one reader
of the tool table. The status of a skip is SKIP_STATUS, here alone: CMake
asks for it (`status`) and sets SKIP_RETURN_CODE to it.

    skip.py need TOOL... [-- PROGRAM [ARGS...]]
        runs PROGRAM (or exits 0) when every TOOL is on the PATH or in
        /usr/sbin or /sbin (then put on PROGRAM's PATH); otherwise
        prints a line for each missing one and exits 77 (CTest's skip
        status), or 1 under CI=true
    skip.py missing TOOL
        the same for a TOOL that a probe found missing
    skip.py cannot-run REASON
        prints the line and exits 77
    skip.py status
        prints the status of a skip, 77
    skip.py summary JUNIT_FILE
        the skips of a CTest run (its --output-junit file), by leg: each
        test's skip lines, or "skipped, and said no reason" for a test
        that CTest counted as skipped and that printed none
"""

import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from typing import Callable, Dict, List, NamedTuple, Optional

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools.sh")
SKIP_STATUS = 77
TOOL_MISSING = "a tool is missing"
CANNOT_RUN = "this system cannot run it"


class Row(NamedTuple):
    group: str
    tool: str
    packages: List[str]
    what: str


def reader(*args: str) -> str:
    """What scripts/tools.sh says to ARGS; its own message, and an exit,
    when it fails (a tool the table lacks, a row it cannot read)."""
    proc = subprocess.run(["sh", READER] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True)
    if proc.returncode != 0:
        raise SystemExit(proc.stderr.strip() or "skip.py: tools.sh %s exited %d" % (" ".join(args), proc.returncode))
    return proc.stdout


@functools.lru_cache(maxsize=None)
def rows() -> List[Row]:
    found = []
    for line in reader("rows").splitlines():
        group, tool, packages, what = line.split("\t")
        found.append(Row(group, tool, packages.split(","), what))
    return found


def row(tool: str) -> Row:
    for r in rows():
        if r.tool == tool:
            return r
    reader("packages", tool)  # the reader says that the table lacks it
    raise SystemExit("skip.py: %s is not a tool of the table" % tool)


def name(tool: str) -> str:
    """The tool as the notes show it: a bracketed name without brackets."""
    return tool[1:-1] if tool.startswith("[") else tool


@functools.lru_cache(maxsize=None)
def phrase(*tools: str) -> str:
    """"install the Debian package P" (or "packages P, Q and R") for the tools."""
    return reader("phrase", *tools).strip()


def missing_note(tool: str) -> str:
    return "%s not found; %s (scripts/install-test-deps.sh)" % (name(tool), phrase(tool))


class Skip(NamedTuple):
    """Why something cannot run: `kind` is TOOL_MISSING or CANNOT_RUN."""
    kind: str
    why: str


def under_ci() -> bool:
    return os.environ.get("CI") == "true"


def fails(skip: Skip) -> bool:
    """Whether this skip is a failure here: a missing tool under CI=true."""
    return skip.kind == TOOL_MISSING and under_ci()


def line(skip: Skip, subject: str = "") -> str:
    """The one line that reports `skip` (of `subject`, such as a case's name)."""
    return "%s (%s): %s%s" % ("FAIL" if fails(skip) else "SKIP", skip.kind,
                              subject + ": " if subject else "", skip.why)


# --- requirements: each returns None when met, or the Skip -----------------

Requirement = Callable[[], Optional[Skip]]


# Where Debian puts root's commands (losetup): not on a user's PATH, nor on
# root's after a plain `su`.
ROOT_FOLDERS = ("/usr/sbin", "/sbin")


def find(command: str) -> Optional[str]:
    """The command's path, on the PATH or in ROOT_FOLDERS, as configure
    looks for it (cmake/test_tools.cmake)."""
    return shutil.which(command) or shutil.which(command, path=os.pathsep.join(ROOT_FOLDERS))


def tool(command: str) -> Requirement:
    row(command)  # a name the table does not know fails at once

    def need() -> Optional[Skip]:
        found = find(command)
        if found is None:
            return Skip(TOOL_MISSING, missing_note(command))
        if not shutil.which(command):
            # Found only in a root folder: the test runs it by its name.
            os.environ["PATH"] += os.pathsep + os.path.dirname(found)
        return None
    return need


def root(to: str) -> Requirement:
    def need() -> Optional[Skip]:
        return None if os.geteuid() == 0 else Skip(CANNOT_RUN, "needs root, to " + to)
    return need


def tries(what: str, probe: Callable[[str], Optional[str]]) -> Requirement:
    """A capability, counted as there only when `probe` has used it once.
    probe(folder) does it in a fresh folder and returns None, or the reason it
    could not; the answer is kept for the rest of the run."""
    @functools.lru_cache(maxsize=None)
    def need() -> Optional[Skip]:
        with tempfile.TemporaryDirectory(prefix="bin2ram-probe-") as d:
            why = probe(d)
        return None if why is None else Skip(CANNOT_RUN, "cannot %s here: %s" % (what, why))
    return need


def all_of(*needs: Requirement) -> Requirement:
    """The first unmet requirement, in order: root before tools, so that a
    package is never asked for where it would not help; tools before probes."""
    def need() -> Optional[Skip]:
        for n in needs:
            skip = n()
            if skip is not None:
                return skip
        return None
    return need


def run_probe(cmd: List[str], cwd: str) -> Optional[str]:
    """Runs `cmd`; None when it succeeds, or, when it fails, the first line it
    said (or its status, if it said nothing)."""
    try:
        proc = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "%s: %s" % (" ".join(cmd), e)
    if proc.returncode == 0:
        return None
    said = proc.stdout.decode(errors="replace").strip().splitlines()
    return said[0] if said else "%s exited %d" % (" ".join(cmd), proc.returncode)


# --- the skips of a CTest run, by leg ------------------------------------------

# A skip line, as line() writes it, at the start of a line of a test's output
# (a test of the skips indents those it prints on purpose).
SKIP_LINE = re.compile(r"^(SKIP|FAIL) \((%s|%s)\): " % (re.escape(TOOL_MISSING), re.escape(CANNOT_RUN)))
SILENT = "skipped, and said no reason"


def skips_by_leg(junit: str) -> Dict[str, List[str]]:
    """Each test's skip lines, as "TEST: LINE", under its leg (the first part
    of its name, LEG.CHECK), legs and tests in CTest's order."""
    legs: Dict[str, List[str]] = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        test = case.get("name", "")
        said = [s for s in (case.findtext("system-out") or "").splitlines() if SKIP_LINE.match(s)]
        skipped = case.find("skipped")
        if not said and skipped is not None and skipped.get("message", "").startswith("SKIP_RETURN_CODE"):
            said = [SILENT]
        for s in said:
            legs.setdefault(test.split(".")[0], []).append("%s: %s" % (test, s))
    return legs


def summary(junit: str) -> List[str]:
    legs = skips_by_leg(junit)
    if not legs:
        return ["Skipped: nothing; every test and every case of the tables ran"]
    out = ["Skipped, by leg:"]
    for leg, lines in legs.items():
        out.append("  %s:" % leg)
        out.extend("    " + s for s in lines)
    if any("(%s): " % TOOL_MISSING in s for lines in legs.values() for s in lines):
        out.append("Install what they need with scripts/install-test-deps.sh (as root).")
    return out


# --- command line ------------------------------------------------------------

def report(skip: Skip) -> int:
    print(line(skip), file=sys.stderr if fails(skip) else sys.stdout)
    return 1 if fails(skip) else SKIP_STATUS


def main(argv: List[str]) -> int:
    if len(argv) >= 2 and argv[0] == "cannot-run":
        return report(Skip(CANNOT_RUN, " ".join(argv[1:])))
    if len(argv) == 2 and argv[0] == "missing":
        return report(Skip(TOOL_MISSING, missing_note(argv[1])))
    if argv == ["status"]:
        print(SKIP_STATUS)
        return 0
    if len(argv) == 2 and argv[0] == "summary":
        try:
            print("\n".join(summary(argv[1])))
        except (OSError, ElementTree.ParseError) as e:
            print("Skipped: not known; CTest left no results to read (%s)" % e)
        return 0
    if argv and argv[0] == "need":
        args = argv[1:]
        tools = args[:args.index("--")] if "--" in args else args
        program = args[len(tools) + 1:]
        status = 0
        for t in tools:
            skip = tool(t)()
            if skip is not None:
                status = report(skip)
        if status:
            return status
        if program:
            sys.stdout.flush()
            try:
                os.execvp(program[0], program)
            except OSError as e:
                print("FAIL: cannot start %s: %s" % (program[0], e), file=sys.stderr)
                return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
