// The fixed text of every RAM module file, kept in one place so that the
// layout can be read, and checked against a VHDL simulator, as a whole.
// Each block is written unchanged; its line ends are inside it and become the
// platform's text line ends when written to a text-mode stream.
#ifndef BIN2RAM_IMAGE_VHDL_TEXT_HPP
#define BIN2RAM_IMAGE_VHDL_TEXT_HPP

#include <string_view>

namespace vhdl_text {

// Follows "-- OUTFILE " on the first line of the header comment.
inline constexpr std::string_view credit_text =
    "created by Bitloom beta:\n"
    "-- for use with Zorvek model created by\n"
    "-- Dorin Maskel and Tobin Wexley\n";

// Library clauses, entity, architecture head and the element line of word 0.
inline constexpr std::string_view module_head =
    "library IEEE;\n"
    "use IEEE.std_logic_1164.all;\n"
    "use IEEE.std_logic_unsigned.all;\n"
    "use IEEE.std_logic_arith.all;\n"
    "\n"
    "entity ram_module is\n"
    "   port(clk       : in std_logic;\n"
    "      enable      : in std_logic;\n"
    "      R_W         : in std_logic;\n"
    "      addr        : in std_logic_vector (15 downto 0);\n"
    "      data_in     : in std_logic_vector (15 downto 0);\n"
    "      data_out    : out std_logic_vector (15 downto 0));\n"
    "end ram_module;\n"
    "\n"
    "architecture BHV of ram_module is\n"
    "\n"
    "type memory is array (0 to 1000) of std_logic_vector(15 downto 0); \n"
    "\n"
    "signal reg : memory := (\n"
    "\n"
    "   \"0100000100000000\",\n";

// The fill word of the preset region, all around the block below
// (memory_image.hpp says where).
inline constexpr std::string_view fill_line = "   \"1111110100000000\",\n";

// The block of six words of the preset region, words 32 to 37.
inline constexpr std::string_view six_line_block =
    "   \"0000010000000000\",\n"
    "   \"0000010000110000\",\n"
    "   \"0000010001010000\",\n"
    "   \"0000010010100000\",\n"
    "   \"0000010011100000\",\n"
    "   \"1111110101110000\",\n";

// The zero words after the program, up to the closing word.
inline constexpr std::string_view zero_line = "   \"0000000000000000\",\n";

// The closing word 1000 and the module tail; the last line has no line end.
inline constexpr std::string_view closing_text =
    "   \"0000000000000000\");\n"
    "\n"
    "begin\n"
    "   process(clk, enable, R_W, addr)\n"
    "   begin\n"
    "   if (enable = '1') then\n"
    "      if (clk = '1' and clk' event) then\n"
    "         if (R_W = '1') then\n"
    "            data_out <= reg(conv_integer(addr));\n"
    "         else\n"
    "            reg(conv_integer(addr)) <=  data_in;\n"
    "         end if;\n"
    "      else \n"
    "      end if;\n"
    "   end if;\n"
    "\n"
    "end process;\n"
    "end BHV;";

}  // namespace vhdl_text

#endif
