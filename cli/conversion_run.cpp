// Opens the two files in a fixed order with a fixed account on the console,
// hands them to the writer, and decides the status only once the output is
// flushed and closed, because a full disk often shows up only there.
#include "conversion_run.hpp"

#include <charconv>
#include <cstdio>
#include <new>
#include <string>

#include "../image/ram_writer.hpp"
#include "file_system.hpp"

namespace {

// Flushes and closes the output, reporting whether every byte reached it.
bool close_output(std::FILE* out)
{
    const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
    return std::fclose(out) == 0 && flushed;
}

// Standard output first, as it is often the same log: the lines told so far
// stand before the message, in the order in which things happened.
int fail(const char* message, int status)
{
    std::fflush(stdout);
    std::fputs(message, stderr);
    return status;
}

// "Error: INFILE holds N words, more than the 744 that fit", with N from a
// 64-bit count, printed without the C runtime's %lld, which old Windows
// runtimes lack.
int too_many_words(const char* in_name, long long words)
{
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits - 1, words);
    *end.ptr = '\0';
    std::fflush(stdout);
    std::fprintf(stderr, "Error: %s holds %s words, more than the 744 that fit\n", in_name, digits);
    return status_too_many_words;
}

// The progress account goes to standard output only while standard output
// is neither INFILE nor OUTFILE, so that no progress byte lands in either.
// While standard output may be one of them the lines are held back; once
// both files are known to be others they go out in their order, and once
// either may be standard output they are dropped, with every later line.
enum class account { telling, holding, silent };

struct progress {
    const char* in_name;
    account state;
    int lines;  // how many of the three early lines have been reached
};

void print_early_line(const progress& p, int line)
{
    if (line == 0)
        std::fputs("Attempting to open .bin file...\n", stdout);
    else if (line == 1)
        std::printf("...%s sucessfully opened\n", p.in_name);
    else
        std::fputs("Creating output file...\n", stdout);
}

void reach(progress& p)
{
    if (p.state == account::telling)
        print_early_line(p, p.lines);
    ++p.lines;
}

// A file that may be standard output silences the account for good.
void judge(progress& p, sameness standard_output)
{
    if (p.state == account::holding && standard_output != sameness::distinct)
        p.state = account::silent;
}

// For a file that never opened: its name, when it names one.
void judge_named(progress& p, const std::filesystem::path& name)
{
    if (p.state == account::holding)
        judge(p, standard_output_is_named(name));
}

// Called once INFILE and OUTFILE have both been judged.
void release(progress& p)
{
    if (p.state != account::holding)
        return;
    for (int line = 0; line < p.lines; ++line)
        print_early_line(p, line);
    p.state = account::telling;
}

int fail_after(progress& p, const char* message, int status)
{
    release(p);
    return fail(message, status);
}

int convert(int argc, arg_char* argv[])
{
    ignore_broken_pipes();
    if (!fill_standard_descriptors())
        return fail("Error: Cannot open /dev/null\n", status_no_null_device);
    if (argc < 3) {
        const std::string self = argc > 0 && argv[0] != nullptr ? shown_text(argv[0]) : "bin2ram";
        std::fflush(stdout);
        std::fprintf(stderr, "Syntax Error: %s: INFILE OUTFILE\n", self.c_str());
        return status_usage;
    }
    const std::string in_text = shown_text(argv[1]);
    const std::string out_text = shown_text(argv[2]);
    const char* in_name = in_text.c_str();
    const char* out_name = out_text.c_str();
    // The file system is given these; messages and header show the names as typed.
    const file_paths paths = file_paths_of(argv);
    progress p{in_name, standard_output_may_be_a_file() ? account::holding : account::telling, 0};

    reach(p);
    std::FILE* in = open_input(paths.in);
    if (in == nullptr) {
        judge_named(p, paths.in);
        judge_named(p, paths.out);
        return fail_after(p, "Error:Cannot open inputfile\n", status_no_input);
    }
    if (p.state == account::holding)
        judge(p, standard_output_is(in));
    reach(p);

    reach(p);
    const output_file out = open_output(in, paths.out);
    judge(p, out.standard_output);
    if (out.status == output_status::same_as_input)
        return fail_after(p, "Error: Outfile is the inputfile\n", status_no_output);
    if (out.status != output_status::opened)
        return fail_after(p, "Error: Outfile allocation failed\n", status_no_output);
    // The writer gathers whole blocks of its own; a stream buffer would only
    // split each of them into two writes.
    std::setvbuf(out.stream, nullptr, _IONBF, 0);
    release(p);
    const bool tell_progress = p.state == account::telling;
    if (tell_progress) {
        std::printf("...%s sucessuflly created\n", out_name);
        std::printf("Now writting contents of %s...\n", out_name);
    }
    return write_and_judge(out.stream, out_name, in, in_name, tell_progress);
}

}  // namespace

// A failed write means OUTFILE is not the module at all; a failed read means
// it is the module of less than INFILE; too many words means a module whole
// but too big. That is the order in which they are told.
int write_and_judge(std::FILE* out, const char* out_name, std::FILE* in, const char* in_name, bool tell_progress)
{
    const long long words = write_ram_module(out, out_name, in);

    if (!close_output(out))
        return fail("Error: Cannot write outfile\n", status_write_failed);
    if (std::ferror(in) != 0)
        return fail("Error: Cannot read inputfile\n", status_read_failed);
    if (words > load_region_words)
        return too_many_words(in_name, words);
    if (tell_progress)
        std::printf("...Writting contents of %s complete\n", out_name);
    return status_written;
}

// The file-name checks of std::filesystem build paths, which may fail to get
// memory; that must end in a status and a message like any other failure.
int run_conversion(int argc, arg_char* argv[])
{
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("Error: Out of memory\n", status_out_of_memory);
    }
}
