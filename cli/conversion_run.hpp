// The conversion run: checks the command line, opens INFILE and OUTFILE,
// writes the RAM module file and turns the outcome into an exit status.
#ifndef BIN2RAM_CLI_CONVERSION_RUN_HPP
#define BIN2RAM_CLI_CONVERSION_RUN_HPP

#include <cstdint>
#include <cstdio>

#include "file_system.hpp"

// Exit statuses. Success is 1, as build scripts written for this tool expect.
enum exit_status : std::int8_t {
    status_written = 1,
    status_usage = -1,
    status_no_input = -2,
    status_no_output = -3,
    status_read_failed = -4,
    status_too_many_words = -5,
    status_write_failed = -6,
    status_out_of_memory = -7,
    status_no_null_device = -8,  // a standard descriptor is closed and cannot be filled
};

// Runs one conversion for `bin2ram INFILE OUTFILE`; further arguments are
// ignored. Progress goes to standard output, each failure to standard error.
int run_conversion(int argc, arg_char* argv[]);

// The rest of the run once both files are open: writes the RAM module file,
// closes `out`, and returns the status, with its message if it is a failure.
// Of a write error, a read error and too many words, only the first is told.
// The completion line goes to standard output only with `tell_progress`:
// not when standard output is INFILE or OUTFILE itself.
int write_and_decide_status(std::FILE* out, const char* out_name, std::FILE* in, const char* in_name,
                            bool tell_progress = true);

#endif
