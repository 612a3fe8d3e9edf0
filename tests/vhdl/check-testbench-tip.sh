#!/bin/sh
# check-testbench-tip.sh BIN2RAM SOURCE_DIR WORK_DIR [--own-library]
# The READMEs' advice for a testbench of one's own: one that copies the
# module's "use IEEE.std_logic_unsigned.all;" and compares data_out with a
# string fails to analyse with 'operator "=" is overloaded'; with -fexplicit,
# or without that line, it reads the demo's first word back at address 256.
# Where GHDL has no Synopsys packages, the project's library serves (as
# tests/vhdl/ghdl_library.py decides), and must behave the same; with
# --own-library, also where GHDL has the packages.
set -eu
exe=$1 src=$2 work=$3 always=${4:+--always}
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
library=$(python3 "$src/tests/vhdl/ghdl_library.py" ${always:+"$always"} "$work/ieee-library")
status=0
"$exe" "$src/examples/demo.bin" ram.vhd >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "bin2ram exited $status on the demo, expected 1"
first=$(sed -n 2p "$src/examples/demo.bin")

# testbench FILE USE_LINES: reads word 256 and asserts that it is the demo's
# first word.
testbench() {
    cat >"$1" <<VHDL
library IEEE;
use IEEE.std_logic_1164.all;
$2
entity my_tb is end my_tb;
architecture sim of my_tb is
  signal clk, enable, R_W : std_logic := '0';
  signal addr, data_in, data_out : std_logic_vector(15 downto 0) := (others => '0');
begin
  mem: entity work.ram_module port map (clk, enable, R_W, addr, data_in, data_out);
  process begin
    enable <= '1'; R_W <= '1'; addr <= "0000000100000000";
    wait for 5 ns; clk <= '1'; wait for 5 ns;
    assert data_out = "$first" report "word 256 is not the demo's first word" severity failure;
    report "word 256 read back";
    wait;
  end process;
end sim;
VHDL
}
# simulate DIR TESTBENCH FLAGS...: all four GHDL steps in DIR, with FLAGS
# and the library's flag; the output in DIR/log.
simulate() {
    dir=$1 tb=$2
    shift 2
    if [ -n "$library" ]; then set -- "$@" "$library"; fi
    mkdir -p "$dir"
    for step in "-a ram.vhd" "-a $tb" "-e my_tb" "-r my_tb"; do
        # shellcheck disable=SC2086
        (cd "$dir" && ghdl ${step% *} "$@" ${step#* }) >>"$dir/log" 2>&1 || return 1
    done
    grep -q "word 256 read back" "$dir/log"
}
testbench "$work/unsigned_tb.vhd" "use IEEE.std_logic_unsigned.all;"
testbench "$work/plain_tb.vhd" ""

for d in copied explicit plain; do mkdir -p "$d" && cp ram.vhd ./*_tb.vhd "$d/"; done
if simulate copied unsigned_tb.vhd -fsynopsys; then fail "the testbench with std_logic_unsigned analysed without -fexplicit"; fi
grep -qF 'operator "=" is overloaded' copied/log || { cat copied/log; fail "GHDL did not say operator \"=\" is overloaded"; }
simulate explicit unsigned_tb.vhd -fsynopsys -fexplicit || { cat explicit/log; fail "with -fexplicit the testbench failed"; }
simulate plain plain_tb.vhd -fsynopsys || { cat plain/log; fail "the testbench without std_logic_unsigned failed"; }
echo "ok: std_logic_unsigned in a testbench gives 'operator \"=\" is overloaded'; -fexplicit or leaving it out works"
