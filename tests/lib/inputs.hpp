// The test inputs of the C++ unit tests: distinct 16-digit words and .bin
// files of them; tests/lib/inputs.py makes those of the Python tests.
#ifndef BIN2RAM_TESTS_INPUTS_HPP
#define BIN2RAM_TESTS_INPUTS_HPP

#include <cstddef>
#include <string>

namespace inputs {

// Word k of a test file: 16 digits, different for neighbouring k.
inline std::string word_at(std::size_t k)
{
    std::string w(16, '0');
    for (int bit = 0; bit < 16; ++bit)
        w[15 - bit] = ((k * 40503 + 17) >> bit & 1) ? '1' : '0';
    return w;
}

// A .bin file of a leading token and words 0 to count - 1, one to a line,
// and a line end after the last one when `final_line_end` says so.
inline std::string bin_of(std::size_t count, bool final_line_end = false)
{
    std::string bin = "lead";
    for (std::size_t k = 0; k < count; ++k)
        bin += "\n" + word_at(k);
    return final_line_end ? bin + "\n" : bin;
}

}  // namespace inputs

#endif
