#!/usr/bin/env python3
"""End-to-end table for bin2ram: runs the real program once per case, each in a
fresh folder, and checks its exit status, standard output and standard error
byte for byte, the output file's bytes, and the files that must be left alone.

Expected RAM module files are built from the golden file: its preset region and
module tail are taken as they stand, the header line is re-made for the case's
OUTFILE, and the load region is laid out from the case's words. The golden file
itself is checked against the demo run, so the whole chain is anchored there.

The same table serves every platform the program is built for; a case that has
no meaning on a platform says so in `only`. There "linux" takes in the Linux
programs both on this machine's own processor and under qemu-user (the 64-bit
ARM and big-endian builds); "linux-native" is the first alone, for the few
cases that measure the process itself, which under qemu-user is the emulator.
"linux-memcheck" runs the Linux program under valgrind's memcheck, whose
errors fail the case.

Each case has an id, its name in lower case with each run of other
characters one dash (case_ids()): `--list` gives the ids of the cases for a platform,
`--case ID` runs one. CTest registers each case as a test of its own on
every leg (tests/e2e/cases.cmake).
"""

import argparse
import array
import fcntl
import itertools
import os
import random
import re
import resource
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (scripts/skip.py: the suite's one way to skip)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from difference import first_difference  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from inputs import bin_file, split_words, token_bytes, words16, write, write_blocks  # noqa: E402
from layout import LOAD_WORDS, Model, check_golden, element  # noqa: E402


@dataclass
class Platform:
    name: str
    runner: List[str]
    eol: bytes
    # How the program sees its own name when started as `runner + [exe]`.
    argv0: Callable[[str], str]
    # The bytes in which the program shows a name it was given, in its
    # messages and the header line (see SHOWN).
    shown: Callable[[str], bytes] = os.fsencode
    # Environment settings for the program's runs.
    env: Dict[str, str] = field(default_factory=dict)
    # The names of a case's `only` that take this platform in (see the top).
    names: tuple = ()
    # A report that the runner writes in the case's folder, and the runner's
    # own status for errors that it found (valgrind's memcheck).
    report: Optional[str] = None
    report_status: Optional[int] = None


@dataclass
class Outcome:
    status: int
    stdout: bytes
    stderr: bytes
    outfile: Optional[bytes]


@dataclass
class Case:
    name: str
    # Lays out the case's folder and returns the command-line arguments.
    setup: Callable[[str], List[str]]
    status: int
    # Progress lines expected on standard output (see progress()).
    stdout: Callable[["Ctx"], bytes]
    stderr: Callable[["Ctx"], bytes]
    # OUTFILE as typed, and the words its load region must hold; None when the
    # case writes no RAM module file.
    outfile: Optional[str] = None
    words: Optional[Callable[[str], List[bytes]]] = None
    # OUTFILE as typed, for the header line, when the module is read from
    # another path (`outfile`), such as the file standard output went to.
    shown_outfile: Optional[str] = None
    # Files whose bytes must be unchanged (path -> bytes) or that must not
    # exist (path -> None) once the run is over.
    untouched: Callable[[str], Dict[str, Optional[bytes]]] = lambda d: {}
    # Files that the run must leave holding exactly these bytes (path ->
    # bytes), such as a log that a wrapper sent both streams to.
    written: Callable[["Ctx"], Dict[str, bytes]] = lambda c: {}
    only: tuple = ("linux", "win32")
    timeout: int = 120
    # Optional extra check on the output file, for cases too large to model.
    check_output: Optional[Callable[["Ctx", str], Optional[str]]] = None
    # Runs beside the program, given the case's folder and the running
    # process, for cases that feed or read it through FIFOs; returns a problem
    # or None.
    drive: Optional[Callable[["Ctx", str, subprocess.Popen], Optional[str]]] = None
    # Address-space limit for the program, in KiB (Linux only).
    limit_as_kib: Optional[int] = None
    # setup returns one whole command line, argument 0 included, which the
    # program is started on as it stands (Windows only; see --launcher).
    raw: bool = False
    # The program's standard input: these bytes through a pipe, or typed at a
    # pseudo-terminal (see run_case); otherwise the null device.
    stdin_data: Optional[bytes] = None
    terminal: Optional[bytes] = None
    # Standard descriptors that the program starts with closed (Linux only).
    closed_fds: tuple = ()
    # Stack limit for the program, in KiB (Linux only).
    limit_stack_kib: Optional[int] = None
    # Why the case cannot run on this machine (a skip.Skip), or None: a
    # missing tool, which fails under CI=true, or a capability the system
    # lacks, which is skipped there too.
    unavailable: skip.Requirement = lambda: None
    # Undoes what setup made outside the case's folder.
    teardown: Callable[[str], None] = lambda d: None
    # A command that starts the program, which follows it (on Windows, a
    # shell redirection of Wine's run; see windows_standard_output_cases()).
    wrapper: tuple = ()


@dataclass
class Ctx:
    platform: Platform
    exe: str
    # Starts a program on a raw command line (tests/win32/raw_cmdline.cpp).
    launcher: Optional[str] = None
    args: List[str] = field(default_factory=list)
    # A sanitized build: it cannot run under an address-space limit, and its
    # memory use is the sanitizers' as much as its own.
    sanitized: bool = False


def header_name(name: bytes) -> bytes:
    """OUTFILE as the header line shows it: a line end of any kind that VHDL
    knows would end the comment there, so each is shown as '?'."""
    return re.sub(rb"[\n\r\v\f]", b"?", name)


def enc(s: str) -> bytes:
    """A name as the program shows it (SHOWN, set by main())."""
    return SHOWN(s)


# On Windows the program shows a name as the C runtime's argv holds it: the
# ANSI text of the name, in the ANSI code page. The table's names are written
# for code page 1252, which Wine takes from the locale that the runs are given
# (LC_ALL=C.UTF-8, see platforms()); main() checks that it is so. Characters of
# the code page keep their byte. Others become Windows' best-fit letter
# (bestfit1252.txt, the entries for the letters the table uses) or '?', one
# for each UTF-16 unit, so that an emoji (a surrogate pair) shows as "??".
ANSI_CODE_PAGE = "1252"
BEST_FIT_1252 = {"Ω": b"O", "α": b"a", "β": b"\xdf", "δ": b"d", "μ": b"\xb5", "φ": b"f", "＂": b'"'}


def ansi_1252(name: str) -> bytes:
    out = b""
    for ch in name:
        try:
            out += ch.encode("cp1252")
        except UnicodeEncodeError:
            out += BEST_FIT_1252.get(ch, b"?" * (2 if ord(ch) > 0xFFFF else 1))
    return out


assert ansi_1252("αβγ €.bin") == b"a\xdf? \x80.bin" and ansi_1252("\U0001F680") == b"??"
SHOWN: Callable[[str], bytes] = os.fsencode


def progress(stage: int, infile: str = "", outfile: str = "") -> bytes:
    """Standard output up to `stage`: 1 tried the input, 3 opened it and is
    creating the output, 5 is writing, 6 is complete."""
    lines = [
        b"Attempting to open .bin file...\n",
        b"..." + enc(infile) + b" sucessfully opened\n",
        b"Creating output file...\n",
        b"..." + enc(outfile) + b" sucessuflly created\n",
        b"Now writting contents of " + enc(outfile) + b"...\n",
        b"...Writting contents of " + enc(outfile) + b" complete\n",
    ]
    return b"".join(lines[:stage])


# --- the table -------------------------------------------------------------

MSG_IN = b"Error:Cannot open inputfile\n"
MSG_OUT = b"Error: Outfile allocation failed\n"
MSG_SAME = b"Error: Outfile is the inputfile\n"
MSG_READ = b"Error: Cannot read inputfile\n"
MSG_WRITE = b"Error: Cannot write outfile\n"
KEEP = b"old contents that must survive\n"
NOTHING = lambda c: b""  # noqa: E731
DEMO_WORDS: List[bytes] = []
DEMO_BIN = b""


def too_many(infile: str, n: int) -> bytes:
    return b"Error: " + enc(infile) + b" holds " + str(n).encode() + b" words, more than the 744 that fit\n"


def ok(infile: str, outfile: str, words, data: Callable[[], bytes], folders=(), extra=(), **kw) -> Case:
    """A run that converts `data`, saved as INFILE, and succeeds. `folders` are
    made first; `extra` arguments follow the two file names."""

    def setup(d):
        for sub in folders:
            os.mkdir(os.path.join(d, sub))
        write(os.path.join(d, infile), data())
        return [infile, outfile] + list(extra)

    return Case(name=kw.pop("name"), setup=setup, status=1,
                stdout=lambda c: progress(6, infile, outfile), stderr=NOTHING,
                outfile=outfile, words=words, **kw)


def usage_case(name: str, args: List[str]) -> Case:
    def setup(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        return args

    return Case(name=name, setup=setup, status=-1, stdout=NOTHING,
                stderr=lambda c: b"Syntax Error: " + enc(c.platform.argv0(c.exe)) + b": INFILE OUTFILE\n",
                untouched=lambda d: {"a.bin": DEMO_BIN, "out.vhd": None})


def same_file_case(name: str, make_out: Callable[[str], str], only=("linux", "win32")) -> Case:
    """OUTFILE names INFILE by some other road; nothing may be truncated."""

    def setup(d):
        write(os.path.join(d, "prog.bin"), DEMO_BIN)
        return ["prog.bin", make_out(d)]

    return Case(name=name, setup=setup, status=-3,
                stdout=lambda c: progress(3, "prog.bin"),
                stderr=lambda c: MSG_SAME,
                untouched=lambda d: {"prog.bin": DEMO_BIN}, only=only)


def table() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    # Command line.
    add(usage_case("no arguments", []))
    add(usage_case("one file name", ["a.bin"]))
    add(ok("a.bin", "out.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN, name="three file names: the third is ignored",
           extra=["extra.vhd", "more.vhd"], untouched=lambda d: {"extra.vhd": None, "more.vhd": None}))

    # Opening INFILE.
    def missing_input(d):
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["missing.bin", "out.vhd"]

    add(Case("INFILE does not exist: OUTFILE is not truncated", missing_input, -2,
             lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": KEEP}))
    add(Case("INFILE is empty string", lambda d: ["", "out.vhd"], -2,
             lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": None}))

    def folder_input(d):
        os.mkdir(os.path.join(d, "folder"))
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["folder", "out.vhd"]

    add(Case("INFILE is a folder", folder_input, -2, lambda c: progress(1), lambda c: MSG_IN,
             untouched=lambda d: {"out.vhd": KEEP}))

    # Creating OUTFILE.
    def no_folder(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        return ["a.bin", os.path.join("nowhere", "out.vhd")]

    add(Case("OUTFILE in a folder that does not exist", no_folder, -3,
             lambda c: progress(3, "a.bin"), lambda c: MSG_OUT,
             untouched=lambda d: {"a.bin": DEMO_BIN, "nowhere": None}))

    def empty_out(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        return ["a.bin", ""]

    add(Case("OUTFILE is empty string", empty_out, -3, lambda c: progress(3, "a.bin"), lambda c: MSG_OUT,
             untouched=lambda d: {"a.bin": DEMO_BIN}))

    # OUTFILE is INFILE.
    add(same_file_case("same file by the same name", lambda d: "prog.bin"))
    def other_path(d):
        os.mkdir(os.path.join(d, "sub"))
        return os.path.join(".", "sub", "..", "prog.bin")

    add(same_file_case("same file by another path", other_path))

    def hard_link(d):
        os.link(os.path.join(d, "prog.bin"), os.path.join(d, "link.bin"))
        return "link.bin"

    add(same_file_case("same file by hard link", hard_link))

    def sym_link(d):
        os.symlink("prog.bin", os.path.join(d, "sym.vhd"))
        return "sym.vhd"

    add(same_file_case("same file by symbolic link", sym_link))

    # The words.
    add(ok("demo.bin", "demo.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN, name="demo program"))
    add(ok("empty.bin", "out.vhd", lambda d: [], lambda: b"", name="empty INFILE: all zero words"))
    add(ok("blank.bin", "out.vhd", lambda d: [], lambda: b" \t\r\n\v\f \n", name="only white space"))
    add(ok("one.bin", "out.vhd", lambda d: [], lambda: b"0101010101010101\n", name="leading token only"))
    add(ok("one.bin", "out.vhd", lambda d: [b"1111000011110000"],
           lambda: b"0000000000000001\n1111000011110000", name="one word, no line end after it"))
    w744 = words16(744, 744)
    add(ok("full.bin", "out.vhd", lambda d: w744, lambda: bin_file(w744), name="exactly 744 words: no zero lines"))
    w743 = words16(743, 743)
    add(ok("w743.bin", "out.vhd", lambda d: w743, lambda: bin_file(w743), name="743 words: one zero line"))
    mixed = words16(9, 9)
    add(ok("crlf.bin", "out.vhd", lambda d: mixed, lambda: bin_file(mixed, sep=b"\r\n"), name="CR LF line ends"))
    # UTF-16 LE with CR LF, as Notepad saves "Unicode": the NUL byte between
    # CR and LF is a token, so 400 words count as 802 (README.md, README.txt).
    utf16 = b"\xff\xfe" + bin_file(words16(400, 16), sep=b"\r\n").decode("ascii").encode("utf-16-le")

    def utf16_file(d):
        write(os.path.join(d, "u16_400.bin"), utf16)
        return ["u16_400.bin", "out.vhd"]

    add(Case("UTF-16 LE with CR LF: 400 words count as 802", utf16_file, -5,
             lambda c: progress(5, "u16_400.bin", "out.vhd"), lambda c: too_many("u16_400.bin", 802),
             outfile="out.vhd", words=lambda d: split_words(utf16)))
    add(ok("row.bin", "out.vhd", lambda d: mixed,
           lambda: b"0000000000001001 " + b" \t".join(mixed[:5]) + b"\n\t" + b"\t\t".join(mixed[5:]),
           name="several words to a line, spaces and tabs"))
    odd = [b"abc", b"%s%n%d%%", b"1" * 40, b"0101\x00\x80\xff\x1b", b"\xc3\xa9\xe2\x82\xac"]
    add(ok("odd.bin", "out.vhd", lambda d: odd, lambda: b"x " + b"\n".join(odd), name="tokens copied verbatim"))
    add(ok("program.txt", "out.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN, name="INFILE need not end in .bin"))
    add(ok("in.bin", os.path.join("sub", "%s%n out.vhd"), lambda d: DEMO_WORDS, lambda: DEMO_BIN,
           folders=["sub"], name="OUTFILE with folder part and percent signs"))

    def existing_out(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        write(os.path.join(d, "out.vhd"), b"x" * 100000)
        return ["a.bin", "out.vhd"]

    add(Case("existing OUTFILE is truncated and rewritten", existing_out, 1,
             lambda c: progress(6, "a.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=lambda d: DEMO_WORDS))

    # Ctrl-Z ends a text-mode file on Windows; elsewhere it is a token byte.
    ctrl_z = b"0000000000000010\n1010101010101010\n\x1a\n0101010101010101\n"
    add(ok("z.bin", "out.vhd", lambda d: [b"1010101010101010", b"\x1a", b"0101010101010101"], lambda: ctrl_z,
           name="Ctrl-Z is an ordinary byte", only=("linux",)))
    add(ok("z.bin", "out.vhd", lambda d: [b"1010101010101010"], lambda: ctrl_z,
           name="Ctrl-Z ends the file", only=("win32",)))

    # Read errors, too many words, write errors: each its status and message.
    add(Case("read error on INFILE", lambda d: ["/proc/self/mem", "out.vhd"], -4,
             lambda c: progress(5, "/proc/self/mem", "out.vhd"), lambda c: MSG_READ,
             outfile="out.vhd", words=lambda d: [], only=("linux",)))
    w745 = words16(745, 745)

    def many(d):
        write(os.path.join(d, "big.bin"), bin_file(w745))
        return ["big.bin", "out.vhd"]

    add(Case("745 words: all written, then refused", many, -5,
             lambda c: progress(5, "big.bin", "out.vhd"), lambda c: too_many("big.bin", 745),
             outfile="out.vhd", words=lambda d: w745))

    def full_disk(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        return ["a.bin", "/dev/full"]

    add(Case("write error on OUTFILE", full_disk, -6, lambda c: progress(5, "a.bin", "/dev/full"),
             lambda c: MSG_WRITE, only=("linux",)))

    def full_disk_many(d):
        write(os.path.join(d, "big.bin"), bin_file(w745))
        return ["big.bin", "/dev/full"]

    add(Case("write error outranks too many words", full_disk_many, -6,
             lambda c: progress(5, "big.bin", "/dev/full"), lambda c: MSG_WRITE, only=("linux",)))

    # Windows file names ignore case and a trailing dot or space: more roads
    # from OUTFILE to INFILE.
    add(same_file_case("same file by another case of its name", lambda d: "PROG.BIN", only=("win32",)))
    add(same_file_case("same file with a trailing dot and space", lambda d: "prog.bin. ", only=("win32",)))

    # Names outside the ANSI code page, and the command line's two splits
    # (see wide_name_cases()).
    cases += wide_name_cases()

    # Hostile input: scale, odd bytes, odd names (see hostile_cases()).
    cases += hostile_cases()
    return cases


# --- names on Windows ----------------------------------------------------------
# The program opens a file by its name in the wide-character command line, and
# shows it (messages, header line) in its ANSI text, as the C runtime's argv
# holds it: ansi_1252() below, so that these names show byte for byte as:
assert ansi_1252("αβγ.bin") == b"a\xdf?.bin" and ansi_1252("ωμέγα.vhd") == b"?\xb5??a.vhd"
assert ansi_1252("データ/入力.bin") == b"???/??.bin" and ansi_1252("🚀 ram.vhd") == b"?? ram.vhd"
assert ansi_1252("café.bin") == b"caf\xe9.bin" and ansi_1252("φ\\ψ χ.vhd") == b"f\\? ?.vhd"


def wide_name_cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append
    win = ("win32",)
    demo = lambda d: DEMO_WORDS  # noqa: E731

    add(ok("αβγ.bin", "ωμέγα.vhd", demo, lambda: DEMO_BIN, name="Greek INFILE and OUTFILE", only=win))
    add(ok("データ/入力.bin", "データ/出力.vhd", demo, lambda: DEMO_BIN, folders=["データ"],
           name="INFILE and OUTFILE in a Japanese folder", only=win))
    add(ok("🚀.bin", "🚀 ram.vhd", demo, lambda: DEMO_BIN, name="emoji INFILE and OUTFILE", only=win))
    # Names the code page holds show exactly as before: in its bytes on
    # Windows, in UTF-8 on Linux.
    add(ok("café.bin", "crème brûlée.vhd", demo, lambda: DEMO_BIN, name="Latin-1 names"))

    # Best-fit letters make the ANSI text of one name the name of another
    # file; the program must not end up there.
    other = bin_file(words16(5, 5))

    def best_fit_input(d):
        write(os.path.join(d, "α.bin"), DEMO_BIN)
        write(os.path.join(d, "a.bin"), other)
        return ["α.bin", "out.vhd"]

    add(Case("Greek INFILE whose ANSI text names another file: its own words are read", best_fit_input, 1,
             lambda c: progress(6, "α.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo,
             untouched=lambda d: {"a.bin": other}, only=win))

    def same_greek(out: str):
        def setup(d):
            write(os.path.join(d, "αβγ.bin"), DEMO_BIN)
            return ["αβγ.bin", out]

        return setup

    for out, how in (("αβγ.bin", "its Greek name"), ("ΑΒΓ.BIN", "its Greek name in capitals")):
        add(Case("same file by " + how, same_greek(out), -3, lambda c: progress(3, "αβγ.bin"),
                 lambda c: MSG_SAME, untouched=lambda d: {"αβγ.bin": DEMO_BIN}, only=win))

    def missing_greek(d):
        write(os.path.join(d, "aßd.bin"), DEMO_BIN)  # the ANSI text of αβδ.bin
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["αβδ.bin", "out.vhd"]

    add(Case("Greek INFILE does not exist (a file by its ANSI text does)", missing_greek, -2,
             lambda c: progress(1), lambda c: MSG_IN, untouched=lambda d: {"out.vhd": KEEP}, only=win))

    def no_greek_folder(d):
        write(os.path.join(d, "a.bin"), DEMO_BIN)
        os.mkdir(os.path.join(d, "fd"))  # the ANSI text of φδ
        return ["a.bin", os.path.join("φδ", "out.vhd")]

    add(Case("OUTFILE in a Greek folder that does not exist (a folder by its ANSI text does)", no_greek_folder,
             -3, lambda c: progress(3, "a.bin"), lambda c: MSG_OUT,
             untouched=lambda d: {"a.bin": DEMO_BIN, "φδ": None, os.path.join("fd", "out.vhd"): None}, only=win))

    # A fullwidth quotation mark has the best-fit letter '"': Windows' ANSI
    # command line, split after that step, would name other files. (Wine does
    # not model that split.) The program opens the files of these very names,
    # and shows them with a plain quote.
    def fullwidth_quote(d):
        for decoy in ("in", "b.bin", "in b.bin"):
            write(os.path.join(d, decoy), other)
        write(os.path.join(d, "in＂ b.bin"), DEMO_BIN)
        return ["in＂ b.bin", "a＂ b.vhd"]

    add(Case("names with a fullwidth quotation mark: the files of those very names", fullwidth_quote, 1,
             lambda c: progress(6, "in＂ b.bin", "a＂ b.vhd"), NOTHING, outfile="a＂ b.vhd", words=demo,
             untouched=lambda d: {"in＂ b.bin": DEMO_BIN, "in": other, "b.bin": other, "in b.bin": other,
                                  "a": None, "b.vhd": None, "a b.vhd": None},
             only=win))

    # Code page 1252 has letters at 0x80-0x9F where Latin-1 has control
    # characters: the names open as typed (not as those bytes read as
    # Latin-1) and show in their code-page bytes, as they always have.
    cp_in, cp_out = "€ „quoted“ ….bin", "‰ Œuvre™.vhd"
    latin1 = lambda name: name.encode("cp1252").decode("latin-1")  # noqa: E731

    def code_page_names(d):
        write(os.path.join(d, cp_in), DEMO_BIN)
        write(os.path.join(d, latin1(cp_in)), other)
        return [cp_in, cp_out]

    add(Case("names with code-page letters in 0x80-0x9F", code_page_names, 1,
             lambda c: progress(6, cp_in, cp_out), NOTHING, outfile=cp_out, words=demo,
             untouched=lambda d: {cp_in: DEMO_BIN, latin1(cp_in): other, latin1(cp_out): None}))

    cases += windows_same_file_cases()
    cases += windows_standard_output_cases()
    cases += utf16_count_cases()

    # Command lines as they stand, argument 0 included, split by the C
    # runtime's own rules: the names open as it split them, also those
    # outside the code page.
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
    add(Case("raw command line of quotes, backslashes and an empty argument: Greek names open",
             raw('bin2ram "αβγ δ.bin" φ\\\\"ψ χ.vhd" ""', {"αβγ δ.bin": DEMO_BIN}, folders=["φ"]), 1,
             lambda c: progress(6, "αβγ δ.bin", "φ\\ψ χ.vhd"), NOTHING, outfile="φ\\ψ χ.vhd", words=demo,
             only=win, raw=True))
    # Text right after a quoted argument 0 stays in argument 0 (to
    # CommandLineToArgvW it is argument 1): reading x would overwrite in.bin.
    add(Case("raw command line with text after a quoted argument 0: it is part of argument 0",
             raw('"bin2ram"x in.bin out.vhd', {"in.bin": DEMO_BIN, "x": other}), 1,
             lambda c: progress(6, "in.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo,
             untouched=lambda d: {"in.bin": DEMO_BIN, "x": other}, only=win, raw=True))
    # A quote inside argument 0 opens quotes, as in any other argument, so
    # argument 1 is "in.bin" (to CommandLineToArgvW, "c in.bin out.vhd").
    add(Case("raw command line with a quote inside argument 0: it opens quotes",
             raw('a"b c" in.bin out.vhd" x', {"in.bin": DEMO_BIN}), 1,
             lambda c: progress(6, "in.bin", "out.vhd x"), NOTHING, outfile="out.vhd x", words=demo,
             untouched=lambda d: {"x": None}, only=win, raw=True))
    # The wide names come from that same split: a Greek INFILE opens there too.
    add(Case("raw command line with text after a quoted argument 0 and a Greek INFILE: it opens",
             raw('"bin2ram"x αβγ.bin out.vhd', {"αβγ.bin": DEMO_BIN, "x": other}), 1,
             lambda c: progress(6, "αβγ.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo,
             untouched=lambda d: {"αβγ.bin": DEMO_BIN, "x": other}, only=win, raw=True))
    return cases




def dos_path(unix_path: str) -> str:
    """A Unix path by its Wine name on drive Z:, which is the Unix root."""
    return "Z:" + unix_path.replace("/", "\\")


DRIVE_C: List[tempfile.TemporaryDirectory] = []


def drive_c_folder() -> str:
    """A folder of this table's run in the Wine prefix's drive_c, which is
    drive C:; made on first use, removed when the table ends."""
    if not DRIVE_C:
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        DRIVE_C.append(tempfile.TemporaryDirectory(prefix="bin2ram-e2e-", dir=os.path.join(prefix, "drive_c")))
    return DRIVE_C[0].name


def windows_same_file_cases() -> List[Case]:
    """One file by two drive letters, or by a \\\\?\\ name, where the drive
    number in the name says nothing: nothing may be truncated. A device is no
    file on disk and may be both names."""
    cases: List[Case] = []
    win = ("win32",)

    def on_c(sub: str) -> str:
        return "C:\\%s\\%s\\prog.bin" % (os.path.basename(drive_c_folder()), sub)

    def on_z(sub: str) -> str:
        return dos_path(os.path.join(drive_c_folder(), sub, "prog.bin"))

    routes = (("by drive C: and drive Z:", on_c, on_z),
              ("by drive Z: and drive C:", on_z, on_c),
              ("by drive C: and a \\\\?\\Z: name", on_c, lambda sub: "\\\\?\\" + on_z(sub)))
    for k, (how, infile, outfile) in enumerate(routes):
        sub = "case%d" % k

        def setup(d, sub=sub, infile=infile, outfile=outfile):
            write(os.path.join(drive_c_folder(), sub, "prog.bin"), DEMO_BIN)
            return [infile(sub), outfile(sub)]

        cases.append(Case("same file " + how, setup, -3, lambda c, sub=sub, infile=infile: progress(3, infile(sub)),
                          lambda c: MSG_SAME,
                          untouched=lambda d, sub=sub: {os.path.join(drive_c_folder(), sub, "prog.bin"): DEMO_BIN},
                          only=win))
    # And the current drive, by a relative name and a \\\\?\\ name.
    cases.append(same_file_case("same file by a relative name and a \\\\?\\Z: name",
                                lambda d: "\\\\?\\" + dos_path(os.path.join(d, "prog.bin")), only=win))

    cases.append(Case("NUL as INFILE and OUTFILE: converted", lambda d: ["NUL", "NUL"], 1,
                      lambda c: progress(6, "NUL", "NUL"), NOTHING,
                      untouched=lambda d: {"NUL": None, "nul": None}, only=win))
    return cases


def utf16_count_cases() -> List[Case]:
    """A UTF-16 file of N words, as Notepad saves one, counts 2N+2 words with
    a final line end (2N+1 big-endian) and 2N without, as README.txt and
    README.md say: 372 words with a final line end are refused, 372 without
    one are converted, NUL bytes and all."""
    cases: List[Case] = []
    for words, codec, final, count, what in (
            (372, "utf-16-le", True, 746, "372 words and a final line end are refused"),
            (372, "utf-16-le", False, 744, "372 words and no final line end pass"),
            (400, "utf-16-be", True, 801, "BE: 400 words count as 801"),
            (400, "utf-16-le", False, 800, "400 words and no final line end count as 800")):
        text = bin_file(words16(words, words), sep=b"\r\n").decode("ascii")
        text = text if final else text[:-2]
        bom = b"\xff\xfe" if codec == "utf-16-le" else b"\xfe\xff"
        data = bom + text.encode(codec)
        tokens = split_words(data)
        assert len(tokens) == count, "%s: the split gives %d words, the READMEs %d" % (what, len(tokens), count)
        cases.append(counted("u16.bin", "out.vhd", tokens, data, name="UTF-16, " + what))
    return cases


def windows_standard_output_cases() -> List[Case]:
    """Standard output redirected by a Unix shell under Wine: the handle Wine
    makes of the descriptor gives no file information, so whether it is
    INFILE or OUTFILE cannot be told, and the progress is left out, also when
    it is another file. Not a word of it may land in OUTFILE. (cmd's own
    redirections, which give full handles, are run by
    tests/win32/check-convert.py.)"""
    cases: List[Case] = []
    for redirect, how in ((">", "a Unix >"), (">>", "a Unix >> (append)")):
        def setup(d):
            write(os.path.join(d, "demo.bin"), DEMO_BIN)
            write(os.path.join(d, "ram.vhd"), KEEP)
            return ["demo.bin", "ram.vhd"]

        cases.append(Case("standard output as OUTFILE by %s under Wine: the module alone" % how,
                          setup, 1, NOTHING, NOTHING, outfile="ram.vhd", words=lambda d: DEMO_WORDS,
                          wrapper=("sh", "-c", 'exec "$@" %s ram.vhd' % redirect, "sh"), only=("win32",)))
    cases.append(Case("standard output as another file by a Unix > under Wine: cannot be told, no progress",
                      with_demo_bin("demo.bin", ["demo.bin", "ram.vhd"]), 1, NOTHING, NOTHING,
                      outfile="ram.vhd", words=lambda d: DEMO_WORDS, written=lambda c: {"log.txt": b""},
                      wrapper=("sh", "-c", 'exec "$@" > log.txt', "sh"), only=("win32",)))
    return cases


# --- hostile input -------------------------------------------------------------
# Large inputs are written to disk a block at a time and their output files are
# compared a block at a time, so the table itself stays small in memory.

MODEL: Optional[Model] = None  # set by main(); lays out the expected text of the large cases


def counted(infile: str, outfile: str, words: List[bytes], data: bytes, name: str, **kw) -> Case:
    """A run whose status follows from the number of words: 1, or -5 past 744."""

    def setup(d):
        write(os.path.join(d, infile), data)
        return [infile, outfile]

    if len(words) <= LOAD_WORDS:
        return ok(infile, outfile, lambda d: words, lambda: data, name=name, **kw)
    return Case(name, setup, -5, lambda c: progress(5, infile, outfile), lambda c: too_many(infile, len(words)),
                outfile=outfile, words=lambda d: words, **kw)


def compare_blocks(path: str, eol: bytes, blocks) -> Optional[str]:
    """Compares the file with the concatenation of `blocks`, reading it a block at a time."""
    pos = lines = 0
    with open(path, "rb") as f:
        for block in blocks:
            if eol != b"\n":
                block = block.replace(b"\n", eol)
            got = f.read(len(block))
            if got != block:
                return "output file " + first_difference(got, block, pos, lines + 1)
            pos += len(block)
            lines += block.count(b"\n")
        extra = f.read(40)
    return "output file runs on past byte %d: %r" % (pos, extra) if extra else None


def peak_rss_kib(cmd: List[str], cwd: str, timeout: float) -> Optional[int]:
    """Runs `cmd` and returns its peak resident set size, or None if it did not
    end in time. Only this child is measured (wait4), not earlier ones. Linux
    counts the forking process's own peak in the child's, so the figure never
    drops below this script's; a program that keeps its words still shows."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while True:
        pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = 0  # reaped here; keeps Popen from waiting again
            return usage.ru_maxrss
        if time.monotonic() > deadline:
            proc.kill()
            os.wait4(proc.pid, 0)
            proc.returncode = -9
            return None
        time.sleep(0.02)


def limit_address_space(kib: int) -> None:
    resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))


def child_setup(as_kib: Optional[int], stack_kib: Optional[int], closed: tuple):
    """What the program's process sets up for itself before it starts."""
    if not (as_kib or stack_kib or closed):
        return None

    def setup():
        if as_kib:
            limit_address_space(as_kib)
        if stack_kib:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_kib * 1024, stack_kib * 1024))
        for fd in closed:
            os.close(fd)
    return setup


def peak_rss_of(pid: int) -> Optional[int]:
    """The process's own peak resident size in KiB (VmHWM), which, unlike the
    rusage of a child, does not start from the parent's."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def open_fifo_for_writing(path: str, proc: subprocess.Popen) -> Optional[int]:
    """Opens the FIFO once the program has opened it for reading; None if the
    program ends first."""
    while proc.poll() is None:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            time.sleep(0.01)
            continue
        os.set_blocking(fd, True)
        return fd
    return None


def feed_fifo(path: str, proc: subprocess.Popen, blocks) -> Optional[int]:
    """Writes `blocks` into the FIFO and returns the program's peak RSS as it
    stands once it has read them, before the input ends. None if it ended
    before reading everything."""
    fd = open_fifo_for_writing(path, proc)
    if fd is None:
        return None
    try:
        for block in blocks:
            write_all(fd, block)
        # The pipe holds at most 64 KiB that the program has not yet read;
        # wait until it is drained, so that the peak covers the whole input.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and proc.poll() is None and unread(fd) > 0:
            time.sleep(0.01)
        return peak_rss_of(proc.pid)
    except BrokenPipeError:
        return None
    finally:
        os.close(fd)


def write_all(fd: int, block: bytes) -> None:
    view = memoryview(block)
    while view:
        view = view[os.write(fd, view):]


def unread(fd: int) -> int:
    """Bytes written into the pipe that its reader has not taken yet."""
    n = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, n)
    return n[0]


def hostile_cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    # Tokens of any length go through in constant memory: a 100 MB leading
    # token and then a 200 MB word, fed through a FIFO so that nothing of the
    # input is on disk, under an address-space limit of 64 MiB. The output is
    # read back through a FIFO too and compared as it arrives. The peak RSS
    # must stay within 512 KiB of the demo program's, measured the same way.
    chunk = token_bytes(1 << 20, 300)
    lead_chunks, word_chunks = 100, 200
    rss_slack_kib = 512

    def fifo_words(d):
        os.mkfifo(os.path.join(d, "prog.fifo"))
        os.mkfifo(os.path.join(d, "out.vhd"))
        return ["prog.fifo", "out.vhd"]

    def drive_fifo_words(c, d, proc):
        got: List[Optional[str]] = []

        def read_back():
            line = itertools.chain([b'   "'], [chunk] * word_chunks, [b'",\n'])
            got.append(compare_blocks(os.path.join(d, "out.vhd"), c.platform.eol,
                                      MODEL.blocks(b"out.vhd", line, 1)))

        reader = threading.Thread(target=read_back, daemon=True)
        reader.start()
        blocks = itertools.chain([chunk] * lead_chunks, [b"\n"], [chunk] * word_chunks, [b"\n"])
        peak = feed_fifo(os.path.join(d, "prog.fifo"), proc, blocks)
        reader.join(120)
        if reader.is_alive() or not got:
            return "the output FIFO was not read to its end"
        if got[0]:
            return got[0]
        if c.sanitized:
            return None
        if peak is None:
            return "the program ended before it had read its input"
        base = demo_peak_rss(c, d)
        if base is None:
            return "could not measure the demo program's peak RSS"
        if peak > base + rss_slack_kib:
            return "peak RSS %d KiB with a 200 MB word, %d KiB for the demo program" % (peak, base)
        print("      peak RSS %d KiB for 300 MB of tokens, %d KiB for the demo program" % (peak, base))
        return None

    # Not under qemu-user: the emulator alone asks for more address space
    # than the limit, and the peak RSS would be its own.
    add(Case("100 MB leading token and a 200 MB word through FIFOs, in constant memory", fifo_words, 1,
             lambda c: progress(6, "prog.fifo", "out.vhd"), NOTHING, drive=drive_fifo_words,
             limit_as_kib=65536, only=("linux-native",), timeout=300))

    # A failed write ends the run: with an endless INFILE it would otherwise
    # read for ever.
    add(Case("endless INFILE into a full disk stops at the first failed write",
             lambda d: ["/dev/urandom", "/dev/full"], -6,
             lambda c: progress(5, "/dev/urandom", "/dev/full"), lambda c: MSG_WRITE,
             only=("linux",), timeout=30))

    # 10 million words, about 170 MB: all of them written, then refused. The
    # file repeats one block of distinct words so that it can be written and
    # checked a block at a time.
    block_words = words16(10000, 10 ** 7)
    repeats = 1000
    many = 10000 * repeats
    word_block = b"\n".join(block_words) + b"\n"
    line_block = b"".join(element(w) + b"\n" for w in block_words)
    rss_slack_kib = 16 * 1024

    def ten_million(d):
        write_blocks(os.path.join(d, "huge.bin"), itertools.chain([b"0000000000000000\n"], [word_block] * repeats))
        write(os.path.join(d, "small.bin"), bin_file(block_words[:1000]))
        return ["huge.bin", "out.vhd"]

    def check_ten_million(c, path):
        why = compare_blocks(path, c.platform.eol, MODEL.blocks(b"out.vhd", [line_block] * repeats, many))
        if why:
            return why
        # Memory must not grow with the number of words: the peak resident
        # size of a 10-million-word run stays within a few MiB of a 1000-word run.
        if not hasattr(os, "wait4"):
            return None
        d = os.path.dirname(path)
        sink = os.devnull if c.platform.name == "linux" else "NUL"
        rss = [peak_rss_kib(c.platform.runner + [c.exe, name, sink], d, 300) for name in ("small.bin", "huge.bin")]
        if None in rss:
            return "timed out while measuring memory"
        if rss[1] > rss[0] + rss_slack_kib:
            return "peak memory grows with the words: %d KiB for 1000 words, %d KiB for %d" % (rss[0], rss[1], many)
        return None

    add(Case("10 million words: written in full, then refused, in constant memory", ten_million, -5,
             lambda c: progress(5, "huge.bin", "out.vhd"), lambda c: too_many("huge.bin", many),
             outfile="out.vhd", check_output=check_ten_million, timeout=300))

    # One token of 100 MB with no white space: handed on whole. The token
    # repeats a block of random token bytes whose length is prime, so no block
    # boundary of the reader or the writer lines up with it.
    piece = token_bytes(65521, 100, b"01!#$%&()*+-./:;<=>?@[]^_`{|}~abcXYZ\x00\x7f\x80\xc3\xa9\xff")
    pieces = 100 * 10 ** 6 // len(piece) + 1

    def long_token(d):
        write_blocks(os.path.join(d, "long.bin"), itertools.chain([b"lead\n"], [piece] * pieces))
        return ["long.bin", "out.vhd"]

    def check_long_token(c, path):
        line = itertools.chain([b'   "'], [piece] * pieces, [b'",\n'])
        return compare_blocks(path, c.platform.eol, MODEL.blocks(b"out.vhd", line, 1))

    add(Case("a single 100 MB token with no white space is copied whole", long_token, 1,
             lambda c: progress(6, "long.bin", "out.vhd"), NOTHING, outfile="out.vhd",
             check_output=check_long_token, timeout=300))
    # The same, small enough for a run under valgrind: 2 MiB of digits.
    digits = token_bytes(2 << 20, 2)
    add(ok("long.bin", "out.vhd", lambda d: [digits], lambda: b"lead\n" + digits + b"\n",
           name="a 2 MiB token is one word"))

    # The last word is exactly 16 bytes, with nothing after it, and ends the
    # first read block: a look past the data is a look past the block.
    last = b"0110011001100110"
    block_end = b"lead" + b"\n" * ((1 << 16) - 4 - len(last)) + last
    add(ok("end.bin", "out.vhd", lambda d: [last], lambda: block_end,
           name="the last word ends the first read block, with no line end after it"))

    # Random bytes. Ctrl-Z is left out: it ends a text file on Windows and has
    # cases of its own above.
    rng = random.Random(256)
    noise = bytes(b for b in rng.randbytes(200000) if b != 0x1A)
    add(counted("noise.bin", "out.vhd", split_words(noise), noise, "random binary bytes"))

    # Only white space and NUL bytes: NUL is a token byte, not white space.
    # (Not nul.bin: NUL is a device name on Windows, whatever the extension.)
    rng = random.Random(0)
    nul_space = bytes(rng.choice(b"\x00\x00\x00 \t\n\v\f\r") for _ in range(3000))
    nul_words = split_words(nul_space)
    assert nul_words and all(set(w) == {0} for w in nul_words)
    add(counted("zeros.bin", "out.vhd", nul_words, nul_space, "only white space and NUL bytes: NUL is a token byte"))

    # File names that a format string, a shell or an option parser would trip on.
    add(ok("-in %s%n 100% x.bin", "-out %d %% y.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN,
           name="names with percent signs, spaces and a leading dash"))
    # On Windows Ω is outside the ANSI code page: it opens, and shows as O.
    add(ok("-Grüße %s Ωmega.bin", "-résumé %n ž.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN,
           name="names with non-ASCII letters, percent signs, spaces and a leading dash"))
    cases += lost_data_cases()
    return cases


def private_dev(d: str) -> Optional[str]:
    """Mounts an empty /dev in a mount namespace of its own, as the case with
    no /dev/null does (a chroot whose / is no mount point cannot)."""
    return skip.run_probe(["unshare", "--mount", "--propagation", "private",
                           "sh", "-c", "mount -t tmpfs none /dev && test ! -e /dev/null"], d)


def private_tmpfs(d: str) -> Optional[str]:
    """Mounts a tmpfs on a folder in a mount namespace of its own, as the
    case of one inode number on two devices does."""
    os.mkdir(os.path.join(d, "probe"))
    return skip.run_probe(["unshare", "--mount", "--propagation", "private",
                           "sh", "-c", "mount -t tmpfs none probe && : > probe/file"], d)


def loop_device(node: bool) -> Callable[[str], Optional[str]]:
    """Attaches a loop device to a file in the folder, and detaches it; with
    `node`, also reads the device through a node of its own made there."""
    def probe(d: str) -> Optional[str]:
        image = os.path.join(d, "probe.img")
        write(image, bytes(8192))
        found = subprocess.run(["losetup", "--find", "--show", image], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if found.returncode != 0:
            said = found.stderr.decode(errors="replace").strip().splitlines()
            return said[0] if said else "losetup --find --show exited %d" % found.returncode
        dev = found.stdout.decode().strip()
        try:
            if node:
                path = os.path.join(d, "probe.node")
                os.mknod(path, 0o600 | stat.S_IFBLK, os.stat(dev).st_rdev)
                with open(path, "rb") as f:
                    f.read(512)
        except OSError as e:
            return "%s: %s" % (path, e.strerror)
        finally:
            subprocess.run(["losetup", "--detach", dev], check=False)
        return None
    return probe


def with_demo_bin(infile: str, args: List[str]) -> Callable[[str], List[str]]:
    """A setup that saves the demo program as `infile` and returns `args`."""
    def setup(d):
        write(os.path.join(d, infile), DEMO_BIN)
        return args
    return setup


def lost_data_cases() -> List[Case]:
    """Runs where the user's data is at stake, or a wait could last for ever:
    one file by two roads, closed standard descriptors, line ends in
    OUTFILE's name, a small stack, the end of a terminal's input, a read
    error in the same run as a write error, character devices and inode
    numbers that are not one file, and standard output as OUTFILE."""
    cases: List[Case] = []
    add = cases.append
    linux = ("linux",)

    # A FIFO or a pipe as both names: the program would hold the write end of
    # its own input and never see its end. The time limit turns a hang into
    # a failure.
    def same_fifo(second: str):
        def setup(d):
            os.mkfifo(os.path.join(d, "prog.fifo"))
            if second != "prog.fifo":
                os.link(os.path.join(d, "prog.fifo"), os.path.join(d, second))
            return ["prog.fifo", second]
        return setup

    def feed_demo(c, d, proc):
        fd = open_fifo_for_writing(os.path.join(d, "prog.fifo"), proc)
        if fd is None:
            return "the program ended before it opened its input"
        try:
            write_all(fd, DEMO_BIN)
        except BrokenPipeError:
            pass
        finally:
            os.close(fd)
        return None

    for second, how in (("prog.fifo", "the same name"), ("link.fifo", "a hard link")):
        add(Case("same FIFO by %s: refused, not waited on" % how, same_fifo(second), -3,
                 lambda c: progress(3, "prog.fifo"), lambda c: MSG_SAME, drive=feed_demo,
                 untouched=lambda d: {"out.vhd": None}, only=linux, timeout=20))
    add(Case("a pipe as both names (/dev/stdin twice): refused, not waited on",
             lambda d: ["/dev/stdin", "/dev/stdin"], -3, lambda c: progress(3, "/dev/stdin"),
             lambda c: MSG_SAME, stdin_data=DEMO_BIN, only=linux, timeout=20))

    # One block device by one name and by two nodes: refused before it is
    # written, so the disk behind it keeps its bytes.
    image = DEMO_BIN + b"\n" * (8192 - len(DEMO_BIN))
    attached: Dict[str, str] = {}  # the loop device of the case that runs

    def same_block_device(second_node: bool):
        def setup(d):
            write(os.path.join(d, "disk.img"), image)
            dev = subprocess.run(["losetup", "--find", "--show", os.path.join(d, "disk.img")],
                                 stdout=subprocess.PIPE, check=True).stdout.decode().strip()
            attached["dev"] = dev
            if not second_node:
                return [dev, dev]
            os.mknod(os.path.join(d, "disk.node"), 0o600 | stat.S_IFBLK, os.stat(dev).st_rdev)
            return [dev, "disk.node"]
        return setup

    def detach(d):
        if "dev" in attached:
            subprocess.run(["losetup", "--detach", attached.pop("dev")], check=False)

    for second_node, how in ((False, "by one name"), (True, "by two device nodes")):
        add(Case("same block device %s: refused, not overwritten" % how, same_block_device(second_node), -3,
                 lambda c: progress(3, attached["dev"]), lambda c: MSG_SAME,
                 untouched=lambda d: {"disk.img": image}, only=linux,
                 unavailable=skip.all_of(skip.root("attach a loop device"), skip.tool("losetup"),
                                         skip.tries("read a loop device through a node of its own" if second_node
                                                   else "attach a loop device", loop_device(second_node))),
                 teardown=detach))

    # Closed standard descriptors: INFILE and OUTFILE must not take them, or
    # the progress text lands in the module. Names of some 3000 bytes make
    # the progress text outgrow the standard output's buffer while OUTFILE
    # is being written, rather than at the end.
    deep = os.path.join(*["f" * 200] * 14)
    deep_in, deep_out = os.path.join(deep, "in.bin"), os.path.join(deep, "out.vhd")
    for closed, which in (((0, 1), "standard input and output"), ((0, 1, 2), "all three standard descriptors")):
        add(Case("%s closed: the module holds no progress text" % which,
                 with_demo_bin(deep_in, [deep_in, deep_out]), 1,
                 NOTHING, NOTHING, outfile=deep_out, words=lambda d: DEMO_WORDS, closed_fds=closed,
                 untouched=lambda d: {deep_in: DEMO_BIN}, only=linux))

    # No /dev/null to fill a closed descriptor with (a private mount
    # namespace with an empty /dev): the run stops before it opens anything.
    add(Case("standard input closed and no /dev/null: nothing is opened",
             with_demo_bin("in.bin", ["in.bin", "out.vhd"]), -8, NOTHING,
             lambda c: b"Error: Cannot open /dev/null\n", untouched=lambda d: {"in.bin": DEMO_BIN, "out.vhd": None},
             wrapper=("unshare", "--mount", "--propagation", "private", "sh", "-c",
                      'mount -t tmpfs none /dev && exec "$@" <&-', "sh"),
             unavailable=skip.all_of(skip.root("mount an empty /dev in a namespace of its own"), skip.tool("unshare"),
                                     skip.tries("mount an empty /dev in a private mount namespace", private_dev)),
             only=linux))

    # Line ends in OUTFILE's name: the header stays one comment line, the
    # words stay on their lines, and the messages show the name as typed.
    add(ok("in.bin", "a\nb\rc\vd\fe\r\n.vhd", lambda d: DEMO_WORDS, lambda: DEMO_BIN,
           name="line ends in OUTFILE's name: the header line stays one line", only=linux))

    # The blocks are not on the stack: a small stack limit still gives the
    # whole module, over an OUTFILE that was there before.
    def small_stack(d):
        write(os.path.join(d, "in.bin"), DEMO_BIN)
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["in.bin", "out.vhd"]

    add(Case("a 64 KiB stack limit: the whole module", small_stack, 1, lambda c: progress(6, "in.bin", "out.vhd"),
             NOTHING, outfile="out.vhd", words=lambda d: DEMO_WORDS, limit_stack_kib=64,
             # qemu-user gives the program a stack of its own whatever the limit.
             only=("linux-native",)))

    # One Ctrl-D on an empty line ends a terminal's input; it is not read
    # again, so a second one is never needed.
    typed_words = [b"0000000000000001", b"1111000011110000"]
    add(Case("a terminal as INFILE: one Ctrl-D ends the input",
             lambda d: ["/dev/stdin", "out.vhd"], 1, lambda c: progress(6, "/dev/stdin", "out.vhd"), NOTHING,
             outfile="out.vhd", words=lambda d: typed_words,
             terminal=b"lead " + typed_words[0] + b"\n" + typed_words[1] + b"\n\x04", only=linux, timeout=20))

    # A read error and a write error in one run: the write error is told.
    add(Case("read error into a full disk: the write error is told", lambda d: ["/proc/self/mem", "/dev/full"], -6,
             lambda c: progress(5, "/proc/self/mem", "/dev/full"), lambda c: MSG_WRITE, only=linux))

    # A character device may be both names, and the run tells every line.
    add(Case("/dev/null as INFILE and OUTFILE: converted", lambda d: ["/dev/null", "/dev/null"], 1,
             lambda c: progress(6, "/dev/null", "/dev/null"), NOTHING, only=linux))

    # A closed standard error is filled with the null device, which INFILE
    # then reaches by its name: an empty program.
    add(Case("/dev/stderr as INFILE with standard error closed: read as the null device",
             lambda d: ["/dev/stderr", "out.vhd"], 1, lambda c: progress(6, "/dev/stderr", "out.vhd"), NOTHING,
             outfile="out.vhd", words=lambda d: [], closed_fds=(2,), only=linux))

    # Two fresh tmpfs give their first files the same inode number: one file
    # is its device and its inode, not its inode alone. The wrapper copies
    # the module out before the mounts go with the namespace, and fails
    # unless the two inode numbers are indeed the same.
    add(Case("same inode number on two devices: converted",
             with_demo_bin("demo.bin", ["a/prog.bin", "b/out.vhd"]), 1, lambda c: progress(6, "a/prog.bin", "b/out.vhd"), NOTHING,
             outfile="out.vhd", shown_outfile="b/out.vhd", words=lambda d: DEMO_WORDS,
             wrapper=("unshare", "--mount", "--propagation", "private", "sh", "-c",
                      'mkdir a b && mount -t tmpfs none a && mount -t tmpfs none b && cp demo.bin a/prog.bin'
                      ' && "$@"; s=$?; cp b/out.vhd out.vhd'
                      ' && [ "$(stat -c %i a/prog.bin)" = "$(stat -c %i b/out.vhd)" ] || s=99; exit $s', "sh"),
             unavailable=skip.all_of(skip.root("mount two tmpfs in a namespace of its own"), skip.tool("unshare"),
                                     skip.tries("mount a tmpfs in a private mount namespace", private_tmpfs)),
             only=linux))
    cases += standard_output_cases()
    cases += account_cases()
    return cases


def standard_output_cases() -> List[Case]:
    """OUTFILE that is the program's own standard output, by any name, holds
    the module and nothing else; a terminal, being a character device, still
    shows every line."""
    cases: List[Case] = []
    linux = ("linux",)
    piped = '{ "$@"; echo $? > status; } | cat > ram.vhd; exit "$(cat status)"'
    for outfile, redirect, how in (("/dev/stdout", 'exec "$@" > ram.vhd', "/dev/stdout > ram.vhd"),
                                   ("/proc/self/fd/1", 'exec "$@" > ram.vhd', "/proc/self/fd/1 > ram.vhd"),
                                   ("/dev/stdout", piped, "/dev/stdout | cat > ram.vhd"),
                                   ("ram.vhd", 'exec "$@" > ram.vhd', "ram.vhd > ram.vhd"),
                                   ("ram.vhd", 'exec "$@" >> ram.vhd', "ram.vhd >> ram.vhd")):
        def setup(d, outfile=outfile):
            write(os.path.join(d, "demo.bin"), DEMO_BIN)
            write(os.path.join(d, "ram.vhd"), KEEP)
            return ["demo.bin", outfile]

        cases.append(Case("standard output as OUTFILE, %s: the module alone" % how, setup, 1, NOTHING, NOTHING,
                          outfile="ram.vhd", shown_outfile=outfile, words=lambda d: DEMO_WORDS,
                          wrapper=("sh", "-c", redirect, "sh"), only=linux))

    def on_terminal(c: Ctx) -> bytes:
        before, after = progress(5, "demo.bin", "/dev/stdout"), progress(6, "demo.bin", "/dev/stdout")
        return before + MODEL.file(b"/dev/stdout", DEMO_WORDS, b"\n") + after[len(before):]

    cases.append(Case("a terminal as standard output and OUTFILE: every progress line",
                      with_demo_bin("demo.bin", ["demo.bin", "/dev/stdout"]), 1, on_terminal, NOTHING,
                      wrapper=(sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "on_terminal.py")),
                      only=linux, timeout=30))
    return cases


def account_cases() -> List[Case]:
    """Progress goes to standard output only while standard output is neither
    INFILE nor OUTFILE: never a byte of it in either file, whether the run
    succeeds or fails and whichever way standard output reaches the file.
    And a log of both streams reads in the order of events: the progress
    told so far, then the message."""
    cases: List[Case] = []
    linux = ("linux",)
    here = os.path.dirname(os.path.abspath(__file__))

    def sh(redirect: str) -> tuple:
        return ("sh", "-c", redirect, "sh")

    # Standard output on INFILE: the status is what it would be with any
    # other standard output, and INFILE keeps every byte.
    for outfile, status, err in (("out.vhd", 1, NOTHING), ("prog.bin", -3, lambda c: MSG_SAME),
                                 ("/dev/stdout", -3, lambda c: MSG_SAME)):
        for redirect, how in ((">>", "appended to"), ("1<>", "read-write on")):
            written = outfile == "out.vhd"
            cases.append(Case(
                "standard output %s INFILE, OUTFILE %s: no progress in INFILE" % (how, outfile),
                with_demo_bin("prog.bin", ["prog.bin", outfile]), status, NOTHING, err,
                outfile="out.vhd" if written else None, words=lambda d: DEMO_WORDS,
                untouched=lambda d: {"prog.bin": DEMO_BIN},
                wrapper=sh('exec "$@" %s prog.bin' % redirect), only=linux))

    # A failed run with standard output on OUTFILE: the last good module stays.
    def old_module(c: Ctx) -> bytes:
        return MODEL.file(b"out.vhd", DEMO_WORDS, b"\n")

    for infile, outfile, redirect, how in (("missing.bin", "out.vhd", ">> out.vhd", "appended to it"),
                                           ("missing.bin", "/dev/stdout", "1<> out.vhd", "read-write on it"),
                                           ("folder", "out.vhd", ">> out.vhd", "appended to it")):
        def setup(d, infile=infile, outfile=outfile):
            os.mkdir(os.path.join(d, "folder"))
            write(os.path.join(d, "out.vhd"), MODEL.file(b"out.vhd", DEMO_WORDS, b"\n"))
            return [infile, outfile]

        cases.append(Case("INFILE %s, OUTFILE %s and standard output %s: the old module keeps every byte"
                          % (infile, outfile, how),
                          setup, -2, NOTHING, lambda c: MSG_IN, written=lambda c: {"out.vhd": old_module(c)},
                          wrapper=sh('exec "$@" ' + redirect), only=linux))

    # A truncation that fails leaves OUTFILE whole: a memfd sealed against
    # shrinking, reached by its /proc name, which open() reopens.
    def sealed_setup(d):
        write(os.path.join(d, "prog.bin"), DEMO_BIN)
        write(os.path.join(d, "memfd.before"), SEALED_BYTES)
        return ["prog.bin", "MEMFD"]

    cases.append(Case("OUTFILE a memfd sealed against shrinking: refused, every old byte kept", sealed_setup, -3,
                      lambda c: progress(3, "prog.bin"), lambda c: MSG_OUT,
                      written=lambda c: {"memfd.after": SEALED_BYTES},
                      wrapper=(sys.executable, os.path.join(here, "sealed_memfd.py"), "memfd.before", "memfd.after"),
                      unavailable=skip.tries("seal a memfd against shrinking", seal_a_memfd), only=linux))

    # OUTFILE that cannot be opened for writing, though standard output is
    # appended to it: for root, a file that allows appends only; for a user
    # whom modes stop, one made read-only after the shell opened it. Only the
    # name tells that it is standard output, and nothing is appended.
    as_root = os.geteuid() == 0

    def cannot_write(d):
        write(os.path.join(d, "prog.bin"), DEMO_BIN)
        write(os.path.join(d, "ro.vhd"), MODEL.file(b"ro.vhd", DEMO_WORDS, b"\n"))
        if as_root:
            set_append_only(os.path.join(d, "ro.vhd"), True)
        return ["prog.bin", "ro.vhd"]

    cases.append(Case("OUTFILE that cannot be opened for writing, standard output appended to it: nothing appended",
                      cannot_write, -3, NOTHING, lambda c: MSG_OUT,
                      written=lambda c: {"ro.vhd": MODEL.file(b"ro.vhd", DEMO_WORDS, b"\n")},
                      wrapper=sh('exec "$@" >> ro.vhd' if as_root
                                 else 'exec >> ro.vhd && chmod a-w ro.vhd && exec "$@"'), only=linux,
                      unavailable=skip.tries("make a file append-only", append_only_probe) if as_root
                      else lambda: None,
                      teardown=lambda d: set_append_only(os.path.join(d, "ro.vhd"), False) if as_root else None))

    # One log for both streams, straight to a file and through a pipe.
    big = words16(LOAD_WORDS + 57, 24)
    runs = (
        ("INFILE missing", -2, lambda d: ["missing.bin", "o.vhd"],
         lambda c: progress(1) + MSG_IN),
        ("OUTFILE in a missing folder", -3, lambda d: with_demo_bin("prog.bin", ["prog.bin", "nd/x/o.vhd"])(d),
         lambda c: progress(3, "prog.bin") + MSG_OUT),
        ("801 words", -5, lambda d: write(os.path.join(d, "big.bin"), bin_file(big)) or ["big.bin", "o.vhd"],
         lambda c: progress(5, "big.bin", "o.vhd") + too_many("big.bin", len(big))),
        ("success", 1, lambda d: with_demo_bin("prog.bin", ["prog.bin", "o.vhd"])(d),
         lambda c: progress(6, "prog.bin", "o.vhd")),
    )
    for what, status, setup, log in runs:
        for how, redirect in (("both to a file", 'exec "$@" > log 2>&1'),
                              ("both through a pipe", '{ "$@" 2>&1; echo $? > status; } | cat > log; '
                                                      'exit "$(cat status)"')):
            cases.append(Case("one log of both streams, %s, %s: lines in the order of events" % (how, what),
                              setup, status, NOTHING, NOTHING, written=lambda c, log=log: {"log": log(c)},
                              wrapper=sh(redirect), only=linux))
    return cases


# What the sealed memfd holds before the run: more than a module, so that
# a truncation left out shows as an old tail after it.
SEALED_BYTES = KEEP * 3226


def seal_a_memfd(d: str) -> Optional[str]:
    try:
        fd = os.memfd_create("probe", os.MFD_ALLOW_SEALING)
    except (AttributeError, OSError) as e:
        return "memfd_create: %s" % e
    try:
        os.write(fd, b"x")
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
    except (AttributeError, OSError) as e:
        os.close(fd)
        return "F_ADD_SEALS: %s" % e
    try:
        os.ftruncate(fd, 0)
        return "a memfd sealed against shrinking was truncated all the same"
    except OSError:
        return None
    finally:
        os.close(fd)


# The file attribute flags of ext2 and its heirs, by ioctl, as chattr sets
# them: FS_IOC_GETFLAGS and FS_IOC_SETFLAGS, whose number holds the size of
# a long, and the append-only flag.
FS_IOC_GETFLAGS = (2 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 1
FS_IOC_SETFLAGS = (1 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 2
FS_APPEND_FL = 0x20


def set_append_only(path: str, on: bool) -> None:
    if not os.path.exists(path):
        return
    fd = os.open(path, os.O_RDONLY)
    try:
        flags = array.array("i", [0])
        fcntl.ioctl(fd, FS_IOC_GETFLAGS, flags, True)
        flags[0] = flags[0] | FS_APPEND_FL if on else flags[0] & ~FS_APPEND_FL
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, flags, True)
    finally:
        os.close(fd)


def append_only_probe(d: str) -> Optional[str]:
    path = os.path.join(d, "probe")
    write(path, b"")
    try:
        set_append_only(path, True)
    except OSError as e:
        return "FS_IOC_SETFLAGS: %s" % e
    try:
        os.open(path, os.O_WRONLY)
        return "an append-only file opened for writing"
    except OSError:
        return None
    finally:
        set_append_only(path, False)


def demo_peak_rss(c: Ctx, d: str) -> Optional[int]:
    """Peak RSS of the demo program run as the FIFO case runs, with its
    input through a FIFO and the same address-space limit."""
    fifo = os.path.join(d, "demo.fifo")
    os.mkfifo(fifo)
    proc = subprocess.Popen([c.exe, "demo.fifo", "demo.vhd"], cwd=d, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=lambda: limit_address_space(65536))
    peak = feed_fifo(fifo, proc, [DEMO_BIN])
    proc.wait(60)
    return peak if proc.returncode == 1 else None


# --- running -----------------------------------------------------------------

def run_case(case: Case, ctx: Ctx, model: Model, keep: bool) -> List[str]:
    d = tempfile.mkdtemp(prefix="bin2ram-e2e-")
    try:
        args = case.setup(d)
        before = case.untouched(d)
        if case.raw:
            cmd = ctx.platform.runner + [ctx.launcher, ctx.platform.argv0(ctx.exe)] + args
        else:
            cmd = list(case.wrapper) + ctx.platform.runner + [ctx.exe] + args
        # The sanitizers need more address space and stack than a plain build.
        limit = None if ctx.sanitized else case.limit_as_kib
        stack = None if ctx.sanitized else case.limit_stack_kib
        stdin = subprocess.DEVNULL
        master = None
        if case.stdin_data is not None:
            stdin = subprocess.PIPE
        elif case.terminal is not None:
            master, stdin = os.openpty()
        try:
            proc = subprocess.Popen(cmd, cwd=d, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=dict(os.environ, **ctx.platform.env),
                                    preexec_fn=child_setup(limit, stack, case.closed_fds))
        finally:
            if master is not None:
                os.close(stdin)
        if master is not None:
            # Typed as a user would, once the program is waiting for it; the
            # terminal stays open until the program has ended.
            time.sleep(0.2)
            write_all(master, case.terminal)
        driven: List[Optional[str]] = []
        driver = None
        if case.drive is not None:
            driver = threading.Thread(target=lambda: driven.append(case.drive(ctx, d, proc)), daemon=True)
            driver.start()
        try:
            stdout, stderr = proc.communicate(input=case.stdin_data, timeout=case.timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            return ["timed out after %d s" % case.timeout]
        finally:
            if master is not None:
                os.close(master)
        problems = []
        if driver is not None:
            driver.join(60)
            if driver.is_alive():
                problems.append("the FIFO driver did not finish")
            elif driven[0]:
                problems.append(driven[0])
        eol = ctx.platform.eol

        def text(b: bytes) -> bytes:
            return b.replace(b"\n", eol) if eol != b"\n" else b

        if proc.returncode != case.status & 0xFF:
            problems.append("exit status %d, expected %d%s" % (
                proc.returncode, case.status & 0xFF,
                ": the runner's status for the errors it found" if proc.returncode == ctx.platform.report_status
                else ""))
        if ctx.platform.report:
            problems += runner_report(os.path.join(d, ctx.platform.report))
        for stream, got, want in (("stdout", stdout, text(case.stdout(ctx))),
                                  ("stderr", stderr, text(case.stderr(ctx)))):
            if got != want:
                problems.append("%s %s" % (stream, first_difference(got, want)))
        if case.outfile is not None:
            # A backslash in OUTFILE is a folder separator on Windows.
            path = os.path.join(d, case.outfile.replace("\\", "/") if ctx.platform.name == "win32" else case.outfile)
            if not os.path.isfile(path):
                problems.append("no output file %s" % case.outfile)
            elif case.check_output is not None:
                why = case.check_output(ctx, path)
                if why:
                    problems.append(why)
            else:
                with open(path, "rb") as f:
                    got = f.read()
                want = model.file(header_name(enc(case.shown_outfile or case.outfile)), case.words(d), eol)
                if got != want:
                    problems.append("output file " + first_difference(got, want))
        for rel, content in case.written(ctx).items():
            path = os.path.join(d, rel)
            if not os.path.isfile(path):
                problems.append("no file %s" % rel)
                continue
            with open(path, "rb") as f:
                got = f.read()
            if got != text(content):
                problems.append("%s %s" % (rel, first_difference(got, text(content))))
        for rel, content in before.items():
            path = os.path.join(d, rel)
            if content is None:
                if os.path.lexists(path):
                    problems.append("%s was created" % rel)
            elif not os.path.isfile(path):
                problems.append("%s is gone" % rel)
            else:
                with open(path, "rb") as f:
                    if f.read() != content:
                        problems.append("%s was changed" % rel)
        return problems
    finally:
        case.teardown(d)
        if keep:
            print("  kept", d)
        else:
            shutil.rmtree(d, ignore_errors=True)


# valgrind's memcheck: no invalid reads or writes, no use of uninitialised
# values, no memory definitely lost. Memory still reachable at exit is
# allowed, because the program may leave its streams to the process end.
# valgrind's own report goes to a file in the case's folder, so that standard
# error stays the program's; its error status is 99, as 1 is the program's
# success status.
MEMCHECK_REPORT = "bin2ram-memcheck.log"
MEMCHECK = ["--tool=memcheck", "--error-exitcode=99", "--leak-check=full", "--errors-for-leak-kinds=definite",
            "--track-origins=yes", "--log-file=" + MEMCHECK_REPORT]


def runner_report(path: str) -> List[str]:
    """memcheck's verdict from its report: a problem with the report in full,
    or nothing, after its summary lines are shown."""
    try:
        with open(path, "r", errors="replace") as f:
            report = f.read()
    except OSError as e:
        return ["no memcheck report: %s" % e]
    if "ERROR SUMMARY: 0 errors" not in report:
        return ["memcheck's summary is not clean:\n" + report]
    for line in report.splitlines():
        if "ERROR SUMMARY" in line or "in use at exit" in line:
            print("      " + line)
    return []


def platforms(name: str, runner: List[str]) -> Platform:
    if name == "linux":
        return Platform("linux", runner, b"\n", lambda exe: exe, names=("linux", "linux-native"))
    if name == "linux-memcheck":
        # The runner is valgrind, to which the memcheck options are added; the
        # program runs on valgrind's own processor, so the cases that measure
        # the process are left out.
        return Platform("linux", (runner or ["valgrind"]) + MEMCHECK, b"\n", lambda exe: exe,
                        names=("linux", "linux-memcheck"), report=MEMCHECK_REPORT, report_status=99)
    if name == "linux-qemu":
        # qemu-user hands the program the name it was given as its argument 0.
        return Platform("linux", runner, b"\n", lambda exe: exe, names=("linux", "linux-qemu"))
    if name == "win32":
        # Under Wine the program is started by its DOS path: the Unix root is
        # drive Z: and the separators are backslashes.
        def dos(exe: str) -> str:
            return "Z:" + exe.replace("/", "\\") if runner and os.path.isabs(exe) else exe

        # Wine takes the ANSI code page from the locale: C.UTF-8 gives code
        # page 1252 (en-US), and UTF-8 for the names of Unix files.
        return Platform("win32", runner, b"\r\n", dos, shown=ansi_1252, env={"LC_ALL": "C.UTF-8"},
                        names=("win32",))
    raise SystemExit("unknown platform " + name)


def ansi_code_page(platform: Platform) -> str:
    """The ANSI code page that the program's runs see (Wine keeps the registry
    value in step with the locale it is started in)."""
    proc = subprocess.run(platform.runner + ["reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                                             "/v", "ACP"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, env=dict(os.environ, **platform.env), timeout=120)
    found = re.search(rb"\bACP\s+REG_SZ\s+(\S+)", proc.stdout)
    return found.group(1).decode() if found else "unknown"


def case_ids(cases: List[Case]) -> List[str]:
    """The cases' names as CTest and --case know them: lower-case letters and
    digits, each run of anything else one dash; where that gives one id twice
    (names that differ only in other characters), the later gets -2, -3..."""
    ids: List[str] = []
    for case in cases:
        base = re.sub(r"[^a-z0-9]+", "-", case.name.lower()).strip("-")
        cid, n = base, 1
        while cid in ids:
            n += 1
            cid = "%s-%d" % (base, n)
        ids.append(cid)
    return ids


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", help="the bin2ram program to run")
    ap.add_argument("--platform", default="linux", choices=["linux", "linux-qemu", "linux-memcheck", "win32"])
    ap.add_argument("--runner", default="", help="command that starts the program, e.g. wine or qemu-s390x")
    ap.add_argument("--launcher", help="win32: raw_cmdline.exe, for the cases with a raw command line")
    ap.add_argument("--golden", required=True)
    ap.add_argument("--demo", required=True)
    ap.add_argument("--case", action="append", default=[], metavar="ID",
                    help="run the case of this id (see --list); may be given more than once")
    ap.add_argument("--only", action="append", default=[], help="run the cases whose name holds this text")
    ap.add_argument("--keep", action="store_true", help="keep each case's folder")
    ap.add_argument("--list", action="store_true", help="list the ids of the cases that run on this platform")
    ap.add_argument("--sanitized", action="store_true",
                    help="the program is a sanitized build: no address-space limit, no memory figures")
    ap.add_argument("--platform-check", choices=["first", "only", "none"], default="first",
                    help="check what the program's runs see (win32: the ANSI code page) before the cases,"
                         " instead of them, or not at all (CTest checks once, in a test of its own)")
    opts = ap.parse_args()
    if not opts.list and opts.platform_check != "only" and not opts.exe:
        ap.error("--exe is needed to run the cases")

    global DEMO_BIN, DEMO_WORDS
    with open(opts.demo, "rb") as f:
        DEMO_BIN = f.read()
    DEMO_WORDS = DEMO_BIN.split()[1:]
    with open(opts.golden, "rb") as f:
        golden = f.read()
    model = Model(golden)
    # Anchor: the golden file is laid out as tests/lib/layout.py says, and the
    # model reproduces it byte for byte.
    why = check_golden(golden)
    if why:
        print(why)
        return 1
    if model.file(b"demo.vhd", DEMO_WORDS, b"\n") != golden:
        print("golden file and model disagree")
        return 1
    global MODEL
    MODEL = model

    platform = platforms(opts.platform, opts.runner.split())
    global SHOWN
    SHOWN = platform.shown
    cases = table()
    ids = case_ids(cases)
    unknown = sorted(set(opts.case) - set(ids))
    if unknown:
        print("no case has the id " + ", ".join(unknown))
        return 2

    def for_platform(case: Case) -> bool:
        return bool(set(platform.names) & set(case.only)) and not (case.raw and not opts.launcher)

    if opts.list:
        for case, cid in zip(cases, ids):
            if for_platform(case):
                print(cid)
        return 0
    if platform.name == "win32" and opts.platform_check != "none":
        code_page = ansi_code_page(platform)
        if code_page != ANSI_CODE_PAGE:
            print("FAIL: the program runs in ANSI code page %s; the names of this table are shown as in %s"
                  % (code_page, ANSI_CODE_PAGE))
            return 1
        print("ANSI code page", code_page)
    if opts.platform_check == "only":
        return 0
    ctx = Ctx(platform, os.path.abspath(opts.exe), sanitized=opts.sanitized,
              launcher=opts.launcher and os.path.abspath(opts.launcher))
    # A case of another platform is not a skip: nothing could make it run here.
    passed = failed = skipped = elsewhere = 0
    for case, cid in zip(cases, ids):
        if opts.case and cid not in opts.case:
            continue
        if opts.only and not any(s in case.name for s in opts.only):
            continue
        if not for_platform(case):
            elsewhere += 1
            if opts.case:
                print("%s: a case for other platforms" % cid)
            continue
        why_not = case.unavailable()
        if why_not:
            print(skip.line(why_not, case.name))
            if skip.fails(why_not):
                failed += 1
            else:
                skipped += 1
            continue
        problems = run_case(case, ctx, model, opts.keep)
        if problems:
            failed += 1
            print("FAIL", case.name)
            for p in problems:
                print("    " + p)
        else:
            passed += 1
            print("ok  ", case.name)
    print("%d passed, %d failed, %d skipped; %d for other platforms" % (passed, failed, skipped, elsewhere))
    if failed:
        return 1
    # Only skips: CTest counts the run as skipped (SKIP_RETURN_CODE).
    return 77 if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
