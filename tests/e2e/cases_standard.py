"""Cases: the standard descriptors and standard output. Closed descriptors
are never taken by INFILE or OUTFILE; a terminal's input ends at one Ctrl-D;
progress goes to standard output only while standard output is neither
INFILE nor OUTFILE, whichever way it reaches the file, and a log of both
streams reads in the order of events."""

import os
import sys
from typing import List

from harness import (DEMO, HERE, KEEP, LINUX, MSG_IN, MSG_OUT, MSG_READ, MSG_SAME, MSG_WRITE, NOTHING, SH, WIN,
                     Case, Ctx, demo_words, in_namespace, progress, redirect, skip, too_many, with_demo_bin, write)
from inputs import bin_file, words16
from layout import LOAD_WORDS
from platforms import drive_c_folder, wine_tells_redirected_file
from probes import append_only, private_dev, set_append_only


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    # Closed standard descriptors: INFILE and OUTFILE must not take them, or
    # the progress text lands in the module. Names of some 3000 bytes make
    # the progress text outgrow the standard output's buffer while OUTFILE
    # is being written, rather than at the end.
    deep = os.path.join(*["f" * 200] * 14)
    deep_in, deep_out = os.path.join(deep, "in.bin"), os.path.join(deep, "out.vhd")
    for cid, closed, which in (("closed-stdin-stdout", (0, 1), "standard input and output"),
                               ("closed-all-three", (0, 1, 2), "all three standard descriptors")):
        add(Case(cid, "%s closed: the module holds no progress text" % which,
                 with_demo_bin(deep_in, [deep_in, deep_out]), 1,
                 NOTHING, NOTHING, outfile=deep_out, words=demo_words, closed_fds=closed,
                 untouched=lambda d: {deep_in: DEMO.bin}, only=LINUX))

    # No /dev/null to fill a closed descriptor with (a private mount
    # namespace with an empty /dev): the run stops before it opens anything.
    add(Case("closed-stdin-no-dev-null", "standard input closed and no /dev/null: nothing is opened",
             with_demo_bin("in.bin", ["in.bin", "out.vhd"]), -8, NOTHING,
             lambda c: b"Error: Cannot open /dev/null\n", untouched=lambda d: {"in.bin": DEMO.bin, "out.vhd": None},
             wrapper=in_namespace("no-dev.sh"),
             unavailable=skip.all_of(skip.root("mount an empty /dev in a namespace of its own"), skip.tool("unshare"),
                                     skip.tries("mount an empty /dev in a private mount namespace", private_dev)),
             only=LINUX))

    # A closed standard error is filled with the null device, which INFILE
    # then reaches by its name: an empty program.
    add(Case("infile-dev-stderr-closed", "/dev/stderr as INFILE with standard error closed: read as the null device",
             lambda d: ["/dev/stderr", "out.vhd"], 1, lambda c: progress(6, "/dev/stderr", "out.vhd"), NOTHING,
             outfile="out.vhd", words=lambda d: [], closed_fds=(2,), only=LINUX))

    typed_words = [b"0000000000000001", b"1111000011110000"]
    add(Case("terminal-infile-ctrl-d", "a terminal as INFILE: one Ctrl-D ends the input",
             lambda d: ["/dev/stdin", "out.vhd"], 1, lambda c: progress(6, "/dev/stdin", "out.vhd"), NOTHING,
             outfile="out.vhd", words=lambda d: typed_words,
             terminal=b"lead " + typed_words[0] + b"\n" + typed_words[1] + b"\n\x04", only=LINUX, timeout=20))

    cases += standard_output_cases()
    cases += account_cases()
    cases += named_account_cases()
    cases += log_cases()
    cases += dead_pipe_cases()
    cases += wine_standard_output_cases()
    return cases


def standard_output_cases() -> List[Case]:
    """OUTFILE that is the program's own standard output, by any name, holds
    the module and nothing else; a terminal, being a character device, still
    shows every line."""
    cases: List[Case] = []
    for cid, outfile, how, shown in (("stdout-outfile-dev-stdout", "/dev/stdout", ">", "/dev/stdout > ram.vhd"),
                                     ("stdout-outfile-proc-fd-1", "/proc/self/fd/1", ">",
                                      "/proc/self/fd/1 > ram.vhd"),
                                     ("stdout-outfile-dev-stdout-pipe", "/dev/stdout", "|",
                                      "/dev/stdout | cat > ram.vhd"),
                                     ("stdout-outfile-same-name", "ram.vhd", ">", "ram.vhd > ram.vhd"),
                                     ("stdout-outfile-same-name-append", "ram.vhd", ">>", "ram.vhd >> ram.vhd"),
                                     # Standard error there too: still the
                                     # module alone, where cmd's
                                     # "> ram.vhd 2>&1" ends in -3 and leaves
                                     # its message (tests/win32/check-convert.py).
                                     ("stdout-outfile-same-name-log", "ram.vhd", ">&",
                                      "ram.vhd > ram.vhd 2>&1")):
        def setup(d, outfile=outfile):
            write(os.path.join(d, "demo.bin"), DEMO.bin)
            write(os.path.join(d, "ram.vhd"), KEEP)
            return ["demo.bin", outfile]

        cases.append(Case(cid, "standard output as OUTFILE, %s: the module alone" % shown, setup, 1, NOTHING,
                          NOTHING, outfile="ram.vhd", shown_outfile=outfile, words=demo_words,
                          wrapper=redirect(how, "ram.vhd"), only=LINUX))

    def on_terminal(c: Ctx) -> bytes:
        before, after = progress(5, "demo.bin", "/dev/stdout"), progress(6, "demo.bin", "/dev/stdout")
        return before + DEMO.model.file(b"/dev/stdout", DEMO.words, b"\n") + after[len(before):]

    cases.append(Case("stdout-terminal-outfile", "a terminal as standard output and OUTFILE: every progress line",
                      with_demo_bin("demo.bin", ["demo.bin", "/dev/stdout"]), 1, on_terminal, NOTHING,
                      wrapper=(sys.executable, os.path.join(HERE, "on_terminal.py")), only=LINUX, timeout=30))
    return cases


def account_cases() -> List[Case]:
    """Standard output on INFILE, or on an OUTFILE that a failed run must
    leave whole: never a byte of progress in either file."""
    cases: List[Case] = []

    # Standard output on INFILE: the status is what it would be with any
    # other standard output, and INFILE keeps every byte.
    same = lambda c: MSG_SAME  # noqa: E731
    for cid, how, what, outfile, status, err in (
            ("stdout-append-infile", ">>", "appended to", "out.vhd", 1, NOTHING),
            ("stdout-rw-infile", "1<>", "read-write on", "out.vhd", 1, NOTHING),
            ("stdout-append-infile-same-file", ">>", "appended to", "prog.bin", -3, same),
            ("stdout-rw-infile-same-file", "1<>", "read-write on", "prog.bin", -3, same),
            ("stdout-append-infile-outfile-stdout", ">>", "appended to", "/dev/stdout", -3, same),
            ("stdout-rw-infile-outfile-stdout", "1<>", "read-write on", "/dev/stdout", -3, same)):
        written = outfile == "out.vhd"
        cases.append(Case(
            cid, "standard output %s INFILE, OUTFILE %s: no progress in INFILE" % (what, outfile),
            with_demo_bin("prog.bin", ["prog.bin", outfile]), status, NOTHING, err,
            outfile="out.vhd" if written else None, words=demo_words,
            untouched=lambda d: {"prog.bin": DEMO.bin},
            wrapper=redirect(how, "prog.bin"), only=LINUX))

    # A pipe into tee -a INFILE: what reads the pipe is beyond bin2ram, and
    # tee appends the progress to INFILE, as the man page says.
    cases.append(Case("stdout-pipe-tee-append-infile", "standard output piped into tee -a INFILE: it gets the progress",
                      with_demo_bin("prog.bin", ["prog.bin", "out.vhd"]), 1, NOTHING, NOTHING, outfile="out.vhd",
                      words=demo_words, written=lambda c: {"prog.bin": DEMO.bin + progress(6, "prog.bin", "out.vhd")},
                      wrapper=redirect("|tee-a", "prog.bin"), only=LINUX))

    # A failed run with standard output on OUTFILE: the last good module stays.
    def old_module(c: Ctx) -> bytes:
        return DEMO.model.file(b"out.vhd", DEMO.words, b"\n")

    for cid, infile, outfile, how, what in (
            ("stdout-append-outfile-infile-missing", "missing.bin", "out.vhd", ">>", "appended to it"),
            ("stdout-rw-dev-stdout-infile-missing", "missing.bin", "/dev/stdout", "1<>", "read-write on it"),
            ("stdout-append-outfile-infile-folder", "folder", "out.vhd", ">>", "appended to it")):
        def setup(d, infile=infile, outfile=outfile):
            os.mkdir(os.path.join(d, "folder"))
            write(os.path.join(d, "out.vhd"), DEMO.model.file(b"out.vhd", DEMO.words, b"\n"))
            return [infile, outfile]

        cases.append(Case(cid, "INFILE %s, OUTFILE %s and standard output %s: the old module keeps every byte"
                          % (infile, outfile, what),
                          setup, -2, NOTHING, lambda c: MSG_IN, written=lambda c: {"out.vhd": old_module(c)},
                          wrapper=redirect(how, "out.vhd"), only=LINUX))

    # OUTFILE that cannot be opened for writing, though standard output is
    # appended to it: for root, a file that allows appends only; for a user
    # whom modes stop, one made read-only after the shell opened it. Only the
    # name tells that it is standard output, and nothing is appended.
    as_root = os.geteuid() == 0

    def cannot_write(d):
        write(os.path.join(d, "prog.bin"), DEMO.bin)
        write(os.path.join(d, "ro.vhd"), DEMO.model.file(b"ro.vhd", DEMO.words, b"\n"))
        if as_root:
            set_append_only(os.path.join(d, "ro.vhd"), True)
        return ["prog.bin", "ro.vhd"]

    cases.append(Case("stdout-append-outfile-read-only",
                      "OUTFILE that cannot be opened for writing, standard output appended to it: nothing appended",
                      cannot_write, -3, NOTHING, lambda c: MSG_OUT,
                      written=lambda c: {"ro.vhd": DEMO.model.file(b"ro.vhd", DEMO.words, b"\n")},
                      wrapper=redirect(">>" if as_root else ">>ro", "ro.vhd"), only=LINUX,
                      unavailable=skip.tries("make a file append-only", append_only) if as_root
                      else lambda: None,
                      teardown=lambda d: set_append_only(os.path.join(d, "ro.vhd"), False) if as_root else None))
    return cases


def named_account_cases() -> List[Case]:
    """A file that never opens (INFILE that cannot be read, OUTFILE that
    cannot be written) is judged against standard output by its name. Where
    the name reaches standard output's file, or reaches no file for a reason
    other than its absence (a folder that cannot be searched, a link loop),
    not a byte of progress may be written. Root runs the program without the
    capabilities that pass over modes, so that modes stop it as they stop a
    user."""
    cases: List[Case] = []
    as_root = os.geteuid() == 0
    without_override = ("setpriv", "--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search") \
        if as_root else ()
    needs = skip.tool("setpriv") if as_root else (lambda: None)
    old = DEMO.model.file(b"sealed/out.vhd", DEMO.words, b"\n")

    def lay_out(d):
        os.mkdir(os.path.join(d, "sealed"))
        write(os.path.join(d, "prog.bin"), DEMO.bin)
        write(os.path.join(d, "sealed", "prog.bin"), DEMO.bin)
        write(os.path.join(d, "sealed", "out.vhd"), old)
        os.symlink("loop", os.path.join(d, "loop"))
        write(os.path.join(d, "log"), b"")

    # id, INFILE, OUTFILE, how standard output reaches FILE, FILE, status,
    # message, what FILE must hold after the run
    for cid, infile, outfile, how, file, status, err, after in (
            ("stdout-append-infile-write-only", "prog.bin", "out.vhd", ">>wo", "prog.bin", -2, MSG_IN, DEMO.bin),
            ("stdout-append-infile-sealed-folder", "sealed/prog.bin", "out.vhd", ">>lock", "sealed/prog.bin", -2,
             MSG_IN, DEMO.bin),
            ("stdout-append-sealed-outfile-no-infile", "missing.bin", "sealed/out.vhd", ">>lock",
             "sealed/out.vhd", -2, MSG_IN, old),
            ("stdout-append-sealed-outfile", "prog.bin", "sealed/out.vhd", ">>lock", "sealed/out.vhd", -3,
             MSG_OUT, old),
            ("stdout-append-log-infile-link-loop", "loop", "out.vhd", ">>", "log", -2, MSG_IN, b"")):
        def setup(d, infile=infile, outfile=outfile):
            lay_out(d)
            return [infile, outfile]

        cases.append(Case(cid, "INFILE %s, OUTFILE %s, standard output %s %s: judged by name, no progress"
                          % (infile, outfile, how, file), setup, status, NOTHING, lambda c, err=err: err,
                          written=lambda c, file=file, after=after: {file: after},
                          untouched=lambda d: {"out.vhd": None},
                          wrapper=without_override + redirect(how, file), unavailable=needs, only=LINUX))
    return cases


def log_cases() -> List[Case]:
    """One log for both streams, straight to a file and through a pipe: the
    progress told so far, then the message."""
    cases: List[Case] = []
    big = words16(LOAD_WORDS + 57, 24)
    # Each run: what it shows, its status, its setup and the log it leaves.
    infile_missing = ("INFILE missing", -2, lambda d: ["missing.bin", "o.vhd"],
                      lambda c: progress(1) + MSG_IN)
    outfile_no_folder = ("OUTFILE in a missing folder", -3,
                         lambda d: with_demo_bin("prog.bin", ["prog.bin", "nd/x/o.vhd"])(d),
                         lambda c: progress(3, "prog.bin") + MSG_OUT)
    too_many_words = ("%d words" % len(big), -5,
                      lambda d: write(os.path.join(d, "big.bin"), bin_file(big)) or ["big.bin", "o.vhd"],
                      lambda c: progress(5, "big.bin", "o.vhd") + too_many("big.bin", len(big)))
    success = ("success", 1, lambda d: with_demo_bin("prog.bin", ["prog.bin", "o.vhd"])(d),
               lambda c: progress(6, "prog.bin", "o.vhd"))
    to_file, to_pipe = (">&", "both to a file"), ("|&", "both through a pipe")
    for cid, (what, status, setup, log), (how, shown) in (
            ("log-file-infile-missing", infile_missing, to_file),
            ("log-pipe-infile-missing", infile_missing, to_pipe),
            ("log-file-outfile-no-folder", outfile_no_folder, to_file),
            ("log-pipe-outfile-no-folder", outfile_no_folder, to_pipe),
            ("log-file-too-many-words", too_many_words, to_file),
            ("log-pipe-too-many-words", too_many_words, to_pipe),
            ("log-file-success", success, to_file),
            ("log-pipe-success", success, to_pipe)):
        cases.append(Case(cid, "one log of both streams, %s, %s: lines in the order of events" % (shown, what),
                          setup, status, NOTHING, NOTHING, written=lambda c, log=log: {"log": log(c)},
                          wrapper=redirect(how, "log"), only=LINUX))
    return cases


def dead_pipe_cases() -> List[Case]:
    """Standard output a pipe whose reader has gone before the run: the
    progress is lost, and nothing else. The status and the message on
    standard error are the run's own, OUTFILE is what the run makes of it,
    and a run that stops before OUTFILE leaves it as it was."""
    cases: List[Case] = []
    big = words16(LOAD_WORDS + 3, 31)

    def lay_out(d):
        write(os.path.join(d, "o.vhd"), KEEP)
        write(os.path.join(d, "prog.bin"), DEMO.bin)
        write(os.path.join(d, "big.bin"), bin_file(big))

    def kept(d):
        return {"o.vhd": KEEP}

    def none(d):
        return {}

    # id, what, INFILE, OUTFILE, status, message, the words of OUTFILE (None:
    # no module written), files kept, platforms.
    for cid, what, infile, outfile, status, err, words, untouched, only in (
            ("dead-pipe-success", "success", "prog.bin", "o.vhd", 1, NOTHING, demo_words, none, ("linux", "win32")),
            ("dead-pipe-infile-missing", "INFILE missing", "missing.bin", "o.vhd", -2, lambda c: MSG_IN, None, kept,
             ("linux", "win32")),
            ("dead-pipe-outfile-no-folder", "OUTFILE in a missing folder", "prog.bin", "nd/o.vhd", -3,
             lambda c: MSG_OUT, None, kept, ("linux", "win32")),
            ("dead-pipe-too-many-words", "%d words" % len(big), "big.bin", "o.vhd", -5,
             lambda c: too_many("big.bin", len(big)), lambda d: big, none, ("linux", "win32")),
            ("dead-pipe-read-error", "a read error", "/proc/self/mem", "o.vhd", -4, lambda c: MSG_READ,
             lambda d: [], none, LINUX),
            ("dead-pipe-write-error", "a write error", "prog.bin", "/dev/full", -6, lambda c: MSG_WRITE, None, kept,
             LINUX)):
        def setup(d, infile=infile, outfile=outfile):
            lay_out(d)
            return [infile, outfile]

        cases.append(Case(cid, "standard output a pipe whose reader has gone, %s: its own status and message"
                          % what, setup, status, NOTHING, err, outfile=None if words is None else outfile,
                          words=words, untouched=untouched,
                          wrapper=(sys.executable, os.path.join(HERE, "dead_pipe.py")), only=only))

    # A pipe that Windows itself made (cmd's `|`), its reader gone: writes
    # fail with ERROR_NO_DATA, where a Unix pipe under Wine gives
    # ERROR_PIPE_NOT_CONNECTED. The launcher makes it (tests/win32/raw_cmdline.cpp).
    for cid, what, line, status, err, outfile, words in (
            ("dead-windows-pipe-success", "success", "bin2ram prog.bin o.vhd", 1, NOTHING, "o.vhd", demo_words),
            ("dead-windows-pipe-infile-missing", "INFILE missing", "bin2ram missing.bin o.vhd", -2,
             lambda c: MSG_IN, None, None),
            ("dead-windows-pipe-outfile-no-folder", "OUTFILE in a missing folder", "bin2ram prog.bin nd\\o.vhd", -3,
             lambda c: MSG_OUT, None, None),
            ("dead-windows-pipe-too-many-words", "%d words" % len(big), "bin2ram big.bin o.vhd", -5,
             lambda c: too_many("big.bin", len(big)), "o.vhd", lambda d: big)):
        def setup(d, line=line):
            lay_out(d)
            return [line, "dead-stdout"]

        cases.append(Case(cid, "standard output a Windows pipe whose reader has gone, %s: its own status and message"
                          % what, setup, status, NOTHING, err, outfile=None if words is None else outfile,
                          words=words, untouched=kept if words is None else none, raw=True, only=WIN))
    return cases


def wine_standard_output_cases() -> List[Case]:
    """Standard output redirected by a Unix shell under Wine. Wine 8 gives the
    handle it makes of the descriptor no file information; Wine 10 gives the
    file's index with a volume serial of 0, where a handle opened by name has
    the volume's serial. Whether that file is INFILE or OUTFILE cannot be
    told either way, and the progress is left out: not a word of it may land
    in OUTFILE, or in INFILE. Another file gets the progress where Wine tells
    its index (file_index_probe.exe says), none where it cannot. Each run is
    made in the case's folder and on drive C:, whose serial Wine never gives
    as 0 (the case's folder may lie on a file system where it does, which
    would hide the difference). (cmd's own redirections, which give full
    handles, are run by tests/win32/check-convert.py.)"""
    cases: List[Case] = []
    # id, the folder under the case's own ("c": a link to drive C:), how
    # standard output is sent, to which file, and what that file is
    rows = (
        ("wine-stdout-outfile", "", ">", "ram.vhd", "OUTFILE by a Unix >"),
        ("wine-stdout-outfile-append", "", ">>", "ram.vhd", "OUTFILE by a Unix >> (append)"),
        ("wine-stdout-infile-append", "", ">>", "demo.bin", "INFILE by a Unix >> (append)"),
        ("wine-stdout-outfile-drive-c", "c", ">", "ram.vhd", "OUTFILE by a Unix >"),
        ("wine-stdout-outfile-append-drive-c", "c", ">>", "ram.vhd", "OUTFILE by a Unix >> (append)"),
        ("wine-stdout-infile-append-drive-c", "c", ">>", "demo.bin", "INFILE by a Unix >> (append)"),
    )
    for cid, folder, how, target, shown in rows:
        def setup(d, folder=folder):
            if folder:
                os.symlink(drive_c_folder_of(d), os.path.join(d, folder))
            write(os.path.join(d, folder, "demo.bin"), DEMO.bin)
            write(os.path.join(d, folder, "ram.vhd"), KEEP)
            return ["demo.bin", "ram.vhd"]

        wrapper = redirect(how, target)
        if folder:
            wrapper = ("sh", os.path.join(SH, "in-folder.sh"), folder) + wrapper
        cases.append(Case(cid, "standard output as %s under Wine, in %s: the module alone"
                          % (shown, "drive C:" if folder else "its folder"), setup, 1, NOTHING, NOTHING,
                          outfile=os.path.join(folder, "ram.vhd"), shown_outfile="ram.vhd", words=demo_words,
                          untouched=lambda d, folder=folder: {os.path.join(folder, "demo.bin"): DEMO.bin},
                          wrapper=wrapper, only=WIN))

    def other_file(c: Ctx) -> bytes:
        return progress(6, "demo.bin", "ram.vhd") if wine_tells_redirected_file(c.exe, c.platform) else b""

    cases.append(Case("wine-stdout-other-file",
                      "standard output as another file by a Unix > under Wine: the progress where Wine tells"
                      " the file, none where it cannot",
                      with_demo_bin("demo.bin", ["demo.bin", "ram.vhd"]), 1, NOTHING, NOTHING,
                      outfile="ram.vhd", words=demo_words, written=lambda c: {"log.txt": other_file(c)},
                      wrapper=redirect(">", "log.txt"), only=WIN))
    return cases


def drive_c_folder_of(d: str) -> str:
    """A folder of the case's own on drive C:, named after its folder."""
    folder = os.path.join(drive_c_folder(), os.path.basename(d))
    os.mkdir(folder)
    return folder
