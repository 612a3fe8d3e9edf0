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
"""

from typing import List, Optional

HEADER_LINES = 3
MODULE_HEAD_LINES = 20
FIRST_WORD_LINE = HEADER_LINES + MODULE_HEAD_LINES  # the line of word 0
PRESET_WORDS = 256  # words 0 to 255
LOAD_WORDS = 744  # words 256 to 999
MEMORY_WORDS = PRESET_WORDS + LOAD_WORDS + 1  # and the closing word 1000
HEAD_LINES = FIRST_WORD_LINE + PRESET_WORDS  # everything before the load region
TAIL_LINES = 18  # the closing word and the module tail
ZERO_WORD = b"0" * 16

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


def line_count(words: int) -> int:
    """Lines of the file for a .bin file of `words` words (the last line has no line end)."""
    return HEAD_LINES + max(words, LOAD_WORDS) + TAIL_LINES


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
    return None
