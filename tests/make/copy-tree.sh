#!/bin/sh
# copy-tree.sh SOURCE_DIR DEST_DIR
# Copies the source tree as a fresh clone would have it, without build
# folders and outside git: from a git checkout the files git knows of or
# would add, otherwise everything but the build folders.
set -eu
src=$1 dest=$2
rm -rf "$dest"
mkdir -p "$dest"
top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$src" && pwd -P)" ]; then
    # A file deleted but not yet committed is listed and not there: skip it.
    git -C "$src" ls-files -z --cached --others --exclude-standard \
        | (cd "$src" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$dest" -xf -
else
    tar -C "$src" --exclude='./build*' -cf - . | tar -C "$dest" -xf -
fi
