// Writes the RAM module file line by line as the words arrive. Output is
// gathered into large blocks before it reaches the stream, so that a run makes
// a handful of writes for a small image and stays at copy speed for a large one.
#include "ram_writer.hpp"

#include <string>

#include "bin_reader.hpp"
#include "vhdl_text.hpp"

namespace {

constexpr std::size_t write_block_size = std::size_t{1} << 16;

constexpr std::string_view zero_line = "   \"0000000000000000\",\n";
constexpr std::string_view element_open = "   \"";
constexpr std::string_view element_close = "\",\n";

void flush_pending(std::FILE* out, std::string& pending)
{
    std::fwrite(pending.data(), 1, pending.size(), out);
    pending.clear();
}

// Adds text to the block being gathered, handing full blocks to the stream.
void put(std::FILE* out, std::string& pending, std::string_view text)
{
    if (pending.size() + text.size() > write_block_size) {
        flush_pending(out, pending);
        if (text.size() >= write_block_size) {
            std::fwrite(text.data(), 1, text.size(), out);
            return;
        }
    }
    pending.append(text);
}

void put_lines(std::FILE* out, std::string& pending, std::string_view line, long long count)
{
    for (long long i = 0; i < count; ++i)
        put(out, pending, line);
}

}  // namespace

long long write_ram_module(std::FILE* out, std::string_view out_name, std::FILE* in)
{
    std::string pending;
    pending.reserve(write_block_size);

    put(out, pending, "-- ");
    put(out, pending, out_name);
    put(out, pending, " ");
    put(out, pending, vhdl_text::credit_text);
    put(out, pending, vhdl_text::module_head);
    put_lines(out, pending, vhdl_text::fill_line, 31);
    put(out, pending, vhdl_text::six_line_block);
    put_lines(out, pending, vhdl_text::fill_line, 218);

    std::string block;
    std::string_view rest;
    std::string word;
    long long n = 0;
    if (drop_leading_token(in, block, rest, word)) {
        while (next_word(in, block, rest, word)) {
            put(out, pending, element_open);
            put(out, pending, word);
            put(out, pending, element_close);
            ++n;
        }
    }

    put_lines(out, pending, zero_line, 1000 - n - 256);
    put(out, pending, vhdl_text::closing_text);
    flush_pending(out, pending);
    return n;
}
