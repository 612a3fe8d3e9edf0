"""Cases: what INFILE holds and how its words come out: the demo program,
no words at all, white space of every kind, the counts around the 744 words
that fit, UTF-16 as Notepad saves it, tokens copied as they are, and Ctrl-Z,
which ends a text file on Windows alone."""

import os
from typing import List

from harness import Case, counted, demo_bin, demo_words, ok, progress, too_many, write
from inputs import bin_file, split_words, words16


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    add(ok("demo", "demo program", "demo.bin", "demo.vhd", demo_words, demo_bin))
    add(ok("infile-empty", "empty INFILE: all zero words", "empty.bin", "out.vhd", lambda d: [], lambda: b""))
    add(ok("only-white-space", "only white space", "blank.bin", "out.vhd", lambda d: [],
           lambda: b" \t\r\n\v\f \n"))
    add(ok("leading-token-only", "leading token only", "one.bin", "out.vhd", lambda d: [],
           lambda: b"0101010101010101\n"))
    add(ok("one-word-no-line-end", "one word, no line end after it", "one.bin", "out.vhd",
           lambda d: [b"1111000011110000"], lambda: b"0000000000000001\n1111000011110000"))
    w744 = words16(744, 744)
    add(ok("words-744", "exactly 744 words: no zero lines", "full.bin", "out.vhd", lambda d: w744,
           lambda: bin_file(w744)))
    w743 = words16(743, 743)
    add(ok("words-743", "743 words: one zero line", "w743.bin", "out.vhd", lambda d: w743, lambda: bin_file(w743)))
    w745 = words16(745, 745)

    def many(d):
        write(os.path.join(d, "big.bin"), bin_file(w745))
        return ["big.bin", "out.vhd"]

    add(Case("words-745", "745 words: all written, then refused", many, -5,
             lambda c: progress(5, "big.bin", "out.vhd"), lambda c: too_many("big.bin", 745),
             outfile="out.vhd", words=lambda d: w745))

    mixed = words16(9, 9)
    add(ok("crlf-line-ends", "CR LF line ends", "crlf.bin", "out.vhd", lambda d: mixed,
           lambda: bin_file(mixed, sep=b"\r\n")))
    add(ok("words-spaces-tabs", "several words to a line, spaces and tabs", "row.bin", "out.vhd", lambda d: mixed,
           lambda: b"0000000000001001 " + b" \t".join(mixed[:5]) + b"\n\t" + b"\t\t".join(mixed[5:])))
    odd = [b"abc", b"%s%n%d%%", b"1" * 40, b"0101\x00\x80\xff\x1b", b"\xc3\xa9\xe2\x82\xac"]
    add(ok("tokens-verbatim", "tokens copied verbatim", "odd.bin", "out.vhd", lambda d: odd,
           lambda: b"x " + b"\n".join(odd)))

    # Ctrl-Z ends a text-mode file on Windows; elsewhere it is a token byte.
    ctrl_z = b"0000000000000010\n1010101010101010\n\x1a\n0101010101010101\n"
    add(ok("ctrl-z-ordinary-byte", "Ctrl-Z is an ordinary byte", "z.bin", "out.vhd",
           lambda d: [b"1010101010101010", b"\x1a", b"0101010101010101"], lambda: ctrl_z, only=("linux",)))
    add(ok("ctrl-z-ends-file", "Ctrl-Z ends the file", "z.bin", "out.vhd", lambda d: [b"1010101010101010"],
           lambda: ctrl_z, only=("win32",)))

    # UTF-16 LE with CR LF, as Notepad saves "Unicode": the NUL byte between
    # CR and LF is a token, so 400 words count as 802 (the man page, README.txt).
    utf16 = b"\xff\xfe" + bin_file(words16(400, 16), sep=b"\r\n").decode("ascii").encode("utf-16-le")

    def utf16_file(d):
        write(os.path.join(d, "u16_400.bin"), utf16)
        return ["u16_400.bin", "out.vhd"]

    add(Case("utf16-le-crlf", "UTF-16 LE with CR LF: 400 words count as 802", utf16_file, -5,
             lambda c: progress(5, "u16_400.bin", "out.vhd"), lambda c: too_many("u16_400.bin", 802),
             outfile="out.vhd", words=lambda d: split_words(utf16)))
    cases += utf16_count_cases()
    return cases


def utf16_count_cases() -> List[Case]:
    """A UTF-16 file of N words, as Notepad saves one, counts 2N+2 words with
    a final line end (2N+1 big-endian) and 2N without, as README.txt and
    the man page say: 372 words with a final line end are refused, 372 without
    one are converted, NUL bytes and all."""
    cases: List[Case] = []
    for cid, words, codec, final, count, what in (
            ("utf16-le-final-eol-refused", 372, "utf-16-le", True, 746, "372 words and a final line end are refused"),
            ("utf16-le-no-final-eol-fits", 372, "utf-16-le", False, 744, "372 words and no final line end pass"),
            ("utf16-be-final-eol", 400, "utf-16-be", True, 801, "BE: 400 words count as 801"),
            ("utf16-le-no-final-eol", 400, "utf-16-le", False, 800, "400 words and no final line end count as 800")):
        text = bin_file(words16(words, words), sep=b"\r\n").decode("ascii")
        text = text if final else text[:-2]
        bom = b"\xff\xfe" if codec == "utf-16-le" else b"\xfe\xff"
        data = bom + text.encode(codec)
        tokens = split_words(data)
        assert len(tokens) == count, "%s: the split gives %d words, the READMEs %d" % (what, len(tokens), count)
        cases.append(counted(cid, "UTF-16, " + what, "u16.bin", "out.vhd", tokens, data))
    return cases
