#!/bin/sh
# check-package.sh BUILD_DIR SOURCE_DIR
# The Windows program of the zip is a PE32 console program that imports only
# KERNEL32 and msvcrt (a MinGW runtime DLL would not be there on the user's
# machine, and each further system DLL adds to every start-up) and carries
# its application manifest, and its zip holds the program, the README for
# Windows users, the licence and the batch file as CR LF text files, and the
# demo .bin file. README.txt is plain text that Notepad shows as it is, and
# sends the reader to no file the zip lacks.
set -eu
dir=$1 src=$2
# The program as the zip holds it (stripped), unpacked as a user would.
unpacked=$dir/package-check
rm -rf "$unpacked"
python3 -m zipfile -e "$dir/bin2ram-win32.zip" "$unpacked"
exe=$unpacked/bin2ram.exe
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

# objdump's walk of the resource directory: type, name and language tables,
# then the leaf with the data's size. Windows reads the manifest of type 24
# (RT_MANIFEST), name 1.
resources=$(echo "$headers" | sed -n '/^The .rsrc Resource Directory section:/,/Resources start/p')
echo "$resources"
manifest_size=$(echo "$resources" | awk '
    /Type Table/ { level = "type" } /Name Table/ { level = "name" } /Language Table/ { level = "lang" }
    /Entry: ID:/ { sub(/,/, "", $4); if (level == "type") type = $4; if (level == "name") name = $4 }
    /Leaf:/ && type == "0x000018" && name == "0x000001" { sub(/,/, "", $6); print $6 }')
[ -n "$manifest_size" ] || { echo "FAIL: $exe has no manifest resource (type 24, name 1)"; exit 1; }

python3 - "$src" "$dir" "$exe" "$manifest_size" <<'PY'
import re, sys, zipfile
src, build, exe, manifest_size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4], 16)

def fail(text):
    sys.exit("FAIL: " + text)

# The manifest is stored verbatim: its XML, of the resource's size.
data = open(exe, "rb").read()
start = data.find(b"<?xml")
manifest = data[start:start + manifest_size].decode("utf-8") if start >= 0 else ""
if not manifest.rstrip().endswith("</assembly>"):
    fail("the manifest resource of %d bytes is not the XML of an assembly" % manifest_size)
body = re.sub(r"<!--.*?-->", "", manifest, flags=re.S)
for what, pattern in [
        ("longPathAware true", r"<ws2:longPathAware>\s*true\s*</ws2:longPathAware>"),
        ("the supportedOS entry of Windows 10 and 11", r'<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>'),
        ("requestedExecutionLevel asInvoker", r'<requestedExecutionLevel level="asInvoker"')]:
    if not re.search(pattern, body):
        fail("the manifest does not declare %s" % what)
# activeCodePage would change the ANSI code page, and with it the text of the
# messages and of the header line.
if "activeCodePage" in body:
    fail("the manifest sets activeCodePage")
print("ok: bin2ram.exe carries its manifest (%d bytes)" % manifest_size)

z = zipfile.ZipFile(build + "/bin2ram-win32.zip")
names = sorted(n for n in z.namelist() if not n.endswith("/"))
print("zip:", " ".join(names))
want = ["LICENSE.txt", "README.txt", "bin2ram.exe", "examples/convert.bat", "examples/demo.bin"]
if names != want:
    fail("bin2ram-win32.zip holds %s, expected %s" % (names, want))

def crlf(name):
    data = z.read(name)
    if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
        fail("%s has line ends other than CR LF" % name)
    return data.replace(b"\r\n", b"\n")

for member, source in [("LICENSE.txt", "LICENSE"), ("README.txt", "doc/README-windows.txt"),
                       ("examples/convert.bat", "examples/convert.bat")]:
    if crlf(member) != open(src + "/" + source, "rb").read():
        fail("%s is not %s" % (member, source))
if z.read("examples/demo.bin") != open(src + "/examples/demo.bin", "rb").read():
    fail("examples/demo.bin in the zip is not examples/demo.bin")

# README.txt as Notepad shows it: ASCII (or UTF-8 marked with a byte order
# mark), lines of at most 80 characters, nothing of Markdown's syntax.
raw = z.read("README.txt")
if raw.startswith(b"\xef\xbb\xbf"):
    text = raw[3:].decode("utf-8")
elif any(b > 0x7f for b in raw):
    fail("README.txt is neither ASCII nor UTF-8 with a byte order mark: byte 0x%02x at %d"
         % next((b, i) for i, b in enumerate(raw) if b > 0x7f))
else:
    text = raw.decode("ascii")
lines = text.replace("\r\n", "\n").split("\n")[:-1]
markdown = [
    ("a code fence", r"^\s*(```|~~~)"),
    ("a heading", r"^#{1,6}\s"),
    ("a table row", r"^\s*\|"),
    ("a link", r"\[[^\]]*\]\([^)]*\)"),
    ("code in backticks", r"`"),
    ("bold text", r"\*\*|__\w"),
    ("an underlined heading", r"^(=+|-+)$"),
]
for number, line in enumerate(lines, 1):
    if len(line) > 80:
        fail("README.txt line %d has %d characters, more than 80" % (number, len(line)))
    for what, pattern in markdown:
        if re.search(pattern, line):
            fail("README.txt line %d has Markdown's %s: %s" % (number, what, line))

# Every file it names is in the zip, apart from the user's own files of its
# examples. A name with a folder is taken from the unpacked folder
# (C:\bin2ram in the text).
users = {"prog.bin", "ram.vhd", "my_tb.vhd", "errors.txt"}
members = set(names)
basenames = {n.rsplit("/", 1)[-1] for n in names}
kinds = r"bin|vhd|vhdl|txt|md|bat|cmd|ps1|exe|dll|cmake|sh|py|cpp|hpp|rc|manifest|zip|html|pdf|1"
for match in re.finditer(r"[A-Za-z0-9_.:\\/-]*[A-Za-z0-9_]\.(?:%s)\b" % kinds, text):
    name = re.sub(r"^\.{2,}", "", match.group(0))  # the ellipsis of the progress text
    path = re.sub(r"^[A-Za-z]:\\bin2ram\\", "", name).replace("\\", "/").removeprefix("./")
    known = path in members if "/" in path else path in basenames or path in users
    if not known:
        fail("README.txt names %s, which the zip does not hold" % name)
longest = max(len(line) for line in lines)
print("ok: README.txt is plain text, %d lines, the longest %d characters, names only files of the zip"
      % (len(lines), longest))
print("ok: the zip holds bin2ram.exe, README.txt, LICENSE.txt and examples/convert.bat with CR LF,"
      " examples/demo.bin")
PY
