"""What the cases of the end-to-end table are made of: the Case record, the
program's expected texts, the makers of the common shapes of case, and the
demo program and layout model that main() loads before the topic modules
(cases_*.py) build their cases.

Importing this module also puts scripts/ (skip.py), tests/ (difference.py)
and tests/lib/ (inputs.py, layout.py) on the module path, so that a topic
module imports harness first."""

import os
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in (os.path.join(HERE, "..", "..", "scripts"), os.path.join(HERE, ".."), os.path.join(HERE, "..", "lib")):
    if folder not in sys.path:
        sys.path.insert(0, folder)
import skip  # noqa: E402  (scripts/skip.py: the suite's one way to skip)
from difference import first_difference  # noqa: E402
from inputs import write  # noqa: E402
from layout import LOAD_WORDS, Model  # noqa: E402

# The shell programs that cases start the program through (sh/*.sh).
SH = os.path.join(HERE, "sh")


@dataclass
class Case:
    # Short and stable: the CTest name is LEG.e2e.ID and --case takes it. It
    # is written by hand, never made from the description, so that rewording
    # the description renames nothing (lower case, words joined by dashes).
    id: str
    # What the case shows, for people: the runs print it, --only looks in it.
    description: str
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
    # The platforms the case runs on (see platforms.py).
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
    # pseudo-terminal (see runner.py); otherwise the null device.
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
    # A command that starts the program, which follows it (a shell
    # redirection, see redirect(); a mount namespace of its own).
    wrapper: tuple = ()
    # The topic module the case comes from (set when the table is collected).
    topic: str = ""


@dataclass
class Ctx:
    platform: object  # a platforms.Platform
    exe: str
    # Starts a program on a raw command line (tests/win32/raw_cmdline.cpp).
    launcher: Optional[str] = None
    args: List[str] = field(default_factory=list)
    # A sanitized build: it cannot run under an address-space limit, and its
    # memory use is the sanitizers' as much as its own.
    sanitized: bool = False


class Demo:
    """The demo program (examples/demo.bin) and the layout model made from
    the golden file; main() fills them in before any case is built."""
    bin: bytes = b""
    words: List[bytes] = []
    model: Optional[Model] = None


DEMO = Demo()


def demo_words(d: str = "") -> List[bytes]:
    return DEMO.words


def demo_bin() -> bytes:
    return DEMO.bin


# How the program shows a name it was given (platforms.Platform.shown), set
# by main() for the platform under test.
SHOWN: List[Callable[[str], bytes]] = [os.fsencode]


def enc(s: str) -> bytes:
    """A name as the program shows it on the platform under test."""
    return SHOWN[0](s)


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


MSG_IN = b"Error:Cannot open inputfile\n"
MSG_OUT = b"Error: Outfile allocation failed\n"
MSG_SAME = b"Error: Outfile is the inputfile\n"
MSG_READ = b"Error: Cannot read inputfile\n"
MSG_WRITE = b"Error: Cannot write outfile\n"
KEEP = b"old contents that must survive\n"
NOTHING = lambda c: b""  # noqa: E731
LINUX = ("linux",)
WIN = ("win32",)


def too_many(infile: str, n: int) -> bytes:
    return b"Error: " + enc(infile) + b" holds " + str(n).encode() + b" words, more than the 744 that fit\n"


def ok(cid: str, description: str, infile: str, outfile: str, words, data: Callable[[], bytes],
       folders=(), extra=(), **kw) -> Case:
    """A run that converts `data`, saved as INFILE, and succeeds. `folders` are
    made first; `extra` arguments follow the two file names."""

    def setup(d):
        for sub in folders:
            os.mkdir(os.path.join(d, sub))
        write(os.path.join(d, infile), data())
        return [infile, outfile] + list(extra)

    return Case(cid, description, setup, 1, lambda c: progress(6, infile, outfile), NOTHING,
                outfile=outfile, words=words, **kw)


def counted(cid: str, description: str, infile: str, outfile: str, words: List[bytes], data: bytes, **kw) -> Case:
    """A run whose status follows from the number of words: 1, or -5 past 744."""

    def setup(d):
        write(os.path.join(d, infile), data)
        return [infile, outfile]

    if len(words) <= LOAD_WORDS:
        return ok(cid, description, infile, outfile, lambda d: words, lambda: data, **kw)
    return Case(cid, description, setup, -5, lambda c: progress(5, infile, outfile),
                lambda c: too_many(infile, len(words)), outfile=outfile, words=lambda d: words, **kw)


def same_file_case(cid: str, description: str, make_out: Callable[[str], str], only=("linux", "win32")) -> Case:
    """OUTFILE names INFILE by some other road; nothing may be truncated."""

    def setup(d):
        write(os.path.join(d, "prog.bin"), DEMO.bin)
        return ["prog.bin", make_out(d)]

    return Case(cid, description, setup, -3, lambda c: progress(3, "prog.bin"), lambda c: MSG_SAME,
                untouched=lambda d: {"prog.bin": DEMO.bin}, only=only)


def with_demo_bin(infile: str, args: List[str]) -> Callable[[str], List[str]]:
    """A setup that saves the demo program as `infile` and returns `args`."""
    def setup(d):
        write(os.path.join(d, infile), DEMO.bin)
        return args
    return setup


def redirect(how: str, file: str) -> tuple:
    """A wrapper that runs the program with its standard output sent to
    `file` as a shell would (sh/redirect.sh says the ways)."""
    return ("sh", os.path.join(SH, "redirect.sh"), how, file)


def in_namespace(script: str) -> tuple:
    """A wrapper that runs the program through sh/`script` in a mount
    namespace of its own."""
    return ("unshare", "--mount", "--propagation", "private", "sh", os.path.join(SH, script))


def compare_blocks(path: str, eol: bytes, blocks) -> Optional[str]:
    """Compares the file with the concatenation of `blocks`, reading it a
    block at a time, so that a large case stays small in memory."""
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
