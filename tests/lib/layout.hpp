// The layout of a RAM module file, for the C++ tests (the unit tests and the
// fuzz target's oracle); tests/lib/layout.py says the same for the Python
// tests. Line numbers are indexes from 0: 3 lines of header comment, 20 of
// module head, one element line per word of memory 0 to 1000 (the preset
// region 0 to 255, the load region 256 to 999, longer for a file of more
// than 744 words, and the closing word), then the module tail, whose last
// line "end BHV;" has no line end.
#ifndef BIN2RAM_TESTS_LAYOUT_HPP
#define BIN2RAM_TESTS_LAYOUT_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace layout {

constexpr std::size_t header_lines = 3;
constexpr std::size_t module_head_lines = 20;
constexpr std::size_t first_word_line = header_lines + module_head_lines;  // the line of word 0
constexpr std::size_t preset_words = 256;                                   // words 0 to 255
constexpr std::size_t load_words = 744;                                     // words 256 to 999
constexpr std::size_t head_lines = first_word_line + preset_words;          // before the load region
constexpr std::size_t tail_lines = 18;                                      // closing word, module tail
constexpr std::string_view zero_word = "0000000000000000";

// The line of word k of the .bin file, counted from 0 after its leading token.
constexpr std::size_t load_line(std::size_t k) { return head_lines + k; }

// Lines of the file for a .bin file of `words` words.
constexpr std::size_t line_count(std::size_t words)
{
    return head_lines + (words > load_words ? words : load_words) + tail_lines;
}

// Preset word `address` (0 to 255) by value: a jump at 0, a block at 32 to
// 37, the rest one instruction.
constexpr unsigned preset_word(std::size_t address)
{
    constexpr unsigned block[] = {0x0400, 0x0430, 0x0450, 0x04A0, 0x04E0, 0xFD70};
    if (address == 0)
        return 0x4100;
    return address >= 32 && address <= 37 ? block[address - 32] : 0xFD00;
}

// A word's element line, without its line end.
inline std::string element(std::string_view word) { return "   \"" + std::string(word) + "\","; }

inline std::string closing_element() { return "   \"" + std::string(zero_word) + "\");"; }

}  // namespace layout

#endif
