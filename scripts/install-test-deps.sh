#!/bin/sh
# install-test-deps.sh [GROUP|TOOL...]
# Installs the Debian packages of tests/tools.txt's GROUPs and TOOLs (by
# default the groups test, root and lint: what `make test` and `make lint`
# drive beyond a C++17 compiler and CMake). A package is installed only when
# it is not installed already, so a machine that has everything pays for one
# dpkg-query and nothing else.
#
# It changes nothing until apt has said, in its simulate mode, that it can
# install every package needed on this release: a package of an architecture
# dpkg does not know yet (wine32:i386) is simulated with that architecture
# given to apt as an option, and the architecture is added to dpkg only once
# the simulation passes. Where it fails, the script names the packages that
# this release cannot install, and leaves the system as it was but for apt's
# package lists, which it refreshes first, as `apt update` does.
# tests/tools/check-install-deps.py runs it against stand-ins for dpkg and apt.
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

# The architectures of the packages needed that dpkg does not know yet.
native=$(dpkg --print-architecture)
foreign=$(dpkg --print-foreign-architectures)
add=""
# shellcheck disable=SC2086 # one package a word
for arch in $(printf '%s\n' $need | sed -n 's/^[^:]*://p' | sort -u); do
    [ "$arch" = "$native" ] || printf '%s\n' "$foreign" | grep -qxF "$arch" || add="$add $arch"
done
# apt told of every architecture, those to add included, until dpkg knows them.
archs=""
if [ -n "$add" ]; then
    for arch in $native $foreign $add; do archs="$archs -o APT::Architectures::=$arch"; done
fi

export DEBIAN_FRONTEND=noninteractive LC_ALL=C
# shellcheck disable=SC2086 # one option a word
apt-get $archs update -qq
# shellcheck disable=SC2086 # one package a word
if ! said=$(apt-get $archs install -s -qq --no-install-recommends $need 2>&1); then
    release=$(sed -n 's/^PRETTY_NAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
    lacking=""
    for package in $need; do
        # shellcheck disable=SC2086 # one option a word
        apt-get $archs install -s -qq --no-install-recommends "$package" >/dev/null 2>&1 ||
            lacking="$lacking $package"
    done
    printf '%s\n' "$said" | grep '^E:' >&2 || printf '%s\n' "$said" >&2
    if [ -n "$lacking" ]; then
        echo "install-test-deps: ${release:-this release} cannot install:$lacking; nothing was installed${add:+ and no architecture added}" >&2
    else
        echo "install-test-deps: apt cannot install$need together on ${release:-this release}; nothing was installed${add:+ and no architecture added}" >&2
    fi
    exit 1
fi

for arch in $add; do dpkg --add-architecture "$arch"; done
# shellcheck disable=SC2086 # one option, one package a word
apt-get $archs install -y -qq --no-install-recommends $need
