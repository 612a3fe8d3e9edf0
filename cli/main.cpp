// bin2ram INFILE OUTFILE: turns an assembler's .bin file of 16-digit binary
// words into the VHDL source of a RAM module whose memory starts out holding
// the program. The exit status is 1 on success and negative on failure.
#include "conversion_run.hpp"

// On Windows the arguments are the C runtime's own split of the
// wide-character command line (linked with -municode), so that a name outside
// the ANSI code page opens too.
#ifdef _WIN32
int wmain(int argc, wchar_t* argv[])
#else
int main(int argc, char* argv[])
#endif
{
    return run_conversion(argc, argv);
}
