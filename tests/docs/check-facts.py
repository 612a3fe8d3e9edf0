#!/usr/bin/env python3
"""check-facts.py SOURCE_DIR: the statuses and line numbers that README.md,
README.txt (doc/README-windows.txt) and the man page (doc/bin2ram.1) state,
against the program's own constants and the layout of its output.

- Statuses come from cli/conversion_run.hpp, by the names of its status_*
  constants, and each message is tied to its status by name below. Every
  list and table of statuses is read: each status next to its message, and
  each shell status (256 less the status's magnitude) next to its status.
- README.md's other statuses: every number right after "status",
  "success is", "errorlevel" and the like, in prose and in its recipes, is
  one of the sentences read here, each held to the status it names (success
  is status_written; convert.bat's own success comes from the batch file).
- The UTF-16 counts that README.md, README.txt and the man page give are
  counted on the files they describe: a program of N words saved as UTF-16
  LE or BE with CR LF line ends, with a final line end or without, split as
  the program splits it (tests/lib/inputs.py).
- Line numbers come from tests/lib/layout.py: the line of word k of the .bin
  file (279 + k), of the refusal of too many words (22), and the lines that
  GHDL names for a read and a write above word 1000 (1032, 1034). Every
  mention of those lines in the three documents must be one of the
  sentences read here, so that a mention that this script does not know
  fails rather than going unchecked.
"""
import functools
import os
import re
import sys

SOURCE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "lib"))
import inputs  # noqa: E402
import layout  # noqa: E402

# Each status by its constant's name, with the texts of its messages (None:
# the status is told by no message). The texts are the program's own.
MESSAGES = {
    "written": [],
    "usage": ["Syntax Error:"],
    "no_input": ["Error:Cannot open inputfile"],
    "no_output": ["Error: Outfile allocation failed", "Error: Outfile is the inputfile"],
    "read_failed": ["Error: Cannot read inputfile"],
    "too_many_words": ["words, more than the 744 that fit"],
    "write_failed": ["Error: Cannot write outfile"],
    "out_of_memory": ["Error: Out of memory"],
    "no_null_device": ["Error: Cannot open /dev/null"],
}
# The statuses of POSIX systems alone: Windows has no /dev/null to fill a
# closed standard descriptor with.
POSIX_ONLY = {"no_null_device"}

problems = []


def fail(text):
    problems.append(text)


def statuses():
    """The status_* constants of cli/conversion_run.hpp, by name."""
    with open(os.path.join(SOURCE, "cli", "conversion_run.hpp")) as f:
        found = {m.group(1): int(m.group(2)) for m in re.finditer(r"\bstatus_(\w+)\s*=\s*(-?\d+)", f.read())}
    if set(found) != set(MESSAGES):
        sys.exit("FAIL: cli/conversion_run.hpp has the statuses %s, this script knows %s"
                 % (sorted(found), sorted(MESSAGES)))
    return found


STATUS = statuses()


def shell(status):
    return status % 256


def status_of(text):
    """The name of the status whose message TEXT holds, or None."""
    named = [name for name, texts in MESSAGES.items() if any(t in text for t in texts)]
    if len(named) > 1:
        sys.exit("FAIL: %r holds the messages of %s" % (text, named))
    return named[0] if named else None


def read(rel):
    with open(os.path.join(SOURCE, rel), encoding="utf-8") as f:
        return f.read().replace("\u2212", "-")


def plain_man(text):
    """The man page's words without its macros and escapes, one line."""
    lines = []
    for line in text.split("\n"):
        if line.startswith("."):
            parts = line.split(None, 1)
            if parts[0] in (".B", ".I", ".BR", ".IR", ".RB", ".RI", ".IB", ".BI") and len(parts) > 1:
                lines.append(parts[1].replace('"', ""))
            continue
        lines.append(line)
    joined = "\n".join(lines)
    for escape, char in (("\\(dq", '"'), ("\\(aq", "'"), ("\\-", "-"), ("\\&", ""), ("\\fP", ""),
                         ("\\fI", ""), ("\\fB", "")):
        joined = joined.replace(escape, char)
    return joined


def flat(text):
    return " ".join(text.split())


class Mentions:
    """The places of the line numbers that a document mentions; each check
    claims the places it reads, and what is left over is unchecked."""

    def __init__(self, name, text, numbers):
        self.name, self.text = name, text
        self.left = {m.start(): m.group(0) for m in re.finditer(r"\b(%s)\b" % "|".join(map(str, numbers)), text)}

    def claim(self, pattern, what, *want):
        """Each match of PATTERN must give the numbers WANT; returns how many
        matched."""
        count = 0
        for m in re.finditer(pattern, self.text):
            count += 1
            got = tuple(int(g) for g in m.groups())
            if got != want:
                fail("%s: %s is %s, not %s: %r" % (self.name, what, "/".join(map(str, got)),
                                                  "/".join(map(str, want)), m.group(0)))
            for k in range(1, len(m.groups()) + 1):
                self.left.pop(m.start(k), None)
        return count

    def need(self, pattern, what, *want):
        if self.claim(pattern, what, *want) == 0:
            fail("%s no longer says %s where this script reads it" % (self.name, what))

    def unchecked(self):
        for pos, number in sorted(self.left.items()):
            line = self.text.count("\n", 0, pos) + 1
            fail("%s, line %d: a mention of line %s that no check reads: %r"
                 % (self.name, line, number, self.text[max(0, pos - 40):pos + 20]))


# The lines that the documents give, counted from 1 as GHDL and editors count.
FIRST_LOADED = layout.load_line(0) + 1       # word 1 of the .bin file
BEFORE_LOADED = FIRST_LOADED - 1             # so word k is on BEFORE_LOADED + k
WORD_ZERO = layout.word_line(0) + 1          # word n of the image is on WORD_ZERO + n
AGGREGATE = layout.word_line(0) - 1          # "signal reg : memory := (", where GHDL refuses 745 words
READ = layout.access_line("read") + 1
WRITE = layout.access_line("write") + 1
LINES = (BEFORE_LOADED, FIRST_LOADED, READ, WRITE)


def check_lines(name, text, k_sentences, gives_accesses=True):
    m = Mentions(name, text, LINES)
    # Word k of the .bin file, and line L's word.
    m.need(k_sentences, "the line of word k", BEFORE_LOADED)
    m.claim(r"word L - (\d+)", "the word of line L", BEFORE_LOADED)
    m.claim(r"position L - (\d+)", "the word of line L", BEFORE_LOADED)
    # A UTF-16 file's module: NUL bytes from the first loaded word's line.
    m.claim(r"from\s+line\s+(\d+)\s+on\b", "the first line of the program's words", FIRST_LOADED)
    m.claim(r"ram\.vhd:(\d+):5\b", "where GHDL refuses a UTF-16 file's module", FIRST_LOADED)
    # An address above 1000.
    m.claim(r"ram\.vhd:(\d+)`?,? (?:\(a read\)|for a read)", "the line of a read", READ)
    m.claim(r"ram\.vhd:(\d+)`? \(a write\)", "the line of a write", WRITE)
    m.claim(r"read of address 1001 gives `error: index \(1001\) out of bounds \(0 to 1000\)\s+at ram\.vhd:(\d+)`, "
            r"a write `\.\.\. at ram\.vhd:(\d+)`", "the lines of a read and a write", READ, WRITE)
    m.claim(r'at ram\.vhd:(\d+)" for a read of\s+address 1001, and "\.\.\. at ram\.vhd:(\d+)" for a write',
            "the lines of a read and a write", READ, WRITE)
    m.claim(r"at ram\.vhd:(\d+) or ram\.vhd:(\d+)\n(?:.*\n)*?.*line (\d+) for a read, line (\d+) for a\s+write",
            "the lines of a read and a write", READ, WRITE, READ, WRITE)
    for number in (READ, WRITE) if gives_accesses else ():
        if "ram.vhd:%d" % number not in text:
            fail("%s does not give ram.vhd:%d" % (name, number))
    # The line of the aggregate, where 745 words are refused.
    for found in re.findall(r"ram\.vhd:(\d+):24\b", text):
        if int(found) != AGGREGATE:
            fail("%s: the refusal of too many words is at ram.vhd:%s, not %d" % (name, found, AGGREGATE))
    m.unchecked()
    return m


# A number right after one of these words is a status that README.md states.
STATUS_MENTION = re.compile(r"(?:\bstatus(?: but)?|\b[Ss]uccess is(?: exit status)?|\berrorlevel|\bEQU|-eq|-ne|"
                            r"\bEQUAL|\b[Tt]akes?)\s+\**(-?\d+)\b")


def convert_bat_success():
    """The status examples/convert.bat takes for bin2ram's success, and the
    one it ends with then."""
    with open(os.path.join(SOURCE, "examples", "convert.bat")) as f:
        m = re.search(r"^if %status% EQU (-?\d+) exit /b (\d+)\s*$", f.read(), re.M)
    if not m:
        sys.exit("FAIL: examples/convert.bat has no line 'if %status% EQU N exit /b M'")
    return int(m.group(1)), int(m.group(2))


def check_readme_statuses(text):
    """Every status that README.md's sentences and recipes state, each by
    the pattern that says which status it is."""
    text = flat(text)
    name = "README.md"
    success = STATUS["written"]
    bat_tests, bat_success = convert_bat_success()
    if bat_tests != success:
        fail("examples/convert.bat takes status %d for success; the program's is %d" % (bat_tests, success))
    left = {m.start(1): m.group(0) for m in STATUS_MENTION.finditer(text)}

    def claim(pattern, what, *want, needed=True):
        found = 0
        for m in re.finditer(pattern, text):
            found += 1
            got = tuple(int(g) for g in m.groups())
            if got != want:
                fail("%s: %s is %s, not %s: %r" % (name, what, "/".join(map(str, got)), "/".join(map(str, want)),
                                                  m.group(0)))
            for k in range(1, len(m.groups()) + 1):
                left.pop(m.start(k), None)
        if needed and not found:
            fail("%s no longer says %s where this script reads it" % (name, what))

    claim(r"[Ss]uccess is (?:exit status )?\**(-?\d+)\**", "the status of success", success)
    claim(r"\bTake (-?\d+) as success", "the status a build takes for success", success)
    claim(r"\[ \$\$status -ne (-?\d+) \]", "the Makefile rule's status of success", success)
    claim(r"if\(NOT status EQUAL (-?\d+)\)", "bin2ram.cmake's status of success", success)
    claim(r"\.\.\.Writting contents of ram\.vhd complete (-?\d+) ```", "the status after the conversion shown",
          success)
    claim(r"a shorter one ends with status (-?\d+)", "the status of a UTF-16 file that fits", success)
    claim(r"was overwritten with status (-?\d+)", "the status of a same-file run the check cannot see", success)
    claim(r"on any status but (-?\d+)", "the status a rule keeps the output of", success)
    claim(r"\| status (-?\d+), but the module's lines", "the status of a UTF-16 file's NUL lines", success)
    # The trap of a batch file: "if errorlevel N" holds for N and more, so on
    # success when N is the status of success.
    claim(r"`if errorlevel (-?\d+)` means \"status (-?\d+) or more\"", "the batch file's trap", success, success)
    claim(r"it tests `if errorlevel (-?\d+)`", "the batch file's trap", success)
    claim(r"`if %ERRORLEVEL% EQU (-?\d+)`", "the batch test for success", success)
    claim(r"`if \(\$LASTEXITCODE -eq (-?\d+)\)`", "PowerShell's test for success", success)
    claim(r"convert\.bat INFILE OUTFILE`, which ends with status (-?\d+) on success",
          "convert.bat's status on success", bat_success)
    # What other programs take for success, the rule's mistake.
    claim(r"the rule takes (-?\d+) as success", "the status other programs end with on success", 0)
    claim(r"or status (\d+) and no message", "the shell status of a closed standard descriptor",
          shell(STATUS["no_null_device"]))
    for pos, mention in sorted(left.items()):
        fail("%s: a status that no check reads: %r" % (name, text[max(0, pos - 50):pos + 20]))


@functools.lru_cache(maxsize=None)
def utf16_count(words, codec, final):
    """The words the program counts in a program of WORDS words saved as
    UTF-16 (CODEC, with its byte order mark) with CR LF line ends, with a
    final line end or without."""
    text = inputs.bin_file(inputs.words16(words, words), sep=b"\r\n").decode("ascii")
    text = text if final else text[:-2]
    bom = "\ufeff".encode(codec)
    return len(inputs.split_words(bom + text.encode(codec)))


@functools.lru_cache(maxsize=None)
def first_refused(codec, final):
    """The fewest words of such a program that count more than fit."""
    words = 1
    while utf16_count(words, codec, final) <= layout.LOAD_WORDS:
        words += 1
    return words


def check_utf16_counts(name, text, needed):
    """The UTF-16 counts that TEXT gives, against the counts of the files
    it describes. NEEDED: the sentences it must hold, by what they say."""
    text = flat(text)
    said = set()
    # "a program of N words counts 2N+2 words when its last line has a line
    # end (2N+1 in UTF-16 BE), and 2N when it has none"
    for m in re.finditer(r"a program of N words counts 2N\+(\d+) words when its last line has a line end "
                         r"\(2N\+(\d+) in UTF-16 BE\),? and 2N when it has none", text):
        said.add("formula")
        for words in (1, 10, 400):
            got = (utf16_count(words, "utf-16-le", True) - 2 * words,
                   utf16_count(words, "utf-16-be", True) - 2 * words,
                   utf16_count(words, "utf-16-le", False) - 2 * words)
            if got != (int(m.group(1)), int(m.group(2)), 0):
                fail("%s: a UTF-16 program of %d words counts 2N+%d (LE), 2N+%d (BE), 2N+%d without a final "
                     "line end, not what it says: %r" % ((name, words) + got + (m.group(0),)))
                break
    # The fewest words refused, with a final line end and without.
    refused = (first_refused("utf-16-le", True), first_refused("utf-16-le", False))
    for pattern in (r"[Oo]ne of (\d+) words or more with a final line end, or (?:of )?(\d+) or more without, "
                    r"ends in -5",
                    r"[Oo]ne of (\d+) words or more \((\d+) without a final line end\) ends in -5"):
        for m in re.finditer(pattern, text):
            said.add("refused")
            if (int(m.group(1)), int(m.group(2))) != refused:
                fail("%s: the shortest UTF-16 programs refused have %d words with a final line end and %d "
                     "without, not %s and %s: %r" % ((name,) + refused + m.groups() + (m.group(0),)))
    # The longest that fit: one word fewer.
    for m in re.finditer(r"of (\d+) words or fewer \((\d+) without a final line end\)", text):
        said.add("fits")
        if (int(m.group(1)) + 1, int(m.group(2)) + 1) != refused:
            fail("%s: the longest UTF-16 programs that fit have %d words with a final line end and %d without, "
                 "not %s and %s: %r" % ((name, refused[0] - 1, refused[1] - 1) + m.groups() + (m.group(0),)))
    # The message for a program of N words, LE and BE.
    for m in re.finditer(r"(\d+) words[:,] [\"`]?[\w.]+ holds (\d+) words, more than the (\d+) that fit[\"`]?,? "
                         r"\(?(\d+) in UTF-16 BE", text):
        said.add("example")
        words = int(m.group(1))
        want = (utf16_count(words, "utf-16-le", True), layout.LOAD_WORDS, utf16_count(words, "utf-16-be", True))
        got = (int(m.group(2)), int(m.group(3)), int(m.group(4)))
        if got != want:
            fail("%s: a UTF-16 program of %d words with a final line end counts %d (%d in UTF-16 BE), more than "
                 "the %d that fit; it says %d (%d), %d: %r"
                 % (name, words, want[0], want[2], want[1], got[0], got[2], got[1], m.group(0)))
    for what in sorted(set(needed) - said):
        fail("%s no longer gives the UTF-16 %s where this script reads it" % (name, what))


def check_readme_md():
    text = read("README.md")
    name = "README.md"
    check_lines(name, text, r"on line \*\*(\d+) \+ \*k\*\*\*")
    check_readme_statuses(text)
    check_utf16_counts(name, text, ("refused", "fits"))

    # The table of exit statuses: status, shell status, meaning, message.
    table = re.search(r"\| Status \| Shell \| Meaning \| Message on standard error \|\n\|[-|]+\|\n((?:\|.*\n)+)", text)
    if not table:
        fail("README.md has no table of exit statuses")
        return
    seen = set()
    for row in table.group(1).splitlines():
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        status, shown, message = int(cells[0]), int(cells[1]), cells[3]
        named = status_of(message) or ("written" if "Writting contents of" in message else None)
        if named is None:
            fail("README.md's table: no status of the program has the message %r" % message)
            continue
        seen.add(named)
        if STATUS[named] != status:
            fail("README.md's table gives %s status %d; the program's is %d" % (message, status, STATUS[named]))
        if shown != shell(STATUS[named]):
            fail("README.md's table gives status %d the shell status %d, not %d" % (status, shown, shell(status)))
    if seen != set(STATUS):
        fail("README.md's table of exit statuses lacks %s" % sorted(set(STATUS) - seen))

    # "What you see": a message with its shell status.
    rows = re.search(r"\| What you see \| Likely cause \| Fix \|\n\|[-|]+\|\n((?:\|.*\n)+)", text)
    told = 0
    for row in rows.group(1).splitlines() if rows else []:
        first = row.strip().strip("|").split(" | ")[0]
        named = status_of(first)
        for number in re.findall(r"\((\d{3})\)|status (\d{3})", first):
            number = int(number[0] or number[1])
            told += 1
            if named is None or number != shell(STATUS[named]):
                fail("README.md's row %r gives the shell status %d, not the message's %s"
                     % (first, number, shell(STATUS[named]) if named else "(none)"))
    if told < len(STATUS) - 1:
        fail("README.md's table of what you see gives %d shell statuses, fewer than the failures" % told)

    # What cmd.exe and 8-bit shells show of the Windows statuses.
    windows = sorted(STATUS[n] for n in STATUS if STATUS[n] < 0 and n not in POSIX_ONLY)
    said = re.search(r"`cmd\.exe` shows the failures as `%ERRORLEVEL%` (-\d+) to (-\d+); shells and tools that "
                     r"keep eight bits of the status \(Wine, MSYS2's bash\) see (\d+) to (\d+)\.", flat(text))
    if not said:
        fail("README.md no longer says which statuses cmd.exe and 8-bit shells show")
    elif tuple(int(g) for g in said.groups()) != (windows[-1], windows[0], shell(windows[-1]), shell(windows[0])):
        fail("README.md says cmd.exe shows %s to %s, 8-bit shells %s to %s; the Windows statuses are %d to %d"
             % (said.groups() + (windows[-1], windows[0])))


def check_readme_txt():
    text = read(os.path.join("doc", "README-windows.txt")).replace("\r\n", "\n")
    name = "README.txt"
    check_lines(name, text, r"on line (\d+) \+ k of the output file")
    check_utf16_counts(name, text, ("formula", "refused", "example"))

    # EXIT STATUS: "    -N  meaning", with the message indented below it.
    section = re.search(r"\nEXIT STATUS\n(.*?)\n\n\n", text, re.S)
    entries = re.findall(r"^ {4,5}(-?\d)  (.*\n(?: {8,}.*\n)*)", section.group(1) + "\n", re.M) if section else []
    seen = set()
    for status, body in entries:
        status = int(status)
        named = status_of(body) or ("written" if status == 1 and "no message" in body else None)
        if named is None:
            fail("README.txt's status %d has no message of the program: %r" % (status, body))
            continue
        seen.add(named)
        if STATUS[named] != status:
            fail("README.txt gives %r status %d; the program's is %d" % (flat(body), status, STATUS[named]))
    if seen != set(STATUS) - POSIX_ONLY:
        fail("README.txt's list of exit statuses lacks %s" % sorted(set(STATUS) - POSIX_ONLY - seen))

    # What 8-bit shells show: "255 for -1, 254 for -2 and so on down to 249 for -7".
    said = re.search(r"see (\d+) for (-\d), (\d+) for (-\d) and so on\s+down to (\d+) for (-\d)\.", text)
    windows = sorted(STATUS[n] for n in STATUS if STATUS[n] < 0 and n not in POSIX_ONLY)
    if not said:
        fail("README.txt no longer says what 8-bit shells show")
    else:
        pairs = [(int(said.group(k)), int(said.group(k + 1))) for k in (1, 3, 5)]
        for shown, status in pairs:
            if shown != shell(status):
                fail("README.txt says 8-bit shells show %d for %d, not %d" % (shown, status, shell(status)))
        if pairs[-1][1] != windows[0]:
            fail("README.txt's 8-bit statuses end at %d; the last Windows status is %d" % (pairs[-1][1], windows[0]))

    # WHEN SOMETHING GOES WRONG: "message (-N)".
    told = 0
    for line, status in re.findall(r"^(\S.*) \((-\d)\)$", text, re.M):
        named = status_of(line)
        told += 1
        if named is None or STATUS[named] != int(status):
            fail("README.txt's entry %r gives status %s, not the message's %s"
                 % (line, status, STATUS[named] if named else "(none)"))
    if told < len(STATUS) - 1 - len(POSIX_ONLY):
        fail("README.txt's troubleshooting gives %d statuses, fewer than the Windows failures" % told)


def check_man_page():
    raw = read(os.path.join("doc", "bin2ram.1"))
    name = "the man page"
    text = plain_man(raw)
    check_lines(name, text, r"on line (\d+) \+\s*k\b", gives_accesses=False)
    check_utf16_counts(name, text, ("formula", "refused", "example"))
    if not re.search(r"Word n of the image is on line %d \+ n\b" % WORD_ZERO, flat(text)):
        fail("the man page does not say that word n of the image is on line %d + n" % WORD_ZERO)

    # EXIT STATUS: ".BR \-N " (SSS)"" and its message under it, up to the next
    # entry.
    section = raw[raw.index('.SH "EXIT STATUS"'):raw.index(".SH OUTPUT")]
    entries = re.split(r"\n\.TP\n", section)[1:]
    seen = set()
    for entry in entries:
        head, _, body = entry.partition("\n")
        m = re.match(r'\.BR? \\?(-?\d)(?: " \((\d+)\)")?$', head.replace("\\-", "-"))
        if not m:
            fail("the man page's entry %r is no status" % head)
            continue
        status = int(m.group(1))
        body = flat(plain_man(body.split("\n.PP\n")[0]))
        named = status_of(body) or ("written" if status == 1 and "Writting contents of" in body else None)
        if named is None:
            fail("the man page's status %d has no message of the program: %r" % (status, body))
            continue
        seen.add(named)
        if STATUS[named] != status:
            fail("the man page gives %r status %d; the program's is %d" % (body, status, STATUS[named]))
        if m.group(2) is not None and int(m.group(2)) != shell(status):
            fail("the man page gives status %d the shell status %s, not %d" % (status, m.group(2), shell(status)))
        if m.group(2) is None and status < 0:
            fail("the man page gives status %d no shell status" % status)
    if seen != set(STATUS):
        fail("the man page's list of exit statuses lacks %s" % sorted(set(STATUS) - seen))
    failures = sorted(s for s in STATUS.values() if s < 0)
    said = re.search(r"the negative statuses appear as\s+(\d+) to (\d+)\.", text)
    if not said or (int(said.group(1)), int(said.group(2))) != (shell(failures[-1]), shell(failures[0])):
        fail("the man page does not say that 8-bit statuses run from %d to %d"
             % (shell(failures[-1]), shell(failures[0])))


def main():
    check_readme_md()
    check_readme_txt()
    check_man_page()
    for p in problems:
        print("FAIL:", p)
    if problems:
        return 1
    print("ok: README.md, README.txt and the man page give the program's statuses %s, shell statuses %s, "
          "lines %d + k, %d, %d and %d, and the UTF-16 counts of the files they describe (%d words and more "
          "refused)" % (sorted(STATUS.values()), sorted(shell(s) for s in STATUS.values()),
                        BEFORE_LOADED, AGGREGATE, READ, WRITE, first_refused("utf-16-le", True)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
