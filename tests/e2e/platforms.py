"""The platforms that the end-to-end table runs on, and how each starts the
program, ends its lines and shows the names it was given.

A case names the platforms it runs on in `only`. There "linux" takes in the
Linux programs both on this machine's own processor and under qemu-user (the
64-bit ARM and big-endian builds); "linux-native" is the first alone, for
the few cases that measure the process itself, which under qemu-user is the
emulator. "linux-memcheck" runs the Linux program under valgrind's memcheck
(memcheck.py), whose errors fail the case. "win32" is the Windows program
under Wine."""

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

import memcheck

NAMES = ["linux", "linux-qemu", "linux-memcheck", "win32"]


@dataclass
class Platform:
    name: str
    runner: List[str]
    eol: bytes
    # How the program sees its own name when started as `runner + [exe]`.
    argv0: Callable[[str], str]
    # The bytes in which the program shows a name it was given, in its
    # messages and the header line.
    shown: Callable[[str], bytes] = os.fsencode
    # Environment settings for the program's runs.
    env: Dict[str, str] = field(default_factory=dict)
    # The names of a case's `only` that take this platform in (see the top).
    names: tuple = ()
    # A report that the runner writes in the case's folder, the runner's own
    # status for errors that it found, and its verdict from the report.
    report: Optional[str] = None
    report_status: Optional[int] = None
    verdict: Optional[Callable[[str], List[str]]] = None


# On Windows the program shows a name as the C runtime's argv holds it: the
# ANSI text of the name, in the ANSI code page. The table's names are written
# for code page 1252, which Wine takes from the locale that the runs are given
# (LC_ALL=C.UTF-8, see platform()); main() checks that it is so. Characters of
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


# The names of the table's Windows cases show byte for byte as:
assert ansi_1252("αβγ €.bin") == b"a\xdf? \x80.bin" and ansi_1252("\U0001F680") == b"??"
assert ansi_1252("αβγ.bin") == b"a\xdf?.bin" and ansi_1252("ωμέγα.vhd") == b"?\xb5??a.vhd"
assert ansi_1252("データ/入力.bin") == b"???/??.bin" and ansi_1252("🚀 ram.vhd") == b"?? ram.vhd"
assert ansi_1252("café.bin") == b"caf\xe9.bin" and ansi_1252("φ\\ψ χ.vhd") == b"f\\? ?.vhd"


def platform(name: str, runner: List[str]) -> Platform:
    if name == "linux":
        return Platform("linux", runner, b"\n", lambda exe: exe, names=("linux", "linux-native"))
    if name == "linux-memcheck":
        # The runner is valgrind, to which the memcheck options are added; the
        # program runs on valgrind's own processor, so the cases that measure
        # the process are left out.
        return Platform("linux", (runner or ["valgrind"]) + memcheck.OPTIONS, b"\n", lambda exe: exe,
                        names=("linux", "linux-memcheck"), report=memcheck.REPORT,
                        report_status=memcheck.ERROR_STATUS, verdict=memcheck.verdict)
    if name == "linux-qemu":
        # qemu-user hands the program the name it was given as its argument 0.
        return Platform("linux", runner, b"\n", lambda exe: exe, names=("linux", "linux-qemu"))
    if name == "win32":
        # Under Wine the program is started by its DOS path: the Unix root is
        # drive Z: and the separators are backslashes.
        def dos(exe: str) -> str:
            return dos_path(exe) if runner and os.path.isabs(exe) else exe

        # Wine takes the ANSI code page from the locale: C.UTF-8 gives code
        # page 1252 (en-US), and UTF-8 for the names of Unix files.
        return Platform("win32", runner, b"\r\n", dos, shown=ansi_1252, env={"LC_ALL": "C.UTF-8"},
                        names=("win32",))
    raise SystemExit("unknown platform " + name)


def ansi_code_page(p: Platform) -> str:
    """The ANSI code page that the program's runs see (Wine keeps the registry
    value in step with the locale it is started in)."""
    proc = subprocess.run(p.runner + ["reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                                      "/v", "ACP"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, env=dict(os.environ, **p.env), timeout=120)
    found = re.search(rb"\bACP\s+REG_SZ\s+(\S+)", proc.stdout)
    return found.group(1).decode() if found else "unknown"


def dos_path(unix_path: str) -> str:
    """A Unix path by its Wine name on drive Z:, which is the Unix root."""
    return "Z:" + unix_path.replace("/", "\\")


DRIVE_C: List[tempfile.TemporaryDirectory] = []
TELLS: List[bool] = []


def wine_tells_redirected_file(exe: str, p: Platform) -> bool:
    """Whether Wine gives a standard output that a Unix shell sent to a file
    the file's index, as Wine 10 does and Wine 8 does not: asked once, of
    tests/win32/file_index_probe.cpp beside the program `exe`."""
    if not TELLS:
        probe = os.path.join(os.path.dirname(exe), "file_index_probe.exe")
        with tempfile.TemporaryFile() as out:
            status = subprocess.run(p.runner + [probe], stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.DEVNULL, env=dict(os.environ, **p.env), timeout=120).returncode
        if status not in (0, 1):
            raise RuntimeError("%s exited %d: it cannot say what Wine tells of a redirected standard output"
                               % (probe, status))
        TELLS.append(status == 0)
    return TELLS[0]


def drive_c_folder() -> str:
    """A folder of this table's run in the Wine prefix's drive_c, which is
    drive C:; made on first use, removed when the table ends."""
    if not DRIVE_C:
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        DRIVE_C.append(tempfile.TemporaryDirectory(prefix="bin2ram-e2e-", dir=os.path.join(prefix, "drive_c")))
    return DRIVE_C[0].name
