// What the memory image of every RAM module file holds, said once: the
// preset region as runs of the fixed text, where the program is loaded, how
// many of its words fit, and the size of the image. The writer lays the file
// out from it, and the conversion run takes from it the count that fits; the
// fixed text itself is vhdl_text.hpp's, and the checks at the end hold that
// text to the counts here. The tests state the same layout on their own
// (tests/lib/layout.py, layout.hpp) and read it back from the golden file.
#ifndef BIN2RAM_IMAGE_MEMORY_IMAGE_HPP
#define BIN2RAM_IMAGE_MEMORY_IMAGE_HPP

#include <cstddef>
#include <string_view>

#include "vhdl_text.hpp"

namespace memory_image {

// A run of the preset region: `text` holds the element lines of `words`
// words and is written `times` times over.
struct preset_run {
    std::string_view text;
    long long words = 0;
    long long times = 0;
};

// Words 0 to 255, in address order. The module head ends with word 0.
inline constexpr preset_run preset_region[] = {
    {vhdl_text::module_head, 1, 1},
    {vhdl_text::fill_line, 1, 31},      // words 1 to 31
    {vhdl_text::six_line_block, 6, 1},  // words 32 to 37
    {vhdl_text::fill_line, 1, 218},     // words 38 to 255
};

constexpr long long words_of_preset_region()
{
    long long words = 0;
    for (const preset_run& run : preset_region)
        words += run.words * run.times;
    return words;
}

// The image's size: words 0 to 1000, as the module head declares it.
inline constexpr long long image_words = 1001;

// The program's first word, right after the preset region.
inline constexpr long long load_start = words_of_preset_region();

// The last word, the closing word, is always zero; the program's words fill
// the load region from load_start up to it, and zero words the rest of it.
inline constexpr long long closing_word = image_words - 1;

// How many words of a program fit: a longer one makes an image larger than
// the memory the module declares.
inline constexpr long long load_words = closing_word - load_start;

// The checks, on the fixed text: how many element lines a block holds (lines
// that open with `   "`), and whether the module head declares the memory
// as words 0 to `last`.
constexpr long long element_lines(std::string_view text)
{
    constexpr std::string_view open = "   \"";
    long long lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, open.size(), open) == 0)
            ++lines;
        at = text.find('\n', at);
        if (at == std::string_view::npos)
            break;
        ++at;
    }
    return lines;
}

constexpr bool declares_words_up_to(std::string_view text, long long last)
{
    constexpr std::string_view before = "array (0 to ";
    std::size_t at = text.find(before);
    if (at == std::string_view::npos)
        return false;
    at += before.size();
    long long power = 1;
    while (power * 10 <= last)
        power *= 10;
    for (; power != 0; power /= 10, ++at) {
        if (at >= text.size() || text[at] != static_cast<char>('0' + (last / power % 10)))
            return false;
    }
    return at < text.size() && text[at] == ')';
}

// How far, summed over the runs, each run's text is from holding its words.
constexpr long long miscounted_preset_words()
{
    long long off = 0;
    for (const preset_run& run : preset_region) {
        const long long held = element_lines(run.text);
        off += held > run.words ? held - run.words : run.words - held;
    }
    return off;
}

static_assert(miscounted_preset_words() == 0, "a preset run's text holds another number of words");
static_assert(element_lines(vhdl_text::closing_text) == 1, "the closing text holds one word, the closing word");
static_assert(declares_words_up_to(vhdl_text::module_head, closing_word),
              "the module head declares another size of memory");
static_assert(load_words > 0, "the preset region leaves no room for a program");

}  // namespace memory_image

#endif
