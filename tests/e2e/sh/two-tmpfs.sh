#!/bin/sh
# two-tmpfs.sh PROGRAM [ARG...]
# In a mount namespace of its own: mounts two fresh tmpfs on a/ and b/,
# whose first files get the same inode number, copies demo.bin to
# a/prog.bin and runs PROGRAM. Then copies b/out.vhd to out.vhd, before the
# mounts go with the namespace, and exits with PROGRAM's status, or 99 if
# the two inode numbers differ, as the case would then prove nothing.
mkdir a b && mount -t tmpfs none a && mount -t tmpfs none b && cp demo.bin a/prog.bin && "$@"
status=$?
cp b/out.vhd out.vhd && [ "$(stat -c %i a/prog.bin)" = "$(stat -c %i b/out.vhd)" ] || status=99
exit $status
