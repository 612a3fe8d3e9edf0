// Token rules of the .bin word reader, over in-memory streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bin_reader.hpp"

namespace {

// Every token the reader yields, the leading one included.
std::vector<std::string> tokens_of(const std::string& bytes)
{
    std::string copy = bytes;  // fmemopen needs a writable buffer of non-zero size
    copy.push_back('\0');
    std::FILE* in = fmemopen(copy.data(), bytes.size() == 0 ? 1 : bytes.size(), "r");
    if (bytes.empty())
        std::fgetc(in);  // an empty stream: consume the one placeholder byte
    std::vector<std::string> found;
    std::string block, word;
    std::string_view rest;
    while (next_word(in, block, rest, word))
        found.push_back(word);
    EXPECT_TRUE(word.empty());
    EXPECT_EQ(std::ferror(in), 0);
    std::fclose(in);
    return found;
}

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

TEST(ReaderBlocks, SeparatorAtBlockEndEndsTheToken)
{
    std::string input(read_block_size - 1, 'a');
    input += " b";
    EXPECT_EQ(tokens_of(input), (std::vector<std::string>{std::string(read_block_size - 1, 'a'), "b"}));
}

TEST(ReaderLeading, DropReportsWhetherThereWasAToken)
{
    std::string blank = "  \n";
    std::FILE* in = fmemopen(blank.data(), blank.size(), "r");
    std::string block, word;
    std::string_view rest;
    EXPECT_FALSE(drop_leading_token(in, block, rest, word));
    EXPECT_FALSE(next_word(in, block, rest, word));
    std::fclose(in);

    std::string two = "lead " + w1;
    in = fmemopen(two.data(), two.size(), "r");
    block.clear();
    rest = {};
    EXPECT_TRUE(drop_leading_token(in, block, rest, word));
    ASSERT_TRUE(next_word(in, block, rest, word));
    EXPECT_EQ(word, w1);
    EXPECT_FALSE(next_word(in, block, rest, word));
    std::fclose(in);
}

// A stream that fails to read ends the words and keeps its error indicator.
TEST(ReaderErrors, ReadFailureEndsTheWordsAndIsVisible)
{
    std::FILE* in = std::fopen("/", "r");  // opens on POSIX; every read fails
    ASSERT_NE(in, nullptr);
    std::string block, word;
    std::string_view rest;
    EXPECT_FALSE(drop_leading_token(in, block, rest, word));
    EXPECT_FALSE(next_word(in, block, rest, word));
    EXPECT_NE(std::ferror(in), 0);
    std::fclose(in);
}

}  // namespace
