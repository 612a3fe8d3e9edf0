// The Windows half of the file system under Wine: the two comparisons of
// identity records, where Wine's own records cannot show a fault (it gives
// files of one drive one volume serial number), and OUTFILE made a hard link
// to INFILE after INFILE was opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_system.hpp"
#include "windows/file_identity.hpp"

namespace {

namespace fs = std::filesystem;

FILE_ID_INFO id_record(ULONGLONG volume, unsigned char low, unsigned char high)
{
    FILE_ID_INFO id{};
    id.VolumeSerialNumber = volume;
    id.FileId.Identifier[0] = low;
    id.FileId.Identifier[15] = high;
    return id;
}

BY_HANDLE_FILE_INFORMATION index_record(DWORD volume, DWORD high, DWORD low)
{
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwVolumeSerialNumber = volume;
    info.nFileIndexHigh = high;
    info.nFileIndexLow = low;
    return info;
}

struct id_case {
    const char* name;
    FILE_ID_INFO a;
    FILE_ID_INFO b;
    bool same;
};

void PrintTo(const id_case& c, std::ostream* os) { *os << c.name; }

class FileId : public ::testing::TestWithParam<id_case> {};

TEST_P(FileId, OneFileIsItsVolumeAndItsId)
{
    const id_case& c = GetParam();
    EXPECT_EQ(same_file_id(c.a, c.b), c.same);
    EXPECT_EQ(same_file_id(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FileId,
    ::testing::Values(id_case{"same", id_record(7, 1, 2), id_record(7, 1, 2), true},
                      id_case{"same_id_on_another_volume", id_record(7, 1, 2), id_record(8, 1, 2), false},
                      id_case{"another_id_in_its_high_bytes", id_record(7, 1, 2), id_record(7, 1, 3), false},
                      id_case{"another_id_in_its_low_bytes", id_record(7, 1, 2), id_record(7, 4, 2), false},
                      id_case{"zero_id_names_no_file", id_record(7, 0, 0), id_record(7, 0, 0), false}),
    [](const ::testing::TestParamInfo<id_case>& info) { return std::string(info.param.name); });

struct index_case {
    const char* name;
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    bool same;
};

void PrintTo(const index_case& c, std::ostream* os) { *os << c.name; }

class FileIndex : public ::testing::TestWithParam<index_case> {};

TEST_P(FileIndex, OneFileIsItsVolumeAndItsIndex)
{
    const index_case& c = GetParam();
    EXPECT_EQ(same_file_index(c.a, c.b), c.same);
    EXPECT_EQ(same_file_index(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FileIndex,
    ::testing::Values(index_case{"same", index_record(7, 1, 2), index_record(7, 1, 2), true},
                      index_case{"same_index_on_another_volume", index_record(7, 1, 2), index_record(8, 1, 2), false},
                      index_case{"another_high_index", index_record(7, 1, 2), index_record(7, 3, 2), false},
                      index_case{"another_low_index", index_record(7, 1, 2), index_record(7, 1, 3), false},
                      index_case{"zero_index_names_no_file", index_record(7, 0, 0), index_record(7, 0, 0), false}),
    [](const ::testing::TestParamInfo<index_case>& info) { return std::string(info.param.name); });

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The name becomes a hard link to INFILE only after INFILE is open; the
// open handles still tell, and INFILE keeps every byte.
TEST(OpenOutput, OutfileMadeAHardLinkToTheOpenInfileIsRefusedUntouched)
{
    wchar_t base[MAX_PATH + 1];
    wchar_t dir_name[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, base), 0u);
    ASSERT_NE(GetTempFileNameW(base, L"b2r", 0, dir_name), 0u);
    const fs::path dir = dir_name;
    fs::remove(dir);
    fs::create_directory(dir);
    const std::string program = "lead\n0000000000000001\n";
    std::ofstream(dir / "prog.bin", std::ios::binary) << program;

    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(CreateHardLinkW((dir / "out.vhd").c_str(), (dir / "prog.bin").c_str(), nullptr), 0);
    const output_file out = open_output(in, dir / "out.vhd");
    std::fclose(in);
    const std::string kept = contents(dir / "prog.bin");
    fs::remove_all(dir);
    EXPECT_EQ(out.status, output_status::same_as_input);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(kept, program);
}

}  // namespace
