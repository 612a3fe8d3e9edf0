// Block-wise token scanner over a text-mode input stream.
#include "bin_reader.hpp"

#include <algorithm>

namespace {

// Replaces the scanned block with the next one. False at end or failure.
bool refill(std::FILE* in, std::string& block, std::string_view& rest)
{
    block.resize(read_block_size);
    const std::size_t got = std::fread(block.data(), 1, block.size(), in);
    rest = std::string_view(block.data(), got);
    return got != 0;
}

}  // namespace

bool next_word(std::FILE* in, std::string& block, std::string_view& rest, std::string& word)
{
    word.clear();
    for (;;) {
        const auto start = std::find_if_not(rest.begin(), rest.end(), is_word_separator);
        rest.remove_prefix(static_cast<std::size_t>(start - rest.begin()));
        if (!rest.empty())
            break;
        if (!refill(in, block, rest))
            return false;
    }
    // A token may run across blocks; it is gathered whole, however long.
    for (;;) {
        const auto end = std::find_if(rest.begin(), rest.end(), is_word_separator);
        const auto length = static_cast<std::size_t>(end - rest.begin());
        word.append(rest.data(), length);
        rest.remove_prefix(length);
        if (!rest.empty() || !refill(in, block, rest))
            return true;
    }
}

bool drop_leading_token(std::FILE* in, std::string& block, std::string_view& rest, std::string& word)
{
    return next_word(in, block, rest, word);
}
