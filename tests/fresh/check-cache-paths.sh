#!/bin/sh
# check-cache-paths.sh SOURCE_DIR
# The fresh-system check takes a cache folder only in its own plain,
# resolved form, since every cleanup compares it with the kernel's paths: a
# trailing /, a //, a /./, a .. or a symlink on the way matched no mount and
# once let a cleanup delete through live bind mounts. Each spelling is
# refused, naming the form to give; the plain form is taken. So is a space,
# which mountinfo writes as \040, and a folder anywhere in the tree. Needs no
# root: the path is judged before anything else.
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
# CASE PATH WANTED SAID: @ is the work folder, % a space; WANTED take or
# refuse; SAID a text the refusal holds (- for none).
while read -r name path wanted said; do
    path=$(printf '%s\n' "$path" | sed "s|@|$work|; s|%| |g")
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
space            @/real/my%cache         refuse  may hold only letters
space-at-end     @/real/cache%           refuse  may hold only letters
quote            @/real/it's             refuse  may hold only letters
CASES
# The tree's own folders are refused, wherever they are in it: its build
# folder, another, and the tree itself (a spelling the kernel can give).
case $tree in
*[!A-Za-z0-9._/-]*) echo "ok: in-the-tree: not tried, as $tree has other characters than the cache may" ;;
*)
    for inside in "$tree/build/fresh-cache" "$tree/fresh-cache" "$tree/doc/fresh-cache" "$tree"; do
        if out=$(sh "$script" --check-cache "$inside" 2>&1) ||
            ! printf '%s\n' "$out" | grep -qF "lies in the tree"; then
            echo "FAIL: in-the-tree: $inside was not refused as a folder of the tree: $out"
            status=1
        else
            echo "ok: in-the-tree: refuse $inside"
        fi
    done
    ;;
esac
exit $status
