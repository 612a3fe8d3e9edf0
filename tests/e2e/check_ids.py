#!/usr/bin/env python3
"""check_ids.py reworded|refused|written --golden FILE --demo FILE

The ids of the end-to-end table. The first two are tried on a copy of
tests/e2e/ (the rest of the tree is linked in, as it stands) edited as a
maintainer would:

  reworded  the demo case's description reworded: `run_table.py --list`
            still succeeds (so configure passes) and gives exactly the
            original's ids, in the same order, on every platform, and the
            copy's listing shows the new description;
  refused   a case given the id of another, and a case given an id of
            another form: `--list` fails (so configure stops) and says the
            id and the descriptions of the cases concerned.

The third reads the table as it stands:

  written   every id, on every platform, is in its topic module as a
            string literal of its own ("ID"), so that grep finds the case
            of a failing LEG.e2e.ID; an id made by formatting or joining
            is not.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from typing import List, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# Every platform as its leg lists it; the Windows leg has the launcher of the
# raw command lines.
PLATFORMS = [["--platform", "linux"], ["--platform", "linux-qemu"], ["--platform", "linux-memcheck"],
             ["--platform", "win32"], ["--platform", "win32", "--launcher", "raw_cmdline.exe"]]
DEMO_DESCRIPTION = '"demo program"'


def copy_tree(into: str) -> str:
    """A tree whose tests/e2e/ is a copy and whose other parts link to this
    tree's; returns the copy's run_table.py."""
    for top in os.listdir(ROOT):
        if top != "tests":
            os.symlink(os.path.join(ROOT, top), os.path.join(into, top))
    os.mkdir(os.path.join(into, "tests"))
    for entry in os.listdir(os.path.join(ROOT, "tests")):
        if entry != "e2e":
            os.symlink(os.path.join(ROOT, "tests", entry), os.path.join(into, "tests", entry))
    shutil.copytree(HERE, os.path.join(into, "tests", "e2e"), ignore=shutil.ignore_patterns("__pycache__"))
    return os.path.join(into, "tests", "e2e", "run_table.py")


def edit(run_table: str, old: str, new: str) -> str:
    """Replaces `old` by `new` in the copy's topic modules, where it must be
    found exactly once; returns the module's name."""
    folder = os.path.dirname(run_table)
    texts = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("cases_") and name.endswith(".py"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                texts[name] = f.read()
    holding = [name for name, text in texts.items() if old in text]
    count = sum(text.count(old) for text in texts.values())
    if count != 1:
        raise SystemExit("FAIL: %s is in the topic modules %d times, not once: the test no longer edits one case"
                         % (old, count))
    with open(os.path.join(folder, holding[0]), "w", encoding="utf-8") as f:
        f.write(texts[holding[0]].replace(old, new))
    return holding[0]


def listing(run_table: str, platform: List[str], files: List[str], describe: bool = False) -> Tuple[int, str]:
    proc = subprocess.run([sys.executable, "-B", run_table, "--list"] + (["--describe"] if describe else [])
                          + platform + files, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    return proc.returncode, proc.stdout.decode(errors="replace")


def reworded(run_table: str, files: List[str]) -> List[str]:
    original = os.path.join(HERE, "run_table.py")
    new = '"the demo program, its description reworded"'
    module = edit(run_table, DEMO_DESCRIPTION, new)
    print("reworded the demo case's description in a copy of %s" % module)
    problems = []
    for platform in PLATFORMS:
        what = " ".join(platform)
        status, before = listing(original, platform, files)
        if status != 0:
            problems.append("%s: the original's --list fails:\n%s" % (what, before))
            continue
        status, after = listing(run_table, platform, files)
        if status != 0:
            problems.append("%s: --list of the reworded copy fails (configure would stop):\n%s" % (what, after))
        elif after != before:
            gone = sorted(set(before.split()) - set(after.split()))
            came = sorted(set(after.split()) - set(before.split()))
            problems.append("%s: the ids changed: gone %s, new %s%s" % (
                what, gone, came, "" if gone or came else " (the same ids in another order)"))
        else:
            print("  %s: the same %d ids" % (what, len(after.split())))
    status, described = listing(run_table, PLATFORMS[0], files, describe=True)
    if new.strip('"') not in described:
        problems.append("the copy's --list --describe does not show the new description, so the copy was not"
                        " what was listed:\n" + described)
    return problems


def refused(files: List[str]) -> List[str]:
    """Each edit, from a fresh copy, and the texts its failure must hold."""
    problems = []
    edits = (("two cases with one id", '"one-arg"', '"demo"', ["demo", "one file name", "demo program"]),
             ("an id of another form", '"demo"', '"Demo program"', ["Demo program", "demo program"]))
    for what, old, new, said in edits:
        with tempfile.TemporaryDirectory(prefix="bin2ram-ids-") as d:
            copy = copy_tree(d)
            edit(copy, old, new)
            for platform in PLATFORMS:
                status, out = listing(copy, platform, files)
                if status == 0:
                    problems.append("%s, %s: --list passes (configure would go on)" % (what, " ".join(platform)))
                    break
                missing = [s for s in said if s not in out]
                if missing:
                    problems.append("%s, %s: --list fails without naming %s:\n%s"
                                    % (what, " ".join(platform), ", ".join(missing), out))
                    break
            else:
                print("  %s: refused on every platform: %s" % (what, out.strip().splitlines()[0]))
    return problems


def written(files: List[str]) -> List[str]:
    problems = []
    texts = {}
    ids = set()
    for platform in PLATFORMS:
        status, out = listing(os.path.join(HERE, "run_table.py"), platform, files, describe=True)
        if status != 0:
            problems.append("%s: --list fails:\n%s" % (" ".join(platform), out))
            continue
        for line in out.splitlines():
            cid, _, rest = line.partition("\t")
            topic = rest.partition(":")[0]
            if topic not in texts:
                with open(os.path.join(HERE, topic), encoding="utf-8") as f:
                    texts[topic] = f.read()
            if '"%s"' % cid not in texts[topic] and cid not in ids:
                problems.append("the id %s is not written out in %s: grep cannot find its case" % (cid, topic))
            ids.add(cid)
    if not problems:
        print("  %d ids, each written out in its topic module" % len(ids))
    return problems


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("check", choices=["reworded", "refused", "written"])
    ap.add_argument("--golden", required=True)
    ap.add_argument("--demo", required=True)
    opts = ap.parse_args()
    files = ["--golden", os.path.abspath(opts.golden), "--demo", os.path.abspath(opts.demo)]
    if opts.check == "reworded":
        with tempfile.TemporaryDirectory(prefix="bin2ram-ids-") as d:
            problems = reworded(copy_tree(d), files)
    elif opts.check == "refused":
        problems = refused(files)
    else:
        problems = written(files)
    for p in problems:
        print("FAIL: " + p)
    if not problems:
        print("ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
