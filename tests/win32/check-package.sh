#!/bin/sh
# check-package.sh BUILD_DIR SOURCE_DIR VERSION
# The Windows program of the zip BUILD_DIR/bin2ram-VERSION-win32.zip is a
# PE32 console program that imports only KERNEL32 and msvcrt (a MinGW
# runtime DLL would not be there on the user's machine, and each further
# system DLL adds to every start-up) and is TERMINAL_SERVER_AWARE, as the
# Windows toolchain's own linker makes a console program. check-package.py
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
headers=$(i686-w64-mingw32-objdump -p "$exe")
echo "$headers" | grep -q 'file format pei-i386' || { echo "FAIL: $exe is not PE32 (i386)"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "FAIL: $exe is not a console program"; exit 1; }
# objdump lists the DllCharacteristics flags one to a line below the value.
flags=$(echo "$headers" | sed -n '/^DllCharacteristics/,/^[A-Za-z]/p')
echo "$flags"
echo "$flags" | grep -qw TERMINAL_SERVICE_AWARE || { echo "FAIL: $exe is not TERMINAL_SERVER_AWARE"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/.*DLL Name: //p')
# shellcheck disable=SC2086
echo "imports:" $dlls
for dll in $dlls; do
    case $dll in
    KERNEL32.dll | msvcrt.dll) ;;
    *) echo "FAIL: $exe needs $dll"; exit 1 ;;
    esac
done
# The functions it imports, one a line: objdump's rows of address, hint, name.
echo "$headers" | awk '$1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 { print $3 }' >"$dir/package-imports.txt"
python3 "$here/check-package.py" --zip "$zip" --exe "$exe" --source "$src" --version "$version" \
    --imports "$dir/package-imports.txt"
