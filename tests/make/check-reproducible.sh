#!/bin/sh
# check-reproducible.sh SOURCE_DIR WORK_DIR DEB_DIR ZIP
# The .deb and the zip carry no build time, no builder and no umask, so that
# the same source gives the same bytes:
#   - the packages built from the tree itself (DEB_DIR's bin2ram_*.deb and
#     ZIP) carry the time of the last commit, or, outside a git checkout, the
#     date of the top entry of doc/changelog;
#   - `make deb` and `make win32`, typed in two copies of the tree (neither a
#     git checkout), write the paths they print, and give byte-identical
#     packages that carry the changelog's date. One copy is built under
#     umask 022 by the caller; the other, in a folder whose path holds a
#     space and a quote, checked out and built under umask 077, by nobody
#     when the caller is root (otherwise by the caller too). In the packages
#     of that one, folders are 0755, files 0644, the program 0755, all
#     owned by root, and lintian finds nothing to warn of in its .deb;
#   - `make win32` leaves beside each zip one program, bin2ram.exe, the one
#     the zip holds, and the two builds give the same bytes;
#   - `make deb` with BUILD named otherwise (a name with a space, a folder
#     outside the copy) gives the same .deb: the build folder's path
#     reaches neither the debug info nor the build id made from it;
#   - a SOURCE_DATE_EPOCH of the caller's is kept, also one later than the
#     files' own times, and at the tree's time a copy gives the tree's own
#     packages.
# Everything runs nine hours east of UTC: the zip stores its times without
# a zone, and the packing writes them in UTC whatever TZ says.
set -eu
src=$1 work=$2 debdir=$3 zip=$4
fail() { echo "FAIL: $*"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
check_times() { python3 "$here/archive_times.py" "$@"; }
# The inner builds take the suite's JOBS (make test JOBS=N).
jobs=${BIN2RAM_VARIANT_JOBS:-4}
unset MAKEFLAGS MFLAGS MAKELEVEL BUILD WIN32_BUILD CMAKE JOBS CMAKE_ARGS PREFIX DESTDIR SOURCE_DATE_EPOCH
export TZ=JST-9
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

# The other builder: nobody, when root runs this; the copy goes in folders of
# its own that nobody may enter (WORK_DIR may lie below a private folder).
if [ "$(id -u)" = 0 ]; then
    uid=$(id -u nobody) gid=$(id -g nobody)
    other() { setpriv --reuid="$uid" --regid="$gid" --clear-groups env HOME=/nonexistent "$@"; }
    reach=$(mktemp -d)
    trap 'rm -rf "$reach"' EXIT
else
    other() { "$@"; }
    reach=$work
fi
mkdir -p "$reach/sp ace/it's"
chmod 755 "$reach" "$reach/sp ace" "$reach/sp ace/it's"

# make_in DIR TARGET UMASK [RUNNER]: make TARGET in the copy DIR under UMASK,
# run through RUNNER (other) if given; prints the paths written, as the
# target says.
make_in() {
    dir=$1 target=$2 mask=$3
    shift 3
    (cd "$dir" && umask "$mask" && "$@" make "$target" JOBS="$jobs") >"$dir.$target.log" 2>&1 \
        || { cat "$dir.$target.log"; fail "make $target in $dir failed"; } >&2
    sed -n "s/^$target: wrote //p" "$dir.$target.log" | sed 's/ and / /'
}
one=$work/one/bin2ram
two="$reach/sp ace/it's/bin2ram-copy"
for copy in "$one" "$two"; do
    sh "$here/copy-tree.sh" "$src" "$copy"
    if [ "$copy" = "$one" ]; then
        set -- 022
    else
        # As git checks the tree out under umask 077.
        chmod -R go= "$copy"
        if [ "$(id -u)" = 0 ]; then chown -R "$uid:$gid" "$copy"; fi
        set -- 077 other
    fi
    deb=$(make_in "$copy" deb "$@")
    win32=$(make_in "$copy" win32 "$@")
    for path in $deb $win32; do
        [ -f "$copy/$path" ] || fail "make in $copy says it wrote $path, which is not there"
    done
    # The zip is the last path make win32 names.
    printf '%s\n%s\n' "$copy/$deb" "$copy/${win32##* }" >>"$work/packages"
done
deb_one=$(sed -n 1p "$work/packages") zip_one=$(sed -n 2p "$work/packages")
deb_two=$(sed -n 3p "$work/packages") zip_two=$(sed -n 4p "$work/packages")
echo "built by $(id -un) under umask 022 and by $(other id -un) under umask 077:"
sha256sum "$deb_one" "$deb_two" "$zip_one" "$zip_two"
python3 "$here/archive_modes.py" "$deb_two" "$zip_two"
cmp "$deb_one" "$deb_two" || fail "the two copies of the tree give different .deb files"
for build in "other build" "$work/elsewhere/b"; do
    deb=$(make_in "$one" deb 022 env "BUILD=$build")
    case $deb in
    /*) ;;
    *) deb=$one/$deb ;;
    esac
    [ -f "$deb" ] || fail "make deb BUILD='$build' says it wrote $deb, which is not there"
    echo "make deb with the default BUILD and with BUILD='$build':"
    sha256sum "$deb_one" "$deb"
    cmp "$deb_one" "$deb" || fail "make deb BUILD='$build' gives another .deb than the default BUILD"
done
cmp "$zip_one" "$zip_two" || fail "the two copies of the tree give different zip files"
# Beside each zip, make win32 leaves one program, the zip's own, and the two
# builds link the same bytes (no time stamp in the header).
for zip_path in "$zip_one" "$zip_two"; do
    folder=$(dirname "$zip_path")
    programs=$(cd "$folder" && echo ./*.exe)
    [ "$programs" = ./bin2ram.exe ] || fail "make win32 leaves $programs beside $zip_path, not ./bin2ram.exe alone"
    rm -rf "$work/unzipped"
    python3 -m zipfile -e "$zip_path" "$work/unzipped"
    cmp "$folder/bin2ram.exe" "$work/unzipped"/*/bin2ram.exe || fail "$folder/bin2ram.exe is not the one $zip_path holds"
done
cmp "$(dirname "$zip_one")/bin2ram.exe" "$(dirname "$zip_two")/bin2ram.exe" \
    || fail "two builds of make win32 give different bin2ram.exe files"
echo "make win32 leaves beside the zip its bin2ram.exe alone, the same from both builds"
check_times "$changelog_time" "$deb_one" "$zip_one"
# lintian's man page check leaves man-db's scratch files in TMPDIR.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" lintian --fail-on error,warning "$deb_two" >"$work/lintian.log" 2>&1 \
    || { grep -v '^running with root privileges' "$work/lintian.log"; fail "lintian warns of the .deb built under umask 077"; }
echo "lintian: no errors and no warnings in the .deb built under umask 077"

# The caller's time, packed again in the first copy (2033 is after the files
# were made, which dpkg-deb would leave as they are); with the tree's time the
# packages are those built from the tree itself by the tests, from another
# folder and another current folder.
for epoch in 1000000000 2000000000 "$tree_time"; do
    (cd "$one" && SOURCE_DATE_EPOCH=$epoch make deb win32 JOBS="$jobs") >"$work/caller.log" 2>&1 \
        || { cat "$work/caller.log"; fail "make deb win32 with SOURCE_DATE_EPOCH=$epoch failed"; }
    check_times "$epoch" "$deb_one" "$zip_one"
done
cmp "$deb_one" "$fixture_deb" || fail "the copy's .deb at the tree's time is not the tree's own"
cmp "$zip_one" "$zip" || fail "the copy's zip at the tree's time is not the tree's own"
echo "ok: byte-identical packages from two folders, builders and umasks, each member at the time of the source"
