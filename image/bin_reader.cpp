// Block-wise token scanner over a text-mode input stream.
#include "bin_reader.hpp"

namespace {

// Replaces the scanned block with the next one. False at end or failure.
bool refill(std::FILE* in, std::string& block, std::string_view& rest)
{
    block.resize(read_block_size);
    const std::size_t got = std::fread(block.data(), 1, block.size(), in);
    rest = std::string_view(block.data(), got);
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

const char* skip_separators(const char* p, const char* end)
{
    while (p != end && is_word_separator(*p))
        ++p;
    return p;
}

std::size_t distance(const char* from, const char* to)
{
    return static_cast<std::size_t>(to - from);
}

}  // namespace

bool scan_next_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& spill,
                     std::string_view& token)
{
    token = {};
    for (;;) {
        rest.remove_prefix(distance(rest.data(), skip_separators(rest.data(), rest.data() + rest.size())));
        if (!rest.empty())
            break;
        if (!refill(in, block, rest))
            return false;
    }
    const char* end = find_separator(rest.data(), rest.data() + rest.size());
    if (end != rest.data() + rest.size()) {
        token = rest.substr(0, distance(rest.data(), end));
        rest.remove_prefix(token.size());
        return true;
    }
    // The token runs up to the end of the block and may go on in the next
    // one; it is gathered whole, however long.
    spill.assign(rest.data(), rest.size());
    rest = {};
    while (refill(in, block, rest)) {
        end = find_separator(rest.data(), rest.data() + rest.size());
        const std::size_t length = distance(rest.data(), end);
        spill.append(rest.data(), length);
        rest.remove_prefix(length);
        if (!rest.empty())
            break;
    }
    token = spill;
    return true;
}

bool next_word(std::FILE* in, std::string& block, std::string_view& rest, std::string& word)
{
    std::string_view token;
    if (!next_token(in, block, rest, word, token)) {
        word.clear();
        return false;
    }
    if (token.data() != word.data())
        word.assign(token.data(), token.size());
    return true;
}

bool drop_leading_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& word)
{
    return next_word(in, block, rest, word);
}
