// The conversion run where the end-to-end table cannot reach: a process
// started with no argument vector at all.
#include <gtest/gtest.h>

#include <string>

#include "conversion_run.hpp"

namespace {

TEST(ConversionRun, EmptyArgumentVectorGetsUsageWithAFallbackName)
{
    char* argv[] = {nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_conversion(0, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Syntax Error: bin2ram: INFILE OUTFILE\n");
}

}  // namespace
