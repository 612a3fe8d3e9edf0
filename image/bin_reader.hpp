// The .bin word reader: splits a .bin file into its tokens, maximal runs of
// bytes other than the six white-space characters, and hands them on in file
// order. The first token is not a memory word and is dropped. Input is read in
// large blocks; the block and the unscanned part of it are kept by the caller
// between reads, so that no state hides in the reader itself.
#ifndef BIN2RAM_IMAGE_BIN_READER_HPP
#define BIN2RAM_IMAGE_BIN_READER_HPP

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Bytes asked of the stream per read.
inline constexpr std::size_t read_block_size = std::size_t{1} << 16;

// Space, horizontal tab, line feed, vertical tab, form feed and carriage
// return, whatever the locale says.
constexpr bool is_word_separator(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Finds the next token of `in` and sets `token` to it. A token that lies
// whole inside the block is not copied: `token` points into `block` and holds
// until the next read. One that runs across blocks is gathered in `spill`,
// which `token` then points into. `block` and `rest` are as for next_word.
// Returns false, leaving `token` empty, once the stream ends or fails before a
// token starts.
bool next_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& spill,
                std::string_view& token);

// Reads the next token of `in` into `word`. `block` holds the last block read
// and `rest` the part of it not yet scanned; both start empty for a new
// stream. Returns false, leaving `word` empty, once the stream ends or fails
// before a token starts; std::ferror tells the two apart.
bool next_word(std::FILE* in, std::string& block, std::string_view& rest, std::string& word);

// Reads and discards the leading token. Returns false if the stream held none.
bool drop_leading_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& word);

#endif
