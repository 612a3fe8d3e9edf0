#!/usr/bin/env python3
"""The zip and the program in it, past what objdump shows (check-package.sh).

  check-package.py --zip ZIP --exe UNPACKED_EXE --source SOURCE_DIR --version X.Y.Z

- bin2ram.exe carries its application manifest, as Windows reads it: long
  paths declared in the 2016 WindowsSettings namespace, where Windows looks
  for them, the supportedOS entries of Vista to 10 and 11, asInvoker, and no
  activeCodePage, which would change the ANSI code page and with it the text
  of the messages and of the header line. README.txt names the oldest of
  them as the first Windows that bin2ram.exe starts on, and the program
  imports a function that the Windows before it lacks.
- It carries a version resource that holds the project's version, as
  Explorer's Properties, Details show it.
- Every entry of bin2ram-X.Y.Z-win32.zip lies under the folder
  bin2ram-X.Y.Z-win32/, which holds the program, README.txt, LICENSE.txt,
  examples/convert.bat and examples/demo.bin as CR LF text.
- README.txt names the version in its first lines, is plain text that
  Notepad shows as it is, sends the reader to no file the zip lacks, and
  gives no command that works only from one fixed folder.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_file  # noqa: E402

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# Every Windows that bin2ram.exe starts on, oldest first, by its supportedOS
# id; and what the one before the oldest lacks, which the program imports.
SUPPORTED_OS = [("Windows Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"),
                ("Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),
                ("Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
                ("Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
                ("Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")]
NOT_ON_THE_ONE_BEFORE = ("Windows XP", "GetFileInformationByHandleEx")


def fail(text):
    sys.exit("FAIL: " + text)


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def check_manifest(found):
    manifests = [blob for (kind, name, _), blob in found.items() if kind == pe_file.RT_MANIFEST and name == 1]
    if len(manifests) != 1:
        fail("bin2ram.exe has %d manifest resources (type 24, name 1), expected one" % len(manifests))
    text = manifests[0].decode("utf-8")
    if not text.startswith("<?xml") or not text.rstrip().endswith("</assembly>"):
        fail("the manifest resource of %d bytes is not the XML of an assembly" % len(manifests[0]))
    root = ET.fromstring(manifests[0])
    if root.tag != ASM_V1 + "assembly":
        fail("the manifest's root is %s, not assembly of urn:schemas-microsoft-com:asm.v1" % root.tag)
    settings = root.findall("%sapplication/%swindowsSettings/%slongPathAware" % (ASM_V3, ASM_V3, SETTINGS_2016))
    if len(settings) != 1 or (settings[0].text or "").strip() != "true":
        fail("the manifest does not set longPathAware to true in the 2016 WindowsSettings namespace, "
             "inside application/windowsSettings of asm.v3")
    stray = [e.tag for e in root.iter() if local_name(e.tag) == "longPathAware" and e is not settings[0]]
    if stray:
        fail("the manifest has longPathAware where Windows does not read it: %s" % stray)
    supported = root.findall("%scompatibility/%sapplication/%ssupportedOS" % ((COMPATIBILITY,) * 3))
    if [e.get("Id") for e in supported] != [guid for _, guid in SUPPORTED_OS]:
        fail("the manifest's supportedOS entries are %s, expected those of %s"
             % ([e.get("Id") for e in supported], ", ".join(name for name, _ in SUPPORTED_OS)))
    level = root.find("%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel" % ((ASM_V3,) * 4))
    if level is None or level.get("level") != "asInvoker":
        fail("the manifest does not declare requestedExecutionLevel asInvoker")
    body = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    if "activeCodePage" in body or any(local_name(e.tag) == "activeCodePage" for e in root.iter()):
        fail("the manifest sets activeCodePage")
    print("ok: bin2ram.exe carries its manifest (%d bytes): longPathAware true in %s, asInvoker, "
          "%s to %s" % (len(manifests[0]), SETTINGS_2016.strip("{}"), SUPPORTED_OS[0][0], SUPPORTED_OS[-1][0]))


def check_version(found, version, source):
    blobs = [blob for (kind, _, _), blob in found.items() if kind == pe_file.RT_VERSION]
    if len(blobs) != 1:
        fail("bin2ram.exe has %d version resources, expected one" % len(blobs))
    info = pe_file.version_info(blobs[0])
    print("version resource: FileVersion %s, ProductVersion %s, Translation %s"
          % (".".join(map(str, info["FileVersion"])), ".".join(map(str, info["ProductVersion"])),
             ["%04x/%d" % pair for pair in info["Translation"]]))
    for table, pairs in info["strings"].items():
        for key, value in pairs.items():
            print("  %s %s: %s" % (table, key, value))
    numbers = tuple(int(part) for part in version.split(".")) + (0,)
    for field in ("FileVersion", "ProductVersion"):
        if info[field] != numbers:
            fail("the version resource's fixed %s is %s, expected %s" % (field, info[field], numbers))
    # Explorer shows the string table that the translation names.
    tables = ["%04x%04x" % pair for pair in info["Translation"]]
    if len(info["strings"]) != 1 or list(info["strings"]) != tables:
        fail("the string tables %s are not the one the translation %s names" % (list(info["strings"]), tables))
    strings = info["strings"][tables[0]]
    with open(os.path.join(source, "LICENSE")) as f:
        copyright = next(line.strip() for line in f if line.startswith("Copyright "))
    want = {"FileVersion": version, "ProductVersion": version, "ProductName": "bin2ram",
            "OriginalFilename": "bin2ram.exe", "LegalCopyright": copyright}
    for key, value in want.items():
        if strings.get(key) != value:
            fail("the version resource's %s is %r, expected %r" % (key, strings.get(key), value))
    description = strings.get("FileDescription", "")
    if not description.strip() or "\n" in description or len(description) > 80:
        fail("the version resource's FileDescription is not one line: %r" % description)
    print("ok: bin2ram.exe's version resource holds version %s" % version)


def check_zip(zip_path, source, version):
    folder = "bin2ram-%s-win32" % version
    if os.path.basename(zip_path) != folder + ".zip":
        fail("the zip is %s, not %s.zip" % (os.path.basename(zip_path), folder))
    z = zipfile.ZipFile(zip_path)
    outside = [n for n in z.namelist() if not n.startswith(folder + "/")]
    if outside:
        fail("entries outside the folder %s/: %s" % (folder, outside))
    # In the order of their names, whatever order the file system the zip
    # was packed on lists the staged folders in (scripts/make-zip.py).
    if z.namelist() != sorted(z.namelist()):
        fail("the zip's entries are not in the order of their names: %s" % z.namelist())
    names = sorted(n[len(folder) + 1:] for n in z.namelist() if not n.endswith("/"))
    print("zip: %s/ holding %s" % (folder, " ".join(names)))
    want = ["LICENSE.txt", "README.txt", "bin2ram.exe", "examples/convert.bat", "examples/demo.bin"]
    if names != want:
        fail("%s holds %s, expected %s" % (os.path.basename(zip_path), names, want))

    def read(name):
        return z.read(folder + "/" + name)

    def crlf(name):
        data = read(name)
        if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
            fail("%s has line ends other than CR LF" % name)
        return data.replace(b"\r\n", b"\n")

    for member, origin in [("LICENSE.txt", "LICENSE"), ("README.txt", "doc/README-windows.txt"),
                           ("examples/convert.bat", "examples/convert.bat")]:
        with open(os.path.join(source, origin), "rb") as f:
            text = f.read().replace(b"@VERSION@", version.encode())
        if crlf(member) != text:
            fail("%s is not %s with @VERSION@ made %s" % (member, origin, version))
    # Notepad before Windows 10 1809 shows a file of LF line ends as one line.
    with open(os.path.join(source, "examples", "demo.bin"), "rb") as f:
        if crlf("examples/demo.bin") != f.read().replace(b"\r\n", b"\n"):
            fail("examples/demo.bin in the zip is not examples/demo.bin")
    check_readme(read("README.txt"), set(names), folder, version)


def check_readme(raw, members, folder, version):
    # As Notepad shows it: ASCII (or UTF-8 marked with a byte order mark),
    # lines of at most 80 characters, nothing of Markdown's syntax.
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
    if not any(version in line for line in lines[:3]):
        fail("README.txt's first lines do not name version %s: %s" % (version, lines[:3]))
    # A command is an indented line; none may lead to one fixed folder.
    for number, line in enumerate(lines, 1):
        if line.startswith("    ") and re.search(r"[A-Za-z]:\\bin2ram\b", line):
            fail("README.txt line %d gives a command for a fixed folder: %s" % (number, line.strip()))

    # Every file it names is in the zip, apart from the user's own files of
    # its examples (100.vhd: what call makes of 100%%.vhd) and the zip itself.
    # A name with a folder is taken from the bin2ram folder, however the text
    # reaches it (%B2R%\examples\...).
    users = {"prog.bin", "ram.vhd", "my_tb.vhd", "errors.txt", "100.vhd", folder + ".zip"}
    basenames = {n.rsplit("/", 1)[-1] for n in members}
    kinds = r"bin|vhd|vhdl|txt|md|bat|cmd|ps1|exe|dll|cmake|sh|py|cpp|hpp|rc|manifest|zip|html|pdf|1"
    for match in re.finditer(r"[A-Za-z0-9_.:\\/-]*[A-Za-z0-9_]\.(?:%s)\b" % kinds, text):
        name = re.sub(r"^\.{2,}", "", match.group(0))  # the ellipsis of the progress text
        if re.fullmatch(r"[0-9.]+", name):
            continue  # a version, such as GHDL's 5.0.1
        path = re.sub(r"^.*\\%s\\|^[A-Za-z]:\\bin2ram\\|^\\" % re.escape(folder), "", name)
        path = path.replace("\\", "/").removeprefix("./")
        known = path in members if "/" in path else path in basenames or path in users
        if not known:
            fail("README.txt names %s, which the zip does not hold" % name)
    longest = max(len(line) for line in lines)
    print("ok: README.txt is plain text, %d lines, the longest %d characters, names version %s first and "
          "only files of the zip" % (len(lines), longest, version))


def check_oldest_windows(readme, imports):
    """README.txt names the oldest Windows of the manifest as the first that
    bin2ram.exe starts on, and the one before it, which lacks a function the
    program imports, as one it does not start on."""
    text = " ".join(readme.decode("ascii").split())
    oldest, (before, function) = SUPPORTED_OS[0][0], NOT_ON_THE_ONE_BEFORE
    said = re.search(r"from (Windows [A-Za-z0-9.]+) on: it does not start on (Windows [A-Za-z0-9.]+), "
                     r"which lacks (\w+)", text)
    if not said:
        fail("README.txt does not say from which Windows on bin2ram.exe runs")
    if said.groups() != (oldest, before, function):
        fail("README.txt says bin2ram.exe runs from %s on, not on %s, which lacks %s; the manifest's oldest "
             "is %s, and the one before it, %s, lacks %s" % (said.groups() + (oldest, before, function)))
    if function not in imports:
        fail("bin2ram.exe does not import %s, so it may start on %s, which README.txt rules out" % (function, before))
    print("ok: README.txt says bin2ram.exe runs from %s on, and it imports %s, which %s lacks"
          % (oldest, function, before))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--imports", required=True, help="the functions bin2ram.exe imports, one a line")
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        found = pe_file.resources(f.read())
    print("resources (type, name, language): %s" % sorted(found, key=str))
    check_manifest(found)
    check_version(found, args.version, args.source)
    check_zip(args.zip, args.source, args.version)
    with open(args.imports) as f:
        imports = set(f.read().split())
    folder = "bin2ram-%s-win32" % args.version
    check_oldest_windows(zipfile.ZipFile(args.zip).read(folder + "/README.txt"), imports)
    print("ok: the zip holds %s/ with bin2ram.exe, and README.txt, LICENSE.txt, examples/convert.bat and"
          " examples/demo.bin with CR LF" % ("bin2ram-%s-win32" % args.version))


if __name__ == "__main__":
    main()
