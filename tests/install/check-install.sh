#!/bin/sh
# check-install.sh BUILD_DIR PREFIX
# `cmake --install` lays out a program that runs, the licence, and a man page
# that renders without warnings and tells the exit statuses and messages;
# DESTDIR puts the same layout under another root. Under a umask that lets
# the group write, as many a lab machine's does, the folders it makes are
# still 0755 and the files 0644, the program 0755: the record and its lock
# too, which make uninstall refuses when its group may write them.
set -eu
build=$1 prefix=$2
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$prefix"
(umask 002 && cmake --install "$build" --prefix "$prefix" >/dev/null)
for entry in bin share share/man share/man/man1 share/doc share/doc/bin2ram share/bin2ram bin/bin2ram \
    share/man/man1/bin2ram.1 share/doc/bin2ram/LICENSE share/bin2ram/install-manifest \
    share/bin2ram/install-manifest.lock; do
    case $entry in
    bin/bin2ram) want=755 ;;
    *.1|*/LICENSE|*/install-manifest*) want=644 ;;
    *) want=755 ;;
    esac
    mode=$(stat -c %a "$prefix/$entry")
    [ "$mode" = "$want" ] || fail "under umask 002 cmake --install made $entry $mode, expected $want"
done
status=0
"$prefix/bin/bin2ram" 2>/dev/null || status=$?
[ "$status" = 255 ] || fail "installed bin2ram without arguments exited $status, expected 255"
cmp -s "$prefix/share/doc/bin2ram/LICENSE" "$(dirname "$0")/../../LICENSE" || fail "no LICENSE in share/doc/bin2ram"
page=$prefix/share/man/man1/bin2ram.1
[ -f "$page" ] || fail "no man page at $page"
MANWIDTH=80 man --warnings -l "$page" >"$prefix/page.txt" 2>"$prefix/warnings.txt"
if [ -s "$prefix/warnings.txt" ]; then
    echo "FAIL: man -l warns:"; cat "$prefix/warnings.txt"; exit 1
fi
# Justified and wrapped text: look for each phrase with the spaces squeezed
# and the lines joined.
tr -s ' \n' '  ' <"$prefix/page.txt" >"$prefix/page.flat"
for text in SYNOPSIS DESCRIPTION "EXIT STATUS" OUTPUT EXAMPLES DIAGNOSTICS "ghdl -a -fsynopsys" "--stop-time=" \
    "Error:Cannot open inputfile" "Error: Outfile is the inputfile" "more than the 744 that fit" \
    "Error: Cannot write outfile" "Error: Out of memory" "index (1001) out of bounds (0 to 1000)"; do
    grep -qF -- "$text" "$prefix/page.flat" || fail "the man page does not show \"$text\""
done

dest=$prefix/destdir
DESTDIR=$dest cmake --install "$build" --prefix /opt/bin2ram >/dev/null
for f in bin/bin2ram share/man/man1/bin2ram.1 share/doc/bin2ram/LICENSE; do
    [ -f "$dest/opt/bin2ram/$f" ] || fail "DESTDIR=$dest with prefix /opt/bin2ram did not install $f"
done
echo "installed bin/bin2ram, share/man/man1/bin2ram.1 and share/doc/bin2ram/LICENSE under $prefix"

# make uninstall hands PREFIX to cmake whatever it holds: a newline is
# refused in the same words as a ';', not split by make into two commands.
src=$(cd "$(dirname "$0")/../.." && pwd)
nl='
'
for what in semicolon newline; do
    case $what in semicolon) name="a;b" ;; *) name="a${nl}b" ;; esac
    status=0
    make -s -C "$src" uninstall PREFIX="$prefix/$name" >"$prefix/refused.txt" 2>&1 || status=$?
    tr -s ' \n' '  ' <"$prefix/refused.txt" >"$prefix/refused.flat"
    [ "$status" != 0 ] || fail "make uninstall of a PREFIX with a $what passed"
    grep -qF "holds a ';', '[', ']', '\\' or a control character" "$prefix/refused.flat" \
        || fail "make uninstall of a PREFIX with a $what does not refuse it in the project's words: $(cat "$prefix/refused.txt")"
done
