"""Capabilities that some cases need and a machine may lack, each tried once
before a case counts on it (skip.tries): a private mount namespace, loop
devices, sealed memfds, append-only files. Each probe takes a fresh folder
and returns None, or why it could not."""

import array
import fcntl
import os
import stat
import struct
import subprocess
from typing import Callable, Optional

from harness import SH, skip, write


def private_dev(d: str) -> Optional[str]:
    """Mounts an empty /dev in a mount namespace of its own, as the case with
    no /dev/null does (a chroot whose / is no mount point cannot)."""
    return skip.run_probe(["unshare", "--mount", "--propagation", "private",
                           "sh", os.path.join(SH, "no-dev.sh"), "test", "!", "-e", "/dev/null"], d)


def private_tmpfs(d: str) -> Optional[str]:
    """Mounts a tmpfs on a folder in a mount namespace of its own, as the
    case of one inode number on two devices does, and makes a file there."""
    os.mkdir(os.path.join(d, "probe"))
    return skip.run_probe(["unshare", "--mount", "--propagation", "private",
                           "sh", os.path.join(SH, "tmpfs-probe.sh")], d)


def loop_device(node: bool) -> Callable[[str], Optional[str]]:
    """Attaches a loop device to a file in the folder, and detaches it; with
    `node`, also reads the device through a node of its own made there."""
    def probe(d: str) -> Optional[str]:
        image = os.path.join(d, "probe.img")
        write(image, bytes(8192))
        found = subprocess.run(["losetup", "--find", "--show", image], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if found.returncode != 0:
            said = found.stderr.decode(errors="replace").strip().splitlines()
            return said[0] if said else "losetup --find --show exited %d" % found.returncode
        dev = found.stdout.decode().strip()
        try:
            if node:
                path = os.path.join(d, "probe.node")
                os.mknod(path, 0o600 | stat.S_IFBLK, os.stat(dev).st_rdev)
                with open(path, "rb") as f:
                    f.read(512)
        except OSError as e:
            return "%s: %s" % (path, e.strerror)
        finally:
            subprocess.run(["losetup", "--detach", dev], check=False)
        return None
    return probe


def seal_a_memfd(d: str) -> Optional[str]:
    try:
        fd = os.memfd_create("probe", os.MFD_ALLOW_SEALING)
    except (AttributeError, OSError) as e:
        return "memfd_create: %s" % e
    try:
        os.write(fd, b"x")
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_SHRINK)
    except (AttributeError, OSError) as e:
        os.close(fd)
        return "F_ADD_SEALS: %s" % e
    try:
        os.ftruncate(fd, 0)
        return "a memfd sealed against shrinking was truncated all the same"
    except OSError:
        return None
    finally:
        os.close(fd)


# The file attribute flags of ext2 and its heirs, by ioctl, as chattr sets
# them: FS_IOC_GETFLAGS and FS_IOC_SETFLAGS, whose number holds the size of
# a long, and the append-only flag.
FS_IOC_GETFLAGS = (2 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 1
FS_IOC_SETFLAGS = (1 << 30) | (struct.calcsize("l") << 16) | (ord("f") << 8) | 2
FS_APPEND_FL = 0x20


def set_append_only(path: str, on: bool) -> None:
    if not os.path.exists(path):
        return
    fd = os.open(path, os.O_RDONLY)
    try:
        flags = array.array("i", [0])
        fcntl.ioctl(fd, FS_IOC_GETFLAGS, flags, True)
        flags[0] = flags[0] | FS_APPEND_FL if on else flags[0] & ~FS_APPEND_FL
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, flags, True)
    finally:
        os.close(fd)


def append_only(d: str) -> Optional[str]:
    path = os.path.join(d, "probe")
    write(path, b"")
    try:
        set_append_only(path, True)
    except OSError as e:
        return "FS_IOC_SETFLAGS: %s" % e
    try:
        os.open(path, os.O_WRONLY)
        return "an append-only file opened for writing"
    except OSError:
        return None
    finally:
        set_append_only(path, False)
