#!/bin/sh
# check-example.sh make|cmake|readme-make|man-make BIN2RAM SOURCE_DIR WORK_DIR
# Runs the build recipe of README.md as examples/ holds it, in a copy of
# examples/, or the Makefile rule that README.md or the man page shows, as a
# user copies it into a Makefile of their own (doc_rule.py):
#   - on demo.bin it writes ram.vhd, the golden file under that name (and,
#     with make, GHDL analyses it), and a second build has nothing to do;
#   - on 745 words (bin2ram's status -5) the build fails, leaves no ram.vhd
#     behind, and fails again when run again rather than being up to date.
set -eu
kind=$1 exe=$2 src=$3 work=$4
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# copy DIR: examples/ as a user would take it, with the demo program; or
# the document's rule alone, with the demo program under the name it takes.
input=demo.bin
copy() {
    mkdir -p "$1"
    case $kind in
    readme-make | man-make)
        input=$(python3 "$src/tests/examples/doc_rule.py" "${kind%-make}" "$src" "$1") || exit 1
        cp "$src/examples/demo.bin" "$1/$input" ;;
    *)
        cp "$src/examples/Makefile" "$src/examples/CMakeLists.txt" "$src/examples/bin2ram.cmake" \
            "$src/examples/demo.bin" "$1/" ;;
    esac
}
# The Makefile's recipe runs `bin2ram` as the shell finds it, as README.md
# shows it, so the program under test comes first on the PATH: a path with
# a space or a quote in it would not survive the recipe's shell as
# BIN2RAM=PATH.
mkdir "$work/bin"
ln -s "$exe" "$work/bin/bin2ram"
# Where GHDL has no Synopsys packages, make is given the project's library
# as README.md says (tests/vhdl/ghdl_library.py decides), by a name without
# the blanks that the work folder's path may hold.
ghdlflags=
if [ "$kind" = make ]; then
    library=$(python3 "$src/tests/vhdl/ghdl_library.py" "$work/ieee-library")
    if [ -n "$library" ]; then ghdlflags="GHDLFLAGS=-fsynopsys -Pieee-library"; fi
fi
# build DIR: one build of the copy in DIR; prints the output; the status is
# the build's. ram.vhd ends up in DIR/out.
build() {
    case $kind in
    make | readme-make | man-make)
        if [ -n "$ghdlflags" ]; then ln -sfn "$work/ieee-library" "$1/ieee-library"; fi
        PATH="$work/bin:$PATH" make -C "$1" ${ghdlflags:+"$ghdlflags"} >"$1/build.log" 2>&1 ;;
    cmake)
        # Ninja, because it keeps the output of a failed command, as
        # CMake's Makefiles do not: only the recipe itself deletes it.
        { [ -f "$1/out/CMakeCache.txt" ] || cmake -G Ninja -S "$1" -B "$1/out" -DBIN2RAM="$exe"; } >"$1/build.log" 2>&1 \
            && cmake --build "$1/out" >>"$1/build.log" 2>&1 ;;
    esac
    status=$?
    cat "$1/build.log"
    return $status
}
out() { if [ "$kind" = cmake ]; then echo "$1/out"; else echo "$1"; fi; }

good=$work/good
copy "$good"
build "$good" || fail "the $kind build of demo.bin failed"
# The header names OUTFILE as bin2ram was given it: CMake hands it the full
# path.
name=ram.vhd
if [ "$kind" = cmake ]; then name=$(out "$good")/ram.vhd; fi
python3 "$src/tests/lib/layout.py" module "$good/$input" "$name" >"$work/expected.vhd"
cmp "$(out "$good")/ram.vhd" "$work/expected.vhd" || fail "ram.vhd is not the demo's module"
if [ "$kind" = make ]; then
    grep -q 'ram_module' "$good/work-obj93.cf" || fail "GHDL's library does not hold ram_module"
fi
if [ "$kind" != cmake ]; then
    PATH="$work/bin:$PATH" make -q -C "$good" ${ghdlflags:+"$ghdlflags"} || fail "a second make still has work to do"
fi

bad=$work/too-long
copy "$bad"
python3 "$src/tests/lib/inputs.py" bin 745 >"$bad/$input"
for run in first second; do
    if build "$bad"; then fail "the $run $kind build of 745 words passed"; fi
    [ ! -e "$(out "$bad")/ram.vhd" ] || fail "the $run failed $kind build left ram.vhd behind"
done
echo "ok: the $kind recipe builds the demo and leaves nothing behind when bin2ram fails"
