#!/usr/bin/env python3
"""check-reader.py SOURCE_DIR WORK_DIR: scripts/tools.sh, the one reader of
the tool table, and skip.py, which asks it, on small tables of their own (in
a copy of the two scripts beside each table): the words of the phrase for
one package, two and more, a package shared by two tools said once; a tool
the table lacks and a row it cannot read (three columns, a stray comma in
PACKAGES, a GROUP in capitals) fail loudly, whatever is asked; `require`
words a missing tool on standard error alone; the reader run by a relative
path finds its table with a CDPATH exported; configure's rows come through
CMake whole, quotes, `$` and backslashes in them; skip.py's notes carry the
reader's phrase."""

import os
import shutil
import subprocess
import sys
from typing import Dict, List, Optional

src, work = sys.argv[1], sys.argv[2]
problems: List[str] = []

TABLE = (
    "# a comment, and a blank line\n"
    "\n"
    "test  one    pa       the first thing\n"
    "test  two    pb,pc    the first thing\n"
    "test  three  pc,pd    a `quoted` thing, it's \"odd\" ${x} \\ end\n"
    "root  four   pe       needs root\n"
    "bench [five] pf       the bench\n"
)
# A row with no WHAT, on line 3.
BROKEN = "# a comment\ntest  one  pa  the first thing\ntest  two  pb\n"


def tree(name: str, table: str) -> str:
    top = os.path.join(work, name)
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(os.path.join(top, "scripts"))
    os.makedirs(os.path.join(top, "tests"))
    for script in ("tools.sh", "skip.py"):
        shutil.copy(os.path.join(src, "scripts", script), os.path.join(top, "scripts", script))
    with open(os.path.join(top, "tests", "tools.txt"), "w", encoding="utf-8") as f:
        f.write(table)
    return top


def run(cmd: List[str], ci: str = "", cwd: Optional[str] = None,
        more: Optional[Dict[str, str]] = None) -> subprocess.CompletedProcess:
    env = dict(os.environ, CI=ci, **(more or {}))
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env, cwd=cwd,
                          timeout=120)


def expect(what: str, proc: subprocess.CompletedProcess, status: int, out: Optional[str], err: str = "") -> None:
    said = "status %d, out %r, err %r" % (proc.returncode, proc.stdout, proc.stderr)
    if proc.returncode != status or (out is not None and proc.stdout != out) or err not in proc.stderr:
        problems.append("%s: %s; expected status %d, out %r, err holding %r" % (what, said, status, out, err))
    else:
        print("  ok: %s" % what)


good = tree("good", TABLE)
reader = os.path.join(good, "scripts", "tools.sh")
unknown = "tools.sh: nosuch is not in tests/tools.txt"
# arguments, status, standard output, text of standard error
for args, status, out, err in [
    (["phrase", "one"], 0, "install the Debian package pa\n", ""),
    (["phrase", "two"], 0, "install the Debian packages pb and pc\n", ""),
    (["phrase", "one", "two", "three"], 0, "install the Debian packages pa, pb, pc and pd\n", ""),
    (["phrase", "--short", "two"], 0, "packages pb and pc\n", ""),
    (["phrase", "--short", "[five]"], 0, "package pf\n", ""),
    (["packages", "two", "three", "one"], 0, "pb\npc\npd\npa\n", ""),
    (["group", "root", "bench"], 0, "four\n[five]\n", ""),
    (["rows"], 0, "test\tone\tpa\tthe first thing\ntest\ttwo\tpb,pc\tthe first thing\n"
                  "test\tthree\tpc,pd\ta `quoted` thing, it's \"odd\" ${x} \\ end\n"
                  "root\tfour\tpe\tneeds root\nbench\t[five]\tpf\tthe bench\n", ""),
    (["phrase", "one", "nosuch"], 2, "", unknown),
    (["packages", "nosuch"], 2, "", unknown),
    (["phrase"], 2, "", "phrase of no tool"),
    (["require", "who", "nosuch"], 2, "", unknown),
    # Standard output may be what the caller reads; the words go to standard error.
    (["require", "who", "one", "two"], 1, "",
     "who: one not found; install the Debian package pa\nwho: two not found; install the Debian packages pb and pc\n"),
]:
    expect("tools.sh " + " ".join(args), run(["sh", reader] + args), status, out, err)

# A tool that is there is not said to be missing.
found_bin = os.path.join(work, "found-bin")
os.makedirs(found_bin, exist_ok=True)
with open(os.path.join(found_bin, "one"), "w", encoding="utf-8") as f:
    f.write("#!/bin/sh\n")
os.chmod(os.path.join(found_bin, "one"), 0o755)
proc = run(["sh", reader, "require", "who", "one"], more={"PATH": found_bin + os.pathsep + os.environ["PATH"]})
expect("tools.sh require of a tool on the PATH", proc, 0, "", "")
if proc.stderr:
    problems.append("tools.sh require of a tool on the PATH said %r" % proc.stderr)

# Run by a relative path with a CDPATH exported, as a user's shell may have
# it: cd would print the folder it found and spoil the table's path.
expect("tools.sh phrase one, run as scripts/tools.sh with CDPATH=.:/tmp",
       run(["sh", "scripts/tools.sh", "phrase", "one"], cwd=good, more={"CDPATH": ".:/tmp"}),
       0, "install the Debian package pa\n", "")

broken = os.path.join(tree("broken", BROKEN), "scripts", "tools.sh")
for args in (["rows"], ["phrase", "one"], ["packages", "one"], ["group", "test"], ["cmake"]):
    expect("tools.sh %s on a table with a row of three columns" % " ".join(args), run(["sh", broken] + args),
           2, "", "tools.txt:3: a row is not GROUP TOOL PACKAGES WHAT: test  two  pb")

# Other rows it cannot read, each the third line of a table of its own.
for why, row in [
    ("a trailing comma in PACKAGES", "test  two  pb,pc,  the second thing"),
    ("a leading comma in PACKAGES", "test  two  ,pb  the second thing"),
    ("an empty package between commas", "test  two  pb,,pc  the second thing"),
    ("a GROUP in capitals", "Test  two  pb  the second thing"),
]:
    table = "# a comment\ntest  one  pa  the first thing\n" + row + "\n"
    reader_of = os.path.join(tree("broken-row", table), "scripts", "tools.sh")
    expect("tools.sh rows on a table with %s" % why, run(["sh", reader_of, "rows"]),
           2, "", "tools.txt:3: a row is not GROUP TOOL PACKAGES WHAT: " + row)

# Configure's calls, read back by CMake.
rows = run(["sh", reader, "cmake"])
script = os.path.join(work, "rows.cmake")
with open(script, "w", encoding="utf-8") as f:
    f.write("function(bin2ram_tool_row group tool what)\n"
            "  message(\"${group}|${tool}|${what}\")\n"
            "endfunction()\n" + rows.stdout +
            "message(\"table|${BIN2RAM_TOOLS_TABLE}\")\n")
expect("CMake reads tools.sh cmake", run(["cmake", "-P", script]), 0, "",
       "test|one|the first thing\ntest|two|the first thing\n"
       "test|three|a `quoted` thing, it's \"odd\" ${x} \\ end\n"
       "root|four|needs root\nbench|[five]|the bench\n"
       "table|%s\n" % os.path.join(os.path.realpath(good), "tests", "tools.txt"))

skip = os.path.join(good, "scripts", "skip.py")
skipped = int(run([sys.executable, skip, "status"]).stdout)
note = "two not found; install the Debian packages pb and pc (scripts/install-test-deps.sh)\n"
expect("skip.py missing two", run([sys.executable, skip, "missing", "two"]), skipped, "SKIP (a tool is missing): " + note)
expect("skip.py missing two under CI=true", run([sys.executable, skip, "missing", "two"], ci="true"),
       1, "", "FAIL (a tool is missing): " + note)
expect("skip.py need of a tool the table lacks", run([sys.executable, skip, "need", "nosuch", "--", "true"]),
       1, "", unknown)

for p in problems:
    print("FAIL:", p)
if problems:
    sys.exit(1)
print("ok: the reader words the packages, fails loudly, and configure and skip.py take what it says")
