// bin2ram INFILE OUTFILE: turns an assembler's .bin file of 16-digit binary
// words into the VHDL source of a RAM module whose memory starts out holding
// the program. The exit status is 1 on success and negative on failure.
#include "conversion_run.hpp"

int main(int argc, char* argv[])
{
    return run_conversion(argc, argv);
}
