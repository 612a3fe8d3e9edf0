"""Cases: file names. Names a format string, a shell or an option parser
would trip on; line ends in OUTFILE's name; and, on Windows, names outside
the ANSI code page, which the program opens by its wide-character command
line and shows in its ANSI text (platforms.ansi_1252), so that best-fit
letters never lead it to another file."""

import os
from typing import List

from harness import (DEMO, KEEP, LINUX, MSG_IN, MSG_OUT, NOTHING, WIN, Case, demo_bin, demo_words, ok, progress,
                     write)
from inputs import bin_file, words16


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    add(ok("infile-any-extension", "INFILE need not end in .bin", "program.txt", "out.vhd", demo_words, demo_bin))
    add(ok("outfile-folder-percent", "OUTFILE with folder part and percent signs", "in.bin",
           os.path.join("sub", "%s%n out.vhd"), demo_words, demo_bin, folders=["sub"]))
    add(ok("names-percent-space-dash", "names with percent signs, spaces and a leading dash",
           "-in %s%n 100% x.bin", "-out %d %% y.vhd", demo_words, demo_bin))
    # On Windows Ω is outside the ANSI code page: it opens, and shows as O.
    add(ok("names-non-ascii-percent-space-dash",
           "names with non-ASCII letters, percent signs, spaces and a leading dash",
           "-Grüße %s Ωmega.bin", "-résumé %n ž.vhd", demo_words, demo_bin))

    # Line ends in OUTFILE's name: the header stays one comment line, the
    # words stay on their lines, and the messages show the name as typed.
    add(ok("outfile-line-ends", "line ends in OUTFILE's name: the header line stays one line",
           "in.bin", "a\nb\rc\vd\fe\r\n.vhd", demo_words, demo_bin, only=LINUX))

    add(ok("greek-names", "Greek INFILE and OUTFILE", "αβγ.bin", "ωμέγα.vhd", demo_words, demo_bin, only=WIN))
    add(ok("japanese-folder", "INFILE and OUTFILE in a Japanese folder", "データ/入力.bin", "データ/出力.vhd",
           demo_words, demo_bin, folders=["データ"], only=WIN))
    add(ok("emoji-names", "emoji INFILE and OUTFILE", "🚀.bin", "🚀 ram.vhd", demo_words, demo_bin, only=WIN))
    # Names the code page holds show exactly as before: in its bytes on
    # Windows, in UTF-8 on Linux.
    add(ok("latin-1-names", "Latin-1 names", "café.bin", "crème brûlée.vhd", demo_words, demo_bin))

    # Best-fit letters make the ANSI text of one name the name of another
    # file; the program must not end up there.
    other = bin_file(words16(5, 5))

    def best_fit_input(d):
        write(os.path.join(d, "α.bin"), DEMO.bin)
        write(os.path.join(d, "a.bin"), other)
        return ["α.bin", "out.vhd"]

    add(Case("greek-best-fit-other-file",
             "Greek INFILE whose ANSI text names another file: its own words are read", best_fit_input, 1,
             lambda c: progress(6, "α.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo_words,
             untouched=lambda d: {"a.bin": other}, only=WIN))

    def missing_greek(d):
        write(os.path.join(d, "aßd.bin"), DEMO.bin)  # the ANSI text of αβδ.bin
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["αβδ.bin", "out.vhd"]

    add(Case("greek-infile-missing", "Greek INFILE does not exist (a file by its ANSI text does)", missing_greek,
             -2, lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": KEEP}, only=WIN))

    def no_greek_folder(d):
        write(os.path.join(d, "a.bin"), DEMO.bin)
        os.mkdir(os.path.join(d, "fd"))  # the ANSI text of φδ
        return ["a.bin", os.path.join("φδ", "out.vhd")]

    add(Case("greek-folder-missing",
             "OUTFILE in a Greek folder that does not exist (a folder by its ANSI text does)", no_greek_folder,
             -3, lambda c: progress(3, "a.bin"), lambda c: MSG_OUT,
             untouched=lambda d: {"a.bin": DEMO.bin, "φδ": None, os.path.join("fd", "out.vhd"): None}, only=WIN))

    # A fullwidth quotation mark has the best-fit letter '"': Windows' ANSI
    # command line, split after that step, would name other files. (Wine does
    # not model that split.) The program opens the files of these very names,
    # and shows them with a plain quote.
    def fullwidth_quote(d):
        for decoy in ("in", "b.bin", "in b.bin"):
            write(os.path.join(d, decoy), other)
        write(os.path.join(d, "in＂ b.bin"), DEMO.bin)
        return ["in＂ b.bin", "a＂ b.vhd"]

    add(Case("fullwidth-quote-names", "names with a fullwidth quotation mark: the files of those very names",
             fullwidth_quote, 1, lambda c: progress(6, "in＂ b.bin", "a＂ b.vhd"), NOTHING, outfile="a＂ b.vhd",
             words=demo_words,
             untouched=lambda d: {"in＂ b.bin": DEMO.bin, "in": other, "b.bin": other, "in b.bin": other,
                                  "a": None, "b.vhd": None, "a b.vhd": None},
             only=WIN))

    # Code page 1252 has letters at 0x80-0x9F where Latin-1 has control
    # characters: the names open as typed (not as those bytes read as
    # Latin-1) and show in their code-page bytes, as they always have.
    cp_in, cp_out = "€ „quoted“ ….bin", "‰ Œuvre™.vhd"
    latin1 = lambda name: name.encode("cp1252").decode("latin-1")  # noqa: E731

    def code_page_names(d):
        write(os.path.join(d, cp_in), DEMO.bin)
        write(os.path.join(d, latin1(cp_in)), other)
        return [cp_in, cp_out]

    add(Case("code-page-high-letters", "names with code-page letters in 0x80-0x9F", code_page_names, 1,
             lambda c: progress(6, cp_in, cp_out), NOTHING, outfile=cp_out, words=demo_words,
             untouched=lambda d: {cp_in: DEMO.bin, latin1(cp_in): other, latin1(cp_out): None}))
    return cases
