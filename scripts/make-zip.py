#!/usr/bin/env python3
"""make-zip.py ZIP FOLDER EPOCH

Packs FOLDER into ZIP, each entry named from FOLDER's own name down
(NAME/README.txt, NAME/examples/, ...), so that the same files give the same
bytes whoever packs them, wherever and whenever: the entries in the order
of their names, each at the time EPOCH (seconds since 1970, stored as
DOS time in UTC), a folder 0755 and a file 0644 (0755 where its owner may
run it), and no extra field, which would carry the packer's uid and gid and
the file's own times. The zip is written beside ZIP and renamed onto it, so
that a stopped run leaves no half zip by its name.
"""
import os
import stat
import sys
import time
import zipfile


def entries(folder):
    """(name in the zip, path, is_dir) of everything below FOLDER."""
    top = os.path.basename(os.path.normpath(folder))
    found = []
    for here, dirs, files in os.walk(folder):
        inside = os.path.relpath(here, folder)
        prefix = top + "/" if inside == "." else "%s/%s/" % (top, inside.replace(os.sep, "/"))
        found += [(prefix + d + "/", os.path.join(here, d), True) for d in dirs]
        found += [(prefix + f, os.path.join(here, f), False) for f in files]
    return sorted(found)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make-zip.py ZIP FOLDER EPOCH")
    path, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    when = time.gmtime(epoch)[:6]
    if when[0] < 1980:
        sys.exit("make-zip.py: a zip holds no time before 1980, and %d is %04d" % (epoch, when[0]))
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w") as z:
        for name, source, is_dir in entries(folder):
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = 3  # Unix, whose modes external_attr holds
            if is_dir:
                info.external_attr = (stat.S_IFDIR | 0o755) << 16
                z.writestr(info, b"")
                continue
            mode = 0o755 if os.stat(source).st_mode & stat.S_IXUSR else 0o644
            info.external_attr = (stat.S_IFREG | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(source, "rb") as f:
                z.writestr(info, f.read())
    os.replace(partial, path)


if __name__ == "__main__":
    main()
