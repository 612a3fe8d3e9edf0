// The Windows half of the file system under Wine: the two comparisons of
// identity records, where Wine's own records cannot show a fault (it gives
// files of one drive one volume serial number), OUTFILE made a hard link to
// INFILE after INFILE was opened, OUTFILE's share modes as other programs
// meet them, an OUTFILE that another program holds told from standard output
// by its name, an INFILE whose identity cannot be read (a stand-in for the
// one system call, below), OUTFILE whose file type cannot be read at its
// truncation (a stand-in for another), and standard input that a Unix
// shell redirected from OUTFILE (run-unit.sh), which Wine 8 gives no file
// information and Wine 10 its file index with a volume serial of 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_system.hpp"
#include "platform_file_system.hpp"
#include "windows/file_identity.hpp"

static void PrintTo(sameness answer, std::ostream* os)
{
    *os << (answer == sameness::same ? "same" : answer == sameness::distinct ? "distinct" : "unknown");
}

static void PrintTo(output_status status, std::ostream* os)
{
    *os << (status == output_status::opened ? "opened"
            : status == output_status::cannot_open ? "cannot_open"
                                                   : "same_as_input");
}

namespace {

// GetFileInformationByHandle fails for this handle alone, as a file system
// or a Wine that gives no file information would; null for none. The
// program reaches kernel32's functions through their import pointers, and
// the linker takes the definition of the pointer below before the import
// library's: a stand-in at link time, with the program's code unchanged.
HANDLE unreadable = nullptr;

BOOL WINAPI file_information(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    if (file != nullptr && file == unreadable) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // void (*)() first: a cast from it to any function type is a plain one.
    static const auto real = reinterpret_cast<decltype(&GetFileInformationByHandle)>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileInformationByHandle")));
    return real(file, info);
}

}  // namespace

#ifdef _WIN64
extern "C" decltype(&GetFileInformationByHandle) file_information_import __asm__(
    "__imp_GetFileInformationByHandle");
#else
extern "C" decltype(&GetFileInformationByHandle) file_information_import __asm__(
    "__imp__GetFileInformationByHandle@8");
#endif
decltype(&GetFileInformationByHandle) file_information_import = file_information;

namespace {

// GetFileType fails for this handle alone, as for a handle that the system
// cannot query; null for none. The same stand-in at link time as above.
HANDLE untyped = nullptr;

DWORD WINAPI file_type(HANDLE file)
{
    if (file != nullptr && file == untyped) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FILE_TYPE_UNKNOWN;
    }
    static const auto real = reinterpret_cast<decltype(&GetFileType)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileType")));
    return real(file);
}

}  // namespace

#ifdef _WIN64
extern "C" decltype(&GetFileType) file_type_import __asm__("__imp_GetFileType");
#else
extern "C" decltype(&GetFileType) file_type_import __asm__("__imp__GetFileType@4");
#endif
decltype(&GetFileType) file_type_import = file_type;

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
    sameness same;
};

void PrintTo(const id_case& c, std::ostream* os) { *os << c.name; }

class FileId : public ::testing::TestWithParam<id_case> {};

TEST_P(FileId, OneFileIsItsVolumeAndItsId)
{
    const id_case& c = GetParam();
    EXPECT_EQ(same_file_id(c.a, c.b), c.same);
    EXPECT_EQ(same_file_id(c.b, c.a), c.same);
}

// A volume serial of 0 is what Wine 10 gives a handle made from a Unix
// descriptor, beside the real serial of the same file opened by name.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileId,
    ::testing::Values(
        id_case{"same", id_record(7, 1, 2), id_record(7, 1, 2), sameness::same},
        id_case{"same_id_on_another_volume", id_record(7, 1, 2), id_record(8, 1, 2), sameness::distinct},
        id_case{"another_id_in_its_high_bytes", id_record(7, 1, 2), id_record(7, 1, 3), sameness::distinct},
        id_case{"another_id_in_its_low_bytes", id_record(7, 1, 2), id_record(7, 4, 2), sameness::distinct},
        id_case{"zero_id_names_no_file", id_record(7, 0, 0), id_record(7, 0, 0), sameness::unknown},
        id_case{"zero_id_beside_an_id", id_record(7, 0, 0), id_record(7, 1, 2), sameness::unknown},
        // ReFS may give an id whose low 8 bytes are zero: still an id.
        id_case{"zero_low_bytes_are_still_an_id", id_record(7, 0, 2), id_record(7, 0, 2), sameness::same},
        id_case{"same_id_serial_zero_beside_a_real_one", id_record(0, 1, 2), id_record(7, 1, 2), sameness::unknown},
        id_case{"another_id_serial_zero_beside_a_real_one", id_record(0, 1, 2), id_record(7, 1, 3),
                sameness::distinct},
        // A volume whose serial is 0 for every handle on it.
        id_case{"same_id_serial_zero_on_both", id_record(0, 1, 2), id_record(0, 1, 2), sameness::same},
        id_case{"another_id_serial_zero_on_both", id_record(0, 1, 2), id_record(0, 4, 2), sameness::distinct}),
    [](const ::testing::TestParamInfo<id_case>& info) { return std::string(info.param.name); });

struct index_case {
    const char* name;
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    sameness same;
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
    ::testing::Values(
        index_case{"same", index_record(7, 1, 2), index_record(7, 1, 2), sameness::same},
        index_case{"same_index_on_another_volume", index_record(7, 1, 2), index_record(8, 1, 2), sameness::distinct},
        index_case{"another_high_index", index_record(7, 1, 2), index_record(7, 3, 2), sameness::distinct},
        index_case{"another_low_index", index_record(7, 1, 2), index_record(7, 1, 3), sameness::distinct},
        index_case{"zero_index_names_no_file", index_record(7, 0, 0), index_record(7, 0, 0), sameness::unknown},
        index_case{"zero_index_beside_an_index", index_record(7, 0, 0), index_record(7, 1, 2), sameness::unknown},
        index_case{"same_index_serial_zero_beside_a_real_one", index_record(0, 1, 2), index_record(7, 1, 2),
                   sameness::unknown},
        index_case{"another_index_serial_zero_beside_a_real_one", index_record(0, 1, 2), index_record(7, 1, 3),
                   sameness::distinct},
        index_case{"same_index_serial_zero_on_both", index_record(0, 1, 2), index_record(0, 1, 2), sameness::same},
        index_case{"another_index_serial_zero_on_both", index_record(0, 1, 2), index_record(0, 3, 2),
                   sameness::distinct}),
    [](const ::testing::TestParamInfo<index_case>& info) { return std::string(info.param.name); });

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A folder of the test's own in the temporary folder.
fs::path temp_folder()
{
    wchar_t base[MAX_PATH + 1];
    wchar_t dir_name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, base) == 0 || GetTempFileNameW(base, L"b2r", 0, dir_name) == 0)
        return {};
    const fs::path dir = dir_name;
    fs::remove(dir);
    fs::create_directory(dir);
    return dir;
}

const std::string program = "lead\n0000000000000001\n";

// The name becomes a hard link to INFILE only after INFILE is open; the
// open handles still tell, and INFILE keeps every byte.
TEST(OpenOutput, OutfileMadeAHardLinkToTheOpenInfileIsRefusedUntouched)
{
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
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

// An editor or simulator that holds OUTFILE open for writing, as _wfopen's
// "w" opens it (sharing reading and writing), does not keep bin2ram out.
TEST(OpenOutput, OutfileThatAnotherHandleHoldsOpenForWritingOpens)
{
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "prog.bin", std::ios::binary) << program;
    std::FILE* other = _wfopen((dir / "out.vhd").c_str(), L"w");
    ASSERT_NE(other, nullptr);
    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    const output_file out = open_output(in, dir / "out.vhd");
    EXPECT_EQ(out.status, output_status::opened);
    if (out.stream != nullptr)
        std::fclose(out.stream);
    std::fclose(in);
    std::fclose(other);
    fs::remove_all(dir);
}

// While bin2ram writes OUTFILE, no other program may delete or rename it:
// the module would be written into a file that no name reaches.
TEST(OpenOutput, OutfileCannotBeDeletedOrRenamedWhileItIsWritten)
{
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "prog.bin", std::ios::binary) << program;
    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    const output_file out = open_output(in, dir / "out.vhd");
    ASSERT_EQ(out.status, output_status::opened);
    const BOOL deleted = DeleteFileW((dir / "out.vhd").c_str());
    const DWORD delete_error = GetLastError();
    const BOOL renamed = MoveFileW((dir / "out.vhd").c_str(), (dir / "moved.vhd").c_str());
    const DWORD rename_error = GetLastError();
    std::fclose(out.stream);
    std::fclose(in);
    const bool still_there = fs::exists(dir / "out.vhd");
    fs::remove_all(dir);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(delete_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(renamed, 0);
    EXPECT_EQ(rename_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(still_there);
}

// INFILE whose identity cannot be read may be OUTFILE: refused, and nothing
// is truncated. An OUTFILE that did not exist is left behind, empty, since
// it had to be created before it could be compared. Once the identity reads
// again, the same OUTFILE opens.
TEST(OpenOutput, InfileWhoseIdentityCannotBeReadIsRefused)
{
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "prog.bin", std::ios::binary) << program;
    const std::string kept = "an earlier module\n";
    std::ofstream(dir / "old.vhd", std::ios::binary) << kept;
    std::FILE* in = open_input(dir / "prog.bin");
    ASSERT_NE(in, nullptr);
    unreadable = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = GetFileInformationByHandle(unreadable, &info);
    const output_file existing = open_output(in, dir / "old.vhd");
    const output_file made = open_output(in, dir / "new.vhd");
    unreadable = nullptr;
    for (std::FILE* stream : {existing.stream, made.stream})
        if (stream != nullptr)
            std::fclose(stream);
    const std::string old_after = contents(dir / "old.vhd");
    const bool new_exists = fs::exists(dir / "new.vhd");
    const std::string new_after = contents(dir / "new.vhd");
    const output_file readable = open_output(in, dir / "old.vhd");
    if (readable.stream != nullptr)
        std::fclose(readable.stream);
    std::fclose(in);
    fs::remove_all(dir);
    ASSERT_EQ(read, 0) << "the stand-in for GetFileInformationByHandle is not the one the program calls";
    EXPECT_EQ(existing.status, output_status::cannot_open);
    EXPECT_EQ(existing.stream, nullptr);
    EXPECT_EQ(old_after, kept);
    EXPECT_EQ(made.status, output_status::cannot_open);
    EXPECT_TRUE(new_exists);
    EXPECT_EQ(new_after, "");
    EXPECT_EQ(readable.status, output_status::opened);
}

// OUTFILE, opened as the program opens it and holding an older, longer
// file, truncated before the module is written. A file whose type cannot be
// read may be a file on disk: it must fail, or the old tail would stay
// behind the shorter module. NUL is no file on disk and is left as it is.
struct truncation_case {
    const char* name;
    const wchar_t* file;  // in the test's folder, or a device
    bool type_fails;
    bool truncated;
    const char* after;  // what the file holds afterwards; null for a device
};

void PrintTo(const truncation_case& c, std::ostream* os) { *os << c.name; }

class TruncateOutput : public ::testing::TestWithParam<truncation_case> {};

constexpr char older[] = "an older and longer module\n";

TEST_P(TruncateOutput, FailsUnlessItKnowsWhatItTruncates)
{
    const truncation_case& c = GetParam();
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    const bool device = c.after == nullptr;
    const fs::path name = device ? fs::path(c.file) : dir / c.file;
    if (!device)
        std::ofstream(name, std::ios::binary) << older;
    const untruncated_output out = open_untruncated(name);
    ASSERT_NE(out.stream, nullptr);
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out.stream)));
    untyped = c.type_fails ? file : nullptr;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(file);
    const DWORD type_error = GetLastError();
    const bool truncated = truncate_output(out.stream);
    untyped = nullptr;
    std::fclose(out.stream);
    const std::string after = device ? std::string() : contents(name);
    fs::remove_all(dir);
    if (c.type_fails) {
        ASSERT_EQ(type_error, static_cast<DWORD>(ERROR_INVALID_FUNCTION))
            << "the stand-in for GetFileType is not the one the program calls";
    } else {
        ASSERT_EQ(type, static_cast<DWORD>(device ? FILE_TYPE_CHAR : FILE_TYPE_DISK));
    }
    EXPECT_EQ(truncated, c.truncated);
    if (!device) {
        EXPECT_EQ(after, c.after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, TruncateOutput,
    ::testing::Values(truncation_case{"file_on_disk_is_emptied", L"old.vhd", false, true, ""},
                      truncation_case{"type_that_cannot_be_read_fails_untouched", L"old.vhd", true, false,
                                      older},
                      truncation_case{"device_is_left_alone", L"NUL", false, true, nullptr}),
    [](const ::testing::TestParamInfo<truncation_case>& info) { return std::string(info.param.name); });

// Standard input, which run-unit.sh redirected by a Unix shell from a file
// on drive C: (whose serial Wine never gives as 0), opened as OUTFILE with
// standard input as INFILE: Wine 8 gives that handle no file information,
// Wine 10 the file's index with a volume serial of 0. Either way the two
// cannot be told apart, and the file keeps every byte.
TEST(OpenOutput, OutfileThatIsStandardInputByAUnixRedirectIsRefusedUntouched)
{
    const wchar_t* name = _wgetenv(L"BIN2RAM_UNIT_STDIN");
    ASSERT_NE(name, nullptr) << "no BIN2RAM_UNIT_STDIN: run the tests as run-unit.sh does";
    const HANDLE standard_input = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
    ASSERT_EQ(GetFileType(standard_input), static_cast<DWORD>(FILE_TYPE_DISK))
        << "standard input is not a file: run the tests as run-unit.sh does";
    const std::string before = contents(name);
    ASSERT_FALSE(before.empty());
    const output_file out = open_output(stdin, name);
    if (out.stream != nullptr)
        std::fclose(out.stream);
    EXPECT_EQ(out.status, output_status::cannot_open);
    EXPECT_EQ(out.stream, nullptr);
    EXPECT_EQ(contents(name), before);
}

// OUTFILE that another program holds open for writing without sharing it,
// as cmd's "> FILE" does or as an editor may, cannot be opened; only its
// name can then tell it from standard output. That lookup must not ask for
// the file's data, which such a holder refuses, or a log that standard
// output goes to would lose its progress.
struct holder_case {
    const char* name;
    DWORD share;
};

void PrintTo(const holder_case& c, std::ostream* os) { *os << c.name; }

class HeldOutfile : public ::testing::TestWithParam<holder_case> {};

TEST_P(HeldOutfile, IsToldFromStandardOutputByItsName)
{
    const fs::path dir = temp_folder();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "prog.bin", std::ios::binary) << program;
    const HANDLE held = CreateFileW((dir / "ram.vhd").c_str(), GENERIC_WRITE, GetParam().share, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    // Standard output on a log of its own, a file whose identity can be read;
    // nothing may be printed until it is put back.
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    const int log = _wopen((dir / "log.txt").c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
    const bool redirected = saved != -1 && log != -1 && _dup2(log, _fileno(stdout)) == 0;
    if (log != -1)
        _close(log);
    std::FILE* in = open_input(dir / "prog.bin");
    output_file out{output_status::opened, nullptr, sameness::unknown};
    if (redirected && in != nullptr)
        out = open_output(in, dir / "ram.vhd");
    const sameness held_name = redirected ? standard_output_is_named(dir / "ram.vhd") : sameness::unknown;
    const sameness log_name = redirected ? standard_output_is_named(dir / "log.txt") : sameness::unknown;
    std::fflush(stdout);
    if (saved != -1) {
        _dup2(saved, _fileno(stdout));
        _close(saved);
    }
    if (out.stream != nullptr)
        std::fclose(out.stream);
    if (in != nullptr)
        std::fclose(in);
    CloseHandle(held);
    fs::remove_all(dir);

    ASSERT_TRUE(redirected) << "standard output could not be put on a log";
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out.status, output_status::cannot_open);
    EXPECT_EQ(out.standard_output, sameness::distinct) << "the held OUTFILE was not told from the log";
    EXPECT_EQ(held_name, sameness::distinct) << "the held OUTFILE's name was not told from the log";
    EXPECT_EQ(log_name, sameness::same) << "the log's own name was not told as standard output";
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldOutfile,
                         ::testing::Values(holder_case{"sharing_reading", FILE_SHARE_READ},
                                           holder_case{"sharing_nothing", 0}),
                         [](const ::testing::TestParamInfo<holder_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
