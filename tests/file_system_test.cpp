// Opening OUTFILE against the open INFILE, where only a seam shows the
// fault: a name turned into a link to INFILE after INFILE was opened, an
// identity that cannot be read, the comparison of two identity records, and
// standard output as OUTFILE.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_system.hpp"
#include "scripted_stream.hpp"
#include "test_support.hpp"
#include "unix/file_identity.hpp"

namespace {

namespace fs = std::filesystem;

const std::string program = "lead\n0000000000000001\n1111000011110000\n";

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void save(const fs::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

class OpenOutput : public ::testing::Test {
protected:
    void SetUp() override { save(dir / "prog.bin", program); }

    temp_folder folder;
    const fs::path dir = folder.path;
};

// The name is made a link to INFILE only after INFILE is open, as another
// process could do between a check by name and the open; the open files
// still tell that OUTFILE is INFILE, and INFILE keeps every byte.
struct late_link {
    const char* name;
    void (*make)(const fs::path& target, const fs::path& link);
};

void PrintTo(const late_link& c, std::ostream* os) { *os << c.name; }

class LateLink : public OpenOutput, public ::testing::WithParamInterface<late_link> {};

TEST_P(LateLink, OutfileMadeALinkToTheOpenInfileIsRefusedUntouched)
{
    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    GetParam().make(dir / "prog.bin", dir / "out.vhd");

    const output_file out = open_output(in, dir / "out.vhd");
    std::fclose(in);
    EXPECT_EQ(out.status, output_status::same_as_input);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(contents(dir / "prog.bin"), program);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LateLink,
    ::testing::Values(late_link{"symbolic_link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); }},
                      late_link{"hard_link", [](const fs::path& t, const fs::path& l) { fs::create_hard_link(t, l); }}),
    [](const ::testing::TestParamInfo<late_link>& info) { return std::string(info.param.name); });

// A stream with no descriptor has no identity to read: that is "cannot
// tell", and OUTFILE is neither truncated nor written.
TEST_F(OpenOutput, InfileWithoutIdentityIsRefusedAndOutfileKeepsItsBytes)
{
    read_script script{{bytes_step(program)}};
    std::FILE* in = open_script(script);
    ASSERT_NE(in, nullptr);
    save(dir / "out.vhd", "old contents that must survive\n");

    const output_file out = open_output(in, dir / "out.vhd");
    std::fclose(in);
    EXPECT_EQ(out.status, output_status::cannot_open);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(contents(dir / "out.vhd"), "old contents that must survive\n");
}

TEST_F(OpenOutput, AnotherExistingFileIsTruncated)
{
    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    save(dir / "out.vhd", std::string(10000, 'x'));

    const output_file out = open_output(in, dir / "out.vhd");
    std::fclose(in);
    ASSERT_EQ(out.status, output_status::opened);
    ASSERT_NE(out.stream, nullptr);
    EXPECT_EQ(out.standard_output, sameness::distinct);
    std::fputs("new", out.stream);
    EXPECT_EQ(std::fclose(out.stream), 0);
    EXPECT_EQ(contents(dir / "out.vhd"), "new");
}

// A new OUTFILE gets what fopen would give it: 0666 less the umask.
TEST_F(OpenOutput, NewOutfileGetsTheModeLessTheUmask)
{
    for (const mode_t mask : {mode_t{000}, mode_t{002}, mode_t{022}, mode_t{027}, mode_t{077}}) {
        const fs::path name = dir / ("new-" + std::to_string(mask) + ".vhd");
        std::FILE* in = open_input(dir / "prog.bin");
        ASSERT_NE(in, nullptr);
        const mode_t before = umask(mask);
        const output_file out = open_output(in, name);
        umask(before);
        std::fclose(in);
        ASSERT_EQ(out.status, output_status::opened);
        std::fclose(out.stream);
        struct stat file {};
        ASSERT_EQ(stat(name.c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// Standard output is told by the open file whatever OUTFILE's name: the file
// that descriptor 1 is open on, by its own name or by /dev/stdout, but not
// another file. A name that never opens is told by the file it names.
TEST_F(OpenOutput, StandardOutputIsToldByItsOpenFile)
{
    save(dir / "ram.vhd", "");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_NE(saved, -1);
    const int file = open((dir / "ram.vhd").c_str(), O_WRONLY);
    ASSERT_NE(file, -1);
    ASSERT_EQ(dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    close(file);

    struct named {
        fs::path name;
        sameness standard_output;
    };
    const bool may_be_a_file = standard_output_may_be_a_file();
    std::string told;
    for (const named& n : {named{dir / "ram.vhd", sameness::same}, named{"/dev/stdout", sameness::same},
                           named{dir / "other.vhd", sameness::distinct}}) {
        std::FILE* in = open_input(dir / "prog.bin");
        const output_file out = open_output(in, n.name);
        if (out.status != output_status::opened || out.standard_output != n.standard_output)
            told += "open " + n.name.string() + " ";
        if (standard_output_is_named(n.name) != n.standard_output)
            told += "name " + n.name.string() + " ";
        if (out.stream != nullptr && standard_output_is(out.stream) != n.standard_output)
            told += "stream " + n.name.string() + " ";
        if (standard_output_is(in) != sameness::distinct)
            told += "infile ";
        std::fclose(in);
        if (out.stream != nullptr)
            std::fclose(out.stream);
    }
    // Names that reach no file cannot be standard output; nothing is made.
    for (const fs::path& name : {dir / "missing.vhd", dir / "missing" / "o.vhd", dir / "ram.vhd" / "o.vhd"}) {
        if (standard_output_is_named(name) != sameness::distinct)
            told += "name " + name.string() + " ";
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(may_be_a_file);
    EXPECT_EQ(told, "") << "told wrongly for these names";
    EXPECT_FALSE(fs::exists(dir / "missing.vhd"));
}

// The comparison itself: the rules, one record pair each.
struct identity_case {
    const char* name;
    mode_t mode_a;
    dev_t dev_a;
    ino_t ino_a;
    dev_t rdev_a;
    mode_t mode_b;
    dev_t dev_b;
    ino_t ino_b;
    dev_t rdev_b;
    bool same;
};

void PrintTo(const identity_case& c, std::ostream* os) { *os << c.name; }

class Identity : public ::testing::TestWithParam<identity_case> {};

TEST_P(Identity, OneFileIsItsDeviceAndInode)
{
    const identity_case& c = GetParam();
    struct stat a {};
    struct stat b {};
    a.st_mode = c.mode_a, a.st_dev = c.dev_a, a.st_ino = c.ino_a, a.st_rdev = c.rdev_a;
    b.st_mode = c.mode_b, b.st_dev = c.dev_b, b.st_ino = c.ino_b, b.st_rdev = c.rdev_b;
    EXPECT_EQ(same_file(a, b), c.same);
    EXPECT_EQ(same_file(b, a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Identity,
    ::testing::Values(identity_case{"regular_same", S_IFREG, 1, 7, 0, S_IFREG, 1, 7, 0, true},
                      identity_case{"regular_inode_on_another_device", S_IFREG, 1, 7, 0, S_IFREG, 2, 7, 0, false},
                      identity_case{"regular_another_inode", S_IFREG, 1, 7, 0, S_IFREG, 1, 8, 0, false},
                      identity_case{"fifo_same", S_IFIFO, 9, 3, 0, S_IFIFO, 9, 3, 0, true},
                      identity_case{"block_same_node", S_IFBLK, 5, 4, 0x700, S_IFBLK, 5, 4, 0x700, true},
                      identity_case{"block_two_nodes_one_device", S_IFBLK, 5, 4, 0x700, S_IFBLK, 6, 11, 0x700, true},
                      identity_case{"block_two_devices", S_IFBLK, 5, 4, 0x700, S_IFBLK, 5, 12, 0x701, false},
                      identity_case{"character_device_may_be_both", S_IFCHR, 5, 6, 0x103, S_IFCHR, 5, 6, 0x103, false},
                      identity_case{"folder", S_IFDIR, 1, 2, 0, S_IFDIR, 1, 2, 0, false}),
    [](const ::testing::TestParamInfo<identity_case>& info) { return std::string(info.param.name); });

}  // namespace
