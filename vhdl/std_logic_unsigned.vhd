-- ieee.std_logic_unsigned for a GHDL without the Synopsys packages, written
-- for bin2ram (scripts/ghdl-ieee.sh analyses it into a library named ieee).
-- The module takes conv_integer from it, to index its memory by addr. Its
-- "=" and "/=" are here too, with the usual package's results: they are why
-- a testbench that copies the module's use lines needs -fexplicit, as the
-- READMEs say. (The other operators of the usual package are not.)
library ieee;
use ieee.std_logic_1164.all;

package std_logic_unsigned is
  function conv_integer(arg : std_logic_vector) return integer;

  function "="  (l : std_logic_vector; r : std_logic_vector) return boolean;
  function "="  (l : std_logic_vector; r : integer) return boolean;
  function "="  (l : integer; r : std_logic_vector) return boolean;
  function "/=" (l : std_logic_vector; r : std_logic_vector) return boolean;
  function "/=" (l : std_logic_vector; r : integer) return boolean;
  function "/=" (l : integer; r : std_logic_vector) return boolean;
end std_logic_unsigned;

package body std_logic_unsigned is
  -- ARG as an unsigned number of N bits (N >= ARG'length), in 0s and 1s; all
  -- 'X' when a bit of it is neither a 0 nor a 1 (nor 'L' nor 'H').
  function number(arg : std_logic_vector; n : natural) return std_logic_vector is
    alias a : std_logic_vector(arg'length - 1 downto 0) is arg;
    variable r : std_logic_vector(n - 1 downto 0) := (others => '0');
  begin
    for i in a'range loop
      r(i) := to_x01(a(i));
      if r(i) = 'X' then
        return (n - 1 downto 0 => 'X');
      end if;
    end loop;
    return r;
  end;

  -- The lowest N bits of ARG in two's complement.
  function bits(arg : integer; n : natural) return std_logic_vector is
    variable r : std_logic_vector(n - 1 downto 0);
    variable v : integer := arg;
  begin
    for i in 0 to n - 1 loop
      if v mod 2 = 1 then
        r(i) := '1';
      else
        r(i) := '0';
      end if;
      v := (v - v mod 2) / 2;
    end loop;
    return r;
  end;

  -- A and B, of one range, hold the same values bit for bit. (Their "="
  -- would be this package's own in VHDL-2008, where std_logic_vector is a
  -- subtype of std_ulogic_vector.)
  function same(a, b : std_logic_vector) return boolean is
  begin
    for i in a'range loop
      if a(i) /= b(i) then
        return false;
      end if;
    end loop;
    return true;
  end;

  function conv_integer(arg : std_logic_vector) return integer is
    alias a : std_logic_vector(arg'length - 1 downto 0) is arg;
    variable r : integer := 0;
  begin
    assert arg'length <= 31 report "CONV_INTEGER: ARG has more than 31 bits, too large for an integer" severity failure;
    for i in a'range loop
      r := r * 2;
      case a(i) is
        when '1' | 'H' => r := r + 1;
        when '0' | 'L' => null;
        when others =>
          assert false report "CONV_INTEGER: there is an 'U'|'X'|'W'|'Z'|'-' in an arithmetic operand, and it has been converted to 0."
            severity warning;
      end case;
    end loop;
    return r;
  end;

  -- Two vectors are equal as numbers: any bit that is not a number makes its
  -- vector all 'X', which equals only another such vector.
  function "=" (l : std_logic_vector; r : std_logic_vector) return boolean is
    variable n : natural := l'length;
  begin
    if r'length > n then
      n := r'length;
    end if;
    return same(number(l, n), number(r, n));
  end;

  -- A vector of N bits equals an integer whose lowest N + 1 bits, in two's
  -- complement, are a 0 and the vector's.
  function "=" (l : std_logic_vector; r : integer) return boolean is
  begin
    return same(number(l, l'length + 1), bits(r, l'length + 1));
  end;

  function "=" (l : integer; r : std_logic_vector) return boolean is
  begin
    return r = l;
  end;

  function "/=" (l : std_logic_vector; r : std_logic_vector) return boolean is
  begin
    return not (l = r);
  end;

  function "/=" (l : std_logic_vector; r : integer) return boolean is
  begin
    return not (l = r);
  end;

  function "/=" (l : integer; r : std_logic_vector) return boolean is
  begin
    return not (l = r);
  end;
end std_logic_unsigned;
