#!/bin/sh
# ghdl-ieee.sh DIR
#     Builds into DIR a GHDL library named ieee that holds GHDL's own free
#     std_logic_1164 and numeric_std, from the GHDL on the PATH (or $GHDL),
#     and the project's std_logic_arith and std_logic_unsigned (vhdl/), one
#     for each VHDL standard that GHDL knows (87, 93 (also 93c, 00 and 02), 08
#     and 19). A module that bin2ram wrote then analyses where GHDL has no
#     Synopsys packages of its own, as Debian's GHDL 6 has none:
#         ghdl -a -fsynopsys -PDIR ram.vhd
#     GHDL looks in DIR before its own libraries, so DIR's ieee is the one
#     it takes, also where GHDL has the packages. DIR must be new, empty, or
#     built by this script before.
# ghdl-ieee.sh --has-synopsys
#     Exits 0 if the GHDL has the Synopsys packages of its own (a unit that
#     uses ieee.std_logic_unsigned and ieee.std_logic_arith analyses with
#     -fsynopsys), 1 and says so if not.
# Exit status 3: this GHDL cannot have such a library (it lacks the free
# sources, or does not take the library it built); the message says why.
set -eu
ghdl=${GHDL:-ghdl}
here=$(cd "$(dirname "$0")" && pwd)
say() { printf '%s\n' "ghdl-ieee.sh: $*" >&2; }

# probe WORKDIR FLAGS...: analyses, in WORKDIR, a unit that uses both
# packages, as the module does; its status is GHDL's, its output in
# WORKDIR/probe.log.
probe() {
    work=$1
    shift
    printf '%s\n' 'library ieee;' 'use ieee.std_logic_1164.all, ieee.std_logic_unsigned.all, ieee.std_logic_arith.all;' \
        'entity probe is end probe;' >"$work/probe.vhd"
    (cd "$work" && "$ghdl" -a "$@" probe.vhd) >"$work/probe.log" 2>&1
}

case ${1-} in
--has-synopsys)
    work=$(mktemp -d "${TMPDIR:-/tmp}/ghdl-ieee.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 1' HUP INT TERM
    if probe "$work" -fsynopsys; then
        echo "ghdl-ieee.sh: $("$ghdl" --version | head -n 1) has the Synopsys packages"
        exit 0
    fi
    say "$("$ghdl" --version | head -n 1) has no Synopsys packages: $(head -n 1 "$work/probe.log")"
    exit 1 ;;
'' | -*)
    echo "usage: ghdl-ieee.sh DIR | --has-synopsys" >&2
    exit 2 ;;
esac

# DIR is new, empty, or an earlier build's: never a folder of other files,
# which the build would overwrite.
stamp="built-by-bin2ram-ghdl-ieee"
if [ -d "$1" ] && [ ! -f "$1/$stamp" ] && [ -n "$(ls -A "$1")" ]; then
    say "$1 holds other files; name a new or empty folder"
    exit 1
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd)
: >"$dir/$stamp"
work=$(mktemp -d "${TMPDIR:-/tmp}/ghdl-ieee.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
echo "entity empty is end;" >"$work/empty.vhd"
# Where GHDL keeps its own sources: "library directory: PATH".
lib=$("$ghdl" --dispconfig | sed -n 's/^library directory: //p')
[ -d "$lib/src" ] || { say "$ghdl --dispconfig names no library directory with the sources in it ($lib)"; exit 3; }
# The project's sources go into DIR too, so that the library holds what it
# was built from, whatever becomes of this tree.
mkdir -p "$dir/src"
cp "$here/../vhdl/std_logic_arith.vhd" "$here/../vhdl/std_logic_unsigned.vhd" "$dir/src/"
# Whatever an earlier run left, also a stopped one: each standard's library
# is built again from nothing.
rm -f "$dir"/ieee-obj*.cf

built=
for std in 87 93 08 19; do
    case $std in
    87 | 93) src=$lib/src/ieee/v$std ;;
    *) src=$lib/src/ieee2008 ;;
    esac
    # GHDL's own libraries are built as 93c, the standard it takes by default.
    flag=--std=$std
    if [ "$std" = 93 ]; then flag=--std=93c; fi
    # A standard that this GHDL does not know (19 before GHDL 4) is left out.
    if ! (cd "$work" && "$ghdl" -a "$flag" --ieee=none empty.vhd) >/dev/null 2>&1; then continue; fi
    for f in std_logic_1164.vhdl std_logic_1164-body.vhdl numeric_std.vhdl numeric_std-body.vhdl; do
        [ -f "$src/$f" ] || { say "GHDL has no $src/$f to build the library of --std=$std from"; exit 3; }
    done
    (cd "$dir" && "$ghdl" -a "$flag" --ieee=none --work=ieee --workdir=. \
        "$src/std_logic_1164.vhdl" "$src/std_logic_1164-body.vhdl" "$src/numeric_std.vhdl" \
        "$src/numeric_std-body.vhdl" src/std_logic_arith.vhd src/std_logic_unsigned.vhd)
    built="${built:+$built, }$std"
done

# The library must serve the module's use lines, as the module will ask.
if ! probe "$work" -fsynopsys -P"$dir"; then
    say "$("$ghdl" --version | head -n 1) does not take the library in $dir:"
    cat "$work/probe.log" >&2
    exit 3
fi
echo "ghdl-ieee.sh: built the library ieee in $dir for --std=$built; use it with"
# The folder as one word for the shell, whatever it holds.
echo "  ghdl -a -fsynopsys -P'$(printf '%s' "$dir" | sed "s/'/'\\\\''/g")' ram.vhd"
