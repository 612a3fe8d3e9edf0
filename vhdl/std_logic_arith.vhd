-- ieee.std_logic_arith for a GHDL without the Synopsys packages, written for
-- bin2ram (scripts/ghdl-ieee.sh analyses it into a library named ieee).
-- The module only names this package; the conversions a user's testbench is
-- likeliest to take from it are here, with the results of the usual one.
-- GHDL takes a std_logic_arith only if it declares UNSIGNED, SIGNED and
-- SMALL_INT.
library ieee;
use ieee.std_logic_1164.all;

package std_logic_arith is
  type UNSIGNED is array (natural range <>) of std_logic;
  type SIGNED is array (natural range <>) of std_logic;
  subtype SMALL_INT is integer range 0 to 1;

  function conv_integer(arg : integer) return integer;
  function conv_integer(arg : UNSIGNED) return integer;
  function conv_integer(arg : SIGNED) return integer;
  function conv_integer(arg : std_ulogic) return SMALL_INT;
end std_logic_arith;

package body std_logic_arith is
  -- '1' and 'H' are one, '0' and 'L' zero; anything else is not a number.
  function bit_of(b : std_ulogic; what : string) return integer is
  begin
    case b is
      when '1' | 'H' => return 1;
      when '0' | 'L' => return 0;
      when others =>
        assert false report what & ": there is an 'U'|'X'|'W'|'Z'|'-' in an arithmetic operand, and it has been converted to 0."
          severity warning;
        return 0;
    end case;
  end;

  function conv_integer(arg : integer) return integer is
  begin
    return arg;
  end;

  function conv_integer(arg : UNSIGNED) return integer is
    alias a : UNSIGNED(arg'length - 1 downto 0) is arg;
    variable r : integer := 0;
  begin
    assert arg'length <= 31
      report "CONV_INTEGER: the argument has more than 31 bits, and is too large for an integer" severity failure;
    for i in a'range loop
      r := r * 2 + bit_of(a(i), "CONV_INTEGER");
    end loop;
    return r;
  end;

  function conv_integer(arg : SIGNED) return integer is
    alias a : SIGNED(arg'length - 1 downto 0) is arg;
    variable r : integer := 0;
  begin
    assert arg'length <= 32
      report "CONV_INTEGER: the argument has more than 32 bits, and is too large for an integer" severity failure;
    if arg'length = 0 then
      return 0;
    end if;
    -- The top bit counts as minus its weight: start from minus it.
    r := -bit_of(a(a'left), "CONV_INTEGER");
    for i in a'left - 1 downto 0 loop
      r := r * 2 + bit_of(a(i), "CONV_INTEGER");
    end loop;
    return r;
  end;

  function conv_integer(arg : std_ulogic) return SMALL_INT is
  begin
    return bit_of(arg, "CONV_INTEGER");
  end;
end std_logic_arith;
