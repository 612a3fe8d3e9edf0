#!/bin/sh
# check-package.sh BUILD_DIR
# The Windows build is a PE32 console program that imports only Windows' own
# DLLs (a MinGW runtime DLL would not be there on the user's machine; SHELL32
# is for CommandLineToArgvW), and its zip holds the program and the README.
set -eu
dir=$1
exe=$dir/bin2ram.exe
headers=$(i686-w64-mingw32-objdump -p "$exe")
echo "$headers" | grep -q 'file format pei-i386' || { echo "FAIL: $exe is not PE32 (i386)"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "FAIL: $exe is not a console program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/.*DLL Name: //p')
# shellcheck disable=SC2086
echo "imports:" $dlls
for dll in $dlls; do
    case $dll in
    KERNEL32.dll | msvcrt.dll | SHELL32.dll) ;;
    *) echo "FAIL: $exe needs $dll"; exit 1 ;;
    esac
done

cd "$dir"
rm -f bin2ram-win32.zip
cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
python3 - <<'PY'
import sys, zipfile
names = sorted(zipfile.ZipFile("bin2ram-win32.zip").namelist())
print("zip:", " ".join(names))
missing = {"bin/bin2ram.exe", "README.md"} - set(names)
if missing:
    sys.exit("FAIL: bin2ram-win32.zip lacks " + " ".join(sorted(missing)))
PY
