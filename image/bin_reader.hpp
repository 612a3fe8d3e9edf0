// The .bin word reader: splits a .bin file into its tokens, maximal runs of
// bytes other than the six white-space characters, and hands them on in file
// order. The first token is not a memory word and is skipped. Input is read in
// fixed blocks, and a token is handed on in pieces that point into the block,
// so that memory stays the same whatever the length of a token or the file.
// All the reader's state is in one plain record, bin_input.
#ifndef BIN2RAM_IMAGE_BIN_READER_HPP
#define BIN2RAM_IMAGE_BIN_READER_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// Bytes asked of the stream per read.
inline constexpr std::size_t read_block_size = std::size_t{1} << 16;

// The input stream and the block last read from it. Only the bytes read into
// the block are ever looked at; its initialiser is constant, as every
// member's is, so the record in static storage is zero pages from the start,
// with no code run to clear it. The block ends the record, so that a look
// past it is a look past the record, which the sanitizers report.
struct bin_input {
    bool in_word = false;  // the word last started may go on past `next`
    bool ended = false;    // the stream has ended or failed; it is not read again
    std::FILE* stream = nullptr;
    const char* next = nullptr;  // the unscanned part of the block is [next, end)
    const char* end = nullptr;
    char block[read_block_size] = {};
};
static_assert(offsetof(bin_input, block) + read_block_size == sizeof(bin_input),
              "the block is the last bytes of the record");

// Makes `in` read `stream` from its current position.
inline void start_input(bin_input& in, std::FILE* stream)
{
    in.in_word = false;
    in.ended = false;
    in.stream = stream;
    in.next = in.block;
    in.end = in.block;
}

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
    const std::uint64_t low7_at_least_bang = (chunk & ~highs) + ((0x80 - '!') * ones);
    return (~(chunk | low7_at_least_bang) & highs) != 0;
}

// next_word for whatever its inline part does not take: words of other
// lengths, words that reach the end of the block, and the end of the stream.
bool scan_next_word(bin_input& in, std::string_view& piece);

// Starts the next word and sets `piece` to its first piece, which points into
// the block and holds until the next call. When `in.in_word` is false the
// piece is the whole word; otherwise the rest comes from next_word_piece.
// Returns false once the stream ends or fails before a word starts;
// std::ferror on the stream tells the two apart. After the first read that
// comes back short, the stream is never read again.
//
// Inline, since it runs once per word: a word of 16 characters between
// separators inside the block is taken here whole, with two eight-byte tests.
inline bool next_word(bin_input& in, std::string_view& piece)
{
    const char* p = in.next;
    while (p != in.end && is_word_separator(*p))
        ++p;
    constexpr std::ptrdiff_t digits = 16;
    if (in.end - p > digits && !may_hold_separator(p) && !may_hold_separator(p + 8) &&
        is_word_separator(p[digits])) {
        piece = std::string_view(p, digits);
        in.next = p + digits;
        in.in_word = false;
        return true;
    }
    in.next = p;
    return scan_next_word(in, piece);
}

// Sets `piece` to the next piece of the word started by next_word, reading a
// new block when needed. Returns false, with the word at its end, once a
// separator or the end of the stream is reached.
bool next_word_piece(bin_input& in, std::string_view& piece);

// Skips the leading token, however long, without holding it. Returns false
// if the stream held none.
bool skip_leading_token(bin_input& in);

#endif
