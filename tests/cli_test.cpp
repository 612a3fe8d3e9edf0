// The conversion run where the end-to-end table cannot reach: a process
// started with no argument vector at all, one that runs out of memory, and
// reads that fail at a chosen point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "conversion_run.hpp"
#include "inputs.hpp"
#include "layout.hpp"
#include "scripted_stream.hpp"
#include "test_support.hpp"

namespace {

// While set, every allocation through operator new fails, as it would on a
// machine out of memory.
bool allocation_fails = false;

void* allocate(std::size_t size)
{
    if (allocation_fails)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The nothrow forms' answer: null where the others throw.
void* allocate_or_null(std::size_t size) noexcept
{
    if (allocation_fails)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

struct captured {
    int status;
    std::string out;
    std::string err;
};

captured run(int argc, char* argv[], bool out_of_memory = false)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    allocation_fails = out_of_memory;
    const int status = run_conversion(argc, argv);
    allocation_fails = false;
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

TEST(ConversionRun, EmptyArgumentVectorGetsUsageWithAFallbackName)
{
    char* argv[] = {nullptr};
    const captured r = run(0, argv);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Syntax Error: bin2ram: INFILE OUTFILE\n");
}

// The file-name checks allocate; a failure there is a status and a message,
// not an escaping exception, and OUTFILE is not created.
TEST(ConversionRun, OutOfMemoryEndsInItsStatusAndMessage)
{
    namespace fs = std::filesystem;
    const temp_folder dir;
    // Names longer than a short-string buffer, so that a path must allocate.
    std::string in_name = dir / "a-program-with-a-long-name.bin";
    std::string out_name = dir / "a-module-with-a-long-name.vhd";
    std::FILE* bin = std::fopen(in_name.c_str(), "w");
    ASSERT_NE(bin, nullptr);
    std::fputs("lead 0000000000000001\n", bin);
    std::fclose(bin);

    char self[] = "bin2ram";
    char* argv[] = {self, in_name.data(), out_name.data(), nullptr};
    const captured r = run(3, argv, true);
    EXPECT_EQ(r.status, -7);
    EXPECT_EQ(r.out.find("Creating output file"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "Error: Out of memory\n");
    EXPECT_FALSE(fs::exists(out_name));

    // The same run with memory to spare succeeds, so the failure above came
    // from the allocations alone.
    EXPECT_EQ(run(3, argv).status, 1);
    EXPECT_TRUE(fs::exists(out_name));
}

// A run whose INFILE fails part way, or whose OUTFILE is full or fails only
// at its close, or both, with more words than fit: only the first of a write
// error, a read error and too many words is told, and after a read error
// OUTFILE holds the words as far as they were read, then zero words.
enum outfile_kind {
    a_file,
    full_disk,
    close_fails,  // every write succeeds, the close fails (a network file system's last flush)
};

struct judged_case {
    const char* name;
    std::vector<read_step> input;
    outfile_kind outfile;
    int status;
    const char* message;
    long long words;  // the words OUTFILE must hold, or -1 for none to check
    std::string cut = {};  // and after them the word a read error cut short
};

void PrintTo(const judged_case& c, std::ostream* os) { *os << c.name; }

std::string words_text(std::size_t count) { return inputs::bin_of(count, true); }

ssize_t accept_all(void*, const char*, std::size_t size) { return static_cast<ssize_t>(size); }
int fail_close(void*) { return -1; }

std::FILE* open_failing_close()
{
    cookie_io_functions_t io{};
    io.write = accept_all;
    io.close = fail_close;
    return fopencookie(nullptr, "w", io);
}

class ConversionJudged : public ::testing::TestWithParam<judged_case> {};

TEST_P(ConversionJudged, FirstOfWriteReadAndCountIsTold)
{
    const judged_case& c = GetParam();
    read_script script{c.input};
    std::FILE* in = open_script(script);
    ASSERT_NE(in, nullptr);
    const temp_folder dir;
    const std::string out_name = dir / "out.vhd";
    std::FILE* out = c.outfile == close_fails ? open_failing_close()
                                              : std::fopen(c.outfile == full_disk ? "/dev/full" : out_name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IONBF, 0);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = write_and_decide_status(out, "out.vhd", in, "in.bin");
    std::fflush(stdout);
    const std::string progress = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(in);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(progress.find("complete"), std::string::npos) << progress;
    if (c.words < 0)
        return;
    std::ifstream file(out_name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), layout::line_count(0));
    const std::size_t words = static_cast<std::size_t>(c.words);
    for (std::size_t i = 0; i < words; ++i)
        ASSERT_EQ(lines[layout::load_line(i)], layout::element(inputs::word_at(i)));
    std::size_t zeros = words;
    if (!c.cut.empty()) {
        EXPECT_EQ(lines[layout::load_line(zeros)], layout::element(c.cut));
        ++zeros;
    }
    for (std::size_t i = zeros; i < layout::load_words; ++i)
        ASSERT_EQ(lines[layout::load_line(i)], layout::element(layout::zero_word)) << "line " << layout::load_line(i) + 1;
}

const char* const read_failed = "Error: Cannot read inputfile\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionJudged,
    ::testing::Values(
        judged_case{"read_error_after_800_words", {bytes_step(words_text(800)), error_step()}, a_file, -4,
                    read_failed, -1},
        judged_case{"read_error_and_full_disk", {bytes_step(words_text(800)), error_step()}, full_disk, -6,
                    "Error: Cannot write outfile\n", -1},
        judged_case{"read_error_at_once_and_full_disk", {error_step()}, full_disk, -6, "Error: Cannot write outfile\n", -1},
        judged_case{"read_error_inside_a_word",
                    {bytes_step(words_text(2) + "00110011"), error_step(), bytes_step("00110011\n")}, a_file, -4,
                    read_failed, 2, "00110011"},
        judged_case{"more_data_after_a_read_error",
                    {bytes_step(words_text(10)), error_step(), bytes_step(words_text(10))}, a_file, -4, read_failed,
                    10},
        judged_case{"800_words_read_whole", {bytes_step(words_text(800))}, a_file, -5,
                    "Error: in.bin holds 800 words, more than the 744 that fit\n", -1},
        judged_case{"close_fails_after_every_write", {bytes_step(words_text(10))}, close_fails, -6,
                    "Error: Cannot write outfile\n", -1}),
    [](const ::testing::TestParamInfo<judged_case>& info) { return std::string(info.param.name); });

}  // namespace

// Every form that the tests' own code or a library may call, the nothrow ones
// included (std::stable_sort, as GoogleTest sorts its tests, takes its buffer
// from them): a form left out comes from the sanitizer's runtime, which
// reports its pointer handed to free here as a mismatch.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
