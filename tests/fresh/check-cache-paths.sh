#!/bin/sh
# check-cache-paths.sh SOURCE_DIR
# The fresh-system check takes a cache folder only in its own plain,
# resolved form, since every cleanup compares it with the kernel's paths: a
# trailing /, a //, a /./, a .. or a symlink on the way matched no mount and
# once let a cleanup delete through live bind mounts. Each spelling is
# refused, naming the form to give; the plain form is taken. Needs no root:
# the path is judged before anything else.
set -eu
script=$1/scripts/check-fresh-system.sh
tree=$(CDPATH='' cd -- "$1" && pwd -P)
# A folder of plain letters, whatever the build folder is called.
work=$(mktemp -d /tmp/bin2ram-cache-paths.XXXXXX)
trap 'rm -rf "$work"' EXIT
work=$(CDPATH='' cd -- "$work" && pwd -P)
mkdir "$work/real"
ln -s real "$work/link"
ln -s "$work/real/cache" "$work/cache-link"
mkdir "$work/real/cache"

status=0
# CASE PATH WANTED SAID: @ is the work folder; WANTED take or refuse; SAID a
# text the refusal holds (- for none).
while read -r name path wanted said; do
    path=$(printf '%s\n' "$path" | sed "s|@|$work|")
    said=$(printf '%s\n' "$said" | sed "s|@|$work|")
    if out=$(sh "$script" --check-cache "$path" 2>&1); then got=take; else got=refuse; fi
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: $name: $path was meant to $wanted, but the check did $got: $out"
        status=1
    elif [ "$said" != - ] && ! printf '%s\n' "$out" | grep -qF -- "$said"; then
        echo "FAIL: $name: the refusal of $path does not say \"$said\": $out"
        status=1
    else
        echo "ok: $name: $got $path"
    fi
done <<CASES
plain            @/real/cache            take    -
trailing-slash   @/real/cache/           refuse  is @/real/cache;
double-slash     @/real//cache           refuse  is @/real/cache;
dot              @/real/./cache          refuse  is @/real/cache;
dot-dot          @/real/x/../cache       refuse  is @/real/cache;
symlink-on-way   @/link/cache            refuse  is @/real/cache;
symlink-itself   @/cache-link            refuse  is @/real/cache;
not-yet-made     @/link/new              refuse  is @/real/new;
relative         real/cache              refuse  must be an absolute path
root             /                       refuse  may not be /
CASES
# The tree's own folders are refused, whatever their spelling.
case $tree in
*[!A-Za-z0-9._/-]*) ;;
*)
    if out=$(sh "$script" --check-cache "$tree/build/fresh-cache" 2>&1) ||
        ! printf '%s\n' "$out" | grep -qF "lies in the tree"; then
        echo "FAIL: in-the-tree: $tree/build/fresh-cache was not refused as a folder of the tree: $out"
        status=1
    else
        echo "ok: in-the-tree: refuse $tree/build/fresh-cache"
    fi
    ;;
esac
exit $status
