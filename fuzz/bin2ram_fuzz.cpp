// Fuzz target: feeds arbitrary bytes to the writer as the .bin file and checks
// the RAM module file against what those bytes must give. The fixed text comes
// from the golden file and the words from a plain split of the input, so the
// oracle shares nothing with the reader or the writer it checks.
//
// Inputs are short, and the reader works in blocks of 64 KiB, so an input that
// starts with the byte 0xFE is run-length coded, to let short inputs stand for
// tokens of many blocks: after that first byte, 0xFE followed by a byte c
// stands for c * 521 + 1 copies of the byte before it (an escape with no byte
// before or after it stands for itself). The oracle sees the expanded bytes,
// as the reader does. The expansion stops at four blocks, and other inputs are
// taken as they are, so that runs stay fast.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "layout.hpp"
#include "ram_writer.hpp"

namespace {

constexpr std::string_view out_name = "fuzz.vhd";
using layout::head_lines;  // header comment, module head, preset region
using layout::load_words;
using layout::tail_lines;  // closing word, module tail
const std::string zero_line = layout::element(layout::zero_word);

struct golden_text {
    std::string first_line;  // for OUTFILE fuzz.vhd
    std::vector<std::string> head;  // lines 1 to head_lines - 1
    std::vector<std::string> tail;
};

golden_text golden;

// Lines as views into `text`; the one after the last line end may be empty.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(head_lines + load_words + tail_lines + 1);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

// The six white-space bytes, and nothing else: NUL and 0x80-0xFF are token bytes.
bool is_space_byte(unsigned char c)
{
    return std::string_view(" \t\n\v\f\r", 6).find(static_cast<char>(c)) != std::string_view::npos;
}

constexpr std::uint8_t repeat_escape = 0xFE;
constexpr std::size_t repeat_unit = 521;   // prime, so repeats fall across block ends at every offset
constexpr std::size_t expanded_limit = std::size_t{1} << 18;

std::vector<std::uint8_t> expand(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || data[0] != repeat_escape)
        return std::vector<std::uint8_t>(data, data + size);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == repeat_escape && !bytes.empty() && i + 1 < size) {
            const std::size_t room = expanded_limit - std::min(expanded_limit, bytes.size());
            const std::size_t copies = std::min(data[i + 1] * repeat_unit, room);
            bytes.insert(bytes.end(), copies, bytes.back());
            ++i;
            continue;
        }
        bytes.push_back(data[i]);
    }
    return bytes;
}

std::vector<std::string_view> tokens_of(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < size) {
        while (i < size && is_space_byte(data[i]))
            ++i;
        const std::size_t start = i;
        while (i < size && !is_space_byte(data[i]))
            ++i;
        if (i > start)
            tokens.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
    }
    return tokens;
}

[[noreturn]] void mismatch(const char* what, std::size_t line, std::string_view got, std::string_view want)
{
    std::fprintf(stderr, "bin2ram_fuzz: %s at line %zu\n  got:  %.*s\n  want: %.*s\n", what, line + 1,
                 static_cast<int>(std::min<std::size_t>(got.size(), 200)), got.data(),
                 static_cast<int>(std::min<std::size_t>(want.size(), 200)), want.data());
    std::abort();
}

void expect_line(const char* what, const std::vector<std::string_view>& lines, std::size_t at, std::string_view want)
{
    if (lines[at] != want)
        mismatch(what, at, lines[at], want);
}

// An element line: three spaces, the word between double quotes, a comma.
void expect_element(const std::vector<std::string_view>& lines, std::size_t at, std::string_view word)
{
    const std::string_view line = lines[at];
    const std::string_view open = "   \"";
    const std::string_view close = "\",";
    if (line.size() != open.size() + word.size() + close.size() || line.substr(0, open.size()) != open
        || line.substr(open.size(), word.size()) != word || line.substr(open.size() + word.size()) != close)
        mismatch("load region word", at, line, word);
}

// Runs the writer over `bytes` as the .bin file; returns the file and the count.
std::string convert(const std::uint8_t* data, std::size_t size, long long& words)
{
    // fmemopen refuses an empty buffer; an empty temporary file stands in.
    std::FILE* in = size == 0 ? std::tmpfile()
                              : fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    char* buf = nullptr;
    std::size_t buf_size = 0;
    std::FILE* out = open_memstream(&buf, &buf_size);
    if (in == nullptr || out == nullptr) {
        std::perror("bin2ram_fuzz: cannot open in-memory streams");
        std::abort();
    }
    words = write_ram_module(out, out_name, in);
    if (std::ferror(in) != 0 || std::ferror(out) != 0) {
        std::fputs("bin2ram_fuzz: stream error\n", stderr);
        std::abort();
    }
    std::fclose(in);
    std::fclose(out);
    std::string text(buf, buf_size);
    std::free(buf);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    std::ifstream file(BIN2RAM_GOLDEN_VHD, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::string_view> lines = split_lines(text);
    const std::string golden_name = "-- demo.vhd ";
    if (!file || lines.size() != head_lines + load_words + tail_lines || lines[0].rfind(golden_name, 0) != 0) {
        std::fprintf(stderr, "bin2ram_fuzz: cannot use golden file %s\n", BIN2RAM_GOLDEN_VHD);
        std::abort();
    }
    golden.first_line = "-- " + std::string(out_name) + " " + std::string(lines[0].substr(golden_name.size()));
    golden.head.assign(lines.begin() + 1, lines.begin() + head_lines);
    golden.tail.assign(lines.end() - tail_lines, lines.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t raw_size)
{
    const std::vector<std::uint8_t> bytes = expand(raw, raw_size);
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    const std::vector<std::string_view> tokens = tokens_of(data, size);
    const std::size_t n = tokens.empty() ? 0 : tokens.size() - 1;

    long long words = 0;
    const std::string text = convert(data, size, words);
    if (words < 0 || static_cast<std::size_t>(words) != n)
        mismatch("word count", 0, std::to_string(words), std::to_string(n));

    const std::vector<std::string_view> lines = split_lines(text);
    const std::size_t want_lines = layout::line_count(n);
    if (lines.size() != want_lines)
        mismatch("line count", lines.size(), std::to_string(lines.size()), std::to_string(want_lines));

    expect_line("header line", lines, 0, golden.first_line);
    for (std::size_t i = 1; i < head_lines; ++i)
        expect_line("preset region", lines, i, golden.head[i - 1]);
    for (std::size_t k = 0; k < n; ++k)
        expect_element(lines, layout::load_line(k), tokens[k + 1]);
    for (std::size_t k = n; k < load_words; ++k)
        expect_line("load region zero", lines, layout::load_line(k), zero_line);
    const std::size_t tail_at = lines.size() - tail_lines;
    for (std::size_t i = 0; i < tail_lines; ++i)
        expect_line("closing text", lines, tail_at + i, golden.tail[i]);
    // split_lines leaves an empty last line after a final line end.
    if (lines.back() != "end BHV;")
        mismatch("last line", lines.size() - 1, lines.back(), "end BHV;");
    return 0;
}
