// The names under which INFILE and OUTFILE are opened. The messages and the
// header comment show argv[i] as typed; only the calls that touch the file
// system take the name from here.
#ifndef BIN2RAM_CLI_FILE_NAME_HPP
#define BIN2RAM_CLI_FILE_NAME_HPP

#include <cstdio>
#include <filesystem>

// The names to open INFILE and OUTFILE by.
struct file_paths {
    std::filesystem::path in;
    std::filesystem::path out;
};

// The file names of arguments 1 and 2 (argc >= 3), from one split of the
// command line. On POSIX they are the bytes of argv. On Windows they are the
// arguments as the wide-character command line holds them, so that a name
// outside the ANSI code page opens too, provided the C runtime split the
// command line into the same arguments.
file_paths file_paths_of(int argc, char* argv[]);

// std::fopen of that name, with the same modes ("r", "w": text mode).
std::FILE* open_file(const std::filesystem::path& name, const char* mode);

#endif
