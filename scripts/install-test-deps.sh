#!/bin/sh
# install-test-deps.sh [GROUP|TOOL...]
# Installs the Debian packages of tests/tools.txt's GROUPs and TOOLs (by
# default the groups test, root and lint: what `make test` and `make lint`
# drive beyond a C++17 compiler and CMake). A package is installed only when
# it is not installed already, so a machine that has everything pays for one
# dpkg-query and nothing else.
#
# It changes nothing until apt has said, in its simulate mode, that it can
# install what it is about to: a package of an architecture dpkg does not
# know yet (wine32:i386) is simulated with that architecture given to apt as
# an option, and the architecture is added to dpkg only once the simulation
# passes. Where this release lacks a package (forky has no wine for now),
# every tool that needs it is left out whole, its other packages and their
# architecture too, and the rest is installed all the same; the script names
# what it left out and exits 1, so that CI fails while `make test` runs
# everything else and names the missing tools in its skips.
# tests/tools/check-install-deps.py runs it against stand-ins for dpkg and apt.
set -eu
# No pathname expansion: the table's bracketed tools ([GoogleTest]) are
# words split from a list, and would match a one-letter file of the folder.
set -f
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

native=$(dpkg --print-architecture)
foreign=$(dpkg --print-foreign-architectures)
# new_archs PACKAGE...: the architectures of the PACKAGEs that dpkg does not
# know yet, one a line.
new_archs() {
    for arch in $(printf '%s\n' "$@" | sed -n 's/^[^:]*://p' | sort -u); do
        [ "$arch" = "$native" ] || printf '%s\n' "$foreign" | grep -qxF "$arch" || echo "$arch"
    done
}
# apt_options ARCH...: apt told of every architecture, those ARCHs
# included, until dpkg knows them; nothing when there are none to add.
apt_options() {
    [ $# -gt 0 ] || return 0
    for arch in $native $foreign "$@"; do printf ' %s' -o "APT::Architectures::=$arch"; done
}
# shellcheck disable=SC2086 # one package a word
add=$(new_archs $need)
# shellcheck disable=SC2086 # one architecture a word
archs=$(apt_options $add)

# several WORD THING...: WORD, or its plural where there is more than one THING.
several() {
    word=$1
    shift
    if [ $# -le 1 ]; then echo "$word"; else
        case $word in it) echo them ;; *) echo "${word}s" ;; esac
    fi
}

export DEBIAN_FRONTEND=noninteractive LC_ALL=C
release=$(sed -n 's/^PRETTY_NAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
release=${release:-this release}
# shellcheck disable=SC2086 # one option a word
apt-get $archs update -qq
lacking=""
# shellcheck disable=SC2086 # one package a word
if ! said=$(apt-get $archs install -s -qq --no-install-recommends $need 2>&1); then
    for package in $need; do
        # shellcheck disable=SC2086 # one option a word
        apt-get $archs install -s -qq --no-install-recommends "$package" >/dev/null 2>&1 ||
            lacking="$lacking $package"
    done
    printf '%s\n' "$said" | grep '^E:' >&2 || printf '%s\n' "$said" >&2
    if [ -z "$lacking" ]; then
        echo "install-test-deps: apt cannot install$need together on $release; nothing was installed${add:+ and no architecture added}" >&2
        exit 1
    fi
    # The tools left out: each that needs a package this release lacks. What
    # is installed: the missing packages of every other tool.
    left_out="" keep=""
    for tool in $tools; do
        these=$(sh "$here/tools.sh" packages "$tool")
        # shellcheck disable=SC2086 # one package a word
        if printf '%s\n' $lacking | grep -qxF "$these"; then
            case " $left_out " in *" $tool "*) ;; *) left_out="$left_out $tool" ;; esac
        else
            keep="$keep $these"
        fi
    done
    rest=""
    for package in $need; do
        # shellcheck disable=SC2086 # one package a word
        printf '%s\n' $keep | grep -qxF "$package" && rest="$rest $package"
    done
    # shellcheck disable=SC2086 # one word each
    echo "install-test-deps: $release cannot install:$lacking; the $(several tool $left_out) left out for want of $(several it $lacking):$left_out" >&2
    dropped=""
    # shellcheck disable=SC2086 # one architecture a word
    for arch in $add; do
        printf '%s\n' $rest | grep -q ":$arch\$" || dropped="$dropped $arch"
    done
    # shellcheck disable=SC2086 # one package a word
    add=$(new_archs $rest)
    # shellcheck disable=SC2086 # one architecture a word
    archs=$(apt_options $add)
    # shellcheck disable=SC2086 # one architecture a word
    [ -z "$dropped" ] || echo "install-test-deps: no $(several architecture $dropped) added for $(several it $left_out):$dropped" >&2
    if [ -z "$rest" ]; then
        echo "install-test-deps: nothing else was missing" >&2
        exit 1
    fi
    # shellcheck disable=SC2086 # one option, one package a word
    if ! said=$(apt-get $archs install -s -qq --no-install-recommends $rest 2>&1); then
        printf '%s\n' "$said" | grep '^E:' >&2 || printf '%s\n' "$said" >&2
        echo "install-test-deps: apt cannot install$rest together on $release; nothing was installed${add:+ and no architecture added}" >&2
        exit 1
    fi
    need=$rest
fi

for arch in $add; do dpkg --add-architecture "$arch"; done
# shellcheck disable=SC2086 # one option, one package a word
apt-get $archs install -y -qq --no-install-recommends $need
if [ -n "$lacking" ]; then
    # shellcheck disable=SC2086 # one package a word
    echo "install-test-deps: installed$need; $release lacks$lacking, so \`make test\` skips what needs $(several it $lacking)" >&2
    exit 1
fi
