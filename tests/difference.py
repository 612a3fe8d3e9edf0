"""A short account of how two byte strings differ, however long they are: the
first offset at which they part, its line, and a few bytes of each around
it, so that a failing comparison of megabytes prints one line."""

CONTEXT = 24  # bytes shown on each side of the first difference
WHOLE = 200  # data no longer than this is shown whole


def first_difference(got: bytes, want: bytes, start: int = 0, line: int = 1) -> str:
    """`got` and `want` differ; says where. `start` and `line` are the offset
    and line number of their first byte, when they are parts of longer data."""
    common = min(len(got), len(want))
    at = next((i for i in range(common) if got[i] != want[i]), common)
    if len(got) <= WHOLE and len(want) <= WHOLE:
        return "differs at byte %d: %r, expected %r" % (start + at, got, want)
    lo = max(0, at - CONTEXT)
    return ("differs at byte %d, in line %d (%d bytes, expected %d): ...%r..., expected ...%r..."
            % (start + at, line + got[:at].count(b"\n"), len(got), len(want),
               got[lo:at + CONTEXT], want[lo:at + CONTEXT]))
