// One file on disk told from another by the identity records Windows gives
// of two open handles; apart from the system calls so that a test can hand
// it records of its own.
#ifndef BIN2RAM_CLI_WINDOWS_FILE_IDENTITY_HPP
#define BIN2RAM_CLI_WINDOWS_FILE_IDENTITY_HPP

#include <windows.h>

#include "../file_system.hpp"

// An id of zero names no file.
bool has_file_id(const FILE_ID_INFO& id);

// The 128-bit id (ReFS ids do not fit in 64 bits) and the volume. Other ids
// are other files; the same id is one file on one volume serial number, two
// files on two nonzero ones, and cannot be told where one serial is 0 and
// the other not (Wine's handle made from a Unix descriptor has a serial of
// 0). An id of zero on either side cannot be told either.
sameness same_file_id(const FILE_ID_INFO& a, const FILE_ID_INFO& b);

// The same rules for the 64-bit file index, which every system has; an
// index of zero, as for the id, names no file.
sameness same_file_index(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

#endif
