#!/usr/bin/env python3
"""The zip as a Windows user unpacks it, under Wine's cmd.

examples\\convert.bat INFILE OUTFILE exits 0 with the module written on
success; on a failure it exits 1, says which status bin2ram gave, and leaves
no OUTFILE (a stale one from an earlier run included), except that OUTFILE
is left alone after -3, where it may be INFILE itself.

README.txt's batch tests of the status, taken from its text, do what it
says: the usual "if errorlevel 1" is true on success and false on failure,
and the two forms it recommends are true on success only.
"""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "lib"))
import inputs  # noqa: E402
import layout  # noqa: E402


def fail(text):
    sys.exit("FAIL: " + text)


def windows_path(path):
    return subprocess.run(["winepath", "-w", path], check=True, capture_output=True,
                          text=True).stdout.strip()


def cmd(folder, line):
    """Runs LINE in Wine's cmd with FOLDER as the current folder."""
    return subprocess.run(["wine", "cmd", "/c", "cd /d %s && %s" % (windows_path(folder), line)],
                          capture_output=True, timeout=120)


def check_convert_bat(root, golden):
    # The module as bin2ram.exe writes it under the name ram.vhd: CR LF, and
    # the name in the header.
    demo = (root / "examples" / "demo.bin").read_bytes()
    module = layout.Model(golden).file(b"ram.vhd", inputs.split_words(demo), b"\r\n")
    (root / "long.bin").write_bytes(inputs.bin_file([inputs.LEADING] * 745))
    (root / "same.bin").write_bytes(demo)
    cases = [
        # name, INFILE, OUTFILE, stale OUTFILE before the run, status, bin2ram's status
        ("demo", r"examples\demo.bin", "ram.vhd", False, 0, None),
        ("missing INFILE", "nothere.bin", "missing.vhd", True, 1, -2),
        ("745 words", "long.bin", "long.vhd", False, 1, -5),
        ("OUTFILE is INFILE", "same.bin", "same.bin", False, 1, -3),
    ]
    for name, infile, outfile, stale, want_status, bin2ram_status in cases:
        out = root / outfile
        if stale:
            out.write_bytes(b"from an earlier run\r\n")
        run = cmd(root, r"examples\convert.bat %s %s" % (infile, outfile))
        stderr = run.stderr.decode("latin-1")
        print("%s: status %d; %s" % (name, run.returncode, stderr.strip().replace("\r\n", " / ")))
        if run.returncode != want_status:
            fail("convert.bat on %s exited with %d, expected %d" % (name, run.returncode, want_status))
        if bin2ram_status is None:
            if not out.exists() or out.read_bytes() != module:
                fail("convert.bat on %s did not write the demo's module" % name)
            continue
        if ("bin2ram exited with %d\r\n" % bin2ram_status) not in stderr:
            fail("convert.bat on %s does not say that bin2ram exited with %d" % (name, bin2ram_status))
        if outfile == infile:
            if not out.exists() or out.read_bytes() != demo:
                fail("convert.bat on %s did not leave INFILE as it was" % name)
        elif out.exists():
            fail("convert.bat on %s left %s behind" % (name, outfile))


def check_readme_tests(root):
    text = (root / "README.txt").read_text("ascii").replace("\r\n", "\n")
    section = re.search(r"\nTESTING FOR SUCCESS IN A BATCH FILE\n(.*?)\n[A-Z\\ .]+\n", text, re.S)
    if not section:
        fail("README.txt has no section TESTING FOR SUCCESS IN A BATCH FILE")
    tests = re.findall(r"^    (if .* echo bin2ram (succeeded|failed))$", section.group(1), re.M)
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
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    root = pathlib.Path(args.work) / "bin2ram"
    shutil.rmtree(args.work, ignore_errors=True)
    zipfile.ZipFile(args.zip).extractall(root)
    check_convert_bat(root, pathlib.Path(args.golden).read_bytes())
    check_readme_tests(root)
    print("ok: examples\\convert.bat and README.txt's batch tests work under Wine's cmd")


if __name__ == "__main__":
    main()
