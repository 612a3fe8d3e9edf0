// The one place where Windows and POSIX differ in how a file is named: on
// POSIX a name is bytes; on Windows the C runtime's argv holds the ANSI text of
// each argument, which cannot name a file outside the ANSI code page, so the
// name to open comes from the wide-character command line instead.
#include "file_name.hpp"

namespace fs = std::filesystem;

#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Whether Windows' ANSI conversion of `wide` is `ansi`: the runtime's argv
// holds that conversion, with a best-fit letter or '?' where the code page
// has no character.
bool shows_as(const wchar_t* wide, const char* ansi)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), size, nullptr, nullptr) != size)
        return false;
    return std::strcmp(text.c_str(), ansi) == 0;
}

// An ANSI name in wide characters, converted as the runtime's fopen converts
// it (CreateFileA, with the ANSI code page), so it names the same file.
std::wstring from_ansi(const char* ansi)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring name(static_cast<std::size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, name.data(), size) != size)
        return {};
    name.pop_back();  // the terminating NUL
    return name;
}

}  // namespace

// CommandLineToArgvW and the runtime split a command line by rules that differ
// in corners: quotes inside argument 0, "" inside quotes, and, on Windows, the
// runtime splits the ANSI command line, where a best-fit character can stand
// for a quote or a backslash. So the wide name is taken only when both splits
// give the same number of arguments and every argument after the program's
// name shows as the text argv holds for it. Otherwise argv names the file, as
// it always did.
file_paths file_paths_of(int argc, char* argv[])
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                             &LocalFree);
    bool agree = wide != nullptr && count == argc;
    for (int k = 1; agree && k < argc; ++k)
        agree = shows_as(wide.get()[k], argv[k]);
    if (agree)
        return {fs::path(wide.get()[1]), fs::path(wide.get()[2])};
    return {fs::path(from_ansi(argv[1])), fs::path(from_ansi(argv[2]))};
}

std::FILE* open_file(const fs::path& name, const char* mode)
{
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(name.c_str(), wide_mode.c_str());
}

bool is_same_file(const fs::path& in, const fs::path& out)
{
    std::error_code ec;
    return fs::is_regular_file(in, ec) && fs::equivalent(in, out, ec);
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

file_paths file_paths_of(int /*argc*/, char* argv[])
{
    return {argv[1], argv[2]};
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
