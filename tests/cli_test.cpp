// The conversion run where the end-to-end table cannot reach: a process
// started with no argument vector at all, and one that runs out of memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "conversion_run.hpp"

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
    const fs::path dir = fs::temp_directory_path() / "bin2ram-cli-test-out-of-memory";
    fs::create_directories(dir);
    // Names longer than a short-string buffer, so that a path must allocate.
    std::string in_name = (dir / "a-program-with-a-long-name.bin").string();
    std::string out_name = (dir / "a-module-with-a-long-name.vhd").string();
    std::FILE* bin = std::fopen(in_name.c_str(), "w");
    ASSERT_NE(bin, nullptr);
    std::fputs("lead 0000000000000001\n", bin);
    std::fclose(bin);
    fs::remove(out_name);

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
    fs::remove_all(dir);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
