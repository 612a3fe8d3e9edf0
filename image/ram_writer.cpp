// Writes the RAM module file line by line as the words arrive. Output is
// gathered into one fixed block that goes to the stream whenever it is full,
// so that a run makes a handful of writes for a small image and one write per
// block for a large one.
#include "ram_writer.hpp"

#include <cstring>
#include <string>

#include "bin_reader.hpp"
#include "vhdl_text.hpp"

namespace {

// A multiple of any stream buffer size, so that full blocks go straight
// through the stream without being copied into its own buffer.
constexpr std::size_t write_block_size = std::size_t{1} << 16;

constexpr std::string_view zero_line = "   \"0000000000000000\",\n";
constexpr std::string_view element_open = "   \"";
constexpr std::string_view element_close = "\",\n";
constexpr std::size_t word_digits = 16;

// `pending` is the block; its first `used` bytes are waiting to be written.
void flush_pending(std::FILE* out, std::string& pending, std::size_t& used)
{
    std::fwrite(pending.data(), 1, used, out);
    used = 0;
}

// Adds text to the block, handing each block to the stream as it fills.
void put(std::FILE* out, std::string& pending, std::size_t& used, std::string_view text)
{
    while (text.size() > pending.size() - used) {
        const std::size_t room = pending.size() - used;
        text.copy(&pending[used], room);
        used += room;
        text.remove_prefix(room);
        flush_pending(out, pending, used);
    }
    text.copy(&pending[used], text.size());
    used += text.size();
}

void put_lines(std::FILE* out, std::string& pending, std::size_t& used, std::string_view line,
               long long count)
{
    for (long long i = 0; i < count; ++i)
        put(out, pending, used, line);
}

// The element line of one word, built in place when it fits the block.
void put_element(std::FILE* out, std::string& pending, std::size_t& used, std::string_view word)
{
    const std::size_t length = element_open.size() + word.size() + element_close.size();
    if (length > pending.size() - used) {
        put(out, pending, used, element_open);
        put(out, pending, used, word);
        put(out, pending, used, element_close);
        return;
    }
    char* line = &pending[used];
    std::memcpy(line, element_open.data(), element_open.size());
    line += element_open.size();
    if (word.size() == word_digits)
        std::memcpy(line, word.data(), word_digits);
    else
        std::memcpy(line, word.data(), word.size());
    std::memcpy(line + word.size(), element_close.data(), element_close.size());
    used += length;
}

}  // namespace

long long write_ram_module(std::FILE* out, std::string_view out_name, std::FILE* in)
{
    std::string pending(write_block_size, '\0');
    std::size_t used = 0;

    put(out, pending, used, "-- ");
    put(out, pending, used, out_name);
    put(out, pending, used, " ");
    put(out, pending, used, vhdl_text::credit_text);
    put(out, pending, used, vhdl_text::module_head);
    put_lines(out, pending, used, vhdl_text::fill_line, 31);
    put(out, pending, used, vhdl_text::six_line_block);
    put_lines(out, pending, used, vhdl_text::fill_line, 218);

    std::string block;
    std::string_view rest;
    std::string spill;
    std::string_view word;
    long long n = 0;
    if (drop_leading_token(in, block, rest, spill)) {
        while (next_token(in, block, rest, spill, word)) {
            put_element(out, pending, used, word);
            ++n;
        }
    }

    put_lines(out, pending, used, zero_line, 1000 - n - 256);
    put(out, pending, used, vhdl_text::closing_text);
    flush_pending(out, pending, used);
    return n;
}
