#!/bin/sh
# tmpfs-probe.sh: in a mount namespace of its own, mounts a tmpfs on the
# folder probe/ of the current folder and makes a file there, as
# two-tmpfs.sh will.
mount -t tmpfs none probe && : >probe/file
