#!/bin/sh
# check-loop-lines.sh SOURCE_DIR
# The fresh-system check detaches the loop devices that a stopped run left
# over its files, by the lines of losetup --list --noheadings --raw -O
# NAME,BACK-MAJ:MIN,BACK-INO. Bookworm's util-linux 2.38.1 pads those raw
# columns with escaped spaces, so that a plain comparison never matched and
# no device was ever detached; later ones do not pad. Each case is such a
# list and the devices of the run; what the check finds over them must be
# the loop devices over those devices, whatever the padding, and no other
# (another device, or one whose number only starts or ends the same).
set -eu
script=$1/scripts/check-fresh-system.sh
status=0
# CASE DEVICES | LINES (one a \n) | WANTED (one a ;, - for none)
while IFS='|' read -r name devs lines wanted; do
    name=$(printf '%s' "$name" | sed 's/ *$//') devs=$(printf '%s' "$devs" | sed 's/^ *//; s/ *$//')
    lines=$(printf '%s' "$lines" | sed 's/^ *//; s/ *$//') wanted=$(printf '%s' "$wanted" | sed 's/^ *//')
    got=$(printf '%b\n' "$lines" | sh "$script" --loop-lines "$devs" | paste -sd';')
    [ "$wanted" != - ] || wanted=""
    if [ "$got" = "$wanted" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: over $devs the check found \"$got\", not \"$wanted\""
        status=1
    fi
done <<'CASES'
util-linux 2.38 pads       | 254:0      | /dev/loop0 \\x20\\x20\\x20\\x20\\x20254:0\\x20\\x20 405253                 | /dev/loop0 254:0 405253
later ones do not          | 254:0      | /dev/loop3 254:0 405253                                                   | /dev/loop3 254:0 405253
the run's memory           | 0:55 0:57  | /dev/loop1 \\x20\\x20\\x20\\x20\\x20\\x20\\x200:57\\x20 12\n/dev/loop2 0:56 9 | /dev/loop1 0:57 12
another device             | 254:0      | /dev/loop0 \\x20\\x20\\x20\\x20\\x20254:1\\x20\\x20 405253                 | -
a number that starts so    | 254:0      | /dev/loop0 254:01 7\n/dev/loop1 25:40 7\n/dev/loop2 4:0 7                 | -
a number that ends so      | 0:5        | /dev/loop0 10:5 7\n/dev/loop1 0:55 7                                      | -
padding of every column    | 7:0        | \\x20/dev/loop9\\x20 \\x207:0 \\x2099\\x20                                  | /dev/loop9 7:0 99
several over the run       | 0:55       | /dev/loop4 0:55 1\n/dev/loop5 0:55 2                                      | /dev/loop4 0:55 1;/dev/loop5 0:55 2
none attached              | 0:55       |                                                                           | -
CASES
exit $status
