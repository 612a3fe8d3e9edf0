-- Testbench for a generated ram_module, driven only through its ports.
-- It reads back every word 0 to 1000 and compares it with the image in
-- expected.txt (one 16-digit word per line, written by run_ghdl.py from the
-- .bin file), then writes words and reads them back. The first wrong word
-- stops the run with a failure that names its address.
library IEEE;
use IEEE.std_logic_1164.all;
use IEEE.numeric_std.all;
use std.textio.all;

entity ram_tb is
  generic (EXPECTED : string := "expected.txt");
end entity ram_tb;

architecture check of ram_tb is
  subtype word is std_logic_vector(15 downto 0);
  type image is array (0 to 1000) of word;

  signal clk      : std_logic := '0';
  signal enable   : std_logic := '0';
  signal R_W      : std_logic := '1';
  signal addr     : word := (others => '0');
  signal data_in  : word := (others => '0');
  signal data_out : word;
  signal done     : boolean := false;

  function to_text(w : word) return string is
    constant digits : string(1 to 9) := "UX01ZWLH-";
    variable s : string(1 to 16);
  begin
    for i in 0 to 15 loop
      s(16 - i) := digits(std_ulogic'pos(w(i)) + 1);
    end loop;
    return s;
  end function;

  function to_word(s : string) return word is
    variable w : word;
  begin
    for i in 0 to 15 loop
      if s(s'left + 15 - i) = '1' then
        w(i) := '1';
      elsif s(s'left + 15 - i) = '0' then
        w(i) := '0';
      else
        w(i) := 'X';
      end if;
    end loop;
    return w;
  end function;
begin
  dut : entity work.ram_module
    port map (clk => clk, enable => enable, R_W => R_W, addr => addr,
              data_in => data_in, data_out => data_out);

  clk <= not clk after 5 ns when not done else clk;

  stimulus : process
    file words      : text;
    variable status : file_open_status;
    variable l      : line;
    variable text16 : string(1 to 16);
    variable want   : image;

    -- One clock edge with the given port values; returns once data_out holds
    -- what that edge made of it.
    procedure edge(a : natural; rw : std_logic; d : word) is
    begin
      addr <= std_logic_vector(to_unsigned(a, 16));
      R_W <= rw;
      data_in <= d;
      wait until rising_edge(clk);
      wait for 1 ns;
    end procedure;

    procedure read_back(a : natural; what : string) is
    begin
      edge(a, '1', (others => '0'));
      if data_out /= want(a) then
        report "first bad address " & integer'image(a) & " (" & what & "): read "
          & to_text(data_out) & ", expected " & to_text(want(a))
          severity failure;
      end if;
    end procedure;

    -- Stores the complement of the word at `a`, so the write must change it.
    procedure write_word(a : natural) is
    begin
      want(a) := not want(a);
      edge(a, '0', want(a));
    end procedure;
  begin
    file_open(status, words, EXPECTED, read_mode);
    assert status = open_ok report "cannot open " & EXPECTED severity failure;
    for a in image'range loop
      assert not endfile(words)
        report EXPECTED & " ends before word " & integer'image(a) severity failure;
      readline(words, l);
      read(l, text16);
      want(a) := to_word(text16);
    end loop;
    assert endfile(words) report EXPECTED & " holds more than 1001 words" severity failure;

    enable <= '1';
    for a in image'range loop
      read_back(a, "initial image");
    end loop;

    -- The first and last words of the load region and the closing word.
    write_word(256);
    write_word(999);
    write_word(1000);
    for a in 255 to 257 loop
      read_back(a, "after writes");
    end loop;
    for a in 998 to 1000 loop
      read_back(a, "after writes");
    end loop;

    report "ram_tb: all 1001 words match and written words read back";
    done <= true;
    wait;
  end process;
end architecture check;
