"""Cases: limits and hostile inputs. Tokens of any length and any number of
words go through in constant memory; a word that ends a read block, random
bytes, NUL bytes and a small stack change nothing. Large inputs are written
to disk a block at a time and their output files are compared a block at a
time, so that the table itself stays small in memory."""

import itertools
import os
import threading
from typing import List, Optional

from drivers import demo_peak_rss, feed_fifo, peak_rss_kib
from harness import DEMO, KEEP, NOTHING, Case, compare_blocks, counted, demo_words, ok, progress, \
    too_many, write
from inputs import bin_file, random_bytes, split_words, token_bytes, words16, write_blocks
from layout import element

# The address-space limit of the FIFO case and of the demo run it is
# measured against, in KiB.
FIFO_AS_KIB = 65536


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    # Tokens of any length go through in constant memory: a 100 MB leading
    # token and then a 200 MB word, fed through a FIFO so that nothing of the
    # input is on disk, under an address-space limit of 64 MiB. The output is
    # read back through a FIFO too and compared as it arrives. The peak RSS
    # must stay within 512 KiB of the demo program's, measured the same way.
    chunk = token_bytes(1 << 20, 300)
    lead_chunks, word_chunks = 100, 200
    rss_slack_kib = 512

    def fifo_words(d):
        os.mkfifo(os.path.join(d, "prog.fifo"))
        os.mkfifo(os.path.join(d, "out.vhd"))
        return ["prog.fifo", "out.vhd"]

    def drive_fifo_words(c, d, proc):
        got: List[Optional[str]] = []

        def read_back():
            line = itertools.chain([b'   "'], [chunk] * word_chunks, [b'",\n'])
            got.append(compare_blocks(os.path.join(d, "out.vhd"), c.platform.eol,
                                      DEMO.model.blocks(b"out.vhd", line, 1)))

        reader = threading.Thread(target=read_back, daemon=True)
        reader.start()
        blocks = itertools.chain([chunk] * lead_chunks, [b"\n"], [chunk] * word_chunks, [b"\n"])
        peak = feed_fifo(os.path.join(d, "prog.fifo"), proc, blocks)
        reader.join(120)
        if reader.is_alive() or not got:
            return "the output FIFO was not read to its end"
        if got[0]:
            return got[0]
        if c.sanitized:
            return None
        if peak is None:
            return "the program ended before it had read its input"
        base = demo_peak_rss(c.exe, d, DEMO.bin, FIFO_AS_KIB)
        if base is None:
            return "could not measure the demo program's peak RSS"
        if peak > base + rss_slack_kib:
            return "peak RSS %d KiB with a 200 MB word, %d KiB for the demo program" % (peak, base)
        print("      peak RSS %d KiB for 300 MB of tokens, %d KiB for the demo program" % (peak, base))
        return None

    # Not under qemu-user: the emulator alone asks for more address space
    # than the limit, and the peak RSS would be its own.
    add(Case("fifo-tokens-constant-memory",
             "100 MB leading token and a 200 MB word through FIFOs, in constant memory", fifo_words, 1,
             lambda c: progress(6, "prog.fifo", "out.vhd"), NOTHING, drive=drive_fifo_words,
             limit_as_kib=FIFO_AS_KIB, only=("linux-native",), timeout=300))

    # 10 million words, about 170 MB: all of them written, then refused. The
    # file repeats one block of distinct words so that it can be written and
    # checked a block at a time.
    block_words = words16(10000, 10 ** 7)
    repeats = 1000
    many = 10000 * repeats
    word_block = b"\n".join(block_words) + b"\n"
    line_block = b"".join(element(w) + b"\n" for w in block_words)
    rss_growth_kib = 16 * 1024

    def ten_million(d):
        write_blocks(os.path.join(d, "huge.bin"), itertools.chain([b"0000000000000000\n"], [word_block] * repeats))
        write(os.path.join(d, "small.bin"), bin_file(block_words[:1000]))
        return ["huge.bin", "out.vhd"]

    def check_ten_million(c, path):
        why = compare_blocks(path, c.platform.eol, DEMO.model.blocks(b"out.vhd", [line_block] * repeats, many))
        if why:
            return why
        # Memory must not grow with the number of words: the peak resident
        # size of a 10-million-word run stays within a few MiB of a 1000-word run.
        if not hasattr(os, "wait4"):
            return None
        d = os.path.dirname(path)
        sink = os.devnull if c.platform.name == "linux" else "NUL"
        rss = [peak_rss_kib(c.platform.runner + [c.exe, name, sink], d, 300) for name in ("small.bin", "huge.bin")]
        if None in rss:
            return "timed out while measuring memory"
        if rss[1] > rss[0] + rss_growth_kib:
            return "peak memory grows with the words: %d KiB for 1000 words, %d KiB for %d" % (rss[0], rss[1], many)
        return None

    add(Case("words-10-million", "10 million words: written in full, then refused, in constant memory",
             ten_million, -5, lambda c: progress(5, "huge.bin", "out.vhd"), lambda c: too_many("huge.bin", many),
             outfile="out.vhd", check_output=check_ten_million, timeout=300))

    # One token of 100 MB with no white space: handed on whole. The token
    # repeats a block of random token bytes whose length is prime, so no block
    # boundary of the reader or the writer lines up with it.
    piece = token_bytes(65521, 100, b"01!#$%&()*+-./:;<=>?@[]^_`{|}~abcXYZ\x00\x7f\x80\xc3\xa9\xff")
    pieces = 100 * 10 ** 6 // len(piece) + 1

    def long_token(d):
        write_blocks(os.path.join(d, "long.bin"), itertools.chain([b"lead\n"], [piece] * pieces))
        return ["long.bin", "out.vhd"]

    def check_long_token(c, path):
        line = itertools.chain([b'   "'], [piece] * pieces, [b'",\n'])
        return compare_blocks(path, c.platform.eol, DEMO.model.blocks(b"out.vhd", line, 1))

    add(Case("token-100-mb", "a single 100 MB token with no white space is copied whole", long_token, 1,
             lambda c: progress(6, "long.bin", "out.vhd"), NOTHING, outfile="out.vhd",
             check_output=check_long_token, timeout=300))
    # The same, small enough for a run under valgrind: 2 MiB of digits.
    digits = token_bytes(2 << 20, 2)
    add(ok("token-2mib", "a 2 MiB token is one word", "long.bin", "out.vhd", lambda d: [digits],
           lambda: b"lead\n" + digits + b"\n"))

    # The last word is exactly 16 bytes, with nothing after it, and ends the
    # first read block: a look past the data is a look past the block.
    last = b"0110011001100110"
    block_end = b"lead" + b"\n" * ((1 << 16) - 4 - len(last)) + last
    add(ok("last-word-ends-read-block", "the last word ends the first read block, with no line end after it",
           "end.bin", "out.vhd", lambda d: [last], lambda: block_end))

    # Random bytes. Ctrl-Z is left out: it ends a text file on Windows and has
    # cases of its own (cases_words.py).
    noise = random_bytes(200000, 256, leave_out=b"\x1a")
    add(counted("random-bytes", "random binary bytes", "noise.bin", "out.vhd", split_words(noise), noise))

    # Only white space and NUL bytes: NUL is a token byte, not white space.
    # (Not nul.bin: NUL is a device name on Windows, whatever the extension.)
    nul_space = token_bytes(3000, 0, b"\x00\x00\x00 \t\n\v\f\r")
    nul_words = split_words(nul_space)
    assert nul_words and all(set(w) == {0} for w in nul_words)
    add(counted("white-space-and-nul", "only white space and NUL bytes: NUL is a token byte", "zeros.bin",
                "out.vhd", nul_words, nul_space))

    # The blocks are not on the stack: a small stack limit still gives the
    # whole module, over an OUTFILE that was there before.
    def small_stack(d):
        write(os.path.join(d, "in.bin"), DEMO.bin)
        write(os.path.join(d, "out.vhd"), KEEP)
        return ["in.bin", "out.vhd"]

    add(Case("stack-64-kib", "a 64 KiB stack limit: the whole module", small_stack, 1,
             lambda c: progress(6, "in.bin", "out.vhd"), NOTHING, outfile="out.vhd", words=demo_words,
             limit_stack_kib=64,
             # qemu-user gives the program a stack of its own whatever the limit.
             only=("linux-native",)))
    return cases
