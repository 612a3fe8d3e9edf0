#!/usr/bin/env python3
"""The zip as a Windows user unpacks it, under Wine's cmd.

  check-convert.py --list [--describe]
  check-convert.py --zip ZIP --golden FILE --demo FILE --work DIR [--check ID]...

Each check is a row of checks(), with an id written by hand. CTest
registers each as a test of its own, win32.convert-bat.ID
(tests/win32/CMakeLists.txt, from --list), so that one fault hides no
other and one check runs alone. Without --check every check runs, each
reporting on its own, and the run fails at the end if any failed. A check
starts from a fresh folder of its own, WORK/ID, left for a look afterwards.
One check on its own: ctest -R 'win32\\.convert-bat\\.ID$'. By hand, in the
leg's Wine environment (tests/win32/CMakeLists.txt), start the prefix's
persistent server first (wineserver.sh start): without it every cmd starts
the prefix's services anew, and all the checks take some 90 s, not 12.

There the zip is unpacked as Explorer's Extract All does it, into a folder
named after the zip in the Downloads folder of a user whose name holds a
space, so that bin2ram.exe lies in %USERPROFILE%\\Downloads\\NAME\\NAME;
the user's project folder, Documents\\cpu, holds the demo as prog.bin.

examples\\convert.bat INFILE OUTFILE exits 0 with the module written on
success. On a failure it exits 1 and says which status bin2ram gave; it
deletes OUTFILE only after -4, -5 or -6, when bin2ram has written it, and
only a file whose name holds no * or ?. Each of the three is a check (-6
by a limit of the size of the files that the run writes). So a misspelt INFILE with a folder,
".", a wildcard or INFILE itself as OUTFILE leaves every file as it was,
byte for byte. Names with & and a ! in its folder's path (under a caller's
delayed expansion) work, and without bin2ram.exe beside it it says so and
deletes nothing.

Given fewer than two names, convert.bat says how to call it and exits 1
without running bin2ram.

README.txt's commands do what it says, as written: the cd line and the demo
run, the PATH line for one window, the call of convert.bat, and its batch
tests of the status (the usual "if errorlevel 1" is true on success and
false on failure; the two forms it recommends are true on success only).
So do its facts: the word count of examples\\demo.bin, what cmd's
"> ram.vhd", "> ram.vhd 2>&1" and "> prog.bin" leave, the forms to use
instead, what a pipe into "more >> prog.bin" adds to the program, and what call makes of a % in a name and of one in the bin2ram
folder's own path, with the way out it gives.

cmd's redirections of standard output: no progress byte lands in INFILE
or OUTFILE, and a log of both streams ("> log.txt 2>&1") holds the
progress and the message in the order of events.

The progress lines and messages are those of tests/e2e/harness.py, the
inputs those of tests/lib/inputs.py. The batch files that the checks run
are in cmd/ beside this file, copied into the check's folder with CR LF
line ends, which cmd needs; the lines that stand in a table below are the
command as a user types it, or as README.txt gives it.
"""
import argparse
import os
import pathlib
import re
import resource
import shutil
import signal
import subprocess
import sys
import zipfile
from dataclasses import dataclass
from typing import Callable, List, Optional

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
import harness  # noqa: E402  (puts tests/ and tests/lib/ on the module path too)
from difference import first_difference  # noqa: E402
from harness import MSG_IN, MSG_OUT, progress, too_many  # noqa: E402
import inputs  # noqa: E402
import layout  # noqa: E402
from platforms import ansi_1252, dos_path  # noqa: E402
from run_table import ID_FORM, ID_MAX  # noqa: E402

CMD = HERE / "cmd"
# Names as bin2ram.exe shows them: their ANSI text.
harness.SHOWN[0] = ansi_1252
STALE = b"from an earlier run\r\n"
# A program one word too long: bin2ram writes it whole and ends in -5.
LONG_WORDS = inputs.words16(layout.LOAD_WORDS + 1, 745)


class Failure(Exception):
    pass


def fail(text):
    raise Failure(text)


def crlf(text):
    """Program output as bin2ram.exe writes it: CR LF line ends."""
    return text.replace(b"\n", b"\r\n")


def windows_path(path):
    """A path of the build by its Wine name on drive Z:, the Unix root."""
    return dos_path(str(path))


def file_size_limit(size):
    """For a child: no file may grow past SIZE bytes, and a write past it
    fails (EFBIG) instead of ending the process, as a full disk fails it."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def cmd(folder, line, file_size=None, env=None):
    """Runs LINE in Wine's cmd with FOLDER as the current folder; FILE_SIZE
    limits the size of the files it writes, and ENV adds variables to the
    environment it starts with, as the user's own settings would. The
    prefix's persistent server, which writes the registry, was started
    without that limit."""
    return subprocess.run(["wine", "cmd", "/c", "cd /d %s && %s" % (windows_path(folder), line)],
                          capture_output=True, timeout=120, env=dict(os.environ, **env) if env else None,
                          preexec_fn=file_size_limit(file_size) if file_size else None)


def batch(folder, lines, file_size=None, env=None):
    """Runs LINES as a batch file of FOLDER, from FOLDER."""
    script = folder / "session.bat"
    script.write_bytes(("@echo off\r\n" + "\r\n".join(lines) + "\r\n").encode("latin-1"))
    try:
        return cmd(folder, "session.bat", file_size, env)
    finally:
        script.unlink(missing_ok=True)


def copy_batch(name, folder):
    """cmd/NAME into FOLDER, with CR LF line ends."""
    text = (CMD / name).read_bytes().replace(b"\r\n", b"\n")
    (folder / name).write_bytes(crlf(text))


def tree(root):
    """Every file under ROOT by its path, with its bytes."""
    return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def shown(run):
    return run.stderr.decode("latin-1").strip().replace("\r\n", " / ")


class Zip:
    def __init__(self, path, golden, demo):
        self.path = path
        self.folder = pathlib.Path(path).name.removesuffix(".zip")
        self.model = layout.Model(golden)
        self.demo_words = inputs.split_words(demo)

    def extract_all(self, downloads):
        """Unpacked as Extract All does it; returns the folder of bin2ram.exe."""
        zipfile.ZipFile(self.path).extractall(downloads / self.folder)
        root = downloads / self.folder / self.folder
        if not (root / "bin2ram.exe").is_file():
            fail("Extract All of %s gives no %s" % (self.path, root / "bin2ram.exe"))
        return root

    def module(self, name):
        """The module as bin2ram.exe writes it under NAME: CR LF, and the
        name in the header."""
        return self.model.file(name.encode("latin-1"), self.demo_words, b"\r\n")


class Place:
    """A check's folder: the zip unpacked in a user's Downloads (root, the
    bin2ram folder), and the user's project folder holding prog.bin."""

    def __init__(self, z, work):
        self.z = z
        self.work = work
        self.profile = work / "Users" / "Jane Doe"
        self.root = z.extract_all(self.profile / "Downloads")
        self.project = self.profile / "Documents" / "cpu"
        self.project.mkdir(parents=True)
        self.demo = (self.root / "examples" / "demo.bin").read_bytes()
        (self.project / "prog.bin").write_bytes(self.demo)


# README.txt's commands, as written.

def readme_text(place):
    return (place.root / "README.txt").read_text("ascii").replace("\r\n", "\n")


def readme_section(text, title):
    section = re.search(r"\n%s\n(.*?)\n[A-Z\\ .]+\n" % re.escape(title), text, re.S)
    if not section:
        fail("README.txt has no section %s" % title)
    return section.group(1)


def readme_blocks(section):
    """The indented blocks of a section, its commands: lists of lines."""
    blocks = re.findall(r"(?:^    \S.*\n?)+", section, re.M)
    return [[line[4:] for line in block.rstrip("\n").split("\n")] for block in blocks]


def block_starting(blocks, pattern, what):
    found = [b for b in blocks if re.match(pattern, b[0])]
    if len(found) != 1:
        fail("README.txt has %d blocks of %s, expected one" % (len(found), what))
    return found[0]


def unpacking_blocks(place):
    return readme_blocks(readme_section(readme_text(place), "UNPACKING AND RUNNING"))


def home(place):
    return ['set "USERPROFILE=%s"' % windows_path(place.profile), 'cd /d "%USERPROFILE%"']


def readme_cd_line(place):
    demo = block_starting(unpacking_blocks(place), r"cd /d ", "cmd's cd line")
    print("README.txt, from cmd:", " / ".join(demo))
    run = batch(place.profile, home(place) + demo)
    lines = run.stdout.decode("latin-1").split("\r\n")
    if lines[-2:] != ["1", ""] or (place.root / "ram.vhd").read_bytes() != place.z.module("ram.vhd"):
        fail("README.txt's cd line and demo run do not convert the demo into the bin2ram folder: %r, %r"
             % (run.stdout, run.stderr))


def readme_powershell_lines(place):
    # Wine has no PowerShell to run them: they must go the way of cmd's.
    blocks = unpacking_blocks(place)
    demo = block_starting(blocks, r"cd /d ", "cmd's cd line")
    shell = block_starting(blocks, r"cd \"\$env:", "PowerShell's cd line")
    print("README.txt, from PowerShell:", " / ".join(shell))
    if shell[0] != demo[0].replace("cd /d ", "cd ").replace("%USERPROFILE%", "$env:USERPROFILE") \
            or shell[1] != ".\\" + demo[1]:
        fail("README.txt's PowerShell lines %s do not follow its cmd lines %s" % (shell, demo))


def readme_path_line(place):
    blocks = unpacking_blocks(place)
    demo = block_starting(blocks, r"cd /d ", "cmd's cd line")
    path = block_starting(blocks, r'set "PATH=', "the PATH line")
    print("README.txt, PATH for one window:", " / ".join(path))
    run = batch(place.profile, home(place) + [demo[0]] + path
                + ['cd /d "%s"' % windows_path(place.project), "bin2ram prog.bin ram.vhd", "echo %ERRORLEVEL%"])
    lines = run.stdout.decode("latin-1").split("\r\n")
    if lines[-2:] != ["1", ""] or (place.project / "ram.vhd").read_bytes() != place.z.module("ram.vhd"):
        fail("after README.txt's PATH line bin2ram does not run from another folder: %r, %r"
             % (run.stdout, run.stderr))


def readme_call(place, converts):
    """README.txt's call of convert.bat in a batch file of the user's, on
    the demo (converts) or on a program too long (fails)."""
    call = block_starting(readme_blocks(readme_section(readme_text(place), "EXAMPLES\\CONVERT.BAT")),
                          r"set \"B2R=", "the call of convert.bat")
    print("README.txt, convert.bat from a batch file:", " / ".join(call))
    tail = ["echo converted", "exit /b 0", ":failed", "echo failed", "exit /b 1"]
    program, says, status = (place.demo, b"converted", 0) if converts else (inputs.bin_file(LONG_WORDS), b"failed", 1)
    (place.project / "prog.bin").write_bytes(program)
    run = batch(place.project, ['set "USERPROFILE=%s"' % windows_path(place.profile)] + call + tail)
    written = (place.project / "ram.vhd").read_bytes() if (place.project / "ram.vhd").exists() else None
    if run.returncode != status or not run.stdout.endswith(says + b"\r\n") \
            or written != (place.z.module("ram.vhd") if converts else None):
        fail("README.txt's call of convert.bat: status %d, %r, %r" % (run.returncode, run.stdout, run.stderr))


# examples\convert.bat.

def convert_bat(place, line, outfile, want_status, bin2ram_status, after, file_size=None):
    """LINE, in which {root} is the bin2ram folder, run from that folder.
    OUTFILE (None: INFILE, same.bin) holds a stale module first, and after
    the run the demo's "module", or is "gone", "untouched" or "written" by
    bin2ram; convert.bat ends with WANT_STATUS and says BIN2RAM_STATUS.
    FILE_SIZE, if given, limits the size of the files the run writes."""
    root = place.root
    (root / "long.bin").write_bytes(inputs.bin_file(LONG_WORDS))
    (root / "same.bin").write_bytes(place.demo)
    (root / "R&D.bin").write_bytes(place.demo)
    out = root / (outfile or "same.bin")
    if outfile:
        out.write_bytes(STALE)
    before = out.read_bytes()
    # From a batch file, which convert.bat replaces (no "call"), as if
    # typed: a quoted name passes as it stands (Wine quotes cmd's own
    # command line in its own way).
    line = line.format(root=windows_path(root))
    run = batch(root, [line], file_size)
    print("%s: status %d; %s" % (line, run.returncode, shown(run)))
    if run.returncode != want_status:
        fail("%s exited with %d, expected %d" % (line, run.returncode, want_status))
    if bin2ram_status is not None and ("bin2ram exited with %d\r\n" % bin2ram_status).encode() not in run.stderr:
        fail("%s does not say that bin2ram exited with %d" % (line, bin2ram_status))
    now = out.read_bytes() if out.exists() else None
    if after == "module" and now != place.z.module(outfile):
        fail("%s did not write the demo's module" % line)
    if after == "gone" and now is not None:
        fail("%s left %s behind" % (line, out.name))
    if after == "untouched" and now != before:
        fail("%s did not leave %s as it was" % (line, out.name))
    if after == "written" and (now is None or not now.startswith(b"-- ")):
        fail("%s deleted %s, or bin2ram did not write it" % (line, out.name))


def keeps_files(place, where, line):
    """A misspelt INFILE (-2), or INFILE a folder, with OUTFILE a folder,
    the current folder, a wildcard or INFILE itself: LINE, run from the
    bin2ram folder or the project folder (WHERE), in which {convert} is
    convert.bat's path, leaves every file of the user's folder as it was."""
    root, project = place.root, place.project
    (root / "mywork").mkdir()
    (project / "src").mkdir()
    for k in range(4):
        (root / "mywork" / ("part%d.vhd" % k)).write_bytes(b"mine %d\r\n" % k)
        (project / "src" / ("cpu%d.vhd" % k)).write_bytes(b"source %d\r\n" % k)
    (project / "notes.txt").write_bytes(b"my notes\r\n")
    (root / "keep1.vhd").write_bytes(b"keep me\r\n")
    (root / "keep2.vhd").write_bytes(b"keep me too\r\n")
    line = line.format(convert=windows_path(root / "examples" / "convert.bat"))
    before = tree(place.profile)
    run = batch(root if where == "root" else project, [line, "exit /b %ERRORLEVEL%"])
    after = tree(place.profile)
    print("%s: status %d; %s; %d files, all there: %s" % (line, run.returncode, shown(run), len(before),
                                                          after == before))
    if run.returncode != 1 or b"bin2ram exited with -2\r\n" not in run.stderr:
        fail("%s: status %d, %r" % (line, run.returncode, run.stderr))
    lost = sorted(set(before) - set(after))
    changed = sorted(p for p in before if p in after and after[p] != before[p])
    if lost or changed or set(after) != set(before):
        fail("%s: lost %s, changed %s, made %s" % (line, lost, changed, sorted(set(after) - set(before))))


def too_few_names(place, line):
    """convert.bat with one name or none: how to call it, status 1, and
    bin2ram never started (it would have said -3 or -2)."""
    (place.root / "prog.bin").write_bytes(place.demo)
    before = tree(place.root)
    run = batch(place.root, [line])
    print("%s: status %d; %s" % (line, run.returncode, shown(run)))
    if run.returncode != 1 or run.stderr != b"usage: convert.bat INFILE OUTFILE\r\n" or run.stdout:
        fail("%s: status %d, %r, %r" % (line, run.returncode, run.stdout, run.stderr))
    if tree(place.root) != before:
        fail("%s changed the files of its folder" % line)


def bang_folder(place):
    """A ! in the path of the bin2ram folder: a fresh unpacking there."""
    return place.z.extract_all(place.work / "bang!folder")


def delayed_expansion(place):
    root = bang_folder(place)
    copy_batch("delayed-caller.bat", root)
    run = cmd(root, "delayed-caller.bat")
    print("a ! in the folder's path, delayed expansion on: status %d; %s" % (run.returncode, shown(run)))
    if run.returncode != 0 or (root / "ram.vhd").read_bytes() != place.z.module("ram.vhd"):
        fail("convert.bat in a folder with a ! under delayed expansion: status %d, %r"
             % (run.returncode, run.stderr))


def without_exe(place):
    root = bang_folder(place)
    (root / "bin2ram.exe").unlink()
    (root / "old.vhd").write_bytes(STALE)
    before = tree(root)
    run = cmd(root, r"examples\convert.bat examples\demo.bin old.vhd")
    print("no bin2ram.exe: status %d; %s" % (run.returncode, shown(run)))
    if run.returncode != 1 or b"bin2ram.exe is not in" not in run.stderr:
        fail("convert.bat without bin2ram.exe: status %d, %r" % (run.returncode, run.stderr))
    if tree(root) != before:
        fail("convert.bat without bin2ram.exe changed the files of its folder")


# Standard output by cmd's redirections.

def stdout_folder(place):
    """A folder with bin2ram.exe, the demo as prog.bin, a program too long
    as long.bin, and cmd/redirect.bat."""
    work = place.root / "stdout"
    work.mkdir()
    shutil.copy(place.root / "bin2ram.exe", work)
    (work / "prog.bin").write_bytes(place.demo)
    (work / "long.bin").write_bytes(inputs.bin_file(LONG_WORDS, sep=b"\r\n"))
    copy_batch("redirect.bat", work)
    return work


def redirected(place, how, path, names, status, after, folders=()):
    """bin2ram.exe NAMES with standard output on PATH (redirect.bat HOW):
    PATH, which holds INFILE's bytes or else a stale module first, then
    holds AFTER (None: as it was). "> FILE" empties FILE and holds it
    without sharing writing, so bin2ram cannot open it as OUTFILE; cmd's
    handle is a file whose identity can be read. After a success ram.vhd
    holds the module of INFILE as bin2ram read it."""
    work = stdout_folder(place)
    for sub in folders:
        (work / sub).mkdir()
    if path != "prog.bin":
        (work / path).write_bytes(STALE)
    before = (work / path).read_bytes()
    line = "redirect.bat %s %s %s" % (how, path, names)
    run = cmd(work, line)
    got = (work / path).read_bytes()
    print("%s: status %s; %s holds %d bytes" % (line, run.stdout.decode("latin-1").strip(), path, len(got)))
    if run.stdout != b"%d\r\n" % status:
        fail("%s: status %r, expected %d; %r" % (line, run.stdout, status, run.stderr))
    want = before if after is None else after
    if got != want:
        fail("%s left %s %s" % (line, path, first_difference(got, want)))
    if path != "ram.vhd" and status == 1:
        # The module of what INFILE held when bin2ram read it: nothing once
        # cmd's ">" has emptied it.
        words = inputs.split_words(got) if path == "prog.bin" else place.z.demo_words
        module = place.z.model.file(b"ram.vhd", words, b"\r\n")
        written = (work / "ram.vhd").read_bytes()
        if written != module:
            fail("%s wrote into ram.vhd not the module of %d words: %s"
                 % (line, len(words), first_difference(written, module)))


# README.txt's facts.

def readme_word_count(place):
    """README.txt's word count of examples\\demo.bin, against bin2ram's own
    count of the demo with more words after it, given in its -5 message."""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    listed = re.search(r"examples\\demo\.bin a \.bin file of (\d+) words", text)
    leading = re.search(r"in examples\\demo\.bin it is the word count, (\d+), written as the 16-digit word "
                        r"([01]{16}), and (\d+) words follow", text)
    if not listed or not leading:
        fail("README.txt does not give the word count of examples\\demo.bin where it did")
    work = stdout_folder(place)
    more = LONG_WORDS
    # The demo, then a line end and each of the words more on a line.
    (work / "count.bin").write_bytes(place.demo + inputs.bin_file(more, leading=b"", sep=b"\r\n"))
    run = batch(work, ["bin2ram.exe count.bin count.vhd >nul"])
    counted = re.match(rb"Error: count\.bin holds (\d+) words", run.stderr)
    if not counted:
        fail("bin2ram gave no word count for examples\\demo.bin: %r" % run.stderr)
    words = int(counted.group(1)) - len(more)
    told = {int(listed.group(1)), int(leading.group(1)), int(leading.group(3)), int(leading.group(2), 2)}
    if told != {words} or place.demo.split()[0] != leading.group(2).encode():
        fail("README.txt says examples\\demo.bin holds %s words after the leading token %s; bin2ram counts %d "
             "after %r" % (sorted(told), leading.group(2), words, place.demo.split()[0]))
    print("ok: README.txt's word count of examples\\demo.bin, %d, is bin2ram's" % words)


def readme_redirect_outfile(place):
    """What README.txt says of "> ram.vhd", run as it stands."""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    said = re.search(r'"(bin2ram prog\.bin ram\.vhd > ram\.vhd)" ends in (-\d) and leaves ram\.vhd (empty)', text)
    if not said:
        fail("README.txt does not say what \"bin2ram prog.bin ram.vhd > ram.vhd\" gives")
    work = stdout_folder(place)
    (work / "ram.vhd").write_bytes(STALE)
    run = batch(work, [said.group(1).replace("bin2ram ", "bin2ram.exe ", 1), "echo %ERRORLEVEL%"])
    got = (work / "ram.vhd").read_bytes()
    print("README.txt: %s ends in %s and leaves ram.vhd %s; it ends in %s, ram.vhd holds %d bytes: %r"
          % (said.group(1), said.group(2), said.group(3), run.stdout.decode().strip(), len(got), got[:60]))
    if run.stdout != said.group(2).encode() + b"\r\n" or got != b"" or run.stderr != crlf(MSG_OUT):
        fail("README.txt's %s: status %r, ram.vhd %r, %r" % (said.group(1), run.stdout, got[:80], run.stderr))


def readme_redirect_infile(place):
    """What README.txt says of "> prog.bin" (cmd empties INFILE before
    bin2ram starts: status 1 all the same, the module of no words), and of
    the two forms it gives instead, each run as it stands."""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    said = re.search(r'"(bin2ram prog\.bin ram\.vhd > prog\.bin)" finds prog\.bin (empty), ends with status (-?\d) all '
                     r'the same, and writes the module of no words\. To keep the progress, send it to a file of its '
                     r'own, "(> \S+)", or add it to one with "(>> \S+)"\.', text)
    if not said:
        fail("README.txt does not say what \"bin2ram prog.bin ram.vhd > prog.bin\" gives")
    work = stdout_folder(place)
    no_words = place.z.model.file(b"ram.vhd", [], b"\r\n")
    for line, program, status, module in ((said.group(1), b"", said.group(3), no_words),
                                          (said.group(1).replace("> prog.bin", said.group(4)), place.demo, "1",
                                           place.z.module("ram.vhd")),
                                          (said.group(1).replace("> prog.bin", said.group(5)), place.demo, "1",
                                           place.z.module("ram.vhd"))):
        (work / "prog.bin").write_bytes(place.demo)
        (work / "ram.vhd").unlink(missing_ok=True)
        run = batch(work, [line.replace("bin2ram ", "bin2ram.exe ", 1), "echo %ERRORLEVEL%"])
        kept = (work / "prog.bin").read_bytes()
        written = (work / "ram.vhd").read_bytes()
        print("README.txt: %s ends in %s; prog.bin holds %d bytes, ram.vhd %d"
              % (line, run.stdout.decode().strip(), len(kept), len(written)))
        if run.stdout != status.encode() + b"\r\n" or kept != program or written != module:
            fail("README.txt's %s: status %r, prog.bin %s, ram.vhd %s" % (
                line, run.stdout, "as said" if kept == program else "otherwise",
                "as said" if written == module else first_difference(written, module)))


def readme_pipe_infile(place):
    """What README.txt says of a pipe into a program that adds to INFILE:
    the run converts, the progress lines end up at the end of prog.bin, and
    the next run reads them as words."""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    said = re.search(r'"(bin2ram prog\.bin ram\.vhd \| more >> prog\.bin)" converts, and then more adds the progress '
                     r'lines to prog\.bin, as it would any text, and the next run reads them as words\.', text)
    if not said:
        fail("README.txt does not say what a pipe into a program that adds to prog.bin leaves")
    work = stdout_folder(place)
    run = batch(work, [said.group(1).replace("bin2ram ", "bin2ram.exe ", 1)])
    grown = (work / "prog.bin").read_bytes()
    told = crlf(progress(6, "prog.bin", "ram.vhd"))
    print("README.txt: %s; prog.bin grew by %d bytes" % (said.group(1), len(grown) - len(place.demo)))
    # Wine 10's more ends what it copies with a blank line, Wine 8's does
    # not: line ends after the progress are more's, and no word.
    added = grown[len(place.demo + told):] if grown.startswith(place.demo + told) else None
    if added is None or added.replace(b"\r\n", b"") \
            or (work / "ram.vhd").read_bytes() != place.z.module("ram.vhd"):
        fail("README.txt's %s: prog.bin %s, %r" % (said.group(1), first_difference(grown, place.demo + told),
                                                   run.stderr))
    batch(work, ["bin2ram.exe prog.bin next.vhd >nul"])
    words = inputs.split_words(grown)
    if len(words) <= len(place.z.demo_words) \
            or (work / "next.vhd").read_bytes() != place.z.model.file(b"next.vhd", words, b"\r\n"):
        fail("the next run on the grown prog.bin did not read the progress lines as words")


def readme_call_percent(place):
    """README.txt's "call" of convert.bat with a % in OUTFILE: "100%%.vhd"
    reaches bin2ram as 100.vhd, which it overwrites and convert.bat deletes
    after -5, and the user's own 100%.vhd is left alone. (That "100%%%%.vhd"
    reaches 100%.vhd only Windows' cmd can show: Wine 8's call gives it so,
    Wine 10's expands it once more, into 100.vhd.)"""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    said = re.search(r'(call "%B2R%\\examples\\convert\.bat" (\S+) "100%%\.vhd") gives bin2ram the name '
                     r'(\S+): it overwrites a file of that name, and convert\.bat deletes it after (-\d)\. '
                     r'It takes "100%%%%\.vhd" to reach (\S+?)\. ', text)
    if not said:
        fail("README.txt does not say what call does to a % in a name")
    line, infile, reached, status, meant = said.groups()
    work = place.profile / "Documents" / "percent"
    work.mkdir(parents=True)
    (work / infile).write_bytes(inputs.bin_file(LONG_WORDS))
    theirs, mine = b"an unrelated file\r\n", b"my file\r\n"
    (work / reached).write_bytes(theirs)
    (work / meant).write_bytes(mine)
    run = batch(work, ['set "B2R=%s"' % windows_path(place.root), line])
    print("README.txt: %s; %s" % (line, shown(run)))
    left = (work / reached).exists()
    kept = (work / meant).read_bytes() == mine
    if left or not kept or ("bin2ram exited with %s" % status).encode() not in run.stderr:
        fail("README.txt's %s: %s %s, %s %s; %r" % (line, reached, "is left" if left else "is gone", meant,
                                                    "kept" if kept else "changed", run.stderr))


def readme_call_percent_folder(place):
    """README.txt's call of convert.bat with a % in the bin2ram folder's
    own path: call drops it, finds no convert.bat, and the batch file goes
    to failed with bin2ram never run. B2R comes from the environment, as
    the user's own settings would give it. And the way out that it gives:
    the folder on the Path (WINEPATH, Wine's addition to it), bin2ram run
    without call and tested by the first of the two forms, which converts.
    (Wine 8's cmd, unlike Windows', scans a variable's value for % once
    more wherever it is expanded, so that under Wine alone even
    "%B2R%\\bin2ram" without call would lose the %.)"""
    text = readme_text(place)
    flat = " ".join(text.split())
    said = re.search(r'A % in the path of the bin2ram folder itself goes the same way\. With B2R set to a folder '
                     r'such as (\S+% off\\bin2ram), "call" drops that % from (call "%B2R%\\examples\\convert\.bat" '
                     r'prog\.bin ram\.vhd) so that it finds no convert\.bat, and "(if errorlevel 1 goto failed)" goes '
                     r'to failed without bin2ram having run\. .*? Or add that folder to your Path and run bin2ram '
                     r'itself, without "call", testing its status with the first of the two forms in "Testing for '
                     r'success in a batch file" \((if %ERRORLEVEL% EQU 1)\)', flat)
    if not said:
        fail("README.txt does not say what call does to a % in the bin2ram folder's path, and what to do")
    _, line, test, first = said.groups()
    call = block_starting(readme_blocks(readme_section(text, "EXAMPLES\\CONVERT.BAT")), r"set \"B2R=",
                          "the call of convert.bat")
    if line not in call or test not in call:
        fail("README.txt's call of convert.bat %s is not the line it says a %% breaks: %s" % (call, line))
    tests = re.findall(r"^    (bin2ram prog\.bin ram\.vhd)\n    (if %ERRORLEVEL% EQU 1 echo bin2ram succeeded)$",
                       readme_section(text, "TESTING FOR SUCCESS IN A BATCH FILE"), re.M)
    if len(tests) != 1 or not tests[0][1].startswith(first):
        fail("README.txt's first form of the test for success is not %r" % first)
    root = place.z.extract_all(place.work / "50% off")
    folder = {"B2R": windows_path(root)}
    tail = ["echo converted", "exit /b 0", ":failed", "echo failed", "exit /b 1"]
    run = batch(place.project, call[1:] + tail, env=folder)
    print("README.txt: %s with B2R=%s: status %d; %s" % (" / ".join(call[1:]), folder["B2R"], run.returncode,
                                                          shown(run)))
    made = (place.project / "ram.vhd").exists()
    if run.returncode != 1 or not run.stdout.endswith(b"failed\r\n") or b"bin2ram exited" in run.stderr or made:
        fail("README.txt's call of convert.bat from a folder with a %%: status %d, %r, %r, ram.vhd %s"
             % (run.returncode, run.stdout, run.stderr, "made" if made else "not made"))
    run = batch(place.project, list(tests[0]), env={"WINEPATH": folder["B2R"]})
    print("README.txt: %s with the folder on the Path: %s" % (" / ".join(tests[0]), shown(run) or "no message"))
    if not run.stdout.endswith(b"bin2ram succeeded\r\n") \
            or (place.project / "ram.vhd").read_bytes() != place.z.module("ram.vhd"):
        fail("README.txt's way out of a %% in the folder's path does not convert: %r, %r" % (run.stdout, run.stderr))


def readme_redirect_log_outfile(place):
    """What README.txt says at -3 of "> ram.vhd 2>&1": the message, in
    place of the module, is all that ram.vhd holds."""
    text = " ".join((place.root / "README.txt").read_text("ascii").split())
    said = re.search(r'With "2>&1" added, as in "(bin2ram prog\.bin ram\.vhd > ram\.vhd 2>&1)", ram\.vhd then holds '
                     r'this message in place of the module\.', text)
    entry = re.search(r"Error: Outfile allocation failed \((-\d)\) .*?" + re.escape(said.group(0)) if said else "$^",
                      text)
    if not said or not entry:
        fail("README.txt does not say at -3 what \"> ram.vhd 2>&1\" leaves")
    work = stdout_folder(place)
    (work / "ram.vhd").write_bytes(STALE)
    run = batch(work, [said.group(1).replace("bin2ram ", "bin2ram.exe ", 1), "echo %ERRORLEVEL%"])
    got = (work / "ram.vhd").read_bytes()
    print("README.txt: %s; it ends in %s, ram.vhd holds %r" % (said.group(1), run.stdout.decode().strip(), got))
    if run.stdout != entry.group(1).encode() + b"\r\n" or got != crlf(MSG_OUT) or run.stderr:
        fail("README.txt's %s: status %r, ram.vhd %r, %r" % (said.group(1), run.stdout, got[:80], run.stderr))


def readme_batch_tests(place, infile, status):
    """README.txt's batch tests after a run of the given STATUS: the trap
    ("failed") fires on success only, its two forms ("succeeded") say
    success on status 1 only."""
    text = readme_text(place)
    section = readme_section(text, "TESTING FOR SUCCESS IN A BATCH FILE")
    tests = re.findall(r"^    (if .* echo bin2ram (succeeded|failed))$", section, re.M)
    print("README.txt's batch tests:", "; ".join(line for line, _ in tests))
    if not any(says == "failed" for _, says in tests) or sum(says == "succeeded" for _, says in tests) < 2:
        fail("README.txt does not show the trap and the two forms that work")
    root = place.root
    (root / "long.bin").write_bytes(inputs.bin_file(LONG_WORDS))
    for number, (line, says) in enumerate(tests):
        script = "test%d.bat" % number
        (root / script).write_bytes(("@echo off\r\nbin2ram.exe %%1 out.vhd >nul 2>nul\r\n%s\r\n" % line).encode())
        fired = b"bin2ram " + says.encode() in cmd(root, "%s %s" % (script, infile)).stdout
        # "failed" is the trap: it fires on success, and on no failure.
        if fired != (status == 1):
            fail("after status %d, README.txt's test '%s' %s" % (status, line, "fires" if fired else "does not fire"))
        print("after status %d, '%s' %s" % (status, line, "fires" if fired else "does not fire"))


@dataclass
class Check:
    # Short and stable: the CTest name is win32.convert-bat.ID, written here
    # by hand (lower case, words joined by dashes).
    id: str
    description: str
    run: Callable[..., None]
    # What follows the Place in the call of run.
    args: tuple = ()


def checks() -> List[Check]:
    long_name = r'examples\convert.bat long.bin "\\?\{root}\q.vhd"'
    log = crlf(progress(6, "prog.bin", "ram.vhd"))
    return [
        Check("readme-cd-line", "README.txt's cd line and demo run convert the demo in the bin2ram folder",
              readme_cd_line),
        Check("readme-powershell-lines", "README.txt's PowerShell lines follow its cmd lines",
              readme_powershell_lines),
        Check("readme-path-line", "after README.txt's PATH line bin2ram runs from another folder",
              readme_path_line),
        Check("readme-call-converts", "README.txt's call of convert.bat on the demo: converted, status 0",
              readme_call, (True,)),
        Check("readme-call-fails", "README.txt's call of convert.bat on a program a word too long: failed, status 1, no OUTFILE",
              readme_call, (False,)),

        # line, OUTFILE, convert.bat's status, bin2ram's, OUTFILE afterwards
        Check("demo", "convert.bat on the demo: status 0, the module written", convert_bat,
              (r"examples\convert.bat examples\demo.bin ram.vhd", "ram.vhd", 0, None, "module")),
        Check("infile-missing", "convert.bat on a missing INFILE: -2 said, OUTFILE untouched", convert_bat,
              (r"examples\convert.bat nothere.bin missing.vhd", "missing.vhd", 1, -2, "untouched")),
        Check("too-many-words", "convert.bat on a program a word too long: -5 said, OUTFILE deleted", convert_bat,
              (r"examples\convert.bat long.bin long.vhd", "long.vhd", 1, -5, "gone")),
        Check("read-error", "convert.bat on a read error: -4 said, OUTFILE deleted", convert_bat,
              (r"examples\convert.bat Z:\proc\self\mem partial.vhd", "partial.vhd", 1, -4, "gone")),
        # The module outgrows the limit part way: a disk that is full.
        Check("write-error", "convert.bat on a write error: -6 said, OUTFILE deleted", convert_bat,
              (r"examples\convert.bat examples\demo.bin full.vhd", "full.vhd", 1, -6, "gone", 8192)),
        Check("outfile-is-infile", "convert.bat with OUTFILE INFILE: -3 said, INFILE untouched", convert_bat,
              (r"examples\convert.bat same.bin same.bin", None, 1, -3, "untouched")),
        # bin2ram writes a \\?\ name, but a name with a ? is never deleted.
        Check("too-many-words-long-name", "convert.bat on a word too many into a \\\\?\\ name: -5, OUTFILE kept",
              convert_bat, (long_name, "q.vhd", 1, -5, "written")),
        Check("names-with-ampersand", "convert.bat on names with &: status 0, the module written", convert_bat,
              (r"examples\convert.bat R^&D.bin R^&D2.vhd", "R&D2.vhd", 0, None, "module")),

        Check("keep-outfile-folder", "convert.bat, misspelt INFILE, OUTFILE a folder: every file stays",
              keeps_files, ("root", r"call examples\convert.bat progg.bin mywork")),
        Check("keep-outfile-dot", "convert.bat, misspelt INFILE, OUTFILE .: every file stays",
              keeps_files, ("project", 'call "{convert}" prog.bim .')),
        Check("keep-outfile-wildcard", "convert.bat, misspelt INFILE, OUTFILE *.vhd: every file stays",
              keeps_files, ("root", r"call examples\convert.bat progg.bin *.vhd")),
        Check("keep-infile-outfile-folder", "convert.bat, INFILE and OUTFILE a folder: every file stays",
              keeps_files, ("project", 'call "{convert}" src src')),

        Check("one-name", "convert.bat with one name: its usage, bin2ram not run", too_few_names,
              (r"examples\convert.bat prog.bin",)),
        Check("no-name", "convert.bat with no name: its usage, bin2ram not run", too_few_names,
              (r"examples\convert.bat",)),

        Check("bang-folder-delayed-expansion", "convert.bat in a folder with a !, delayed expansion on: status 0",
              delayed_expansion),
        Check("without-exe", "convert.bat without bin2ram.exe: says so, status 1, deletes nothing", without_exe),

        # HOW, the file standard output goes to, the names, the status,
        # the file afterwards (None: as it was)
        Check("stdout-outfile-append", "standard output appended to OUTFILE by >>: -3, OUTFILE as it was",
              redirected, ("append", "ram.vhd", "prog.bin ram.vhd", -3, None)),
        Check("stdout-infile", "standard output on INFILE by >: INFILE emptied by cmd, no progress in it",
              redirected, ("out", "prog.bin", "prog.bin ram.vhd", 1, b"")),
        Check("stdout-infile-append", "standard output appended to INFILE by >>: INFILE as it was",
              redirected, ("append", "prog.bin", "prog.bin ram.vhd", 1, None)),
        Check("log-success", "a log by > log.txt 2>&1 of a success: every progress line",
              redirected, ("log", "log.txt", "prog.bin ram.vhd", 1, log)),
        Check("log-infile-missing", "a log by > log.txt 2>&1, INFILE missing: progress, then the message",
              redirected, ("log", "log.txt", "nothere.bin ram.vhd", -2, crlf(progress(1) + MSG_IN))),
        Check("log-outfile-no-folder", "a log by > log.txt 2>&1, OUTFILE's folder missing: progress, then the message",
              redirected, ("log", "log.txt", r"prog.bin nowhere\ram.vhd", -3,
                           crlf(progress(3, "prog.bin") + MSG_OUT))),
        # A folder cannot be opened for writing, but its name can be told
        # from the log.
        Check("log-outfile-folder", "a log by > log.txt 2>&1, OUTFILE a folder: progress, then the message",
              redirected, ("log", "log.txt", "prog.bin sub", -3, crlf(progress(3, "prog.bin") + MSG_OUT),
                           ("sub",))),
        Check("log-too-many-words", "a log by > log.txt 2>&1 of a word too many: progress, then the message",
              redirected, ("log", "log.txt", "long.bin ram.vhd", -5,
                           crlf(progress(5, "long.bin", "ram.vhd") + too_many("long.bin", len(LONG_WORDS))))),

        Check("readme-word-count", "README.txt's word count of examples\\demo.bin is bin2ram's", readme_word_count),
        Check("readme-redirect-outfile", "README.txt's \"> ram.vhd\": the status and the empty file it says",
              readme_redirect_outfile),
        Check("readme-redirect-infile", "README.txt's \"> prog.bin\" and the two forms it gives instead",
              readme_redirect_infile),
        Check("readme-pipe-infile", "README.txt's \"| more >> prog.bin\": the progress added to prog.bin",
              readme_pipe_infile),
        Check("readme-call-percent", "README.txt's call of convert.bat with a % in OUTFILE",
              readme_call_percent),
        Check("readme-call-percent-folder", "README.txt's call of convert.bat from a folder with a %, and its way out",
              readme_call_percent_folder),
        Check("readme-redirect-log-outfile", "README.txt's \"> ram.vhd 2>&1\" at -3: the message in ram.vhd",
              readme_redirect_log_outfile),

        # INFILE, bin2ram's status
        Check("readme-batch-tests-success", "README.txt's batch tests after a success",
              readme_batch_tests, (r"examples\demo.bin", 1)),
        Check("readme-batch-tests-infile-missing", "README.txt's batch tests after -2",
              readme_batch_tests, ("nothere.bin", -2)),
        Check("readme-batch-tests-too-many-words", "README.txt's batch tests after -5",
              readme_batch_tests, ("long.bin", -5)),
    ]


def id_problems(table: List[Check]) -> List[str]:
    problems, seen = [], set()
    for check in table:
        if not ID_FORM.fullmatch(check.id) or len(check.id) > ID_MAX:
            problems.append("the check %r has the id %r: lower-case letters and digits in words joined by"
                            " single dashes, at most %d characters" % (check.description, check.id, ID_MAX))
        elif check.id in seen:
            problems.append("two checks have the id %s" % check.id)
        seen.add(check.id)
    return problems


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--list", action="store_true", help="list the ids of the checks")
    ap.add_argument("--describe", action="store_true", help="with --list: each id, a tab and its description")
    ap.add_argument("--check", action="append", default=[], metavar="ID",
                    help="run the check of this id; may be given more than once (default: every check)")
    ap.add_argument("--zip")
    ap.add_argument("--golden")
    ap.add_argument("--demo")
    ap.add_argument("--work", help="the folder in which each check makes its own")
    opts = ap.parse_args()
    table = checks()
    problems = id_problems(table)
    if problems:
        for p in problems:
            print("check-convert.py: " + p, file=sys.stderr)
        return 2
    if opts.list:
        for check in table:
            print("%s\t%s" % (check.id, check.description) if opts.describe else check.id)
        return 0
    if not (opts.zip and opts.golden and opts.demo and opts.work):
        ap.error("--zip, --golden, --demo and --work are needed to run the checks")
    unknown = sorted(set(opts.check) - {check.id for check in table})
    if unknown:
        ap.error("no check has the id " + ", ".join(unknown))
    z = Zip(opts.zip, pathlib.Path(opts.golden).read_bytes(), pathlib.Path(opts.demo).read_bytes())
    work = pathlib.Path(os.path.abspath(opts.work))
    failed: List[str] = []
    ran = 0
    for check in table:
        if opts.check and check.id not in opts.check:
            continue
        ran += 1
        folder = work / check.id
        shutil.rmtree(folder, ignore_errors=True)
        why: Optional[str] = None
        try:
            check.run(Place(z, folder), *check.args)
        except Failure as e:
            why = str(e)
        except subprocess.TimeoutExpired as e:
            why = "%s did not end within %s s" % (" ".join(e.cmd), e.timeout)
        if why:
            failed.append(check.id)
            print("FAIL %s - %s\n    %s" % (check.id, check.description, why))
        else:
            print("ok   %s - %s" % (check.id, check.description))
    print("%d passed, %d failed%s" % (ran - len(failed), len(failed), ": " + ", ".join(failed) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
