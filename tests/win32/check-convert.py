#!/usr/bin/env python3
"""The zip as a Windows user unpacks it, under Wine's cmd.

It is unpacked as Explorer's Extract All does it, into a folder named after
the zip in the Downloads folder of a user whose name holds a space, so that
bin2ram.exe lies in %USERPROFILE%\\Downloads\\NAME\\NAME.

examples\\convert.bat INFILE OUTFILE exits 0 with the module written on
success. On a failure it exits 1 and says which status bin2ram gave; it
deletes OUTFILE only after -4, -5 or -6, when bin2ram has written it, and
only a file whose name holds no * or ?. Each of the three is a row (-6 by a
limit of the size of the files that the run writes). So a misspelt INFILE with a folder,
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
"> ram.vhd" leaves, and what call makes of a % in a name.

cmd's redirections of standard output: no progress byte lands in INFILE
or OUTFILE, and a log of both streams ("> log.txt 2>&1") holds the
progress and the message in the order of events.
"""
import argparse
import pathlib
import re
import resource
import signal
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "lib"))
from difference import first_difference  # noqa: E402
import inputs  # noqa: E402
import layout  # noqa: E402


def fail(text):
    sys.exit("FAIL: " + text)


def windows_path(path):
    return subprocess.run(["winepath", "-w", str(path)], check=True, capture_output=True,
                          text=True).stdout.strip()


def file_size_limit(size):
    """For a child: no file may grow past SIZE bytes, and a write past it
    fails (EFBIG) instead of ending the process, as a full disk fails it."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def cmd(folder, line, file_size=None):
    """Runs LINE in Wine's cmd with FOLDER as the current folder; FILE_SIZE
    limits the size of the files it writes. The prefix's persistent server,
    which writes the registry, was started without that limit."""
    return subprocess.run(["wine", "cmd", "/c", "cd /d %s && %s" % (windows_path(folder), line)],
                          capture_output=True, timeout=120,
                          preexec_fn=file_size_limit(file_size) if file_size else None)


def batch(folder, lines, file_size=None):
    """Runs LINES as a batch file of FOLDER, from FOLDER."""
    script = folder / "session.bat"
    script.write_bytes(("@echo off\r\n" + "\r\n".join(lines) + "\r\n").encode("latin-1"))
    try:
        return cmd(folder, "session.bat", file_size)
    finally:
        script.unlink(missing_ok=True)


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


def check_convert_bat(z, root, project):
    demo = (root / "examples" / "demo.bin").read_bytes()
    long = b"0000000000000000\n" * 746
    (root / "long.bin").write_bytes(long)
    (root / "same.bin").write_bytes(demo)
    stale = b"from an earlier run\r\n"
    cases = [
        # name, command, OUTFILE (None: INFILE, same.bin), status, bin2ram's
        # status, OUTFILE afterwards: the demo's "module", "gone", "untouched"
        # (a stale one from an earlier run, or INFILE), or "written" by
        # bin2ram; and a limit of the size of the files written, if any
        ("demo", r"examples\convert.bat examples\demo.bin ram.vhd", "ram.vhd", 0, None, "module"),
        ("missing INFILE", r"examples\convert.bat nothere.bin missing.vhd", "missing.vhd", 1, -2, "untouched"),
        ("745 words", r"examples\convert.bat long.bin long.vhd", "long.vhd", 1, -5, "gone"),
        ("read error", r"examples\convert.bat Z:\proc\self\mem partial.vhd", "partial.vhd", 1, -4, "gone"),
        # The module outgrows the limit part way: a disk that is full.
        ("write error", r"examples\convert.bat examples\demo.bin full.vhd", "full.vhd", 1, -6, "gone", 8192),
        ("OUTFILE is INFILE", r"examples\convert.bat same.bin same.bin", None, 1, -3, "untouched"),
        # bin2ram writes a \\?\ name, but a name with a ? is never deleted.
        ("745 words into a \\\\?\\ name", "examples\\convert.bat long.bin \"\\\\?\\%s\"" % windows_path(root / "q.vhd"),
         "q.vhd", 1, -5, "written"),
        ("names with &", r"examples\convert.bat R^&D.bin R^&D2.vhd", "R&D2.vhd", 0, None, "module"),
    ]
    (root / "R&D.bin").write_bytes(demo)
    for name, line, outfile, want_status, bin2ram_status, after, *file_size in cases:
        out = root / (outfile or "same.bin")
        if outfile:
            out.write_bytes(stale)
        before = out.read_bytes()
        # From a batch file, which convert.bat replaces (no "call"), as if
        # typed: a quoted name passes as it stands (Wine quotes cmd's own
        # command line in its own way).
        run = batch(root, [line], *file_size)
        print("%s: status %d; %s" % (name, run.returncode, shown(run)))
        if run.returncode != want_status:
            fail("convert.bat on %s exited with %d, expected %d" % (name, run.returncode, want_status))
        if bin2ram_status is not None and ("bin2ram exited with %d\r\n" % bin2ram_status).encode() not in run.stderr:
            fail("convert.bat on %s does not say that bin2ram exited with %d" % (name, bin2ram_status))
        now = out.read_bytes() if out.exists() else None
        if after == "module" and now != z.module(outfile):
            fail("convert.bat on %s did not write the demo's module" % name)
        if after == "gone" and now is not None:
            fail("convert.bat on %s left %s behind" % (name, out.name))
        if after == "untouched" and now != before:
            fail("convert.bat on %s did not leave %s as it was" % (name, out.name))
        if after == "written" and (now is None or not now.startswith(b"-- ")):
            fail("convert.bat on %s deleted %s, or bin2ram did not write it" % (name, out.name))
    (root / "q.vhd").unlink(missing_ok=True)

    # A misspelt INFILE (-2), or INFILE a folder, with OUTFILE a folder, the
    # current folder, a wildcard or INFILE itself: every file stays.
    (root / "mywork").mkdir()
    (project / "src").mkdir()
    for k in range(4):
        (root / "mywork" / ("part%d.vhd" % k)).write_bytes(b"mine %d\r\n" % k)
        (project / "src" / ("cpu%d.vhd" % k)).write_bytes(b"source %d\r\n" % k)
    (project / "prog.bin").write_bytes(demo)
    (project / "notes.txt").write_bytes(b"my notes\r\n")
    (root / "keep1.vhd").write_bytes(b"keep me\r\n")
    (root / "keep2.vhd").write_bytes(b"keep me too\r\n")
    convert = windows_path(root / "examples" / "convert.bat")
    deletions = [
        ("misspelt INFILE, OUTFILE a folder", root, r"call examples\convert.bat progg.bin mywork"),
        ("misspelt INFILE, OUTFILE .", project, 'call "%s" prog.bim .' % convert),
        ("misspelt INFILE, OUTFILE *.vhd", root, r"call examples\convert.bat progg.bin *.vhd"),
        ("INFILE and OUTFILE a folder", project, 'call "%s" src src' % convert),
    ]
    everything = root.parents[2]  # the user's folder
    for name, folder, line in deletions:
        before = tree(everything)
        run = batch(folder, [line, "exit /b %ERRORLEVEL%"])
        after = tree(everything)
        print("%s: status %d; %s; %d files, all there: %s"
              % (name, run.returncode, shown(run), len(before), after == before))
        if run.returncode != 1 or b"bin2ram exited with -2\r\n" not in run.stderr:
            fail("convert.bat on %s: status %d, %r" % (name, run.returncode, run.stderr))
        lost = sorted(set(before) - set(after))
        changed = sorted(p for p in before if p in after and after[p] != before[p])
        if lost or changed or set(after) != set(before):
            fail("convert.bat on %s: lost %s, changed %s, made %s"
                 % (name, lost, changed, sorted(set(after) - set(before))))


def check_too_few_names(root):
    """convert.bat with one name or none: how to call it, status 1, and
    bin2ram never started (it would have said -3 or -2)."""
    (root / "prog.bin").write_bytes((root / "examples" / "demo.bin").read_bytes())
    for name, line in [("one name", r"examples\convert.bat prog.bin"), ("no name", r"examples\convert.bat")]:
        before = tree(root)
        run = batch(root, [line])
        print("convert.bat with %s: status %d; %s" % (name, run.returncode, shown(run)))
        if run.returncode != 1 or run.stderr != b"usage: convert.bat INFILE OUTFILE\r\n" or run.stdout:
            fail("convert.bat with %s: status %d, %r, %r" % (name, run.returncode, run.stdout, run.stderr))
        if tree(root) != before:
            fail("convert.bat with %s changed the files of its folder" % name)
    (root / "prog.bin").unlink()


PROGRESS = [b"Attempting to open .bin file...\r\n", b"...%s sucessfully opened\r\n", b"Creating output file...\r\n",
            b"...%s sucessuflly created\r\n", b"Now writting contents of %s...\r\n",
            b"...Writting contents of %s complete\r\n"]


def progress(lines, infile, outfile):
    """The first LINES progress lines of a run on INFILE and OUTFILE."""
    names = [(), (infile,), (), (outfile,), (outfile,), (outfile,)]
    return b"".join(PROGRESS[k] % tuple(n.encode() for n in names[k]) for k in range(lines))


def check_standard_output(root):
    """Standard output by cmd's redirections: "> FILE" empties FILE and holds
    it without sharing writing, so bin2ram cannot open it as OUTFILE; cmd's
    handle is a file whose identity can be read. No progress byte may land
    in INFILE or OUTFILE; a log of both streams holds the progress and the
    message in the order of events."""
    work = root / "stdout"
    work.mkdir()
    demo = (root / "examples" / "demo.bin").read_bytes()
    stale = b"from an earlier run\r\n"
    module = b"-- ram.vhd created by "
    # name, command, status, file: its bytes before, and after (a prefix
    # when it is the module)
    cases = [
        ("OUTFILE by >>", "bin2ram.exe prog.bin ram.vhd >> ram.vhd", -3, "ram.vhd", stale, stale),
        ("INFILE by >", "bin2ram.exe prog.bin ram.vhd > prog.bin", 1, "prog.bin", demo, b""),
        ("INFILE by >>", "bin2ram.exe prog.bin ram.vhd >> prog.bin", 1, "prog.bin", demo, demo),
        ("a log by > log.txt 2>&1", "bin2ram.exe prog.bin ram.vhd > log.txt 2>&1", 1, "log.txt", stale,
         progress(6, "prog.bin", "ram.vhd")),
        ("a log, INFILE missing", "bin2ram.exe nothere.bin ram.vhd > log.txt 2>&1", -2, "log.txt", stale,
         progress(1, "", "") + b"Error:Cannot open inputfile\r\n"),
        ("a log, OUTFILE's folder missing", r"bin2ram.exe prog.bin nowhere\ram.vhd > log.txt 2>&1", -3, "log.txt",
         stale, progress(3, "prog.bin", "") + b"Error: Outfile allocation failed\r\n"),
        # A folder cannot be opened for writing, but its name can be told
        # from the log.
        ("a log, OUTFILE a folder", "mkdir sub && bin2ram.exe prog.bin sub > log.txt 2>&1", -3, "log.txt", stale,
         progress(3, "prog.bin", "") + b"Error: Outfile allocation failed\r\n"),
        ("a log, 745 words", "bin2ram.exe long.bin ram.vhd > log.txt 2>&1", -5, "log.txt", stale,
         progress(5, "long.bin", "ram.vhd") + b"Error: long.bin holds 745 words, more than the 744 that fit\r\n"),
    ]
    for name, line, status, path, before, after in cases:
        shutil.rmtree(work)
        work.mkdir()
        shutil.copy(root / "bin2ram.exe", work)
        (work / "prog.bin").write_bytes(demo)
        (work / "long.bin").write_bytes(b"0000000000000000\r\n" * 746)
        (work / path).write_bytes(before)
        run = batch(work, [line, "echo %ERRORLEVEL%"])
        got = (work / path).read_bytes()
        print("standard output as %s: %s; status %s; %s holds %d bytes" % (
            name, line, run.stdout.decode("latin-1").strip(), path, len(got)))
        if run.stdout != b"%d\r\n" % status:
            fail("%s: status %r, expected %d; %r" % (line, run.stdout, status, run.stderr))
        if got != after:
            fail("%s left %s %s" % (line, path, first_difference(got, after)))
        if path != "ram.vhd" and status == 1 and not (work / "ram.vhd").read_bytes().startswith(module):
            fail("%s wrote no module into ram.vhd" % line)
    print("ok: under cmd's redirections no progress lands in INFILE or OUTFILE, and a log is in order")
    return work


def check_readme_facts(z, root):
    """README.txt's word count of examples\\demo.bin, and what it says of
    "> ram.vhd", of "> prog.bin" and of the forms to use instead, against
    what bin2ram does."""
    text = " ".join((root / "README.txt").read_text("ascii").split())
    listed = re.search(r"examples\\demo\.bin a \.bin file of (\d+) words", text)
    leading = re.search(r"in examples\\demo\.bin it is the word count, (\d+), written as the 16-digit word "
                        r"([01]{16}), and (\d+) words follow", text)
    if not listed or not leading:
        fail("README.txt does not give the word count of examples\\demo.bin where it did")
    demo = (root / "examples" / "demo.bin").read_bytes()
    # bin2ram's own count: the demo and 745 more words, refused with the count.
    work = root / "stdout"
    shutil.rmtree(work)
    work.mkdir()
    shutil.copy(root / "bin2ram.exe", work)
    (work / "count.bin").write_bytes(demo + b"\r\n" + b"0000000000000000\r\n" * 745)
    run = batch(work, ["bin2ram.exe count.bin count.vhd >nul"])
    counted = re.match(rb"Error: count\.bin holds (\d+) words", run.stderr)
    if not counted:
        fail("bin2ram gave no word count for examples\\demo.bin: %r" % run.stderr)
    words = int(counted.group(1)) - 745
    told = {int(listed.group(1)), int(leading.group(1)), int(leading.group(3)), int(leading.group(2), 2)}
    if told != {words} or demo.split()[0] != leading.group(2).encode():
        fail("README.txt says examples\\demo.bin holds %s words after the leading token %s; bin2ram counts %d "
             "after %r" % (sorted(told), leading.group(2), words, demo.split()[0]))
    print("ok: README.txt's word count of examples\\demo.bin, %d, is bin2ram's" % words)

    said = re.search(r'"(bin2ram prog\.bin ram\.vhd > ram\.vhd)" ends in (-\d) and leaves ram\.vhd (empty)', text)
    if not said:
        fail("README.txt does not say what \"bin2ram prog.bin ram.vhd > ram.vhd\" gives")
    (work / "prog.bin").write_bytes(demo)
    (work / "ram.vhd").write_bytes(b"from an earlier run\r\n")
    run = batch(work, [said.group(1).replace("bin2ram ", "bin2ram.exe ", 1), "echo %ERRORLEVEL%"])
    got = (work / "ram.vhd").read_bytes()
    print("README.txt: %s ends in %s and leaves ram.vhd %s; it ends in %s, ram.vhd holds %d bytes: %r"
          % (said.group(1), said.group(2), said.group(3), run.stdout.decode().strip(), len(got), got[:60]))
    if run.stdout != said.group(2).encode() + b"\r\n" or got != b"" \
            or run.stderr != b"Error: Outfile allocation failed\r\n":
        fail("README.txt's %s: status %r, ram.vhd %r, %r" % (said.group(1), run.stdout, got[:80], run.stderr))

    said = re.search(r'"(bin2ram prog\.bin ram\.vhd > prog\.bin)" finds prog\.bin (empty), ends with status (-?\d) all '
                     r'the same, and writes the module of no words\. To keep the progress, send it to a file of its '
                     r'own, "(> \S+)", or add it to one with "(>> \S+)"\.', text)
    if not said:
        fail("README.txt does not say what \"bin2ram prog.bin ram.vhd > prog.bin\" gives")
    no_words = z.model.file(b"ram.vhd", [], b"\r\n")
    for line, program, status, module in ((said.group(1), b"", said.group(3), no_words),
                                          (said.group(1).replace("> prog.bin", said.group(4)), demo, "1",
                                           z.module("ram.vhd")),
                                          (said.group(1).replace("> prog.bin", said.group(5)), demo, "1",
                                           z.module("ram.vhd"))):
        (work / "prog.bin").write_bytes(demo)
        (work / "ram.vhd").unlink(missing_ok=True)
        run = batch(work, [line.replace("bin2ram ", "bin2ram.exe ", 1), "echo %ERRORLEVEL%"])
        print("README.txt: %s ends in %s; prog.bin holds %d bytes, ram.vhd %d"
              % (line, run.stdout.decode().strip(), len((work / "prog.bin").read_bytes()),
                 len((work / "ram.vhd").read_bytes())))
        if run.stdout != status.encode() + b"\r\n" or (work / "prog.bin").read_bytes() != program \
                or (work / "ram.vhd").read_bytes() != module:
            fail("README.txt's %s: status %r, prog.bin %s, ram.vhd %s" % (
                line, run.stdout, "as said" if (work / "prog.bin").read_bytes() == program else "otherwise",
                "as said" if (work / "ram.vhd").read_bytes() == module else "not the module said"))
    print("ok: README.txt's word count of examples\\demo.bin and what its \">\" lines do hold")


def check_readme_call(root, profile):
    """README.txt's "call" of convert.bat with a % in OUTFILE: "100%%.vhd"
    reaches bin2ram as 100.vhd, which it overwrites and convert.bat deletes
    after -5, and the user's own 100%.vhd is left alone. (That "100%%%%.vhd"
    reaches 100%.vhd only Windows' cmd can show: Wine 8's call gives it so,
    Wine 10's expands it once more, into 100.vhd.)"""
    text = " ".join((root / "README.txt").read_text("ascii").split())
    said = re.search(r'(call "%B2R%\\examples\\convert\.bat" (\S+) "100%%\.vhd") gives bin2ram the name '
                     r'(\S+): it overwrites a file of that name, and convert\.bat deletes it after (-\d)\. '
                     r'It takes "100%%%%\.vhd" to reach (\S+?)\. ', text)
    if not said:
        fail("README.txt does not say what call does to a % in a name")
    line, infile, reached, status, meant = said.groups()
    work = profile / "Documents" / "percent"
    work.mkdir(parents=True)
    (work / infile).write_bytes(b"0000000000000000\r\n" * 746)
    theirs, mine = b"an unrelated file\r\n", b"my file\r\n"
    (work / reached).write_bytes(theirs)
    (work / meant).write_bytes(mine)
    run = batch(work, ['set "B2R=%s"' % windows_path(root), line])
    print("README.txt: %s; %s" % (line, shown(run)))
    left = (work / reached).exists()
    kept = (work / meant).read_bytes() == mine
    if left or not kept or ("bin2ram exited with %s" % status).encode() not in run.stderr:
        fail("README.txt's %s: %s %s, %s %s; %r" % (line, reached, "is left" if left else "is gone", meant,
                                                    "kept" if kept else "changed", run.stderr))
    print("ok: through call, 100%%%%.vhd reaches bin2ram as %s, which convert.bat deletes after %s" % (reached, status))

def check_awkward_places(z, work):
    """A ! in the path of the folder, under a caller's delayed expansion, and
    a folder without bin2ram.exe."""
    root = z.extract_all(work / "bang!folder")
    (root / "caller.bat").write_bytes(b"@echo off\r\nsetlocal EnableDelayedExpansion\r\n"
                                      b"call examples\\convert.bat examples\\demo.bin ram.vhd\r\n"
                                      b"exit /b !ERRORLEVEL!\r\n")
    run = cmd(root, "caller.bat")
    print("a ! in the folder's path, delayed expansion on: status %d; %s" % (run.returncode, shown(run)))
    if run.returncode != 0 or (root / "ram.vhd").read_bytes() != z.module("ram.vhd"):
        fail("convert.bat in a folder with a ! under delayed expansion: status %d, %r"
             % (run.returncode, run.stderr))

    (root / "bin2ram.exe").unlink()
    (root / "old.vhd").write_bytes(b"from an earlier run\r\n")
    before = tree(root)
    run = cmd(root, r"examples\convert.bat examples\demo.bin old.vhd")
    print("no bin2ram.exe: status %d; %s" % (run.returncode, shown(run)))
    if run.returncode != 1 or b"bin2ram.exe is not in" not in run.stderr:
        fail("convert.bat without bin2ram.exe: status %d, %r" % (run.returncode, run.stderr))
    if tree(root) != before:
        fail("convert.bat without bin2ram.exe changed the files of its folder")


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


def check_readme_commands(z, profile, root, project):
    text = (root / "README.txt").read_text("ascii").replace("\r\n", "\n")
    home = ['set "USERPROFILE=%s"' % windows_path(profile), 'cd /d "%USERPROFILE%"']
    blocks = readme_blocks(readme_section(text, "UNPACKING AND RUNNING"))
    demo = block_starting(blocks, r"cd /d ", "cmd's cd line")
    print("README.txt, from cmd:", " / ".join(demo))
    (root / "ram.vhd").unlink(missing_ok=True)
    run = batch(profile, home + demo)
    lines = run.stdout.decode("latin-1").split("\r\n")
    if lines[-2:] != ["1", ""] or (root / "ram.vhd").read_bytes() != z.module("ram.vhd"):
        fail("README.txt's cd line and demo run do not convert the demo into the bin2ram folder: %r, %r"
             % (run.stdout, run.stderr))
    # PowerShell's lines go the same way (Wine has no PowerShell to run them).
    shell = block_starting(blocks, r"cd \"\$env:", "PowerShell's cd line")
    if shell[0] != demo[0].replace("cd /d ", "cd ").replace("%USERPROFILE%", "$env:USERPROFILE") \
            or shell[1] != ".\\" + demo[1]:
        fail("README.txt's PowerShell lines %s do not follow its cmd lines %s" % (shell, demo))

    path = block_starting(blocks, r'set "PATH=', "the PATH line")
    print("README.txt, PATH for one window:", " / ".join(path))
    (project / "ram.vhd").unlink(missing_ok=True)
    run = batch(profile, home + [demo[0]] + path
                + ['cd /d "%s"' % windows_path(project), "bin2ram prog.bin ram.vhd", "echo %ERRORLEVEL%"])
    lines = run.stdout.decode("latin-1").split("\r\n")
    if lines[-2:] != ["1", ""] or (project / "ram.vhd").read_bytes() != z.module("ram.vhd"):
        fail("after README.txt's PATH line bin2ram does not run from another folder: %r, %r"
             % (run.stdout, run.stderr))

    call = block_starting(readme_blocks(readme_section(text, "EXAMPLES\\CONVERT.BAT")), r"set \"B2R=",
                          "the call of convert.bat")
    print("README.txt, convert.bat from a batch file:", " / ".join(call))
    tail = ["echo converted", "exit /b 0", ":failed", "echo failed", "exit /b 1"]
    demo_bin = (root / "examples" / "demo.bin").read_bytes()
    for program, says, status in [(demo_bin, b"converted", 0), (b"0000000000000000\n" * 746, b"failed", 1)]:
        (project / "prog.bin").write_bytes(program)
        (project / "ram.vhd").unlink(missing_ok=True)
        run = batch(project, ['set "USERPROFILE=%s"' % windows_path(profile)] + call + tail)
        written = (project / "ram.vhd").read_bytes() if (project / "ram.vhd").exists() else None
        if run.returncode != status or not run.stdout.endswith(says + b"\r\n") \
                or written != (z.module("ram.vhd") if status == 0 else None):
            fail("README.txt's call of convert.bat: status %d, %r, %r" % (run.returncode, run.stdout, run.stderr))
    (project / "prog.bin").write_bytes(demo_bin)
    print("ok: README.txt's cd, PATH and convert.bat lines work as written")


def check_readme_tests(root):
    text = (root / "README.txt").read_text("ascii").replace("\r\n", "\n")
    section = readme_section(text, "TESTING FOR SUCCESS IN A BATCH FILE")
    tests = re.findall(r"^    (if .* echo bin2ram (succeeded|failed))$", section, re.M)
    print("README.txt's batch tests:", "; ".join(line for line, _ in tests))
    if not any(says == "failed" for _, says in tests) or sum(says == "succeeded" for _, says in tests) < 2:
        fail("README.txt does not show the trap and the two forms that work")
    for number, (line, says) in enumerate(tests):
        script = "test%d.bat" % number
        (root / script).write_bytes(("@echo off\r\nbin2ram.exe %%1 out.vhd >nul 2>nul\r\n%s\r\n" % line).encode())
        for infile, status in [(r"examples\demo.bin", 1), ("nothere.bin", -2), ("long.bin", -5)]:
            shown = b"bin2ram " + says.encode() in cmd(root, "%s %s" % (script, infile)).stdout
            # "failed" is the trap: it fires on success, and on no failure.
            want = status == 1
            if shown != want:
                fail("after status %d, README.txt's test '%s' %s" % (status, line, "fires" if shown else "does not fire"))
    print("ok: README.txt's trap fires on success only, its two forms say success on status 1 only")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--demo", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    z = Zip(args.zip, pathlib.Path(args.golden).read_bytes(), pathlib.Path(args.demo).read_bytes())
    profile = work / "Users" / "Jane Doe"
    root = z.extract_all(profile / "Downloads")
    project = profile / "Documents" / "cpu"
    project.mkdir(parents=True)
    (project / "prog.bin").write_bytes((root / "examples" / "demo.bin").read_bytes())
    check_readme_commands(z, profile, root, project)
    check_convert_bat(z, root, project)
    check_too_few_names(root)
    check_standard_output(root)
    check_readme_facts(z, root)
    check_readme_call(root, profile)
    check_awkward_places(z, work)
    check_readme_tests(root)
    print("ok: examples\\convert.bat and README.txt's commands work under Wine's cmd")


if __name__ == "__main__":
    main()
