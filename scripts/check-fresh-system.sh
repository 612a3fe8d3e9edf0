#!/bin/sh
# check-fresh-system.sh [RELEASE]
# The README's steps alone, on a fresh Debian minbase system of RELEASE
# (bookworm, the default, or trixie), as a new user takes them: what the
# machines the project is developed on cannot show, since they have the
# tools already. Run as root; part of the release routine, not of make test,
# as it needs root and the package archive (tests/fresh/README.md). With
# JOBS=4 on 15 CPUs and a near mirror, about 6 minutes a release; the two
# releases may run at once, each with a lock of its own.
#
# The base system comes from mmdebstrap, from the Debian mirror and security
# mirror that this machine's apt knows (apt-get indextargets), with the
# release's own sources written into it: main, RELEASE-updates and
# RELEASE-security. It is kept in the cache folder, one a release, and
# reused; each run works in a copy of it. A bundle of the tree's HEAD is all
# the run sees of the tree, README.md included, so nothing uncommitted helps.
#
# The system lives in a mount and process namespace of its own (unshare),
# whose first process dies with this script (setpriv --pdeathsig, unshare
# --kill-child), SIGKILL included; with it go every process and every mount
# of the run, which the host never sees. Its /dev is a tmpfs of its own with
# the device nodes a system needs. SIGINT, SIGTERM and SIGHUP stop it at
# once, naming the step they stopped; a rerun says what an earlier run left
# and it cleaned (processes of its namespace, loop devices over its files,
# the copy of the system).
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
#                        empty or made by this script
#   JOBS                 handed to the makes inside (default 2)
#   BIN2RAM_FRESH_KEEP   1: leave the run's system in place for a look
#
# Without root, for the tests (tests/fresh/):
#   check-fresh-system.sh --check-cache PATH        exits 0 if PATH would be taken
#   check-fresh-system.sh --readme-line STEP [FILE] the text STEP runs, from
#                                                   FILE (default README.md)
set -eu
umask 022
here=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd -P)
fail() {
    echo "check-fresh-system: $*" >&2
    exit 1
}

# check_cache PATH: fails unless PATH may be the cache folder. Every
# cleanup compares it with the kernel's paths (mountinfo), so it must be
# the very text the kernel gives.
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
--in-namespace)
    inside=1
    release=$2
    ;;
-*) fail "usage: check-fresh-system.sh [bookworm | trixie]" ;;
*)
    inside=""
    release=${1:-bookworm}
    [ $# -le 1 ] || fail "usage: check-fresh-system.sh [bookworm | trixie]"
    ;;
esac
case $release in
bookworm | trixie) ;;
*) fail "the release is bookworm or trixie, not $release" ;;
esac

[ "$(id -u)" = 0 ] || fail "run it as root: it makes a Debian system and runs it in namespaces of its own"
cache=${BIN2RAM_FRESH_CACHE:-/var/cache/bin2ram-fresh-system}
check_cache "$cache"
jobs=${JOBS:-2}
case $jobs in
'' | *[!0-9]*) fail "JOBS must be a number, not $jobs" ;;
esac
rel=$cache/$release
base=$rel/base
run=$rel/run
archives=$rel/archives
logs=$rel/logs
state=$rel/namespace
arch=$(dpkg --print-architecture)

# record NAME STATUS SECONDS LOG: the times since the start of the run.
if [ -n "$inside" ]; then began=$BIN2RAM_FRESH_BEGAN; else began=$(date +%s); fi
record() {
    printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(($(date +%s) - began))" "$4" >>"$logs/steps"
    printf '%-28s %-14s %5ss  (%s)\n' "$1" "$2" "$3" "$4"
}

# --- inside the namespaces ---------------------------------------------------
if [ -n "$inside" ]; then
    url=$BIN2RAM_FRESH_URL
    security=$BIN2RAM_FRESH_SECURITY
    n=$(wc -l <"$logs/steps")
    failed=0
    # step NAME COMMAND...: runs it with its output in a log of its own; the
    # step under way is in logs/current, for a stop to name.
    step() {
        name=$1
        shift
        n=$((n + 1))
        log=$logs/$(printf %02d "$n")-$name.log
        start=$(date +%s)
        printf '%s\t%s\t%s\n' "$name" "$start" "$log" >"$logs/current"
        status=0
        "$@" >"$log" 2>&1 </dev/null || status=$?
        rm -f "$logs/current"
        if [ "$status" = 0 ]; then result=ok; else result="FAIL:$status"; failed=1; fi
        record "$name" "$result" "$(($(date +%s) - start))" "$log"
        return "$status"
    }

    if [ ! -f "$base/.bin2ram-base-complete" ]; then
        rm -rf --one-file-system "$base" "$base.new"
        # Root mode: its mounts are this namespace's. No packages kept, no
        # package lists: a fresh system has none.
        step mmdebstrap mmdebstrap --mode=root --variant=minbase --format=directory --arch="$arch" \
            "$release" "$base.new" "deb $url $release main" "deb $url $release-updates main" \
            "deb $security $release-security main" || fail "mmdebstrap failed (see $log)"
        touch "$base.new/.bin2ram-base-complete"
        mv "$base.new" "$base"
    else
        record base-reused ok 0 "$base"
    fi

    step copy-base cp -a "$base" "$run" || fail "cannot copy $base"
    rm "$run/.bin2ram-base-complete"
    # As a container's: / is a mount point of its own, with /proc, /sys and
    # a /dev of its own; all of them this namespace's.
    mount --bind "$run" "$run"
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
    # apt's downloads are kept between runs, so that a second run does not
    # fetch them again; the package lists start empty, as on a new system.
    mount --bind "$archives" "$run/var/cache/apt/archives"
    cp /etc/resolv.conf "$run/etc/resolv.conf"

    bundle=/srv/bin2ram.bundle
    git -C "$here" bundle create "$run$bundle" HEAD >"$logs/bundle.log" 2>&1 ||
        fail "cannot bundle the tree's HEAD (see $logs/bundle.log)"
    # The commit tried is the bundle's, whatever is committed meanwhile; its
    # README.md is the one whose lines are run.
    tried=$(git bundle list-heads "$run$bundle" HEAD | cut -d' ' -f1)
    printf '%s\n' "$tried" >"$logs/commit"
    readme=$logs/README.md
    git -C "$here" show "$tried:README.md" >"$readme" || fail "cannot read README.md of $tried"
    root_dir="/srv/first try/it's new"
    user=newcomer
    user_dir="/home/$user/my work/it's mine"
    mkdir -p "$run$root_dir"
    path_root=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    path_user=/usr/local/bin:/usr/bin:/bin:/usr/games

    # The shell inside: in DIR, LINE with the ARGs as its $1...
    # shellcheck disable=SC2016 # expanded by that shell
    inner='cd "$1" && line=$2 && shift 2 && exec sh -c "$line" sh "$@"'
    # shellcheck disable=SC2317 # called through step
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
    # shellcheck disable=SC2317 # called through step
    # as_user DIR LINE [ARG...]: the same at the new user's prompt, under
    # umask 077, with the PATH that Debian gives a user (no sbin folder).
    as_user() {
        dir=$1
        shift
        chroot "$run" setpriv --reuid="$user" --regid="$user" --init-groups \
            env -i HOME="/home/$user" USER="$user" LOGNAME="$user" TERM=dumb PATH="$path_user" \
            JOBS="$jobs" sh -c "umask 077 && $inner" sh "$dir" "$@" </dev/null
    }
    # readme_step NAME as_root|as_user DIR [STEP]: README.md's line of STEP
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
    # The new user's id: the first from 1000 on that no user, group or
    # process of the host has, nor a user or group of the system.
    # shellcheck disable=SC2016
    add_user='used=$1
shift
id=1000
while cut -d: -f3 /etc/passwd /etc/group | cat - "$used" | grep -qx "$id"; do id=$((id + 1)); done
groupadd --gid "$id" "$1" && useradd --create-home --shell /bin/bash --uid "$id" --gid "$id" "$1" &&
    echo "the user $1 has the id $id"'
    cp "$logs/host-ids" "$run/srv/host-ids"

    {
        readme_step apt-update as_root / &&
            readme_step apt-install-git as_root / &&
            readme_step clone as_root "$root_dir" &&
            readme_step requirements as_root "$tree"
    } || fail "the first steps failed; see $logs"
    readme_step make-demo as_root "$tree" || true
    readme_step install-test-deps as_root "$tree" || true
    step tools-on-root-path as_root "$tree" "$tools_found" || true
    readme_step make-test as_root "$tree" || true
    step ci-run as_root "$tree" "CI=true bash .ci/run" || true

    step add-user as_root / "$add_user" /srv/host-ids "$user" || true
    step user-clone as_user "/home/$user" "$clone" "$user_dir" "$bundle" || true
    readme_step user-make-demo as_user "$user_tree" make-demo || true
    readme_step user-make-test as_user "$user_tree" make-test || true
    exit "$failed"
fi

# --- on the host -------------------------------------------------------------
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
mirror() {
    # shellcheck disable=SC2016 # apt's own fields
    apt-get indextargets --format '$(SITE) $(CODENAME) $(LABEL)' 'Identifier: Packages' 9>&- |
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
    # shellcheck disable=SC2086 # one package a word
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages; } 9>&- ||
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
# clean_up WHAT: ends what a run left, saying so after WHAT: the processes
# of its namespace (by the pid, start time and namespace of its first
# process, so that no process of another is hit), loop devices over its
# files, and the copy of the system and an unfinished base, once nothing
# is mounted there.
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
            echo "check-fresh-system: $1: killed the processes of the namespace $ns" >&2
            said=1
        fi
        rm -f "$state"
    fi
    for dir in "$run" "$base.new"; do
        [ -d "$dir" ] || continue
        dev=$(stat -c '%Hd:%Ld' "$dir")
        losetup --list --noheadings --raw -O NAME,BACK-MAJ:MIN,BACK-INO 2>/dev/null |
            while read -r loop on ino; do
                [ "$on" = "$dev" ] || continue
                [ -n "$(find "$dir" -xdev -inum "$ino" -print -quit 2>/dev/null)" ] || continue
                losetup --detach "$loop" && echo "check-fresh-system: $1: detached $loop, over a file of $dir" >&2
            done
        if [ -n "$(mounts_under "$dir")" ]; then
            echo "check-fresh-system: $1: left $dir in place, as these are mounted there:" >&2
            mounts_under "$dir" >&2
            return 1
        fi
        if [ "$dir" = "$run" ] && [ "${BIN2RAM_FRESH_KEEP:-}" = 1 ] && [ "$1" != "before this run" ]; then
            echo "check-fresh-system: kept the system in $run" >&2
            continue
        fi
        rm -rf --one-file-system "$dir" 9>&-
        echo "check-fresh-system: $1: removed $dir" >&2
        said=1
    done
    [ -n "$said" ] || [ "$1" != "before this run" ] || echo "check-fresh-system: $1: nothing left by an earlier run" >&2
}

summary() {
    {
        echo
        echo "check-fresh-system: $release minbase from $url and $security, JOBS=$jobs," \
            "HEAD $(cut -c1-7 "$logs/commit" 2>/dev/null || echo '(not bundled)')"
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
    } | tee "$logs/summary.txt"
}

# What a run stopped half way left goes first.
clean_up "before this run" || fail "cannot clean what an earlier run left"
rm -rf "$logs"
mkdir "$logs"
: >"$logs/steps"
# The ids of the host's users, groups and processes, none of which the new
# user may take.
{
    cut -d: -f3 /etc/passwd /etc/group
    awk '/^(Uid|Gid):/ { print $2, $3, $4, $5 }' /proc/[0-9]*/status 2>/dev/null | tr ' ' '\n'
} | sort -un >"$logs/host-ids"

ns=""
# stop SIGNAL STATUS: a signal ends the run at once: the namespace is
# killed, the step under way recorded as stopped.
# shellcheck disable=SC2317 # called by the traps
stop() {
    trap '' INT TERM HUP
    name=""
    [ -f "$logs/current" ] && IFS="$(printf '\t')" read -r name start log <"$logs/current"
    rm -f "$logs/current"
    if [ -n "$ns" ]; then
        # unshare's end takes its child, the namespace's first process, and
        # the kernel then every other; once that one is a zombie or gone,
        # none is left.
        kill -KILL "$ns" 2>/dev/null || true
        # Its end is no news (dash would say "Killed").
        wait "$ns" 2>/dev/null || true
        pid="" started=""
        [ -f "$state" ] && read -r pid started _ <"$state"
        tries=0
        while running "$pid" "$started"; do
            tries=$((tries + 1))
            [ "$tries" -lt 300 ] || { echo "check-fresh-system: the namespace's processes are still ending" >&2; break; }
            sleep 0.2
        done
    fi
    if [ -n "$name" ]; then
        echo "check-fresh-system: SIG$1 stopped the step $name, $(($(date +%s) - start)) s into it" >&2
        record "$name" "STOPPED:SIG$1" "$(($(date +%s) - start))" "$log" >/dev/null
    else
        echo "check-fresh-system: SIG$1 stopped the run between steps" >&2
    fi
    clean_up "after SIG$1" || true
    summary 1 >/dev/null
    echo "check-fresh-system: stopped; the logs are in $logs" >&2
    exit "$2"
}
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM
trap 'stop HUP 129' HUP

export BIN2RAM_FRESH_CACHE="$cache" BIN2RAM_FRESH_URL="$url" BIN2RAM_FRESH_SECURITY="$security" \
    BIN2RAM_FRESH_BEGAN="$began" JOBS="$jobs"
# Run in the background, waited for, so that a signal's trap runs at once.
# A session of its own: a Ctrl-C reaches this shell alone, which ends it all.
setpriv --pdeathsig KILL -- setsid -- unshare --mount --pid --fork --kill-child --mount-proc -- \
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
    sleep 0.2
done
status=0
wait "$ns" || status=$?
trap - INT TERM HUP
clean_up "after the run" || status=1
summary "$status"
exit "$status"
