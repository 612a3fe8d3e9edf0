// The VHDL RAM module writer: streams the source of entity ram_module, whose
// signal reg starts out holding the memory image of 1001 words: the preset
// region (words 0 to 255), the words of the .bin file from word 256 on, zero
// words up to word 999 and a zero closing word 1000, as memory_image.hpp
// lays it out. All the writer's state is in one plain record, ram_output.
#ifndef BIN2RAM_IMAGE_RAM_WRITER_HPP
#define BIN2RAM_IMAGE_RAM_WRITER_HPP

#include <cstddef>
#include <cstdio>
#include <string_view>

// Writes of this size cost the system markedly less per byte than 64 KiB
// ones; the conversion run leaves the output stream unbuffered so that each
// block reaches the file in one write.
inline constexpr std::size_t write_block_size = std::size_t{1} << 17;

// The output stream and the block of text waiting to go to it. The block is
// touched only as far as it is filled, so a small image pays nothing for its
// size: every member has a constant initialiser, so the record in static
// storage is zero pages from the start, with no code run to clear it. Once a
// write has failed, nothing more is written and `failed` stays set.
struct ram_output {
    std::FILE* stream = nullptr;
    std::size_t used = 0;  // the first `used` bytes of the block are waiting
    bool failed = false;
    char block[write_block_size] = {};
};

// Makes `out` write to `stream`.
inline void start_output(ram_output& out, std::FILE* stream)
{
    out.stream = stream;
    out.used = 0;
    out.failed = false;
}

// Adds text, handing the block to the stream each time it fills.
void put_text(ram_output& out, std::string_view text);

// Adds the element line of one word, `   "WORD",` and its line end.
void put_element_line(ram_output& out, std::string_view word);

// Hands what is waiting to the stream.
void flush_output(ram_output& out);

// Writes the RAM module file to `out`, naming `out_name` in the header
// comment and taking the load region from the words of `in`. Returns the
// number of words read. Reading stops at the first failed write, so a full
// disk does not cost a read of the whole input. Read and write failures are
// left in the streams' error indicators for the caller to judge.
long long write_ram_module(std::FILE* out, std::string_view out_name, std::FILE* in);

#endif
