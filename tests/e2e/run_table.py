#!/usr/bin/env python3
"""End-to-end table for bin2ram: runs the real program once per case, each in a
fresh folder, and checks its exit status, standard output and standard error
byte for byte, the output file's bytes, and the files that must be left alone
(runner.py).

Expected RAM module files are built from the golden file: its preset region and
module tail are taken as they stand, the header line is re-made for the case's
OUTFILE, and the load region is laid out from the case's words. The golden file
itself is checked against the demo run, so the whole chain is anchored there.

The cases live in the topic modules cases_*.py of this folder, each of which
has a function cases(); this script collects every such module. The same
table serves every platform the program is built for (platforms.py); a case
that has no meaning on a platform says so in `only`.

Each case has an id of its own, written by hand: `--list` gives the ids of
the cases for a platform, `--case ID` runs one. CTest registers each case as
a test of its own on every leg, LEG.e2e.ID (tests/e2e/cases.cmake). Two cases
with one id, or an id of another form than ID_FORM, stop the table (and so
configure) with a message that names them.
"""

import argparse
import glob
import importlib
import os
import re
import sys
from typing import List

import harness
from harness import DEMO, Case, Ctx, skip
from layout import Model, check_golden
from platforms import ANSI_CODE_PAGE, NAMES, ansi_code_page, platform
from runner import run_case

# Lower-case letters and digits, in words joined by single dashes.
ID_FORM = re.compile(r"[a-z0-9]+(-[a-z0-9]+)*")
ID_MAX = 40


def topics() -> List[str]:
    """The topic modules, by name, in the order of their files' names."""
    return [os.path.basename(p)[:-3] for p in sorted(glob.glob(os.path.join(harness.HERE, "cases_*.py")))]


def table() -> List[Case]:
    cases: List[Case] = []
    for name in topics():
        for case in importlib.import_module(name).cases():
            case.topic = name + ".py"
            cases.append(case)
    return cases


def id_problems(cases: List[Case]) -> List[str]:
    """What is wrong with the cases' ids: one of another form, or one that
    two cases have."""
    problems = []
    seen = {}
    for case in cases:
        if not isinstance(case.id, str) or not ID_FORM.fullmatch(case.id) or len(case.id) > ID_MAX:
            problems.append("the case %r (%s) has the id %r: an id is lower-case letters and digits in words"
                            " joined by single dashes, at most %d characters"
                            % (case.description, case.topic, case.id, ID_MAX))
        elif case.id in seen:
            first = seen[case.id]
            problems.append("two cases have the id %s: %r (%s) and %r (%s)"
                            % (case.id, first.description, first.topic, case.description, case.topic))
        else:
            seen[case.id] = case
    return problems


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", help="the bin2ram program to run")
    ap.add_argument("--platform", default="linux", choices=NAMES)
    ap.add_argument("--runner", default="", help="command that starts the program, e.g. wine or qemu-s390x")
    ap.add_argument("--launcher", help="win32: raw_cmdline.exe, for the cases with a raw command line")
    ap.add_argument("--golden", required=True)
    ap.add_argument("--demo", required=True)
    ap.add_argument("--case", action="append", default=[], metavar="ID",
                    help="run the case of this id (see --list); may be given more than once")
    ap.add_argument("--only", action="append", default=[], help="run the cases whose description holds this text")
    ap.add_argument("--keep", action="store_true", help="keep each case's folder")
    ap.add_argument("--list", action="store_true", help="list the ids of the cases that run on this platform")
    ap.add_argument("--describe", action="store_true",
                    help="with --list: each id followed by a tab, the case's topic module and its description")
    ap.add_argument("--sanitized", action="store_true",
                    help="the program is a sanitized build: no address-space limit, no memory figures")
    ap.add_argument("--platform-check", choices=["first", "only", "none"], default="first",
                    help="check what the program's runs see (win32: the ANSI code page) before the cases,"
                         " instead of them, or not at all (CTest checks once, in a test of its own)")
    opts = ap.parse_args()
    if not opts.list and opts.platform_check != "only" and not opts.exe:
        ap.error("--exe is needed to run the cases")

    with open(opts.demo, "rb") as f:
        DEMO.bin = f.read()
    DEMO.words = DEMO.bin.split()[1:]
    with open(opts.golden, "rb") as f:
        golden = f.read()
    model = Model(golden)
    # Anchor: the golden file is laid out as tests/lib/layout.py says, and the
    # model reproduces it byte for byte.
    why = check_golden(golden)
    if why:
        print(why)
        return 1
    if model.file(b"demo.vhd", DEMO.words, b"\n") != golden:
        print("golden file and model disagree")
        return 1
    DEMO.model = model

    plat = platform(opts.platform, opts.runner.split())
    harness.SHOWN[0] = plat.shown
    cases = table()
    problems = id_problems(cases)
    if problems:
        for p in problems:
            print("run_table.py: " + p, file=sys.stderr)
        return 2
    ids = [case.id for case in cases]
    unknown = sorted(set(opts.case) - set(ids))
    if unknown:
        print("no case has the id " + ", ".join(unknown))
        return 2

    def for_platform(case: Case) -> bool:
        return bool(set(plat.names) & set(case.only)) and not (case.raw and not opts.launcher)

    if opts.list:
        for case in cases:
            if for_platform(case):
                print("%s\t%s: %s" % (case.id, case.topic, case.description) if opts.describe else case.id)
        return 0
    if plat.name == "win32" and opts.platform_check != "none":
        code_page = ansi_code_page(plat)
        if code_page != ANSI_CODE_PAGE:
            print("FAIL: the program runs in ANSI code page %s; the names of this table are shown as in %s"
                  % (code_page, ANSI_CODE_PAGE))
            return 1
        print("ANSI code page", code_page)
    if opts.platform_check == "only":
        return 0
    ctx = Ctx(plat, os.path.abspath(opts.exe), sanitized=opts.sanitized,
              launcher=opts.launcher and os.path.abspath(opts.launcher))
    # A case of another platform is not a skip: nothing could make it run here.
    passed = failed = skipped = elsewhere = 0
    for case in cases:
        if opts.case and case.id not in opts.case:
            continue
        if opts.only and not any(s in case.description for s in opts.only):
            continue
        if not for_platform(case):
            elsewhere += 1
            if opts.case:
                print("%s: a case for other platforms" % case.id)
            continue
        why_not = case.unavailable()
        if why_not:
            print(skip.line(why_not, case.description))
            if skip.fails(why_not):
                failed += 1
            else:
                skipped += 1
            continue
        problems = run_case(case, ctx, model, opts.keep)
        if problems:
            failed += 1
            print("FAIL", case.id, "-", case.description)
            for p in problems:
                print("    " + p)
        else:
            passed += 1
            print("ok  ", case.id, "-", case.description)
    print("%d passed, %d failed, %d skipped; %d for other platforms" % (passed, failed, skipped, elsewhere))
    if failed:
        return 1
    # Only skips: CTest counts the run as skipped (SKIP_RETURN_CODE).
    return skip.SKIP_STATUS if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
