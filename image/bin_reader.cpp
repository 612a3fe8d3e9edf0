// Block-wise token scanner over a text-mode input stream.
#include "bin_reader.hpp"

namespace {

// Replaces the scanned block with the next one. False at end or failure.
// A short read means the stream has ended or failed, and that is final:
// fread would read the descriptor again, so a terminal would need a second
// Ctrl-D, a file still growing would have a word split in two, and a read
// after an error would shift the words.
bool refill(bin_input& in)
{
    in.next = in.block;
    in.end = in.block;
    if (in.ended)
        return false;
    const std::size_t got = std::fread(in.block, 1, sizeof in.block, in.stream);
    in.end = in.block + got;
    in.ended = got != sizeof in.block;
    return got != 0;
}

// The first separator in [p, end), or end. Words of 16 digits are passed over
// eight bytes at a time; only a chunk that may hold a separator is looked at
// byte by byte.
const char* find_separator(const char* p, const char* end)
{
    for (;;) {
        while (end - p >= 8 && !may_hold_separator(p))
            p += 8;
        const char* const stop = end - p >= 8 ? p + 8 : end;
        for (; p != stop; ++p) {
            if (is_word_separator(*p))
                return p;
        }
        if (p == end)
            return end;
    }
}

// Takes the word's bytes from `in.next` up to the next separator or the end
// of the block. The word has ended only when a separator was found; a word
// that reaches the end of the block may go on in the next one.
void take_piece(bin_input& in, std::string_view& piece)
{
    const char* const stop = find_separator(in.next, in.end);
    piece = std::string_view(in.next, static_cast<std::size_t>(stop - in.next));
    in.next = stop;
    in.in_word = stop == in.end;
}

}  // namespace

bool scan_next_word(bin_input& in, std::string_view& piece)
{
    piece = {};
    in.in_word = false;
    for (;;) {
        while (in.next != in.end && is_word_separator(*in.next))
            ++in.next;
        if (in.next != in.end)
            break;
        if (!refill(in))
            return false;
    }
    take_piece(in, piece);
    return true;
}

bool next_word_piece(bin_input& in, std::string_view& piece)
{
    piece = {};
    if (!in.in_word)
        return false;
    if (in.next == in.end && !refill(in)) {
        in.in_word = false;
        return false;
    }
    take_piece(in, piece);
    if (piece.empty()) {  // the new block starts with the separator
        in.in_word = false;
        return false;
    }
    return true;
}

bool skip_leading_token(bin_input& in)
{
    std::string_view piece;
    if (!next_word(in, piece))
        return false;
    while (next_word_piece(in, piece)) {
    }
    return true;
}
