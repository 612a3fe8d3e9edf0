#!/bin/sh
# check-package.sh BUILD_DIR SOURCE_DIR VERSION
# The Windows program of the zip BUILD_DIR/bin2ram-VERSION-win32.zip is the
# build's BUILD_DIR/bin2ram.exe, byte for byte, and a PE32 console program
# that imports only KERNEL32 and msvcrt (a MinGW runtime DLL would not be
# there on the user's machine, and each further system DLL adds to every
# start-up) and is TERMINAL_SERVER_AWARE, as the Windows toolchain's own
# linker makes a console program. check-package.py
# checks its manifest and version resource, the zip's folder and files, and
# README.txt, also against the functions the program imports.
set -eu
dir=$1 src=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
zip=$dir/bin2ram-$version-win32.zip
# The program as the zip holds it (stripped), unpacked as a user would.
unpacked=$dir/package-check
rm -rf "$unpacked"
python3 -m zipfile -e "$zip" "$unpacked"
exe=$unpacked/bin2ram-$version-win32/bin2ram.exe
# The program that the build leaves beside the zip, which the Wine tests
# run, is the one the zip holds, stripped.
cmp "$exe" "$dir/bin2ram.exe" || { echo "FAIL: $dir/bin2ram.exe is not the zip's bin2ram.exe ($(wc -c <"$dir/bin2ram.exe") and $(wc -c <"$exe") bytes)"; exit 1; }
# objdump's report in a file, read by each check in turn: a pipe from echo
# into grep -q, which stops at its first match, makes echo fail.
headers=$dir/package-headers.txt
i686-w64-mingw32-objdump -p "$exe" >"$headers"
grep -q 'file format pei-i386' "$headers" || { echo "FAIL: $exe is not PE32 (i386)"; exit 1; }
grep -q 'Subsystem.*(Windows CUI)' "$headers" || { echo "FAIL: $exe is not a console program"; exit 1; }
# Its symbols and debug information, twice the size of the program, are
# nothing to a user.
grep -q '^[[:space:]]*symbols stripped$' "$headers" || { echo "FAIL: $exe is not stripped"; exit 1; }
# objdump lists the DllCharacteristics flags one to a line below the value.
flags=$(sed -n '/^DllCharacteristics/,/^[A-Za-z]/p' "$headers")
echo "$flags"
case $flags in
*TERMINAL_SERVICE_AWARE*) ;;
*) echo "FAIL: $exe is not TERMINAL_SERVER_AWARE"; exit 1 ;;
esac
dlls=$(sed -n 's/.*DLL Name: //p' "$headers")
# shellcheck disable=SC2086
echo "imports:" $dlls
for dll in $dlls; do
    case $dll in
    KERNEL32.dll | msvcrt.dll) ;;
    *) echo "FAIL: $exe needs $dll"; exit 1 ;;
    esac
done
# The functions it imports, one a line. Each DLL's rows follow a line that
# names their columns, up to an empty line; the name's column is where that
# line has Member-Name: binutils 2.38 writes "vma: Hint/Ord Member-Name
# Bound-To" (address, decimal hint, name), binutils 2.44 "vma: Ordinal Hint
# Member-Name Bound-To" (address, <none>, hexadecimal hint, name).
awk '/^[[:space:]]*vma:.*Member-Name/ { name = 0; for (i = 1; i <= NF; i++) if ($i == "Member-Name") name = i; next }
     NF == 0 { name = 0; next }
     name && $1 ~ /^[0-9a-f]+$/ && NF >= name { print $name }' "$headers" >"$dir/package-imports.txt"
[ -s "$dir/package-imports.txt" ] || { echo "FAIL: no imported function found in objdump's report ($headers)"; exit 1; }
python3 "$here/check-package.py" --zip "$zip" --exe "$exe" --source "$src" --version "$version" \
    --imports "$dir/package-imports.txt"
