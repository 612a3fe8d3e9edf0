#!/usr/bin/env python3
"""check-install-deps.py SOURCE_DIR WORK_DIR: scripts/install-test-deps.sh
on a small tool table of its own, against stand-ins for dpkg-query, dpkg,
apt-get and id. The stand-ins keep a small system in files (the installed
packages, dpkg's foreign architectures, what the archive of this release
holds, the architectures apt has lists for) and log each call that reads the
archive or changes the system. apt's stand-in installs a package only when
the archive has it and apt was told of its architecture for both the update
and the install, as apt does.

The PATH holds the stand-ins and a few plain commands alone, so that no real
package tool can be reached whatever the script does, as root too; a command
the script starts to use is added to PLAIN."""

import os
import shutil
import subprocess
import sys
from typing import Dict, List

src, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
problems: List[str] = []

TABLE = (
    "test  gzip     gzip              the compressed things\n"
    "test  zip      zip               the compressed things\n"
    "test  wine     wine,wine32:i386  the Windows things\n"
    "test  [lib]    lib-pkg           the library\n"
    "root  unshare  util-linux        root's things\n"
    "lint  tidy     tidy-pkg          lint\n"
    "bench hyper    hyper-pkg         the bench\n"
)
# The packages of the groups test, root and lint, as dpkg-query lists them
# when installed: STATUS NAME:ARCH.
ALL = ["ii gzip:amd64", "ii zip:amd64", "ii wine:amd64", "ii wine32:i386", "ii lib-pkg:amd64",
       "ii util-linux:amd64", "ii tidy-pkg:amd64"]
ARCHIVE = ["gzip:amd64", "zip:amd64", "wine:amd64", "wine32:i386", "lib-pkg:amd64", "util-linux:amd64",
           "tidy-pkg:amd64", "hyper-pkg:amd64"]

PLAIN = ["sh", "awk", "grep", "sed", "sort", "tr", "dirname", "cat"]

STANDINS = {
    "dpkg-query": r"""
[ "$1" = -W ] || { echo "dpkg-query stand-in: unexpected $*" >&2; exit 2; }
while read -r status package; do
    printf '%s  %s %s\n' "$status" "${package%%:*}" "$package"
done <"$STATE/installed"
""",
    "dpkg": r"""
case $1 in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) cat "$STATE/foreign" ;;
--add-architecture) echo "$2" >>"$STATE/foreign"; echo "dpkg --add-architecture $2" >>"$STATE/events" ;;
*) echo "dpkg stand-in: unexpected $*" >&2; exit 2 ;;
esac
""",
    "apt-get": r"""
archs="" mode="" simulate="" yes="" packages=""
while [ $# -gt 0 ]; do
    case $1 in
    -o) case $2 in
        APT::Architectures::=*) archs="$archs ${2#*=}" ;;
        *) echo "apt-get stand-in: unexpected option $2" >&2; exit 2 ;;
        esac
        shift ;;
    -s) simulate=1 ;;
    -y) yes=1 ;;
    -qq|--no-install-recommends) ;;
    -*) echo "apt-get stand-in: unexpected $1" >&2; exit 2 ;;
    update|install) mode=$1 ;;
    *) packages="$packages $1" ;;
    esac
    shift
done
[ -n "$archs" ] || archs="amd64 $(cat "$STATE/foreign")"
case $mode in
update)
    printf '%s\n' $archs >"$STATE/lists"
    echo "apt-get update" >>"$STATE/events" ;;
install)
    word=install
    [ -n "$simulate" ] && word=simulate
    echo "apt-get $word$packages" >>"$STATE/events"
    status=0
    for p in $packages; do
        case $p in *:*) arch=${p#*:} full=$p ;; *) arch=amd64 full=$p:amd64 ;; esac
        if ! grep -qxF "$full" "$STATE/archive" || ! grep -qxF "$arch" "$STATE/lists" ||
            ! printf '%s\n' $archs | grep -qxF "$arch"; then
            echo "E: Unable to locate package $p" >&2
            status=100
        fi
    done
    [ $status = 0 ] || exit $status
    [ -n "$simulate" ] && exit 0
    [ -n "$yes" ] || { echo "Do you want to continue? [Y/n] Abort." >&2; exit 1; }
    for p in $packages; do
        case $p in *:*) echo "ii $p" ;; *) echo "ii $p:amd64" ;; esac
    done >>"$STATE/installed" ;;
*) echo "apt-get stand-in: unexpected $mode" >&2; exit 2 ;;
esac
""",
    "id": r"""
[ "$1" = -u ] || { echo "id stand-in: unexpected $*" >&2; exit 2; }
echo "$STANDIN_UID"
""",
}


def setup() -> Dict[str, str]:
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "scripts"))
    os.makedirs(os.path.join(tree, "tests"))
    for script in ("tools.sh", "install-test-deps.sh"):
        shutil.copy(os.path.join(src, "scripts", script), os.path.join(tree, "scripts", script))
    with open(os.path.join(tree, "tests", "tools.txt"), "w", encoding="utf-8") as f:
        f.write(TABLE)
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    for command in PLAIN:
        found = shutil.which(command)
        if found is None:
            sys.exit("FAIL: %s is not on the PATH" % command)
        os.symlink(found, os.path.join(bin_dir, command))
    for command, body in STANDINS.items():
        path = os.path.join(bin_dir, command)
        with open(path, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\nset -u\n" + body.lstrip("\n"))
        os.chmod(path, 0o755)
    return {"tree": tree, "bin": bin_dir}


def lines(path: str) -> List[str]:
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def write(path: str, items: List[str]) -> None:
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(i + "\n" for i in items))


where = setup()
script = os.path.join(where["tree"], "scripts", "install-test-deps.sh")
# The folder each case runs in holds files that the bracketed tool [lib]
# would match as a pattern: the script must take the table's words as words.
cwd = os.path.join(work, "cwd")
os.makedirs(cwd)
for letter in "lib":
    write(os.path.join(cwd, letter), [])

# name, user id, arguments, installed, foreign architectures, archive;
# expected status, logged calls in their order, foreign architectures after,
# text in standard error
CASES = [
    ("everything installed, wine32 by NAME:ARCH", "0", [], ALL, [], ARCHIVE,
     0, [], [], ""),
    ("zip missing where gzip is installed and zip removed", "0", [],
     [p for p in ALL if p != "ii zip:amd64"] + ["rc zip:amd64"], ["i386"], ARCHIVE,
     0, ["apt-get update", "apt-get simulate zip", "apt-get install zip"], ["i386"], ""),
    ("wine32:i386 missing, i386 unknown to dpkg", "0", [], [p for p in ALL if p != "ii wine32:i386"], [], ARCHIVE,
     0, ["apt-get update", "apt-get simulate wine32:i386", "dpkg --add-architecture i386",
         "apt-get install wine32:i386"], ["i386"], ""),
    ("wine32:i386 missing, i386 known", "0", [], [p for p in ALL if p != "ii wine32:i386"], ["i386"], ARCHIVE,
     0, ["apt-get update", "apt-get simulate wine32:i386", "apt-get install wine32:i386"], ["i386"], ""),
    # A package this release lacks leaves out the tools that need it, and
    # the rest is installed all the same; the status says that not all was.
    ("a package this release lacks, beside one of i386", "0", [],
     [p for p in ALL if p not in ("ii wine32:i386", "ii tidy-pkg:amd64")], [],
     [p for p in ARCHIVE if p != "tidy-pkg:amd64"],
     1, ["apt-get update", "apt-get simulate wine32:i386 tidy-pkg", "apt-get simulate wine32:i386",
         "apt-get simulate tidy-pkg", "apt-get simulate wine32:i386", "dpkg --add-architecture i386",
         "apt-get install wine32:i386"], ["i386"],
     "cannot install: tidy-pkg; the tool left out for want of it: tidy"),
    ("wine missing from the release, on a system with none of the table", "0", [], [], [],
     [p for p in ARCHIVE if p != "wine:amd64"],
     1, ["apt-get update", "apt-get simulate gzip zip wine wine32:i386 lib-pkg util-linux tidy-pkg"]
     + ["apt-get simulate " + p for p in ("gzip", "zip", "wine", "wine32:i386", "lib-pkg", "util-linux", "tidy-pkg")]
     + ["apt-get simulate gzip zip lib-pkg util-linux tidy-pkg",
        "apt-get install gzip zip lib-pkg util-linux tidy-pkg"], [],
     "cannot install: wine; the tool left out for want of it: wine\n"
     "install-test-deps: no architecture added for it: i386\n"
     "install-test-deps: installed gzip zip lib-pkg util-linux tidy-pkg;"),
    # i386 is added only for a tool whose every package can be installed.
    ("wine32:i386 missing from the release, wine installable", "0", [],
     [p for p in ALL if p not in ("ii wine:amd64", "ii wine32:i386")], [],
     [p for p in ARCHIVE if p != "wine32:i386"],
     1, ["apt-get update", "apt-get simulate wine wine32:i386", "apt-get simulate wine",
         "apt-get simulate wine32:i386"], [],
     "cannot install: wine32:i386; the tool left out for want of it: wine\n"
     "install-test-deps: no architecture added for it: i386\n"
     "install-test-deps: nothing else was missing"),
    # forky for now: neither package of wine.
    ("wine and wine32:i386 missing from the release", "0", [],
     [p for p in ALL if p not in ("ii wine:amd64", "ii wine32:i386")], [],
     [p for p in ARCHIVE if p not in ("wine:amd64", "wine32:i386")],
     1, ["apt-get update", "apt-get simulate wine wine32:i386", "apt-get simulate wine",
         "apt-get simulate wine32:i386"], [],
     "cannot install: wine wine32:i386; the tool left out for want of them: wine\n"
     "install-test-deps: no architecture added for it: i386\n"
     "install-test-deps: nothing else was missing"),
    ("a package missing, run as a user", "1000", [], [p for p in ALL if p != "ii zip:amd64"], ["i386"], ARCHIVE,
     1, [], ["i386"], "install-test-deps: missing: zip; run this script as root to install them"),
    ("a group and a tool asked for", "0", ["bench", "zip"], [p for p in ALL if p != "ii zip:amd64"], ["i386"],
     ARCHIVE, 0, ["apt-get update", "apt-get simulate hyper-pkg zip", "apt-get install hyper-pkg zip"],
     ["i386"], ""),
    ("a tool the table lacks", "0", ["nosuch"], ALL, [], ARCHIVE,
     2, [], [], "nosuch is not in tests/tools.txt"),
]

for (name, uid, args, installed, foreign, archive, want_status, want_events, want_foreign, want_err) in CASES:
    state = os.path.join(work, "state")
    shutil.rmtree(state, ignore_errors=True)
    os.makedirs(state)
    write(os.path.join(state, "installed"), installed)
    write(os.path.join(state, "foreign"), foreign)
    write(os.path.join(state, "archive"), archive)
    write(os.path.join(state, "lists"), ["amd64"] + foreign)
    write(os.path.join(state, "events"), [])
    env = {"PATH": where["bin"], "STATE": state, "STANDIN_UID": uid, "HOME": work}
    proc = subprocess.run(["sh", script] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=env, cwd=cwd, timeout=120)
    events, foreign_after = lines(os.path.join(state, "events")), lines(os.path.join(state, "foreign"))
    wrong = []
    if proc.returncode != want_status:
        wrong.append("exited %d, expected %d" % (proc.returncode, want_status))
    if events != want_events:
        wrong.append("made the calls %s, expected %s" % (events, want_events))
    if foreign_after != want_foreign:
        wrong.append("left dpkg's foreign architectures %s, expected %s" % (foreign_after, want_foreign))
    if want_err not in proc.stderr:
        wrong.append("did not say %r" % want_err)
    if want_status == 0 and proc.stderr:
        wrong.append("said something, though it succeeded")
    if wrong:
        problems.append("%s: %s\n    out %r\n    err %r" % (name, "; ".join(wrong), proc.stdout, proc.stderr))
    else:
        print("  ok: %s" % name)

for p in problems:
    print("FAIL:", p)
if problems:
    sys.exit(1)
print("ok: install-test-deps.sh installs what is missing, adds i386 only after apt says it can, "
      "and where this release lacks a package installs the rest, names what it left out and fails")
