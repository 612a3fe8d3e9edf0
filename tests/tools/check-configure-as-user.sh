#!/bin/sh
# check-configure-as-user.sh SOURCE_DIR WORK_DIR
# Configure as a user who is not root, with the PATH Debian gives a user
# (no sbin folder in it), with CI unset and with CI=true: a tool of
# tests/tools.txt that is installed in /usr/sbin or /sbin is never said to
# be missing, and the tests of the group root are said to need root. As
# root, the user is nobody, in a copy of the tree that nobody can reach.
set -eu
src=$1 work=$2
fail() { echo "FAIL: $*"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
user_path=/usr/local/bin:/usr/bin:/bin

in_sbin=""
for tool in $(sh "$src/scripts/tools.sh" group test root lint); do
    if [ -x "/usr/sbin/$tool" ] || [ -x "/sbin/$tool" ]; then in_sbin="$in_sbin $tool"; fi
done
[ -n "$in_sbin" ] ||
    exec python3 "$src/scripts/skip.py" cannot-run "no tool of the tool table is installed in /usr/sbin or /sbin here"

mkdir -p "$work"
if [ "$(id -u)" = 0 ]; then
    reach=$(mktemp -d)
    trap 'rm -rf "$reach"' EXIT
    chmod 755 "$reach"
    sh "$here/../make/copy-tree.sh" "$src" "$reach/src"
    chown -R nobody "$reach"
    tree=$reach/src build=$reach/build
    as_user() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
else
    tree=$src build=$work/build
    as_user() { "$@"; }
fi

# The WHATs of the group root, as configure names them.
root_whats=$(sh "$src/scripts/tools.sh" rows | awk -F '\t' '$1 == "root" { print $4 }' | sort -u)
[ -n "$root_whats" ] || fail "the tool table has no row of the group root"

for ci in "" true; do
    log=$work/configure${ci:+-ci}.log
    as_user env -i HOME=/nonexistent PATH="$user_path" CI="$ci" cmake -S "$tree" -B "$build" >"$log" 2>&1 ||
        { cat "$log"; fail "configure as a user${ci:+ under CI=true} failed"; }
    grep 'bin2ram: tests of' "$log" | sed 's/^-- /  /'
    # "...: NAME, NAME not found; install ..."
    for tool in $in_sbin; do
        if grep 'not found; install' "$log" | sed 's/ not found; install.*//; s/.*: //' | tr ',' '\n' |
            sed 's/^ *//' | grep -qxF "$tool"; then
            where=/sbin/$tool
            [ -x "/usr/sbin/$tool" ] && where=/usr/sbin/$tool
            fail "configure${ci:+ under CI=true} says $tool is not found, though $where is there"
        fi
    done
    echo "$root_whats" | while IFS= read -r what; do
        want="bin2ram: tests of $what: will be skipped (this system cannot run it): needs root"
        grep -qF -- "$want" "$log" || fail "configure${ci:+ under CI=true} as a user does not say: $want"
    done
done
echo "ok: configure as a user finds$in_sbin in the sbin folders and says the group root needs root"
