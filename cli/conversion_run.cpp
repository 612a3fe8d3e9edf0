// Opens the two files in a fixed order with a fixed account on the console,
// hands them to the writer, and decides the status only once the output is
// flushed and closed, because a full disk often shows up only there.
#include "conversion_run.hpp"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "../image/memory_image.hpp"
#include "../image/ram_writer.hpp"
#include "file_system.hpp"

namespace {

// Flushes and closes the output, reporting whether every byte reached it.
bool close_output(std::FILE* out)
{
    const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
    return std::fclose(out) == 0 && flushed;
}

// Every message goes out through here, gathered into one write where it
// fits. Standard output goes first, as it is often the same log: the lines
// told so far stand before the message, in the order in which things
// happened. A standard output that cannot be written changes nothing here.
int fail(int status, std::initializer_list<std::string_view> message)
{
    std::fflush(stdout);
    char text[1024];
    std::size_t used = 0;
    for (const std::string_view part : message) {
        if (part.size() > sizeof text - used) {
            std::fwrite(text, 1, used, stderr);
            used = 0;
        }
        if (part.size() > sizeof text) {
            std::fwrite(part.data(), 1, part.size(), stderr);
            continue;
        }
        part.copy(text + used, part.size());
        used += part.size();
    }
    std::fwrite(text, 1, used, stderr);
    return status;
}

// A count in decimal digits, without the C runtime's %lld, which old
// Windows runtimes lack.
struct decimal {
    char digits[24];
    std::size_t size;
};

decimal decimal_of(long long value)
{
    decimal d{};
    d.size = static_cast<std::size_t>(std::to_chars(d.digits, d.digits + sizeof d.digits, value).ptr - d.digits);
    return d;
}

int too_many_words(const char* in_name, long long words)
{
    const decimal count = decimal_of(words);
    const decimal fit = decimal_of(memory_image::load_words);
    return fail(status_too_many_words, {"Error: ", in_name, " holds ", {count.digits, count.size},
                                        " words, more than the ", {fit.digits, fit.size}, " that fit\n"});
}

// The progress account, every line of it in the order of the run. A line
// may name INFILE or OUTFILE between its two fixed parts.
enum class named : unsigned char { nothing, infile, outfile };

struct account_line {
    const char* before;
    named name;
    const char* after;
};

constexpr account_line account[] = {
    {"Attempting to open .bin file...\n", named::nothing, ""},
    {"...", named::infile, " sucessfully opened\n"},
    {"Creating output file...\n", named::nothing, ""},
    {"...", named::outfile, " sucessuflly created\n"},
    {"Now writting contents of ", named::outfile, "...\n"},
    {"...Writting contents of ", named::outfile, " complete\n"},
};

// The lines of the account by what the run has got to.
enum account_step : unsigned char {
    opening_input,
    input_opened,
    creating_output,
    output_created,
    writing,
    written,
};

// The account goes to standard output only while standard output is
// neither INFILE nor OUTFILE, so that no progress byte lands in either.
// While standard output may be one of them the lines are held back; once
// both files are known to be others the held lines go out in their order
// and the later ones as they come; once either may be standard output, or
// standard output cannot be written (a pipe whose reader has gone), every
// line is dropped, the later ones too.
enum class account_state : unsigned char { telling, holding, dropping };

struct progress {
    const char* in_name;
    const char* out_name;
    account_state state;
    int reached;  // how many lines of the account the run has got to
};

void print_line(progress& p, int line)
{
    const account_line& text = account[line];
    std::fputs(text.before, stdout);
    if (text.name != named::nothing)
        std::fputs(text.name == named::infile ? p.in_name : p.out_name, stdout);
    std::fputs(text.after, stdout);
    if (std::ferror(stdout) != 0)
        p.state = account_state::dropping;
}

// The run has got to `line`: it goes out now, or waits while it is held.
void tell(progress& p, account_step line)
{
    if (p.state == account_state::telling)
        print_line(p, line);
    p.reached = line + 1;
}

// One of the two files against standard output: a file that may be it
// drops the account for good.
void drop_if_standard_output(progress& p, sameness standard_output)
{
    if (p.state == account_state::holding && standard_output != sameness::distinct)
        p.state = account_state::dropping;
}

// The same for a file that never opened: standard output against the file
// its name names, if any.
void drop_if_standard_output_by_name(progress& p, const std::filesystem::path& name)
{
    if (p.state == account_state::holding)
        drop_if_standard_output(p, standard_output_is_named(name));
}

// Once INFILE and OUTFILE have both been compared with standard output: the
// held lines go out, if neither may be it.
void tell_held_lines(progress& p)
{
    if (p.state != account_state::holding)
        return;
    p.state = account_state::telling;
    for (int line = 0; line < p.reached && p.state == account_state::telling; ++line)
        print_line(p, line);
}

int fail_after_held_lines(progress& p, int status, std::initializer_list<std::string_view> message)
{
    tell_held_lines(p);
    return fail(status, message);
}

int convert(int argc, arg_char* argv[])
{
    ignore_broken_pipes();
    if (!fill_standard_descriptors())
        return fail(status_no_null_device, {"Error: Cannot open /dev/null\n"});
    if (argc < 3) {
        const std::string self = argc > 0 && argv[0] != nullptr ? shown_text(argv[0]) : "bin2ram";
        return fail(status_usage, {"Syntax Error: ", self, ": INFILE OUTFILE\n"});
    }
    const std::string in_text = shown_text(argv[1]);
    const std::string out_text = shown_text(argv[2]);
    // The file system is given these; messages and header show the names as typed.
    const file_paths paths = file_paths_of(argv);
    progress p{in_text.c_str(), out_text.c_str(),
               standard_output_may_be_a_file() ? account_state::holding : account_state::telling, 0};

    tell(p, opening_input);
    std::FILE* in = open_input(paths.in);
    if (in == nullptr) {
        drop_if_standard_output_by_name(p, paths.in);
        drop_if_standard_output_by_name(p, paths.out);
        return fail_after_held_lines(p, status_no_input, {"Error:Cannot open inputfile\n"});
    }
    if (p.state == account_state::holding)
        drop_if_standard_output(p, standard_output_is(in));
    tell(p, input_opened);

    tell(p, creating_output);
    const output_file out = open_output(in, paths.out);
    drop_if_standard_output(p, out.standard_output);
    if (out.status == output_status::same_as_input)
        return fail_after_held_lines(p, status_no_output, {"Error: Outfile is the inputfile\n"});
    if (out.status != output_status::opened)
        return fail_after_held_lines(p, status_no_output, {"Error: Outfile allocation failed\n"});
    // The writer gathers whole blocks of its own; a stream buffer would only
    // split each of them into two writes.
    std::setvbuf(out.stream, nullptr, _IONBF, 0);
    tell_held_lines(p);
    tell(p, output_created);
    tell(p, writing);
    return write_and_decide_status(out.stream, p.out_name, in, p.in_name, p.state == account_state::telling);
}

}  // namespace

// A failed write means OUTFILE is not the module at all; a failed read means
// it is the module of less than INFILE; too many words means a module whole
// but too big. That is the order in which they are told.
int write_and_decide_status(std::FILE* out, const char* out_name, std::FILE* in, const char* in_name,
                            bool tell_progress)
{
    const long long words = write_ram_module(out, out_name, in);

    if (!close_output(out))
        return fail(status_write_failed, {"Error: Cannot write outfile\n"});
    if (std::ferror(in) != 0)
        return fail(status_read_failed, {"Error: Cannot read inputfile\n"});
    if (words > memory_image::load_words)
        return too_many_words(in_name, words);
    if (tell_progress) {
        progress p{in_name, out_name, account_state::telling, written};
        tell(p, written);
    }
    return status_written;
}

// The file-name checks of std::filesystem build paths, which may fail to get
// memory; that must end in a status and a message like any other failure.
int run_conversion(int argc, arg_char* argv[])
{
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail(status_out_of_memory, {"Error: Out of memory\n"});
    }
}
