"""The layout of a RAM module file, for the Python tests; tests/lib/layout.hpp
says the same for the C++ tests.

Line numbers here are indexes from 0. The file is:
  3 lines of header comment, the first naming OUTFILE;
  20 lines of module head, down to "signal reg : memory := (" and a blank line;
  1001 element lines, one per word of memory 0 to 1000: the preset region
    (words 0 to 255), the load region (words 256 to 999: the words of the
    .bin file after its leading token, then zero words; a file of more than
    744 words makes it longer), and the closing word 1000, always zero;
  the module tail after it, 17 lines, the last "end BHV;" with no line end.

The shell tests take it from the command line (see main); line numbers there
are counted from 1, as GHDL and editors give them.
"""

import argparse
import os
import re
import sys
from typing import List, Optional

from inputs import split_words  # beside this file, so on the path of whoever imports it

# The golden file, made by bin2ram from examples/demo.bin as demo.vhd.
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "demo.vhd")

HEADER_LINES = 3
MODULE_HEAD_LINES = 20
FIRST_WORD_LINE = HEADER_LINES + MODULE_HEAD_LINES  # the line of word 0
PRESET_WORDS = 256  # words 0 to 255
LOAD_WORDS = 744  # words 256 to 999
MEMORY_WORDS = PRESET_WORDS + LOAD_WORDS + 1  # and the closing word 1000
HEAD_LINES = FIRST_WORD_LINE + PRESET_WORDS  # everything before the load region
TAIL_LINES = 18  # the closing word and the module tail
ZERO_WORD = b"0" * 16
# The tail's statements that index the memory, by their line counted from the
# closing word: GHDL names that line when the address is above 1000.
ACCESSES = {"read": (8, b"data_out <= reg(conv_integer(addr));"),
            "write": (10, b"reg(conv_integer(addr)) <=  data_in;")}

# Words 0 to 255, by value: a jump at 0, a block at 32 to 37, the rest one
# instruction.
PRESET = [0x4100] + [0xFD00] * 31 + [0x0400, 0x0430, 0x0450, 0x04A0, 0x04E0, 0xFD70] + [0xFD00] * 218
assert len(PRESET) == PRESET_WORDS


def word_line(address: int) -> int:
    """The line of memory word `address` (0 to 1000, or beyond for a file of
    more than 744 words, where the closing word moves down)."""
    return FIRST_WORD_LINE + address


def load_line(k: int) -> int:
    """The line of word k of the .bin file, counted from 0 after its leading token."""
    return HEAD_LINES + k


def access_line(what: str, words: int = 0) -> int:
    """The line of the tail's "read" or "write" statement, for a .bin file of
    `words` words."""
    return HEAD_LINES + max(words, LOAD_WORDS) + ACCESSES[what][0]


def line_count(words: int) -> int:
    """Lines of the file for a .bin file of `words` words (the last line has no line end)."""
    return HEAD_LINES + max(words, LOAD_WORDS) + TAIL_LINES


def header_name(name: bytes) -> bytes:
    """OUTFILE as the header line shows it: a line end of any kind that VHDL
    knows would end the comment there, so each is shown as '?'."""
    return re.sub(rb"[\n\r\v\f]", b"?", name)


def element(word: bytes) -> bytes:
    """A word's element line, without its line end."""
    return b'   "' + word + b'",'


def closing_element() -> bytes:
    return b'   "' + ZERO_WORD + b'");'


def preset_words() -> List[bytes]:
    return [format(v, "016b").encode() for v in PRESET]


def image(words: List[bytes]) -> List[bytes]:
    """The 1001 words of memory for the words of a .bin file of at most 744 words."""
    assert len(words) <= LOAD_WORDS, "only a file of at most 744 words has an image"
    return preset_words() + list(words) + [ZERO_WORD] * (LOAD_WORDS - len(words)) + [ZERO_WORD]


class Model:
    """The RAM module file for any OUTFILE and words, laid out from the golden
    file's fixed parts (made for OUTFILE demo.vhd)."""

    def __init__(self, golden: bytes):
        lines = golden.split(b"\n")
        first = lines[0]
        assert first.startswith(b"-- demo.vhd "), "golden file must be made for OUTFILE demo.vhd"
        self.credit_rest = first[len(b"-- demo.vhd"):]
        self.preset = b"\n".join(lines[1:HEAD_LINES]) + b"\n"
        self.tail = b"\n".join(lines[-TAIL_LINES:])

    def blocks(self, outfile: bytes, load_blocks, count: int):
        """The file in blocks, LF line ends: `load_blocks` are the element
        lines of the `count` words of the load region."""
        yield b"-- " + outfile + self.credit_rest + b"\n" + self.preset
        yield from load_blocks
        yield (element(ZERO_WORD) + b"\n") * max(0, LOAD_WORDS - count)
        yield self.tail

    def file(self, outfile: bytes, words: List[bytes], eol: bytes = b"\n") -> bytes:
        text = b"".join(self.blocks(outfile, (element(w) + b"\n" for w in words), len(words)))
        return text.replace(b"\n", eol) if eol != b"\n" else text


def check_golden(golden: bytes) -> Optional[str]:
    """What in the golden file disagrees with this description, or None."""
    lines = golden.split(b"\n")
    if len(lines) != line_count(0):
        return "golden file has %d lines, expected %d" % (len(lines), line_count(0))
    for address, word in enumerate(preset_words()):
        if lines[word_line(address)] != element(word):
            return "golden file's word %d is %r, expected %r" % (address, lines[word_line(address)], element(word))
    if lines[word_line(MEMORY_WORDS - 1)] != closing_element() or lines[-1] != b"end BHV;":
        return "golden file's closing word or last line is not where the layout puts them"
    for what, (_, statement) in ACCESSES.items():
        if lines[access_line(what)].strip() != statement:
            return "golden file's line %d is %r, not the %s %r" % (access_line(what) + 1, lines[access_line(what)],
                                                                  what, statement)
    return None


def golden_model(path: str = GOLDEN) -> Model:
    with open(path, "rb") as f:
        return Model(f.read())


EOLS = {"lf": b"\n", "crlf": b"\r\n"}


def main(argv: List[str]) -> int:
    """For the shell tests:
      layout.py module INFILE OUTFILE [--eol crlf]  the module bin2ram writes
          from INFILE under the name OUTFILE, which the header shows as given
          (but for its line ends)
      layout.py header OUTFILE [--eol crlf]  its first line alone
      layout.py line load K | word A | read | write [--words N]  the line
          number, from 1, of word K of the .bin file (from 1 after the leading
          token), of memory word A, or of the tail's read or write statement,
          for a .bin file of N words (default: at most 744)
      layout.py check  what in the golden file disagrees with this layout
    The module and the header are written to standard output as bytes; names
    pass through as the file system's bytes."""
    ap = argparse.ArgumentParser(prog="layout.py", description="The layout of a RAM module file.")
    sub = ap.add_subparsers(dest="command", required=True)
    module = sub.add_parser("module", help="the module bin2ram writes from INFILE as OUTFILE")
    module.add_argument("infile")
    module.add_argument("outfile")
    header = sub.add_parser("header", help="the module's first line, naming OUTFILE")
    header.add_argument("outfile")
    for p in (module, header):
        p.add_argument("--eol", choices=sorted(EOLS), default="lf", help="the platform's line end (default lf)")
    line = sub.add_parser("line", help="a line number, counted from 1")
    line.add_argument("what", choices=["load", "word", "read", "write"])
    line.add_argument("index", nargs="?", type=int, help="K for load (from 1), A for word")
    line.add_argument("--words", type=int, default=0, help="words of the .bin file (default: at most 744)")
    sub.add_parser("check", help="checks the golden file against this layout")
    args = ap.parse_args(argv[1:])

    if args.command == "check":
        with open(GOLDEN, "rb") as f:
            why = check_golden(f.read())
        if why:
            sys.stderr.write("layout.py: %s\n" % why)
            return 1
        return 0
    if args.command == "line":
        if (args.index is None) != (args.what in ("read", "write")):
            ap.error("line %s %s" % (args.what, "takes no number" if args.index is not None else "needs a number"))
        if args.index is not None and args.index < (1 if args.what == "load" else 0):
            ap.error("line %s %d: no such word" % (args.what, args.index))
        if args.what == "load":
            number = load_line(args.index - 1)
        elif args.what == "word":
            number = word_line(args.index)
        else:
            number = access_line(args.what, args.words)
        print(number + 1)
        return 0
    model = golden_model()
    outfile = header_name(os.fsencode(args.outfile))
    if args.command == "header":
        text = b"-- " + outfile + model.credit_rest + b"\n"
    else:
        with open(args.infile, "rb") as f:
            text = model.file(outfile, split_words(f.read()))
    sys.stdout.buffer.write(text.replace(b"\n", EOLS[args.eol]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
