#!/bin/sh
# check-package.sh BUILD_DIR SOURCE_DIR
# The Windows build is a PE32 console program that imports only KERNEL32 and
# msvcrt (a MinGW runtime DLL would not be there on the user's machine, and
# each further system DLL adds to every start-up), and its zip holds the
# program, the README and the licence as CR LF text files for Notepad, and the
# demo .bin file.
set -eu
dir=$1 src=$2
exe=$dir/bin2ram.exe
headers=$(i686-w64-mingw32-objdump -p "$exe")
echo "$headers" | grep -q 'file format pei-i386' || { echo "FAIL: $exe is not PE32 (i386)"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "FAIL: $exe is not a console program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/.*DLL Name: //p')
# shellcheck disable=SC2086
echo "imports:" $dlls
for dll in $dlls; do
    case $dll in
    KERNEL32.dll | msvcrt.dll) ;;
    *) echo "FAIL: $exe needs $dll"; exit 1 ;;
    esac
done

cd "$dir"
rm -f bin2ram-win32.zip
cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; exit 1; }
python3 - "$src" <<'PY'
import sys, zipfile
src = sys.argv[1]
z = zipfile.ZipFile("bin2ram-win32.zip")
names = sorted(n for n in z.namelist() if not n.endswith("/"))
print("zip:", " ".join(names))
want = ["LICENSE.txt", "README.txt", "bin2ram.exe", "examples/demo.bin"]
if names != want:
    sys.exit("FAIL: bin2ram-win32.zip holds %s, expected %s" % (names, want))

def crlf(name):
    data = z.read(name)
    if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
        sys.exit("FAIL: %s has line ends other than CR LF" % name)
    return data.replace(b"\r\n", b"\n")

# The licence as it stands; the README up to its pointer for contributors.
if crlf("LICENSE.txt") != open(src + "/LICENSE", "rb").read():
    sys.exit("FAIL: LICENSE.txt is not LICENSE")
readme = open(src + "/README.md", "rb").read()
cut = readme.find(b"\n## Contributing")
if cut < 0:
    sys.exit("FAIL: README.md has no Contributing section to stop at")
if crlf("README.txt") != readme[:cut + 1]:
    sys.exit("FAIL: README.txt is not README.md up to its Contributing section")
if z.read("examples/demo.bin") != open(src + "/examples/demo.bin", "rb").read():
    sys.exit("FAIL: examples/demo.bin in the zip is not examples/demo.bin")
print("ok: bin2ram.exe, README.txt and LICENSE.txt with CR LF, examples/demo.bin")
PY
