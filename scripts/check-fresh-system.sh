#!/bin/sh
# check-fresh-system.sh
# The README's steps alone, on a fresh Debian bookworm minbase system, as a
# new user takes them: what the machines the project is developed on cannot
# show, since they have the tools already. Run as root; part of the release
# routine (CONTRIBUTING.md), not of make test, as it needs root and the
# package archive.
#
# The base system comes from debootstrap, from the bookworm mirror that this
# machine's apt sources name, and is kept in the cache folder and reused;
# each run works in a copy of it. A bundle of the tree's HEAD is all the run
# sees of the tree, so nothing untracked helps. Inside, as root (typing the
# README's sudo lines without sudo), in a folder whose path holds a space and
# a quote: apt update, apt install git, git clone, the requirements line,
# make demo, install-test-deps.sh, every tool of the groups test, root and
# lint on root's PATH, make test, CI=true bash .ci/run; then, as a new user
# under umask 077, in a clone of their own: make demo and make test. It ends
# with one summary: each step's status and time, and the skip lists of the
# make test runs. The logs stay in the cache folder.
#
# Environment:
#   BIN2RAM_FRESH_CACHE  the cache folder (default /var/cache/bin2ram-fresh-system),
#                        a plain absolute path outside the tree, empty or made
#                        by this script
#   JOBS                 handed to the makes inside (default 2)
#   BIN2RAM_FRESH_KEEP   1: leave the run's system in place (unmounted) for a look
set -eu
umask 022
here=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "check-fresh-system: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "run it as root: it makes a Debian system with debootstrap and enters it with chroot"
cache=${BIN2RAM_FRESH_CACHE:-/var/cache/bin2ram-fresh-system}
jobs=${JOBS:-2}
# Mount points are found by their paths below the cache; a plain path keeps
# that exact.
case $cache in
/*) ;;
*) fail "BIN2RAM_FRESH_CACHE must be an absolute path, not $cache" ;;
esac
case $cache in
*[!A-Za-z0-9._/-]*) fail "BIN2RAM_FRESH_CACHE may hold only letters, digits and . _ / -: $cache" ;;
esac
case $cache/ in
"$here"/*) fail "the cache folder $cache lies in the tree; give one outside it" ;;
esac
case $jobs in
'' | *[!0-9]*) fail "JOBS must be a number, not $jobs" ;;
esac
base=$cache/base
run=$cache/run
archives=$cache/archives
logs=$cache/logs
suite=bookworm
arch=$(dpkg --print-architecture)

# The cache folder is this script's alone, as it removes what it finds there
# under its own names: an existing folder must be one it made.
mark=$cache/.bin2ram-fresh-system
if [ -d "$cache" ] && [ ! -f "$mark" ] && [ -n "$(find "$cache" -mindepth 1 -maxdepth 1 | head -n 1)" ]; then
    fail "$cache holds files that this script did not make; give BIN2RAM_FRESH_CACHE a folder of its own"
fi
mkdir -p "$cache" "$archives"
touch "$mark"
# One run at a time: a second would remove the first one's system under it.
exec 9>"$cache/.lock"
flock --nonblock 9 || fail "another run uses $cache; wait for it to end"

# The first mirror of this machine's apt sources that serves bookworm, in
# the one-line form (sources.list, *.list) or deb822 (*.sources).
mirror() {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed 's/#.*//; s/\[[^]]*\]//' "$f" |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite && $2 ~ /^https?:\/\// { print $2; exit }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$suite" '
            function stanza() {
                if (deb && enabled && uri != "" && (" " suites " ") ~ (" " suite " ")) { print uri; exit }
                deb = 0; enabled = 1; uri = ""; suites = ""
            }
            BEGIN { enabled = 1 }
            /^[[:space:]]*#/ { next }
            /^[[:space:]]*$/ { stanza(); next }
            { key = tolower($1); $1 = "" }
            key == "types:" { deb = (" " $0 " ") ~ / deb / }
            key == "uris:" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:\/\//) { uri = $i; break } }
            key == "suites:" { suites = $0 }
            key == "enabled:" { enabled = ($2 != "no") }
            END { stanza() }' "$f"
    done
}
url=$(mirror | head -n 1)
[ -n "$url" ] || fail "no apt source of this machine serves $suite over http or https; nothing to debootstrap from"

# The mount points below DIR, deepest first (mountinfo writes a blank as \040).
mounts_under() {
    awk -v dir="$1" '{ p = $5; gsub(/\\040/, " ", p); if (p == dir || index(p, dir "/") == 1) print length(p), p }' \
        /proc/self/mountinfo | sort -rn | cut -d' ' -f2-
}
# Stops what still runs inside DIR (a wineserver, a test cut short), frees
# the loop devices over its files, and unmounts everything below it.
release() {
    dir=$1
    for attempt in 1 2 3 4 5; do
        pids=""
        for p in /proc/[0-9]*; do
            [ "$(readlink "$p/root" 2>/dev/null)" = "$dir" ] && pids="$pids ${p#/proc/}"
        done
        [ -z "$pids" ] && break
        # shellcheck disable=SC2086 # one id a word
        kill -KILL $pids 2>/dev/null || true
        sleep "$attempt"
    done
    losetup --list --noheadings --raw -O NAME,BACK-FILE 2>/dev/null |
        while read -r dev file; do
            case $file in "$dir"/*) losetup --detach "$dev" || true ;; esac
        done
    mounts_under "$dir" | while IFS= read -r m; do
        umount "$m" 2>/dev/null || umount --lazy "$m" || true
    done
    if [ -n "$(mounts_under "$dir")" ]; then
        echo "check-fresh-system: still mounted below $dir:" >&2
        mounts_under "$dir" >&2
        return 1
    fi
}
# Removes a system folder the script made, once nothing is mounted below it.
remove() {
    release "$1" || fail "left $1 in place, as something is still mounted there"
    rm -rf --one-file-system "$1"
}

cleanup() {
    status=$?
    trap - EXIT INT TERM HUP
    if [ -d "$run" ]; then
        if [ "${BIN2RAM_FRESH_KEEP:-}" = 1 ]; then
            release "$run" || status=1
            echo "check-fresh-system: kept the system in $run"
        else
            remove "$run" || status=1
        fi
    fi
    [ -d "$base.new" ] && { remove "$base.new" || status=1; }
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# What a run stopped half way left behind goes first.
[ -d "$run" ] && remove "$run"
[ -d "$logs" ] && rm -rf "$logs"
mkdir "$logs"
summary=$logs/summary.txt
: >"$logs/steps"
began=$(date +%s)

# record NAME STATUS SECONDS LOG
record() {
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(($(date +%s) - began))" "$4" >>"$logs/steps"
    printf '%-28s %-6s %5ss  (%s)\n' "$1" "$2" "$3" "$4"
}
n=0
failed=0
# step NAME COMMAND...: runs it with its output in a log of its own.
step() {
    name=$1
    shift
    n=$((n + 1))
    log=$logs/$(printf %02d "$n")-$name.log
    start=$(date +%s)
    status=0
    "$@" >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" = 0 ]; then result=ok; else result="FAIL:$status"; failed=1; fi
    record "$name" "$result" "$(($(date +%s) - start))" "$log"
    return "$status"
}

if [ ! -f "$base/.bin2ram-base-complete" ]; then
    packages=$(sh "$here/scripts/tools.sh" packages debootstrap) || fail "the tool table has no row debootstrap"
    # shellcheck disable=SC2086 # one package a word
    command -v debootstrap >/dev/null 2>&1 || step install-debootstrap \
        sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"' sh $packages ||
        fail "cannot install debootstrap (see $log)"
    [ -d "$base.new" ] && remove "$base.new"
    [ -d "$base" ] && remove "$base"
    step debootstrap debootstrap --variant=minbase --arch="$arch" "$suite" "$base.new" "$url" ||
        fail "debootstrap from $url failed (see $log)"
    release "$base.new" || fail "debootstrap left mounts below $base.new"
    # debootstrap keeps the packages it fetched; a fresh system has none.
    rm -f "$base.new"/var/cache/apt/archives/*.deb
    touch "$base.new/.bin2ram-base-complete"
    mv "$base.new" "$base"
else
    record base-reused ok 0 "$base"
fi

step copy-base cp -a "$base" "$run" || fail "cannot copy $base"
rm "$run/.bin2ram-base-complete"
# As a container's: / is a mount point of its own, with /proc, /sys, /dev.
mount --bind "$run" "$run"
mount --make-private "$run"
mount -t proc proc "$run/proc"
mount -t sysfs -o ro sysfs "$run/sys"
mount --bind /dev "$run/dev"
mount --bind /dev/pts "$run/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$run/dev/shm"
# apt's downloads are kept between runs, so that a second run does not fetch
# them again; the package lists start empty each time, as on a new system.
mount --bind "$archives" "$run/var/cache/apt/archives"
cp /etc/resolv.conf "$run/etc/resolv.conf"

# The bundle is the URL to clone; root and the new user each work in a
# folder whose path holds a space and a quote.
bundle=/srv/bin2ram.bundle
git -C "$here" bundle create "$run$bundle" HEAD >"$logs/bundle.log" 2>&1 ||
    fail "cannot bundle the tree's HEAD (see $logs/bundle.log)"
# The commit the run tries is the bundle's, whatever is committed meanwhile.
tried=$(git bundle list-heads "$run$bundle" HEAD | cut -c1-7)
root_dir="/srv/first try/it's new"
user=newcomer
user_dir="/home/$user/my work/it's mine"
mkdir -p "$run$root_dir"
path_root=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
path_user=/usr/local/bin:/usr/bin:/bin:/usr/games

# The shell inside: in DIR, LINE with the ARGs as its $1...
# shellcheck disable=SC2016 # expanded by that shell
inner='cd "$1" && line=$2 && shift 2 && exec sh -c "$line" sh "$@"'
# as_root DIR LINE [ARG...]: LINE typed at root's prompt in DIR (the ARGs
# its $1...); an apt line's question is answered yes, as a user would.
as_root() {
    case $2 in
    "apt "*) yes=y ;;
    *) yes="" ;;
    esac
    dir=$1
    shift
    printf '%s\n' "$yes" | chroot "$run" env -i HOME=/root USER=root LOGNAME=root TERM=dumb PATH="$path_root" \
        JOBS="$jobs" sh -c "$inner" sh "$dir" "$@"
}
# as_user DIR LINE [ARG...]: the same at the new user's prompt, under umask
# 077, with the PATH that Debian gives a user (no sbin folder in it).
as_user() {
    dir=$1
    shift
    chroot "$run" setpriv --reuid="$user" --regid="$user" --init-groups \
        env -i HOME="/home/$user" USER="$user" LOGNAME="$user" TERM=dumb PATH="$path_user" JOBS="$jobs" \
        sh -c "umask 077 && $inner" sh "$dir" "$@" </dev/null
}
# readme LINE: LINE as README.md writes it, with root's sudo taken off;
# fails when README.md no longer has it, so that the check follows it.
readme() {
    grep -qF -- "$1" "$here/README.md" || {
        echo "check-fresh-system: README.md no longer says: $1" >&2
        return 1
    }
    printf '%s\n' "$1" | sed 's/^sudo //'
}
# readme_step NAME as_root|as_user DIR LINE [ARG...]: LINE must be README.md's;
# its URL is the bundle.
readme_step() {
    name=$1 who=$2 dir=$3 line=$4
    shift 4
    line=$(readme "$line") || { record "$name" FAIL:readme 0 -; failed=1; return 1; }
    step "$name" "$who" "$dir" "$(printf '%s\n' "$line" | sed "s|URL|$bundle|")" "$@"
}
tree="$root_dir/bin2ram"
user_tree="$user_dir/bin2ram"

# Every tool of the table, but the bracketed ones (libraries, tried by
# their tests), is a command on root's PATH once the install is done.
# shellcheck disable=SC2016 # expanded by the shell inside
tools_found='status=0
for tool in $(sh scripts/tools.sh group test root lint); do
    case $tool in "["*) continue ;; esac
    if found=$(command -v "$tool"); then
        echo "found: $tool ($found)"
    else
        echo "not found on the PATH of root: $tool, from $(sh scripts/tools.sh packages "$tool" | paste -sd" ")"
        status=1
    fi
done
exit $status'
# shellcheck disable=SC2016
clone='mkdir -p "$1" && cd "$1" && exec git clone "$2" bin2ram'

{
    readme_step apt-update as_root / "sudo apt update" &&
        readme_step apt-install-git as_root / "sudo apt install git" &&
        readme_step clone as_root "$root_dir" "git clone URL bin2ram" &&
        readme_step requirements as_root "$tree" "sudo apt install g++ cmake make"
} || fail "the first steps failed; see $logs"
readme_step make-demo as_root "$tree" "make demo" || true
readme_step install-test-deps as_root "$tree" "sudo sh scripts/install-test-deps.sh" || true
step tools-on-root-path as_root "$tree" "$tools_found" || true
readme_step make-test as_root "$tree" "make test" || true
step ci-run as_root "$tree" "CI=true bash .ci/run" || true

step add-user chroot "$run" useradd --create-home --shell /bin/bash "$user" || true
step user-clone as_user "/home/$user" "$clone" "$user_dir" "$bundle" || true
readme_step user-make-demo as_user "$user_tree" "make demo" || true
readme_step user-make-test as_user "$user_tree" "make test" || true

{
    echo
    echo "check-fresh-system: $suite minbase from $url, JOBS=$jobs, HEAD $tried"
    printf '%-28s %-9s %8s %10s\n' step status seconds "since start"
    while IFS="$(printf '\t')" read -r name result secs since _; do
        printf '%-28s %-9s %8s %10s\n' "$name" "$result" "$secs" "$since"
    done <"$logs/steps"
    while IFS="$(printf '\t')" read -r name _ _ _ log; do
        case $name in make-test | ci-run | user-make-test) ;; *) continue ;; esac
        echo
        echo "Skips of $name:"
        sed -n '/^Skipped/,$p' "$log" | grep -v '^make: \*\*\*' || true
    done <"$logs/steps"
    echo
    if [ "$failed" = 0 ]; then echo "check-fresh-system: every step passed"; else echo "check-fresh-system: FAILED; the logs are in $logs"; fi
} | tee "$summary"
[ "$failed" = 0 ]
