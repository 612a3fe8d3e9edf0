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

// Writes of this size cost the system markedly less per byte than 64 KiB
// ones; the conversion run leaves the output stream unbuffered so that each
// block reaches the file in one write. The block lives on the stack and is
// touched only as far as it is filled, so a small image pays nothing for its
// size.
constexpr std::size_t write_block_size = std::size_t{1} << 17;

constexpr std::string_view zero_line = "   \"0000000000000000\",\n";
constexpr std::string_view element_open = "   \"";
constexpr std::string_view element_close = "\",\n";
constexpr std::size_t word_digits = 16;

// `pending` is the block of write_block_size bytes; its first `used` bytes
// are waiting to be written.
void flush_pending(std::FILE* out, const char* pending, std::size_t& used)
{
    std::fwrite(pending, 1, used, out);
    used = 0;
}

// Adds text to the block, handing each block to the stream as it fills.
void put(std::FILE* out, char* pending, std::size_t& used, std::string_view text)
{
    while (text.size() > write_block_size - used) {
        const std::size_t room = write_block_size - used;
        text.copy(pending + used, room);
        used += room;
        text.remove_prefix(room);
        flush_pending(out, pending, used);
    }
    text.copy(pending + used, text.size());
    used += text.size();
}

void put_lines(std::FILE* out, char* pending, std::size_t& used, std::string_view line,
               long long count)
{
    for (long long i = 0; i < count; ++i)
        put(out, pending, used, line);
}

// The element line of one word, built in place when it fits the block.
void put_element(std::FILE* out, char* pending, std::size_t& used, std::string_view word)
{
    const std::size_t length = element_open.size() + word.size() + element_close.size();
    if (length > write_block_size - used) {
        put(out, pending, used, element_open);
        put(out, pending, used, word);
        put(out, pending, used, element_close);
        return;
    }
    char* line = pending + used;
    std::memcpy(line, element_open.data(), element_open.size());
    line += element_open.size();
    if (word.size() == word_digits)  // the usual word, copied as one fixed-size move
        std::memcpy(line, word.data(), word_digits);
    else
        std::memcpy(line, word.data(), word.size());
    std::memcpy(line + word.size(), element_close.data(), element_close.size());
    used += length;
}

}  // namespace

long long write_ram_module(std::FILE* out, std::string_view out_name, std::FILE* in)
{
    char pending[write_block_size];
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
