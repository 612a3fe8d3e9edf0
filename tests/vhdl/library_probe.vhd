-- What each declaration of scripts/ghdl-ieee.sh's std_logic_arith and
-- std_logic_unsigned gives, on a table of vectors and integers, written to
-- the standard output one result a line, each after "= " (GHDL writes its
-- warnings there too). check-library.py runs it against
-- GHDL's own Synopsys packages and against the project's, and the two
-- outputs must be the same. The vectors are the words separated by blanks
-- in VECTORS; each character is a std_logic. (The usual package
-- fails on null vectors.)
library IEEE;
use IEEE.std_logic_1164.all;
use IEEE.std_logic_arith.all;
use IEEE.std_logic_unsigned.all;
use std.textio.all;

entity library_probe is
end library_probe;

architecture probe of library_probe is
  constant VECTORS : string :=
    "0 1 H L X U Z W - 00 01 10 11 0000 0101 1010 1111 0001 1000 000 0011 1100 00000 00101 " &
    "00001111 11110000 0000000100000000 0000001111101000 1000000000000000 1111111111111111 " &
    "0X01 1X00 0U00 HL01 LLLH 0-10 ZZZZ 1W11 X000 1000000X " &
    "0111111111111111111111111111111 1111111111111111111111111111111 " &
    "00000000000000000000000000000001 10000000000000000000000000000000 11111111111111111111111111111111";
  type integers is array (natural range <>) of integer;
  constant NUMBERS : integers := (integer'low, -65536, -16, -2, -1, 0, 1, 2, 3, 5, 7, 8, 10, 15, 16, 31, 37, 69,
                                  255, 256, 1000, 32768, 65535, 65536, 2147483646, integer'high);

  function to_vector(s : string) return std_logic_vector is
    constant map_of : string(1 to 9) := "UX01ZWLH-";
    variable v : std_logic_vector(s'length - 1 downto 0);
    variable k : natural := s'length;
  begin
    for i in s'range loop
      k := k - 1;
      for j in map_of'range loop
        if s(i) = map_of(j) then
          v(k) := std_logic'val(j - 1);
        end if;
      end loop;
    end loop;
    return v;
  end;

  -- (Written with textio alone, as VHDL-87 has no 'image.)
  procedure put(l : inout line; s : string) is
  begin
    write(l, s);
  end;
  procedure put(l : inout line; i : integer) is
  begin
    write(l, string'(" "));
    write(l, i);
  end;
  procedure put(l : inout line; b : boolean) is
  begin
    if b then
      put(l, " T");
    else
      put(l, " F");
    end if;
  end;

  -- a = b and a /= b, as "T" or "F" each, both ways round with an integer.
  procedure relations(l : inout line; a, b : std_logic_vector) is
  begin
    put(l, a = b); put(l, a /= b);
  end;
  procedure relations(l : inout line; a : std_logic_vector; b : integer) is
  begin
    put(l, a = b); put(l, a /= b); put(l, b = a); put(l, b /= a);
  end;

  -- The word of VECTORS that starts at or after `from`: its first and last
  -- index; first > VECTORS'high when there is none.
  procedure word(from : natural; f, t : out natural) is
    variable i : natural := from;
  begin
    while i <= VECTORS'high and VECTORS(i) = ' ' loop
      i := i + 1;
    end loop;
    f := i;
    while i <= VECTORS'high and VECTORS(i) /= ' ' loop
      i := i + 1;
    end loop;
    t := i - 1;
  end;
begin
  process
    constant letters : string(1 to 9) := "UX01ZWLH-";
    variable l : line;
    variable first, last, first2, last2 : natural;
  begin
    for n in NUMBERS'range loop
      put(l, "= conv_integer(integer)"); put(l, NUMBERS(n)); put(l, conv_integer(NUMBERS(n)));
      writeline(output, l);
    end loop;
    for b in std_ulogic loop
      put(l, "= conv_integer(std_ulogic) " & letters(std_ulogic'pos(b) + 1)); put(l, conv_integer(b));
      writeline(output, l);
    end loop;

    word(VECTORS'low, first, last);
    while first <= VECTORS'high loop
      -- The usual package stops the run on more than 31 bits.
      if last - first < 31 then
        put(l, "= vector " & VECTORS(first to last) & " conv_integer");
        put(l, conv_integer(to_vector(VECTORS(first to last))));
        put(l, " unsigned"); put(l, conv_integer(UNSIGNED(to_vector(VECTORS(first to last)))));
        put(l, " signed"); put(l, conv_integer(SIGNED(to_vector(VECTORS(first to last)))));
        writeline(output, l);
      end if;
      for n in NUMBERS'range loop
        put(l, "= " & VECTORS(first to last) & " with"); put(l, NUMBERS(n)); put(l, ":");
        relations(l, to_vector(VECTORS(first to last)), NUMBERS(n));
        writeline(output, l);
      end loop;
      word(VECTORS'low, first2, last2);
      while first2 <= VECTORS'high loop
        put(l, "= " & VECTORS(first to last) & " with " & VECTORS(first2 to last2) & ":");
        relations(l, to_vector(VECTORS(first to last)), to_vector(VECTORS(first2 to last2)));
        writeline(output, l);
        word(last2 + 1, first2, last2);
      end loop;
      word(last + 1, first, last);
    end loop;
    wait;
  end process;
end probe;
