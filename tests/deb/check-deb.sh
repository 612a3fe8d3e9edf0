#!/bin/sh
# check-deb.sh DEB_DIR SOURCE_DIR WORK_DIR CASE
# Checks the one bin2ram_VERSION_ARCH.deb in DEB_DIR:
#   contents  the files, their modes, a dynamically linked program with its
#             Depends, README.md's lists of the files and the dependencies,
#             the man page and changelog as shipped, the licence in the
#             copyright file
#   lintian   no errors and no warnings
#   demo      the unpacked program converts examples/demo.bin into the
#             golden file, byte for byte, with status 1
set -eu
debdir=$1 src=$2 work=$3/$4 case=$4
fail() { echo "FAIL: $*"; exit 1; }

set -- "$debdir"/bin2ram_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "expected one bin2ram_*.deb in $debdir, found: $*"; fi
deb=$1
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "bin2ram_${version}_${arch}.deb" ] || fail "$deb is not named bin2ram_${version}_${arch}.deb"
rm -rf "$work"
mkdir -p "$work"

case $case in
contents)
    # Mode, owner and path of every file; directories are 0755 root too.
    dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3 >"$work/listing"
    cat >"$work/expected" <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/bin2ram
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/bin2ram/
-rw-r--r-- root/root ./usr/share/doc/bin2ram/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/bin2ram/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/bin2ram
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/bin2ram.1.gz
LIST
    sort -k3 "$work/expected" | diff "$work/listing" - || fail "the package holds other files than listed above"
    # doc/install.md's table of the files the package installs, in backquotes.
    awk '$1 !~ /^d/ { sub(/^\./, "", $3); print $3 }' "$work/listing" | sort >"$work/files"
    q=$(printf '\140')
    sed -n '/^## The Debian package/,/^## /p' "$src/doc/install.md" | grep -o "$q/usr/[^$q]*$q" | tr -d "$q" | sort -u \
        | diff "$work/files" - || fail "doc/install.md's list of the package's files is not what it installs"

    dpkg-deb -x "$deb" "$work/root"
    program=$work/root/usr/bin/bin2ram
    file -b "$program" | grep -q 'dynamically linked' \
        || fail "usr/bin/bin2ram is not dynamically linked: $(file -b "$program")"
    # Debian's hardening (make-deb.sh): a position-independent executable
    # whose relocations are read-only and bound at start.
    readelf -d "$program" >"$work/dynamic"
    readelf -hlW "$program" >"$work/headers"
    flags=$(grep -i flags "$work/dynamic" || true)
    grep -Eq '\(FLAGS\) +(.* )?BIND_NOW( |$)' "$work/dynamic" || fail "usr/bin/bin2ram lacks FLAGS BIND_NOW: $flags"
    grep -Eq '\(FLAGS_1\) +Flags:.* NOW( |$)' "$work/dynamic" || fail "usr/bin/bin2ram lacks FLAGS_1 NOW: $flags"
    grep -Eq '\(FLAGS_1\) +Flags:.* PIE( |$)' "$work/dynamic" || fail "usr/bin/bin2ram lacks FLAGS_1 PIE: $flags"
    grep -Eq '^ +Type: +DYN ' "$work/headers" || fail "usr/bin/bin2ram is not position-independent: $(grep Type: "$work/headers")"
    grep -Eq '^ +GNU_RELRO ' "$work/headers" || fail "usr/bin/bin2ram has no read-only relocations (GNU_RELRO)"
    # The fields by which apt and the package tools file and rank it.
    for field in "Package bin2ram" "Section electronics" "Priority optional"; do
        name=${field%% *} want=${field#* }
        got=$(dpkg-deb -f "$deb" "$name")
        [ "$got" = "$want" ] || fail "the package's $name is \"$got\", expected \"$want\""
    done
    # Installed-Size as dpkg-gencontrol reckons it from what the package
    # holds: each file's size in KiB, rounded up, and one for each folder,
    # the control files' folder (DEBIAN) among them. A figure of the file
    # system that the build lay on (a folder's own size) would make the
    # package differ between ext4 and tmpfs.
    reckoned=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ { kib += 1; next } { kib += int(($3 + 1023) / 1024) } END { print kib + 1 }')
    installed=$(dpkg-deb -f "$deb" Installed-Size)
    [ "$installed" = "$reckoned" ] || fail "the package's Installed-Size is $installed, expected $reckoned"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libc6 libstdc++6; do
        echo "$depends" | grep -q "$lib (>= " || fail "Depends lacks $lib with a version: $depends"
    done
    # README.md's list of the packages it depends on, in backquotes after
    # "depends on" up to the end of the clause, is the Depends field's, each
    # package named once, without its version.
    echo "$depends" | tr ',|' '\n' | sed 's/(.*//; s/ //g' | grep . | sort -u >"$work/depends"
    tr '\n' ' ' <"$src/README.md" | grep -o "depends on ${q}[^;.]*" | grep -o "${q}[^${q}]*${q}" | tr -d "$q" | sort -u \
        | diff "$work/depends" - || fail "README.md's list of the package's dependencies is not its Depends"

    gzip -dc "$work/root/usr/share/man/man1/bin2ram.1.gz" | cmp -s - "$src/doc/bin2ram.1" \
        || fail "the packaged man page is not doc/bin2ram.1"
    gzip -dc "$work/root/usr/share/doc/bin2ram/changelog.gz" | head -1 | grep -q "^bin2ram ($version) " \
        || fail "the changelog's first entry is not version $version"

    copyright=$work/root/usr/share/doc/bin2ram/copyright
    head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        || fail "the copyright file is not in the machine-readable format"
    grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no Files: * paragraph"
    grep -q '^Copyright: .*the bin2ram authors$' "$copyright" || fail "the copyright file names no holder"
    # The licence text, as it stands in LICENSE, follows "License: Expat".
    sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' >"$work/license"
    sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | diff - "$work/license" \
        || fail "the copyright file does not carry the text of LICENSE"
    echo "ok: $(basename "$deb") holds what it should"
    ;;
lintian)
    # Errors and warnings fail; notes are shown for reading. lintian's man
    # page check leaves man-db's scratch files in TMPDIR: this test's folder.
    mkdir -p "$work/tmp"
    TMPDIR="$work/tmp" lintian --info --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges' || true
    TMPDIR="$work/tmp" lintian --fail-on error,warning "$deb" >/dev/null 2>&1 \
        || fail "lintian reports errors or warnings for $deb"
    echo "ok: lintian reports no errors and no warnings"
    ;;
demo)
    dpkg-deb -x "$deb" "$work/root"
    cp "$src/examples/demo.bin" "$work/demo.bin"
    status=0
    (cd "$work" && ./root/usr/bin/bin2ram demo.bin demo.vhd >stdout.txt 2>stderr.txt) || status=$?
    [ "$status" = 1 ] || fail "the packaged bin2ram exited with $status, expected 1: $(cat "$work/stderr.txt")"
    cmp "$work/demo.vhd" "$src/tests/golden/demo.vhd" || fail "the packaged bin2ram wrote another demo.vhd"
    echo "ok: the packaged bin2ram converts examples/demo.bin into tests/golden/demo.vhd"
    ;;
*)
    fail "unknown case $case"
    ;;
esac
