#!/usr/bin/env python3
"""Runs one GHDL case: makes a .bin file, converts it with bin2ram, computes the
memory image the module must hold straight from the .bin file and the preset
words, and simulates ram_tb.vhd against the generated module.

  --case pass     the module analyses, elaborates and holds the image
  --case reject   more than 744 words: bin2ram says so and `ghdl -a` refuses
                  the file, which is why the converter reports it; under
                  GHDL 2 and GHDL 5 with the first line that the --docs
                  quote for each
  --case synth    `ghdl --synth` as the --docs say each version does it:
                  GHDL 2 refuses the module (a latch), GHDL 5 finds a RAM
  --case corrupt  one word of the generated file is altered: the testbench
                  must fail and name that address (it can tell a bad image)

With --line-ends-in-name, OUTFILE's name holds each of the line ends that end
a VHDL comment, with VHDL text after them, and the module must still pass.
Where GHDL has no Synopsys packages, the project's library (scripts/ghdl-ieee.sh)
serves the module; with --own-library, also where it has them.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "lib"))
import inputs  # noqa: E402
import layout  # noqa: E402
sys.path.insert(0, HERE)
import ghdl_library  # noqa: E402

FLAGS = ["-fsynopsys", "-fexplicit"]
# -PDIR where the project's library serves the module (ghdl_library.py).
LIBRARY = []
TB = os.path.join(HERE, "ram_tb.vhd")

# By GHDL's major version, as the READMEs and the man page quote them: the
# first line of the refusal of 745 words, and what `ghdl --synth` does
# (exits with 0 or not, and the line it gives).
# Debian's GHDL 6 (with the project's library) says what GHDL 5 says.
REFUSAL = {"2": "ram.vhd:22:24: too many elements associated",
           "5": "ram.vhd:22:24:error: too many elements associated"}
REFUSAL["6"] = REFUSAL["5"]
SYNTH = {"2": (False, 'latch infered for net "reg"'),
         "5": (True, 'found RAM "reg", width: 16 bits, depth: 1001')}
SYNTH["6"] = SYNTH["5"]


def ghdl_major():
    version = subprocess.run(["ghdl", "--version"], stdout=subprocess.PIPE, text=True).stdout
    return version.split()[1].split(".")[0] if version.startswith("GHDL ") else ""


def unquoted(docs, texts):
    """The first of TEXTS that one of DOCS does not hold, with the document,
    or None. Line breaks and the man page's escapes do not count."""
    for doc in docs:
        with open(doc, encoding="utf-8") as f:
            text = " ".join(f.read().replace("\\(dq", '"').replace("\\-", "-").split())
        for t in texts:
            if t not in text:
                return doc, t
    return None


def expected_image(bin_bytes):
    """The 1001 words of the image, as 16-digit texts."""
    return [w.decode("ascii") for w in layout.image(inputs.split_words(bin_bytes))]


def bin_file(count, seed):
    """A .bin file of `count` random words after a random leading token; -1: an empty file."""
    if count < 0:
        return b""
    words = inputs.words16(count + 1, seed)
    return inputs.bin_file(words[1:], leading=words[0])


def ghdl(work, *args):
    cmd = ["ghdl", args[0], *FLAGS, *LIBRARY, "--workdir=" + work, *args[1:]]
    return subprocess.run(cmd, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--dir", required=True, help="folder of this case (emptied first)")
    ap.add_argument("--words", type=int, required=True, help="words after the leading token; -1 for an empty file")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--case", choices=["pass", "reject", "corrupt", "synth"], default="pass")
    ap.add_argument("--line-ends-in-name", action="store_true")
    ap.add_argument("--own-library", action="store_true", help="the project's library wherever GHDL runs")
    ap.add_argument("--docs", nargs="*", default=[], help="documents that quote GHDL (--case reject, synth)")
    opts = ap.parse_args()
    out = "ram\nend;\rlibrary x;\vuse x.y;\f.vhd" if opts.line_ends_in_name else "ram.vhd"

    work = os.path.abspath(opts.dir)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    LIBRARY[:] = ghdl_library.flags(os.path.join(work, "ieee-library"), opts.own_library)
    data = bin_file(opts.words, opts.seed)
    with open(os.path.join(work, "prog.bin"), "wb") as f:
        f.write(data)

    conv = subprocess.run([os.path.abspath(opts.exe), "prog.bin", out], cwd=work, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    want_status = 251 if opts.case == "reject" else 1
    if conv.returncode != want_status:
        print("bin2ram exited with %d, expected %d: %r" % (conv.returncode, want_status, conv.stderr))
        return 1

    if out != "ram.vhd":
        # GHDL records the name of each analysed file in its library, which a
        # line end would break; it is the file's text that is under test.
        os.rename(os.path.join(work, out), os.path.join(work, "ram.vhd"))

    if opts.case == "reject":
        res = ghdl(work, "-a", "ram.vhd")
        print(res.stdout)
        if res.returncode == 0:
            print("FAIL: ghdl -a accepted a module with %d words in its load region" % opts.words)
            return 1
        # The READMEs and the man page quote the first line of each GHDL
        # the project is tested with.
        major = ghdl_major()
        if major in REFUSAL and res.stdout.splitlines()[:1] != [REFUSAL[major]]:
            print("FAIL: GHDL %s's first line is not \"%s\", which the READMEs quote" % (major, REFUSAL[major]))
            return 1
        missing = unquoted(opts.docs, REFUSAL.values())
        if missing:
            print("FAIL: %s does not quote \"%s\"" % missing)
            return 1
        if "too many elements associated" not in res.stdout and "range length is beyond subtype length" \
                not in res.stdout:
            print("FAIL: ghdl -a refused the file, but not for the length of the initial value")
            return 1
        print("ok: ghdl -a refuses the %d-word module" % opts.words)
        return 0

    if opts.case == "synth":
        res = subprocess.run(["ghdl", "--synth", *FLAGS, *LIBRARY, "--workdir=" + work, "ram.vhd", "-e", "ram_module"],
                             cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        major = ghdl_major()
        print("GHDL %s: ghdl --synth exited with %d: %s" % (major, res.returncode, res.stderr.splitlines()[:1]))
        if major in SYNTH:
            passes, line = SYNTH[major]
            if (res.returncode == 0) != passes or line not in res.stderr:
                print("FAIL: GHDL %s's ghdl --synth does not %s with \"%s\", as the READMEs say"
                      % (major, "pass" if passes else "fail", line))
                return 1
        missing = unquoted(opts.docs, [line for _, line in SYNTH.values()])
        if missing:
            print("FAIL: %s does not quote \"%s\"" % missing)
            return 1
        print("ok: ghdl --synth does what the READMEs say of GHDL %s" % major)
        return 0

    image = expected_image(data)
    with open(os.path.join(work, "expected.txt"), "w") as f:
        f.write("\n".join(image) + "\n")

    bad = None
    if opts.case == "corrupt":
        # Flip the last digit of one loaded word in the generated file.
        bad = 256 + opts.words // 2
        with open(os.path.join(work, "ram.vhd"), "rb") as f:
            lines = f.read().split(b"\n")
        row = layout.word_line(bad)
        old = layout.element(image[bad].encode())
        assert lines[row] == old, "word %d is not on line %d" % (bad, row + 1)
        flipped = image[bad][:15] + ("1" if image[bad][15] == "0" else "0")
        lines[row] = layout.element(flipped.encode())
        with open(os.path.join(work, "ram.vhd"), "wb") as f:
            f.write(b"\n".join(lines))

    for step in (["-a", "ram.vhd"], ["-a", TB], ["-e", "ram_tb"], ["-r", "ram_tb"]):
        res = ghdl(work, *step)
        print("$ ghdl %s %s %s" % (step[0], " ".join(FLAGS + LIBRARY), " ".join(step[1:])))
        print(res.stdout, end="")
        if res.returncode != 0:
            if bad is not None and step[0] == "-r":
                if "first bad address %d " % bad in res.stdout:
                    print("ok: the testbench names the altered word %d" % bad)
                    return 0
                print("FAIL: the testbench failed, but did not name address %d" % bad)
                return 1
            print("FAIL: ghdl %s exited with %d" % (step[0], res.returncode))
            return 1
    if bad is not None:
        print("FAIL: the testbench passed a module whose word %d is wrong" % bad)
        return 1
    if "all 1001 words match" not in res.stdout:
        print("FAIL: the simulation ended before the testbench finished")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
