// The names under which INFILE and OUTFILE are opened, and the text in which
// the messages and the header comment show them. On Windows the two differ:
// the file system is given the wide-character name, the console and the
// header the ANSI text, as the program always printed it.
#ifndef BIN2RAM_CLI_FILE_NAME_HPP
#define BIN2RAM_CLI_FILE_NAME_HPP

#include <cstdio>
#include <filesystem>
#include <string>

// A character of the entry routine's argv: on Windows wmain's, the C
// runtime's one split of the wide-character command line.
#ifdef _WIN32
using arg_char = wchar_t;
#else
using arg_char = char;
#endif

// The names to open INFILE and OUTFILE by.
struct file_paths {
    std::filesystem::path in;
    std::filesystem::path out;
};

// The file names of arguments 1 and 2 (argc >= 3), as argv holds them.
file_paths file_paths_of(arg_char* argv[]);

// An argument as the messages and the header show it. On POSIX its bytes; on
// Windows its text in the ANSI code page, as the runtime's ANSI argv holds it:
// a character the code page lacks becomes a best-fit letter or '?'.
std::string shown_text(const arg_char* argument);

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
