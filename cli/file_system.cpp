// What the file system does alike on every platform, built on the calls of
// platform_file_system.hpp: the names to open, and the order in which
// OUTFILE is opened, told from INFILE and only then truncated.
#include "file_system.hpp"

#include "platform_file_system.hpp"

namespace fs = std::filesystem;

namespace {

// Closes OUTFILE, which nothing has been written to, and says why.
output_file refused(const untruncated_output& out, output_status status)
{
    std::fclose(out.stream);
    return {status, nullptr, out.standard_output};
}

}  // namespace

file_paths file_paths_of(arg_char* argv[])
{
    return {argv[1], argv[2]};
}

output_file open_output(std::FILE* in, const fs::path& name)
{
    const untruncated_output out = open_untruncated(name);
    if (out.stream == nullptr)
        return {output_status::cannot_open, nullptr, out.standard_output};
    const sameness input = input_against_output(in, out.stream);
    if (input == sameness::unknown)
        return refused(out, output_status::cannot_open);
    if (input == sameness::same)
        return refused(out, output_status::same_as_input);
    if (!truncate_output(out.stream))
        return refused(out, output_status::cannot_open);
    return {output_status::opened, out.stream, out.standard_output};
}
