// The file system on POSIX: names are bytes, a file is its device and inode,
// and every decision is made on open descriptors, never on a name looked up
// a second time, so that a name changed meanwhile cannot turn it.
#include "../file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

file_paths file_paths_of(arg_char* argv[])
{
    return {argv[1], argv[2]};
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

// Closes OUTFILE, which nothing has been written to, and says why.
output_file refused(std::FILE* out, output_status status)
{
    std::fclose(out);
    return {status, nullptr, false};
}

}  // namespace

output_file open_output(std::FILE* in, const fs::path& name)
{
    // O_TRUNC would destroy INFILE before it could be told apart from it.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd == -1)
        return {output_status::cannot_open, nullptr, false};
    std::FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        return {output_status::cannot_open, nullptr, false};
    }

    struct stat in_file {};
    struct stat out_file {};
    const int in_fd = fileno(in);
    if (in_fd == -1 || fstat(in_fd, &in_file) != 0 || fstat(fd, &out_file) != 0)
        return refused(out, output_status::cannot_open);
    if (same_file(in_file, out_file))
        return refused(out, output_status::same_as_input);

    // Standard output that cannot be told counts as OUTFILE: the cost is the
    // progress text, not the module.
    struct stat standard_output {};
    const bool is_standard_output =
        fstat(STDOUT_FILENO, &standard_output) != 0 || same_file(standard_output, out_file);

    if (S_ISREG(out_file.st_mode) && ftruncate(fd, 0) != 0)
        return refused(out, output_status::cannot_open);
    return {output_status::opened, out, is_standard_output};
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
