#!/usr/bin/env python3
"""uninstall_table.py SOURCE_DIR BUILD_DIR [CASE...]

`cmake --install` and cmake/uninstall.cmake (what `make install` and `make
uninstall` run) on a table of cases, each in a folder of its own under
a fresh folder in /tmp (TMPDIR): a PREFIX spelt in one of the ways users spell it, a record or a
folder of the install tampered with (by another user where the case says
so: then it needs root, and runs that user's steps through setpriv), a
record that is no regular file or is cut short; root's install into a
folder another user can write, with links planted in it, which must be
refused with nothing at all changed. Before the uninstall, the
case folder is laid out with folders and files of the user's own (an empty
folder, a copy of /etc's kind of file whose hash a forged record knows);
after it, every entry of the case folder that the install did not make
must be as it was, kind, mode, owner and bytes, and every entry that it
made must be gone, unless the case says it stays.
"""

import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from typing import Callable, Dict, List, NamedTuple, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import skip  # noqa: E402  (scripts/skip.py: the suite's one way to skip)
from case_table import finish, report  # noqa: E402  (beside this file)

RECORD = "share/bin2ram/install-manifest"
OTHER = "nobody"  # the other user, who owns or can write what a case says


class Ctx(NamedTuple):
    top: str      # the case's folder, where make runs
    build: str
    source: str
    scripts: str  # a copy of cmake/uninstall.cmake and what it reads, for the other user to read


# uninstall(USER, PREFIX): runs the uninstall of PREFIX as USER ("root" or
# OTHER), its status and output.
Uninstall = Callable[[str, str], Tuple[int, str]]


class Case(NamedTuple):
    id: str
    what: str
    prefix: str                 # as given to install, relative to top or absolute under it ("{top}")
    layout: Callable[[Ctx], None] = lambda c: None        # the user's own, before the install
    tamper: Callable[[Ctx], None] = lambda c: None        # after the install, before the uninstall
    uninstall_prefix: Optional[str] = None                # another spelling of the same PREFIX
    destdir: str = ""
    installs: bool = True       # False: install must refuse and write nothing
    succeeds: bool = True       # uninstall's status is 0
    stays: Tuple[str, ...] = ()  # entries the install made (or the tamper put) that remain
    says: Tuple[str, ...] = ()   # texts its output holds
    as_root: bool = False      # it gives folders to root or to the other user
    reinstall: bool = False      # install twice, the second time over the first
    uninstall_as: str = "root"   # who runs the uninstall: root (the one running the table) or OTHER
    # What the message of a failed uninstall says to do, done: it runs the
    # uninstall again as the message says, which must then succeed.
    route: Optional[Callable[[Ctx, Uninstall], Tuple[int, str]]] = None
    second: Optional[str] = None  # a PREFIX installed after the first, uninstalled after it
    replaced: Tuple[str, ...] = ()  # entries there before that the install may replace
    never_says: Tuple[str, ...] = ()  # texts its output must not hold


def sha256(path: str) -> str:
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def snapshot(top: str) -> Dict[str, str]:
    """Every entry under top, as its kind, mode, owner and bytes (or link)."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            rel = os.path.relpath(path, top)
            what = "%o %d" % (st.st_mode, st.st_uid)
            if stat.S_ISLNK(st.st_mode):
                what += " -> " + os.readlink(path)
            elif stat.S_ISREG(st.st_mode):
                what += " " + sha256(path)
            found[rel] = what
    return found


def as_other(ctx: Ctx, *cmd: str) -> None:
    subprocess.run(["setpriv", "--reuid", OTHER, "--regid", "nogroup", "--clear-groups"] + list(cmd),
                   cwd=ctx.top, check=True)


def mkdirs(*paths: str) -> Callable[[Ctx], None]:
    def make(ctx: Ctx) -> None:
        for p in paths:
            os.makedirs(os.path.join(ctx.top, p), exist_ok=True)
    return make


def write(path: str, text: str) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def etc_copy(ctx: Ctx) -> None:
    """A folder like /etc, whose passwd file a forged record can name by hash."""
    write(os.path.join(ctx.top, "etc", "passwd"), "root:x:0:0:root:/root:/bin/sh\n")


def record_lines(ctx: Ctx, prefix: str) -> List[str]:
    with open(os.path.join(ctx.top, prefix, RECORD)) as f:
        return f.read().splitlines(keepends=True)


def write_record(ctx: Ctx, prefix: str, lines: List[str]) -> None:
    with open(os.path.join(ctx.top, prefix, RECORD), "w") as f:
        f.writelines(lines)


def planted_symlink(ctx: Ctx) -> None:
    """The other user moves the install's share away and plants a share of
    their own, with a link to the /etc copy and a record that names its
    passwd by its hash, in the install's own words."""
    as_other(ctx, "sh", "-c", 'cd team && mv share share.old && mkdir -p share/bin2ram && ln -s ../../etc share/etc && '
             'printf "%s\\nabove 0\\nfile %s share/etc/passwd\\nend\\n" "$1" "$2" >share/bin2ram/install-manifest',
             "sh", "# What `make install` put under this PREFIX; `make uninstall` reads it.",
             sha256(os.path.join(ctx.top, "etc", "passwd")))


def team_owned(ctx: Ctx) -> None:
    etc_copy(ctx)
    os.makedirs(os.path.join(ctx.top, "team"))
    os.chown(os.path.join(ctx.top, "team"), int(subprocess.check_output(["id", "-u", OTHER])), -1)


def team_group_writable(ctx: Ctx) -> None:
    etc_copy(ctx)
    team = os.path.join(ctx.top, "team")
    os.makedirs(team)
    os.chown(team, 0, int(subprocess.check_output(["id", "-g", OTHER])))
    os.chmod(team, 0o2775)


def shared_folder(owner: str, mode: int) -> Callable[[Ctx], None]:
    """A folder "shared" above PREFIX, of `owner` (root or the other user)
    with `mode`, as /tmp or a team's folder is."""
    def make(ctx: Ctx) -> None:
        shared = os.path.join(ctx.top, "shared")
        os.makedirs(shared)
        uid = 0 if owner == "root" else int(subprocess.check_output(["id", "-u", owner]))
        os.chown(shared, uid, int(subprocess.check_output(["id", "-g", OTHER])) if mode & 0o020 else -1)
        os.chmod(shared, mode)
    return make


def folder_now_link(folder: str, copy: str) -> Callable[[Ctx], None]:
    """The install's folder moved away and a link to another folder put in its
    place; that folder holds copies of the install's files there."""
    def tamper(ctx: Ctx) -> None:
        p = os.path.join(ctx.top, "p")
        os.rename(os.path.join(p, folder), os.path.join(ctx.top, "moved"))
        shutil.copytree(os.path.join(ctx.top, "moved"), os.path.join(ctx.top, copy), symlinks=True)
        os.symlink(os.path.join(ctx.top, copy), os.path.join(p, folder))
    return tamper


def file_now_link(ctx: Ctx) -> None:
    licence = os.path.join(ctx.top, "p", "share", "doc", "bin2ram", "LICENSE")
    os.makedirs(os.path.join(ctx.top, "copy"))
    shutil.copy(licence, os.path.join(ctx.top, "copy", "LICENSE"))
    os.remove(licence)
    os.symlink(os.path.join(ctx.top, "copy", "LICENSE"), licence)


def semicolon_line(ctx: Ctx) -> None:
    os.makedirs(os.path.join(ctx.top, "outside", "emptydir"))
    lines = record_lines(ctx, "p")
    write_record(ctx, "p", lines[:2] + ["folder share;../outside/emptydir\n"] + lines[2:])


def record_edit(edit: Callable[[str], str], outside: str = "", prefix: str = "p") -> Callable[[Ctx], None]:
    """The record's text changed by `edit`; `outside`, an empty folder of the
    user's next to PREFIX, made first."""
    def tamper(ctx: Ctx) -> None:
        if outside:
            os.makedirs(os.path.join(ctx.top, outside))
        text = "".join(record_lines(ctx, prefix))
        write_record(ctx, prefix, [edit(text)])
    return tamper


def fifo_record(ctx: Ctx) -> None:
    record = os.path.join(ctx.top, "p", RECORD)
    os.remove(record)
    os.mkfifo(record, 0o644)


def folder_record(ctx: Ctx) -> None:
    record = os.path.join(ctx.top, "p", RECORD)
    os.remove(record)
    os.mkdir(record, 0o755)


def cut_short(ctx: Ctx) -> None:
    """The record as a full disk or a stopped install leaves it: the last
    file lines and the end are not there."""
    lines = record_lines(ctx, "p")
    files = [i for i, line in enumerate(lines) if line.startswith("file ")]
    write_record(ctx, "p", lines[:files[1]])


def uid_of(user: str) -> int:
    return int(subprocess.check_output(["id", "-u", user]))


def gid_of(user: str) -> int:
    return int(subprocess.check_output(["id", "-g", user]))


def shadow_copy(ctx: Ctx) -> None:
    """A folder like /etc: a passwd, and a shadow of root's, 0640, whose
    bytes, mode and owner a planted link must not change."""
    etc_copy(ctx)
    shadow = os.path.join(ctx.top, "etc", "shadow")
    write(shadow, "root:*:19000:0:99999:7:::\n")
    os.chmod(shadow, 0o640)


# The folders another user can write, as the PREFIX "{top}/team" or
# "{top}/shared/team": theirs; a group's, which they are in; theirs below
# root's sticky folder, made there first.
def writable_by_other(kind: str) -> Callable[[Ctx], str]:
    """Makes the folder; the PREFIX, relative to the case folder."""
    def make(ctx: Ctx) -> str:
        shadow_copy(ctx)
        if kind == "sticky":
            shared = os.path.join(ctx.top, "shared")
            os.makedirs(shared)
            os.chmod(shared, 0o1777)
            as_other(ctx, "mkdir", "shared/team")
            return "shared/team"
        team = os.path.join(ctx.top, "team")
        os.makedirs(team)
        if kind == "owned":
            os.chown(team, uid_of(OTHER), -1)
        else:
            os.chown(team, 0, gid_of(OTHER))
            os.chmod(team, 0o2775)
        return "team"
    return make


# What the other user plants there before root's install: links to the /etc
# copy from the install's own names.
PLANTS = {
    "record-new": [("share/bin2ram/install-manifest.new", "etc/shadow")],
    "lock": [("share/bin2ram/install-manifest.lock", "etc/nologin")],
    "installed-names": [("bin/bin2ram", "etc/shadow"), ("share/man/man1/bin2ram.1", "etc/passwd"),
                        ("share/doc/bin2ram/LICENSE", "etc/passwd")],
}


def planted(kind: str, plant: str) -> Callable[[Ctx], None]:
    def layout(ctx: Ctx) -> None:
        prefix = writable_by_other(kind)(ctx)
        for name, target in PLANTS[plant]:
            link = os.path.join(prefix, name)
            up = "../" * link.count("/")
            as_other(ctx, "sh", "-c", 'mkdir -p "$(dirname "$1")" && ln -s "$2" "$1"', "sh", link, up + target)
    return layout


def own_link(name: str, target: str) -> Callable[[Ctx], None]:
    """A link at one of the install's names in the PREFIX p of the one
    running, to a file of the /etc copy (or to none there)."""
    def layout(ctx: Ctx) -> None:
        shadow_copy(ctx)
        link = os.path.join(ctx.top, "p", name)
        os.makedirs(os.path.dirname(link))
        os.symlink("../" * (name.count("/") + 1) + target, link)
    return layout


def root_link(ctx: Ctx) -> None:
    """/home a link to var/home, as some systems lay it out, in a folder of
    root's."""
    os.makedirs(os.path.join(ctx.top, "var", "home", "u"))
    os.symlink("var/home", os.path.join(ctx.top, "home"))


def others_link(ctx: Ctx) -> None:
    """A link that the other user made in root's sticky folder, to a folder of
    root's."""
    root_link(ctx)
    shared = os.path.join(ctx.top, "shared")
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    as_other(ctx, "ln", "-s", "../var/home", "shared/home")


def then(*steps: Callable[[Ctx], None]) -> Callable[[Ctx], None]:
    def run(ctx: Ctx) -> None:
        for step in steps:
            step(ctx)
    return run


def give(path: str, user: str, mode: Optional[int] = None, group: Optional[str] = None,
         whole: bool = False) -> Callable[[Ctx], None]:
    """PATH (with all below it when whole) given to USER, with MODE."""
    def step(ctx: Ctx) -> None:
        top = os.path.join(ctx.top, path)
        for folder, dirs, files in (os.walk(top) if whole else [(top, [], [])]):
            for entry in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(entry, uid_of(user), gid_of(group or user))
        if mode is not None:
            os.chmod(top, mode)
    return step


def chmod(path: str, mode: int) -> Callable[[Ctx], None]:
    return lambda ctx: os.chmod(os.path.join(ctx.top, path), mode)


def as_that_user(ctx: Ctx, uninstall: Uninstall) -> Tuple[int, str]:
    """Root's refusal said: run make uninstall as that user."""
    return uninstall(OTHER, ctx.top + "/home/u")


def chown_root_named(ctx: Ctx, uninstall: Uninstall) -> Tuple[int, str]:
    """Root's refusal said: give the folder it names to root, run make
    uninstall again, then give it back; done for each folder it names."""
    given = []
    status, out = uninstall("root", ctx.top + "/home/u/.local")
    while status != 0 and len(given) < 5:
        flat = " ".join(out.split())
        named = flat.split(" belongs to the user ")[0].split()[-1] if " belongs to the user " in flat else ""
        if not named.startswith(ctx.top) or "chown root" not in flat:
            break
        os.chown(named, 0, -1)
        given.append(named)
        status, out = uninstall("root", ctx.top + "/home/u/.local")
    for named in given:
        os.chown(named, uid_of(OTHER), -1)
    return status, out


# The install's entries that stay where the record's or a path's trust is
# refused: all of them.
WHOLE = ("*",)
# Those that stay where the uninstall leaves something of the install: the
# record, for a later run, with its folders.
RECORD_KEPT = ("p/" + RECORD, "p/" + RECORD + ".lock", "p/share/bin2ram", "p/share", "p")

CASES = [
    Case("planted-folder-symlink", "root's uninstall of a PREFIX given to another user since, who planted a "
         "link to an /etc and a record naming its passwd: refused", "{top}/team",
         layout=then(etc_copy, mkdirs("team")), tamper=then(give("team", OTHER), planted_symlink), succeeds=False,
         stays=WHOLE, as_root=True, says=("belongs to the user",)),
    Case("group-writable-prefix", "root's uninstall of a PREFIX a group may write since, where a member of the "
         "group planted the same: refused", "{top}/team", layout=then(etc_copy, mkdirs("team")),
         tamper=then(give("team", "root", 0o2775, OTHER), planted_symlink), succeeds=False, stays=WHOLE,
         as_root=True),
    Case("group-writable-untouched", "root's uninstall below a folder that a group may write since, untouched: "
         "refused, as the group could have", "{top}/shared/p", layout=mkdirs("shared"),
         tamper=give("shared", "root", 0o2775, OTHER), succeeds=False, stays=WHOLE, as_root=True,
         says=("writable by its group or by others",)),
    Case("sticky-folder-of-root", "below a folder of root's that anyone may write, with the sticky bit, as "
         "/tmp: uninstalled", "{top}/shared/p", layout=shared_folder("root", 0o1777), as_root=True),
    Case("sticky-folder-of-another", "below a folder with the sticky bit that another user was given since: "
         "refused", "{top}/shared/p", layout=mkdirs("shared"), tamper=give("shared", OTHER, 0o1777),
         succeeds=False, stays=WHOLE, as_root=True, says=("belongs to the user",)),
    Case("own-sticky-folder", "the other user's uninstall below a folder of their own that anyone may write, "
         "with the sticky bit: refused, as only root's such folders are trusted", "{top}/shared/p",
         layout=mkdirs("shared"), tamper=then(give("shared", OTHER, whole=True), chmod("shared", 0o1777)),
         uninstall_as=OTHER, succeeds=False, stays=WHOLE, as_root=True, says=("writable by its group or by others",)),
    Case("world-writable-folder", "root's install below a folder of root's that anyone may write, without the "
         "sticky bit: refused", "{top}/shared/p", layout=shared_folder("root", 0o777), installs=False,
         as_root=True, says=("refused to install into", "writable by its group or by others (mode 777)")),
    Case("staff-usr-local", "root's install into a folder root:staff 2775, as Debian's /usr/local with "
         "/etc/staff-group-for-usr-local: refused as at uninstall", "{top}/usr/local", installs=False,
         layout=then(mkdirs("usr/local"), give("usr/local", "root", 0o2775, OTHER)), as_root=True,
         says=("refused to install into", "writable by its group or by others (mode 2775)")),
    Case("prefix-through-others-link", "root's install through a link that another user made in root's sticky "
         "folder: refused", "{top}/shared/home/u", layout=others_link, installs=False, as_root=True,
         says=("goes through the symbolic link",)),
] + [
    Case("planted-%s-%s" % (plant, kind), "root's install into a folder %s, with links planted at %s: refused, "
         "nothing written" % (where, plant), "{top}/" + ("shared/team" if kind == "sticky" else "team"),
         layout=planted(kind, plant), installs=False, as_root=True, says=("refused to install into",))
    for kind, where in (("owned", "another user owns"), ("group", "a group may write"),
                        ("sticky", "of another user's in root's sticky folder"))
    for plant in PLANTS
] + [
    Case("record-new-link-own", "a link at install-manifest.new in one's own PREFIX: replaced, not followed",
         "{top}/p", layout=own_link("share/bin2ram/install-manifest.new", "etc/shadow"),
         replaced=("p/share/bin2ram/install-manifest.new",)),
    Case("record-new-stopped", "an install-manifest.new that a stopped install left: replaced", "{top}/p",
         layout=lambda ctx: write(os.path.join(ctx.top, "p", RECORD + ".new"), "# What `make"),
         replaced=("p/" + RECORD + ".new",)),
    Case("lock-link-own", "a link at install-manifest.lock in one's own PREFIX: refused, no file made at its "
         "target", "{top}/p", layout=own_link("share/bin2ram/install-manifest.lock", "etc/nologin"),
         installs=False, says=("not the lock file that make install makes",)),
    Case("prefix-through-root-link", "a PREFIX through a link of root's, as /home to var/home: installed at "
         "the folder itself and uninstalled", "{top}/home/u/.local", layout=root_link),
    Case("prefix-through-root-link-resolved", "installed through root's link, uninstalled by the folder "
         "itself, which the record names", "{top}/home/u/.local", layout=root_link,
         uninstall_prefix="{top}/var/home/u/.local"),
    Case("sibling-prefixes", "x/a/p1 then x/a/p2, uninstalled in that order: x/a, made by the first, goes",
         "{top}/x/a/p1", layout=mkdirs("x"), second="{top}/x/a/p2"),
    Case("nested-prefixes", "x/p then x/p/share, uninstalled in that order: x/p/share and x/p go", "{top}/x/p",
         second="{top}/x/p/share"),
    Case("users-own-install", "root's uninstall of a user's own install says to run it as that user; that run "
         "uninstalls", "{top}/home/u", layout=mkdirs("home/u"), tamper=give("home/u", OTHER, whole=True),
         succeeds=False, as_root=True, route=as_that_user, says=("run make uninstall as that user",)),
    Case("roots-install-in-users-folder", "root's uninstall of its install in a folder a user was given since "
         "(sudo into ~/.local) names chown root; done, it uninstalls", "{top}/home/u/.local",
         layout=mkdirs("home/u/.local"), tamper=then(give("home/u", OTHER), give("home/u/.local", OTHER)),
         succeeds=False, as_root=True, route=chown_root_named, says=("chown root",)),
    Case("user-uninstalls-roots", "another user's uninstall of root's install: told in the project's words, "
         "nothing removed", "{top}/p", uninstall_as=OTHER, succeeds=False, stays=WHOLE, as_root=True,
         says=("run make uninstall as root",), never_says=("creation failed", "check permissions")),
    Case("record-group-writable", "a record its group may write: refused", "{top}/p",
         tamper=chmod("p/" + RECORD, 0o664), succeeds=False, stays=WHOLE, says=("writable by its group",)),
    Case("record-of-another", "a record another user was given: refused", "{top}/p",
         tamper=give("p/" + RECORD, OTHER), succeeds=False, stays=WHOLE, as_root=True,
         says=("belongs to the user",)),
    Case("nul-after-end", "a record with a NUL and junk after its end line: refused", "{top}/p",
         tamper=record_edit(lambda t: t + "\0folder share\n"), succeeds=False, stays=WHOLE, says=("NUL",)),
    Case("nul-for-end", "a record with a NUL and junk in place of its end line: refused", "{top}/p",
         tamper=record_edit(lambda t: t.replace("end\n", "\0end\n")), succeeds=False, stays=WHOLE,
         says=("NUL",)),
    Case("above-99", "a record whose above is larger than the PREFIX's depth: refused, the empty folders above "
         "PREFIX stay", "{top}/outer/in/p", layout=mkdirs("outer/in"),
         tamper=record_edit(lambda t: t.replace("\nabove 1\n", "\nabove 99\n"), prefix="outer/in/p"), succeeds=False, stays=WHOLE,
         says=("more folders above PREFIX",)),
    Case("folder-mode-0007", "a folder of mode 0007 on the way: refused, as others may write it", "{top}/shared/p",
         layout=mkdirs("shared"), tamper=chmod("shared", 0o007), succeeds=False, stays=WHOLE,
         says=("writable by its group or by others (mode 007)",)),
    Case("folder-mode-000", "a folder of root's of mode 000 on the way of root's uninstall: uninstalled",
         "{top}/shared/p", layout=mkdirs("shared"), tamper=chmod("shared", 0o000), as_root=True),
    Case("folder-mode-000-other", "a folder of mode 000 on the way of the other user's uninstall of their "
         "install: refused, as they may not look into it", "{top}/shared/p", layout=mkdirs("shared"),
         tamper=then(give("shared/p", OTHER, whole=True), chmod("shared", 0o000)), uninstall_as=OTHER,
         succeeds=False, stays=WHOLE, as_root=True, says=("may not be looked into",)),
    Case("doc-folder-now-link", "share/doc/bin2ram replaced by a link to a folder with the same LICENSE: the "
         "copy stays", "{top}/p", tamper=folder_now_link("share/doc/bin2ram", "docs"), succeeds=False,
         stays=("p/share/doc/bin2ram", "p/share/doc") + RECORD_KEPT, says=("symbolic link",)),
    Case("man-folder-now-link", "share/man replaced by a link to a folder with the same man1/bin2ram.1: it and "
         "man1 stay", "{top}/p", tamper=folder_now_link("share/man", "manpages"), succeeds=False,
         stays=("p/share/man",) + RECORD_KEPT, says=("symbolic link",)),
    Case("file-now-link", "the installed LICENSE replaced by a link to a copy of it: the link stays, named",
         "{top}/p", tamper=file_now_link, succeeds=False,
         stays=("p/share/doc/bin2ram/LICENSE", "p/share/doc/bin2ram", "p/share/doc") + RECORD_KEPT,
         says=("Left: ", "LICENSE")),
    Case("prefix-dot", "PREFIX u/p/. with u the user's, empty: u stays", "{top}/u/p/.", layout=mkdirs("u")),
    Case("prefix-double-slash", "PREFIX p// with p the user's, empty: p stays, the rest goes", "{top}/p//",
         layout=mkdirs("p")),
    Case("prefix-relative", "a relative PREFIX, from the folder where make runs", "rel/p", layout=mkdirs("rel")),
    Case("prefix-dot-dot", "PREFIX x/../p: no folder x is made, or left", "{top}/x/../p"),
    Case("prefix-spelt-otherwise", "installed as p/, uninstalled as ./q/../p", "p/", uninstall_prefix="./q/../p"),
    Case("destdir-spellings", "a relative DESTDIR with a trailing slash, PREFIX /usr//local/.", "/usr//local/.",
         destdir="stage/", layout=mkdirs("stage/usr")),
    Case("prefix-semicolon", "PREFIX a;b: install refuses it and writes nothing", "{top}/a;b", installs=False),
    Case("prefix-newline", "PREFIX with a newline: install refuses it and writes nothing", "{top}/a\nb",
         installs=False),
    Case("prefix-existed-empty", "a PREFIX there, empty, before the install stays", "{top}/home/.local",
         layout=mkdirs("home/.local")),
    Case("prefix-made-deep", "a PREFIX made two folders deep goes with them", "{top}/new/deep er",
         layout=mkdirs("mine")),
    Case("reinstall", "an install over an earlier one keeps the folders that one made", "{top}/p",
         reinstall=True),
    Case("semicolon-line", "a record's folder line with a ';' that climbs out: refused", "{top}/p",
         tamper=semicolon_line, succeeds=False, stays=WHOLE, says=("refused the record",)),
    Case("notfound-line", "a folder line climbing out with a name that CMake's if() takes as false: refused",
         "{top}/p", tamper=record_edit(lambda t: t.replace("\nfolder ", "\nfolder ../outside/x-NOTFOUND\nfolder ", 1),
                                       "outside/x-NOTFOUND"), succeeds=False, stays=WHOLE, says=("line 3",)),
    Case("text-after-end", "a record with text after its end line: refused", "{top}/p",
         tamper=record_edit(lambda t: t + "folder share"), succeeds=False, stays=WHOLE,
         says=("refused the record",)),
    Case("record-cut-mid-line", "a record cut within its end line: refused as cut short", "{top}/p",
         tamper=record_edit(lambda t: t[:-2]), succeeds=False, stays=WHOLE, says=("cut short",)),
    Case("fifo-record", "a record that is a FIFO: refused at once", "{top}/p", tamper=fifo_record, succeeds=False,
         stays=WHOLE, says=("fifo",)),
    Case("folder-record", "a record that is a folder: refused", "{top}/p", tamper=folder_record, succeeds=False,
         stays=WHOLE, says=("directory",)),
    Case("record-cut-short", "a record cut short: refused, never uninstalled", "{top}/p", tamper=cut_short,
         succeeds=False, stays=WHOLE, says=("cut short",)),
]


def run(cmd: List[str], cwd: str, env: Optional[Dict[str, str]] = None) -> Tuple[int, str]:
    # A hang (a FIFO record) is a failure, not a stuck suite.
    try:
        proc = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=120, preexec_fn=lambda: os.umask(0o022))
    except subprocess.TimeoutExpired:
        return -1, "(did not end within 120 s)"
    return proc.returncode, proc.stdout


def check(case: Case, ctx: Ctx) -> List[str]:
    faults = []
    prefix = case.prefix.replace("{top}", ctx.top)
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if case.destdir:
        env["DESTDIR"] = case.destdir
    case.layout(ctx)
    before_install = snapshot(ctx.top)

    def install(where: str) -> Tuple[int, str]:
        return run(["cmake", "--install", ctx.build, "--prefix", where], ctx.top, env)

    def uninstall(user: str, where: str) -> Tuple[int, str]:
        cmd = ["cmake", "-DPREFIX=" + where, "-DDESTDIR=" + case.destdir,
               "-P", os.path.join(ctx.scripts if user != "root" else os.path.join(ctx.source, "cmake"),
                                  "uninstall.cmake")]
        if user != "root":
            cmd = ["setpriv", "--reuid", user, "--regid", "nogroup", "--clear-groups"] + cmd
        return run(cmd, ctx.top, env)

    def said(out: str, what: str) -> None:
        # CMake wraps an error's lines.
        flat = " ".join(out.split())
        for text in case.says:
            if text not in flat:
                faults.append("%s does not say %r" % (what, text))
        for text in case.never_says:
            if text in flat:
                faults.append("%s says %r" % (what, text))

    status, out = install(prefix)
    if case.reinstall and status == 0:
        status, out = install(prefix)
    if not case.installs:
        if status == 0:
            faults.append("install of PREFIX %r passed, expected a refusal" % prefix)
        said(out, "install")
        now = snapshot(ctx.top)
        for path in sorted(set(now) | set(before_install)):
            if now.get(path) != before_install.get(path):
                faults.append("the refused install changed %s: %s (was %s)"
                              % (path, now.get(path, "gone"), before_install.get(path, "not there")))
        if faults:
            faults.append("install said:\n" + out)
        return faults
    if status != 0:
        return ["install failed (%d):\n%s" % (status, out)]
    if case.second:
        status, out = install(case.second.replace("{top}", ctx.top))
        if status != 0:
            return ["the second install failed (%d):\n%s" % (status, out)]
    installed = snapshot(ctx.top)
    for path, what in sorted(before_install.items()):
        if installed.get(path) != what and path not in case.replaced:
            faults.append("the install changed %s, no name of its own: %s (was %s)"
                          % (path, installed.get(path, "gone"), what))
    made = set(installed) - set(before_install)
    case.tamper(ctx)
    before = snapshot(ctx.top)
    status, out = uninstall(case.uninstall_as, (case.uninstall_prefix or prefix).replace("{top}", ctx.top))
    if case.second and status == 0:
        status, second = uninstall(case.uninstall_as, case.second.replace("{top}", ctx.top))
        out += second
    if (status == 0) != case.succeeds:
        faults.append("uninstall exited %d, expected %s" % (status, "0" if case.succeeds else "not 0"))
    said(out, "uninstall")
    if case.route and status != 0:
        status, routed = case.route(ctx, uninstall)
        out += "\nand as the message says:\n" + routed
        if status != 0:
            faults.append("the uninstall as its message says exited %d" % status)
    done = status == 0
    after = snapshot(ctx.top)
    if done and "uninstalled" not in out:
        faults.append("uninstall exited 0 without saying bin2ram is uninstalled")
    if not done and "is uninstalled from" in out:
        faults.append("uninstall failed, yet says bin2ram is uninstalled")
    for path, what in sorted(before.items()):
        if path in made:
            continue
        if after.get(path) != what:
            faults.append("%s, no entry of the install, is now %s (was %s)" % (path, after.get(path, "gone"), what))
    stays = made if case.stays == WHOLE else set(case.stays)
    for path in sorted(made):
        if path not in before:
            continue  # the case's tampering took it away
        if path in stays and path not in after:
            faults.append("%s, of the install, is gone; the case keeps it" % path)
        if path not in stays and path in after:
            faults.append("%s, made by the install, is left" % path)
    if faults:
        faults.append("uninstall said:\n" + out)
    return faults


def main(argv: List[str]) -> int:
    source, build = (os.path.abspath(a) for a in argv[1:3])
    wanted = argv[3:]
    other = skip.all_of(skip.root("give folders to root and to another user, who plants files as that user"),
                        skip.tool("setpriv"))
    failed = 0
    # A folder of the suite's own below /tmp, which only root can change:
    # a case folder below one that others can write would be refused, as
    # it should be, wherever the tree is.
    work = tempfile.mkdtemp(prefix="bin2ram-uninstall-")
    os.chmod(work, 0o755)
    # The scripts, where the other user may read them, wherever the tree is.
    scripts = os.path.join(work, "cmake")
    os.makedirs(scripts)
    for name in ("uninstall.cmake", "install_record.cmake"):
        shutil.copy(os.path.join(source, "cmake", name), scripts)
    os.chmod(scripts, 0o755)
    for case in CASES:
        if wanted and case.id not in wanted:
            continue
        why_not = other() if case.as_root else None
        if why_not is not None:
            print(skip.line(why_not, case.id))
            failed += skip.fails(why_not)
            continue
        top = os.path.join(work, case.id)
        if os.path.lexists(top):
            subprocess.run(["chmod", "-R", "u+rwx", top])
            shutil.rmtree(top)
        os.makedirs(top)
        os.chmod(top, 0o755)
        failed += report(case.id, case.what, check(case, Ctx(top, build, source, scripts)))
    return finish(work, failed)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
