// A read-only stream whose reads follow a script, for the ends and failures
// that no file on disk can be made to show at a chosen point: bytes, then an
// end of file or a read error, and perhaps more bytes after it, as a terminal
// or a file that is still growing would give them. Every read asked of it is
// counted, so a test can tell whether the reader went on past the end.
#ifndef BIN2RAM_TESTS_SCRIPTED_STREAM_HPP
#define BIN2RAM_TESTS_SCRIPTED_STREAM_HPP

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct read_step {
    enum kind_t { bytes, end_of_file, error } kind;
    std::string data;  // for `bytes`: handed out over as many reads as it takes
};

inline read_step bytes_step(std::string data) { return {read_step::bytes, std::move(data)}; }
inline read_step eof_step() { return {read_step::end_of_file, {}}; }
inline read_step error_step() { return {read_step::error, {}}; }

// After the last step every read finds the end of the file.
struct read_script {
    std::vector<read_step> steps;
    std::size_t step = 0;
    std::size_t offset = 0;
    int reads = 0;
};

inline ssize_t scripted_read(void* cookie, char* buf, std::size_t size)
{
    read_script& s = *static_cast<read_script*>(cookie);
    ++s.reads;
    if (s.step == s.steps.size())
        return 0;
    const read_step& now = s.steps[s.step];
    if (now.kind != read_step::bytes) {
        ++s.step;
        if (now.kind == read_step::end_of_file)
            return 0;
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, now.data.size() - s.offset);
    std::memcpy(buf, now.data.data() + s.offset, n);
    s.offset += n;
    if (s.offset == now.data.size()) {
        ++s.step;
        s.offset = 0;
    }
    return static_cast<ssize_t>(n);
}

// The stream of `script`, which must outlive it.
inline std::FILE* open_script(read_script& script)
{
    cookie_io_functions_t io{};
    io.read = scripted_read;
    return fopencookie(&script, "r", io);
}

#endif
