// Token rules of the .bin word reader, over in-memory streams, streams that
// end or fail where a test says, and a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bin_reader.hpp"
#include "scripted_stream.hpp"
#include "test_support.hpp"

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

// A record of its own on the heap, so that a look past its block is a look
// past the allocation, which the sanitized build reports. The block starts
// out full of a token byte: a look past the data never finds a separator.
std::unique_ptr<bin_input> new_input(std::FILE* stream)
{
    auto input = std::make_unique<bin_input>();
    std::memset(input->block, '1', sizeof input->block);
    start_input(*input, stream);
    return input;
}

read_result read_bytes(const std::string& bytes)
{
    std::string copy = bytes;
    std::FILE* in = open_bytes(copy);
    const std::unique_ptr<bin_input> input = new_input(in);
    read_result r = read_words(*input);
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
    EXPECT_PRED_FORMAT2(same_tokens, tokens_of(GetParam().input), GetParam().tokens);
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
        EXPECT_PRED_FORMAT2(same_tokens, tokens_of(input), (std::vector<std::string>{across, huge, w2})) << "shift " << shift;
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
        EXPECT_PRED_FORMAT2(same_tokens, r.words, (std::vector<std::string>{"lead", huge, w1})) << "shift " << shift;
        EXPECT_LE(r.longest_piece, read_block_size) << "shift " << shift;
        EXPECT_GE(r.pieces, 2 + 40 + 1) << "shift " << shift;
    }
}

TEST(ReaderBlocks, SeparatorAtBlockEndEndsTheToken)
{
    std::string input(read_block_size - 1, 'a');
    input += " b";
    EXPECT_PRED_FORMAT2(same_tokens, tokens_of(input),
                        (std::vector<std::string>{std::string(read_block_size - 1, 'a'), "b"}));
}

// A token that fills the rest of a block exactly, with its separator first in
// the next block, ends there: it is one piece, and no empty piece follows.
TEST(ReaderBlocks, TokenFillingTheBlockEndsAtTheNextBlocksSeparator)
{
    for (const std::string before : {"", "a ", "lead\n\n"}) {
        const std::string token(read_block_size - before.size(), '1');
        const std::string input = before + token + " " + w1;
        std::vector<std::string> want{token, w1};
        if (!before.empty())
            want.insert(want.begin(), std::string(before, 0, before.find_first_of(" \n")));
        const read_result r = read_bytes(input);
        EXPECT_PRED_FORMAT2(same_tokens, r.words, want) << "after " << before.size() << " bytes";
        EXPECT_EQ(r.pieces, want.size()) << "after " << before.size() << " bytes";
    }
}

// A last word of exactly 16 bytes with nothing after it, where the data ends
// inside the block and where it fills the block to its last byte.
TEST(ReaderBlocks, SixteenByteWordEndsTheData)
{
    for (const std::size_t size : {std::size_t{21}, read_block_size - 1, read_block_size, 2 * read_block_size}) {
        const std::string input = "lead" + std::string(size - 4 - w1.size(), ' ') + w1;
        EXPECT_PRED_FORMAT2(same_tokens, tokens_of(input), (std::vector<std::string>{"lead", w1})) << size << " bytes";
    }
}

// The end of the stream and a read error are final: whatever the stream would
// give after them is never read, and a word cut short by either is handed on
// as far as it was read.
struct script_case {
    const char* name;
    std::vector<read_step> steps;
    std::vector<std::string> tokens;
    bool error;
    std::size_t steps_taken;  // the steps after these must never be asked for
};

void PrintTo(const script_case& c, std::ostream* os) { *os << c.name; }

class ReaderEnds : public ::testing::TestWithParam<script_case> {};

TEST_P(ReaderEnds, NothingIsReadAfterTheEndOrAnError)
{
    read_script script{GetParam().steps};
    std::FILE* in = open_script(script);
    ASSERT_NE(in, nullptr);
    const std::unique_ptr<bin_input> input = new_input(in);
    EXPECT_PRED_FORMAT2(same_tokens, read_words(*input).words, GetParam().tokens);
    EXPECT_EQ(std::ferror(in) != 0, GetParam().error);
    EXPECT_EQ(script.step, GetParam().steps_taken);
    std::string_view piece;
    EXPECT_FALSE(next_word(*input, piece));  // and asking again reads nothing either
    EXPECT_EQ(script.step, GetParam().steps_taken);
    std::fclose(in);
}

const std::string block_of_words = "lead" + std::string(read_block_size - 4 - 16, '\n') + w1;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderEnds,
    ::testing::Values(
        // A full block is not the end: only a short read is.
        script_case{"more_than_a_block_then_end_then_more",
                    {bytes_step(block_of_words + "01 " + w2), eof_step(), bytes_step(" " + w1)},
                    {"lead", w1 + "01", w2}, false, 2},
        script_case{"error_between_words", {bytes_step("lead " + w1 + "\n"), error_step(), bytes_step(w2)},
                    {"lead", w1}, true, 2},
        // The word in progress is written as far as it was read; the rest
        // would shift the words if it were read.
        script_case{"error_inside_a_word", {bytes_step("lead 0101"), error_step(), bytes_step("0101 " + w2)},
                    {"lead", "0101"}, true, 2},
        script_case{"error_at_once", {error_step(), bytes_step("lead " + w1)}, {}, true, 1},
        script_case{"error_after_a_full_block", {bytes_step(block_of_words + "01"), error_step(), bytes_step(w2)},
                    {"lead", w1 + "01"}, true, 2}),
    [](const ::testing::TestParamInfo<script_case>& info) { return std::string(info.param.name); });

// The reader reads nothing after a short read (refill, bin_reader.cpp): a
// terminal can be typed at again after its end. Each case types its text at
// a pseudo-terminal in one go: a Ctrl-D ends the input at the start of a
// line, and sends the line as it stands elsewhere.
struct typed_case {
    const char* name;
    std::string typed;
    std::vector<std::string> tokens;
};

void PrintTo(const typed_case& c, std::ostream* os) { *os << c.name; }

class ReaderTerminal : public ::testing::TestWithParam<typed_case> {};

TEST_P(ReaderTerminal, OneCtrlDEndsTheInput)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // More Ctrl-Ds at the end, so that a reader that goes on still ends.
    const std::string typed = GetParam().typed + "\x04\x04\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::FILE* in = fdopen(terminal, "r");
    ASSERT_NE(in, nullptr);
    const std::unique_ptr<bin_input> input = new_input(in);
    EXPECT_PRED_FORMAT2(same_tokens, read_words(*input).words, GetParam().tokens);
    std::fclose(in);
    close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTerminal,
    ::testing::Values(typed_case{"end_then_more", "lead " + w1 + "\n\x04" + w2 + "\n", {"lead", w1}},
                      typed_case{"end_inside_a_word_then_more", "lead 0101\x04\x04" "0101 " + w2 + "\n",
                                 {"lead", "0101"}}),
    [](const ::testing::TestParamInfo<typed_case>& info) { return std::string(info.param.name); });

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
    EXPECT_PRED_FORMAT2(same_tokens, read_words(input).words, GetParam().words);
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
