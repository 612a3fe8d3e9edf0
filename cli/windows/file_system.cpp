// The file system on Windows: names are wide characters, shown in their ANSI
// text, a file on disk is its volume and its id on that volume, and every
// decision is made on open handles, never on a name looked up a second time,
// so that a name changed meanwhile cannot turn it.
#include "../file_system.hpp"
#include "../platform_file_system.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "file_identity.hpp"

namespace fs = std::filesystem;

bool has_file_id(const FILE_ID_INFO& id)
{
    static const FILE_ID_128 none{};
    return std::memcmp(&id.FileId, &none, sizeof none) != 0;
}

namespace {

// For one id or index in two records. Wine gives a handle that it made from
// a Unix descriptor (standard output sent to a file by a Unix shell) the
// file's index with a volume serial of 0, while a handle opened by name on
// that file has the volume's serial; and a volume may have a serial of 0 of
// its own, which then every handle on it shows. A serial of 0 beside
// another serial therefore says nothing of the volume: the files cannot be
// told apart.
sameness by_volume(ULONGLONG volume_a, ULONGLONG volume_b)
{
    if (volume_a == volume_b)
        return sameness::same;
    return volume_a == 0 || volume_b == 0 ? sameness::unknown : sameness::distinct;
}

}  // namespace

sameness same_file_id(const FILE_ID_INFO& a, const FILE_ID_INFO& b)
{
    if (!has_file_id(a) || !has_file_id(b))
        return sameness::unknown;
    if (std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) != 0)
        return sameness::distinct;
    return by_volume(a.VolumeSerialNumber, b.VolumeSerialNumber);
}

sameness same_file_index(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    if ((a.nFileIndexHigh == 0 && a.nFileIndexLow == 0) || (b.nFileIndexHigh == 0 && b.nFileIndexLow == 0))
        return sameness::unknown;
    if (a.nFileIndexHigh != b.nFileIndexHigh || a.nFileIndexLow != b.nFileIndexLow)
        return sameness::distinct;
    return by_volume(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
}

// WideCharToMultiByte with no flags converts as Windows makes the ANSI
// command line, best-fit letters included, so every name the code page holds
// shows in the bytes the ANSI argv would give it.
std::string shown_text(const wchar_t* argument)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, argument, -1, text.data(), size, nullptr, nullptr) != size)
        return {};
    text.pop_back();  // the terminating NUL
    return text;
}

// _wfopen refuses a folder itself.
std::FILE* open_input(const fs::path& name)
{
    return _wfopen(name.c_str(), L"r");
}

namespace {

HANDLE handle_of(std::FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    const std::intptr_t handle = _get_osfhandle(fd);
    return handle == -1 || handle == -2 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

// FILE_TYPE_UNKNOWN is also the answer for a failed query, told apart by the
// last error.
bool file_type_of(HANDLE file, DWORD& type)
{
    SetLastError(NO_ERROR);
    type = GetFileType(file);
    return type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Files on disk only: a device (NUL, CON) may be both names, and Wine gives
// NUL a file id. Every system answers GetFileInformationByHandle for a file
// on disk; one that does not is a file that cannot be told (under Wine 8, a
// handle inherited from a Unix descriptor; Wine 10 answers for it, with a
// volume serial of 0). The 128-bit id is used where the system and the file
// system give one.
sameness compare_files(HANDLE a, HANDLE b)
{
    DWORD type_a = 0;
    DWORD type_b = 0;
    if (a == INVALID_HANDLE_VALUE || b == INVALID_HANDLE_VALUE || !file_type_of(a, type_a) ||
        !file_type_of(b, type_b))
        return sameness::unknown;
    if (type_a != FILE_TYPE_DISK || type_b != FILE_TYPE_DISK)
        return sameness::distinct;
    BY_HANDLE_FILE_INFORMATION info_a{};
    BY_HANDLE_FILE_INFORMATION info_b{};
    if (GetFileInformationByHandle(a, &info_a) == 0 || GetFileInformationByHandle(b, &info_b) == 0)
        return sameness::unknown;
    FILE_ID_INFO id_a{};
    FILE_ID_INFO id_b{};
    if (GetFileInformationByHandleEx(a, FileIdInfo, &id_a, sizeof id_a) != 0 &&
        GetFileInformationByHandleEx(b, FileIdInfo, &id_b, sizeof id_b) != 0 && has_file_id(id_a) &&
        has_file_id(id_b))
        return same_file_id(id_a, id_b);
    return same_file_index(info_a, info_b);
}

// Standard output against an open handle; none at all is no file.
sameness standard_output_against(HANDLE file)
{
    const HANDLE standard_output = handle_of(stdout);
    if (standard_output == INVALID_HANDLE_VALUE)
        return sameness::distinct;
    return compare_files(standard_output, file);
}

}  // namespace

bool standard_output_may_be_a_file()
{
    const HANDLE standard_output = handle_of(stdout);
    DWORD type = 0;
    if (standard_output == INVALID_HANDLE_VALUE)
        return false;  // no standard output: no progress reaches any file
    return !file_type_of(standard_output, type) || type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

sameness standard_output_is(std::FILE* stream)
{
    return standard_output_against(handle_of(stream));
}

// Opened for its attributes alone, sharing everything, so that no other
// program's open (cmd's redirection among them) blocks it and nothing is
// created or changed; a folder opens with backup semantics. A name that
// reaches no file cannot be standard output.
sameness standard_output_is_named(const fs::path& name)
{
    const HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? sameness::distinct
                   : sameness::unknown;
    }
    const sameness standard_output = standard_output_against(file);
    CloseHandle(file);
    return standard_output;
}

untruncated_output open_untruncated(const fs::path& name)
{
    // The access and share modes of _wfopen's "w"; OPEN_ALWAYS rather than
    // its CREATE_ALWAYS, which would destroy INFILE before it could be told
    // apart from it.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {nullptr, standard_output_is_named(name)};
    const sameness standard_output = standard_output_against(file);
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_TEXT);
    if (fd == -1) {
        CloseHandle(file);
        return {nullptr, standard_output};
    }
    std::FILE* out = _fdopen(fd, "w");
    if (out == nullptr)
        _close(fd);
    return {out, standard_output};
}

sameness input_against_output(std::FILE* in, std::FILE* out)
{
    return compare_files(handle_of(in), handle_of(out));
}

// A file whose type cannot be read may be a file on disk with an old tail
// beyond the new module: that is a failure, as a failed fstat is on POSIX.
bool truncate_output(std::FILE* out)
{
    const HANDLE file = handle_of(out);
    DWORD type = 0;
    if (file == INVALID_HANDLE_VALUE || !file_type_of(file, type))
        return false;
    return type != FILE_TYPE_DISK || SetEndOfFile(file) != 0;
}

void ignore_broken_pipes() {}

bool fill_standard_descriptors()
{
    return true;
}
