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

// Whether `in` and `out` name one file that writing OUTFILE would destroy or
// that the run would wait on for ever: truncating it loses the program, and a
// pipe read and written by the run itself never ends. A name that does not
// exist yet is never the same file.
bool is_same_file(const std::filesystem::path& in, const std::filesystem::path& out);

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed, so that INFILE and OUTFILE never take their place and progress
// text never lands in OUTFILE. False when the null device cannot be opened.
// Does nothing on Windows, whose runtime keeps its standard streams apart
// from the files a program opens.
bool fill_standard_descriptors();

#endif
