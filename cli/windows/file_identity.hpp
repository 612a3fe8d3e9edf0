// One file on disk told from another by the identity records Windows gives
// of two open handles; apart from the system calls so that a test can hand
// it records of its own.
#ifndef BIN2RAM_CLI_WINDOWS_FILE_IDENTITY_HPP
#define BIN2RAM_CLI_WINDOWS_FILE_IDENTITY_HPP

#include <windows.h>

// An id of zero names no file.
bool has_file_id(const FILE_ID_INFO& id);

// The same volume and the same 128-bit id (ReFS ids do not fit in 64 bits).
bool same_file_id(const FILE_ID_INFO& a, const FILE_ID_INFO& b);

// The same volume serial number and 64-bit file index, which every system
// has; an index of zero, as for the id, names no file.
bool same_file_index(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);

#endif
