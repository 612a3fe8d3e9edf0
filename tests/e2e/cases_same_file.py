"""Cases: OUTFILE that is INFILE by some road (a name, a path, a link, a
device, a drive letter): refused before anything is truncated, and never
waited on. A device that is no file on disk may be both names."""

import os
import subprocess
import stat
from typing import Dict, List

from drivers import open_fifo_for_writing, write_all
from harness import (DEMO, LINUX, MSG_SAME, NOTHING, WIN, Case, demo_words, in_namespace, progress,
                     same_file_case, skip, with_demo_bin, write)
from platforms import dos_path, drive_c_folder
from probes import loop_device, private_tmpfs


def cases() -> List[Case]:
    cases: List[Case] = []
    add = cases.append

    add(same_file_case("same-file-name", "same file by the same name", lambda d: "prog.bin"))

    def other_path(d):
        os.mkdir(os.path.join(d, "sub"))
        return os.path.join(".", "sub", "..", "prog.bin")

    add(same_file_case("same-file-other-path", "same file by another path", other_path))

    def hard_link(d):
        os.link(os.path.join(d, "prog.bin"), os.path.join(d, "link.bin"))
        return "link.bin"

    add(same_file_case("same-file-hard-link", "same file by hard link", hard_link))

    def sym_link(d):
        os.symlink("prog.bin", os.path.join(d, "sym.vhd"))
        return "sym.vhd"

    add(same_file_case("same-file-symlink", "same file by symbolic link", sym_link))

    # Windows file names ignore case and a trailing dot or space.
    add(same_file_case("same-file-other-case", "same file by another case of its name", lambda d: "PROG.BIN",
                       only=WIN))
    add(same_file_case("same-file-trailing-dot", "same file with a trailing dot and space", lambda d: "prog.bin. ",
                       only=WIN))

    def same_greek(out: str):
        def setup(d):
            write(os.path.join(d, "αβγ.bin"), DEMO.bin)
            return ["αβγ.bin", out]

        return setup

    for cid, out, how in (("same-file-greek", "αβγ.bin", "its Greek name"),
                          ("same-file-greek-capitals", "ΑΒΓ.BIN", "its Greek name in capitals")):
        add(Case(cid, "same file by " + how, same_greek(out), -3, lambda c: progress(3, "αβγ.bin"),
                 lambda c: MSG_SAME, untouched=lambda d: {"αβγ.bin": DEMO.bin}, only=WIN))

    cases += drive_cases()
    cases += device_cases()
    return cases


def drive_cases() -> List[Case]:
    """One file by two drive letters, or by a \\\\?\\ name, where the drive
    number in the name says nothing: nothing may be truncated. A device is no
    file on disk and may be both names."""
    cases: List[Case] = []

    def on_c(sub: str) -> str:
        return "C:\\%s\\%s\\prog.bin" % (os.path.basename(drive_c_folder()), sub)

    def on_z(sub: str) -> str:
        return dos_path(os.path.join(drive_c_folder(), sub, "prog.bin"))

    routes = (("same-file-drive-c-z", "by drive C: and drive Z:", on_c, on_z),
              ("same-file-drive-z-c", "by drive Z: and drive C:", on_z, on_c),
              ("same-file-drive-c-long-z", "by drive C: and a \\\\?\\Z: name", on_c, lambda sub: "\\\\?\\" + on_z(sub)))
    for k, (cid, how, infile, outfile) in enumerate(routes):
        sub = "case%d" % k

        def setup(d, sub=sub, infile=infile, outfile=outfile):
            write(os.path.join(drive_c_folder(), sub, "prog.bin"), DEMO.bin)
            return [infile(sub), outfile(sub)]

        cases.append(Case(cid, "same file " + how, setup, -3,
                          lambda c, sub=sub, infile=infile: progress(3, infile(sub)), lambda c: MSG_SAME,
                          untouched=lambda d, sub=sub: {os.path.join(drive_c_folder(), sub, "prog.bin"): DEMO.bin},
                          only=WIN))
    # And the current drive, by a relative name and a \\\\?\\ name.
    cases.append(same_file_case("same-file-relative-long-z", "same file by a relative name and a \\\\?\\Z: name",
                                lambda d: "\\\\?\\" + dos_path(os.path.join(d, "prog.bin")), only=WIN))

    cases.append(Case("nul-both", "NUL as INFILE and OUTFILE: converted", lambda d: ["NUL", "NUL"], 1,
                      lambda c: progress(6, "NUL", "NUL"), NOTHING,
                      untouched=lambda d: {"NUL": None, "nul": None}, only=WIN))
    return cases


def device_cases() -> List[Case]:
    """FIFOs, pipes, block and character devices, and inode numbers that are
    one file only with their device."""
    cases: List[Case] = []
    add = cases.append

    # A FIFO or a pipe as both names: the program would hold the write end of
    # its own input and never see its end. The time limit turns a hang into
    # a failure.
    def same_fifo(second: str):
        def setup(d):
            os.mkfifo(os.path.join(d, "prog.fifo"))
            if second != "prog.fifo":
                os.link(os.path.join(d, "prog.fifo"), os.path.join(d, second))
            return ["prog.fifo", second]
        return setup

    def feed_demo(c, d, proc):
        fd = open_fifo_for_writing(os.path.join(d, "prog.fifo"), proc)
        if fd is None:
            return "the program ended before it opened its input"
        try:
            write_all(fd, DEMO.bin)
        except BrokenPipeError:
            pass
        finally:
            os.close(fd)
        return None

    for cid, second, how in (("same-fifo", "prog.fifo", "the same name"),
                             ("same-fifo-hard-link", "link.fifo", "a hard link")):
        add(Case(cid, "same FIFO by %s: refused, not waited on" % how, same_fifo(second), -3,
                 lambda c: progress(3, "prog.fifo"), lambda c: MSG_SAME, drive=feed_demo,
                 untouched=lambda d: {"out.vhd": None}, only=LINUX, timeout=20))
    add(Case("same-pipe-stdin", "a pipe as both names (/dev/stdin twice): refused, not waited on",
             lambda d: ["/dev/stdin", "/dev/stdin"], -3, lambda c: progress(3, "/dev/stdin"),
             lambda c: MSG_SAME, stdin_data=DEMO.bin, only=LINUX, timeout=20))

    # One block device by one name and by two nodes: refused before it is
    # written, so the disk behind it keeps its bytes.
    image = DEMO.bin + b"\n" * (8192 - len(DEMO.bin))
    attached: Dict[str, str] = {}  # the loop device of the case that runs

    def same_block_device(second_node: bool):
        def setup(d):
            write(os.path.join(d, "disk.img"), image)
            dev = subprocess.run(["losetup", "--find", "--show", os.path.join(d, "disk.img")],
                                 stdout=subprocess.PIPE, check=True).stdout.decode().strip()
            attached["dev"] = dev
            if not second_node:
                return [dev, dev]
            os.mknod(os.path.join(d, "disk.node"), 0o600 | stat.S_IFBLK, os.stat(dev).st_rdev)
            return [dev, "disk.node"]
        return setup

    def detach(d):
        if "dev" in attached:
            subprocess.run(["losetup", "--detach", attached.pop("dev")], check=False)

    for cid, second_node, how in (("same-block-device", False, "by one name"),
                                  ("same-block-device-nodes", True, "by two device nodes")):
        add(Case(cid, "same block device %s: refused, not overwritten" % how, same_block_device(second_node), -3,
                 lambda c: progress(3, attached["dev"]), lambda c: MSG_SAME,
                 untouched=lambda d: {"disk.img": image}, only=LINUX,
                 unavailable=skip.all_of(skip.root("attach a loop device"), skip.tool("losetup"),
                                         skip.tries("read a loop device through a node of its own" if second_node
                                                    else "attach a loop device", loop_device(second_node))),
                 teardown=detach))

    # A character device may be both names, and the run tells every line.
    add(Case("dev-null-both", "/dev/null as INFILE and OUTFILE: converted", lambda d: ["/dev/null", "/dev/null"], 1,
             lambda c: progress(6, "/dev/null", "/dev/null"), NOTHING, only=LINUX))

    # Two fresh tmpfs give their first files the same inode number: one file
    # is its device and its inode, not its inode alone. The wrapper copies
    # the module out before the mounts go with the namespace, and fails
    # unless the two inode numbers are indeed the same.
    add(Case("same-inode-two-devices", "same inode number on two devices: converted",
             with_demo_bin("demo.bin", ["a/prog.bin", "b/out.vhd"]), 1,
             lambda c: progress(6, "a/prog.bin", "b/out.vhd"), NOTHING,
             outfile="out.vhd", shown_outfile="b/out.vhd", words=demo_words, wrapper=in_namespace("two-tmpfs.sh"),
             unavailable=skip.all_of(skip.root("mount two tmpfs in a namespace of its own"), skip.tool("unshare"),
                                     skip.tries("mount a tmpfs in a private mount namespace", private_tmpfs)),
             only=LINUX))
    return cases
