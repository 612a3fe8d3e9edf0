"""The test inputs: words, .bin files and long tokens, made the same way for
every Python test. Each maker takes a seed, so a case's input is the same on
every run."""

import os
import random
import re
import sys
from typing import Iterable, List

LEADING = b"0000000000000000"
SEPARATORS = re.compile(rb"[ \t\n\v\f\r]+")


def words16(count: int, seed: int) -> List[bytes]:
    """`count` random 16-digit words."""
    rng = random.Random(seed)
    return [format(rng.getrandbits(16), "016b").encode() for _ in range(count)]


def bin_file(words: List[bytes], leading: bytes = LEADING, sep: bytes = b"\n") -> bytes:
    """A .bin file: the leading token, then the words, each followed by `sep`."""
    return sep.join([leading] + list(words)) + sep


def token_bytes(size: int, seed: int, alphabet: bytes = b"01") -> bytes:
    """`size` random bytes drawn from `alphabet` (no white space unless it holds some)."""
    table = bytes(alphabet[i % len(alphabet)] for i in range(256))
    return random.Random(seed).randbytes(size).translate(table)


def random_bytes(size: int, seed: int, leave_out: bytes = b"") -> bytes:
    """`size` random bytes of any value, less those in `leave_out` (so a little
    shorter when it holds some)."""
    return bytes(b for b in random.Random(seed).randbytes(size) if b not in leave_out)


def split_words(data: bytes) -> List[bytes]:
    """The words of a .bin file: split on exactly the six white-space bytes, the first token dropped."""
    return [t for t in SEPARATORS.split(data) if t][1:]


def write(path: str, data: bytes) -> None:
    """Writes `data` as the file `path`, making its folder first."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_blocks(path: str, blocks: Iterable[bytes]) -> None:
    """Writes a large file a block at a time."""
    with open(path, "wb") as f:
        for block in blocks:
            f.write(block)


def repeated_blocks(byte: bytes, size: int, block: int = 1 << 20) -> Iterable[bytes]:
    """`size` copies of `byte`, a block at a time: a token longer than any
    buffer, never whole in memory."""
    for start in range(0, size, block):
        yield byte * min(block, size - start)


USAGE = """usage: inputs.py bin COUNT [SEED] >FILE
       inputs.py token BYTE SIZE >FILE
"""


def main(argv: List[str]) -> int:
    """For the shell tests and the benchmark, to standard output:
      inputs.py bin COUNT [SEED]  a .bin file of COUNT random words
      inputs.py token BYTE SIZE   one token of SIZE copies of BYTE, then a
                                  line end (several make a file, piped)"""
    if len(argv) in (3, 4) and argv[1] == "bin" and argv[2].isdigit():
        sys.stdout.buffer.write(bin_file(words16(int(argv[2]), int(argv[3]) if len(argv) > 3 else 0)))
        return 0
    if len(argv) == 4 and argv[1] == "token" and len(os.fsencode(argv[2])) == 1 and argv[3].isdigit():
        for block in repeated_blocks(os.fsencode(argv[2]), int(argv[3])):
            sys.stdout.buffer.write(block)
        sys.stdout.buffer.write(b"\n")
        return 0
    sys.stderr.write(USAGE)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
