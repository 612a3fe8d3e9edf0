#!/usr/bin/env python3
"""check-readme.py README [STEPS]: the table of tools ("needed for | tools |
Debian packages") of README, tests/tools/README.md, names the tools and
packages of tests/tools.txt's groups test, root and lint, a row for each
WHAT, in the table's order. And every script that the ```sh blocks of STEPS,
the user's README.md, run (by sh, bash or python3, or by its .sh or .py
name) is a file of the tree, taken from the folder of STEPS. A tool in
brackets in tools.txt is written without them and without backticks, and may
be followed by words in parentheses."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (reads tests/tools.txt)

HEADER = re.compile(r"^\|\s*needed for\s*\|\s*tools\s*\|\s*Debian packages\s*\|\s*$")


def cells(line: str):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def items(cell: str):
    """The names of a cell: `command` or a bare name, each maybe followed by
    words in parentheses; commas between them."""
    cell = re.sub(r"\s*\([^)]*\)", "", cell)
    return [i.strip() for i in cell.split(",") if i.strip()]


def readme_rows(path: str):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if HEADER.match(line)), None)
    if start is None:
        raise SystemExit("FAIL: %s has no table headed | needed for | tools | Debian packages |" % path)
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        what, tools, packages = cells(line)
        rows.append((what, items(tools), items(packages)))
    return rows


def table_rows():
    rows = []
    for r in skip.rows():
        if r.group not in ("test", "root", "lint"):
            continue
        shown = "`%s`" % r.tool if not r.tool.startswith("[") else skip.name(r.tool)
        if not rows or rows[-1][0] != r.what:
            rows.append((r.what, [], []))
        rows[-1][1].append(shown)
        rows[-1][2].extend("`%s`" % p for p in r.packages if "`%s`" % p not in rows[-1][2])
    return rows


FENCE = re.compile(r"^( *)```(\S*)")
RUN_BY = ("sh", "bash", "python3")
SCRIPT = re.compile(r"\.(sh|py)$")


def step_lines(path: str):
    """The lines of the ```sh blocks of PATH, with their line numbers; a
    fence in a list item is indented, and so are its lines."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    inside, sh = False, False
    for number, line in enumerate(lines, 1):
        fence = FENCE.match(line)
        if fence and not inside:
            inside, sh = True, fence.group(2) == "sh"
        elif fence and not fence.group(2):
            inside = False
        elif inside and sh:
            yield number, line.strip()


def named_scripts(line: str):
    """The scripts a shell line runs: the word after sh, bash or python3
    (options aside), and any word that ends in .sh or .py."""
    words = line.split("#")[0].split()
    for i, word in enumerate(words):
        if word in RUN_BY:
            rest = [w for w in words[i + 1:] if not w.startswith("-")]
            if rest:
                yield rest[0]
        elif SCRIPT.search(word) and (i == 0 or words[i - 1] not in RUN_BY):
            yield word


def check_steps(path: str):
    """The problems of the scripts that PATH's steps name, and how many it
    names."""
    top = os.path.dirname(os.path.abspath(path))
    problems, count = [], 0
    for number, line in step_lines(path):
        for script in named_scripts(line):
            count += 1
            if not os.path.isfile(os.path.join(top, script)):
                problems.append("%s, line %d runs %s, which the tree does not hold: %s"
                                % (path, number, script, line))
    if count == 0:
        problems.append("%s's steps name no script; this check reads the ```sh blocks" % path)
    return problems, count


def main() -> int:
    readme, table = readme_rows(sys.argv[1]), table_rows()
    problems = []
    scripts = 0
    if len(sys.argv) > 2:
        problems, scripts = check_steps(sys.argv[2])
    for i in range(max(len(readme), len(table))):
        got = readme[i] if i < len(readme) else None
        want = table[i] if i < len(table) else None
        if got != want:
            problems.append("row %d: %s has %s\n    the tool table has %s" % (i + 1, sys.argv[1], got, want))
    for p in problems:
        print("FAIL:", p)
    if problems:
        return 1
    print("ok: %s's table names the %d tools of the tool table's groups test, root and lint, %d rows"
          % (sys.argv[1], sum(len(r[1]) for r in table), len(table)))
    if len(sys.argv) > 2:
        print("ok: %s's steps run %d script(s), each in the tree" % (sys.argv[2], scripts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
