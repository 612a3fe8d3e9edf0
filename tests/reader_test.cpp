// Token rules of the .bin word reader, over in-memory streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bin_reader.hpp"

namespace {

// The words of a stream as the reader hands them on: each is put together
// from its pieces, which must never be longer than a block.
struct read_result {
    std::vector<std::string> words;
    std::size_t longest_piece = 0;
    std::size_t pieces = 0;
};

std::FILE* open_bytes(std::string& copy)
{
    copy.push_back('\0');  // fmemopen needs a writable buffer of non-zero size
    std::FILE* in = fmemopen(copy.data(), copy.size() - 1 == 0 ? 1 : copy.size() - 1, "r");
    if (copy.size() == 1)
        std::fgetc(in);  // an empty stream: consume the one placeholder byte
    return in;
}

read_result read_words(bin_input& in)
{
    read_result r;
    std::string_view piece;
    while (next_word(in, piece)) {
        std::string word(piece);
        r.longest_piece = std::max(r.longest_piece, piece.size());
        ++r.pieces;
        while (next_word_piece(in, piece)) {
            EXPECT_FALSE(piece.empty());
            word += piece;
            r.longest_piece = std::max(r.longest_piece, piece.size());
            ++r.pieces;
        }
        EXPECT_FALSE(in.in_word);
        r.words.push_back(word);
    }
    EXPECT_TRUE(piece.empty());
    return r;
}

read_result read_bytes(const std::string& bytes)
{
    std::string copy = bytes;
    std::FILE* in = open_bytes(copy);
    bin_input input;
    start_input(input, in);
    read_result r = read_words(input);
    EXPECT_EQ(std::ferror(in), 0);
    std::fclose(in);
    return r;
}

// Every token the reader yields, the leading one included.
std::vector<std::string> tokens_of(const std::string& bytes) { return read_bytes(bytes).words; }

struct token_case {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

const std::string w1 = "0000000000000001";
const std::string w2 = "1111111111111110";

void PrintTo(const token_case& c, std::ostream* os) { *os << c.name; }

class ReaderTokens : public ::testing::TestWithParam<token_case> {};

TEST_P(ReaderTokens, SplitsOnTheSixWhiteSpaceCharactersOnly)
{
    EXPECT_EQ(tokens_of(GetParam().input), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTokens,
    ::testing::Values(
        token_case{"empty", "", {}},
        token_case{"only_white_space", " \t\n\v\f\r \r\n", {}},
        token_case{"one_token_no_line_end", w1, {w1}},
        token_case{"line_end_after_last", w1 + "\n" + w2 + "\n", {w1, w2}},
        token_case{"no_line_end_after_last", w1 + "\n" + w2, {w1, w2}},
        token_case{"crlf", w1 + "\r\n" + w2 + "\r\n", {w1, w2}},
        token_case{"each_separator", "a b\tc\nd\ve\ff\rg", {"a", "b", "c", "d", "e", "f", "g"}},
        token_case{"runs_of_separators", "\n\n  a \t\t b\r\n\r\n", {"a", "b"}},
        token_case{"not_digits_kept", "xyz %s%n 0101", {"xyz", "%s%n", "0101"}},
        // NUL, Ctrl-Z, DEL and bytes of 0x80 to 0xFF are token bytes, whatever the locale.
        token_case{"odd_bytes", std::string("a\0b \x1a\x7f \xa0\xff\x85", 10),
                   {std::string("a\0b", 3), "\x1a\x7f", "\xa0\xff\x85"}},
        token_case{"long_token_whole", std::string(70, '1') + " x", {std::string(70, '1'), "x"}},
        // Words of 16 and more bytes are scanned eight at a time: a byte whose
        // low seven bits are a separator (0xA0, 0x89 to 0x8D), a space right
        // after 0xFF bytes, and control bytes beside a real separator must
        // each still count as what they are.
        token_case{"wide_tokens_of_odd_bytes",
                   std::string("\xa0\x89\x8a\x8b\x8c\x8d\x80\xff\xa0\xa0\x89\x89\x8d\x8d\0\x01\n", 17) +
                       std::string(16, '\xa0') + " " + std::string(20, '\xff') + " " +
                       std::string(20, '\x89') + "\r\n" +
                       std::string("\0\x1f\0 \0\0\x7f\0\0\0\0\0\0\0\0\0\0\0\0\0", 20),
                   {std::string("\xa0\x89\x8a\x8b\x8c\x8d\x80\xff\xa0\xa0\x89\x89\x8d\x8d\0\x01", 16),
                    std::string(16, '\xa0'), std::string(20, '\xff'), std::string(20, '\x89'),
                    std::string("\0\x1f\0", 3), std::string("\0\0\x7f\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)}}),
    [](const ::testing::TestParamInfo<token_case>& info) { return std::string(info.param.name); });

// Tokens and separators that straddle the reader's block boundaries.
TEST(ReaderBlocks, TokensAcrossBlockBoundariesAreWhole)
{
    for (std::size_t shift : {0, 1, 7, 16, 17}) {
        std::string input(read_block_size - shift, ' ');
        const std::string across = "0123456789abcdefXYZ";
        input += across + "\n";
        const std::string huge(3 * read_block_size + 5, '1');  // longer than several blocks
        input += huge + "\r\n" + w2;
        EXPECT_EQ(tokens_of(input), (std::vector<std::string>{across, huge, w2})) << "shift " << shift;
    }
}

// A word of many blocks is handed on a block at a time, never held whole.
TEST(ReaderBlocks, TokenOfManyBlocksIsStreamedInPieces)
{
    for (std::size_t shift : {0, 3, 8}) {
        std::string input(shift, '\n');
        const std::string huge(40 * read_block_size + 11, '0');
        input += "lead " + huge + " " + w1;
        const read_result r = read_bytes(input);
        EXPECT_EQ(r.words, (std::vector<std::string>{"lead", huge, w1})) << "shift " << shift;
        EXPECT_LE(r.longest_piece, read_block_size) << "shift " << shift;
        EXPECT_GE(r.pieces, 2 + 40 + 1) << "shift " << shift;
    }
}

TEST(ReaderBlocks, SeparatorAtBlockEndEndsTheToken)
{
    std::string input(read_block_size - 1, 'a');
    input += " b";
    EXPECT_EQ(tokens_of(input), (std::vector<std::string>{std::string(read_block_size - 1, 'a'), "b"}));
}

struct leading_case {
    const char* name;
    std::string input;
    bool had_token;
    std::vector<std::string> words;
};

void PrintTo(const leading_case& c, std::ostream* os) { *os << c.name; }

class ReaderLeading : public ::testing::TestWithParam<leading_case> {};

TEST_P(ReaderLeading, SkipReportsWhetherThereWasATokenAndKeepsTheRest)
{
    std::string copy = GetParam().input;
    std::FILE* in = open_bytes(copy);
    bin_input input;
    start_input(input, in);
    EXPECT_EQ(skip_leading_token(input), GetParam().had_token);
    EXPECT_EQ(read_words(input).words, GetParam().words);
    std::fclose(in);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderLeading,
    ::testing::Values(leading_case{"empty", "", false, {}},
                      leading_case{"blank", "  \n", false, {}},
                      leading_case{"one_word", "lead " + w1, true, {w1}},
                      leading_case{"only_the_leading_token", w1 + "\n", true, {}},
                      // The leading token runs across several blocks and is
                      // skipped without being held; the word after it is whole.
                      leading_case{"leading_token_of_blocks",
                                   std::string(3 * read_block_size + 7, 'x') + "\r\n" + w2, true, {w2}}),
    [](const ::testing::TestParamInfo<leading_case>& info) { return std::string(info.param.name); });

// A stream that fails to read ends the words and keeps its error indicator.
TEST(ReaderErrors, ReadFailureEndsTheWordsAndIsVisible)
{
    std::FILE* in = std::fopen("/", "r");  // opens on POSIX; every read fails
    ASSERT_NE(in, nullptr);
    bin_input input;
    start_input(input, in);
    std::string_view piece;
    EXPECT_FALSE(skip_leading_token(input));
    EXPECT_FALSE(next_word(input, piece));
    EXPECT_NE(std::ferror(in), 0);
    std::fclose(in);
}

}  // namespace
