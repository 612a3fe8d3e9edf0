#!/bin/sh
# source-date-epoch.sh SOURCE_DIR
# Prints the time that every file of the .deb and the zip carries instead of
# the build time, in seconds since 1970, so that the same source gives the
# same bytes whenever it is packed: the caller's SOURCE_DATE_EPOCH if set;
# else the time of the last commit when SOURCE_DIR is the top of a git
# checkout of its own (not a folder inside some other repository); else,
# as in a tree unpacked from an archive, the date of the top entry of
# doc/changelog (" -- NAME <MAIL>  Fri, 18 Dec 2026 12:00:00 +0000").
set -eu
src=$1
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi
top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$src" && pwd -P)" ] \
    && time=$(git -C "$src" log -1 --format=%ct 2>/dev/null) && [ -n "$time" ]; then
    echo "$time"
    exit 0
fi
trailer=$(sed -n 's/^ -- .*>  //p' "$src/doc/changelog" | head -n 1)
[ -n "$trailer" ] || { echo "source-date-epoch.sh: no date in the top entry of $src/doc/changelog" >&2; exit 1; }
date -u -d "$trailer" +%s
