#!/bin/sh
# install-test-deps.sh [GROUP|TOOL...]
# Installs the Debian packages of tests/tools.txt's GROUPs and TOOLs (by
# default the groups test, root and lint: what `make test` and `make lint`
# drive beyond a C++17 compiler and CMake). A package is installed only when it is not installed already,
# so a machine that has everything pays for one dpkg-query and nothing else.
set -eu
here=$(dirname "$0")
[ $# -gt 0 ] || set -- test root lint

tools=""
for name in "$@"; do
    group=$(sh "$here/tools.sh" group "$name")
    tools="$tools ${group:-$name}"
done
# shellcheck disable=SC2086 # one tool a word
packages=$(sh "$here/tools.sh" packages $tools)
# The packages dpkg has installed, each by its name and by NAME:ARCH, as the
# table may name one of another architecture (wine32:i386).
have=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Package}:${Architecture}\n' 2>/dev/null |
    awk '$1 == "ii" { print $2; print $3 }')
need=""
for package in $packages; do
    echo "$have" | grep -qxF "$package" || need="$need $package"
done

[ -z "$need" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "install-test-deps: missing:$need; run this script as root to install them" >&2
    exit 1
fi

case " $need " in
*:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;;
esac

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086 # one package a word
apt-get install -y -qq --no-install-recommends $need
