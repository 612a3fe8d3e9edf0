// Layout of the RAM module file: header, preset region, load region, closing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inputs.hpp"
#include "layout.hpp"
#include "ram_writer.hpp"
#include "test_support.hpp"

namespace {

struct written {
    std::string text;
    long long words;
};

written convert(std::string input, const std::string& out_name)
{
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    input.push_back('\n');  // fmemopen refuses a zero-size buffer; a line end adds no token
    std::FILE* in = fmemopen(input.data(), input.size(), "r");
    const long long n = write_ram_module(out, out_name, in);
    std::fclose(in);
    std::fclose(out);
    written result{std::string(buf, size), n};
    std::free(buf);
    return result;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));  // the last line has no line end
    return lines;
}

using inputs::bin_of;
using inputs::word_at;
using layout::element;
using layout::load_line;

class WriterCounts : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WriterCounts, LoadRegionHoldsWordsThenZerosUpToWord999)
{
    const std::size_t count = GetParam();
    const written w = convert(bin_of(count), "out.vhd");
    EXPECT_EQ(w.words, static_cast<long long>(count));
    const std::vector<std::string> lines = lines_of(w.text);
    ASSERT_EQ(lines.size(), layout::line_count(count));
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(lines[load_line(i)], element(word_at(i))) << "word " << 256 + i;
    for (std::size_t i = count; i < layout::load_words; ++i)
        ASSERT_EQ(lines[load_line(i)], element(layout::zero_word)) << "word " << 256 + i;
    const std::size_t closing = load_line(count > layout::load_words ? count : layout::load_words);
    EXPECT_EQ(lines[closing], layout::closing_element());
    EXPECT_EQ(lines.back(), "end BHV;");
    EXPECT_NE(w.text.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Counts, WriterCounts, ::testing::Values<std::size_t>(0, 1, 743, 744, 745));

TEST(WriterLayout, PresetRegionWords)
{
    const std::vector<std::string> lines = lines_of(convert("", "x").text);
    const std::size_t word0 = layout::first_word_line;
    EXPECT_EQ(lines[word0 - 1], "");
    EXPECT_EQ(lines[word0 - 2], "signal reg : memory := (");
    for (std::size_t addr = 0; addr < layout::preset_words; ++addr) {
        std::string word(16, '0');
        for (int bit = 0; bit < 16; ++bit)
            word[15 - bit] = (layout::preset_word(addr) >> bit & 1) ? '1' : '0';
        EXPECT_EQ(lines[word0 + addr], element(word)) << "word " << addr;
    }
    EXPECT_EQ(lines[word0], element("0100000100000000"));
    EXPECT_EQ(lines[word0 + 37], element("1111110101110000"));
}

TEST(WriterLayout, NamesAndWordsAreNeverFormats)
{
    const written w = convert("lead %s%n%% %d", "dir/%s %n.vhd");
    const std::vector<std::string> lines = lines_of(w.text);
    EXPECT_EQ(lines[0], "-- dir/%s %n.vhd created by Bitloom beta:");
    EXPECT_EQ(lines[load_line(0)], element("%s%n%%"));
    EXPECT_EQ(lines[load_line(1)], element("%d"));
}

// A line end of any kind in OUTFILE's name would end the header comment and
// make the rest of the name VHDL text; each is written as '?', so that the
// header stays one line and every word stays on its line.
TEST(WriterLayout, LineEndsInTheNameKeepTheHeaderOneLine)
{
    const std::string name = "dir\nsub/a\rb\vc\fd\r\n.vhd\t%s";
    const written w = convert("lead 0101010101010101 0000000011111111", name);
    const std::vector<std::string> lines = lines_of(w.text);
    const std::vector<std::string> plain = lines_of(convert("lead 0101010101010101 0000000011111111", "o").text);
    ASSERT_EQ(lines.size(), plain.size());
    EXPECT_EQ(lines[0], "-- dir?sub/a?b?c?d??.vhd\t%s created by Bitloom beta:");
    EXPECT_EQ(lines[load_line(0)], element("0101010101010101"));
    EXPECT_EQ(lines[load_line(1)], element("0000000011111111"));
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], plain[i]) << "line " << i + 1;
}

// Tokens longer than a read block or a write block, the leading one too,
// come out whole and in place.
TEST(WriterLayout, LongTokensAreCopiedWhole)
{
    const std::string huge(200000, '1');
    const std::string lead(300001, 'L');
    const std::vector<std::string> lines =
        lines_of(convert(lead + " " + huge + " 01\n" + huge + "0", "o").text);
    EXPECT_EQ(lines.size(), layout::line_count(3));
    EXPECT_PRED_FORMAT2(same_text, lines[load_line(0)], element(huge));
    EXPECT_EQ(lines[load_line(1)], element("01"));
    EXPECT_PRED_FORMAT2(same_text, lines[load_line(2)], element(huge + "0"));
    EXPECT_EQ(lines[load_line(3)], element(layout::zero_word));
}

// Once a write has failed the rest of the input is not read: a full disk
// must not cost a read of the whole file. Where the output fails first, the
// input is left far from its end; a good output takes the input to its end.
TEST(WriterFailures, ReadingStopsAtTheFirstFailedWrite)
{
    std::string bin = "lead";
    for (int i = 0; i < 200000; ++i)  // 3.4 MB, so 4.4 MB of element lines
        bin += i % 2 != 0 ? "\n0101010101010101" : "\n1111000011110000";
    bin += " " + std::string(3 << 20, '1');  // and a word of 3 MiB, streamed
    std::FILE* in = fmemopen(bin.data(), bin.size(), "r");

    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    const long long n = write_ram_module(full, "out.vhd", in);
    EXPECT_NE(std::ferror(full), 0);
    EXPECT_LT(n, 200000);
    EXPECT_LT(std::ftell(in), static_cast<long>(bin.size() / 4));
    std::fclose(full);

    std::rewind(in);
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(write_ram_module(sink, "out.vhd", in), 200001);
    EXPECT_EQ(std::ferror(sink), 0);
    EXPECT_NE(std::feof(in), 0);
    std::fclose(sink);
    std::fclose(in);
}

// The record on its own: text and element lines land in order across block
// ends, and after a failed write nothing more reaches the stream.
TEST(WriterOutput, TextCrossesBlocksInOrderAndStopsAfterAFailure)
{
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&buf, &size);
    ram_output out;
    start_output(out, mem);
    const std::string word(write_block_size + 3, '1');
    std::string want;
    for (int i = 0; i < 3; ++i) {
        put_text(out, "ab");
        put_element_line(out, word);
        put_element_line(out, "0101");
        want += "ab" + element(word) + "\n" + element("0101") + "\n";
    }
    flush_output(out);
    EXPECT_FALSE(out.failed);
    std::fflush(mem);
    EXPECT_PRED_FORMAT2(same_text, std::string(buf, size), want);

    out.failed = true;
    put_text(out, "lost");
    put_element_line(out, "lost");
    flush_output(out);
    std::fflush(mem);
    EXPECT_PRED_FORMAT2(same_text, std::string(buf, size), want);
    std::fclose(mem);
    std::free(buf);
}

// The demo program against the golden file, byte for byte.
TEST(WriterLayout, DemoMatchesGoldenFile)
{
    std::ifstream bin(BIN2RAM_DEMO_BIN, std::ios::binary), golden(BIN2RAM_GOLDEN_VHD, std::ios::binary);
    ASSERT_TRUE(bin && golden);
    std::stringstream bin_text, golden_text;
    bin_text << bin.rdbuf();
    golden_text << golden.rdbuf();
    EXPECT_PRED_FORMAT2(same_text, convert(bin_text.str(), "demo.vhd").text, golden_text.str());
}

}  // namespace
