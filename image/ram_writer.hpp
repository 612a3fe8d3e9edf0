// The VHDL RAM module writer: streams the source of entity ram_module, whose
// signal reg starts out holding the memory image of 1001 words: the preset
// region (words 0 to 255), the words of the .bin file from word 256 on, zero
// words up to word 999 and a zero closing word 1000.
#ifndef BIN2RAM_IMAGE_RAM_WRITER_HPP
#define BIN2RAM_IMAGE_RAM_WRITER_HPP

#include <cstdio>
#include <string_view>

// Words of the load region, 256 to 999; more than this makes an image that
// does not fit the declared memory.
inline constexpr long long load_region_words = 744;

// Writes the RAM module file to `out`, naming `out_name` in the header
// comment and taking the load region from the words of `in`. Returns the
// number of words read. Read and write failures are left in the streams'
// error indicators for the caller to judge.
long long write_ram_module(std::FILE* out, std::string_view out_name, std::FILE* in);

#endif
