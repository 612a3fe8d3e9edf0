#!/usr/bin/env python3
"""check-one-reader.py SOURCE_DIR: scripts/tools.sh is the one reader of the
tool table and the one place that words its packages for a user. In the code
of every shell, Python, CMake and make file of the tree but that reader (its
comments and docstrings left out, heredocs and messages kept), nothing:

  - names the table's file, tools.txt: a second reader, or a message that
    might drift from the reader's;
  - says "install the Debian", the start of the phrase that `tools.sh
    phrase` builds from the table: a package named by hand there may have
    no row, and a phrase built again may drift from the reader's;
  - runs apt or apt-get install with a package written out, rather than
    with names asked of the reader (a README.md line quoted with its sudo,
    as check-fresh-system.sh runs them, is the user's);
  - writes the skip status, 77, which is scripts/skip.py's SKIP_STATUS
    alone (BIN2RAM_SKIP_STATUS in CMake).

So a package named anywhere in the machinery comes through the reader,
which fails, loudly, for a tool that has no row."""

import io
import os
import re
import sys
import tokenize
from typing import Iterator, List, Optional, Tuple

# The reader and the table itself; this check, which must name what it
# looks for, and the tests of the reader's words and of the installer on
# tables of their own, which must spell them out.
OWN = {"scripts/tools.sh", "tests/tools.txt", "tests/tools/check-one-reader.py", "tests/tools/check-reader.py",
       "tests/tools/check-install-deps.py"}

# Where 77 may stand: skip.py's SKIP_STATUS; run-fuzz.sh's 77 is libFuzzer's
# failure status, another thing.
STATUS_OWN = {"scripts/skip.py", "fuzz/run-fuzz.sh"}

TABLE_NAME = re.compile(r"tools\.txt")
SKIP_STATUS = re.compile(r"\b77\b")
PHRASE = re.compile(r"install the Debian\b")
# A line of README.md quoted with its sudo is the user's command, checked
# against README.md where it is run; the machinery never runs sudo.
APT_INSTALL = re.compile(r"(?<!sudo )\bapt(?:-get)?\s+install\b([^;&|)'\n]*)")


def kind(path: str, rel: str) -> Optional[str]:
    base = os.path.basename(rel)
    if base.endswith(".py"):
        return "python"
    if base.endswith(".sh"):
        return "sh"
    if base.endswith(".cmake") or base == "CMakeLists.txt":
        return "cmake"
    if base == "Makefile":
        return "sh"
    try:
        with open(path, "rb") as f:
            first = f.readline(200)
    except OSError:
        return None
    if re.match(rb"#!.*[/ ]python3?\s*$", first):
        return "python"
    if re.match(rb"#!.*[/ ](ba|da)?sh\s*$", first):
        return "sh"
    return None


def blank(text: str, start: int, end: int) -> str:
    """text with [start, end) made spaces, its line ends kept."""
    return text[:start] + re.sub(r"[^\n]", " ", text[start:end]) + text[end:]


def python_code(text: str) -> str:
    """The text without its comments and docstrings (a string that is a
    statement of its own)."""
    lines = text.splitlines(keepends=True)
    offsets = [0]
    for line in lines:
        offsets.append(offsets[-1] + len(line))

    def at(pos: Tuple[int, int]) -> int:
        return offsets[pos[0] - 1] + pos[1]

    spans = []
    tokens = list(tokenize.generate_tokens(io.StringIO(text).readline))
    quiet = (tokenize.NL, tokenize.COMMENT)
    for i, tok in enumerate(tokens):
        if tok.type == tokenize.COMMENT:
            spans.append((at(tok.start), at(tok.end)))
        elif tok.type == tokenize.STRING:
            before = next((t for t in reversed(tokens[:i]) if t.type not in quiet), None)
            after = next((t for t in tokens[i + 1:] if t.type not in quiet), None)
            if ((before is None or before.type in (tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT))
                    and (after is None or after.type in (tokenize.NEWLINE, tokenize.ENDMARKER))):
                spans.append((at(tok.start), at(tok.end)))
    for start, end in reversed(spans):
        text = blank(text, start, end)
    return text


HEREDOC = re.compile(r"<<-?\s*(['\"]?)([A-Za-z_][A-Za-z0-9_]*)\1")


def sh_code(text: str) -> str:
    """The text without its comments: a # that starts a word outside quotes,
    to the line's end. Heredocs are kept, unscanned for quotes."""
    out = []
    i, n = 0, len(text)
    quote = ""
    pending: List[Tuple[str, bool]] = []
    while i < n:
        c = text[i]
        if quote == "'":
            out.append(c)
            if c == "'":
                quote = ""
        elif quote == '"':
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                quote = ""
        elif c == "\\" and i + 1 < n:
            out.append(c + text[i + 1])
            i += 1
        elif c in "'\"":
            quote = c
            out.append(c)
        elif c == "#" and (i == 0 or text[i - 1] in " \t\n;&|()"):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        elif c == "<" and text.startswith("<<", i) and not text.startswith("<<<", i):
            m = HEREDOC.match(text, i)
            if m:
                pending.append((m.group(2), text.startswith("<<-", i)))
            out.append(c)
        elif c == "\n" and pending:
            out.append(c)
            i += 1
            for word, tabs in pending:
                while i < n:
                    end = text.find("\n", i)
                    end = n if end < 0 else end + 1
                    line = text[i:end]
                    out.append(line)
                    i = end
                    if (line.rstrip("\n").lstrip("\t") if tabs else line.rstrip("\n")) == word:
                        break
            pending = []
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


BRACKET = re.compile(r"\[(=*)\[")


def cmake_code(text: str) -> str:
    """The text without its comments, line and bracket ones, outside quoted
    and bracket arguments."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "[" and BRACKET.match(text, i):
            close = "]" + BRACKET.match(text, i).group(1) + "]"
            j = text.find(close, i)
            j = n if j < 0 else j + len(close)
            out.append(text[i:j])
            i = j
        elif c == "#":
            m = BRACKET.match(text, i + 1)
            if m:
                j = text.find("]" + m.group(1) + "]", i)
                j = n if j < 0 else j + len(m.group(1)) + 2
            else:
                j = text.find("\n", i)
                j = n if j < 0 else j
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


CODE = {"python": python_code, "sh": sh_code, "cmake": cmake_code}


def problems(rel: str, code: str) -> Iterator[str]:
    for number, line in enumerate(code.splitlines(), 1):
        where = "%s:%d: " % (rel, number)
        if rel not in STATUS_OWN and SKIP_STATUS.search(line):
            yield where + "writes the skip status; take skip.py's SKIP_STATUS (BIN2RAM_SKIP_STATUS): " + line.strip()
        if TABLE_NAME.search(line):
            yield where + "names the tool table's file; only scripts/tools.sh reads it: " + line.strip()
        if PHRASE.search(line):
            yield where + "words a package for a user; ask scripts/tools.sh phrase TOOL: " + line.strip()
        for m in APT_INSTALL.finditer(line):
            named = [w for w in m.group(1).split() if not w.startswith(("-", "$", '"$'))]
            if named:
                yield (where + "installs %s by name; ask scripts/tools.sh packages TOOL: %s"
                       % (", ".join(named), line.strip()))


def files(top: str) -> Iterator[Tuple[str, str]]:
    for folder, subfolders, names in os.walk(top):
        rel_folder = os.path.relpath(folder, top)
        subfolders[:] = sorted(d for d in subfolders
                               if not (d == ".git" or (rel_folder == "." and d.startswith("build"))))
        for name in sorted(names):
            path = os.path.join(folder, name)
            yield path, os.path.normpath(os.path.join(rel_folder, name))


def main() -> int:
    top = sys.argv[1]
    found, checked = [], 0
    for path, rel in files(top):
        which = kind(path, rel)
        if which is None or rel in OWN:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        checked += 1
        found.extend(problems(rel, CODE[which](text)))
    for p in found:
        print("FAIL:", p)
    if found:
        return 1
    if checked == 0:
        print("FAIL: no shell, Python, CMake or make file found under %s" % top)
        return 1
    print("ok: of %d files of code, none but scripts/tools.sh reads the tool table or words a package" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
