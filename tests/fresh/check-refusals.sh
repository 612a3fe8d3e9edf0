#!/bin/sh
# check-refusals.sh SOURCE_DIR
# What the fresh-system check refuses before it does anything, root or not:
#   - BIN2RAM_FRESH_CACHE set but empty once took the default without a word;
#   - a symlink one level below the cache (CACHE/bookworm -> elsewhere) was
#     followed, and the run removed elsewhere/run and elsewhere/logs; so
#     would one two levels below, or the lock;
#   - --in-namespace, the check's own step into its namespaces, could be
#     called by hand, and would then mount on the host.
# Each run is given JOBS=not-a-number too: a refusal missed ends there, at
# the next check and before anything is done, with words that are not the
# case's, and the case fails.
set -eu
script=$1/scripts/check-fresh-system.sh
work=$(mktemp -d /tmp/bin2ram-refusals.XXXXXX)
trap 'rm -rf "$work"' EXIT
work=$(CDPATH='' cd -- "$work" && pwd -P)
mkdir -p "$work/elsewhere/run" "$work/one" "$work/two/bookworm" "$work/lock"
ln -s "$work/elsewhere" "$work/one/bookworm"
ln -s "$work/elsewhere/run" "$work/two/bookworm/run"
ln -s "$work/elsewhere/lock" "$work/lock/trixie.lock"

status=0
# CASE | CACHE (@ the work folder; "unset", or "" for set but empty) | THE CHECK'S ARGUMENTS | SAID
while IFS='|' read -r name cache args said; do
    name=$(printf '%s' "$name" | sed 's/ *$//')
    cache=$(printf '%s' "$cache" | sed "s/^ *//; s/ *$//; s|@|$work|")
    args=$(printf '%s' "$args" | sed 's/^ *//; s/ *$//')
    said=$(printf '%s' "$said" | sed "s/^ *//; s|@|$work|")
    case $cache in
    unset) set -- env -u BIN2RAM_FRESH_CACHE ;;
    '""') set -- env BIN2RAM_FRESH_CACHE= ;;
    *) set -- env BIN2RAM_FRESH_CACHE="$cache" ;;
    esac
    set -- "$@" sh "$script"
    for arg in $args; do set -- "$@" "$arg"; done
    if out=$(JOBS=not-a-number "$@" 2>&1 </dev/null); then
        echo "FAIL: $name: the check took it: $out"
        status=1
    elif ! printf '%s\n' "$out" | grep -qF -- "$said"; then
        echo "FAIL: $name: the refusal does not say \"$said\": $out"
        status=1
    else
        echo "ok: $name: $out"
    fi
done <<CASES
cache set but empty        | ""     | bookworm              | BIN2RAM_FRESH_CACHE is set but empty
a symlink below the cache  | @/one  | bookworm              | @/one/bookworm is a symbolic link
a symlink two levels below | @/two  | bookworm              | @/two/bookworm/run is a symbolic link
the lock a symlink         | @/lock | trixie                | @/lock/trixie.lock is a symbolic link
--in-namespace by hand     | @/one  | --in-namespace trixie | is the check's own step into its namespaces
--in-namespace, no release | unset  | --in-namespace        | is the check's own step into its namespaces
an unknown release         | unset  | sid                   | not sid
CASES
# Nothing was followed: the folder the links point to is as it was.
if [ -n "$(find "$work/elsewhere" -mindepth 1 ! -path "$work/elsewhere/run")" ]; then
    echo "FAIL: the check wrote through a link: $(find "$work/elsewhere" -mindepth 1)"
    status=1
fi
exit $status
