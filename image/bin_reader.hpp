// The .bin word reader: splits a .bin file into its tokens, maximal runs of
// bytes other than the six white-space characters, and hands them on in file
// order. The first token is not a memory word and is dropped. Input is read in
// large blocks; the block and the unscanned part of it are kept by the caller
// between reads, so that no state hides in the reader itself.
#ifndef BIN2RAM_IMAGE_BIN_READER_HPP
#define BIN2RAM_IMAGE_BIN_READER_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// True when one of the eight bytes at `p` is below '!', the only bytes that
// can be separators. Exact per byte, with no carry between bytes, so that a
// NUL or a byte of 0x80 to 0xFF beside a separator can neither hide nor fake
// one.
inline bool may_hold_separator(const char* p)
{
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const std::uint64_t low7_at_least_bang = (chunk & ~highs) + (0x80 - '!') * ones;
    return (~(chunk | low7_at_least_bang) & highs) != 0;
}

// next_token for whatever its inline part does not take: tokens of other
// lengths, tokens that reach the end of the block, and the end of the stream.
bool scan_next_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& spill,
                     std::string_view& token);

// Finds the next token of `in` and sets `token` to it. A token that lies
// whole inside the block is not copied: `token` points into `block` and holds
// until the next read. One that runs across blocks is gathered in `spill`,
// which `token` then points into. `block` and `rest` are as for next_word.
// Returns false, leaving `token` empty, once the stream ends or fails before a
// token starts.
//
// Inline, since it runs once per word: a word of 16 characters between
// separators inside the block is taken here, with two eight-byte tests.
inline bool next_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& spill,
                       std::string_view& token)
{
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p != end && is_word_separator(*p))
        ++p;
    constexpr std::ptrdiff_t digits = 16;
    if (end - p > digits && !may_hold_separator(p) && !may_hold_separator(p + 8) &&
        is_word_separator(p[digits])) {
        token = std::string_view(p, digits);
        rest = std::string_view(p + digits, static_cast<std::size_t>(end - p - digits));
        return true;
    }
    rest = std::string_view(p, static_cast<std::size_t>(end - p));
    return scan_next_token(in, block, rest, spill, token);
}

// Reads the next token of `in` into `word`. `block` holds the last block read
// and `rest` the part of it not yet scanned; both start empty for a new
// stream. Returns false, leaving `word` empty, once the stream ends or fails
// before a token starts; std::ferror tells the two apart.
bool next_word(std::FILE* in, std::string& block, std::string_view& rest, std::string& word);

// Reads and discards the leading token. Returns false if the stream held none.
bool drop_leading_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& word);

#endif
