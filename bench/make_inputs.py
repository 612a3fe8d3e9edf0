"""The benchmark's inputs, in the current folder: typ.bin (744 random words),
typ.raw (the same words as a raw big-endian image, for srec_cat) and big.bin
(1,000,000 words), made as the tests make theirs (tests/lib/inputs.py)."""
import itertools
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lib"))
from inputs import LEADING, bin_file, words16, write, write_blocks  # noqa: E402

typ = words16(744, 5)
write("typ.bin", bin_file(typ))
# The same words as a raw big-endian binary image for srec_cat.
write("typ.raw", b"".join(int(w, 2).to_bytes(2, "big") for w in typ))
# A hundred blocks of 10,000 words, each block of its own seed.
write_blocks("big.bin", itertools.chain([LEADING + b"\n"],
                                        (b"\n".join(words16(10000, 6 + k)) + b"\n" for k in range(100))))
