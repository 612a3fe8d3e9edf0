// The names under which INFILE and OUTFILE are opened. The messages and the
// header comment show argv[i] as typed; only the calls that touch the file
// system take the name from here.
#ifndef BIN2RAM_CLI_FILE_NAME_HPP
#define BIN2RAM_CLI_FILE_NAME_HPP

#include <cstdio>
#include <filesystem>

// The file name of command-line argument i (1 <= i < argc). On POSIX it is
// the bytes of argv[i]. On Windows it is the argument as the wide-character
// command line holds it, so that a name outside the ANSI code page opens too,
// provided the C runtime split the command line into the same arguments.
std::filesystem::path file_name(int argc, char* argv[], int i);

// std::fopen of that name, with the same modes ("r", "w": text mode).
std::FILE* open_file(const std::filesystem::path& name, const char* mode);

#endif
