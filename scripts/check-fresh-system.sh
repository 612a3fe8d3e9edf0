#!/bin/sh
# check-fresh-system.sh [RELEASE]
# The README's steps alone, on a fresh Debian minbase system of RELEASE
# (bookworm, the default, trixie, or testing, also called forky), as a new
# user takes them: what the machines the project is developed on cannot
# show, since they have the tools already. Run as root; part of the release
# routine, not of make test, as it needs root and the package archive
# (tests/fresh/README.md). With JOBS=4 on 15 CPUs and a near mirror, about
# 6 minutes a release; the releases may run at once, each with a lock of
# its own, and each writes about 5 GB to the cache while it runs.
#
# The base system comes from mmdebstrap, from the Debian mirror and security
# mirror that this machine's apt knows (apt-get indextargets), with the
# release's own sources written into it: main, RELEASE-updates and
# RELEASE-security. It is kept in the cache folder, one a release, and
# reused. A Release file past its Valid-Until date (testing's, on a mirror
# that is not updated) is said at the start and in the summary, and apt in
# the system alone is told to take it (Acquire::Check-Valid-Until); this
# machine's apt is left as it is. A bundle of the tree's HEAD is all the
# run sees of the tree, README.md included, so nothing uncommitted helps.
#
# The system lives in mount, pid, UTS and IPC namespaces of its own
# (unshare), whose first process dies with this script (setpriv
# --pdeathsig, unshare --kill-child), SIGKILL included; with it go every
# process and every mount of the run, which the host never sees. The run's
# system is a file system in one sparse file of the cache, mounted in that
# namespace alone (its loop device ends with the mount), with a copy of the
# base: the end, stopped or not, leaves one file to delete, not a tree of
# 3 GB (45 to 120 s). An overlay over the base, tried first, is not what a
# fresh system has: Wine 10 tells files apart there as it does not on
# ext4, and a tmpfs upper layer held 4 to 6 GB of memory a run, more than
# a shared machine without swap can spare for three releases at once. Its
# /dev is a tmpfs of its own with the device nodes a system needs. SIGINT,
# SIGTERM and SIGHUP stop it at once, naming the step they stopped, also
# when the terminal is gone; a rerun says what an earlier run left and it
# cleaned (processes of its namespace, loop devices over its files, the
# system's file, an unfinished base).
#
# Inside, as root (typing the README's sudo lines without sudo), in a folder
# whose path holds a space and a quote: apt update, apt install git, git
# clone, the requirements line, make demo, install-test-deps.sh, every tool
# of the groups test, root and lint on root's PATH, make test, CI=true bash
# .ci/run; then, as a new user (an id that no user or process of the host
# has) under umask 077, in a clone of their own: make demo and make test.
# The README's steps are its own lines, each the line of a ```sh block under
# its heading that starts with the step's command (readme_line below), run
# as written: a README line changed is the line checked. It ends with one
# summary: each step's status and time, and the skip lists of the make test
# runs. The logs stay in the cache folder, CACHE/RELEASE/logs.
#
# Environment:
#   BIN2RAM_FRESH_CACHE  the cache folder (default /var/cache/bin2ram-fresh-system),
#                        its own plain resolved absolute path (no trailing /,
#                        //, /./, .. or symlink on the way), outside the tree,
#                        empty or made by this script; no symlink in it
#   JOBS                 handed to the makes inside (default 2)
#   BIN2RAM_FRESH_KEEP   1: the run's system a folder, CACHE/RELEASE/run, left
#                        there for a look
#
# Without root, for the tests (tests/fresh/):
#   check-fresh-system.sh --check-cache PATH        exits 0 if PATH would be taken
#   check-fresh-system.sh --readme-line STEP [FILE] the text STEP runs, from
#                                                   FILE (default README.md)
#   check-fresh-system.sh --loop-lines DEV...       of losetup's lines on stdin,
#                                                   the loop devices over DEVs
set -eu
umask 022
here=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd -P)
fail() {
    echo "check-fresh-system: $*" >&2
    exit 1
}
# note TEXT: a message that a lost terminal does not turn into an exit: a
# stop has more to do after it.
note() {
    printf 'check-fresh-system: %s\n' "$*" >&2 2>/dev/null || true
}
usage="usage: check-fresh-system.sh [bookworm | trixie | testing | forky]"

# check_cache PATH: fails unless PATH may be the cache folder. Every
# cleanup compares it with the kernel's paths (mountinfo, which writes a
# space as \040), so it must be the very text the kernel gives.
check_cache() {
    case $1 in
    /*) ;;
    *) fail "BIN2RAM_FRESH_CACHE must be an absolute path, not $1" ;;
    esac
    case $1 in
    *[!A-Za-z0-9._/-]*) fail "BIN2RAM_FRESH_CACHE may hold only letters, digits and . _ / -: $1" ;;
    esac
    resolved=$(realpath --canonicalize-missing -- "$1") || fail "cannot resolve BIN2RAM_FRESH_CACHE: $1"
    [ "$resolved" = "$1" ] ||
        fail "BIN2RAM_FRESH_CACHE must be its own plain resolved path: $1 is $resolved; give that"
    [ "$1" != / ] || fail "BIN2RAM_FRESH_CACHE may not be /"
    case $1/ in
    "$here"/*) fail "the cache folder $1 lies in the tree; give one outside it" ;;
    esac
}

# readme_line STEP FILE: the text that STEP runs, from FILE's ```sh blocks:
# the first line under the step's heading that starts with its command
# (word for word), or for the clone its whole block; root's sudo taken off.
# Fails, saying so, when FILE has no such line: prose does not count.
readme_line() {
    block=0
    case $1 in
    apt-update) heading='Getting the source' start='sudo apt update' ;;
    apt-install-git) heading='Getting the source' start='sudo apt install' ;;
    clone) heading='Getting the source' start='git clone' block=1 ;;
    requirements) heading=Requirements start='sudo apt install' ;;
    install-test-deps) heading='Quick start' start='sudo sh scripts/install-test-deps.sh' ;;
    make-demo) heading='Quick start' start='make demo' ;;
    make-test) heading='Quick start' start='make test' ;;
    *)
        echo "check-fresh-system: no README step $1" >&2
        return 2
        ;;
    esac
    awk -v heading="$heading" -v start="$start" -v block="$block" '
        # A fence opens with ``` and an info string, closes with ``` alone;
        # a fence inside a list item is indented, and so are its lines.
        !inside && /^ *```/ {
            inside = 1
            indent = index($0, "`") - 1
            info = substr($0, indent + 4)
            sub(/[ \t].*/, "", info)
            sh = (info == "sh")
            n = 0
            next
        }
        inside && /^ *```[ \t]*$/ {
            inside = 0
            if (found) { for (i = 1; i <= n; i++) print lines[i]; exit }
            next
        }
        inside {
            text = $0
            if (substr(text, 1, indent) ~ /^ *$/) text = substr(text, indent + 1)
            if (!sh || !under) next
            lines[++n] = text
            if (!found && (text == start || index(text, start " ") == 1)) {
                found = 1
                if (!block) { print text; exit }
            }
            next
        }
        /^#+[ \t]/ {
            h = $0
            sub(/^#+[ \t]+/, "", h)
            sub(/[ \t#]+$/, "", h)
            under = (h == heading)
        }
        END { exit !found }' "$2" | sed 's/^sudo //' | grep . || {
        echo "check-fresh-system: README.md has no line \"$start\" in a sh block under \"$heading\" (step $1)" >&2
        return 1
    }
}

# loop_lines DEV...: of the lines of losetup --list --noheadings --raw -O
# NAME,BACK-MAJ:MIN,BACK-INO on stdin, "NAME MAJ:MIN INO" of each over a
# file of one of the devices DEV (major:minor). util-linux 2.38 pads the
# raw columns with escaped spaces (\x20) and later ones do not; no name or
# number holds a space, so every \x20 goes.
loop_lines() {
    sed 's/\\x20//g' | awk -v devs=" $* " 'NF == 3 && index(devs, " " $2 " ") { print $1, $2, $3 }'
}

case ${1:-} in
--check-cache)
    [ $# = 2 ] || fail "usage: check-fresh-system.sh --check-cache PATH"
    check_cache "$2"
    echo "check-fresh-system: would take $2"
    exit 0
    ;;
--readme-line)
    if [ $# -lt 2 ] || [ $# -gt 3 ]; then fail "usage: check-fresh-system.sh --readme-line STEP [FILE]"; fi
    readme_line "$2" "${3:-$here/README.md}"
    exit
    ;;
--loop-lines)
    shift
    [ $# -ge 1 ] || fail "usage: check-fresh-system.sh --loop-lines DEV..."
    loop_lines "$@"
    exit
    ;;
--in-namespace)
    # The script's own step into the namespaces that it made: by hand, it
    # would mount on the host. There it is the first process of a pid
    # namespace, in a mount namespace that is not the one it came from.
    if [ $# != 2 ] || [ "$$" != 1 ] || [ -z "${BIN2RAM_FRESH_HOST_MNT:-}" ] ||
        [ "$(readlink /proc/self/ns/mnt)" = "$BIN2RAM_FRESH_HOST_MNT" ]; then
        fail "--in-namespace is the check's own step into its namespaces, not a command; $usage"
    fi
    inside=1
    release=$2
    ;;
-*) fail "$usage" ;;
*)
    inside=""
    release=${1:-bookworm}
    [ $# -le 1 ] || fail "$usage"
    ;;
esac
case $release in
bookworm | trixie | testing | forky) ;;
*) fail "the release is bookworm, trixie, testing or forky, not $release" ;;
esac

if [ "${BIN2RAM_FRESH_CACHE+set}" = set ] && [ -z "$BIN2RAM_FRESH_CACHE" ]; then
    fail "BIN2RAM_FRESH_CACHE is set but empty; unset it for the default, /var/cache/bin2ram-fresh-system"
fi
cache=${BIN2RAM_FRESH_CACHE:-/var/cache/bin2ram-fresh-system}
check_cache "$cache"
rel=$cache/$release
base=$rel/base
run=$rel/run
image=$rel/system.img
archives=$rel/archives
logs=$rel/logs
state=$rel/namespace
devices=$rel/devices
bundle_file=$rel/bin2ram.bundle
# The cache is this script's alone, and it removes what it finds there
# under its own names: a symlink among them would have it remove, mount
# or write elsewhere.
for path in "$cache/.bin2ram-fresh-system" "$cache/$release.lock" "$rel" "$base" "$base.new" "$run" \
    "$image" "$archives" "$logs" "$state" "$devices" "$bundle_file"; do
    [ ! -L "$path" ] || fail "$path is a symbolic link; the cache folder is this script's alone: remove the link"
done
jobs=${JOBS:-2}
case $jobs in
'' | *[!0-9]*) fail "JOBS must be a number, not $jobs" ;;
esac
[ "$(id -u)" = 0 ] || fail "run it as root: it makes a Debian system and runs it in namespaces of its own"
arch=$(dpkg --print-architecture)

# record NAME STATUS SECONDS LOG: the times since the start of the run; the
# file first, as a terminal may be gone.
if [ -n "$inside" ]; then began=$BIN2RAM_FRESH_BEGAN; else began=$(date +%s); fi
record() {
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(($(date +%s) - began))" "$4" >>"$logs/steps"
    printf '%-28s %-14s %5ss  (%s)\n' "$1" "$2" "$3" "$4" 2>/dev/null || true
}

# --- inside the namespaces ---------------------------------------------------
if [ -n "$inside" ]; then
    url=$BIN2RAM_FRESH_URL
    security=$BIN2RAM_FRESH_SECURITY
    n=$(wc -l <"$logs/steps")
    failed=0
    path_root=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    path_user=/usr/local/bin:/usr/bin:/bin:/usr/games
    # The shell inside: in DIR, LINE with the ARGs as its $1...
    inner=$(
        cat <<'EOF'
cd "$1" && line=$2 && shift 2 && exec sh -c "$line" sh "$@"
EOF
    )
    user=newcomer
    # as_root DIR LINE [ARG...]: LINE typed at root's prompt in DIR (the ARGs
    # its $1...); an apt line's question is answered yes, as a user would.
    as_root() {
        case $2 in
        "apt "*) yes=y ;;
        *) yes="" ;;
        esac
        dir=$1
        shift
        printf '%s\n' "$yes" | chroot "$run" env -i HOME=/root USER=root LOGNAME=root TERM=dumb \
            PATH="$path_root" JOBS="$jobs" sh -c "$inner" sh "$dir" "$@"
    }
    # as_user DIR LINE [ARG...]: the same at the new user's prompt, under
    # umask 077, with the PATH that Debian gives a user (no sbin folder).
    as_user() {
        dir=$1
        shift
        chroot "$run" setpriv --reuid="$user" --regid="$user" --init-groups \
            env -i HOME="/home/$user" USER="$user" LOGNAME="$user" TERM=dumb PATH="$path_user" \
            JOBS="$jobs" sh -c "umask 077 && $inner" sh "$dir" "$@" </dev/null
    }
    # step NAME WHO ARG...: as_root ARG... (WHO root), as_user ARG... (user)
    # or the command ARG... here (host), with its output in a log of its
    # own; the step under way is in logs/current, for a stop to name.
    step() {
        name=$1 who=$2
        shift 2
        n=$((n + 1))
        log=$logs/$(printf %02d "$n")-$name.log
        start=$(date +%s)
        printf '%s\t%s\t%s\n' "$name" "$start" "$log" >"$logs/current"
        status=0
        case $who in
        root) as_root "$@" ;;
        user) as_user "$@" ;;
        *) "$@" ;;
        esac >"$log" 2>&1 </dev/null || status=$?
        # CTest's full log of a make test, which goes with the system.
        case $name in
        make-test | ci-run | user-make-test)
            cp "$run$1/build/Testing/Temporary/LastTest.log" "${log%.log}.LastTest.log" 2>/dev/null || true
            ;;
        esac
        rm -f "$logs/current"
        if [ "$status" = 0 ]; then result=ok; else result="FAIL:$status"; failed=1; fi
        record "$name" "$result" "$(($(date +%s) - start))" "$log"
        return "$status"
    }

    # An expired Release file (the host said so) is taken by the system's
    # apt alone; mmdebstrap's copy of the option leaves the base with it.
    valid_until=""
    [ -z "${BIN2RAM_FRESH_EXPIRED:-}" ] || valid_until='Acquire::Check-Valid-Until "false";'
    if [ ! -f "$base/.bin2ram-base-complete" ]; then
        rm -rf --one-file-system "$base" "$base.new"
        # Root mode: its mounts are this namespace's. No packages kept, no
        # package lists: a fresh system has none.
        set -- --mode=root --variant=minbase --format=directory --arch="$arch"
        [ -z "$valid_until" ] || set -- "$@" --aptopt="$valid_until" \
            --customize-hook="rm -f \"\$1/etc/apt/apt.conf.d/99mmdebstrap\""
        step mmdebstrap host mmdebstrap "$@" "$release" "$base.new" "deb $url $release main" \
            "deb $url $release-updates main" "deb $security $release-security main" ||
            fail "mmdebstrap failed (see $log)"
        touch "$base.new/.bin2ram-base-complete"
        mv "$base.new" "$base"
    else
        record base-reused ok 0 "$base"
    fi

    # The run's system: a file system in one sparse file, mounted here
    # alone (its loop device ends with the mount), or with
    # BIN2RAM_FRESH_KEEP=1 a folder that stays; a copy of the base in it.
    # No journal: a run cut short is not kept. / is a mount point of its
    # own, with /proc, /sys and a /dev of its own; all of them this
    # namespace's, and gone with it.
    start=$(date +%s)
    mkdir -p "$run"
    if [ "${BIN2RAM_FRESH_KEEP:-}" = 1 ]; then
        mount --bind "$run" "$run"
    else
        truncate -s 32G "$image"
        mkfs.ext4 -q -F -m 0 -O ^has_journal -E lazy_itable_init=1 "$image"
        mount -o loop,noatime "$image" "$run"
    fi
    cp -a "$base/." "$run/"
    rm "$run/.bin2ram-base-complete"
    mount -t proc proc "$run/proc"
    mount -t sysfs -o ro sysfs "$run/sys"
    mount -t tmpfs -o mode=0755,nosuid tmpfs "$run/dev"
    cp -a /dev/null /dev/zero /dev/full /dev/random /dev/urandom /dev/tty /dev/loop-control "$run/dev/"
    # Loop devices for the tests that attach one: the nodes there are now,
    # and 16 at least (block major 7), which the kernel makes on first open.
    find /dev -maxdepth 1 -name 'loop[0-9]*' -type b -exec cp -a {} "$run/dev/" \;
    for i in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do
        [ -e "$run/dev/loop$i" ] || mknod -m 0660 "$run/dev/loop$i" b 7 "$i"
    done
    ln -s /proc/self/fd "$run/dev/fd"
    ln -s /proc/self/fd/0 "$run/dev/stdin"
    ln -s /proc/self/fd/1 "$run/dev/stdout"
    ln -s /proc/self/fd/2 "$run/dev/stderr"
    mkdir "$run/dev/pts" "$run/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$run/dev/pts"
    ln -s pts/ptmx "$run/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$run/dev/shm"
    # The run's file systems, for a rerun to find the loop devices that a
    # test attached over their files and a stop left: they outlive the
    # namespace, and hold these numbers while they do.
    for dir in "$run" "$run/dev/shm"; do stat -c '%Hd:%Ld' "$dir"; done | paste -sd' ' >"$devices"
    # apt's downloads are kept between runs, so that a second run does not
    # fetch them again; the package lists start empty, as on a new system.
    mount --bind "$archives" "$run/var/cache/apt/archives"
    cp /etc/resolv.conf "$run/etc/resolv.conf"
    [ -z "$valid_until" ] || printf '%s\n' "$valid_until" >"$run/etc/apt/apt.conf.d/99bin2ram-valid-until"
    bundle=/srv/bin2ram.bundle
    cp "$bundle_file" "$run$bundle"
    record system ok "$(($(date +%s) - start))" "$run"

    readme=$logs/README.md
    root_dir="/srv/first try/it's new"
    user_dir="/home/$user/my work/it's mine"
    mkdir -p "$run$root_dir"
    # readme_step NAME root|user DIR [STEP]: README.md's line of STEP
    # (default NAME), its URL the bundle.
    readme_step() {
        name=$1 who=$2 dir=$3
        line=$(readme_line "${4:-$name}" "$readme" 2>"$logs/readme-$name.log") || {
            cat "$logs/readme-$name.log" >&2
            record "$name" FAIL:readme 0 "$logs/readme-$name.log"
            failed=1
            return 1
        }
        rm -f "$logs/readme-$name.log"
        step "$name" "$who" "$dir" "$(printf '%s\n' "$line" | sed "s|\\bURL\\b|$bundle|g")"
    }
    tree="$root_dir/bin2ram"
    user_tree="$user_dir/bin2ram"

    # Every tool of the table, but the bracketed ones (libraries, tried by
    # their tests), is a command on root's PATH once the install is done.
    tools_found=$(
        cat <<'EOF'
status=0
for tool in $(sh scripts/tools.sh group test root lint); do
    case $tool in "["*) continue ;; esac
    if found=$(command -v "$tool"); then
        echo "found: $tool ($found)"
    else
        echo "not found on the PATH of root: $tool, from $(sh scripts/tools.sh packages "$tool" | paste -sd" ")"
        status=1
    fi
done
exit $status
EOF
    )
    clone=$(
        cat <<'EOF'
mkdir -p "$1" && cd "$1" && exec git clone "$2" bin2ram
EOF
    )
    # The new user's id: the first from 1000 on that no user, group or
    # process of the host has, nor a user or group of the system.
    add_user=$(
        cat <<'EOF'
used=$1
shift
id=1000
while cut -d: -f3 /etc/passwd /etc/group | cat - "$used" | grep -qx "$id"; do id=$((id + 1)); done
groupadd --gid "$id" "$1" && useradd --create-home --shell /bin/bash --uid "$id" --gid "$id" "$1" &&
    echo "the user $1 has the id $id"
EOF
    )
    cp "$logs/host-ids" "$run/srv/host-ids"

    {
        readme_step apt-update root / &&
            readme_step apt-install-git root / &&
            readme_step clone root "$root_dir" &&
            readme_step requirements root "$tree"
    } || fail "the first steps failed; see $logs"
    readme_step make-demo root "$tree" || true
    readme_step install-test-deps root "$tree" || true
    step tools-on-root-path root "$tree" "$tools_found" || true
    readme_step make-test root "$tree" || true
    step ci-run root "$tree" "CI=true bash .ci/run" || true

    step add-user root / "$add_user" /srv/host-ids "$user" || true
    step user-clone user "/home/$user" "$clone" "$user_dir" "$bundle" || true
    readme_step user-make-demo user "$user_tree" make-demo || true
    readme_step user-make-test user "$user_tree" make-test || true
    exit "$failed"
fi

# --- on the host -------------------------------------------------------------
# git refuses a tree that another user owns (safe.directory): say so now,
# not after the base is made. Its config is not taken as root's on trust.
if ! said=$(git -C "$here" rev-parse --verify --quiet HEAD 2>&1 >/dev/null); then
    fail "git cannot read the tree's HEAD in $here: ${said:-no commit}." \
        "Where git finds the tree's owner dubious (safe.directory), run the check from a clone" \
        "of your own, or add the tree to root's safe.directory once its .git/config is seen to be safe"
fi
# The cache folder is this script's alone, as it removes what it finds there
# under its own names: an existing folder must be one it made.
mark=$cache/.bin2ram-fresh-system
if [ -d "$cache" ] && [ ! -f "$mark" ] && [ -n "$(find "$cache" -mindepth 1 -maxdepth 1 | head -n 1)" ]; then
    fail "$cache holds files that this script did not make; give BIN2RAM_FRESH_CACHE a folder of its own"
fi
mkdir -p "$cache" "$rel" "$archives"
touch "$mark"
# One run of a release at a time: a second would remove the first one's
# system under it. Nothing but this shell holds the lock (9>&- on what it
# starts), so it ends with the run.
exec 9>"$cache/$release.lock"
flock --nonblock 9 || fail "another run uses $rel; wait for it to end"

# The Debian mirror and security mirror that this machine's apt knows, by
# the Release files of its sources.
format=$(
    cat <<'EOF'
$(SITE) $(CODENAME) $(LABEL)
EOF
)
mirror() {
    apt-get indextargets --format "$format" 'Identifier: Packages' 9>&- |
        awk -v label="$1" '$3 == label && ($1 ~ /^https?:\/\//) && (label != "Debian" || $2 !~ /-/) { print $1; exit }'
}
url=$(mirror Debian)
security=$(mirror Debian-Security)
if [ -z "$url" ] || [ -z "$security" ]; then
    fail "apt-get indextargets names no Debian mirror and security mirror over http or https;" \
        "run apt update, or add them to this machine's sources"
fi

if ! command -v mmdebstrap >/dev/null 2>&1; then
    packages=$(sh "$here/scripts/tools.sh" packages mmdebstrap) || fail "the tool table has no row mmdebstrap"
    echo "check-fresh-system: installing $packages" >&2
    { apt-get update -qq && printf '%s\n' "$packages" | DEBIAN_FRONTEND=noninteractive xargs apt-get install -y -qq; } 9>&- ||
        fail "cannot install $packages"
fi

# The mount points at or below DIR as the kernel writes them, deepest first.
mounts_under() {
    awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { print length($5), $5 }' /proc/self/mountinfo |
        sort -rn | cut -d' ' -f2-
}
# running PID START: PID is the process that started at START (the clock
# ticks since boot, /proc/PID/stat), and has not ended.
running() {
    [ -n "$1" ] && [ -n "$2" ] && [ "$(cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null)" = "$2" ] &&
        [ "$(awk '$1 == "State:" { print $2 }' "/proc/$1/status" 2>/dev/null)" != Z ]
}
# mounted_somewhere DEV: a live process has a mount of the device DEV.
mounted_somewhere() {
    cat /proc/[0-9]*/mountinfo 2>/dev/null | awk -v dev="$1" '$3 == dev { found = 1 } END { exit !found }'
}
# detach_loops WHAT: detaches the loop devices over files of the run. Those
# over the run's own file systems are known by the numbers the run wrote,
# once no live mount has that number (then it is another's); those over the
# folders on disk, by their device and an inode found there.
detach_loops() {
    list=$(losetup --list --noheadings --raw -O NAME,BACK-MAJ:MIN,BACK-INO 2>/dev/null) || list=""
    [ -n "$list" ] || return 0
    gone=""
    [ ! -f "$devices" ] || gone=$(tr ' ' '\n' <"$devices" | while read -r dev; do
        [ -z "$dev" ] || mounted_somewhere "$dev" || printf ' %s' "$dev"
    done)
    ondisk=""
    for dir in "$run" "$image" "$base.new"; do
        [ ! -e "$dir" ] || ondisk="$ondisk $(stat -c '%Hd:%Ld' "$dir")"
    done
    printf '%s\n' "$list" | loop_lines "$gone $ondisk" | while read -r loop on ino; do
        case " $gone " in
        *" $on "*) where="a file of the run's system, left by a stopped run" ;;
        *)
            where=""
            for dir in "$run" "$image" "$base.new"; do
                [ -e "$dir" ] && [ "$(stat -c '%Hd:%Ld' "$dir")" = "$on" ] &&
                    [ -n "$(find "$dir" -xdev -inum "$ino" -print -quit 2>/dev/null)" ] &&
                    where="a file of $dir" && break
            done
            [ -n "$where" ] || continue
            ;;
        esac
        if losetup --detach "$loop"; then
            note "$1: detached $loop, over $where"
        else
            note "$1: cannot detach $loop, over $where"
            return 1
        fi
    done
}
# clean_up WHAT: ends what a run left, saying so after WHAT: the processes
# of its namespace (by the pid, start time and namespace of its first
# process, so that no process of another is hit), loop devices over its
# files, and files left where the system was mounted and an unfinished base,
# once nothing is mounted there. Fails, saying why, when any of it fails:
# its callers' "|| ..." turn set -e off in here.
clean_up() {
    said=""
    if [ -f "$state" ]; then
        pid="" started="" ns=""
        read -r pid started ns <"$state" || true
        if [ -n "$ns" ] && running "$pid" "$started" && [ "$(readlink "/proc/$pid/ns/pid" 2>/dev/null)" = "$ns" ]; then
            kill -KILL "$pid" 2>/dev/null || true
            for _ in 1 2 3 4 5 6 7 8 9 10; do
                running "$pid" "$started" || break
                sleep 1
            done
            if running "$pid" "$started"; then
                note "$1: the namespace $ns has not ended"
                return 1
            fi
            note "$1: killed the processes of the namespace $ns"
            said=1
        fi
        rm -f "$state" || return 1
    fi
    loops=$(detach_loops "$1" 2>&1) || {
        printf '%s\n' "$loops" >&2 2>/dev/null || true
        return 1
    }
    if [ -n "$loops" ]; then
        printf '%s\n' "$loops" >&2 2>/dev/null || true
        said=1
    fi
    rm -f "$devices" || return 1
    # The run's file system: said only when a run that was killed left it.
    if [ -e "$image" ]; then
        if ! rm -f "$image"; then
            note "$1: cannot remove $image"
            return 1
        fi
        if [ "$1" = "before this run" ]; then
            note "$1: removed $image"
            said=1
        fi
    fi
    for dir in "$run" "$base.new"; do
        [ -d "$dir" ] || continue
        if [ -n "$(mounts_under "$dir")" ]; then
            note "$1: left $dir in place, as these are mounted there:"
            mounts_under "$dir" >&2 2>/dev/null || true
            return 1
        fi
        # The mount point stays, empty.
        if [ "$dir" = "$run" ]; then
            [ -n "$(find "$dir" -mindepth 1 -maxdepth 1 | head -n 1)" ] || continue
            if [ "${BIN2RAM_FRESH_KEEP:-}" = 1 ] && [ "$1" != "before this run" ]; then
                note "kept the system in $run"
                continue
            fi
        fi
        if ! rm -rf --one-file-system "$dir" 9>&-; then
            note "$1: cannot remove $dir"
            return 1
        fi
        note "$1: removed $dir"
        said=1
    done
    [ -n "$said" ] || [ "$1" != "before this run" ] || note "$1: nothing left by an earlier run"
}

# summary STATUS: the table of steps and the skips, into the logs first and
# then on the terminal, if there is one still.
summary() {
    {
        echo
        echo "check-fresh-system: $release minbase from $url and $security, JOBS=$jobs," \
            "HEAD $(cut -c1-7 "$logs/commit" 2>/dev/null || echo '(not bundled)')"
        [ ! -f "$logs/notes" ] || sed 's/^/check-fresh-system: /' "$logs/notes"
        printf '%-28s %-14s %8s %10s\n' step status seconds "since start"
        while IFS="$(printf '\t')" read -r name result secs since _; do
            printf '%-28s %-14s %8s %10s\n' "$name" "$result" "$secs" "$since"
        done <"$logs/steps"
        while IFS="$(printf '\t')" read -r name _ _ _ log; do
            case $name in make-test | ci-run | user-make-test) ;; *) continue ;; esac
            echo
            echo "Skips of $name:"
            sed -n '/^Skipped/,$p' "$log" | grep -v '^make: \*\*\*' || true
        done <"$logs/steps"
        echo
        if [ "$1" = 0 ]; then echo "check-fresh-system: every step passed"; else echo "check-fresh-system: FAILED; the logs are in $logs"; fi
    } >"$logs/summary.txt"
    cat "$logs/summary.txt" 2>/dev/null || true
}

# What a run stopped half way left goes first.
clean_up "before this run" || fail "cannot clean what an earlier run left"
if ! rm -rf "$logs"; then fail "cannot remove the last run's logs, $logs"; fi
mkdir "$logs"
: >"$logs/steps"
# The ids of the host's users, groups and processes, none of which the new
# user may take.
{
    cut -d: -f3 /etc/passwd /etc/group
    awk '/^(Uid|Gid):/ { print $2, $3, $4, $5 }' /proc/[0-9]*/status 2>/dev/null | tr ' ' '\n'
} | sort -un >"$logs/host-ids"
# The commit tried is the bundle's, whatever is committed meanwhile; its
# README.md is the one whose lines are run.
git -C "$here" bundle create "$bundle_file" HEAD >"$logs/bundle.log" 2>&1 ||
    fail "cannot bundle the tree's HEAD (see $logs/bundle.log)"
tried=$(git -C "$here" bundle list-heads "$bundle_file" HEAD | cut -d' ' -f1)
printf '%s\n' "$tried" >"$logs/commit"
git -C "$here" show "$tried:README.md" >"$logs/README.md" || fail "cannot read README.md of $tried"

# Release files past their Valid-Until date: said, and taken inside alone.
expired=""
now=$(date +%s)
for source in "$url $release" "$url $release-updates" "$security $release-security"; do
    site=${source% *} suite=${source#* }
    got=$logs/Release-$suite
    if ! /usr/lib/apt/apt-helper download-file "$site/dists/$suite/InRelease" "$got" >"$got.log" 2>&1 9>&-; then
        note "cannot read $site/dists/$suite/InRelease (see $got.log); apt in the system will say more"
        continue
    fi
    until=$(sed -n 's/^Valid-Until: //p' "$got" | head -n 1)
    [ -n "$until" ] || continue
    ends=$(date -d "$until" +%s) || continue
    if [ "$ends" -lt "$now" ]; then
        expired=1
        printf '%s\n' "the Release file of $site $suite was valid until $until, $(((now - ends) / 86400)) days ago;" \
            "apt in the system is told Acquire::Check-Valid-Until \"false\", this machine's is not" |
            paste -sd' ' >>"$logs/notes"
    fi
done
[ ! -f "$logs/notes" ] || sed 's/^/check-fresh-system: /' "$logs/notes" >&2

ns=""
# stop SIGNAL STATUS: a signal ends the run at once: the namespace is
# killed, the step under way recorded as stopped, the summary given. A
# terminal that is gone (SIGHUP, then EIO on every write) stops nothing of
# it: set -e is off, and the messages go through note.
stop() {
    trap '' INT TERM HUP
    set +e
    name=""
    [ -f "$logs/current" ] && IFS="$(printf '\t')" read -r name start log <"$logs/current"
    rm -f "$logs/current"
    if [ -n "$ns" ]; then
        # unshare's end takes its child, the namespace's first process, and
        # the kernel then every other; once that one is a zombie or gone,
        # none is left.
        kill -KILL "$ns" 2>/dev/null
        # Its end is no news (dash would say "Killed").
        wait "$ns" 2>/dev/null
        pid="" started=""
        [ -f "$state" ] && read -r pid started _ <"$state"
        tries=0
        while running "$pid" "$started"; do
            tries=$((tries + 1))
            [ "$tries" -lt 300 ] || {
                note "the namespace's processes are still ending"
                break
            }
            sleep 0.2
        done
    fi
    if [ -n "$name" ]; then
        note "SIG$1 stopped the step $name, $(($(date +%s) - start)) s into it"
        record "$name" "STOPPED:SIG$1" "$(($(date +%s) - start))" "$log" >/dev/null 2>&1
    else
        note "SIG$1 stopped the run between steps"
        record "(between steps)" "STOPPED:SIG$1" 0 - >/dev/null 2>&1
    fi
    clean_up "after SIG$1"
    summary 1
    note "stopped; the logs are in $logs"
    exit "$2"
}
# A signal is taken in the shell's own time, between commands or in the
# wait below, which it ends at once.
signal=""
trap 'signal=INT' INT
trap 'signal=TERM' TERM
trap 'signal=HUP' HUP

host_mnt=$(readlink /proc/self/ns/mnt)
export BIN2RAM_FRESH_CACHE="$cache" BIN2RAM_FRESH_URL="$url" BIN2RAM_FRESH_SECURITY="$security" \
    BIN2RAM_FRESH_BEGAN="$began" BIN2RAM_FRESH_EXPIRED="$expired" JOBS="$jobs" \
    BIN2RAM_FRESH_HOST_MNT="$host_mnt"
# Run in the background, waited for, so that a signal's trap runs at once.
# A session of its own: a Ctrl-C reaches this shell alone, which ends it all.
setpriv --pdeathsig KILL -- setsid -- unshare --mount --pid --uts --ipc --fork --kill-child --mount-proc -- \
    sh "$0" --in-namespace "$release" 9>&- &
ns=$!
# The namespace's first process, for a rerun to end if all else failed.
for _ in 1 2 3 4 5 6 7 8 9 10; do
    first=$(tr -d ' ' 2>/dev/null <"/proc/$ns/task/$ns/children" || true)
    if [ -n "$first" ]; then
        printf '%s %s %s\n' "$first" "$(cut -d' ' -f22 "/proc/$first/stat")" "$(readlink "/proc/$first/ns/pid")" \
            >"$state" 2>/dev/null || true
        break
    fi
    [ -z "$signal" ] || break
    sleep 0.2
done
status=0
[ -n "$signal" ] || wait "$ns" || status=$?
case $signal in
INT) stop INT 130 ;;
TERM) stop TERM 143 ;;
HUP) stop HUP 129 ;;
esac
trap - INT TERM HUP
# A namespace killed from outside leaves its step under way unrecorded.
if [ -f "$logs/current" ]; then
    IFS="$(printf '\t')" read -r name start log <"$logs/current"
    rm -f "$logs/current"
    note "the namespace ended with status $status during the step $name, $(($(date +%s) - start)) s into it"
    record "$name" "ENDED:$status" "$(($(date +%s) - start))" "$log" >/dev/null 2>&1 || true
fi
# The inside's own status is 0 or 1; a signal's 128 and more would say that
# this script was the one killed.
[ "$status" -le 1 ] || status=1
clean_up "after the run" || status=1
summary "$status"
exit "$status"
