// Writes the RAM module file line by line as the words arrive. Output is
// gathered into one fixed block that goes to the stream whenever it is full,
// so that a run makes a handful of writes for a small image and one write per
// block for a large one. A word is written piece by piece as it is read, so
// that neither side ever holds a whole word.
#include "ram_writer.hpp"

#include <cstring>

#include "bin_reader.hpp"
#include "memory_image.hpp"
#include "vhdl_text.hpp"

namespace {

constexpr std::string_view element_open = "   \"";
constexpr std::string_view element_close = "\",\n";
constexpr std::size_t word_digits = 16;

void put_lines(ram_output& out, std::string_view line, long long count)
{
    for (long long i = 0; i < count; ++i)
        put_text(out, line);
}

// A VHDL comment ends at a line feed, carriage return, vertical tab or form
// feed. Each of these in the name is written as '?', so that the header stays
// one comment line and word k stays on line 279 + k.
void put_header_name(ram_output& out, std::string_view name)
{
    constexpr std::string_view line_ends = "\n\r\v\f";
    for (;;) {
        const std::size_t stop = name.find_first_of(line_ends);
        put_text(out, name.substr(0, stop));
        if (stop == std::string_view::npos)
            return;
        put_text(out, "?");
        name.remove_prefix(stop + 1);
    }
}

// One of each per process, in static storage rather than on the stack: 192
// KiB of blocks would not fit a small stack limit. Their pages are untouched
// zero pages until a run fills them, so a small image costs little.
bin_input input_record;
ram_output output_record;

}  // namespace

void flush_output(ram_output& out)
{
    if (!out.failed && out.used != 0 && std::fwrite(out.block, 1, out.used, out.stream) != out.used)
        out.failed = true;
    out.used = 0;
}

void put_text(ram_output& out, std::string_view text)
{
    if (out.failed)
        return;
    while (text.size() > write_block_size - out.used) {
        const std::size_t room = write_block_size - out.used;
        text.copy(out.block + out.used, room);
        out.used += room;
        text.remove_prefix(room);
        flush_output(out);
        if (out.failed)
            return;
    }
    text.copy(out.block + out.used, text.size());
    out.used += text.size();
}

// Built in place when it fits the block, which it nearly always does.
void put_element_line(ram_output& out, std::string_view word)
{
    const std::size_t length = element_open.size() + word.size() + element_close.size();
    if (length > write_block_size - out.used || out.failed) {
        put_text(out, element_open);
        put_text(out, word);
        put_text(out, element_close);
        return;
    }
    char* line = out.block + out.used;
    std::memcpy(line, element_open.data(), element_open.size());
    line += element_open.size();
    if (word.size() == word_digits)  // the usual word, copied as one fixed-size move
        std::memcpy(line, word.data(), word_digits);
    else
        std::memcpy(line, word.data(), word.size());
    std::memcpy(line + word.size(), element_close.data(), element_close.size());
    out.used += length;
}

long long write_ram_module(std::FILE* out_stream, std::string_view out_name, std::FILE* in_stream)
{
    ram_output& out = output_record;
    start_output(out, out_stream);
    put_text(out, "-- ");
    put_header_name(out, out_name);
    put_text(out, " ");
    put_text(out, vhdl_text::credit_text);
    for (const memory_image::preset_run& run : memory_image::preset_region)
        put_lines(out, run.text, run.times);

    bin_input& in = input_record;
    start_input(in, in_stream);
    long long n = 0;
    std::string_view piece;
    if (!out.failed && skip_leading_token(in)) {
        while (!out.failed && next_word(in, piece)) {
            ++n;
            if (!in.in_word) {
                put_element_line(out, piece);
                continue;
            }
            // A word that runs past the block goes out as it is read.
            put_text(out, element_open);
            put_text(out, piece);
            while (!out.failed && next_word_piece(in, piece))
                put_text(out, piece);
            put_text(out, element_close);
        }
    }

    // None when the program fills the load region or runs past it.
    put_lines(out, vhdl_text::zero_line, memory_image::load_words - n);
    put_text(out, vhdl_text::closing_text);
    flush_output(out);
    return n;
}
