"""Cases: the command line and the statuses of the runs that stop before
anything is written: too few arguments, an INFILE that cannot be opened,
an OUTFILE that cannot be made, and (Windows) whole command lines as the C
runtime splits them."""

import os
from typing import Dict, List

from harness import (DEMO, KEEP, MSG_IN, MSG_OUT, NOTHING, WIN, Case, demo_words, enc, ok, progress,
                     write)
from inputs import bin_file, words16


def usage_case(cid: str, description: str, args: List[str]) -> Case:
    def setup(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        return args

    return Case(cid, description, setup, -1, NOTHING,
                lambda c: b"Syntax Error: " + enc(c.platform.argv0(c.exe)) + b": INFILE OUTFILE\n",
                untouched=lambda d: {"a.bin": DEMO.bin, "out.vhd": None})


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    add(usage_case("no-args", "no arguments", []))
    add(usage_case("one-arg", "one file name", ["a.bin"]))
    add(ok("three-args", "three file names: the third is ignored", "a.bin", "out.vhd", demo_words,
           lambda: DEMO.bin, extra=["extra.vhd", "more.vhd"],
           untouched=lambda d: {"extra.vhd": None, "more.vhd": None}))

    # Opening INFILE.
    def missing_input(d):
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["missing.bin", "out.vhd"]

    add(Case("infile-missing", "INFILE does not exist: OUTFILE is not truncated", missing_input, -2,
             lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": KEEP}))
    add(Case("infile-empty-name", "INFILE is empty string", lambda d: ["", "out.vhd"], -2,
             lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": None}))

    def folder_input(d):
        os.mkdir(os.path.join(d, "folder"))
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["folder", "out.vhd"]

    add(Case("infile-folder", "INFILE is a folder", folder_input, -2, lambda c: progress(1), lambda c: MSG_IN,
             untouched=lambda d: {"out.vhd": KEEP}))

    # Creating OUTFILE.
    def no_folder(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        return ["a.bin", os.path.join("nowhere", "out.vhd")]

    add(Case("outfile-no-folder", "OUTFILE in a folder that does not exist", no_folder, -3,
             lambda c: progress(3, "a.bin"), lambda c: MSG_OUT,
             untouched=lambda d: {"a.bin": DEMO.bin, "nowhere": None}))

    def empty_out(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        return ["a.bin", ""]

    add(Case("outfile-empty-name", "OUTFILE is empty string", empty_out, -3, lambda c: progress(3, "a.bin"),
             lambda c: MSG_OUT, untouched=lambda d: {"a.bin": DEMO.bin}))

    # Command lines as they stand, argument 0 included, split by the C
    # runtime's own rules: the names open as it split them, also those
    # outside the code page (the wide names come from that same split).
    other = bin_file(words16(5, 5))

    def raw(line: str, files: Dict[str, bytes], folders=()):
        def setup(d):
            for sub in folders:
                os.mkdir(os.path.join(d, sub))
            for rel, data in files.items():
                write(os.path.join(d, rel), data)
            return [line]

        return setup

    # Quotes around a name with a space, 2n backslashes before a quote (n
    # backslashes, and the quote opens), an empty argument.
    add(Case("raw-quotes-backslashes",
             "raw command line of quotes, backslashes and an empty argument: Greek names open",
             raw('bin2ram "αβγ δ.bin" φ\\\\"ψ χ.vhd" ""', {"αβγ δ.bin": DEMO.bin}, folders=["φ"]), 1,
             lambda c: progress(6, "αβγ δ.bin", "φ\\ψ χ.vhd"), NOTHING, outfile="φ\\ψ χ.vhd", words=demo_words,
             only=WIN, raw=True))
    # Text right after a quoted argument 0 stays in argument 0 (to
    # CommandLineToArgvW it is argument 1): reading x would overwrite in.bin.
    add(Case("raw-text-after-argv0",
             "raw command line with text after a quoted argument 0: it is part of argument 0",
             raw('"bin2ram"x in.bin out.vhd', {"in.bin": DEMO.bin, "x": other}), 1,
             lambda c: progress(6, "in.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo_words,
             untouched=lambda d: {"in.bin": DEMO.bin, "x": other}, only=WIN, raw=True))
    # A quote inside argument 0 opens quotes, as in any other argument, so
    # argument 1 is "in.bin" (to CommandLineToArgvW, "c in.bin out.vhd").
    add(Case("raw-quote-in-argv0", "raw command line with a quote inside argument 0: it opens quotes",
             raw('a"b c" in.bin out.vhd" x', {"in.bin": DEMO.bin}), 1,
             lambda c: progress(6, "in.bin", "out.vhd x"), NOTHING, outfile="out.vhd x", words=demo_words,
             untouched=lambda d: {"x": None}, only=WIN, raw=True))
    add(Case("raw-text-after-argv0-greek",
             "raw command line with text after a quoted argument 0 and a Greek INFILE: it opens",
             raw('"bin2ram"x αβγ.bin out.vhd', {"αβγ.bin": DEMO.bin, "x": other}), 1,
             lambda c: progress(6, "αβγ.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo_words,
             untouched=lambda d: {"αβγ.bin": DEMO.bin, "x": other}, only=WIN, raw=True))
    return cases
