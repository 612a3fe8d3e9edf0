#!/usr/bin/env python3
"""An address above 1000 at an enabled clock edge, read and write, under GHDL.

Each direction stops the simulation with GHDL's bounds error at the line of
the module that does it: the line of the read or the write statement, as
tests/lib/layout.py gives it. README.md and README.txt give both lines, and
this checks that they still say so.

  check-out-of-range.py --exe BIN2RAM --source SOURCE_DIR --dir WORK_DIR
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import layout  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ghdl_library  # noqa: E402

# With -PDIR where the project's library serves the module (ghdl_library.py).
FLAGS = ["-fsynopsys"]
# Direction, R_W, the module's line that does it (from 1, as GHDL counts), the
# statement on that line.
CASES = [(what, rw, layout.access_line(what) + 1, layout.ACCESSES[what][1].decode())
         for what, rw in [("read", "1"), ("write", "0")]]

TESTBENCH = """library IEEE;
use IEEE.std_logic_1164.all;
use IEEE.numeric_std.all;
entity range_tb is end range_tb;
architecture sim of range_tb is
  signal clk, enable : std_logic := '0';
  signal R_W : std_logic := '%s';
  signal addr, data_in, data_out : std_logic_vector(15 downto 0) := (others => '0');
begin
  mem: entity work.ram_module port map (clk, enable, R_W, addr, data_in, data_out);
  process begin
    enable <= '1'; addr <= std_logic_vector(to_unsigned(1001, 16));
    wait for 5 ns; clk <= '1'; wait for 5 ns;
    report "address 1001 passed";
    wait;
  end process;
end sim;
"""


def fail(text):
    sys.exit("FAIL: " + text)


def ghdl(work, *args):
    run = subprocess.run(["ghdl", args[0], *FLAGS, *args[1:]], cwd=work, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.dir)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    FLAGS.extend(ghdl_library.flags(os.path.join(work, "ieee-library")))
    demo = os.path.join(args.source, "examples", "demo.bin")
    conv = subprocess.run([os.path.abspath(args.exe), demo, "ram.vhd"], cwd=work, capture_output=True)
    if conv.returncode != 1:
        fail("bin2ram on the demo exited with %d: %r" % (conv.returncode, conv.stderr))
    with open(os.path.join(work, "ram.vhd")) as f:
        module = f.read().split("\n")

    for what, rw, line, statement in CASES:
        if module[line - 1].strip() != statement:
            fail("line %d of the module is %r, not the %s %r" % (line, module[line - 1], what, statement))
        folder = os.path.join(work, what)
        os.makedirs(folder)
        shutil.copy(os.path.join(work, "ram.vhd"), folder)
        with open(os.path.join(folder, "range_tb.vhd"), "w") as f:
            f.write(TESTBENCH % rw)
        for step in (["-a", "ram.vhd"], ["-a", "range_tb.vhd"], ["-e", "range_tb"]):
            status, out = ghdl(folder, *step)
            if status:
                fail("ghdl %s for the %s: %s" % (" ".join(step), what, out))
        status, out = ghdl(folder, "-r", "range_tb")
        print("$ ghdl -r (%s of address 1001)\n%s" % (what, out), end="")
        want = "index (1001) out of bounds (0 to 1000) at ram.vhd:%d" % line
        if status == 0 or "address 1001 passed" in out:
            fail("the %s of address 1001 did not stop the simulation" % what)
        if want not in out:
            fail("the %s of address 1001 does not say %r" % (what, want))
        print("ok: a %s of address 1001 stops at ram.vhd:%d" % (what, line))

    for doc in ("README.md", os.path.join("doc", "README-windows.txt")):
        with open(os.path.join(args.source, doc)) as f:
            text = f.read()
        for what, _, line, _ in CASES:
            if "ram.vhd:%d" % line not in text:
                fail("%s does not give ram.vhd:%d for a %s" % (doc, line, what))
    print("ok: README.md and README.txt give line %d for a read and %d for a write" % (CASES[0][2], CASES[1][2]))


if __name__ == "__main__":
    main()
