// The one place where Windows and POSIX differ in how a file is named and
// how one file is told from another: on POSIX a name is bytes, and a file is
// its device and inode; on Windows a name is wide characters, shown in its
// ANSI text, and a file is its volume and its id on that volume.
#include "file_name.hpp"

namespace fs = std::filesystem;

file_paths file_paths_of(arg_char* argv[])
{
    return {argv[1], argv[2]};
}

#ifdef _WIN32

#include <windows.h>

#include <cstring>

// WideCharToMultiByte with no flags converts as Windows makes the ANSI
// command line, best-fit letters included, so every name the code page holds
// keeps the bytes it has always shown in.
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

std::FILE* open_file(const fs::path& name, const char* mode)
{
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(name.c_str(), wide_mode.c_str());
}

namespace {

// Opens a name to read its identity only: no access to the data, every share
// mode so that no other open is refused or disturbed, nothing created or
// truncated, and a folder opens too.
HANDLE open_identity(const fs::path& name)
{
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The 128-bit id, where the system and the file system give one (ReFS ids do
// not fit in 64 bits). An id of zero names no file.
bool file_id_of(HANDLE file, FILE_ID_INFO& id)
{
    static const FILE_ID_128 none{};
    return GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) != 0 &&
           std::memcmp(&id.FileId, &none, sizeof none) != 0;
}

// The volume serial number and the 64-bit file index, which every system has;
// an index of zero, as for the id, names no file.
bool same_file_index(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION info_a{};
    BY_HANDLE_FILE_INFORMATION info_b{};
    if (GetFileInformationByHandle(a, &info_a) == 0 || GetFileInformationByHandle(b, &info_b) == 0)
        return false;
    if (info_a.nFileIndexHigh == 0 && info_a.nFileIndexLow == 0)
        return false;
    return info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh && info_a.nFileIndexLow == info_b.nFileIndexLow;
}

// Files on disk only: a device (NUL, CON) may be both names, as it always
// could, and Wine gives NUL a file id.
bool same_disk_file(HANDLE a, HANDLE b)
{
    if (GetFileType(a) != FILE_TYPE_DISK || GetFileType(b) != FILE_TYPE_DISK)
        return false;
    FILE_ID_INFO id_a{};
    FILE_ID_INFO id_b{};
    if (file_id_of(a, id_a) && file_id_of(b, id_b))
        return id_a.VolumeSerialNumber == id_b.VolumeSerialNumber &&
               std::memcmp(&id_a.FileId, &id_b.FileId, sizeof id_a.FileId) == 0;
    return same_file_index(a, b);
}

}  // namespace

// By the file's identity, not by its name: two drive letters (subst, Wine's
// Z:), a \\?\ name, a UNC path and its mapped drive all lead to one file.
bool is_same_file(const fs::path& in, const fs::path& out)
{
    const HANDLE in_file = open_identity(in);
    if (in_file == INVALID_HANDLE_VALUE)
        return false;
    const HANDLE out_file = open_identity(out);
    const bool same = out_file != INVALID_HANDLE_VALUE && same_disk_file(in_file, out_file);
    if (out_file != INVALID_HANDLE_VALUE)
        CloseHandle(out_file);
    CloseHandle(in_file);
    return same;
}

bool fill_standard_descriptors()
{
    return true;
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string shown_text(const char* argument)
{
    return argument;
}

std::FILE* open_file(const fs::path& name, const char* mode)
{
    return std::fopen(name.c_str(), mode);
}

// One file, by device and inode. A regular file would be truncated, a FIFO
// or a pipe would wait for the run's own writes, and a block device would be
// overwritten. A character device (a terminal, /dev/null) may be both, as it
// always could.
bool is_same_file(const fs::path& in, const fs::path& out)
{
    struct stat in_stat {};
    struct stat out_stat {};
    if (stat(in.c_str(), &in_stat) != 0 || stat(out.c_str(), &out_stat) != 0)
        return false;
    if (S_ISBLK(in_stat.st_mode) && S_ISBLK(out_stat.st_mode) && in_stat.st_rdev == out_stat.st_rdev)
        return true;  // one block device by two of its nodes
    if (in_stat.st_dev != out_stat.st_dev || in_stat.st_ino != out_stat.st_ino)
        return false;
    return S_ISREG(in_stat.st_mode) || S_ISFIFO(in_stat.st_mode) || S_ISBLK(in_stat.st_mode);
}

// open() takes the lowest free descriptor, so going up from 0 fills each gap
// in turn; a descriptor that is open is left as it is.
bool fill_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd == -1)
            return false;
        if (null_fd != fd) {  // cannot happen while fd is the lowest free one
            close(null_fd);
            return false;
        }
    }
    return true;
}

#endif
