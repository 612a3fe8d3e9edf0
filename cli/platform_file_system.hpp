// The calls that differ per platform, on which the shared file_system.cpp
// builds the rest of file_system.hpp. Each platform's source (unix/,
// windows/) defines these and the calls of file_system.hpp that are its
// alone; what both do alike is written once, in file_system.cpp.
#ifndef BIN2RAM_CLI_PLATFORM_FILE_SYSTEM_HPP
#define BIN2RAM_CLI_PLATFORM_FILE_SYSTEM_HPP

#include <cstdio>
#include <filesystem>

#include "file_system.hpp"

// OUTFILE opened for writing in text mode, created when it does not exist
// and never truncated, and standard output against it: against the open
// file, or, when it cannot be opened (`stream` null), against the file its
// name names.
struct untruncated_output {
    std::FILE* stream;
    sameness standard_output;
};

untruncated_output open_untruncated(const std::filesystem::path& name);

// The open INFILE against the open OUTFILE: `unknown` when either identity
// cannot be read.
sameness input_against_output(std::FILE* in, std::FILE* out);

// Truncates OUTFILE when it is a file on disk; false when that fails, or
// when what kind of file it is cannot be read.
bool truncate_output(std::FILE* out);

#endif
