#!/usr/bin/env python3
"""archive_times.py EPOCH ARCHIVE...

Checks that every member of each .deb or .zip ARCHIVE carries the time
EPOCH (seconds since 1970, UTC) rather than the time it was built: in a .deb
the ar members, the members of its tar archives and their gzip headers (0
counts as no time); in a zip the DOS time, read as UTC, and the exact time of
the extended timestamp field.
"""
import io
import struct
import sys
import tarfile
import time
import zipfile


def deb_times(path):
    data = open(path, "rb").read()
    if data[:8] != b"!<arch>\n":
        sys.exit("FAIL: %s is not an ar archive" % path)
    pos = 8
    while pos < len(data):
        header = data[pos:pos + 60]
        name = header[:16].decode().strip().rstrip("/")
        size = int(header[48:58])
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        yield name, int(header[16:28])
        if ".tar" in name:
            if body[:2] == b"\x1f\x8b":
                gzip_time = struct.unpack("<I", body[4:8])[0]
                if gzip_time:
                    yield name + " (gzip header)", gzip_time
            with tarfile.open(fileobj=io.BytesIO(body), mode="r:*") as tar:
                for member in tar:
                    yield name + ":" + member.name, member.mtime


def zip_times(path):
    for info in zipfile.ZipFile(path).infolist():
        yield info.filename + " (DOS time)", info.date_time
        extra = info.extra
        while len(extra) >= 4:
            tag, size = struct.unpack("<HH", extra[:4])
            # The extended timestamp: flags, then the modification time first.
            if tag == 0x5455 and size >= 5 and extra[4] & 1:
                yield info.filename, struct.unpack("<I", extra[5:9])[0]
            extra = extra[4 + size:]


def main():
    epoch = int(sys.argv[1])
    # DOS times count seconds in steps of two.
    utc = time.gmtime(epoch)
    dos = utc[:5] + (utc[5] - utc[5] % 2,)
    bad = 0
    for path in sys.argv[2:]:
        times = list(deb_times(path) if path.endswith(".deb") else zip_times(path))
        for name, value in times:
            want = dos if isinstance(value, tuple) else epoch
            if value != want:
                print("FAIL: %s: %s carries %s, not %s" % (path, name, value, want))
                bad += 1
        print("%s: %d times checked" % (path, len(times)))
    if bad:
        sys.exit(1)
    print("ok: every member carries %d (%s UTC)" % (epoch, time.strftime("%Y-%m-%d %H:%M:%S", utc)))


if __name__ == "__main__":
    main()
