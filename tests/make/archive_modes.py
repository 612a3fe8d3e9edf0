#!/usr/bin/env python3
"""archive_modes.py ARCHIVE...

Checks that each .deb or .zip ARCHIVE carries nothing of the user who built
it nor of that user's umask: every folder is 0755, every file 0644 but the
program (usr/bin/bin2ram, bin2ram.exe), which is 0755, and root (0) owns
everything. In a .deb that covers the ar members and the members of its tar
archives (root by name too); in a zip the mode in each entry's external
attributes, and no extra field in the local header or the central directory,
where a zip writer puts the packer's uid and gid (tag 0x7875) and the
file's own times.
"""
import io
import struct
import sys
import tarfile
import zipfile

PROGRAMS = ("usr/bin/bin2ram", "bin2ram.exe")


def wanted_mode(name, is_dir):
    if is_dir:
        return 0o755
    name = name[2:] if name.startswith("./") else name
    program = any(name == p or name.endswith("/" + p) for p in PROGRAMS)
    return 0o755 if program else 0o644


def deb_faults(path):
    data = open(path, "rb").read()
    if data[:8] != b"!<arch>\n":
        yield "not an ar archive"
        return
    pos = 8
    while pos < len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode().strip().rstrip("/")
        uid, gid = header[28:34].strip(), header[34:40].strip()
        mode = int(header[40:48], 8) & 0o7777
        size = int(header[48:58])
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if (uid, gid) != (b"0", b"0"):
            yield "ar member %s is owned by %s/%s, not 0/0" % (name, uid.decode(), gid.decode())
        if mode != 0o644:
            yield "ar member %s has mode %o, not 644" % (name, mode)
        if ".tar" not in name:
            continue
        with tarfile.open(fileobj=io.BytesIO(body), mode="r:*") as tar:
            for member in tar:
                label = "%s:%s" % (name, member.name)
                owner = (member.uid, member.gid, member.uname, member.gname)
                if owner != (0, 0, "root", "root"):
                    yield "%s is owned by %s, not root" % (label, owner)
                want = wanted_mode(member.name, member.isdir())
                if member.mode != want:
                    yield "%s has mode %o, not %o" % (label, member.mode, want)


def zip_faults(path):
    data = open(path, "rb").read()
    for info in zipfile.ZipFile(path).infolist():
        mode = info.external_attr >> 16
        is_dir = info.filename.endswith("/")
        want = wanted_mode(info.filename.rstrip("/"), is_dir)
        if mode & 0o7777 != want:
            yield "%s has mode %o, not %o" % (info.filename, mode & 0o7777, want)
        local = data[info.header_offset:info.header_offset + 30]
        name_size, extra_size = struct.unpack("<HH", local[26:30])
        start = info.header_offset + 30 + name_size
        for where, extra in (("local header", data[start:start + extra_size]),
                             ("central directory", info.extra)):
            if extra:
                yield "%s: its %s has %d bytes of extra fields, expected none" % (info.filename, where, len(extra))


def main():
    bad = 0
    for path in sys.argv[1:]:
        for fault in (deb_faults(path) if path.endswith(".deb") else zip_faults(path)):
            print("FAIL: %s: %s" % (path, fault))
            bad += 1
    if bad:
        sys.exit(1)
    print("ok: folders 0755, files 0644, the program 0755, all owned by root, in %s" % " ".join(sys.argv[1:]))


if __name__ == "__main__":
    main()
