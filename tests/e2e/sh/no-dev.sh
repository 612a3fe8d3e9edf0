#!/bin/sh
# no-dev.sh PROGRAM [ARG...]
# In a mount namespace of its own (unshare --mount --propagation private):
# mounts an empty tmpfs on /dev, so that there is no /dev/null, and runs
# PROGRAM with standard input closed.
mount -t tmpfs none /dev && exec "$@" <&-
