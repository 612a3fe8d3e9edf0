#!/bin/sh
# check-install.sh BUILD_DIR PREFIX
# `cmake --install` lays out a program that runs and a man page that renders
# without warnings and tells the exit statuses.
set -eu
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
"$prefix/bin/bin2ram" 2>/dev/null || status=$?
[ "$status" = 255 ] || { echo "FAIL: installed bin2ram without arguments exited $status, expected 255"; exit 1; }
page=$prefix/share/man/man1/bin2ram.1
[ -f "$page" ] || { echo "FAIL: no man page at $page"; exit 1; }
MANWIDTH=80 man --warnings -l "$page" >"$prefix/page.txt" 2>"$prefix/warnings.txt"
if [ -s "$prefix/warnings.txt" ]; then
    echo "FAIL: man -l warns:"; cat "$prefix/warnings.txt"; exit 1
fi
for text in SYNOPSIS DESCRIPTION "EXIT STATUS" OUTPUT EXAMPLE "ghdl -a -fsynopsys -fexplicit" \
    "Error:Cannot open inputfile" "Error: Outfile is the inputfile" "more than the 744 that fit" \
    "Error: Cannot write outfile"; do
    grep -q -- "$text" "$prefix/page.txt" || { echo "FAIL: the man page does not show \"$text\""; exit 1; }
done
echo "installed bin/bin2ram and share/man/man1/bin2ram.1 under $prefix"
