// file_index_probe.exe
// Exits 0 when Windows gives standard output, a file on disk, its file
// index (GetFileInformationByHandle answers with a nonzero index), 1 when it
// gives none, 2 when standard output is no file on disk. The Wine leg of the
// end-to-end table runs it with standard output sent to a file by a Unix
// shell: Wine 8 gives such a handle no file information, so bin2ram cannot
// tell that file from INFILE and OUTFILE; Wine 10 gives its index (with a
// volume serial of 0), by which bin2ram tells another file apart.
#include <windows.h>

int main()
{
    const HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (standard_output == INVALID_HANDLE_VALUE || GetFileType(standard_output) != FILE_TYPE_DISK)
        return 2;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(standard_output, &info) == 0)
        return 1;
    return info.nFileIndexHigh == 0 && info.nFileIndexLow == 0 ? 1 : 0;
}
