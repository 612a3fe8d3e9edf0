// The file system on POSIX: names are bytes, a file is its device and inode,
// and every decision is made on open descriptors, never on a name looked up
// a second time, so that a name changed meanwhile cannot turn it.
#include "../file_system.hpp"
#include "../platform_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "file_identity.hpp"

namespace fs = std::filesystem;

bool may_be_shared(const struct stat& file)
{
    return S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode) || S_ISBLK(file.st_mode);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    if (S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev)
        return true;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && may_be_shared(a);
}

std::string shown_text(const char* argument)
{
    return argument;
}

// Opening a folder for reading succeeds on POSIX and fails only at the first
// read; it is refused here as the failed open it is on Windows.
std::FILE* open_input(const fs::path& name)
{
    std::FILE* in = std::fopen(name.c_str(), "r");
    if (in == nullptr)
        return nullptr;
    struct stat file {};
    if (fstat(fileno(in), &file) == 0 && S_ISDIR(file.st_mode)) {
        std::fclose(in);
        return nullptr;
    }
    return in;
}

bool standard_output_may_be_a_file()
{
    struct stat file {};
    return fstat(STDOUT_FILENO, &file) != 0 || may_be_shared(file);
}

namespace {

sameness standard_output_against(const struct stat& file)
{
    struct stat standard_output {};
    if (fstat(STDOUT_FILENO, &standard_output) != 0)
        return sameness::unknown;
    return same_file(standard_output, file) ? sameness::same : sameness::distinct;
}

sameness standard_output_against(int fd)
{
    struct stat file {};
    if (fd == -1 || fstat(fd, &file) != 0)
        return sameness::unknown;
    return standard_output_against(file);
}

}  // namespace

sameness standard_output_is(std::FILE* stream)
{
    return standard_output_against(fileno(stream));
}

// stat follows links as open would; a name that reaches no file (a missing
// file or folder, or a name too long for any) cannot be standard output.
sameness standard_output_is_named(const fs::path& name)
{
    struct stat file {};
    if (stat(name.c_str(), &file) == 0)
        return standard_output_against(file);
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? sameness::distinct
                                                                         : sameness::unknown;
}

untruncated_output open_untruncated(const fs::path& name)
{
    // O_TRUNC would destroy INFILE before it could be told apart from it.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd == -1)
        return {nullptr, standard_output_is_named(name)};
    std::FILE* out = fdopen(fd, "w");
    const sameness standard_output = standard_output_against(fd);
    if (out == nullptr)
        close(fd);
    return {out, standard_output};
}

sameness input_against_output(std::FILE* in, std::FILE* out)
{
    struct stat in_file {};
    struct stat out_file {};
    const int in_fd = fileno(in);
    if (fstat(fileno(out), &out_file) != 0 || in_fd == -1 || fstat(in_fd, &in_file) != 0)
        return sameness::unknown;
    return same_file(in_file, out_file) ? sameness::same : sameness::distinct;
}

bool truncate_output(std::FILE* out)
{
    const int fd = fileno(out);
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return false;
    return !S_ISREG(file.st_mode) || ftruncate(fd, 0) == 0;
}

void ignore_broken_pipes()
{
    std::signal(SIGPIPE, SIG_IGN);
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
