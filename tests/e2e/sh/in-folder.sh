#!/bin/sh
# in-folder.sh FOLDER PROGRAM [ARG...]
# Runs PROGRAM in FOLDER (relative to the current one, a symbolic link to a
# folder elsewhere included): the program's current folder is then FOLDER's
# real path, which Wine names by the drive it lies on.
cd "$1" || exit 2
shift
exec "$@"
