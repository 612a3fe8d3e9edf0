#!/bin/sh
# build-as-owner.sh BUILD_DIR COMMAND [ARGS...]
# Runs COMMAND, the build that `make install` starts with, as the owner of
# BUILD_DIR (or of the folder it is to be made in) when root runs it and that
# owner is someone else. Otherwise `sudo make install` before any build would
# leave a build folder owned by root, which its owner could then neither
# rebuild nor remove with make clean.
set -eu
dir=$1
shift
while [ ! -e "$dir" ]; do dir=$(dirname "$dir"); done
uid=$(stat -c %u "$dir")
if [ "$(id -u)" != 0 ] || [ "$uid" = 0 ]; then
    exec "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
    echo "make install: setpriv not found; $(sh "$(dirname "$0")/tools.sh" phrase setpriv)," \
        "or build as yourself first (make)" >&2
    exit 1
fi
home=$(getent passwd "$uid" | cut -d: -f6) || home=
[ -n "$home" ] && [ -d "$home" ] && export HOME="$home"
exec setpriv --reuid="$uid" --regid="$(stat -c %g "$dir")" --clear-groups "$@"
