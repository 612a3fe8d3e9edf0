// One file told from another by what fstat says of two open files; apart
// from the system calls so that a test can hand it records of its own.
#ifndef BIN2RAM_CLI_UNIX_FILE_IDENTITY_HPP
#define BIN2RAM_CLI_UNIX_FILE_IDENTITY_HPP

#include <sys/stat.h>

// Whether writing one would destroy the other or wait on the run itself: the
// same regular file, FIFO or pipe, or block device, by device and inode; or
// one block device by two of its nodes. A character device (a terminal,
// /dev/null) may be both.
bool same_file(const struct stat& a, const struct stat& b);

// Whether a file of this kind could be the one that another name reaches:
// what same_file compares.
bool may_be_shared(const struct stat& file);

#endif
