// What the conversion run asks of the file system: the names INFILE and
// OUTFILE are opened by and the text they are shown in, opening both files,
// telling one open file from another, and the standard descriptors. What
// every platform does alike is file_system.cpp; the calls that differ are in
// one source per platform (unix/, windows/), behind platform_file_system.hpp. On POSIX a name is
// bytes and a file is its device and inode; on Windows a name is wide
// characters, shown in its ANSI text, and a file is its volume and its id.
#ifndef BIN2RAM_CLI_FILE_SYSTEM_HPP
#define BIN2RAM_CLI_FILE_SYSTEM_HPP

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

// INFILE opened for reading in text mode, or null when it cannot be opened
// or is a folder (told by the open file, not looked up again by name).
std::FILE* open_input(const std::filesystem::path& name);

// Whether standard output could turn out to be INFILE or OUTFILE: a file on
// disk, a FIFO or a pipe. A terminal or another character device cannot.
bool standard_output_may_be_a_file();

// Whether standard output is a given file. `unknown` when either identity
// cannot be read; the caller then takes it for the same file.
enum class sameness : unsigned char { distinct, same, unknown };

// Standard output against an open file, by the open files.
sameness standard_output_is(std::FILE* stream);

// Standard output against the file that `name` names, for a file that never
// opened. Looks the name up without creating or changing anything; a name
// that names no file is `distinct`. It decides only where progress goes,
// never what is created, truncated or refused.
sameness standard_output_is_named(const std::filesystem::path& name);

enum class output_status : unsigned char {
    opened,          // `stream` is OUTFILE, truncated, ready for writing
    cannot_open,     // not opened, or the open files could not be told apart
    same_as_input,   // OUTFILE is INFILE; it was left untouched
};

struct output_file {
    output_status status;
    std::FILE* stream;          // OUTFILE in text mode when `opened`, else null
    sameness standard_output;   // standard output against OUTFILE, whatever the status
};

// Opens OUTFILE for writing in text mode, creating it when it does not exist.
// It is opened without truncating, compared with the open `in` and with
// standard output, and truncated only once it is known not to be `in`. One
// regular file, FIFO or pipe, or block device may not be both; a character
// device may. When either identity cannot be read the answer is
// `cannot_open`, and nothing is truncated. A newly made file gets the mode
// 0666 less the umask, as with fopen. Standard output is compared with the
// open OUTFILE, or with the file its name names when it could not be opened.
output_file open_output(std::FILE* in, const std::filesystem::path& name);

// Makes a write to a pipe whose reader has gone fail with an error, as any
// failed write does, rather than end the process: a dead standard output
// then costs the progress text and nothing else, and a dead OUTFILE is a
// write error with its status and message. POSIX ignores SIGPIPE. Windows
// sends no signal: such a write fails by itself (ERROR_NO_DATA; under Wine,
// a Unix pipe gives ERROR_PIPE_NOT_CONNECTED), which the C runtime turns
// into EINVAL and the stream's error indicator.
void ignore_broken_pipes();

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed, so that INFILE and OUTFILE never take their place and progress
// text never lands in OUTFILE. False when the null device cannot be opened.
// Does nothing on Windows, whose runtime keeps its standard streams apart
// from the files a program opens.
bool fill_standard_descriptors();

#endif
