#!/bin/sh
# check-reproducible.sh SOURCE_DIR WORK_DIR DEB_DIR ZIP
# The .deb and the zip carry no build time, so that the same source gives the
# same bytes:
#   - the packages built from the tree itself (DEB_DIR's bin2ram_*.deb and
#     ZIP) carry the time of the last commit, or, outside a git checkout, the
#     date of the top entry of doc/changelog;
#   - `make deb` and `make win32`, typed in two copies of the tree in
#     different folders (neither a git checkout), write the paths they print,
#     and give byte-identical packages that carry the changelog's date;
#   - a SOURCE_DATE_EPOCH of the caller's is kept, and at the tree's time a
#     copy gives the tree's own packages.
set -eu
src=$1 work=$2 debdir=$3 zip=$4
fail() { echo "FAIL: $*"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
check_times() { python3 "$here/archive_times.py" "$@"; }
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD WIN32_BUILD CMAKE JOBS CMAKE_ARGS PREFIX DESTDIR SOURCE_DATE_EPOCH
rm -rf "$work"
mkdir -p "$work"

# Worked out here the way a maintainer would, with git and date.
changelog_time=$(date -d "$(sed -n 's/^ -- .*>  //p' "$src/doc/changelog" | head -n 1)" +%s)
top=$(git -C "$src" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$src" && pwd -P)" ]; then
    tree_time=$(git -C "$src" log -1 --format=%ct)
else
    tree_time=$changelog_time
fi
set -- "$debdir"/bin2ram_*.deb
fixture_deb=$1
check_times "$tree_time" "$fixture_deb" "$zip"

# make TARGET in copy DIR; prints the paths written, as the target says.
make_in() {
    (cd "$1" && make "$2") >"$1.$2.log" 2>&1 || { cat "$1.$2.log"; fail "make $2 in $1 failed"; } >&2
    sed -n "s/^$2: wrote //p" "$1.$2.log" | sed 's/ and / /'
}
for copy in "$work/one/bin2ram" "$work/another/folder/bin2ram-copy"; do
    sh "$here/copy-tree.sh" "$src" "$copy"
    deb=$(make_in "$copy" deb)
    win32=$(make_in "$copy" win32)
    for path in $deb $win32; do
        [ -f "$copy/$path" ] || fail "make in $copy says it wrote $path, which is not there"
    done
    # The zip is the last path make win32 names.
    echo "$copy/$deb $copy/${win32##* }" >>"$work/packages"
done
read -r deb_one zip_one <<EOF
$(sed -n 1p "$work/packages")
EOF
read -r deb_two zip_two <<EOF
$(sed -n 2p "$work/packages")
EOF
sha256sum "$deb_one" "$deb_two" "$zip_one" "$zip_two"
cmp "$deb_one" "$deb_two" || fail "two copies of the tree give different .deb files"
cmp "$zip_one" "$zip_two" || fail "two copies of the tree give different zip files"
check_times "$changelog_time" "$deb_one" "$zip_one"

# The caller's time, packed again in the first copy; with the tree's time the
# packages are those built from the tree itself by the tests, from another
# folder and another current folder.
one=$work/one/bin2ram
for epoch in 1000000000 "$tree_time"; do
    (cd "$one" && SOURCE_DATE_EPOCH=$epoch make deb win32) >"$work/caller.log" 2>&1 \
        || { cat "$work/caller.log"; fail "make deb win32 with SOURCE_DATE_EPOCH=$epoch failed"; }
    check_times "$epoch" "$deb_one" "$zip_one"
done
cmp "$deb_one" "$fixture_deb" || fail "the copy's .deb at the tree's time is not the tree's own"
cmp "$zip_one" "$zip" || fail "the copy's zip at the tree's time is not the tree's own"
echo "ok: byte-identical packages from two folders, each member at the time of the source"
